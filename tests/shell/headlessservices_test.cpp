// The window services of the headless window: settings kept in memory, the screensaver lock's
// 30-second hold on the program clock, the anti-alias option, and local documents handed to the
// desktop's opener.
#include "shell/mainwindow/headlessservices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "tests/support/shell_fakes.h"

namespace {

// Setting 1 gives back the number it was given, while setting 4 is a switch: 7 goes in and 1 comes
// out. Ids out of range, 5 for Set and -1 for Get, return false.
TEST(HeadlessWindowServices, SettingsKeepTheirNumbersAndKinds) {
    mainwindow::CHeadlessWindowSetting window;
    int32_t value = -1;
    EXPECT_TRUE(window.Set(1, 42));  // the int setting
    EXPECT_TRUE(window.Set(4, 7));   // a switch
    EXPECT_TRUE(window.Get(1, &value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(window.Get(4, &value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(window.Set(5, 1));
    EXPECT_FALSE(window.Get(-1, &value));

    // Cursor setting 0 is a switch as well, so 3 reads back as 1; id 3 is refused in both
    // directions.
    mainwindow::CHeadlessMouseCursorConfig cursor;
    EXPECT_TRUE(cursor.Set(0, 3));
    EXPECT_TRUE(cursor.Get(0, &value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(cursor.Set(3, 1));
    EXPECT_FALSE(cursor.Get(3, &value));

    // Option 0 is a number and must not collapse to a switch: 2 stays 2.
    mainwindow::CHeadlessDXOption option;
    EXPECT_TRUE(option.Set(0, 2));
    EXPECT_TRUE(option.Get(0, &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(option.Set(1, 2));
}

TEST(HeadlessWindowServices, TheScreensaverLockHoldsThirtySeconds) {
    platform::VirtualClock clock(5000);
    platform::ScopedClock scoped(clock);
    mainwindow::CHeadlessScreensaverLock lock;
    EXPECT_FALSE(lock.IsDisabled());
    lock.Set(true);
    // The lock was set at 5000 ms, so it still holds at 34999 and has run out at 35000.
    clock.Advance(29999);
    EXPECT_TRUE(lock.IsDisabled());
    clock.Advance(1);
    EXPECT_FALSE(lock.IsDisabled());
    lock.Set(true);  // the script extends it
    EXPECT_TRUE(lock.IsDisabled());
    // Unlocking ends the hold at once, with no time passing.
    lock.Set(false);
    EXPECT_FALSE(lock.IsDisabled());
}

TEST(HeadlessWindowServices, OnlyLocalHtmlDocumentsGoToTheOpener) {
    testing_shell::ShellStateGuard guard;
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    std::vector<std::vector<std::string>> started;
    // The hook records the argument list in place of a real program start; returning true reports
    // success.
    platform::SetStartProgramHook([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    mainwindow::CHeadlessOpenWeb web;
    // Backslashes become forward slashes before the path is handed over.
    web.OpenFile("\\games\\demo\\Manual\\index.html");
    EXPECT_EQ(clock.Milliseconds(), 200u);  // the pause for leaving full screen
    // The extension is matched without regard to case, and .htm counts too; the path keeps its own
    // case.
    web.OpenFile("\\games\\demo\\Manual\\INDEX.HTM");
    web.OpenFile("\\games\\demo\\readme.txt");
    web.OpenFile("-rf.html");  // would read as an option
    web.OpenURL("https://example.invalid/");
    // The hook holds a reference to the local vector, so it is removed before the test returns.
    platform::SetStartProgramHook(nullptr);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "/games/demo/Manual/index.html"},
                                                              {"xdg-open", "/games/demo/Manual/INDEX.HTM"}}));
}

TEST(HeadlessWindowServices, TheWindowAnswersEachByItsGuid) {
    mainwindow::SHeadlessServices services;
    // The expected address is cast to the interface first, since a base class may lie at another
    // address than the object.
    EXPECT_EQ(services.QueryInterface(iid::IWindowSetting), static_cast<IWindowSetting*>(&services.windowSetting));
    EXPECT_EQ(services.QueryInterface(iid::IMouseCursorConfig),
              static_cast<IMouseCursorConfig*>(&services.mouseCursor));
    EXPECT_EQ(services.QueryInterface(iid::IDisableScreensaver),
              static_cast<IDisableScreensaver*>(&services.screensaver));
    EXPECT_EQ(services.QueryInterface(iid::IDXOption), static_cast<IDXOption*>(&services.dxOption));
    EXPECT_EQ(services.QueryInterface(iid::IOpenWeb), static_cast<IOpenWeb*>(&services.openWeb));
    // An interface the services do not offer gives null.
    EXPECT_EQ(services.QueryInterface(iid::IGraphEngine), nullptr);
}

}  // namespace
