// Files and paths over the platform file layer.
#include "foundation/filesystem/filesystem.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using filesystem::CFile;
using filesystem::CFilePath;

namespace {

// The engine side's bytes for this name. A scan that looks at single bytes would take the 0x5C for
// a path separator.
const std::string kHyo = "\x95\x5C";  // 表: its second byte is 0x5C
// The same character as the host's file system stores it. Tests hand one form to the engine and
// look for the other on disk, so the conversion of names is checked too.
const std::string kHyoUtf8 = "\xE8\xA1\xA8";

// A temporary game folder for each test.
class FileSystemTest : public testsupport::TempDirTest {
protected:
    FileSystemTest() : TempDirTest("filesystem") {}
    void SetUp() override {
        // Converts the host's path to the engine's form. The assertion stops the test at once,
        // because E() builds its paths on game_.
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), game_));
        // The game folder outlives a single test, so the old value is kept here and put back in
        // TearDown.
        savedGameFolder_ = mainsystem::GameFolder();
        mainsystem::SetGameFolder(game_);
    }
    void TearDown() override {
        mainsystem::SetGameFolder(savedGameFolder_);
        platform::files::SetSpecialFolderRoot(std::nullopt);
        // A value of -1 turns the fault off. Resetting it here covers a test that stopped at a
        // failed assertion while the fault was still set, which would otherwise break the writes
        // of later tests.
        platform::files::SetWriteFaultForTests(-1);
    }

    // Builds the engine's path for a name under the temporary game folder. The backslash is added
    // here, so rel must not start with one.
    std::string E(const std::string& rel) const { return game_ + "\\" + rel; }
    // The names in the folder that are a safe write's temporaries.
    std::vector<std::string> Temporaries(const std::string& rel = "") const {
        // Looks only at the folder itself, not below it. The iterator gives names in no fixed
        // order, so callers compare the result with an empty list or check its size.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(N(rel)))
            if (e.path().filename().string().find(".tamsel-tmp") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }

    std::string game_;
    std::string savedGameFolder_;
};

// ---- CFilePath -----------------------------------------------------------------------------

TEST(FilePath, BackslashHandlingIsCp932Aware) {
    struct Case {
        std::string path, added, removed, directory, fileName;
        // A byte index, not a count of characters, or -1 when the path has no separator.
        int lastBackslash;
    };
    const Case cases[] = {
        {"", "", "", "", "", -1},
        {"file.txt", "file.txt\\", "file.txt", "", "file.txt", -1},
        {"C:\\", "C:\\", "C:\\", "C:", "", 2},
        {"C:\\Game\\", "C:\\Game\\", "C:\\Game", "C:\\Game", "", 7},
        {"1:\\", "1:\\", "1:", "1:", "", 2},
        {"a\\\\", "a\\\\", "a\\", "a\\", "", 2},
        {"\\", "\\", "\\", "", "", 0},
        {"x" + kHyo, "x" + kHyo + "\\", "x" + kHyo, "", "x" + kHyo, -1},
        {"data\\" + kHyo + ".bmp", "data\\" + kHyo + ".bmp\\", "data\\" + kHyo + ".bmp", "data", kHyo + ".bmp", 4},
        // The rows from 0xF0 are read as the system reads them: 纊 (0xFA 0x5C) is one character,
        // and so is 匇 (0xFA 0x8A), whose second byte would otherwise take the backslash after it.
        {"d\\\xFA\x5C", "d\\\xFA\x5C\\", "d\\\xFA\x5C", "d", "\xFA\x5C", 1},
        {"d\\\xFA\x8A\\", "d\\\xFA\x8A\\", "d\\\xFA\x8A", "d\\\xFA\x8A", "", 4},
    };
    for (const auto& c : cases) {
        // Adding and removing both change the path in place, so each needs its own copy of the
        // input.
        CFilePath a(c.path), r(c.path);
        a.AddBackslash();
        r.RemoveBackslash();
        EXPECT_EQ(a.GetPath(), c.added) << c.path;
        EXPECT_EQ(r.GetPath(), c.removed) << c.path;
        EXPECT_EQ(CFilePath(c.path).GetDirectory(), c.directory) << c.path;
        EXPECT_EQ(CFilePath(c.path).GetFileName(), c.fileName) << c.path;
        EXPECT_EQ(CFilePath(c.path).FindLastBackslash(), c.lastBackslash) << c.path;
    }
}

TEST_F(FileSystemTest, GameFolderPaths) {
    // A game folder that already ends in a backslash must not get a second one, and one without
    // it, as set next, must get one.
    mainsystem::SetGameFolder("\\g\\");
    EXPECT_EQ(filesystem::MakeFullPath("code.okb"), "\\g\\code.okb");
    mainsystem::SetGameFolder("\\g");
    EXPECT_EQ(filesystem::MakeFullPath("a\\b"), "\\g\\a\\b");
    CFilePath p;
    p.SetDebugFirstFolder();
    EXPECT_EQ(p.GetPath(), "\\g\\DebugData\\01_First");
    p.SetDebugLastFolder();
    EXPECT_EQ(p.GetPath(), "\\g\\DebugData\\02_Last");
    // With no game folder the path stays relative. A backslash put in front would turn it into a
    // path from the root.
    mainsystem::SetGameFolder("");
    EXPECT_EQ(filesystem::MakeFullPath("code.okb"), "code.okb");
    p.SetDebugFirstFolder();
    EXPECT_EQ(p.GetPath(), "DebugData\\01_First");
}

TEST_F(FileSystemTest, WellKnownFolders) {
    // The home folder does not exist yet. Asking for the documents folder has to create it, which
    // the directory check below confirms.
    platform::files::SetSpecialFolderRoot(N("home").string());
    CFilePath p;
    p.SetMyDocumentsFolder();
    EXPECT_EQ(p.GetPath(), E("home\\Documents"));
    EXPECT_TRUE(fs::is_directory(N("home/Documents")));
    p.SetAppDataFolder();
    EXPECT_EQ(p.GetPath(), E("home\\AppData"));

    // No folder can be made there: the game folder stands in.
    Touch("blocked");
    // The root is now a plain file, so no folder can be created beneath it.
    platform::files::SetSpecialFolderRoot(N("blocked").string());
    p.SetMyDocumentsFolder();
    EXPECT_EQ(p.GetPath(), game_);
    // The fallback drops the trailing backslash: the result is game_ itself, not game_ with a
    // backslash.
    mainsystem::SetGameFolder(game_ + "\\");
    p.SetAppDataFolder();
    EXPECT_EQ(p.GetPath(), game_);

    p.SetModuleFilePath();
    EXPECT_EQ(p.GetFileName(), "foundation_tests");
    EXPECT_EQ(p.GetPath()[0], '\\');
}

TEST_F(FileSystemTest, GameFolderFiles) {
    // The explicit length of 7 carries the NUL and the bytes after it into the file; a plain
    // literal would end at abc.
    Touch("Start.ini", std::string("abc\0def", 7));
    Touch("empty.txt", "");
    fs::create_directory(N("folder"));
    EXPECT_TRUE(filesystem::FileExists("start.INI"));
    EXPECT_FALSE(filesystem::FileExists("folder"));
    EXPECT_FALSE(filesystem::FileExists("missing"));

    std::string text = "unchanged";
    EXPECT_TRUE(filesystem::ReadTextFile("Start.ini", text));
    // The text ends at the first NUL, although the file holds 7 bytes, as GetSize shows further
    // down.
    EXPECT_EQ(text, "abc");
    // An empty file counts as a failure here, unlike in ReadWholeFile, which accepts one.
    EXPECT_FALSE(filesystem::ReadTextFile("empty.txt", text));
    EXPECT_FALSE(filesystem::ReadTextFile("missing", text));

    CFile f;
    EXPECT_TRUE(f.OpenInGameFolder("START.ini"));
    EXPECT_EQ(f.GetSize(), 7u);
}

// ---- CFile ---------------------------------------------------------------------------------

TEST_F(FileSystemTest, FileReadsRespectTheSize) {
    // 0x12345678 and -2 little-endian, "name" and "" with their NULs, then "ab\0cd".
    Touch("f.bin", std::string("\x78\x56\x34\x12\xFE\xFF\xFF\xFFname\0\0ab\0cd", 19));
    CFile f;
    ASSERT_TRUE(f.Open(E("f.bin")));
    ASSERT_EQ(f.GetSize(), 19u);
    uint32_t u = 0;
    int32_t i = 0;
    std::string s;
    EXPECT_TRUE(f.ReadInt(u));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_TRUE(f.ReadInt(i));
    EXPECT_EQ(i, -2);
    // A string read also consumes its NUL. The two integers end at offset 8, name ends at 13 and
    // the empty string at 14.
    EXPECT_TRUE(f.ReadString(s));
    EXPECT_EQ(s, "name");
    EXPECT_TRUE(f.ReadString(s));
    EXPECT_EQ(s, "");
    // All five bytes are consumed, but the value is cut at the first NUL. So s is ab while the
    // position moves from 14 to 19.
    EXPECT_TRUE(f.ReadFixedString(s, 5));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(f.GetPosition(), 19u);
    EXPECT_TRUE(f.Read(&u, 0));  // nothing, at the very end
    EXPECT_FALSE(f.Read(&u, 1));
    // At the end of the file there is no NUL left to find, so the read fails instead of giving an
    // empty string.
    EXPECT_FALSE(f.ReadString(s));

    EXPECT_FALSE(f.Seek(19));  // the very end is refused
    EXPECT_EQ(f.GetPosition(), 19u);
    EXPECT_TRUE(f.Seek(18));
    // One byte is left at offset 18, so a fixed field of two does not fit.
    EXPECT_FALSE(f.ReadFixedString(s, 2));
    EXPECT_TRUE(f.Seek(14));
    char buf[8];
    // 14 + 6 is 20, past the size of 19. The refusal leaves the position at 14, so the read of 5
    // bytes below still fits exactly.
    EXPECT_FALSE(f.Read(buf, 6));  // passes the size: refused before reading
    EXPECT_EQ(f.GetPosition(), 14u);
    EXPECT_TRUE(f.Read(buf, 5));

    EXPECT_TRUE(f.Close());
    // Closing a file that is already closed succeeds as well.
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.Read(buf, 1));
    EXPECT_FALSE(f.Seek(0));
    EXPECT_FALSE(f.Open(E("missing")));
    fs::create_directory(N("dir"));
    EXPECT_FALSE(f.Open(E("dir")));
}

// ---- whole files ---------------------------------------------------------------------------

TEST_F(FileSystemTest, WholeFiles) {
    const uint8_t data[] = {1, 2, 3, 0, 255};
    EXPECT_TRUE(filesystem::WriteWholeFileSafely(E("a.bin"), data, 5));
    EXPECT_TRUE(filesystem::WriteWholeFileSafely(E("empty.bin"), data, 0));
    // The write does not create missing parent folders; CreateFolderTree is the call for that.
    EXPECT_FALSE(filesystem::WriteWholeFileSafely(E("nofolder\\a.bin"), data, 5));
    EXPECT_EQ(fs::file_size(N("empty.bin")), 0u);
    EXPECT_EQ(filesystem::GetFileSizeByName(E("A.BIN")), 5u);
    // A missing file gives 0, the same as an empty one, so the size alone cannot tell whether a
    // file exists.
    EXPECT_EQ(filesystem::GetFileSizeByName(E("missing")), 0u);

    std::vector<uint8_t> bytes = {9};
    EXPECT_TRUE(filesystem::ReadWholeFile(E("a.bin"), bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(data, data + 5));
    EXPECT_TRUE(filesystem::ReadWholeFile(E("empty.bin"), bytes));
    EXPECT_TRUE(bytes.empty());
    // Refilled so that the failed read can be seen to leave the caller's bytes alone, whereas
    // reading the empty file cleared them.
    bytes = {9};
    EXPECT_FALSE(filesystem::ReadWholeFile(E("missing"), bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{9});

    auto mem = filesystem::ReadWholeFileToMemory(E("a.bin"));
    ASSERT_TRUE(mem.IsValid());
    ASSERT_EQ(mem->GetSize(), 5);
    EXPECT_EQ(mem->GetData()[4], 255);
    // An empty file gives a valid object of size 0. Only the failed read gives a null one, so
    // callers must test for null and not for size.
    auto empty = filesystem::ReadWholeFileToMemory(E("empty.bin"));
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_TRUE(filesystem::ReadWholeFileToMemory(E("missing")).IsNull());
}

TEST_F(FileSystemTest, SafeWriteKeepsTheOldFileWhenTheWriteFails) {
    // The file on disk has a capital S and the writes below ask for save.dat, so they must find
    // the existing file whatever the case.
    Touch("Save.dat", "previous save");
    const std::string fresh(100, 'n');

    std::string trace;
    // The capture holds a pointer to this local string, so it has to be cleared before the string
    // goes out of scope.
    platform::SetDebuggerCapture(&trace);
    platform::files::SetWriteFaultForTests(50);  // the disk gives out halfway
    EXPECT_FALSE(filesystem::WriteWholeFileSafely(E("save.dat"), fresh.data(), 100));
    platform::files::SetWriteFaultForTests(-1);
    platform::SetDebuggerCapture(nullptr);
    EXPECT_EQ(Slurp(N("Save.dat")), "previous save");
    EXPECT_EQ(Temporaries(), std::vector<std::string>());
    // Said with the path as the player knows it, and the system's reason.
    EXPECT_EQ(trace, "file " + filesystem::ShownPath(E("Save.dat")) + " not written: No space left on device\n");

    EXPECT_TRUE(filesystem::WriteWholeFileSafely(E("save.dat"), fresh.data(), 100));
    EXPECT_EQ(Slurp(N("Save.dat")), fresh);  // replaced under its own name
    // Relies on the host telling names apart by case. A second file under the requested spelling
    // would mean the old save had not been replaced.
    EXPECT_FALSE(fs::exists(N("save.dat")));
    EXPECT_TRUE(filesystem::WriteWholeFileSafely(E("save.dat"), fresh.data(), 0));
    EXPECT_EQ(fs::file_size(N("Save.dat")), 0u);

    fs::create_directory(N("folder"));
    // A folder in the target's place makes the write fail. The folder must survive, and the
    // temporary must be cleaned up.
    EXPECT_FALSE(filesystem::WriteWholeFileSafely(E("folder"), fresh.data(), 1));
    EXPECT_TRUE(fs::is_directory(N("folder")));
    EXPECT_EQ(Temporaries(), std::vector<std::string>());

    // A name taken (here by this live process's own) is passed over, never written into.
    Touch("stale.dat.tamsel-tmp-" + std::to_string(getpid()) + "-0", "someone else's");
    // With the file above, the numbers 0 to 3 are now taken for this process id.
    for (int i = 1; i < 4; ++i) Touch("stale.dat.tamsel-tmp-" + std::to_string(getpid()) + "-" + std::to_string(i));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(filesystem::WriteWholeFileSafely(E("stale.dat"), fresh.data(), 100));
    EXPECT_EQ(Slurp(N("stale.dat")), fresh);
    EXPECT_EQ(Slurp(N("stale.dat.tamsel-tmp-" + std::to_string(getpid()) + "-0")), "someone else's");
    // These are the four files planted above. The eight writes removed their own temporaries and
    // left the planted ones in place.
    EXPECT_EQ(Temporaries().size(), 4u);
}

// Two processes (two runs of a game share its save folder) write one file again and again while
// this one reads it: the file is always the whole of one writer's bytes, never cut or empty, every
// write succeeds, and no temporary is left.
TEST_F(FileSystemTest, TwoProcessesWritingOneFileNeverMeetInATemporary) {
    // The two contents differ in both letter and length, so a cut, empty or mixed file equals
    // neither of them.
    const std::string first(300000, 'a'), second(200000, 'b');
    Touch("shared.sav", first);
    pid_t writers[2] = {-1, -1};
    for (int w = 0; w < 2; ++w) {
        const std::string& bytes = w == 0 ? first : second;
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            bool ok = true;
            for (int i = 0; i < 150; ++i)
                ok = filesystem::WriteWholeFileSafely(E("shared.sav"), bytes.data(),
                                                      static_cast<uint32_t>(bytes.size())) &&
                     ok;
            // Leaves the child at once. A normal return would run the rest of the test and its
            // TearDown in the child too, on the folder the parent is still using.
            _exit(ok ? 0 : 1);
        }
    }
    int reads = 0, wrong = 0;
    bool done[2] = {false, false};
    int status[2] = {0, 0};
    while (!done[0] || !done[1]) {
        std::vector<uint8_t> read;
        if (filesystem::ReadWholeFile(E("shared.sav"), read)) {
            ++reads;
            const std::string text(read.begin(), read.end());
            if (text != first && text != second) ++wrong;
        }
        // With WNOHANG, waitpid gives 0 while the child still runs, so the reading goes on. A
        // child already collected must not be asked for again: the call would give -1, done would
        // turn false and the loop would not end.
        for (int w = 0; w < 2; ++w)
            if (!done[w]) done[w] = waitpid(writers[w], &status[w], WNOHANG) == writers[w];
    }
    // Without a single successful read, the check for wrong contents would pass without having
    // tested anything.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    for (int s : status) EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0) << s;
    EXPECT_EQ(Temporaries(), std::vector<std::string>());
}

// ---- listings ------------------------------------------------------------------------------

TEST_F(FileSystemTest, ListingsAreSortedByBytes) {
    for (const char* n : {"d/a.txt", "d/B.txt", "d/9.png", "d/10.png", "d/.dot"}) Touch(n);
    Touch("d/" + kHyoUtf8);
    fs::create_directories(N("d/sub"));
    fs::create_directories(N("d/Sub2"));
    fs::create_symlink(N("d/a.txt"), N("d/filelink"));
    fs::create_symlink(N("d/sub"), N("d/dirlink"));
    // A pipe is neither a file nor a folder, so it must be missing from all the listings below.
    ASSERT_EQ(mkfifo(N("d/pipe").c_str(), 0600), 0);

    using V = std::vector<std::string>;
    // Byte order puts 10.png before 9.png and capitals before small letters, with 表 last because
    // its first byte is 0x95. A link to a file is listed as a file.
    EXPECT_EQ(filesystem::ListFiles(E("d")), (V{".dot", "10.png", "9.png", "B.txt", "a.txt", "filelink", kHyo}));
    // The same list without the name that starts with a dot.
    EXPECT_EQ(filesystem::ListPlainFiles(E("d")), (V{"10.png", "9.png", "B.txt", "a.txt", "filelink", kHyo}));
    // The folder is found although its case differs. A link to a folder counts as a folder here,
    // while the recursive listings leave such links out.
    EXPECT_EQ(filesystem::ListFolders(E("D")), (V{"Sub2", "dirlink", "sub"}));
    EXPECT_TRUE(filesystem::ListFiles(E("missing")).empty());
    EXPECT_TRUE(filesystem::ListFolders(E("d\\a.txt")).empty());
}

TEST_F(FileSystemTest, RecursiveListingsInPreOrderAndNeverThroughLinks) {
    Touch("r/top.txt");
    Touch("r/a/a1.txt");
    Touch("r/a/x/ax.txt");
    Touch("r/B/b1.txt");
    fs::create_directories(N("r/a/y"));
    fs::create_symlink(N("r"), N("r/a/loop"));  // would make the walk endless if entered

    const std::string r = E("r");
    using V = std::vector<std::string>;
    // A folder comes before its own subfolders, and those before its next sibling. B sorts before
    // a by bytes, and the link named loop is not listed.
    EXPECT_EQ(filesystem::ListFoldersRecursive(r), (V{r + "\\B", r + "\\a", r + "\\a\\x", r + "\\a\\y"}));
    // Files and subfolders are ordered together by name: a1.txt comes before the contents of x,
    // and top.txt after those of B and a.
    V want = {r + "\\B\\b1.txt", r + "\\a\\a1.txt", r + "\\a\\x\\ax.txt", r + "\\top.txt"};
    EXPECT_EQ(filesystem::ListFilesRecursive(r), want);
    // The old entry must be gone afterwards: the list is replaced, not added to, which is why 4
    // entries are expected and not 5.
    V out = {"stale"};
    filesystem::ListFilesRecursive(r + "\\", out);  // the folder may end in a backslash
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(out.back(), r + "\\top.txt");
}

// ---- trees ---------------------------------------------------------------------------------

TEST_F(FileSystemTest, CreateFolderTree) {
    EXPECT_TRUE(filesystem::CreateFolderTree(E("a\\b\\c")));
    EXPECT_TRUE(fs::is_directory(N("a/b/c")));
    EXPECT_TRUE(filesystem::CreateFolderTree(E("A\\B\\c")));  // there already
    EXPECT_TRUE(filesystem::CreateFolderTree(E("t\\u\\")));
    EXPECT_TRUE(fs::is_directory(N("t/u")));
    // Splitting at the second byte of 表 would give wrong levels; the result must be exactly two
    // nested folders.
    EXPECT_TRUE(filesystem::CreateFolderTree(E(kHyo + "\\" + kHyo)));
    EXPECT_TRUE(fs::is_directory(N(kHyoUtf8 + "/" + kHyoUtf8)));
    // Characters of the rows from 0xFA whose second byte is 0x5C or a first byte: each is one
    // level, as the system reads it.
    EXPECT_TRUE(filesystem::CreateFolderTree(E("\xFA\x5C\\\xFA\x8A\\x")));
    EXPECT_TRUE(fs::is_directory(N("\xE7\xBA\x8A/\xE5\x8C\x87/x")));  // 纊/匇/x
    Touch("file");
    // A plain file in the way is a failure, whether it stands at the last level or in the middle
    // of the path.
    EXPECT_FALSE(filesystem::CreateFolderTree(E("file")));
    EXPECT_FALSE(filesystem::CreateFolderTree(E("file\\sub")));
}

TEST_F(FileSystemTest, DeleteFolderTree) {
    Touch("file", "kept");
    EXPECT_TRUE(filesystem::DeleteFolderTree(E("file")));  // no folder: nothing to do
    EXPECT_EQ(Slurp(N("file")), "kept");
    EXPECT_TRUE(filesystem::DeleteFolderTree(E("missing")));

    Touch("outside/keep.txt", "keep");
    Touch("tree/.dot");
    Touch("tree/sub/deep/f.txt");
    // The link itself must go with the tree, but what it points to must stay, as the check of
    // keep.txt shows.
    fs::create_symlink(N("outside"), N("tree/sub/link"));
    // The pipe has to be removed as well, or the folder would not be empty and could not be
    // deleted.
    ASSERT_EQ(mkfifo(N("tree/pipe").c_str(), 0600), 0);
    EXPECT_TRUE(filesystem::DeleteFolderTree(E("TREE")));
    EXPECT_FALSE(fs::exists(N("tree")));
    EXPECT_EQ(Slurp(N("outside/keep.txt")), "keep");
}

TEST_F(FileSystemTest, CopyFolderTree) {
    Touch("src/a.txt", "a");
    Touch("src/sub/b.txt", "b");
    Touch("dst/a.txt", "old");
    // The destination comes first and the source second. Existing files are overwritten, and a
    // missing destination, as in the next copy, is created with its parents.
    EXPECT_TRUE(filesystem::CopyFolderTree(E("dst"), E("src")));
    EXPECT_EQ(Slurp(N("dst/a.txt")), "a");
    EXPECT_EQ(Slurp(N("dst/sub/b.txt")), "b");
    EXPECT_TRUE(filesystem::CopyFolderTree(E("new\\deep"), E("src")));
    EXPECT_EQ(Slurp(N("new/deep/sub/b.txt")), "b");

    EXPECT_FALSE(filesystem::CopyFolderTree(E("x"), E("src\\a.txt")));
    EXPECT_FALSE(filesystem::CopyFolderTree(E("x"), E("missing")));
    // A source that is a plain file or missing is refused before the destination is created.
    EXPECT_FALSE(fs::exists(N("x")));
    // Into itself: refused before anything is made.
    EXPECT_FALSE(filesystem::CopyFolderTree(E("src\\sub\\copy\\more"), E("src")));
    EXPECT_FALSE(fs::exists(N("src/sub/copy")));
    // Copying a folder onto itself is refused as well, not treated as already done.
    EXPECT_FALSE(filesystem::CopyFolderTree(E("src"), E("src")));
}

TEST_F(FileSystemTest, FileTimes) {
    Touch("f.txt");
    int y = -1, mo = -1, d = -1, w = -1, h = -1, mi = -1, s = -1;
    EXPECT_TRUE(filesystem::GetFileWriteTime(E("f.txt"), y, mo, d, w, h, mi, s));
    EXPECT_GE(y, 2024);
    EXPECT_TRUE(mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && w >= 0 && w <= 6);
    EXPECT_TRUE(filesystem::GetFileCreationTime(E("f.txt"), y, mo, d, w, h, mi, s));
    EXPECT_TRUE(filesystem::GetFileAccessTime(E("f.txt"), y, mo, d, w, h, mi, s));
    EXPECT_FALSE(filesystem::GetFileWriteTime(E("missing"), y, mo, d, w, h, mi, s));
    // The earlier calls left real values in these variables, so the zeros show that a failed call
    // clears all seven.
    EXPECT_EQ((std::vector<int>{y, mo, d, w, h, mi, s}), std::vector<int>(7, 0));
}

}  // namespace
