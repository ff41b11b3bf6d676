// Another program on the desktop destroys a process's windows, as `xdotool windowclose` does: every
// top-level window of the display whose _NET_WM_PID is the process's. With --count it only prints
// how many there are that are shown (a test waits for a process's box to come up). With --close
// it sends one window what a window manager sends when the player clicks its close box
// (WM_DELETE_WINDOW), and destroys nothing.
//   tamsel_destroy_window [--count] PID
//   tamsel_destroy_window --close WINDOW
// Exit 0 when at least one window was destroyed (counted, closed: always), 1 when the process has
// none, 2 without a display.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window may go between the listing and the question about it: that is no error of ours.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

long PidOf(Display* d, Window w) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &actual, &format,
                           &count, &after, &data) == Success &&
        count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    const bool countOnly = argc == 3 && std::strcmp(argv[1], "--count") == 0;
    const bool close = argc == 3 && std::strcmp(argv[1], "--close") == 0;
    if (argc != 2 && !countOnly && !close) {
        std::fprintf(stderr, "usage: tamsel_destroy_window [--count] PID | --close WINDOW\n");
        return 2;
    }
    const long pid = std::atol(argv[argc - 1]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "tamsel_destroy_window: no display\n");
        return 2;
    }
    XSetErrorHandler(&IgnoreErrors);
    if (close) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int destroyed = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (PidOf(d, children[i]) != pid) continue;
            if (countOnly) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++destroyed;
                continue;
            }
            XDestroyWindow(d, children[i]);
            ++destroyed;
        }
        if (children) XFree(children);
    }
    XSync(d, False);
    XCloseDisplay(d);
    if (countOnly) {
        std::printf("%d\n", destroyed);
        return 0;
    }
    std::printf("tamsel_destroy_window: %d window(s) of process %ld destroyed\n", destroyed, pid);
    return destroyed > 0 ? 0 : 1;
}
