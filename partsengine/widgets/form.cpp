// The form's model, and the view's core: its sub-parts, their input and drawing order, the close
// steps, and the events, handed on to the layout (formlayout.cpp), the edges (formedges.cpp) and
// dragging (formdock.cpp).
#include "partsengine/widgets/form.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/panel.h"
#include "partsengine/widgets/scrollbarview.h"

namespace partsengine {

namespace {

// The bounds of the limits themselves: SetMaxSize lets neither side exceed kMaxSide, and
// SetMinSize lets no width limit fall below kMinWidth. The lower bound for heights is
// kFormFoldedHeight.
constexpr int32_t kMaxSide = 2000;
constexpr int32_t kMinWidth = 50;

// Asks the part for its view by kind, which is how the constructor turns a fresh sub-part into a
// panel. Use PanelIfAny to look at a part without that effect.
CGUIPanelView* PanelOf(CGUIComponent* part) {
    CGUIView* view = part ? part->GetWidgetView(kViewKindPanel) : nullptr;
    return view ? static_cast<CGUIPanelView*>(view) : nullptr;
}

// Takes the view the part has at the moment and checks its type before the cast; any other kind
// gives null.
CGUIPanelView* PanelIfAny(CGUIComponent* part) {
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindPanel ? static_cast<CGUIPanelView*>(view) : nullptr;
}

namespace form {
// The cast makes both sides pointers to the same base, so the comparison holds wherever that base
// lies in the component. A null part matches no sender, not even a null one.
bool IsFrom(const IEventSender* sender, const CGUIComponent* part) {
    return part && sender == static_cast<const IEventSender*>(part);
}
}  // namespace form

}  // namespace

// ---- Model

int32_t CGUIFormModel::ClampWidth(int32_t width) const { return std::max(m_minWidth, std::min(width, m_maxWidth)); }

// The minimum is applied last and so wins if the limits cross: with a minimum of 100 and a maximum
// of 80, the result is 100.
int32_t CGUIFormModel::ClampHeight(int32_t height) const {
    return std::max(m_minHeight, std::min(height, m_maxHeight));
}

void CGUIFormModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, ClampWidth(width), m_layoutNeeded);
    Assign(m_height, ClampHeight(height), m_layoutNeeded);
}

// The new minimum is held between the fixed floor and the present maximum, so this setter cannot
// push it past the maximum. With a maximum width of 400, a request for 30 gives 50 and one for 900
// gives 400.
void CGUIFormModel::SetMinSize(int32_t width, int32_t height) {
    const int32_t w = std::max(kMinWidth, std::min(width, m_maxWidth));
    const int32_t h = std::max(kFormFoldedHeight, std::min(height, m_maxHeight));
    if (w == m_minWidth && h == m_minHeight) return;
    m_minWidth = w;
    m_minHeight = h;
    // Applies the present size again, so a form that is now too small grows to the new minimum at
    // once.
    SetSize(m_width, GetShownHeight());
}

// The counterpart of SetMinSize: a request for 5000 becomes 2000, and one below the present
// minimum is raised to it. The current size is then clamped again and may shrink.
void CGUIFormModel::SetMaxSize(int32_t width, int32_t height) {
    const int32_t w = std::max(m_minWidth, std::min(width, kMaxSide));
    const int32_t h = std::max(m_minHeight, std::min(height, kMaxSide));
    if (w == m_maxWidth && h == m_maxHeight) return;
    m_maxWidth = w;
    m_maxHeight = h;
    SetSize(m_width, GetShownHeight());
}

void CGUIFormModel::SetTitleBarIncrease(int32_t value) { Assign(m_titleBarIncrease, value, m_layoutNeeded); }

void CGUIFormModel::SetIcon(const std::string& name) { Assign(m_icon, name, m_layoutNeeded); }

void CGUIFormModel::SetTitle(const std::string& title) { Assign(m_title, title, m_layoutNeeded); }

void CGUIFormModel::SetCaptionColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_caption, std::array<int32_t, 3>{r, g, b}, m_layoutNeeded);
}

void CGUIFormModel::SetClientColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_client, std::array<int32_t, 3>{r, g, b}, m_layoutNeeded);
}

// m_foldedHeight is the height to return to, not the height while folded. Folding a form 300 high
// stores 300, and unfolding puts 300 back whatever was written to m_height in between.
void CGUIFormModel::SetFolded(bool folded) {
    // Without this return, folding twice could overwrite the stored height, and unfolding an open
    // form would replace its height with an old one.
    if (folded == m_folded) return;
    if (folded)
        m_foldedHeight = m_height;
    else
        m_height = m_foldedHeight;
    m_folded = folded;
    m_layoutNeeded = true;
}

void CGUIFormModel::SetCloseButtonEnabled(bool value) { Assign(m_closeButton, value, m_layoutNeeded); }

// The values carry no names or tags, so their order is the format: LoadImage must read the same
// fields with the same types in the same order.
bool CGUIFormModel::SaveImage(fileimage::CFileImageMaker& out) const {
    for (int32_t v : {m_closeStep, m_width, m_height, m_minWidth, m_minHeight, m_maxWidth, m_maxHeight})
        out.WriteInt32(v);
    out.WriteBool(m_resizable);
    out.WriteInt32(m_titleBarIncrease);
    out.WriteString(m_icon);
    out.WriteString(m_title);
    for (int32_t v : m_caption) out.WriteInt32(v);
    for (int32_t v : m_client) out.WriteInt32(v);
    out.WriteBool(m_folded);
    out.WriteInt32(m_foldedHeight);
    out.WriteBool(m_closeButton);
    return true;
}

bool CGUIFormModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Raised before the first read, because a read that fails halfway leaves the fields before it
    // already changed.
    m_layoutNeeded = true;
    for (int32_t* v : {&m_closeStep, &m_width, &m_height, &m_minWidth, &m_minHeight, &m_maxWidth, &m_maxHeight})
        if (!in.ReadInt32(*v)) return false;
    if (!in.ReadBool(m_resizable) || !in.ReadInt32(m_titleBarIncrease) || !in.ReadString(m_icon) ||
        !in.ReadString(m_title))
        return false;
    for (int32_t& v : m_caption)
        if (!in.ReadInt32(v)) return false;
    for (int32_t& v : m_client)
        if (!in.ReadInt32(v)) return false;
    return in.ReadBool(m_folded) && in.ReadInt32(m_foldedHeight) && in.ReadBool(m_closeButton);
}

// The keys are converted to code page 932 and must match those in ReadEX. Icon and title are
// written as stored, apart from the escaping, and flags become 1 or 0.
bool CGUIFormModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&](const char* key, const std::string& rest) { writer.WriteLine(common::Cp932(key) + rest); };
    const auto quoted = [](const std::string& s) { return " = \"" + EscapeTextValue(s) + "\""; };
    line("閉じるステップ", common::FormatString(" = %d", m_closeStep));
    line("サイズ", common::FormatString(" = [%d, %d]", m_width, m_height));
    line("最小サイズ", common::FormatString(" = [%d, %d]", m_minWidth, m_minHeight));
    line("最大サイズ", common::FormatString(" = [%d, %d]", m_maxWidth, m_maxHeight));
    line("リサイズ許可", common::FormatString(" = %d", m_resizable ? 1 : 0));
    line("タイトルバー増加量", common::FormatString(" = %d", m_titleBarIncrease));
    line("アイコン", quoted(m_icon));
    line("タイトル", quoted(m_title));
    line("キャプション色", common::FormatString(" = [%d, %d, %d]", m_caption[0], m_caption[1], m_caption[2]));
    line("クライアント色", common::FormatString(" = [%d, %d, %d]", m_client[0], m_client[1], m_client[2]));
    line("折りたたみ", common::FormatString(" = %d", m_folded ? 1 : 0));
    line("折りたたみ時高さ", common::FormatString(" = %d", m_foldedHeight));
    line("閉じるボタン有効", common::FormatString(" = %d", m_closeButton ? 1 : 0));
    return true;
}

// A missing entry is not an error; it gets a default, and the method returns true in any case.
// Flags count as set when their value is exactly 1.
bool CGUIFormModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    m_closeStep = reader.GetInt(key("閉じるステップ"), 0);
    const auto size = array("サイズ");
    // Written directly and not through SetSize, since the limits are read further down and
    // clamping here would use the old ones.
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    const auto minimum = array("最小サイズ");
    m_minWidth = minimum.GetInt(0, kMinWidth);
    m_minHeight = minimum.GetInt(1, kFormFoldedHeight);
    const auto maximum = array("最大サイズ");
    m_maxWidth = maximum.GetInt(0, kMaxSide);
    m_maxHeight = maximum.GetInt(1, kMaxSide);
    m_resizable = reader.GetInt(key("リサイズ許可"), 0) == 1;
    m_titleBarIncrease = reader.GetInt(key("タイトルバー増加量"), 0);
    m_icon = reader.GetString(key("アイコン"), std::string());
    m_title = reader.GetString(key("タイトル"), std::string());
    const auto caption = array("キャプション色");
    // The present colour serves as the default for each channel, so an array with two numbers
    // changes red and green and leaves blue.
    for (int32_t i = 0; i < 3; ++i) m_caption[i] = caption.GetInt(i, m_caption[i]);
    const auto client = array("クライアント色");
    for (int32_t i = 0; i < 3; ++i) m_client[i] = client.GetInt(i, m_client[i]);
    m_folded = reader.GetInt(key("折りたたみ"), 0) == 1;
    m_foldedHeight = reader.GetInt(key("折りたたみ時高さ"), 0);
    // Unlike the other flags, this one defaults to on, so a form whose data lacks the entry has
    // its close button enabled.
    m_closeButton = reader.GetInt(key("閉じるボタン有効"), 1) == 1;
    m_layoutNeeded = true;
    return true;
}

// ---- View

CGUIFormView::CGUIFormView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    // The set owns the sub-parts and m_parts just points to them. They are made in index order, so
    // an index in m_parts is also the component's index in the set.
    for (CGUIComponent*& part : m_parts) part = set.CreateComponent();
    // Called for its effect, not its result: these parts become panels here.
    for (ESubPart panel : {kBackground, kClient, kDragLine, kVHighlight, kHHighlight}) PanelOf(m_parts[panel]);
    m_parts[kTitleText]->GetModel().originMode = 4;
    if (CGUIScrollbarView* bar = GetVerticalBar()) bar->SetVertical();
    if (CGUIScrollbarView* bar = GetHorizontalBar()) bar->SetHorizontal();
    m_parts[kVScroll]->GetModel().originMode = 3;
    m_parts[kHScroll]->GetModel().originMode = 7;
    m_parts[kTitleBar]->GetModel().clickAllowed = true;
    m_parts[kCloseButton]->GetModel().originMode = 3;
    // The kind asked for decides the class of the view, which is what makes the cast to the button
    // view valid.
    if (CGUIView* view = m_parts[kCloseButton]->GetWidgetView(kViewKindButton)) {
        CGUIButtonModel& button = static_cast<CGUIButtonView*>(view)->GetModel();
        button.SetSize(kTitleBarHeight, kTitleBarHeight);
        button.SetColour(120, 120, 120);
        button.SetText(common::Cp932("×"));
    }
    m_parts[kDragLine]->GetModel().originMode = 4;
    // These start hidden. The drag line's show flag is also read as state: while it is set,
    // NotifyEvent leaves the edge highlights alone.
    for (ESubPart hidden : {kDragLine, kVHighlight, kHHighlight}) m_parts[hidden]->GetModel().show = false;
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

void CGUIFormView::SetPanel(CGUIComponent* part, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (CGUIPanelView* panel = PanelOf(part)) {
        panel->GetModel().SetSize(w, h);
        panel->GetModel().SetColor(r, g, b, a);
    }
}

// Applies to parts that have a parts view; a null part or one with another kind of view is left as
// it is.
void CGUIFormView::Detect(CGUIComponent* part, int32_t w, int32_t h) {
    if (CGUIPartsView* view = part ? part->GetPartsView() : nullptr) view->SetRectangleDetection(w, h, 1);
}

CGUIScrollbarView* CGUIFormView::GetVerticalBar() {
    CGUIView* view = m_parts[kVScroll] ? m_parts[kVScroll]->GetWidgetView(kViewKindVScrollbar) : nullptr;
    return view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
}

CGUIScrollbarView* CGUIFormView::GetHorizontalBar() {
    CGUIView* view = m_parts[kHScroll] ? m_parts[kHScroll]->GetWidgetView(kViewKindHScrollbar) : nullptr;
    auto* bar = view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
    // One view serves both orientations: a bar made anew by the kind is upright until told.
    if (bar && bar->IsVertical()) bar->SetHorizontal();
    return bar;
}

void CGUIFormView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetShownHeight();
}

// Looks at the client part without changing its kind, and gives null when it is not a panel.
std::shared_ptr<quabbit::CSprite> CGUIFormView::GetClipSprite() {
    CGUIPanelView* client = PanelIfAny(m_parts[kClient]);
    return client ? client->GetClipSprite() : nullptr;
}

// Replaces a plain pass over the set because the target list depends on the part: those that lie
// behind go to the back list even when the form itself is in front. With toBack set, all of them
// go there.
void CGUIFormView::CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) {
    for (int32_t i = 0; i < kSubPartCount; ++i) {
        CGUIComponent* part = m_parts[i];
        CGUIView* view = part ? part->GetViewPointer() : nullptr;
        if (view) view->CollectInputTargets(front, back, LiesBehind(i) || toBack);
    }
}

void CGUIFormView::UpdateSprites(DeferredPartsList& parts, bool defer) {
    for (int32_t i = 0; i < kSubPartCount; ++i) {
        CGUIComponent* part = m_parts[i];
        if (!part) continue;
        const CGUIModel& m = part->GetModel();
        // The same test the component set applies to its sub-parts: hidden, hidden in the editor
        // or fully transparent means not drawn.
        if (!m.show || !m.shownInEditor || m.alpha == 0) continue;
        if (CGUIView* view = part->GetViewPointer()) view->UpdateSprites(parts, LiesBehind(i) || defer);
    }
}

// The first child with a layout box as its view, in child order. Numbers the registry does not
// know and children without a view are passed over; null means the form has no such child.
CGUIComponent* CGUIFormView::GetContent() const {
    const CGUIComponent* own = GetComponent();
    CPartsRegistry* registry = GetRegistry();
    if (!own || !registry) return nullptr;
    for (int32_t number : own->GetModel().children) {
        CGUIComponent* child = registry->FindComponentPointer(number);
        CGUIView* view = child ? child->GetViewPointer() : nullptr;
        if (view && view->GetType() == kViewKindLayoutBox) return child;
    }
    return nullptr;
}

// Null when the form has no parent or its parent is not a form group. The caller does not own the
// result.
CGUIFormGroupView* CGUIFormView::GetGroup() const {
    const CGUIComponent* own = GetComponent();
    const auto parent = own ? own->GetParent() : nullptr;
    CGUIView* view = parent ? parent->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindFormGroup ? static_cast<CGUIFormGroupView*>(view) : nullptr;
}

// The order matters: the size changes first, so that the layout below already uses it in this
// frame, and the sub-parts are updated after they have been placed. Closing comes after that, so a
// form still gets a full update in the frame that hides it.
void CGUIFormView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0) {
        // Added in 64 bits and saturated before clamping, so a huge change cannot wrap around. A
        // width of 400 with a change of -500 gives -100, which the clamp raises to the minimum
        // width.
        const int32_t w = m_model.ClampWidth(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange));
        const int32_t h = m_model.ClampHeight(common::SaturateInt32(int64_t{m_model.GetShownHeight()} + heightChange));
        if (w != m_model.GetWidth() || h != m_model.GetShownHeight()) m_model.SetSize(w, h);
    }
    // Reports the hover state gathered up to now; hover events raised by the sub-parts' Update
    // below count in the next frame.
    GetComponentSet().UpdateHover();
    if (m_model.IsLayoutNeeded()) LayOut();
    // A missing draw state counts as visible.
    if (!state || state->visible) PlacePerFrame();
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    StepClose();
    AnnounceCreated();
}

// Closing takes two updates: the first announces it, the second hides the form. The component is
// hidden, not destroyed, and the step returns to 0, so the form can be shown and closed again.
void CGUIFormView::StepClose() {
    switch (m_model.GetCloseStep()) {
    case 1: {
        // Moved on before the event is sent, so a handler that sets the step back to 0 keeps the
        // form open; setting it afterwards would undo that.
        m_model.SetCloseStep(2);
        const SClosingEventArgs args;
        GetSubject().Notify(&args);
        break;
    }
    case 2:
        m_model.SetCloseStep(0);
        if (CGUIComponent* own = GetComponent()) own->GetModel().show = false;
        break;
    default: break;
    }
}

// The sub-parts are components with models of their own, so these settings of the form have no
// effect on them until copied. The form must have its component when this is called.
void CGUIFormView::TakeOverSettings() {
    const CGUIModel& own = GetComponent()->GetModel();
    for (CGUIComponent* part : m_parts) {
        CGUIModel& m = part->GetModel();
        m.soundNames[2] = own.soundNames[2];
        m.soundNames[3] = own.soundNames[3];
        m.pixelTest = own.pixelTest;
        m.onCursorTransparent = own.onCursorTransparent;
        m.swipe = own.swipe;
    }
}

// The result can be compared with the ESubPart values. It is -1 for a sender that is not a
// sub-part, which callers must test before using it as an index.
int32_t CGUIFormView::SubPartIndex(const IEventSender* sender) const {
    for (int32_t i = 0; i < kSubPartCount; ++i)
        if (form::IsFrom(sender, m_parts[i])) return i;
    return -1;
}

void CGUIFormView::ScrollByWheel(const IEventArgs* args) {
    const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
    const bool vShown = m_parts[kVScroll]->GetModel().show, hShown = m_parts[kHScroll]->GetModel().show;
    // The upright bar first; the lying one only alone.
    CGUIScrollbarView* bar = hShown && !vShown ? GetHorizontalBar() : vShown ? GetVerticalBar() : nullptr;
    if (!bar) return;
    // Half the shown amount a notch.
    const int64_t notches = int64_t{wheel->second} - wheel->first;
    CGUIScrollbarModel& m = bar->GetModel();
    // Whole-number division: an amount of 101 gives 50 a notch, and an amount of 1 gives 0, so the
    // wheel does not move the bar.
    const int64_t half = bar->GetLinkedPartLength(m.GetDisplayAmountLink(), m.GetDisplayAmount()) / 2;
    // With a position of 200, an amount of 100 and first and second at 0 and 1, the new position
    // is 250; with 2 and 0 it is 100. The sum is 64 bits wide until it is saturated.
    m.SetScrollPosition(common::SaturateInt32(m.GetScrollPosition() + notches * half));
}

// The form reacts first and the base class gets the event afterwards, so whatever the base does
// with it sees the form's new state.
void CGUIFormView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args || !GetComponent()) return CGUICompositeView::NotifyEvent(sender, args);
    const int32_t index = SubPartIndex(sender);
    switch (args->GetType()) {
    // Leaving any sub-part clears both highlights; if the mouse is still on an edge, the next
    // on-cursor event works them out again.
    case kEventMouseLeave: m_parts[kVHighlight]->GetModel().show = m_parts[kHHighlight]->GetModel().show = false; break;
    case kEventMouseWheel: ScrollByWheel(args); break;
    case kEventMouseClick:
        // Starts the closing and no more; StepClose carries it out during the following updates.
        if (index == kCloseButton) m_model.SetCloseStep(1);
        break;
    case kEventMouseDoubleClick:
        if (index == kTitleBar) m_model.SetFolded(!m_model.IsFolded());
        break;
    case kEventMouseOnCursor:
        if (m_model.IsResizable() && !m_parts[kDragLine]->GetModel().show) HighlightEdgesUnderCursor();
        break;
    case kEventKeyTrigger:
        if (static_cast<const SKeyTriggerEventArgs*>(args)->key == 1 && index >= 0) GrabEdgesUnderCursor(index);
        break;
    case kEventDragBegin:
        if (index >= 0) BeginDrag(index);
        break;
    case kEventDraging:
        if (index >= 0) DragTo(index, args);
        break;
    case kEventDragEnd: EndDrag(); break;
    case kEventDropped:
        if (index >= 0) m_dropped = m_parts[index];
        break;
    default: break;
    }
    CGUICompositeView::NotifyEvent(sender, args);
    // Cleared after the base class has handled DragEnd, so code run from that call can still see
    // what was being dragged.
    if (args->GetType() == kEventDragEnd) m_dragged = nullptr;
}

}  // namespace partsengine
