// The main window on the headless window service and the virtual clock: WindowSetting.sav, scale,
// the aspect-keeping sizing border, first placement, closing, dropped files and tool messages to
// the script's queue, the wheel, the screensaver lock, the cursor in view coordinates, opening
// pages and documents, and the services answered by GUID.
#include "shell/mainwindow/mainwindow.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/shellapi/windowservices.h"
#include "foundation/win32only/dialog.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/namedobjects.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

namespace pw = platform::window;
using namespace pw::win;
using mainwindow::CMainWindow;
using mainwindow::CWindowSetting;

// What the script's queue received, and how the window's questions are answered.
struct Script {
    static inline bool ready = true;
    static inline bool takesClose = false;
    static inline std::vector<std::string> queue;  // "7", "T:name", ...
    static inline int answer = usernotice::kIDYES;
    static inline std::vector<std::string> notices;  // "E:", "Y:" lines
    static inline int dialogButton = 1;              // the button the web dialog gets
    static inline std::vector<std::string> dialogs;  // captions
};

std::vector<std::string> Cp932s(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(common::Cp932(s));
    return out;
}

class DebugMode final : public IDebugMode {
public:
    bool on = false;
    bool IsDebugMode() override { return on; }
};

class MainWindowTest : public testsupport::TempDirTest {
protected:
    MainWindowTest() : TempDirTest("mainwin") {
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        ini.gameName = common::Cp932("ゲーム");
        mainSystem.Answer(iid::IVormidIni, static_cast<IVormidIni*>(&ini));
        mainSystem.Answer(iid::IDebugMode, static_cast<IDebugMode*>(&debug));

        Script::ready = true;
        Script::takesClose = false;
        Script::queue.clear();
        Script::answer = usernotice::kIDYES;
        Script::notices.clear();
        Script::dialogButton = 1;
        Script::dialogs.clear();
        systemmessages::SQueueHooks hooks;
        hooks.isReady = [] { return Script::ready; };
        hooks.takesCloseRequests = [] { return Script::takesClose; };
        hooks.push = [](int32_t v) {
            Script::queue.push_back(std::to_string(v));
            return true;
        };
        hooks.pushText = [](const std::string& t) {
            Script::queue.push_back("T:" + t);
            return true;
        };
        systemmessages::SetQueueHooks(&hooks);
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view t) { Script::notices.push_back("E:" + std::string(t)); };
        forms.askYesNo = [](std::string_view t, std::string_view) {
            Script::notices.push_back("Y:" + std::string(t));
            return Script::answer;
        };
        usernotice::SetDialogForms(&forms);
        win32only::SetDialogForm([](const win32only::SDialogState& d) {
            Script::dialogs.push_back(d.caption);
            return Script::dialogButton;
        });
    }
    ~MainWindowTest() override {
        if (window) window->Release();
        pw::headless::Reset();
        systemmessages::SetQueueHooks(nullptr);
        win32only::SetDialogForm(nullptr);
        platform::SetStartProgramHook(nullptr);
        savedata::SetSaveFolder("");
        platform::files::SetSpecialFolderRoot(std::nullopt);
    }

    CMainWindow& Make() {
        window = new CMainWindow();
        EXPECT_TRUE(window->Create(&mainSystem));
        return *window;
    }
    pw::Handle H() { return window->GetHWND(); }
    pw::Rect ClientRect() {
        pw::Rect c;
        pw::GetClientRect(H(), c);
        return c;
    }
    std::vector<uint8_t> SavedFile() {
        std::vector<uint8_t> bytes;
        savedata::ReadSaveFile(CWindowSetting::kFileName, bytes);
        return bytes;
    }
    void Push(pw::headless::Event e) { pw::headless::PushEvent(std::move(e)); }

    testing_shell::ShellStateGuard guard;
    platform::VirtualClock clock{5000};
    platform::ScopedClock scoped{clock};
    testing_shell::FakeVormidIni ini;
    DebugMode debug;
    testing_shell::FakeMainSystem mainSystem;
    CMainWindow* window = nullptr;
};

// ---- WindowSetting.sav ----------------------------------------------------------------------------------

// A file of any version, as the runner of that version wrote it.
std::vector<uint8_t> SettingFile(uint32_t version, int32_t filterMode = 0, float scale = 0.5f) {
    fileimage::CFileImageMaker out;
    out.WriteBytes("TWS", 4);
    out.WriteInt32(static_cast<int32_t>(version));
    out.WriteInt32(0);           // keepDisplayMode
    out.WriteInt32(filterMode);  // filterMode
    if (version >= 1 && version <= 6) out.WriteInt32(77);
    if (version >= 2 && version <= 7) out.WriteInt32(88);
    if (version >= 3) out.WriteInt32(0);  // minimizeOnDeactivate
    if (version >= 4) {
        out.WriteByte(0);  // confirmReturnToTitle
        out.WriteByte(0);  // confirmQuit
    }
    out.WriteInt32(1);  // savedFullScreen
    for (int32_t v : {10, 20, 800, 450}) out.WriteInt32(v);
    if (version >= 5) out.WriteFloat(scale);
    if (version >= 6) out.WriteByte(0);  // resizable
    return out.TakeData();
}

TEST_F(MainWindowTest, EveryVersionReadsItsFieldsAndTheRestKeepTheirDefaults) {
    for (uint32_t v = 0; v <= 8; ++v) {
        CWindowSetting s;
        ASSERT_TRUE(s.Parse(SettingFile(v, 3))) << v;
        EXPECT_FALSE(s.keepDisplayMode) << v;
        EXPECT_EQ(s.filterMode, 3) << v;
        EXPECT_EQ(s.minimizeOnDeactivate, v < 3) << v;
        EXPECT_EQ(s.confirmQuit, v < 4) << v;
        EXPECT_EQ(s.confirmReturnToTitle, v < 4) << v;
        EXPECT_TRUE(s.savedFullScreen) << v;
        EXPECT_EQ(s.width, 800) << v;
        EXPECT_EQ(s.height, 450) << v;
        EXPECT_EQ(s.scale, v < 5 ? 1.0f : 0.5f) << v;
        EXPECT_EQ(s.resizable, v < 6) << v;
    }
}

TEST_F(MainWindowTest, AVersion8FileRoundTripsIn47Bytes) {
    const std::vector<uint8_t> file = SettingFile(8);
    ASSERT_EQ(file.size(), 47u);
    CWindowSetting s;
    ASSERT_TRUE(s.Parse(file));
    EXPECT_EQ(s.Serialize(), file);
}

TEST_F(MainWindowTest, BadFilesAreRefusedWithTheReadMessageAndChangeNothing) {
    const std::string message = common::Cp932("E:セーブファイル【 WindowSetting.sav 】\nの読み込みに失敗しました");
    std::vector<uint8_t> v9 = SettingFile(8);
    v9[4] = 9;
    std::vector<uint8_t> badMagic = SettingFile(8);
    badMagic[0] = 'X';
    std::vector<uint8_t> cut = SettingFile(8, 5);
    cut.resize(16);  // the magic, the version, keepDisplayMode, filterMode
    // Each refused file is kept by the next write, beside those kept before.
    int copies = 0;
    for (const auto& bytes : {v9, badMagic, cut, std::vector<uint8_t>{}}) {
        Script::notices.clear();
        ASSERT_TRUE(savedata::WriteSaveFile(CWindowSetting::kFileName, bytes));
        CWindowSetting s;
        EXPECT_FALSE(s.Load());
        ++copies;
        const std::string kept = common::Cp932("\nこのファイルは次の保存の前に【 WindowSetting.sav.bak") +
                                 (copies > 1 ? std::to_string(copies) : "") + common::Cp932(" 】として残します");
        EXPECT_EQ(Script::notices, std::vector<std::string>{bytes.empty() ? message : message + kept});
        // Fields before the fault are not taken either: a refused file changes nothing.
        EXPECT_EQ(s.filterMode, 1);
        EXPECT_TRUE(s.keepDisplayMode);
    }
    // No file: the defaults, no notice.
    savedata::DeleteSaveFile(CWindowSetting::kFileName);
    Script::notices.clear();
    CWindowSetting fresh;
    EXPECT_TRUE(fresh.Load());
    EXPECT_TRUE(Script::notices.empty());
    EXPECT_EQ(fresh.scale, 1.0f);
}

// The start removed the file: a save that fails (a full disk) leaves the placement lost, and the
// notice says so.
TEST_F(MainWindowTest, AFailedSaveSaysThePlacementIsLost) {
    { std::ofstream blocker(N("blocker")); }
    savedata::SetSaveFolder(E(N("blocker")) + "\\");
    CWindowSetting s;
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(Script::notices, std::vector<std::string>{common::Cp932(
                                   "E:セーブファイル【 WindowSetting.sav 】\nの保存に失敗しました\n\n"
                                   "ウィンドウの位置と設定は失われました。次回は既定の位置と設定で起動します")});
}

// A save that fails where a file stands (the start could not delete it, a read-only folder; or a
// restart wrote it) tells what the next start does: it opens as a file that loads says, so nothing
// of it is lost; a damaged one loads not, so the default place. One that holds what the save would
// write is not told at all.
TEST_F(MainWindowTest, AFailedSaveOverAStandingFileSaysWhereTheWindowOpensNextTime) {
    const std::string failed = common::Cp932("E:セーブファイル【 WindowSetting.sav 】\nの保存に失敗しました\n\n");
    const std::string lost = common::Cp932("ウィンドウの位置と設定は失われました。次回は既定の位置と設定で起動します");
    const std::string kept =
        common::Cp932("ウィンドウの位置と設定は保存されませんでした。次回は前回保存された位置と設定で起動します");
    CWindowSetting setting;
    setting.x = 40;
    CWindowSetting other;
    other.x = 80;
    const struct {
        const char* what;
        std::vector<uint8_t> standing;
        std::vector<std::string> told;
    } cases[] = {
        {"another setting", other.Serialize(), {failed + kept}},
        {"a damaged file", {'T', 'W', 'S'}, {failed + lost}},
        {"the same setting", setting.Serialize(), {}},
    };
    for (const auto& c : cases) {
        Script::notices.clear();
        std::ofstream(N("save/WindowSetting.sav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.standing.data()), static_cast<std::streamsize>(c.standing.size()));
        platform::files::SetWriteFaultForTests(0);
        EXPECT_EQ(setting.Save(), c.told.empty()) << c.what;
        platform::files::SetWriteFaultForTests(-1);
        EXPECT_EQ(Script::notices, c.told) << c.what;
    }
}

TEST_F(MainWindowTest, ASavedScaleIsClampedAsSetScaleClampsIt) {
    const struct {
        float stored;
        float read;
    } cases[] = {{0.0f, 0.1f},
                 {2.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                 {0.5f, 0.5f},
                 {-std::numeric_limits<float>::infinity(), 0.1f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        CWindowSetting s;
        ASSERT_TRUE(s.Parse(SettingFile(8, 1, c.stored)));
        EXPECT_EQ(s.scale, c.read) << c.stored;
    }
    // A scale the runner wrote reads back the same.
    CWindowSetting s;
    s.scale = CWindowSetting::ClampScale(0.05f);
    CWindowSetting back;
    ASSERT_TRUE(back.Parse(s.Serialize()));
    EXPECT_EQ(back.scale, s.scale);
}

// ---- Sizes -------------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SetScaleClampsAndSizesViewAndClient) {
    CMainWindow& w = Make();
    const struct {
        float scale;
        float expected;
        int32_t width, height;
    } cases[] = {{2.0f, 1.0f, 1280, 720}, {0.05f, 0.1f, 128, 72}, {0.5f, 0.5f, 640, 360}, {NAN, 1.0f, 1280, 720}};
    for (const auto& c : cases) {
        ASSERT_TRUE(w.SetScale(c.scale));
        EXPECT_EQ(w.GetScale(), c.expected) << c.scale;
        EXPECT_EQ(w.GetViewWidth(), c.width) << c.scale;
        EXPECT_EQ(w.GetViewHeight(), c.height) << c.scale;
        EXPECT_EQ(w.GetScaledWidth(), c.width) << c.scale;
        EXPECT_EQ(ClientRect().right, c.width) << c.scale;
        EXPECT_EQ(ClientRect().bottom, c.height) << c.scale;
    }
    // A view size the window was placed for answers true; one of no size is refused.
    EXPECT_TRUE(w.SetViewSize(960, 540));
    EXPECT_EQ(w.GetViewWidth(), 960);
    EXPECT_FALSE(w.SetViewSize(0, 540));
    EXPECT_EQ(w.GetViewWidth(), 960);
}

TEST_F(MainWindowTest, SizingKeepsTheAspect) {
    CMainWindow& w = Make();
    const int32_t fw = 2 * pw::GetSystemMetrics(SM_CXFRAME);
    const int32_t fh =
        pw::GetSystemMetrics(SM_CYMENU) + 2 * pw::GetSystemMetrics(SM_CYFRAME) + pw::GetSystemMetrics(SM_CYCAPTION);
    const int32_t maxH = pw::GetSystemMetrics(SM_CYMAXTRACK);
    const struct {
        const char* what;
        uint32_t edge;
        pw::Rect proposed;  // client rectangle proposed, frame added below
        pw::Rect expected;  // window rectangle
    } cases[] = {
        {"right edge to 1600", WMSZ_RIGHT, {100, 100, 1700, 820}, {100, 100, 1700 + fw, 1000 + fh}},
        {"bottom edge to 900", WMSZ_BOTTOM, {100, 100, 1380, 1000}, {100, 100, 1700 + fw, 1000 + fh}},
        {"left edge to 640", WMSZ_LEFT, {740, 100, 1380, 820}, {740, 100, 1380 + fw, 460 + fh}},
        {"bottom-right, wider than tall", WMSZ_BOTTOMRIGHT, {0, 0, 1600, 800}, {0, 0, 1600 + fw, 900 + fh}},
        {"bottom-right, taller than wide", WMSZ_BOTTOMRIGHT, {0, 0, 1400, 900}, {0, 0, 1600 + fw, 900 + fh}},
        {"top-left keeps the top on screen", WMSZ_TOPLEFT, {0, 20, 1600, 740}, {0, 0, 1600 + fw, 900 + fh}},
        // 1920 wide asks for 1080 high: past the tallest window, so both give way.
        {"max track", WMSZ_RIGHT, {0, 0, 1920, 720}, {0, 0, (1080 - (1080 + fh - maxH)) * 16 / 9 + fw, maxH}},
    };
    for (const auto& c : cases) {
        pw::Rect r{c.proposed.left, c.proposed.top, c.proposed.right + fw, c.proposed.bottom + fh};
        EXPECT_EQ(pw::SendMessage(H(), WM_SIZING, c.edge, reinterpret_cast<intptr_t>(&r)), 1) << c.what;
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
    // A player's drag through the desktop ends in that client size.
    pw::Rect r;
    pw::GetWindowRect(H(), r);
    r.right = r.left + 1600 + fw;
    Push(pw::headless::ResizeEvent(WMSZ_RIGHT, r));
    w.PumpMessages();
    EXPECT_EQ(ClientRect().right, 1600);
    EXPECT_EQ(ClientRect().bottom, 900);
    // Free resize leaves the frame alone.
    w.SetFreeResize(true);
    pw::Rect free{0, 0, 1000, 1000};
    EXPECT_EQ(pw::SendMessage(H(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<intptr_t>(&free)), 0);
    EXPECT_EQ(free.bottom, 1000);
}

TEST_F(MainWindowTest, FirstStartPlacesOrGoesFullScreenWhenTheWindowDoesNotFit) {
    {
        CMainWindow& w = Make();
        EXPECT_FALSE(w.IsFullScreen());
        EXPECT_EQ(ClientRect().right, 1280);
        EXPECT_EQ(ClientRect().bottom, 720);
        pw::Rect r;
        pw::GetWindowRect(H(), r);
        EXPECT_EQ(r.left, (1920 - r.Width()) / 2);
        window->Release();
        window = nullptr;
    }
    pw::headless::Reset();
    pw::headless::SetScreenSize(1280, 768);
    CMainWindow& w = Make();
    EXPECT_TRUE(w.IsFullScreen());
    EXPECT_TRUE(w.GetSavedFullScreen());
    EXPECT_EQ(ClientRect().right, 1280);
    EXPECT_EQ(ClientRect().bottom, 768);
    // Leaving full screen comes back to a window of the view's size.
    ASSERT_TRUE(w.LeaveFullScreen());
    EXPECT_FALSE(w.GetSavedFullScreen());
    EXPECT_EQ(ClientRect().right, 1280);
}

TEST_F(MainWindowTest, TheSavedPlacementIsUsedAndAZeroSizedClientIsIgnored) {
    CWindowSetting saved;
    saved.x = 30;
    saved.y = 40;
    saved.width = 960;
    saved.height = 540;
    saved.Save();
    CMainWindow& w = Make();
    pw::Rect r;
    pw::GetWindowRect(H(), r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(ClientRect().right, 960);
    const int before = static_cast<int>(w.View().GetClientSize().width);
    pw::SendMessage(H(), WM_SIZE, SIZE_RESTORED, pw::MakeLParam(0, 300));
    EXPECT_EQ(w.View().GetClientSize().width, before);
}

// A saved client side the graphics device cannot draw (above its largest texture) or a position
// outside the desktop's coordinate space would give a window that never shows a frame: the default
// placement instead, told once in the trace, and the quit saves that one rather than the bad one.
TEST_F(MainWindowTest, ASavedPlacementTheDeviceOrDesktopCannotHoldIsNotUsed) {
    const struct {
        int32_t x, y, width, height;
        bool used;
    } cases[] = {
        {10, 20, 800, 450, true},      {10, 20, 16385, 720, false},  {10, 20, 1280, 16385, false},
        {10, 20, 32767, 32767, false}, {40000, 20, 800, 450, false}, {10, -32768, 800, 450, false},
    };
    const std::string told = "WindowSetting.sav: the saved window";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        CWindowSetting saved;
        saved.x = c.x;
        saved.y = c.y;
        saved.width = c.width;
        saved.height = c.height;
        ASSERT_TRUE(saved.Save());
        guard.debugger.clear();
        CMainWindow& w = Make();
        const pw::Rect client = ClientRect();
        EXPECT_EQ(client.right, c.used ? c.width : 1280);
        EXPECT_EQ(client.bottom, c.used ? c.height : 720);
        EXPECT_FALSE(w.IsFullScreen());
        pw::Rect r;
        pw::GetWindowRect(H(), r);
        if (!c.used) {
            EXPECT_EQ(r.left, (1920 - r.Width()) / 2);
        }
        size_t times = 0;
        for (size_t at = guard.debugger.find(told); at != std::string::npos; at = guard.debugger.find(told, at + 1))
            ++times;
        EXPECT_EQ(times, c.used ? 0u : 1u) << guard.debugger;
        w.SetSetting(4, 0);
        Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
        EXPECT_FALSE(w.PumpMessages());
        CWindowSetting back;
        ASSERT_TRUE(back.Parse(SavedFile()));
        EXPECT_EQ(back.x, r.left);
        EXPECT_EQ(back.y, r.top);
        EXPECT_EQ(back.width, client.right);
        EXPECT_EQ(back.height, client.bottom);
        window->Release();
        window = nullptr;
        pw::headless::Reset();
    }
}

// A saved window that the desktop can hold but whose frame leaves its work area (saved on a
// larger desktop, or moved off it) is shrunk with its aspect and moved wholly onto the work area
// (1920 x 1080 here): no button of the game lies off the screen. The quit saves where it stood.
TEST_F(MainWindowTest, ASavedWindowOffTheWorkAreaIsMovedAndShrunkOntoIt) {
    const struct {
        int32_t x, y, width, height;
        int32_t clientWidth, clientHeight;  // as placed; the window's frame lies inside the screen
    } cases[] = {
        {0, 0, 2560, 1440, 0, 0},   {2500, 100, 1280, 720, 1280, 720},   {-900, -50, 1280, 720, 1280, 720},
        {10, 20, 16384, 720, 0, 0}, {-32767, 32767, 800, 450, 800, 450}, {30, 40, 960, 540, 960, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        CWindowSetting saved;
        saved.x = c.x;
        saved.y = c.y;
        saved.width = c.width;
        saved.height = c.height;
        ASSERT_TRUE(saved.Save());
        CMainWindow& w = Make();
        const pw::Rect client = ClientRect();
        pw::Rect r;
        pw::GetWindowRect(H(), r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 1920);
        EXPECT_LE(r.bottom, 1080);
        if (c.clientWidth) {
            EXPECT_EQ(client.right, c.clientWidth);
            EXPECT_EQ(client.bottom, c.clientHeight);
        } else {
            // Shrunk as far as the work area asks on one side, the aspect kept within a pixel.
            EXPECT_TRUE(r.Width() == 1920 || r.Height() == 1080) << r.Width() << " x " << r.Height();
            EXPECT_NEAR(static_cast<double>(client.right) / client.bottom, static_cast<double>(c.width) / c.height,
                        static_cast<double>(c.width) / c.height / client.bottom + 0.01);
        }
        if (c.x == 30) {
            EXPECT_EQ(r.left, 30);  // one that fits stays where it was saved
        }
        w.SetSetting(4, 0);
        Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
        EXPECT_FALSE(w.PumpMessages());
        CWindowSetting back;
        ASSERT_TRUE(back.Parse(SavedFile()));
        EXPECT_EQ(back.x, r.left);
        EXPECT_EQ(back.y, r.top);
        EXPECT_EQ(back.width, client.right);
        EXPECT_EQ(back.height, client.bottom);
        window->Release();
        window = nullptr;
        pw::headless::Reset();
    }
}

// The caption is the game's name; an untitled window read as nobody's on the task bar.
TEST_F(MainWindowTest, TheCaptionIsTheGameNameOrTheProgramName) {
    for (const std::string& name : {common::Cp932("ゲーム"), std::string()}) {
        ini.gameName = name;
        Make();
        EXPECT_EQ(pw::GetWindowText(H()), name.empty() ? "tamsel" : name);
        window->Release();
        window = nullptr;
        pw::headless::Reset();
    }
}

// A start and a quit that move nothing write back what they read: the window stands where the file
// put it with the client size it gave, without a sizing border too (the frame's change once grew
// the client by 2 pixels each way at every start).
TEST_F(MainWindowTest, AStartAndQuitWriteTheSettingsBackUnchanged) {
    for (const uint32_t version : {6u, 7u, 8u}) {
        for (const bool resizable : {false, true}) {
            if (resizable && version != 8) continue;
            std::vector<uint8_t> file = SettingFile(version);
            file.back() = resizable ? 1 : 0;
            ASSERT_TRUE(savedata::WriteSaveFile(CWindowSetting::kFileName, file));
            CMainWindow& w = Make();
            pw::Rect r;
            pw::GetWindowRect(H(), r);
            EXPECT_EQ(r.left, 10) << version;
            EXPECT_EQ(r.top, 20) << version;
            EXPECT_EQ(ClientRect().right, 800) << version;
            EXPECT_EQ(ClientRect().bottom, 450) << version;
            Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
            EXPECT_FALSE(w.PumpMessages());
            std::vector<uint8_t> expected = SettingFile(8);
            expected.back() = resizable ? 1 : 0;
            EXPECT_EQ(SavedFile(), expected) << "version " << version << (resizable ? ", resizable" : "");
            window->Release();
            window = nullptr;
            pw::headless::Reset();
        }
    }
}

// Any end (a signal, a lost desktop, an escaped exception: the one walk of the stores) saves the
// place the player last saw, whoever moved or sized the window and whether it is minimised or not.
// (Moved, then minimised, the window used to come back where the start had put it.)
TEST_F(MainWindowTest, AnyEndSavesThePlaceLastSeenMinimisedOrNot) {
    const struct {
        const char* name;
        void (*change)(CMainWindow&, pw::Handle);
    } changes[] = {
        {"moved by the player", [](CMainWindow&, pw::Handle h) { pw::detail::OnMoved(h, 601, 320); }},
        {"sized by the player",
         [](CMainWindow&, pw::Handle h) {
             pw::Rect r;
             pw::GetWindowRect(h, r);
             r.right -= 320;
             pw::detail::OnUserResize(h, WMSZ_RIGHT, r);
         }},
        {"moved by the game", [](CMainWindow& w, pw::Handle) { w.SetWindowPosition(44, 55); }},
        {"moved, then full screen and back",
         [](CMainWindow& w, pw::Handle h) {
             pw::detail::OnMoved(h, 300, 200);
             w.EnterFullScreen();
             w.LeaveFullScreen();
         }},
    };
    for (const auto& c : changes) {
        for (const bool minimised : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (minimised ? ", minimised" : ""));
            CMainWindow& w = Make();
            c.change(w, H());
            pw::Rect seen;
            pw::GetWindowRect(H(), seen);
            const pw::Rect client = ClientRect();
            ASSERT_NE(seen.left, (1920 - seen.Width()) / 2);
            if (minimised) {
                pw::detail::OnMinimised(H(), true);
                ASSERT_TRUE(pw::IsIconic(H()));
            }
            endstore::SaveAll();
            CWindowSetting back;
            ASSERT_TRUE(back.Parse(SavedFile()));
            EXPECT_EQ(back.x, seen.left);
            EXPECT_EQ(back.y, seen.top);
            EXPECT_EQ(back.width, client.right);
            EXPECT_EQ(back.height, client.bottom);
            window->Release();
            window = nullptr;
            pw::headless::Reset();
            savedata::DeleteSaveFile(CWindowSetting::kFileName);
        }
    }
}

// ---- Closing ------------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, CloseWithTheInterceptQueuesSevenOnly) {
    CMainWindow& w = Make();
    Script::takesClose = true;
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
    EXPECT_TRUE(w.PumpMessages());
    EXPECT_EQ(Script::queue, std::vector<std::string>{"7"});
    EXPECT_TRUE(Script::notices.empty());
    EXPECT_TRUE(pw::IsWindow(H()));
}

TEST_F(MainWindowTest, CloseAsksAndOnlyYesEndsTheGame) {
    CMainWindow& w = Make();
    Script::answer = usernotice::kIDNO;
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
    EXPECT_TRUE(w.PumpMessages());
    EXPECT_EQ(Script::notices, std::vector<std::string>{
                                   common::Cp932("Y:ゲームを終了しますか？\n\n※セーブされていないデータは失われます")});
    EXPECT_TRUE(pw::IsWindow(H()));
    EXPECT_TRUE(SavedFile().empty());

    Script::answer = usernotice::kIDYES;
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
    EXPECT_FALSE(w.PumpMessages());  // the end-of-game message, the window gone, then the quit
    EXPECT_EQ(w.GetExitCode(), 0);
    EXPECT_FALSE(w.PumpMessages());
    EXPECT_FALSE(pw::IsWindow(H()));
    const std::vector<uint8_t> file = SavedFile();
    ASSERT_EQ(file.size(), 47u);
    CWindowSetting back;
    ASSERT_TRUE(back.Parse(file));
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 720);
}

TEST_F(MainWindowTest, WithoutConfirmationAndThroughShutdownTheGameEndsAtOnce) {
    CMainWindow& w = Make();
    w.SetSetting(4, 0);
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Close));
    EXPECT_FALSE(w.PumpMessages());
    EXPECT_TRUE(Script::notices.empty());

    window->Release();
    window = nullptr;
    pw::headless::Reset();
    savedata::DeleteSaveFile(CWindowSetting::kFileName);
    CMainWindow& second = Make();
    auto* shutdown = static_cast<IShutdown*>(second.QueryInterface(&iid::IShutdown));
    auto* pump = static_cast<IWinMsg*>(second.QueryInterface(&iid::IWinMsg));
    shutdown->Shutdown();
    EXPECT_FALSE(pump->Pump());           // pumping stopped at once
    EXPECT_FALSE(second.PumpMessages());  // the window went; the quit follows
    EXPECT_EQ(SavedFile().size(), 47u);
}

TEST_F(MainWindowTest, AWindowNobodyClosedGoesWhenTheViewIsReleased) {
    CMainWindow& w = Make();
    w.ReleaseView();
    int pumps = 0;
    while (w.PumpMessages() && pumps < 10) ++pumps;
    EXPECT_EQ(pumps, 0);
    EXPECT_FALSE(pw::IsWindow(H()));
    EXPECT_TRUE(SavedFile().empty());  // not a normal close: nothing saved
}

// What the player sends right behind Quit waits in the queue before the end-of-game message when
// the game ends; the shutdown's pumps reach that message all the same, and nothing sent changes the
// settings it saves, asks a question or restarts. Without the message the window still goes
// unsaved once the queue is empty.
TEST_F(MainWindowTest, WhatIsQueuedBehindQuitNeitherLosesNorChangesTheSettings) {
    struct SMessage {
        uint32_t message;
        uintptr_t wParam;
    };
    const struct {
        const char* name;
        std::vector<SMessage> queued;
        bool quit;
    } cases[] = {
        {"a click", {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, true},
        {"a key", {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}, true},
        {"F11", {{WM_KEYDOWN, VK_F11}, {WM_KEYUP, VK_F11}}, true},
        {"the menu's back to title", {{WM_COMMAND, mainwindow::command::kBackToTitle}}, true},
        {"the close box", {{WM_CLOSE, 0}}, true},
        {"a click, no quit", {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMainWindow& w = Make();
        for (const SMessage& m : c.queued) ASSERT_TRUE(pw::PostMessage(H(), m.message, m.wParam, 0));
        if (c.quit) static_cast<IShutdown*>(w.QueryInterface(&iid::IShutdown))->Shutdown();
        w.ReleaseView();
        int pumps = 0;
        while (w.PumpMessages() && pumps < 10) ++pumps;
        EXPECT_LT(pumps, 10);
        EXPECT_FALSE(pw::IsWindow(H()));
        EXPECT_TRUE(Script::notices.empty());
        const std::vector<uint8_t> file = SavedFile();
        if (c.quit) {
            CWindowSetting back;
            EXPECT_TRUE(back.Parse(file));
            EXPECT_FALSE(back.savedFullScreen);
            EXPECT_EQ(back.width, 1280);
            EXPECT_EQ(back.height, 720);
        } else {
            EXPECT_TRUE(file.empty());
        }
        window->Release();
        window = nullptr;
        pw::headless::Reset();
        savedata::DeleteSaveFile(CWindowSetting::kFileName);
        Script::notices.clear();
    }
}

// ---- Dropped files and tool messages ---------------------------------------------------------------------

TEST_F(MainWindowTest, DroppedFilesReachTheScriptOnlyInDebugMode) {
    const std::string longName = "C:\\" + std::string(300, 'x') + ".txt";
    {
        Make();
        Push(pw::headless::DropEvent({"C:\\a.txt"}));
        window->PumpMessages();
        EXPECT_TRUE(Script::queue.empty());
        window->Release();
        window = nullptr;
    }
    pw::headless::Reset();
    debug.on = true;
    Make();
    Push(pw::headless::DropEvent({"C:\\a.txt", longName}));
    window->PumpMessages();
    EXPECT_EQ(Script::queue, (std::vector<std::string>{"9", "2", "T:C:\\a.txt", "T:" + longName}));
}

TEST_F(MainWindowTest, ToolMessagesReachTheScriptInDebugModeWithTheMappedText) {
    Make();
    pw::SendMessage(H(), 0x8A00, 1, 2);
    EXPECT_TRUE(Script::queue.empty());
    debug.on = true;
    pw::SendMessage(H(), 0x8A01, 3, 4);  // no mapping: nothing at all
    EXPECT_TRUE(Script::queue.empty());
    platform::process::SharedMemory memory;
    ASSERT_TRUE(platform::process::CreateSharedMemory("TamselRunUserMessage", 64, memory));
    std::strcpy(static_cast<char*>(memory.view), "hello");
    pw::SendMessage(H(), 0x8A03, 5, 6);
    pw::SendMessage(H(), 0x8A02, 7, 8);
    platform::process::CloseSharedMemory(memory);
    EXPECT_EQ(Script::queue, (std::vector<std::string>{"8", std::to_string(0x8A03), "5", "6", "T:hello", "8",
                                                       std::to_string(0x8A02), "7", "8"}));
}

// ---- Input services --------------------------------------------------------------------------------------

TEST_F(MainWindowTest, WheelCountsWholeNotches) {
    CMainWindow& w = Make();
    auto* wheel = static_cast<IMouseWheel*>(w.QueryInterface(&iid::IMouseWheel));
    ASSERT_NE(wheel, nullptr);
    const struct {
        std::vector<int32_t> deltas;
        int32_t forward, backward;
    } cases[] = {{{240}, 2, 0}, {{60, 60}, 1, 0}, {{60}, 0, 0}, {{-120, -60, -60}, 0, 2}};
    for (const auto& c : cases) {
        for (int32_t d : c.deltas) Push(pw::headless::WheelEvent(d));
        w.PumpMessages();
        EXPECT_EQ(wheel->GetForward(), c.forward);
        EXPECT_EQ(wheel->GetBackward(), c.backward);
        wheel->Reset();
        // Reset keeps the remainder: balance it for the next case.
        for (int32_t d : c.deltas) Push(pw::headless::WheelEvent(-d));
        w.PumpMessages();
        wheel->Reset();
    }
}

TEST_F(MainWindowTest, TheScreensaverLockHoldsFor29999Ms) {
    CMainWindow& w = Make();
    auto* lock = static_cast<IDisableScreensaver*>(w.QueryInterface(&iid::IDisableScreensaver));
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->IsActive());
    lock->Set(true);
    clock.Advance(29999);
    EXPECT_TRUE(lock->IsActive());
    EXPECT_EQ(pw::SendMessage(H(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    clock.Advance(1);
    EXPECT_FALSE(lock->IsActive());
    EXPECT_EQ(pw::SendMessage(H(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    lock->Set(true);
    w.PumpMessages();  // the window timer tells the desktop
    clock.Advance(200);
    w.PumpMessages();
    EXPECT_FALSE(pw::IsScreensaverAllowed());
    lock->Set(false);
    clock.Advance(200);
    w.PumpMessages();
    EXPECT_TRUE(pw::IsScreensaverAllowed());
}

TEST_F(MainWindowTest, CursorInViewCoordinates) {
    CMainWindow& w = Make();
    auto* input = static_cast<IInputDevice*>(w.QueryInterface(&iid::IInputDevice));
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->GetCursorPos(nullptr, nullptr));
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::MouseMove, 100, 50));
    w.PumpMessages();
    int32_t x = -1, y = -1;
    EXPECT_TRUE(input->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Inactive: false, both outs 0.
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Deactivate));
    w.PumpMessages();
    x = y = -1;
    EXPECT_FALSE(input->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Activate));
    // A held button keeps the cursor on the last client column when it leaves to the right.
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonDown, 10, 10, 0));
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::MouseMove, 1500, 10));
    w.PumpMessages();
    EXPECT_TRUE(input->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 1279);
    EXPECT_EQ(y, 10);
    // Two buttons: releasing one keeps the capture; losing activation ends it.
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonDown, 10, 10, 1));
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonUp, 10, 10, 0));
    w.PumpMessages();
    EXPECT_EQ(pw::GetCapture(), H());
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Deactivate));
    w.PumpMessages();
    EXPECT_EQ(pw::GetCapture(), 0u);
    // Setting the cursor: a view point inside moves it; none while inactive.
    auto* setter = static_cast<IMouseCursorPos*>(w.QueryInterface(&iid::IMouseCursorPos));
    EXPECT_FALSE(setter->SetCursorPos(5, 5));
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Activate));
    w.PumpMessages();
    EXPECT_TRUE(setter->SetCursorPos(5, 6));
    pw::Point p;
    pw::GetCursorPos(p);
    pw::ScreenToClient(H(), p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_FALSE(setter->SetCursorPos(1280, 6));
}

// ---- The pump ------------------------------------------------------------------------------------------

bool Down(int vk) { return (pw::GetKeyState(vk) & 0x8000) != 0; }

// A desktop may tell of the focus only after the press that gave it: the press still activates
// the window first, so a game's frame sees the button held, and the late activation keeps it.
TEST_F(MainWindowTest, APressOnTheInactiveWindowActivatesItBeforeTheButton) {
    CMainWindow& w = Make();
    auto* active = static_cast<IWindowActiveState*>(w.QueryInterface(&iid::IWindowActiveState));
    ASSERT_NE(active, nullptr);
    auto gameSees = [&] { return active->IsActive() && Down(VK_LBUTTON); };
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Deactivate));
    w.PumpMessages();
    ASSERT_FALSE(active->IsActive());
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonDown, 640, 360, 0));
    w.PumpMessages();
    EXPECT_TRUE(gameSees()) << "the press";
    Push(pw::headless::PlainEvent(pw::headless::Event::Kind::Activate));
    w.PumpMessages();
    EXPECT_TRUE(gameSees()) << "the focus told after the press";
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonUp, 640, 360, 0));
    w.PumpMessages();
    EXPECT_FALSE(Down(VK_LBUTTON));
    EXPECT_TRUE(active->IsActive());
}

TEST_F(MainWindowTest, EachPumpHandsOverOneKeyOrButtonTransition) {
    CMainWindow& w = Make();
    // Three presses, each a key-down, its character and a key-up: six pumps.
    for (int vk : {'A', 'B', 'C'}) {
        Push(pw::headless::KeyEvent(true, vk));
        Push(pw::headless::TextEvent(std::string(1, static_cast<char>(vk + 32))));
        Push(pw::headless::KeyEvent(false, vk));
    }
    const struct {
        bool a, b, c;
    } after[] = {{true, false, false},  {false, false, false}, {false, true, false},
                 {false, false, false}, {false, false, true},  {false, false, false}};
    for (size_t i = 0; i < std::size(after); ++i) {
        SCOPED_TRACE("pump " + std::to_string(i + 1));
        EXPECT_TRUE(w.PumpMessages());
        EXPECT_EQ(Down('A'), after[i].a);
        EXPECT_EQ(Down('B'), after[i].b);
        EXPECT_EQ(Down('C'), after[i].c);
    }
    // A double click goes by; the button-up after it ends the pump, as a button-down does.
    constexpr uint32_t kLeftDoubleClick = 0x0203;
    ASSERT_TRUE(pw::PostMessage(H(), kLeftDoubleClick, 0, 0));
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonUp, 10, 10, 0));
    Push(pw::headless::MouseEvent(pw::headless::Event::Kind::ButtonDown, 10, 10, 1));
    Push(pw::headless::KeyEvent(true, 'D'));
    EXPECT_TRUE(w.PumpMessages());
    EXPECT_FALSE(Down(VK_RBUTTON));
    EXPECT_TRUE(w.PumpMessages());
    EXPECT_TRUE(Down(VK_RBUTTON));
    EXPECT_FALSE(Down('D'));
    EXPECT_TRUE(w.PumpMessages());
    EXPECT_TRUE(Down('D'));
}

TEST_F(MainWindowTest, AfterTheQuitMessageEveryPumpAnswersFalse) {
    CMainWindow& w = Make();
    pw::PostQuitMessage(3);
    EXPECT_FALSE(w.PumpMessages());
    EXPECT_EQ(w.GetExitCode(), 3);
    Push(pw::headless::KeyEvent(true, 'Q'));
    EXPECT_FALSE(w.PumpMessages());
    EXPECT_FALSE(w.PumpMessages());
    EXPECT_FALSE(Down('Q'));
}

TEST_F(MainWindowTest, ReleasingShiftClearsHeldKeypadKeys) {
    CMainWindow& w = Make();
    Push(pw::headless::KeyEvent(true, VK_SHIFT));
    Push(pw::headless::KeyEvent(true, VK_LEFT));
    Push(pw::headless::KeyEvent(true, VK_NUMPAD0 + 4));
    Push(pw::headless::KeyEvent(false, VK_SHIFT));
    w.PumpMessages();
    EXPECT_FALSE(pw::GetKeyState(VK_LEFT) & 0x8000);
    EXPECT_FALSE(pw::GetKeyState(VK_NUMPAD0 + 4) & 0x8000);
}

// ---- Settings and services by GUID ----------------------------------------------------------------------

TEST_F(MainWindowTest, WindowSettingIdsSetAndGet) {
    CMainWindow& w = Make();
    auto* s = static_cast<IWindowSetting*>(w.QueryInterface(&iid::IWindowSetting));
    ASSERT_NE(s, nullptr);
    const struct {
        int32_t id, value, read;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 5, 1}, {3, 0, 0}, {4, 0, 0}, {0, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(s->Set(c.id, c.value)) << c.id;
        int32_t v = -1;
        EXPECT_TRUE(s->Get(c.id, &v)) << c.id;
        EXPECT_EQ(v, c.read) << c.id;
    }
    int32_t v = 0;
    EXPECT_FALSE(s->Set(5, 1));
    EXPECT_FALSE(s->Get(5, &v));
    EXPECT_FALSE(s->Get(0, nullptr));
}

TEST_F(MainWindowTest, EveryGUIDOfTheWindowIsAnswered) {
    CMainWindow& w = Make();
    for (const common::GUID* g :
         {&iid::IWinMsg, &iid::IShutdown, &iid::IWindowSetting, &iid::IWindowActiveState, &iid::IOpenWeb,
          &iid::IInputDevice, &iid::IMouseWheel, &iid::IMouseCursorPos, &iid::IMouseCursorConfig,
          &iid::IHideMouseCursorByGame, &iid::IDisableScreensaver, &iid::IDXOption, &iid::IInputString})
        EXPECT_NE(w.QueryInterface(g), nullptr);
    // The joystick comes with a reference of its own.
    auto* joystick = static_cast<IJoystick*>(w.QueryInterface(&iid::IJoystick));
    ASSERT_NE(joystick, nullptr);
    joystick->Release();
    // The graphics engine, made on first demand, comes with a reference of the caller's own.
    auto* engine = static_cast<IGraphEngine*>(w.QueryInterface(&iid::IGraphEngine));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(static_cast<IGraphEngine*>(w.QueryInterface(&iid::IGraphEngine)), engine);
    EXPECT_EQ(engine->Release(), 2);
    EXPECT_EQ(engine->Release(), 1);
    // An unknown one (no debug plug-ins) answers null.
    const common::GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(w.QueryInterface(&unknown), nullptr);
    // The anti-alias level is kept (no device objects to rebuild yet); other option ids are refused.
    auto* option = static_cast<IDXOption*>(w.QueryInterface(&iid::IDXOption));
    int32_t level = -1;
    EXPECT_TRUE(option->Set(0, 2));
    EXPECT_TRUE(option->Get(0, &level));
    EXPECT_EQ(level, 2);
    EXPECT_FALSE(option->Set(1, 2));
    // Without a mouse-cursor object the cursor services answer false.
    auto* config = static_cast<IMouseCursorConfig*>(w.QueryInterface(&iid::IMouseCursorConfig));
    int32_t v = 0;
    EXPECT_FALSE(config->Set(0, 1));
    EXPECT_FALSE(config->Get(0, &v));
    auto* hide = static_cast<IHideMouseCursorByGame*>(w.QueryInterface(&iid::IHideMouseCursorByGame));
    hide->Set(true);
    EXPECT_FALSE(hide->Get());
    EXPECT_TRUE(static_cast<IWindowActiveState*>(w.QueryInterface(&iid::IWindowActiveState))->IsActive());
}

TEST_F(MainWindowTest, PagesOpenAfterConfirmationAndDocumentsByExtension) {
    CMainWindow& w = Make();
    std::vector<std::vector<std::string>> started;
    platform::SetStartProgramHook([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    auto* web = static_cast<IOpenWeb*>(w.QueryInterface(&iid::IOpenWeb));
    web->OpenURL("HTTPS://example.invalid/");
    web->OpenURL("page.html");
    Script::dialogButton = 2;  // cancel
    web->OpenURL("http://example.invalid/no");
    Script::dialogButton = 1;
    web->OpenURL("-n");
    EXPECT_EQ(Script::dialogs, Cp932s({"インターネット接続確認", "webブラウザ起動確認", "インターネット接続確認",
                                       "webブラウザ起動確認"}));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "HTTPS://example.invalid/"}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"xdg-open", "page.html"}));

    started.clear();
    std::filesystem::create_directories(N("game/Manual"));
    const std::string manual = E(N("game/Manual")) + "\\index.HTML";
    web->OpenFile(manual.c_str());
    web->OpenFile("readme.txt");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][0], "xdg-open");
    EXPECT_EQ(started[0][1], N("game/Manual/index.HTML").string());
}

}  // namespace
