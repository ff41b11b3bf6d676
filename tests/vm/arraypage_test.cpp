// Array pages: the element operations of IVMArray (one table of cases), string elements whose
// pages must survive or go in the right order, copies, multi-dimensional arrays, page images
// (round trip and forged ones) and the heap's count of live pages after arrays come and go.
#include "vm/pages/arraypage.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/pagefixture.h"

namespace {

using namespace vormelvm;
using pagetest::PageHeapTest;

CObjType Int() { return minis::Type(kTypeInt); }
CObjType Str() { return minis::Type(kTypeString); }
// The type handed to Make is the element's type, not the array's own. So Make(Int()) is a plain
// int array, and Make(ArrayOf(Int())) is an array whose elements are int arrays.
CObjType ArrayOf(const CObjType& element) { return minis::Type(kTypeArray, element); }
CObjType OptionalOf(const CObjType& inner) { return minis::Type(kTypeOptional, inner); }

// A failed save is only recorded, not fatal, because ASSERT macros need a function returning void.
// The bytes written so far are returned even then.
std::vector<uint8_t> SaveHeap(const CPageHeap& heap) {
    CImageStream w;
    EXPECT_TRUE(heap.SaveImage(w));
    return w.GetWritten();
}

// Hands back LoadImage's answer without checking it, so the same helper serves images that must
// load and images that must be refused.
bool LoadHeap(CPageHeap& heap, const std::vector<uint8_t>& bytes) {
    CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
    return heap.LoadImage(r);
}

// Pages made here live in the fixture's heap and stay there until a test releases them by number.
// A test that compares page counts must therefore release, or add to its expected count, each
// array it makes.
class ArrayPageTest : public PageHeapTest {
protected:
    // A new array page of that element type, allocated to n elements when n > 0.
    CArrayPage* Make(const CObjType& element, int32_t n = 0) {
        const int32_t number = heap.NewArrayPage(element);
        CArrayPage* a = heap.GetArrayPage(number);
        EXPECT_NE(a, nullptr);
        // The null check above does not stop the function, so the pointer is tested again before
        // use. With n left at 0, Alloc is never called and the array stays unallocated, which is a
        // different state from one holding elements.
        if (a && n > 0) {
            EXPECT_TRUE(a->Alloc(n));
        }
        return a;
    }
    // The int elements, or the texts of the string elements, as one printable list.
    std::vector<std::string> Contents(CArrayPage& a) {
        // Reads the first word of each element. For a string that word is a page number, which
        // TextOf turns into text; for other types the word itself is printed, so an empty optional
        // int appears as "-1" and an unallocated array gives an empty list.
        std::vector<std::string> out;
        for (int32_t i = 0; i < a.ElementCount(); ++i) {
            if (IsStringElementType(a.GetElementType()))
                out.push_back(TextOf(a.ElementWords(i)[0]));
            else
                out.push_back(std::to_string(a.ElementWords(i)[0]));
        }
        return out;
    }
    // Looks for the class name anywhere in the collected notices. Text from earlier steps would
    // count too, so notices must be cleared just before the operation under test.
    bool RangeMessageShown() const { return notices.Text().find("CArrayPage") != std::string::npos; }
};

// ---- IVMArray operations, one case per row. Int arrays start as 10, 11, 12, ...; string arrays
// as "s0", "s1", ...; a start count of 0 means unallocated.
struct SOpCase {
    const char* title;
    CObjType element;
    int32_t start;
    // Results are widened to one integer type so that success flags, page words and optional
    // states can share the result column. A bool becomes 0 or 1.
    std::function<int64_t(CArrayPage&)> op;
    int64_t result;
    std::vector<std::string> after;  // Contents afterwards
    bool allocated;
    // Defaults to false so that only the rows expecting the message have to spell out a ninth
    // value.
    bool rangeMessage = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SOpCase.
// Without it a failing case would be printed as raw bytes instead of its title.
void PrintTo(const SOpCase& c, std::ostream* os) { *os << c.title; }

std::vector<SOpCase> OpCases() {
    // The rows capture this helper by value. They are stored in std::function objects that outlive
    // this call, so a capture by reference would dangle.
    auto b = [](bool v) { return static_cast<int64_t>(v); };
    return {
        {"Alloc(0) leaves it unallocated", Int(), 0, [=](CArrayPage& a) { return b(a.Alloc(0)); }, 1, {}, false},
        {"Alloc(-3) leaves it unallocated", Int(), 0, [=](CArrayPage& a) { return b(a.Alloc(-3)); }, 1, {}, false},
        {"Alloc on an allocated array starts afresh",
         Int(),
         2,
         [=](CArrayPage& a) { return b(a.Alloc(3)); },
         1,
         {"0", "0", "0"},
         true},
        {"Insert(5) on an unallocated array gives one element",
         Int(),
         0,
         [=](CArrayPage& a) { return b(a.Insert(5)); },
         1,
         {"0"},
         true},
        {"Insert at count appends",
         Int(),
         3,
         [=](CArrayPage& a) { return b(a.Insert(3)); },
         1,
         {"10", "11", "12", "0"},
         true},
        {"Insert in the middle moves the rest up",
         Int(),
         3,
         [=](CArrayPage& a) { return b(a.Insert(1)); },
         1,
         {"10", "0", "11", "12"},
         true},
        {"Insert at count + 1 fails and changes nothing",
         Int(),
         3,
         [=](CArrayPage& a) { return b(a.Insert(4)); },
         0,
         {"10", "11", "12"},
         true},
        {"Insert at -1 fails and changes nothing",
         Int(),
         3,
         [=](CArrayPage& a) { return b(a.Insert(-1)); },
         0,
         {"10", "11", "12"},
         true},
        {"Erase of the only element leaves it unallocated",
         Int(),
         1,
         [=](CArrayPage& a) { return b(a.Erase(0)); },
         1,
         {},
         false},
        {"Erase closes the gap", Int(), 3, [=](CArrayPage& a) { return b(a.Erase(1)); }, 1, {"10", "12"}, true},
        {"Erase at count fails without a message",
         Int(),
         3,
         [=](CArrayPage& a) { return b(a.Erase(3)); },
         0,
         {"10", "11", "12"},
         true},
        {"Erase on an unallocated array fails", Int(), 0, [=](CArrayPage& a) { return b(a.Erase(0)); }, 0, {}, false},
        {"Resize to 0 leaves it unallocated", Int(), 3, [=](CArrayPage& a) { return b(a.Resize(0)); }, 1, {}, false},
        {"Resize grows with fresh elements",
         Int(),
         2,
         [=](CArrayPage& a) { return b(a.Resize(4)); },
         1,
         {"10", "11", "0", "0"},
         true},
        {"Resize shrinks from the end", Int(), 3, [=](CArrayPage& a) { return b(a.Resize(1)); }, 1, {"10"}, true},
        {"Resize of an unallocated array allocates",
         Int(),
         0,
         [=](CArrayPage& a) { return b(a.Resize(2)); },
         1,
         {"0", "0"},
         true},
        {"Free releases everything", Str(), 2, [=](CArrayPage& a) { return b(a.Free()); }, 1, {}, false},
        {"Swap exchanges elements",
         Str(),
         3,
         [=](CArrayPage& a) {
             // The returned 1 is a constant that just fills the result column; the check of this
             // row is the reversed order in the expected contents.
             a.Swap(0, 2);
             return int64_t{1};
         },
         1,
         {"s2", "s1", "s0"},
         true},
        {"Swap with an index outside shows the range message",
         Int(),
         2,
         [=](CArrayPage& a) {
             // With two elements the valid indexes are 0 and 1, so 2 is the first one outside. One
             // bad index is enough: both elements must keep their places.
             a.Swap(0, 2);
             return int64_t{1};
         },
         1,
         {"10", "11"},
         true,
         true},
        {"GetIntAddress(-1) shows the range message and gives null",
         Int(),
         2,
         [=](CArrayPage& a) { return b(a.GetIntAddress(-1) != nullptr); },
         0,
         {"10", "11"},
         true,
         true},
        {"GetPageWord of an int array is -1",
         Int(),
         2,
         [=](CArrayPage& a) { return int64_t{a.GetPageWord(0)}; },
         -1,
         {"10", "11"},
         true},
        {"GetIndexWord of a string array is 0",
         Str(),
         1,
         [=](CArrayPage& a) { return int64_t{a.GetIndexWord(0)}; },
         0,
         {"s0"},
         true},
        {"GetIntAddress of an optional int is the value's word",
         OptionalOf(Int()),
         2,
         [=](CArrayPage& a) { return b(a.GetIntAddress(1) == a.ElementWords(1)); },
         1,
         {"-1", "-1"},
         true},
        {"GetOptionalState of a fresh optional says empty",
         OptionalOf(Int()),
         1,
         [=](CArrayPage& a) { return int64_t{a.GetOptionalState(0)}; },
         1,
         {"-1"},
         true},
        {"SetInt on a string array fails", Str(), 1, [=](CArrayPage& a) { return b(a.SetInt(0, 5)); }, 0, {"s0"}, true},
        {"SetString writes the element's page",
         Str(),
         2,
         [=](CArrayPage& a) { return b(a.SetString(1, "new")); },
         1,
         {"s0", "new"},
         true},
        {"GetCount of an unallocated array",
         Int(),
         0,
         [=](CArrayPage& a) { return int64_t{a.GetCount()}; },
         0,
         {},
         false},
    };
}

class ArrayOpTest : public ArrayPageTest, public ::testing::WithParamInterface<SOpCase> {};

// Runs one table row: build and fill the array, apply the operation, compare result, contents,
// state, count and notices, then release the array and compare the heap's page count with the one
// taken at the start.
TEST_P(ArrayOpTest, Runs) {
    const SOpCase& c = GetParam();
    // Taken before Make so that the array's own page is part of the balance checked at the end.
    const int32_t before = heap.CountPages();
    CArrayPage* a = Make(c.element, c.start);
    ASSERT_NE(a, nullptr);
    const int32_t number = a->GetPageNumber();
    // Optional elements match neither branch and keep their fresh state, which is why the optional
    // rows expect "-1". A start count of 0 skips the loop.
    for (int32_t i = 0; i < c.start; ++i) {
        if (IsStringElementType(c.element)) {
            ASSERT_TRUE(a->SetString(i, ("s" + std::to_string(i)).c_str()));
        } else if (c.element.GetCode() == kTypeInt) {
            ASSERT_TRUE(a->SetInt(i, 10 + i));
        }
    }
    // Drops whatever the setup reported, so that the message check below sees only what the
    // operation and the reads after it produce.
    notices.Clear();
    EXPECT_EQ(c.op(*a), c.result);
    EXPECT_EQ(Contents(*a), c.after);
    EXPECT_EQ(a->IsAllocated(), c.allocated);
    // Contents walks the array by ElementCount, so this also checks that GetCount agrees with it,
    // including 0 for an unallocated array.
    EXPECT_EQ(a->GetCount(), static_cast<int32_t>(c.after.size()));
    EXPECT_EQ(RangeMessageShown(), c.rangeMessage) << notices.Text();
    // Every element page belongs to the array: dropping it leaves the heap as it was.
    ASSERT_TRUE(heap.ReleasePage(number));
    EXPECT_EQ(heap.CountPages(), before);
}

INSTANTIATE_TEST_SUITE_P(Ops, ArrayOpTest, ::testing::ValuesIn(OpCases()),
                         [](const ::testing::TestParamInfo<SOpCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. The titles contain spaces and brackets, so the row index
                             // is used: the first row is "case0".
                             return "case" + std::to_string(info.index);
                         });

// ---- string elements keep or lose their pages in the right order

TEST_F(ArrayPageTest, ResizingAStringArrayKeepsExistingPagesAndReleasesFromTheLast) {
    CArrayPage* a = Make(Str(), 2);
    // Page numbers are remembered because equal text alone would not show whether Resize kept the
    // element's page or replaced it with a copy.
    const int32_t p0 = a->GetPageWord(0);
    const int32_t p1 = a->GetPageWord(1);
    a->SetString(0, "first");
    ASSERT_TRUE(a->Resize(4));
    EXPECT_EQ(a->GetPageWord(0), p0);
    EXPECT_EQ(a->GetPageWord(1), p1);
    EXPECT_EQ(Contents(*a), (std::vector<std::string>{"first", "", "", ""}));
    const int32_t p2 = a->GetPageWord(2);
    const int32_t p3 = a->GetPageWord(3);
    EXPECT_TRUE(p2 >= 0 && p3 >= 0 && p2 != p3);

    // The list compared at the end is exact, so it has to start empty; a number left from earlier
    // work would appear in it as well.
    ASSERT_TRUE(heap.GetFreeNumbers().empty());
    // Going from four elements to one drops indexes 3, 2 and 1 in that order, while element 0 must
    // keep both its page and its text.
    ASSERT_TRUE(a->Resize(1));
    EXPECT_EQ(a->GetPageWord(0), p0);
    EXPECT_EQ(TextOf(p0), "first");
    // Freed numbers are pushed in release order: the last element went first.
    EXPECT_EQ(heap.GetFreeNumbers(), (std::vector<int32_t>{p3, p2, p1}));
}

TEST_F(ArrayPageTest, SetPageWordMovesReferencesAndKeepsTheCountForTheSamePage) {
    CArrayPage* a = Make(minis::Type(kTypeRefString), 1);
    // The test itself holds one reference to this page. Storing it in the element makes two,
    // storing it again must leave two, and clearing the element with -1 brings the count back to
    // one.
    const int32_t s = NewText("shared");
    ASSERT_TRUE(a->SetPageWord(0, s));
    EXPECT_EQ(Refs(s), 2);
    ASSERT_TRUE(a->SetPageWord(0, s));
    EXPECT_EQ(Refs(s), 2);
    EXPECT_FALSE(a->SetPageWord(0, 999));  // no such page: nothing changes
    EXPECT_EQ(a->GetPageWord(0), s);
    ASSERT_TRUE(a->SetPageWord(0, -1));
    EXPECT_EQ(Refs(s), 1);
}

TEST_F(ArrayPageTest, OptionalElementsGainAndLoseTheirValue) {
    const int32_t before = heap.CountPages();
    CArrayPage* a = Make(OptionalOf(Str()), 1);
    EXPECT_EQ(a->GetPageWord(0), -1);
    // State 0 means the element has a value and 1 means it is empty. Gaining a value gives a
    // string element a page of its own; becoming empty must release that page and put -1 back in
    // the word.
    ASSERT_TRUE(a->SetOptionalState(0, 0));
    const int32_t page = a->GetPageWord(0);
    EXPECT_GE(page, 0);
    EXPECT_EQ(a->GetOptionalState(0), 0);
    ASSERT_TRUE(a->SetOptionalState(0, 1));
    EXPECT_EQ(a->GetPageWord(0), -1);
    EXPECT_FALSE(heap.PageExists(page));
    EXPECT_FALSE(Make(Int(), 1)->SetOptionalState(0, 0));  // not an optional element type
    heap.ReleasePage(a->GetPageNumber());
    EXPECT_EQ(heap.CountPages(), before + 1);  // the int array above is still held
}

// ---- failures part-way leave a consistent array (the element type names no struct)

TEST_F(ArrayPageTest, FailedInitialisationLeavesTheArrayAsItWas) {
    // Struct number 99 is not in the code model, so creating a fresh element fails. That makes
    // each operation that has to create elements fail on demand.
    CArrayPage* a = Make(CObjType(kTypeStruct, 99));
    EXPECT_FALSE(a->Alloc(2));
    EXPECT_FALSE(a->IsAllocated());
    // Succeeds where Alloc failed because no element is created. The array now has two elements,
    // so the Insert and Resize below fail while adding a third and must leave the count at 2.
    ASSERT_TRUE(a->AllocUninitialised(2));  // elements the caller would fill: no page yet
    EXPECT_EQ(a->GetPageWord(0), -1);
    EXPECT_FALSE(a->Insert(1));
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_FALSE(a->Resize(3));
    EXPECT_EQ(a->GetCount(), 2);
    // Elements whose word is still -1 have no page to release, and Free must cope with that.
    EXPECT_TRUE(a->Free());
}

// ---- copies

TEST_F(ArrayPageTest, AssignIsADeepCopyAndRefusesAnotherElementType) {
    CArrayPage* from = Make(Str(), 2);
    from->SetString(0, "a");
    from->SetString(1, "b");
    // Starts with one element against the source's two, so Assign has to replace the old contents
    // and change the count, not just overwrite in place.
    CArrayPage* to = Make(Str(), 1);
    ASSERT_TRUE(to->Assign(*from));
    EXPECT_EQ(Contents(*to), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(to->GetPageWord(0), from->GetPageWord(0));
    // Source and target are the same page here. Releasing the target's elements before copying
    // would destroy the source, so the contents must come through unchanged.
    EXPECT_TRUE(to->Assign(*to));
    EXPECT_EQ(Contents(*to), (std::vector<std::string>{"a", "b"}));

    CArrayPage* ints = Make(Int(), 3);
    ints->SetInt(0, 7);
    // The refusal has to come before anything is released: the 7 written above must still be
    // there.
    EXPECT_FALSE(ints->Assign(*from));
    EXPECT_EQ(Contents(*ints), (std::vector<std::string>{"7", "0", "0"}));

    CArrayPage* empty = Make(Str());
    // Copying from an unallocated array leaves the target unallocated too, rather than keeping its
    // old elements.
    ASSERT_TRUE(to->Assign(*empty));
    EXPECT_FALSE(to->IsAllocated());
}

TEST_F(ArrayPageTest, AssignSelectedChecksEveryIndexFirst) {
    CArrayPage* from = Make(Int(), 3);
    for (int32_t i = 0; i < 3; ++i) from->SetInt(i, 20 + i);
    CArrayPage* to = Make(Int(), 1);
    to->SetInt(0, 5);
    // Index 2 is valid but 3 equals the count. The target still holds its single 5 afterwards, so
    // the valid first index must not have been applied before the bad one was found.
    EXPECT_FALSE(to->AssignSelected(*from, {2, 3}));
    EXPECT_EQ(Contents(*to), (std::vector<std::string>{"5"}));
    // Indexes may repeat and come in any order, and the result has one element per index: from 20,
    // 21, 22 the list 2, 0, 2 gives 22, 20, 22.
    ASSERT_TRUE(to->AssignSelected(*from, {2, 0, 2}));
    EXPECT_EQ(Contents(*to), (std::vector<std::string>{"22", "20", "22"}));
    // Selecting from the array into itself: the chosen value 21 has to be read before the old
    // elements are given up.
    ASSERT_TRUE(from->AssignSelected(*from, {1}));
    EXPECT_EQ(Contents(*from), (std::vector<std::string>{"21"}));
}

TEST_F(ArrayPageTest, ClonesAndSwappedContents) {
    const int32_t before = heap.CountPages();
    CArrayPage* unallocated = Make(Str());
    const int32_t clone = heap.ClonePage(unallocated->GetPageNumber());
    ASSERT_NE(heap.GetArrayPage(clone), nullptr);
    EXPECT_FALSE(heap.GetArrayPage(clone)->IsAllocated());
    EXPECT_TRUE(heap.GetArrayPage(clone)->GetElementType().Equals(Str()));

    CArrayPage* texts = Make(Str(), 2);
    texts->SetString(1, "x");
    const int32_t copy = heap.ClonePage(texts->GetPageNumber());
    ASSERT_NE(heap.GetArrayPage(copy), nullptr);
    EXPECT_EQ(Contents(*heap.GetArrayPage(copy)), (std::vector<std::string>{"", "x"}));

    CArrayPage* ints = Make(Int(), 3);
    // The element type moves together with the elements, while each array keeps its page number.
    // Afterwards ints holds the two strings and texts the three ints.
    ints->SwapContents(*texts);
    EXPECT_EQ(Contents(*ints), (std::vector<std::string>{"", "x"}));
    EXPECT_EQ(texts->GetCount(), 3);
    EXPECT_TRUE(texts->GetElementType().Equals(Int()));

    // After the swap the string pages belong to the array at the other number. Releasing all five
    // arrays must still free each string page, or the count below would not return to its start.
    for (int32_t p : {unallocated->GetPageNumber(), clone, texts->GetPageNumber(), copy, ints->GetPageNumber()})
        ASSERT_TRUE(heap.ReleasePage(p));
    EXPECT_EQ(heap.CountPages(), before);
}

// ---- multi-dimensional arrays

TEST_F(ArrayPageTest, ArraysOfArrays) {
    const int32_t before = heap.CountPages();
    CArrayPage* m = Make(ArrayOf(Int()), 2);
    EXPECT_EQ(m->ElementArrayDepth(), 1);
    EXPECT_EQ(Make(Int())->ElementArrayDepth(), 0);
    for (int32_t i = 0; i < 2; ++i) {
        IVMArray* row = m->GetArray(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetCount(), 0);  // each element is an array not yet allocated
        // The rows get different lengths, 3 and 4, which shows that each element is an array of
        // its own and not a slice of one fixed grid.
        ASSERT_TRUE(row->Alloc(3 + i));
        row->SetInt(2, 100 + i);
    }
    EXPECT_EQ(*m->GetArray(1)->GetIntAddress(2), 101);
    EXPECT_EQ(m->GetArray(1)->GetCount(), 4);
    EXPECT_EQ(m->ElementStructNumber(), -1);
    // Only the outer array is released here; the two row pages must go with it.
    ASSERT_TRUE(heap.ReleasePage(m->GetPageNumber()));
    EXPECT_EQ(heap.CountPages(), before + 1);  // the plain int array made above
}

// ---- images

TEST_F(ArrayPageTest, HeapImagesRoundTrip) {
    CArrayPage* ints = Make(Int(), 3);
    ints->SetInt(2, -7);
    CArrayPage* texts = Make(Str(), 2);
    texts->SetString(0, "saved");
    // The nested array is not looked at one by one after loading; it is covered by the byte
    // comparison of the two saved images.
    Make(ArrayOf(Int()), 1)->GetArray(0)->Alloc(2);
    Make(Str());  // unallocated
    const auto bytes = SaveHeap(heap);

    CPageHeap loaded;
    loaded.SetCodeModel(&model);
    ASSERT_TRUE(LoadHeap(loaded, bytes));
    // Saving the loaded heap must give the same bytes again. This covers page kinds, counts, words
    // and the unallocated array at once, beyond the few values read back below.
    EXPECT_EQ(SaveHeap(loaded), bytes);
    CArrayPage* i2 = loaded.GetArrayPage(ints->GetPageNumber());
    ASSERT_NE(i2, nullptr);
    EXPECT_EQ(*i2->GetIntAddress(2), -7);
    // Page numbers must survive loading, since element words refer to other pages by number.
    EXPECT_EQ(i2->GetPageNumber(), ints->GetPageNumber());
    CArrayPage* t2 = loaded.GetArrayPage(texts->GetPageNumber());
    ASSERT_NE(t2, nullptr);
    ASSERT_NE(t2->GetString(0), nullptr);
    EXPECT_STREQ(t2->GetString(0)->GetString(), "saved");
}

// The announced size and the bytes really written are separate fields so that a case can make them
// disagree.
struct SForgedImage {
    const char* title;
    int32_t allocated;
    int32_t size;   // the data size word
    int32_t bytes;  // bytes that actually follow
};

TEST_F(ArrayPageTest, ForgedImagesAreRefused) {
    // Each case breaks one rule. The second size is a multiple of the 4-byte word, so only the 8
    // bytes that follow contradict it; 6 bytes are all present but make one and a half ints; the
    // last size would fit if the array were marked allocated.
    const SForgedImage cases[] = {
        {"negative size", 1, -4, 0},
        {"size beyond the image", 1, 0x7FFFFFF0, 8},
        {"size not whole elements", 1, 6, 6},
        {"words in an unallocated array", 0, 4, 4},
    };
    for (const SForgedImage& c : cases) {
        CImageStream w;
        // Writes by hand the layout of a heap holding a single int array page. The order of these
        // writes must follow what LoadImage reads, or the image would be refused for another
        // reason than the one being tested.
        w.WriteInt32(-1);  // global page
        w.WriteInt32(1);   // one slot
        w.WriteInt32(kPageArray);
        w.WriteInt32(1);  // reference count
        ASSERT_TRUE(Int().WriteToImage(w));
        w.WriteInt32(c.allocated);
        w.WriteInt32(c.size);
        for (int32_t i = 0; i < c.bytes; ++i) w.WriteBytes("\0", 1);
        CPageHeap loaded;
        loaded.SetCodeModel(&model);
        EXPECT_FALSE(LoadHeap(loaded, w.GetWritten())) << c.title;
        // A refused load must not leave the partly read page behind in the heap.
        EXPECT_EQ(loaded.CountPages(), 0) << c.title;
    }
}

// ---- live pages

TEST_F(ArrayPageTest, LivePagesReturnToTheirStartWhenArraysGo) {
    const int32_t before = heap.CountPages();
    CArrayPage* m = Make(ArrayOf(Str()), 3);
    // Gives each of the three rows two strings, so that the changes below release and create pages
    // on two levels.
    for (int32_t i = 0; i < 3; ++i) m->GetArray(i)->Alloc(2);
    m->Insert(1);
    m->Erase(0);
    m->Resize(5);
    // Insert, Erase and the growth to 5 leave a fresh row first and the old row 1 second. Cutting
    // back to 2 keeps just those: the outer page, two rows and two strings, five live pages before
    // the clone.
    m->Resize(2);
    const int32_t copy = heap.ClonePage(m->GetPageNumber());
    ASSERT_GE(copy, 0);
    // A loose lower bound: more than the two outer pages must be live, so the clone check below
    // does not pass on empty arrays.
    EXPECT_GT(heap.CountPages(), before + 2);
    ASSERT_TRUE(heap.ReleasePage(copy));
    ASSERT_TRUE(heap.ReleasePage(m->GetPageNumber()));
    EXPECT_EQ(heap.CountPages(), before);
    EXPECT_GT(heap.GetPoolSize(kPageArray), 0);  // pooled pages are not live
}

}  // namespace
