// The window service's real backend: SDL2 windows mirror the core's state, SDL events become the
// core's input. Frames are shown through a streamed texture scaled to the client area.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/window_internal.h"

namespace platform::window::sdl {
using namespace win;

namespace {

struct Native {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the last picture
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    bool black = true;  // the window was painted black since
    SDL_Texture* overlay = nullptr;
    int32_t overlayWidth = 0;
    int32_t overlayHeight = 0;
    // A position asked of the desktop that its window manager may not have honoured yet. A
    // window manager places a window it frames by the frame's corner when it first shows it or
    // takes it out of full screen, and SDL learns the frame's extents only afterwards: the client
    // landed one frame off (and the saved placement with it, at every start). Until it settles,
    // moves elsewhere are not the player's, and the position is asked again once SDL knows the
    // frame's extents.
    bool placing = false;
    int32_t wantX = 0, wantY = 0;
    Uint32 placingSince = 0;
    int32_t placingPolls = 0;
    bool strayMove = false;  // the window went elsewhere since the position was last asked
    int32_t retries = 0;
};

std::map<Handle, Native> g_windows;
std::vector<std::string> g_drop;

// ---- What is drawn over the picture: menus, windows drawn inside this one, the text being
// composed. Drawn on the CPU into one picture of the window's size, shown blended over the frame.

constexpr int32_t kMenuTextPixels = 12;

platform::fonts::CFont* MenuFont() {
    static std::unique_ptr<platform::fonts::CFont> font =
        platform::fonts::CFont::Create(platform::fonts::EFace::kGothic, false, kMenuTextPixels);
    return font.get();
}

int32_t MeasureMenuText(const std::string& cp932) {
    platform::fonts::CFont* font = MenuFont();
    return font ? font->Measure(cp932) : static_cast<int32_t>(cp932.size()) * 7;
}

struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    void Fill(Rect r, uint32_t rgb, uint8_t alpha = 255) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width);
        r.bottom = std::min(r.bottom, height);
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(rgb >> 16);
                p[1] = static_cast<uint8_t>(rgb >> 8);
                p[2] = static_cast<uint8_t>(rgb);
                p[3] = alpha;
            }
    }
    void Frame(const Rect& r, uint32_t rgb) {
        Fill({r.left, r.top, r.right, r.top + 1}, rgb);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
        Fill({r.left, r.top, r.left + 1, r.bottom}, rgb);
        Fill({r.right - 1, r.top, r.right, r.bottom}, rgb);
    }
    // The text's coverage in the colour, its cell's top-left corner at (x, y).
    void Text(platform::fonts::CFont* font, const std::string& cp932, int32_t x, int32_t y, int32_t cellHeight,
              uint32_t rgb) {
        if (!font || cp932.empty()) return;
        const int32_t w = font->Measure(cp932) + 2;
        const int32_t h = cellHeight + cellHeight / 2;
        if (w < 1 || h < 1) return;
        std::vector<uint8_t> coverage(static_cast<size_t>(w) * h, 0);
        font->Draw(cp932, coverage.data(), w, h, w);
        for (int32_t cy = 0; cy < h; ++cy) {
            const int32_t ty = y + cy;
            if (ty < 0 || ty >= height) continue;
            for (int32_t cx = 0; cx < w; ++cx) {
                const int32_t tx = x + cx;
                const uint8_t a = coverage[static_cast<size_t>(cy) * w + cx];
                if (a == 0 || tx < 0 || tx >= width) continue;
                uint8_t* p = &rgba[(static_cast<size_t>(ty) * width + tx) * 4];
                const uint8_t c[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                      static_cast<uint8_t>(rgb)};
                for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((c[i] * a + p[i] * (255 - a)) / 255);
                p[3] = std::max(p[3], a);
            }
        }
    }
};

constexpr uint32_t kMenuFace = 0xF0F0F0;
constexpr uint32_t kMenuText = 0x000000;
constexpr uint32_t kMenuGrey = 0x8C8C8C;
constexpr uint32_t kMenuHighlight = 0x3170C8;
constexpr uint32_t kMenuHighlightText = 0xFFFFFF;
constexpr uint32_t kMenuBorder = 0x7A7A7A;
constexpr uint32_t kCaption = 0x203860;
constexpr uint32_t kCaptionText = 0xFFFFFF;

void DrawMenuBox(Canvas& c, const detail::MenuBox& box, bool popup) {
    platform::fonts::CFont* font = MenuFont();
    c.Fill(box.rect, kMenuFace);
    if (popup)
        c.Frame(box.rect, kMenuBorder);
    else
        c.Fill({box.rect.left, box.rect.bottom - 1, box.rect.right, box.rect.bottom}, kMenuBorder);
    for (const detail::MenuItemBox& item : box.items) {
        const Rect& r = item.rect;
        if (item.separator) {
            if (popup)
                c.Fill({r.left + 2, r.top + r.Height() / 2, r.right - 2, r.top + r.Height() / 2 + 1}, kMenuBorder);
            continue;
        }
        uint32_t text = item.greyed ? kMenuGrey : kMenuText;
        if (item.highlighted) {
            c.Fill(r, kMenuHighlight);
            if (!item.greyed) text = kMenuHighlightText;
        }
        const int32_t ty = r.top + (r.Height() - kMenuTextPixels) / 2 - 1;
        if (!popup) {
            c.Text(font, item.label, r.left + 7, ty, kMenuTextPixels, text);
            continue;
        }
        if (item.checked) c.Fill({r.left + 7, r.top + 7, r.left + 12, r.top + 12}, text);
        c.Text(font, item.label, r.left + 20, ty, kMenuTextPixels, text);
        if (!item.key.empty())
            c.Text(font, item.key, r.right - 14 - MeasureMenuText(item.key), ty, kMenuTextPixels, text);
    }
}

// The overlay of the window as one picture of its client size; false when nothing is to be drawn.
bool DrawOverlay(Handle h, int32_t width, int32_t height, Canvas& c) {
    const detail::Overlay o = detail::GetOverlay(h);
    if (o.captions.empty() && o.bars.empty() && o.popups.empty() && !o.composing) return false;
    c.width = std::max(1, width);
    c.height = std::max(1, height);
    c.rgba.assign(static_cast<size_t>(c.width) * c.height * 4, 0);
    platform::fonts::CFont* font = MenuFont();
    for (const detail::CaptionBox& cap : o.captions) {
        c.Fill(cap.rect, kCaption);
        c.Text(font, cap.title, cap.rect.left + 8, cap.rect.top + (cap.rect.Height() - kMenuTextPixels) / 2 - 1,
               kMenuTextPixels, kCaptionText);
    }
    for (const detail::MenuBox& bar : o.bars) DrawMenuBox(c, bar, false);
    for (const detail::MenuBox& popup : o.popups) DrawMenuBox(c, popup, true);
    if (o.composing && !o.composition.empty()) {
        // The text being composed, underlined, in the composition font's height.
        const int32_t em = std::clamp(o.compositionHeight, 8, 96);
        std::unique_ptr<platform::fonts::CFont> big =
            platform::fonts::CFont::Create(platform::fonts::EFace::kGothic, false, em);
        platform::fonts::CFont* f = big ? big.get() : font;
        const int32_t w = (f ? f->Measure(o.composition) : 0) + 4;
        const Rect box{o.compositionPoint.x, o.compositionPoint.y, o.compositionPoint.x + w,
                       o.compositionPoint.y + em + em / 3 + 2};
        c.Fill(box, 0xFFFFFF);
        c.Text(f, o.composition, box.left + 2, box.top + 1, em, 0x000000);
        c.Fill({box.left + 2, box.bottom - 2, box.right - 2, box.bottom - 1}, 0x000000);
    }
    return true;
}

std::string g_createFailure;

// ---- The desktop going away. Xlib's own answers end the process at once (status 1, nothing of
// the game written): a broken connection ("X connection to :0 broken") and any request refused,
// which is what a window destroyed by another program brings.
//
// A refused request leaves the connection working: it becomes a loss the window's pump takes
// (TakeDesktopLoss), and the game ends as a close.
//
// A broken connection is never returned into: Xlib and SDL would wait in a loop for answers that
// cannot come (a window shown or hidden waits for the server's notice, spinning for ever) or use
// answers that never came (GLX reads through them). The program's hook runs its end right there;
// from then on nothing here calls SDL or Xlib, and the windows keep what was last known.
std::atomic<bool> g_lossClaimed{false};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_lossTaken{false};
std::atomic<bool> g_gone{false};
char g_lossReason[300];
std::atomic<DesktopLostHook> g_lostHook{nullptr};
std::atomic<bool> g_windowMade{false};
// The program's own end closes the connection: the socket's watch then has nothing to tell.
std::atomic<bool> g_socketWatchOff{false};
// The thread that chose the real backend: it runs the windows, and the end runs on it.
std::thread::id g_windowThread;

bool Gone() { return g_gone.load(std::memory_order_relaxed); }

void Lose(const char* reason) {
    if (g_lossClaimed.exchange(true)) return;
    std::snprintf(g_lossReason, sizeof g_lossReason, "%s", reason);
    g_lost.store(true);
    // Modal loops and waits give way, so that the end is taken at once.
    platform::SetEndPending();
}

int OnXError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char reason[300];
    std::snprintf(reason, sizeof reason, "the desktop refused a request on window 0x%lx (%s)", error->resourceid, text);
    Lose(reason);
    return 0;
}

// The thread stays here until the main thread's end ends the process.
[[noreturn]] void WaitForTheEnd() {
    for (;;) pause();
}

[[noreturn]] void ConnectionBroke(Display* display) {
    g_gone.store(true);
    char reason[300];
    const char* name = display ? DisplayString(display) : nullptr;
    std::snprintf(reason, sizeof reason, "the connection to the desktop at %s broke", name ? name : "?");
    Lose(reason);
    int status = 1;
    if (const DesktopLostHook hook = g_lostHook.load())
        status = hook(g_lossReason, g_windowMade.load());
    else
        ErrorWrite(std::string("window: ") + g_lossReason + "; the process ends (exit status 1)\n");
    if (g_windowThread != std::thread::id() && std::this_thread::get_id() != g_windowThread) WaitForTheEnd();
    EndProcessNow(status);
}

int OnXIOError(Display* display) { ConnectionBroke(display); }

// ---- A fault inside the desktop's libraries on a broken connection. GLX reads its answers
// through XCB, which gives none on a dead connection, and Mesa reads through the missing answer:
// the renderer's making ended by a segmentation fault, and Xlib's handler never heard of the break.
// A fault in a call guarded here (Guarded), on the windows' thread, while the connection's socket
// has hung up, leaves the call as the break found there; any other fault goes on to the handler
// that was there before.
std::atomic<Display*> g_display{nullptr};
std::atomic<int> g_displaySocket{-1};
pthread_t g_windowPthread;
sigjmp_buf* g_guard = nullptr;  // set and cleared by the windows' thread only
struct sigaction g_faultBefore[2];

bool SocketHungUp() {
    const int fd = g_displaySocket.load(std::memory_order_relaxed);
    if (fd < 0) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

void OnFault(int signal, siginfo_t* info, void* context) {
    if (g_guard && pthread_equal(pthread_self(), g_windowPthread) && SocketHungUp()) siglongjmp(*g_guard, 1);
    struct sigaction& before = g_faultBefore[signal == SIGBUS ? 1 : 0];
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    } else {
        // The fault comes again, to the default.
        sigaction(signal, &before, nullptr);
    }
}

void CatchFaults() {
    // Once: a second time would keep this handler as the one before it.
    static bool caught = false;
    if (caught) return;
    caught = true;
    g_windowPthread = pthread_self();
    struct sigaction action {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_faultBefore[0]);
    sigaction(SIGBUS, &action, &g_faultBefore[1]);
}

// Runs `call` (SDL reaching the desktop) so that a fault on a broken connection ends the game as
// the break does. Nested calls and other threads run unguarded (the outer guard holds).
template <class F>
auto Guarded(F&& call) -> decltype(call()) {
    if (g_guard || !pthread_equal(pthread_self(), g_windowPthread)) return call();
    sigjmp_buf here;
    if (sigsetjmp(here, 1) != 0) {
        g_guard = nullptr;
        ConnectionBroke(g_display.load());
    }
    g_guard = &here;
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        g_guard = nullptr;
    } else {
        auto result = call();
        g_guard = nullptr;
        return result;
    }
}

#ifdef TAMSEL_HAVE_XIO_ERROR_EXIT_HANDLER
// Reached only when something replaced the handler above: Xlib would end the process next.
void OnXIOErrorExit(Display* display, void*) { ConnectionBroke(display); }
#endif

// A game that does not come to its pump (a script busy in a loop, a long sleep, one long library
// call) makes no request, so Xlib never hears the break. A thread of its own watches the socket:
// at a hang-up the loss is made pending (a sleep or a modal loop gives way, and the pump ends the
// game as a close), and should the window's thread not take it within the grace, the program's
// hook ends the game from here as another thread's end (written by the main thread where the
// script next moves control, or by the end's backstop).
constexpr int kHangUpGraceMs = 5000;

void WatchSocket(int fd) {
    std::thread([fd] {
        pollfd p{fd, POLLRDHUP, 0};
        for (;;) {
            const int r = poll(&p, 1, -1);
            if (r < 0 && errno == EINTR) continue;
            // Closed by the program itself (its end), or no poll at all: nothing to watch.
            if (r < 0 || (p.revents & POLLNVAL) != 0) return;
            if ((p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) break;
        }
        if (g_socketWatchOff.load()) return;
        char reason[300];
        const char* name = nullptr;
        if (Display* display = g_display.load()) name = DisplayString(display);
        std::snprintf(reason, sizeof reason, "the connection to the desktop at %s broke", name ? name : "?");
        Lose(reason);
        // The window's thread found it (and ends the game) or is on its way to its pump.
        for (int waited = 0; waited < kHangUpGraceMs; waited += 50) {
            if (g_gone.load() || g_socketWatchOff.load()) return;
            usleep(50 * 1000);
        }
        if (g_gone.load() || g_socketWatchOff.load()) return;
        if (const DesktopLostHook hook = g_lostHook.load()) hook(g_lossReason, g_windowMade.load());
    }).detach();
}

void WatchDesktop(SDL_Window* window) {
    static Display* watched = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (display == watched) return;
    watched = display;
    g_display.store(display);
    g_displaySocket.store(ConnectionNumber(display));
    WatchSocket(ConnectionNumber(display));
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnXIOError);
#ifdef TAMSEL_HAVE_XIO_ERROR_EXIT_HANDLER
    XSetIOErrorExitHandler(display, &OnXIOErrorExit, nullptr);
#endif
}

// Which desktop the environment names, for a failure's reason.
std::string NamedDesktops() {
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (!named.empty()) named += ", ";
        named += std::string(name) + "=" + value;
    }
    return named.empty() ? "no DISPLAY or WAYLAND_DISPLAY" : named;
}

// The video part is started once and kept: the screen metrics are asked before any window exists,
// and SDL counts the starts of the clipboard and the message boxes beside ours.
bool VideoReady() {
    if (Gone()) return false;
    static const bool ready = [] {
        // The runner decides itself when the screensaver may start.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SetClickThrough();
        // Only a desktop's driver is asked for (platform::SetBackend).
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            g_createFailure = "no desktop answers at " + NamedDesktops() + " (SDL: " + SDL_GetError() + ")";
            DebuggerWrite("window: cannot reach the desktop: " + g_createFailure + "\n");
            return false;
        }
        SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
        SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
        detail::SetTextMeasure(&MeasureMenuText);
        // The input method's text being composed comes as editing events, which we draw.
        SDL_StartTextInput();
        return true;
    }();
    return ready;
}

Native* Find(Handle h) {
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : &it->second;
}

Handle FromId(Uint32 id) {
    for (const auto& [h, n] : g_windows)
        if (SDL_GetWindowID(n.window) == id) return h;
    return 0;
}

// The client area's picture inside an output of ow x oh: scaled to fit with its aspect kept and
// centred. The native window normally has the client's size; a window manager (or, in full
// screen, the lack of one) may give it another, and the picture must not stretch.
SDL_Rect PictureRect(int32_t cw, int32_t ch, int ow, int oh) {
    if (cw < 1 || ch < 1 || ow < 1 || oh < 1 || (cw == ow && ch == oh)) return {0, 0, ow, oh};
    int64_t w = ow, ht = int64_t{ch} * ow / cw;
    if (ht > oh) {
        ht = oh;
        w = int64_t{cw} * oh / ch;
    }
    return {static_cast<int>((ow - w) / 2), static_cast<int>((oh - ht) / 2), static_cast<int>(w), static_cast<int>(ht)};
}

// A point of the native window in the client's coordinates (the picture's fit undone).
Point ToClient(Handle h, SDL_Window* window, int x, int y) {
    Rect frame, client;
    int ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ow, &oh);
    if (!detail::GetRects(h, frame, client)) return {x, y};
    const SDL_Rect r = PictureRect(client.Width(), client.Height(), ow, oh);
    if (r.w < 1 || r.h < 1) return {x, y};
    return {static_cast<int32_t>(int64_t{x - r.x} * client.Width() / r.w),
            static_cast<int32_t>(int64_t{y - r.y} * client.Height() / r.h)};
}

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

// A client point in the native window: the first native pixel that ToClient maps back to it.
Point FromClient(Handle h, SDL_Window* window, int32_t x, int32_t y) {
    Rect frame, client;
    int ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ow, &oh);
    if (!detail::GetRects(h, frame, client) || client.Width() < 1 || client.Height() < 1) return {x, y};
    const SDL_Rect r = PictureRect(client.Width(), client.Height(), ow, oh);
    if (r.w < 1 || r.h < 1) return {x, y};
    return {static_cast<int32_t>(r.x + CeilDiv(int64_t{x} * r.w, client.Width())),
            static_cast<int32_t>(r.y + CeilDiv(int64_t{y} * r.h, client.Height()))};
}

void StartPlacing(Native& n, int32_t x, int32_t y) {
    n.placing = true;
    n.wantX = x;
    n.wantY = y;
    n.placingSince = SDL_GetTicks();
    n.placingPolls = 0;
    n.strayMove = false;
    n.retries = 0;
}

// How long a placement may take to settle (polls, and milliseconds, both at least), and how
// often its position is asked again.
constexpr int32_t kPlacingPolls = 30;
constexpr Uint32 kPlacingMs = 2000;
constexpr int32_t kPlacingRetries = 3;

// After each poll: a window that went elsewhere is asked to its position again once SDL knows
// the extents of its frame; a placement that has had its time ends where the desktop put it.
void SettlePlacements() {
    const Uint32 now = SDL_GetTicks();
    for (auto& [h, n] : g_windows) {
        if (!n.placing) continue;
        int x = 0, y = 0;
        SDL_GetWindowPosition(n.window, &x, &y);
        if ((SDL_GetWindowFlags(n.window) & SDL_WINDOW_FULLSCREEN) != 0 ||
            (++n.placingPolls >= kPlacingPolls && now - n.placingSince >= kPlacingMs)) {
            n.placing = false;
            if (x != n.wantX || y != n.wantY) detail::OnMoved(h, x, y);
            continue;
        }
        int top = 0, left = 0, bottom = 0, right = 0;
        if (!n.strayMove || n.retries >= kPlacingRetries ||
            SDL_GetWindowBordersSize(n.window, &top, &left, &bottom, &right) != 0 || (top == 0 && left == 0))
            continue;
        n.strayMove = false;
        ++n.retries;
        if (x != n.wantX || y != n.wantY) SDL_SetWindowPosition(n.window, n.wantX, n.wantY);
    }
}

bool Renderer(Native& n);

// The last picture (or black) with the overlay over it.
bool ShowPicture(Handle h, Native& n) {
    if (!Renderer(n)) return false;
    SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
    SDL_RenderClear(n.renderer);
    int w = 0, ht = 0;
    SDL_GetRendererOutputSize(n.renderer, &w, &ht);
    Rect frame, client{0, 0, w, ht};
    detail::GetRects(h, frame, client);
    const SDL_Rect to = PictureRect(client.Width(), client.Height(), w, ht);
    // A picture of another size than the client's (the last one, shown again while the window is
    // resized) keeps its own shape.
    const SDL_Rect picture = n.textureWidth == client.Width() && n.textureHeight == client.Height()
                                 ? to
                                 : PictureRect(n.textureWidth, n.textureHeight, w, ht);
    if (!n.black && n.texture && SDL_RenderCopy(n.renderer, n.texture, nullptr, &picture) != 0) return false;
    Canvas c;
    if (DrawOverlay(h, client.Width(), client.Height(), c)) {
        if (!n.overlay || n.overlayWidth != c.width || n.overlayHeight != c.height) {
            if (n.overlay) SDL_DestroyTexture(n.overlay);
            n.overlay =
                SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, c.width, c.height);
            n.overlayWidth = n.overlay ? c.width : 0;
            n.overlayHeight = n.overlay ? c.height : 0;
            if (n.overlay) SDL_SetTextureBlendMode(n.overlay, SDL_BLENDMODE_BLEND);
        }
        if (n.overlay && SDL_UpdateTexture(n.overlay, nullptr, c.rgba.data(), c.width * 4) == 0)
            SDL_RenderCopy(n.renderer, n.overlay, nullptr, &to);
    }
    SDL_RenderPresent(n.renderer);
    return true;
}

// A window that changes size shows its last picture scaled into the new size at once, before the
// game has heard of the size: a frame of the new size takes its time (the game's device is made
// anew), and until it came the window showed black or white bands where it grew, all through a
// drag of its border. The desktop's resize (SDL pumping its events) and our own (SetClientRect,
// which SDL tells at once) both come here; so does an exposure.
int ShowAtNewSize(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT ||
        (e->window.event != SDL_WINDOWEVENT_SIZE_CHANGED && e->window.event != SDL_WINDOWEVENT_EXPOSED))
        return 1;
    // Events pushed by another thread are not for the windows' thread to draw on.
    if (Gone() || std::this_thread::get_id() != g_windowThread) return 1;
    static bool showing = false;
    if (showing) return 1;
    const Handle h = FromId(e->window.windowID);
    Native* n = Find(h);
    if (!n || !n->renderer) return 1;
    showing = true;
    Guarded([&] {
        SDL_RenderSetViewport(n->renderer, nullptr);
        ShowPicture(h, *n);
    });
    showing = false;
    return 1;
}

bool Renderer(Native& n) {
    if (n.renderer) return true;
    n.renderer = SDL_CreateRenderer(n.window, -1, 0);
    if (!n.renderer) n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_SOFTWARE);
    if (!n.renderer) {
        DebuggerWrite(std::string("window: no renderer: ") + SDL_GetError() + "\n");
        return false;
    }
    // After every renderer's own watch, which brings its renderer to the new size first.
    SDL_DelEventWatch(&ShowAtNewSize, nullptr);
    SDL_AddEventWatch(&ShowAtNewSize, nullptr);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(n.renderer, &info) == 0 && info.name)
        DebuggerWrite(std::string("window: renderer ") + info.name + "\n");
    return true;
}

struct KeyInfo {
    int vk = 0;
    uint32_t scan = 0;
    bool extended = false;
};

// The desktop's virtual-key code of a key. Letters and digits follow the layout (the key's
// symbol); the rest go by position.
KeyInfo MapKey(const SDL_Keysym& k) {
    const SDL_Keycode sym = k.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return {static_cast<int>('A' + (sym - SDLK_a))};
    if (sym >= SDLK_0 && sym <= SDLK_9) return {static_cast<int>('0' + (sym - SDLK_0))};
    const SDL_Scancode s = k.scancode;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return {VK_F1 + (s - SDL_SCANCODE_F1)};
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return {0x7C + (s - SDL_SCANCODE_F13)};
    // The keypad gives navigation keys while Num Lock is off, as the desktop does.
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) {
        static constexpr int kNav[10] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,  VK_CLEAR,
                                         VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT};
        const int i = s - SDL_SCANCODE_KP_1;  // KP_1..KP_9, then KP_0
        if (numLock) return {i == 9 ? VK_NUMPAD0 : VK_NUMPAD0 + 1 + i};
        return {kNav[i]};
    }
    switch (s) {
    case SDL_SCANCODE_RETURN: return {VK_RETURN};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK};
    case SDL_SCANCODE_TAB: return {VK_TAB};
    case SDL_SCANCODE_SPACE: return {VK_SPACE};
    case SDL_SCANCODE_MINUS: return {0xBD};
    case SDL_SCANCODE_EQUALS: return {0xBB};
    case SDL_SCANCODE_LEFTBRACKET: return {0xDB};
    case SDL_SCANCODE_RIGHTBRACKET: return {0xDD};
    case SDL_SCANCODE_BACKSLASH: return {0xDC};
    case SDL_SCANCODE_NONUSHASH: return {0xDC};
    case SDL_SCANCODE_SEMICOLON: return {0xBA};
    case SDL_SCANCODE_APOSTROPHE: return {0xDE};
    case SDL_SCANCODE_GRAVE: return {0xC0};
    case SDL_SCANCODE_COMMA: return {0xBC};
    case SDL_SCANCODE_PERIOD: return {0xBE};
    case SDL_SCANCODE_SLASH: return {0xBF};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0xE2};
    case SDL_SCANCODE_INTERNATIONAL1: return {0xE2};  // the Japanese "ro" key
    case SDL_SCANCODE_INTERNATIONAL3: return {0xDC};  // yen
    case SDL_SCANCODE_INTERNATIONAL2: return {0x15};  // kana
    case SDL_SCANCODE_INTERNATIONAL4: return {0x1C};  // convert
    case SDL_SCANCODE_INTERNATIONAL5: return {0x1D};  // no convert
    case SDL_SCANCODE_CAPSLOCK: return {0x14};
    case SDL_SCANCODE_PRINTSCREEN: return {0x2C, 0, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x91};
    case SDL_SCANCODE_PAUSE: return {0x13};
    case SDL_SCANCODE_INSERT: return {VK_INSERT, 0, true};
    case SDL_SCANCODE_HOME: return {VK_HOME, 0, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, 0, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, 0, true};
    case SDL_SCANCODE_END: return {VK_END, 0, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, 0, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, 0, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, 0, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, 0, true};
    case SDL_SCANCODE_UP: return {VK_UP, 0, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, 0, true};
    case SDL_SCANCODE_KP_DIVIDE: return {0x6F, 0, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x6A};
    case SDL_SCANCODE_KP_MINUS: return {0x6D};
    case SDL_SCANCODE_KP_PLUS: return {0x6B};
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, 0, true};
    case SDL_SCANCODE_KP_PERIOD: return {numLock ? VK_DECIMAL : VK_DELETE};
    case SDL_SCANCODE_APPLICATION: return {0x5D, 0, true};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, 0x1D};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, 0x1D, true};
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, 0x2A};
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, 0x36};
    case SDL_SCANCODE_LALT: return {VK_MENU, 0x38};
    case SDL_SCANCODE_RALT: return {VK_MENU, 0x38, true};
    case SDL_SCANCODE_LGUI: return {0x5B, 0, true};
    case SDL_SCANCODE_RGUI: return {0x5C, 0, true};
    default: return {};
    }
}

void OnWindowEvent(const SDL_WindowEvent& e) {
    const Handle h = FromId(e.windowID);
    if (!h) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: detail::OnCloseBox(h); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: detail::OnFocus(h, true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: detail::OnFocus(h, false); break;
    case SDL_WINDOWEVENT_MINIMIZED: detail::OnMinimised(h, true); break;
    case SDL_WINDOWEVENT_RESTORED: detail::OnMinimised(h, false); break;
    case SDL_WINDOWEVENT_EXPOSED: detail::OnExposed(h); break;
    case SDL_WINDOWEVENT_HIDDEN: detail::OnMapped(h, false); break;
    case SDL_WINDOWEVENT_SHOWN: detail::OnMapped(h, true); break;
    case SDL_WINDOWEVENT_MOVED: {
        // On the way to a position we asked for, the window manager's own placing is not the
        // player's move (see Native::placing).
        Native* n = Find(h);
        if (n && n->placing && (e.data1 != n->wantX || e.data2 != n->wantY)) {
            n->strayMove = true;
            break;
        }
        detail::OnMoved(h, e.data1, e.data2);
        break;
    }
    case SDL_WINDOWEVENT_RESIZED: {
        Rect window, client;
        if (!detail::GetRects(h, window, client) || IsFullScreen(h)) break;
        if (e.data1 == client.Width() && e.data2 == client.Height()) break;  // our own change
        // The desktop does not say which edge the player drags: the right, the bottom, or the
        // corner between them, by what changed.
        const bool w = e.data1 != client.Width(), ht = e.data2 != client.Height();
        const uint32_t edge = w && ht ? WMSZ_BOTTOMRIGHT : w ? WMSZ_RIGHT : WMSZ_BOTTOM;
        Rect proposed = window;
        proposed.right += e.data1 - client.Width();
        proposed.bottom += e.data2 - client.Height();
        detail::OnUserResize(h, edge, proposed);
        break;
    }
    default: break;
    }
}

}  // namespace

void SetClickThrough() { SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"); }

// ---- Boxes of the game's window ----------------------------------------------------------------

namespace {

bool Showing(SDL_Window* window) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

}  // namespace

SDL_Window* BoxOwner() {
    // g_windows belongs to the windows' thread.
    if (Gone() || g_windowThread == std::thread::id() || std::this_thread::get_id() != g_windowThread) return nullptr;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (focus && FromId(SDL_GetWindowID(focus)) && Showing(focus)) return focus;
    for (const auto& [h, n] : g_windows)
        if (n.window && Showing(n.window)) return n.window;
    return nullptr;
}

BoxPlace PlaceBox(SDL_Window* owner, int32_t width, int32_t height) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    BoxPlace place;
    place.x = ox + (ow - width) / 2;
    place.y = oy + (oh - height) / 2;
    // The box's frame is taken to be the owner's: its title bar stays on the screen.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(owner, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    SDL_Rect area;
    const int display = SDL_GetWindowDisplayIndex(owner);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0) {
        place.x = std::max(area.x + left, std::min(place.x, area.x + area.w - right - width));
        place.y = std::max(area.y + top, std::min(place.y, area.y + area.h - bottom - height));
    }
    // A window manager puts a new window's frame where the window asked to be (Native::placing).
    place.askX = place.x - left;
    place.askY = place.y - top;
    return place;
}

void MakeBoxOf(SDL_Window* box, SDL_Window* owner) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!box || !SDL_GetWindowWMInfo(box, &info)) return;
    // Kept above its owner by the window manager (WM_TRANSIENT_FOR on X11), not above every program.
    if (owner) SDL_SetWindowModalFor(box, owner);
    if (info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    if (owner) {
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
    }
    // Moved and closed only, with a border, a title and its menu: no minimise or maximise button
    // (the Motif hints most window managers read; the box's fixed size takes maximising away from
    // the rest).
    constexpr unsigned long kFunctionsAndDecorations = 1 | 2;
    constexpr unsigned long kMove = 4, kClose = 32;
    constexpr unsigned long kBorder = 2, kTitle = 8, kMenu = 16;
    const unsigned long hints[5] = {kFunctionsAndDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints),
                    5);
    XFlush(display);
}

const std::string& CreateFailure() { return g_createFailure; }

void WatchConnection() {
    g_windowThread = std::this_thread::get_id();
    // Whatever touches the desktop first -- the window, a notice box, the clipboard -- is watched:
    // the handler is the process's, not a connection's.
    XSetIOErrorHandler(&OnXIOError);
    CatchFaults();
    // A write to a connection the desktop closed must fail, not end the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

void SetLostHook(DesktopLostHook hook) { g_lostHook.store(hook); }

bool DesktopGone() { return Gone(); }

std::string TakeDesktopLoss() {
    // A broken connection is the hook's to tell.
    if (!g_lost.load() || Gone() || g_lossTaken.exchange(true)) return std::string();
    return g_lossReason;
}

namespace {

bool CreateNow(Handle h, const std::string& title, const Rect& client, bool resizable, bool bordered) {
    if (!VideoReady()) return false;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!bordered) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* w = SDL_CreateWindow(title.c_str(), client.left, client.top, std::max(1, client.Width()),
                                     std::max(1, client.Height()), flags);
    if (!w) {
        g_createFailure = std::string("the desktop made no window: ") + SDL_GetError();
        DebuggerWrite("window: " + g_createFailure + "\n");
        return false;
    }
    WatchDesktop(w);
    Native& n = g_windows[h];
    n.window = w;
    // Made now, while the window is hidden: an OpenGL renderer makes SDL create the window
    // anew, and a window manager would place the new one by its frame's corner again.
    Renderer(n);
    g_windowMade.store(true);
    return true;
}

}  // namespace

bool Create(Handle h, const std::string& title, const Rect& client, bool resizable, bool bordered) {
    return Guarded([&] { return CreateNow(h, title, client, resizable, bordered); });
}

namespace {

void DestroyNow(Handle h) {
    Native* n = Find(h);
    if (!n) return;
    if (Gone()) {
        g_windows.erase(h);
        return;
    }
    if (n->overlay) SDL_DestroyTexture(n->overlay);
    if (n->texture) SDL_DestroyTexture(n->texture);
    if (n->renderer) SDL_DestroyRenderer(n->renderer);
    SDL_DestroyWindow(n->window);
    g_windows.erase(h);
}

}  // namespace

void Destroy(Handle h) {
    Guarded([h] { DestroyNow(h); });
}

void SetTitle(Handle h, const std::string& title) {
    if (Gone()) return;
    if (Native* n = Find(h)) SDL_SetWindowTitle(n->window, title.c_str());
}

void SetClientRect(Handle h, const Rect& client) {
    Native* n = Find(h);
    if (!n || Gone()) return;
    int x = 0, y = 0, w = 0, ht = 0;
    SDL_GetWindowPosition(n->window, &x, &y);
    SDL_GetWindowSize(n->window, &w, &ht);
    if (x != client.left || y != client.top) {
        SDL_SetWindowPosition(n->window, client.left, client.top);
        StartPlacing(*n, client.left, client.top);
    }
    const int cw = std::max(1, client.Width()), ch = std::max(1, client.Height());
    if (w != cw || ht != ch) SDL_SetWindowSize(n->window, cw, ch);
}

void SetFrame(Handle h, bool resizable, bool bordered) {
    Native* n = Find(h);
    if (!n || Gone()) return;
    SDL_SetWindowResizable(n->window, resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowBordered(n->window, bordered ? SDL_TRUE : SDL_FALSE);
}

namespace {

void ShowNow(Handle h, bool visible) {
    Native* n = Find(h);
    if (!n || Gone()) return;
    if (!visible) {
        SDL_HideWindow(n->window);
        return;
    }
    const bool shown = (SDL_GetWindowFlags(n->window) & SDL_WINDOW_SHOWN) != 0;
    SDL_ShowWindow(n->window);
    Rect frame, client;
    if (!shown && detail::GetRects(h, frame, client)) StartPlacing(*n, client.left, client.top);
}

}  // namespace

void Show(Handle h, bool visible) {
    Guarded([h, visible] { ShowNow(h, visible); });
}

void Minimise(Handle h, bool minimised) {
    Native* n = Find(h);
    if (!n || Gone()) return;
    const bool now = (SDL_GetWindowFlags(n->window) & SDL_WINDOW_MINIMIZED) != 0;
    if (now == minimised) return;
    if (minimised)
        SDL_MinimizeWindow(n->window);
    else
        SDL_RestoreWindow(n->window);
}

namespace {

void SetFullScreenNow(Handle h, bool on) {
    Native* n = Find(h);
    if (!n || Gone()) return;
    SDL_Rect screen;
    if (on && SDL_GetDisplayBounds(0, &screen) == 0) {
        // Without a window manager nobody sizes a full-screen window to the screen (SDL only
        // believes it did): the window covers the screen before it asks, either way.
        n->placing = false;
        SDL_SetWindowPosition(n->window, screen.x, screen.y);
        SDL_SetWindowSize(n->window, screen.w, screen.h);
    }
    SDL_SetWindowFullscreen(n->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Rect frame, client;
    if (!on && detail::GetRects(h, frame, client)) StartPlacing(*n, client.left, client.top);
}

}  // namespace

void SetFullScreen(Handle h, bool on) {
    Guarded([h, on] { SetFullScreenNow(h, on); });
}

void SetTopMost(Handle h, bool on) {
    if (Gone()) return;
    if (Native* n = Find(h)) SDL_SetWindowAlwaysOnTop(n->window, on ? SDL_TRUE : SDL_FALSE);
}

void Raise(Handle h) {
    if (Gone()) return;
    if (Native* n = Find(h)) SDL_RaiseWindow(n->window);
}

namespace {

void PollNow() {
    if (g_windows.empty() || Gone()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const KeyInfo k = MapKey(e.key.keysym);
            if (k.vk) detail::OnKey(e.type == SDL_KEYDOWN, k.vk, k.scan, k.extended);
            break;
        }
        case SDL_TEXTINPUT: detail::OnText(e.text.text); break;
        case SDL_TEXTEDITING: detail::OnComposition(e.edit.text); break;
        case SDL_MOUSEMOTION:
            if (const Handle h = FromId(e.motion.windowID)) {
                const Point p = ToClient(h, SDL_GetWindowFromID(e.motion.windowID), e.motion.x, e.motion.y);
                detail::OnMouseMove(h, p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const Handle h = FromId(e.button.windowID);
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            if (h && button >= 0) {
                const Point p = ToClient(h, SDL_GetWindowFromID(e.button.windowID), e.button.x, e.button.y);
                detail::OnButton(h, button, e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            int32_t x = 0, y = 0;
            if (GetCursor(x, y)) detail::SetKnownCursor(x, y);
            int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches) detail::OnWheel(notches * 120);
            break;
        }
        case SDL_DROPBEGIN: g_drop.clear(); break;
        case SDL_DROPFILE: {
            std::string engine;
            if (e.drop.file && files::ToEnginePath(e.drop.file, engine)) g_drop.push_back(engine);
            SDL_free(e.drop.file);
            break;
        }
        case SDL_DROPTEXT: SDL_free(e.drop.file); break;
        case SDL_DROPCOMPLETE: {
            Handle h = FromId(e.drop.windowID);
            if (!h && !g_windows.empty()) h = g_windows.begin()->first;
            detail::OnDrop(h, std::move(g_drop));
            g_drop.clear();
            break;
        }
        default: break;
        }
    }
    SettlePlacements();
    detail::CheckMenuHover();
}

}  // namespace

void Poll() { Guarded(&PollNow); }

bool PushScripted(Handle h, const headless::Event& e) {
    using K = headless::Event::Kind;
    Native* n = Find(h);
    // Taken as sent: nothing reaches a desktop that is gone.
    if (Gone()) return true;
    if (!n) return false;
    SDL_Event ev{};
    switch (e.kind) {
    case K::MouseMove:
    case K::ButtonDown:
    case K::ButtonUp: {
        // The pointer goes there first, so what the server reports of it agrees with the script.
        const Point p = FromClient(h, n->window, e.x, e.y);
        SDL_WarpMouseInWindow(n->window, p.x, p.y);
        if (e.kind == K::MouseMove) {
            ev.type = SDL_MOUSEMOTION;
            ev.motion.windowID = SDL_GetWindowID(n->window);
            ev.motion.x = p.x;
            ev.motion.y = p.y;
        } else {
            ev.type = e.kind == K::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.windowID = SDL_GetWindowID(n->window);
            ev.button.button = e.button == 0 ? SDL_BUTTON_LEFT : e.button == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
            ev.button.state = e.kind == K::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = p.x;
            ev.button.y = p.y;
        }
        break;
    }
    case K::Close:
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        ev.window.windowID = SDL_GetWindowID(n->window);
        break;
    default: return false;
    }
    return SDL_PushEvent(&ev) == 1;
}

namespace {

// What the desktop said last, answered once it is gone (the end's writes ask for the screen and
// the placement).
struct LastKnown {
    bool screen = false, area = false, cursor = false;
    int32_t width = 0, height = 0;
    Rect workArea;
    int32_t cursorX = 0, cursorY = 0;
    std::vector<DisplayMode> modes;
};
LastKnown g_last;

bool AskCursor(int32_t& x, int32_t& y) {
    // Over one of our windows the pointer is where that window's own motion events put it, which
    // SDL keeps. SDL's desktop-wide answer is refreshed only by raw device motion, and stays
    // behind a pointer that another program warped (no button took its hover look, or kept it
    // once the pointer had left the window): elsewhere the X server itself is asked.
    if (SDL_Window* focus = SDL_GetMouseFocus())
        if (const Handle h = FromId(SDL_GetWindowID(focus))) {
            Rect frame, client;
            int wx = 0, wy = 0;
            SDL_GetMouseState(&wx, &wy);
            if (detail::GetRects(h, frame, client)) {
                const Point p = ToClient(h, focus, wx, wy);
                x = client.left + p.x;
                y = client.top + p.y;
                return true;
            }
        }
    int cx = 0, cy = 0;
    if (!g_windows.empty()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(g_windows.begin()->second.window, &info) && info.subsystem == SDL_SYSWM_X11) {
            Display* display = info.info.x11.display;
            ::Window root = 0, child = 0;
            int wx = 0, wy = 0;
            unsigned int buttons = 0;
            if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &cx, &cy, &wx, &wy, &buttons)) {
                x = cx;
                y = cy;
                return true;
            }
        }
    }
    SDL_GetGlobalMouseState(&cx, &cy);
    x = cx;
    y = cy;
    return true;
}

}  // namespace

bool GetCursor(int32_t& x, int32_t& y) {
    if (Gone()) {
        x = g_last.cursorX;
        y = g_last.cursorY;
        return g_last.cursor;
    }
    if (!VideoReady() || !AskCursor(x, y)) return false;
    g_last.cursor = true;
    g_last.cursorX = x;
    g_last.cursorY = y;
    return true;
}

void WarpCursor(int32_t x, int32_t y) {
    if (VideoReady()) SDL_WarpMouseGlobal(x, y);
}

void Capture(bool on) {
    if (VideoReady()) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void ShowCursor(bool shown) {
    if (VideoReady()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void AcceptDrops(bool on) {
    if (!VideoReady()) return;
    SDL_EventState(SDL_DROPFILE, on ? SDL_ENABLE : SDL_DISABLE);
    SDL_EventState(SDL_DROPBEGIN, on ? SDL_ENABLE : SDL_DISABLE);
    SDL_EventState(SDL_DROPCOMPLETE, on ? SDL_ENABLE : SDL_DISABLE);
}

namespace {

bool PresentNow(Handle h, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    // The picture goes nowhere: not a failure of the game's drawing.
    if (Gone()) return true;
    Native* n = Find(h);
    if (!n || !Renderer(*n)) return false;
    if (!n->texture || n->textureWidth != width || n->textureHeight != height) {
        if (n->texture) SDL_DestroyTexture(n->texture);
        n->texture = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        n->textureWidth = n->texture ? width : 0;
        n->textureHeight = n->texture ? height : 0;
        if (!n->texture) return false;
    }
    if (SDL_UpdateTexture(n->texture, nullptr, pixels, stride) != 0) return false;
    n->black = false;
    return ShowPicture(h, *n);
}

}  // namespace

bool Present(Handle h, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    return Guarded([&] { return PresentNow(h, pixels, width, height, stride); });
}

bool PaintBlack(Handle h) {
    if (Gone()) return true;
    return Guarded([h] {
        Native* n = Find(h);
        if (!n || !Renderer(*n)) return false;
        n->black = true;
        return ShowPicture(h, *n);
    });
}

void RedrawOverlay(Handle h) {
    Guarded([h] {
        Native* n = Find(h);
        if (n && n->renderer && !Gone()) ShowPicture(h, *n);
    });
}

void ShowLastPicture(uint32_t sdlWindowId) { RedrawOverlay(FromId(sdlWindowId)); }

void SetTextInputRect(Handle h, const Rect& client) {
    if (!Find(h) || Gone()) return;
    SDL_Rect r{client.left, client.top, std::max(1, client.Width()), std::max(1, client.Height())};
    SDL_SetTextInputRect(&r);
}

void ResetTextInput() {
    if (!VideoReady()) return;
    SDL_StopTextInput();
    SDL_StartTextInput();
}

void AllowScreensaver(bool allowed) {
    if (!VideoReady()) return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool ScreenSize(int32_t& width, int32_t& height) {
    if (Gone() && g_last.screen) {
        width = g_last.width;
        height = g_last.height;
        return true;
    }
    if (!VideoReady()) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    width = g_last.width = mode.w;
    height = g_last.height = mode.h;
    g_last.screen = true;
    return true;
}

bool WorkArea(Rect& area) {
    if (Gone() && g_last.area) {
        area = g_last.workArea;
        return true;
    }
    if (!VideoReady()) return false;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w < 1 || r.h < 1) return false;
    area = g_last.workArea = {r.x, r.y, r.x + r.w, r.y + r.h};
    g_last.area = true;
    return true;
}

bool ListModes(std::vector<DisplayMode>& modes) {
    modes.clear();
    if (Gone()) {
        modes = g_last.modes;
        return !modes.empty();
    }
    if (!VideoReady()) return false;
    const int count = SDL_GetNumDisplayModes(0);
    if (count < 1) return false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        const DisplayMode d{m.w, m.h, static_cast<int32_t>(SDL_BITSPERPIXEL(m.format))};
        if (std::find(modes.begin(), modes.end(), d) == modes.end()) modes.push_back(d);
    }
    g_last.modes = modes;
    return !modes.empty();
}

}  // namespace platform::window::sdl
