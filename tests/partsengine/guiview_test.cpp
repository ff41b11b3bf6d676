// The view base: the defaults of simple views and of views built of sub-parts (through a stand-in
// composite of three sub-parts), the once-only Created, and the component set's hover sequence
// for the widget as a whole.
#include "partsengine/widgets/guiview.h"

#include <gtest/gtest.h>

#include "partsengine/gui/partscontroller.h"
#include "partsengine/widgets/componentset.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using guitest::CCompositeStandIn;
using guitest::ProbeLog;

// A view with nothing of its own but what every view must have.
class CBareView final : public common::SuicideRefCounter<CGUIView> {
public:
    // SetUpView takes the same three pointers the view factory is handed, so a view is set up
    // before MakeBare returns it.
    CBareView(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) { SetUpView(c, r, o); }
    int32_t GetStateType(int32_t) override { return 8; }
    int32_t GetType() override { return 8; }
    void Update(int32_t, CDrawState*, int32_t, int32_t) override {}
    // The size depends on the state, so a caller's result shows which state was asked for: 10
    // means state 1, 30 would mean state 3.
    void GetSize(int32_t* w, int32_t* h, int32_t state) override { *w = *h = state * 10; }
    bool SaveImage(fileimage::CFileImageMaker&) override { return true; }
    bool WriteText(const std::string&, std::string&, const IActivityContext*) override { return true; }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser&) override { return true; }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader&, const IActivityContext*) override { return true; }
};

CGUIView* MakeBare(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) { return new CBareView(c, r, o); }

// The hover events of the widget as a whole, with their times.
class CHoverLog : public IEventObserver {
public:
    // The static_cast relies on the event type to identify the argument struct. Unlisted types are
    // logged by number, so an event that should have stayed inside the widget shows up in the log.
    void Notify(IEventSender*, const IEventArgs* args) override {
        switch (args->GetType()) {
        case kEventMouseEnter: lines.push_back("enter"); break;
        case kEventMouseLeave: lines.push_back("leave"); break;
        case kEventMouseOnCursor:
            lines.push_back("on " + std::to_string(static_cast<const SMouseOnCursorEventArgs*>(args)->time));
            break;
        default: lines.push_back("event " + std::to_string(args->GetType()));
        }
    }
    std::vector<std::string> lines;
};

// The log observes the component of part 10, not its sub-parts, so it holds only what the widget
// lets out. Raise works at the other end, on a sub-part's own subject.
class ViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        m_part = Part(10);
        m_view = static_cast<CCompositeStandIn*>(m_part->GetWidgetView(0));
        ASSERT_NE(m_view, nullptr);
        m_part->AddObserver(&m_log);
    }
    // The part must drop its pointer to m_log and be released before the base fixture is torn
    // down.
    void TearDown() override {
        m_part->RemoveObserver(&m_log);
        m_part.reset();
        GUIFixture::TearDown();
    }
    // Sub-part i raises an event through its own view, as its input machinery would.
    void Raise(size_t i, const IEventArgs& args) { m_view->Sub(i)->GetView()->GetSubject().Notify(&args); }
    // The time is the sub-part's own hover time so far, not the step since the last event.
    void OnCursor(size_t i, int32_t time) { Raise(i, SMouseOnCursorEventArgs(0, 0, time)); }
    void Leave(size_t i) { Raise(i, SMouseLeaveEventArgs(0, 0)); }

    std::shared_ptr<CGUIComponent> m_part;
    CCompositeStandIn* m_view = nullptr;
    CHoverLog m_log;
};

TEST_F(ViewTest, SimpleDefaults) {
    // Kind 8 is registered for this test alone; the null registration at the end takes the factory
    // out again.
    RegisterViewKind(8, MakeBare);
    CGUIView* view = Part(11)->GetWidgetView(8);
    ASSERT_NE(view, nullptr);
    // GetSize returns ten times the state, so 10 for state 3 and for state 2 shows that both calls
    // measured state 1.
    EXPECT_EQ(view->GetWidth(3), 10);
    EXPECT_EQ(view->GetHeight(2), 10);
    EXPECT_FALSE(view->HasFocus());
    // The default view ignores a focus request, so HasFocus stays false even after true was set.
    view->SetFocus(true);
    EXPECT_FALSE(view->HasFocus());
    EXPECT_EQ(view->GetState(), 1);
    EXPECT_FALSE(view->HitTest(0, 0, 1));
    EXPECT_FALSE(view->IsOnCursor());
    InputTargetList front, back;
    view->CollectInputTargets(front, back, false);
    EXPECT_TRUE(front.empty());
    EXPECT_EQ(view->GetScrollPosition(), 0);
    EXPECT_FALSE(view->IsChecked());
    EXPECT_EQ(view->GetClipSprite(), nullptr);
    // What it observes goes on to its own observers, with the same sender.
    guitest::CRecorder seen;
    // The notification names part 10 as sender although the view belongs to part 11, so a view
    // that put its own component in as sender would fail here.
    view->GetSubject().AddObserver(&seen);
    const SChangedEventArgs changed;
    view->GetObserver()->Notify(m_part.get(), &changed);
    EXPECT_EQ(seen.types, (std::vector<int32_t>{kEventChanged}));
    EXPECT_EQ(seen.senders[0], static_cast<IEventSender*>(m_part.get()));
    RegisterViewKind(8, nullptr);
}

TEST_F(ViewTest, WidthAndHeightAreThoseOfStateOne) {
    for (int32_t state : {0, 1, 2, 3, 7}) {
        EXPECT_EQ(m_view->GetWidth(state), 30) << state;
        EXPECT_EQ(m_view->GetHeight(state), 20) << state;
    }
}

TEST_F(ViewTest, StateAndCursorFollowTheSubParts) {
    EXPECT_EQ(m_view->GetState(), 1);
    EXPECT_FALSE(m_view->IsOnCursor());
    // UpdateHover is not called in this test: state and cursor follow the sub-parts' events
    // directly, without waiting for the set's hover step.
    OnCursor(2, 5);
    EXPECT_EQ(m_view->GetState(), 2);
    EXPECT_TRUE(m_view->IsOnCursor());
    Leave(2);
    EXPECT_EQ(m_view->GetState(), 1);
    EXPECT_FALSE(m_view->IsOnCursor());
}

TEST_F(ViewTest, HitTestStopsAtTheFirstSubPartHit) {
    for (size_t i = 0; i < 3; ++i) m_view->Probe(i);
    m_view->Probe(1)->hit = true;
    EXPECT_TRUE(m_view->HitTest(4, 5, 1));
    // Sub-part 2 is missing because the search ended at the hit on 1.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"0 hit", "1 hit"}));
    // The log is shared by all probes and keeps growing, so it is emptied before each new pass.
    ProbeLog().clear();
    m_view->Probe(1)->hit = false;
    EXPECT_FALSE(m_view->HitTest(4, 5, 1));
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"0 hit", "1 hit", "2 hit"}));
}

TEST_F(ViewTest, OnlyDrawnSubPartsQueueSpritesButAllAreReached) {
    for (size_t i = 0; i < 3; ++i) m_view->Probe(i);
    auto* extra = m_view->GetComponentSet().CreateComponent();
    // With id 3 the fourth sub-part's log lines follow on from those of the first three.
    static_cast<guitest::CProbeView*>(extra->GetWidgetView(15))->id = 3;
    // Three sub-parts are each kept from drawing through a different model field: show, alpha and
    // shownInEditor. Sub-part 2 is left as the one that queues sprites.
    m_view->Sub(0)->GetModel().show = false;
    m_view->Sub(1)->GetModel().alpha = 0;
    extra->GetModel().shownInEditor = false;
    ProbeLog().clear();
    DeferredPartsList parts;
    m_view->UpdateSprites(parts, true);
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"2 sprites"}));
    ProbeLog().clear();
    m_view->HitTest(0, 0, 1);
    InputTargetList front, back;
    m_view->CollectInputTargets(front, back, true);
    m_view->SuspendTexture();
    // Each call goes through all four sub-parts in order before the next call starts, including
    // the three that are not drawn.
    EXPECT_EQ(ProbeLog(),
              (std::vector<std::string>{"0 hit", "1 hit", "2 hit", "3 hit", "0 targets", "1 targets", "2 targets",
                                        "3 targets", "0 suspend", "1 suspend", "2 suspend", "3 suspend"}));
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(m_view->Sub(i)->GetModel().textureSuspend) << i;
    m_view->ResumeTexture();
    EXPECT_FALSE(m_view->Sub(0)->GetModel().textureSuspend);
    // Sub-parts that are parts views give their part controllers.
    auto* set = &m_view->GetComponentSet();
    // The probe goes first, then a sub-part is made without asking for a widget view, which leaves
    // it a parts view.
    set->RemoveComponent(extra);
    auto* plain = set->CreateComponent();
    m_view->CollectInputTargets(front, back, false);
    // The lists still hold whatever the earlier collection added, so a size of one also shows that
    // the probes contributed no front targets in either pass.
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0], plain->GetPartsViewIfAny()->GetPartsController());
}

TEST_F(ViewTest, CreatedOnceAfterTheFirstUpdateAndNeverWhenRestored) {
    const auto part = Part(12);
    guitest::CRecorder seen;
    part->AddObserver(&seen);
    ASSERT_NE(part->GetWidgetView(0), nullptr);
    // Making the view is not enough to raise Created; the first Update does it, and the second
    // adds nothing.
    EXPECT_EQ(seen.Count(kEventCreated), 0);
    CDrawState state;
    part->GetView()->Update(16, &state, 0, 0);
    EXPECT_EQ(seen.Count(kEventCreated), 1);
    part->GetView()->Update(16, &state, 0, 0);
    EXPECT_EQ(seen.Count(kEventCreated), 1);
    // Read from activity data: never.
    ASSERT_TRUE(part->ReadEX(kPartsDataVersion, 6, Activity("componentButton"), nullptr));
    // The count stays at 1, the event from before the read, so the view that was read in raised
    // none of its own.
    part->GetView()->Update(16, &state, 0, 0);
    EXPECT_EQ(seen.Count(kEventCreated), 1);
    part->RemoveObserver(&seen);
    // Sub-parts' own Created events stay inside the widget.
    Raise(0, SCreatedEventArgs());
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(ViewTest, FocusGoesToThePrimarySubPartAlone) {
    // Focus starts on a sub-part other than the primary one, so the widget's SetFocus has to take
    // it away there as well as give it to sub-part 0.
    m_view->Sub(2)->GetView()->SetFocus(true);
    EXPECT_TRUE(m_view->HasFocus());
    m_view->SetFocus(true);
    EXPECT_TRUE(m_view->Sub(0)->GetView()->HasFocus());
    EXPECT_FALSE(m_view->Sub(1)->GetView()->HasFocus());
    EXPECT_FALSE(m_view->Sub(2)->GetView()->HasFocus());
    EXPECT_EQ(m_view->GetPrimary(), m_view->Sub(0));
    m_view->SetFocus(false);
    EXPECT_FALSE(m_view->HasFocus());
    // Focus events of the sub-parts never reach the widget's component.
    EXPECT_TRUE(m_log.lines.empty());
}

// ---- The component set

TEST_F(ViewTest, MovingBetweenSubPartsKeepsOneHoverSequence) {
    CComponentSet& set = m_view->GetComponentSet();
    set.UpdateHover();
    EXPECT_TRUE(m_log.lines.empty());
    OnCursor(0, 30);
    set.UpdateHover();
    // The leave and the next sub-part's time both arrive before UpdateHover, so the set sees one
    // continuous hover and sends no "leave" in between.
    Leave(0);
    OnCursor(1, 10);
    set.UpdateHover();
    OnCursor(1, 25);
    set.UpdateHover();
    Leave(1);
    set.UpdateHover();
    set.UpdateHover();
    // Sub-part 0 left 30 behind. Sub-part 1's times are added to that base, not to each other: 30
    // + 10 = 40, then 30 + 25 = 55. The second UpdateHover after the leave adds no line.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"enter", "on 30", "on 40", "on 55", "leave"}));
    // -1 marks a widget that is not hovered, as distinct from a hover time of 0.
    EXPECT_EQ(set.GetAccumulatedHoverTime(), -1);
}

TEST_F(ViewTest, LeavingANeverHoveredSubPartChangesNothing) {
    CComponentSet& set = m_view->GetComponentSet();
    Leave(1);
    EXPECT_EQ(set.GetAccumulatedHoverTime(), -1);
    set.UpdateHover();
    EXPECT_TRUE(m_log.lines.empty());
    // Nor does one that reported a time before the widget counted as hovered.
    OnCursor(2, 40);
    // The time came and went between two updates, so UpdateHover finds nothing hovered and sends
    // neither "enter" nor "leave".
    Leave(2);
    set.UpdateHover();
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(ViewTest, TheSetForwardsOtherEventsAndForgetsRemovedSubParts) {
    CComponentSet& set = m_view->GetComponentSet();
    Raise(1, SMouseClickEventArgs(3, 4, 1));
    Raise(1, SFocusEventArgs());
    Raise(1, SMouseEnterEventArgs(0, 0));
    // Only the click gets through. The sub-part's own enter is held back because the set produces
    // the widget's enter itself in UpdateHover.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"event 4"}));
    // Sub-part 1 is under the cursor when it is removed, so the removal must also end the hover.
    OnCursor(1, 5);
    CGUIComponent* sub = m_view->Sub(1);
    // This reference keeps the sub-part alive after the set drops it, so that it can still raise
    // an event below.
    const auto held = sub->shared_from_this();
    set.RemoveComponent(sub);
    EXPECT_EQ(set.GetComponentCount(), 2u);
    EXPECT_FALSE(set.IsHovered());
    held->GetView()->GetSubject().Notify(std::make_unique<SMouseClickEventArgs>(1, 1, 1).get());
    // Still only the first click: the set no longer listens to the removed sub-part, and the
    // cursor time logged nothing because no UpdateHover followed it.
    EXPECT_EQ(m_log.lines.size(), 1u);
    set.RemoveComponent(held.get());  // not one of the set's: nothing
    EXPECT_EQ(set.GetComponentCount(), 2u);
}

}  // namespace
