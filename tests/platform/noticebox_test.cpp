// The notice box on a real (virtual) X display: what the X server shows is the box's own picture,
// and its text is the system gothic face's drawing of the Japanese notice; each way of answering
// gives its button. Runs only as the CTests notice_box_* (xvfb-run, TAMSEL_NOTICE_BOX_TEST=1).
#include "platform/noticebox.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/fonts.h"
#include "platform/window.h"
#include "tests/support/otherprogram.h"

namespace {

namespace nb = platform::noticebox;

constexpr const char* kNotice = "既読スキップの初期化に失敗しました。";

bool Enabled() { return std::getenv("TAMSEL_NOTICE_BOX_TEST") != nullptr; }

class NoticeBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Enabled()) GTEST_SKIP() << "needs a display: run through the CTest notice_box_renders_japanese";
        platform::SetBackend(platform::Backend::Real);
    }
    void TearDown() override {
        nb::SetTestHook(nullptr);
        platform::SetBackend(platform::Backend::Headless);
    }
};

// ---- reading the screen -------------------------------------------------------------------------

struct SScreenshot {
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB
    int32_t width = 0, height = 0;
    std::string mismatch;  // empty when it matched
};
SScreenshot g_shot;
std::vector<uint32_t> g_expected;
int g_passes = 0;

// The window's pixels as the X server holds them (XGetImage through a connection of our own).
std::vector<uint32_t> GrabWindow(uint32_t windowId, int32_t width, int32_t height) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    std::vector<uint32_t> out;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.push_back(0xFF000000u | static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

// Grabs until the screen shows the expected picture (X draws asynchronously) or two seconds have
// passed, then closes the box with Escape.
void ScreenshotHook(const nb::SLayout& layout, uint32_t windowId) {
    ++g_passes;
    g_shot.width = layout.width;
    g_shot.height = layout.height;
    g_shot.pixels = GrabWindow(windowId, layout.width, layout.height);
    const bool done = g_shot.pixels == g_expected;
    g_shot.mismatch = done ? "" : "the window does not show the box's picture";
    if (!done && g_passes < 40) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

TEST_F(NoticeBoxTest, ShowsTheJapaneseNoticeDrawnWithTheSystemFont) {
    nb::SNoticeBox box{"tamsel", kNotice, {{1, "OK", true, true, true}}, "", false};
    nb::SLayout layout;
    ASSERT_TRUE(nb::Layout(box, layout)) << "no gothic font file";
    g_expected = nb::Render(box, layout, nb::InitialState(box));
    g_passes = 0;
    nb::SetTestHook(&ScreenshotHook);
    EXPECT_EQ(nb::Show(box), 1);
    ASSERT_EQ(g_shot.pixels.size(), g_expected.size()) << "no screenshot";
    EXPECT_EQ(g_shot.mismatch, "");

    // The golden text: the notice drawn by the font itself, black over the background, where the
    // layout puts its first line.
    std::string cp932;
    ASSERT_TRUE(platform::cp932::FromUtf8(kNotice, cp932));
    auto font = platform::fonts::CFont::Create(platform::fonts::EFace::kGothic, false, nb::kEmPixels);
    ASSERT_NE(font, nullptr);
    const int32_t w = font->Measure(cp932), h = nb::kEmPixels;
    ASSERT_GT(w, 10 * nb::kEmPixels) << "each of the 18 characters is a full-width glyph";
    std::vector<uint8_t> canvas(static_cast<size_t>(w) * h, 0);
    ASSERT_TRUE(font->Draw(cp932, canvas.data(), w, h, w));
    ASSERT_FALSE(layout.lines.empty());
    const int32_t x0 = layout.lines[0].x, y0 = layout.lines[0].y;
    int32_t inked = 0, wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = canvas[static_cast<size_t>(y) * w + x];
            const uint32_t bg = nb::kBackground & 0xFF;
            const uint32_t v = (bg * (255u - c) + 127u) / 255u;
            const uint32_t want = 0xFF000000u | v << 16 | v << 8 | v;
            const uint32_t got = g_shot.pixels[static_cast<size_t>(y0 + y) * g_shot.width + x0 + x];
            if (c > 0) ++inked;
            if (got != want) ++wrong;
        }
    EXPECT_GT(inked, 200) << "the glyphs leave ink";
    EXPECT_EQ(wrong, 0) << "pixels of the notice's text differ from the font's drawing";
}

// ---- answering ------------------------------------------------------------------------------------

struct SStep {
    enum EKind { kKey, kShiftTab, kClick, kClickCheck, kClose } kind;
    int32_t value = 0;  // key code, or button index
};
std::vector<SStep> g_steps;

void Push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
}

// Feeds the case's events, one step per pass of the box's loop.
void InputHook(const nb::SLayout& layout, uint32_t windowId) {
    if (g_steps.empty()) return;
    const SStep step = g_steps.front();
    g_steps.erase(g_steps.begin());
    SDL_Event e{};
    switch (step.kind) {
    case SStep::kKey:
    case SStep::kShiftTab:
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId;
        e.key.keysym.sym = step.kind == SStep::kShiftTab ? SDLK_TAB : step.value;
        e.key.keysym.mod = step.kind == SStep::kShiftTab ? KMOD_LSHIFT : KMOD_NONE;
        Push(e);
        break;
    case SStep::kClick:
    case SStep::kClickCheck: {
        const nb::SRect r =
            step.kind == SStep::kClickCheck ? layout.checkBox : layout.buttons[static_cast<size_t>(step.value)];
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = r.x + r.w / 2;
        e.button.y = r.y + r.h / 2;
        Push(e);
        e.type = SDL_MOUSEBUTTONUP;
        Push(e);
        break;
    }
    case SStep::kClose:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        Push(e);
        break;
    }
}

TEST_F(NoticeBoxTest, EachWayOfAnsweringGivesItsButton) {
    // はい (default) / いいえ (escape) / a greyed-out 続行, and the check box.
    const nb::SNoticeBox base{
        "question",
        "続けますか？",
        {{6, "はい", true, false, true}, {7, "いいえ", false, true, true}, {9, "続行", false, false, false}},
        "次回以降このｴﾗｰはｽｷｯﾌﾟする",
        false};
    struct SCase {
        const char* name;
        std::vector<SStep> steps;
        int answer;
        bool checked;
    } cases[] = {
        {"click yes", {{SStep::kClick, 0}}, 6, false},
        {"click no", {{SStep::kClick, 1}}, 7, false},
        {"a greyed-out button does nothing", {{SStep::kClick, 2}, {SStep::kKey, SDLK_ESCAPE}}, 7, false},
        {"enter presses the default", {{SStep::kKey, SDLK_RETURN}}, 6, false},
        {"keypad enter", {{SStep::kKey, SDLK_KP_ENTER}}, 6, false},
        {"escape presses the escape button", {{SStep::kKey, SDLK_ESCAPE}}, 7, false},
        {"closing presses the escape button", {{SStep::kClose}}, 7, false},
        {"tab moves on", {{SStep::kKey, SDLK_TAB}, {SStep::kKey, SDLK_RETURN}}, 7, false},
        {"right arrow moves on", {{SStep::kKey, SDLK_RIGHT}, {SStep::kKey, SDLK_SPACE}}, 7, false},
        {"the greyed-out button is passed over",
         {{SStep::kKey, SDLK_TAB}, {SStep::kKey, SDLK_TAB}, {SStep::kKey, SDLK_SPACE}, {SStep::kKey, SDLK_RETURN}},
         6,
         true},
        {"shift tab goes back round", {{SStep::kShiftTab}, {SStep::kShiftTab}, {SStep::kKey, SDLK_RETURN}}, 7, false},
        {"clicking the check box", {{SStep::kClickCheck}, {SStep::kClick, 1}}, 7, true},
    };
    for (const SCase& c : cases) {
        nb::SNoticeBox box = base;
        g_steps = c.steps;
        nb::SetTestHook(&InputHook);
        EXPECT_EQ(nb::Show(box), c.answer) << c.name;
        EXPECT_EQ(box.checked, c.checked) << c.name;
    }

    // Without an escape button, Escape and closing change nothing.
    nb::SNoticeBox yesNo{
        "question", "はい？", {{6, "はい", true, false, true}, {7, "いいえ", false, false, true}}, "", false};
    g_steps = {{SStep::kKey, SDLK_ESCAPE}, {SStep::kClose}, {SStep::kClick, 1}};
    EXPECT_EQ(nb::Show(yesNo), 7);
}

// ---- the windows under a box ------------------------------------------------------------------------

struct SUnder {
    Window window = 0;     // the game window's X window
    int32_t x = 0, y = 0;  // a point the first box covered and the second does not
    uint32_t seen = 0;     // what the X server shows there while the second box is up
    int passes = 0;
} g_under;

uint32_t PixelOf(Window window, int32_t x, int32_t y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    uint32_t pixel = 0;
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixel;
}

void PressEscape(uint32_t windowId) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

// Waits until the point shows the game's picture (X draws asynchronously) or two seconds have
// passed, then closes the box.
void UnderHook(const nb::SLayout&, uint32_t windowId) {
    g_under.seen = PixelOf(g_under.window, g_under.x, g_under.y);
    if (g_under.seen != 0x00C000 && ++g_under.passes < 40) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    PressEscape(windowId);
}

// Two notices in a row over the game window (five came on a quit with a read-only save folder):
// while the second is up, what the first covered shows the game's last picture again, not pieces
// of the first box.
TEST_F(NoticeBoxTest, TheWindowUnderTheBoxesKeepsItsPicture) {
    namespace pw = platform::window;
    ASSERT_TRUE(pw::RegisterClass("UnderTheBox"));
    pw::CreateParams p;
    p.className = "UnderTheBox";
    p.style = pw::win::WS_POPUP | pw::win::WS_VISIBLE;
    p.x = 0;
    p.y = 0;
    p.width = 1280;
    p.height = 1024;
    const pw::Handle h = pw::CreateWindow(p);
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> green(1280 * 1024 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 0xC0;
        green[i + 3] = 0xFF;
    }
    ASSERT_TRUE(pw::PresentFrame(h, green.data(), 1280, 1024, 1280 * 4));
    pw::Message m;
    for (int i = 0; i < 10; ++i) {
        while (pw::PeekMessage(m, true)) pw::DispatchMessage(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdl = nullptr;
    for (Uint32 id = 1; id < 64 && !sdl; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) sdl = w;
    ASSERT_TRUE(sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11);
    g_under.window = info.info.x11.window;

    std::string tall(40, '=');
    for (int i = 0; i < 6; ++i) tall += "\n=";
    nb::SNoticeBox first{"first", tall, {{1, "OK", true, true, true}}, "", false};
    nb::SNoticeBox second{"second", "=", {{1, "OK", true, true, true}}, "", false};
    nb::SLayout big, small;
    ASSERT_TRUE(nb::Layout(first, big));
    ASSERT_TRUE(nb::Layout(second, small));
    ASSERT_GT(big.width, small.width + 20);
    ASSERT_GT(big.height, small.height + 20);
    // Both boxes are centred on the 1280 x 1024 screen: a point inside the first's corner.
    g_under.x = (1280 - big.width) / 2 + 4;
    g_under.y = (1024 - big.height) / 2 + 4;
    EXPECT_EQ(PixelOf(g_under.window, g_under.x, g_under.y), 0x00C000u) << "the picture before any box";

    nb::SetTestHook([](const nb::SLayout&, uint32_t id) { PressEscape(id); });
    EXPECT_EQ(nb::Show(first), 1);
    g_under.passes = 0;
    nb::SetTestHook(&UnderHook);
    EXPECT_EQ(nb::Show(second), 1);
    EXPECT_EQ(g_under.seen, 0x00C000u) << "the game window shows the first box's remains";

    EXPECT_TRUE(pw::DestroyWindow(h));
    EXPECT_TRUE(pw::UnregisterClass("UnderTheBox"));
}

// ---- under a window manager --------------------------------------------------------------------

// The box comes up while another program has the focus; the player's one click on OK gives the
// focus to the box and answers it. Run as the CTest notice_box_answers_the_click_that_focuses_it
// (openbox, TAMSEL_WINDOW_MANAGER_TEST=1).
struct SFocusClick {
    testsupport::COtherProgram* other = nullptr;
    int passes = 0;
    bool otherFocused = false;
    bool clicked = false;
    int passesAfterClick = 0;
} g_focusClick;

void FocusClickHook(const nb::SLayout& layout, uint32_t windowId) {
    SFocusClick& f = g_focusClick;
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) return;
    ++f.passes;
    if (!f.otherFocused) {
        // Once the box is up, the other program takes the focus back.
        if (f.passes == 5) f.other->Activate();
        f.otherFocused = f.passes > 5 && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0;
        if (f.passes < 100) return;
    }
    if (!f.clicked) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        Display* d = XOpenDisplay(nullptr);
        int x = 0, y = 0;
        Window child = 0;
        if (d && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        if (d) XCloseDisplay(d);
        const nb::SRect& ok = layout.buttons[0];
        f.other->MovePointer(x + ok.x + ok.w / 2, y + ok.y + ok.h / 2);
        f.other->LeftButton(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        f.other->LeftButton(false);
        f.clicked = true;
        return;
    }
    // A click that was dropped leaves the box up: Escape ends it after two seconds.
    if (++f.passesAfterClick == 40) PressEscape(windowId);
}

TEST_F(NoticeBoxTest, TheClickThatFocusesTheBoxAnswersIt) {
    if (!std::getenv("TAMSEL_WINDOW_MANAGER_TEST")) GTEST_SKIP() << "runs under a window manager only";
    testsupport::COtherProgram other;
    ASSERT_TRUE(other.Ready());
    g_focusClick = {};
    g_focusClick.other = &other;
    nb::SNoticeBox box{"notice", kNotice, {{1, "OK", true, false, true}, {2, "Cancel", false, true, true}}, "", false};
    nb::SetTestHook(&FocusClickHook);
    EXPECT_EQ(nb::Show(box), 1);
    EXPECT_TRUE(g_focusClick.otherFocused) << "the other program never had the focus";
}

// ---- a box of the game's window -------------------------------------------------------------------

// A property's items (atoms, windows or numbers) as the X server holds them.
std::vector<unsigned long> Property(Display* d, Window w, const char* name) {
    std::vector<unsigned long> items;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return items;
}

bool Holds(const std::vector<unsigned long>& items, Display* d, const char* atom) {
    const Atom a = XInternAtom(d, atom, False);
    return std::find(items.begin(), items.end(), a) != items.end();
}

// The centre of a window's client area on the screen.
void ClientCentre(Display* d, Window w, int& x, int& y) {
    XWindowAttributes a{};
    Window child = 0;
    XGetWindowAttributes(d, w, &a);
    XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
}

Window XWindowOf(uint32_t windowId) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

struct SOwned {
    Window game = 0;    // 0: no game window, the box stands on its own
    std::string fault;  // what did not hold at the last look; empty when all did
    int passes = 0;
    bool raised = false;  // the game window was activated while the box was up
} g_owned;

// What the box's X window says of itself and what the window manager made of it.
std::string OwnedFault(Display* d, Window box) {
    const std::vector<unsigned long> transientFor = Property(d, box, "WM_TRANSIENT_FOR");
    const std::vector<unsigned long> state = Property(d, box, "_NET_WM_STATE");
    if (!g_owned.game) {
        if (!transientFor.empty()) return "a box on its own is transient for a window";
        if (!Holds(state, d, "_NET_WM_STATE_ABOVE")) return "a box on its own is not kept above the programs";
        return "";
    }
    if (transientFor.size() != 1 || transientFor[0] != g_owned.game) return "not transient for the game's window";
    if (Holds(state, d, "_NET_WM_STATE_ABOVE")) return "kept above every program";
    const std::vector<unsigned long> type = Property(d, box, "_NET_WM_WINDOW_TYPE");
    if (type.empty() || type[0] != XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False)) return "not a dialog";
    // Motif hints: functions given, move and close among them, neither minimise (8) nor maximise (16).
    const std::vector<unsigned long> motif = Property(d, box, "_MOTIF_WM_HINTS");
    if (motif.size() < 3 || (motif[0] & 1) == 0 || (motif[1] & (4 | 32)) != (4 | 32) || (motif[1] & (1 | 8 | 16)) != 0)
        return "the window manager may offer minimise or maximise";
    // What the window manager offers (it keeps minimise, whatever the Motif hints say).
    const std::vector<unsigned long> actions = Property(d, box, "_NET_WM_ALLOWED_ACTIONS");
    if (actions.empty()) return "not managed yet";
    if (Holds(actions, d, "_NET_WM_ACTION_MAXIMIZE_HORZ") || Holds(actions, d, "_NET_WM_ACTION_MAXIMIZE_VERT"))
        return "the window manager offers maximise";
    int bx = 0, by = 0, gx = 0, gy = 0;
    ClientCentre(d, box, bx, by);
    ClientCentre(d, g_owned.game, gx, gy);
    if (std::abs(bx - gx) > 1 || std::abs(by - gy) > 1)
        return "centred at " + std::to_string(bx) + "," + std::to_string(by) + ", the game's window at " +
               std::to_string(gx) + "," + std::to_string(gy);
    return "";
}

// The game's window activated (as a pager or a click would) while the box is up stays under it.
bool GameUnderBox(Display* d, Window box) {
    const std::vector<unsigned long> stacking = Property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
    const auto game = std::find(stacking.begin(), stacking.end(), g_owned.game);
    const auto boxAt = std::find(stacking.begin(), stacking.end(), box);
    return game != stacking.end() && boxAt != stacking.end() && boxAt > game;
}

void ActivateWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

// Looks until everything holds (the window manager takes its time) or three seconds have passed,
// then closes the box.
void OwnedHook(const nb::SLayout&, uint32_t windowId) {
    ++g_owned.passes;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const Window box = XWindowOf(windowId);
    g_owned.fault = OwnedFault(d, box);
    if (g_owned.fault.empty() && g_owned.game) {
        if (!g_owned.raised) {
            ActivateWindow(d, g_owned.game);
            g_owned.raised = true;
            g_owned.fault = "the game's window was just activated";
        } else if (!GameUnderBox(d, box)) {
            g_owned.fault = "the activated game window went over the box";
        }
    }
    XCloseDisplay(d);
    if (!g_owned.fault.empty() && g_owned.passes < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    PressEscape(windowId);
}

// The box comes up over the game's window (off the screen's centre): transient for it, a dialog,
// neither above every program nor with minimise or maximise, centred on the window, and it stays
// over it when the window is activated. Before any window of the game is on the screen it stands
// on its own. Run as the CTest notice_box_belongs_to_the_game_window (openbox).
TEST_F(NoticeBoxTest, TheBoxBelongsToTheGameWindow) {
    if (!std::getenv("TAMSEL_WINDOW_MANAGER_TEST")) GTEST_SKIP() << "runs under a window manager only";
    nb::SNoticeBox box{
        "question", "続けますか？", {{6, "はい", true, false, true}, {7, "いいえ", false, true, true}}, "", false};
    g_owned = {};
    nb::SetTestHook(&OwnedHook);
    EXPECT_EQ(nb::Show(box), 7);
    EXPECT_EQ(g_owned.fault, "") << "without a game window";

    namespace pw = platform::window;
    ASSERT_TRUE(pw::RegisterClass("OwnerOfTheBox"));
    pw::CreateParams p;
    p.className = "OwnerOfTheBox";
    p.title = "game";
    p.style = pw::win::WS_OVERLAPPEDWINDOW | pw::win::WS_VISIBLE;
    p.x = 160;
    p.y = 120;
    p.width = 900;
    p.height = 560;
    const pw::Handle h = pw::CreateWindow(p);
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> grey(900 * 560 * 4, 0x80);
    ASSERT_TRUE(pw::PresentFrame(h, grey.data(), 900, 560, 900 * 4));
    // The window manager's placing settles (the window service waits up to two seconds for it).
    pw::Message m;
    for (int i = 0; i < 125; ++i) {
        while (pw::PeekMessage(m, true)) pw::DispatchMessage(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (Uint32 id = 1; id < 64 && !g_owned.game; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)
            g_owned.game = XWindowOf(id);
    ASSERT_NE(g_owned.game, 0u);
    const Window game = g_owned.game;
    g_owned = {};
    g_owned.game = game;
    EXPECT_EQ(nb::Show(box), 7);
    EXPECT_EQ(g_owned.fault, "") << "over the game's window";

    EXPECT_TRUE(pw::DestroyWindow(h));
    EXPECT_TRUE(pw::UnregisterClass("OwnerOfTheBox"));
}

TEST_F(NoticeBoxTest, HeadlessShowsNothing) {
    platform::SetBackend(platform::Backend::Headless);
    nb::SNoticeBox box{"t", kNotice, {{1, "OK", true, true, true}}, "", false};
    EXPECT_EQ(nb::Show(box), -1);
}

}  // namespace
