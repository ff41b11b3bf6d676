/*
 * Checks the path of a script text through the packer: it is compiled into named entries, the
 * names are checked against each other, the entries are written to an archive, and one is read
 * back and dumped as text. Failures come back as false with a message, and the exact wording and
 * position of the compile errors are part of what is tested.
 */
#include "tools/sfpack/sfpack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/support/tempdir.h"

namespace {

class SfPack : public testsupport::TempDirTest {
protected:
    SfPack() : TempDirTest("sfpack") {}
};

TEST_F(SfPack, RefusesWhatTheRunnerCouldNotRead) {
    // Positions point at the start of the construct, not at the place where something is missing:
    // the call F() without its semicolon is reported at 2:3, where F stands. A duplicate function
    // gets no position.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"void A {\n  F()\n}", "s.txt:2:3: 関数呼び出しの末尾にセミコロンが存在しませんでした。"},
        {"void A {}\njunk void B {}", "s.txt:2:1: expected \"void\" and a function, found \"junk\""},
        {"void A {}\nvoid B", "s.txt:2:6: the function \"B\" has no body"},
        {"void A {} void A {}", "s.txt: the function \"A\" is defined twice"},
        {"void A {}\n  void", "s.txt:2:3: \"void\" without a function"},
    };
    for (const auto& c : cases) {
        std::vector<zpkpack::SEntry> entries;
        std::string error;
        // The compiler takes cp932 text, while the literals here are UTF-8.
        EXPECT_FALSE(sfpack::CompileText(common::Cp932(c.text), "s.txt", entries, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // Names the archive's lookup would not tell apart (case, an extension).
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    // Compiling accepts both names because they differ in case; only the separate name check
    // refuses them.
    ASSERT_TRUE(sfpack::CompileText("void Scene {} void SCENE {}", "s.txt", entries, error)) << error;
    EXPECT_FALSE(sfpack::CheckNames(entries, error));
    EXPECT_EQ(error, "the functions \"Scene\" and \"SCENE\" would share one archive entry");
}

TEST_F(SfPack, FilesAreUtf8AndEntriesReadBack) {
    Touch("a.txt", "\xEF\xBB\xBFvoid 場面 [\"k\", \"値\"] { '台詞' F(1); }\n");
    Touch("bad.txt", "void A { '\xF0\x9F\x98\x80' }\n");  // outside cp932
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    ASSERT_TRUE(sfpack::CompileFile(N("a.txt").string(), entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    // The byte order mark is skipped and the name is stored in cp932, though the file was UTF-8.
    EXPECT_EQ(entries[0].name, common::Cp932("場面"));
    EXPECT_FALSE(sfpack::CompileFile(N("bad.txt").string(), entries, error));
    EXPECT_FALSE(sfpack::CompileFile(N("missing.txt").string(), entries, error));

    // A hand-made entry that the archive stores and returns without complaint, so that only the
    // dump can fail on it.
    entries.push_back({"broken", {'S', 'F', ' ', ' ', 2, 0, 0, 0}});
    const std::string archive = N("codeSF.zpk").string();
    ASSERT_TRUE(zpkpack::WriteArchive(archive, entries, zpkpack::SOptions(), &error)) << error;
    std::vector<uint8_t> entry;
    // The name is asked for in UTF-8 and still finds the cp932 entry.
    ASSERT_TRUE(sfpack::ReadArchiveEntry(archive, "場面", entry, error)) << error;
    std::string dump;
    ASSERT_TRUE(sfpack::DumpCompiled(entry, dump));
    EXPECT_EQ(dump, "2\t0\t0\t'台詞'\n1\t0\t0\tF(1);\nattribute\tk\t値\n");
    ASSERT_TRUE(sfpack::ReadArchiveEntry(archive, "broken", entry, error)) << error;
    EXPECT_FALSE(sfpack::DumpCompiled(entry, dump));
    EXPECT_FALSE(sfpack::ReadArchiveEntry(archive, "none", entry, error));
    EXPECT_FALSE(sfpack::ReadArchiveEntry(N("a.txt").string(), "場面", entry, error));
}

}  // namespace
