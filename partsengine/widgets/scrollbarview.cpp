/*
 * Builds a scroll bar out of four sub-parts (background, two buttons and the sliding bar) and
 * turns mouse input on them into a scroll position kept in the model. Input handlers and setters
 * only change the model; Update then carries the result to the screen and to listeners. Each
 * Update applies a size change, rebuilds the sub-parts if the model asks for a layout, and then
 * refreshes linked amounts, visibility and positions. The layout has to come first, because it
 * computes the bar length that visibility, placement and dragging use. A Scroll event is sent only
 * when the position or rate differs from the pair last reported.
 */
#include "partsengine/widgets/scrollbarview.h"

#include <algorithm>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "foundation/common/trace.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputkeys.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/textentry.h"

namespace partsengine {

namespace {

CGUIView* MakeVertical(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIScrollbarView(context, registry, component);
}

CGUIView* MakeHorizontal(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    auto* view = new CGUIScrollbarView(context, registry, component);
    view->SetHorizontal();
    return view;
}

// Indexed by part state: states 1 to 3 find their suffix at the same index, and index 0 is filler.
const char* const kBarSuffixes[] = {"", "／通常", "／オン", "／ダウン"};

// A null part matches no sender. The cast makes both sides pointers to the same base subobject, so
// the addresses can be compared even if that base is not at the start of the component.
bool IsFrom(const IEventSender* sender, const CGUIComponent* part) {
    return part && sender == static_cast<const IEventSender*>(part);
}

}  // namespace

void RegisterScrollbarViewKinds() {
    RegisterViewKind(kViewKindVScrollbar, MakeVertical);
    RegisterViewKind(kViewKindHScrollbar, MakeHorizontal);
}

// Creates the sub-parts and gives the arrow looks their colour; the sub-parts get their images and
// sizes at the first Layout.
CGUIScrollbarView::CGUIScrollbarView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    m_background = set.CreateComponent();
    m_prev = set.CreateComponent();
    m_next = set.CreateComponent();
    m_bar = set.CreateComponent();
    for (auto* looks : {&m_prevLooks, &m_nextLooks})
        for (auto& look : *looks) look.SetColour(200, 200, 200);
    // The buttons' own changes and selections stay inside the bar.
    for (int32_t type : {kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
    // m_vertical is already true here, but the call is still needed: it gives the looks their
    // arrows and the model its button names. MakeHorizontal replaces both afterwards.
    SetVertical();
}

// Changes the axis that the other methods read from m_vertical, together with the arrows and
// button names that depend on it. The four looks of a table stand in the same order as in
// m_prevLooks and m_nextLooks.
void CGUIScrollbarView::SetOrientation(bool vertical) {
    m_vertical = vertical;
    using L = EPlainLook;
    static constexpr L kUp[] = {L::kUpArrowNormal, L::kUpArrowOnCursor, L::kUpArrowDown, L::kUpArrowDisabled};
    static constexpr L kDown[] = {L::kDownArrowNormal, L::kDownArrowOnCursor, L::kDownArrowDown, L::kDownArrowDisabled};
    static constexpr L kLeft[] = {L::kLeftArrowNormal, L::kLeftArrowOnCursor, L::kLeftArrowDown, L::kLeftArrowDisabled};
    static constexpr L kRight[] = {L::kRightArrowNormal, L::kRightArrowOnCursor, L::kRightArrowDown,
                                   L::kRightArrowDisabled};
    const L* prev = vertical ? kUp : kLeft;
    const L* next = vertical ? kDown : kRight;
    for (size_t i = 0; i < 4; ++i) {
        if (m_prevLooks[i].GetLook() != prev[i]) m_prevLooks[i].SetLook(prev[i]);
        if (m_nextLooks[i].GetLook() != next[i]) m_nextLooks[i].SetLook(next[i]);
    }
    m_model.SetPrevButtonName(common::Cp932(vertical ? "上ボタン" : "左ボタン"));
    m_model.SetNextButtonName(common::Cp932(vertical ? "下ボタン" : "右ボタン"));
}

// The state is ignored, so the bar has one size in every state.
void CGUIScrollbarView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_vertical ? m_model.GetWidth() : m_model.GetLength();
    *height = m_vertical ? m_model.GetLength() : m_model.GetWidth();
}

bool CGUIScrollbarView::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    const bool ok = m_model.LoadImage(dataVersion, in);
    // Taking the restored values as already reported leaves SyncSubParts no difference to
    // announce. This is done even when the load fails, since the model may have been partly
    // filled.
    m_reportedPosition = m_model.GetScrollPosition();
    m_reportedRate = m_model.GetScrollRate();
    return ok;
}

bool CGUIScrollbarView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext* context) {
    const bool ok = m_model.ReadEX(reader, context);
    GetSubject().SetCreatedLatch();
    m_reportedPosition = m_model.GetScrollPosition();
    m_reportedRate = m_model.GetScrollRate();
    return ok;
}

// Measures along this bar's own axis, whatever the linked part is. For example, a part 200 wide
// and 900 high gives 900 to a vertical bar and 200 to a horizontal one.
int32_t CGUIScrollbarView::GetLinkedPartLength(int32_t part, int32_t defaultValue) {
    CPartsRegistry* registry = GetRegistry();
    if (part == 0 || !registry) return defaultValue;
    const auto linked = registry->FindComponent(part);
    if (!linked) return defaultValue;
    const auto view = linked->GetView();
    if (!view.IsValid()) return defaultValue;
    const int32_t state = view->GetState();
    return m_vertical ? view->GetHeight(state) : view->GetWidth(state);
}

// The order matters: Layout sets m_barLength before SyncSubParts uses it, and SyncSubParts sets
// positions and visibility before the sub-parts themselves are updated.
void CGUIScrollbarView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0) {
        // The model stores thickness and length, not width and height. A change of +10 in width
        // and +40 in height adds 10 to the thickness and 40 to the length of a vertical bar, and
        // the reverse for a horizontal one.
        const int32_t along = m_vertical ? heightChange : widthChange;
        const int32_t across = m_vertical ? widthChange : heightChange;
        // The sums are made in 64 bits so that they cannot overflow before they are saturated.
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + across),
                        common::SaturateInt32(int64_t{m_model.GetLength()} + along));
    }
    GetComponentSet().UpdateHover();
    if (m_model.IsLayoutNeeded()) Layout();
    SyncSubParts(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

// Returns 0 when there is nothing to scroll, which hides the bar. Otherwise the normal image
// decides the length for all states, a flat being preferred to a CG, and the model's default
// serves when neither exists.
int32_t CGUIScrollbarView::ComputeBarLength() const {
    if (m_model.GetRange() == 0) return 0;
    const std::string normal = common::Cp932(kBarSuffixes[1]);
    if (const std::string flat = m_model.GetBarFlatName(); !flat.empty() && WidgetFlatExists(flat + normal)) {
        int32_t w = 0, h = 0;
        GetFlatPartSize(flat + normal, &w, &h);
        return m_vertical ? h : w;
    }
    if (const std::string cg = m_model.GetBarCGName(); !cg.empty() && WidgetCGExists(cg + normal)) {
        int32_t w = 0, h = 0;
        cgmanager::GetCGManager()->GetCGSize(cg + normal, &w, &h);
        return m_vertical ? h : w;
    }
    return m_model.GetDefaultBarLength();
}

void CGUIScrollbarView::Layout() {
    // Cleared before the rebuild, so that a layout requested while rebuilding is kept for the next
    // Update.
    m_model.SetLayoutNeeded(false);
    // RebuildBar reads this length, so it has to be computed first.
    m_barLength = ComputeBarLength();
    RebuildButton(m_prev, m_model.GetPrevSize(), m_model.GetPrevCGName(), m_model.GetPrevFlatName(), m_prevLooks);
    RebuildButton(m_next, m_model.GetNextSize(), m_model.GetNextCGName(), m_model.GetNextFlatName(), m_nextLooks);
    RebuildBar();
    RebuildBackground();
}

void CGUIScrollbarView::RebuildButton(CGUIComponent* part, int32_t size, const std::string& cg, const std::string& flat,
                                      std::array<CGUIPlainCG, 4>& looks) {
    if (!part) return;
    part->SetViewType(kViewKindButton, 1);
    CGUIView* view = part->GetViewPointer();
    // The view is fetched after the type was set, and its type is checked because the static_cast
    // below depends on it.
    if (!view || view->GetType() != kViewKindButton) return;
    CGUIButtonModel& button = static_cast<CGUIButtonView*>(view)->GetModel();
    // A size of 0 means no button: its old size is left alone and SyncSubParts hides the part.
    if (size != 0) {
        if (m_vertical)
            button.SetSize(m_model.GetWidth(), size);
        else
            button.SetSize(size, m_model.GetWidth());
    }
    button.SetEnabled(m_model.GetRange() > 0);
    button.SetCGName(cg);
    button.SetFlatName(flat);
    // The button receives pointers into this view's own arrays, so those must outlive its use of
    // them. Each array has four looks, which kLookCount must not exceed.
    for (int32_t i = 0; i < kLookCount; ++i) button.SetLookProvider(i, &looks[static_cast<size_t>(i)]);
}

void CGUIScrollbarView::RebuildBar() {
    if (!m_bar) return;
    m_bar->SetViewType(16, 1);
    CGUIPartsView* view = m_bar->GetPartsViewIfAny();
    if (!view) return;
    view->SetClickReported(false);
    // Without a length there is nothing to draw, so the three states keep what they had and the
    // part is hidden.
    if (m_barLength <= 0) {
        m_bar->GetModel().show = false;
        return;
    }
    for (int32_t state = 1; state <= 3; ++state) BuildBarState(*view, state);
}

// Each state looks for its own image, so one bar can mix sources. If only a normal flat 60 high
// exists for a vertical bar, the on-cursor and pressed states fall through to a plain face, drawn
// 60 long to match.
void CGUIScrollbarView::BuildBarState(CGUIPartsView& view, int32_t state) {
    const std::string suffix = common::Cp932(kBarSuffixes[state]);
    if (const std::string flat = m_model.GetBarFlatName(); !flat.empty() && WidgetFlatExists(flat + suffix)) {
        if (CFlatSprite* sprite = view.GetFlatSprite(state)) sprite->Load(flat + suffix);
        return;
    }
    if (const std::string cg = m_model.GetBarCGName(); !cg.empty() && WidgetCGExists(cg + suffix)) {
        view.SetCG(cg + suffix, 0, state);
        return;
    }
    static constexpr EPlainLook kFaces[] = {EPlainLook::kNone, EPlainLook::kNormal, EPlainLook::kOnCursor,
                                            EPlainLook::kDown};
    const int32_t w = m_vertical ? m_model.GetWidth() : m_barLength;
    const int32_t h = m_vertical ? m_barLength : m_model.GetWidth();
    CGUIPlainCG look(kFaces[state], 150, 150, 150);
    // Removes the steps of the previous layout, which would otherwise remain in front of the new
    // ones.
    view.ClearConstructionProcess(state);
    // An empty or too large size adds no steps, and the state is then built from an empty
    // construction.
    if (w > 0 && h > 0 && w <= kPlainLookMaxSize && h <= kPlainLookMaxSize) {
        view.SetConstructionPixelOnlySurface(w, h, state);
        view.AddConstructionProcesses(&look, w, h, state);
    }
    view.BuildConstruction(state);
}

// The background uses state 1 only: a flat if there is one, else a CG, else a plain fill as long
// as the track.
void CGUIScrollbarView::RebuildBackground() {
    if (!m_background) return;
    CGUIPartsView* view = m_background->GetPartsView();
    if (!view) return;
    view->SetClickReported(false);
    const std::string flat = m_model.GetBackgroundFlatName();
    if (WidgetFlatExists(flat)) {
        if (CFlatSprite* sprite = view->GetFlatSprite(1)) sprite->Load(flat);
    } else if (const std::string cg = m_model.GetBackgroundCGName(); WidgetCGExists(cg)) {
        view->SetCG(cg, 0, 1);
    } else {
        const int32_t track = m_model.GetTrack();
        const int32_t w = m_vertical ? m_model.GetWidth() : track;
        const int32_t h = m_vertical ? track : m_model.GetWidth();
        view->ClearConstructionProcess(1);
        if (w > 0 && h > 0 && w <= kPlainLookMaxSize && h <= kPlainLookMaxSize) {
            view->SetConstructionPixelOnlySurface(w, h, 1);
            view->AddConstructionBlendFill(w, h, 200, 200, 200);
        }
        view->BuildConstruction(1);
    }
    // A press on the track moves the bar there, so NotifyEvent needs the background to take
    // clicks.
    m_background->GetModel().clickAllowed = true;
}

// Runs on every Update. Linked amounts are fetched first because the range, and with it the bar's
// visibility, depends on them; an amount without a link is simply set to its own value again.
void CGUIScrollbarView::SyncSubParts(const CDrawState* state) {
    const int32_t total = GetLinkedPartLength(m_model.GetTotalAmountLink(), m_model.GetTotalScrollAmount());
    m_model.SetTotalScrollAmount(total);
    const int32_t display = GetLinkedPartLength(m_model.GetDisplayAmountLink(), m_model.GetDisplayAmount());
    m_model.SetDisplayAmount(display);
    if (m_prev) m_prev->GetModel().show = m_model.GetPrevSize() != 0;
    if (m_next) m_next->GetModel().show = m_model.GetNextSize() != 0;
    if (m_bar) m_bar->GetModel().show = m_model.GetRange() != 0 && m_barLength > 0;
    // An invisible bar is neither placed nor reported. A move made meanwhile stays as a difference
    // from the reported pair and is announced once on the first visible frame. A null state counts
    // as visible.
    if (state && !state->visible) return;
    Place();
    if (CGUIComponent* owner = GetComponent()) {
        const CGUIModel& own = owner->GetModel();
        // Copied on every visible frame, so that later changes to the owner's settings reach the
        // sub-parts as well.
        for (CGUIComponent* part : {m_background, m_prev, m_next, m_bar}) {
            if (!part) continue;
            CGUIModel& model = part->GetModel();
            model.mipmap = own.mipmap;
            model.onCursorTransparent = own.onCursorTransparent;
            model.swipe = own.swipe;
            model.soundNames[2] = own.soundNames[2];
            if (part == m_prev || part == m_next) model.soundNames[3] = own.soundNames[3];
        }
    }
    // Several moves within one frame merge into one event. The reported pair is updated before
    // Notify, so a listener that moves the bar again creates a new difference for the next frame.
    if (m_model.GetScrollPosition() != m_reportedPosition || m_model.GetScrollRate() != m_reportedRate) {
        m_reportedPosition = m_model.GetScrollPosition();
        m_reportedRate = m_model.GetScrollRate();
        const SScrollEventArgs args(m_reportedPosition, m_model.GetRange());
        GetSubject().Notify(&args);
    }
}

// Origin modes 1 to 9 form a grid of three columns and three rows, starting at the top left. With
// mode 5, a bar 20 wide and 200 high is shifted by -10 and -100; a mode outside the grid shifts
// nothing.
void CGUIScrollbarView::Place() {
    int32_t ox = 0, oy = 0;
    if (CGUIComponent* owner = GetComponent()) {
        const int32_t mode = owner->GetModel().originMode;
        const int32_t w = GetWidth(1), h = GetHeight(1);
        if (mode == 2 || mode == 5 || mode == 8) ox = -(w / 2);
        if (mode == 3 || mode == 6 || mode == 9) ox = -w;
        if (mode >= 4 && mode <= 6) oy = -(h / 2);
        if (mode >= 7 && mode <= 9) oy = -h;
    }
    const int64_t length = m_model.GetLength(), prevSize = m_model.GetPrevSize(), nextSize = m_model.GetNextSize();
    const int64_t offset = m_model.GetBarOffset(m_barLength);
    const auto put = [this, ox, oy](CGUIComponent* part, int64_t along) {
        if (!part) return;
        const float a = static_cast<float>(along);
        if (m_vertical)
            part->SetPosition(static_cast<float>(ox), static_cast<float>(oy) + a);
        else
            part->SetPosition(static_cast<float>(ox) + a, static_cast<float>(oy));
    };
    // With a length of 200 and buttons of 20, the next button starts at 180, and the background
    // and a bar with offset 0 both start at 20.
    put(m_prev, 0);
    put(m_next, length - nextSize);
    put(m_bar, prevSize + offset);
    put(m_background, prevSize);
}

int32_t CGUIScrollbarView::CursorAlongAxis() const {
    int32_t x = 0, y = 0;
    if (!guiinput::ReadCursor(x, y)) return 0;
    return ToViewCoordinate(m_vertical ? y : x);
}

void CGUIScrollbarView::BeginDrag(bool onTrack) {
    // The bar is set to its pressed state first and then frozen in it, so it keeps that look
    // during the drag, also when the press was on the track. EndDrag lifts the freeze.
    if (CGUIView* view = m_bar->GetViewPointer()) view->SetState(3);
    m_bar->GetModel().stateFreeze = true;
    m_dragStart = CursorAlongAxis();
    if (onTrack) {
        const int64_t free = int64_t{m_model.GetTrack()} - m_barLength;
        // A bar that fills its track has nowhere to go.
        if (free > 0) {
            const float start = m_vertical ? m_background->GetScreenY() : m_background->GetScreenX();
            // Centres the bar on the cursor. With a track of 160 and a bar of 40, free is 120; a
            // press 100 from the track's start gives 100 - 20 = 80, a rate of about 0.67. Presses
            // near the ends give rates below 0 or above 1, which are handed to SetScrollRate as
            // they are.
            const float centred = static_cast<float>(m_dragStart) - start - static_cast<float>(m_barLength / 2);
            m_model.SetScrollRate(centred / static_cast<float>(free));
        }
    }
    // Read after the jump, so that dragging goes on from the new place instead of the old one.
    m_dragStartRate = m_model.GetScrollRate();
}

// Works from the start of the drag rather than from the last event, so rounding does not add up
// and returning the cursor returns the bar. With 120 pixels free and a start rate of 0.25, a move
// of 30 gives 0.5.
void CGUIScrollbarView::Drag() {
    const int64_t free = int64_t{m_model.GetLength()} - m_barLength - m_model.GetNextSize() - m_model.GetPrevSize();
    if (free <= 0) return;
    const float moved = static_cast<float>(int64_t{CursorAlongAxis()} - m_dragStart);
    m_model.SetScrollRate(m_dragStartRate + moved / static_cast<float>(free));
}

void CGUIScrollbarView::EndDrag() { m_bar->GetModel().stateFreeze = false; }

// Only changes the model; the Scroll event follows from SyncSubParts.
void CGUIScrollbarView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    CGUICompositeView::NotifyEvent(sender, args);
    if (!args) return;
    const int32_t type = args->GetType();
    // Relies on the key event constants being consecutive, from kEventKeyTrigger to kEventKeyUp.
    if (type < kEventKeyTrigger || type > kEventKeyUp) return;
    if (textentry::KeyOf(args) != 1) return;
    const bool onBar = IsFrom(sender, m_bar), onTrack = IsFrom(sender, m_background);
    switch (type) {
    case kEventKeyTrigger:
        if ((onBar || onTrack) && m_model.GetRange() > 0) BeginDrag(onTrack);
        break;
    case kEventKeyDown:
        // Both senders are accepted because a drag can begin on either part.
        if ((onBar || onTrack) && m_model.GetRange() > 0) Drag();
        break;
    case kEventKeyPress: {
        // The 64-bit step widens the sums below, so a position near the limits saturates instead
        // of wrapping.
        const int64_t step = m_model.GetButtonClickStep();
        if (IsFrom(sender, m_prev))
            m_model.SetScrollPosition(common::SaturateInt32(m_model.GetScrollPosition() - step));
        if (IsFrom(sender, m_next))
            m_model.SetScrollPosition(common::SaturateInt32(m_model.GetScrollPosition() + step));
        break;
    }
    case kEventKeyUp:
        // The range is not checked here: if it drops to 0 during a drag, the bar must still be
        // unfrozen.
        if (onBar || onTrack) EndDrag();
        break;
    default: break;
    }
}

}  // namespace partsengine
