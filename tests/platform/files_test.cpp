// The file layer: engine paths (cp932, `\`, any case) onto Linux names, and the tree operations.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

// Where the test program started, read before any test changes the current folder.
const fs::path g_startedIn = fs::current_path();

// UTF-8 and cp932 spellings of the names used below.
const std::string kHyoUtf8 = "\xE8\xA1\xA8";  // 表, cp932 0x95 0x5C: its trail byte is a backslash
const std::string kHyoCp932 = "\x95\x5C";
const std::string kSoUtf8 = "\xE3\x82\xBD";  // ソ, cp932 0x83 0x5C
const std::string kSoCp932 = "\x83\x5C";
const std::string kAUtf8 = "\xE3\x82\xA2";                              // ア, cp932 0x83 0x41: its trail byte is 'A'
const std::string kDiCp932 = "\x83\x61";                                // ヂ, cp932 0x83 0x61: the same with 'a'
const std::string kFwAbcUtf8 = "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBD\x83";  // Ａｂｃ
const std::string kFwAbcOtherCaseCp932 = "\x82\x81\x82\x61\x82\x62";    // ａＢＣ

class FilesTest : public testsupport::TempDirTest {
protected:
    FilesTest() : TempDirTest("files") {}
    void SetUp() override { ASSERT_TRUE(pf::ToEnginePath(root_.string(), eroot_)); }

    // Engine path of a name below the root (name in cp932, `\` separated).
    std::string E(const std::string& rel) const { return eroot_ + "\\" + rel; }
    static std::string Backslashed(std::string s) {
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    std::string eroot_;
};

// ---- mapping -------------------------------------------------------------------------------

TEST(FilesMapping, NativeToEngineForm) {
    std::string e;
    ASSERT_TRUE(pf::ToEnginePath("/home/a/game", e));
    EXPECT_EQ(e, "\\home\\a\\game");
    ASSERT_TRUE(pf::ToEnginePath("/", e));
    EXPECT_EQ(e, "\\");
    ASSERT_TRUE(pf::ToEnginePath("/x/" + kHyoUtf8, e));
    EXPECT_EQ(e, "\\x\\" + kHyoCp932);
    EXPECT_FALSE(pf::ToEnginePath("/x/back\\slash", e));       // the engine would split it
    EXPECT_FALSE(pf::ToEnginePath("/x/\xF0\x9F\x98\x80", e));  // no cp932 spelling
}

TEST(FilesMapping, EnginePathsOfMissingNames) {
    struct Case {
        std::string engine;
        std::optional<std::string> native;  // nullopt: refused
    };
    const Case cases[] = {
        {"\\", "/"},
        {"\\nonexistent-tamsel\\a\\b.txt", "/nonexistent-tamsel/a/b.txt"},
        {"/nonexistent-tamsel/a", "/nonexistent-tamsel/a"},
        {"nonexistent-tamsel\\a/b", "nonexistent-tamsel/a/b"},
        {"nonexistent-tamsel\\\\a\\", "nonexistent-tamsel/a"},  // empty parts dropped
        // 0x5C after a lead byte belongs to the character.
        {"nonexistent-tamsel\\" + kSoCp932 + "\\x", "nonexistent-tamsel/" + kSoUtf8 + "/x"},
        {"", std::nullopt},
        {"C:\\game", std::nullopt},
        {"c:game", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"//server/share", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"bad\\\x81\x20", std::nullopt},  // not cp932
    };
    for (const auto& c : cases) {
        std::string native;
        bool ok = pf::ToNativePath(c.engine, native);
        EXPECT_EQ(ok, c.native.has_value()) << c.engine;
        if (ok && c.native) {
            EXPECT_EQ(native, *c.native) << c.engine;
        }
    }
}

TEST_F(FilesTest, Cp932NamesAreUtf8OnDisk) {
    const std::string name = kHyoCp932 + ".txt";
    ASSERT_TRUE(pf::WriteWholeFileSafely(E(name), "abc", 3));
    EXPECT_EQ(Slurp(N(kHyoUtf8 + ".txt")), "abc");

    std::vector<pf::Entry> list;
    ASSERT_TRUE(pf::ListFolder(eroot_, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, name);
    EXPECT_EQ(list[0].kind, pf::EntryKind::File);
}

TEST_F(FilesTest, CaseInsensitiveFallbackPerComponent) {
    Touch("Data/SubDir/File.TXT", "deep");
    Touch(kFwAbcUtf8 + "/x.bin", "fw");
    Touch(kAUtf8, "a-kana");
    Touch("both/a.txt", "lower");
    Touch("both/A.txt", "upper");
    Touch("Taka\xE9\xAB\x99/s.sav", "taka");  // 髙: 0xFBFC, and 0xEEE0 in the NEC-selected rows

    struct Case {
        std::string engine;
        std::string native;  // relative to the root
    };
    const Case cases[] = {
        {"data\\subdir\\file.txt", "Data/SubDir/File.TXT"},
        {"DATA/SUBDIR\\File.TXT", "Data/SubDir/File.TXT"},
        {kFwAbcOtherCaseCp932 + "\\X.BIN", kFwAbcUtf8 + "/x.bin"},  // full-width letters fold
        {"both\\a.txt", "both/a.txt"},                              // the exact name wins
        {"both\\A.txt", "both/A.txt"},
        {"BOTH\\a.TXT", "both/A.txt"},                         // lowest cp932 bytes
        {"data\\missing\\FILE.TXT", "Data/missing/FILE.TXT"},  // kept as given past a miss
        {kDiCp932, "\xE3\x83\x82"},                            // a trail byte 'A' is no letter: ヂ does not find ア
        {"TAKA\xEE\xE0\\S.SAV", "Taka\xE9\xAB\x99/s.sav"},     // either code of a character finds it
    };
    for (const auto& c : cases) {
        std::string native;
        ASSERT_TRUE(pf::ToNativePath(E(c.engine), native)) << c.engine;
        EXPECT_EQ(native, (root_ / fs::u8path(c.native)).string()) << c.engine;
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pf::ReadWholeFile(E("DATA\\subdir\\file.txt"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "deep");
}

// ---- listing -------------------------------------------------------------------------------

TEST_F(FilesTest, ListingIsSortedByCp932BytesWithKinds) {
    for (const char* n : {"a.txt", "B.txt", "9.png", "10.png", ".hidden"}) Touch(n);
    Touch(kHyoUtf8);
    Touch("\xEF\xBD\xB1");  // half-width ｱ, cp932 0xB1
    fs::create_directory(N("folder"));
    fs::create_symlink(N("a.txt"), N("linkfile"));
    fs::create_symlink(N("folder"), N("linkdir"));
    fs::create_symlink(N("nowhere"), N("dangling"));
    ASSERT_EQ(mkfifo(N("pipe").c_str(), 0600), 0);
    Touch("back\\slash");       // cannot be named by the engine
    Touch("\xF0\x9F\x98\x80");  // no cp932 spelling

    std::vector<pf::Entry> list;
    ASSERT_TRUE(pf::ListFolder(eroot_, list));
    std::vector<std::pair<std::string, pf::EntryKind>> got;
    for (auto& e : list) got.emplace_back(e.name, e.kind);
    using K = pf::EntryKind;
    std::vector<std::pair<std::string, pf::EntryKind>> want = {
        {".hidden", K::File},        {"10.png", K::File},    {"9.png", K::File},    {"B.txt", K::File},
        {"a.txt", K::File},          {"dangling", K::Other}, {"folder", K::Folder}, {"linkdir", K::LinkToFolder},
        {"linkfile", K::LinkToFile}, {"pipe", K::Other},     {kHyoCp932, K::File},  {"\xB1", K::File},
    };
    EXPECT_EQ(got, want);
    std::vector<std::string> hidden;
    for (auto& e : list)
        if (e.hidden) hidden.push_back(e.name);
    EXPECT_EQ(hidden, std::vector<std::string>{".hidden"});
    EXPECT_FALSE(pf::ListFolder(E("missing"), list));
    EXPECT_FALSE(pf::ListFolder(E("a.txt"), list));
}

// ---- open files ----------------------------------------------------------------------------

TEST_F(FilesTest, OpenRefusesWhatIsNoRegularFile) {
    fs::create_directory(N("dir"));
    ASSERT_EQ(mkfifo(N("pipe").c_str(), 0600), 0);
    EXPECT_EQ(pf::OpenForRead(E("dir")), pf::kInvalidHandle);
    EXPECT_EQ(pf::OpenForRead(E("pipe")), pf::kInvalidHandle);  // and does not hang
    EXPECT_EQ(pf::OpenForRead(E("missing")), pf::kInvalidHandle);
    // The writer never opens what stands at the target: a folder stays, a pipe is replaced.
    EXPECT_FALSE(pf::WriteWholeFileSafely(E("dir"), "x", 1));
    EXPECT_TRUE(fs::is_directory(N("dir")));
    EXPECT_TRUE(pf::WriteWholeFileSafely(E("pipe"), "x", 1));  // and does not hang
    EXPECT_EQ(Slurp(N("pipe")), "x");
    EXPECT_FALSE(pf::WriteWholeFileSafely(E("nofolder\\x"), "x", 1));  // folders not made
}

TEST_F(FilesTest, ReadIsExactAndWriteFaultStopsHalfway) {
    Touch("f", "0123456789");
    pf::Handle h = pf::OpenForRead(E("f"));
    ASSERT_NE(h, pf::kInvalidHandle);
    uint64_t size = 0;
    ASSERT_TRUE(pf::GetSize(h, size));
    EXPECT_EQ(size, 10u);
    char buf[16] = {};
    ASSERT_TRUE(pf::Seek(h, 6));
    EXPECT_FALSE(pf::Read(h, buf, 5));  // only 4 left: a short read fails
    ASSERT_TRUE(pf::Seek(h, 10));
    EXPECT_TRUE(pf::Read(h, buf, 0));
    EXPECT_TRUE(pf::Close(h));

    Touch("g", "old");
    pf::SetWriteFaultForTests(4);
    EXPECT_FALSE(pf::WriteWholeFileSafely(E("g"), "abcdefgh", 8));
    pf::SetWriteFaultForTests(-1);
    EXPECT_EQ(pf::LastWriteError(), std::strerror(ENOSPC));
    EXPECT_EQ(Slurp(N("g")), "old");
    EXPECT_TRUE(pf::WriteWholeFileSafely(E("g"), "abcdefgh", 8));
    EXPECT_EQ(Slurp(N("g")), "abcdefgh");
}

// ---- the one writer ------------------------------------------------------------------------

// The names in the tree below the root that hold the writer's mark.
std::vector<std::string> TemporariesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(pf::kTemporaryMark) != std::string::npos)
            names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up halfway: every way of writing answers false with the reason, leaves the old
// file byte for byte, and leaves no temporary behind.
TEST_F(FilesTest, EveryWayOfWritingKeepsTheOldFileOnAFullDisk) {
    const std::string fresh(1000, 'n');
    Touch("source/old.txt", fresh);
    const struct {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        {"whole file", [&] { return pf::WriteWholeFileSafely(E("dst\\old.txt"), fresh.data(), fresh.size()); }},
        {"stream",
         [&] {
             pf::CSafeFile file;
             return file.Create(E("dst\\old.txt")) && file.Write(fresh.data(), 10) &&
                    file.Write(fresh.data() + 10, fresh.size() - 10) && file.PutInPlace();
         }},
        {"batch",
         [&] {
             pf::CSafeBatch batch;
             return pf::WriteWholeFileSafely(E("dst\\old.txt"), fresh.data(), fresh.size(), &batch);
         }},
        {"file copy", [&] { return pf::CopyFile(E("source\\old.txt"), E("dst\\old.txt")); }},
        {"tree copy", [&] { return pf::CopyTree(E("source"), E("dst")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touch("dst/old.txt", "the player's file");
        pf::SetWriteFaultForTests(100);
        EXPECT_FALSE(c.write());
        pf::SetWriteFaultForTests(-1);
        EXPECT_EQ(pf::LastWriteError(), std::strerror(ENOSPC));
        EXPECT_EQ(Slurp(N("dst/old.txt")), "the player's file");
        EXPECT_EQ(TemporariesBelow(root_), std::vector<std::string>{});
        EXPECT_TRUE(c.write());
        EXPECT_EQ(Slurp(N("dst/old.txt")), fresh);
        EXPECT_EQ(TemporariesBelow(root_), std::vector<std::string>{});
    }
}

// A stream stays under its temporary until it is put in place: closed before, it is gone and the
// target as it was; once in place, later writes land in the file itself. A link at the target is
// replaced, never written through.
TEST_F(FilesTest, AStreamIsInPlaceOnlyWhenPut) {
    Touch("outside.txt", "not to be written through");
    fs::create_symlink(N("outside.txt"), N("target.txt"));
    {
        pf::CSafeFile file;
        ASSERT_TRUE(file.Create(E("target.txt")));
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_TRUE(fs::exists(file.NativeTemporary()));
    }
    EXPECT_TRUE(fs::is_symlink(N("target.txt")));
    EXPECT_EQ(TemporariesBelow(root_), std::vector<std::string>{});

    pf::CSafeFile file;
    ASSERT_TRUE(file.Create(E("target.txt")));
    ASSERT_TRUE(file.Write("whole", 5));
    ASSERT_TRUE(file.PutInPlace());
    EXPECT_FALSE(fs::is_symlink(N("target.txt")));
    EXPECT_EQ(Slurp(N("target.txt")), "whole");
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.Write("W", 1));
    ASSERT_TRUE(file.PutInPlace());
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Slurp(N("target.txt")), "Whole");
    EXPECT_EQ(Slurp(N("outside.txt")), "not to be written through");
    EXPECT_EQ(TemporariesBelow(root_), std::vector<std::string>{});
}

// Temporaries that writers killed halfway left are removed by the next write in their folder:
// only names of the writer's own pattern, regular files, whose process is gone. A live process's
// (another's, or this one's), a look-alike name, a folder or a link of the pattern, and the
// temporaries of a folder nothing was written in, all stay.
TEST_F(FilesTest, TemporariesOfWritersThatAreGoneAreRemovedByTheNextWrite) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), live = std::to_string(getppid()), self = std::to_string(getpid());
    const std::string mark = pf::kTemporaryMark;
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"slot1.sav" + mark + dead + "-0", true},
        {"slot2.sav" + mark + dead + "-4294967295", true},
        {"slot3.sav" + mark + live + "-0", false},   // its writer may be at work
        {"slot4.sav" + mark + self + "-99", false},  // this process's own
        {"slot5.sav" + mark + dead, false},          // look-alikes
        {"slot6.sav" + mark + dead + "-1a", false},
        {"slot7.sav" + mark + dead + "-01", false},
        {"slot8.sav" + mark + "0" + dead + "-1", false},
        {"slot9.sav" + mark + "-" + dead + "-1", false},
        {mark.substr(0, mark.size()) + dead + "-1", false},  // no name before the mark
        {"slot10.sav" + mark + dead + "-1.bak", false},
        {"slot11.sav.tamsel-temp-" + dead + "-1", false},
        {"slot12.sav" + mark + "99999999999-1", false},
    };
    for (const auto& c : cases) Touch("save/" + c.name, "left");
    fs::create_directories(N("save/dir" + mark + dead + "-1"));
    fs::create_symlink(N("outside.txt"), N("save/link" + mark + dead + "-1"));
    Touch("outside.txt", "kept");
    Touch("other/slot1.sav" + mark + dead + "-0", "not written in");

    ASSERT_TRUE(pf::WriteWholeFileSafely(E("save\\new.sav"), "new", 3));
    for (const auto& c : cases) EXPECT_EQ(fs::exists(N("save/" + c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(N("save/dir" + mark + dead + "-1")));
    EXPECT_TRUE(fs::is_symlink(N("save/link" + mark + dead + "-1")));
    EXPECT_EQ(Slurp(N("outside.txt")), "kept");
    EXPECT_TRUE(fs::exists(N("other/slot1.sav" + mark + dead + "-0")));
    EXPECT_EQ(Slurp(N("save/new.sav")), "new");
}

// Many files of one folder: each written whole, its bytes synced before its rename, and the folder
// synced once for all of them.
TEST_F(FilesTest, ABatchSyncsEachFolderOnce) {
    fs::create_directories(N("save/sub"));
    std::vector<std::string> steps;
    pf::SetWriterStepsForTests(&steps);
    {
        pf::CSafeBatch batch;
        for (int i = 0; i < 200; ++i) {
            const std::string name = "slot" + std::to_string(i) + ".sav";
            ASSERT_TRUE(pf::WriteWholeFileSafely(E("save\\" + name), name.data(), name.size(), &batch));
        }
        ASSERT_TRUE(pf::WriteWholeFileSafely(E("save\\sub\\x.sav"), "x", 1, &batch));
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "sync folder"), 0);  // not yet
        batch.Finish();
    }
    pf::SetWriterStepsForTests(nullptr);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "sync folder"), 2);
    int renames = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].rfind("rename ", 0) != 0) continue;
        ++renames;
        const std::string temporary = steps[i].substr(7, steps[i].find(' ', 7) - 7);
        EXPECT_TRUE(i > 0 && steps[i - 1] == "sync " + temporary) << steps[i];
    }
    EXPECT_EQ(renames, 201);
    for (int i = 0; i < 200; i += 37)
        EXPECT_EQ(Slurp(N("save/slot" + std::to_string(i) + ".sav")), "slot" + std::to_string(i) + ".sav");
    EXPECT_EQ(TemporariesBelow(root_), std::vector<std::string>{});
}

// ---- trees ---------------------------------------------------------------------------------

TEST_F(FilesTest, CreateDeleteAndRename) {
    EXPECT_TRUE(pf::CreateFolderTree(E("a\\b\\" + kSoCp932)));
    EXPECT_TRUE(fs::is_directory(N("a/b/" + kSoUtf8)));
    EXPECT_TRUE(pf::CreateFolderTree(E("A\\B")));  // exists, in another case
    EXPECT_FALSE(pf::CreateFolder(E("a")));
    Touch("a/file");
    EXPECT_FALSE(pf::CreateFolderTree(E("a\\file\\sub")));
    EXPECT_EQ(pf::GetKind(E("a")), pf::Kind::Folder);
    EXPECT_EQ(pf::GetKind(E("A\\FILE")), pf::Kind::File);
    EXPECT_EQ(pf::GetKind(E("a\\none")), pf::Kind::Missing);

    EXPECT_FALSE(pf::DeleteFile(E("a\\b")));  // never a folder
    EXPECT_FALSE(pf::RemoveFolder(E("a")));   // not empty
    EXPECT_TRUE(pf::DeleteFile(E("a\\file")));
    EXPECT_FALSE(fs::exists(N("a/file")));

    // Rename replaces the target, found in any case, in one step.
    Touch("Save.DAT", "old");
    Touch("new.tmp", "new");
    EXPECT_TRUE(pf::Rename(E("new.tmp"), E("save.dat")));
    EXPECT_EQ(Slurp(N("Save.DAT")), "new");
    EXPECT_FALSE(fs::exists(N("new.tmp")));
    EXPECT_FALSE(fs::exists(N("save.dat")));

    EXPECT_TRUE(pf::DeleteTree(E("a")));
    EXPECT_FALSE(fs::exists(N("a")));
    EXPECT_TRUE(pf::DeleteTree(E("a")));  // nothing there: done
    EXPECT_FALSE(pf::DeleteTree("\\"));
}

TEST_F(FilesTest, DeleteTreeNeverFollowsLinksOutOfTheTree) {
    Touch("outside/keep.txt", "keep");
    Touch("outside/sub/deep.txt", "deep");
    Touch("tree/own/file.txt");
    fs::create_symlink(N("outside"), N("tree/dirlink"));
    fs::create_symlink(N("outside"), N("tree/own/dirlink2"));
    fs::create_symlink(N("outside/keep.txt"), N("tree/filelink"));
    fs::create_symlink(N("outside"), N("toplink"));
    ASSERT_EQ(chmod(N("outside").c_str(), 0755), 0);

    EXPECT_TRUE(pf::DeleteTree(E("tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(N("tree"))));
    // A link named as the tree itself, even with a trailing separator, goes alone.
    EXPECT_TRUE(pf::DeleteTree(E("toplink\\")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(N("toplink"))));

    EXPECT_EQ(Slurp(N("outside/keep.txt")), "keep");
    EXPECT_EQ(Slurp(N("outside/sub/deep.txt")), "deep");
}

TEST_F(FilesTest, CopyTreeCopiesFilesAndRecreatesLinks) {
    Touch("outside/secret.txt", "secret");
    Touch("src/B.txt", "b");
    Touch("src/sub/inner/" + kHyoUtf8, "hyo");
    fs::create_symlink(N("outside"), N("src/dirlink"));
    fs::create_symlink("B.txt", N("src/filelink"));
    ASSERT_EQ(mkfifo(N("src/pipe").c_str(), 0600), 0);
    Touch("dst/B.txt", "old contents to be replaced");
    fs::create_directories(N("dst"));
    // A link in the destination is replaced, never written through.
    fs::create_symlink(N("outside/secret.txt"), N("dst/filelink"));

    ASSERT_TRUE(pf::CopyTree(E("src"), E("dst")));
    EXPECT_EQ(Slurp(N("dst/B.txt")), "b");
    EXPECT_EQ(Slurp(N("dst/sub/inner/" + kHyoUtf8)), "hyo");
    EXPECT_TRUE(fs::is_symlink(N("dst/dirlink")));
    EXPECT_EQ(fs::read_symlink(N("dst/dirlink")), N("outside"));
    EXPECT_TRUE(fs::is_symlink(N("dst/filelink")));
    EXPECT_EQ(fs::read_symlink(N("dst/filelink")), "B.txt");
    EXPECT_FALSE(fs::exists(fs::symlink_status(N("dst/pipe"))));
    EXPECT_EQ(Slurp(N("outside/secret.txt")), "secret");

    // Into itself: refused instead of growing without end.
    fs::create_directories(N("src/sub/target"));
    EXPECT_FALSE(pf::CopyTree(E("src"), E("src\\sub\\target")));
    EXPECT_FALSE(pf::CopyTree(E("src"), E("SRC")));
    EXPECT_TRUE(fs::is_empty(N("src/sub/target")));
}

TEST_F(FilesTest, CopyFile) {
    Touch("a.txt", "alpha");
    ASSERT_EQ(chmod(N("a.txt").c_str(), 0640), 0);
    Touch("b.txt", "a longer old text");
    EXPECT_TRUE(pf::CopyFile(E("a.txt"), E("B.TXT")));
    EXPECT_EQ(Slurp(N("b.txt")), "alpha");
    EXPECT_EQ(fs::status(N("b.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(pf::CopyFile(E("a.txt"), E("A.TXT")));  // the same file: not emptied
    EXPECT_EQ(Slurp(N("a.txt")), "alpha");
    EXPECT_FALSE(pf::CopyFile(E("missing"), E("c.txt")));
    EXPECT_FALSE(fs::exists(N("c.txt")));
}

// ---- well-known folders --------------------------------------------------------------------

TEST_F(FilesTest, CurrentAndExecutableFolders) {
    std::string exe, exeFolder, before, now;
    ASSERT_TRUE(pf::GetExecutablePath(exe));
    ASSERT_TRUE(pf::GetExecutableFolder(exeFolder));
    EXPECT_EQ(exe.substr(0, exeFolder.size() + 1), exeFolder + "\\");
    EXPECT_EQ(exe.substr(exe.rfind('\\') + 1), "platform_tests");

    ASSERT_TRUE(pf::GetCurrentFolder(before));
    fs::create_directories(N("Work"));
    ASSERT_TRUE(pf::SetCurrentFolder(E("work")));
    ASSERT_TRUE(pf::GetCurrentFolder(now));
    EXPECT_EQ(now, E("Work"));
    EXPECT_TRUE(pf::WriteWholeFileSafely("rel.txt", "r", 1));  // relative to the current folder
    EXPECT_EQ(Slurp(N("Work/rel.txt")), "r");
    ASSERT_TRUE(pf::SetCurrentFolder(before));
}

class SpecialFolders : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        for (const char* v : {"TAMSEL_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            const char* old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        pf::SetSpecialFolderRoot(std::nullopt);
        FilesTest::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SpecialFolders, TableAndOverrides) {
    using SF = pf::SpecialFolder;
    struct Case {
        SF folder;
        const char* underRoot;
        const char* underXdg;  // relative to the root of the test
    };
    const Case cases[] = {
        {SF::Documents, "Documents", "data/tamsel/Documents"},
        {SF::AppData, "AppData", "data/tamsel/AppData"},
        {SF::Settings, "Settings", "config/tamsel"},
    };
    unsetenv("TAMSEL_HOME");
    setenv("XDG_DATA_HOME", N("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", N("config").c_str(), 1);
    for (const auto& c : cases) {
        std::string e;
        ASSERT_TRUE(pf::GetSpecialFolder(c.folder, true, e));
        EXPECT_EQ(e, E(Backslashed(c.underXdg)));
        EXPECT_TRUE(fs::is_directory(N(c.underXdg)));
    }

    // Relative XDG values are ignored: HOME's defaults apply.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", N("home").c_str(), 1);
    std::string e;
    ASSERT_TRUE(pf::GetSpecialFolder(SF::AppData, false, e));
    EXPECT_EQ(e, E("home\\.local\\share\\tamsel\\AppData"));
    EXPECT_FALSE(fs::exists(N("home")));  // not asked to create

    setenv("TAMSEL_HOME", N("th").c_str(), 1);
    pf::SetSpecialFolderRoot(N("set").string());  // the setter beats the variable
    for (const auto& c : cases) {
        ASSERT_TRUE(pf::GetSpecialFolder(c.folder, false, e));
        EXPECT_EQ(e, E(std::string("set\\") + c.underRoot));
    }
    pf::SetSpecialFolderRoot(std::nullopt);
    ASSERT_TRUE(pf::GetSpecialFolder(SF::Settings, false, e));
    EXPECT_EQ(e, E("th\\Settings"));

    // A relative value is taken from where the program started, not from the current folder.
    setenv("TAMSEL_HOME", "./rel/../rel-home", 1);
    std::string before;
    ASSERT_TRUE(pf::GetCurrentFolder(before));
    ASSERT_TRUE(pf::SetCurrentFolder(eroot_));
    const bool found = pf::GetSpecialFolder(SF::Settings, false, e);
    ASSERT_TRUE(pf::SetCurrentFolder(before));
    ASSERT_TRUE(found);
    std::string expected;
    ASSERT_TRUE(pf::ToEnginePath((g_startedIn / "rel-home" / "Settings").string(), expected));
    EXPECT_EQ(e, expected);

    // A root where no folder can be made.
    Touch("blocker");
    pf::SetSpecialFolderRoot(N("blocker").string());
    EXPECT_FALSE(pf::GetSpecialFolder(SF::Documents, true, e));
}

TEST_F(FilesTest, FileTimes) {
    Touch("f.txt");
    pf::LocalTime t{};
    ASSERT_TRUE(pf::GetFileTime(E("f.txt"), pf::FileTime::Write, t));
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    EXPECT_EQ(t.year, tm.tm_year + 1900);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.dayOfWeek, 0);
    EXPECT_LE(t.dayOfWeek, 6);
    EXPECT_TRUE(pf::GetFileTime(E("f.txt"), pf::FileTime::Creation, t));
    EXPECT_TRUE(pf::GetFileTime(E("f.txt"), pf::FileTime::Access, t));
    fs::create_directory(N("d"));
    EXPECT_FALSE(pf::GetFileTime(E("d"), pf::FileTime::Write, t));
    EXPECT_FALSE(pf::GetFileTime(E("missing"), pf::FileTime::Write, t));
}

}  // namespace
