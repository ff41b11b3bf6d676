/*
 * Checks parsed interface identifiers against hand-split fields, and the process-wide shell state
 * through its setters and getters. That state outlives a single test, so the second test opens
 * with a guard object.
 */
#include <string>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "tests/support/shell_fakes.h"

namespace {

TEST(ShellGuids, ParsedFromTheirRegistryForm) {
    // {64502E7C-721E-4B2A-B4CC-F2750CAEFEDF}, field by field.
    const common::GUID ide{0x64502E7C, 0x721E, 0x4B2A, {0xB4, 0xCC, 0xF2, 0x75, 0x0C, 0xAE, 0xFE, 0xDF}};
    EXPECT_TRUE(common::IsSameGUID(iid::IIDEWnd, ide));
    const common::GUID log{0x7CF012DE, 0x5DC3, 0x46C3, {0xA2, 0x0B, 0x3C, 0xAC, 0xB2, 0x78, 0x68, 0x35}};
    EXPECT_TRUE(common::IsSameGUID(iid::IOutputLog, log));
    // The two identifiers of the start-up ini are distinct values.
    EXPECT_FALSE(common::IsSameGUID(iid::IVormidIni, iid::IVormidIni2));
}

TEST(ProcessWide, MainSystemGameFolderAndConsoleMode) {
    testing_shell::ShellStateGuard guard;
    // A main system left registered by an earlier test would fail this line.
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
    testing_shell::FakeMainSystem mainSystem;
    mainsystem::SetMainSystem(&mainSystem);
    EXPECT_EQ(mainsystem::GetMainSystem(), &mainSystem);

    // The folder must be read before the overwrite, because the last line of this block puts
    // exactly this value back.
    const std::string before = mainsystem::GameFolder();
    mainsystem::SetGameFolder("\\games\\demo");
    EXPECT_EQ(mainsystem::GameFolder(), "\\games\\demo");
    mainsystem::SetGameFolder(before);

    EXPECT_FALSE(mainsystem::IsConsoleMode());
    mainsystem::SetConsoleMode(true);
    EXPECT_TRUE(mainsystem::IsConsoleMode());
}

}  // namespace
