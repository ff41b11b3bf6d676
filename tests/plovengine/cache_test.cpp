// The resource caches: one object per key, kept after their last holder let go until the purge
// point, forgotten by ClearAll while their holders keep them.
#include "plovengine/resource/filenames.h"
#include "plovengine/resource/resourcecache.h"
#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::Bytes;
using plovtest::PlovTest;
using plovtest::QntEntry;
using plovtest::Solid;
using plovtest::ZlbEntry;

// A cached resource whose deletion is counted.
class CTestResource : public plovengine::CResourceCacheObject<CTestResource> {
public:
    // The counter belongs to the fixture and is only borrowed here, so it has to be still there
    // when the last reference goes.
    CTestResource(std::string name, plovengine::CResourceCache<CTestResource>* cache, int* deleted)
        : CResourceCacheObject(std::move(name), cache), m_deleted(deleted) {}

private:
    // Private, so a test cannot delete the object or put it on the stack: it ends through its
    // reference count, and the counter shows exactly when.
    ~CTestResource() override { ++*m_deleted; }
    int* m_deleted;
};

using Cache = plovengine::CResourceCache<CTestResource>;
using Ptr = common::CInterfacePtr<CTestResource>;

struct ResourceCache : ::testing::Test {
    // The builder runs only when the cache has no object for the key, so `built` counts misses,
    // not requests. It captures by reference, which is fine as it is used only within the call.
    Ptr Get(const std::string& key) {
        return cache.GetOrCreate(key, [&] {
            ++built;
            return Ptr(new CTestResource(key, &cache, &deleted));
        });
    }
    Cache cache;
    int built = 0;
    int deleted = 0;
};

TEST_F(ResourceCache, OneObjectPerKeyKeptUntilThePurgeAfterItsLastRelease) {
    Ptr a = Get("a");
    Ptr again = Get("a");
    EXPECT_EQ(a.Get(), again.Get());
    EXPECT_EQ(built, 1);
    a.Reset();
    again.Reset();
    // Held by the cache alone: still there, handed out without a new build.
    Ptr back = Get("a");
    EXPECT_EQ(built, 1);
    cache.ReleaseUnused();  // picked up again before the purge: kept
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(cache.GetCount(), 1u);
    back.Reset();
    EXPECT_EQ(deleted, 0);
    // The last holder let go at the reset above, yet nothing was deleted there; the purge is what
    // ends the object and frees its key.
    cache.ReleaseUnused();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(cache.GetCount(), 0u);
    // The returned pointer is dropped at once; only the new build matters here.
    Get("a");
    EXPECT_EQ(built, 2);
}

// A null result must not take up the key, or one failed load would block every later request for
// it.
TEST_F(ResourceCache, AFailedBuildInsertsNothingAndIsTriedAgain) {
    int attempts = 0;
    auto failing = [&] {
        ++attempts;
        return Ptr();
    };
    EXPECT_TRUE(cache.GetOrCreate("x", failing).IsNull());
    EXPECT_TRUE(cache.GetOrCreate("x", failing).IsNull());
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_TRUE(cache.Find("x").IsNull());
}

// The race is staged on one thread: the outer builder asks the cache for its own key before
// returning. The inner request inserts first, so the outer one finds the key taken and must drop
// its own object. A builder run under a lock that cannot be entered twice would hang here.
TEST_F(ResourceCache, ARaceLostAtTheInsertHandsOutTheWinner) {
    Ptr winner;
    Ptr got = cache.GetOrCreate("k", [&] {
        // Another thread's build lands while this one loads.
        winner = Get("k");
        return Ptr(new CTestResource("k", &cache, &deleted));
    });
    EXPECT_EQ(got.Get(), winner.Get());
    EXPECT_EQ(deleted, 1);  // the loser's object went at once
}

TEST_F(ResourceCache, ClearedObjectsLiveOnDetachedAndNeverPostAgain) {
    Ptr a = Get("a");
    Ptr b = Get("b");
    b.Reset();
    cache.Clear();
    EXPECT_EQ(deleted, 1);  // b was held by the cache alone
    EXPECT_EQ(a->GetOwningCache(), nullptr);
    // The cache's own reference is gone, leaving the one in `a`.
    EXPECT_EQ(a->RefCount(), 1);
    Ptr fresh = Get("a");
    // `a` is still alive, so the new object cannot have got its address by chance.
    EXPECT_NE(fresh.Get(), a.Get());
    a.Reset();
    // Detached objects do not wait for a purge: this release deletes at once, making two with "b".
    EXPECT_EQ(deleted, 2);
    cache.ReleaseUnused();
    EXPECT_EQ(cache.GetCount(), 1u);  // the fresh "a" is held
}

TEST_F(PlovTest, SurfacesAreReadOnceAndKeptUntilThePurge) {
    auto archive = MakeArchive({QntEntry("t.png", Solid(4, 4, 10, 20, 30, 255))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto first = m.GetSurface("t.png");
    auto second = m.GetSurface("t.png");
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(archive->Loads("t.png.qnt"), 1);
    EXPECT_EQ(first->GetName(), "t.png");
    first.Reset();
    second.Reset();
    auto again = m.GetSurface("t.png");
    EXPECT_EQ(archive->Loads("t.png.qnt"), 1);
    m.ReleaseUnused();
    // `again` still holds the surface, so this purge passes it over; the one after the reset
    // removes it.
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 1u);
    again.Reset();
    m.ReleaseUnused();
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 0u);
    auto reloaded = m.GetSurface("t.png");
    EXPECT_EQ(archive->Loads("t.png.qnt"), 2);

    // After ClearAll the held surface still reads; releasing it later touches no cache.
    m.ClearAll();
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 0u);
    EXPECT_EQ(reloaded->GetWidth(), 4);
    // The third byte of the pixel is the 30 given to Solid, so the pixels outlive the clearing
    // too.
    EXPECT_EQ(reloaded->GetPixelAddress(1, 1)[2], 30);
    reloaded.Reset();
    EXPECT_EQ(m.GetSurfaceCache().GetCandidateCount(), 0u);
}

TEST_F(PlovTest, SoundFilesAreKeptButAMissingOneIsAskedForAgain) {
    // The second entry declares 3 unpacked bytes for eight characters of data, which makes its
    // load fail though the name is found.
    auto archive = MakeArchive({ZlbEntry("fx\\fire\\fire.wav", Bytes("RIFF....")),
                                ZlbEntry("fx\\bad\\bad.wav", Bytes("RIFF...."), {.unpackedSize = 3})});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto a = m.GetSoundMemory("fx\\fire\\fire.wav");
    auto b = m.GetSoundMemory("fx\\fire\\fire.wav");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(archive->Loads("fx\\fire\\fire.wav.zlb"), 1);
    EXPECT_TRUE(m.GetSoundMemory("fx\\ice\\ice.wav").IsNull());
    EXPECT_TRUE(m.GetSoundMemory("fx\\ice\\ice.wav").IsNull());
    // One that does not load is read again at the next request.
    EXPECT_TRUE(m.GetSoundMemory("fx\\bad\\bad.wav").IsNull());
    EXPECT_TRUE(m.GetSoundMemory("fx\\bad\\bad.wav").IsNull());
    EXPECT_EQ(archive->Loads("fx\\bad\\bad.wav.zlb"), 2);
    m.ClearAll();
    EXPECT_NE(m.GetSoundMemory("fx\\fire\\fire.wav").Get(), a.Get());
    // The count covers the whole test: one read before ClearAll, one after.
    EXPECT_EQ(archive->Loads("fx\\fire\\fire.wav.zlb"), 2);
}

TEST_F(PlovTest, MotionsOfAModel) {
    PutFolderFile("chara/hero/run.MOT", "m");
    PutFolderFile("chara/hero/hero.pol", "p");
    PutFolderFile("chara/plain/plain.pol", "p");
    auto archive = MakeArchive({ZlbEntry("chara\\Hero\\Walk.mot", Bytes("m")),
                                ZlbEntry("chara\\hero\\hero.pol", Bytes("p")),
                                ZlbEntry("chara\\heroine\\jump.mot", Bytes("m")),
                                {"chara\\plain\\HasMotion", {}}});
    plovengine::CResourceManager& folder = MakeManager(archive.Get(), true);
    EXPECT_TRUE(folder.HasMotion("chara\\hero"));
    // No ".mot" in the folder: the archive's marker answers.
    EXPECT_TRUE(folder.HasMotion("chara\\plain"));
    // The archive does hold a motion for this model, but without the marker entry or a folder file
    // the answer is no.
    EXPECT_FALSE(folder.HasMotion("chara\\heroine"));
    // Folder and archive names come merged, in lower case and in order. "jump" stays out:
    // "chara\hero" is only the beginning of "chara\heroine", not its folder.
    EXPECT_EQ(folder.ListMotionNames("chara\\hero"), (std::vector<std::string>{"run", "walk"}));

    plovengine::CResourceManager& packed = MakeManager(archive.Get(), false);
    // "Walk.mot" is in the archive, yet only the marker counts when there is no folder to look in.
    EXPECT_FALSE(packed.HasMotion("chara\\hero"));
    EXPECT_TRUE(packed.HasMotion("chara\\plain"));
    // A model named with capitals lists the motions it loads.
    EXPECT_EQ(packed.ListMotionNames("Chara\\HERO"), std::vector<std::string>{"walk"});
    EXPECT_EQ(packed.ListMotionNames("chara\\heroine"), std::vector<std::string>{"jump"});
}

TEST(ModelFileNames, FollowTheModelFolder) {
    EXPECT_EQ(plovengine::MakePolFileName("chara\\hero"), "chara\\hero\\hero.pol");
    // The file takes the text after the last backslash as its name; here that is empty, so only
    // the extension is left.
    EXPECT_EQ(plovengine::MakePolFileName("chara\\hero\\"), "chara\\hero\\.pol");
    EXPECT_EQ(plovengine::MakeMotFileName("chara\\hero", "walk"), "chara\\hero\\walk.mot");
    EXPECT_EQ(plovengine::MakeTxtexFileName("fx\\fire"), "fx\\fire\\fire.txtex");
    EXPECT_EQ(plovengine::MakePngFileName("hero"), "hero\\hero.png");
}

}  // namespace
