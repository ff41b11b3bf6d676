// Another program on the X display, for the tests that run under a window manager: a plain window
// of its own that the window manager focuses, and the pointer moved and pressed as the X server's
// own input (XTest), so that the window manager sees the player's clicks.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

class COtherProgram {
public:
    COtherProgram() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 1500, 800, 300, 200, 0, 0, 0xFFFFFF);
        XStoreName(m_display, m_window, "another program");
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~COtherProgram() {
        if (!m_display) return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    COtherProgram(const COtherProgram&) = delete;
    COtherProgram& operator=(const COtherProgram&) = delete;

    bool Ready() const { return m_display != nullptr; }
    Window Id() const { return m_window; }

    // Asks the window manager to give the window the focus (as a pager does, which it obeys).
    void Activate() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_window;
        e.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &e);
        XSync(m_display, False);
    }
    void MovePointer(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void LeftButton(bool down) {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

}  // namespace testsupport
