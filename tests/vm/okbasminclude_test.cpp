// okbasm's include and macro expansion: relative paths, line origins for diagnostics, and the
// refusals.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tools/okbasm/okbasm.h"

namespace {

using okbasm::SExpandedSource;

// The returned reader holds its own copy of the map, so it can outlive the argument. A path must
// equal a key exactly, which makes every lookup a check on how the expander joined it: asking for
// lib/a.s instead of game/lib/a.s would return false.
okbasm::FileReader Files(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::string& path, std::string& text) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        text = it->second;
        return true;
    };
}

TEST(OkbasmInclude, ExpandsNestedFilesRelativeToTheIncludingFolder) {
    const auto read = Files({
        {"game/main.s", ".main main\n.include \"lib/a.s\"   ; shared\n.global int x\n"},
        {"game/lib/a.s", "  .include \"b.s\"\n.global int a"},
        {"game/lib/b.s", ".global int b\n"},
    });
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(okbasm::ExpandIncludes("game/main.s", read, out, error)) << error;
    // Include lines leave nothing behind, so four lines remain from three files. a.s has no final
    // newline, yet the next line of main.s must still start on a line of its own.
    EXPECT_EQ(out.text, ".main main\n.global int b\n.global int a\n.global int x\n");
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[1].file, "game/lib/b.s");
    EXPECT_EQ(out.lines[1].line, 1);
    EXPECT_EQ(out.lines[2].file, "game/lib/a.s");
    EXPECT_EQ(out.lines[2].line, 2);
    EXPECT_EQ(out.lines[3].line, 3);
    // b.s stands before a.s although a.s is opened first; this matches the order in which each
    // file's first own line reaches the output.
    EXPECT_EQ(out.files, (std::vector<std::string>{"game/main.s", "game/lib/b.s", "game/lib/a.s"}));
}

TEST(OkbasmInclude, DiagnosticsPointIntoTheIncludedFile) {
    const auto read = Files({
        {"m.s", ".main main\n.include \"bad.s\"\n"},
        {"bad.s", "; fine\nNoSuchInstruction 1\n"},
    });
    SExpandedSource out;
    std::string error;
    // Expansion does not judge instructions, so the unknown name passes here and fails only in
    // Assemble.
    ASSERT_TRUE(okbasm::ExpandIncludes("m.s", read, out, error)) << error;
    std::vector<uint8_t> bytes;
    std::vector<okbasm::SDiagnostic> diagnostics;
    ASSERT_FALSE(okbasm::Assemble(out.text, bytes, diagnostics));
    const std::string text = okbasm::FormatDiagnostics(diagnostics, out);
    EXPECT_NE(text.find("bad.s:2: "), std::string::npos) << text;
}

TEST(OkbasmInclude, Refusals) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        const char* expected;  // start of the error
    };
    // An error is blamed on the line holding the directive: the blank first line puts the missing
    // file at m.s:2, and the cycle is reported in n.s, which asks for m.s again. The missing top
    // file was asked for by no line, so its error has no number.
    const Case cases[] = {
        {"missing file", {{"m.s", "\n.include \"gone.s\"\n"}}, "m.s:2: cannot read gone.s"},
        {"cycle", {{"m.s", ".include \"n.s\"\n"}, {"n.s", ".include \"m.s\"\n"}}, "n.s:1: include cycle"},
        {"no quotes", {{"m.s", ".include x.s\n"}}, "m.s:1: .include needs one quoted path"},
        {"trailing text", {{"m.s", ".include \"x.s\" y\n"}}, "m.s:1: .include needs one quoted path"},
        {"empty path", {{"m.s", ".include \"\"\n"}}, "m.s:1: .include needs one quoted path"},
        {"top file missing", {}, "m.s: cannot read m.s"},
    };
    for (const Case& c : cases) {
        SExpandedSource out;
        std::string error;
        EXPECT_FALSE(okbasm::ExpandIncludes("m.s", Files(c.files), out, error)) << c.name;
        // rfind from position 0 can match only at the start, so this is a prefix test and the rest
        // of the wording stays free.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
    }
}

TEST(OkbasmInclude, OtherDirectivesThatStartAlikeAreLeftAlone) {
    // The reader knows no file x, so taking the second line for an include would make the
    // expansion fail.
    const auto read = Files({{"m.s", ".includes\n.include\"x\"\n"}});
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(okbasm::ExpandIncludes("m.s", read, out, error)) << error;
    EXPECT_EQ(out.text, ".includes\n.include\"x\"\n");
}

TEST(OkbasmMacro, ExpandsArgumentsInPlaceOfTheUse) {
    const auto read = Files({
        {"m.s",
         ".macro Show slot, text   ; a comment\n"
         "    Push {slot}\n"
         "    NewString \"{text} {other}\"\n"
         ".endm\n"
         ".macro Twice a\n"
         "  Show {a}, \"x, y\"\n"
         "  Show {a}, z\n"
         ".endm\n"
         "Twice 7\n"
         "Pop\n"},
    });
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(okbasm::ExpandIncludes("m.s", read, out, error)) << error;
    // Twice 7 becomes Show 7, "x, y" and Show 7, z. The comma inside quotes does not split the
    // argument, and the quotes travel with it, hence the doubled quote in the first NewString.
    // {other} names no parameter and stays as written.
    EXPECT_EQ(out.text,
              "    Push 7\n    NewString \"\"x, y\" {other}\"\n    Push 7\n    NewString \"z {other}\"\nPop\n");
    ASSERT_EQ(out.lines.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.lines[i].line, 9) << i;  // the use, not the body
    EXPECT_EQ(out.lines[4].line, 10);
}

TEST(OkbasmMacro, AssemblesToTheSameBytesAsTheWrittenOutCode) {
    const std::string head = ".main main\n.function void main\n";
    const std::string written = head + "    Push 1\n    Pop\n    Push 2\n    Pop\n    Return\n";
    // The definition stands before the shared head and must add no bytes; Drop 1 and Drop 2 must
    // each become the Push and Pop written out above.
    const std::string macro =
        ".macro Drop n\n    Push {n}\n    Pop\n.endm\n" + head + "    Drop 1\n    Drop 2\n    Return\n";
    std::vector<uint8_t> expected, actual;
    std::vector<okbasm::SDiagnostic> diagnostics;
    ASSERT_TRUE(okbasm::Assemble(written, expected, diagnostics));
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(okbasm::ExpandIncludes("m.s", Files({{"m.s", macro}}), out, error)) << error;
    ASSERT_TRUE(okbasm::Assemble(out.text, actual, diagnostics)) << okbasm::FormatDiagnostics(diagnostics, out);
    EXPECT_EQ(actual, expected);
}

TEST(OkbasmMacro, Refusals) {
    struct Case {
        const char* source;
        const char* expected;  // start of the error
    };
    const Case cases[] = {
        {".endm\n", "m.s:1: .endm without .macro"},
        {"\n.macro A\nPop\n", "m.s:2: macro A has no .endm"},
        {".macro A\n.endm\n.macro A\n.endm\n", "m.s:3: macro A defined twice"},
        {".macro Push\n.endm\n", "m.s:1: macro Push would hide an instruction"},
        {".macro\n.endm\n", "m.s:1: .macro needs a name"},
        {".macro A x, x\n.endm\n", "m.s:1: macro A: bad parameter 'x'"},
        {".macro A x,\n.endm\n", "m.s:1: macro A: empty parameter"},
        {".macro A\n.macro B\n", "m.s:2: .macro inside the body of macro A"},
        {".macro A x\nPush {x}\n.endm\nA 1, 2\n", "m.s:4: macro A takes 1 arguments, given 2"},
        {".macro A x\nPush {x}\n.endm\nA\n", "m.s:4: macro A takes 1 arguments, given 0"},
        {".macro A\nB\n.endm\n.macro B\nA\n.endm\nA\n", "m.s:7: macros nested too deeply"},
        {".macro A\n.endm x\n", "m.s:2: .endm takes nothing"},
        {".macro A\nPop\nPop\nPop\nPop\nPop\nPop\nPop\nPop\n.endm\n.macro B\nA\nA\nA\nA\nA\nA\nA\nA\n.endm\n"
         ".macro C\nB\nB\nB\nB\nB\nB\nB\nB\n.endm\n.macro D\nC\nC\nC\nC\nC\nC\nC\nC\n.endm\n"
         ".macro E\nD\nD\nD\nD\nD\nD\nD\nD\n.endm\n.macro F\nE\nE\nE\nE\nE\nE\nE\nE\n.endm\n"
         ".macro G\nF\nF\nF\nF\nF\nF\nF\nF\n.endm\nG\n",
         "m.s:71: the expanded source is too large"},
    };
    for (const Case& c : cases) {
        SExpandedSource out;
        std::string error;
        EXPECT_FALSE(okbasm::ExpandIncludes("m.s", Files({{"m.s", c.source}}), out, error)) << c.source;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.source << " gave: " << error;
    }
}

}  // namespace
