#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/pagefixture.h"
#include "vm/pages/arraypage.h"

namespace {

using namespace vormelvm;
using pagetest::PageHeapTest;

std::vector<uint8_t> SaveHeap(const CPageHeap& heap) {
    CImageStream w;
    EXPECT_TRUE(heap.SaveImage(w));
    return w.GetWritten();
}

bool LoadHeap(CPageHeap& heap, const std::vector<uint8_t>& bytes) {
    CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
    return heap.LoadImage(r);
}

TEST_F(PageHeapTest, FreedNumbersAreReusedLastFreedFirst) {
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(NewText("x"), i);
    ASSERT_TRUE(heap.ReleasePage(5));
    ASSERT_TRUE(heap.ReleasePage(9));
    EXPECT_EQ(heap.GetFreeNumbers(), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(heap.NewDelegatePage(), 9);
    EXPECT_EQ(NewText("y"), 5);
    EXPECT_EQ(NewText("z"), 10);
}

TEST_F(PageHeapTest, LastReleaseRecyclesThePageAndItsNumber) {
    const int32_t p = NewText("counted");
    ASSERT_TRUE(heap.AddPageRef(p));
    EXPECT_EQ(Refs(p), 2);
    ASSERT_TRUE(heap.ReleasePage(p));
    EXPECT_EQ(TextOf(p), "counted");
    ASSERT_TRUE(heap.ReleasePage(p));
    EXPECT_FALSE(heap.PageExists(p));
    EXPECT_EQ(heap.GetPoolSize(kPageString), 1);
    EXPECT_EQ(heap.GetFreeNumbers(), (std::vector<int32_t>{p}));

    // The pooled page comes back for the next string, with one reference and an empty text.
    CPage* pooled = nullptr;
    const int32_t again = heap.NewStringPage();
    pooled = heap.GetPage(again);
    EXPECT_EQ(again, p);
    EXPECT_EQ(heap.GetPoolSize(kPageString), 0);
    EXPECT_EQ(pooled->GetRefCount(), 1);
    EXPECT_EQ(TextOf(again), "");
    EXPECT_EQ(pooled->GetDataSize(), 1);
}

TEST_F(PageHeapTest, ReleasingAMissingPageChangesNothing) {
    NewText("a");
    NewText("b");
    ASSERT_TRUE(heap.ReleasePage(0));
    for (int32_t n : {heap.GetTableSize(), -1, 0, 1000}) {
        EXPECT_FALSE(heap.ReleasePage(n)) << n;
        EXPECT_FALSE(heap.AddPageRef(n)) << n;
    }
    EXPECT_EQ(heap.CountPages(), 1);
    EXPECT_EQ(heap.GetFreeNumbers(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Refs(1), 1);
}

TEST_F(PageHeapTest, ClonesAreDeepCopiesAndVariableListsAreNotCloned) {
    const int32_t s = NewText("text");
    const int32_t clone = heap.ClonePage(s);
    ASSERT_GE(clone, 0);
    EXPECT_NE(clone, s);
    EXPECT_EQ(TextOf(clone), "text");
    heap.GetStringPage(clone)->SetText("changed");
    EXPECT_EQ(TextOf(s), "text");
    EXPECT_EQ(heap.ClonePage(heap.NewGlobalPage()), -1);
    EXPECT_EQ(heap.ClonePage(heap.NewFuncPage(Function("f"))), -1);
    EXPECT_EQ(heap.ClonePage(999), -1);
}

TEST_F(PageHeapTest, WholeHeapCountsAndFreeList) {
    NewText("abc");          // data 4
    NewText("");             // data 1
    heap.NewDelegatePage();  // data 0
    NewText("z");
    heap.ReleasePage(1);
    heap.ReleasePage(3);
    EXPECT_EQ(heap.CountPages(), 2);
    EXPECT_EQ(heap.TotalDataSize(), 4);
    heap.RebuildFreeList();
    EXPECT_EQ(heap.GetFreeNumbers(), (std::vector<int32_t>{1, 3}));
    heap.SetGlobalPageNumber(7);
    heap.ClearAll();
    EXPECT_EQ(heap.GetTableSize(), 0);
    EXPECT_EQ(heap.GetPoolSize(kPageString), 0);
    EXPECT_TRUE(heap.GetFreeNumbers().empty());
    EXPECT_EQ(heap.GetGlobalPageNumber(), 7);
}

// Fresh and short strings are made when first looked up: until then a script sees the same
// numbers, counts, images and reuse of numbers as for pages made at once, and they cost no page.
TEST_F(PageHeapTest, ShortStringsAreMadeOnlyWhenLookedUp) {
    CPageHeap eager;
    eager.SetCodeModel(&model);
    const CObjType string(kTypeString);
    const int32_t lazyArray = heap.NewArrayPage(string);
    const int32_t eagerArray = eager.NewArrayPage(string);
    ASSERT_TRUE(heap.GetArrayPage(lazyArray)->Alloc(6));
    ASSERT_TRUE(eager.GetArrayPage(eagerArray)->Alloc(6));
    for (int32_t i = 0; i < 6; ++i) ASSERT_NE(eager.GetArrayPage(eagerArray)->GetString(i), nullptr);
    // Short texts too (at most seven bytes), and a longer one made at once.
    for (const char* text : {"a", "\x82\xA0\x82\xA2", "seven b", "eight by"}) {
        ASSERT_EQ(heap.NewStringPageOnLookup(text), eager.NewStringPageOnLookup(text));
        ASSERT_NE(eager.GetStringPage(eager.GetTableSize() - 1), nullptr);
    }
    EXPECT_EQ(TextOf(heap.GetTableSize() - 2), "seven b");
    EXPECT_EQ(heap.GetPoolSize(kPageString), 0);
    EXPECT_EQ(heap.GetArrayPage(lazyArray)->GetString(2)->GetString(), std::string());  // made now
    EXPECT_EQ(heap.GetArrayPage(lazyArray)->GetString(2), heap.GetArrayPage(lazyArray)->GetString(2));
    EXPECT_EQ(SaveHeap(heap), SaveHeap(eager));
    EXPECT_EQ(heap.CountPages(), eager.CountPages());
    EXPECT_EQ(heap.TotalDataSize(), eager.TotalDataSize());

    // A copy of the array, then elements erased and the whole array freed: the same numbers come
    // back in the same order, and fresh strings leave no pages in the pool.
    for (CPageHeap* h : {&heap, &eager}) {
        const int32_t array = h == &heap ? lazyArray : eagerArray;
        const int32_t copy = h->ClonePage(array);
        ASSERT_TRUE(h->GetArrayPage(array)->Erase(4));
        ASSERT_TRUE(h->GetArrayPage(array)->Erase(0));
        ASSERT_TRUE(h->ReleasePage(copy));
        ASSERT_TRUE(h->GetArrayPage(array)->Resize(8));
    }
    EXPECT_EQ(heap.GetFreeNumbers(), eager.GetFreeNumbers());
    EXPECT_EQ(SaveHeap(heap), SaveHeap(eager));
    EXPECT_EQ(heap.GetPoolSize(kPageString), 1);  // the one looked up
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(NewText(""), eager.NewStringPage(""));
    // Texts set on elements not looked up: a longer text stays in the slot, a shorter one makes
    // the page (its block keeps the longer size), each as a page made at once would be.
    for (CPageHeap* h : {&heap, &eager}) {
        CArrayPage* array = h->GetArrayPage(h == &heap ? lazyArray : eagerArray);
        ASSERT_TRUE(array->SetString(5, "set"));
        ASSERT_TRUE(array->SetString(6, "longer"));
        ASSERT_TRUE(array->SetString(6, "sh"));
        ASSERT_TRUE(array->SetString(7, "long enough to need a page"));
    }
    for (int32_t i = 5; i < 8; ++i) ASSERT_NE(eager.GetArrayPage(eagerArray)->GetString(i), nullptr);
    EXPECT_EQ(SaveHeap(heap), SaveHeap(eager));
    EXPECT_EQ(std::string(heap.GetArrayPage(lazyArray)->GetString(5)->GetString()), "set");
}

// Fresh string elements are made all at once (Alloc, Resize): the numbers, the table and the
// image are what making them one at a time gives, free numbers first and in the same order.
TEST_F(PageHeapTest, FreshStringsMadeAtOnceMatchThoseMadeOneByOne) {
    const CObjType string(kTypeString);
    // What both heaps hold before: the array grown or allocated is `target`.
    struct Case {
        const char* what;
        void (*before)(CPageHeap& h, int32_t target);
        bool resize;  // Resize(count) of the allocated target, else Alloc(count)
        int32_t count;
    };
    const auto texts = [](CPageHeap& h, int32_t n) {
        for (int32_t i = 0; i < n; ++i) h.NewStringPage("x");
    };
    const std::vector<Case> cases = {
        {"fresh heap", [](CPageHeap&, int32_t) {}, false, 40},
        {"freed numbers",
         [](CPageHeap& h, int32_t) {
             for (int32_t i = 0; i < 10; ++i) h.NewStringPage("x");
             for (int32_t n : {3, 7, 5, 10}) h.ReleasePage(n);
         },
         false, 9},
        {"freed numbers, some taken again",
         [](CPageHeap& h, int32_t) {
             for (int32_t i = 0; i < 10; ++i) h.NewStringPage("x");
             for (int32_t n : {2, 4, 6, 8, 9}) h.ReleasePage(n);
             h.NewDelegatePage();          // 9
             h.NewStringPageOnLookup("");  // 8
         },
         false, 6},
        {"more freed numbers than elements",
         [](CPageHeap& h, int32_t) {
             for (int32_t i = 0; i < 30; ++i) h.NewStringPage("x");
             for (int32_t n = 2; n < 30; n += 2) h.ReleasePage(n);
         },
         false, 5},
        {"an allocated array allocated again",
         [](CPageHeap& h, int32_t target) {
             h.NewStringPage("x");
             h.GetArrayPage(target)->Alloc(5);
             h.GetArrayPage(target)->SetString(1, "set");
             h.GetArrayPage(target)->GetString(3);  // made
         },
         false, 8},
        {"grown after elements released before lookup",
         [](CPageHeap& h, int32_t target) {
             for (int32_t i = 0; i < 4; ++i) h.NewStringPage("x");
             CArrayPage* a = h.GetArrayPage(target);
             a->Alloc(6);
             a->GetString(0);
             a->Erase(4);
             a->Erase(2);
             a->Erase(0);
             h.ReleasePage(3);
         },
         true, 12},
        {"grown on a heap with numbers freed",
         [](CPageHeap& h, int32_t target) {
             h.GetArrayPage(target)->Alloc(3);
             for (int32_t i = 0; i < 8; ++i) h.NewStringPage("x");
             for (int32_t n : {9, 6, 11}) h.ReleasePage(n);
         },
         true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageHeap single;
        single.SetCodeModel(&model);
        CPageHeap bulk;
        bulk.SetCodeModel(&model);
        int32_t target = -1;
        for (CPageHeap* h : {&single, &bulk}) {
            texts(*h, 1);
            target = h->NewArrayPage(string);
            c.before(*h, target);
        }
        ASSERT_EQ(SaveHeap(single), SaveHeap(bulk));
        ASSERT_EQ(single.GetFreeNumbers(), bulk.GetFreeNumbers());
        // One at a time: each element's number taken alone (Alloc), or each element inserted and
        // its page made at once (Resize).
        CArrayPage* one = single.GetArrayPage(target);
        if (c.resize) {
            while (one->ElementCount() < c.count) ASSERT_TRUE(one->Insert(one->ElementCount()));
            ASSERT_TRUE(bulk.GetArrayPage(target)->Resize(c.count));
        } else {
            ASSERT_TRUE(one->Free());
            ASSERT_TRUE(one->AllocUninitialised(c.count));
            for (int32_t i = 0; i < c.count; ++i) ASSERT_TRUE(one->SetWord(i, single.NewStringPageOnLookup("")));
            ASSERT_TRUE(bulk.GetArrayPage(target)->Alloc(c.count));
        }
        CArrayPage* all = bulk.GetArrayPage(target);
        ASSERT_EQ(all->ElementCount(), c.count);
        for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(all->GetPageWord(i), one->GetPageWord(i)) << i;
        EXPECT_EQ(bulk.GetFreeNumbers(), single.GetFreeNumbers());
        EXPECT_EQ(bulk.GetTableSize(), single.GetTableSize());
        EXPECT_EQ(bulk.CountPages(), single.CountPages());
        EXPECT_EQ(bulk.TotalDataSize(), single.TotalDataSize());
        EXPECT_EQ(SaveHeap(bulk), SaveHeap(single));
        // Released before lookup, they give back their numbers as the pages would.
        for (CPageHeap* h : {&single, &bulk}) {
            CArrayPage* a = h->GetArrayPage(target);
            ASSERT_TRUE(a->Erase(c.count / 2));
            ASSERT_TRUE(a->Resize(c.count / 3));
        }
        EXPECT_EQ(bulk.GetFreeNumbers(), single.GetFreeNumbers());
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(bulk.NewStringPage("after"), single.NewStringPage("after"));
        EXPECT_EQ(SaveHeap(bulk), SaveHeap(single));
    }

    // The heap's own run of them, for short and long texts, against NewStringPageOnLookup.
    for (const char* text : {"", "seven b", "eight by", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "null");
        CPageHeap single;
        CPageHeap bulk;
        for (CPageHeap* h : {&single, &bulk}) {
            texts(*h, 6);
            for (int32_t n : {1, 4, 2}) h->ReleasePage(n);
        }
        std::vector<int32_t> made(5, -7);
        std::vector<int32_t> expected;
        for (size_t i = 0; i < made.size(); ++i) expected.push_back(single.NewStringPageOnLookup(text));
        ASSERT_EQ(bulk.NewStringPagesOnLookup(text, made.data(), static_cast<int32_t>(made.size())), 5);
        EXPECT_EQ(made, expected);
        EXPECT_EQ(bulk.GetFreeNumbers(), single.GetFreeNumbers());
        EXPECT_EQ(SaveHeap(bulk), SaveHeap(single));
    }
}

// A heap with every built kind, slots 2 and 4 empty.
class HeapImageTest : public PageHeapTest {
protected:
    void SetUp() override {
        PageHeapTest::SetUp();
        global = heap.NewGlobalPage();  // 0
        ASSERT_TRUE(CVarListPage::InitVarList(model.GetGlobals(), heap.GetGlobalPage(global)->Data(), heap));
        text = NewText("\x82\xA0 text");          // 1
        NewText("gone");                          // 2
        local = heap.NewFuncPage(Function("f"));  // 3
        NewText("gone too");                      // 4
        delegate = heap.NewDelegatePage();        // 5
        ASSERT_TRUE(heap.ReleasePage(2));
        ASSERT_TRUE(heap.ReleasePage(4));
        heap.WritePageWord(global, 0, 1234);
        heap.WritePageWord(global, 1, text);
        heap.WritePageWord(local, 1, text);
        heap.AddPageRef(text);
        heap.GetFuncPage(local)->SetThisPage(-1);
        heap.GetFuncPage(local)->SetParentPage(3);
        host.current = local;
        CDelegatePage* d = heap.GetDelegatePage(delegate);
        d->Add(10, FunctionNumber("g"));  // captures the local page
        d->Add(11, FunctionNumber("h"));
        d->BeginCall();
    }
    int32_t global = -1, text = -1, local = -1, delegate = -1;
};

TEST_F(HeapImageTest, RoundTripKeepsPagesCountsAndEmptySlots) {
    const std::vector<uint8_t> image = SaveHeap(heap);
    CPageHeap loaded;
    loaded.SetCodeModel(&model);
    ASSERT_TRUE(LoadHeap(loaded, image));
    EXPECT_EQ(SaveHeap(loaded), image);

    EXPECT_EQ(loaded.GetTableSize(), 6);
    EXPECT_EQ(loaded.GetGlobalPageNumber(), global);
    EXPECT_EQ(loaded.GetFreeNumbers(), (std::vector<int32_t>{2, 4}));
    CGlobalPage* g = loaded.GetGlobalPage(global);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetDeclarations(), &model.GetGlobals());
    EXPECT_EQ(loaded.GetPageVarCount(global), 7);
    int32_t word = 0;
    ASSERT_TRUE(loaded.ReadPageWord(global, 0, word));
    EXPECT_EQ(word, 1234);
    EXPECT_EQ(loaded.GetPageRefCount(text), 2);
    EXPECT_STREQ(loaded.GetStringPage(text)->GetText(), "\x82\xA0 text");
    CFuncPage* f = loaded.GetFuncPage(local);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFunction(), Function("f"));
    EXPECT_EQ(f->GetParentPage(), 3);
    CDelegatePage* d = loaded.GetDelegatePage(delegate);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNumber(), delegate);
    EXPECT_EQ(d->GetCount(), 2);
    EXPECT_EQ(d->GetFunction(0), FunctionNumber("g"));
    EXPECT_EQ(d->GetCaptured(0), local);
    EXPECT_EQ(d->GetCallEnd(), 2);

    // Free numbers 2 then 4: the next number handed out is 4.
    EXPECT_EQ(loaded.NewStringPage(), 4);
    EXPECT_EQ(loaded.NewStringPage(), 2);
    EXPECT_EQ(loaded.NewStringPage(), 6);

    // The loaded pages release what they own.
    ASSERT_TRUE(loaded.ReleasePage(global));
    EXPECT_EQ(loaded.GetPageRefCount(text), 1);
    EXPECT_EQ(loaded.GetGlobalPageNumber(), -1);
}

TEST_F(HeapImageTest, ARebuiltScriptWithoutTheLocalPagesFunctionFailsTheLoad) {
    const std::vector<uint8_t> image = SaveHeap(heap);
    minis::SScript rebuilt = minis::PageTestScript();
    rebuilt.functions[1].name = "f_renamed";  // f(int, string) is gone
    CCodeModel other;
    ASSERT_TRUE(minis::Load(other, rebuilt));
    CPageHeap loaded;
    loaded.SetCodeModel(&other);
    EXPECT_FALSE(LoadHeap(loaded, image));
    // The slots before the failing page stay loaded.
    EXPECT_EQ(loaded.GetTableSize(), 3);
}

TEST_F(HeapImageTest, ADelegateEntryWhoseFunctionIsGoneLoadsAsZero) {
    ASSERT_TRUE(heap.ReleasePage(local));
    heap.GetDelegatePage(delegate)->Remove(10, FunctionNumber("g"));  // drop the captured page
    const std::vector<uint8_t> image = SaveHeap(heap);
    minis::SScript rebuilt = minis::PageTestScript();
    rebuilt.functions[3].name = "h2";
    CCodeModel other;
    ASSERT_TRUE(minis::Load(other, rebuilt));
    CPageHeap loaded;
    loaded.SetCodeModel(&other);
    ASSERT_TRUE(LoadHeap(loaded, image));
    CDelegatePage* d = loaded.GetDelegatePage(delegate);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetCount(), 1);
    EXPECT_EQ(d->GetObject(0), 11);
    EXPECT_EQ(d->GetFunction(0), 0);
}

TEST_F(HeapImageTest, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> image = SaveHeap(heap);
    for (size_t n = 0; n < image.size(); ++n) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        CPageHeap loaded;
        loaded.SetCodeModel(&model);
        EXPECT_FALSE(LoadHeap(loaded, cut)) << n;
        EXPECT_LE(loaded.GetTableSize(), 6);
    }
}

// Images whose counts cannot fit the bytes that follow are refused before anything is sized by
// them; a zero or negative reference count or an unknown kind is malformed.
// The save spends what the load will: a heap whose pages the load would refuse is not saved,
// and one within the bound loads into a fresh heap, which saves the same bytes again.
TEST_F(PageHeapTest, ASaveAnswersTrueOnlyForAnImageTheLoadTakes) {
    constexpr int32_t kPages = 1500000;
    // Each page's slot and object: 12 + 80 bytes.
    static_assert(uint64_t{kPages} * (12 + 80) > CPageHeap::kMaxImageObjectBytes);
    for (int32_t i = 0; i < kPages; ++i)
        ASSERT_EQ(heap.NewStringPageOnLookup(i % 1000 == 0 ? "every thousandth" : ""), i);
    CImageStream refused;
    EXPECT_FALSE(heap.SaveImage(refused));
    for (int32_t i = 1000000; i < kPages; ++i) ASSERT_TRUE(heap.ReleasePage(i));
    const auto bytes = SaveHeap(heap);
    CPageHeap fresh;
    fresh.SetCodeModel(&model);
    fresh.SetHost(&host);
    ASSERT_TRUE(LoadHeap(fresh, bytes));
    ASSERT_NE(fresh.GetStringPage(999000), nullptr);
    EXPECT_STREQ(fresh.GetStringPage(999000)->GetText(), "every thousandth");
    EXPECT_EQ(SaveHeap(fresh), bytes);
}

TEST_F(PageHeapTest, MalformedImagesAreRefused) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    };
    const std::vector<Case> cases = {
        {"slot count beyond the bytes", {-1, 0x7FFFFFFF, -1}},
        {"negative slot count", {-1, -5}},
        {"string size beyond the bytes", {-1, 1, kPageString, 1, 0x7FFFFFFF, 0}},
        {"global size beyond the bytes", {-1, 1, kPageGlobal, 1, 0x40000000}},
        {"delegate entries beyond the bytes", {-1, 1, kPageDelegate, 1, 0, 0, 0x10000000, 0, 0, 0}},
        {"negative delegate entry count", {-1, 1, kPageDelegate, 1, 0, 0, -1}},
        {"reference count 0", {-1, 1, kPageString, 0, 1, 0}},
        {"negative reference count", {-1, 1, kPageString, -3, 1, 0}},
        {"unknown kind", {-1, 1, 6, 1}},
        {"kind below -1", {-1, 1, -2, 1}},
    };
    for (const Case& c : cases) {
        CImageStream w;
        for (int32_t v : c.words) w.WriteInt32(v);
        const auto bytes = w.GetWritten();
        EXPECT_FALSE(LoadHeap(heap, bytes)) << c.what;
    }
    // The negative string size is no data, not an error.
    CImageStream w;
    for (int32_t v : {-1, 1, static_cast<int32_t>(kPageString), 1, -8}) w.WriteInt32(v);
    const auto bytes = w.GetWritten();
    ASSERT_TRUE(LoadHeap(heap, bytes));
    EXPECT_EQ(heap.GetStringPage(0)->GetString(), nullptr);
}

// The same counts read by the pages themselves: nothing is allocated for them.
TEST_F(PageHeapTest, ForgedSizesAllocateNothing) {
    struct Case {
        const char* what;
        EPageKind kind;
        std::vector<int32_t> words;  // after the kind word
    };
    const std::vector<Case> cases = {
        {"string", kPageString, {1, 0x7FFFFFF0, 0, 0}},
        {"global", kPageGlobal, {1, 0x40000000, 0}},
        {"delegate", kPageDelegate, {1, 0, 0, 0x10000000, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CImageStream w;
        for (int32_t v : c.words) w.WriteInt32(v);
        const auto bytes = w.GetWritten();
        CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::unique_ptr<CPage> page;
        if (c.kind == kPageString) page = std::make_unique<CStringPage>();
        if (c.kind == kPageGlobal) page = std::make_unique<CGlobalPage>(heap);
        if (c.kind == kPageDelegate) page = std::make_unique<CDelegatePage>(heap);
        EXPECT_FALSE(page->Load(r)) << c.what;
        EXPECT_EQ(page->Data().capacity, 0u) << c.what;
    }
}

TEST_F(PageHeapTest, LocalPageSignatureLookupUsesTheLoadedScript) {
    CImageStream w;
    for (int32_t v : {-1, 2, static_cast<int32_t>(kPageFunc), 1}) w.WriteInt32(v);
    w.WriteString("");  // no function
    for (int32_t v : {-1, -1, 0}) w.WriteInt32(v);
    w.WriteInt32(kPageFunc);
    w.WriteInt32(1);
    w.WriteString("nosuch(int)");
    for (int32_t v : {-1, -1, 0}) w.WriteInt32(v);
    const auto bytes = w.GetWritten();
    EXPECT_FALSE(LoadHeap(heap, bytes));
    ASSERT_EQ(heap.GetTableSize(), 1);
    EXPECT_EQ(heap.GetFuncPage(0)->GetFunction(), nullptr);
}

}  // namespace
