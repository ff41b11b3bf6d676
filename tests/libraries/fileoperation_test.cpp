// FileOperation: tests, copies, deletions, listings, sizes, times and the desktop opener, as a
// script calls them.
#include "libraries/fileoperation/fileoperation.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/thread/fatalend.h"
#include "platform/process.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using namespace fileoperation;
using dispatchrun::Args;

// Runs the library's functions through Dispatch on real files below the test folder, and judges
// them by the returned value and by what is on disk afterwards. Short helpers turn a relative name
// into an engine path, wrap it as a script argument and unpack the boolean or string array that
// comes back. Starting an outside program is replaced by a hook that only records the command
// line. One test also has an end of the program requested from another thread, with a counting
// function in place of the real end.
class FileOperationTest : public savelibs::CSaveLibTest {
protected:
    FileOperationTest() : CSaveLibTest("fileop") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        // Returning true makes the library believe the program started. The hook captures this
        // fixture, so TearDown has to remove it before the object goes away.
        platform::SetStartProgramHook([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        platform::SetStartProgramHook(nullptr);
        CSaveLibTest::TearDown();
    }
    // Engine path of a name below the test folder (`/` separated in the test, `\` for the engine).
    std::string P(const std::string& rel) {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(root_.string(), engine));
        std::string r = rel;
        for (char& c : r)
            if (c == '/') c = '\\';
        // For example, tree/a.txt becomes the folder's engine path followed by \tree\a.txt. An
        // empty name gives the folder itself, without a trailing backslash.
        return r.empty() ? engine : engine + "\\" + r;
    }
    vormelvm::CHLLValue Do(uint32_t f, std::vector<vormelvm::CHLLArg> args) {
        return Call(&Dispatch, f, std::move(args));
    }
    int B(uint32_t f, std::vector<vormelvm::CHLLArg> args) { return BoolOf(Do(f, std::move(args))); }
    int B1(uint32_t f, const std::string& rel) { return B(f, Args(vm.String(P(rel)))); }
    // For the copy functions the first name is the destination and the second the source.
    int B2(uint32_t f, const std::string& a, const std::string& b) {
        return B(f, Args(vm.String(P(a)), vm.String(P(b))));
    }
    std::vector<std::string> List(uint32_t f, const std::string& rel) {
        vormelvm::CHLLValue v = Do(f, Args(vm.String(P(rel))));
        EXPECT_EQ(v.type, vormelvm::kTypeArray);
        arrayfixture::CArrays arrays(vm);
        std::vector<std::string> out = arrays.StringsOf(v.page);
        return out;
    }

    std::vector<std::vector<std::string>> started;
};

TEST_F(FileOperationTest, Operations) {
    Touch("tree/B.txt", "bb");
    Touch("tree/a.txt", "a");
    Touch("tree/sub/z.txt");
    Touch("tree/sub/deeper/y.txt");
    Touch("tree/other/x.txt");
    Touch("copy-from.txt", "new");
    Touch("copy-to.txt", "old");
    Touch("delete-me.txt");
    const std::string prefix = P("tree") + "\\";

    struct SCase {
        const char* what;
        std::function<void()> check;
    };
    // The cases share one tree and run in this order. Those that change something work on names of
    // their own or must leave the tree alone, because the listing cases further down expect its
    // original contents.
    const SCase cases[] = {
        {"missing path: no file, no folder",
         [&] {
             EXPECT_EQ(B1(kExistsFile, "missing"), 0);
             EXPECT_EQ(B1(kIsFolder, "missing"), 0);
         }},
        {"a folder is no file",
         [&] {
             EXPECT_EQ(B1(kExistsFile, "tree"), 0);
             EXPECT_EQ(B1(kIsFolder, "tree"), 1);
             EXPECT_EQ(B1(kExistsFile, "tree/a.txt"), 1);
             EXPECT_EQ(B1(kIsFolder, "tree/a.txt"), 0);
         }},
        {"size of a file, of a folder, of nothing",
         [&] {
             // The global starts at 77 so that a 0 after a failed call proves the call wrote it.
             // On success the two bytes of B.txt give 2.
             vm.SetGlobal(0, 77);
             EXPECT_EQ(B(kGetFileSize, Args(vm.String(P("tree/B.txt")), RefInt())), 1);
             EXPECT_EQ(vm.Global(0), 2);
             vm.SetGlobal(0, 77);
             EXPECT_EQ(B(kGetFileSize, Args(vm.String(P("tree")), RefInt())), 0);
             EXPECT_EQ(vm.Global(0), 0);
             vm.SetGlobal(0, 77);
             EXPECT_EQ(B(kGetFileSize, Args(vm.String(P("missing")), RefInt())), 0);
             EXPECT_EQ(vm.Global(0), 0);
         }},
        {"copy replaces the destination",
         [&] {
             EXPECT_EQ(B2(kCopyFile, "copy-to.txt", "copy-from.txt"), 1);
             EXPECT_EQ(Slurp(N("copy-to.txt")), "new");
             EXPECT_EQ(B2(kCopyFile, "copy-to.txt", "missing"), 0);
             EXPECT_EQ(B2(kCopyFile, "copy-to.txt", "tree"), 0);
         }},
        {"delete a file; not a folder",
         [&] {
             EXPECT_EQ(B1(kDeleteFile, "delete-me.txt"), 1);
             EXPECT_FALSE(std::filesystem::exists(N("delete-me.txt")));
             EXPECT_EQ(B1(kDeleteFile, "delete-me.txt"), 0);
             // A folder is refused even by name alone, and the file inside it must survive the
             // attempt.
             EXPECT_EQ(B1(kDeleteFile, "tree/other"), 0);
             EXPECT_TRUE(std::filesystem::exists(N("tree/other/x.txt")));
         }},
        {"create a tree, with a trailing backslash",
         [&] {
             EXPECT_EQ(B(kCreateFolder, Args(vm.String(P("made/b/c") + "\\"))), 1);
             EXPECT_TRUE(std::filesystem::is_directory(N("made/b/c")));
             EXPECT_EQ(B1(kCreateFolder, "made/b/c"), 1);  // already there
             // The parent named here is an ordinary file, so no folder can be made below it.
             EXPECT_EQ(B1(kCreateFolder, "tree/a.txt/x"), 0);
         }},
        {"delete folder: a file is left alone",
         [&] {
             // True means here that no folder of this name is left, not that something was
             // removed: a file and a missing path both report it.
             EXPECT_EQ(B1(kDeleteFolder, "tree/a.txt"), 1);
             EXPECT_TRUE(std::filesystem::exists(N("tree/a.txt")));
             EXPECT_EQ(B1(kDeleteFolder, "missing"), 1);
         }},
        {"copy a folder tree",
         [&] {
             EXPECT_EQ(B2(kCopyFolder, "copied", "tree/sub"), 1);
             EXPECT_EQ(Slurp(N("copied/deeper/y.txt")), "x");
             EXPECT_EQ(B2(kCopyFolder, "copied2", "tree/a.txt"), 0);
             // The destination lies inside the source, so the copy would go on to meet its own
             // output; it has to be refused.
             EXPECT_EQ(B2(kCopyFolder, "tree/sub/inside", "tree"), 0);
         }},
        {"names sorted by bytes",
         [&] {
             // Byte order puts capitals first: B is 0x42 and a is 0x61. The lists of one folder
             // hold bare names, without the path.
             EXPECT_EQ(List(kListFiles, "tree"), (std::vector<std::string>{"B.txt", "a.txt"}));
             EXPECT_EQ(List(kListFolders, "tree"), (std::vector<std::string>{"other", "sub"}));
             EXPECT_TRUE(List(kListFiles, "missing").empty());
         }},
        {"recursive list: sub-folders' files first, own files last",
         [&] {
             // Own files come last for the starting folder only: within sub, z.txt stands before
             // deeper\y.txt. Entries are full engine paths, unlike the bare names of the other two
             // lists.
             EXPECT_EQ(List(kListFilesRecursive, "tree"),
                       (std::vector<std::string>{prefix + "other\\x.txt", prefix + "sub\\z.txt",
                                                 prefix + "sub\\deeper\\y.txt", prefix + "B.txt", prefix + "a.txt"}));
         }},
        {"open folder: a file or nothing opens nothing",
         [&] {
             EXPECT_EQ(B1(kOpenFolder, "tree/a.txt"), 0);
             EXPECT_EQ(B1(kOpenFolder, "missing"), 0);
             EXPECT_TRUE(started.empty());
             EXPECT_EQ(B1(kOpenFolder, "tree/sub"), 1);
             ASSERT_EQ(started.size(), 1u);
             // The opener gets the path in the host's own form, as a separate argument, so no
             // shell has to split or quote it.
             EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", N("tree/sub").string()}));
         }},
        {"numbers past the table",
         [&] {
             EXPECT_EQ(Do(15, {}).type, vormelvm::kTypeUnset);
             EXPECT_EQ(Do(kListFolders + 100, {}).type, vormelvm::kTypeUnset);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A failing ASSERT inside a check returns from that lambda only, so the remaining cases
        // still run.
        c.check();
    }
}

// A listing of a folder of a million names, a copy of a file of gigabytes, and a listing, copy or
// removal of a large tree take seconds while the machine's loop waits for them: an end handed
// over meanwhile is taken inside the call, and the call then goes on (the hook here returns).
int g_walkEnds = 0;
// The end is installed as a plain function, which cannot capture the fixture, so the count lives
// in a global that is reset for each walk.
void CountWalkEnd(const fatalend::SEscape&) { ++g_walkEnds; }

TEST_F(FileOperationTest, LongCallsTakeAHandedOverEnd) {
    std::filesystem::create_directories(N("walk/a/b"));
    std::ofstream(N("walk/a/b/f.txt")) << "x";
    // The order matters at the end of the list: the removal deletes the folder that the copy
    // before it made. The walked tree holds a single file, so the lists have one entry each.
    const std::vector<std::pair<const char*, std::function<void()>>> walks = {
        {"listing", [&] { EXPECT_EQ(List(kListFilesRecursive, "walk").size(), 1u); }},
        {"files of one folder", [&] { EXPECT_EQ(List(kListFiles, "walk/a/b").size(), 1u); }},
        {"folders of one folder", [&] { EXPECT_EQ(List(kListFolders, "walk/a").size(), 1u); }},
        {"copy of a file", [&] { EXPECT_EQ(B2(kCopyFile, "g.txt", "walk/a/b/f.txt"), 1); }},
        {"copy", [&] { EXPECT_EQ(B2(kCopyFolder, "copy", "walk"), 1); }},
        {"removal", [&] { EXPECT_EQ(B1(kDeleteFolder, "copy"), 1); }},
    };
    for (const auto& [what, walk] : walks) {
        SCOPED_TRACE(what);
        g_walkEnds = 0;
        fatalend::InstallEnd(&CountWalkEnd);
        // Joined before the walk begins, so the request is already pending when the call starts
        // and has to be taken exactly once inside it.
        std::thread([] { fatalend::RequestEnd(6); }).join();
        walk();
        // Read before the next line, which may run the counting function itself and would hide
        // that the walk missed the request.
        const int taken = g_walkEnds;
        fatalend::EndIfHandedOver();  // one the walk did not take, so that no backstop ends the test
        fatalend::InstallEnd(nullptr);
        EXPECT_EQ(taken, 1);
    }
    EXPECT_TRUE(std::filesystem::exists(N("walk/a/b/f.txt")));
    EXPECT_FALSE(std::filesystem::exists(N("copy")));
}

TEST_F(FileOperationTest, OpenFolderRefusesAPathTheOpenerWouldReadAsAnOption) {
    // The folder really exists, so the refusal below comes from its name and not from a missing
    // path.
    std::filesystem::create_directories(N("-x"));
    std::string back;
    ASSERT_TRUE(platform::files::GetCurrentFolder(back));
    // A relative name is needed to get a path that begins with a dash; an absolute path would not.
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked.
    ASSERT_TRUE(platform::files::SetCurrentFolder(P("")));
    const int opened = B(kOpenFolder, Args(vm.String("-x")));
    ASSERT_TRUE(platform::files::SetCurrentFolder(back));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(started.empty());
}

TEST_F(FileOperationTest, FileTimesFillTheSevenReferences) {
    Touch("timed.txt");
    const std::time_t when = 1700000000;  // a Tuesday
    std::filesystem::last_write_time(
        N("timed.txt"), std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
    std::tm local{};
    // Expected values come from the same instant through the local time zone, so the test holds in
    // whatever zone it runs.
    localtime_r(&when, &local);
    // Seven int globals to receive the parts.
    ASSERT_TRUE(
        vm.Load(".main main\n.global int y\n.global int mo\n.global int d\n.global int w\n.global int h\n"
                ".global int mi\n.global int s\n.function void main\n EndOfFile\n"));
    // Each run first sets the seven globals to -1, so a part the call does not write stands out.
    // The references go in the order year, month, day, weekday, hour, minute, second.
    auto run = [&](uint32_t f, const std::string& path) {
        std::vector<vormelvm::CHLLArg> args;
        args.push_back(vm.String(path));
        for (int i = 0; i < 7; ++i) {
            vm.SetGlobal(i, -1);
            args.push_back(vm.RefGlobalInt(i));
        }
        return B(f, std::move(args));
    };
    EXPECT_EQ(run(kGetFileWriteTime, P("timed.txt")), 1);
    // The C library counts years from 1900 and months from 0, while the script gets calendar
    // numbers. In UTC this instant is 14 November 2023, 22:13:20: tm_year 123 gives 2023, tm_mon
    // 10 gives 11, and the weekday stays 2, counted from Sunday as 0.
    EXPECT_EQ(vm.Global(0), local.tm_year + 1900);
    EXPECT_EQ(vm.Global(1), local.tm_mon + 1);
    EXPECT_EQ(vm.Global(2), local.tm_mday);
    EXPECT_EQ(vm.Global(3), local.tm_wday);
    EXPECT_EQ(vm.Global(4), local.tm_hour);
    EXPECT_EQ(vm.Global(5), local.tm_min);
    EXPECT_EQ(vm.Global(6), local.tm_sec);
    // Only success is checked for creation and access times, since last_write_time above sets the
    // write time alone.
    EXPECT_EQ(run(kGetFileCreationTime, P("timed.txt")), 1);
    EXPECT_EQ(run(kGetFileAccessTime, P("timed.txt")), 1);
    EXPECT_EQ(run(kGetFileWriteTime, P("missing.txt")), 0);
    // A failed call still writes its references: the -1 values are replaced by zeros, so a script
    // does not keep stale parts.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(vm.Global(i), 0);
}

}  // namespace
