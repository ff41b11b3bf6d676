// Variable lists: slot operations by type, local and global pages, the value-stack transfers.
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/pagefixture.h"
#include "vm/pages/arraypage.h"

namespace {

using namespace vormelvm;
using minis::Type;
using pagetest::PageHeapTest;

using VarListTest = PageHeapTest;

// Four one-word declarations give a list of four words. The string, struct and array slots start
// at -1, meaning no page behind them, and the int starts at 0. A page count of 0 separates this
// from InitSlot, which does make a page for a string slot.
TEST_F(VarListTest, InitVarListLeavesPageSlotsEmptyAndMakesNoPage) {
    memory::CFastMemory data;
    std::vector<SVariableInfo> decls(4);
    decls[0].type = Type(kTypeString);
    decls[1].type = CObjType(kTypeStruct, 0);
    decls[2].type = Type(kTypeInt);
    decls[3].type = Type(kTypeArray, Type(kTypeInt));
    ASSERT_TRUE(CVarListPage::InitVarList(decls, data, heap));
    const int32_t* w = reinterpret_cast<const int32_t*>(data.buffer);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(w[1], -1);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], -1);
    EXPECT_EQ(heap.CountPages(), 0);
    EXPECT_TRUE(notices.Text().empty());
}

// The list is sized by the number of declarations, not by the summed widths of their types. A
// two-word type in the last place must therefore be refused, or its second word would land past
// the buffer.
TEST_F(VarListTest, InitVarListRefusesASlotThatOverrunsTheList) {
    memory::CFastMemory data;
    std::vector<SVariableInfo> decls(1);
    decls[0].type = Type(kTypeRefInt);  // two words, but only one declaration
    EXPECT_FALSE(CVarListPage::InitVarList(decls, data, heap));
}

TEST_F(VarListTest, InitSlotByType) {
    struct Case {
        CObjType type;
        bool ok;
        std::vector<int32_t> words;  // expected; -2 = a page number (not negative)
    };
    const CObjType intOpt = Type(kTypeOptional, Type(kTypeInt));
    const std::vector<Case> cases = {
        {Type(kTypeVoid), true, {77, 77, 77}},
        {Type(kTypeInt), true, {0, 77, 77}},
        {Type(kTypeRefInt), true, {-1, 0, 77}},
        {Type(kTypeRefString), true, {-1, 77, 77}},
        {CObjType::MakeRefType(Type(kTypeInt)), true, {-1, 0, 77}},
        {intOpt, true, {-1, 1, 77}},
        {Type(kTypeOptional, intOpt), true, {-1, 2, 77}},
        {Type(kTypeString), true, {-2, 77, 77}},
        {Type(kTypeDelegate), true, {-2, 77, 77}},
        {Type(kTypeHllParam), false, {77, 77, 77}},
        {Type(94), false, {77, 77, 77}},
        {Type(kTypeOptional), false, {77, 77, 77}},  // malformed: no inner type
        {Type(kTypeRef), false, {77, 77, 77}},
    };
    for (const Case& c : cases) {
        // All three words start at 77, so a word that still reads 77 was not written. An int
        // touches one word, a ref int two, and a refused type must leave every word alone.
        int32_t w[3] = {77, 77, 77};
        EXPECT_EQ(CVarListPage::InitSlot(w, c.type, heap, false), c.ok) << c.type.TypeName();
        for (int i = 0; i < 3; ++i) {
            // A new page's number depends on the heap, so -2 asks only that the page exists. The
            // marker cannot be -1, because that is the real expected content of an empty reference
            // or optional.
            if (c.words[i] == -2) {
                EXPECT_TRUE(heap.PageExists(w[i])) << c.type.TypeName();
            } else {
                EXPECT_EQ(w[i], c.words[i]) << c.type.TypeName() << " word " << i;
            }
        }
    }
    // A null slot is refused even for int, which succeeds in the table above, so the failure comes
    // from the pointer alone.
    EXPECT_FALSE(CVarListPage::InitSlot(nullptr, Type(kTypeInt), heap, false));
}

TEST_F(VarListTest, ArraySlotsGetAnUnallocatedArrayAndCopyDeep) {
    int32_t a = 77, b = 77;
    ASSERT_TRUE(CVarListPage::InitSlot(&a, Type(kTypeArray, Type(kTypeInt)), heap, true));
    ASSERT_TRUE(CVarListPage::InitSlot(&b, Type(kTypeArray, Type(kTypeInt)), heap, true));
    CArrayPage* from = heap.GetArrayPage(a);
    ASSERT_NE(from, nullptr);
    EXPECT_FALSE(from->IsAllocated());
    // InitSlot made the page but gave it no elements, so Alloc must come before SetInt. With two
    // elements, index 1 is the last valid one.
    ASSERT_TRUE(from->Alloc(2));
    from->SetInt(1, 9);
    // The array in b was never allocated, yet it ends up with a readable element 1, so the copy
    // brings the size along with the values.
    ASSERT_TRUE(CVarListPage::CopySlot(&b, &a, Type(kTypeArray, Type(kTypeInt)), heap));
    ASSERT_NE(heap.GetArrayPage(b), nullptr);
    EXPECT_EQ(*heap.GetArrayPage(b)->GetIntAddress(1), 9);
    int32_t none = -1;
    // A slot holding -1 has no array page to copy into. CopySlot fails here instead of making one,
    // so the slot must go through InitSlot first.
    EXPECT_FALSE(CVarListPage::CopySlot(&none, &a, Type(kTypeArray, Type(kTypeInt)), heap));
    ASSERT_TRUE(CVarListPage::ReleaseSlot(&a, Type(kTypeArray, Type(kTypeInt)), heap));
    ASSERT_TRUE(CVarListPage::ReleaseSlot(&b, Type(kTypeArray, Type(kTypeInt)), heap));
    // Reaching 0 shows that each slot gave up its page and that the refused copy left none behind.
    EXPECT_EQ(heap.CountPages(), 0);
}

TEST_F(VarListTest, CopyStringCopiesTheTextIntoTheDestinationsOwnPage) {
    const int32_t a = NewText("source");
    const int32_t b = NewText("old");
    int32_t src = a, dst = b;
    ASSERT_TRUE(CVarListPage::CopySlot(&dst, &src, Type(kTypeString), heap));
    // The slot keeps its own page number and only the text in that page changes. Were dst to take
    // over a instead, a's count would rise above 1 and the old page b would lose its slot.
    EXPECT_EQ(dst, b);
    EXPECT_EQ(TextOf(b), "source");
    EXPECT_EQ(TextOf(a), "source");
    EXPECT_EQ(Refs(a), 1);

    int32_t none = -1;
    // As with arrays, a plain string slot at -1 cannot be a destination, and the failed copy
    // leaves the slot as it was.
    EXPECT_FALSE(CVarListPage::CopySlot(&none, &src, Type(kTypeString), heap));
    EXPECT_EQ(none, -1);
}

TEST_F(VarListTest, CopyReferenceMovesTheCounts) {
    const int32_t p = NewText("p");
    const int32_t q = NewText("q");
    // ref string from an empty slot into one holding p: p loses the reference.
    ASSERT_TRUE(heap.AddPageRef(p));
    // p has two references at this point, the one from NewText and the one added above for dst.
    // Overwriting dst gives back just one, so p survives with a count of 1.
    int32_t src = -1, dst = p;
    ASSERT_TRUE(CVarListPage::CopySlot(&dst, &src, Type(kTypeRefString), heap));
    EXPECT_EQ(dst, -1);
    EXPECT_EQ(Refs(p), 1);

    // ref int (page, index): both words copied, the new page gains one.
    int32_t from[2] = {q, 5}, to[2] = {-1, 0};
    ASSERT_TRUE(CVarListPage::CopySlot(to, from, Type(kTypeRefInt), heap));
    EXPECT_EQ(to[0], q);
    EXPECT_EQ(to[1], 5);
    // NewText gave q its first reference and the slot in to holds the second. The slot in from was
    // filled by hand and counts for nothing.
    EXPECT_EQ(Refs(q), 2);
    // Onto itself: the count stays.
    ASSERT_TRUE(CVarListPage::CopySlot(to, to, Type(kTypeRefInt), heap));
    EXPECT_EQ(Refs(q), 2);
    // A reference to a missing page fails.
    int32_t bad[2] = {999, 0};
    // Page 999 was never made, so no reference to it can be counted. What to holds after the
    // failure is not checked, so don't rely on it.
    EXPECT_FALSE(CVarListPage::CopySlot(to, bad, Type(kTypeRefInt), heap));
}

TEST_F(VarListTest, CopyOptionalString) {
    const CObjType optString = Type(kTypeOptional, Type(kTypeString));
    const int32_t p = NewText("held");
    int32_t holding[2] = {p, 0};
    int32_t empty[2] = {-1, 1};
    // An empty optional over one holding p releases p.
    ASSERT_TRUE(CVarListPage::CopySlot(holding, empty, optString, heap));
    // The held string had only the optional's reference, so emptying the optional frees its page.
    // Both words are then those of the empty source, -1 and 1.
    EXPECT_EQ(holding[0], -1);
    EXPECT_EQ(holding[1], 1);
    EXPECT_FALSE(heap.PageExists(p));

    // A value into an empty optional gets a page of its own.
    const int32_t q = NewText("value");
    int32_t source[2] = {q, 0};
    int32_t dest[2] = {-1, 1};
    // This differs from a plain string slot at -1, which CopySlot refuses. An empty optional is a
    // normal state, so the copy has to make the missing page itself.
    ASSERT_TRUE(CVarListPage::CopySlot(dest, source, optString, heap));
    EXPECT_EQ(dest[1], 0);
    // A separate page keeps the two optionals independent: releasing or changing one leaves the
    // other's text intact.
    EXPECT_NE(dest[0], q);
    EXPECT_EQ(TextOf(dest[0]), "value");
}

TEST_F(VarListTest, EmptyNestedOptionalOverAValueDropsTheInnerPage) {
    const CObjType nested = Type(kTypeOptional, Type(kTypeOptional, Type(kTypeString)));
    // Two optional levels still take two words, one for the string page and one state word shared
    // by both levels.
    ASSERT_EQ(nested.SlotCount(), 2);
    const int32_t p = NewText("inner");
    int32_t holding[2] = {p, 0};
    int32_t empty[2] = {-1, 2};
    // Going from state 0 to state 2 must look through both levels to find the string page.
    // Handling the outer level alone would leave p alive with no slot pointing at it.
    ASSERT_TRUE(CVarListPage::CopySlot(holding, empty, nested, heap));
    EXPECT_EQ(holding[0], -1);
    EXPECT_EQ(holding[1], 2);
    EXPECT_FALSE(heap.PageExists(p));
}

TEST_F(VarListTest, ReleaseSlotByType) {
    const int32_t p = NewText("p");
    heap.AddPageRef(p);
    int32_t ref[2] = {p, 3};
    // p goes from two references to one. The index 3 in the second word plays no part in the
    // release.
    EXPECT_TRUE(CVarListPage::ReleaseSlot(ref, Type(kTypeRefInt), heap));
    EXPECT_EQ(Refs(p), 1);
    int32_t emptyOpt[2] = {p, 1};  // state positive: nothing held, nothing released
    // The first word still names p, but the state word decides. Releasing by page number alone
    // would wrongly take p's last reference.
    EXPECT_TRUE(CVarListPage::ReleaseSlot(emptyOpt, Type(kTypeOptional, Type(kTypeString)), heap));
    EXPECT_EQ(Refs(p), 1);
    int32_t none = -1;
    // Releasing an empty slot succeeds, so callers need not test for -1 first. The two calls below
    // fail on the same empty slot because of their types.
    EXPECT_TRUE(CVarListPage::ReleaseSlot(&none, Type(kTypeString), heap));
    EXPECT_FALSE(CVarListPage::ReleaseSlot(&none, Type(kTypeFunction), heap));
    EXPECT_FALSE(CVarListPage::ReleaseSlot(&none, Type(kTypeUnset), heap));
}

TEST_F(VarListTest, ReleasingALocalPageReleasesWhatItsSlotsOwn) {
    // f(int a, string s) with delegate d and string t; h(ref int r) with string? o.
    const int32_t local = heap.NewFuncPage(Function("f"));
    ASSERT_GE(local, 0);
    CFuncPage* page = heap.GetFuncPage(local);
    ASSERT_NE(page, nullptr);
    // Words 0 to 3 are a, s, d and t, parameters before locals. The SetWord calls below depend on
    // this order.
    EXPECT_EQ(page->GetWordCount(), 4);
    EXPECT_EQ(heap.GetPageVarCount(local), 4);
    const int32_t s = NewText("s"), t = NewText("t"), d = heap.NewDelegatePage();
    // SetWord stores the bare number and the slot takes over the reference that came with the new
    // page. No extra reference is added, which is why releasing the local page must free s, d and
    // t.
    ASSERT_TRUE(page->SetWord(1, s));
    ASSERT_TRUE(page->SetWord(2, d));
    ASSERT_TRUE(page->SetWord(3, t));

    const int32_t target = NewText("shared");
    heap.AddPageRef(target);  // one reference kept by the test, one by the ref slot
    const int32_t other = heap.NewFuncPage(Function("h"));
    ASSERT_GE(other, 0);
    const int32_t o = NewText("optional");
    // In h's page, words 0 and 1 are the ref int as page and index, and words 2 and 3 are the
    // optional string as page and state.
    ASSERT_TRUE(heap.WritePageWord(other, 0, target));
    ASSERT_TRUE(heap.WritePageWord(other, 1, 0));
    ASSERT_TRUE(heap.WritePageWord(other, 2, o));
    ASSERT_TRUE(heap.WritePageWord(other, 3, 0));  // the optional holds its value

    ASSERT_TRUE(heap.ReleasePage(local));
    for (int32_t n : {local, s, t, d}) EXPECT_FALSE(heap.PageExists(n)) << n;
    ASSERT_TRUE(heap.ReleasePage(other));
    EXPECT_FALSE(heap.PageExists(o));
    // target drops from two references to the test's own one. It is also the single page left in
    // the count below, so everything else was freed.
    EXPECT_EQ(Refs(target), 1);
    EXPECT_EQ(heap.CountPages(), 1);
    // The recycled local page lost its links.
    EXPECT_EQ(heap.GetPoolSize(kPageFunc), 2);
}

TEST_F(VarListTest, LocalPageWithoutFunctionCannotBeCleared) {
    EXPECT_EQ(heap.NewFuncPage(nullptr), -1);
    // A page built directly has no function, and the function is what gives the types of its
    // words. Clear cannot tell which words own pages, so it returns false.
    CFuncPage page(heap);
    EXPECT_FALSE(page.Clear());
    EXPECT_EQ(page.GetVarType(0), nullptr);
}

TEST_F(VarListTest, GetVarTypeAndWordsAreBoundsChecked) {
    const int32_t local = heap.NewFuncPage(Function("f"));
    CFuncPage* page = heap.GetFuncPage(local);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetVarType(-1), nullptr);
    // f has four words, so 3 is the last valid index and 4 the first one past the end. The word
    // reads below keep the same bounds.
    EXPECT_EQ(page->GetVarType(4), nullptr);
    ASSERT_NE(page->GetVarType(1), nullptr);
    EXPECT_EQ(page->GetVarType(1)->GetCode(), kTypeString);
    int32_t v = 0;
    EXPECT_FALSE(page->GetWord(-1, v));
    EXPECT_FALSE(page->GetWord(4, v));
    EXPECT_FALSE(heap.ReadPageWord(local, 4, v));
    EXPECT_TRUE(heap.ReadPageWord(local, 0, v));
    const int32_t text = NewText("x");
    EXPECT_FALSE(heap.ReadPageWord(text, 0, v));  // not a variable list
}

TEST(ValueStackTransfer, PopThenPushRestoresTheStack) {
    memory::CFastIntVector stack;
    for (int32_t v : {1, 2, 3, 4}) stack.PushBack(v);
    int32_t words[3] = {};
    // The top comes off first, so words becomes 4, 3, 2 and the 1 stays on the stack.
    ASSERT_TRUE(PopInto(stack, words, 3));
    EXPECT_EQ(stack.size, 1u);
    EXPECT_EQ(words[0], 4);
    EXPECT_EQ(words[2], 2);
    // Pushing starts from the last word, 2, then 3, then 4, which undoes the pop exactly. Pushing
    // in array order would leave 1, 4, 3, 2.
    PushReversed(stack, words, 3);
    ASSERT_EQ(stack.size, 4u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(stack.buffer[i], i + 1);
    // Five values are asked of a stack of four. The refusal must come before anything moves, since
    // words has room for only three and the stack must stay whole.
    EXPECT_FALSE(PopInto(stack, words, 5));
    EXPECT_EQ(stack.size, 4u);
}

// ---- the global page ----

class GlobalPageTest : public PageHeapTest {
protected:
    void SetUp() override {
        PageHeapTest::SetUp();
        number = heap.NewGlobalPage();
        ASSERT_GE(number, 0);
        page = heap.GetGlobalPage(number);
        ASSERT_NE(page, nullptr);
        // A new global page has to be laid out from the script's globals before its slots are
        // used. Slots that need a page start at -1, which the tests below rely on.
        ASSERT_TRUE(CVarListPage::InitVarList(model.GetGlobals(), page->Data(), heap));
    }
    int32_t number = -1;
    // Borrowed from the heap, so it must not be used once number has been released.
    CGlobalPage* page = nullptr;
};

TEST_F(GlobalPageTest, NativeAccessByDeclaredType) {
    IVMGlobal* g = page;
    EXPECT_EQ(g->GetVarCount(), 7);
    EXPECT_STREQ(g->GetVarName(0), "gi");
    EXPECT_EQ(g->GetVarType(1), kTypeString);

    const int32_t v = 42;
    ASSERT_TRUE(g->SetVar(0, &v));
    // For an int global the pointer leads to the value itself. For a string global it leads to the
    // IString of the page, so the caller must cast by the declared type.
    auto* gi = static_cast<int32_t*>(g->GetVarPointer(0));
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(*gi, 42);

    // The string global has no page until one is made.
    EXPECT_EQ(g->GetVarPointer(1), nullptr);
    EXPECT_FALSE(g->SetVar(1, "text"));
    // SetVar writes into a string page that already exists and makes none, so an empty string page
    // has to be put into the slot first.
    ASSERT_TRUE(page->SetWord(1, NewText("")));
    ASSERT_TRUE(g->SetVar(1, "text"));
    auto* gs = static_cast<IString*>(g->GetVarPointer(1));
    ASSERT_NE(gs, nullptr);
    EXPECT_STREQ(gs->GetString(), "text");
    // The failed calls on the missing string page return null or false without a notice, unlike
    // the bad indexes in the next test.
    EXPECT_TRUE(notices.Text().empty());
}

TEST_F(GlobalPageTest, InvalidIndexAndStructGlobalsAreReported) {
    IVMGlobal* g = page;
    EXPECT_EQ(g->GetVarType(-1), -1);
    EXPECT_NE(notices.Text().find("データ範囲外のアクセス【 CGlobalPage 】"), std::string::npos);
    notices.Clear();
    // With seven globals, 7 is the first index past the end. The notices were cleared just before,
    // so the check below sees only what these two calls report.
    EXPECT_EQ(g->GetVarName(7), nullptr);
    EXPECT_EQ(g->GetVarPointer(99), nullptr);
    EXPECT_FALSE(notices.Text().empty());
    notices.Clear();
    const int32_t v = 1;
    EXPECT_FALSE(g->SetVar(6, &v));  // gS, a struct
    EXPECT_NE(notices.Text().find("このメンバには設定できない【 CGlobalPage 】"), std::string::npos);
    EXPECT_EQ(g->GetVarPointer(6), nullptr);
}

TEST_F(GlobalPageTest, ClearingReleasesTheGlobalsAndForgetsTheGlobalPage) {
    const int32_t s = NewText("kept by a global");
    ASSERT_TRUE(page->SetWord(1, s));
    const int32_t d = heap.NewDelegatePage();
    ASSERT_TRUE(page->SetWord(2, d));
    ASSERT_TRUE(heap.ReleasePage(number));
    EXPECT_FALSE(heap.PageExists(s));
    EXPECT_FALSE(heap.PageExists(d));
    // The heap must forget the number as well as free the page, or later lookups would be sent to
    // a page that is gone.
    EXPECT_EQ(heap.GetGlobalPageNumber(), -1);
    EXPECT_EQ(heap.CountPages(), 0);
}

}  // namespace
