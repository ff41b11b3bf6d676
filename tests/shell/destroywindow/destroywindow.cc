// Another program on the desktop destroys a process's windows, as `xdotool windowclose` does: every
// top-level window of the display whose _NET_WM_PID is the process's.
//   tamsel_destroy_window PID
// Exit 0 when at least one window was destroyed, 1 when the process has none, 2 without a display.
#include <cstdio>
#include <cstdlib>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamsel_destroy_window PID\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "tamsel_destroy_window: no display\n");
        return 2;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int destroyed = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (PidOf(d, children[i]) != pid) continue;
            XDestroyWindow(d, children[i]);
            ++destroyed;
        }
        if (children) XFree(children);
    }
    XSync(d, False);
    XCloseDisplay(d);
    std::printf("tamsel_destroy_window: %d window(s) of process %ld destroyed\n", destroyed, pid);
    return destroyed > 0 ? 0 : 1;
}
