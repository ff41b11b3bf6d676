// The main window with the input engine and the InputString library's object, on the headless
// window service and a virtual clock, behind a main system that asks the window first (as the
// real one does): for the tests of input, the mouse cursor, the IME and the menus.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/inputstring/inputstring.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/window.h"
#include "shell/input/inputengine.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace inputtest {

namespace pw = platform::window;
using namespace pw::win;

// What reached the player and the script's queue.
struct Seen {
    static inline std::vector<std::string> notices;  // "E:", "Y:", "M:" lines (cp932)
    static inline std::vector<std::string> queue;    // int items, "T:" texts
    static inline int answer = usernotice::kIDYES;
};

class InputHost final : public IMainSystem, public IDebugMode, public ITimer, public IVormexPath {
public:
    mainwindow::CMainWindow* window = nullptr;
    testing_shell::FakeVormidIni ini;
    bool debug = false;
    int restarts = 0;
    std::string gameFolder;  // ending in a backslash

    void* QueryInterface(const common::GUID* iid) override {
        if (window)
            if (void* answer = window->QueryInterface(iid)) return answer;
        if (common::IsSameGUID(*iid, iid::IVormidIni)) return static_cast<IVormidIni*>(&ini);
        if (common::IsSameGUID(*iid, iid::IDebugMode)) return static_cast<IDebugMode*>(this);
        if (common::IsSameGUID(*iid, iid::ITimer)) return static_cast<ITimer*>(this);
        if (common::IsSameGUID(*iid, iid::IVormexPath)) return static_cast<IVormexPath*>(this);
        return nullptr;
    }
    const char* GetVersionString() override { return "1.02"; }
    void ClearCallbacks() override {}
    void RequestRestart() override { ++restarts; }
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }
    bool IsDebugMode() override { return debug; }
    int32_t GetTime() override { return static_cast<int32_t>(platform::GetMilliseconds()); }
    const char* GetGameFolder() override { return gameFolder.c_str(); }
    const char* GetRootFolder() override { return gameFolder.c_str(); }
    const char* GetUserFolder() override { return gameFolder.c_str(); }
};

class InputWindowTest : public testsupport::TempDirTest {
protected:
    InputWindowTest() : TempDirTest("input") {
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("save"));
        std::filesystem::create_directories(N("game"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        host.gameFolder = E(N("game")) + "\\";
        host.ini.gameName = common::Cp932("ゲーム");
        mainsystem::SetMainSystem(&host);
        Seen::notices.clear();
        Seen::queue.clear();
        Seen::answer = usernotice::kIDYES;
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view t) { Seen::notices.push_back("E:" + std::string(t)); };
        forms.showMessage = [](std::string_view t) { Seen::notices.push_back("M:" + std::string(t)); };
        forms.askYesNo = [](std::string_view t, std::string_view) {
            Seen::notices.push_back("Y:" + std::string(t));
            return Seen::answer;
        };
        usernotice::SetDialogForms(&forms);
        systemmessages::SQueueHooks hooks;
        hooks.isReady = [] { return true; };
        hooks.takesCloseRequests = [] { return false; };
        hooks.push = [](int32_t v) {
            Seen::queue.push_back(std::to_string(v));
            return true;
        };
        hooks.pushText = [](const std::string& t) {
            Seen::queue.push_back("T:" + t);
            return true;
        };
        systemmessages::SetQueueHooks(&hooks);
        suvo::CreateInputEngine();
        inputstring::CreateApp();
    }
    ~InputWindowTest() override {
        if (window) window->Release();
        host.window = nullptr;
        suvo::DestroyInputEngine();
        inputstring::DestroyApp();
        pw::headless::Reset();
        systemmessages::SetQueueHooks(nullptr);
        savedata::SetSaveFolder("");
        platform::files::SetSpecialFolderRoot(std::nullopt);
    }

    // The window made and the input devices attached, as the main system does at start-up.
    mainwindow::CMainWindow& Make() {
        window = new mainwindow::CMainWindow();
        host.window = window;
        EXPECT_TRUE(window->Create(&host));
        EXPECT_TRUE(window->AttachInputDevices());
        return *window;
    }
    pw::Handle H() const { return window->GetHWND(); }
    void Push(pw::headless::Event e) { pw::headless::PushEvent(std::move(e)); }
    // Pumps until the queue has run empty: a pump may stop after one key or button.
    void Pump() {
        for (int i = 0; i < 8; ++i) window->PumpMessages();
    }
    // Moves the clock in steps of `step` ms, pumping after each.
    void Advance(uint32_t ms, uint32_t step = 10) {
        for (uint32_t t = 0; t < ms; t += step) {
            clock.Advance(std::min(step, ms - t));
            Pump();
        }
    }
    // The cursor's client position moved with a message, as the player moves it.
    void MoveTo(int32_t x, int32_t y) {
        Push(pw::headless::MouseEvent(pw::headless::Event::Kind::MouseMove, x, y));
        Pump();
    }
    void Key(int vk, bool down) {
        Push(pw::headless::KeyEvent(down, vk));
        Pump();
    }
    void Press(int vk) {
        Key(vk, true);
        Key(vk, false);
    }
    template <class T>
    T* Service(const common::GUID& iid) {
        return static_cast<T*>(host.QueryInterface(&iid));
    }

    testing_shell::ShellStateGuard guard;
    platform::VirtualClock clock{5000};
    platform::ScopedClock scoped{clock};
    InputHost host;
    mainwindow::CMainWindow* window = nullptr;
};

}  // namespace inputtest
