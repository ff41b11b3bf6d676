// The window service on the headless backend: the queue's order, timers on the virtual clock,
// paint, scripted input turned into messages (keys, text as cp932 bytes, mouse, wheel, drops,
// close), the frame and menu geometry, and the pump hook's care for WM_QUIT.
#include "platform/window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window_internal.h"

namespace {

namespace pw = platform::window;
using namespace pw::win;
using Event = pw::headless::Event;
using Kind = Event::Kind;
using namespace pw::headless;

// One message as the window procedure got it. Both parameters are kept as plain numbers, so where
// lParam carries a pointer, as with WM_SIZING, only the address is recorded and not what it points
// to.
struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Records every message; WM_SIZING pins the rectangle to 800 x 600 when asked.
struct Recorder {
    std::vector<Seen> seen;
    bool pinSizing = false;
    std::vector<std::string> dropped;

    // The context is the Recorder given at creation. The message is recorded before it is handled,
    // so messages that DefWindowProc sends from inside the call are listed after the one that
    // caused them; the close test relies on that order.
    static intptr_t Proc(void* context, pw::Handle h, uint32_t m, uintptr_t w, intptr_t l) {
        auto* self = static_cast<Recorder*>(context);
        self->seen.push_back({m, w, l});
        // Only the right and bottom edges are moved, so the top left corner stays where the drag
        // had it. Returning 1 here keeps DefWindowProc out of it.
        if (m == WM_SIZING && self->pinSizing) {
            auto* r = reinterpret_cast<pw::Rect*>(l);
            r->right = r->left + 800;
            r->bottom = r->top + 600;
            return 1;
        }
        if (m == WM_DROPFILES) {
            for (uint32_t i = 0; i < pw::DragQueryFileCount(w); ++i) {
                std::string name;
                pw::DragQueryFile(w, i, name);
                self->dropped.push_back(name);
            }
            // The names are copied out first, because the drop handle must not be used once it is
            // finished.
            pw::DragFinish(w);
            return 0;
        }
        return pw::DefWindowProc(h, m, w, l);
    }
    // Zero stands for no filter, so message number 0 cannot be asked for on its own.
    std::vector<uint32_t> Messages(uint32_t only = 0) const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen)
            if (!only || s.message == only) out.push_back(s.message);
        return out;
    }
};

class WindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
        pw::RegisterClass("test");
    }
    // Runs before the fixture's members are destroyed, while the clock and the recorder, which
    // windows know only by a bare pointer, still exist.
    void TearDown() override { pw::headless::Reset(); }

    // A shown 640 x 480 client at screen (100, 100).
    pw::Handle Make(uint32_t style = WS_OVERLAPPEDWINDOW) {
        pw::CreateParams p;
        p.className = "test";
        p.title = "t";
        p.style = style;
        // The frame's four values are thicknesses, not coordinates: left and top are taken off the
        // position, and opposite sides are both added to the size. With 4 on each side, x would be
        // 96 and the width 648, leaving the client 640 wide from 100.
        const pw::Rect f = pw::FrameForStyle(style | WS_CAPTION, false);
        p.x = 100 - f.left;
        p.y = 100 - f.top;
        p.width = 640 + f.left + f.right;
        p.height = 480 + f.top + f.bottom;
        // The procedure and its context go in with the parameters because WM_NCCREATE and
        // WM_CREATE already arrive during CreateWindow.
        p.procedure = &Recorder::Proc;
        p.context = &rec;
        const pw::Handle h = pw::CreateWindow(p);
        pw::ShowWindow(h, SW_SHOW);
        return h;
    }
    // Dispatches every queued message (and ends at the first WM_QUIT, answering its code).
    int Drain() {
        pw::Message m;
        while (pw::PeekMessage(m, true)) {
            if (m.message == WM_QUIT) return static_cast<int>(m.wParam);
            // Must come before the dispatch: it makes the WM_CHAR of a key press, which is
            // expected between that key's WM_KEYDOWN and the next one.
            pw::TranslateMessage(m);
            pw::DispatchMessage(m);
        }
        // The queue ran empty without a WM_QUIT. The tests quit with 7 and 3, so -1 cannot be
        // mistaken for a code.
        return -1;
    }
    void Push(Event e) { pw::headless::PushEvent(std::move(e)); }

    platform::VirtualClock clock{1000};
    // Declared after the clock it refers to, so it is destroyed before it.
    platform::ScopedClock scoped{clock};
    Recorder rec;
};

TEST_F(WindowServiceTest, CreationSendsCreateAndSizeAndShowingActivates) {
    const pw::Handle h = Make();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(rec.Messages(),
              (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_ACTIVATE, WM_SETFOCUS}));
    // Index 2 is the WM_SIZE and index 3 the WM_MOVE of the list just checked. The move carries
    // the client's corner, hence the frame added to the window's corner below.
    EXPECT_EQ(rec.seen[2].lParam, pw::MakeLParam(640, 480));
    pw::Rect r;
    ASSERT_TRUE(pw::GetWindowRect(h, r));
    const pw::Rect frame = pw::FrameForStyle(pw::GetWindowStyle(h), false);
    EXPECT_EQ(rec.seen[3].lParam, pw::MakeLParam(r.left + frame.left, r.top + frame.top));
    EXPECT_EQ(pw::GetActiveWindow(), h);
    // The class stays registered while a window of it lives.
    EXPECT_FALSE(pw::RegisterClass("test"));
    EXPECT_FALSE(pw::UnregisterClass("test"));
    pw::DestroyWindow(h);
    EXPECT_TRUE(pw::UnregisterClass("test"));
}

TEST_F(WindowServiceTest, PostedMessagesComeInOrderAndQuitAfterThem) {
    const pw::Handle h = Make();
    rec.seen.clear();
    pw::PostMessage(h, WM_USER + 1, 1, 0);
    pw::PostQuitMessage(7);
    pw::PostMessage(h, WM_USER + 2, 2, 0);
    // The quit was posted between the two messages but is held back until both are out, so Drain
    // answers 7 with both already dispatched.
    EXPECT_EQ(Drain(), 7);
    EXPECT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
    // Peeking without removing leaves the message.
    pw::PostMessage(h, WM_USER + 3, 0, 0);
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(m, false));
    ASSERT_TRUE(pw::PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_USER + 3u);
}

TEST_F(WindowServiceTest, TimersFireOnTheClockAndPaintUntilValidated) {
    const pw::Handle h = Make();
    Drain();  // the first paint: DefWindowProc validates
    rec.seen.clear();
    // Set at 1000 on the clock, the timer is due at 1200: 199 later it is still silent, and one
    // step more fires it.
    ASSERT_TRUE(pw::SetTimer(h, 1, 200));
    clock.Advance(199);
    Drain();
    EXPECT_TRUE(rec.Messages(WM_TIMER).empty());
    clock.Advance(1);
    Drain();
    EXPECT_EQ(rec.Messages(WM_TIMER).size(), 1u);
    // Five periods pass at once, yet the total only rises from 1 to 2.
    clock.Advance(1000);  // one message, however late
    Drain();
    EXPECT_EQ(rec.Messages(WM_TIMER).size(), 2u);
    pw::KillTimer(h, 1);
    clock.Advance(1000);
    // The recorder hands WM_PAINT to DefWindowProc, which validates the window, so one
    // invalidation gives one paint and Drain can end.
    pw::InvalidateRect(h);
    Drain();
    EXPECT_EQ(rec.Messages(WM_TIMER).size(), 2u);
    EXPECT_EQ(rec.Messages(WM_PAINT).size(), 1u);
}

TEST_F(WindowServiceTest, KeysTranslateAndUpdateTheKeyStateWhenRemoved) {
    Make();
    Drain();
    rec.seen.clear();
    Push(KeyEvent(true, VK_RETURN));
    Push(KeyEvent(true, VK_LSHIFT));
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(m, false));
    EXPECT_EQ(pw::GetKeyState(VK_RETURN), 0);  // not yet removed
    Drain();
    EXPECT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN}));
    EXPECT_EQ(rec.seen[1].wParam, uintptr_t{'\r'});
    // The message names the general shift key, while the key state below also tells the left one
    // from the right.
    EXPECT_EQ(rec.seen[2].wParam, uintptr_t(VK_SHIFT));
    EXPECT_TRUE(pw::GetKeyState(VK_RETURN) & 0x8000);
    EXPECT_TRUE(pw::GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(pw::GetKeyState(VK_LSHIFT) & 0x8000);
    EXPECT_FALSE(pw::GetKeyState(VK_RSHIFT) & 0x8000);
    Push(KeyEvent(false, VK_RETURN));
    Drain();
    EXPECT_FALSE(pw::GetKeyState(VK_RETURN) & 0x8000);
    // The cast to 32 bits drops any sign extension, so that the shift leaves just the top two
    // bits.
    EXPECT_EQ(static_cast<uint32_t>(rec.seen.back().lParam) >> 30, 3u);  // previous state and transition
}

TEST_F(WindowServiceTest, TextArrivesAsOneCharPerCp932Byte) {
    Make();
    rec.seen.clear();
    Push(TextEvent("aあ"));
    Drain();
    std::vector<uintptr_t> bytes;
    // Filtered, because the window's first paint was not drained beforehand and may be among the
    // messages.
    for (const Seen& s : rec.seen)
        if (s.message == WM_CHAR) bytes.push_back(s.wParam);
    // Three messages for two characters: the second one takes the two bytes 0x82 0xA0 in cp932.
    EXPECT_EQ(bytes, (std::vector<uintptr_t>{'a', 0x82, 0xA0}));
}

TEST_F(WindowServiceTest, MouseGoesToTheWindowUnderItOrTheCapture) {
    const pw::Handle h = Make();
    rec.seen.clear();
    Push(MouseEvent(Kind::MouseMove, 10, 20));
    // The client is 640 wide, so x = 700 lies beyond it. The cursor still moves there: with the
    // client at (100, 100) its screen position is (800, 120).
    Push(MouseEvent(Kind::MouseMove, 700, 20));  // outside: nobody hears it
    Drain();
    ASSERT_EQ(rec.Messages(WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(rec.seen[0].lParam, pw::MakeLParam(10, 20));
    pw::Point p;
    pw::GetCursorPos(p);
    EXPECT_EQ(p.x, 800);
    EXPECT_EQ(p.y, 120);
    // With the capture held, a press at the same outside point does reach the window.
    pw::SetCapture(h);
    Push(MouseEvent(Kind::ButtonDown, 700, 20, 0));
    Drain();
    ASSERT_EQ(rec.Messages(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(rec.seen.back().wParam & MK_LBUTTON, uintptr_t{MK_LBUTTON});
    EXPECT_TRUE(pw::GetKeyState(VK_LBUTTON) & 0x8000);
    Push(WheelEvent(-120));
    Drain();
    ASSERT_EQ(rec.Messages(WM_MOUSEWHEEL).size(), 1u);
    // The wheel distance is the signed high word: -120 is stored as 0xFF88 and needs the 16-bit
    // cast to come back negative.
    EXPECT_EQ(static_cast<int16_t>(pw::HiWord(rec.seen.back().wParam)), -120);
}

TEST_F(WindowServiceTest, DroppedFilesReachOnlyAWindowThatAcceptsThem) {
    const pw::Handle h = Make();
    Push(DropEvent({"C:\\a.txt"}));
    Drain();
    EXPECT_TRUE(rec.dropped.empty());
    pw::DragAcceptFiles(h, true);
    Push(DropEvent({"C:\\a.txt", "C:\\dir\\b.png"}));
    Drain();
    // Only the second drop is listed: the one refused earlier is not kept for when the window
    // starts accepting.
    EXPECT_EQ(rec.dropped, (std::vector<std::string>{"C:\\a.txt", "C:\\dir\\b.png"}));
}

TEST_F(WindowServiceTest, TheCloseBoxEndsInDestroyThroughTheDefaults) {
    const pw::Handle h = Make();
    rec.seen.clear();
    Push(PlainEvent(Kind::Close));
    Drain();
    // Each message follows from the default handling of the one before, so a procedure that kept
    // WM_SYSCOMMAND or WM_CLOSE to itself would stop the chain.
    EXPECT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(pw::IsWindow(h));
    pw::PostMessage(h, WM_USER, 0, 0);
    EXPECT_EQ(Drain(), -1);  // the message to the gone window is dropped
}

TEST_F(WindowServiceTest, FrameMenuAndFullScreenGeometry) {
    pw::headless::SetScreenSize(1280, 768);
    const pw::Handle h = Make();
    pw::Rect c;
    pw::GetClientRect(h, c);
    EXPECT_EQ(c.right, 640);
    // A menu bar takes its height from the client area inside the same window rectangle.
    const pw::MenuHandle menu = pw::CreateMenu();
    pw::SetMenu(h, menu);
    pw::GetClientRect(h, c);
    EXPECT_EQ(c.bottom, 480 - pw::GetSystemMetrics(SM_CYMENU));
    rec.seen.clear();
    ASSERT_TRUE(pw::SetFullScreen(h, true));
    pw::GetClientRect(h, c);
    EXPECT_EQ(c.right, 1280);
    // The full 768 rows, although the window has a menu: in full screen the bar takes nothing from
    // the client area.
    EXPECT_EQ(c.bottom, 768);
    EXPECT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_SIZE, WM_MOVE}));
    pw::SetFullScreen(h, false);
    pw::GetClientRect(h, c);
    EXPECT_EQ(c.right, 640);
}

TEST_F(WindowServiceTest, UserResizeGoesThroughSizingAndMaxTrack) {
    const pw::Handle h = Make();
    // The drag asks for 100 more in width, but the rectangle that WM_SIZING's handler wrote back
    // wins. The 800 x 600 is the whole window's size, frame included.
    rec.pinSizing = true;
    pw::Rect r;
    pw::GetWindowRect(h, r);
    r.right += 100;
    Push(ResizeEvent(WMSZ_RIGHT, r));
    Drain();
    pw::Rect w;
    pw::GetWindowRect(h, w);
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 600);
    // With the pin off nothing rewrites the rectangle, so the 5000 asked for meets the track limit
    // alone.
    rec.pinSizing = false;
    r = w;
    r.right = r.left + 5000;
    Push(ResizeEvent(WMSZ_RIGHT, r));
    Drain();
    pw::GetWindowRect(h, w);
    EXPECT_EQ(w.Width(), pw::GetSystemMetrics(SM_CXMAXTRACK));
}

// A window's place is told as it changes, by whoever changes it, so that the place kept is the one
// last seen; a minimised window tells nothing until it is restored.
TEST_F(WindowServiceTest, MovesAreToldByWmMoveExceptWhileMinimised) {
    const pw::Handle h = Make();
    // Returns the moves since the last call and clears the record, so each check sees only its own
    // step; the first call throws away the move from creation.
    auto moves = [&] {
        std::vector<intptr_t> out;
        for (const Seen& m : rec.seen)
            if (m.message == WM_MOVE) out.push_back(m.lParam);
        rec.seen.clear();
        return out;
    };
    moves();
    pw::detail::OnMoved(h, 601, 320);
    // The same place again adds no second WM_MOVE.
    pw::detail::OnMoved(h, 601, 320);
    // SetWindowPos takes the window's corner while WM_MOVE tells the client's, so (50, 60) is
    // reported with the frame's left and top added.
    pw::SetWindowPos(h, pw::ZOrder::Unchanged, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const pw::Rect frame = pw::FrameForStyle(pw::GetWindowStyle(h), false);
    EXPECT_EQ(moves(),
              (std::vector<intptr_t>{pw::MakeLParam(601, 320), pw::MakeLParam(50 + frame.left, 60 + frame.top)}));
    pw::detail::OnMinimised(h, true);
    pw::detail::OnMoved(h, 700, 400);
    EXPECT_EQ(moves(), std::vector<intptr_t>{});
    pw::detail::OnMinimised(h, false);
    // The place changed while minimised is not lost: restoring tells it, once.
    EXPECT_EQ(moves(), std::vector<intptr_t>{pw::MakeLParam(700, 400)});
}

TEST_F(WindowServiceTest, FramesAreKeptAndThePumpHookLeavesQuitForThePump) {
    const pw::Handle h = Make();
    const uint8_t pixels[2 * 4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(pw::PresentFrame(h, pixels, 2, 2, 8));
    EXPECT_EQ(pw::headless::LastFrame().width, 2);
    // Rows are 8 bytes and pixels 4, so index 8 + 4 = 12 starts the last pixel of the 2 x 2 frame,
    // whose first byte is 13.
    EXPECT_EQ(pw::headless::LastFrame().pixels[12], 13);
    pw::InstallPumpHook();
    pw::PostQuitMessage(3);
    // The hook answers false at the quit but leaves it queued, so the Drain after it still gets
    // the code 3.
    EXPECT_FALSE(platform::PumpOneMessage());
    EXPECT_EQ(Drain(), 3);
    // The hook is set for the whole program, not for this window, so it is taken out before other
    // tests run.
    platform::SetPumpOneMessage(nullptr);
}

}  // namespace
