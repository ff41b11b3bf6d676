// Process services: the single-instance guard, named shared memory, registry keys, loaded
// modules, the run-patch hook, compiled-in resources and waiting for another process.
#include "foundation/win32only/processservices.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/common/formatconstants.h"
#include "foundation/thread/processwait.h"
#include "platform/files.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

// Points the special folder root at the temporary folder of the test, so that the Runtime and
// Settings folders are made there. The root and the game folder are process-wide, so the
// destructor resets both for the tests that follow.
class ProcessServices : public testsupport::TempDirTest {
protected:
    ProcessServices() : TempDirTest("procsvc") { platform::files::SetSpecialFolderRoot(root_.string()); }
    ~ProcessServices() override {
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
    }
};

TEST_F(ProcessServices, SecondGuardOfTheSameNameIsRefusedUntilTheFirstGoes) {
    // Held by pointer so that it can be destroyed in the middle of the test, which is what frees
    // the name.
    auto first = std::make_unique<win32only::CDualBoot>();
    win32only::CDualBoot second, other;
    const std::string name = "\x83Q\x81[\x83\x80/Mutex";  // cp932 and a slash: made file-safe
    EXPECT_TRUE(first->CreateBootMutex(name));
    // Both guards live in one process, so the lock has to refuse a second holder there too. A lock
    // owned by the process as a whole would let this one through.
    EXPECT_FALSE(second.CreateBootMutex(name));
    // The percent sign has to be escaped as well; otherwise this literal %2F would meet the
    // escaped slash of the first name.
    EXPECT_TRUE(other.CreateBootMutex("\x83Q\x81[\x83\x80%2FMutex"));  // its safe form differs
    first.reset();
    EXPECT_TRUE(second.CreateBootMutex(name));
    // The lock files stay in the private runtime folder, named safely.
    EXPECT_TRUE(std::filesystem::exists(N("Runtime/boot-%83Q%81%5B%83%80%2FMutex.lock")));
    // The mask drops special bits such as set-group-ID, leaving exactly mode 0700 to compare: all
    // rights for the owner, none for others.
    EXPECT_EQ(std::filesystem::status(N("Runtime")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// A name whose safe form passes a file name's length still guards: its lock file holds the front
// of the form and a digest of the whole name. Such a name failed the start for want of a file.
TEST_F(ProcessServices, ALongNameGuardsByItsDigest) {
    std::string longName, other;
    for (int i = 0; i < 100; ++i) longName += "\x82\xA0";  // 100 x あ: 600 bytes made safe
    // The extra character lies far behind the cut, so only the digest can tell the two names
    // apart.
    other = longName + "\x82\xA2";
    win32only::CDualBoot first, second, third;
    EXPECT_TRUE(first.CreateBootMutex(longName)) << first.GetFailureReason();
    EXPECT_FALSE(second.CreateBootMutex(longName));
    EXPECT_EQ(second.GetLastResult(), platform::process::LockResult::HeldElsewhere);
    EXPECT_TRUE(third.CreateBootMutex(other)) << third.GetFailureReason();  // the same front
    const std::string safe = win32only::MakeSafeObjectName(longName);
    EXPECT_EQ(safe.size(), formatconst::kSafeObjectNameMax);
    // Each escaped byte takes three characters, so the 183 kept here are 61 whole escapes and the
    // cut splits none. The loop runs on to 186 and substr trims the rest.
    std::string front;
    while (front.size() < 183) front += "%82%A0";
    EXPECT_EQ(safe.substr(0, 184), front.substr(0, 183) + "+");
    EXPECT_NE(safe, win32only::MakeSafeObjectName(other));
    EXPECT_EQ(win32only::MakeSafeObjectName(std::string(200, 'a')), std::string(200, 'a'));  // kept as it is
}

TEST_F(ProcessServices, TheGuardHoldsAgainstAnotherProcess) {
    win32only::CDualBoot guard;
    ASSERT_TRUE(guard.CreateBootMutex("VormidMutex"));
    const pid_t child = fork();
    if (child == 0) {
        win32only::CDualBoot second;
        // The child reports through its exit status, 0 meaning that it was refused. _exit leaves
        // at once, so the child neither returns into the fixture nor runs exit handlers on what
        // the parent still uses.
        _exit(second.CreateBootMutex("VormidMutex") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Lays out runtime folders and lock files that must be turned down, and checks that the result is
// Failed with a precise reason, not HeldElsewhere. A caller can thus tell a broken setup from a
// running instance.
TEST_F(ProcessServices, AGuardThatCannotBeMadeIsNotTakenForAnotherInstance) {
    namespace fs = std::filesystem;
    using platform::process::LockResult;
    const std::string runtime = N("Runtime").string();
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false: cannot be laid out here (the case is passed over)
        std::string why;
    };
    const Case cases[] = {
        {"others may write",
         [&] {
             fs::create_directory(runtime);
             // The mode is set in a separate step because the umask would strip the write bits
             // from a newly created folder.
             fs::permissions(runtime, fs::perms::all);
             return true;
         },
         "the runtime folder " + runtime + " may be written by other users (mode 0777)"},
        {"its group may write",
         [&] {
             fs::create_directory(runtime);
             fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_all);
             return true;
         },
         "the runtime folder " + runtime + " may be written by other users (mode 0770)"},
        {"a link to a private folder",
         [&] {
             fs::create_directory(N("private"));
             // The target has the proper mode, so the link alone can be the cause of the refusal.
             fs::permissions(N("private"), fs::perms::owner_all);
             fs::create_directory_symlink(N("private"), runtime);
             return true;
         },
         "the runtime folder " + runtime + " is a symbolic link"},
        {"a file",
         [&] {
             Touch("Runtime");
             return true;
         },
         "the runtime folder " + runtime + " is not a folder"},
        {"another user's",
         [&] {
             fs::create_directory(runtime);
             fs::permissions(runtime, fs::perms::owner_all);
             // Giving a folder away needs privileges, so for an ordinary user this returns false
             // and the case is skipped. A process running as 4242 itself would own the folder, and
             // the case would not apply.
             return chown(runtime.c_str(), 4242, 4242) == 0 && getuid() != 4242;  // needs root
         },
         "the runtime folder " + runtime + " belongs to another user (uid 4242)"},
        {"its lock file a folder",
         [&] {
             // The folder takes the very name the guard derives from "Game". The runtime folder
             // above it is made private, so its own checks pass and the failure comes from opening
             // the lock file.
             fs::create_directories(runtime + "/boot-Game.lock");
             fs::permissions(runtime, fs::perms::owner_all);
             return true;
         },
         "the lock file " + runtime + "/boot-Game.lock cannot be opened: Is a directory"},
        {"its lock file a link",
         [&] {
             fs::create_directory(runtime);
             fs::permissions(runtime, fs::perms::owner_all);
             Touch("elsewhere.lock");
             // The expected reason is the system's text for ELOOP, which open gives for a link it
             // was told not to follow, even when the target is an ordinary file.
             fs::create_symlink(N("elsewhere.lock"), runtime + "/boot-Game.lock");
             return true;
         },
         "the lock file " + runtime + "/boot-Game.lock cannot be opened: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty start. Removing a link leaves its target alone, so the private
        // folder and the linked file are removed separately.
        fs::remove_all(runtime);
        fs::remove_all(N("private"));
        fs::remove_all(N("elsewhere.lock"));
        if (!c.plant()) continue;
        win32only::CDualBoot guard;
        EXPECT_FALSE(guard.CreateBootMutex("Game"));
        EXPECT_FALSE(guard.IsHeld());
        EXPECT_EQ(guard.GetLastResult(), LockResult::Failed);
        EXPECT_EQ(guard.GetFailureReason(), c.why);
    }

    // Below a file no runtime folder can be made.
    Touch("blocker");
    platform::files::SetSpecialFolderRoot(N("blocker").string());
    win32only::CDualBoot guard;
    EXPECT_FALSE(guard.CreateBootMutex("Game"));
    EXPECT_EQ(guard.GetLastResult(), LockResult::Failed);
    EXPECT_EQ(guard.GetFailureReason(),
              "the runtime folder " + N("blocker/Runtime").string() + " cannot be made: Not a directory");

    // A sound folder: taken, then refused only because it is held, with no reason to tell.
    platform::files::SetSpecialFolderRoot(root_.string());
    // The last case left a runtime folder with a linked lock file, which would make the sound
    // attempt fail too.
    fs::remove_all(runtime);
    win32only::CDualBoot first, second;
    ASSERT_TRUE(first.CreateBootMutex("Game"));
    EXPECT_EQ(first.GetLastResult(), LockResult::Acquired);
    EXPECT_FALSE(second.CreateBootMutex("Game"));
    EXPECT_EQ(second.GetLastResult(), LockResult::HeldElsewhere);
    EXPECT_EQ(second.GetFailureReason(), "");
}

TEST_F(ProcessServices, SharedMemoryHasOneCreatorAndIsSeenByOpeners) {
    win32only::CFileMapping creator, second, reader;
    ASSERT_TRUE(creator.Create("TamselRunUserMessage", 64));
    EXPECT_EQ(creator.GetSize(), 64u);
    // Six bytes: the five letters and the terminating zero that the string comparison needs.
    std::memcpy(creator.GetView(), "hello", 6);
    EXPECT_FALSE(second.Create("TamselRunUserMessage", 64));
    // A refused creator must not end up attached to the existing block.
    EXPECT_EQ(second.GetView(), nullptr);
    ASSERT_TRUE(reader.Open("TamselRunUserMessage"));
    EXPECT_STREQ(static_cast<const char*>(reader.GetView()), "hello");
    EXPECT_EQ(reader.GetSize(), 0u);  // an opener does not learn the size
    reader.Unmap();
    EXPECT_EQ(reader.GetView(), nullptr);
    // Closing the creator takes the name away, so later openers find nothing.
    creator.Close();
    EXPECT_FALSE(reader.Open("TamselRunUserMessage"));
    EXPECT_FALSE(reader.Open("NoSuchMapping"));
}

TEST_F(ProcessServices, ABlockLeftByADeadCreatorIsReplaced) {
    win32only::CFileMapping mapping;
    ASSERT_TRUE(mapping.Create("probe", 8));
    win32only::CFileMapping probe;
    ASSERT_TRUE(probe.Open("probe"));
    // What a crashed creator leaves: the file without its lock.
    std::filesystem::copy_file(N("Runtime/map-probe"), N("Runtime/left"));
    // Close also removes the file, which is why the copy was taken beforehand. Renaming the copy
    // puts back a file of the same name that nobody has locked.
    mapping.Close();
    std::filesystem::rename(N("Runtime/left"), N("Runtime/map-probe"));
    win32only::CFileMapping fresh;
    // The size differs from the 8 bytes of the old block, so the check below shows that a new
    // block was made.
    EXPECT_TRUE(fresh.Create("probe", 16));
    EXPECT_EQ(fresh.GetSize(), 16u);
}

TEST_F(ProcessServices, RegistryKeysAreFoldersBelowTheSettings) {
    std::string folder;
    // Passing true makes the missing folders, each backslash starting a new level.
    ASSERT_TRUE(
        win32only::CRegistry::GetKeyFolder(win32only::CRegistry::kCurrentUser, "Software\\Maker\\Game", true, folder));
    EXPECT_TRUE(std::filesystem::is_directory(N("Settings/Registry/HKEY_CURRENT_USER/Software/Maker/Game")));
    win32only::CRegistry key;
    EXPECT_TRUE(key.Open(win32only::CRegistry::kCurrentUser, "Software\\Maker\\Game"));
    EXPECT_TRUE(key.Open(win32only::CRegistry::kCurrentUser, "software\\maker"));  // case-insensitive
    EXPECT_FALSE(key.Open(win32only::CRegistry::kLocalMachine, "Software\\Maker\\Game"));
    // The failed attempt also closes the key that was open before, so the object does not go on
    // pointing at the old one.
    EXPECT_FALSE(key.IsOpen());
    // Dot names and empty parts are refused as a whole. Taken as folder names, the double dots
    // would climb out of the settings folder.
    for (const char* refused : {"Software\\..\\..\\..", "..", "", "Software\\\\Maker", "Software\\."})
        EXPECT_FALSE(win32only::CRegistry::GetKeyFolder(win32only::CRegistry::kCurrentUser, refused, false, folder))
            << refused;
    // Only known root keys map to a folder; any other number is turned down.
    EXPECT_FALSE(key.Open(0x12345678u, "Software"));
}

TEST_F(ProcessServices, RunPatchCallsTheExportWithTheFiveValues) {
    std::filesystem::copy_file(TAMSEL_TEST_RUNPATCH, N("TamselRunPatch.dll"));
    mainsystem::SetGameFolder(E(root_) + "\\");  // one trailing backslash is removed, then added
    win32only::CTamselRunPatch patch;
    EXPECT_EQ(patch.GetPath(), E(root_) + "\\TamselRunPatch.dll");
    ASSERT_TRUE(patch.Exists());
    // The expected sum keeps its terms in separate decimal places, 3004535 in all, so swapped or
    // lost arguments change the result.
    EXPECT_EQ(patch.Run(3, 0, "-C=1", 5, formatconst::kStartupToken), 3 * 1000000 + 4 * 1000 + 5 * 100 + 35);
    EXPECT_EQ(patch.GetFailure(), "");

    // The old file must go first, because copy_file reports an error when its target exists.
    std::filesystem::remove(N("TamselRunPatch.dll"));
    std::filesystem::copy_file(TAMSEL_TEST_NORUNPATCH, N("TamselRunPatch.dll"));
    EXPECT_EQ(patch.Run(3, 0, "", 5, "t"), 0);  // no export
    EXPECT_EQ(patch.GetFailure(), "it has no \"RunPatch\" export");

    // A Windows module left in the folder: the loader's own reason, which names the file.
    std::filesystem::remove(N("TamselRunPatch.dll"));
    {
        std::ofstream out(N("TamselRunPatch.dll"), std::ios::binary);
        out << "MZ\x90" << std::string(200, '\0');
    }
    // The result is 0 here as it is for the absent export, so only the failure text tells the two
    // apart.
    EXPECT_EQ(patch.Run(3, 0, "", 5, "t"), 0);
    // The wording belongs to the system's loader, so the test looks only for the file name in it.
    EXPECT_NE(patch.GetFailure().find("TamselRunPatch.dll"), std::string::npos) << patch.GetFailure();

    std::filesystem::remove(N("TamselRunPatch.dll"));
    std::filesystem::create_directory(N("TamselRunPatch.dll"));
    EXPECT_FALSE(patch.Exists());  // a folder of that name does not count
    EXPECT_EQ(patch.Run(3, 0, "", 5, "t"), 0);
}

TEST_F(ProcessServices, LoadedModulesAreFoundWithoutLoadingThem) {
    win32only::CGetDLL dll;
    EXPECT_EQ(dll.Get("libnot-loaded-here.so"), nullptr);
    // The C library is already in the process, so it is found without being loaded by the lookup.
    EXPECT_NE(dll.Get("libc.so.6"), nullptr);
    EXPECT_EQ(dll.GetHandle(), dll.Get("libc.so.6"));
}

TEST(Resources, CompiledInResourcesAreCopied) {
    static const uint8_t kBytes[] = {1, 2, 3};
    static const win32only::SResource kTable[] = {{"SLK", "131", kBytes, 3}, {"SLK", "132", kBytes, 0}};
    win32only::RegisterResources(kTable, 2);
    std::vector<uint8_t> data;
    // The lookup takes the name before the type, the reverse of the order in the table rows.
    ASSERT_TRUE(win32only::LoadResourceData(0, "131", "SLK", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(win32only::LoadResourceData(0, "132", "SLK", data));  // empty
    EXPECT_FALSE(win32only::LoadResourceData(0, "131", "PSO", data));
    EXPECT_FALSE(win32only::LoadResourceData(0, "999", "SLK", data));
}

TEST(ProcessWait, WaitsUntilTheProcessEndsAndPumpsMeanwhile) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        char c;
        // The child has to close its own copy of the write end. The read ends only when no write
        // end is open, so with this one left open the child would wait forever.
        close(pipeFds[1]);
        (void)!read(pipeFds[0], &c, 1);  // ends when the parent lets it
        _exit(0);
    }
    close(pipeFds[0]);
    int pumps = 0;
    thread::WaitForProcessExit(static_cast<uint32_t>(child), [&] {
        // The callback itself lets the child go on its third call, so the wait cannot end properly
        // before three calls. Testing for exactly 3 closes the descriptor once.
        if (++pumps == 3) close(pipeFds[1]);
        usleep(1000);
    });
    EXPECT_GE(pumps, 3);
    int status = 0;
    // An ended child remains a zombie until its status is collected. That this call still finds it
    // shows that the wait treats a zombie as ended and leaves the status for the parent.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // No such process: nothing to wait for.
    EXPECT_TRUE(thread::WaitForProcessExit(0));
    EXPECT_TRUE(thread::WaitForProcessExit(0x7FFFFFF0u));
}

}  // namespace
