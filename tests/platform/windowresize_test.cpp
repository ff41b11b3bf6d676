// A real (virtual) X display's window that changes size: until the game draws a frame of the new
// size, the window shows its last picture scaled into it, letter-boxed, with no bands where it
// grew. Runs only as the CTests window_resize_shows_the_scaled_last_frame* (xvfb-run, openbox for
// the second, TAMSEL_REAL_WINDOW_TEST=1).
#include <chrono>
#include <cstdio>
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
#include "platform/window.h"

namespace {

namespace pw = platform::window;

class WindowResizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TAMSEL_REAL_WINDOW_TEST")) GTEST_SKIP() << "runs under xvfb-run only";
        platform::SetBackend(platform::Backend::Real);
    }
    void TearDown() override { platform::SetBackend(platform::Backend::Headless); }
};

// The picture: 8 x 4 blocks of colours of their own, so that a pixel from the wrong place shows.
constexpr int32_t kColumns = 8, kRows = 4;
uint32_t BlockColour(int32_t column, int32_t row) {
    return static_cast<uint32_t>((40 + 25 * column) << 16 | (50 + 60 * row) << 8 | (200 - 20 * column + 5 * row));
}

struct SPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t At(int32_t x, int32_t y) const {
        return BlockColour(static_cast<int32_t>(int64_t{x} * kColumns / width),
                           static_cast<int32_t>(int64_t{y} * kRows / height));
    }
};

SPicture MakePicture(int32_t width, int32_t height) {
    SPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = p.At(x, y);
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
            px[0] = static_cast<uint8_t>(c >> 16);
            px[1] = static_cast<uint8_t>(c >> 8);
            px[2] = static_cast<uint8_t>(c);
            px[3] = 0xFF;
        }
    return p;
}

Window XWindowOf(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

SDL_Window* OnlySDLWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
}

// What another program sees of the window: its pixels as the X server holds them.
std::vector<uint32_t> Grab(Window window, int32_t width, int32_t height) {
    std::vector<uint32_t> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    if (XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
        out.reserve(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

// The picture scaled into width x height with its shape kept, centred, black around it. Pixels
// within two of an edge of a block or of the picture are not compared (how a scaler rounds there
// is its own); every other one must be the block's colour, or black. The count of those that are
// not.
struct SShown {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
SShown Fit(const SPicture& p, int32_t width, int32_t height) {
    int64_t w = width, h = int64_t{p.height} * width / p.width;
    if (h > height) {
        h = height;
        w = int64_t{p.width} * height / p.height;
    }
    return {static_cast<int32_t>((width - w) / 2), static_cast<int32_t>((height - h) / 2), static_cast<int32_t>(w),
            static_cast<int32_t>(h)};
}
int32_t Mismatches(const SPicture& p, const std::vector<uint32_t>& seen, int32_t width, int32_t height,
                   std::string& first) {
    if (seen.size() != static_cast<size_t>(width) * height) {
        first = "no screenshot";
        return width * height;
    }
    const SShown s = Fit(p, width, height);
    auto nearEdge = [](int32_t v, int32_t length, int32_t parts) {
        for (int32_t i = 0; i <= parts; ++i)
            if (std::abs(v - static_cast<int32_t>(int64_t{i} * length / parts)) <= 2) return true;
        return false;
    };
    int32_t wrong = 0;
    first.clear();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t px = x - s.left, py = y - s.top;
            const bool inside = px >= 0 && py >= 0 && px < s.width && py < s.height;
            uint32_t want = 0;
            if (inside) {
                if (nearEdge(px, s.width, kColumns) || nearEdge(py, s.height, kRows)) continue;
                want = p.At(static_cast<int32_t>(int64_t{px} * p.width / s.width),
                            static_cast<int32_t>(int64_t{py} * p.height / s.height));
            } else if (std::abs(px) <= 2 || std::abs(py) <= 2 || std::abs(px - s.width) <= 2 ||
                       std::abs(py - s.height) <= 2) {
                continue;
            }
            const uint32_t got = seen[static_cast<size_t>(y) * width + x];
            if (got == want) continue;
            if (wrong++ == 0) {
                char text[120];
                std::snprintf(text, sizeof text, "(%d, %d) shows %06X, not %06X", x, y, got, want);
                first = text;
            }
        }
    return wrong;
}

void PumpOnce() {
    pw::Message m;
    while (pw::PeekMessage(m, true)) pw::DispatchMessage(m);
}

// The window grows and shrinks as a player's drag (or a window manager) makes it, one step at a
// time; nothing draws a new frame. After each step has reached the window service, what the X
// server shows is the first picture scaled into the new size.
TEST_F(WindowResizeTest, EachSizeShowsTheLastFrameScaledUntilANewOneComes) {
    ASSERT_TRUE(pw::RegisterClass("ResizedWindow"));
    pw::CreateParams p;
    p.className = "ResizedWindow";
    p.title = "resized";
    p.style = pw::win::WS_OVERLAPPEDWINDOW | pw::win::WS_VISIBLE;
    p.x = 200;
    p.y = 150;
    p.width = 660;
    p.height = 400;
    const pw::Handle h = pw::CreateWindow(p);
    ASSERT_NE(h, 0u);
    pw::Rect client;
    ASSERT_TRUE(pw::GetClientRect(h, client));
    const SPicture picture = MakePicture(client.Width(), client.Height());
    ASSERT_TRUE(pw::PresentFrame(h, picture.rgba.data(), picture.width, picture.height, picture.width * 4));
    SDL_Window* sdl = OnlySDLWindow();
    const Window xwindow = XWindowOf(sdl);
    ASSERT_NE(xwindow, 0u);
    std::string first;
    for (int i = 0; i < 200; ++i) {
        PumpOnce();
        int w = 0, ht = 0;
        SDL_GetWindowSize(sdl, &w, &ht);
        if (Mismatches(picture, Grab(xwindow, w, ht), w, ht, first) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(first, "") << "the first picture";

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const struct {
        int32_t width, height;
    } steps[] = {{700, 390}, {780, 430}, {900, 500}, {1000, 480}, {760, 560}, {520, 300}};
    for (const auto& step : steps) {
        XResizeWindow(d, xwindow, static_cast<unsigned>(step.width), static_cast<unsigned>(step.height));
        XSync(d, False);
        int w = 0, ht = 0;
        for (int i = 0; i < 300 && !(w == step.width && ht == step.height); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            PumpOnce();
            SDL_GetWindowSize(sdl, &w, &ht);
        }
        ASSERT_EQ(w, step.width);
        ASSERT_EQ(ht, step.height);
        // No more pumping: what shows now is what the step brought. The X server draws when it
        // gets to it.
        int32_t wrong = 0;
        for (int i = 0; i < 100; ++i) {
            wrong = Mismatches(picture, Grab(xwindow, w, ht), w, ht, first);
            if (wrong == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(wrong, 0) << step.width << " x " << step.height << ": " << first;
    }
    XCloseDisplay(d);
    EXPECT_TRUE(pw::DestroyWindow(h));
    EXPECT_TRUE(pw::UnregisterClass("ResizedWindow"));
}

}  // namespace
