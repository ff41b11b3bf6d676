// okbasm's include expansion: relative paths, line origins for diagnostics, and the refusals.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tools/okbasm/okbasm.h"

namespace {

using okbasm::SExpandedSource;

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
    EXPECT_EQ(out.text, ".main main\n.global int b\n.global int a\n.global int x\n");
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[1].file, "game/lib/b.s");
    EXPECT_EQ(out.lines[1].line, 1);
    EXPECT_EQ(out.lines[2].file, "game/lib/a.s");
    EXPECT_EQ(out.lines[2].line, 2);
    EXPECT_EQ(out.lines[3].line, 3);
    EXPECT_EQ(out.files, (std::vector<std::string>{"game/main.s", "game/lib/b.s", "game/lib/a.s"}));
}

TEST(OkbasmInclude, DiagnosticsPointIntoTheIncludedFile) {
    const auto read = Files({
        {"m.s", ".main main\n.include \"bad.s\"\n"},
        {"bad.s", "; fine\nNoSuchInstruction 1\n"},
    });
    SExpandedSource out;
    std::string error;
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
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
    }
}

TEST(OkbasmInclude, OtherDirectivesThatStartAlikeAreLeftAlone) {
    const auto read = Files({{"m.s", ".includes\n.include\"x\"\n"}});
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(okbasm::ExpandIncludes("m.s", read, out, error)) << error;
    EXPECT_EQ(out.text, ".includes\n.include\"x\"\n");
}

}  // namespace
