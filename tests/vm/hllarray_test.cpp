// Library values that hold arrays: int and string arrays, selections, arrays of element
// references, the array of a native int reference, and the array behind an argument. Each record
// owns its page: the heap's live pages return to their start when the records go.
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/pagefixture.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/stringpage.h"

namespace {

using namespace vormelvm;

// Library values take no heap argument; they find their pages through the heap set with
// SetValueHeap. The fixture installs its own heap there for the length of one test, so the records
// under test and the helpers below look at the same pages.
class HLLArrayTest : public pagetest::PageHeapTest {
protected:
    void SetUp() override {
        PageHeapTest::SetUp();
        // Has to come before the test body, whose first Init call already needs a heap to put its
        // page in.
        SetValueHeap(&heap);
    }
    // Runs after the test body's locals are destroyed, so records still find the heap when they
    // give back their pages. Clearing the pointer leaves nothing aimed at this fixture's heap for
    // the next test.
    void TearDown() override { SetValueHeap(nullptr); }

    // The words of a string array are page numbers of string pages, so each one is followed to its
    // text. A null array page ends the loop at once and yields an empty vector, which makes a
    // wrong page a failed comparison and not a crash.
    std::vector<std::string> Texts(int32_t page) {
        std::vector<std::string> out;
        CArrayPage* a = heap.GetArrayPage(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) out.push_back(TextOf(a->GetPageWord(i)));
        return out;
    }
    // Int elements lie in the array's own slots and are read through their address, with no second
    // page to follow. A null array page gives an empty vector here too.
    std::vector<int32_t> Ints(int32_t page) {
        std::vector<int32_t> out;
        CArrayPage* a = heap.GetArrayPage(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) out.push_back(*a->GetIntAddress(i));
        return out;
    }
};

TEST_F(HLLArrayTest, IntAndStringArrays) {
    const int32_t before = heap.CountPages();
    {
        // The inner block destroys the records before the pages are counted again; without it
        // their pages would still be live at the last check.
        CHLLValue ints;
        ints.InitIntArray({1, 2, 3});
        ASSERT_EQ(ints.type, kTypeArray);
        EXPECT_EQ(Ints(ints.page), (std::vector<int32_t>{1, 2, 3}));
        CHLLValue texts;
        texts.InitStringArray({"a", "", "c"});
        ASSERT_EQ(texts.type, kTypeArray);
        EXPECT_EQ(Texts(texts.page), (std::vector<std::string>{"a", "", "c"}));
        // An empty list still makes a valid array value with a page of its own, but that array
        // stays unallocated.
        CHLLValue none;
        none.InitIntArray({});
        ASSERT_EQ(none.type, kTypeArray);
        EXPECT_FALSE(heap.GetArrayPage(none.page)->IsAllocated());
    }
    EXPECT_EQ(heap.CountPages(), before);
}

TEST_F(HLLArrayTest, NativeIntReferenceWritesBack) {
    const int32_t before = heap.CountPages();
    int32_t target = 41;
    {
        CHLLValue ref;
        ref.InitNativeRefInt(&target);
        ASSERT_EQ(ref.type, kTypeRefInt);
        // Page and index name a slot in the heap, so this write plays the script's part. The
        // native variable is checked only after the block, once the record has gone and the value
        // has been copied back.
        ASSERT_TRUE(heap.WritePageWord(ref.page, ref.index, 42));
    }
    EXPECT_EQ(target, 42);
    EXPECT_EQ(heap.CountPages(), before);
}

// Every native kind: the script's change to the referenced value reaches the native variable
// when the record goes, and the pages go with it.
TEST_F(HLLArrayTest, NativeReferencesOfEveryKindWriteBack) {
    const int32_t before = heap.CountPages();
    float f = 1.5f;
    bool b = false;
    std::string text = "old";
    std::vector<int32_t> ints{1, 2};
    std::vector<float> floats{0.5f};
    std::vector<bool> bools{false, true};
    std::vector<std::string> texts{"a", "b"};
    {
        CHLLValue rf, rb, rs, ri, rfs, rbs, rts;
        rf.InitNativeRefFloat(&f);
        rb.InitNativeRefBool(&b);
        rs.InitNativeRefString(&text);
        ri.InitNativeRefArray(&ints);
        rfs.InitNativeRefArray(&floats);
        rbs.InitNativeRefArray(&bools);
        rts.InitNativeRefArray(&texts);
        ASSERT_EQ(rf.type, kTypeRefFloat);
        ASSERT_EQ(rb.type, kTypeRefBool);
        ASSERT_EQ(rs.type, kTypeRefString);
        for (CHLLValue* array : {&ri, &rfs, &rbs, &rts}) ASSERT_EQ(array->type, kTypeRefArray);
        EXPECT_EQ(TextOf(rs.page), "old");
        EXPECT_EQ(Texts(rts.page), (std::vector<std::string>{"a", "b"}));

        // Heap slots are 32-bit words, so a float is written as its bit pattern; a plain 2 here
        // would be read back as a tiny denormal.
        ASSERT_TRUE(heap.WritePageWord(rf.page, 0, std::bit_cast<int32_t>(2.25f)));
        // A nonzero word counts as true: 7 comes back as true, not as a stray value in a bool.
        ASSERT_TRUE(heap.WritePageWord(rb.page, 0, 7));
        // A string reference names the string page itself, so the text is changed there and no
        // slot index is involved.
        heap.GetStringPage(rs.page)->SetText("new");
        ASSERT_TRUE(heap.WritePageWord(ri.page, 1, 9));
        ASSERT_TRUE(heap.WritePageWord(rfs.page, 0, std::bit_cast<int32_t>(-1.0f)));
        // Both elements flip, {false, true} to {true, false}, so a write-back that did nothing
        // would be noticed.
        ASSERT_TRUE(heap.WritePageWord(rbs.page, 0, 3));
        ASSERT_TRUE(heap.WritePageWord(rbs.page, 1, 0));
        // The array's word 1 leads to the string page holding "b". Element 0 is left alone and
        // must come back as "a".
        heap.GetStringPage(heap.GetArrayPage(rts.page)->GetPageWord(1))->SetText("z");
    }
    EXPECT_EQ(f, 2.25f);
    EXPECT_TRUE(b);
    EXPECT_EQ(text, "new");
    EXPECT_EQ(ints, (std::vector<int32_t>{1, 9}));
    EXPECT_EQ(floats, (std::vector<float>{-1.0f}));
    EXPECT_EQ(bools, (std::vector<bool>{true, false}));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(heap.CountPages(), before);
}

TEST_F(HLLArrayTest, SelectionsCopyTheListedElements) {
    CHLLValue source;
    source.InitStringArray({"x", "y", "z"});
    // Counted after the source exists, since the source outlives the block and keeps its pages.
    const int32_t before = heap.CountPages();
    {
        CHLLValue picked;
        // The index list sets both the choice and the order: {2, 0} out of x, y, z gives z, x.
        picked.InitArraySelection(source.page, {2, 0});
        ASSERT_EQ(picked.type, kTypeArray);
        EXPECT_EQ(Texts(picked.page), (std::vector<std::string>{"z", "x"}));
        // Same text but a different page: the selection holds its own copy of the string, so
        // changing one leaves the other as it was.
        EXPECT_NE(heap.GetArrayPage(picked.page)->GetPageWord(0), heap.GetArrayPage(source.page)->GetPageWord(2));

        CHLLValue bad;
        // Index 3 is the first one past a three-element array. The record ends up invalid, and the
        // page count after the block shows that nothing half built stays behind.
        bad.InitArraySelection(source.page, {3});
        EXPECT_FALSE(bad.IsValid());
        const int32_t text = NewText("t");
        CHLLValue notArray;
        notArray.InitArraySelection(text, {0});
        EXPECT_FALSE(notArray.IsValid());
        // This page was made directly by the test and no record owns it, so it is released by hand
        // before the count.
        heap.ReleasePage(text);
    }
    EXPECT_EQ(heap.CountPages(), before);
}

TEST_F(HLLArrayTest, ElementReferenceArrays) {
    CHLLValue ints;
    ints.InitIntArray({5, 6});
    CHLLValue texts;
    texts.InitStringArray({"p", "q"});
    const int32_t before = heap.CountPages();
    {
        CHLLValue refs;
        // Int elements have no page of their own, so each reference is a pair of array page and
        // index: element 1 becomes (ints.page, 1).
        refs.InitElementRefArray(ints.page);
        ASSERT_EQ(refs.type, kTypeArray);
        CArrayPage* a = heap.GetArrayPage(refs.page);
        ASSERT_EQ(a->GetCount(), 2);
        EXPECT_EQ(a->GetElementType().GetCode(), kTypeRef);
        EXPECT_EQ(a->GetPageWord(1), ints.page);
        EXPECT_EQ(a->GetIndexWord(1), 1);
        EXPECT_EQ(Refs(ints.page), 3);  // the record and one per element

        CHLLValue shared;
        shared.InitElementRefArray(texts.page);
        ASSERT_EQ(shared.type, kTypeArray);
        // String elements already are pages, so the reference names the page of "q" itself. Its
        // count of 2 is one for the source array and one for the reference array.
        const int32_t q = heap.GetArrayPage(texts.page)->GetPageWord(1);
        EXPECT_EQ(heap.GetArrayPage(shared.page)->GetPageWord(1), q);
        EXPECT_EQ(Refs(q), 2);
    }
    // Dropping the reference array gave back both element references, taking the count from 3 to
    // 1.
    EXPECT_EQ(Refs(ints.page), 1);
    EXPECT_EQ(heap.CountPages(), before);
}

TEST_F(HLLArrayTest, AnArgumentNamesItsArray) {
    CHLLValue ints;
    ints.InitIntArray({9});
    memory::CFastIntVector stack;
    ASSERT_TRUE(ints.PushToStack(stack));
    // A stack word does not say what it is; the declared type makes the argument read the popped
    // word as an array page.
    CHLLArg arg(minis::Type(kTypeArray, minis::Type(kTypeInt)), stack);
    ASSERT_NE(arg.GetArray(), nullptr);
    EXPECT_EQ(arg.GetArray()->GetCount(), 1);
    EXPECT_EQ(*arg.GetArray()->GetElementAddress(0), 9);
}

// A record that holds no page (a missing argument, an int) names no page either, even when
// page 0 happens to be an array or a string.
TEST_F(HLLArrayTest, ARecordWithoutAPageFindsNone) {
    const int32_t array = heap.NewArrayPage(CObjType(kTypeInt));
    const int32_t text = NewText("t");
    // One of the two must sit on page 0, or the test could not tell "no page" from a page number
    // left at zero.
    ASSERT_TRUE(array == 0 || text == 0);
    memory::CFastIntVector stack;
    stack.PushBack(7);
    const CHLLArg number(CObjType(kTypeInt), stack);
    const std::vector<CHLLArg> none;
    // Asking for argument 0 of an empty list still yields a record, which must answer null like
    // the int does.
    const CHLLArg& missing = ArgAt(none, 0);
    for (const CHLLArg* arg : {&number, &missing}) {
        EXPECT_EQ(arg->GetArray(), nullptr);
        EXPECT_EQ(arg->GetRefString(), nullptr);
    }
    heap.ReleasePage(array);
    heap.ReleasePage(text);
}

}  // namespace
