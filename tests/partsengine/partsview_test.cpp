// The parts view: sprite operations that make the state's sprite of their kind, the shown state
// with its freeze, hit tests through clip and alpha-clip parts, the relay of the part
// controller's events, the forwards of each sprite kind, and the draw of the shown state.
#include "partsengine/gui/partsview.h"

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/movieplayer.h"
#include "partsengine/sprites/numeral.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

class PartsViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        // The two pictures differ in size, so a width or height tells which one a state shows.
        AddCG("plain", partstest::Picture(40, 30));
        AddCG("other", partstest::Picture(8, 6));
        // Named anim0 to anim2 to match the pattern "anim%d" that the loop CG tests pass in.
        for (int n = 0; n < 3; ++n) AddCG("anim" + std::to_string(n), partstest::Picture(10, 10, 9));
        StartCGManager();
        m_part = Part(1);
        m_view = m_part->GetPartsView();
    }
    void TearDown() override {
        // The reference to the part is given up before the base fixture is torn down. m_view is a
        // plain pointer obtained from that part and must not be used after this.
        m_part.reset();
        GUIFixture::TearDown();
    }
    // Snapshot of the sprite kinds of states 0 to 3, compared before and after an operation that
    // must change nothing.
    std::vector<int32_t> Kinds() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 4; ++i) out.push_back(m_view->GetStateType(i));
        return out;
    }
    // The cast is unchecked, so the state must already hold a loop CG sprite when this is called.
    CLoopCGSprite* Loop(int32_t state) {
        return static_cast<CLoopCGSprite*>(m_view->GetLLParts()->GetStateSprite(state).Get());
    }

    std::shared_ptr<CGUIComponent> m_part;
    CGUIPartsView* m_view = nullptr;
};

TEST_F(PartsViewTest, AnOperationOfAnotherKindReplacesTheStatesSprite) {
    ASSERT_TRUE(m_view->SetCG("plain", 0, 1));
    EXPECT_EQ(m_view->GetCGName(1), "plain");
    EXPECT_TRUE(m_view->SetText("abc", 1));
    EXPECT_EQ(m_view->GetStateType(1), kKindText);
    EXPECT_EQ(m_view->GetText(1), "abc");
    // Getters replace the sprite too: asking a text state for its CG name turns it into an empty
    // CG state, and the text "abc" is lost with the old sprite. That is why GetText below returns
    // an empty string. Check the kind with GetStateType before reading if the content must
    // survive.
    EXPECT_EQ(m_view->GetCGName(1), "");
    EXPECT_EQ(m_view->GetStateType(1), kKindCG);
    EXPECT_EQ(m_view->GetText(1), "");
    // A kind whose code is not registered: refused, the sprite kept.
    RegisterSpriteKind(kKindText, nullptr);
    ASSERT_TRUE(m_view->SetCG("plain", 0, 2));
    // With no code for the text kind, the getter answers its default and leaves the CG sprite of
    // state 2 in place.
    EXPECT_EQ(m_view->GetText(2), "");
    EXPECT_EQ(m_view->GetCGName(2), "plain");
    EXPECT_TRUE(Traced(common::Cp932("】が組み込まれていません")));
}

TEST_F(PartsViewTest, StatesOutsideZeroToThreeAreRefused) {
    ASSERT_TRUE(m_view->SetCG("plain", 0, 1));
    const std::vector<int32_t> before = Kinds();
    EXPECT_FALSE(m_view->SetCG("plain", 0, 7));
    EXPECT_EQ(m_view->GetCGName(7), "");
    // The answer for a refused state differs by operation: SetCG reports false, while SetText
    // reports true and still stores nothing. Getters give neutral values: an empty string, 0, kind
    // -1, and true for the end of a movie.
    EXPECT_TRUE(m_view->SetText("x", -1));
    EXPECT_EQ(m_view->GetText(-1), "");
    EXPECT_EQ(m_view->GetNumeralValue(4), 0);
    EXPECT_TRUE(m_view->IsMovieEnd(9));
    EXPECT_EQ(m_view->GetStateType(7), -1);
    EXPECT_EQ(m_view->GetWidth(7), 0);
    m_view->SetState(7);
    // An invalid state number is ignored, and state 1, the one shown from the start, remains.
    EXPECT_EQ(m_view->GetState(), 1);
    EXPECT_FALSE(m_view->HitTest(1, 1, 7));
    EXPECT_EQ(Kinds(), before);
    EXPECT_EQ(m_part->GetSpriteType(7), -1);
    // The part's own entry point for choosing a kind is held to the same range of states.
    m_part->SetViewType(kKindHGauge, 7);
    EXPECT_EQ(Kinds(), before);
}

TEST_F(PartsViewTest, ShownStateFreezeAndRestart) {
    ASSERT_TRUE(m_view->SetLoopCG("anim%d", 0, 3, 100, 1));
    ASSERT_TRUE(m_view->SetLoopCG("anim%d", 0, 3, 100, 2));
    CDrawState state;
    m_view->Update(150, &state, 0, 0);  // the first advance after a load is skipped
    m_view->Update(150, &state, 0, 0);
    // Only the second update counts: 150 ms at 100 ms a picture moves on one picture and leaves 50
    // ms over.
    ASSERT_EQ(Loop(1)->GetElapsedRemainder(), 50);
    // State 2 is not shown, yet its loop has advanced by the same amount.
    ASSERT_EQ(Loop(2)->GetElapsedRemainder(), 50);
    // The shown state again: no restart.
    m_view->SetState(1);
    EXPECT_EQ(Loop(1)->GetElapsedRemainder(), 50);
    // Another state: it starts again.
    m_view->SetState(2);
    EXPECT_EQ(m_view->GetState(), 2);
    // The restart clears the 50 ms that had been left over from the updates above.
    EXPECT_EQ(Loop(2)->GetElapsedRemainder(), 0);
    // Frozen: nothing changes, and the update shows the state without falling back.
    m_part->GetModel().stateFreeze = true;
    m_view->SetState(3);
    // The request for state 3 is dropped while frozen, not kept for later; after the freeze ends,
    // state 3 has to be asked for again.
    EXPECT_EQ(m_view->GetState(), 2);
    m_view->Update(10, &state, 0, 0);
    EXPECT_FALSE(m_view->GetLLParts()->IsStateFallback());
    m_part->GetModel().stateFreeze = false;
    m_view->Update(10, &state, 0, 0);
    m_view->SetState(3);  // nothing to show in 3: falls back to 2
    // The fallback is already visible right after SetState, with no update in between.
    EXPECT_EQ(m_view->GetState(), 2);
}

TEST_F(PartsViewTest, AChildWithoutClicksShowsItsPartsViewParentsState) {
    // Part 2 is the parent and part 1, the one behind m_view, is the child.
    ASSERT_TRUE(Part(2)->GetRelation().AddChild(1));
    ASSERT_TRUE(Part(2)->GetPartsView()->SetCG("plain", 0, 2));
    // Parent and child both have a CG in state 2, so the child has something to show there.
    ASSERT_TRUE(m_view->SetCG("plain", 0, 2));
    Part(2)->GetView()->SetState(2);
    CDrawState state;
    // The child was never given state 2 itself; it takes the state over from its parent during
    // Update.
    m_view->Update(0, &state, 0, 0);
    EXPECT_EQ(m_view->GetState(), 2);
    // With its own clicks it keeps its state.
    Part(2)->GetView()->SetState(1);
    // The parent has gone back to state 1. With clicks allowed the child no longer follows, so it
    // stays at 2 instead of changing to 1.
    m_part->GetModel().clickAllowed = true;
    m_view->Update(0, &state, 0, 0);
    EXPECT_EQ(m_view->GetState(), 2);
}

TEST_F(PartsViewTest, HitTestThroughClipAndAlphaClipParts) {
    // A rectangle of 20 by 20 from the origin: (10, 10) lies inside it and (25, 10) beyond its
    // right edge.
    ASSERT_TRUE(m_view->SetRectangleDetection(20, 20, 1));
    EXPECT_TRUE(m_view->HitTest(10, 10, 1));
    EXPECT_FALSE(m_view->HitTest(25, 10, 1));
    CDrawState& state = m_part->GetDrawState();
    // The clip covers 0 to 4 on both axes. Its right edge is exclusive, so x = 4 hits and x = 5
    // misses, though both lie within the rectangle.
    state.IntersectClip(0, 0, 5, 5);
    EXPECT_FALSE(m_view->HitTest(10, 10, 1));
    EXPECT_TRUE(m_view->HitTest(4, 4, 1));
    EXPECT_FALSE(m_view->HitTest(5, 4, 1));
    // Without the reset the small clip would go on rejecting (10, 10), and the alpha-clip checks
    // below would prove nothing.
    state.ResetClip();
    // An alpha-clip part must be hit as well, by its pixels; its own setting is kept.
    const auto clipper = Part(2);
    ASSERT_TRUE(clipper->GetPartsView()->SetRectangleDetection(8, 8, 1));
    state.alphaClipSource = clipper;
    // (10, 10) is inside the part's 20 by 20 but outside the clipper's 8 by 8; (6, 6) is inside
    // both.
    EXPECT_FALSE(m_view->HitTest(10, 10, 1));
    EXPECT_TRUE(m_view->HitTest(6, 6, 1));
    // The clipper is tested by pixels whatever its own flag says, and the flag still reads false
    // afterwards.
    EXPECT_FALSE(clipper->GetModel().pixelTest);
    // A part that clips itself is not asked twice.
    m_part->GetDrawState().alphaClipSource = m_part;
    EXPECT_TRUE(m_view->HitTest(10, 10, 1));
    m_part->GetDrawState().alphaClipSource.reset();
}

TEST_F(PartsViewTest, ControllerEventsReachThePartButFocusChangesDoNot) {
    guitest::CRecorder seen;
    m_part->AddObserver(&seen);
    CEventSubject& controller = m_view->GetPartsController()->GetSubject();
    const SMouseEnterEventArgs enter(1, 2);
    const SFocusEventArgs focus;
    const SKeyDownEventArgs key(13);
    const SLostFocusEventArgs lost;
    const SMouseLeaveEventArgs leave(3, 4);
    // Five events go in, with the two focus changes placed between the others, so the check below
    // covers both the filter and the order of what passes.
    for (const IEventArgs* args : std::initializer_list<const IEventArgs*>{&enter, &focus, &key, &lost, &leave})
        controller.Notify(args);
    EXPECT_EQ(seen.types, (std::vector<int32_t>{kEventMouseEnter, kEventKeyDown, kEventMouseLeave}));
    // The fixture's message recorder sees the same three events in the same order as the part's
    // observer.
    EXPECT_EQ(m_messages.types, seen.types);
    // SetFocus raises its event on the controller only, and only on a change.
    guitest::CRecorder onController;
    controller.AddObserver(&onController);
    m_view->SetFocus(true);
    // The focus is already set, so this second call raises nothing; the controller's observer gets
    // one focus event, not two.
    m_view->SetFocus(true);
    EXPECT_TRUE(m_view->HasFocus());
    m_view->SetFocus(false);
    EXPECT_EQ(onController.types, (std::vector<int32_t>{kEventFocus, kEventLostFocus}));
    // Still the three events from before: the focus changes made through SetFocus did not reach
    // the part either.
    EXPECT_EQ(seen.types.size(), 3u);
    // Both recorders are locals of the test, so they are taken off their subjects before they go
    // out of scope.
    controller.RemoveObserver(&onController);
    m_part->RemoveObserver(&seen);
    // Cursor and input targets come from the controller.
    m_view->GetPartsController()->SetInside(true);
    EXPECT_TRUE(m_view->IsOnCursor());
    // Reset drops the inside flag, and IsOnCursor, which reads the controller, follows at once.
    m_view->GetPartsController()->Reset();
    EXPECT_FALSE(m_view->IsOnCursor());
    InputTargetList front, back;
    m_view->CollectInputTargets(front, back, true);
    EXPECT_TRUE(front.empty());
    ASSERT_EQ(back.size(), 1u);
    // The target leads back to the view it came from, so whoever handles the input can find the
    // owner.
    EXPECT_EQ(back[0]->GetOwnerView(), m_view);
}

TEST_F(PartsViewTest, NumeralAndRectangleForwards) {
    // A negative digit count is accepted and stored as 0 rather than refused.
    EXPECT_TRUE(m_view->SetNumeralDigitCount(-1, 1));
    EXPECT_EQ(m_view->GetNumeralDigitCount(1), 0);
    EXPECT_TRUE(m_view->SetNumeralDigitCount(4, 1));
    EXPECT_EQ(m_view->GetNumeralDigitCount(1), 4);
    m_view->SetNumeralDisplayType(2, 1);
    EXPECT_EQ(m_view->GetNumeralDisplayType(1), 2);
    // Display types 3 and -1 are out of range and are ignored without a result; the earlier 2
    // stays.
    m_view->SetNumeralDisplayType(3, 1);
    m_view->SetNumeralDisplayType(-1, 1);
    EXPECT_EQ(m_view->GetNumeralDisplayType(1), 2);
    EXPECT_TRUE(m_view->SetNumeralValue(-1234, 1));
    m_view->SetNumeralZeroPadding(false, 1);
    EXPECT_EQ(m_view->GetNumeralValue(1), -1234);
    EXPECT_FALSE(m_view->GetNumeralZeroPadding(1));

    EXPECT_TRUE(m_view->SetRectangleDetection(30, 12, 2));
    float corners[8];
    m_view->GetRectangleDetectionCorners(corners, 2);
    // Corners are x, y pairs in the order top left, top right, bottom left, bottom right. They go
    // row by row, not around the outline.
    EXPECT_EQ(std::vector<float>(corners, corners + 8), (std::vector<float>{0, 0, 30, 0, 0, 12, 30, 12}));
    const float free[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Free corners need not form a rectangle; the eight numbers come back as they were given.
    m_view->SetRectangleDetectionCorners(free, 2);
    m_view->GetRectangleDetectionCorners(corners, 2);
    EXPECT_EQ(std::vector<float>(corners, corners + 8), std::vector<float>(free, free + 8));
    // A negative left edge is kept for the detection area, whereas SetCGArea in the next test
    // turns one into an empty area.
    EXPECT_TRUE(m_view->SetRectangleDetectionArea(-1, 2, 3, 4, 2));
    EXPECT_TRUE(m_view->GetRectangleDetectionArea(2) == common::CRect(-1, 2, 3, 4));
}

TEST_F(PartsViewTest, CGLoopGaugeTextAndConstructionForwards) {
    EXPECT_FALSE(m_view->SetCG("missing", 0, 1));
    ASSERT_TRUE(m_view->SetCG("plain", 1, 1));
    EXPECT_EQ(m_view->GetCGDeform(1), 1);
    EXPECT_TRUE(m_view->SetCGArea(-1, 0, 5, 5, 1));
    // The negative x made the whole area 0, 0, 0, 0, although the call returned true. The return
    // value does not tell whether the area was taken.
    EXPECT_TRUE(m_view->GetCGArea(1) == common::CRect(0, 0, 0, 0));
    EXPECT_TRUE(m_view->SetCGArea(1, 2, 5, 5, 1));
    EXPECT_TRUE(m_view->GetCGArea(1) == common::CRect(1, 2, 5, 5));
    // No state is passed, so the shown state 1 answers. The width is that of the whole picture,
    // 40, and not the 5 of the area just set.
    EXPECT_EQ(m_view->GetStateSurface()->GetWidth(), 40);
    EXPECT_FALSE(m_view->IsStateLoading(1));
    EXPECT_NE(m_view->GetClipSprite(), nullptr);

    ASSERT_TRUE(m_view->SetLoopCG("anim%d", 1, 2, 80, 2));
    EXPECT_EQ(m_view->GetLoopCGName(2), "anim%d");
    EXPECT_EQ(m_view->GetLoopCGStartNumber(2), 1);
    EXPECT_EQ(m_view->GetLoopCGCount(2), 2);
    EXPECT_EQ(m_view->GetLoopCGFrameTime(2), 80);

    // The flag picks the direction: false makes the horizontal gauge kind, true the vertical one.
    ASSERT_TRUE(m_view->SetGaugeCG(false, "other", 3));
    EXPECT_EQ(m_view->GetStateType(3), kKindHGauge);
    EXPECT_TRUE(m_view->SetGaugeReverse(false, true, 3));
    EXPECT_TRUE(m_view->GetGaugeReverse(false, 3));
    // Asking for the vertical gauge's CG replaces the horizontal gauge in state 3, so its CG and
    // reverse flag are gone, as the kind check below shows.
    EXPECT_EQ(m_view->GetGaugeCGName(true, 3), "");
    EXPECT_EQ(m_view->GetStateType(3), kKindVGauge);

    EXPECT_TRUE(m_view->SetText("one\ntwo", 0));
    EXPECT_TRUE(m_view->DeleteTextFirstLine(0));
    EXPECT_EQ(m_view->GetText(0), "two");
    m_view->SetTextCharTime(50, 0);
    EXPECT_EQ(m_view->GetTextCharTime(0), 50);
    EXPECT_TRUE(m_view->SetTextFontSize(20, 0));
    EXPECT_EQ(m_view->GetTextProperty(0).size, 20);
    m_view->SetTextRubyCharSpace(3, 0);
    EXPECT_EQ(m_view->GetTextRubyCharSpace(0), 3);
    EXPECT_TRUE(m_view->SetTextCharSpace(2, 0));
    EXPECT_EQ(m_view->GetTextCharSpace(0), 2);

    EXPECT_TRUE(m_view->SetConstructionSurface(16, 8));
    EXPECT_TRUE(m_view->AddConstructionFill(16, 8, 1, 2, 3));
    EXPECT_TRUE(m_view->AddConstructionDrawRect(1, 1, 4, 4, 9, 9, 9));
    EXPECT_FALSE(m_view->AddConstructionCopyCG("missing", 4, 4, 4, 4));
    // The surface, the fill and the rectangle make three steps. The copy of an unknown CG was
    // refused and left no step behind. The adding calls name no state; their steps are found in
    // state 1, the shown one.
    EXPECT_EQ(m_view->GetConstructionProcessCount(1), 3);
    CConstructionProcess step;
    // Index 7 is past the three steps, yet the call returns true and the step carries the default
    // command. Callers cannot tell the end of the list from the result.
    EXPECT_TRUE(m_view->GetConstructionProcess(7, step, 1));
    EXPECT_EQ(step.command, CConstructionProcess().command);
    EXPECT_TRUE(m_view->BuildConstruction(1));
    // Building turns the recorded steps into a surface, and the state takes its size from the 16
    // by 8 of the first step.
    EXPECT_EQ(m_view->GetWidth(1), 16);
    EXPECT_EQ(m_view->GetStateSurface()->GetHeight(), 8);
}

// A player that reports what it was asked.
struct SMovieLog {
    std::vector<std::string> calls;
};
// Points to a log that is a local of the movie test. Log dereferences it unchecked, so it must be
// set before a player is asked to play, seek or stop.
SMovieLog* g_movies = nullptr;

// Opens whatever it is given and answers with fixed numbers, 1234 for the time and 9000 for the
// length, which differ from the 0 the view reports without a player. Play, seek and stop are
// recorded with their milliseconds.
class CMoviePlayerStandIn final : public IMoviePlayer {
public:
    bool Open(const std::string&, int32_t, int32_t) override { return true; }
    bool Play(int32_t ms) override { return Log("play", ms); }
    bool Seek(int32_t ms) override { return Log("seek", ms); }
    bool Stop(int32_t ms) override { return Log("stop", ms); }
    int32_t GetTime() override { return 1234; }
    bool IsEnd() override { return false; }
    bool CopyFrameTo(ISurface*) override { return false; }
    int32_t GetWidth() override { return 8; }
    int32_t GetHeight() override { return 8; }
    int32_t GetLength() override { return 9000; }

private:
    bool Log(const char* what, int32_t ms) {
        g_movies->calls.push_back(std::string(what) + " " + std::to_string(ms));
        return true;
    }
};

TEST_F(PartsViewTest, MovieForwardsAndTheirDefaults) {
    // No player factory: nothing opens, the defaults answer.
    EXPECT_FALSE(m_view->LoadMovie("op.ovk", 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(m_view->PlayMovie(0, 1));
    EXPECT_FALSE(m_view->SeekMovie(500, 1));
    // Without a player a movie counts as ended, so code that waits for the end does not wait
    // forever.
    EXPECT_TRUE(m_view->IsMovieEnd(1));
    EXPECT_EQ(m_view->GetMovieTime(1), 0);
    EXPECT_EQ(m_view->GetMovieLength(1), 0);
    SMovieLog log;
    g_movies = &log;
    SetMoviePlayerFactory([]() -> std::unique_ptr<IMoviePlayer> { return std::make_unique<CMoviePlayerStandIn>(); });
    ASSERT_TRUE(m_view->LoadMovie("op.ovk", 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(m_view->PlayMovie(100, 1));
    EXPECT_TRUE(m_view->SeekMovie(500, 1));
    EXPECT_FALSE(m_view->IsMovieEnd(1));
    EXPECT_EQ(m_view->GetMovieTime(1), 1234);
    EXPECT_EQ(m_view->GetMovieLength(1), 9000);
    // The milliseconds reach the player unchanged and in call order, and the earlier calls made
    // without a player left nothing in the log.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"play 100", "seek 500"}));
    EXPECT_TRUE(m_view->ReleaseMovie(1));
    // With the player released the default 0 is back in place of 9000.
    EXPECT_EQ(m_view->GetMovieLength(1), 0);
    // The factory goes before the log pointer is cleared, so no new player can be made that would
    // write to a log no longer there.
    SetMoviePlayerFactory(nullptr);
    g_movies = nullptr;
}

TEST_F(PartsViewTest, UpdateThenUpdateSpritesQueueTheShownStateOnly) {
    ASSERT_TRUE(m_view->SetCG("plain", 0, 1));
    ASSERT_TRUE(m_view->SetCG("other", 0, 2));
    ASSERT_TRUE(m_view->SetCG("other", 0, 3));
    // Fetches the engine sprite behind a state's CG. The cast holds because all three states used
    // here were given a CG above.
    const auto engineSprite = [&](int32_t state) {
        return static_cast<CCGSprite*>(m_view->GetLLParts()->GetStateSprite(state).Get())->Bridge().EngineSprite();
    };
    for (int32_t shown : {1, 2}) {
        m_view->SetState(shown);
        // Emptied in every round, so the single entry counted below comes from the state being
        // shown now and not from the round before.
        quabbit::ClearFrameList();
        CDrawState state;
        m_view->Update(16, &state, 0, 0);
        DeferredPartsList deferred;
        // With false the sprites are queued at once and the deferred list stays empty; with true,
        // further down, the part goes into the list and the queue stays empty.
        m_view->UpdateSprites(deferred, false);
        EXPECT_TRUE(deferred.empty());
        // States 1, 2 and 3 all hold a CG, but one sprite is queued: that of the shown state.
        ASSERT_EQ(Queued().size(), 1u) << shown;
        EXPECT_EQ(Queued()[0], engineSprite(shown)) << shown;
    }
    // Deferred: the part is handed back, nothing queued yet.
    quabbit::ClearFrameList();
    DeferredPartsList deferred;
    m_view->UpdateSprites(deferred, true);
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0].Get(), m_view->GetLLParts().Get());
    EXPECT_TRUE(Queued().empty());
    // The part's sounds follow its model.
    m_part->GetModel().soundNames[2] = "hover";
    CDrawState state;
    m_view->Update(0, &state, 0, 0);
    EXPECT_EQ(m_view->GetLLParts()->GetStateSoundName(2), "hover");
    // A sound that cannot be found gives 0 and no error.
    EXPECT_EQ(m_view->PlayOnCursorSound(), 0);  // no such sound anywhere
}

}  // namespace
