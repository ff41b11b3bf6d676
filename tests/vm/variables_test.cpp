// Variable instructions run as assembled scripts: slot reads and writes with their range reports,
// the reference counts that string and optional assignments leave, Shift-JIS character access,
// and page reference counting (the struct and array instructions have tests of their own).
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/scriptrun.h"

namespace {

using scriptrun::CScriptRun;
using scriptrun::MainScript;

// Locals of every script: s (string, slot 0), t (string, 1), a, b, c (int, 2..4). The global page
// is page 0 and main's local page is page 1; later pages are numbered in the order they are made.
const char kLocals[] = ".local string s\n.local string t\n.local int a\n.local int b\n.local int c\n";
// The expected reports name this page by number, and it also fixes the literal 2 and 3 used
// further down: with pages 0 and 1 taken, the first NewString of a body makes page 2 and the
// second page 3.
constexpr int32_t kLocalPage = 1;

std::string Num(int64_t v) { return std::to_string(v); }
// The literal goes into the script text as it is, so escapes like \\x82 are left for the assembler
// to resolve, and a quote inside it would end the string early. The instruction leaves one word,
// the new page's number, and the page's single reference belongs to that stack entry.
std::string Str(const std::string& literal) { return "NewString \"" + literal + "\"\n"; }
// slot = v (a word), leaving nothing on the stack.
std::string Set(int32_t slot, int64_t v) {
    // Assign 1 takes page, index and value but leaves the value behind, hence the Pop. Set(2, 7)
    // pushes 1, 2, 7; the assignment writes slot 2 and leaves 7, which Pop drops.
    return "PushLocalPage\nPush " + Num(slot) + "\nPush " + Num(v) + "\nAssign 1\nPop\n";
}
// slot = a new string page that the variable owns.
std::string SetText(int32_t slot, const std::string& literal) {
    // Pop discards only the page number and does not touch the count, so the reference made by
    // NewString passes to the slot and the page stays at 1. Dropping the word with PageDec instead
    // would release the page while the slot still names it.
    return "PushLocalPage\nPush " + Num(slot) + "\n" + Str(literal) + "Assign 1\nPop\n";
}
// A reference is two words, page then index: LocalRef(4) leaves 1, 4. The slot is not checked
// here, which lets the table aim at slots 5 and 9, outside main's five locals.
std::string LocalRef(int32_t slot) { return "PushLocalPage\nPush " + Num(slot) + "\n"; }

// Builds the full range report as the recording dialog keeps it, already converted to UTF-8, so
// the Japanese literals must stay UTF-8 too. The index is the slot that failed, not the one the
// instruction was given: Ref 2 on slot 4 reads slot 4 and reports Index = 5 with a count of 5.
std::string OutOfRange(const char* name, int32_t page, int32_t index, int32_t count) {
    return std::string("【 ") + name + " 】命令\n範囲外アクセスエラー\n(Page = " + Num(page) +
           ", Index = " + Num(index) + ")\n要素数 = " + Num(count);
}

// One row of the table: a body for main and the state it must leave. Fields left out still mean
// something, because stack and messages are compared whole, while only the slots listed in locals
// are looked at.
struct SVarCase {
    std::string title;
    std::string code;
    // Bottom of the stack first. An omitted list demands an empty stack, so a row must list the
    // words an instruction leaves behind, such as the values Assign keeps.
    std::vector<int32_t> stack = {};
    std::vector<std::string> messages = {};                // whole reports, in order
    std::vector<std::pair<int32_t, int32_t>> locals = {};  // (slot, expected word) afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SVarCase. It puts the row's title in failure output, where the test name itself only gives an
// index.
void PrintTo(const SVarCase& c, std::ostream* os) { *os << c.title; }

// Each row runs on a fresh machine, so page numbers start over and no row depends on another. A
// report stops the run, yet the reporting instruction still leaves its results, and these rows pin
// exactly which words and slots it leaves.
std::vector<SVarCase> VariableCases() {
    // Failing instructions differ in what they have already done. Assign 3 from slot 4 stores 7
    // there before slot 5 is reported, whereas OptionalAssign 65537 from slot 3 needs slots 3 to 5
    // and writes none of them, so slot 3 keeps its 5. Ref 2 from slot 4 pushes 42 and then 0 for
    // the unreadable word. VariableInc reports twice for one bad slot, VariableDec once.
    return {
        {"Ref 2 on the last slot",
         Set(4, 42) + LocalRef(4) + "Ref 2\n",
         {42, 0},
         {OutOfRange("Ref", kLocalPage, 5, 5)}},
        {"Ref 1 of a page that is no variable list",
         "Push 77\nPush 0\nRef 1\n",
         {0},
         {"【 Ref 】命令\n範囲外アクセスエラー\n(Page = 77, Index = 0)\n要素数 = -1"}},
        {"Ref 3 reads consecutive slots", Set(2, 7) + Set(3, 8) + Set(4, 9) + LocalRef(2) + "Ref 3\n", {7, 8, 9}},
        {"Assign 3 with its second slot out of range",
         LocalRef(4) + "Push 7\nPush 8\nPush 9\nAssign 3\n",
         {7, 8, 9},
         {OutOfRange("Assign", kLocalPage, 5, 5)},
         {{4, 7}}},
        {"Assign 2 to a page that is no variable list",
         "Push 77\nPush 0\nPush 1\nPush 2\nAssign 2\n",
         {1, 2},
         {"【 Assign 】命令\nページの取得に失敗しました\nページ番号 = 77"}},
        {"Assign 2 in range", LocalRef(2) + "Push 5\nPush 6\nAssign 2\n", {5, 6}, {}, {{2, 5}, {3, 6}}},
        {"VariableInc past the end reports twice",
         Set(4, 3) + LocalRef(5) + "VariableInc\n",
         {},
         {OutOfRange("VariableInc", kLocalPage, 5, 5), OutOfRange("VariableInc", kLocalPage, 5, 5)},
         {{4, 3}}},
        {"VariableDec past the end reports once",
         LocalRef(5) + "VariableDec\n",
         {},
         {OutOfRange("VariableDec", kLocalPage, 5, 5)}},
        {"VariableInc wraps", Set(2, INT32_MAX) + LocalRef(2) + "VariableInc\n", {}, {}, {{2, INT32_MIN}}},
        {"VariableDec wraps", Set(2, INT32_MIN) + LocalRef(2) + "VariableDec\n", {}, {}, {{2, INT32_MAX}}},
        {"VariableInc on a page that is no variable list",
         "Push 77\nPush 0\nVariableInc\n",
         {},
         {"【 VariableInc 】命令\nページの取得に失敗しました\nページ番号 = 77"}},
        {"VariableSwap int",
         Set(2, 1) + Set(3, 2) + LocalRef(2) + LocalRef(3) + "VariableSwap 10\n",
         {},
         {},
         {{2, 2}, {3, 1}}},
        {"VariableSwap with the second reference out of range",
         Set(2, 1) + LocalRef(2) + LocalRef(9) + "VariableSwap 10\n",
         {},
         {OutOfRange("VariableSwap", kLocalPage, 9, 5)},
         {{2, 1}}},
        {"VariableSwap of an unsupported type",
         LocalRef(2) + LocalRef(3) + "VariableSwap 99\n",
         {},
         {"【 VariableSwap 】命令\n未対応の型です\n型番号 = 99"}},
        {"VariableSwap of structs whose words name no struct page",
         LocalRef(2) + LocalRef(3) + "VariableSwap 13\n",
         {},
         {"【 VariableSwap 】命令\n構造体ページの取得に失敗しました\nページ番号 = 0"}},
        {"StringAssign into a variable holding -1",
         Set(0, -1) + LocalRef(0) + Str("x") + "StringAssign\n",
         {2},
         {"【 StringAssign 】命令\n文字列ページの取得に失敗しました\nページ番号 = -1"}},
        {"StringAssign of a variable's page to itself",
         SetText(0, "ab") + LocalRef(0) + LocalRef(0) + "Ref 1\nStringAssign\n",
         {2},
         {},
         {{0, 2}}},
        {"CharRef of a missing page",
         "Push 77\nPush 0\nCharRef\n",
         {0},
         {"【 CharRef 】命令\n文字列ページの取得に失敗しました\nページ番号 = 77"}},
        {"CharAssign of a missing page",
         "Push 77\nPush 0\nPush 65\nCharAssign\n",
         {65},
         {"【 CharAssign 】命令\n文字列ページの取得に失敗しました\nページ番号 = 77"}},
        {"RefEqualTo / RefNotEqualTo of (-1,0) and (-1,5)",
         "Push -1\nPush 0\nPush -1\nPush 5\nRefEqualTo\nPush -1\nPush 0\nPush -1\nPush 5\nRefNotEqualTo\n",
         {0, 0}},
        {"same reference",
         "Push 1\nPush 2\nPush 1\nPush 2\nRefEqualTo\nPush 1\nPush 2\nPush 1\nPush 2\nRefNotEqualTo\n",
         {1, 0}},
        {"other index",
         "Push 1\nPush 2\nPush 1\nPush 3\nRefEqualTo\nPush 1\nPush 2\nPush 1\nPush 3\nRefNotEqualTo\n",
         {0, 1}},
        {"other page",
         "Push 1\nPush 2\nPush 2\nPush 2\nRefEqualTo\nPush 1\nPush 2\nPush 2\nPush 2\nRefNotEqualTo\n",
         {0, 1}},
        {"As on -1", "Push -1\n.op 261 0\n", {-1, 0, 1}},
        {"As on a page that is no struct",
         "Push 5\n.op 261 0\n",
         {-1, 0, 1},
         {"【 As 】命令\n構造体ページの取得に失敗しました\nページ番号 = 5"}},
        {"PageInc and PageDec of -1", "Push -1\nPageInc\nPush -1\nPageDec\n", {}},
        {"PageDec of a missing page",
         "Push 77\nPageDec\n",
         {},
         {"【 PageDec 】命令\nページの参照カウンタの減少に失敗しました\nページ番号 = 77"}},
        {"PageInc of a missing page",
         "Push 77\nPageInc\n",
         {},
         {"【 PageInc 】命令\nページの参照カウンタの加算に失敗しました\nページ番号 = 77"}},
        {"PageCopy of -1", "Push -1\nPageCopy\n", {-1}},
        {"PageCopy of the global page",
         "PushGlobalPage\nPageCopy\n",
         {-1},
         {"【 PageCopy 】命令\nページのコピーに失敗しました\nページ番号 = 0"}},
        {"PushParentPage of main's page", "PushLocalPage\nPushParentPage\n", {-1}},
        {"PushParentPage of no local page",
         "PushGlobalPage\nPushParentPage\n",
         {-1},
         {"【 PushParentPage 】命令\n親関数ページの取得に失敗しました\nページ番号 = 0"}},
        {"OptionalAssign kind 1", LocalRef(2) + "Push 7\nPush 0\nOptionalAssign 1\n", {7, 0}, {}, {{2, 7}, {3, 0}}},
        {"OptionalAssign of an unsupported kind",
         Set(2, 5) + LocalRef(2) + "Push 7\nPush 0\nOptionalAssign 9\n",
         {7, 0},
         {"【 OptionalAssign 】命令\n未対応の型特性です\n型特性番号 = 9"},
         {{2, 5}}},
        {"OptionalAssign with its last slot out of range",
         Set(3, 5) + LocalRef(3) + "Push 7\nPush 8\nPush 1\nOptionalAssign 65537\n",
         {7, 8, 1},
         {OutOfRange("OptionalAssign", kLocalPage, 5, 5)},
         {{3, 5}}},
        {"OptionalAssign to a page that is no variable list",
         "Push 77\nPush 0\nPush 7\nPush 1\nOptionalAssign 1\n",
         {7, 1},
         {"【 OptionalAssign 】命令\nページの取得に失敗しました\nページ番号 = 77"}},
        {"Ref with a word count beyond any value",
         LocalRef(2) + "Ref 100000\n",
         {kLocalPage, 2},
         {"【 Ref 】命令\n語数が不正です\n語数 = 100000"}},
        {"NewString of a missing constant",
         ".op 65 99\n",
         {2},
         {"【 NewString 】命令\n存在しない文字列データです\n文字列番号 = 99"}},
        {"StructAssign into a variable naming no struct page",
         LocalRef(2) + "Push 5\nStructAssign\n",
         {5},
         {"【 StructAssign 】命令\n構造体ページの取得に失敗しました\nページ番号番号 = 0"}},
        {"NewStruct of a struct the script does not declare",
         ".op 118 0, -1\n",
         {-1},
         {"【 NewStruct 】命令\n構造体ページの作成に失敗しました\n構造体番号 = 0"}},
    };
}

class VariableTableTest : public ::testing::TestWithParam<SVarCase> {};

// Compares reports first, then the stack, then the slots. These are EXPECT checks, so one failing
// row shows all its differences at once.
TEST_P(VariableTableTest, Runs) {
    const SVarCase& c = GetParam();
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(c.code, kLocals)));
    run.Run();
    EXPECT_EQ(run.dialog.messages, c.messages);
    EXPECT_EQ(run.Stack(), c.stack);
    // Local reads through the machine's current local page. That is still main's page here because
    // Run stops before FunctionEnd is executed.
    for (const auto& [slot, word] : c.locals) EXPECT_EQ(run.Local(slot), word) << "slot " << slot;
}

// Test names may hold only letters, digits and underscores, and the titles contain spaces, so rows
// are named by position.
INSTANTIATE_TEST_SUITE_P(Variables, VariableTableTest, ::testing::ValuesIn(VariableCases()),
                         [](const ::testing::TestParamInfo<SVarCase>& info) {
                             // The first row becomes case0. Inserting a row in the middle renames
                             // all the later ones, which matters to a test filter that names them;
                             // appending does not.
                             return "case" + std::to_string(info.index);
                         });

// ---- reference counts across assignments

TEST(VariableRefCountTest, StringAssignCopiesIntoTheVariablesOwnPage) {
    // Slot 0 owns page 2 ("ab") and the stack owns a second page ("xyz"). StringAssign copies the
    // text into page 2 instead of storing the other page's number, and leaves the source page on
    // the stack, so both pages end with one reference.
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(SetText(0, "ab") + LocalRef(0) + Str("xyz") + "StringAssign\n", kLocals)));
    run.Run();
    // The streamed front() is evaluated only when the assertion fails, which is when the list has
    // an entry, so it never runs on an empty vector.
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    const int32_t variable = run.Local(0);
    const int32_t temporary = run.Top();
    ASSERT_EQ(run.Stack().size(), 1u);
    EXPECT_EQ(variable, 2);  // the page "ab" was made first and is still the variable's
    EXPECT_NE(temporary, variable);
    EXPECT_EQ(run.Text(variable), "xyz");
    EXPECT_EQ(run.Text(temporary), "xyz");
    EXPECT_EQ(run.RefCount(variable), 1);
    EXPECT_EQ(run.RefCount(temporary), 1);
}

// With type 12 the texts change places but the page numbers do not: slot 0 still holds 2, which
// now reads "right", and slot 1 still holds 3, now "left". The int swap of type 10 in the table
// exchanges the words themselves.
TEST(VariableRefCountTest, VariableSwapOfStringsExchangesTexts) {
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(
        SetText(0, "left") + SetText(1, "right") + LocalRef(0) + LocalRef(1) + "VariableSwap 12\n", kLocals)));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Local(0), 2);
    EXPECT_EQ(run.Local(1), 3);
    EXPECT_EQ(run.Text(2), "right");
    EXPECT_EQ(run.Text(3), "left");
}

// Duplicate copies only the word and adds no reference; PageInc and PageDec each consume one copy.
// The stack goes from 2 to 2, 2, 2, back to 2 after both PageInc, and finally to 2, 3 once
// PageCopy has replaced its operand with the new page.
TEST(VariableRefCountTest, PageIncDecAndCopy) {
    CScriptRun run;
    // "abc" is page 2 with the stack's reference; +1, +1, -1 → 2 references; a copy is a new page.
    ASSERT_TRUE(run.Load(MainScript(Str("abc") + "Duplicate 1\nDuplicate 1\nPageInc\nPageInc\nDuplicate 1\nPageDec\n"
                                                 "Duplicate 1\nPageCopy\n",
                                    kLocals)));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    ASSERT_EQ(run.Stack(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(run.RefCount(2), 2);
    EXPECT_EQ(run.Text(3), "abc");
    EXPECT_EQ(run.RefCount(3), 1);
}

// An optional here is a page word followed by a state word, where 0 means a value is present and 1
// means none. Assigning none must store both words and also give up the page that the slot owned.
TEST(VariableRefCountTest, OptionalCopiedPageWithoutValueReleasesOldPage) {
    CScriptRun run;
    // a = page "old" (owned, state 0 in b); then a = none (f = 1).
    ASSERT_TRUE(run.Load(
        MainScript(SetText(2, "old") + Set(3, 0) + LocalRef(2) + "Push -1\nPush 1\nOptionalAssign 2\n", kLocals)));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Stack(), (std::vector<int32_t>{-1, 1}));
    EXPECT_EQ(run.Local(2), -1);
    EXPECT_EQ(run.Local(3), 1);
    // The heap answers -1, not 0, for the count of a page that has been released.
    EXPECT_EQ(run.RefCount(2), -1);  // page "old" is gone
}

// Kind 2 gives the variable a page of its own: the stack keeps page 3 and the slot gets a
// different page with the same text. The copy's number is not pinned, only that it differs from
// the temporary.
TEST(VariableRefCountTest, OptionalCopiedPageWithValueOwnsACopy) {
    CScriptRun run;
    ASSERT_TRUE(run.Load(
        MainScript(SetText(2, "old") + Set(3, 0) + LocalRef(2) + Str("new") + "Push 0\nOptionalAssign 2\n", kLocals)));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    const int32_t temporary = 3;  // "new"
    ASSERT_EQ(run.Stack(), (std::vector<int32_t>{temporary, 0}));
    const int32_t copy = run.Local(2);
    EXPECT_NE(copy, temporary);
    EXPECT_EQ(run.Text(copy), "new");
    EXPECT_EQ(run.RefCount(copy), 1);
    EXPECT_EQ(run.RefCount(temporary), 1);  // still the stack's own
    EXPECT_EQ(run.Local(3), 0);
    EXPECT_EQ(run.RefCount(2), -1);  // "old" released
}

// Unlike kind 2, these kinds store the very page that is on the stack and add a reference, so the
// count of page 3 goes from 1 to 2.
TEST(VariableRefCountTest, OptionalSharedPageTakesAReference) {
    struct SCase {
        const char* title;
        int32_t kind;
        // Set for kinds whose value has an extra word between page and state, which moves the
        // state from slot 3 to slot 4.
        bool threeWords;
    };
    for (const SCase& k : {SCase{"65538", 65538, false}, SCase{"65537", 65537, true}, SCase{"65539", 65539, true}}) {
        SCOPED_TRACE(k.title);
        CScriptRun run;
        // a = "old" with state 0 in the optional's state slot; then a = the page "new" with value.
        const int32_t stateSlot = k.threeWords ? 4 : 3;
        // Words are pushed in slot order. With three words, slots 2, 3 and 4 end as 3, 7 and 0;
        // with two, slots 2 and 3 end as 3 and 0.
        const std::string value = Str("new") + (k.threeWords ? "Push 7\n" : "") + "Push 0\n";
        ASSERT_TRUE(run.Load(MainScript(
            SetText(2, "old") + Set(stateSlot, 0) + LocalRef(2) + value + "OptionalAssign " + Num(k.kind) + "\n",
            kLocals)));
        run.Run();
        ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
        const int32_t shared = 3;
        EXPECT_EQ(run.Local(2), shared);
        EXPECT_EQ(run.RefCount(shared), 2);  // the stack's and the variable's
        EXPECT_EQ(run.RefCount(2), -1);      // "old" released
        if (k.threeWords) {
            EXPECT_EQ(run.Local(3), 7);
        }
        EXPECT_EQ(run.Local(stateSlot), 0);
    }
}

// Releasing the old page before counting the new one would take page 2 from 1 to 0 and free it.
// Push 2 supplies a bare number with no reference of its own, so the final count is 1 and not 2 as
// in the test above.
TEST(VariableRefCountTest, OptionalSharedPageStoringItsOwnPageKeepsIt) {
    CScriptRun run;
    // a already holds page 2 with a value; storing page 2 again must not free it.
    ASSERT_TRUE(run.Load(
        MainScript(SetText(2, "same") + Set(3, 0) + LocalRef(2) + "Push 2\nPush 0\nOptionalAssign 65538\n", kLocals)));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Local(2), 2);
    EXPECT_EQ(run.RefCount(2), 1);
    EXPECT_EQ(run.Text(2), "same");
}

// ---- characters: a Shift-JIS double-byte character is one character

TEST(VariableCharTest, CharRefAndCharAssignStepOverDoubleByteCharacters) {
    // Indexes count characters, not bytes: the four bytes of s are characters 0 to 2, so index 2
    // is 'B'. The first CharAssign shrinks the text to three bytes and the second grows it back to
    // four, so the rest of the text has to move both times.
    CScriptRun run;
    // s = "A" + U+3042 (0x82A0) + "B"
    const std::string body = SetText(0, "A\\x82\\xA0B") +                               //
                             LocalRef(0) + "Ref 1\nPush 1\nCharRef\n" +                 // 0x82A0
                             LocalRef(0) + "Ref 1\nPush 2\nCharRef\n" +                 // 'B'
                             LocalRef(0) + "Ref 1\nPush 5\nCharRef\n" +                 // past the end: 0
                             LocalRef(0) + "Ref 1\nPush 1\nPush 120\nCharAssign\n" +    // "AxB"
                             LocalRef(0) + "Ref 1\nPush 0\nPush 0x82A2\nCharAssign\n";  // "\x82\xA2xB"
    ASSERT_TRUE(run.LoadAndRun(MainScript(body, kLocals)));
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    // CharAssign leaves the assigned character on the stack, which accounts for the last two
    // words; 120 is 'x'.
    EXPECT_EQ(run.Stack(), (std::vector<int32_t>{0x82A0, 'B', 0, 120, 0x82A2}));
    EXPECT_EQ(run.Text(run.Local(0)), "\x82\xA2xB");
    EXPECT_EQ(run.RefCount(run.Local(0)), 1);  // character access takes and drops no reference
}

// Both instructions use the same literal, yet the pages must be distinct: strings are changed in
// place by CharAssign and StringAssign, so a shared page would let one variable alter another.
TEST(VariableNewStringTest, EveryExecutionMakesANewPage) {
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(MainScript(Str("k") + Str("k"), kLocals)));
    ASSERT_EQ(run.Stack().size(), 2u);
    EXPECT_NE(run.Stack()[0], run.Stack()[1]);
    EXPECT_EQ(run.Text(run.Stack()[0]), "k");
    EXPECT_EQ(run.Text(run.Stack()[1]), "k");
}

// ---- malformed code: too few words, one report, the stack as it was

TEST(VariableMalformedTest, ShallowStackStopsWithOneReport) {
    // Each body gives its instruction fewer words than it needs. Most are one short, such as
    // Assign 1 with two of its three words; OptionalAssign 65537 has three of five, a two-word
    // reference and a three-word value.
    const char* cases[] = {
        "Push 1\nRef 1\n",
        "Push 1\nPush 2\nAssign 1\n",
        "Push 1\nVariableInc\n",
        "Push 1\nPush 2\nPush 3\nVariableSwap 10\n",
        "Push 1\nPush 2\nStringAssign\n",
        "Push 1\nPush 2\nPush 3\nOptionalAssign 65537\n",
        "Push 1\nCharRef\n",
        "Push 1\nPush 2\nCharAssign\n",
        "PageDec\n",
        "PageCopy\n",
        "Push 1\nPush 2\nPush 3\nRefNotEqualTo\n",
        ".op 261 0\n",
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        CScriptRun run;
        ASSERT_TRUE(run.Load(MainScript(code, kLocals)));
        // Counted after loading, so the machine's own pages are included. None of these bodies
        // creates a page, so a different number afterwards means the failing instruction made or
        // freed one.
        const int32_t pagesBefore = run.Heap().CountPages();
        run.Run();
        ASSERT_EQ(run.dialog.messages.size(), 1u);
        // Only the wording common to all the instructions is searched for, which lets one check
        // serve every case.
        EXPECT_NE(run.dialog.messages[0].find("値スタックに必要な値がありません"), std::string::npos)
            << run.dialog.messages[0];
        // Every word pushed before the failing instruction is still there.
        const std::string text(code);
        // Counts the text "Push", so "Push 1\nPush 2\nAssign 1\n" gives 2. This equals the
        // expected depth only while each match stands for one word left on the stack; a case using
        // PushParentPage, which also consumes a word, would be miscounted.
        const size_t pushes = [&] {
            size_t n = 0;
            for (size_t at = text.find("Push"); at != std::string::npos; at = text.find("Push", at + 1)) ++n;
            return n;
        }();
        EXPECT_EQ(run.Stack().size(), pushes);
        EXPECT_EQ(run.Heap().CountPages(), pagesBefore);
    }
}

}  // namespace
