// The main window's menus, accelerators and commands on the headless window service: the menu
// bar's items and grey state, keys working the menu, back to title, the version notice, the
// system commands, the debug items, and the full-screen drop-down menu.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/inputfixture.h"

namespace {

using namespace inputtest;
using Kind = pw::headless::Event::Kind;
namespace command = mainwindow::command;

std::string TextAt(pw::MenuHandle menu, uint32_t position) {
    pw::MenuItem item;
    if (!pw::GetMenuItem(menu, position, true, item)) return "<none>";
    return item.type == pw::MFT_SEPARATOR ? "-" : item.text;
}

bool Greyed(pw::MenuHandle menu, uint32_t id) {
    pw::MenuItem item;
    return pw::GetMenuItem(menu, id, false, item) && (item.state & pw::MFS_GRAYED) == pw::MFS_GRAYED;
}

class MenuTest : public InputWindowTest {
protected:
    // Full screen, the cursor resting on the top row until the drop-down opens and slides down.
    mainwindow::CFullScreenMenu& OpenDropDown(bool waitForTheSlide = true) {
        EXPECT_TRUE(window->EnterFullScreen());
        MoveTo(500, 0);
        for (int i = 0; i < 10 && window->DropDownMenu().IsClosed(); ++i) Advance(100, 100);
        mainwindow::CFullScreenMenu& menu = window->DropDownMenu();
        EXPECT_FALSE(menu.IsClosed());
        if (waitForTheSlide) Advance(200, 10);
        return menu;
    }
    void Alt(int vk) {
        Key(VK_MENU, true);
        Press(vk);
        Key(VK_MENU, false);
    }
    void Choose(uint32_t id) {
        Push(pw::headless::MenuCommandEvent(id));
        Pump();
    }
};

TEST_F(MenuTest, TheMenuBarAndTheSystemMenuHoldTheirItems) {
    Make();
    const pw::MenuHandle bar = pw::GetMenu(H());
    ASSERT_EQ(bar, window->MainMenu());
    ASSERT_EQ(pw::GetMenuItemCount(bar), 2);
    EXPECT_EQ(TextAt(bar, 0), common::Cp932("システム(&S)"));
    EXPECT_EQ(TextAt(bar, 1), common::Cp932("ヘルプ(&H)"));
    pw::MenuItem system, help;
    pw::GetMenuItem(bar, 0, true, system);
    pw::GetMenuItem(bar, 1, true, help);
    // The window's reset is there too: Alt+Space, which opens the system menu, is the desktop's.
    const std::vector<std::string> systemItems = {
        common::Cp932("画像保存(&S)...\tAlt+S"),         "-", common::Cp932("タイトル画面に戻る(&R)\tAlt+R"), "-",
        common::Cp932("ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)"), "-", common::Cp932("ゲームを終了する(&X)\tAlt+F4")};
    ASSERT_EQ(pw::GetMenuItemCount(system.subMenu), static_cast<int>(systemItems.size()));
    for (uint32_t i = 0; i < systemItems.size(); ++i) EXPECT_EQ(TextAt(system.subMenu, i), systemItems[i]) << i;
    EXPECT_EQ(TextAt(help.subMenu, 0), common::Cp932("プレイングマニュアル(&M)"));
    EXPECT_EQ(TextAt(help.subMenu, 2), common::Cp932("バージョン情報(&A)"));
    const pw::MenuHandle sys = pw::GetSystemMenu(H());
    EXPECT_EQ(TextAt(sys, 0), common::Cp932("ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)"));
    EXPECT_EQ(TextAt(sys, 1), "-");
    // The debug items go into the System popup by position.
    window->AddDebugMenu();
    const std::vector<std::string> withDebug = {common::Cp932("画像保存(&S)...\tAlt+S"),
                                                "-",
                                                common::Cp932("タイトル画面に戻る(&R)\tAlt+R"),
                                                "-",
                                                common::Cp932("リロード(&L)\tAlt+L"),
                                                "-",
                                                common::Cp932("スナップショット(&N)..."),
                                                common::Cp932("スナップショットの読み込み(&P)..."),
                                                "-",
                                                common::Cp932("ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)"),
                                                "-",
                                                common::Cp932("ゲームを終了する(&X)\tAlt+F4")};
    for (uint32_t i = 0; i < withDebug.size(); ++i) EXPECT_EQ(TextAt(system.subMenu, i), withDebug[i]) << i;
}

TEST_F(MenuTest, WithoutAManualItsItemIsGreyedInTheWindowAndInTheDropDown) {
    Make();
    EXPECT_TRUE(Greyed(window->MainMenu(), command::kManual));
    EXPECT_FALSE(Greyed(window->MainMenu(), command::kVersion));
    // A greyed item cannot be chosen.
    Choose(command::kManual);
    mainwindow::CFullScreenMenu& dropDown = OpenDropDown();
    EXPECT_EQ(pw::GetMenu(dropDown.GetHandle()), window->MainMenu());
    EXPECT_TRUE(Greyed(pw::GetMenu(dropDown.GetHandle()), command::kManual));

    // With Manual\index.html the item is there to choose.
    pw::headless::Reset();
    window->Release();
    window = nullptr;
    Touch("game/Manual/index.html", "<html></html>");
    Make();
    EXPECT_FALSE(Greyed(window->MainMenu(), command::kManual));
    EXPECT_TRUE(window->HasManual());
    EXPECT_EQ(window->ManualPath(), host.gameFolder + "Manual\\index.html");
}

TEST_F(MenuTest, F10AndTheArrowKeysWorkTheMenuAndReturnChooses) {
    Make();
    Press(VK_F10);
    pw::MenuTrackState t = pw::GetMenuTrackState();
    EXPECT_EQ(t.owner, H());
    EXPECT_EQ(t.barItem, 0);
    // Right to Help, Down opens it on the (greyed) manual, Down again skips the separator.
    Press(VK_RIGHT);
    Press(VK_DOWN);
    t = pw::GetMenuTrackState();
    EXPECT_EQ(t.barItem, 1);
    EXPECT_NE(t.popup, 0u);
    EXPECT_EQ(t.popupItem, 0);
    Press(VK_RETURN);  // the greyed manual: nothing
    EXPECT_EQ(pw::GetMenuOwner(), H());
    Press(VK_DOWN);
    EXPECT_EQ(pw::GetMenuTrackState().popupItem, 2);
    Press(VK_RETURN);
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    EXPECT_EQ(Seen::notices, std::vector<std::string>{"M:" + common::Cp932("ゲーム\r\n\r\nVersion 1.02")});
    // A mnemonic chooses too: Alt+Space's system menu, F10 then S then R (back to title).
    window->SetSetting(3, 0);
    Press(VK_F10);
    Press('S');
    Press('R');
    EXPECT_EQ(host.restarts, 1);
}

TEST_F(MenuTest, BackToTitleAsksWhenSetRestartsOnYesAndShowsTheCursor) {
    Make();
    MoveTo(400, 300);
    auto* hide = Service<IHideMouseCursorByGame>(iid::IHideMouseCursorByGame);
    const std::string question =
        "Y:" + common::Cp932("タイトル画面に戻りますか？\n\n※セーブされていないデータは失われます");
    const struct {
        const char* what;
        bool confirm;
        int answer;
        int restarts;
        std::vector<std::string> notices;
    } cases[] = {
        {"asked, no", true, usernotice::kIDNO, 0, {question}},
        {"asked, yes", true, usernotice::kIDYES, 1, {question}},
        {"not asked", false, usernotice::kIDNO, 1, {}},
    };
    for (const auto& c : cases) {
        host.restarts = 0;
        Seen::notices.clear();
        Seen::answer = c.answer;
        window->SetSetting(3, c.confirm ? 1 : 0);
        hide->Set(true);
        ASSERT_EQ(pw::headless::CursorShowCount(), -1);
        Choose(command::kBackToTitle);
        EXPECT_EQ(host.restarts, c.restarts) << c.what;
        EXPECT_EQ(Seen::notices, c.notices) << c.what;
        EXPECT_EQ(hide->Get(), c.restarts == 0) << c.what;
        EXPECT_EQ(pw::headless::CursorShowCount(), c.restarts ? 0 : -1) << c.what;
        hide->Set(false);
    }
    // Alt+R does the same.
    window->SetSetting(3, 0);
    host.restarts = 0;
    Alt('R');
    EXPECT_EQ(host.restarts, 1);
}

TEST_F(MenuTest, AltLReloadsOnlyInDebugMode) {
    Make();
    Alt('L');
    EXPECT_TRUE(Seen::queue.empty());
    Choose(command::kReload);
    EXPECT_TRUE(Seen::queue.empty());
    host.debug = true;
    Alt('L');
    EXPECT_EQ(Seen::queue, std::vector<std::string>{"4"});
}

TEST_F(MenuTest, QuitAsksThroughTheCloseAndTheKeysToggleFullScreen) {
    Make();
    Seen::answer = usernotice::kIDNO;
    Choose(command::kQuit);
    EXPECT_EQ(Seen::notices,
              std::vector<std::string>{
                  "Y:" + common::Cp932("ゲームを終了しますか？\n\n※セーブされていないデータは失われます")});
    EXPECT_TRUE(pw::IsWindow(H()));
    Press(VK_F11);
    EXPECT_TRUE(window->IsFullScreen());
    Alt(VK_RETURN);
    EXPECT_FALSE(window->IsFullScreen());
}

TEST_F(MenuTest, TheMenuAndTheSystemMenuResetTheWindowsPlace) {
    Make();
    const struct {
        const char* way;
        std::function<void()> choose;
    } ways[] = {
        {"F10, System, the reset's mnemonic",
         [&] {
             Press(VK_F10);
             Press('S');
             Press('I');
         }},
        {"the system menu's item", [&] { pw::SendMessage(H(), WM_SYSCOMMAND, command::kResetPlacement, 0); }},
    };
    for (const auto& w : ways) {
        ASSERT_TRUE(window->SetWindowPosition(10, 10));
        w.choose();
        EXPECT_EQ(pw::GetMenuOwner(), 0u) << w.way;
        pw::Rect r;
        pw::GetWindowRect(H(), r);
        EXPECT_EQ(r.left, (1920 - r.Width()) / 2) << w.way;
        // From full screen the reset leaves it (the drop-down's menu bar is the same).
        ASSERT_TRUE(window->EnterFullScreen());
        Choose(command::kResetPlacement);
        EXPECT_FALSE(window->IsFullScreen()) << w.way;
    }
}

TEST_F(MenuTest, SystemCommandsRespectTheScreensaverLockAndMaximiseMeansFullScreen) {
    Make();

    auto* lock = Service<IDisableScreensaver>(iid::IDisableScreensaver);
    lock->Set(true);
    EXPECT_EQ(pw::SendMessage(H(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    EXPECT_EQ(pw::SendMessage(H(), WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);
    clock.Advance(30000);
    EXPECT_EQ(pw::SendMessage(H(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    // Maximise means full screen; restore leaves it.
    pw::SendMessage(H(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(window->IsFullScreen());
    pw::SendMessage(H(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(window->IsFullScreen());
}

// ---- The full-screen drop-down -----------------------------------------------------------------------------

TEST_F(MenuTest, TheDropDownOpensAfterResting300msOnTheTopRowAndSlidesDown) {
    Make();
    ASSERT_TRUE(window->EnterFullScreen());
    MoveTo(500, 0);
    Advance(200, 10);
    EXPECT_TRUE(window->DropDownMenu().IsClosed());
    mainwindow::CFullScreenMenu& menu = OpenDropDown();
    EXPECT_TRUE(menu.IsSlidDown());
    pw::Rect r;
    pw::GetWindowRect(menu.GetHandle(), r);
    // Caption, frame and menu bar only, across the screen.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Width(), 1920);
    EXPECT_EQ(r.Height(), pw::GetSystemMetrics(SM_CYCAPTION) + 2 * pw::GetSystemMetrics(SM_CYFIXEDFRAME) +
                              pw::GetSystemMetrics(SM_CYMENU));
    pw::Rect client;
    pw::GetClientRect(menu.GetHandle(), client);
    EXPECT_EQ(client.Height(), 0);
    EXPECT_EQ(pw::GetWindowText(menu.GetHandle()), common::Cp932("ゲーム"));
    // The full-screen window did not minimise when the drop-down took the focus.
    EXPECT_FALSE(pw::IsIconic(H()));
    EXPECT_EQ(pw::GetForegroundWindow(), menu.GetHandle());
}

TEST_F(MenuTest, F11WhileTheDropDownIsOpenDoesNothingAndAfterItClosesToggles) {
    Make();
    mainwindow::CFullScreenMenu& menu = OpenDropDown();
    Press(VK_F11);
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_FALSE(menu.IsClosed());
    // The cursor well below the drop-down closes it after the next pump.
    MoveTo(500, 400);
    EXPECT_TRUE(menu.IsClosed());
    EXPECT_EQ(pw::GetForegroundWindow(), H());
    Press(VK_F11);
    EXPECT_FALSE(window->IsFullScreen());
}

TEST_F(MenuTest, QuitFromTheDropDownClosesItAndAsksThroughTheMainWindow) {
    Make();
    mainwindow::CFullScreenMenu& menu = OpenDropDown();
    Seen::answer = usernotice::kIDNO;
    Choose(command::kQuit);
    EXPECT_TRUE(menu.IsClosed());
    EXPECT_EQ(Seen::notices,
              std::vector<std::string>{
                  "Y:" + common::Cp932("ゲームを終了しますか？\n\n※セーブされていないデータは失われます")});
    EXPECT_TRUE(pw::IsWindow(H()));
    EXPECT_TRUE(window->IsFullScreen());
    // The menu bar stays the main window's.
    EXPECT_TRUE(pw::IsMenu(window->MainMenu()));
}

TEST_F(MenuTest, TheMouseWorksTheDropDownsMenuBar) {
    Make();
    mainwindow::CFullScreenMenu& menu = OpenDropDown();
    pw::Rect r;
    pw::GetWindowRect(menu.GetHandle(), r);
    // A click on "システム" in the menu-bar strip opens its popup; a click on the last item
    // ("ゲームを終了する") chooses it.
    const int32_t barY = r.bottom - pw::GetSystemMetrics(SM_CYFIXEDFRAME) - pw::GetSystemMetrics(SM_CYMENU) / 2;
    Push(pw::headless::MouseEvent(Kind::ButtonDown, 20, barY));
    Push(pw::headless::MouseEvent(Kind::ButtonUp, 20, barY));
    Pump();
    pw::MenuTrackState t = pw::GetMenuTrackState();
    ASSERT_EQ(t.owner, menu.GetHandle());
    EXPECT_EQ(t.barItem, 0);
    ASSERT_NE(t.popup, 0u);
    EXPECT_TRUE(menu.IsSlidDown());
    Seen::answer = usernotice::kIDNO;
    // Items from the bar's bottom: 19 pixels each, separators 9, after a 2-pixel border.
    const int32_t quitY = r.bottom - pw::GetSystemMetrics(SM_CYFIXEDFRAME) + 2 + 19 + 9 + 19 + 9 + 19 + 9 + 5;
    Push(pw::headless::MouseEvent(Kind::ButtonDown, 20, quitY));
    Push(pw::headless::MouseEvent(Kind::ButtonUp, 20, quitY));
    Pump();
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    EXPECT_TRUE(menu.IsClosed());
    EXPECT_EQ(Seen::notices.size(), 1u);
}

TEST_F(MenuTest, ACursorLeavingBelowWhileItSlidesClosesIt) {
    Make();
    mainwindow::CFullScreenMenu& menu = OpenDropDown(false);
    Advance(50, 10);
    EXPECT_FALSE(menu.IsSlidDown());
    pw::headless::PlaceCursor(500, 200);
    Advance(20, 10);
    EXPECT_TRUE(menu.IsClosed());
    EXPECT_FALSE(menu.IsSlidDown());
    // Resting on the top row again opens it again.
    MoveTo(500, 0);
    Advance(400, 100);
    EXPECT_FALSE(menu.IsClosed());
}

}  // namespace
