// The message window view: the drawn default face and its size, the typewriter's time per
// character from the script's rate, the read colour, the key-wait mark's sources, the brightness
// against the draw state's message-window factors, the layout of the text area, a new message
// restarting the text, a restored window, and the sender of the sub-parts' events.
#include "partsengine/widgets/messagewindowview.h"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "adv/msgskip/msgskip.h"
#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// What the stand-in script answers.
struct SScript {
    // One switch for both functions: when it is false, Rate and Colour report failure, and the
    // view has to fall back to its own values.
    bool ok = true;
    float rate = 0.5f;
    int32_t colour[3] = {255, 255, 0};
    // The colour passed in by the last call. It stays at -1 until Colour is called, which lets a
    // test see that the script was not asked.
    int32_t asked[3] = {-1, -1, -1};
};
// Rate and Colour take no context argument, so their answers live in a global that SetUp resets
// for each test.
SScript g_script;

// The rate is written even when the call fails, so a view that ignored the return value would go
// on with 0.5 and be noticed.
bool Rate(float* rate) {
    *rate = g_script.rate;
    return g_script.ok;
}
// The arguments go both ways: they arrive holding the text colour, which is recorded before the
// failure check, and leave holding the replacement. On failure they are not touched.
bool Colour(int32_t* r, int32_t* g, int32_t* b) {
    g_script.asked[0] = *r, g_script.asked[1] = *g, g_script.asked[2] = *b;
    if (!g_script.ok) return false;
    *r = g_script.colour[0], *g = g_script.colour[1], *b = g_script.colour[2];
    return true;
}

class MessageWindowViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        AddCG("window", partstest::Picture(640, 160));
        AddCG("mark", partstest::Picture(16, 16));
        StartCGManager();
        RegisterWidgetViewKinds();
        mainexfile::CreateMainEXFile();
        g_script = SScript{};
    }
    // The script, the EX file and the view kinds are registered globally and would carry over into
    // the next test, so they are taken back before the base fixture is torn down.
    void TearDown() override {
        SetMessageWindowScript({});
        mainexfile::DestroyMainEXFile();
        RegisterViewKind(kViewKindButton, nullptr);
        RegisterViewKind(kViewKindMessageWindow, nullptr);
        GUIFixture::TearDown();
    }
    // Adds an activity text to the main EX list, from which a window takes its brightness colour.
    // The tests call this before they make the window they check. A failing ASSERT here leaves
    // only this helper, not the calling test.
    void Brightness(const char* utf8) {
        const std::string text = common::Cp932(utf8);
        auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_TRUE(reader.IsValid());
        ASSERT_TRUE(mainexfile::GetEXReaderList()->AddBack(reader.Get()));
    }
    // The cast relies on the kind asked for: what is registered under kViewKindMessageWindow has
    // to be this view class.
    CGUIMessageWindowView* Window(int32_t number) {
        return static_cast<CGUIMessageWindowView*>(Part(number)->GetWidgetView(kViewKindMessageWindow));
    }
    // Runs one update. With both factors at 1.0 the draw state neither darkens nor fades the
    // window, so tests about other things can leave them out.
    static void Frame(CGUIMessageWindowView* w, int32_t elapsed = 0, float colour = 1.0f, float alpha = 1.0f) {
        CDrawState state;
        state.messageWindowColourFactor = colour;
        state.messageWindowAlphaFactor = alpha;
        w->Update(elapsed, &state, 0, 0);
    }
    // There is no null check, so the sub-part's view and sprite must already have been built, by a
    // Frame or by LoadImage, before this is called.
    static CTextSprite* Text(CGUIMessageWindowView* w) {
        return w->GetTextPart()->GetPartsViewIfAny()->GetTextSprite(1);
    }
    static int32_t MarkKind(CGUIMessageWindowView* w) {
        return w->GetKeyWaitMarkPart()->GetPartsViewIfAny()->GetLLParts()->GetStateSpriteType(1);
    }
};

// The product is cut toward zero: 23 x 0.5 is 11.5 and gives 11. Negative products and NaN give 0,
// and whatever exceeds the range gives INT32_MAX, as with INT32_MIN x -1, which is one more than
// an int32 can hold. These checks matter because converting an out-of-range float to an integer is
// undefined.
TEST(MessageCharTimeTest, TruncatesAndSaturates) {
    struct SCase {
        int32_t speed;
        float rate;
        int32_t time;
    };
    const SCase cases[] = {
        {23, 0.5f, 11},
        {23, 1.0f, 23},
        {23, 0.0f, 0},
        {23, -1.0f, 0},
        {23, std::numeric_limits<float>::quiet_NaN(), 0},
        {23, std::numeric_limits<float>::infinity(), INT32_MAX},
        {INT32_MAX, 2.0f, INT32_MAX},
        {-5, 1.0f, 0},
        {INT32_MIN, -1.0f, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageCharTime(c.speed, c.rate), c.time) << c.speed << " x " << c.rate;
}

TEST_F(MessageWindowViewTest, FreshWindowDrawsTheGreyFaceAt1024x256) {
    auto* w = Window(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetType(), 10);
    // The size is already right before the first update, so layout code may ask for it without
    // drawing the window.
    EXPECT_EQ(w->GetWidth(1), 1024);
    EXPECT_EQ(w->GetHeight(1), 256);
    Frame(w);
    // The update rebuilds the sub-parts from the model and then clears the flag.
    EXPECT_FALSE(w->GetModel().IsChanged());
    auto* face = w->GetBackgroundPart()->GetPartsViewIfAny()->GetConstructionSprite(1);
    ASSERT_NE(face, nullptr);
    const auto& steps = face->Processes().steps;
    // One step that creates the surface and seven that follow it, starting with the gradient. A
    // change to the drawn default face has to be matched here.
    ASSERT_EQ(steps.size(), 1u + 7u);
    EXPECT_EQ(steps[0].command, kStepCreatePixelOnlySurface);
    EXPECT_EQ(steps[1].command, kStepDrawGradient);
    EXPECT_EQ(steps[1].colour1.r, 210);  // the normal face of base 200
    EXPECT_EQ(face->GetWidth(), 1024);
    EXPECT_EQ(face->GetHeight(), 256);
    // Text tags are on; without any mark source the mark is a "▼" of size 24, edge 1.0, hidden.
    EXPECT_TRUE(Text(w)->IsTagProcessing());
    auto* mark = w->GetKeyWaitMarkPart()->GetPartsViewIfAny();
    EXPECT_EQ(mark->GetText(1), common::Cp932("▼"));
    EXPECT_EQ(mark->GetTextProperty(1).size, 24);
    EXPECT_EQ(mark->GetTextProperty(1).edge, 1.0f);
    EXPECT_FALSE(w->GetKeyWaitMarkPart()->GetModel().show);

    // A CG window reports the CG's size; a CG name that loads nothing leaves the outputs.
    w->GetModel().SetCGName("window");
    // No update runs in between, so the size comes from the CG named in the model, not from the
    // background part as it was last built.
    EXPECT_EQ(w->GetWidth(1), 640);
    w->GetModel().SetCGName("missing");
    // The value -7 marks "not written". GetSize leaves its outputs alone when the CG cannot be
    // loaded, so a caller has to initialise them.
    int32_t width = -7, height = -7;
    w->GetSize(&width, &height, 1);
    EXPECT_EQ(width, -7);
}

TEST_F(MessageWindowViewTest, KeyWaitMarkSources) {
    struct SCase {
        const char* what;
        const char* cg;
        // A loop start or a loop time other than 0 is enough to choose the loop CG, and this comes
        // before the question whether the CG exists: "nothing" with time 100 is still a loop CG.
        // With all three at 0, a known CG is shown as a plain one and an unknown one gives way to
        // the text mark.
        int32_t start, count, time;
        int32_t kind;
    };
    const SCase cases[] = {
        {"loop start alone makes a loop CG", "mark", 3, 0, 0, kKindLoopCG},
        {"loop time alone makes a loop CG", "nothing", 0, 0, 100, kKindLoopCG},
        {"a known CG", "mark", 0, 0, 0, kKindCG},
        {"an unknown CG falls to the text mark", "nothing", 0, 0, 0, kKindText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = Window(20);
        w->GetModel().SetKeyWaitMarkLoopCG(c.cg, c.start, c.count, c.time);
        w->GetModel().SetKeyWaitMarkPos(5, 6, 7);
        w->GetModel().SetKeyWaitMarkShown(true);
        Frame(w);
        EXPECT_EQ(MarkKind(w), c.kind);
        EXPECT_EQ(w->GetKeyWaitMarkPart()->GetModel().z, 7);
        EXPECT_TRUE(w->GetKeyWaitMarkPart()->GetModel().show);
        Part(20)->SetViewType(16, 1);  // a fresh window next time
    }
}

TEST_F(MessageWindowViewTest, CharTimeAndReadColourComeFromTheScript) {
    auto* w = Window(10);
    Frame(w);
    // The default speed 23 times 1.0.
    EXPECT_EQ(Text(w)->GetTimePerCharacter(), 23);  // no script: rate 1.0

    SetMessageWindowScript({&Rate, &Colour});
    // The new colour also marks the model as changed, which makes the next update rebuild the text
    // with the script in place. Further down only the script's answers change, so SetChanged(true)
    // is called by hand there.
    w->GetModel().SetTextSurfaceProperty([] {
        textsurface::CTextSurfaceProperty p;
        p.ConstructFromValues(0, 26, 10, 20, 30, 0, 0, 0, 0, 0);
        return p;
    }());
    Frame(w);
    EXPECT_EQ(Text(w)->GetTimePerCharacter(), 11);
    EXPECT_EQ(Text(w)->GetDecoration().property.colour.r, 10);  // not read: the script is not asked
    EXPECT_EQ(g_script.asked[0], -1);

    ASSERT_TRUE(msgskip::CreateMsgSkip());
    ASSERT_TRUE(msgskip::GetMsgSkip()->Init(10, "mwview_nonexistent_"));
    // The read flag is decided inside SetMessage, so the bit has to be set before the message is
    // given.
    msgskip::GetMsgSkip()->SetRead(5);
    w->SetMessage("abc", 5, "", 0, 0);
    EXPECT_TRUE(w->GetModel().IsRead());
    Frame(w);
    const auto& shown = Text(w)->GetDecoration().property.colour;
    EXPECT_EQ((std::array{shown.r, shown.g, shown.b, shown.a}), (std::array{255, 255, 0, 255}));
    // The script received the window's own text colour as its input, so it could also derive the
    // read colour from it.
    EXPECT_EQ((std::array{g_script.asked[0], g_script.asked[1], g_script.asked[2]}), (std::array{10, 20, 30}));
    // The replacement goes only into the sprite's decoration. The model keeps its own colour,
    // which is what a later unread message or a save needs.
    EXPECT_EQ(w->GetModel().GetTextSurfaceProperty().colour.r, 10);

    // Clamped to 0..255; a failed call keeps the text colour and counts as rate 1.0.
    g_script.colour[0] = 300, g_script.colour[1] = -4;
    w->GetModel().SetChanged(true);
    Frame(w);
    EXPECT_EQ(Text(w)->GetDecoration().property.colour.r, 255);
    EXPECT_EQ(Text(w)->GetDecoration().property.colour.g, 0);
    g_script.ok = false;
    w->GetModel().SetChanged(true);
    Frame(w);
    EXPECT_EQ(Text(w)->GetDecoration().property.colour.r, 10);
    // Rate still wrote 0.5 but reported failure, so the time is 23 x 1.0 again and not 11.
    EXPECT_EQ(Text(w)->GetTimePerCharacter(), 23);
    msgskip::DeleteMsgSkip();
}

TEST_F(MessageWindowViewTest, BrightnessFollowsTheMessageWindowFactors) {
    Brightness("Ｅ＿メッセージウィンドウ\n*\t明るさ乗算色 = [40, 60, 80]\n");
    auto* w = Window(10);
    EXPECT_EQ((std::array{w->GetBrightness()[0], w->GetBrightness()[1], w->GetBrightness()[2]}),
              (std::array{40, 60, 80}));
    struct SCase {
        bool active;
        float colour, alpha;
        // Each channel moves from the brightness colour to the window's own colour by the colour
        // factor, is cut to an integer and held to 0..255. For an active window at 0.5 red is 40 +
        // (255 - 40) x 0.5 = 147.5, giving 147; an inactive one starts from its multiply colour,
        // 40 + (100 - 40) x 0.5 = 70. Alpha is 255 times its factor, so 0.5 gives 127 and 2.0
        // stays at 255.
        std::array<int32_t, 3> mul;
        int32_t a;
    };
    // Inactive colour 100, 20, 255.
    const SCase cases[] = {
        {true, 1.0f, 1.0f, {255, 255, 255}, 255}, {false, 1.0f, 1.0f, {100, 20, 255}, 255},
        {true, 0.0f, 1.0f, {40, 60, 80}, 255},    {false, 0.0f, 0.5f, {40, 60, 80}, 127},
        {true, 0.5f, 0.0f, {147, 157, 167}, 0},   {false, 0.5f, 2.0f, {70, 40, 167}, 255},
        {true, -100.0f, -1.0f, {0, 0, 0}, 0},
    };
    w->GetModel().SetInactiveMulColour(100, 20, 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.colour << " " << c.alpha);
        w->GetModel().SetActive(c.active);
        Frame(w, 0, c.colour, c.alpha);
        const auto& m = w->GetBackgroundPart()->GetModel();
        EXPECT_EQ((std::array{m.mulColor[0], m.mulColor[1], m.mulColor[2]}), c.mul);
        EXPECT_EQ(m.alpha, c.a);
    }
    // An invisible draw state leaves everything as it was.
    CDrawState hidden;
    hidden.visible = false;
    hidden.messageWindowAlphaFactor = 0.0f;
    w->Update(0, &hidden, 0, 0);
    EXPECT_EQ(w->GetBackgroundPart()->GetModel().alpha, 0);
}

// Without the key all channels read 0, and an array that is too short fills only the channels it
// has, so [40] gives 40, 0, 0. The second half uses a new window, made after the text was added.
TEST_F(MessageWindowViewTest, BrightnessWithoutEXOrWithAShortArrayReadsZero) {
    EXPECT_EQ(Window(10)->GetBrightness()[0], 0);
    Brightness("Ｅ＿メッセージウィンドウ\n*\t明るさ乗算色 = [40]\n");
    auto* w = Window(11);
    EXPECT_EQ((std::array{w->GetBrightness()[0], w->GetBrightness()[1], w->GetBrightness()[2]}),
              (std::array{40, 0, 0}));
}

TEST_F(MessageWindowViewTest, TextAreaLayout) {
    auto* w = Window(10);
    // Odd sizes make the halves fractional: 20 + 50.5 gives 70 and 30 + 25.5 gives 55, so rounding
    // up would be noticed.
    w->GetModel().SetTextArea(20, 30, 101, 51);
    w->GetModel().SetKeyWaitMarkPos(900, 200, 0);
    // The point of the area the text position names, floored.
    const std::array<std::array<float, 2>, 9> points = {
        {{20, 30}, {70, 30}, {121, 30}, {20, 55}, {70, 55}, {121, 55}, {20, 81}, {70, 81}, {121, 81}}};
    for (uint8_t position = 1; position <= 9; ++position) {
        SCOPED_TRACE(position);
        w->GetModel().SetTextPosition(position);
        Frame(w);
        EXPECT_EQ(w->GetTextPart()->GetModel().x, points[position - 1][0]);
        EXPECT_EQ(w->GetTextPart()->GetModel().y, points[position - 1][1]);
        // The part's origin mode equals the position, so the text is anchored at the same corner,
        // edge or centre of itself as the point it is placed on.
        EXPECT_EQ(w->GetTextPart()->GetModel().originMode, position);
        // Only the column counts for the lines inside the sprite: positions 1, 4 and 7 give 7, the
        // middle column 8 and the right one 9.
        EXPECT_EQ(Text(w)->GetTextPosition(), 7 + (position - 1) % 3);
    }
    // Another position keeps the text part where it was.
    w->GetModel().SetTextPosition(0);
    Frame(w);
    // 121 is left over from position 9, the last one of the loop.
    EXPECT_EQ(w->GetTextPart()->GetModel().x, 121.0f);
    // The window's own origin mode 5 moves every sub-part by half the window.
    Part(10)->GetModel().originMode = 5;
    w->GetModel().SetTextPosition(1);
    Frame(w);
    // Half of the default 1024 x 256. The text and the mark are shifted by the same amount, so
    // they keep their places within the window.
    EXPECT_EQ(w->GetBackgroundPart()->GetModel().x, -512.0f);
    EXPECT_EQ(w->GetBackgroundPart()->GetModel().y, -128.0f);
    EXPECT_EQ(w->GetTextPart()->GetModel().x, 20.0f - 512.0f);
    EXPECT_EQ(w->GetKeyWaitMarkPart()->GetModel().x, 900.0f - 512.0f);
    EXPECT_EQ(w->GetKeyWaitMarkPart()->GetModel().y, 200.0f - 128.0f);
}

TEST_F(MessageWindowViewTest, NewMessageRestartsTheTypewriterAndTheSameOneDoesNot) {
    auto* w = Window(10);
    w->SetMessage("abcdef", 3, "", 0, 0);
    EXPECT_FALSE(w->IsTextShownCompletely());  // a rebuild is pending
    // The first update builds the sprite with no time passing; the second one then moves the
    // typewriter on by 30.
    Frame(w, 0);
    Frame(w, 30);
    const int32_t elapsed = Text(w)->GetElapsedTime();
    EXPECT_GT(elapsed, 0);
    // The sprite holds the whole text from the rebuild on; the elapsed time decides how much of it
    // is shown.
    EXPECT_EQ(Text(w)->GetText(), "abcdef");

    w->GetModel().SetChanged(false);
    // Same text and same number: the view drops the call, so a script that repeats it does not
    // start the typing over.
    w->SetMessage("abcdef", 3, "", 0, 0);
    EXPECT_FALSE(w->GetModel().IsChanged());
    EXPECT_EQ(Text(w)->GetElapsedTime(), elapsed);

    // Another number makes it a new message although the text is equal. The sprite is emptied and
    // its time set back at once, before the next update puts the text in again.
    w->SetMessage("abcdef", 4, "", 0, 0);
    EXPECT_TRUE(w->GetModel().IsChanged());
    EXPECT_EQ(Text(w)->GetElapsedTime(), 0);
    EXPECT_EQ(Text(w)->GetText(), "");
    // Carries out the pending rebuild itself and then finishes the typing, so no update is needed
    // in between.
    w->ShowAllText();
    EXPECT_FALSE(w->GetModel().IsChanged());
    EXPECT_TRUE(w->IsTextShownCompletely());
    EXPECT_EQ(Text(w)->GetText(), "abcdef");
}

TEST_F(MessageWindowViewTest, RestoredWindowShowsItsWholeTextAndIsNotAnnounced) {
    auto* w = Window(10);
    w->SetMessage("restored text", 2, "", 0, 0);
    w->GetModel().SetKeyWaitMarkShown(true);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(w->SaveImage(out));

    auto* back = Window(11);
    guitest::CRecorder recorder;
    // Attached before the load, so that an announcement made during the load or in the following
    // update would be counted.
    back->GetSubject().AddObserver(&recorder);
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->LoadImage(45, in));
    // The load builds the text itself, without an update, and shows it complete instead of typing
    // it again.
    EXPECT_EQ(Text(back)->GetText(), "restored text");
    EXPECT_TRUE(back->IsTextShownCompletely());
    EXPECT_FALSE(back->GetModel().GetKeyWaitMark().shown);
    Frame(back, 16);
    EXPECT_EQ(recorder.Count(kEventCreated), 0);
    back->GetSubject().RemoveObserver(&recorder);

    // Events from the sub-parts go on with the window as their sender.
    guitest::CRecorder events;
    back->GetSubject().AddObserver(&events);
    SMouseClickEventArgs click(1, 2, 1);
    // Plays the part of a click on the text part. The window passes it on under its own name, so
    // its observers need not know the sub-parts.
    back->NotifyEvent(back->GetTextPart(), &click);
    ASSERT_EQ(events.Count(kEventMouseClick), 1);
    EXPECT_EQ(events.senders[0], static_cast<IEventSender*>(back));
    back->GetSubject().RemoveObserver(&events);

    // A fresh window does announce itself, once.
    auto* fresh = Window(12);
    guitest::CRecorder heard;
    // The announcement comes with the first update, so an observer added after the window was made
    // still hears it. The second update shows that it is not repeated.
    fresh->GetSubject().AddObserver(&heard);
    Frame(fresh);
    Frame(fresh);
    EXPECT_EQ(heard.Count(kEventCreated), 1);
    fresh->GetSubject().RemoveObserver(&heard);
}

}  // namespace
