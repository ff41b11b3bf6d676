// The EX text language: lexer, token list stages, parser, tables and constant expressions.
#include "exfile/extext.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exdata.h"
#include "exfile/exexpression.h"
#include "exfile/extokenizer.h"
#include "exfile/extokenlist.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/values.h"
#include "tests/exfile/exdump.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"

namespace {

namespace fs = std::filesystem;

using exdump::Utf8;

// ---- Lexer -------------------------------------------------------------------------------

struct SLexCase {
    // The name also becomes the suffix of the test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string source;  // UTF-8, converted to cp932
    std::string tokens;  // "kind:text" joined by spaces, UTF-8; empty when failing
    // An empty log marks a case that must succeed, so a failing case has to state its message.
    std::string log;     // expected log (UTF-8) when failing
};

// Texts are turned back from cp932 to UTF-8, so the expected strings can be written as plain
// literals. A name token "a" of kind 19 becomes "19:a".
std::string Describe(const std::vector<exfile::SToken>& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        out += std::to_string(t.kind) + ":" + Utf8(t.text);
    }
    return out;
}

// Line breaks are tokens inside braces only: "a = 1\r\n" gives three tokens, while "{\r\na\r\n}"
// holds two of kind 32. Hex digits start after a lower-case x that follows a digit, so "7x10" is
// 16 and "0X10" splits into 0 and the name X10. Hex fills 32 bits and is read as signed, which
// makes 0xFFFFFFFF come out as -1.
class Lexer : public ::testing::TestWithParam<SLexCase> {};

TEST_P(Lexer, Tokens) {
    const SLexCase& c = GetParam();
    // Init takes a begin and an end pointer instead of a string, so the converted bytes are kept
    // in a local that outlives the lexing.
    const std::string bytes = common::Cp932(c.source);
    std::string log;
    exfile::CTokenizer lexer(&log);
    lexer.Init(bytes.data(), bytes.data() + bytes.size());
    std::vector<exfile::SToken> tokens;
    const bool ok = lexer.Tokenize(tokens);
    // On success the log is used as the failure message alone; on failure the whole log must match
    // and the tokens are not looked at.
    if (c.log.empty()) {
        EXPECT_TRUE(ok) << Utf8(log);
        EXPECT_EQ(Describe(tokens), c.tokens);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(Utf8(log), c.log);
    }
}

// Kinds: 2 keyword, 3 directive, 4 ;, 5 ",", 8 {, 9 }, 12 =, 13 *, 14 /, 16 -, 17 number,
// 18 string, 19 identifier, 31 Emvo, 32 line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lexer,
    ::testing::Values(
        SLexCase{"CrLfOutsideBraces", "a = 1\r\n", "19:a 12:= 17:1", ""},
        SLexCase{"LineBreaksInsideBraces", "{\r\na\r\n}", "8:{ 32:; 19:a 32:; 9:}", ""},
        SLexCase{"LineCommentKeepsItsLineFeed", "{x = 1 // note\ny = 2 ## more\n}",
                 "8:{ 19:x 12:= 17:1 32:; 19:y 12:= 17:2 32:; 9:}", ""},
        SLexCase{"BlockCommentSwallowsItsLineFeeds", "{x = 1 /* a\nb */ y\n}", "8:{ 19:x 12:= 17:1 19:y 32:; 9:}", ""},
        SLexCase{"HashCommentAndDotLine", "## note\n.dot line\nA", "19:A", ""},
        SLexCase{"NestedBlockComment", "/* a /* b */ c */ d", "19:d", ""},
        SLexCase{"BlockCommentEndsAtFirstPair", "/* a */ b */", "19:b 13:* 14:/", ""},
        SLexCase{"HexTimesDigit", "7x10", "17:16", ""}, SLexCase{"HexAlone", "0x", "17:0", ""},
        SLexCase{"HexAllBits", "0xFFFFFFFF 0xff", "17:-1 17:255", ""},
        SLexCase{"UpperXIsNoHex", "0X10", "17:0 19:X10", ""},
        SLexCase{"FloatSuffix", "1.5f 1f", "17:1.5 17:1 19:f", ""},
        SLexCase{"KeywordsDirectivesBooleans", "const key #define #foo true a:b",
                 "2:const 2:key 3:#define 19:#foo 17:true 19:a:b", ""},
        SLexCase{"StringAtEndOfFile", "\"abc", "18:abc", ""},
        SLexCase{"StringEscapes", "\"a\\\"b\\\\c\\nd\\qe\"", "18:a\"b\\c\nd\\qe", ""},
        SLexCase{"LoneColon", ": x", "31: 19:x", ""}, SLexCase{"EmvoName", "::Speed", "31:Speed", ""},
        SLexCase{"DoubleColonAtEnd", "::", "31:", ""},
        SLexCase{"FullWidthDigitsAndSpace", "１２ あ　い", "19:１２ 19:あ 19:い", ""},
        // Every lexical error names its line as the parser's messages do.
        SLexCase{"TwoDots", "1.2.3", "", "\u3000   1行目: 【字句解析エラー】定義名にドット「.」は使えません。【.3】\n"},
        SLexCase{"DotValue", "a = 1\nx = .5", "",
                 "\u3000   2行目: 【字句解析エラー】定義名にドット「.」は使えません。【.5】\n"},
        SLexCase{"SemicolonIsNoComment", "a = 1;\n\n; codeEX.txtex: notes", "",
                 "\u3000   3行目: 【字句解析エラー】定義名にドット「.」は使えません。【codeEX.txtex:】\n"},
        SLexCase{"NewlineInString", "a\n\n\"ab\ncd\"", "",
                 "\u3000   3行目: 【字句解析エラー】文字列中に改行が行われました。【ab】\n"},
        SLexCase{"EmptyEmvoName", "a\n:: x", "", "\u3000   2行目: 【字句解析エラー】Emvo定数名が空です\n"},
        SLexCase{"Apostrophe", "'", "", "\u3000   1行目: 【字句解析エラー】定義名が空です\n"},
        SLexCase{"HexTooLong", "0x123456789", "",
                 "\u3000   1行目: 【字句解析エラー】16進数は0x00000000～0xFFFFFFFFの範囲で記述して下さい\n"},
        SLexCase{"UnclosedBlockComment", "a\n/* open", "",
                 "【字句解析エラー】(2): /* で開始されたコメントアウトが閉じられずにファイル終端に到達しました。\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LexerLines, EachTokenCarriesItsLine) {
    const std::string text = "a\nb\n\n  c";
    exfile::CTokenizer lexer(nullptr);
    lexer.Init(text.data(), text.data() + text.size());
    std::vector<exfile::SToken> tokens;
    ASSERT_TRUE(lexer.Tokenize(tokens));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].line, 1);
    EXPECT_EQ(tokens[1].line, 2);
    EXPECT_EQ(tokens[2].line, 4);
}

// A token costs far more than the byte it may come from: a load lexes a bounded number of them.
TEST(LexerLines, TokensPastTheCapFail) {
    const std::string text = "a b c d";
    std::string log;
    exfile::CTokenizer lexer(&log);
    // The first five bytes are "a b c", three tokens, which is exactly the cap passed below. The
    // second Init covers all four names and goes one over.
    lexer.Init(text.data(), text.data() + 5);
    std::vector<exfile::SToken> tokens;
    EXPECT_TRUE(lexer.Tokenize(tokens, 3));
    lexer.Init(text.data(), text.data() + text.size());
    EXPECT_FALSE(lexer.Tokenize(tokens, 3));
    // The message quotes the fixed limit even though this call passed a cap of 3.
    EXPECT_EQ(Utf8(log), "【字句解析エラー】トークンが多すぎます【上限 2097152 トークン】\n");
}

// ---- Expressions ---------------------------------------------------------------------------

struct SExprCase {
    // A failing case carries kind 0 and value 0, which are not compared because the test returns
    // before reading them.
    const char* text;
    bool ok;
    int32_t kind;  // 1 int, 2 float
    // A double holds every int32 exactly, so one field serves both kinds.
    double value;
};

class Expression : public ::testing::TestWithParam<SExprCase> {};

TEST_P(Expression, Evaluates) {
    const SExprCase& c = GetParam();
    exfile::CTokenizer lexer(nullptr);
    const std::string text = c.text;
    lexer.Init(text.data(), text.data() + text.size());
    std::vector<exfile::SToken> tokens;
    // Lexing must succeed for failing cases too: "()" and "(1 < 2)" are proper tokens and have to
    // be refused by the conversion or the calculation.
    ASSERT_TRUE(lexer.Tokenize(tokens));
    exfile::CReversePolishNotation rpn;
    exfile::SNumericValue v;
    // Calculate runs only after Convert has accepted the tokens. A case does not tell which of the
    // two refused it.
    const bool ok = rpn.Convert(tokens) && rpn.Calculate(v);
    ASSERT_EQ(ok, c.ok) << c.text;
    if (!ok) return;
    EXPECT_EQ(v.kind, c.kind) << c.text;
    // Integers are compared exactly, floats within the few units in the last place that
    // EXPECT_FLOAT_EQ allows.
    if (c.kind == 1) {
        EXPECT_EQ(v.i, static_cast<int32_t>(c.value)) << c.text;
    } else {
        EXPECT_FLOAT_EQ(v.f, static_cast<float>(c.value)) << c.text;
    }
}

// Division truncates towards zero and the remainder follows the dividend: -7 / 2 is -3 and -7 % 3
// is -1. A shift count is taken modulo 32, so 1 << 33 is 1 << 1 = 2. & binds tighter than ^: 6 & 3
// is 2, and 2 ^ 1 is 3, where the other order would give 2. A conversion applies to its operand
// first, so float 1 / 2 is 0.5. Tests here are numbered by position, which is why failures print
// the expression.
INSTANTIATE_TEST_SUITE_P(Cases, Expression,
                         ::testing::Values(SExprCase{"(1 + 2 * 3)", true, 1, 7}, SExprCase{"(7 / 2)", true, 1, 3},
                                           SExprCase{"(7 / 2.0)", true, 2, 3.5}, SExprCase{"(-7 / 2)", true, 1, -3},
                                           SExprCase{"(-7 % 3)", true, 1, -1}, SExprCase{"(1 << 4 | 1)", true, 1, 17},
                                           SExprCase{"(1 << 33)", true, 1, 2}, SExprCase{"(-16 >> 2)", true, 1, -4},
                                           SExprCase{"(6 & 3 ^ 1)", true, 1, 3}, SExprCase{"(2 * -3)", true, 1, -6},
                                           SExprCase{"(- - 5)", true, 1, 5}, SExprCase{"(+5)", true, 1, 5},
                                           SExprCase{"(~0)", true, 1, -1}, SExprCase{"(int 2.9 + 1)", true, 1, 3},
                                           SExprCase{"(float 1 / 2)", true, 2, 0.5},
                                           SExprCase{"(true + 1)", true, 1, 2}, SExprCase{"(false)", true, 1, 0},
                                           SExprCase{"(1 / 0)", false, 0, 0}, SExprCase{"(1 % 0)", false, 0, 0},
                                           SExprCase{"(1 / 0.0)", false, 0, 0}, SExprCase{"(5 % 0.5)", false, 0, 0},
                                           SExprCase{"(1 < 2)", false, 0, 0}, SExprCase{"(1 2)", false, 0, 0},
                                           SExprCase{"()", false, 0, 0}, SExprCase{"(1 +)", false, 0, 0},
                                           // The smallest int divided by -1 wraps instead of trapping.
                                           SExprCase{"((-2147483647 - 1) / -1)", true, 1, -2147483648.0},
                                           SExprCase{"((-2147483647 - 1) % -1)", true, 1, 0},
                                           SExprCase{"(2147483647 + 1)", true, 1, -2147483648.0}));

TEST(Expression, TextTestsAndReading) {
    EXPECT_TRUE(exfile::IsIntegerText("-12"));
    // An empty text passes the integer test but has no value, as ValueFromText shows below, so
    // this check alone does not prove that there is a number.
    EXPECT_TRUE(exfile::IsIntegerText(""));
    EXPECT_FALSE(exfile::IsIntegerText("1.0"));
    EXPECT_TRUE(exfile::IsFloatText("+1.5"));
    EXPECT_FALSE(exfile::IsFloatText("1.5.1"));
    EXPECT_EQ(exfile::ValueFromText("").kind, exfile::SNumericValue::kInvalid);
    EXPECT_EQ(exfile::ValueFromText("abc").kind, exfile::SNumericValue::kInvalid);
    // 2147483648 is 0x80000000, whose low 32 bits read as a signed int are the minimum.
    EXPECT_EQ(exfile::ValueFromText("2147483648").i, INT32_MIN);  // low 32 bits
    // The integer field is filled for a text with a fraction as well, cut towards zero.
    EXPECT_EQ(exfile::ValueFromText("-2.9").i, -2);
    // NaN and values beyond the int32 range give the minimum. A plain C++ cast is undefined for
    // both, so the result has to be chosen explicitly.
    EXPECT_EQ(exfile::TruncateToInt(NAN), INT32_MIN);
    EXPECT_EQ(exfile::TruncateToInt(3e9f), INT32_MIN);
}

// ---- Parser --------------------------------------------------------------------------------

class Source {
public:
    // Parses UTF-8 text (converted to cp932) from memory.
    explicit Source(const std::string& utf8, IDebugFile* debugFile = nullptr) {
        // Parsing runs in the constructor, and a test then reads ok, the log and the factory. A
        // failed parse does not throw, so tests check ok before they trust any value.
        const std::string bytes = common::Cp932(utf8);
        exfile::CEXTextAnalyser parser(&log);
        ok = parser.AnalyseMemory(bytes.data(), bytes.size(), factory, debugFile);
    }
    std::string Log() const { return Utf8(log); }
    // The key is converted to cp932 like the source, or a name such as 名前 would not match. No test
    // expects -999, so a missing key stands out.
    int32_t Int(const char* key) { return factory.GetInt(common::Cp932(key).c_str(), -999); }
    float Float(const char* key) { return factory.GetFloat(common::Cp932(key).c_str(), -999.0f); }
    int32_t Type(const char* key) { return factory.GetType(common::Cp932(key).c_str()); }
    std::string String(const char* key) {
        common::CStringWrapper s;
        factory.GetString(&s, common::Cp932(key).c_str(), "<none>");
        return Utf8(s.Text());
    }
    // The table and array getters hand out plain pointers that the tests do not release and use
    // only while this Source exists.
    IEXTableReader* Table(const char* key) { return factory.GetTable(common::Cp932(key).c_str()); }
    IEXArrayReader* Array(const char* key) { return factory.GetArray(common::Cp932(key).c_str()); }

    exfile::CDefineDataFactory factory;
    std::string log;
    bool ok = false;
};

// Failing sources and their whole log.
struct SFailCase {
    const char* name;
    std::string source;
    // The comparison covers the full text, so the order counts: the inner error comes first, then
    // the line of the statement that failed because of it.
    std::string log;
};

class ParserFailure : public ::testing::TestWithParam<SFailCase> {};

TEST_P(ParserFailure, LogsTheseLines) {
    Source s(GetParam().source);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.Log(), GetParam().log);
}

#define L(n) "\u3000   " #n "行目: "
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserFailure,
    ::testing::Values(
        SFailCase{"DuplicateName", "A = 5\nA = 6", L(2) "【A】定義名が重複しています\n"},
        // A key column that cannot be indexed is named with the reason, at its line.
        SFailCase{"FloatKey", "T (int n,\nkey float a) {\n1, 1.5\n}",
                  L(2) "【a】２次元配列のkeyに【float】は使えません。keyの型は【int】か【string】です\n" L(
                      1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "KeyKey", "T (key key a) {\n1\n}",
            L(1) "【a】２次元配列のkeyに型を割り当ててください\n" L(1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"FloatKeyInATree", "R * t (key float a) {\n1.5\n}",
                  L(1) "【a】２次元配列のkeyに【float】は使えません。keyの型は【int】か【string】です\n" L(
                      1) "【(】２次元配列定義の解析に失敗しました\n" L(1) "【R】ツリー定義の解析に失敗しました\n"},
        SFailCase{"ExtendOnValue", "@A = 1", L(1) "【A】@属性を付加できるのはツリー定義と２次元配列定義のみです\n"},
        SFailCase{"ExtendKindDiffers", "@T * a = 1\n@T (int x) {\n1\n}",
                  L(2) "【T】@属性の同名定義がありますが定義タイプが異なっています\n"},
        SFailCase{"SemicolonAfterValue", "A = 1;", L(1) "【;】定義データは 必ず定義名から記述してください\n"},
        SFailCase{"TrailingAt", "A = 1 @", "定義データは 必ず定義名から記述してください\n"},
        SFailCase{"NameWithoutRest", "A", L(1) "【A】定義名の後が書かれていません\n"},
        SFailCase{"DottedStringName", "\"a.b\" = 1", L(1) "【a.b】定義名にはドット【.】を含めないでください\n"},
        SFailCase{
            "ExplicitString", "A = string 5",
            L(1) "【string】【string】【key】への明示的型変換は行えません\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"TypeOnly", "A = int", L(1) "【int】型のみは定義できません\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"SignOnly", "A = -", "符号のみは定義できません\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"EndsAtEquals", "A =", "ファイルが=で終了しています\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"EmptyArray", "A = []",
                  L(1) "【[】配列にデータが記入されていません\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"ArrayWithoutComma", "A = [1 2]",
                  L(1) "【[】配列定義の最後は]で終わらせてください\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"ExpressionFails", "A = (1 / 0)",
                  L(1) "【)】式の計算に失敗しました\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"ExpressionUnclosed", "A = (1 + 2",
                  L(1) "【(】式の構文が正しくありません\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{
            "TwoLevelsDeeper", "T * a *** b",
            L(1) "【b】ツリー定義は一度に２階層以上深く設定できません\n" L(1) "【T】ツリー定義の解析に失敗しました\n"},
        SFailCase{"ChildUnderValue", "T * a = 1 ** b",
                  L(1) "【b】ツリー定義のノードは定義データを宣言することができません\n" L(
                      1) "【T】ツリー定義の解析に失敗しました\n"},
        SFailCase{"SiblingClash", "T * a * \"a\"",
                  L(1) "【a】ツリー定義のノードは、同階層で同じ名前を使用することができません。\n" L(
                      1) "【T】ツリー定義の解析に失敗しました\n"},
        SFailCase{"PartialTreeClash", "@T * a = 1\n@T * a = 2",
                  "ツリー内に同名の定義名【a】が存在します\nツリー定義【T】のマージに失敗しました\n" L(
                      2) "【T】ツリー定義の解析に失敗しました\n"},
        SFailCase{"AllColumnsDefault", "T (int a = 1, int b = 2)",
                  L(1) "【)】テーブル定義のフォーマット全てにデフォルト値を設定することはできません\n" L(
                      1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"SecondKey", "T (key int a, key int b)",
                  L(1) "【b】２次元配列のフォーマットに２つ目のキーが出現しました\n" L(
                      1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"KeyWithDefault", "T (key int a = 1)",
                  L(1) "【=】キーに初期値を与えることはできません\n" L(1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "DuplicateColumn", "T (int a, int a)",
            L(1) "【a】２次元配列のフォーマット名が重複しています\n" L(1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"ValueThenBrace", "T (int a) { 1 }",
                  L(1) "【}】テーブル定義の構文が正しくありません\n" L(1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "MoreValuesThanColumns", "T (int a, int b) {\n1, 2, 3\n}",
            L(2) "【3】指定されたフォーマット数以上の値が１行に記述されています。テーブル定義は１行に１フォーマット列単位で記述して下さい。\n" L(
                1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "LeftOutWithoutDefault", "T (int a, int b) {\n, 2\n}",
            L(2) "【,】1列目が省略されていますが、デフォルト値が設定されていません。値／デフォルト値を設定してください。\n" L(
                1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"StringIntoIntColumn", "#define S = \"x\"\nT (int a) {\nS\n}",
                  L(3) "【x】stringにstring以外の型を代入しようとしています\n" L(
                      2) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "NoRows", "T (int a) {\n}",
            L(2) "【}】テーブル定義のデータがありませんでした\n" L(1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "PartialFormatDiffers", "@T (int a) {\n1\n}\n@T (int b) {\n2\n}",
            "パーシャル２次元配列のフォーマットが一致していません\n" L(4) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"NotPartial", "@T (int a) {\n1\n}\nT (int a) {\n2\n}",
                  "パーシャルでない２次元配列が重複しています\n" L(4) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{
            "DuplicateKeys", "T (key int id, int v) {\n1, 10\n2, 20\n1, 30\n}",
            L(2) "テーブルのキー値が重複しています【値：1】\n" L(4) "テーブルのキー値が重複しています【値：1】\n" L(
                1) "【T】２次元配列定義の解析に失敗しました\n"},
        SFailCase{"BadAfterName", "A [", L(1) "【A】定義名の後は【=】【(】【*】のみ有効です\n"},
        SFailCase{
            "ConstStringWithoutValue", "const string S",
            L(1) "【S】const stringには必ず定義内容を記述してください\n" L(
                1) "【string】#define/constの記述が不正です 必ず 【#define/const xxx 名前 = 式】の形にしてください\n"},
        SFailCase{
            "ConstStringNumber", "const string S = 5",
            L(1) "【5】const stringに文字列以外を定義することはできません\n" L(
                1) "【string】#define/constの記述が不正です 必ず 【#define/const xxx 名前 = 式】の形にしてください\n"},
        SFailCase{
            "ConstIntString", "const int S = \"a\"",
            L(1) "【a】#define/const string以外で文字列を定義することはできません\n" L(
                1) "【int】#define/constの記述が不正です 必ず 【#define/const xxx 名前 = 式】の形にしてください\n"},
        SFailCase{"ConstWithoutType", "const X = 1",
                  L(1) "【X】constの記述が不正です 必ずconstの次は[int/float/string]のいずれかを記述してください\n"},
        SFailCase{
            "UndefinedConstant", "const int A = B\nconst int B = 1",
            L(1) "【B】定義されていない定数名が現れました\n" L(
                1) "【int】#define/constの記述が不正です 必ず 【#define/const xxx 名前 = 式】の形にしてください\n"},
        SFailCase{"ConstantAsName", "const int A = 1\nA = 2",
                  L(2) "【int】定義データは 必ず定義名から記述してください\n"},
        SFailCase{"UnresolvedEmvo", "A = ::Speed",
                  L(1) "【Speed】定義の右辺が不正です\n" L(1) "【A】定義の解析に失敗しました\n"},
        SFailCase{"IncludeKeptInMemory", "#include \"sub\"", L(1) "【sub】定義名の後が書かれていません\n"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef L

TEST(Parser, ValuesSignsConversionsAndDecibels) {
    // The last two lines are directives. They add no definitions, and the word Game after
    // #gamename is not taken for a name.
    Source s(
        "A = -float 3\nB = int 2.9\nC = -6 db\nD = 6 DB\nE = -100 dB\nF = 0x10\nG = \"text\"\nH = +(2 * 3)\n"
        "I = true\nJ = -2147483648\n#gamename Game\n#EX\n");
    ASSERT_TRUE(s.ok) << s.Log();
    EXPECT_EQ(s.Type("A"), exfile::kTypeFloat);
    // The sign is applied together with the conversion, so the result is a float and not an int.
    EXPECT_FLOAT_EQ(s.Float("A"), -3.0f);
    EXPECT_EQ(s.Type("B"), exfile::kTypeInt);
    EXPECT_EQ(s.Int("B"), 2);
    // Decibels become a linear factor: 10 to the power of -6 / 20 is about 0.501187. The unit is
    // accepted as db, DB and dB.
    EXPECT_NEAR(s.Float("C"), 0.501187f, 1e-5);
    // +6 dB would be about 1.995, but gains stop at 1.
    EXPECT_FLOAT_EQ(s.Float("D"), 1.0f);
    // -100 dB would be 0.00001, but the result is exactly silent.
    EXPECT_FLOAT_EQ(s.Float("E"), 0.0f);
    EXPECT_EQ(s.Int("F"), 16);
    EXPECT_EQ(s.String("G"), "text");
    EXPECT_EQ(s.Int("H"), 6);
    EXPECT_EQ(s.Int("I"), 1);
    // The magnitude 2147483648 does not fit an int32 by itself, yet the signed value must arrive
    // exactly.
    EXPECT_EQ(s.Int("J"), INT32_MIN);
    // Ten names, A to J.
    EXPECT_EQ(s.factory.GetCount(), 10);
}

TEST(Parser, ArraysTreesAndPartials) {
    // The number of stars is the depth: a and b sit right under T, while c and "d.e" sit under b,
    // the last node one star shallower. The comma after S is allowed and adds no fourth element.
    Source s(
        "#define S = \"str\"\nA = [1, 2.5, S,]\n"
        "T * a = 1 * b ** c = 2 ** \"d.e\" = [3]\n"
        "@P * x = 1\n@P * y ** z = 2\nP * w = 3\n"
        "N * 名前 = \"全角\"\n");
    ASSERT_TRUE(s.ok) << s.Log();
    IEXArrayReader* a = s.Array("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetCount(), 3);
    EXPECT_EQ(a->GetType(0), exfile::kTypeInt);
    EXPECT_EQ(a->GetType(1), exfile::kTypeFloat);
    EXPECT_EQ(a->GetType(2), exfile::kTypeString);
    EXPECT_EQ(s.Int("T.a"), 1);
    // A node written without = still exists and reports a type of its own.
    EXPECT_EQ(s.Type("T.b"), exfile::kTypeValuelessNode);
    EXPECT_EQ(s.Int("T.b.c"), 2);
    // Dots separate the levels of a path, so a name that holds a dot must be quoted in the key.
    EXPECT_EQ(s.Type("T.b.\"d.e\""), exfile::kTypeArray);
    EXPECT_EQ(s.Int("P.x"), 1);
    EXPECT_EQ(s.Int("P.y.z"), 2);
    // The three P statements end up as one tree. The last has no @ but still joins, because the
    // earlier ones were marked.
    EXPECT_EQ(s.Int("P.w"), 3);
    EXPECT_EQ(s.String("N.名前"), "全角");
    // The unmarked statement cleared the mark: a third part is a duplicate.
    Source again("@P * x = 1\nP * y = 2\nP * z = 3");
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.Log().find("【P】定義名が重複しています"), std::string::npos) << again.Log();
}

TEST(Parser, TablesWithDefaultsKeysAndPartialRows) {
    Source s(
        "#define S = \"name\"\n"
        "T (key int id, string name, int n = 5) {\n1, S\n2, S, 7\n}\n"
        "U (int a = 9, int b) {\n, 2\n}\n"
        "V (string s, float f, int i) {\n5, 1, 2.7\n}\n"
        "@W (int a) {\n1\n}\n@W (int a) {\n2\n}\n"
        "X (int a); Y = 4\n"
        "Z (key string k, int v) {\n\"one\", 1 // a note\n\n\"two\", 2\n}\n");
    ASSERT_TRUE(s.ok) << s.Log();
    IEXTableReader* t = s.Table("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetRowCount(), 2);
    // The first row gives two of three values, so n takes its default 5; the second row overrides
    // it with 7.
    EXPECT_EQ(t->GetInt(0, 2, 0), 5);
    EXPECT_EQ(t->GetInt(1, 2, 0), 7);
    // The lookup returns the zero-based row and not the key: key 2 is in row 1.
    EXPECT_EQ(t->FindIntKeyRow(2), 1);
    IEXTableReader* u = s.Table("U");
    ASSERT_NE(u, nullptr);
    // The leading comma leaves the first column out, so a takes its default 9 and the value 2 goes
    // to b.
    EXPECT_EQ(u->GetInt(0, 0, 0), 9);
    EXPECT_EQ(u->GetInt(0, 1, 0), 2);
    IEXTableReader* v = s.Table("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(0, 0), exfile::kTypeInt);  // a number in a string column stays a number
    // Numbers do convert between int and float to fit their column: 1 becomes a float here, and
    // 2.7 in the int column is cut to 2.
    EXPECT_EQ(v->GetType(0, 1), exfile::kTypeFloat);
    EXPECT_EQ(v->GetType(0, 2), exfile::kTypeInt);
    EXPECT_EQ(v->GetInt(0, 2, 0), 2);
    IEXTableReader* w = s.Table("W");
    ASSERT_NE(w, nullptr);
    // Both parts declare the same format, so their rows are joined into one table.
    EXPECT_EQ(w->GetRowCount(), 2);
    IEXTableReader* x = s.Table("X");
    ASSERT_NE(x, nullptr);
    // A format closed by a semicolon is a valid table without rows, whereas empty braces are an
    // error, as the NoRows case shows.
    EXPECT_EQ(x->GetRowCount(), 0);
    EXPECT_EQ(s.Int("Y"), 4);
    IEXTableReader* z = s.Table("Z");
    ASSERT_NE(z, nullptr);
    // Neither the note nor the blank line between the rows makes a row.
    EXPECT_EQ(z->GetRowCount(), 2);
    EXPECT_EQ(z->FindStringKeyRow("two"), 1);
}

// A row is one line: a line comment ends at the line feed, which still ends the row, whatever the
// comment holds. A block comment spanning lines swallows their line feeds.
TEST(Parser, ALineCommentEndsItsRowsLine) {
    struct SCase {
        const char* name;
        std::string source;  // cp932 bytes
        std::string rows;
    };
    // Column b has a default, so a row with one value is complete. If a comment took its line feed
    // along, "1," and "2" would merge and show as "1,2;" instead of "1,0;2,0;".
    const std::string head = "T (int a, int b = 0) {\n";
    // Two cases hold bytes that are not proper cp932 text. In the one ending in \x82 the byte
    // opens a two-byte character, and a lexer that paired it with the next byte would lose the
    // line feed.
    const std::vector<SCase> cases = {
        {"no comment", head + "1,\n2\n}", "1,0;2,0;"},
        {"after a trailing comma", head + "1, // first row\n2\n}", "1,0;2,0;"},
        {"hash comment after a trailing comma", head + "1, ## first row\n2\n}", "1,0;2,0;"},
        {"after a value", head + "1 // first row\n2\n}", "1,0;2,0;"},
        {"after a full row", head + "1, 5 // first row\n2, 6 // second\n}", "1,5;2,6;"},
        {"CR LF", "T (int a, int b = 0) {\r\n1, // first row\r\n2\r\n}", "1,0;2,0;"},
        {"ending in a lead byte", head + "1, // \x82\n2\n}", "1,0;2,0;"},
        {"UTF-8 text", head + "1, // \xE8\xA1\x8C\xE7\x9B\xAE\xE3\x81\xAE\xE8\xAA\x9E\n2\n}", "1,0;2,0;"},
        {"a line of its own", head + "// rows\n1\n// more\n2\n}", "1,0;2,0;"},
        {"block comment over lines", head + "1, /* first\nrow */ 2\n}", "1,2;"},
    };
    for (const SCase& c : cases) {
        exfile::CDefineDataFactory factory;
        std::string log;
        exfile::CEXTextAnalyser parser(&log);
        // The bytes go in without conversion, since some of them would not survive one.
        ASSERT_TRUE(parser.AnalyseMemory(c.source.data(), c.source.size(), factory, nullptr)) << c.name << Utf8(log);
        // Success has to leave the log empty.
        EXPECT_EQ(log, "") << c.name;
        IEXTableReader* t = factory.GetTable("T");
        ASSERT_NE(t, nullptr) << c.name;
        // Each row is written as "a,b;". A cell that cannot be read shows as -1, a value no case
        // expects.
        std::string rows;
        for (int32_t r = 0; r < t->GetRowCount(); ++r)
            rows += std::to_string(t->GetInt(r, 0, -1)) + "," + std::to_string(t->GetInt(r, 1, -1)) + ";";
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(Parser, ConstantsAndDefines) {
    // Constants are replaced wherever they appear, also where a name is expected: NAME stands for
    // "Real" as a definition, as a column and as a tree node.
    Source s(
        "const int A = 1, B, C\nconst float F = 1.5\n#define N = 3\n#define N = 4\n"
        "#define NAME = \"Real\"\n#define E = (N * 2 + A)\n"
        "X = B\nY = F\nZ = N\nNAME = C\nW = E\nQ = \"const\"\n"
        "T (int NAME) {\nN\n}\nR * NAME = 1\n");
    ASSERT_TRUE(s.ok) << s.Log();
    // A constant without a value continues from the one before it: A is 1, so B is 2 and C is 3.
    EXPECT_EQ(s.Int("X"), 2);
    EXPECT_EQ(s.Type("Y"), exfile::kTypeFloat);
    EXPECT_FLOAT_EQ(s.Float("Y"), 1.5f);
    // N is defined twice and the first value, 3, stays. The second define is not an error.
    EXPECT_EQ(s.Int("Z"), 3);
    // The line "NAME = C" defines Real with the value 3.
    EXPECT_EQ(s.Int("Real"), 3);
    // E is N * 2 + A, that is 3 * 2 + 1 = 7.
    EXPECT_EQ(s.Int("W"), 7);
    EXPECT_EQ(s.String("Q"), "const");  // a string literal is never the keyword
    ASSERT_NE(s.Table("T"), nullptr);
    EXPECT_EQ(s.Table("T")->FindColumn("Real"), 0);
    EXPECT_EQ(s.Int("R.Real"), 1);
}

TEST(Parser, LongConstantListsStaySmall) {
    // E0 has no value and starts the count at 0, so E4999 is 4999. If each name were kept as an
    // unreduced "previous + 1", the values would grow along the list to millions of tokens
    // together.
    std::string text = "const int E0";
    for (int i = 1; i < 5000; ++i) text += ", E" + std::to_string(i);
    text += "\nLast = E4999\n";
    Source s(text);
    ASSERT_TRUE(s.ok) << s.Log();
    EXPECT_EQ(s.Int("Last"), 4999);
}

TEST(Parser, ConstantExpansionIsCapped) {
    std::string text = "#define D0 = (1)\n";
    // D0 is three tokens with its parentheses. Each further constant holds the previous one twice
    // plus three tokens: 9 for D1, 21 for D2, and 393213 for D16, from a source of a few short
    // lines.
    for (int i = 1; i <= 16; ++i)
        text +=
            "#define D" + std::to_string(i) + " = (D" + std::to_string(i - 1) + " + D" + std::to_string(i - 1) + ")\n";
    text += "X = D16\n";
    Source s(text);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.Log().find("定数の展開結果が大きすぎます"), std::string::npos) << s.Log();

    // Under the per-constant cap, many uses still stop at the total cap.
    std::string uses = "#define D0 = (1)\n";
    // Nine doublings give D9 3069 tokens, which is accepted as a single constant.
    for (int i = 1; i <= 9; ++i)
        uses +=
            "#define D" + std::to_string(i) + " = (D" + std::to_string(i - 1) + " + D" + std::to_string(i - 1) + ")\n";
    uses += "X = [";
    // A thousand uses come to about three million tokens, although no single constant is large.
    for (int i = 0; i < 1000; ++i) uses += "D9, ";
    uses += "]\n";
    Source many(uses);
    EXPECT_FALSE(many.ok);
    EXPECT_NE(many.Log().find("定数の展開結果が大きすぎます"), std::string::npos);
}

// Many short constants naming one long one would each hold a copy of it.
TEST(Parser, ConstantValuesTogetherAreCapped) {
    // A is 4003 tokens: two parentheses, the first 1, and two tokens for each of the 2000
    // additions.
    std::string text = "#define A = (1";
    for (int i = 0; i < 2000; ++i) text += "+1";
    text += ")\n";
    // Three hundred copies of A make about 1.2 million tokens, more than the 1048576 allowed.
    for (int i = 0; i < 300; ++i) text += "#define B" + std::to_string(i) + " = A\n";
    // X uses just one of the constants, so it is the stored values that reach the cap and not
    // their use.
    Source s(text + "X = B7\n");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.Log().find("定数の展開結果が大きすぎます【上限 1048576 トークン】"), std::string::npos) << s.Log();
}

// An expression is copied and converted whole: one far longer than any real one fails.
TEST(Parser, ExpressionsAreCapped) {
    // A sum of n terms has 2n + 1 tokens: 30000 terms give 60001, under the cap of 65536, and
    // 40000 give 80001, over it.
    auto sum = [](int terms) {
        std::string text = "X = (1";
        for (int i = 1; i < terms; ++i) text += "+1";
        return text + ")\n";
    };
    Source fits(sum(30000));
    EXPECT_TRUE(fits.ok) << fits.Log();
    EXPECT_EQ(fits.Int("X"), 30000);
    Source longer(sum(40000));
    EXPECT_FALSE(longer.ok);
    EXPECT_NE(longer.Log().find("式が長すぎます【上限 65536 トークン】"), std::string::npos)
        << longer.Log().substr(0, 300);
}

// Cells filled from column defaults are made as any other: one short line fills a wide row, and
// the load stops at the cap of objects it may make.
TEST(Parser, RowsFilledFromDefaultsStopAtTheCap) {
    // Column k has no default because a format in which every column has one is refused. With it a
    // row is 1101 cells wide.
    std::string format = "T(int k";
    for (int c = 0; c < 1100; ++c) format += ", int d" + std::to_string(c) + " = 0";
    format += ")\n{\n";
    std::string rows;
    // Each row writes only its key, yet 1000 rows need 1101000 cells, above the cap of 1048576.
    for (int r = 0; r < 1000; ++r) rows += std::to_string(r) + "\n";
    Source s(format + rows + "}\n");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.Log().find("】定義データが多すぎます【上限 1048576 個】"), std::string::npos) << s.Log().substr(0, 400);
    // The first 20 characters are exactly the ten rows "0" to "9" with their line feeds, about
    // eleven thousand cells. Keep the cut at a row end when changing the row text.
    Source fits(format + rows.substr(0, 20) + "}\n");
    EXPECT_TRUE(fits.ok) << fits.Log();
}

TEST(Parser, TreesDeeperThanTheBinaryCapFail) {
    // For depth 3 the text is "T * n1 ** n2 *** n3 = 1". Each node goes one star deeper, since a
    // jump of two levels is an error of its own.
    auto tree = [](int depth) {
        std::string text = "T";
        for (int d = 1; d <= depth; ++d)
            text += " " + std::string(static_cast<size_t>(d), '*') + " n" + std::to_string(d);
        return text + " = 1\n";
    };
    // A node n stars deep sits at level n + 2, its value at n + 3.
    Source fits(tree(formatconst::kEXMaxNesting - 3));
    // With kEXMaxNesting - 3 stars the value lands exactly on level kEXMaxNesting, the deepest one
    // allowed; the next tree is one level deeper.
    EXPECT_TRUE(fits.ok) << fits.Log();
    Source deep(tree(formatconst::kEXMaxNesting - 2));
    EXPECT_FALSE(deep.ok);
    EXPECT_NE(deep.Log().find("定義の入れ子が深すぎます"), std::string::npos);
    Source deeper(tree(formatconst::kEXMaxNesting + 50));
    EXPECT_FALSE(deeper.ok);
}

TEST(Parser, EmvoConstantsAskTheDebugFile) {
    testing_shell::SHostSettings settings;
    // Both exists as an int and as a string, which lets the test see which kind is preferred.
    settings.namedValues.ints = {{"Both", 7}, {"Key", 1}};
    settings.namedValues.strings = {{"Both", "text"}, {"Name", "名前"}};
    settings.namedValues.floats = {{"Rate", 0.25f}};
    settings.namedValues.bools = {{"Flag", true}};
    // This replaces the UTF-8 text set above. The parser works on cp932 bytes, and String converts
    // them back to UTF-8 when reading.
    settings.namedValues.strings["Name"] = common::Cp932("名前");
    testing_shell::FakeHost host(settings);
    // The host is passed as the debug file, the source that :: names are looked up in.
    Source s("A = ::Both\nB = ::Rate\nC = ::Flag\nD = ::Name\nE = -::Key", &host);
    ASSERT_TRUE(s.ok) << s.Log();
    // The int wins over the string of the same name.
    EXPECT_EQ(s.Int("A"), 7);
    EXPECT_FLOAT_EQ(s.Float("B"), 0.25f);
    // A bool constant arrives as the int 1.
    EXPECT_EQ(s.Int("C"), 1);
    EXPECT_EQ(s.String("D"), "名前");
    EXPECT_EQ(s.Int("E"), -1);
    // The definition remembers which constant its value came from, so messages can name it.
    EXPECT_EQ(s.factory.FindName("A")->GetVariableName(), "Both");

    // Parsing goes on after the first unknown constant, so one run lists both. With no debug file
    // the same syntax fails differently, as the UnresolvedEmvo case shows.
    Source missing("A = ::Nothing\nB = ::Other", &host);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.Log(),
              "\u3000   1行目: 【Nothing】Emvo定数が存在しませんでした。\n"
              "\u3000   2行目: 【Other】Emvo定数が存在しませんでした。\n");

    // A duplicate key that came from an Emvo constant names it.
    Source keys("T (key int id) {\n::Key\n1\n}", &host);
    // ::Key is 1 and clashes with the literal 1 in the second row.
    EXPECT_FALSE(keys.ok);
    EXPECT_NE(keys.Log().find("テーブルのキー値が重複しています【値：1】【Emvo変数名：Key】"), std::string::npos)
        << keys.Log();
}

// ---- Includes (files) ------------------------------------------------------------------------

class Includes : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the running test, so the tests do not share files. It is
        // removed first, or files left by an earlier run could satisfy an include that should
        // fail.
        m_dir = fs::path(TAMSEL_TEST_TMP) / "extext" / info->name();
        fs::remove_all(m_dir);
        // The subfolder must exist beforehand, because fopen creates files but no folders.
        fs::create_directories(m_dir / "sub");
    }
    void Write(const std::string& name, const std::string& utf8) {
        const std::string bytes = common::Cp932(utf8);
        // Binary mode keeps the line feeds as written on every platform.
        std::FILE* f = std::fopen((m_dir / name).string().c_str(), "wb");
        // A failed ASSERT leaves only this helper; the calling test runs on with the file missing.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Each call uses a new parser but the same log and factory, so a test that parses again clears
    // the log first.
    bool Parse(const std::string& name) {
        exfile::CEXTextAnalyser parser(&m_log);
        return parser.Analyse((m_dir / name).string(), m_factory, nullptr);
    }
    fs::path m_dir;
    std::string m_log;
    exfile::CDefineDataFactory m_factory;
};

TEST_F(Includes, SpliceFilesRelativeToTheirFolder) {
    // An include path starts at the folder of the file that names it: "two.txt" is written in
    // sub/one.txt and found in sub. The constant ONE comes from the included file and is used back
    // in main.
    Write("main.txtex", "#include \"sub/one.txt\"\nA = (ONE + 1)\n");
    Write("sub/one.txt", "#define ONE = (1)\n#include \"two.txt\"\n");
    Write("sub/two.txt", "B = 2\n");
    ASSERT_TRUE(Parse("main.txtex")) << Utf8(m_log);
    EXPECT_EQ(m_factory.GetInt("B", 0), 2);
}

// A load reads a bounded number of files: a chain of includes nests no deeper than that.
TEST_F(Includes, ALoadReadsAtMostTheCapOfFiles) {
    // One file more than the cap, linked as c0 to c1 and so on, with the definition of Z in the
    // last.
    const int files = formatconst::kEXMaxIncludeFiles + 1;
    for (int i = 0; i + 1 < files; ++i)
        Write("c" + std::to_string(i) + ".txt", "#include \"c" + std::to_string(i + 1) + ".txt\"\n");
    Write("c" + std::to_string(files - 1) + ".txt", "Z = 1\n");
    // Starting at c1 reads exactly as many files as allowed, so the start file counts too.
    // Starting at c0 adds the one that is too many.
    EXPECT_TRUE(Parse("c1.txt")) << Utf8(m_log);
    EXPECT_EQ(m_factory.GetInt("Z", 0), 1);
    m_log.clear();
    EXPECT_FALSE(Parse("c0.txt"));
    EXPECT_NE(Utf8(m_log).find("#includのファイルが多すぎます【上限 256 個】"), std::string::npos) << Utf8(m_log);
}

TEST_F(Includes, TwiceOrItselfIsRecursion) {
    // The second include of a file is reported as recursion even when the first one is finished
    // and there is no cycle. A shared file can therefore be included once per load.
    Write("twice.txt", "#include \"sub/x.txt\"\n#include \"sub/x.txt\"\n");
    Write("sub/x.txt", "X = 1\n");
    EXPECT_FALSE(Parse("twice.txt"));
    EXPECT_EQ(Utf8(m_log), "\u3000   2行目: 【sub/x.txt】#includの再帰宣言が検出されました\n");
    m_log.clear();
    // The file a load starts from counts as already included, so naming itself fails at the first
    // step.
    Write("self.txt", "#include \"self.txt\"\n");
    EXPECT_FALSE(Parse("self.txt"));
    EXPECT_EQ(Utf8(m_log), "\u3000   1行目: 【self.txt】#includの再帰宣言が検出されました\n");
    m_log.clear();
    // Only the missing file is logged; the bare #include at the end of the text adds no message.
    Write("missing.txt", "#include \"none.txt\"\n#include");
    EXPECT_FALSE(Parse("missing.txt"));
    EXPECT_EQ(Utf8(m_log), "\u3000   1行目: 【none.txt】#includに指定されたファイルが存在しません\n");
}

}  // namespace
