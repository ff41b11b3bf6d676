#include "adv/advengine/linesyntax.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/adv/advfakes.h"

namespace {

using namespace advengine;
using advtest::Build;
using advtest::Utf8;

TEST(AdvLines, AFunctionWalksLineByLine) {
    CFunctionSyntax f;
    ASSERT_EQ(Build(f, "void A() [\"k\", \"v\"] {\n 'Hello.' F(30);\n  if(C(\"x\")==1){ 'a' } }"), "");
    // The function's own braces make no lines; only those of the if block do. Lines and columns
    // count from 1: on the first body line the quote is in column 2, the message takes eight
    // characters and a space follows, so F is in column 11. The display text is put together anew,
    // not copied, so the if gains spaces and its string argument loses its quotes.
    const struct {
        int32_t kind;
        const char* text;
        int32_t line, column;
    } expected[] = {
        {2, "'Hello.'", 2, 2}, {1, "F(30);", 2, 11}, {3, "if (C(x) == 1)", 3, 3},
        {4, "{", 3, 16},       {2, "'a'", 3, 18},    {5, "}", 3, 22},
    };
    // Fatal, because the loop and the checks after it rely on all six lines being there.
    ASSERT_EQ(f.GetLineCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(f.GetLineKind(i), e.kind) << i;
        EXPECT_EQ(f.GetLineText(i), e.text) << i;
        EXPECT_EQ(f.GetLineNumber(i), e.line) << i;
        EXPECT_EQ(f.GetLineColumn(i), e.column) << i;
    }
    EXPECT_EQ(f.GetAttribute("k"), "v");
    EXPECT_EQ(f.GetMessageText(0), "Hello.");
    EXPECT_EQ(f.GetCallFunctionName(1), "F");
    EXPECT_EQ(f.GetIFFunctionName(2), "C");
    EXPECT_EQ(f.GetIFArgument(2), "x");
    // GetIFValue gives the number that the function's result is compared with.
    EXPECT_EQ(GetIFValue(f.GetLine(2)), 1);
    EXPECT_TRUE(GetIFLowerCase(f.GetLine(2)));
    // Queries of another kind, or outside the lines, give the defaults.
    EXPECT_EQ(f.GetMessageText(1), "");
    EXPECT_EQ(f.GetCallFunctionName(0), "");
    EXPECT_EQ(f.GetIFArgument(0), "");
    EXPECT_EQ(GetIFValue(f.GetLine(1)), 0);
    // One index before the first line and one past the last. Both give kind 0 and the position 1,
    // 1, so a place of 1, 1 doesn't prove that a line exists.
    for (int32_t i : {-1, 6}) {
        EXPECT_EQ(f.GetLineKind(i), 0);
        EXPECT_EQ(f.GetLineText(i), "");
        EXPECT_EQ(f.GetLineNumber(i), 1);
        EXPECT_EQ(f.GetLineColumn(i), 1);
        EXPECT_EQ(GetArgCount(f.GetLine(i)), 0);
    }
}

TEST(AdvLines, CallsAndTheirArguments) {
    // An empty argument keeps its place as kValueNone, so "f(,);" has two arguments, while "f();"
    // and "f;" have none. The last case shows that `void` can be called like any other name inside
    // a body.
    const struct {
        const char* body;
        const char* display;
        std::vector<int32_t> types;
    } cases[] = {
        {"f(,1);", "f(, 1);", {kValueNone, kValueInt}},
        {"f(1,);", "f(1, );", {kValueInt, kValueNone}},
        {"f(,);", "f(, );", {kValueNone, kValueNone}},
        {"f;", "f();", {}},
        {"f();", "f();", {}},
        {"f(\"s\", x, true, 2.5);", "f(s, x, true, 2.5);", {kValueString, kValueVariable, kValueBool, kValueFloat}},
        {"void(false);", "void(false);", {kValueBool}},
    };
    for (const auto& c : cases) {
        CFunctionSyntax f;
        ASSERT_EQ(Build(f, std::string("void A { ") + c.body + " }"), "") << c.body;
        ASSERT_EQ(f.GetLineCount(), 1) << c.body;
        EXPECT_EQ(f.GetLineText(0), c.display) << c.body;
        std::vector<int32_t> types;
        // The stored type comes from the way the argument is written, so this needs neither a
        // debug file nor globals.
        for (int32_t j = 0; j < GetArgCount(f.GetLine(0)); ++j)
            types.push_back(GetArgument(f.GetLine(0), j)->GetStoredType());
        EXPECT_EQ(types, c.types) << c.body;
    }
}

TEST(AdvLines, OtherForms) {
    CFunctionSyntax f;
    // Two messages may follow each other without a separator, braces may stand without an if, and
    // two "=" apart from each other still count as "==".
    ASSERT_EQ(Build(f, "void A { 'a' 'b' {} IF(F(\"x\") = = 2) }"), "");
    ASSERT_EQ(f.GetLineCount(), 5);
    EXPECT_EQ(f.GetLineKind(0), kLineMessage);
    EXPECT_EQ(f.GetLineKind(1), kLineMessage);
    EXPECT_EQ(f.GetLineKind(2), kLineOpenBrace);
    EXPECT_EQ(f.GetLineKind(3), kLineCloseBrace);
    // The display text keeps the upper case of IF but closes up the gap in "= =".
    EXPECT_EQ(f.GetLineText(4), "IF (F(x) == 2)");
    EXPECT_FALSE(GetIFLowerCase(f.GetLine(4)));
    EXPECT_EQ(f.GetIFArgument(4), "x");
    EXPECT_EQ(GetIFValue(f.GetLine(4)), 2);
}

TEST(AdvLines, SyntaxErrorsNameTheFailingLine) {
    const std::string unsupported =
        "非対応の書式です。対応している書式は「メッセージ【'～～'】／ブロック【{}】／if【if(関数()){}】／関数呼び出し【関数();】」です。";
    const std::string badValue =
        "値に使える書式は「数値／実数値／変数名／文字列／true／false」です。「数値／実数値／変数名」の先頭にマイナスが使用できます。";
    const struct {
        const char* body;
        std::string message;
        int32_t column;  // of the error token, on line 2
        const char* token;
    } cases[] = {
        {"'a';", unsupported, 6, ";"},
        {"x; Func()", "関数呼び出しの末尾にセミコロンが存在しませんでした。", 6, "Func"},
        {"Func(1 2);", "関数呼び出しの引数の後がカンマでも)でもありませんでした。", 3, "Func"},
        {"Func(;);", badValue, 3, "Func"},
        {"Func 1;", "関数名の後に(が存在しませんでした。", 3, "Func"},
        {"if (F(1)==1)", "if条件の関数の後に)が存在しませんでした。", 3, "if"},
        {"if(F()==1.5)", "if条件は関数の戻り値と数値の比較のみ有効です。", 3, "if"},
        {"if(F()==-1)", "if条件は関数の戻り値と数値の比較のみ有効です。", 3, "if"},
        {"if(F()>1)", "if条件は==のみ有効です。", 3, "if"},
        {"if(F()!=1)", "if条件は==のみ有効です。", 3, "if"},
        {"IF;", "ifの後に(が存在しませんでした。", 3, "IF"},
        {"if(1)", "if条件に関数名が存在しませんでした。", 3, "if"},
        {"if(F)", "if条件の関数の後に(が存在しませんでした。", 3, "if"},
        {"if(F()==1", "if条件の後に)が存在しませんでした。", 3, "if"},
        {"'a' / 'b'", "関数名の後に(が存在しませんでした。", 7, "/"},
        {"- 1;", unsupported, 3, "-"},
    };
    for (const auto& c : cases) {
        CFunctionSyntax f;
        CToken token;
        EXPECT_EQ(Build(f, std::string("void A {\n  ") + c.body + "\n}", &token), c.message) << c.body;
        EXPECT_EQ(token.GetLine(), 2) << c.body;
        EXPECT_EQ(token.GetColumn(), c.column) << c.body;
        EXPECT_EQ(token.GetText(), c.token) << c.body;
        // An error drops the lines before it as well: in the first case the message 'a' was
        // correct, and still no line is left.
        EXPECT_EQ(f.GetLineCount(), 0) << c.body;
        // Built once per load: the second build succeeds with no lines.
        std::string message;
        EXPECT_TRUE(f.BuildLines(token, message)) << c.body;
        EXPECT_EQ(f.GetLineCount(), 0) << c.body;
    }
}

TEST(AdvValues, LiteralsReadAsTheirColumnSays) {
    CFunctionSyntax f;
    ASSERT_EQ(
        Build(
            f,
            "void A { Func(-x, -1.5, -true, \"s\", 3); G(2.9, -2.9, false, 0.0, 99999999999, -99999999999.0, -2147483648); }"),
        "");
    ILineSyntax* call = f.GetLine(0);
    const CCharMap& map = f.GetCharMap();
    // A minus sign doesn't change the stored type: -x remains a variable and -true a bool. The
    // sign is kept apart and is told by IsNegative.
    const int32_t types[] = {kValueVariable, kValueFloat, kValueBool, kValueString, kValueInt};
    const bool negative[] = {true, true, true, false, false};
    for (int32_t j = 0; j < 5; ++j) {
        EXPECT_EQ(GetArgument(call, j)->GetStoredType(), types[j]) << j;
        EXPECT_EQ(GetArgument(call, j)->IsNegative(), negative[j]) << j;
    }
    // The stored type of -x is kValueVariable, but GetArgType looks the variable up. With both
    // sources null there is nothing to find.
    EXPECT_EQ(GetArgType(call, 0, map, nullptr, nullptr), kValueNone) << "a variable found nowhere";
    EXPECT_EQ(GetArgType(call, 1, map, nullptr, nullptr), kValueFloat);
    // The call has arguments 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(GetArgType(call, 5, map, nullptr, nullptr), 0);
    EXPECT_EQ(GetArgType(call, -1, map, nullptr, nullptr), 0);

    int32_t i = 0;
    float x = 0;
    bool b = false;
    std::string s;
    EXPECT_TRUE(GetArgument(call, 2)->GetInt(i, map, nullptr, nullptr));
    // True counts as 1, and the sign is then applied.
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(GetArgument(call, 1)->GetFloat(x, map, nullptr, nullptr));
    EXPECT_EQ(x, -1.5f);
    EXPECT_TRUE(GetArgument(call, 1)->GetBool(b, map, nullptr, nullptr));
    // Any number other than zero is true, whatever its sign.
    EXPECT_TRUE(b);
    EXPECT_TRUE(GetArgument(call, 2)->GetBool(b, map, nullptr, nullptr));
    EXPECT_TRUE(b) << "no sign on bools";
    EXPECT_TRUE(GetArgument(call, 3)->GetString(s, map, nullptr, nullptr));
    EXPECT_EQ(s, "s");
    EXPECT_TRUE(GetArgument(call, 4)->GetFloat(x, map, nullptr, nullptr));
    // An int literal may be read as a float, while a bool may not.
    EXPECT_EQ(x, 3.0f);
    EXPECT_FALSE(GetArgument(call, 2)->GetFloat(x, map, nullptr, nullptr)) << "a bool is no float";
    EXPECT_FALSE(GetArgument(call, 4)->GetString(s, map, nullptr, nullptr)) << "a number is no string";
    EXPECT_FALSE(GetArgument(call, 3)->GetInt(i, map, nullptr, nullptr)) << "a string is no int";
    EXPECT_FALSE(GetArgument(call, 0)->GetInt(i, map, nullptr, nullptr)) << "a variable found nowhere";
    // The text shows the sign and needs no source for the variable's value.
    EXPECT_EQ(GetArgument(call, 0)->GetText(map), "-x");

    ILineSyntax* g = f.GetLine(1);
    EXPECT_TRUE(GetArgument(g, 0)->GetInt(i, map, nullptr, nullptr));
    // The fraction is cut off toward zero: 2.9 gives 2, and -2.9 below gives -2, where rounding
    // down would give -3.
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(GetArgument(g, 1)->GetInt(i, map, nullptr, nullptr));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(GetArgument(g, 2)->GetInt(i, map, nullptr, nullptr));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(GetArgument(g, 3)->GetBool(b, map, nullptr, nullptr));
    EXPECT_FALSE(b);
    // Beyond the int range: held at its ends, never undefined.
    EXPECT_TRUE(GetArgument(g, 4)->GetInt(i, map, nullptr, nullptr));
    EXPECT_EQ(i, 2147483647);
    EXPECT_TRUE(GetArgument(g, 5)->GetInt(i, map, nullptr, nullptr));
    // Written as a subtraction because 2147483648 doesn't fit in an int, so the constant with a
    // minus before it would have a wider type.
    EXPECT_EQ(i, -2147483647 - 1);
    // The sign comes before the hold: the smallest int reads as itself.
    EXPECT_TRUE(GetArgument(g, 6)->GetInt(i, map, nullptr, nullptr));
    // Held first, 2147483648 would become 2147483647, and the sign would then give -2147483647,
    // one too high.
    EXPECT_EQ(i, -2147483647 - 1);
}

TEST(AdvValues, VariablesComeFromTheDebugFileFirst) {
    CFunctionSyntax f;
    ASSERT_EQ(Build(f, "void A { F(both, onlyGlobal, -flag, -ratio, name, nowhere, list); }"), "");
    ILineSyntax* call = f.GetLine(0);
    const CCharMap& map = f.GetCharMap();
    advtest::CFakeDebugFile debug;
    advtest::CFakeLookup globals;
    debug.ints["both"] = 7;
    // The same name has a different value in each source, so the result shows which one was read.
    globals.ints["both"] = 8;
    globals.strings["onlyGlobal"] = "g";
    debug.bools["flag"] = true;
    globals.floats["ratio"] = 2.75f;
    debug.strings["name"] = "d";
    // A global that exists but has none of the four value types.
    globals.others["list"] = 1;

    int32_t i = 0;
    float x = 0;
    bool b = false;
    std::string s;
    EXPECT_EQ(GetArgType(call, 0, map, &debug, &globals), kValueInt);
    EXPECT_TRUE(GetArgument(call, 0)->GetInt(i, map, &debug, &globals));
    EXPECT_EQ(i, 7) << "the debug file's value";
    EXPECT_TRUE(GetArgument(call, 0)->GetInt(i, map, nullptr, &globals));
    EXPECT_EQ(i, 8) << "without a debug file, the global's";
    EXPECT_TRUE(GetArgument(call, 0)->GetFloat(x, map, &debug, &globals));
    // An int variable converts to float, as an int literal does.
    EXPECT_EQ(x, 7.0f);

    EXPECT_EQ(GetArgType(call, 1, map, &debug, &globals), kValueString);
    EXPECT_TRUE(GetArgument(call, 1)->GetString(s, map, &debug, &globals));
    EXPECT_EQ(s, "g");
    // A string variable is no int, and the failure doesn't depend on which source holds it.
    EXPECT_FALSE(GetArgument(call, 1)->GetInt(i, map, &debug, &globals));

    EXPECT_EQ(GetArgType(call, 2, map, &debug, &globals), kValueBool);
    EXPECT_TRUE(GetArgument(call, 2)->GetInt(i, map, &debug, &globals));
    // The variable is true, so it counts as 1 and the minus makes it -1.
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(GetArgument(call, 2)->GetBool(b, map, &debug, &globals));
    // The sign has no effect when a bool is read as a bool: -flag is still true.
    EXPECT_TRUE(b);
    // A bool is no float when it comes from a variable either.
    EXPECT_FALSE(GetArgument(call, 2)->GetFloat(x, map, &debug, &globals));

    EXPECT_TRUE(GetArgument(call, 3)->GetInt(i, map, &debug, &globals));
    // The global is 2.75, so the value is -2.75 before the fraction is dropped.
    EXPECT_EQ(i, -2) << "negated, then truncated toward zero";
    EXPECT_TRUE(GetArgument(call, 3)->GetBool(b, map, &debug, &globals));
    EXPECT_TRUE(b);

    EXPECT_EQ(GetArgType(call, 4, map, &debug, &globals), kValueString);
    EXPECT_TRUE(GetArgument(call, 4)->GetString(s, map, &debug, &globals));
    EXPECT_EQ(s, "d");
    // The name is a constant of the debug file only, so without that file it is found nowhere.
    EXPECT_FALSE(GetArgument(call, 4)->GetString(s, map, nullptr, &globals));

    // Argument 5 is in neither source. Argument 6 is a known global, but its type is not one a
    // value can have, so the two must look the same to the caller.
    for (int32_t j : {5, 6}) {
        EXPECT_EQ(GetArgType(call, j, map, &debug, &globals), kValueNone) << j;
        EXPECT_FALSE(GetArgument(call, j)->GetInt(i, map, &debug, &globals)) << j;
        EXPECT_FALSE(GetArgument(call, j)->GetString(s, map, &debug, &globals)) << j;
    }
}

}  // namespace
