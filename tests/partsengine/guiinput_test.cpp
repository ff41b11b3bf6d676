// The GUI's input dispatch over the headless main window: hover, clicks, focus, double clicks,
// see-through parts, drags and drops, swipes, the wheel, keys, the parts' looks and sounds, and
// the input controller's record. Per-frame message lists are compared with golden files.
#include <gtest/gtest.h>

#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/form.h"
#include "tests/partsengine/guiinputfixture.h"

namespace guiinputtest {
namespace {

constexpr const char* kClickScript = R"(
move {x} {y}
wait
button-down left {x} {y}
wait
button-up left {x} {y}
wait
)";

std::string At(std::string script, int32_t x, int32_t y) {
    for (const auto& [key, value] : {std::pair{std::string("{x}"), x}, std::pair{std::string("{y}"), y}})
        for (size_t at; (at = script.find(key)) != std::string::npos;)
            script.replace(at, key.size(), std::to_string(value));
    return script;
}

class GUIInputScaled : public GUIInputTest, public ::testing::WithParamInterface<float> {};

// Arriving over part 10, pressing and releasing: the same messages at window scale 1 and 0.5
// (an event script's points are the picture's pixels, wherever the window shows them).
TEST_P(GUIInputScaled, ClickOnAPartGivesTheGoldenMessages) {
    const float scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(scale));
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    const auto frames = Run(At(kClickScript, 150, 150));
    ExpectGolden("guiinput_click", frames);
    EXPECT_EQ(Input().GetClickedPartsNumber(), 10);
    EXPECT_TRUE(Controller(10).HasFocus());
}

// A resizable form lights the edge the mouse is on, whatever the window scale.
TEST_P(GUIInputScaled, AFormLightsTheEdgeUnderTheMouse) {
    const float scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(scale));
    RegisterWidgetViewKinds();
    const struct SKinds {
        ~SKinds() {
            for (int32_t kind = 0; kind < 16; ++kind) RegisterViewKind(kind, nullptr);
        }
    } kinds;
    auto* form = static_cast<CGUIFormView*>(Engine().GetOrCreateComponent(10)->GetWidgetView(kViewKindForm));
    ASSERT_NE(form, nullptr);
    form->GetModel().SetResizable(true);
    form->SetSize(200, 150);
    Engine().FindComponent(10)->SetPosition(100, 100);
    OpenInput();
    Run(At("move {x} {y}\nwait\nwait\n", 300, 175));
    CGUIComponent* light = form->GetSubPart(CGUIFormView::kVHighlight);
    EXPECT_TRUE(light->GetModel().show);
    EXPECT_EQ(light->GetPositionX(), form->GetSubPart(CGUIFormView::kRightEdge)->GetPositionX());
}

INSTANTIATE_TEST_SUITE_P(Scales, GUIInputScaled, ::testing::Values(1.0f, 0.5f));

// ---- The dispatch table

TEST_F(GUIInputTest, AClickOverNoPartFocusesTheBackground) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    Run(At(kClickScript, 150, 150));
    ASSERT_TRUE(Controller(10).HasFocus());
    const auto frames = Run(At(kClickScript, 500, 500));
    EXPECT_EQ(Input().GetClickedPartsNumber(), 0);
    EXPECT_TRUE(Input().GetBackgroundTarget()->HasFocus());
    EXPECT_FALSE(Controller(10).HasFocus());
    // The background's own click is a message; the auxiliary part is never the clicked part.
    EXPECT_EQ(Count(frames[2], {From(0), "MouseClick(500, 500, 1)"}), 1);
    EXPECT_EQ(Count(frames[2], {From(Auxiliary()), "MouseClick(500, 500, 1)"}), 1);
}

class GUIInputDoubleClick : public GUIInputTest {
protected:
    // Frames: down, up, then the second click's down and up with the gap split between them.
    std::string Clicks(int32_t x, int32_t y, int32_t gap, bool third) {
        std::string all;
        const auto step = [&](const char* verb, int32_t ms) {
            Push(pw::headless::MouseEvent(std::string(verb) == "down" ? Kind::ButtonDown : Kind::ButtonUp, x, y, 0));
            Push(pw::headless::PlainEvent(Kind::WaitIdle));
            all += Frame(ms);
        };
        step("down", 16);
        step("up", 16);
        step("down", gap / 2);
        step("up", gap - gap / 2);
        if (third) {
            step("down", 16);
            step("up", 16);
        }
        return all;
    }
};

TEST_F(GUIInputDoubleClick, FiveHundredMillisecondsApartAtMost) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    Run("move 300 300\nwait\n");
    EXPECT_EQ(Count(Clicks(300, 300, 500, false), {From(0), "MouseDoubleClick(300, 300, 1)"}), 1);
    Frame(600);
    EXPECT_EQ(Count(Clicks(300, 300, 501, false), {From(0), "MouseDoubleClick"}), 0);
    Frame(600);
    EXPECT_EQ(Count(Clicks(300, 300, 100, true), {From(0), "MouseDoubleClick"}), 1);
}

// A part's double click carries view coordinates like its clicks.
TEST_F(GUIInputDoubleClick, OnAPartInViewCoordinates) {
    ASSERT_NO_FATAL_FAILURE(Start(0.5f));
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    Run("move 60 70\nwait\n");
    const std::string text = Clicks(60, 70, 100, false);
    EXPECT_EQ(Count(text, {From(10), "MouseDoubleClick(120, 140, 1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "MouseClick(120, 140, 1)"}), 2);
}

// Part 20 lies over part 10: a part that takes no clicks passes clicks and hover below only when
// the cursor passes through it.
class GUIInputPassThrough : public GUIInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GUIInputPassThrough, ClicksAndHoverReachThePartBelowOnlyThroughAPassingPart) {
    const bool pass = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    RectPart(20, 100, 100, 100, 100, false, 5)->GetModel().onCursorTransparent = pass;
    OpenInput();
    const std::string text = Joined(Run(At(kClickScript, 150, 150)));
    EXPECT_EQ(Count(text, {From(10), "MouseClick"}), pass ? 1 : 0);
    EXPECT_EQ(Count(text, {From(10), "MouseEnter"}), pass ? 1 : 0);
    EXPECT_EQ(Count(text, {From(20), "MouseClick"}), 0);
    EXPECT_EQ(Count(text, {From(20), "MouseEnter"}), 1);
    // A covering part that stops them takes the focus and the keys: without clicks, only KeyUp.
    EXPECT_EQ(Count(text, {From(20), "KeyUp(1)"}), pass ? 0 : 1);
    EXPECT_EQ(Input().GetClickedPartsNumber(), pass ? 10 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pass, GUIInputPassThrough, ::testing::Bool());

TEST_F(GUIInputTest, APartWithInputDisabledIsNeverACandidate) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->SetInputEnabled(false);
    OpenInput();
    const std::string text = Joined(Run(At(kClickScript, 150, 150)));
    EXPECT_EQ(Count(text, {From(10)}), 0);
    EXPECT_EQ(Count(text, {From(Auxiliary()), "MouseClick(150, 150, 1)"}), 1);
}

// Losing the window: every held key and button comes up (KeyUp), a left drag ends cancelled
// with reason 1 (its button came up where the cursor could not be seen).
TEST_F(GUIInputTest, DeactivateReleasesKeysAndCancelsTheDrag) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().drag = true;
    OpenInput();
    Run("move 150 150\nwait\nbutton-down left 150 150\nwait\nmove 170 170\nwait\nkey-down A\nwait\n");
    EXPECT_TRUE(Controller(10).IsDragBegun(1));
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 120.0f);
    const std::string text = Joined(Run("deactivate\nwait\nwait\n"));
    EXPECT_EQ(Count(text, {From(0), "KeyUp(1)"}), 1);
    EXPECT_EQ(Count(text, {From(0), "KeyUp(65)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "KeyUp(65)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "KeyUp(1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "Draging(150, 150, 150, 150, 1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "DragEnd(1, 1)"}), 1);
    EXPECT_FALSE(Controller(10).IsDragBegun(1));
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 100.0f);
    EXPECT_EQ(Count(text, {From(0), "MouseClick"}), 0);
}

// ---- Drags

class GUIInputDragWidth : public GUIInputTest, public ::testing::WithParamInterface<std::pair<const char*, int32_t>> {};

// |dx| + |dy| must reach the swipe start width; 0 and negative widths read as 10.
TEST_P(GUIInputDragWidth, TheDragBeginsAtTheStartWidth) {
    const auto [ex, width] = GetParam();
    if (*ex) {
        ASSERT_NO_FATAL_FAILURE(EX(ex));
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    EXPECT_EQ(Input().GetSwipeStartWidth(), width);
    const int32_t a = (width - 1) / 2, b = width - 1 - a;
    std::string script = "move 150 150\nwait\nbutton-down left 150 150\nwait\n";
    script += "move " + std::to_string(150 + a) + " " + std::to_string(150 - b) + "\nwait\n";
    EXPECT_EQ(Count(Joined(Run(script)), {"DragBegin"}), 0);
    const std::string text =
        Joined(Run("move " + std::to_string(150 + a) + " " + std::to_string(151 + b) + "\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "DragBegin(1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "Draging("}), 1);
}

INSTANTIATE_TEST_SUITE_P(Widths, GUIInputDragWidth,
                         ::testing::Values(std::pair{"", 10}, std::pair{"Ｅ＿スワイプ開始幅 = 0", 10},
                                           std::pair{"Ｅ＿スワイプ開始幅 = -5", 10},
                                           std::pair{"Ｅ＿スワイプ開始幅 = 4", 4}));

// At window scale 0.5 the cursor's 20 pixels are 40 in the part's own coordinates: the dragged
// part stays under the cursor.
TEST_F(GUIInputTest, ADraggedPartFollowsTheCursorAtAnyWindowScale) {
    ASSERT_NO_FATAL_FAILURE(Start(0.5f));
    RectPart(10, 100, 100, 100, 100, true)->GetModel().drag = true;
    OpenInput();
    const std::string text = Joined(Run("move 150 150\nwait\nbutton-down left 150 150\nwait\nmove 190 160\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "Draging(150, 150, 190, 160, 1)"}), 1);
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 140.0f);
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionY(), 110.0f);
}

// A right press during a left drag: a final Draging back at the press point, DragEnd (1, true),
// the part back where it started, then nothing until every button is up.
TEST_F(GUIInputTest, ARightPressCancelsTheLeftDrag) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().drag = true;
    OpenInput();
    Run("move 150 150\nwait\nbutton-down left 150 150\nwait\nmove 180 150\nwait\n");
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 130.0f);
    const auto frames =
        Run("button-down right 180 150\nwait\nmove 190 150\nwait\nbutton-up right 190 150\nwait\n"
            "move 200 150\nwait\nbutton-up left 200 150\nwait\nmove 150 150\nwait\n");
    ExpectGolden("guiinput_cancel", frames);
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 100.0f);
    EXPECT_FALSE(Input().IsWaitingForRelease());
}

// A drop target under a dragged part keeps its hover look; leaving gives DropLeave before
// MouseLeave; a release over it gives Dropped, then the dragged part's Dragged.
TEST_F(GUIInputTest, DragAndDrop) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(30, 300, 100, 100, 100, true);
    RectPart(10, 100, 100, 50, 50, true, 5)->GetModel().drag = true;
    OpenInput();
    auto frames = Run("move 120 120\nwait\nbutton-down left 120 120\nwait\nmove 320 120\nwait\nmove 330 120\nwait\n");
    EXPECT_EQ(Look(30), kStateOnCursor);
    EXPECT_TRUE(Controller(30).IsDropEntered());
    for (const auto& f : Run("move 120 120\nwait\nmove 330 130\nwait\nbutton-up left 330 130\nwait\n"))
        frames.push_back(f);
    ExpectGolden("guiinput_drop", frames);
    EXPECT_FALSE(Controller(30).IsDropEntered());
    EXPECT_EQ(Engine().FindComponent(10)->GetPositionX(), 310.0f);
}

// ---- The wheel

TEST_F(GUIInputTest, TheWheelGoesToTheTopmostPartThatTakesIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(40, 100, 100, 100, 100, true)->GetModel().wheelEnabled = true;
    RectPart(50, 100, 100, 100, 100, true, 5);
    RectPart(60, 400, 100, 100, 100, true);
    OpenInput();
    std::string text = Joined(Run("move 150 150\nwait\nwheel 120\nwait\n"));
    EXPECT_EQ(Count(text, {From(40), "MouseWheel(1, 0)"}), 1);
    EXPECT_EQ(Count(text, {From(50), "MouseWheel"}), 0);
    EXPECT_EQ(Count(text, {From(0), "MouseWheel(1, 0)"}), 1);
    suvo::GetInputEngine()->Wheel()->Reset();
    // Nothing under the cursor takes it: the focused part does.
    text = Joined(Run(At(kClickScript, 450, 150) + "wheel -120\nwait\n"));
    EXPECT_EQ(Count(text, {From(60), "MouseWheel(0, 1)"}), 1);
    EXPECT_EQ(Count(text, {From(40), "MouseWheel"}), 0);
    EXPECT_EQ(Count(text, {From(0), "MouseWheel(0, 1)"}), 1);
}

// ---- Keys

TEST_F(GUIInputTest, AHeldKeyRepeatsAfterFiveHundredThenEveryEightyMilliseconds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OpenInput();
    Push(pw::headless::KeyEvent(true, 'A'));
    std::vector<std::string> frames;
    frames.push_back(Frame(16));
    for (int i = 0; i < 4; ++i) frames.push_back(Frame(125));  // 500 ms: not more than 500
    frames.push_back(Frame(1));                                // 501
    frames.push_back(Frame(80));                               // 80: not more than 80
    frames.push_back(Frame(1));                                // 81
    Push(pw::headless::KeyEvent(true, 'B'));                   // a new key restarts the timing
    frames.push_back(Frame(16));
    frames.push_back(Frame(400));
    Push(pw::headless::KeyEvent(false, 'A'));
    frames.push_back(Frame(16));
    const std::vector<std::vector<std::string>> expected = {
        {"KeyTrigger(65)", "KeyDown(65)", "KeyPress(65)"},
        {"KeyDown(65)"},
        {"KeyDown(65)"},
        {"KeyDown(65)"},
        {"KeyDown(65)"},
        {"KeyDown(65)", "KeyPress(65)"},
        {"KeyDown(65)"},
        {"KeyDown(65)", "KeyPress(65)"},
        {"KeyTrigger(66)", "KeyDown(65)", "KeyDown(66)", "KeyPress(66)"},
        {"KeyDown(65)", "KeyDown(66)"},
        {"KeyDown(66)", "KeyUp(65)"},
    };
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string want;
        // The background's keys and the focused auxiliary part's.
        for (const auto& m : expected[i]) want += From(0) + m + "\n";
        for (const auto& m : expected[i]) want += From(Auxiliary()) + m + "\n";
        EXPECT_EQ(frames[i], want) << "frame " << i + 1;
    }
}

TEST_F(GUIInputTest, FTenNeverCounts) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OpenInput();
    const std::string text = Joined(Run("key-down 121\nwait\nkey-up 121\nwait\n"));
    EXPECT_EQ(Count(text, {"Key"}), 0);
}

// Right and middle buttons held over a part and off it: KeyPress only while over it.
TEST_F(GUIInputTest, MouseButtonKeyPressesOnlyOverThePart) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    Run("move 150 150\nwait\n");
    std::string text = Joined(Run("button-down right 150 150\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "KeyPress(2)"}), 1);
    Push(pw::headless::MouseEvent(Kind::MouseMove, 400, 400));
    text = Frame(16) + Frame(600);
    EXPECT_EQ(Count(text, {From(10), "KeyDown(2)"}), 2);
    EXPECT_EQ(Count(text, {From(10), "KeyPress(2)"}), 0);
    EXPECT_EQ(Count(text, {From(0), "KeyPress(2)"}), 1);
    text = Joined(Run("button-up right 400 400\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "MouseClick"}), 0);
    EXPECT_EQ(Count(text, {From(10), "KeyUp(2)"}), 1);
}

// ---- The parts' state machine

TEST_F(GUIInputTest, AReleaseOnAPartWithoutClicksGivesOnlyKeyUp) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto part = RectPart(10, 100, 100, 100, 100, false);
    part->GetModel().soundNames[3] = "click";
    OpenInput();
    auto frames = Run("move 150 150\nwait\nbutton-down left 150 150\nwait\n");
    // A part that takes no clicks shows its parent's look.
    EXPECT_EQ(Look(10), kStateNormal);
    EXPECT_FALSE(Controller(10).IsPressed());
    frames = Run("button-up left 150 150\nwait\n");
    EXPECT_EQ(Count(frames[0], {From(10)}), 2);
    EXPECT_EQ(Count(frames[0], {From(10), "MouseOnCursor"}), 1);
    EXPECT_EQ(Count(frames[0], {From(10), "KeyUp(1)"}), 1);
    EXPECT_EQ(Look(10), kStateNormal);
    EXPECT_EQ(Input().GetClickedPartsNumber(), 0);
}

TEST_F(GUIInputTest, AReleaseOutsideTheFocusedPartResetsItsLook) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true);
    OpenInput();
    Run("move 150 150\nwait\nbutton-down left 150 150\nwait\n");
    EXPECT_EQ(Look(10), kStateKeyDown);
    const std::string text = Joined(Run("move 400 150\nwait\nbutton-up left 400 150\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "MouseClick"}), 0);
    EXPECT_EQ(Count(text, {From(10), "KeyUp(1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "MouseLeave(400, 150)"}), 1);
    EXPECT_EQ(Look(10), kStateNormal);
    EXPECT_EQ(Input().GetClickedPartsNumber(), 0);
}

// ---- The record

TEST_F(GUIInputTest, TheRecordRoundTripsAndACutOneLeavesTheControllerReset) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OpenInput();
    Run("move 123 45\nwait\n");
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Input().Save(out));
    const std::vector<uint8_t> bytes = out.GetData();
    ASSERT_EQ(bytes.size(), 10u);
    CGUIInputController copy(nullptr);
    fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.Load(in));
    EXPECT_TRUE(copy.IsActive());
    EXPECT_TRUE(copy.HadPosition());
    EXPECT_EQ(copy.GetLastX(), 123);
    EXPECT_EQ(copy.GetLastY(), 45);
    fileimage::CFileImageAnalyser cut(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(Input().Load(cut));
    EXPECT_FALSE(Input().IsActive());
    EXPECT_FALSE(Input().HadPosition());
    EXPECT_EQ(Input().GetLastX(), 0);
}

// ---- Swipes

// Pressed, moved past the start width and released in one frame: one sample, so the inertia
// starts without speed, reports the release point once and the swipe ends.
TEST_F(GUIInputTest, ASwipeReleasedWithOneSampleEndsAfterOneInertiaStep) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().swipe = 1;
    OpenInput();
    const auto frames =
        Run("move 150 150\nwait\nbutton-down left 150 150\nwait\n"
            "move 165 150\nbutton-up left 165 150\nwait\nwait\nwait\n");
    ExpectGolden("guiinput_swipe_release", frames);
    const std::string text = Joined(frames);
    EXPECT_EQ(Count(text, {From(10), "SwipeBegin()"}), 1);
    EXPECT_EQ(Count(text, {From(10), "Swiping(150, 150, 165, 150, 1)"}), 1);
    EXPECT_EQ(Count(text, {From(10), "SwipeEnd()"}), 1);
    EXPECT_EQ(Count(text, {"DragBegin"}), 0);
    EXPECT_FALSE(Controller(10).IsSwipeActive());
}

// The library's EndLayerSwipe while a swipe runs: the part's swipe ends at once (one SwipeEnd),
// the slot goes back to the background, so the rest of the gesture swipes nothing; with no swipe
// running the call does nothing.
TEST_F(GUIInputTest, EndLayerSwipeEndsTheRunningSwipe) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().swipe = 1;
    OpenInput();
    const auto endSwipe = [] {
        vormelvm::CHLLValue result;
        std::vector<vormelvm::CHLLArg> none;
        EXPECT_EQ(DispatchPartsEngine(&result, kEndLayerSwipe, none), &result);
    };
    endSwipe();
    const std::string before = Joined(Run("move 150 150\nwait\nbutton-down left 150 150\nwait\nmove 170 150\nwait\n"));
    ASSERT_EQ(Count(before, {From(10), "SwipeBegin()"}), 1);
    ASSERT_TRUE(Controller(10).IsSwipeActive());
    Messages().Clear();
    endSwipe();
    EXPECT_FALSE(Controller(10).IsSwipeActive());
    std::string after = Messages().ToText(false);
    Messages().Clear();
    after += Joined(Run("move 190 150\nwait\nbutton-up left 190 150\nwait\nwait\nwait\n"));
    EXPECT_EQ(Count(after, {From(10), "SwipeEnd()"}), 1);
    EXPECT_EQ(Count(after, {From(10), "Swiping("}), 0);
    EXPECT_EQ(Count(after, {From(10), "SwipeBegin()"}), 0);
}

struct SSwipeCase {
    int32_t mode, dx, dy;
    bool swipes;
};

class GUIInputSwipeMode : public GUIInputTest, public ::testing::WithParamInterface<SSwipeCase> {};

TEST_P(GUIInputSwipeMode, OnlyTheModesDirectionsSwipe) {
    const SSwipeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().swipe = static_cast<uint8_t>(c.mode);
    OpenInput();
    const std::string to = std::to_string(150 + c.dx) + " " + std::to_string(150 + c.dy);
    const std::string text = Joined(Run("move 150 150\nwait\nbutton-down left 150 150\nwait\nmove " + to +
                                        "\nwait\nbutton-up left " + to + "\nwait\nwait\n"));
    EXPECT_EQ(Count(text, {From(10), "SwipeBegin()"}), c.swipes ? 1 : 0);
    EXPECT_EQ(Count(text, {From(10), "SwipeEnd()"}), c.swipes ? 1 : 0);
    // Without a swipe the same move drags.
    EXPECT_EQ(Count(text, {From(10), "DragBegin(1)"}), c.swipes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, GUIInputSwipeMode,
                         ::testing::Values(SSwipeCase{0, 20, 0, false}, SSwipeCase{4, 20, 0, false},
                                           SSwipeCase{4, 0, 20, false}, SSwipeCase{1, 20, 0, true},
                                           SSwipeCase{1, 0, -20, true}, SSwipeCase{2, 20, 0, false},
                                           SSwipeCase{2, 5, 20, true}, SSwipeCase{3, 20, 5, true},
                                           SSwipeCase{3, 5, 20, false}));

// The part's own swipe: the speed of the fastest sample pair, the inertia decaying by 0.997 per
// millisecond until the truncated travel stops changing.
class CSwipeRecorder final : public IEventObserver {
public:
    void Notify(IEventSender*, const IEventArgs* args) override {
        if (args->GetType() != kEventSwiping) return;
        const auto& swiping = static_cast<const SSwipingEventArgs&>(*args);
        xs.push_back(swiping.x);
        inertia.push_back(swiping.inertia);
    }
    std::vector<int32_t> xs;
    std::vector<bool> inertia;
};

TEST_F(GUIInputTest, InertiaRunsUntilTheTruncatedTravelStopsChanging) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().swipe = 1;
    CPartsController& c = Controller(10);
    CSwipeRecorder recorder;
    c.GetSubject().AddObserver(&recorder);
    ASSERT_TRUE(c.Swipe(16, 0, 0, 0, 0, true, false));
    ASSERT_TRUE(c.Swipe(16, 0, 0, 16, 0, true, true));
    ASSERT_TRUE(c.Swipe(0, 0, 0, 40, 0, true, true));  // no time: the pair is skipped
    ASSERT_TRUE(c.Swipe(16, 0, 0, 64, 0, false, true));
    EXPECT_EQ(c.GetVelocityX(), 1.5f);
    EXPECT_EQ(c.GetVelocityY(), 0.0f);
    EXPECT_TRUE(c.IsInertiaRunning());
    int32_t steps = 0;
    while (c.Swipe(16, 0, 0, 64, 0, false, false)) ASSERT_LT(++steps, 1000);
    c.EndSwipe();
    c.GetSubject().RemoveObserver(&recorder);
    ASSERT_GE(recorder.xs.size(), 4u);
    // The last step repeats the one before it; the travel nears 1.5 × 333.331 and never passes it.
    const size_t n = recorder.xs.size();
    EXPECT_EQ(recorder.xs[n - 1], recorder.xs[n - 2]);
    EXPECT_TRUE(recorder.inertia[n - 1]);
    EXPECT_GT(recorder.xs[n - 1] - 64, 480);
    EXPECT_LE(recorder.xs[n - 1] - 64, 499);
    for (size_t i = 4; i < n; ++i) EXPECT_GE(recorder.xs[i], recorder.xs[i - 1]);
    EXPECT_FALSE(c.IsSwipeActive());
}

TEST_F(GUIInputTest, SamplesOfOneInstantGiveNoSpeed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RectPart(10, 100, 100, 100, 100, true)->GetModel().swipe = 1;
    CPartsController& c = Controller(10);
    ASSERT_TRUE(c.Swipe(0, 0, 0, 0, 0, true, false));
    ASSERT_TRUE(c.Swipe(0, 0, 0, 50, 0, false, true));
    EXPECT_EQ(c.GetVelocityX(), 0.0f);
    EXPECT_FALSE(c.Swipe(16, 0, 0, 50, 0, false, false));
}

// ---- Sounds

// Entering plays the on-cursor sound, a click the click sound (set 3); a part without clicks
// plays no click sound.
TEST_F(GUIInputTest, EnteringAndClickingPlayThePartsSounds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartSound({"hover", "click"}));
    for (const int32_t number : {10, 20}) {
        const auto part =
            RectPart(number, 100.0f + 300.0f * static_cast<float>(number == 20), 100, 100, 100, number == 10);
        part->GetModel().soundNames[2] = "hover";
        part->GetModel().soundNames[3] = "click";
    }
    OpenInput();
    EXPECT_FALSE(TakePartSound());
    Run("move 150 150\nwait\n");
    EXPECT_TRUE(TakePartSound());
    Run("button-down left 150 150\nwait\n");
    EXPECT_FALSE(TakePartSound());
    Run("button-up left 150 150\nwait\n");
    EXPECT_TRUE(TakePartSound());
    Run("move 450 150\nwait\n");
    EXPECT_TRUE(TakePartSound());
    Run("button-down left 450 150\nwait\nbutton-up left 450 150\nwait\n");
    EXPECT_FALSE(TakePartSound());
}

// A click where no part lies lands on the layer's background part, which plays the layer's own
// click sound as a part plays its own.
TEST_F(GUIInputTest, ALayersClickSoundPlaysOnItsBackground) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartSound({"layer"}));
    RectPart(10, 100, 100, 100, 100, true);
    Stack().SetLayerClickSound("layer");
    OpenInput();
    Run(At(kClickScript, 50, 50));
    EXPECT_TRUE(TakePartSound());
    // Over the part, whose own click sound is empty: silent.
    Run(At(kClickScript, 150, 150));
    EXPECT_FALSE(TakePartSound());
}

}  // namespace
}  // namespace guiinputtest
