/*
 * Runs the layer checker over a small source tree and over hand-written tables and link lists. The
 * fixture parses one table, then writes a tree that obeys it, so a test adds just the files that
 * break a rule and reads the problems reported. Include and OS-call checks read the folder on
 * disk, while the link check takes its text directly. The parser's refusals are tested apart,
 * without the tree. Problem texts are compared whole or in part, so the wording and order of the
 * checker's messages count here.
 */
#include "tools/layercheck/layercheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// A tiny tree: low < mid < top, with mid/api/ a contract target below mid that low may not see.
const char kTable[] = R"(# layers
text before the table
<!-- layers -->
| target | folders | links | OS |
|---|---|---|---|
| `low` | `low/` | — | os |
| `api` | `mid/api/` | `low` | |
| `mid` | `mid/` | `api` | |
| `top` | `top/` | `mid` | |

after the table
)";

class LayerCheck : public testsupport::TempDirTest {
protected:
    LayerCheck() : TempDirTest("layercheck") {}

    void SetUp() override {
        std::vector<std::string> errors;
        // The table comes first because every check takes `m_table`. The message looks at
        // `errors[0]` after testing for an empty list, since a failed parse might report nothing.
        ASSERT_TRUE(layercheck::ParseTable(kTable, m_table, errors)) << (errors.empty() ? "" : errors[0]);
        Write("low/low.h", "#pragma once\n");
        // The printf here is an OS call that must pass, because the row of `low` carries the os
        // mark.
        Write("low/low.cpp", "#include \"low/low.h\"\n#include <cstdio>\nvoid f() { std::printf(\"x\"); }\n");
        Write("mid/api/contract.h", "#include \"low/low.h\"\n");
        // `local.inc` is named without a folder and has to be accepted as a file beside its
        // includer; the next line writes it.
        Write("mid/engine.cpp", "#include \"mid/api/contract.h\"\n#include \"low/low.h\"\n#include \"local.inc\"\n");
        Write("mid/local.inc", "// beside its includer\n");
        // `mid/engine.h` is never written, yet the include must pass: the folder in the path is
        // enough to find its target.
        Write("top/top.cpp", "#include \"mid/engine.h\"\n#include <vector>\n");
    }

    void Write(const std::string& path, const std::string& text) { Touch(path, text); }
    std::string Root() const { return root_.string(); }

    // Reads the tree anew on each call, so files a test has written or removed since SetUp count.
    std::vector<std::string> Includes() { return layercheck::CheckIncludes(Root(), m_table); }

    layercheck::STable m_table;
};

TEST_F(LayerCheck, ATreeThatFollowsTheTablePasses) {
    EXPECT_TRUE(Includes().empty());
    EXPECT_TRUE(layercheck::CheckOsCalls(Root(), m_table).empty()) << "low/ may call the OS";
}

TEST_F(LayerCheck, UpwardSidewaysAndOutsideIncludesFail) {
    struct Case {
        const char* file;
        const char* text;
        const char* expect;  // part of the one violation
    };
    const Case cases[] = {
        {"low/up.cpp", "#include \"mid/engine.h\"\n", "low/up.cpp:1: includes \"mid/engine.h\" of target mid"},
        {"mid/api/up.h", "\n#include \"mid/engine.h\"\n", "mid/api/up.h:2: includes \"mid/engine.h\" of target mid"},
        {"low/tool.cpp", "#include \"tools/okbasm/text.h\"\n", "outside the layers (tools/)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        const std::vector<std::string> problems = Includes();
        // Must be an ASSERT: the next line reads `problems[0]`.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.expect), std::string::npos) << problems[0];
        // Without this the next case would find two violations instead of one.
        fs::remove(fs::path(Root()) / c.file);
    }
}

TEST_F(LayerCheck, OsCallsOutsideOsRowsFailButCommentsMayNameThem) {
    Write("mid/io.cpp", "// no std::filesystem:: here\nvoid g() { auto* f = fopen(\"x\", \"r\"); }\n");
    Write("top/sleep.cpp", "void h() { std::this_thread::sleep_for(x); }\n");
    const std::vector<std::string> problems = layercheck::CheckOsCalls(Root(), m_table);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("mid/io.cpp:2"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("top/sleep.cpp:1"), std::string::npos) << problems[1];
}

TEST_F(LayerCheck, LinksMustEqualTheRows) {
    // Each line is a built target followed by its links, parted by a space or a semicolon. Links
    // without the `tamsel_` prefix, such as Threads::Threads and PNG::PNG, are not in the table
    // and must raise no problem.
    const std::string good =
        "tamsel_low Threads::Threads\ntamsel_api tamsel_low\ntamsel_mid tamsel_api\ntamsel_top tamsel_mid;PNG::PNG\n";
    EXPECT_TRUE(layercheck::CheckLinks(good, m_table).empty());
    // An extra upward link, a missing one, and a target the table does not know.
    const std::string bad =
        "tamsel_low tamsel_top\ntamsel_api tamsel_low\ntamsel_mid\ntamsel_top tamsel_mid\ntamsel_x\n";
    const std::vector<std::string> problems = layercheck::CheckLinks(bad, m_table);
    // `tamsel_top` now lacks PNG::PNG and still passes, so three problems remain, in the order of
    // the lines.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "tamsel_low links tamsel_top, not in its row");
    EXPECT_EQ(problems[1], "tamsel_mid does not link tamsel_api");
    EXPECT_EQ(problems[2], "tamsel_x: built but not in the table");
}

TEST(LayerTable, BrokenTablesAreRefused) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // Every text breaks one rule, and the first error must name it. In the second, `a` links `b`
    // and `b` links `a`, so neither can be the lower one.
    const Case cases[] = {
        {"no marker\n| `a` | `a/` | — |\n", "no \"<!-- layers -->\" table"},
        {"<!-- layers -->\n| `a` | `a/` | `b` |\n| `b` | `b/` | `a` |\n", "cycle: a -> b"},
        {"<!-- layers -->\n| `a` | `a/` | `zz` |\n", "a links an unknown target: zz"},
        {"<!-- layers -->\n| `a` | `a/` | — |\n| `a` | `b/` | — |\n", "target listed twice: a"},
        {"<!-- layers -->\n| `a` | `a` | — |\n", "folder without '/'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        layercheck::STable table;
        std::vector<std::string> errors;
        EXPECT_FALSE(layercheck::ParseTable(c.text, table, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
    }
}

}  // namespace
