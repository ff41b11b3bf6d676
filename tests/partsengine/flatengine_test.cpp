// The flat engine: start-up, sources and their order, the cache, sound effects, Exists, the size
// as a part, and load jobs on its own thread.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/partsengine/flatfixture.h"

namespace {

using namespace flattest;
using partsengine::CFlatEngine;
using partsengine::FlatDataPtr;

class FlatEngine : public FlatFixture {};

// The flag is set in the constructor because GoogleTest builds the fixture before it runs SetUp
// and the test body, so it is already in place when an engine is initialised.
class FlatEngineDebug : public FlatFixture {
protected:
    FlatEngineDebug() { debugMode = true; }
};

TEST_F(FlatEngine, StartsWithoutAnArchiveAndLoadsNothing) {
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    EXPECT_FALSE(engine.IsDebugMode());
    // Loose files are not looked at outside debug mode.
    WriteLoose("01_First", "a.flat", Marked(1));
    EXPECT_FALSE(engine.Load("a"));
    EXPECT_FALSE(engine.Load(""));
    EXPECT_FALSE(engine.Exists("a"));
    // The two failed loads must leave no entry behind, not even an empty one.
    EXPECT_EQ(engine.CacheSize(), 0u);
}

TEST_F(FlatEngine, InitializeNeedsTheArchiveFactoryAndTheCodeName) {
    CFlatEngine engine;
    zpkfactory::DestroyZPKFactory();
    EXPECT_FALSE(engine.Initialize());
    EXPECT_FALSE(engine.Exists("a"));
    // The factory comes back before the next step, so that the second failure can be put down to
    // the withheld interface alone.
    zpkfactory::CreateZPKFactory();
    m_host->Withhold(iid::IVormidIni2);
    EXPECT_FALSE(engine.Initialize());
    // The last case goes further: there is no main system to ask for the code name at all.
    mainsystem::SetMainSystem(nullptr);
    EXPECT_FALSE(engine.Initialize());
}

TEST_F(FlatEngine, TheArchiveIsNamedAfterTheCodeFile) {
    // The extension is dropped and "Flat.zpk" appended, so "game.okb" leads to "gameFlat.zpk". The
    // width of 5 read back below proves that this archive was the one opened.
    m_host->Ini().codeName = "game.okb";
    std::string error;
    ASSERT_TRUE(
        zpkpack::WriteArchive((root_ / "gameFlat.zpk").string(), {{"a", Marked(5)}}, zpkpack::SOptions(), &error));
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    const FlatDataPtr flat = engine.Load("a");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetPartWidth(), 5);
}

TEST_F(FlatEngine, OneCachedFlatPerNameWhileHeldThenPurgedAtTheNextLoad) {
    WriteArchive({{"a.flat", Marked(7)}, {"b", Marked(8)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    FlatDataPtr first = engine.Load("a.flat");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPartWidth(), 7);
    // Comparing raw pointers shows that the same object came back; an equal width would also be
    // true of a second copy.
    EXPECT_EQ(engine.Load("a").get(), first.get());
    EXPECT_EQ(engine.Load("a.png").get(), first.get());  // the cache key has no extension

    // A weak pointer sees the flat without keeping it alive, so after the reset its expiry tells
    // exactly when the cache lets go.
    std::weak_ptr<const partsengine::CFlatData> watch = first;
    first.reset();
    EXPECT_FALSE(watch.expired());  // the cache still holds it
    EXPECT_EQ(engine.CacheSize(), 1u);
    // The returned pointer dies with this statement. The purge takes "a" and the load adds "b", so
    // the count below is 1 again, but for a different flat.
    ASSERT_TRUE(engine.Load("b"));  // any load purges what only the cache holds
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(engine.CacheSize(), 1u);
    const FlatDataPtr again = engine.Load("a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPartWidth(), 7);
}

TEST_F(FlatEngine, SoundEffectFromTheArchive) {
    const std::vector<uint8_t> wav = Wav(100);
    // An effect is stored beside its flat under the flat's name without extension plus "／効果音".
    // Three cases are set up: an effect with data, no effect entry at all, and an entry of zero
    // bytes.
    WriteArchive({{"fx", Marked(1)},
                  {J("fx／効果音"), wav},
                  {"quiet", Marked(2)},
                  {J("empty／効果音"), {}},
                  {"empty", Marked(3)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    const FlatDataPtr fx = engine.Load("fx.flat");
    ASSERT_TRUE(fx);
    const auto sound = fx->GetSound("");
    ASSERT_TRUE(sound.IsValid());
    EXPECT_EQ(std::vector<uint8_t>(sound->GetData(), sound->GetData() + sound->GetSize()), wav);
    const FlatDataPtr quiet = engine.Load("quiet");
    ASSERT_TRUE(quiet);
    std::vector<std::string> names;
    quiet->GetSoundNames(names);
    EXPECT_TRUE(names.empty());
    // An effect that exists but is empty fails the load and caches nothing.
    EXPECT_FALSE(engine.Load("empty"));
    // "fx" and "quiet" are still held by the pointers above, so the purge cannot take them, and
    // the failed load adds no third entry.
    EXPECT_EQ(engine.CacheSize(), 2u);
}

TEST_F(FlatEngine, ExistsAsksTheArchiveWithTheNameAsGiven) {
    WriteArchive({{"a", Marked(1)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    EXPECT_TRUE(engine.Exists("a"));
    // The archive's own look-up ignores the extension, so the name with one is found too.
    EXPECT_TRUE(engine.Exists("a.flat"));
    EXPECT_FALSE(engine.Exists("b"));
    EXPECT_TRUE(engine.Load("a"));
}

TEST_F(FlatEngine, FlatPartSizeThroughTheRegisteredEngine) {
    WriteArchive({{"button", Marked(321)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    // Unlikely starting values make an untouched output visible: without a registered engine the
    // call must leave them as they are, not write zeros.
    int32_t w = -5, h = -6;
    partsengine::GetFlatPartSize("button", &w, &h);  // no engine registered yet
    EXPECT_EQ(w, -5);
    partsengine::SetFlatEngine(&engine);
    partsengine::GetFlatPartSize("button", &w, &h);
    EXPECT_EQ(w, 321);
    EXPECT_EQ(h, 60);
    // Reset first, or the 321 and 60 from the call before could pass for a result of the failed
    // look-up.
    w = h = -1;
    partsengine::GetFlatPartSize("missing", &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST_F(FlatEngine, ReleaseEmptiesTheCacheButHeldFlatsLive) {
    WriteArchive({{"a", Marked(4)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    const FlatDataPtr held = engine.Load("a");
    ASSERT_TRUE(held);
    engine.Release();
    // Release drops the cache's reference; the flat itself lives on through the shared pointer
    // held here and does not need the engine to answer.
    EXPECT_EQ(engine.CacheSize(), 0u);
    EXPECT_EQ(held->GetPartWidth(), 4);
    EXPECT_FALSE(engine.Load("a"));
    EXPECT_FALSE(engine.Exists("a"));
}

TEST_F(FlatEngineDebug, FirstFolderBeatsTheArchiveWhichBeatsTheLastFolder) {
    // The width given to Marked names the source: 1 for the first folder, 2 for the archive, 3 for
    // the last folder. Each flat's part width then tells which source won.
    WriteArchive({{"both", Marked(2)}, {"late", Marked(2)}, {"broken", Marked(2)}});
    WriteLoose("01_First", "both.flat", Marked(1));
    WriteLoose("02_Last", "late.flat", Marked(3));
    WriteLoose("02_Last", "only.flat", Marked(3));
    // A first-folder file that does not read falls through to the archive.
    WriteLoose("01_First", "broken.flat", {1, 2, 3});
    // A file of zero bytes is passed over like an unreadable one. The archive has no "empty", so
    // the search goes on to the last folder and gives 3.
    WriteLoose("01_First", "empty.flat", {});
    WriteLoose("02_Last", "empty.flat", Marked(3));
    // A directory whose name ends in .flat must not be taken for a file, so "folder" is also found
    // in the last folder.
    std::filesystem::create_directories(N("DebugData/01_First/Flat/folder.flat"));
    WriteLoose("02_Last", "folder.flat", Marked(3));
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    EXPECT_TRUE(engine.IsDebugMode());
    const struct {
        const char* name;
        int32_t from;
    } cases[] = {{"both", 1}, {"late", 2}, {"only.flat", 3}, {"broken", 2}, {"empty", 3}, {"folder", 3}};
    for (const auto& c : cases) {
        const FlatDataPtr flat = engine.Load(c.name);
        ASSERT_TRUE(flat) << c.name;
        EXPECT_EQ(flat->GetPartWidth(), c.from) << c.name;
    }
    EXPECT_FALSE(engine.Load("none"));
}

TEST_F(FlatEngineDebug, SoundEffectsFromTheFoldersWavBeforeOgg) {
    // The effect's bytes are compared as stored and are not played here, so a short stub is enough
    // for the ogg.
    const std::vector<uint8_t> wav = Wav(10), ogg = {'O', 'g', 'g', 'S', 1, 2, 3};
    WriteLoose("01_First", "a.flat", Marked(1));
    WriteLoose("01_First", "a.wav", wav);
    WriteLoose("01_First", "a.ogg", ogg);
    WriteLoose("01_First", "b.flat", Marked(1));
    WriteLoose("01_First", "b.ogg", ogg);
    WriteArchive({{"c", Marked(2)}, {J("c／効果音"), ogg}});
    WriteLoose("02_Last", "c.wav", wav);  // the archive's effect comes first
    WriteLoose("02_Last", "d.flat", Marked(3));
    // An empty loose effect fails the whole load, as an empty one in the archive does.
    WriteLoose("02_Last", "d.wav", {});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    // The flat is held just for the length of the call, so the next load finds it held by the
    // cache alone and purges it. A missing effect gives an empty vector, which fails the
    // comparison instead of dereferencing null.
    const auto bytesOf = [&](const char* name) {
        const FlatDataPtr flat = engine.Load(name);
        EXPECT_TRUE(flat) << name;
        if (!flat || flat->GetSound("").IsNull()) return std::vector<uint8_t>();
        const auto s = flat->GetSound("");
        return std::vector<uint8_t>(s->GetData(), s->GetData() + s->GetSize());
    };
    EXPECT_EQ(bytesOf("a"), wav);
    EXPECT_EQ(bytesOf("b"), ogg);
    // The order of the sources outranks wav before ogg: the archive's ogg wins over the wav in the
    // last folder.
    EXPECT_EQ(bytesOf("c"), ogg);
    EXPECT_FALSE(engine.Load("d"));
    // The failed load of "d" still purged "c" and added nothing itself, hence zero.
    EXPECT_EQ(engine.CacheSize(), 0u);  // nothing above is held any more
}

TEST_F(FlatEngineDebug, ExistsTestsLooseFilesWithoutTheExtension) {
    WriteLoose("01_First", "first.flat", Marked(1));
    WriteLoose("02_Last", "last.flat", Marked(1));
    std::filesystem::create_directories(N("DebugData/01_First/Flat/dir.flat"));
    WriteArchive({{"packed", Marked(1)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    // Whatever follows the dot is cut before .flat is looked for, so "first.png" and even "first."
    // find first.flat. The directory dir.flat does not count as a flat.
    const struct {
        const char* name;
        bool exists;
    } cases[] = {{"first", true}, {"first.png", true}, {"last", true},  {"packed", true},
                 {"dir", false},  {"none", false},     {"first.", true}};
    for (const auto& c : cases) EXPECT_EQ(engine.Exists(c.name), c.exists) << c.name;
}

// ---- Load jobs

// Stands for the flat sprite: a counted object whose OnLoadJob loads its pending name.
class CLoadingSprite : public common::SuicideRefCounter<IInterface> {
public:
    // The engine is kept by reference, so it has to outlive the sprite; the tests declare the
    // engine first for that reason.
    CLoadingSprite(CFlatEngine& engine, std::string name) : m_engine(engine), m_name(std::move(name)) {}
    bool OnLoadJob() {
        m_result = m_engine.Load(m_name);
        ++m_runs;
        return m_result != nullptr;
    }
    // A plain pointer written by the job, so a test may read it after WaitIdle but not while the
    // job could still be running.
    FlatDataPtr m_result;
    std::atomic<int> m_runs{0};

private:
    CFlatEngine& m_engine;
    std::string m_name;
};

TEST_F(FlatEngine, PostedLoadJobsComplete) {
    WriteArchive({{"a", Marked(1)}, {"b", Marked(2)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    EXPECT_FALSE(engine.HasWork());
    std::vector<common::CInterfacePtr<CLoadingSprite>> sprites;
    // "a" appears twice to show that two jobs share one cached flat, and "missing" to show that a
    // failing job still runs once and does not keep the queue from going idle.
    for (const char* name : {"a", "b", "a", "missing"}) {
        sprites.emplace_back(new CLoadingSprite(engine, name));
        ASSERT_TRUE(engine.PostLoadJob(sprites.back().Get()));
    }
    ASSERT_TRUE(engine.WaitIdle());
    EXPECT_FALSE(engine.HasWork());
    for (const auto& s : sprites) EXPECT_EQ(s->m_runs.load(), 1);
    ASSERT_TRUE(sprites[0]->m_result);
    EXPECT_EQ(sprites[0]->m_result.get(), sprites[2]->m_result.get());
    EXPECT_EQ(sprites[1]->m_result->GetPartWidth(), 2);
    EXPECT_FALSE(sprites[3]->m_result);
    // The job held its own reference and let it go.
    EXPECT_EQ(sprites[0]->AddRef(), 2);
    sprites[0]->Release();
}

TEST_F(FlatEngine, TwoThreadsLoadingOneNameShareOneFlat) {
    WriteArchive({{"a", Marked(1)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    for (int round = 0; round < 20; ++round) {
        // Both threads wait on one future, so they start loading at nearly the same moment; twenty
        // rounds give an overlap more chances to occur.
        std::promise<void> go;
        std::shared_future<void> start = go.get_future().share();
        FlatDataPtr left, right;
        std::thread t1([&] {
            start.wait();
            left = engine.Load("a");
        });
        std::thread t2([&] {
            start.wait();
            right = engine.Load("a");
        });
        go.set_value();
        // The joins must come before the checks, since left and right are ordinary variables
        // written by the threads.
        t1.join();
        t2.join();
        ASSERT_TRUE(left);
        EXPECT_EQ(left.get(), right.get());
        EXPECT_EQ(engine.CacheSize(), 1u);
    }
}

TEST_F(FlatEngine, ReleaseDropsQueuedJobsAndLetsTheRunningOneFinish) {
    WriteArchive({{"a", Marked(1)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    std::promise<void> unblock;
    std::shared_future<void> gate = unblock.get_future().share();
    std::atomic<bool> blockerRan{false}, blockerStarted{false};
    // This job occupies the engine's thread until the gate opens, so the sprites posted later stay
    // queued. The test waits for blockerStarted first, otherwise Release might find the blocker
    // still in the queue and drop it.
    ASSERT_TRUE(engine.PostJob(new thread::CWorkerThread([&] {
        blockerStarted = true;
        gate.wait();
        blockerRan = true;
    })));
    while (!blockerStarted) std::this_thread::yield();
    std::vector<common::CInterfacePtr<CLoadingSprite>> queued;
    for (int i = 0; i < 10; ++i) {
        queued.emplace_back(new CLoadingSprite(engine, "a"));
        ASSERT_TRUE(engine.PostLoadJob(queued.back().Get()));
    }
    EXPECT_TRUE(engine.HasWork());
    // The running job is let go well after Release has asked the thread to stop.
    std::thread opener([&] {
        // The gate has to be opened from another thread, because this one is inside Release,
        // waiting for the running job to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        unblock.set_value();
    });
    engine.Release();
    opener.join();
    EXPECT_TRUE(blockerRan);
    EXPECT_FALSE(engine.HasWork());
    for (const auto& s : queued) {
        // Zero runs proves that the job was dropped from the queue, not hurried through before the
        // thread stopped.
        EXPECT_EQ(s->m_runs.load(), 0);
        // Dropped jobs released their references.
        EXPECT_EQ(s->AddRef(), 2);
        s->Release();
    }
}

TEST_F(FlatEngine, AJobRestartsTheThreadAfterARelease) {
    WriteArchive({{"a", Marked(1)}});
    CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    common::CInterfacePtr<CLoadingSprite> first(new CLoadingSprite(engine, "a"));
    ASSERT_TRUE(engine.PostLoadJob(first.Get()));
    ASSERT_TRUE(engine.WaitIdle());
    ASSERT_TRUE(engine.Initialize());  // releases, thread stopped
    common::CInterfacePtr<CLoadingSprite> second(new CLoadingSprite(engine, "a"));
    // No call starts the thread explicitly; posting the job is enough to bring it back.
    ASSERT_TRUE(engine.PostLoadJob(second.Get()));
    ASSERT_TRUE(engine.WaitIdle());
    EXPECT_TRUE(second->m_result);
    // A null sprite is refused when posted, before any job exists. The type is spelled out because
    // it cannot be deduced from nullptr.
    EXPECT_FALSE(engine.PostLoadJob<CLoadingSprite>(nullptr));
}

}  // namespace
