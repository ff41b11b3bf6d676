// exbin's text mode refuses EX text saved as UTF-8, naming the line, and writes cp932 text.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/support/buildpaths.h"
#include "tools/exbin/fromtext.h"

namespace {

namespace fs = std::filesystem;

// The main EX text of the game-folder guide: UTF-8 would make a save prefix the runner never finds.
TEST(ExbinText, Utf8TextIsRefusedWithItsLineAndCp932TextLoads) {
    const fs::path dir = fs::path(TAMSEL_TEST_TMP) / "exbintext";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string prefixLine = "Ｅ＿セーブファイル名＿接頭語 = \"first_\"\n";
    const struct {
        const char* what;
        std::string text;
        std::string error;  // empty: loads
    } cases[] = {
        {"UTF-8 name", "## codeEX.txtex\n" + prefixLine,
         "line 2 is UTF-8 text: save the file as cp932 (Shift-JIS), or convert it with exbin -c"},
        {"UTF-8 value only", "## note\n\nTitle = \"星空\"\n",
         "line 3 is UTF-8 text: save the file as cp932 (Shift-JIS), or convert it with exbin -c"},
        {"cp932", common::Cp932("## codeEX.txtex\n" + prefixLine), ""},
        // cp932 bytes that also form UTF-8 (E5A3 8DE7 82AD) are still cp932.
        {"cp932 that reads as UTF-8", common::Cp932("Title = \"螢咲く\"\n"), ""},
        {"ASCII", "A = 1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "codeEX.txtex";
        std::ofstream(file, std::ios::binary) << c.text;
        std::vector<exbin::SEntry> entries;
        std::string error;
        EXPECT_EQ(exbin::EntriesFromTextFile(file.string(), entries, error), c.error.empty()) << error;
        EXPECT_EQ(error, c.error);
    }
    std::vector<exbin::SEntry> entries;
    std::string error;
    std::ofstream(dir / "codeEX.txtex", std::ios::binary) << common::Cp932(prefixLine);
    ASSERT_TRUE(exbin::EntriesFromTextFile((dir / "codeEX.txtex").string(), entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, common::Cp932("Ｅ＿セーブファイル名＿接頭語"));
    EXPECT_EQ(entries[0].value.s, "first_");
}

}  // namespace
