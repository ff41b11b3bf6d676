/*
 * Packs small folders, lists and in-memory entries into archives, then reads them back through the
 * runner's own reader, so writer and reader are checked against each other. The fixture points the
 * process-wide game folder at a "game" directory inside the temporary one. Archives are written
 * there by full path and opened by bare name, so the folder has to be set before any Open. Round
 * trips run once for each of the format versions 2 and 3.
 */
#include "tools/zpkpack/zpkpack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfile.h"
#include "foundation/shellapi/processwide.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

class ZpkPackTest : public testsupport::TempDirTest {
protected:
    // saved_ takes the old game folder in the initializer list, before the body replaces it; the
    // destructor puts it back so that later tests in the process don't inherit this one's folder.
    ZpkPackTest() : TempDirTest("zpkpack"), saved_(mainsystem::GameFolder()) {
        mainsystem::SetGameFolder(N("game").string());
        std::filesystem::create_directories(N("game"));
    }
    ~ZpkPackTest() override { mainsystem::SetGameFolder(saved_); }

    // A failed load becomes "<null>", which keeps it distinct from an entry that exists but is
    // empty and gives "".
    static std::string Load(zpkfactory::CZPKFile& z, const char* name) {
        common::CInterfacePtr<IMemory> m(z.Load(name));
        if (m.IsNull()) return "<null>";
        return std::string(reinterpret_cast<const char*>(m->GetData()), static_cast<size_t>(m->GetSize()));
    }

private:
    std::string saved_;
};

TEST_F(ZpkPackTest, FolderBecomesAnArchiveWithCp932BackslashNames) {
    Touch("in/bg/Title.png", "title");
    Touch("in/表示/a.txt", "sjis");  // UTF-8 on disk, cp932 in the archive
    Touch("in/top.bin", "");
    for (int version : {2, 3}) {
        std::vector<zpkpack::SEntry> entries;
        ASSERT_TRUE(zpkpack::CollectFolder(N("in").string(), entries));
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "bg\\Title.png");
        EXPECT_EQ(entries[1].name, "top.bin");
        // In cp932 the first character is 0x95 0x5C, and its second byte equals the backslash
        // code. Code that splits or folds names byte by byte would break here.
        EXPECT_EQ(entries[2].name, "\x95\x5C\x8E\xA6\\a.txt");
        zpkpack::SOptions options;
        options.version = version;
        ASSERT_TRUE(zpkpack::WriteArchive(N("game/out.zpk").string(), entries, options));

        common::CInterfacePtr<zpkfactory::CZPKFile> z(new zpkfactory::CZPKFile());
        ASSERT_TRUE(z->Open("out.zpk"));
        // The lookup differs from the stored bg\Title.png in case, in separator and by its missing
        // extension, and must still find it.
        EXPECT_EQ(Load(*z.Get(), "BG/title"), "title");
        EXPECT_EQ(Load(*z.Get(), "\x95\x5C\x8E\xA6/A"), "sjis");
        EXPECT_EQ(Load(*z.Get(), "top"), "");
    }
}

TEST_F(ZpkPackTest, ListFileNamesEntriesAndReportsBadLines) {
    Touch("list/data/one.bin", "1");
    Touch("list/two.bin", "2");
    // Covers a comment, a blank line, both line endings, a name and path split by a tab, and a
    // line whose one field serves as both. Paths are relative to the list's own folder.
    Touch("list/files.txt", "# comment\r\n\r\ncg\\first.png\tdata/one.bin\r\ntwo.bin\n");
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    ASSERT_TRUE(zpkpack::CollectList(N("list/files.txt").string(), entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "cg\\first.png");
    EXPECT_EQ(entries[0].data, std::vector<uint8_t>{'1'});
    EXPECT_EQ(entries[1].name, "two.bin");

    Touch("list/bad.txt", "x\tmissing.bin\n");
    EXPECT_FALSE(zpkpack::CollectList(N("list/bad.txt").string(), entries, &error));
    EXPECT_NE(error.find("bad.txt:1"), std::string::npos) << error;
    EXPECT_FALSE(zpkpack::CollectFolder(N("nothing").string(), entries, &error));
}

TEST_F(ZpkPackTest, OnlyVersionsTwoAndThree) {
    std::vector<uint8_t> out;
    std::string error;
    zpkpack::SOptions options;
    options.version = 4;
    EXPECT_FALSE(zpkpack::BuildArchive({{"a", {1}}}, options, out, &error));
    EXPECT_FALSE(error.empty());
    // Equal input gives equal files.
    options.version = 3;
    std::vector<uint8_t> again;
    ASSERT_TRUE(zpkpack::BuildArchive({{"a", {1}}}, options, out));
    ASSERT_TRUE(zpkpack::BuildArchive({{"a", {1}}}, options, again));
    // Also fails if bytes from an earlier call stay in out.
    EXPECT_EQ(out, again);
}

// An archive cut after its table: the listing names the entries whose data is gone, and loading
// one fails with a trace line saying where its data should have been.
TEST_F(ZpkPackTest, ACutArchiveNamesItsDamagedEntries) {
    testing_shell::ShellStateGuard trace;
    for (int version : {2, 3}) {
        zpkpack::SOptions options;
        options.version = version;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(zpkpack::BuildArchive({{"first.txt", {'a', 'b'}}, {"last.txt", {'c', 'd', 'e'}}}, options, bytes));
        bytes.resize(bytes.size() - 1);  // the last entry loses its last byte
        Touch("game/cut.zpk", std::string(bytes.begin(), bytes.end()));

        std::vector<zpkpack::SListedEntry> listed;
        ASSERT_TRUE(zpkpack::ListArchive(N("game/cut.zpk").string(), listed));
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].damage, "");
        // The size is taken after the cut, so the message must give the file's real length.
        EXPECT_NE(listed[1].damage.find("past the end of the " + std::to_string(bytes.size()) + "-byte file"),
                  std::string::npos)
            << listed[1].damage;

        // Drops the text of the version 2 pass, which could otherwise satisfy the check for
        // version 3.
        trace.debugger.clear();
        common::CInterfacePtr<zpkfactory::CZPKFile> z(new zpkfactory::CZPKFile());
        ASSERT_TRUE(z->Open("cut.zpk"));
        EXPECT_EQ(Load(*z.Get(), "first"), "ab");
        EXPECT_EQ(Load(*z.Get(), "last"), "<null>");
        EXPECT_NE(trace.debugger.find("entry last lies past the end of the file"), std::string::npos) << trace.debugger;
    }
}

}  // namespace
