/*
 * Shows a list box model through sub-parts: a background, two highlights, a scroll bar and one
 * text part per built row. Each frame Update applies size changes, rebuilds the parts if the
 * model's layout flag is up, then places them and fills in the texts. The row parts stay where
 * they are while scrolling; only the items they show change. The bar holds the working scroll
 * position and the model receives a copy, so code that scrolls must go through the bar. Mouse and
 * keyboard share one hover index, and m_keyboard says which of them drives it.
 */
#include "partsengine/widgets/listboxview.h"

#include <algorithm>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/saturate.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputkeys.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/scrollbarview.h"

namespace partsengine {

namespace {

CGUIView* MakeListBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIListBoxView(context, registry, component);
}

// The list's minimum built height.
constexpr int32_t kMinimumBuiltHeight = 64;

}  // namespace

void RegisterListBoxViewKind() { RegisterViewKind(kViewKindListBox, MakeListBox); }

CGUIListBoxView::CGUIListBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    // These four parts are made once and reused by each rebuild; only the row parts are added and
    // removed later.
    CComponentSet& set = GetComponentSet();
    m_background = set.CreateComponent();
    m_selection = set.CreateComponent();
    m_hoverPart = set.CreateComponent();
    m_scrollbar = set.CreateComponent();
    // The scroll bar's own events stay inside the list.
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg}) GetSubject().Block(type);
}

void CGUIListBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

// Looks the view up on each call instead of keeping a pointer. The cast relies on having asked for
// the vertical scroll bar kind; null means there is no bar, which callers have to check.
CGUIScrollbarView* CGUIListBoxView::GetScrollbar() {
    CGUIView* view = m_scrollbar ? m_scrollbar->GetWidgetView(kViewKindVScrollbar) : nullptr;
    return view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
}

// A partly fitting row does not count: height 150 with row height 16 gives 9, or 5 when there are
// 5 items. Rebuild works from a height of at least 64 instead, so a very low list can have more
// row parts than this returns.
int32_t CGUIListBoxView::VisibleRows() const {
    return std::min(m_model.GetHeight() / m_model.GetRowHeight(), m_model.GetItemCount());
}

// The position is restored even when the read failed, from whatever the model then holds.
bool CGUIListBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) {
    GetSubject().SetCreatedLatch();
    const bool ok = m_model.LoadImage(in);
    // Taking the loaded selection as the last seen one keeps SyncSubParts from treating it as a
    // new selection to scroll to.
    m_lastSelected = m_model.GetSelectedIndex();
    RestoreScrollPosition(m_model.GetScrollPosition());
    return ok;
}

// Takes the same steps as LoadImage: latch first, then the model, then the selection and scroll
// position that depend on it.
bool CGUIListBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    GetSubject().SetCreatedLatch();
    const bool ok = m_model.ReadEX(reader);
    m_lastSelected = m_model.GetSelectedIndex();
    RestoreScrollPosition(m_model.GetScrollPosition());
    return ok;
}

// Without a bar only the model takes the value. With one, SyncSubParts later overwrites the
// model's copy with the position the bar settled on.
void CGUIListBoxView::SetScrollPosition(int32_t first) {
    if (CGUIScrollbarView* bar = GetScrollbar()) bar->GetModel().SetScrollPosition(first);
    m_model.SetScrollPosition(first);
}

void CGUIListBoxView::RestoreScrollPosition(int32_t first) {
    SetScrollPosition(first);
    m_restoredScroll = first;
}

// The event carries the clamped index and is sent even if the selection did not change: with 5
// items, SelectItem(9) reports 4 while the hover is 9. Selecting the item that was already
// selected does not scroll.
void CGUIListBoxView::SelectItem(int32_t index) {
    m_scrollToSelection = true;
    m_model.SetSelectedIndex(index);
    m_hover = index;
    const SSelectedEventArgs args(m_model.GetSelectedIndex());
    GetSubject().Notify(&args);
}

// Keyboard mode keeps SyncSubParts from replacing this hover with the row under the mouse.
// Scrolling moves just far enough: with 9 rows from item 0, moving to 12 sets the position to 12 +
// 1 - 9 = 4, which shows items 4 to 12.
void CGUIListBoxView::MoveHover(int32_t index) {
    m_keyboard = true;
    const int32_t count = m_model.GetItemCount();
    // An empty list is handled apart because std::clamp must not get an upper bound of -1 below
    // its lower bound of 0.
    m_hover = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    CGUIScrollbarView* bar = GetScrollbar();
    if (!bar) return;
    const int32_t rows = VisibleRows();
    const int32_t first = bar->GetModel().GetScrollPosition();
    if (m_hover < first)
        bar->GetModel().SetScrollPosition(m_hover);
    else if (int64_t{m_hover} >= int64_t{first} + rows)
        bar->GetModel().SetScrollPosition(common::SaturateInt32(int64_t{m_hover} + 1 - rows));
}

void CGUIListBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    // The sums are made in 64 bits and saturated so they cannot wrap. If either side would end up
    // negative, SetSize refuses and the old size stays.
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    GetComponentSet().UpdateHover();
    // Rebuilding comes before placing, so SyncSubParts works with the current row parts and the
    // bar's new range. It also runs while the list is hidden; only the placing is skipped then.
    if (m_model.IsLayoutNeeded()) Rebuild();
    if (!state || state->visible) SyncSubParts(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

// Brings the sub-parts in line with the model: row parts and their text style, both highlights,
// the bar's range and the background. It sets neither positions nor texts, which SyncSubParts does
// each frame.
void CGUIListBoxView::Rebuild() {
    m_model.SetLayoutNeeded(false);
    const int32_t width = m_model.GetWidth(), rowHeight = m_model.GetRowHeight();
    const int32_t height = std::max(m_model.GetHeight(), kMinimumBuiltHeight);
    const int32_t rows = std::min(height / rowHeight, m_model.GetItemCount());
    // Limits the margins for this use only; the model keeps them as given. At width 200 a left
    // margin of 150 counts as 100, and a negative one as 0.
    const int32_t mx = std::clamp(m_model.GetMarginX(), 0, width / 2);
    const int32_t my = std::clamp(m_model.GetMarginY(), 0, height / 2);

    // The row text fills the row inside the margin: its size gives way to the bold weight and
    // the edge, and to the odd size's extra pixel.
    textsurface::CTextSurfaceProperty row = m_model.GetFont();
    // The font's own size cancels out of the result, leaving the row height less twice the margin
    // and thickness, and one less for an odd size. With row height 16, margin 2 and no thickness,
    // size 16 gives 16 + 16 - 4 - 16 = 12 and size 15 gives 15 + 16 - 4 - 16 = 11. The size still
    // matters as the cap on the thickness.
    const int64_t size = row.size;
    const auto thickness = [size](float weight) { return std::min<int64_t>(textsurface::CeilPixels(weight), size); };
    const int64_t even = size + (size % 2 != 0 ? 1 : 0);
    row.size = common::SaturateInt32(size + rowHeight -
                                     2 * (std::max(thickness(row.weight), thickness(row.edge)) + my) - even);

    // Only the difference in count is created or removed, and at the back, so m_rows[i] remains
    // the i-th row from the top.
    CComponentSet& set = GetComponentSet();
    while (static_cast<int32_t>(m_rows.size()) < rows) m_rows.push_back(set.CreateComponent());
    while (static_cast<int32_t>(m_rows.size()) > rows) {
        set.RemoveComponent(m_rows.back());
        m_rows.pop_back();
    }
    for (CGUIComponent* part : m_rows) {
        CGUIPartsView* view = part->GetPartsView();
        if (!view) continue;
        view->EnsureSpriteKind(kKindText, 1);
        view->SetTextProperty(row, 1);
        // With the default sizes this is 200 - 8 - 16 = 176 wide and 16 - 4 = 12 high.
        view->SetTextSurfaceArea(0, 0, common::SaturateInt32(int64_t{width} - mx - kListScrollbarWidth),
                                 common::SaturateInt32(int64_t{rowHeight} - 2 * int64_t{my}), 1);
    }
    BuildHighlight(m_selection, 255, 100, 100);
    BuildHighlight(m_hoverPart, 255, 200, 200);
    if (CGUIScrollbarView* bar = GetScrollbar()) {
        // The bar counts in items, not pixels: it shows as many as there are row parts out of the
        // full item count.
        CGUIScrollbarModel& model = bar->GetModel();
        model.SetDisplayAmount(rows);
        model.SetSize(kListScrollbarWidth, height);
        model.SetPrevSize(kListScrollbarWidth);
        model.SetNextSize(kListScrollbarWidth);
        model.SetTotalScrollAmount(m_model.GetItemCount());
        // A new bar held a position read back within its default range only.
        if (m_restoredScroll) model.SetScrollPosition(*m_restoredScroll);
    }
    // Used for one rebuild only; otherwise each later rebuild would pull the list back to the
    // loaded position.
    m_restoredScroll.reset();
    BuildBackground(height);
}

// Makes a translucent fill one row high that ends where the scroll bar begins. The old steps are
// cleared first, since a rebuild runs on the same part again and would add to them.
void CGUIListBoxView::BuildHighlight(CGUIComponent* part, int32_t r, int32_t g, int32_t b) {
    CGUIPartsView* view = part ? part->GetPartsView() : nullptr;
    if (!view) return;
    view->SetClickReported(false);
    view->EnsureSpriteKind(kKindConstruction, 1);
    view->ClearConstructionProcess(1);
    const int32_t w = common::SaturateInt32(int64_t{m_model.GetWidth()} - kListScrollbarWidth),
                  h = m_model.GetRowHeight();
    // A size that does not fit adds no steps, but the build below still runs on the cleared
    // process.
    if (FitsPlainLook(w, h)) {
        view->SetConstructionSurface(w, h);
        view->AddConstructionFillWithAlpha(w, h, r, g, b, 200);
    }
    view->BuildConstruction(1);
}

// Uses the model's CG when the manager knows it, else a plain white area beside the scroll bar. An
// empty name, an unknown name and a missing manager all lead to the white area. The height is the
// one Rebuild raised to its minimum.
void CGUIListBoxView::BuildBackground(int32_t height) {
    CGUIPartsView* view = m_background ? m_background->GetPartsView() : nullptr;
    if (!view) return;
    m_background->GetModel().clickAllowed = true;
    view->SetClickReported(false);
    view->EnsureSpriteKind(kKindConstruction, 1);
    view->ClearConstructionProcess(1);
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    const std::string& cg = m_model.GetCGName();
    if (!cg.empty() && manager && manager->Exists(cg)) {
        view->SetConstructionCGSurface(cg, 1);
    } else {
        const int32_t w = common::SaturateInt32(int64_t{m_model.GetWidth()} - kListScrollbarWidth);
        if (FitsPlainLook(w, height)) {
            view->SetConstructionPixelOnlySurface(w, height, 1);
            view->AddConstructionBlendFill(w, height, 255, 255, 255);
        }
    }
    view->BuildConstruction(1);
}

// Modes 1 to 9 form a grid of three columns and three rows, from top-left to bottom-right; the
// offset leads from the origin point to the list's top-left corner. At 200 by 150, mode 5 gives
// -100, -75 and mode 9 gives -200, -150. Other modes, or no owner, give 0, 0.
void CGUIListBoxView::OriginOffset(int32_t* ox, int32_t* oy) {
    *ox = *oy = 0;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const int32_t mode = owner->GetModel().originMode;
    const int32_t w = GetWidth(1), h = GetHeight(1);
    if (mode == 2 || mode == 5 || mode == 8) *ox = -(w / 2);
    if (mode == 3 || mode == 6 || mode == 9) *ox = -w;
    if (mode >= 4 && mode <= 6) *oy = -(h / 2);
    if (mode >= 7 && mode <= 9) *oy = -h;
}

// Places the parts for this frame and fills in the row texts. The scroll position is read once at
// the top and used throughout, so a scroll made further down shows in the next frame.
void CGUIListBoxView::SyncSubParts(const CDrawState* state) {
    CGUIScrollbarView* bar = GetScrollbar();
    CGUIComponent* owner = GetComponent();
    if (!bar || !owner) return;
    const int32_t first = bar->GetModel().GetScrollPosition();
    const int32_t count = m_model.GetItemCount();
    const int32_t rows = VisibleRows();
    const int32_t width = m_model.GetWidth(), rowHeight = m_model.GetRowHeight();
    int32_t ox = 0, oy = 0;
    OriginOffset(&ox, &oy);
    const auto visibleRow = [&](int32_t index) { return index >= first && int64_t{index} < int64_t{first} + rows; };

    const bool onCursor = IsOnCursor();
    // While the mouse drives, the hover follows the cursor. In keyboard mode it stays as MoveHover
    // left it, wherever the cursor is.
    if (!m_keyboard) {
        int32_t cx = 0, cy = 0;
        if (guiinput::ReadCursor(cx, cy)) cx = ToViewCoordinate(cx), cy = ToViewCoordinate(cy);
        float sx = 0.0f, sy = 0.0f;
        owner->GetScreenTopLeft(&sx, &sy, state, 1);
        const float x = static_cast<float>(cx), y = static_cast<float>(cy);
        const float right = sx + static_cast<float>(int64_t{width} - kListScrollbarWidth);
        const float bottom = sy + static_cast<float>(static_cast<int64_t>(m_rows.size()) * rowHeight);
        // The area leaves out the scroll bar and includes its edges. A cursor 40 pixels below the
        // top with row height 16 and first item 3 gives 2.5 + 3 = 5.5, so item 5.
        if (onCursor && sx <= x && x <= right && sy <= y && y <= bottom) {
            const int32_t index =
                TruncToInt(static_cast<double>((y - sy) / static_cast<float>(rowHeight) + static_cast<float>(first)));
            // An index past the last item leaves the hover as it was; leaving the area sets it to
            // -1.
            if (index < count) m_hover = index;
        } else {
            m_hover = -1;
        }
    }
    const int32_t selected = m_model.GetSelectedIndex();
    const bool selectionShown = visibleRow(selected);
    const bool hoverShown = (onCursor || m_keyboard) && visibleRow(m_hover);

    const CGUIModel& own = owner->GetModel();
    // Copies the owner's flags to all parts when no highlight shows, to just the one highlight
    // when one shows, and to none when both do. This has to come before the lines that set
    // onCursorTransparent on highlights and rows, or it would overwrite them.
    GetComponentSet().ForEachComponent([&](CGUIComponent* part) {
        const bool take = (!selectionShown && !hoverShown) || (selectionShown && !hoverShown && part == m_selection) ||
                          (hoverShown && !selectionShown && part == m_hoverPart);
        if (!take) return;
        CGUIModel& model = part->GetModel();
        model.mipmap = own.mipmap;
        model.onCursorTransparent = own.onCursorTransparent;
        model.swipe = own.swipe;
    });
    const auto rowY = [&](int64_t index) {
        return static_cast<float>(int64_t{oy} + (index - first) * int64_t{rowHeight});
    };
    if (selectionShown) {
        m_selection->SetPosition(static_cast<float>(ox), rowY(selected));
        m_selection->GetModel().onCursorTransparent = true;
    }
    m_selection->GetModel().show = selectionShown;
    if (hoverShown) m_hoverPart->SetPosition(static_cast<float>(ox), rowY(m_hover));
    m_hoverPart->GetModel().onCursorTransparent = true;
    m_hoverPart->GetModel().show = hoverShown;

    m_scrollbar->SetPosition(static_cast<float>(int64_t{ox} + width - kListScrollbarWidth), static_cast<float>(oy));
    m_scrollbar->GetModel().soundNames[2] = own.soundNames[2];
    m_scrollbar->GetModel().soundNames[3] = own.soundNames[3];

    // Only SelectItem asks for this scroll; a click selects a row without moving the list. With
    // first 2, 9 rows and selection 15 the position becomes 15 - 9 + 1 = 7, which shows items 7 to
    // 15.
    if (selected != m_lastSelected && m_scrollToSelection) {
        if (selected < first)
            bar->GetModel().SetScrollPosition(selected);
        else if (int64_t{selected} >= int64_t{first} + rows)
            bar->GetModel().SetScrollPosition(common::SaturateInt32(int64_t{selected} - rows + 1));
    }
    // Dropped even if no scroll was needed, so a later selection change by other means does not
    // scroll.
    m_scrollToSelection = false;
    m_lastSelected = selected;

    m_background->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
    const int32_t mx = std::clamp(m_model.GetMarginX(), 0, width / 2);
    const int32_t my = std::clamp(m_model.GetMarginY(), 0, m_model.GetHeight() / 2);
    // Part i gets the text of item first + i each frame, which is how scrolling becomes visible.
    // Past the last item the text is empty.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CGUIComponent* part = m_rows[i];
        if (count > 0)
            if (CGUIPartsView* view = part->GetPartsViewIfAny())
                view->SetText(m_model.GetItemText(common::SaturateInt32(int64_t{first} + static_cast<int64_t>(i))), 1);
        part->SetPosition(static_cast<float>(int64_t{ox} + mx),
                          static_cast<float>(int64_t{oy} + my + static_cast<int64_t>(i) * rowHeight));
        part->GetModel().onCursorTransparent = true;
    }
    // Hands the bar's position to the model for saving. A changed value also raises the layout
    // flag, so the next Update rebuilds.
    if (first != m_model.GetScrollPosition()) m_model.SetScrollPosition(first);
}

// Finds the item under a click given in screen coordinates and selects it. It sets the model
// directly instead of calling SelectItem, so the list does not scroll and the event can name its
// sender. Clicking the selected item again still sends the event.
void CGUIListBoxView::OnClick(IEventSender* sender, int32_t x, int32_t y) {
    CGUIComponent* owner = GetComponent();
    CGUIScrollbarView* bar = GetScrollbar();
    if (!owner || !bar) return;
    const int32_t barWidth = bar->GetWidth(1);
    float sx = 0.0f, sy = 0.0f;
    owner->GetScreenPosition(&sx, &sy);
    int32_t ox = 0, oy = 0;
    OriginOffset(&ox, &oy);
    // GetScreenPosition is shifted by the origin offset to reach the list's top-left corner.
    sx += static_cast<float>(ox);
    sy += static_cast<float>(oy);
    const float cx = static_cast<float>(x), cy = static_cast<float>(y);
    const float rowHeight = static_cast<float>(m_model.GetRowHeight());
    const float right = sx + static_cast<float>(int64_t{m_model.GetWidth()} - barWidth);
    const float bottom = sy + rowHeight * static_cast<float>(m_rows.size());
    if (cx < sx || cx > right || cy < sy || cy > bottom) return;
    // A click 20 pixels below the top with row height 16 and scroll position 4 gives 1.25 + 4 =
    // 5.25, so item 5.
    const int32_t index = TruncToInt(
        static_cast<double>((cy - sy) / rowHeight + static_cast<float>(bar->GetModel().GetScrollPosition())));
    // The bottom edge counts as inside and can give an index one past the last item; an empty list
    // has no valid index at all.
    if (index < 0 || index >= m_model.GetItemCount()) return;
    m_model.SetSelectedIndex(index);
    m_hover = index;
    const SSelectedEventArgs selectedArgs(index);
    GetSubject().Notify(&selectedArgs, sender);
}

// The list reacts first and then passes the event to the base class, including events without
// arguments and kinds it does not handle.
void CGUIListBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (args) {
        switch (args->GetType()) {
        case kEventMouseMove:
            // The cast makes both sides the same pointer type, so the sender can be compared with
            // the background part.
            if (m_background && sender == static_cast<IEventSender*>(m_background)) m_keyboard = false;
            break;
        case kEventMouseWheel:
            if (CGUIScrollbarView* bar = GetScrollbar()) {
                const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
                // Widened before subtracting so the difference cannot overflow. Going from first 1
                // to second 0 gives -3, three items towards the top.
                const int64_t moved = 3 * (int64_t{wheel->second} - wheel->first);
                bar->GetModel().SetScrollPosition(common::SaturateInt32(bar->GetModel().GetScrollPosition() + moved));
            }
            break;
        case kEventMouseClick: {
            const auto* click = static_cast<const SMouseClickEventArgs*>(args);
            if (click->button == 1 || click->button == 2) OnClick(sender, click->x, click->y);
            break;
        }
        default: break;
        }
    }
    CGUICompositeView::NotifyEvent(sender, args);
}

}  // namespace partsengine
