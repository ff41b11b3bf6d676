// The main window on the real backend, run by CTest under a virtual X server (xvfb-run, a
// 1920 x 1080 screen) with TAMSEL_REAL_WINDOW_TEST set; skipped in the ordinary headless run.
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/shellapi/windowservices.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/termination.h"
#include "platform/window.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/support/otherprogram.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "vm/vm.h"

namespace {

namespace pw = platform::window;

SDL_Window* OnlySDLWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
}

// What the X server itself holds, through a connection of our own, as another program sees it.
struct SGeometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};
Window XWindowOf(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}
SGeometry XGeometry(SDL_Window* sdl) {
    SGeometry g;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return g;
    XWindowAttributes a;
    Window child = 0;
    if (XGetWindowAttributes(d, XWindowOf(sdl), &a)) {
        XTranslateCoordinates(d, XWindowOf(sdl), DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
        g.width = static_cast<unsigned>(a.width);
        g.height = static_cast<unsigned>(a.height);
    }
    XCloseDisplay(d);
    return g;
}
// The pointer moved as xdotool moves it, not through SDL.
void WarpFromOutside(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
    XCloseDisplay(d);
}
uint32_t PixelAt(SDL_Window* sdl, int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    uint32_t pixel = 0;
    if (XImage* image = XGetImage(d, XWindowOf(sdl), x, y, 1, 1, AllPlanes, ZPixmap)) {
        pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixel;
}

// Pumps the window (and lets the X server and SDL catch up) until `done` or five seconds at least.
template <typename Done>
void PumpUntil(mainwindow::CMainWindow* window, Done done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        window->PumpMessages();
        SDL_Delay(10);
    }
}

// Pumps the window for a while: what the X server and a window manager do in that time is seen.
void PumpFor(mainwindow::CMainWindow* window, Uint32 ms) {
    const Uint32 end = SDL_GetTicks() + ms;
    while (SDL_GetTicks() < end) {
        window->PumpMessages();
        SDL_Delay(10);
    }
}

void CloseAndRelease(mainwindow::CMainWindow* window) {
    window->Setting().confirmQuit = false;
    pw::SendMessage(window->GetHWND(), pw::win::WM_CLOSE, 0, 0);
    for (int i = 0; i < 100 && window->PumpMessages(); ++i) {
    }
    window->Release();
}

class RealWindowTest : public testsupport::TempDirTest {
protected:
    RealWindowTest() : TempDirTest("realwin") {}
    void SetUp() override {
        if (!platform::GetEnvironment("TAMSEL_REAL_WINDOW_TEST")) GTEST_SKIP() << "runs under xvfb-run only";
        platform::SetBackend(platform::Backend::Real);
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        ini.gameName = common::Cp932("窓のテスト");
        mainSystem.Answer(iid::IVormidIni, static_cast<IVormidIni*>(&ini));
    }
    void TearDown() override {
        savedata::SetSaveFolder("");
        platform::SetBackend(platform::Backend::Headless);
    }

    testing_shell::ShellStateGuard guard;
    testing_shell::FakeVormidIni ini;
    testing_shell::FakeMainSystem mainSystem;
};

TEST_F(RealWindowTest, OpensA1280x720ClientTitledWithTheGameAndClosesCleanly) {
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    EXPECT_FALSE(window->IsFullScreen());
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(window->PumpMessages());
        SDL_Delay(10);
    }
    SDL_Window* sdl = OnlySDLWindow();
    ASSERT_NE(sdl, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(sdl)), "窓のテスト");
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    pw::Rect client;
    pw::GetClientRect(window->GetHWND(), client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);

    // A frame reaches the window.
    std::vector<uint8_t> frame(1280 * 720 * 4, 0x80);
    window->PresentFrame(frame.data(), 1280, 720, 1280 * 4);

    // The close box, without the question, ends the game: settings saved, window gone, quit seen.
    window->Setting().confirmQuit = false;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdl);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) running = window->PumpMessages();
    EXPECT_FALSE(running);
    EXPECT_EQ(window->GetExitCode(), 0);
    EXPECT_EQ(OnlySDLWindow(), nullptr);
    std::vector<uint8_t> saved;
    EXPECT_TRUE(savedata::ReadSaveFile("WindowSetting.sav", saved));
    EXPECT_EQ(saved.size(), 47u);
    window->Release();
}

// A second click right behind Quit: the game ends with its release still queued before the
// end-of-game message, which saves the settings before the window goes all the same.
TEST_F(RealWindowTest, AClickRightBehindQuitKeepsTheSettings) {
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    PumpFor(window, 200);
    SDL_Window* sdl = OnlySDLWindow();
    ASSERT_NE(sdl, nullptr);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(sdl);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = 640;
        e.button.y = 360;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    EXPECT_TRUE(window->PumpMessages());  // the press; the release waits for the next pump
    static_cast<IShutdown*>(window->QueryInterface(&iid::IShutdown))->Shutdown();
    window->ReleaseView();
    for (int i = 0; i < 100 && window->PumpMessages(); ++i) {
    }
    EXPECT_EQ(OnlySDLWindow(), nullptr);
    std::vector<uint8_t> saved;
    EXPECT_TRUE(savedata::ReadSaveFile("WindowSetting.sav", saved));
    EXPECT_EQ(saved.size(), 47u);
    window->Release();
}

// What a window does while WM_DESTROY is handled reaches the desktop no more: the main window drops
// its menu bar there, which used to move the native window up by the bar's height, and under a
// window manager taking the frame down the server's answer about that frame failed the program
// ("BadWindow" on X_TranslateCoords) after its saves.
int g_destroyMoves = -1;
TEST_F(RealWindowTest, AWindowBeingDestroyedIsNoLongerMovedOnTheDesktop) {
    ASSERT_TRUE(pw::RegisterClass("DestroyMoveTest"));
    pw::CreateParams p;
    p.className = "DestroyMoveTest";
    p.title = "destroy";
    p.style = pw::win::WS_OVERLAPPEDWINDOW | pw::win::WS_VISIBLE;
    p.x = 100;
    p.y = 100;
    p.width = 400;
    p.height = 300;
    p.menu = pw::CreateMenu();
    ASSERT_TRUE(pw::InsertMenuItem(p.menu, 0, {1, pw::MFT_STRING, 0, "Item", 0}));
    p.procedure = [](void*, pw::Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (message == pw::win::WM_DESTROY) {
            SDL_Window* sdl = OnlySDLWindow();
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            SDL_GetWindowPosition(sdl, &x0, &y0);
            pw::DestroyMenu(pw::GetMenu(h));
            SDL_GetWindowPosition(sdl, &x1, &y1);
            g_destroyMoves = (x1 != x0 || y1 != y0) ? 1 : 0;
        }
        return pw::DefWindowProc(h, message, wParam, lParam);
    };
    const pw::Handle h = pw::CreateWindow(p);
    ASSERT_NE(h, 0u);
    ASSERT_NE(OnlySDLWindow(), nullptr);
    g_destroyMoves = -1;
    EXPECT_TRUE(pw::DestroyWindow(h));
    EXPECT_EQ(g_destroyMoves, 0);
    EXPECT_EQ(OnlySDLWindow(), nullptr);
    EXPECT_TRUE(pw::UnregisterClass("DestroyMoveTest"));
}

// The pointer where another program put it (xdotool, a remote desktop): SDL's desktop-wide answer
// follows only raw device motion, so a warped pointer was read where it had been before, no
// button took its hover look and the volume slider could not be dragged; over the window or off it.
TEST_F(RealWindowTest, APointerMovedByAnotherProgramIsReadWhereItIs) {
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    PumpFor(window, 300);
    auto* input = static_cast<IInputDevice*>(window->QueryInterface(&iid::IInputDevice));
    ASSERT_NE(input, nullptr);
    pw::Point origin{0, 0};
    ASSERT_TRUE(pw::ClientToScreen(window->GetHWND(), origin));
    // Off the window, over it twice, off it again elsewhere (the Save button kept its hover look
    // once the pointer had left the window).
    const struct {
        pw::Point screen;
        bool inside;
    } moves[] = {{{40, 40}, false},
                 {{origin.x + 300, origin.y + 200}, true},
                 {{origin.x + 900, origin.y + 500}, true},
                 {{60, 50}, false}};
    for (const auto& move : moves) {
        WarpFromOutside(move.screen.x, move.screen.y);
        pw::Point p;
        PumpUntil(window, [&] { return pw::GetCursorPos(p) && p.x == move.screen.x && p.y == move.screen.y; });
        EXPECT_EQ(p.x, move.screen.x);
        EXPECT_EQ(p.y, move.screen.y);
        int32_t x = -1, y = -1;
        EXPECT_EQ(input->GetCursorPos(&x, &y), move.inside) << move.screen.x;
        if (move.inside) {
            EXPECT_EQ(x, move.screen.x - origin.x);
            EXPECT_EQ(y, move.screen.y - origin.y);
        }
    }
    CloseAndRelease(window);
}

// Without a window manager nobody sized the full-screen window to the screen (SDL only believed it
// did): F11 gave a 1288 x 770 window with the screen's picture squeezed into it.
TEST_F(RealWindowTest, FullScreenCoversTheScreenWithoutAWindowManager) {
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    PumpFor(window, 300);
    SDL_Window* sdl = OnlySDLWindow();
    ASSERT_NE(sdl, nullptr);
    const SGeometry before = XGeometry(sdl);
    ASSERT_TRUE(window->EnterFullScreen());
    SGeometry g;
    PumpUntil(window, [&] { return (g = XGeometry(sdl)).width == 1920 && g.height == 1080; });
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 1920u);
    EXPECT_EQ(g.height, 1080u);
    // Back in a window: where it was, of its size.
    ASSERT_TRUE(window->LeaveFullScreen());
    PumpUntil(window, [&] { return (g = XGeometry(sdl)).width == before.width && g.x == before.x; });
    EXPECT_EQ(g.x, before.x);
    EXPECT_EQ(g.y, before.y);
    EXPECT_EQ(g.width, 1280u);
    EXPECT_EQ(g.height, 720u);
    CloseAndRelease(window);
}

// Whatever size the window gets (a window manager's, or none at all in full screen), the picture
// keeps its aspect with bars beside it, and the pointer is read in the picture's coordinates.
TEST_F(RealWindowTest, ThePictureKeepsItsAspectWhateverSizeTheWindowGets) {
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    ASSERT_TRUE(window->EnterFullScreen());
    SDL_Window* sdl = OnlySDLWindow();
    ASSERT_NE(sdl, nullptr);
    PumpFor(window, 300);
    {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XMoveResizeWindow(d, XWindowOf(sdl), 0, 0, 1288, 770);
        XSync(d, False);
        XCloseDisplay(d);
    }
    PumpUntil(window, [&] {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        return w == 1288 && h == 770;
    });
    pw::Rect client;
    ASSERT_TRUE(pw::GetClientRect(window->GetHWND(), client));
    ASSERT_EQ(client.right, 1920);
    ASSERT_EQ(client.bottom, 1080);
    // A red picture of the client's 16:9 fits 1288 x 724 with 23 rows of black above and below.
    std::vector<uint8_t> red(1920 * 1080 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 0xFF;
    window->PresentFrame(red.data(), 1920, 1080, 1920 * 4);
    PumpUntil(window, [&] { return PixelAt(sdl, 644, 385) == 0xFF0000; });
    EXPECT_EQ(PixelAt(sdl, 644, 385), 0xFF0000u);
    EXPECT_EQ(PixelAt(sdl, 644, 10), 0u);
    EXPECT_EQ(PixelAt(sdl, 644, 760), 0u);
    EXPECT_EQ(PixelAt(sdl, 644, 30), 0xFF0000u);
    // The pointer at the picture's middle is at the client's.
    WarpFromOutside(644, 23 + 362);
    pw::Point p;
    PumpUntil(window, [&] { return pw::GetCursorPos(p) && p.x == 960 && p.y == 540; });
    EXPECT_EQ(p.x, 960);
    EXPECT_EQ(p.y, 540);
    CloseAndRelease(window);
}

// After a fatal script error's 停止 the machine pumps the window in a loop of its own until the
// window is closed: each pump now waits a frame (on the clock, virtual here) instead of keeping a
// core busy, and closing the window ends the run with the fatal-error status, as a windowless run
// ends. A game that ends itself still ends with 0.
TEST_F(RealWindowTest, AfterAFatalErrorTheWindowWaitsAndItsCloseEndsWith5) {
    struct SCase {
        const char* name;
        bool gameEnds;
        int exitCode;
    } cases[] = {{"closed by the player", false, mainsystem::kExitFatalError}, {"ended by the game", true, 0}};
    for (const SCase& c : cases) {
        // A game of its own: the last one's end is forgotten.
        platform::ClearEndPending();
        platform::VirtualClock clock{1000};
        platform::ScopedClock scoped{clock};
        ASSERT_TRUE(vormelvm::CreateVM(0));
        vormelvm::CPellamVM* vm = vormelvm::GetVM();
        auto* window = new mainwindow::CMainWindow();
        ASSERT_TRUE(window->Create(&mainSystem));
        // What 停止 in the VM error dialog leaves.
        vm->PauseAndStop();
        vm->SetRunState(vormelvm::kPaused);
        const uint32_t before = platform::GetMilliseconds();
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(window->PumpMessages()) << c.name;
        EXPECT_GE(platform::GetMilliseconds() - before, 10 * mainwindow::CMainWindow::kStoppedFrameMs) << c.name;
        window->Setting().confirmQuit = false;
        if (c.gameEnds)
            static_cast<IShutdown*>(window->QueryInterface(&iid::IShutdown))->Shutdown();
        else
            pw::SendMessage(window->GetHWND(), pw::win::WM_CLOSE, 0, 0);
        for (int i = 0; i < 100 && window->PumpMessages(); ++i) {
        }
        EXPECT_EQ(window->GetExitCode(), c.exitCode) << c.name;
        window->Release();
        vormelvm::SetVM(nullptr);
    }
}

// ---- Under a window manager ---------------------------------------------------------------------------

// Run by CTest under a window manager (openbox) with TAMSEL_WINDOW_MANAGER_TEST set.
class FramedWindowTest : public RealWindowTest {
protected:
    void SetUp() override {
        if (!platform::GetEnvironment("TAMSEL_WINDOW_MANAGER_TEST")) GTEST_SKIP() << "runs under a window manager only";
        RealWindowTest::SetUp();
        // The window manager announces itself on the root window once it runs.
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        bool running = false;
        for (int i = 0; i < 500 && !running; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            running = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                         &count, &after, &data) == Success &&
                      count == 1;
            if (data) XFree(data);
            if (!running) SDL_Delay(10);
        }
        XCloseDisplay(d);
        ASSERT_TRUE(running) << "no window manager came up";
    }
};

// A window manager places a window it frames by the frame's corner when it first shows it, when
// it comes back from full screen, and when SDL makes it anew for its renderer; SDL learns the
// frame's extents only afterwards. Each start moved the window by (+2, +40) and each full-screen
// round trip by (+1, +20), into the saved placement.
TEST_F(FramedWindowTest, StartsQuitsAndFullScreenLeaveTheWindowWhereItWas) {
    mainwindow::CWindowSetting saved;
    saved.x = 200;
    saved.y = 150;
    saved.width = 960;
    saved.height = 540;
    saved.confirmQuit = false;
    ASSERT_TRUE(saved.Save());
    const std::vector<uint8_t> file = saved.Serialize();
    // The client area lies inside the frame the window service draws around it.
    const pw::Rect frame = pw::FrameForStyle(pw::win::WS_OVERLAPPEDWINDOW, true);
    const int clientX = 200 + frame.left, clientY = 150 + frame.top;
    for (int start = 0; start < 2; ++start) {
        auto* window = new mainwindow::CMainWindow();
        ASSERT_TRUE(window->Create(&mainSystem));
        SDL_Window* sdl = OnlySDLWindow();
        ASSERT_NE(sdl, nullptr);
        // Frames go out as a game's do, so that the renderer is made.
        std::vector<uint8_t> picture(960 * 540 * 4, 0x40);
        SGeometry g;
        auto placed = [&] {
            window->PresentFrame(picture.data(), 960, 540, 960 * 4);
            g = XGeometry(sdl);
            return g.x == clientX && g.y == clientY;
        };
        // A placement settles within two seconds; what the window manager does after it counts.
        window->PresentFrame(picture.data(), 960, 540, 960 * 4);
        PumpFor(window, 2500);
        PumpUntil(window, placed);
        EXPECT_EQ(g.x, clientX) << "start " << start;
        EXPECT_EQ(g.y, clientY) << "start " << start;
        EXPECT_EQ(g.width, 960u);
        if (start == 1) {
            ASSERT_TRUE(window->EnterFullScreen());
            PumpUntil(window, [&] { return XGeometry(sdl).width == 1920; });
            ASSERT_TRUE(window->LeaveFullScreen());
            PumpFor(window, 2500);
            PumpUntil(window, placed);
            EXPECT_EQ(g.x, clientX) << "after full screen";
            EXPECT_EQ(g.y, clientY) << "after full screen";
        }
        CloseAndRelease(window);
        std::vector<uint8_t> written;
        ASSERT_TRUE(savedata::ReadSaveFile("WindowSetting.sav", written));
        EXPECT_EQ(written, file) << "start " << start;
    }
}

// The left button as a game's frame reads it: down only while the window is active.
bool GameSeesLeftButton(mainwindow::CMainWindow* window) {
    auto* active = static_cast<IWindowActiveState*>(window->QueryInterface(&iid::IWindowActiveState));
    return active && active->IsActive() && (pw::GetKeyState(pw::win::VK_LBUTTON) & 0x8000) != 0;
}

// With another program focused, the first click on the window counts: a quick one as a click, a
// long press as a press held until it is let go.
TEST_F(FramedWindowTest, TheClickThatActivatesTheWindowReachesTheGame) {
    struct SCase {
        const char* name;
        Uint32 holdMs;
    } cases[] = {{"quick click", 30}, {"press held", 600}};
    for (const SCase& c : cases) {
        auto* window = new mainwindow::CMainWindow();
        ASSERT_TRUE(window->Create(&mainSystem));
        SDL_Window* sdl = OnlySDLWindow();
        ASSERT_NE(sdl, nullptr);
        std::vector<uint8_t> picture(1280 * 720 * 4, 0x40);
        window->PresentFrame(picture.data(), 1280, 720, 1280 * 4);
        PumpFor(window, 500);
        testsupport::COtherProgram other;
        ASSERT_TRUE(other.Ready());
        other.Activate();
        PumpUntil(window, [&] { return !window->IsActive(); });
        ASSERT_FALSE(window->IsActive()) << c.name;
        const SGeometry g = XGeometry(sdl);
        other.MovePointer(g.x + 640, g.y + 360);
        PumpFor(window, 300);

        std::string seen;  // one letter a frame: d the button down, u up
        auto frames = [&](Uint32 ms) {
            const Uint32 end = SDL_GetTicks() + ms;
            while (SDL_GetTicks() < end) {
                window->PumpMessages();
                seen += GameSeesLeftButton(window) ? 'd' : 'u';
                SDL_Delay(10);
            }
        };
        other.LeftButton(true);
        frames(c.holdMs);
        const std::string held = seen;
        other.LeftButton(false);
        frames(800);
        EXPECT_NE(seen.find('d'), std::string::npos) << c.name << ": the game never saw the press";
        if (c.holdMs >= 500) {
            // Down from the first frame that saw it until it was let go.
            const size_t down = held.find('d');
            EXPECT_TRUE(down != std::string::npos && held.find('u', down) == std::string::npos)
                << c.name << ": " << held;
        }
        EXPECT_TRUE(window->IsActive()) << c.name;
        EXPECT_EQ(seen.back(), 'u') << c.name;
        CloseAndRelease(window);
    }
}

// Keys as the X server sends them: a press and a release of one scancode.
void PressKey(SDL_Window* sdl, SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(sdl);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
}

std::vector<std::string> g_messages;
std::vector<std::string> g_errors;

TEST_F(RealWindowTest, F10OpensTheInWindowMenuAndItsItemsReachTheWindow) {
    usernotice::SDialogForms forms;
    forms.showMessage = [](std::string_view t) { g_messages.emplace_back(t); };
    forms.error = [](std::string_view t) { g_errors.emplace_back(t); };
    usernotice::SetDialogForms(&forms);
    g_messages.clear();
    g_errors.clear();
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    auto pump = [&] {
        for (int i = 0; i < 10; ++i) {
            window->PumpMessages();
            SDL_Delay(5);
        }
    };
    pump();
    SDL_Window* sdl = OnlySDLWindow();
    ASSERT_NE(sdl, nullptr);

    // F10 opens the menu bar on System; Down opens its popup on "画像保存(&S)...\tAlt+S".
    PressKey(sdl, SDL_SCANCODE_F10);
    pump();
    pw::MenuTrackState t = pw::GetMenuTrackState();
    EXPECT_EQ(t.owner, window->GetHWND());
    EXPECT_EQ(t.barItem, 0);
    PressKey(sdl, SDL_SCANCODE_DOWN);
    pump();
    t = pw::GetMenuTrackState();
    ASSERT_NE(t.popup, 0u);
    EXPECT_EQ(t.popupItem, 0);
    // The item opens the screenshot's save dialog; without a sprite engine there is no frame to
    // save, which the player is told (the pictures themselves: screenshot_test.cpp).
    platform::dialogs::PushScriptedAnswer({true, E(N("shot.bmp")), 1, {}});
    PressKey(sdl, SDL_SCANCODE_RETURN);
    pump();
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    const std::vector<platform::dialogs::Request> shown = platform::dialogs::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::dialogs::Kind::SaveImage);
    EXPECT_EQ(g_errors, std::vector<std::string>{common::Cp932("スクリーンショットの保存に失敗しました")});
    EXPECT_TRUE(g_messages.empty());

    // Help's version item: Right, Down past the greyed manual and the separator, Return.
    PressKey(sdl, SDL_SCANCODE_F10);
    PressKey(sdl, SDL_SCANCODE_RIGHT);
    PressKey(sdl, SDL_SCANCODE_DOWN);
    PressKey(sdl, SDL_SCANCODE_DOWN);
    PressKey(sdl, SDL_SCANCODE_RETURN);
    pump();
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    EXPECT_EQ(g_messages, std::vector<std::string>{common::Cp932("窓のテスト\r\n\r\nVersion 1.00")});

    // System's "ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)" (F10, S, I) puts a moved window back where it
    // opened: the system menu's Alt+Space is the desktop's on most desktops.
    const SGeometry opened = XGeometry(sdl);
    ASSERT_TRUE(window->SetWindowPosition(10, 10));
    PumpUntil(window, [&] { return XGeometry(sdl).x != opened.x; });
    ASSERT_NE(XGeometry(sdl).x, opened.x);
    PressKey(sdl, SDL_SCANCODE_F10);
    PressKey(sdl, SDL_SCANCODE_S);
    PressKey(sdl, SDL_SCANCODE_I);
    SGeometry g;
    PumpUntil(window, [&] { return (g = XGeometry(sdl)).x == opened.x && g.y == opened.y; });
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    EXPECT_EQ(g.x, opened.x);
    EXPECT_EQ(g.y, opened.y);

    window->Setting().confirmQuit = false;
    pw::SendMessage(window->GetHWND(), pw::win::WM_CLOSE, 0, 0);
    for (int i = 0; i < 100 && window->PumpMessages(); ++i) {
    }
    window->Release();
    usernotice::SetDialogForms(nullptr);
    platform::dialogs::ClearScriptedAnswers();
}

}  // namespace
