// The runner's log window over the headless window service, through its script library: opening
// needs the main system's callback set (whose release closes the window), the placement file,
// scrolling by keys, wheel, scroll requests and the window's own scroll bars, automatic scrolling,
// save-as with its message, and where the glyphs land on the grid.
#include "adv/tessick/logviewer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/tessicklogviewerlib.h"
#include "foundation/common/codepage.h"
#include "foundation/common/interface.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/window.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

namespace pw = platform::window;
using namespace pw::win;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// An empty main is enough here: the tests call the library's dispatcher directly and use the
// loaded machine to make string arguments.
const char kScript[] = ".main main\n.global int unused\n.function void main\n    EndOfFile\n";

// Keeps what the viewer registers until the end of the "run".
class CCallbacks final : public ISetCallback {
public:
    // Takes a reference of its own for each registration, so an object registered twice is held
    // twice and Clear releases it twice.
    void SetCallback(IInterface* object) override {
        object->AddRef();
        held.push_back(object);
    }
    // The list is swapped out before anything is released. Releasing the viewer's object closes
    // the window, and whatever that sets off finds held already empty instead of changing the
    // vector being walked. A second Clear finds nothing to release.
    void Clear() {
        std::vector<IInterface*> all;
        all.swap(held);
        for (IInterface* o : all) o->Release();
    }
    std::vector<IInterface*> held;
};

class LogViewerTest : public testsupport::TempDirTest {
protected:
    LogViewerTest() : TempDirTest("logviewer") {}
    void SetUp() override {
        // GoogleTest runs TearDown even after a skip here, so TearDown has to cope with no log
        // viewer and no registered callbacks.
        if (platform::fonts::FindFontFile(platform::fonts::EFace::kGothic).empty())
            GTEST_SKIP() << "no gothic font on this machine: the window cannot be made";
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
        platform::dialogs::ClearScriptedAnswers();
        ASSERT_TRUE(m.Load(kScript));
        // The viewer finds the callback set by asking the main system for this interface. It must
        // be answered before a test opens the window, because an open without it fails.
        mainSystem.Answer(iid::ISetCallback, static_cast<ISetCallback*>(&callbacks));
        mainsystem::SetMainSystem(&mainSystem);
        ASSERT_TRUE(tessick::CreateLogViewer(0));
        folder = E(root_);
    }
    // The callbacks go first, while the component still exists, so an open window closes by the
    // same path as at the end of a run. Only then is the component deleted, and the headless
    // window state is reset last.
    void TearDown() override {
        callbacks.Clear();
        tessick::DeleteLogViewer();
        platform::dialogs::ClearScriptedAnswers();
        platform::SetLocalDateTimeForTests(std::nullopt);
        pw::headless::Reset();
    }
    // Calls the library by function number, as a script does, and checks that the dispatcher hands
    // back the very result it was given. A number the library does not know leaves the result's
    // type unset.
    CHLLValue Lib(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(tessick::DispatchLogViewer(&result, function, args), &result);
        return result;
    }
    bool IsOpen() { return Lib(tessick::kIsOpen).value != 0; }
    // Goes through the component, so it must not be used after DeleteLogViewer; from there on a
    // test can only ask through Lib.
    tessick::CLogViewerWindow& Window() { return tessick::GetLogViewer()->Window(); }
    win32only::HWND Handle() { return Window().GetHandle(); }
    void AddLines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
        Lib(tessick::kAddText, Args(m.String(text)));
    }
    pw::Rect WindowRect() {
        pw::Rect r;
        EXPECT_TRUE(pw::GetWindowRect(Handle(), r));
        return r;
    }

    // Declared first and so destroyed last, after the fake main system and the callback set that
    // the shell state may still point to.
    testing_shell::ShellStateGuard guard;
    testing_shell::FakeMainSystem mainSystem;
    CCallbacks callbacks;
    dispatchrun::CInstalledMachine m;
    std::string folder;
};

// Walks through the failing opens first, then a repeated open, the end of a run, and at last the
// calls made when the component is gone.
TEST_F(LogViewerTest, OpeningNeedsTheCallbackSetWhoseReleaseClosesTheWindow) {
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(Lib(tessick::kOpen).value, 0) << "no main system";
    // A main system that answers no interface. It lives only in this test, so the fixture's own is
    // put back below before anything else uses it.
    testing_shell::FakeMainSystem bare;
    mainsystem::SetMainSystem(&bare);
    EXPECT_EQ(Lib(tessick::kOpen).value, 0) << "no callback set";
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Lib(tessick::kClose).value, 1) << "closing without a window";

    mainsystem::SetMainSystem(&mainSystem);
    Lib(tessick::kSetTitle, Args(m.String("first")));
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    const win32only::HWND first = Handle();
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(pw::GetWindowText(first), "first");
    // The new title is stored but not shown. It is used by the next open that makes a window,
    // which is why the reopened window below is called "second".
    Lib(tessick::kSetTitle, Args(m.String("second")));
    EXPECT_EQ(Lib(tessick::kOpen).value, 1);
    EXPECT_EQ(Handle(), first) << "a second open changes nothing";
    EXPECT_EQ(pw::GetWindowText(first), "first") << "an open window keeps its caption";
    EXPECT_EQ(callbacks.held.size(), 2u) << "every open registers again";

    // Releases both registrations made by the two opens. The window must be gone afterwards, and a
    // later open must register and build a new one.
    callbacks.Clear();
    EXPECT_FALSE(IsOpen()) << "the end of the run closes the window";
    EXPECT_FALSE(pw::IsWindow(first));
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    EXPECT_EQ(pw::GetWindowText(Handle()), "second");
    tessick::DeleteLogViewer();
    callbacks.Clear();  // the finalizer outlives the component: releasing it now is harmless
    EXPECT_EQ(Lib(tessick::kIsOpen).value, 0);
    EXPECT_EQ(Lib(tessick::kOpen).value, 0) << "no component";
    EXPECT_EQ(Lib(tessick::kAddText, Args(m.String("x"))).value, 0);
    EXPECT_EQ(Lib(7).type, vormelvm::kTypeUnset) << "a number past the library";
}

TEST_F(LogViewerTest, PlacementFileRoundTripsAndAForeignOneGivesTheDefault) {
    // The folder has to be set before the open, because opening is what reads the placement file
    // and closing is what writes it.
    Lib(tessick::kSetFolder, Args(m.String(folder)));
    // Version 1: refused, the window opens at 0, 0, 640 x 480.
    Touch("LogViewerWindowPos.sav", std::string("CFL\0\1\0\0\0\x0A\0\0\0\x0A\0\0\0\x64\0\0\0\x64\0\0\0", 24));
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    pw::Rect r = WindowRect();
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.Width(), r.Height()}), (std::vector<int32_t>{0, 0, 640, 480}));
    ASSERT_TRUE(pw::SetWindowPos(Handle(), pw::ZOrder::Unchanged, 30, -40, 500, 300, SWP_NOZORDER));
    // Closed from its menu: the library sees it gone, the placement is saved.
    pw::SendMessage(Handle(), WM_COMMAND, tessick::kCommandClose, 0);
    EXPECT_FALSE(IsOpen());
    // The tag and version 0, then x, y, width and height as little-endian 32-bit numbers. They are
    // the 30, -40, 500 and 300 set above, so a negative position is kept as it is.
    const std::string expected("CFL\0\0\0\0\0\x1E\0\0\0\xD8\xFF\xFF\xFF\xF4\x01\0\0\x2C\x01\0\0", 24);
    EXPECT_EQ(Slurp(N("LogViewerWindowPos.sav")), expected);
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    r = WindowRect();
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.Width(), r.Height()}), (std::vector<int32_t>{30, -40, 500, 300}));
    // A minimised window saves its normal rectangle.
    pw::ShowWindow(Handle(), SW_MINIMIZE);
    EXPECT_EQ(Lib(tessick::kClose).value, 1);
    EXPECT_EQ(Slurp(N("LogViewerWindowPos.sav")), expected);
}

// Each case starts with 100 lines scrolled to the end (automatic scrolling shows the newest line).
TEST_F(LogViewerTest, KeysWheelAndScrollRequestsMoveTheViewWithinTheList) {
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    AddLines(99);  // 99 line feeds: 100 lines, the last one empty
    // A reference, not a copy, so each Position() below reads the live state after the message
    // just sent.
    const tessick::CWindowVScroll& v = Window().VScroll();
    const int32_t page = Window().TextHeight() / tessick::kLineHeight;
    // Keeps a page step distinct from the wheel's step of three lines in the cases below.
    ASSERT_GT(page, 3);
    const int32_t end = 100 - page;
    ASSERT_EQ(v.Position(), end) << "auto-scroll ends at the newest line";
    // The wheel's distance is a signed 16-bit number in the high word. The cast to 16 bits comes
    // first so that the sign does not spread: -240 becomes 0xFF10 and then 0xFF100000.
    auto wheel = [](int32_t delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; };
    struct SCase {
        const char* what;
        uint32_t message;
        uintptr_t wParam;
        int32_t from;
        int32_t expected;
    };
    const SCase cases[] = {
        {"wheel one notch up", WM_MOUSEWHEEL, wheel(120), end, end - 3},
        {"wheel half a notch", WM_MOUSEWHEEL, wheel(60), end, end},
        {"wheel down at the end", WM_MOUSEWHEEL, wheel(-240), end, end},
        {"wheel up near the top", WM_MOUSEWHEEL, wheel(120), 1, 0},
        {"up key", WM_KEYDOWN, VK_UP, end, end - 1},
        {"down key at the end", WM_KEYDOWN, VK_DOWN, end, end},
        {"page up", WM_KEYDOWN, VK_PRIOR, end, end - page},
        {"page down from the top", WM_KEYDOWN, VK_NEXT, 0, page},
        {"other key", WM_KEYDOWN, 'A', 5, 5},
        {"line up request", tessick::kWmVScroll, tessick::kScrollLineUp, 5, 4},
        {"top request moves one line", tessick::kWmVScroll, tessick::kScrollTop, 5, 4},
        {"bottom request moves one line", tessick::kWmVScroll, tessick::kScrollBottom, 5, 6},
        {"page down request", tessick::kWmVScroll, tessick::kScrollPageDown, 5, 5 + page},
        {"end request", tessick::kWmVScroll, tessick::kScrollEnd, 5, 5},
        {"thumb track without a drag", tessick::kWmVScroll, tessick::kScrollThumbTrack, 5, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // To `from`: pages up to the top, then pages down to the end or lines down.
        for (int i = 0; i < 5; ++i) pw::SendMessage(Handle(), WM_KEYDOWN, VK_PRIOR, 0);
        if (c.from == end)
            for (int i = 0; i < 5; ++i) pw::SendMessage(Handle(), WM_KEYDOWN, VK_NEXT, 0);
        else
            for (int i = 0; i < c.from; ++i) pw::SendMessage(Handle(), WM_KEYDOWN, VK_DOWN, 0);
        // Five page steps cover 5 * page lines, which spans the whole range of 100 - page once a
        // page has at least 17 lines. This check stops the test if the start was not reached.
        ASSERT_EQ(v.Position(), c.from);
        pw::SendMessage(Handle(), c.message, c.wParam, 0);
        EXPECT_EQ(v.Position(), c.expected);
    }
    // The wheel through the window service, as the player turns it (the last case left 5).
    pw::headless::PushEvent(pw::headless::WheelEvent(120));
    pw::SetForegroundWindow(Handle());
    pw::Message msg;
    while (pw::PeekMessage(msg, true)) pw::DispatchMessage(msg);
    // One notch is three lines: 5 - 3 = 2, the same step as when the message is sent straight to
    // the window.
    EXPECT_EQ(v.Position(), 2);
}

TEST_F(LogViewerTest, TheWindowsOwnScrollBarsTurnClicksAndDragsIntoScrollRequests) {
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    // Far wider than the text area, so the bottom bar has somewhere to scroll. The first line of
    // AddLines continues this one, and its 199 line feeds make 200 lines in all.
    Lib(tessick::kAddText, Args(m.String(std::string(300, 'x'))));
    AddLines(199);
    const tessick::CWindowVScroll& v = Window().VScroll();
    const tessick::CWindowHScroll& h = Window().HScroll();
    const int32_t tw = Window().TextWidth();
    const int32_t th = Window().TextHeight();
    const int32_t end = v.Position();
    ASSERT_GT(end, 0);
    // Sends the release as well as the press, so that no drag is left over for the next click.
    // From tw rightwards lies the vertical bar, and from th downwards the bottom bar.
    auto click = [&](int32_t x, int32_t y) {
        pw::SendMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pw::MakeLParam(x, y));
        pw::SendMessage(Handle(), WM_LBUTTONUP, 0, pw::MakeLParam(x, y));
    };
    click(tw + 8, 4);  // the up arrow
    EXPECT_EQ(v.Position(), end - 1);
    click(tw + 8, th - 4);  // the down arrow
    EXPECT_EQ(v.Position(), end);
    // Just below the arrow button. The view stands at the end, so the thumb is at the bottom and
    // this point is on free track, which moves by one page.
    click(tw + 8, 20);  // the track above the thumb
    EXPECT_EQ(v.Position(), end - v.Page());
    click(tw - 4, th + 8);  // the right arrow of the bottom bar
    EXPECT_EQ(h.Position(), 1);
    click(tw / 2, tw / 2);  // the text area: nothing
    EXPECT_EQ(h.Position(), 1);
    // Dragging the vertical thumb to the top of its track, then to the bottom.
    int32_t start = 0, size = 0;
    // Asked after the page step, because the thumb has moved with it and the drag has to start on
    // its present place.
    ASSERT_TRUE(v.Thumb(th, start, size));
    pw::SendMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, pw::MakeLParam(tw + 8, start + 1));
    // The thumb was gripped one pixel below its upper edge. One pixel below the arrow button
    // therefore puts that edge right at the start of the track, which is position 0.
    pw::SendMessage(Handle(), WM_MOUSEMOVE, MK_LBUTTON, pw::MakeLParam(tw + 8, tessick::kScrollBarSize + 1));
    EXPECT_EQ(v.Position(), 0);
    // Past the end of the bar on purpose: the position stops at the highest one instead of
    // following the mouse.
    pw::SendMessage(Handle(), WM_MOUSEMOVE, MK_LBUTTON, pw::MakeLParam(tw + 8, th + 100));
    pw::SendMessage(Handle(), WM_LBUTTONUP, 0, pw::MakeLParam(tw + 8, th + 100));
    EXPECT_EQ(v.Position(), v.HighestPosition());
    pw::SendMessage(Handle(), WM_MOUSEMOVE, 0, pw::MakeLParam(tw + 8, 0));
    EXPECT_EQ(v.Position(), v.HighestPosition()) << "the drag ended with the button";
}

TEST_F(LogViewerTest, AutoScrollFollowsTheMenuAndSurvivesReopening) {
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    AddLines(100);
    const tessick::CWindowVScroll& v = Window().VScroll();
    const int32_t end = v.Position();
    pw::MenuItem item;
    ASSERT_TRUE(pw::GetMenuItem(Window().Menu(), tessick::kCommandAutoScroll, false, item));
    EXPECT_EQ(item.state, pw::MFS_CHECKED);
    pw::SendMessage(Handle(), WM_COMMAND, tessick::kCommandAutoScroll, 0);
    EXPECT_FALSE(tessick::GetLogViewer()->Setting().autoScroll);
    // The list grows, and with it the range, but the view stays on the line it showed before.
    AddLines(10);
    EXPECT_EQ(v.Position(), end) << "no longer following the text";
    // WM_COMMAND has 0 in its high word for a menu and 1 for an accelerator. A handler that looked
    // at the low word alone would switch the setting back on here.
    pw::SendMessage(Handle(), WM_COMMAND, (uintptr_t{1} << 16) | tessick::kCommandAutoScroll, 0);
    EXPECT_FALSE(tessick::GetLogViewer()->Setting().autoScroll) << "only menu commands (high word 0)";
    ASSERT_EQ(Lib(tessick::kClose).value, 1);
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    // The reopened window has its menu made from the stored setting, so the check mark must be
    // missing from the start.
    ASSERT_TRUE(pw::GetMenuItem(Window().Menu(), tessick::kCommandAutoScroll, false, item));
    EXPECT_EQ(item.state, 0u) << "the setting survives the window";
    EXPECT_EQ(Lib(tessick::kClear).value, 1);
    EXPECT_EQ(tessick::GetLogViewer()->List().Lines(), std::vector<std::string>{""});
    EXPECT_EQ(Window().HScroll().Maximum(), 0) << "a cleared list has no width";
    // v was taken before the window was closed and reopened, so this line relies on the scroll
    // object outlasting the window handle.
    EXPECT_EQ(v.Position(), 0);
}

TEST_F(LogViewerTest, SaveAsWritesTheTextAndSaysHowItWent) {
    testing_shell::NoticeRecorder notices;
    // The proposed file name contains the time, so the clock is fixed before the first dialog is
    // asked for.
    platform::SetLocalDateTimeForTests(platform::SLocalDateTime{2026, 3, 4, 0, 5, 6, 7});
    Lib(tessick::kSetFolder, Args(m.String(folder)));
    Lib(tessick::kAddText, Args(m.String("a\nb\n")));
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    const std::string good = E(N("saved.txt"));
    // The folder "missing" does not exist, so the dialog succeeds but the write fails.
    const std::string bad = E(N("missing/saved.txt"));
    // One answer for each command, used in order: a save that works, one that fails, and a cancel.
    // The cancelled answer still carries a good path, so a viewer that looked only at the path
    // would show a third message.
    platform::dialogs::PushScriptedAnswer({true, good, 1, {}});
    platform::dialogs::PushScriptedAnswer({true, bad, 1, {}});
    platform::dialogs::PushScriptedAnswer({false, good, 1, {}});
    // Drops requests recorded earlier, so the count of three below belongs to this loop alone.
    platform::dialogs::TakeShownRequests();
    for (int i = 0; i < 3; ++i) pw::SendMessage(Handle(), WM_COMMAND, tessick::kCommandSaveAs, 0);
    EXPECT_EQ(Slurp(N("saved.txt")), "a\r\nb\r\n\r\n") << "the empty last line ends in CR LF too";
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(),
              (std::vector<std::string>{"M:" + common::Cp932("【 ") + good + common::Cp932(" 】\n保存しました"),
                                        "M:" + common::Cp932("【 ") + bad + common::Cp932(" 】\n保存に失敗しました")}))
        << "nothing after a cancel";
    const std::vector<platform::dialogs::Request> shown = platform::dialogs::TakeShownRequests();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, platform::dialogs::Kind::Save);
    EXPECT_TRUE(shown[0].confirmOverwrite);
    EXPECT_EQ(shown[0].owner, Handle());
    EXPECT_EQ(shown[0].initialFolder, folder);
    // Month, day, hour and minute are padded to two digits: 3, 4, 5 and 6 become 03, 04, 05 and
    // 06.
    EXPECT_EQ(shown[0].fileName, common::Cp932("Log2026年03月04日05時06分.txt"));
    ASSERT_EQ(shown[0].filters.size(), 2u);
    EXPECT_EQ(shown[0].filters[1].pattern, "*.*");
}

// Dark pixels only in the cells the grid gives each character (never compared to exact coverage).
TEST_F(LogViewerTest, GlyphsLandInTheirGridCells) {
    ASSERT_EQ(Lib(tessick::kOpen).value, 1);
    // The row of 200 dashes makes the text wider than the window, so that the right key further
    // down has room to scroll.
    Lib(tessick::kAddText, Args(m.String("A" + common::Cp932("あ") + "B\n\nC\n" + std::string(200, '-'))));
    const tessick::CTextView& view = Window().View();
    ASSERT_TRUE(view.HasImage());
    // Counts dark pixels in a rectangle whose right and bottom edges are left out, so neighbouring
    // cells share no pixel. A pixel has four bytes, and the first one stands for its brightness.
    auto inkIn = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        int dark = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) dark += view.Pixels()[view.Stride() * y + x * 4] < 0x80 ? 1 : 0;
        return dark;
    };
    const int32_t tw = Window().TextWidth();
    struct SCell {
        const char* what;
        int32_t left, top, right, bottom;
        bool inked;
    };
    // The grid has a 4 pixel margin, lines of 16 pixels, 8 pixels for a one-byte character and 16
    // for a two-byte one. "A" takes 4 to 12, "あ" 12 to 28 and "B" 28 to 36.
    const SCell cells[] = {
        {"margin", 0, 0, 4, 48, false}, {"A", 4, 0, 12, 16, true},          {"あ", 12, 0, 28, 16, true},
        {"B", 28, 0, 36, 16, true},     {"after B", 36, 0, tw, 16, false},  {"empty line", 4, 16, tw, 32, false},
        {"C", 4, 32, 12, 48, true},     {"after C", 12, 32, tw, 48, false},
    };
    for (const SCell& c : cells) EXPECT_EQ(inkIn(c.left, c.top, c.right, c.bottom) > 0, c.inked) << c.what;
    // One character to the right: "A" leaves, "あ" starts at the margin.
    pw::SendMessage(Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    // Everything moved 8 pixels left: "あ" from 12 to 4 and "B" from 28 to 20, so the first line
    // ends at 28 and nothing may be dark after it.
    EXPECT_EQ(inkIn(4, 0, 20, 16) > 0, true);
    EXPECT_EQ(inkIn(28, 0, tw, 16), 0);
    // What the window shows is that picture at the client size.
    pw::Rect client;
    ASSERT_TRUE(pw::GetClientRect(Handle(), client));
    // Rows are compared one at a time because the frame's rows are packed at four bytes a pixel
    // while the view has a stride of its own.
    const pw::headless::Frame& frame = pw::headless::LastFrame();
    ASSERT_EQ(frame.width, client.Width());
    ASSERT_EQ(frame.height, client.Height());
    for (int32_t y = 0; y < frame.height; ++y)
        ASSERT_EQ(std::memcmp(&frame.pixels[static_cast<size_t>(frame.width) * 4 * y],
                              view.Pixels() + static_cast<size_t>(view.Stride()) * y, frame.width * 4u),
                  0)
            << y;
}

}  // namespace
