// The watch language over a machine made of tables: parsing and binding levels, literals, casts,
// member and element access, reference identity, the depth bound, and the value operations.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "debug/dpanalysis/expression.h"
#include "foundation/common/codepage.h"
#include "tests/debug/watchmodel.h"

using dpanalysis::CExpression;
using dpanalysis::CTokenResult;
using watchmodel::CModel;
using watchmodel::Named;
using watchmodel::T;

namespace {

// Checks the watch language in two layers. Parser cases go through Check, which parses a text,
// evaluates it against a model filled by BuildSample and compares the outcome with an expected
// text; value cases build operands with I, F, S and B and call the operations directly, so the
// parser plays no part in them. Cases are rows of tables, and a trace text names the failing row.
// Two marker texts stand for the outcomes that have no value to compare.
constexpr const char* kFail = "<no parse>";
// The text parsed but its value is not valid, which is a different outcome from kFail. Check looks
// for the markers before it compares values, so no row can expect a real string equal to either of
// them.
constexpr const char* kInvalid = "?";

// Globals: c x y u v, an array a of 10 20 30, a struct s {int x; float y}, a ref int r to a
// readable slot, a ref int dead to a page that is gone, and variables named "a?b:c" and "ポ".
void BuildSample(CModel& m) {
    m.structs = {{"Point", {{"x", T(10)}, {"y", T(11)}}}};
    // These pages come first because their numbers are stored as words in the globals below.
    const int32_t a = m.Words({10, 20, 30});
    // Members are stored as words, so y goes in as the bits of 2.5f. Struct number 0 is the place
    // of "Point" in m.structs.
    const int32_t s = m.Struct(0, {4, CModel::Bits(2.5f)});
    const int32_t target = m.Words({0, 77});
    // Declarations and words pair up by position, 13 of each. A ref int takes two words, page and
    // slot, so an unnamed entry follows it to keep later names in step. r holds (target, 1) and
    // reads 77; slot 0 of that page is 0, so reading the wrong slot would turn r false. dead names
    // page 999, which was not made.
    m.SetGlobals({{"c", T(10)},
                  {"x", T(10)},
                  {"y", T(10)},
                  {"u", T(10)},
                  {"v", T(10)},
                  {"a", T(79, T(10))},
                  {"s", Named(13, "Point")},
                  {"r", T(18)},
                  {"", T(0)},
                  {"dead", T(18)},
                  {"", T(0)},
                  {"a?b:c", T(10)},
                  {common::Cp932("ポ"), T(10)}},
                 {1, 0, 1, 5, 7, a, s, target, 1, 999, 0, 42, 9});
}

struct SCase {
    std::string text;
    std::string want;  // ToString of the value, kInvalid, or kFail
    int32_t type = 0;  // the value's type code, when not 0
};

void Check(const SCase& c, CModel& model) {
    SCOPED_TRACE("«" + c.text + "»");
    CExpression e;
    const bool parsed = e.Parse(c.text);
    if (c.want == kFail) {
        EXPECT_FALSE(parsed);
        // A refused text must also leave no tree behind, not just return false.
        EXPECT_FALSE(e.HasTree());
        return;
    }
    // A failure here leaves Check alone, so the caller's loop still runs the remaining rows.
    ASSERT_TRUE(parsed);
    CTokenResult r;
    e.Evaluate(r, model.Views());
    // A preset text shows whether EvaluateToString writes to its output: for a value that is not
    // valid it must return false and leave this as it was.
    std::string text = "unchanged";
    const bool ok = e.EvaluateToString(text, model.Views());
    EXPECT_EQ(ok, r.valid);
    if (c.want == kInvalid) {
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(text, "unchanged");
        return;
    }
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(text, c.want);
    // 0 means the row makes no claim about the type, so a type code of 0 cannot be asserted
    // through this table.
    if (c.type) {
        EXPECT_EQ(r.type.code, c.type);
    }
}

TEST(WatchParser, TextsReadAndEvaluateAsTheLanguageSays) {
    // A quoted double-byte character becomes a number with its first byte high: 0x82 * 256 + 0xA0
    // = 33440.
    const std::string dbcs = common::Cp932("あ");  // 0x82 0xA0
    // Grouping rows use numbers that differ by reading: "1 << 2 + 1" is 1 << 3 = 8, not 5, and "10
    // - 4 - 3" is 3, not 9. A closing bracket may be left out at the end of the text, but not
    // inside another group. "int s.x" is not valid although s.x is 4, because the cast takes s
    // alone. "4294967297" is 2^32 + 1 and wraps to 1. The last row passes a length so that the 0
    // byte stays in the text; without it the text would be "1" and would parse.
    const SCase cases[] = {
        // Binding levels and grouping.
        {"1 + 2 * 3", "7", 2},
        {"(1 + 2) * 3", "9"},
        {"10 - 4 - 3", "3"},
        {"1 << 2 + 1", "8"},
        {"1 ? 0 : 1 ? 5 : 7", "7"},  // (1 ? 0 : 1) ? 5 : 7; grouped right it would be 0
        {"c ? x : y ? u : v", "7"},
        {"c ? x : y + 1", "0"},
        {"0 ? x : y + 1", "2"},
        {"a?b:c", "42"},  // one name
        {"c ? x", kInvalid},
        {"(1 + 2", "3"},
        {"a[1", "20"},
        {"(a[1) + 2", kFail},
        {"a b", kFail},
        {"a = 1", kFail},
        {"!", "?"},  // a lone prefix parses; it has no operand
        {"()", kFail},
        {"a[]", kFail},
        {"c ? : d", kFail},
        {"a + *", kInvalid},
        {"-a[1]", "-20"},
        {"-int 2.5", "-2"},
        {"int -2.5", "-2"},
        // Literals.
        {"0x1F", "31"},
        {"0X1f", "31"},
        {"0b101", "5"},
        {"0b", "0"},
        {"0x", kFail},
        {"0b12", kFail},
        {"12ab", kFail},
        {"1.25", "1.250000", 3},
        {"3.", "3.000000", 3},
        {"-5", "-5"},
        {"4294967297", "1"},  // 32 bits, wrapping
        {"'A'", "65"},
        {"'\\n'", "10"},
        {"'\\''", "39"},
        {"'" + dbcs + "'", "33440"},
        {"'AB'", kFail},
        {"\"\\q\"", "\\q"},
        {"\"a\\tb\"", "a\tb"},
        {"\"ab\"==\"ab\"", "true"},
        {"\"open", kFail},
        {common::Cp932("ポ") + "+1", "10"},  // 0x83 0x7C: the trail byte is no bar
        // Casts, members, elements.
        {"int s.x", kInvalid},
        {"s.x", "4"},
        {"s.y * 2", "5.000000"},
        {"s.z", kInvalid},
        {"s.1", kInvalid},
        {"true + 1", "2", 2},
        {"float true", kInvalid},
        {"int true", "1"},
        {"bool 5", "true"},
        {"bool 1.0", kInvalid},
        {"string 7", "7"},
        {"int \"7\"", kInvalid},
        {"float 3", "3.000000"},
        {"a[2]", "30"},
        {"a[-1]", kInvalid},
        {"a[3]", kInvalid},
        {"a[true]", kInvalid},
        {"x[0]", kInvalid},
        // Reference identity.
        {"r === NULL", "false"},
        {"r !== NULL", "true"},
        {"dead === NULL", "true"},
        {"5 === NULL", kInvalid},
        {"r === r", "true"},
        {"dead === r", "false"},
        {"r === dead", kInvalid},
        {"NULL", kInvalid},
        // Arithmetic edges and the string modulus.
        {"7 / 0", kInvalid},
        {"7 % 0", kInvalid},
        {"-2147483648 / -1", "-2147483648"},
        {"-2147483648 % -1", "0"},
        {"\"%d pts\" % 5", "5 pts"},
        {"\"[%s]\" % \"x\"", "[x]"},
        {"5 % \"x\"", kInvalid},
        {"1 && 0 || 1", "true"},
        {"6 & 3 | 8 ^ 1", "11"},
        // Empty texts.
        {"", kFail},
        {"  \t\r\n", kFail},
        {std::string("1\0", 2), kFail},
    };
    CModel model;
    BuildSample(model);
    // The rows share one model, so evaluating a text must not change it.
    for (const SCase& c : cases) Check(c, model);
}

TEST(WatchParser, NestingIsBoundedAt256Levels) {
    CModel model;
    // Prefix operators pass an empty close, which gives n prefixes before one operand; brackets
    // are repeated on both sides.
    auto nested = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
        std::string t;
        for (int i = 0; i < n; ++i) t += open;
        t += inner;
        for (int i = 0; i < n; ++i) t += close;
        return t;
    };
    // Both sides of the limit are tested for each form: 256 levels still give the value, and one
    // more refuses the whole text.
    Check({nested(256, "(", "1", ")"), "1"}, model);
    Check({nested(257, "(", "1", ")"), kFail}, model);
    Check({nested(256, "-", "1", ""), "1"}, model);
    Check({nested(257, "-", "1", ""), kFail}, model);
    Check({nested(256, "int ", "1", ""), "1"}, model);
    Check({nested(257, "int ", "1", ""), kFail}, model);
    // With nothing inside, this would be refused at any depth. What matters is that 100000 levels
    // come back as a failed parse and do not exhaust the call stack.
    Check({nested(100000, "(", "", ""), kFail}, model);
    Check({nested(100000, "a[", "", ""), kFail}, model);
    // Operator chains deepen the tree as well.
    std::string chain = "1";
    // Each operator adds a level although there are no brackets. 256 additions to 1 give 257 and
    // are accepted; the next one passes the bound.
    for (int i = 0; i < 256; ++i) chain += "+1";
    Check({chain, "257"}, model);
    Check({chain + "+1", kFail}, model);
}

TEST(WatchParser, BoolAnswersFollowTheValue) {
    CModel model;
    BuildSample(model);
    // Any valid string or struct counts as true, even an empty string. Numbers are compared with
    // zero without being cut to int, so 0.5 is true, and 1.0 / 0.0 is infinity and therefore true.
    // A value that is not valid, such as a[7] beyond the three elements or the unreadable dead, is
    // false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"0", false},        {"0.0", false},  {"0.5", true}, {"\"\"", true},
        {"s", true},  {"a[7]", false},     {"r", true},     {"x", false},  {"c ? x", false},
        {"!x", true}, {"1.0 / 0.0", true}, {"dead", false},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        CExpression e;
        ASSERT_TRUE(e.Parse(text));
        EXPECT_EQ(e.EvaluateToBool(model.Views()), want);
    }
    // A failed parse drops the tree held before.
    CExpression e;
    // A good parse comes first, so that there is a tree for the failed one to drop; a leftover
    // tree would still evaluate to true.
    ASSERT_TRUE(e.Parse("1"));
    EXPECT_FALSE(e.Parse("1 +* ("));
    EXPECT_FALSE(e.HasTree());
    EXPECT_FALSE(e.EvaluateToBool(model.Views()));
    // Without views every name is not valid.
    ASSERT_TRUE(e.Parse("c"));
    // c is 1 in the model, so the false answer comes from the empty views and not from the value.
    EXPECT_FALSE(e.EvaluateToBool(dpanalysis::SVMInterfaces()));
}

// ---- values

CTokenResult I(int32_t v) {
    // The Make calls set the type along with the value. Results in the table below carry code 2
    // for int, 3 for float, 4 for string and 48 for bool.
    CTokenResult r;
    r.MakeInt(v);
    return r;
}
CTokenResult F(float v) {
    CTokenResult r;
    r.MakeFloat(v);
    return r;
}
CTokenResult S(const std::string& v) {
    CTokenResult r;
    r.MakeString(v);
    return r;
}
CTokenResult B(bool v) {
    CTokenResult r;
    r.MakeBool(v);
    return r;
}

using BinaryOp = CTokenResult (CTokenResult::*)(const CTokenResult&) const;

TEST(WatchValues, OperationsTakeTheirCaseByTypeGroups) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SOp {
        const char* what;
        CTokenResult a;
        BinaryOp op;
        CTokenResult b;
        std::string want;  // ToString, or "?" for not valid
        // A result that is not valid must also have its type reset to -1, so this is compared in
        // every row.
        int32_t type;
    };
    // Integer edges follow 32-bit wrapping: the smallest int divided by -1 stays itself, a case
    // plain C++ division leaves undefined. Division cuts toward zero, so 7 / -2 is -3, and the
    // remainder takes the sign of the left side. A shift by 33 acts as a shift by 1, the low five
    // bits of the count. Strings compare as unsigned bytes, so 0x80 (128) is above "a" (97). NaN
    // is not zero and so counts as true in a logical and. BitNot with two operands is an exclusive
    // or: 6 ^ 3 = 5.
    const SOp cases[] = {
        {"ab + c", S("ab"), &CTokenResult::Add, S("c"), "abc", 4},
        {"string + int", S("ab"), &CTokenResult::Add, I(1), "?", -1},
        {"1 + 0.5", I(1), &CTokenResult::Add, F(0.5f), "1.500000", 3},
        {"true + 1", B(true), &CTokenResult::Add, I(1), "2", 2},
        {"max + 1 wraps", I(2147483647), &CTokenResult::Add, I(1), "-2147483648", 2},
        {"7 / -2", I(7), &CTokenResult::Divide, I(-2), "-3", 2},
        {"-7 % 2", I(-7), &CTokenResult::Modulus, I(2), "-1", 2},
        {"7 / 0", I(7), &CTokenResult::Divide, I(0), "?", -1},
        {"7 % 0", I(7), &CTokenResult::Modulus, I(0), "?", -1},
        {"min / -1", I(-2147483647 - 1), &CTokenResult::Divide, I(-1), "-2147483648", 2},
        {"min % -1", I(-2147483647 - 1), &CTokenResult::Modulus, I(-1), "0", 2},
        {"7.0 % 2", F(7.0f), &CTokenResult::Modulus, I(2), "?", -1},
        {"1.0 / 0", F(1.0f), &CTokenResult::Divide, I(0), "inf", 3},
        {"-8 >> 1", I(-8), &CTokenResult::RightShift, I(1), "-4", 2},
        {"1 << 33", I(1), &CTokenResult::LeftShift, I(33), "2", 2},
        {"1.0 << 1", F(1.0f), &CTokenResult::LeftShift, I(1), "?", -1},
        {"ab < abc", S("ab"), &CTokenResult::Less, S("abc"), "true", 48},
        {"abc < abd", S("abc"), &CTokenResult::Less, S("abd"), "true", 48},
        {"\\x80 > a (unsigned bytes)", S("\x80"), &CTokenResult::Greater, S("a"), "true", 48},
        {"a == a", S("a"), &CTokenResult::Equal, S("a"), "true", 48},
        {"a == a_", S("a"), &CTokenResult::Equal, S("a "), "false", 48},
        {"1 == 1.0", I(1), &CTokenResult::Equal, F(1.0f), "true", 48},
        {"true == 1", B(true), &CTokenResult::Equal, I(1), "true", 48},
        {"NaN != NaN", F(nan), &CTokenResult::NotEqual, F(nan), "true", 48},
        {"NaN < 1", F(nan), &CTokenResult::Less, I(1), "false", 48},
        {"NaN && 1", F(nan), &CTokenResult::LogicalAnd, I(1), "true", 48},
        {"0.0 || 0", F(0.0f), &CTokenResult::LogicalOr, I(0), "false", 48},
        {"s && s", S("x"), &CTokenResult::LogicalAnd, S("x"), "?", -1},
        {"6 ^ 3", I(6), &CTokenResult::BitNot, I(3), "5", 2},
    };
    for (const SOp& c : cases) {
        SCOPED_TRACE(c.what);
        // The inner parentheses are needed because a call binds tighter than .* does.
        const CTokenResult r = (c.a.*c.op)(c.b);
        EXPECT_EQ(r.valid, c.want != "?");
        EXPECT_EQ(r.type.code, c.type);
        if (r.valid) {
            EXPECT_EQ(r.ToString(), c.want);
        }
    }
}

TEST(WatchValues, UnaryOperationsAndConversions) {
    EXPECT_EQ(F(0.0f).LogicalNot().ToString(), "true");
    EXPECT_EQ(I(0).Complement().ToString(), "-1");
    EXPECT_FALSE(F(1.0f).Complement().valid);
    // Unary plus is not a plain copy: it turns a bool into an int.
    EXPECT_EQ(B(true).Plus().type.code, 2);
    // The smallest int has no positive counterpart in 32 bits, so negating it wraps back to
    // itself.
    EXPECT_EQ(I(-2147483647 - 1).Negate().ToInt(), -2147483647 - 1);
    EXPECT_FALSE(S("1").Negate().valid);

    // A string is read up to the first character that does not belong to a number: "42abc" is 42,
    // leading spaces are skipped, and no digits at all give 0.
    EXPECT_EQ(S("42abc").ToInt(), 42);
    EXPECT_EQ(S("abc").ToInt(), 0);
    EXPECT_EQ(S("  -7").ToInt(), -7);
    EXPECT_EQ(F(-2.7f).ToInt(), -2);
    // 3e9 is above 2147483647, and converting such a float, or NaN, directly to int is undefined
    // in C++. Both must give the smallest int, the same on every run.
    EXPECT_EQ(F(3e9f).ToInt(), -2147483647 - 1);
    EXPECT_EQ(F(std::numeric_limits<float>::quiet_NaN()).ToInt(), -2147483647 - 1);
    EXPECT_EQ(S("2.5x").ToFloat(), 2.5f);
    EXPECT_EQ(F(1.5f).ToString(), "1.500000");
    EXPECT_EQ(B(false).ToString(), "false");
    CTokenResult null;
    // Null has a type code of its own but is not valid, so validity alone does not tell it from a
    // failed evaluation; the code does.
    null.MakeNull();
    EXPECT_EQ(null.type.code, 35);
    EXPECT_FALSE(null.valid);
    EXPECT_EQ(null.ToString(), "");
}

TEST(WatchValues, RefCompareDecidesOnlyWhatItCan) {
    // Sets the fields directly, without a model, so that a reference can be marked not valid and
    // still carry a page and index.
    auto ref = [](bool valid, int32_t page, int32_t index) {
        CTokenResult r;
        r.type.code = 18;
        r.valid = valid;
        r.page = page;
        r.index = index;
        return r;
    };
    CTokenResult null;
    null.MakeNull();
    // Shared by the calls below. The expected answer flips from one decided call to the next, so a
    // call that returned true without writing it would be noticed.
    bool same = false;
    // A reference that is not valid is the same as null, and a valid one is not. Both comparisons
    // are decided, which is why these return true.
    EXPECT_TRUE(ref(false, -1, -1).RefCompare(null, same));
    EXPECT_TRUE(same);
    EXPECT_TRUE(ref(true, 3, 1).RefCompare(null, same));
    EXPECT_FALSE(same);
    EXPECT_TRUE(ref(true, 3, 1).RefCompare(ref(true, 3, 1), same));
    EXPECT_TRUE(same);
    // Page and index must both match: slots 1 and 2 of page 3 are different variables.
    EXPECT_TRUE(ref(true, 3, 1).RefCompare(ref(true, 3, 2), same));
    EXPECT_FALSE(same);
    // Page and index agree, yet the right side is not valid and not null, so there is no answer.
    // This is what makes "r === dead" not valid in the parser table, while "dead === r" is false.
    EXPECT_FALSE(ref(true, 3, 1).RefCompare(ref(false, 3, 1), same));
    // An int is not a reference, so even a comparison with null stays undecided.
    EXPECT_FALSE(I(1).RefCompare(null, same));
}

}  // namespace
