/*
 * Builds a combo box out of four child components (background, text, drop button and list) and
 * keeps them in step with one model. Clicks, wheel steps and keys arrive in NotifyEvent, which
 * shows or hides the list or moves its selection; the list's selected event then stores the index
 * and text in the model and closes the list. Update applies size changes, rebuilds the parts if
 * the model asks for it, places them, updates them and finally takes over the list's scroll
 * position. Items are held twice, in the model and in the list box, so edits and loads must reach
 * both.
 */
#include "partsengine/widgets/comboboxview.h"

#include <algorithm>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/saturate.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/plaincg.h"

namespace partsengine {

namespace {

// The factory given to RegisterViewKind. It keeps no pointer to the new view, so ownership passes
// to the caller.
CGUIView* MakeComboBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIComboBoxView(context, registry, component);
}

// The drop button's width.
constexpr int32_t kDropButtonWidth = 16;

// The two key events have different argument types, so the cast must follow the event type. Other
// events give 0, which matches none of the key codes compared in NotifyEvent (13, 27, 38, 40).
int32_t ComboBoxKeyOf(const IEventArgs* args) {
    switch (args->GetType()) {
    case kEventKeyTrigger: return static_cast<const SKeyTriggerEventArgs*>(args)->key;
    case kEventKeyPress: return static_cast<const SKeyPressEventArgs*>(args)->key;
    default: return 0;
    }
}

}  // namespace

void RegisterComboBoxViewKind() { RegisterViewKind(kViewKindComboBox, MakeComboBox); }

CGUIComboBoxView::CGUIComboBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    m_background = set.CreateComponent();
    m_textPart = set.CreateComponent();
    m_button = set.CreateComponent();
    m_listPart = set.CreateComponent();
    // The list starts closed. This show flag is what Open and Close switch; there is no separate
    // open state to keep in step.
    m_listPart->GetModel().show = false;
    // The order is normal, cursor over, pressed. Rebuild hands the looks to the button by the same
    // index, so the two must agree.
    const EPlainLook looks[] = {EPlainLook::kDownArrowNormal, EPlainLook::kDownArrowOnCursor,
                                EPlainLook::kDownArrowDown};
    for (size_t i = 0; i < m_looks.size(); ++i) {
        m_looks[i].SetLook(looks[i]);
        m_looks[i].SetColour(200, 200, 200);
    }
    // NotifyEvent passes on to this subject what it does not handle. Blocking these three types
    // keeps the parts' scroll and change events from the combo box's own observers.
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg}) GetSubject().Block(type);
}

// The closed box only: an open list does not add to the size.
void CGUIComboBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

// Null when there is no list part or it gives no list box view, so callers test the result. The
// cast relies on the kind asked for in the line below.
CGUIListBoxView* CGUIComboBoxView::GetList() {
    CGUIView* view = m_listPart ? m_listPart->GetWidgetView(kViewKindListBox) : nullptr;
    return view ? static_cast<CGUIListBoxView*>(view) : nullptr;
}

// Both flags must be set. Open touches only show, so while shownInEditor is false the list still
// counts as closed after Open.
bool CGUIComboBoxView::IsListOpen() const {
    return m_listPart && m_listPart->GetModel().show && m_listPart->GetModel().shownInEditor;
}

void CGUIComboBoxView::Open() { m_listPart->GetModel().show = true; }
void CGUIComboBoxView::Close() { m_listPart->GetModel().show = false; }

// The list part is collected with toBack true whatever the caller passed; the other parts follow
// the caller's choice. Parts without a valid view are skipped.
void CGUIComboBoxView::CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) {
    GetComponentSet().ForEachComponent([&](CGUIComponent* part) {
        if (const auto view = part->GetView(); view.IsValid())
            view->CollectInputTargets(front, back, part == m_listPart ? true : toBack);
    });
}

// The edit is made in both places because Rebuild gives the list its sizes and styles but not its
// items: a change to the model alone would not show up in the list. The other item methods follow
// the same rule.
void CGUIComboBoxView::AddItem(const std::string& text) {
    m_model.AddItem(text);
    if (CGUIListBoxView* list = GetList()) list->GetModel().AddItem(text);
}

void CGUIComboBoxView::InsertItem(int32_t index, const std::string& text) {
    m_model.InsertItem(index, text);
    if (CGUIListBoxView* list = GetList()) list->GetModel().InsertItem(index, text);
}

void CGUIComboBoxView::SetItemText(int32_t index, const std::string& text) {
    m_model.SetItemText(index, text);
    if (CGUIListBoxView* list = GetList()) list->GetModel().SetItemText(index, text);
}

void CGUIComboBoxView::RemoveItem(int32_t index) {
    m_model.RemoveItem(index);
    if (CGUIListBoxView* list = GetList()) list->GetModel().RemoveItem(index);
}

void CGUIComboBoxView::ClearItems() {
    m_model.ClearItems();
    if (CGUIListBoxView* list = GetList()) list->GetModel().ClearItems();
}

// Goes through the list rather than the model, so that the list's selected event comes back to
// NotifyEvent and sets index and text together.
void CGUIComboBoxView::SelectInList(int32_t index) {
    if (CGUIListBoxView* list = GetList()) list->SelectItem(index);
}

// The model is set first, so the index is stored even when there is no list view to select in.
void CGUIComboBoxView::SetSelectedIndex(int32_t index) {
    m_model.SetSelectedIndex(index);
    SelectInList(index);
}

// Both sides must be set: Update copies the list's position into the model whenever they differ,
// so a value put only in the model would be lost on the next update.
void CGUIComboBoxView::SetListScrollPosition(int32_t first) {
    m_model.SetListScrollPosition(first);
    if (CGUIListBoxView* list = GetList()) list->SetScrollPosition(first);
}

bool CGUIComboBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) {
    GetSubject().SetCreatedLatch();
    // On failure the list is not refilled: it keeps its earlier items, while the model holds
    // whatever was read before the stop.
    if (!m_model.LoadImage(in)) return false;
    SyncListFromModel();
    return true;
}

bool CGUIComboBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    GetSubject().SetCreatedLatch();
    if (!m_model.ReadEX(reader)) return false;
    SyncListFromModel();
    return true;
}

void CGUIComboBoxView::SyncListFromModel() {
    CGUIListBoxView* list = GetList();
    if (!list) return;
    // Text and index are copied before the list is touched, because SelectItem can come back
    // through NotifyEvent and overwrite both in the model. With items A and B, index 1 and saved
    // text "x", the selection would leave "B" as the text; the last line puts "x" back.
    const std::string text = m_model.GetText();
    const int32_t selected = m_model.GetSelectedIndex();
    CGUIListBoxModel& lm = list->GetModel();
    lm.SetSize(m_model.GetWidth(), m_model.GetListHeight());
    lm.SetRowHeight(std::max(1, m_model.GetListRowHeight()));
    lm.SetMargin(m_model.GetListMarginX(), m_model.GetListMarginY());
    list->RestoreScrollPosition(m_model.GetListScrollPosition());
    lm.SetFont(m_model.GetListFont());
    list->SelectItem(selected);
    lm.SetCharacterSpacing(m_model.GetListCharacterSpacing());
    lm.ClearItems();
    for (const auto& item : m_model.GetItems()) lm.AddItem(item);
    // The index is stored again in case events during the refill changed it, then selected in the
    // list now that the items are there.
    m_model.SetSelectedIndex(selected);
    list->SelectItem(selected);
    // The saved text wins over the selected item's.
    m_model.SetText(text);
}

void CGUIComboBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    // The sum is made in 64 bits and saturated, so a large change cannot overflow: width 200 with
    // a change of -50 gives 150. SetSize raises the layout flag, so the rebuild below already sees
    // the new size.
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    if (m_model.IsLayoutNeeded()) Rebuild();
    // A null state counts as visible. Hidden boxes skip the placing but still update their parts.
    if (!state || state->visible) SyncSubParts(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    // The list can scroll by itself while its part is updated, so the model follows afterwards;
    // SaveImage and WriteText then give the row really shown.
    if (CGUIListBoxView* list = GetList();
        list && list->GetModel().GetScrollPosition() != m_model.GetListScrollPosition())
        m_model.SetListScrollPosition(list->GetModel().GetScrollPosition());
    GetComponentSet().UpdateHover();
    AnnounceCreated();
}

void CGUIComboBoxView::Rebuild() {
    // Cleared first, so that a change made to the model during the rebuild leaves the flag up for
    // the next update.
    m_model.SetLayoutNeeded(false);
    CGUIPartsView* background = m_background->GetPartsView();
    CGUIPartsView* text = m_textPart->GetPartsView();
    if (background) background->SetClickReported(false);
    if (text) text->SetClickReported(false);
    m_button->SetViewType(kViewKindButton, 1);
    const int32_t width = m_model.GetWidth(), height = m_model.GetHeight();
    // At most half the box, so opposite margins cannot cross. SyncSubParts clamps in the same way;
    // with different limits the text would be placed by one margin and sized by another.
    const int32_t mx = std::clamp(m_model.GetMarginX(), 0, width / 2);
    const int32_t my = std::clamp(m_model.GetMarginY(), 0, height / 2);

    if (background) {
        background->EnsureSpriteKind(kKindConstruction, 1);
        // The steps of the last build are dropped first, or each rebuild would add its fill on top
        // of the old ones. BuildConstruction below then draws the new steps.
        background->ClearConstructionProcess(1);
        cgmanager::CCGManager* manager = cgmanager::GetCGManager();
        const std::string& cg = m_model.GetCGName();
        // A named CG that the manager does not know falls back to the plain white box, as an empty
        // name does.
        if (!cg.empty() && manager && manager->Exists(cg)) {
            background->SetConstructionCGSurface(cg, 1);
        } else {
            // The fill stops where the drop button begins: a box 200 wide gets 184 pixels of
            // white, and the button covers the last 16.
            const int32_t w = common::SaturateInt32(int64_t{width} - kDropButtonWidth);
            if (FitsPlainLook(w, height)) {
                background->SetConstructionPixelOnlySurface(w, height, 1);
                background->AddConstructionBlendFill(w, height, 255, 255, 255);
            }
        }
        background->BuildConstruction(1);
    }
    if (text) {
        // The box text fills the box inside the margin, as a list row does.
        textsurface::CTextSurfaceProperty font = m_model.GetFont();
        const int64_t size = font.size;
        // The stroke's thickness in whole pixels, limited to the font size.
        const auto thickness = [size](float weight) {
            return std::min<int64_t>(textsurface::CeilPixels(weight), size);
        };
        // An odd size is rounded up, so an odd font comes out one pixel smaller than an even one.
        const int64_t even = size + (size % 2 != 0 ? 1 : 0);
        // For an even size the size cancels out, leaving the height less stroke and margin on both
        // sides. Size 16, height 16, margin 2 and no stroke give 16 + 16 - 4 - 16 = 12; size 15
        // gives 15 + 16 - 4 - 16 = 11.
        font.size = common::SaturateInt32(size + height -
                                          2 * (std::max(thickness(font.weight), thickness(font.edge)) + my) - even);
        text->EnsureSpriteKind(kKindText, 1);
        text->SetTextProperty(font, 1);
        // The margin is taken off once across and twice down, since on the right the text ends at
        // the button: 200 - 8 - 16 = 176 wide, so text starting at 8 ends at 184.
        text->SetTextSurfaceArea(0, 0, common::SaturateInt32(int64_t{width} - mx - kDropButtonWidth),
                                 common::SaturateInt32(int64_t{height} - 2 * int64_t{my}), 1);
        text->SetText(m_model.GetText(), 1);
    }
    // The kind is checked before the cast, as the part might hold no view or one of another kind.
    if (CGUIView* view = m_button->GetViewPointer(); view && view->GetType() == kViewKindButton) {
        CGUIButtonModel& button = static_cast<CGUIButtonView*>(view)->GetModel();
        button.SetSize(kDropButtonWidth, height);
        // The button is given the addresses of looks that belong to this view, so m_looks must not
        // move or go away while the button can use them.
        for (int32_t i = 0; i < 3; ++i) button.SetLookProvider(i, &m_looks[static_cast<size_t>(i)]);
    }
    if (CGUIListBoxView* list = GetList()) {
        CGUIListBoxModel& lm = list->GetModel();
        lm.SetSize(width, m_model.GetListHeight());
        lm.SetRowHeight(std::max(1, m_model.GetListRowHeight()));
        lm.SetMargin(m_model.GetListMarginX(), m_model.GetListMarginY());
        lm.SetFont(m_model.GetListFont());
        lm.SetCharacterSpacing(m_model.GetListCharacterSpacing());
    }
}

void CGUIComboBoxView::SyncSubParts(const CDrawState*) {
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const CGUIModel& own = owner->GetModel();
    const int32_t width = m_model.GetWidth(), height = m_model.GetHeight();
    int32_t ox = 0, oy = 0;
    // Modes 1 to 9 form a grid of three columns and three rows, with 1 at the top left. The offset
    // moves the parts so that the chosen point of the box lies on the component's position: for
    // 200 by 16, mode 5 gives (-100, -8) and mode 9 gives (-200, -16). Other values leave (0, 0).
    const int32_t mode = own.originMode;
    if (mode == 2 || mode == 5 || mode == 8) ox = -(width / 2);
    if (mode == 3 || mode == 6 || mode == 9) ox = -width;
    if (mode >= 4 && mode <= 6) oy = -(height / 2);
    if (mode >= 7 && mode <= 9) oy = -height;
    const int32_t mx = std::clamp(m_model.GetMarginX(), 0, width / 2);
    const int32_t my = std::clamp(m_model.GetMarginY(), 0, height / 2);

    // Copied on each sync, so that a later change to the owner's settings reaches the parts. It
    // must run before the part settings below, which override some of these values.
    GetComponentSet().ForEachComponent([&](CGUIComponent* part) {
        CGUIModel& model = part->GetModel();
        model.mipmap = own.mipmap;
        model.onCursorTransparent = own.onCursorTransparent;
        model.swipe = own.swipe;
    });
    m_background->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
    CGUIModel& background = m_background->GetModel();
    background.clickAllowed = true;
    background.soundNames[2] = own.soundNames[2];
    background.soundNames[3] = own.soundNames[3];
    // Focus tints the box pale blue; the other branch is needed to take the tint off again.
    if (HasFocus())
        background.SetMulColor(200, 200, 255);
    else
        background.SetMulColor(255, 255, 255);
    m_textPart->SetPosition(static_cast<float>(int64_t{ox} + mx), static_cast<float>(int64_t{oy} + my));
    // Set after the loop above, which would otherwise replace it with the owner's value. The text
    // lies over the background, and NotifyEvent opens the list for clicks from the background or
    // the button, not from the text.
    m_textPart->GetModel().onCursorTransparent = true;
    m_button->SetPosition(static_cast<float>(int64_t{ox} + width - kDropButtonWidth), static_cast<float>(oy));
    m_button->GetModel().soundNames[2] = own.soundNames[2];
    m_button->GetModel().soundNames[3] = own.soundNames[3];

    // Below the box while it fits above the view's bottom, else above the box; decided anew each
    // frame from where the box is now.
    m_listPart->SetClipInheritance(false);
    CGUIListBoxView* list = GetList();
    const int64_t listHeight = list ? list->GetHeight(1) : 0;
    // The screen y the list's lower edge would have below the box. With the box at y 500, 16 high,
    // mode 1 and a list of 150, that is 500 + 150 + 0 + 16 = 666.
    const int64_t bottom = int64_t{TruncToInt(static_cast<double>(owner->GetScreenY()))} + listHeight + oy + height;
    // The view's height in parts coordinates, as the box's screen y is.
    const double view = ToViewCoordinateF(static_cast<float>(GetDisplayInfo().viewHeight));
    // With 666 as the bottom, a view 720 high puts the list below and one 600 high puts it above;
    // an exact fit also goes above.
    if (view > static_cast<double>(bottom)) {
        m_listPart->GetModel().originMode = 1;
        m_listPart->SetPosition(static_cast<float>(ox), static_cast<float>(int64_t{oy} + height));
    } else {
        // Mode 7 makes the list's lower left corner its origin, so setting it at the box's top
        // edge lets it grow upwards without using its height.
        m_listPart->GetModel().originMode = 7;
        m_listPart->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
    }
}

// Acts on the input and list events the combo box knows. Events acted on go on to the base class;
// the rest go to this view's own subject. Null arguments are dropped.
void CGUIComboBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    // The part is converted to its sender base before comparing, since the address of a base can
    // differ from that of the whole object.
    const auto from = [sender](const CGUIComponent* part) {
        return part && sender == static_cast<const IEventSender*>(part);
    };
    bool handled = true;
    switch (args->GetType()) {
    case kEventMouseWheel:
        // The wheel changes the selection only while the list is closed, by second minus first:
        // index 3 with first 1 and second 0 becomes 2. The result is held at 0 or above here; the
        // upper end is left to the list. With the list open the event still counts as handled.
        if (!IsListOpen()) {
            const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
            const int64_t index = int64_t{m_model.GetSelectedIndex()} + wheel->second - wheel->first;
            SelectInList(common::SaturateInt32(std::max<int64_t>(0, index)));
        }
        break;
    case kEventMouseClick:
        if (from(m_button) || from(m_background)) {
            if (IsListOpen()) {
                Close();
            } else if (m_model.GetItemCount() > 0) {
                // Selecting must come before opening: the list's selected event closes the list,
                // so the other order could shut it at once. A box with no items stays closed.
                SelectInList(m_model.GetSelectedIndex());
                Open();
            }
        } else {
            handled = false;
        }
        break;
    case kEventKeyTrigger:
        // Enter (13) picks the row under the hover; the selected event that follows stores it and
        // closes the list. Escape (27) closes without picking.
        if (ComboBoxKeyOf(args) == 13 && IsListOpen()) {
            if (CGUIListBoxView* list = GetList()) list->SelectItem(list->GetHoverIndex());
        } else if (ComboBoxKeyOf(args) == 27) {
            Close();
        } else {
            handled = false;
        }
        break;
    case kEventKeyPress:
        // Up (38) and down (40). In an open list they move the hover by one row, so from row 3 up
        // gives 2 and down gives 4. In a closed one the hover first goes to the selected row
        // without a step, and the list then opens.
        if (const int32_t key = ComboBoxKeyOf(args); key == 38 || key == 40) {
            if (CGUIListBoxView* list = GetList()) {
                if (IsListOpen())
                    list->MoveHover(common::SaturateInt32(int64_t{list->GetHoverIndex()} + (key == 38 ? -1 : 1)));
                else
                    list->MoveHover(m_model.GetSelectedIndex());
            }
            Open();
        } else {
            handled = false;
        }
        break;
    case kEventSelected:
        // Only the list's own event counts; a selected event from elsewhere is passed on. The text
        // is read from the list's items, or is empty without a list.
        if (from(m_listPart)) {
            Close();
            const int32_t index = static_cast<const SSelectedEventArgs*>(args)->value;
            m_model.SetSelectedIndex(index);
            CGUIListBoxView* list = GetList();
            m_model.SetText(list ? list->GetModel().GetItemText(index) : std::string());
        } else {
            handled = false;
        }
        break;
    default: handled = false; break;
    }
    if (handled)
        CGUICompositeView::NotifyEvent(sender, args);
    else
        GetSubject().Notify(args);
}

}  // namespace partsengine
