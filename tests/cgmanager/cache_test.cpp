// The CG cache: exact names, least recently used out first, 64 MiB of surface memory.
#include <gtest/gtest.h>

#include "cg/cgmanager/cgcache.h"

namespace {

using Ptr = common::CInterfacePtr<ISurface>;

// 2048 x 2048 surfaces hold 16 MiB each: four fill the limit exactly.
Ptr Quarter() { return Ptr(surfacefactory::NewSurface(2048, 2048, true, true)); }

TEST(CGCache, EvictsTheLeastRecentlyUsedBeyond64MiB) {
    cgmanager::CCGCache cache;
    ASSERT_EQ(cache.GetLimit(), 64 * 1024 * 1024);
    Ptr a = Quarter(), b = Quarter(), c = Quarter(), d = Quarter();
    EXPECT_EQ(cgmanager::CCGCache::SurfaceBytes(a.Get()), 16 * 1024 * 1024);
    for (auto [name, s] : {std::pair{"a", &a}, {"b", &b}, {"c", &c}, {"d", &d}})
        EXPECT_EQ(cache.Insert(name, s->Get()).Get(), s->Get());
    EXPECT_EQ(cache.GetTotalBytes(), cache.GetLimit());  // at the limit, nothing leaves
    EXPECT_EQ(cache.GetCount(), 4u);

    EXPECT_EQ(cache.Find("a").Get(), a.Get());  // "a" is now the most recent; "b" the least
    Ptr e = Quarter();
    cache.Insert("e", e.Get());
    EXPECT_EQ(cache.GetNames(), (std::list<std::string>{"e", "a", "d", "c"}));
    EXPECT_TRUE(cache.Find("b").IsNull());
    EXPECT_EQ(cache.GetTotalBytes(), cache.GetLimit());
}

TEST(CGCache, KeepsAnOversizedEntryUntilTheNextInsert) {
    cgmanager::CCGCache cache;
    Ptr small = Quarter();
    cache.Insert("small", small.Get());
    Ptr huge(surfacefactory::NewSurface(4097, 4096, true, true));  // just over 64 MiB alone
    cache.Insert("huge", huge.Get());
    EXPECT_EQ(cache.GetNames(), (std::list<std::string>{"huge"}));
    EXPECT_EQ(cache.Find("huge").Get(), huge.Get());

    cache.Insert("small", small.Get());
    EXPECT_EQ(cache.GetNames(), (std::list<std::string>{"small"}));
    EXPECT_EQ(cache.GetTotalBytes(), 16 * 1024 * 1024);
}

TEST(CGCache, NamesAreExactAndTheFirstInsertWins) {
    cgmanager::CCGCache cache;
    Ptr first(surfacefactory::NewSurface(4, 4, true, true));
    Ptr second(surfacefactory::NewSurface(4, 4, true, true));
    cache.Insert("bg01", first.Get());
    // Another thread decoded the same name meanwhile: its surface is dropped.
    EXPECT_EQ(cache.Insert("bg01", second.Get()).Get(), first.Get());
    EXPECT_EQ(second->AddRef(), 2);  // the cache kept no reference to it
    second->Release();
    for (const char* other : {"BG01", "bg01.png", "bg01 ", "ev\\bg01"})
        EXPECT_TRUE(cache.Find(other).IsNull()) << other;
    EXPECT_TRUE(cache.Insert("null", nullptr).IsNull());
    EXPECT_EQ(cache.GetCount(), 1u);
}

}  // namespace
