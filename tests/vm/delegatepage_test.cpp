#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/pagefixture.h"

namespace {

using namespace vormelvm;
using pagetest::PageHeapTest;

class DelegatePageTest : public PageHeapTest {
protected:
    void SetUp() override {
        PageHeapTest::SetUp();
        number = heap.NewDelegatePage();
        d = heap.GetDelegatePage(number);
        ASSERT_NE(d, nullptr);
        f = FunctionNumber("f");
        g = FunctionNumber("g");
        h = FunctionNumber("h");
        ASSERT_GT(f, 0);
        ASSERT_GT(g, 0);
    }
    std::vector<std::pair<int32_t, int32_t>> Entries(CDelegatePage* page) const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < page->GetCount(); ++i) out.emplace_back(page->GetObject(i), page->GetFunction(i));
        return out;
    }
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;

    int32_t number = -1;
    CDelegatePage* d = nullptr;
    int32_t f = -1, g = -1, h = -1;
};

TEST_F(DelegatePageTest, AddingAPairTwiceKeepsOneMovedLast) {
    ASSERT_TRUE(d->Add(10, f));
    ASSERT_TRUE(d->Add(11, f));
    ASSERT_TRUE(d->Add(10, h));
    ASSERT_TRUE(d->Add(10, f));
    EXPECT_EQ(Entries(d), (Pairs{{11, f}, {10, h}, {10, f}}));
    EXPECT_TRUE(d->Contains(10, f));
    EXPECT_FALSE(d->Contains(11, h));
    // A function number of 0 or less adds nothing and succeeds.
    EXPECT_TRUE(d->Add(10, 0));
    EXPECT_TRUE(d->Add(10, -4));
    EXPECT_EQ(d->GetCount(), 3);
    EXPECT_EQ(d->GetObject(3), -1);
    EXPECT_EQ(d->GetFunction(-1), -1);
    // Set replaces everything.
    ASSERT_TRUE(d->Set(12, h));
    EXPECT_EQ(Entries(d), (Pairs{{12, h}}));
}

TEST_F(DelegatePageTest, RemovingDuringACallKeepsTheCallOnTrack) {
    for (int32_t o : {1, 2, 3}) ASSERT_TRUE(d->Add(o, f));
    d->BeginCall();
    int32_t o = 0, fn = 0, c = 0;
    ASSERT_TRUE(d->NextCallEntry(o, fn, c));
    ASSERT_TRUE(d->NextCallEntry(o, fn, c));
    EXPECT_EQ(o, 2);
    // An entry added during the call is not part of it, and removing it does not end the call
    // early either.
    ASSERT_TRUE(d->Add(4, f));
    ASSERT_TRUE(d->Remove(4, f));
    // Removing an entry already called: the next one is still the one not yet called.
    ASSERT_TRUE(d->Remove(1, f));
    ASSERT_TRUE(d->NextCallEntry(o, fn, c));
    EXPECT_EQ(o, 3);
    EXPECT_EQ(c, -1);
    EXPECT_FALSE(d->NextCallEntry(o, fn, c));
}

TEST_F(DelegatePageTest, AFlaggedFunctionKeepsTheCurrentLocalPageAlive) {
    const int32_t local = heap.NewFuncPage(Function("g"));
    ASSERT_GE(local, 0);
    host.current = local;
    ASSERT_TRUE(d->Add(5, g));  // g's flag is set
    ASSERT_TRUE(d->Add(5, f));  // f's is not
    EXPECT_EQ(d->GetCaptured(0), local);
    EXPECT_EQ(d->GetCaptured(1), -1);
    EXPECT_EQ(Refs(local), 2);

    // Re-adding moves the entry without losing the page.
    ASSERT_TRUE(d->Add(5, g));
    EXPECT_EQ(Refs(local), 2);
    ASSERT_TRUE(heap.ReleasePage(local));  // the activation ends
    EXPECT_TRUE(heap.PageExists(local));
    ASSERT_TRUE(d->Remove(5, g));
    EXPECT_FALSE(heap.PageExists(local));

    // Clearing, and releasing the delegate itself, release captured pages too.
    const int32_t second = heap.NewFuncPage(Function("g"));
    host.current = second;
    ASSERT_TRUE(d->Add(6, g));
    heap.ReleasePage(second);
    ASSERT_TRUE(d->Clear());
    EXPECT_FALSE(heap.PageExists(second));
    EXPECT_EQ(d->GetCount(), 0);

    const int32_t third = heap.NewFuncPage(Function("g"));
    host.current = third;
    ASSERT_TRUE(d->Add(7, g));
    heap.ReleasePage(third);
    ASSERT_TRUE(heap.ReleasePage(number));
    EXPECT_FALSE(heap.PageExists(third));
    EXPECT_EQ(heap.CountPages(), 0);
}

TEST_F(DelegatePageTest, NamesOfTheEntriesFunctions) {
    common::CStringWrapper names("stale");
    d->GetNames(&names);
    EXPECT_EQ(names.Text(), "");
    d->Add(1, h);
    d->Add(2, 999);  // names no function: left out
    d->Add(3, f);
    d->GetNames(&names);
    EXPECT_EQ(names.Text(), "h, f");
}

TEST_F(DelegatePageTest, AssigningAndAppendingCopyEntriesAndTheirReferences) {
    const int32_t local = heap.NewFuncPage(Function("g"));
    host.current = local;
    ASSERT_TRUE(d->Add(1, g));
    ASSERT_TRUE(d->Add(2, f));
    heap.ReleasePage(local);
    ASSERT_EQ(Refs(local), 1);

    const int32_t otherNumber = heap.NewDelegatePage();
    CDelegatePage* other = heap.GetDelegatePage(otherNumber);
    ASSERT_TRUE(other->Add(2, f));
    ASSERT_TRUE(other->Add(3, h));
    ASSERT_TRUE(other->AppendAll(*d));
    EXPECT_EQ(Entries(other), (Pairs{{3, h}, {1, g}, {2, f}}));
    EXPECT_EQ(Refs(local), 2);

    // Appending a delegate to itself keeps it as it was.
    ASSERT_TRUE(d->AppendAll(*d));
    EXPECT_EQ(Entries(d), (Pairs{{1, g}, {2, f}}));
    EXPECT_EQ(Refs(local), 2);

    // Assignment through the slot operation, also of a delegate onto itself.
    int32_t src = number, dst = otherNumber;
    ASSERT_TRUE(CVarListPage::CopySlot(&dst, &src, minis::Type(kTypeDelegate), heap));
    EXPECT_EQ(Entries(other), Entries(d));
    EXPECT_EQ(Refs(local), 2);
    ASSERT_TRUE(CVarListPage::CopySlot(&src, &src, minis::Type(kTypeDelegate), heap));
    EXPECT_EQ(d->GetCount(), 2);

    // A clone is a new page with the same entries.
    const int32_t clone = heap.ClonePage(number);
    ASSERT_GE(clone, 0);
    EXPECT_EQ(Entries(heap.GetDelegatePage(clone)), Entries(d));
    EXPECT_EQ(Refs(local), 3);
}

TEST_F(DelegatePageTest, RemoveEntriesOfAnotherDelegateAndAllForAPage) {
    for (auto [o, fn] : Pairs{{1, f}, {2, f}, {1, h}, {3, h}}) ASSERT_TRUE(d->Add(o, fn));
    ASSERT_TRUE(d->RemoveAllFor(1));
    EXPECT_EQ(Entries(d), (Pairs{{2, f}, {3, h}}));
    const int32_t otherNumber = heap.NewDelegatePage();
    CDelegatePage* other = heap.GetDelegatePage(otherNumber);
    other->Add(3, h);
    other->Add(9, f);
    ASSERT_TRUE(d->RemoveEntriesOf(*other));
    EXPECT_EQ(Entries(d), (Pairs{{2, f}}));
}

TEST_F(DelegatePageTest, DuplicateEntriesReachesEveryEntryOfTheSource) {
    // Adding (B, f) removes the earlier (B, f) and shifts the rest: an index walk would skip
    // (A, g).
    const int32_t A = 1, B = 2;
    for (auto [o, fn] : Pairs{{B, f}, {A, f}, {A, g}}) ASSERT_TRUE(d->AddEntry(o, fn, -1));
    ASSERT_TRUE(d->DuplicateEntries(A, B));
    EXPECT_EQ(Entries(d), (Pairs{{A, f}, {A, g}, {B, f}, {B, g}}));
}

TEST_F(DelegatePageTest, RecycledDelegateComesBackEmpty) {
    d->Add(1, f);
    d->BeginCall();
    ASSERT_TRUE(heap.ReleasePage(number));
    EXPECT_EQ(d->GetNumber(), -1);
    const int32_t again = heap.NewDelegatePage();
    EXPECT_EQ(again, number);
    EXPECT_EQ(heap.GetDelegatePage(again), d);
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_EQ(d->GetCallEnd(), 0);
    EXPECT_EQ(d->GetNumber(), again);
}

}  // namespace
