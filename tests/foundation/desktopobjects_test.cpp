// The desktop objects over the headless window service: windows and their class, menus, the
// accelerators, dialogs with their handlers (the web confirmation), the yes-or-no question without
// a form, and the choice of display mode by each method.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/openwebdlg.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/clipboard.h"
#include "foundation/win32only/dialog.h"
#include "foundation/win32only/displaysetting.h"
#include "foundation/win32only/window.h"
#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/window.h"

namespace {

namespace pw = platform::window;
using namespace pw::win;

// Each test starts on the headless backend with its state reset, so windows, queued events and
// display modes left by one test cannot reach the next.
class DesktopObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
    }
    void TearDown() override {
        pw::headless::Reset();
        // Dialog forms are set through free functions and outlive the test that set them, so they
        // are taken out here. Otherwise a later test's dialog would be answered by an old form.
        win32only::SetDialogForm(nullptr);
        usernotice::SetDialogForms(nullptr);
    }
};

// Notes every message before handing it to the default procedure, so the window still behaves
// normally. Windows hold it by pointer, so the tests declare it before the window and it is
// destroyed after it.
struct Counter final : win32only::CWindowCallback {
    std::vector<uint32_t> messages;
    intptr_t WindowProc(win32only::HWND h, uint32_t m, uintptr_t w, intptr_t l) override {
        messages.push_back(m);
        return pw::DefWindowProc(h, m, w, l);
    }
};

TEST_F(DesktopObjectsTest, ASecondCreateReplacesTheWindowAndKeepsOneClass) {
    Counter callback;
    win32only::HWND first = 0;
    {
        win32only::CWindow window;
        window.SetClassName("C");
        window.SetCallback(&callback);
        ASSERT_TRUE(window.Create());
        first = window.GetHandle();
        ASSERT_TRUE(window.Create());
        EXPECT_FALSE(pw::IsWindow(first));
        EXPECT_TRUE(pw::IsWindow(window.GetHandle()));
        EXPECT_TRUE(window.IsRegistered());
        // The name is still taken, so registering it again fails: the second Create left the class
        // registered.
        EXPECT_FALSE(pw::RegisterClass("C"));
        // Destroyed by the desktop: the handle is cleared before the callback hears WM_DESTROY.
        pw::DestroyWindow(window.GetHandle());
        EXPECT_EQ(window.GetHandle(), 0u);
        EXPECT_EQ(callback.messages.back(), WM_DESTROY);
    }
    // The object's end unregisters the class.
    EXPECT_TRUE(pw::RegisterClass("C"));
}

TEST_F(DesktopObjectsTest, MenusOwnedOrBorrowedAndCheckStates) {
    const pw::MenuHandle borrowed = pw::CreateMenu();
    {
        // With false the menu only borrows the handle, which must survive this scope. The object
        // made with true further down destroys the same handle at its end.
        win32only::CMenu menu(borrowed, false);
        ASSERT_TRUE(menu.InsertItem(0, "a", 40104));
        ASSERT_TRUE(menu.InsertItem(1, "b", 40200));
        ASSERT_TRUE(menu.SetRadioCheck(40200, true));
        EXPECT_TRUE(menu.IsChecked(40200));
        menu.DisableItem();
        pw::MenuItem manual;
        // The false flag looks the item up by command id. The submenu below is fetched with true,
        // by position: it went in behind items 0 and 1, so it is at 2.
        ASSERT_TRUE(pw::GetMenuItem(borrowed, 40104, false, manual));
        EXPECT_EQ(manual.state, pw::MFS_GRAYED);
        // Checked and greyed is not "checked".
        pw::MenuItem item;
        pw::GetMenuItem(borrowed, 40200, false, item);
        item.state = pw::MFS_CHECKED | pw::MFS_DISABLED;
        pw::SetMenuItem(borrowed, 40200, false, item);
        EXPECT_FALSE(menu.IsChecked(40200));
        const pw::MenuHandle sub = pw::CreateMenu();
        ASSERT_TRUE(menu.InsertSubMenu("debug", sub));
        pw::GetMenuItem(borrowed, 2, true, item);
        EXPECT_EQ(item.subMenu, sub);
    }
    EXPECT_TRUE(pw::IsMenu(borrowed));
    { win32only::CMenu owned(borrowed, true); }
    EXPECT_FALSE(pw::IsMenu(borrowed));
    // A menu object without a handle refuses insertions and reports nothing as checked.
    win32only::CMenu none;
    EXPECT_FALSE(none.InsertSeparator(0));
    EXPECT_FALSE(none.IsChecked(1));
}

TEST_F(DesktopObjectsTest, AcceleratorsTurnKeysIntoCommands) {
    Counter callback;
    win32only::CWindow window;
    window.SetClassName("A");
    window.SetCallback(&callback);
    ASSERT_TRUE(window.Create());
    pw::ShowWindow(window.GetHandle(), SW_SHOW);
    win32only::CAccelerator table;
    table.SetTable({{0, VK_F11, 40004}, {win32only::CAccelerator::kAlt, VK_RETURN, 40001}});
    pw::headless::PushEvent(pw::headless::KeyEvent(true, VK_F11));
    pw::headless::PushEvent(pw::headless::KeyEvent(true, VK_RETURN));  // without Alt: no command
    std::vector<bool> translated;
    pw::Message m;
    // Key presses are offered to the table, and everything else is dispatched. Both key messages
    // are tested because Windows reports a key pressed with Alt held as WM_SYSKEYDOWN.
    while (pw::PeekMessage(m, true))
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
            translated.push_back(table.Translate(window.GetHandle(), m));
        else
            pw::DispatchMessage(m);
    EXPECT_EQ(translated, (std::vector<bool>{true, false}));
    EXPECT_EQ(std::count(callback.messages.begin(), callback.messages.end(), WM_COMMAND), 1);
}

TEST_F(DesktopObjectsTest, TheWebDialogCopiesAndAnswersByButton) {
    platform::clipboard::ClearForTests();
    // Static, so that the form below can reach them without capturing anything.
    static std::vector<int> presses;
    static std::vector<std::string> shown;
    // The buttons the form presses in turn, and what Open must return. In {2002, 1} the first
    // press does not settle the answer: the form is asked again, and the 1 gives the result 1.
    const struct {
        std::vector<int> presses;
        int result;
    } cases[] = {{{1}, 1}, {{2}, 0}, {{2002, 1}, 1}, {{win32only::kDialogClosed}, 0}, {{}, 0}};
    win32only::SetDialogForm([](const win32only::SDialogState& d) {
        // Recorded before the presses are looked at, so the case with no presses fills the list
        // too and the reads of shown[0] and shown[1] hold.
        for (const auto& item : d.items)
            if (item.id == usernotice::COpenWebDlg::kAddress || item.id == usernotice::COpenWebDlg::kText)
                shown.push_back(item.text);
        if (presses.empty()) return win32only::kDialogNotShown;
        const int p = presses.front();
        presses.erase(presses.begin());
        return p;
    });
    for (const auto& c : cases) {
        presses = c.presses;
        shown.clear();
        usernotice::COpenWebDlg dialog("title", "http://a.invalid/", "text");
        EXPECT_EQ(dialog.Open(), c.result);
        EXPECT_EQ(shown[0], "http://a.invalid/");
        EXPECT_EQ(shown[1], "text");
    }
    EXPECT_EQ(win32only::CClipboard().GetText(), "http://a.invalid/");
}

TEST_F(DesktopObjectsTest, AYesNoQuestionWithoutAFormAnswersYesAndSaysSo) {
    std::string console;
    platform::SetConsoleCapture(&console);
    EXPECT_EQ(usernotice::AskYesNo("q?", "caption"), usernotice::kIDYES);
    // The capture points at a local string, so it is ended before the checks and before that
    // string goes away.
    platform::SetConsoleCapture(nullptr);
    EXPECT_NE(console.find("q?"), std::string::npos);
    EXPECT_NE(console.find("IDYES"), std::string::npos);
}

TEST_F(DesktopObjectsTest, DisplayModesAreChosenByMethod) {
    pw::headless::SetScreenSize(1920, 1080);
    pw::headless::SetDisplayModes(
        {{1920, 1080, 32}, {1280, 768, 32}, {1280, 720, 32}, {320, 240, 32}, {640, 400, 32}, {640, 480, 32}});
    win32only::CDisplayModeDD dd;
    ASSERT_TRUE(dd.Initialize());
    // Small modes are not listed; 640 x 480 is.
    EXPECT_EQ(dd.Modes().size(), 4u);
    // With 320 x 240 and 640 x 400 left out, the list is 1920 x 1080, 1280 x 768, 1280 x 720, 640
    // x 480, which puts this mode at index 2.
    EXPECT_EQ(dd.FindMode(1280, 720, 32), 2);

    int32_t w = 0, h = 0;
    {
        win32only::CDisplaySetting byModes;  // method 0
        ASSERT_TRUE(byModes.ChangeResolution(1280, 720, w, h));
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(pw::GetSystemMetrics(SM_CYSCREEN), 720);
        EXPECT_TRUE(byModes.Restore());
        EXPECT_EQ(pw::GetSystemMetrics(SM_CYSCREEN), 1080);
    }
    {
        // The walk takes only a mode strictly smaller both ways than the best so far.
        win32only::CDisplaySetting byWalk;
        // From 1920 x 1080 the walk takes 1280 x 768. It then passes over 1280 x 720, whose width
        // is equal and not smaller, and 640 x 480 is below the request, so the height stays 768.
        byWalk.SetMethod(1);
        ASSERT_TRUE(byWalk.ChangeResolution(1280, 720, w, h));
        EXPECT_EQ(h, 768);
        EXPECT_TRUE(byWalk.IsChanged());
        // Back to 1920 x 1080 first, so that the next request matches the screen's current size.
        byWalk.Restore();
        // A request of the screen's own size changes nothing and still answers it.
        pw::headless::SetDisplayModes({{1920, 1080, 32}});
        ASSERT_TRUE(byWalk.ChangeResolution(1920, 1080, w, h));
        EXPECT_FALSE(byWalk.IsChanged());
        EXPECT_TRUE(byWalk.Restore());
    }
    win32only::CDisplaySetting desktop;
    // This method leaves the screen alone and answers with its present size, so the request
    // succeeds although 640 x 480 is no longer in the mode list.
    desktop.SetMethod(2);
    ASSERT_TRUE(desktop.ChangeResolution(640, 480, w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_FALSE(desktop.IsChanged());
}

}  // namespace
