// InstallInfo: products found by their registry keys (folders of the settings store) in the four
// places, and the installation kind from the start-up ini's RegName.
#include "libraries/installinfo/installinfo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/win32only/processservices.h"
#include "platform/files.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

using win32only::CRegistry;

// Runs the library's dispatcher against a settings store kept in a temporary folder, so the keys a
// test creates are the ones the library finds. MakeKey fills the store, and Run turns a result
// into a short text that holds both type and value, so a single comparison checks both. The
// install kind test uses a fake host instead, whose ini it changes between calls.
class InstallInfoTest : public testsupport::TempDirTest {
protected:
    // The base class is built first, so root_ is ready here, and the root is in place before any
    // test makes a key.
    InstallInfoTest() : TempDirTest("installinfo") { platform::files::SetSpecialFolderRoot(root_.string()); }
    // This body runs before the base destructor, so the root no longer points at the temporary
    // folder when the base goes away.
    ~InstallInfoTest() override { platform::files::SetSpecialFolderRoot(std::nullopt); }
    void SetUp() override { ASSERT_TRUE(vm.Load(".main main\n.function void main\n EndOfFile\n")); }

    // The folder path is not needed. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void MakeKey(uint32_t root, const std::string& key) {
        std::string folder;
        ASSERT_TRUE(CRegistry::GetKeyFolder(root, key, true, folder));
    }
    // The library's answer, as text: "b:1", "i:2", "invalid".
    std::string Run(uint32_t function, std::vector<vormelvm::CHLLArg> args = {}) {
        vormelvm::CHLLValue result;
        installinfo::Dispatch(&result, function, args);
        switch (result.type) {
        case vormelvm::kTypeBool: return std::string("b:") + (result.value ? "1" : "0");
        case vormelvm::kTypeInt: return "i:" + std::to_string(result.value);
        default: return "invalid";
        }
    }

    // Declared before vm, so it is built first and destroyed after it.
    testing_shell::ShellStateGuard guard;
    dispatchrun::CInstalledMachine vm;
};

TEST_F(InstallInfoTest, AProductIsFoundUnderAnyOfItsFourKeys) {
    struct SCase {
        uint32_t root;
        const char* key;
    };
    const SCase places[] = {
        {CRegistry::kLocalMachine, "SOFTWARE\\QuillmereGames\\One"},
        {CRegistry::kLocalMachine, "SOFTWARE\\Quillmere\\Two"},
        {CRegistry::kCurrentUser, "SOFTWARE\\QuillmereGames\\Three"},
        {CRegistry::kCurrentUser, "SOFTWARE\\Quillmere\\Four"},
        // Elsewhere: not a place the library looks.
        {CRegistry::kClassesRoot, "SOFTWARE\\Quillmere\\Five"},
        {CRegistry::kCurrentUser, "SOFTWARE\\Other\\Six"},
    };
    for (const SCase& p : places) MakeKey(p.root, p.key);
    // The climbing name, appended to the QuillmereGames key, would lead to Four, which exists, so
    // its 0 shows that the name itself is refused. The empty name would likewise stand for the
    // parent key, which exists too.
    const std::pair<const char*, const char*> cases[] = {
        {"One", "b:1"},   {"Two", "b:1"},
        {"Three", "b:1"}, {"Four", "b:1"},
        {"Five", "b:0"},  {"Six", "b:0"},
        {"Seven", "b:0"}, {"four", "b:1"},                 // keys ignore case
        {"", "b:0"},      {"..\\Quillmere\\Four", "b:0"},  // nothing climbs out
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(installinfo::kIsProductInstalled, dispatchrun::Args(vm.String(name))), expected);
    }
}

TEST_F(InstallInfoTest, TheInstallKindFollowsTheRegNamesFileNamePart) {
    testing_shell::FakeHost host;
    host.Install();
    // Only the part after the last backslash counts, and it must start with a capital "DL":
    // "x\DLgame" gives "DLgame" and kind 2, while "DL\game" gives "game" and kind 1. The 0x83
    // literal is split in two because a hex escape would otherwise take the D as another digit.
    const std::pair<std::string, const char*> cases[] = {
        {"x\\DLgame", "i:2"},
        {"DLgame", "i:2"},
        {"DL", "i:2"},
        {"dlgame", "i:1"},
        {"D", "i:1"},
        {"", "i:1"},
        {"DL\\game", "i:1"},
        // The 0x5C of a two-byte character is no separator.
        {"\x83\x5C"
         "DL",
         "i:1"},
        {"\x83\x5C\\DL", "i:2"},
    };
    for (const auto& [regName, expected] : cases) {
        SCOPED_TRACE(regName);
        host.Ini().regName = regName;
        EXPECT_EQ(Run(installinfo::kGetInstallKind), expected);
    }
    // With no ini to ask the kind is 0, distinct from the 1 given for an empty RegName. The same
    // holds below with no main system at all.
    host.Withhold(iid::IVormidIni2);
    EXPECT_EQ(Run(installinfo::kGetInstallKind), "i:0");
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(Run(installinfo::kGetInstallKind), "i:0");
    EXPECT_EQ(Run(2), "invalid");
}

}  // namespace
