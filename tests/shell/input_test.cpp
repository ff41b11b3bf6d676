// Input on the headless window service: joysticks read through the window's joystick object, the
// mouse cursor's visibility rules and MouseCursorSetting.sav, and the IME text object with the
// window's character and composition messages.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "shell/input/joystick.h"
#include "shell/input/mousecursor.h"
#include "tests/shell/inputfixture.h"

namespace {

using namespace inputtest;
namespace pj = platform::joystick;
using Kind = pw::headless::Event::Kind;

// Checks how device state, messages and the passing of time turn into what the shell reports and
// what it tells the window service. Except for the test of file versions, each test builds the
// main window with Make, feeds it through headless devices or queued events, and pumps or advances
// the virtual clock before looking at the result. Device count and ini options are set before
// Make, because Make attaches the input devices. Stick and CursorFile build raw joystick states
// and raw setting files, so the expected values stay independent of the code under test.
pj::State Stick(int32_t x, int32_t y, uint32_t buttons = 0, int32_t z = 32768, int32_t rz = 32768) {
    pj::State s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.rz = rz;
    // Bit b of the mask becomes button b, with 0x80 as the pressed value, so 0b100 presses only
    // the third button.
    for (int b = 0; b < 32; ++b) s.buttons[b] = (buttons >> b) & 1 ? 0x80 : 0;
    return s;
}

// MouseCursorSetting.sav as a runner of that version wrote it: the magic, the version, the values.
std::vector<uint8_t> CursorFile(uint32_t version, std::initializer_list<int32_t> values) {
    fileimage::CFileImageMaker out;
    // The length of 4 takes in the string's terminating zero. A file with three values is
    // therefore 4 + 4 + 3 * 4 = 20 bytes.
    out.WriteBytes("TMC", 4);
    out.WriteInt32(static_cast<int32_t>(version));
    for (int32_t v : values) out.WriteInt32(v);
    return out.TakeData();
}

// ---- Joystick ----------------------------------------------------------------------------------------------

TEST_F(InputWindowTest, JoystickStatesAndAxesFollowTheStick) {
    pj::headless::SetDeviceCount(1);
    host.ini.useJoypad = true;
    Make();
    suvo::CJoystick* joystick = window->Joystick();
    ASSERT_EQ(joystick->GetDeviceCount(), 1);
    // Raw axes run from 0 to 65535 with 32768 as the centre, and the expected axis value is (raw -
    // 32768) / 32768: 21844 gives -10924 / 32768 = -0.3334. The direction limits are strict: left
    // is below 21845 and right is above 43690, so the neighbouring values on both sides are
    // listed.
    const struct {
        const char* what;
        pj::State state;
        std::vector<int> on;  // states that must be set; 1..4 and 5..7 not listed must be clear
        float x;
    } cases[] = {
        {"21844 is left", Stick(21844, 32768), {1}, -0.3334f},
        {"21845 is not left", Stick(21845, 32768), {}, -0.3334f},
        {"fully left", Stick(0, 32768), {1}, -1.0f},
        {"centred", Stick(32768, 32768), {}, 0.0f},
        {"43690 is not right", Stick(43690, 32768), {}, 0.3333f},
        {"43691 is right", Stick(43691, 32768), {2}, 0.3334f},
        {"fully right", Stick(65535, 32768), {2}, 0.99997f},
        {"up", Stick(32768, 0), {3}, 0.0f},
        {"down", Stick(32768, 65535), {4}, 0.0f},
        {"the first button is index 5", Stick(32768, 32768, 0b1), {5}, 0.0f},
        {"the third button is index 7", Stick(32768, 32768, 0b100), {7}, 0.0f},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pj::headless::SetState(0, c.state));
        EXPECT_TRUE(joystick->Update());
        // Index 0 is in no case's list, so it is also expected to stay clear in each of them.
        for (int i = 0; i <= 7; ++i) {
            const bool want = std::find(c.on.begin(), c.on.end(), i) != c.on.end();
            EXPECT_EQ(joystick->IsButtonDown(0, i), want) << c.what << " state " << i;
        }
        // Neighbouring raw values differ by only about 0.00003, less than this tolerance, so the
        // exact limits are proved by the direction states and not by the axis.
        EXPECT_NEAR(joystick->GetAxis(0, 0), c.x, 1e-4) << c.what;
    }
    // Button 32 is the last state; outside devices and buttons answer false, 0.0.
    ASSERT_TRUE(pj::headless::SetState(0, Stick(32768, 32768, 1u << 31, 0, 65535)));
    joystick->Update();
    // Buttons start at index 5, after the four directions, so bit 31 is index 5 + 31 = 36 and 37
    // is already out of range.
    EXPECT_TRUE(joystick->IsButtonDown(0, 36));
    EXPECT_FALSE(joystick->IsButtonDown(0, 37));
    EXPECT_FALSE(joystick->IsButtonDown(0, -1));
    EXPECT_FALSE(joystick->IsButtonDown(1, 36));
    // Axes by index: 0 X, 1 Y, 2 Z, 5 Rz; 3 and 4 (and the rest) 0.0.
    EXPECT_NEAR(joystick->GetAxis(0, 2), -1.0f, 1e-4);
    // The state set above has z at 0 and rz at 65535, the two ends of the range, so a mix-up of
    // the two axes would change the sign.
    EXPECT_NEAR(joystick->GetAxis(0, 5), 0.99997f, 1e-4);
    for (int axis : {3, 4, 6, -1}) EXPECT_EQ(joystick->GetAxis(0, axis), 0.0f) << axis;
    EXPECT_EQ(joystick->GetAxis(1, 0), 0.0f);
}

TEST_F(InputWindowTest, StickInputHoldsTheScreensaverOffAndUnpluggedDevicesReadZero) {
    pj::headless::SetDeviceCount(1);
    host.ini.useJoypad = true;
    Make();
    auto* screensaver = Service<IDisableScreensaver>(iid::IDisableScreensaver);
    suvo::CJoystick* joystick = window->Joystick();
    // Resting inside the dead zone is no input.
    pj::headless::SetState(0, Stick(32768 + 6000, 32768));
    joystick->Update();
    // An offset of 6000 is about 0.18 of the half range, which must not count as the player being
    // active.
    EXPECT_FALSE(screensaver->IsActive());
    // Only rz leaves the centre here, which shows that axes other than X and Y count as input too.
    pj::headless::SetState(0, Stick(32768, 32768, 0, 32768, 0));
    joystick->Update();
    EXPECT_TRUE(screensaver->IsActive());
    // A device that went away reads as all zero.
    pj::headless::SetState(0, Stick(0, 0, 1));
    joystick->Update();
    EXPECT_TRUE(joystick->IsButtonDown(0, 5));
    // The device disappears after it was attached, while the stick was at the upper left with its
    // first button down, so values left over from the last read would show.
    pj::headless::SetDeviceCount(0);
    joystick->Update();
    EXPECT_FALSE(joystick->IsButtonDown(0, 5));
    // A raw x of 0 would mean fully left, with state 1 set and the axis at -1.0. The zero
    // therefore has to apply to the answers, not to the raw position.
    EXPECT_FALSE(joystick->IsButtonDown(0, 1));
    EXPECT_EQ(joystick->GetAxis(0, 0), 0.0f);
}

TEST_F(InputWindowTest, WithoutUseJoypadThereAreNoDevices) {
    pj::headless::SetDeviceCount(2);
    host.ini.useJoypad = false;
    Make();
    EXPECT_EQ(window->Joystick()->GetDeviceCount(), 0);
    // Update still succeeds when there is nothing to read, so a caller need not treat a disabled
    // joypad as an error.
    EXPECT_TRUE(window->Joystick()->Update());
    // Two devices are present, so a count of zero reads shows that the option keeps them from
    // being polled at all.
    EXPECT_EQ(pj::headless::ReadCount(), 0);
}

TEST_F(InputWindowTest, TheWindowTakesTheDevicesWhileActive) {
    pj::headless::SetDeviceCount(1);
    host.ini.useJoypad = true;
    Make();
    suvo::CJoystick* joystick = window->Joystick();
    pj::headless::SetState(0, Stick(0, 32768));
    joystick->Update();
    EXPECT_TRUE(joystick->IsButtonDown(0, 1));
    // Reading takes the device again, whatever the activation says (background mode).
    Push(pw::headless::PlainEvent(Kind::Deactivate));
    Pump();
    joystick->Update();
    EXPECT_TRUE(joystick->IsButtonDown(0, 1));
    // The window let go of it at WM_DESTROY.
    pw::DestroyWindow(H());
    // The window object outlives its handle: it can still be asked here, and the fixture releases
    // it later. Its joystick is gone, so the pointer fetched earlier is not used past this point.
    EXPECT_EQ(window->Joystick(), nullptr);
}

// ---- The mouse cursor --------------------------------------------------------------------------------------

TEST_F(InputWindowTest, IdleHidingHidesAtTheFirstCheckAfterThreeSecondsAndAMoveShows) {
    Make();
    MoveTo(400, 300);
    auto* config = Service<IMouseCursorConfig>(iid::IMouseCursorConfig);
    ASSERT_TRUE(config->Set(0, 1));
    // The clock has not been advanced since the move above, so the idle time is measured from that
    // move.
    const uint32_t start = platform::GetMilliseconds();
    uint32_t hiddenAt = 0;
    // Zero stands for not hidden yet and also ends the search. If the cursor never hides within
    // the 4000 ms, hiddenAt stays 0 and the lower bound below fails.
    for (uint32_t t = 0; t < 4000 && !hiddenAt; t += 10) {
        Advance(10);
        if (pw::headless::CursorShowCount() < 0) hiddenAt = platform::GetMilliseconds() - start;
    }
    EXPECT_GE(hiddenAt, suvo::CMouseCursor::kIdleDelayMs);
    // Idleness is noticed by a periodic check, so hiding may come up to one timer period late,
    // plus the 10 ms step of this loop.
    EXPECT_LT(hiddenAt, suvo::CMouseCursor::kIdleDelayMs + mainwindow::CMainWindow::kTimerMs + 10);
    EXPECT_FALSE(window->MouseCursor()->IsShown());
    MoveTo(401, 300);
    // As with ShowCursor, the cursor is visible while the count is 0 or more. Exactly 0 means that
    // hides and shows were balanced.
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    // Switched off, the rule no longer hides.
    ASSERT_TRUE(config->Set(0, 0));
    Advance(5000, 100);
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
}

TEST_F(InputWindowTest, KeysHideOnceAndAMoveShowsAgain) {
    Make();
    MoveTo(400, 300);
    auto* config = Service<IMouseCursorConfig>(iid::IMouseCursorConfig);
    ASSERT_TRUE(config->Set(1, 1));
    Advance(1000, 100);
    Press('A');
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
    Advance(500, 100);
    Press('B');
    // A second key must not lower the count to -2, or the single show caused by the next move
    // would leave the cursor hidden.
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
    MoveTo(420, 300);
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    // Within a second of the last hide, keys leave it shown.
    Press('C');
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    // Outside the client area keys do not hide it.
    Advance(1000, 100);
    // The second that just passed ends the pause after the last hide, so the position is the only
    // thing left that can keep the key from hiding the cursor.
    pw::headless::PlaceCursor(5000, 5000);
    Press('D');
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
}

TEST_F(InputWindowTest, TheGamesHideSurvivesMovesAndLeavingTheClientAreaShows) {
    Make();
    MoveTo(400, 300);
    auto* hide = Service<IHideMouseCursorByGame>(iid::IHideMouseCursorByGame);
    hide->Set(true);
    EXPECT_TRUE(hide->Get());
    // The request acts at once: nothing is pumped between Set and this check.
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
    MoveTo(500, 320);
    Advance(400, 100);
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
    pw::headless::PlaceCursor(5000, 5000);
    // No move message is pushed after the cursor is placed outside, so time has to pass for the
    // window to notice it.
    Advance(200, 100);
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    // Back inside, the request still holds.
    MoveTo(500, 320);
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
    hide->Set(false);
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    EXPECT_FALSE(hide->Get());
}

TEST_F(InputWindowTest, AnOpenMenuShowsTheCursor) {
    Make();
    MoveTo(400, 300);
    Service<IHideMouseCursorByGame>(iid::IHideMouseCursorByGame)->Set(true);
    // F10 opens the menu while the game's hide is in force, so the cursor has to come back
    // although the request still stands.
    Press(VK_F10);
    ASSERT_EQ(pw::GetMenuOwner(), H());
    Advance(200, 100);
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(pw::GetMenuOwner(), 0u);
    Advance(200, 100);
    // The menu only suspended the request. The cursor hides again without another call to Set.
    EXPECT_EQ(pw::headless::CursorShowCount(), -1);
}

TEST_F(InputWindowTest, OptionsAnswerAsBoolsAndUnknownIdsAreRefused) {
    Make();
    auto* config = Service<IMouseCursorConfig>(iid::IMouseCursorConfig);
    for (int32_t id : {0, 1, 2}) {
        // Starting from -1 makes sure that the 1 below was written by Get, and 7 shows that a
        // nonzero value is stored as a bool rather than as given.
        int32_t v = -1;
        ASSERT_TRUE(config->Set(id, 7));
        ASSERT_TRUE(config->Get(id, &v));
        EXPECT_EQ(v, 1) << id;
    }
    int32_t v = 0;
    EXPECT_FALSE(config->Set(3, 1));
    EXPECT_FALSE(config->Get(3, &v));
    // The id is valid here, so the refusal comes from the null output pointer alone.
    EXPECT_FALSE(config->Get(0, nullptr));
}

// ---- MouseCursorSetting.sav --------------------------------------------------------------------------------

TEST_F(InputWindowTest, TheSettingFileRoundTripsAndTheWindowKeepsItAcrossRuns) {
    suvo::SMouseCursorOptions options;
    options.hideWhenIdle = true;
    options.hideOnScriptInput = true;
    const std::vector<uint8_t> file = suvo::SerializeMouseCursorSetting(options);
    // The values stand in the order idle, input, script. Leaving the middle option off shows that
    // it is not confused with its neighbours.
    EXPECT_EQ(file, CursorFile(2, {1, 0, 1}));
    ASSERT_EQ(file.size(), 20u);
    suvo::SMouseCursorOptions back;
    ASSERT_TRUE(suvo::ParseMouseCursorSetting(file, back));
    EXPECT_TRUE(back.hideWhenIdle);
    EXPECT_FALSE(back.hideOnInput);
    EXPECT_TRUE(back.hideOnScriptInput);

    // The window saves the options when the game ends and the next run reads them.
    Make();
    Service<IMouseCursorConfig>(iid::IMouseCursorConfig)->Set(1, 1);
    window->SetSetting(4, 0);
    Push(pw::headless::PlainEvent(Kind::Close));
    // Saving happens while the close is handled, so the message has to be pumped before the file
    // is read.
    Pump();
    std::vector<uint8_t> saved;
    ASSERT_TRUE(savedata::ReadSaveFile(suvo::CMouseCursor::kFileName, saved));
    EXPECT_EQ(saved, CursorFile(2, {0, 1, 0}));
    EXPECT_EQ(pw::headless::CursorShowCount(), 0);

    // The first window is released before Make overwrites the pointer, and a new engine is
    // created, so that the second window starts like a new run and finds the option in the file.
    window->Release();
    window = nullptr;
    suvo::CreateInputEngine();
    Make();
    int32_t v = 0;
    ASSERT_TRUE(Service<IMouseCursorConfig>(iid::IMouseCursorConfig)->Get(1, &v));
    EXPECT_EQ(v, 1);
}

TEST_F(InputWindowTest, OlderVersionsReadWhatTheyHaveAndBadFilesAreRefused) {
    // Each version adds one value: version 0 has one, version 1 two, version 2 three. Options that
    // an older file lacks read as off. A later version is refused even though it holds enough
    // values, and so is a file with fewer values than its version needs.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        bool idle, input, script;
    } cases[] = {
        {"version 0", CursorFile(0, {1}), true, true, false, false},
        {"version 1", CursorFile(1, {1, 1}), true, true, true, false},
        {"version 2", CursorFile(2, {0, 0, 1}), true, false, false, true},
        {"version 3", CursorFile(3, {1, 1, 1, 1}), false, false, false, false},
        {"version 1 cut short", CursorFile(1, {1}), false, false, false, false},
        {"no magic", {'T', 'M', 'X', 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, false, false, false},
        {"empty", {}, false, false, false, false},
    };
    const std::string readFailure =
        common::Cp932("E:セーブファイル【 MouseCursorSetting.sav 】\nの読み込みに失敗しました");
    // Each refused file is kept by the next write, beside those kept before.
    int kept = 0;
    // The order of steps matters: Load announces the name under which a refused file will be kept,
    // and the WriteSaveFile of the next round is the write that keeps it. The three refused files
    // with content are thus announced as .bak, .bak2 and .bak3, and the empty one leaves the
    // number at 3.
    for (const auto& c : cases) {
        suvo::SMouseCursorOptions o;
        EXPECT_EQ(suvo::ParseMouseCursorSetting(c.bytes, o), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(o.hideWhenIdle, c.idle) << c.what;
            EXPECT_EQ(o.hideOnInput, c.input) << c.what;
            EXPECT_EQ(o.hideOnScriptInput, c.script) << c.what;
        }
        ASSERT_TRUE(savedata::WriteSaveFile(suvo::CMouseCursor::kFileName, c.bytes));
        // Cleared after the write, so that only what Load reports is compared.
        Seen::notices.clear();
        // A fresh object for each case starts from the default options, so nothing read in an
        // earlier round can pass for a value of this file.
        suvo::CMouseCursor cursor(savedata::CreateSaveData());
        EXPECT_EQ(cursor.Load(), c.ok) << c.what;
        // A refused file is told once, with where it is kept; an empty one holds nothing to keep.
        if (!c.ok && !c.bytes.empty()) ++kept;
        const std::string copy = "MouseCursorSetting.sav.bak" + (kept > 1 ? std::to_string(kept) : std::string());
        const std::string told = c.bytes.empty() ? readFailure
                                                 : readFailure + common::Cp932("\nこのファイルは次の保存の前に【 ") +
                                                       copy + common::Cp932(" 】として残します");
        EXPECT_EQ(Seen::notices, c.ok ? std::vector<std::string>{} : std::vector<std::string>{told}) << c.what;
        EXPECT_EQ(cursor.Options().hideWhenIdle, c.ok && c.idle) << c.what << ": a refused file changes nothing";
    }
    // No file keeps the options and says nothing.
    savedata::DeleteSaveFile(suvo::CMouseCursor::kFileName);
    Seen::notices.clear();
    suvo::CMouseCursor cursor(savedata::CreateSaveData());
    // A missing file counts as success, unlike an empty one, which is refused with a notice.
    EXPECT_TRUE(cursor.Load());
    EXPECT_TRUE(Seen::notices.empty());
}

// ---- IME text ----------------------------------------------------------------------------------------------

TEST_F(InputWindowTest, TypedTextIsCollectedWhileEnabledWithoutControlCharacters) {
    Make();
    auto* text = Service<IInputString>(iid::IInputString);
    Push(pw::headless::TextEvent("before"));
    // The text has to be delivered before Begin. Left in the queue, it would arrive while
    // collecting is on.
    Pump();
    text->Begin();
    Push(pw::headless::TextEvent("山田a"));
    Pump();
    // The text is held in cp932, here five bytes: two for each kanji and one for the letter.
    EXPECT_EQ(std::string(text->GetText()), common::Cp932("山田a"));
    // Each byte arrives alone; below 32 and 127 are dropped, 0x80 and up kept.
    text->Clear();
    // SendMessage delivers each byte directly, so no pump is needed. Of the seven, 0x1F, 0x7F and
    // the carriage return 0x0D are dropped.
    for (uintptr_t b : {0x1Fu, 0x20u, 0x7Eu, 0x7Fu, 0x80u, 0xFFu, 0x0Du}) pw::SendMessage(H(), WM_CHAR, b, 1);
    EXPECT_EQ(std::string(text->GetText()), std::string("\x20\x7E\x80\xFF"));
    text->End();
    Push(pw::headless::TextEvent("after"));
    Pump();
    // End stops the collecting but keeps the text, so a caller can still fetch it afterwards.
    EXPECT_EQ(std::string(text->GetText()), std::string("\x20\x7E\x80\xFF"));
    // Begin starts afresh.
    text->Begin();
    EXPECT_EQ(std::string(text->GetText()), "");
}

TEST_F(InputWindowTest, CompositionMessagesSetTheComposingFlag) {
    Make();
    auto* text = Service<IInputString>(iid::IInputString);
    text->Begin();
    Push(pw::headless::CompositionEvent("やま"));
    Pump();
    EXPECT_TRUE(text->IsComposing());
    EXPECT_EQ(pw::headless::GetImeState(H()).composition, common::Cp932("やま"));
    Push(pw::headless::TextEvent("山"));
    Pump();
    EXPECT_FALSE(text->IsComposing());
    // Only the committed text is collected. The reading that was being composed never enters it.
    EXPECT_EQ(std::string(text->GetText()), common::Cp932("山"));
    // A dropped composition ends it too, and closing the IME drops what is being composed.
    Push(pw::headless::CompositionEvent("か"));
    Pump();
    EXPECT_TRUE(text->IsComposing());
    text->CloseIME();
    // The flag follows the composition messages, so the cancel has to be pumped through before it
    // is checked.
    Pump();
    EXPECT_FALSE(text->IsComposing());
    EXPECT_FALSE(text->IsIMEOpen());
    EXPECT_EQ(pw::headless::GetImeState(H()).cancels, 1);
    text->OpenIME();
    EXPECT_TRUE(text->IsIMEOpen());
    EXPECT_FALSE(text->HasCandidates());
}

TEST_F(InputWindowTest, FontAndPlaceFollowTheViewScaleAndOffset) {
    Make();
    mainwindow::CInputString& text = window->InputString();
    text.SetViewTransform(0, 0, 0.5f, 0.5f);
    text.SetFont(24, "IPAGothic", 400);
    pw::headless::ImeState ime = pw::headless::GetImeState(H());
    // The height is the size times the vertical scale, 24 * 0.5 = 12. As in a Windows LOGFONT, the
    // negative sign makes it the character height.
    EXPECT_EQ(ime.font.height, -12);
    EXPECT_EQ(ime.font.weight, 400);
    EXPECT_EQ(ime.font.charSet, 128);
    EXPECT_EQ(ime.font.face, "IPAGothic");
    // The same font again does not reach the IME; a new transform applies font and place again.
    text.SetFont(24, "IPAGothic", 400);
    text.SetCompositionPos(100, 50);
    // One font set so far: the transform given before any font sent none, and the repeated SetFont
    // was skipped.
    EXPECT_EQ(pw::headless::GetImeState(H()).fontSets, 1);
    EXPECT_EQ(pw::headless::GetImeState(H()).point.x, 50);
    EXPECT_EQ(pw::headless::GetImeState(H()).point.y, 25);
    // Font and place are recomputed from the unscaled values, not from the last result: 24 * 1.5 =
    // 36, 100 * 1.5 + 10 = 160 and 50 * 1.5 + 20 = 95.
    text.SetViewTransform(10, 20, 1.5f, 1.5f);
    ime = pw::headless::GetImeState(H());
    EXPECT_EQ(ime.fontSets, 2);
    EXPECT_EQ(ime.font.height, -36);
    EXPECT_EQ(ime.point.x, 160);
    EXPECT_EQ(ime.point.y, 95);
    // After a dialog both reach the IME again, unchanged.
    text.Reapply();
    EXPECT_EQ(pw::headless::GetImeState(H()).fontSets, 3);
    // The three places come from SetCompositionPos, the second transform and Reapply. The calls
    // made before a position was given sent none.
    EXPECT_EQ(pw::headless::GetImeState(H()).pointSets, 3);
}

TEST_F(InputWindowTest, AChangeOfTheViewsPlaceMovesTheCompositionPoint) {
    Make();
    mainwindow::CInputString& text = window->InputString();
    text.SetCompositionPos(100, 100);
    Advance(200, 100);  // the window's timer gives the IME the view's place
    // Asks the view anew at each call, so the same lambda gives the right point both before and
    // after the switch to full screen.
    const auto expected = [&] {
        common::CPoint p;
        window->View().ViewToClient({100, 100}, p);
        return p;
    };
    EXPECT_EQ(pw::headless::GetImeState(H()).point.x, expected().x);
    EXPECT_EQ(pw::headless::GetImeState(H()).point.y, expected().y);
    ASSERT_TRUE(window->EnterFullScreen());
    // The timer has to run again, since it is what passes the view's new place on to the IME.
    Advance(200, 100);
    const common::CPoint moved = expected();
    // Makes sure that full screen really shifts or scales the point. Otherwise the checks below
    // would also pass with the position handed on unconverted.
    EXPECT_NE(moved.x, 100);
    EXPECT_EQ(pw::headless::GetImeState(H()).point.x, moved.x);
    EXPECT_EQ(pw::headless::GetImeState(H()).point.y, moved.y);
}

}  // namespace
