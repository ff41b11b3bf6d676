// The operand-stack instructions run as assembled scripts: one table of operator cases (int and
// float arithmetic, conversions, compound assignments, string operators and stack shuffles), the
// page references the string operators leave behind, and malformed code that must stop the
// machine with a report instead of reading below the stack.
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/scriptrun.h"

namespace {

using scriptrun::Bits;
using scriptrun::CScriptRun;
using scriptrun::MainScript;

// Every case runs in main with these locals: x (int, slot 0), y (float, slot 1).
const char kLocals[] = ".local int x\n.local float y\n";

// Takes 64 bits so that INT32_MIN, INT32_MAX and raw float patterns all pass through one helper.
std::string Num(int64_t v) { return std::to_string(v); }
// x = v, leaving nothing on the stack.
std::string SetX(int64_t v) { return "PushLocalPage\nPush 0\nPush " + Num(v) + "\nAssign 1\nPop\n"; }
// f is operand text, either a float such as f:1.5 or a plain integer holding the bits of one,
// which is how NaN and -0.0 are given.
std::string SetY(const std::string& f) { return "PushLocalPage\nPush 1\nPush " + f + "\nAssign 1\nPop\n"; }
// x <op>= v, pushing the result, then x itself.
std::string OpX(const char* op, int64_t v) {
    // The operator leaves its result on the stack and the final Ref reads the variable back, so a
    // case expects two words: what was pushed and what was stored. A difference between them shows
    // an operator that updates only one of the two.
    return "PushLocalPage\nPush 0\nPush " + Num(v) + "\n" + op + "\nPushLocalPage\nPush 0\nRef 1\n";
}
std::string OpY(const char* op, const std::string& f) {
    return "PushLocalPage\nPush 1\nPush " + f + "\n" + op + "\nPushLocalPage\nPush 1\nRef 1\n";
}
std::string Bin(int64_t a, int64_t b, const char* op) {
    // a is pushed first and is the left operand: Bin(-7, 2, "IntDivides") computes -7 / 2.
    return "Push " + Num(a) + "\nPush " + Num(b) + "\n" + op + "\n";
}
std::string FBin(const std::string& a, const std::string& b, const char* op) {
    return "Push " + a + "\nPush " + b + "\n" + op + "\n";
}
// The literal goes into the script unescaped, so a C++ "\\x81" reaches the assembler as the escape
// \x81 and a quote inside would end the string early.
std::string Str(const std::string& literal) { return "NewString \"" + literal + "\"\n"; }

// Bit patterns of a quiet NaN and, below, of -0.0, where only the sign bit is set. They are pushed
// as integers because the stack holds plain 32-bit words.
constexpr int32_t kNaN = 0x7FC00000;
constexpr int32_t kNegZero = INT32_MIN;

// A non-null text selects the string check, and stack is then ignored. Text must be set even for
// an empty result: "" expects an empty string page, while null expects the words in stack.
struct SOpCase {
    std::string title;
    std::string code;
    std::vector<int32_t> stack = {};  // expected words, bottom first
    const char* text = nullptr;       // or: one string page on the stack holding this text
};

std::vector<SOpCase> OperatorCases() {
    // The integer cases pin wrapping and the fixed results for division by zero. 65536 * 65537 is
    // 2^32 + 65536, which leaves 65536. Shift counts use their low five bits: 32 acts as 0, 33 as
    // 1 and -1 as 31, so 1 << -1 gives INT32_MIN and -8 >> 33 gives -4.
    const int64_t kMin = INT32_MIN;
    const int64_t kMax = INT32_MAX;
    // FloatToInt cuts toward zero and gives INT32_MIN for NaN and out-of-range values; 2147483520
    // is the largest float below 2^31. 16777217 lies halfway between two floats and goes to
    // 16777216. Dividing by either zero gives +0.0, but dividing by NaN gives NaN. Rotate n, k
    // moves the top k of the upper n words beneath the rest: with 9 1 2 3 4, Rotate 4, 2 leaves 9
    // 3 4 1 2.
    return {
        // int arithmetic (wrapping, truncating division, no traps)
        {"-7 / 2", Bin(-7, 2, "IntDivides"), {-3}},
        {"-7 % 2", Bin(-7, 2, "IntModulus"), {-1}},
        {"7 % -2", Bin(7, -2, "IntModulus"), {1}},
        {"x / 0", Bin(5, 0, "IntDivides"), {0}},
        {"x % 0", Bin(5, 0, "IntModulus"), {0}},
        {"INT_MIN / -1", Bin(kMin, -1, "IntDivides"), {INT32_MIN}},
        {"INT_MIN % -1", Bin(kMin, -1, "IntModulus"), {0}},
        {"INT_MAX + 1", Bin(kMax, 1, "IntPlus"), {INT32_MIN}},
        {"INT_MIN - 1", Bin(kMin, 1, "IntMinus"), {INT32_MAX}},
        {"65536 * 65537", Bin(65536, 65537, "IntMultiplies"), {65536}},
        {"-INT_MIN", "Push " + Num(kMin) + "\nIntNegate\n", {INT32_MIN}},
        {"!0 and !5", "Push 0\nIntLogicalNot\nPush 5\nIntLogicalNot\n", {1, 0}},
        {"~0", "Push 0\nIntBitNot\n", {-1}},
        {"bit and/or/xor", Bin(12, 10, "IntBitAnd") + Bin(12, 10, "IntBitOr") + Bin(12, 10, "IntBitXor"), {8, 14, 6}},
        {"1 << 32", Bin(1, 32, "IntLeftShift"), {1}},
        {"1 << 33", Bin(1, 33, "IntLeftShift"), {2}},
        {"1 << -1", Bin(1, -1, "IntLeftShift"), {INT32_MIN}},
        {"-8 >> 1", Bin(-8, 1, "IntRightShift"), {-4}},
        {"-1 >> 32", Bin(-1, 32, "IntRightShift"), {-1}},
        {"signed compares",
         Bin(-1, 0, "IntLess") + Bin(-1, 0, "IntGreater") + Bin(3, 3, "IntLessEqual") + Bin(2, 3, "IntGreaterEqual") +
             Bin(2, 3, "IntNotEqualTo") + Bin(3, 3, "IntEqualTo"),
         {1, 0, 1, 0, 1, 1}},
        {"IntToBool", "Push 7\nIntToBool\nPush 0\nIntToBool\n", {1, 0}},

        // conversions
        {"FloatToInt 2.9 / -2.9", "Push f:2.9\nFloatToInt\nPush f:-2.9\nFloatToInt\n", {2, -2}},
        {"FloatToInt NaN", "Push " + Num(kNaN) + "\nFloatToInt\n", {INT32_MIN}},
        {"FloatToInt 3e9 / -3e9", "Push f:3e9\nFloatToInt\nPush f:-3e9\nFloatToInt\n", {INT32_MIN, INT32_MIN}},
        {"FloatToInt range ends",
         "Push f:-2147483648\nFloatToInt\nPush f:2147483520\nFloatToInt\n",
         {INT32_MIN, 2147483520}},
        {"IntToFloat ties to even", "Push 16777217\nIntToFloat\n", {Bits(16777216.0f)}},

        // float
        {"FloatNegate 0.0", "Push f:0\nFloatNegate\n", {kNegZero}},
        {"1.5 + 2.25", FBin("f:1.5", "f:2.25", "FloatPlus"), {Bits(3.75f)}},
        {"1.5 - 2.25", FBin("f:1.5", "f:2.25", "FloatMinus"), {Bits(-0.75f)}},
        {"1.5 * 2.25", FBin("f:1.5", "f:2.25", "FloatMultiplies"), {Bits(3.375f)}},
        {"1 / 4", FBin("f:1", "f:4", "FloatDivides"), {Bits(0.25f)}},
        {"1 / -0.0 gives +0.0", FBin("f:1", Num(kNegZero), "FloatDivides"), {0}},
        {"1 / NaN divides", FBin("f:1", Num(kNaN), "FloatDivides"), {kNaN}},
        {"float compares",
         FBin("f:1", "f:2", "FloatLess") + FBin("f:1", "f:2", "FloatGreater") + FBin("f:2", "f:2", "FloatLessEqual") +
             FBin("f:2", "f:2", "FloatGreaterEqual") + FBin("f:1", "f:2", "FloatNotEqualTo") +
             FBin("f:0", Num(kNegZero), "FloatEqualTo"),
         {1, 0, 1, 1, 1, 1}},
        {"compares with NaN",
         FBin(Num(kNaN), "f:1", "FloatLess") + FBin(Num(kNaN), "f:1", "FloatGreater") +
             FBin(Num(kNaN), "f:1", "FloatLessEqual") + FBin(Num(kNaN), "f:1", "FloatGreaterEqual") +
             FBin(Num(kNaN), Num(kNaN), "FloatEqualTo") + FBin(Num(kNaN), Num(kNaN), "FloatNotEqualTo"),
         {0, 0, 0, 0, 0, 1}},

        // int compound assignments: the result, then the variable
        {"x=-7; x/=2", SetX(-7) + OpX("IntDividesAssign", 2), {-3, -3}},
        {"x=-7; x%=2", SetX(-7) + OpX("IntModulusAssign", 2), {-1, -1}},
        {"x=5; x/=0", SetX(5) + OpX("IntDividesAssign", 0), {0, 0}},
        {"x=5; x%=0", SetX(5) + OpX("IntModulusAssign", 0), {0, 0}},
        {"x=INT_MIN; x/=-1", SetX(kMin) + OpX("IntDividesAssign", -1), {INT32_MIN, INT32_MIN}},
        {"x=INT_MIN; x%=-1", SetX(kMin) + OpX("IntModulusAssign", -1), {0, 0}},
        {"x=INT_MAX; x+=1", SetX(kMax) + OpX("IntPlusAssign", 1), {INT32_MIN, INT32_MIN}},
        {"x=INT_MIN; x-=1", SetX(kMin) + OpX("IntMinusAssign", 1), {INT32_MAX, INT32_MAX}},
        {"x=6; x*=7", SetX(6) + OpX("IntMultipliesAssign", 7), {42, 42}},
        {"x=12; x&=10", SetX(12) + OpX("IntBitAndAssign", 10), {8, 8}},
        {"x=12; x|=10", SetX(12) + OpX("IntBitOrAssign", 10), {14, 14}},
        {"x=12; x^=10", SetX(12) + OpX("IntBitXorAssign", 10), {6, 6}},
        {"x=1; x<<=32", SetX(1) + OpX("IntLeftShiftAssign", 32), {1, 1}},
        {"x=-8; x>>=33", SetX(-8) + OpX("IntRightShiftAssign", 33), {-4, -4}},

        // float compound assignments
        {"y=1.5; y+=2.25", SetY("f:1.5") + OpY("F_PLUSA", "f:2.25"), {Bits(3.75f), Bits(3.75f)}},
        {"y=1.5; y-=2.25", SetY("f:1.5") + OpY("F_MINUSA", "f:2.25"), {Bits(-0.75f), Bits(-0.75f)}},
        {"y=1.5; y*=2", SetY("f:1.5") + OpY("F_MULA", "f:2"), {Bits(3.0f), Bits(3.0f)}},
        {"y=3; y/=-0.0", SetY("f:3") + OpY("F_DIVA", Num(kNegZero)), {0, 0}},
        {"y=3; y/=2", SetY("f:3") + OpY("F_DIVA", "f:2"), {Bits(1.5f), Bits(1.5f)}},

        // string operators
        {"\"ab\" + \"cd\"", Str("ab") + Str("cd") + "StringPlus\n", {}, "abcd"},
        {"\"\" + \"\"", Str("") + Str("") + "StringPlus\n", {}, ""},
        {"\"HP:%d\" % 5", Str("HP:%d") + "Push 5\nStringModulus 2\n", {}, "HP:5"},
        {"\"%.1f\" % 1.5", Str("%.1f") + "Push f:1.5\nStringModulus 3\n", {}, "1.5"},
        {"\"<%s>\" % \"x\"", Str("<%s>") + Str("x") + "StringModulus 4\n", {}, "<x>"},
        {"\"%b\" % true", Str("%b") + "Push 1\nStringModulus 48\n", {}, "true"},
        {"\"%D\" % 12 (full-width)", Str("%D") + "Push 12\nStringModulus 2\n", {}, "\x82\x50\x82\x51"},
        {"\"%d%%\" % 5 keeps %%", Str("%d%%") + "Push 5\nStringModulus 2\n", {}, "5%%"},
        {"\"abc\" < \"abd\"", Str("abc") + Str("abd") + "StringLess\n", {1}},
        {"\"abc\" < \"abcd\"", Str("abc") + Str("abcd") + "StringLess\n", {1}},
        {"\"b\" > \"abc\"", Str("b") + Str("abc") + "StringGreater\n", {1}},
        {"0x81 sorts after 0x7A", Str("\\x81\\x40") + Str("z") + "StringGreater\n", {1}},
        {"0x7A sorts before 0x81", Str("z") + Str("\\x81\\x40") + "StringLessEqual\n", {1}},
        {"\"a\" >= \"b\"", Str("a") + Str("b") + "StringGreaterEqual\n", {0}},
        {"equal texts",
         Str("same") + Str("same") + "StringEqualTo\n" + Str("same") + Str("same") + "StringNotEqualTo\n",
         {1, 0}},
        {"\"\" < \"a\"", Str("") + Str("a") + "StringLess\n", {1}},
        {"ToString bool 2", "Push 2\nToString 47\n", {}, "true"},
        {"ToString bool 0", "Push 0\nToString 47\n", {}, "false"},
        {"ToString float 1.5", "Push f:1.5\nToString 11\n", {}, "1.500000"},
        {"ToString int -5", "Push -5\nToString 10\n", {}, "-5"},
        {"ToString char (double byte)", "Push 0x82A0\nToString 1\n", {}, "\x82\xA0"},
        {"ToString char (single byte)", "Push 65\nToString 1\n", {}, "A"},

        // stack shuffles
        {"Duplicate 2", "Push 1\nPush 2\nDuplicate 2\n", {1, 2, 1, 2}},
        {"Duplicate 0", "Push 1\nDuplicate 0\n", {1}},
        {"Rotate 2, 1 swaps", "Push 1\nPush 2\nRotate 2, 1\n", {2, 1}},
        {"Rotate 3, 1", "Push 1\nPush 2\nPush 3\nRotate 3, 1\n", {3, 1, 2}},
        {"Rotate 4, 2", "Push 9\nPush 1\nPush 2\nPush 3\nPush 4\nRotate 4, 2\n", {9, 3, 4, 1, 2}},
        {"Rotate 3, 0 and 3, 3", "Push 1\nPush 2\nPush 3\nRotate 3, 0\nRotate 3, 3\n", {1, 2, 3}},
        {"Pop", "Push 1\nPush 2\nPop\n", {1}},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the title instead of the raw bytes
// of the struct, so it must stay in the same namespace as SOpCase.
void PrintTo(const SOpCase& c, std::ostream* os) { *os << c.title; }

class OperatorTableTest : public ::testing::TestWithParam<SOpCase> {};

TEST_P(OperatorTableTest, Computes) {
    const SOpCase& c = GetParam();
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(c.code, kLocals)));
    // Taken after Load and before Run, so pages that loading makes are not counted against the
    // operator.
    const int32_t pagesBefore = run.Heap().CountPages();
    run.Run();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    if (c.text) {
        // Must stop the test on a mismatch, since Top needs a word to look at.
        ASSERT_EQ(run.Stack().size(), 1u);
        EXPECT_EQ(run.Text(run.Top()), c.text);
        // One reference, held by the stack word itself; a higher count would be a leak once that
        // word is released.
        EXPECT_EQ(run.RefCount(run.Top()), 1);
    } else {
        EXPECT_EQ(run.Stack(), c.stack);
    }
    // Every consumed string operand was released: only a string result is left alive.
    EXPECT_EQ(run.Heap().CountPages(), pagesBefore + (c.text ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Operators, OperatorTableTest, ::testing::ValuesIn(OperatorCases()),
                         [](const ::testing::TestParamInfo<SOpCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // title cannot serve. The index can, but inserting a case in the
                             // middle renumbers all that follow.
                             return "case" + std::to_string(info.index);
                         });

// ---- page references of the string operators

TEST(StringOperatorTest, PlusKeepsLeftPageAndReleasesRight) {
    CScriptRun run;
    // With L and R as the two pages, the stack goes from L R to L R R; PageInc takes the top word
    // and raises R to two references. StringPlus then consumes one of them and leaves L.
    ASSERT_TRUE(run.Load(MainScript(Str("ab") + Str("cd") + "Duplicate 1\nPageInc\nStringPlus\n")));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty());
    // Stack: the left page (now "abcd"), under it nothing else; the right page had an extra
    // reference, so it survives with one.
    ASSERT_EQ(run.Stack().size(), 1u);
    const int32_t left = run.Top();
    EXPECT_EQ(run.Text(left), "abcd");
    EXPECT_EQ(run.RefCount(left), 1);
    // Relies on the heap handing out neighbouring numbers for two pages made one after the other.
    const int32_t right = left + 1;  // made right after the left page
    EXPECT_EQ(run.Text(right), "cd");
    EXPECT_EQ(run.RefCount(right), 1);
}

TEST(StringOperatorTest, PlusAssignAppendsToVariableAndPushesCopy) {
    CScriptRun run;
    // Assign pushes the value back, and Pop drops that word without releasing the page. The
    // variable is thus left as the only holder of "ab", which the reference count of 1 below
    // depends on.
    const std::string body = "PushLocalPage\nPush 0\n" + Str("ab") + "Assign 1\nPop\n" +  // s = "ab" (owned)
                             "PushLocalPage\nPush 0\n" + Str("cd") + "StringPlusAssign\n";
    ASSERT_TRUE(run.Load(MainScript(body, ".local string s\n")));
    const int32_t pagesBefore = run.Heap().CountPages();
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    const int32_t variable = run.Local(0);
    const int32_t result = run.Top();
    ASSERT_EQ(run.Stack().size(), 1u);
    // The result has to be a page of its own; if the variable's page were pushed, a later change
    // to s would show through the result.
    EXPECT_NE(result, variable);
    EXPECT_EQ(run.Text(variable), "abcd");
    EXPECT_EQ(run.Text(result), "abcd");
    EXPECT_EQ(run.RefCount(variable), 1);
    EXPECT_EQ(run.RefCount(result), 1);
    // The variable's page and the result; "cd" is gone.
    EXPECT_EQ(run.Heap().CountPages(), pagesBefore + 2);
}

TEST(StringOperatorTest, PlusAssignToBadVariablePushesMinusOne) {
    CScriptRun run;
    // main has a single local in slot 0, so index 5 lies outside the page.
    ASSERT_TRUE(
        run.Load(MainScript("PushLocalPage\nPush 5\n" + Str("cd") + "StringPlusAssign\n", ".local string s\n")));
    const int32_t pagesBefore = run.Heap().CountPages();
    run.Run();
    ASSERT_EQ(run.dialog.messages.size(), 1u);
    // Only the start of the report is compared, so the page number and element count behind it are
    // not fixed here.
    EXPECT_NE(run.dialog.messages[0].find("【 StringPlusAssign 】命令\n範囲外アクセスエラー"), std::string::npos);
    // -1 takes the place of the result page, so the stack keeps the depth the following code
    // counts on.
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{-1});
    EXPECT_EQ(run.Heap().CountPages(), pagesBefore);  // the operand was still consumed
}

// ---- failures that are reported, with the stack effect completed

struct SFailCase {
    std::string title;
    std::string code;
    // A stack entry of -2 is a placeholder that the test replaces, as the number of a new page is
    // not known in advance.
    std::vector<int32_t> stack;  // after the failing instruction
    const char* message;         // expected report (UTF-8), whole
};

// The reports are compared in full, so they depend on the setup: the element count 2 comes from x
// and y in kLocals, and the page numbers 1 and 2 from the order in which pages are made. In the
// case of a page added to itself, Duplicate copies the word but adds no reference, so two words
// share one. An unsupported type leaves the operand 9 in place beneath the new empty string, while
// the missing delegate's -1 is consumed.
std::vector<SFailCase> FailureCases() {
    return {
        {"compound assignment to index -1",
         "PushLocalPage\nPush -1\nPush 7\nIntDividesAssign\n",
         {7},
         "【 IntDividesAssign 】命令\n範囲外アクセスエラー\n(Page = 1, Index = -1)\n要素数 = 2"},
        {"compound assignment to a page that is no variable list",
         "Push 77\nPush 0\nPush f:2\nF_MULA\n",
         {Bits(2.0f)},
         "【 F_MULA 】命令\nページの取得に失敗しました\nページ番号 = 77"},
        {"string operand that is no string page",
         "Push 77\n" + Str("x") + "StringEqualTo\n",
         {0},
         "【 StringRelation 】命令\n文字列ページの取得に失敗しました\nページ番号 = 77"},
        {"StringPlus onto no string page",
         "Push 77\n" + Str("x") + "StringPlus\n",
         {77},
         "【 StringPlus 】命令\n文字列ページの取得に失敗しました\nページ番号 = 77"},
        {"StringPlus of a page onto itself (one reference)",
         Str("ab") + "Duplicate 1\nStringPlus\n",
         {2},
         "【 StringPlus 】命令\n文字列ページの取得に失敗しました\nページ番号 = 2"},
        {"ToString of a missing delegate",
         "Push -1\nToString 63\n",
         {-2},
         "【 ToString 】命令\ndelegateページの取得に失敗しました\nページ番号 = -1"},
        {"ToString of an unsupported type",
         "Push 9\nToString 12\n",
         {9, -2},
         "【 ToString 】命令\n未対応の型です\n型番号 = 12"},
        {"StringModulus of an unsupported kind",
         "Push 9\nStringModulus 5\n",
         {9, -2},
         "【 StringModulus 】命令\n未対応の型です\n型番号 = 5"},
        {"Rotate with k > n",
         "Push 1\nPush 2\nRotate 2, 3\n",
         {1, 2},
         "【 Rotate 】命令\n回転の指定が不正です\n(n = 2, k = 3)"},
    };
}

void PrintTo(const SFailCase& c, std::ostream* os) { *os << c.title; }

class OperatorFailureTest : public ::testing::TestWithParam<SFailCase> {};

TEST_P(OperatorFailureTest, ReportsAndCompletes) {
    const SFailCase& c = GetParam();
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(c.code, kLocals)));
    run.Run();
    // Exactly one report: a second would mean the machine went on after the first.
    ASSERT_EQ(run.dialog.messages.size(), 1u);
    EXPECT_EQ(run.dialog.messages[0], c.message);
    std::vector<int32_t> stack = run.Stack();
    // -2 stands for "a new empty string page".
    for (size_t i = 0; i < c.stack.size() && i < stack.size(); ++i) {
        // The text is checked first and the page number then replaced, so the whole-stack
        // comparison below can use plain equality. The loop stops at the shorter of the two
        // stacks, which leaves a wrong depth for that comparison to catch.
        if (c.stack[i] == -2) {
            EXPECT_EQ(run.Text(stack[i]), "");
            stack[i] = -2;
        }
    }
    EXPECT_EQ(stack, c.stack);
    EXPECT_FALSE(run.Vm().GetContinue());  // the report stopped the machine
}

// The prefix Operators is used twice without a clash because the fixture name is part of the full
// test name.
INSTANTIATE_TEST_SUITE_P(Operators, OperatorFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<SFailCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// ---- malformed code: too few words on the stack. One report, nothing read below the stack,
// the stack as it was.

struct SShallowCase {
    const char* code;
    std::vector<int32_t> stack;
};

TEST(OperatorMalformedTest, ShallowStackStopsWithOneReport) {
    // Each case gives the instruction too few words or an impossible count. A compound assignment
    // needs three: page, index and value, so two are not enough. For Duplicate, -1 would pass a
    // test that only asks whether the stack is at least that deep, and 2147483647 words take more
    // bytes than a 32-bit size can express.
    const SShallowCase cases[] = {
        {"Pop\n", {}},
        {"Push 1\nIntPlus\n", {1}},
        {"Push f:1\nFloatPlus\n", {Bits(1.0f)}},
        {"FloatNegate\n", {}},
        {"Push 1\nPush 2\nIntPlusAssign\n", {1, 2}},
        {"Push 1\nPush 2\nIntModulusAssign\n", {1, 2}},
        {"Push 1\nPush 2\nF_DIVA\n", {1, 2}},
        {"Push 1\nStringPlus\n", {1}},
        {"StringLess\n", {}},
        {"Push 3\nStringModulus 2\n", {3}},
        {"ToString 10\n", {}},
        {"Push 1\nPush 2\nDuplicate 3\n", {1, 2}},
        {"Push 1\nDuplicate -1\n", {1}},
        {"Push 1\nPush 2\nRotate 3, 1\n", {1, 2}},
        {"Push 1\nPush 2\nDuplicate 2147483647\n", {1, 2}},
    };
    for (const SShallowCase& c : cases) {
        SCOPED_TRACE(c.code);
        CScriptRun run;
        // The added Push 99 is a marker: if the machine ran past the failing instruction, 99 would
        // appear on the stack.
        ASSERT_TRUE(run.Load(MainScript(std::string(c.code) + "Push 99\n", kLocals)));
        run.Run();
        ASSERT_EQ(run.dialog.messages.size(), 1u);
        EXPECT_NE(run.dialog.messages[0].find("値スタックに必要な値がありません"), std::string::npos)
            << run.dialog.messages[0];
        EXPECT_EQ(run.Stack(), c.stack);  // and "Push 99" never ran
        EXPECT_FALSE(run.Vm().GetContinue());
    }
}

}  // namespace

// ---- the hot instructions allocate nothing. Allocations are counted through the address
// sanitizer's allocation hooks, so this check runs in the sanitizer build.

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
// The hooks stay installed for the rest of the process, so this switch limits counting to the
// stretch being measured.
bool g_countAllocations = false;
int64_t g_allocations = 0;
// Runs inside every allocation and must not allocate itself, or it would call itself again.
void CountMalloc(const volatile void*, size_t) {
    if (g_countAllocations) ++g_allocations;
}
// The hooks are installed as a pair; frees do not matter to the count.
void IgnoreFree(const volatile void*) {}
}  // namespace
#endif

namespace {

TEST(OperatorHotPathTest, ArithmeticLoopAllocatesNothing) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "allocation counting needs the sanitizer build";
#else
    // Static so that repeating the test in one process installs the hooks once; a second
    // installation would count each allocation twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&CountMalloc, &IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    // 1000 rounds of int and float arithmetic, compares, compound assignments, shuffles, jumps.
    const std::string body = R"(
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 1000
    IntLess
    JumpIfZero done
    PushLocalPage
    Push 1
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntMultiplies
    Push 7
    IntModulus
    Push -2
    IntDivides
    Push 5
    IntLeftShift
    Push 1
    IntRightShift
    IntPlusAssign
    Pop
    PushLocalPage
    Push 1
    Push 3
    IntDividesAssign
    Push 2
    IntGreaterEqual
    Pop
    PushLocalPage
    Push 2
    Push f:1.5
    F_PLUSA
    Push f:2
    FloatMultiplies
    Push f:3
    FloatLess
    IntToFloat
    FloatToInt
    Pop
    Push 1
    Push 2
    Rotate 2, 1
    Duplicate 2
    Pop
    Pop
    Pop
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
)";
    CScriptRun run;
    ASSERT_TRUE(run.Load(MainScript(body, ".local int i\n.local int acc\n.local float f\n")));
    // Reset after Load, because assembling and loading the script may allocate; only Run is
    // measured.
    g_allocations = 0;
    g_countAllocations = true;
    run.Run(1000000);
    // Switched off before the checks, so that nothing GoogleTest allocates for them is counted.
    g_countAllocations = false;
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    // Shows that the loop ran to its end; a machine that stopped early could also report zero
    // allocations.
    EXPECT_EQ(run.Local(0), 1000);
    EXPECT_EQ(run.Stack().size(), 0u);
    EXPECT_EQ(g_allocations, 0);
#endif
}

}  // namespace
