// The desktop's connection broken under a real (virtual) X display, its socket shut from inside:
// the program's hook ends the process from where the loss was found, never back into Xlib; one
// found on another thread is handed over while that thread waits, and the windows' thread goes on
// without touching the desktop. Runs only as the CTest platform_desktop_loss_ends_through_the_hook
// (xvfb-run, TAMSEL_DESKTOP_LOSS_TEST=1).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/messagebox.h"
#include "platform/termination.h"
#include "platform/window.h"

namespace {

namespace pw = platform::window;
using namespace pw::win;

bool Enabled() { return std::getenv("TAMSEL_DESKTOP_LOSS_TEST") != nullptr; }

class DesktopLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Enabled()) GTEST_SKIP() << "needs a display: run through the CTest platform_desktop_loss_*";
        // The child starts the program again: nothing of the display is shared with the parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// A shown window of the service, and the X connection under it.
Display* MakeWindow(pw::Handle* made = nullptr) {
    platform::SetBackend(platform::Backend::Real);
    pw::RegisterClass("loss");
    pw::CreateParams params;
    params.className = "loss";
    params.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    params.x = params.y = 10;
    params.width = params.height = 200;
    const pw::Handle window = pw::CreateWindow(params);
    if (!window) return nullptr;
    if (made) *made = window;
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11.display;
    }
    return nullptr;
}

// As when the X server ends: the next read on the connection finds its end.
void Cut(Display* display) { shutdown(ConnectionNumber(display), SHUT_RDWR); }

int OnLoss(const char* reason, bool windowMade) {
    std::fprintf(stderr, "lost: %s; window made: %d\n", reason, windowMade ? 1 : 0);
    return 42;
}

TEST_F(DesktopLossTest, TheHookEndsTheProcessWhereTheLossIsFound) {
    EXPECT_EXIT(
        {
            Display* display = MakeWindow();
            if (!display) std::_Exit(3);
            pw::SetDesktopLostHook(&OnLoss);
            Cut(display);
            pw::Message m;
            for (int i = 0; i < 100; ++i) {
                pw::PeekMessage(m, true);
                SDL_Delay(10);
            }
            std::_Exit(4);  // the pump went on past the loss
        },
        ::testing::ExitedWithCode(42), "lost: the connection to the desktop at .* broke; window made: 1");
}

TEST_F(DesktopLossTest, WithoutAHookTheProcessEndsAsXlibEndsIt) {
    EXPECT_EXIT(
        {
            Display* display = MakeWindow();
            if (!display) std::_Exit(3);
            Cut(display);
            pw::Message m;
            for (int i = 0; i < 100; ++i) {
                pw::PeekMessage(m, true);
                SDL_Delay(10);
            }
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(1), "the connection to the desktop at .* broke; the process ends");
}

std::thread::id g_windowsThread;
std::atomic<int> g_hooked{0};  // 1: on the windows' thread, 2: on another

int OnLossElsewhere(const char*, bool) {
    g_hooked.store(std::this_thread::get_id() == g_windowsThread ? 1 : 2);
    return 42;
}

// Another thread finds the loss: the hook hands the end over and that thread stays in Xlib's
// handler for good (holding the display). The windows' thread sees the end pending and goes on
// without the desktop: a call that reached Xlib would wait for that thread for ever, or find the
// loss itself and end with the hook's status.
TEST_F(DesktopLossTest, AnotherThreadHandsTheEndOverAndTheWindowsGoOnWithoutTheDesktop) {
    EXPECT_EXIT(
        {
            pw::Handle window = 0;
            Display* display = MakeWindow(&window);
            if (!display) std::_Exit(3);
            g_windowsThread = std::this_thread::get_id();
            const pw::Rect area = pw::GetWorkArea();
            const int32_t screenWidth = pw::GetSystemMetrics(SM_CXSCREEN);
            pw::SetDesktopLostHook(&OnLossElsewhere);
            Cut(display);
            std::thread([display] { XSync(display, False); }).detach();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (g_hooked.load() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (g_hooked.load() != 2 || !pw::DesktopGone()) std::_Exit(5);
            if (!platform::EndPending()) std::_Exit(6);
            pw::Message m;
            while (pw::PeekMessage(m, true)) pw::DispatchMessage(m);
            const uint8_t pixels[4 * 4 * 4] = {};
            if (!pw::PresentFrame(window, pixels, 4, 4, 16)) std::_Exit(7);
            pw::ShowWindow(window, SW_HIDE);
            pw::SetFullScreen(window, true);
            // What the desktop said last.
            const pw::Rect known = pw::GetWorkArea();
            if (known.right != area.right || known.bottom != area.bottom ||
                pw::GetSystemMetrics(SM_CXSCREEN) != screenWidth)
                std::_Exit(8);
            // A notice goes to the console instead.
            if (platform::ShowMessageBox(platform::MessageBoxKind::Error, "t", "x", {{1, "OK", true, true}}) != -1)
                std::_Exit(9);
            pw::DestroyWindow(window);
            std::fprintf(stderr, "went on\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "went on");
}

}  // namespace
