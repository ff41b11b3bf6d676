// Loader threads and the main thread on one manager: the same files, surfaces and textures asked
// for at once while the main thread purges and installs EX text; frames stepped and motions
// swapped while an instance's loads run on the loader thread. Run it under ThreadSanitizer too.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/scene/instance.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::Bytes;
using plovtest::PlovTest;
using plovtest::QntBytes;
using plovtest::QntEntry;
using plovtest::Solid;
using plovtest::Text;
using plovtest::ZlbEntry;

constexpr int kKeys = 6;
constexpr int kThreads = 4;
constexpr int kRounds = 60;

std::string Key(const char* stem, int i, const char* ext) { return stem + std::to_string(i) + ext; }

struct SSeen {
    std::vector<common::CInterfacePtr<plovengine::CResourceSurface>> surfaces =
        std::vector<common::CInterfacePtr<plovengine::CResourceSurface>>(kKeys);
    std::vector<plovengine::GameTexturePtr> textures = std::vector<plovengine::GameTexturePtr>(kKeys);
    int failures = 0;
};

TEST_F(PlovTest, LoaderThreadsShareOneObjectPerKeyWhileTheMainThreadPurges) {
    std::vector<zpkpack::SEntry> entries;
    for (int i = 0; i < kKeys; ++i) {
        entries.push_back(ZlbEntry(Key("m", i, ".pol"), Bytes(std::string(200 + i, static_cast<char>('a' + i)))));
        entries.push_back(QntEntry(Key("s", i, ".png"), Solid(8, 8, static_cast<uint8_t>(i), 1, 2, 255)));
    }
    entries.push_back(QntEntry("passing.png", Solid(4, 4, 7, 7, 7, 7)));
    auto archive = MakeArchive(entries);
    for (int i = 0; i < kKeys; ++i) PutFolderFile(Key("f", i, ".png"), QntBytes(Solid(4, 4, 50, 0, 0, 255)));
    PutFolderFile("chara/hero/hero.txtex", "Scale = 3\n");
    plovengine::CResourceManager& m = MakeManager(archive.Get(), true);
    plovengine::CGameTextureCache textures(m);

    std::atomic<int> running{kThreads};
    std::vector<SSeen> seen(kThreads);
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t) {
        loaders.emplace_back([&, t] {
            SSeen& mine = seen[static_cast<size_t>(t)];
            for (int round = 0; round < kRounds; ++round) {
                const int i = (round + t) % kKeys;
                plovengine::CLoadedFileData data;
                if (!m.LoadFileData(Key("m", i, ".pol"), data) || data.Size() != 200 + i) ++mine.failures;
                auto surface = m.GetSurface(Key("s", i, ".png"));
                if (mine.surfaces[i].IsNull()) mine.surfaces[i] = surface;
                if (surface.Get() != mine.surfaces[i].Get()) ++mine.failures;
                auto texture = textures.GetTexture(Key("f", i, ".png"), "");
                if (!mine.textures[i]) mine.textures[i] = texture;
                if (texture != mine.textures[i]) ++mine.failures;
                // Taken and dropped at once: these are what the purges free.
                if (m.GetSurface("passing.png").IsNull() || m.GetAlphaSurface("passing.png").IsNull()) ++mine.failures;
                IEXTreeReader* tree = m.GetEXTree("chara\\hero");
                const int scale = tree ? tree->GetInt("Scale", -1) : -1;
                if (scale != 3 && scale < 100) ++mine.failures;
            }
            --running;
        });
    }
    int installs = 0;
    while (running.load() > 0) {
        m.ReleaseUnused();
        textures.ReleaseUnused();
        if (installs < 200) {
            EXPECT_NE(m.GetEXInstaller()->InstallText("chara\\hero", "Scale = " + std::to_string(100 + installs++)),
                      nullptr);
        }
        std::this_thread::yield();
    }
    for (std::thread& loader : loaders) loader.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t].failures, 0) << "thread " << t;
        for (int i = 0; i < kKeys; ++i) {
            EXPECT_EQ(seen[t].surfaces[i].Get(), seen[0].surfaces[i].Get());
            EXPECT_EQ(seen[t].textures[i], seen[0].textures[i]);
        }
    }
    EXPECT_TRUE(Notices().empty());
}

// A model of two bones in the debug folder with the motions "walk" (its table entry plays frames
// 1 to 3) and "run", and a motion instance whose loads go to a loader thread of its own.
class InstanceLoadTest : public plovtest::ModelTest {
protected:
    static std::vector<uint8_t> Motion(int armX) {
        std::string text = "mot 4\nbone \"root\" 0 -1\n";
        for (int f = 0; f < 4; ++f) text += "key 0 0 0\n";
        text += "bone \"arm\" 1 0\n";
        for (int f = 0; f < 4; ++f) text += "key " + std::to_string(armX + f) + " 0 0\n";
        return plovtest::Mot(text);
    }
    InstanceLoadTest() {
        PutFolderFile("m/m.pol", plovtest::Pol("pol 5\nmaterial \"skin\"\nend\nobject \"body\" 0\n"
                                               "  vertex 0 0 0 0 1\n  vertex 10 0 0 1 1\n  vertex 0 10 0 1 1\n"
                                               "  uv 0 0\n  face 0 1 2 normal 0 0 1\nend\n"
                                               "bone \"root\" 0 -1 0 0 0\nbone \"arm\" 1 0 40 0 0\n"));
        PutFolderFile("m/walk.mot", Motion(40));
        PutFolderFile("m/run.mot", Motion(50));
        PutFolderFile("m/m.txtex", plovtest::J("モーション\n*\twalk\n*\t*\tフレーム = [1, 3]\n"));
        OpenFolder();
        hero = table.GetRaw(table.Create());
        hero->SetKind(2);
    }
    ~InstanceLoadTest() override {
        loader.WaitIdle();
        table.Clear();
        loader.Stop();
    }
    // The model, "walk" into the motion slot and "run" into the next slot, as three jobs.
    bool QueueLoads() {
        return hero->SetDataName("m", textures.get(), manager.get()) && hero->LoadMotion("walk", manager.get()) &&
               hero->LoadNextMotion("run", manager.get());
    }

    thread::CJobThread loader;
    plovengine::CInstanceTable table{&loader};
    plovengine::CInstance* hero = nullptr;
};

// A slot's time stands still while its motion loads: a single play set before the motion arrives
// is not ended by the slot's empty ranges, and plays within the table's ranges once loaded.
TEST_F(InstanceLoadTest, ASinglePlaySetBeforeItsMotionArrivesWaitsForIt) {
    ASSERT_TRUE(QueueLoads());  // the loader is not running yet: the jobs wait
    hero->MotionTime().mode = 1;
    for (int i = 0; i < 3; ++i) hero->StepAnimation(100);
    EXPECT_EQ(hero->MotionTime().mode, 1);
    EXPECT_EQ(hero->MotionTime().frame, 0.0f);
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(loader.WaitIdle());
    hero->StepAnimation(0);   // brought to the start of the range
    hero->StepAnimation(40);  // 1.2 frames at 30 a second
    EXPECT_EQ(hero->MotionTime().mode, 1);
    EXPECT_FLOAT_EQ(hero->MotionTime().frame, 2.2f);
    EXPECT_TRUE(Notices().empty());
}

// Frames stepped while the model and both motions load touch nothing the loads write: not the
// bones the model's load builds, not a slot's motion or time before its mark says it has landed.
// ThreadSanitizer shows a miss at once; AddressSanitizer only when the bones' list moves under a
// step.
TEST_F(InstanceLoadTest, FramesSteppedWhileTheLoadsRunTouchNothingTheyWrite) {
    ASSERT_TRUE(loader.Start());
    hero->SetBlendMotions(true);  // the next slot is read as well
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(hero->SetDataName("", textures.get(), manager.get()));
        hero->MotionTime().mode = 2;
        hero->NextMotionTime().mode = 2;
        ASSERT_TRUE(QueueLoads());
        while (hero->IsLoading()) hero->StepAnimation(10);
        hero->StepAnimation(10);
        EXPECT_TRUE(hero->HasMotion() && hero->HasNextMotion());
        EXPECT_EQ(hero->Bones().GetBoneCount(), 2);
    }
    EXPECT_TRUE(Notices().empty());
}

// A swap asked for while the slots still load exchanges the loaded motions: it waits for the
// loads, which would otherwise land in the slots the script swapped away from. Names stay.
TEST_F(InstanceLoadTest, ASwapWhileTheSlotsLoadExchangesTheLoadedMotions) {
    std::promise<void> open;
    loader.Push(new thread::CWorkerThread([gate = open.get_future().share()] {
        gate.wait();
        return true;
    }));
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(QueueLoads());  // held behind the gate
    // Opened a little later from aside: a swap that does not wait has long been made by then.
    std::thread opener([&open] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        open.set_value();
    });
    hero->SwapMotions();
    opener.join();
    ASSERT_TRUE(loader.WaitIdle());
    const common::CInterfacePtr<plovengine::CMotionData> run = manager->GetMotionData("m", "run");
    ASSERT_TRUE(run.IsValid());
    EXPECT_EQ(hero->GetMotionData().Get(), run.Get());
    EXPECT_EQ(hero->GetMotionName(), "walk");
    EXPECT_EQ(hero->GetNextMotionName(), "run");
    EXPECT_TRUE(Notices().empty());
}

}  // namespace
