// The player who comes back to the game from another program: with the demo's title up and
// another window focused, one click on Start starts the game. Run under a window manager on a
// virtual X server; tamsel shows its frames in a real window and the click comes from the X
// server's own input (XTest), as a player's does.
//   tamsel_first_click TAMSEL GAME WORK
// Exit 0 when the game started, 1 when it did not, 2 when the run could not be set up.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/otherprogram.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Start on the demo's title, in view pixels (the window opens at 1280 x 720, so client pixels).
constexpr int kStartX = 640, kStartY = 390;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct SPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// False while the file is missing or not yet whole.
bool ReadPicture(const fs::path& path, SPicture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

long WindowProperty(Display* d, Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        count == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

// The client window the window manager lists for the process.
Window WindowOf(Display* d, pid_t pid) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &actual, &format, &count, &after, &data) == Success &&
        format == 32) {
        const auto* windows = reinterpret_cast<Window*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            if (WindowProperty(d, windows[i], "_NET_WM_PID", XA_CARDINAL) == pid) found = windows[i];
    }
    if (data) XFree(data);
    return found;
}

template <class F>
bool WaitFor(int seconds, F done) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

int Fail(const std::string& why, int status = 2) {
    std::fprintf(stderr, "tamsel_first_click: %s\n", why.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: tamsel_first_click TAMSEL GAME WORK");
    const fs::path work = argv[3];
    fs::remove_all(work);
    fs::create_directories(work / "shots");
    // The title's wipe, a look at it, then frames enough for the click and the game's first page.
    {
        std::ofstream events(work / "title-then-wait.events");
        for (int i = 0; i < 20; ++i) events << "wait\n";
        events << "screenshot title\n";
        for (int i = 0; i < 1500; ++i) events << "wait\n";
        events << "screenshot after\n";
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Fail("no X display");
    if (!WaitFor(30, [&] { return WindowProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW); }))
        return Fail("no window manager came up");

    const std::string events = (work / "title-then-wait.events").string(), shots = (work / "shots").string(),
                      save = (work / "save").string();
    std::vector<const char*> args = {argv[1],       "--game",     argv[2],      "--events",  events.c_str(), "--shots",
                                     shots.c_str(), "--save-dir", save.c_str(), "--timeout", "600",          nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, argv[1], nullptr, nullptr, const_cast<char* const*>(args.data()), environ) != 0)
        return Fail("cannot start tamsel");
    const auto finish = [&](int status) {
        kill(child, SIGTERM);
        int waited = 0;
        if (!WaitFor(20, [&] { return waitpid(child, &waited, WNOHANG) == child; })) {
            kill(child, SIGKILL);
            waitpid(child, &waited, 0);
        }
        XCloseDisplay(d);
        return status;
    };
    const auto running = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };

    SPicture title, after;
    if (!WaitFor(300, [&] { return ReadPicture(work / "shots" / "title.png", title) || !running(); }) || !running())
        return finish(Fail("the title never showed"));
    Window game = 0;
    if (!WaitFor(20, [&] { return (game = WindowOf(d, child)) != 0; })) return finish(Fail("no window of tamsel"));

    // Another program takes the focus, as when the player has looked at something else.
    testsupport::COtherProgram other;
    if (!other.Ready()) return finish(Fail("the other program has no display"));
    other.Activate();
    const Window root = DefaultRootWindow(d);
    if (!WaitFor(10, [&] {
            return static_cast<Window>(WindowProperty(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW)) == other.Id();
        }))
        return finish(Fail("the other program never had the focus"));
    Sleep(500);

    // One click on Start, where the window shows it.
    int x = 0, y = 0;
    Window unused = 0;
    XTranslateCoordinates(d, game, root, 0, 0, &x, &y, &unused);
    other.MovePointer(x + kStartX, y + kStartY);
    Sleep(300);
    other.LeftButton(true);
    Sleep(30);
    other.LeftButton(false);

    if (!WaitFor(300, [&] { return ReadPicture(work / "shots" / "after.png", after) || !running(); }) ||
        after.rgb.empty())
        return finish(Fail("the run ended before its second picture"));
    if (after.width != title.width || after.height != title.height) return finish(Fail("the pictures differ in size"));

    // A click that only lit the button changes the picture around Start; a started game changes
    // the whole of it. Pixels outside the button's neighbourhood are counted.
    long outside = 0, changed = 0;
    for (int py = 0; py < title.height; ++py)
        for (int px = 0; px < title.width; ++px) {
            if (px >= kStartX - 240 && px < kStartX + 240 && py >= kStartY - 80 && py < kStartY + 80) continue;
            ++outside;
            const size_t at = (static_cast<size_t>(py) * title.width + px) * 3;
            if (title.rgb[at] != after.rgb[at] || title.rgb[at + 1] != after.rgb[at + 1] ||
                title.rgb[at + 2] != after.rgb[at + 2])
                ++changed;
        }
    std::printf("tamsel_first_click: %ld of %ld pixels away from Start changed\n", changed, outside);
    if (changed * 4 < outside) return finish(Fail("one click on the inactive window did not start the game", 1));
    return finish(0);
}
