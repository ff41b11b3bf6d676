// Reader objects, their creation from each kind of source, and reader lists.
#include "exfile/exloader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exreaderlist.h"
#include "foundation/common/codepage.h"
#include "foundation/common/values.h"
#include "tests/support/buildpaths.h"
#include "tools/exbin/exbin.h"

namespace {

namespace fs = std::filesystem;

// The search restarts one byte after each hit, so overlapping matches count: "aa" is found twice
// in "aaa". The needle must not be empty, since an empty one matches at every position.
size_t CountOf(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Gives each test a directory of its own and small builders for definition data, either as image
// bytes in memory or as files below that directory.
class ExLoaderTest : public ::testing::Test {
protected:
    // The directory name joins suite and test name, so tests do not see each other's files. It is
    // emptied here and not afterwards: a test starts clean even after an aborted run, and its
    // files stay on disk when it ends.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(TAMSEL_TEST_TMP) / "exloader" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // A failed ASSERT leaves just this helper, not the calling test, so the test goes on and may
    // then report follow-up failures. The same holds for WriteText.
    void WriteImage(const std::string& name, const std::vector<exbin::SEntry>& entries) {
        std::string error;
        ASSERT_TRUE(exbin::WriteImage(Path(name), entries, {}, &error)) << error;
    }
    // Binary mode keeps the bytes as given: "\r\n" is not expanded again, and image bytes passed
    // as a string reach the file unchanged.
    void WriteText(const std::string& name, const std::string& text) {
        std::FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    static std::vector<uint8_t> Image(const std::vector<exbin::SEntry>& entries) { return exbin::BuildImage(entries); }
    static exbin::SEntry Entry(const std::string& name, exbin::SValue value) { return {name, std::move(value), {}}; }
    // Builds a tree whose root holds one integer child. Stored under the entry name "TB",
    // NamedTree("y", 2) is read back with the path "TB.y".
    static exbin::SValue NamedTree(const std::string& child, int32_t v) {
        exbin::SNode root = exbin::Node();
        root.children.push_back({child, exbin::Node(exbin::Int(v))});
        return exbin::Tree(root);
    }
    // The byte buffer is destroyed on return while the tests go on reading, so the reader has to
    // work without the caller's memory once it is created.
    static common::CInterfacePtr<IEXReader> FromImage(const std::vector<exbin::SEntry>& entries) {
        const std::vector<uint8_t> bytes = Image(entries);
        return exfile::CreateEXReader(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }

    fs::path m_dir;
};

// Lookups in a list go to the front member first, while counts and name indexes run over the
// members one after the other.
TEST_F(ExLoaderTest, ListPrecedenceCountsAndNameWalking) {
    common::CInterfacePtr<IEXReader> a =
        FromImage({Entry("K", exbin::Int(1)), Entry("OnlyA", exbin::Int(5)), Entry("TA", NamedTree("x", 1))});
    common::CInterfacePtr<IEXReader> b =
        FromImage({Entry("K", exbin::Int(2)), Entry("OnlyB", exbin::Int(7)), Entry("TB", NamedTree("y", 2))});
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    EXPECT_FALSE(list->AddFront(nullptr));
    // b goes in first and a is then put before it, so the order a, b comes from AddFront and not
    // from the order of the calls.
    ASSERT_TRUE(list->AddBack(b.Get()));
    ASSERT_TRUE(list->AddFront(a.Get()));
    // This face is fetched once and used again after Remove, so it has to follow the list's
    // current members instead of a snapshot.
    IEXTreeReader* tree = GetEXTreeFace(list.Get());
    ASSERT_NE(tree, nullptr);

    // Both members define K; the front one gives 1 and hides the 2 in b.
    EXPECT_EQ(tree->GetInt("K", -1), 1);
    EXPECT_EQ(tree->GetInt("OnlyB", -1), 7);
    EXPECT_EQ(tree->GetInt("Missing", -1), -1);
    EXPECT_EQ(tree->GetType("K"), 1);
    // Type 0 is the answer for a name that no member has; it is not an error.
    EXPECT_EQ(tree->GetType("Missing"), 0);
    common::CStringWrapper text;
    tree->GetString(&text, "Missing", "dflt");
    EXPECT_EQ(text.Text(), "dflt");
    EXPECT_EQ(tree->GetInt("TB.y", -1), 2);  // paths reach into a later member too

    EXPECT_EQ(tree->CountTrees(), 2);
    // Names are not merged: K and OnlyA from a plus K and OnlyB from b make 4, with K counted
    // twice.
    EXPECT_EQ(tree->CountValues(), 4);
    common::CStringWrapper name;
    // The index continues across members: a has one tree, TA at 0, so 1 is the first tree of b.
    // With two trees in all, 2 and -1 are out of range and return false.
    ASSERT_TRUE(tree->GetTreeName(&name, 1));
    EXPECT_EQ(name.Text(), "TB");
    EXPECT_FALSE(tree->GetTreeName(&name, 2));
    EXPECT_FALSE(tree->GetTreeName(&name, -1));
    EXPECT_NE(tree->GetTree("TB"), nullptr);

    // Taking out the front member uncovers b's K, so the value changes from 1 to 2, and TB is the
    // one tree left.
    list->Remove(a.Get());
    EXPECT_EQ(tree->GetInt("K", -1), 2);
    EXPECT_EQ(tree->GetInt("OnlyA", -1), -1);
    EXPECT_EQ(tree->CountTrees(), 1);
}

TEST_F(ExLoaderTest, ListReloadReportsEachFailingMemberAndReloadsTheRest) {
    WriteImage("bad1.ex", {Entry("V", exbin::Int(1))});
    WriteImage("good.ex", {Entry("V", exbin::Int(1))});
    WriteImage("bad2.ex", {Entry("V", exbin::Int(1))});
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    for (const char* name : {"bad1.ex", "good.ex", "bad2.ex"}) {
        // This pointer ends with each pass of the loop, so the list has to keep the reader alive
        // by itself.
        common::CInterfacePtr<IEXReader> reader = exfile::CreateEXReaderFromBinaryFile(Path(name).c_str());
        ASSERT_TRUE(reader.IsValid());
        ASSERT_TRUE(list->AddBack(reader.Get()));
    }
    // Now both bad files are broken, and the good one has a new value.
    for (const char* name : {"bad1.ex", "bad2.ex"}) {
        std::vector<uint8_t> broken = Image({Entry("V", exbin::Int(1))});
        // Cutting off the last three bytes leaves an image that can no longer be parsed.
        broken.resize(broken.size() - 3);
        std::FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(broken.data(), 1, broken.size(), f);
        std::fclose(f);
    }
    // The check relies on "New" because V exists in all three members and would be answered by the
    // first one that still has it.
    WriteImage("good.ex", {Entry("V", exbin::Int(1)), Entry("New", exbin::Int(9))});

    ::testing::internal::CaptureStdout();
    const bool ok = list->Reload();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The list reports success although two members failed; a single reader returns false in that
    // case. Failures of members show up in the output alone.
    EXPECT_TRUE(ok);
    // Two messages mean that the failure of bad1.ex, the first member, did not keep bad2.ex, the
    // last one, from being tried.
    EXPECT_EQ(CountOf(out, "外部定義ファイルの解析に失敗しました。"), 2u) << out;
    EXPECT_EQ(GetEXTreeFace(list.Get())->GetInt("New", -1), 9);
}

TEST_F(ExLoaderTest, CreatorsBySource) {
    // A missing binary file is an empty reader that looks again on reload.
    common::CInterfacePtr<IEXReader> later = exfile::CreateEXReaderFromBinaryFile(Path("later.ex").c_str());
    ASSERT_TRUE(later.IsValid());
    EXPECT_FALSE(GetEXTreeFace(later.Get())->Exists("V"));
    WriteImage("later.ex", {Entry("V", exbin::Int(3))});
    // The same reader object finds the file now, so it must have kept the path even though there
    // was nothing to load at creation.
    EXPECT_TRUE(later->Reload());
    EXPECT_EQ(GetEXTreeFace(later.Get())->GetInt("V", 0), 3);

    // A folder path given as a binary file loads nothing and succeeds.
    EXPECT_TRUE(exfile::CreateEXReaderFromBinaryFile(m_dir.string().c_str()).IsValid());

    // Another extension than txt / txtex: empty and stays so.
    WriteImage("table.csv", {Entry("V", exbin::Int(3))});
    // The file holds a valid image with V, so V staying absent shows that the extension decides
    // before the content is looked at.
    common::CInterfacePtr<IEXReader> csv = exfile::CreateEXReaderFromTextFile(Path("table.csv").c_str());
    ASSERT_TRUE(csv.IsValid());
    EXPECT_TRUE(csv->Reload());
    EXPECT_FALSE(GetEXTreeFace(csv.Get())->Exists("V"));

    // A reader from memory reloads to an empty set.
    common::CInterfacePtr<IEXReader> memory = FromImage({Entry("V", exbin::Int(4))});
    ASSERT_TRUE(memory.IsValid());
    EXPECT_EQ(GetEXTreeFace(memory.Get())->GetInt("V", 0), 4);
    // With no source to read again, the reload still counts as a success, and the 4 that was
    // readable before is gone.
    EXPECT_TRUE(memory->Reload());
    EXPECT_FALSE(GetEXTreeFace(memory.Get())->Exists("V"));
}

// One typo while a game runs must not leave the reader empty for good: a reload that fails keeps
// the definitions and the source, and once the file is mended the next reload reads it.
TEST_F(ExLoaderTest, AFailedReloadKeepsTheLastGoodDataAndTheSource) {
    // Returns the image as a string so that text and binary cases share one table and WriteText;
    // the string carries its length, so zero bytes survive.
    const auto binary = [](int32_t v) {
        const std::vector<uint8_t> image = Image({Entry("X", exbin::Int(v))});
        return std::string(image.begin(), image.end());
    };
    // The broken image is made from the value 2, which no check expects: were a part of it taken
    // over, X would not read 1 after the failed reload.
    std::string brokenBinary = binary(2);
    brokenBinary.resize(brokenBinary.size() - 3);
    struct SCase {
        const char* name;
        std::string file, good, broken, mended;
    };
    const SCase cases[] = {
        {"text file", "x.txt", "X = 1\r\n", "X = [\r\n", "X = 3\r\n"},
        {"folder", "dir/x.txt", "X = 1\r\n", "X = [\r\n", "X = 3\r\n"},
        {"binary file", "x.ex", binary(1), brokenBinary, binary(3)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass because the end of the loop removes it; the folder case needs it
        // before its file can be written.
        fs::create_directories(m_dir / "dir");
        WriteText(c.file, c.good);
        common::CInterfacePtr<IEXReader> reader;
        if (c.file == "x.ex")
            reader = exfile::CreateEXReaderFromBinaryFile(Path(c.file).c_str());
        else if (c.file == "x.txt")
            reader = exfile::CreateEXReaderFromTextFile(Path(c.file).c_str());
        else
            reader = exfile::CreateEXReaderFromFolder(Path("dir").c_str());
        ASSERT_TRUE(reader.IsValid());
        // The face is fetched before the reloads and used after them, so it must stay usable
        // through a failed reload and a successful one.
        IEXTreeReader* tree = GetEXTreeFace(reader.Get());
        EXPECT_EQ(tree->GetInt("X", -1), 1);
        WriteText(c.file, c.broken);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(reader->Reload());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tree->GetInt("X", -1), 1);
        WriteText(c.file, c.mended);
        EXPECT_TRUE(reader->Reload());
        EXPECT_EQ(tree->GetInt("X", -1), 3);
        fs::remove_all(m_dir / "dir");
    }
}

TEST_F(ExLoaderTest, FoldersWithoutTextFilesLoadEmpty) {
    EXPECT_TRUE(exfile::CreateEXReaderFromFolder(Path("absent").c_str()).IsValid());
    fs::create_directories(m_dir / "f" / "sub");
    // Both files hold V in a readable image, so V would show up if the folder scan took either of
    // them, in the sub-folder or at the top.
    WriteImage("f/sub/data.ex", {Entry("V", exbin::Int(3))});
    WriteImage("f/notes.csv", {Entry("V", exbin::Int(3))});
    common::CInterfacePtr<IEXReader> folder = exfile::CreateEXReaderFromFolder(Path("f").c_str());
    ASSERT_TRUE(folder.IsValid());
    EXPECT_TRUE(folder->Reload());
    EXPECT_FALSE(GetEXTreeFace(folder.Get())->Exists("V"));
}

// Text sources: a folder is one definition set (sub-folders first, files in byte order, other
// extensions skipped, "@" parts continued across files); a failing file shows the loader's
// header lines and the parser's line, and no reader results.
TEST_F(ExLoaderTest, TextSourcesLoadAndFailuresShowTheLog) {
    fs::create_directories(m_dir / "t" / "sub");
    // The two files each add one part to Tree. If the later file replaced the tree instead of
    // continuing it, "Tree.first" would be missing below.
    WriteText("t/sub/a.txt", "@Tree * first = 1\r\n");
    WriteText("t/b.txtex", "@Tree * second = \"two\"\r\nV = 3\r\n");
    // This content would not parse, so the folder loads just because the file is skipped.
    WriteText("t/c.csv", "this is not EX text");
    common::CInterfacePtr<IEXReader> folder = exfile::CreateEXReaderFromFolder(Path("t").c_str());
    ASSERT_TRUE(folder.IsValid());
    IEXTreeReader* tree = GetEXTreeFace(folder.Get());
    EXPECT_EQ(tree->GetInt("V", 0), 3);
    EXPECT_EQ(tree->GetInt("Tree.first", 0), 1);
    common::CStringWrapper text;
    tree->GetString(&text, "Tree.second", "");
    EXPECT_EQ(text.Text(), "two");
    // Reading the folder again has to join the parts of Tree from both files once more, not merely
    // keep V.
    EXPECT_TRUE(folder->Reload());
    EXPECT_EQ(tree->GetInt("Tree.first", 0), 1);

    common::CInterfacePtr<IEXReader> file = exfile::CreateEXReaderFromTextFile(Path("t/b.txtex").c_str());
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(GetEXTreeFace(file.Get())->GetInt("V", 0), 3);

    WriteText("t/d.txt", "W = 1\r\nW = 2\r\n");
    ::testing::internal::CaptureStdout();
    // One failing file makes the whole folder yield no reader, although the files beside it loaded
    // before.
    EXPECT_TRUE(exfile::CreateEXReaderFromFolder(Path("t").c_str()).IsNull());
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The folder part comes from Path, but the file name follows a backslash, the way the loader
    // joins them, so Path("t/d.txt") would not match here.
    const std::string log = "外部定義ファイルの解析に失敗しました。\n\n■" + Path("t") + "\\d.txt" +
                            "\n\u3000   2行目: 【W】定義名が重複しています\n";
    EXPECT_NE(out.find("外部定義の解析に失敗しました。\n===== ログ =====\n" + log), std::string::npos) << out;
}

TEST_F(ExLoaderTest, CreateEXReaderChoosesTheForm) {
    struct SCase {
        std::string bytes;
        bool valid;
        const char* why;
    };
    const std::vector<uint8_t> good = Image({Entry("V", exbin::Int(1))});
    std::vector<uint8_t> badImage = good;
    // The cut leaves the start of the image as it was and takes away just the end.
    badImage.resize(good.size() - 2);
    const std::vector<SCase> cases = {
        {"", false, "empty"},
        {"HEAD\0\0\0\0EXT", false, "11 bytes"},
        {std::string("HEAD\0\0\0\0EXTX", 12), false, "12 bytes, not EXTF: read as text, which it is not"},
        {"Value = 123456", true, "text"},
        {std::string(good.begin(), good.end()), true, "binary image"},
        {std::string(badImage.begin(), badImage.end()), false, "truncated binary image"},
    };
    for (const SCase& c : cases) {
        ::testing::internal::CaptureStdout();
        common::CInterfacePtr<IEXReader> r =
            exfile::CreateEXReader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.IsValid(), c.valid) << c.why;
        // The shortest inputs must be refused without a notice in the output; for longer ones just
        // the result is checked.
        if (c.bytes.size() <= 11) {
            EXPECT_EQ(CountOf(out, "usernotice"), 0u) << c.why << out;
        }
    }
}

TEST_F(ExLoaderTest, UnreadableOrInvalidBinaryFileShowsTheLog) {
    std::vector<uint8_t> image = Image({Entry("V", exbin::Int(1))});
    image[image.size() - 1] ^= 0xFF;
    image.resize(image.size() - 4);
    std::FILE* f = std::fopen(Path("bad.ex").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    ::testing::internal::CaptureStdout();
    // A file that exists but cannot be parsed gives no reader, unlike a missing file, which gives
    // an empty one.
    EXPECT_TRUE(exfile::CreateEXReaderFromBinaryFile(Path("bad.ex").c_str()).IsNull());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("外部定義の解析に失敗しました。"), std::string::npos) << out;
    // Two messages are expected: the general one for a failed load and this one for the binary
    // form.
    EXPECT_NE(out.find("外部定義バイナリファイルの解析に失敗しました。"), std::string::npos) << out;
}

}  // namespace
