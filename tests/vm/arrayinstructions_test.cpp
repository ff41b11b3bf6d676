// The array instructions run as assembled scripts: ArrayAlloc (one and two dimensions, with and
// without initialisation), ArrayNumof, ArrayAssign, VariableSwap of arrays and PageCopy, with
// their reports and the pages they leave behind.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/scriptrun.h"
#include "vm/pages/arraypage.h"

namespace {

using scriptrun::CScriptRun;
using scriptrun::MainScript;
using vormelvm::CArrayPage;

// Locals: a, b (array<int>, slots 0, 1), m (array<array<int>>, 2), n (int, 3), s (array<string>, 4).
// The global page is page 0 and main's local page is page 1.
const char kLocals[] =
    ".local array<int> a\n.local array<int> b\n.local array<array<int>> m\n.local int n\n.local array<string> s\n";

std::string Num(int64_t v) { return std::to_string(v); }
// A reference is two words, page then slot. `LocalRef` leaves both on the stack for instructions
// that write to the variable; `Local` adds Ref 1, which replaces them with the variable's value,
// for an array its page number.
std::string LocalRef(int32_t slot) { return "PushLocalPage\nPush " + Num(slot) + "\n"; }
std::string Local(int32_t slot) { return LocalRef(slot) + "Ref 1\n"; }
// slot = a new array of n elements (initialised), leaving nothing on the stack.
std::string Alloc(int32_t slot, int32_t n, int32_t flag = 1) {
    // ArrayAlloc takes the reference and the count and pushes the new array, or -1 when it fails;
    // the Pop removes that word.
    return LocalRef(slot) + "Push " + Num(n) + "\nArrayAlloc " + Num(flag) + "\nPop\n";
}
// Element i of the array in slot = v.
std::string SetElement(int32_t slot, int32_t i, int32_t v) {
    // The array's page number and the index form a reference just as a local page and slot do.
    // Assign leaves a word behind, hence the Pop.
    return Local(slot) + "Push " + Num(i) + "\nPush " + Num(v) + "\nAssign 1\nPop\n";
}

// Gives the raw words of an array page: numbers for int arrays, page numbers or -1 for arrays of
// strings. A missing page gives an empty vector, as an array without elements does, so a test that
// must tell them apart has to look at the page itself.
std::vector<int32_t> Elements(CScriptRun& run, int32_t page) {
    std::vector<int32_t> out;
    CArrayPage* a = run.Heap().GetArrayPage(page);
    for (int32_t i = 0; a && i < a->GetWordCount(); ++i) {
        int32_t w = 0;
        a->GetWord(i, w);
        out.push_back(w);
    }
    return out;
}

// A function whose local two-dimensional array of strings is made and left to the return.
const char kMakeGrid[] =
    ".function void grid\n .local array<array<string>> m\n"
    " PushLocalPage\n Push 0\n Push 2\n ArrayAlloc 1\n Pop\n"
    " PushLocalPage\n Push 0\n Ref 1\n Push 1\n Push 3\n ArrayAlloc 1\n Pop\n"
    " Return\n";

// One script and what it must leave behind. `stack` is listed bottom first, an empty `messages`
// means that no report may appear, and `check` may stay null. `decls` holds further functions for
// the script, such as `grid`.
struct SInstrCase {
    std::string title;
    std::string code;
    std::vector<int32_t> stack = {};
    std::vector<std::string> messages = {};
    std::function<void(CScriptRun&)> check = nullptr;
    std::string decls = "";
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the struct. It
// makes a failure show the title.
void PrintTo(const SInstrCase& c, std::ostream* os) { *os << c.title; }

// The global page and main's local page are always there, so page counts start from 2 and the
// first array made gets page 2. An initialised array of strings adds one page for itself and one
// per element: two elements give 2 + 1 + 2 = 5 pages. An array is numbered before its elements, so
// the page numbers expected below depend on the order of the allocations in each script.
std::vector<SInstrCase> Cases() {
    return {
        {"ArrayAlloc stores and pushes a new array; ArrayNumof counts it",
         LocalRef(0) + "Push 3\nArrayAlloc 1\n" + "Pop\n" + Local(0) + "ArrayNumof\n",
         {3},
         {},
         [](CScriptRun& run) {
             // Page 2 is the first number free after the global and local pages. The single
             // reference is the variable's own; the word that was pushed and popped leaves none.
             EXPECT_EQ(run.Local(0), 2);
             EXPECT_EQ(Elements(run, 2), (std::vector<int32_t>{0, 0, 0}));
             EXPECT_EQ(run.RefCount(2), 1);
         }},
        {"ArrayAlloc of 0 elements leaves the array unallocated",
         Alloc(0, 0) + Local(0) + "ArrayNumof\n",
         {0},
         {},
         [](CScriptRun& run) { EXPECT_FALSE(run.Heap().GetArrayPage(run.Local(0))->IsAllocated()); }},
        {"ArrayAlloc without initialising makes no element pages",
         Alloc(4, 2, 0) + Local(4) + "ArrayNumof\n",
         {2},
         {},
         [](CScriptRun& run) {
             // -1 stands for no page. The three pages counted next are the global page, the local
             // page and the array itself.
             EXPECT_EQ(Elements(run, run.Local(4)), (std::vector<int32_t>{-1, -1}));
             EXPECT_EQ(run.Heap().CountPages(), 3);
         }},
        {"ArrayAlloc with initialising makes a string page per element",
         Alloc(4, 2) + Local(4) + "ArrayNumof\n",
         {2},
         {},
         [](CScriptRun& run) { EXPECT_EQ(run.Heap().CountPages(), 5); }},
        {"ArrayAlloc again drops the array the variable held",
         Alloc(4, 2) + Alloc(4, 1),
         {},
         {},
         [](CScriptRun& run) { EXPECT_EQ(run.Heap().CountPages(), 4); }},
        {"two dimensions: each row replaces the empty array its element held",
         Alloc(2, 2) + Local(2) + "Push 0\nPush 3\nArrayAlloc 1\nPop\n" + Local(2) +
             "Push 1\nPush 4\nArrayAlloc 1\nPop\n" + Local(2) + "Push 1\nRef 1\nArrayNumof\n",
         {4},
         {},
         [](CScriptRun& run) {
             // global, local, m and its two rows: the two arrays the elements first held are gone.
             EXPECT_EQ(run.Heap().CountPages(), 5);
             CArrayPage* m = run.Heap().GetArrayPage(run.Local(2));
             // The assertion leaves just this lambda, which is enough to keep the lines below from
             // using a null page.
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->GetArray(0)->GetCount(), 3);
             EXPECT_EQ(m->GetArray(1)->GetCount(), 4);
         }},
        {"ArrayAlloc of a variable that is no array",
         LocalRef(3) + "Push 2\nArrayAlloc 1\n",
         {-1},
         {"【 ArrayAlloc 】命令\n配列型でない変数【 int 】を配列として初期化しようとしました"}},
        {"ArrayAlloc out of range",
         LocalRef(9) + "Push 2\nArrayAlloc 1\n",
         {-1},
         {"【 ArrayAlloc 】命令\n範囲外アクセスエラー\n(Page = 1, Index = 9)\n要素数 = 5"}},
        {"ArrayNumof of a missing page",
         "Push 77\nArrayNumof\n",
         {0},
         {"【 ArrayNumof 】命令\n配列ページの取得に失敗しました\nページ番号 = 77"}},
        {"ArrayAssign copies into the variable's own page",
         Alloc(0, 3) + SetElement(0, 1, 7) + Alloc(1, 1) + LocalRef(1) + Local(0) + "ArrayAssign\n",
         {2},
         {},
         [](CScriptRun& run) {
             // `b` keeps page 3 although its contents are replaced and it grows from one element
             // to three. The 2 left on the stack is the page number of the source, which
             // ArrayAssign also leaves when it fails, as the next two cases using it show.
             EXPECT_EQ(run.Local(1), 3);
             EXPECT_EQ(Elements(run, 3), (std::vector<int32_t>{0, 7, 0}));
             EXPECT_EQ(Elements(run, 2), (std::vector<int32_t>{0, 7, 0}));
         }},
        {"ArrayAssign into a variable without a page",
         LocalRef(1) + "Push 5\nArrayAssign\n",
         {5},
         {"【 ArrayAssign 】命令\n配列ページの取得に失敗しました\nページ番号 = -1"}},
        {"ArrayAssign from an array of another element type",
         Alloc(0, 1) + Alloc(4, 1) + LocalRef(0) + Local(4) + "ArrayAssign\n",
         {3},
         {"【 ArrayAssign 】命令\n配列のコピーに失敗しました\nコピー元ページ番号 = 3\nコピー先ページ番号 = 2"}},
        {"VariableSwap of arrays exchanges contents, not page numbers",
         Alloc(0, 3) + Alloc(1, 1) + LocalRef(0) + LocalRef(1) + "VariableSwap 79\n" + Local(0) + "ArrayNumof\n" +
             Local(1) + "ArrayNumof\n",
         {1, 3},
         {},
         [](CScriptRun& run) {
             // The variables still name the pages they had, while the counts on the stack have
             // changed places: `a` now has 1 element and `b` has 3.
             EXPECT_EQ(run.Local(0), 2);
             EXPECT_EQ(run.Local(1), 3);
         }},
        {"VariableSwap of arrays without pages",
         LocalRef(0) + LocalRef(1) + "VariableSwap 79\n",
         {},
         {"【 VariableSwap 】命令\n配列ページの取得に失敗しました\nページ番号 = -1"}},
        {"a function's local arrays go with its return",
         "CallFunc grid\n",
         {},
         {},
         [](CScriptRun& run) { EXPECT_EQ(run.Heap().CountPages(), 2); },
         kMakeGrid},
        {"PageCopy of an array is a deep copy",
         Alloc(4, 1) + Local(4) + "PageCopy\n",
         {4},
         {},
         [](CScriptRun& run) {
             // The source array is page 2 and its string page 3, so the copy is page 4.
             EXPECT_EQ(run.Heap().GetArrayPage(4)->GetCount(), 1);
             // Different page words show that the copy has a string page of its own; a shallow
             // copy would name page 3 in both arrays.
             EXPECT_NE(run.Heap().GetArrayPage(4)->GetPageWord(0), run.Heap().GetArrayPage(2)->GetPageWord(0));
         }},
    };
}

class ArrayInstructionTest : public ::testing::TestWithParam<SInstrCase> {};

// Each case gets a fresh machine, so page numbers do not depend on the cases run before. A script
// that does not load ends the test, but a wrong message or stack does not stop `check`, which
// reads the heap while `run` is still alive.
TEST_P(ArrayInstructionTest, Runs) {
    const SInstrCase& c = GetParam();
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(c.code, kLocals, c.decls)));
    run.Run();
    EXPECT_EQ(run.dialog.messages, c.messages);
    EXPECT_EQ(run.Stack(), c.stack);
    if (c.check) c.check(run);
}

INSTANTIATE_TEST_SUITE_P(Arrays, ArrayInstructionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SInstrCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // titles cannot serve. The index counts from 0 and shifts when a case
                             // is inserted above.
                             return "case" + std::to_string(info.index);
                         });

}  // namespace
