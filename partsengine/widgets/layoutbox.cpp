/*
 * Arranges the children of a layout box as a column, a row or a free group, and works out the
 * box's own size from them. Each frame Update first adjusts the wrap size to the parent's growth,
 * then runs the layout, then announces Created. Placement needs the box's size to find its
 * starting corner, so both layout passes call GetSize, which measures the children or returns the
 * size kept during a GUI update. Measure and LayOut walk the same child list with the same wrap
 * limit and must break lines at the same children, or the box would not fit its contents.
 */
#include "partsengine/widgets/layoutbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsrelation.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

namespace {

// The offset of a box's top-left corner from its origin point, for an origin mode or alignment
// numbered 1..9 in reading order.
int32_t OffsetX(int32_t width, int32_t mode) {
    // The middle column is 2, 5, 8 and the right one 3, 6, 9; other values, 0 included, give no
    // offset. Integer division drops the half pixel towards zero: a width of 101 in mode 5 gives
    // -50.
    if (mode == 2 || mode == 5 || mode == 8) return -width / 2;
    if (mode == 3 || mode == 6 || mode == 9) return -width;
    return 0;
}

int32_t OffsetY(int32_t height, int32_t mode) {
    if (mode == 4 || mode == 5 || mode == 6) return -height / 2;
    if (mode == 7 || mode == 8 || mode == 9) return -height;
    return 0;
}

bool AlignedLeft(int32_t a) { return a == 1 || a == 4 || a == 7; }
bool AlignedRight(int32_t a) { return a == 3 || a == 6 || a == 9; }
bool AlignedTop(int32_t a) { return a == 1 || a == 2 || a == 3; }
bool AlignedBottom(int32_t a) { return a == 7 || a == 8 || a == 9; }

bool IsShownChild(CGUIComponent& child, bool messageWindowShown) {
    const CGUIModel& m = child.GetModel();
    // A child linked to the message window counts only while that window is shown; a hidden child
    // stays in the list but takes no room.
    return m.show && m.shownInEditor && child.IsCheckBoxLinkShown() && (!m.messageWindowShowLink || messageWindowShown);
}

// The children in list order, numbers without a part skipped, into a buffer kept between frames.
void CollectChildren(std::vector<SLayoutChild>& children, CGUIComponent* owner, CPartsRegistry* registry,
                     bool messageWindowShown) {
    children.clear();
    if (!owner || !registry) return;
    for (int32_t number : owner->GetModel().children) {
        CGUIComponent* part = registry->FindComponentPointer(number);
        if (!part) continue;
        SLayoutChild child;
        child.part = part;
        child.shown = IsShownChild(*part, messageWindowShown);
        const CGUIModel& m = part->GetModel();
        CGUIView* view = part->GetViewPointer();
        // Extents include the margins, so the walks can add them up directly. A child 50 wide with
        // margins 5 and 10 has an extent of 65; a part without a view contributes its margins
        // alone.
        child.extent[0] = (view ? view->GetWidth(1) : 0) + m.marginLeft + m.marginRight;
        child.extent[1] = (view ? view->GetHeight(1) : 0) + m.marginTop + m.marginBottom;
        children.push_back(child);
    }
}

// The view's extent along an axis (0 x, 1 y) in view coordinates.
float ViewExtent(int axis) {
    const SDisplayInfo info = GetDisplayInfo();
    return ToViewCoordinateF(static_cast<float>(axis == 0 ? info.viewWidth : info.viewHeight));
}

// Saturating, NaN giving 0: sizes and wrap sizes come from records and scripts.
int32_t CeilToInt(double v) { return TruncToInt(std::ceil(v)); }

}  // namespace

// ---- Model

void CGUILayoutBoxModel::SetLayoutType(uint8_t type) { Assign(m_type, type, m_changed); }

void CGUILayoutBoxModel::SetWrap(bool allowed, float size) {
    Assign(m_wrap, allowed, m_changed);
    Assign(m_wrapSize, size, m_changed);
}

void CGUILayoutBoxModel::SetWrapSizeIsRate(bool rate) { Assign(m_wrapRate, rate, m_changed); }

void CGUILayoutBoxModel::SetAlignment(uint8_t alignment) { Assign(m_alignment, alignment, m_changed); }

// Alignments that the stacking direction cannot honour fall back to 1, the top left. A column
// cannot be centred vertically, so 4, 5 and 6 become 1, and a row cannot be centred horizontally,
// so 2, 5 and 8 do. Once wrapping is allowed, centring across the stack is dropped too: a wrapping
// column turns 2 into 1, while 3 stays 3. The stored alignment is not changed, so turning wrapping
// off brings it back.
int32_t CGUILayoutBoxModel::GetEffectiveAlignment() const {
    const int32_t a = m_alignment;
    if (m_type == kLayoutVertical && (a == 4 || a == 5 || a == 6 || (m_wrap && (a == 2 || a == 8)))) return 1;
    if (m_type == kLayoutHorizontal && (a == 2 || a == 5 || a == 8 || (m_wrap && (a == 4 || a == 6)))) return 1;
    return a;
}

void CGUILayoutBoxModel::SetPadding(int32_t top, int32_t bottom, int32_t left, int32_t right) {
    // This order, top, bottom, left, right, is also the order of the four values in the save image
    // and in the activity text.
    const int32_t values[4] = {top, bottom, left, right};
    for (int i = 0; i < 4; ++i) Assign(m_padding[i], values[i], m_changed);
}

// The field order and widths must match what LoadImage reads from version 39 on, with type and
// alignment as single bytes.
bool CGUILayoutBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteByte(m_type);
    out.WriteByte(m_wrap ? 1 : 0);
    out.WriteFloat(m_wrapSize);
    out.WriteByte(m_wrapRate ? 1 : 0);
    out.WriteByte(m_alignment);
    for (int32_t padding : m_padding) out.WriteInt32(padding);
    return true;
}

bool CGUILayoutBoxModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    // Set before reading, because a read that fails halfway has already replaced some of the
    // fields.
    m_changed = true;
    const bool bytes = dataVersion >= 39;
    // Before version 39 the type and alignment were stored as 32-bit values, of which the low byte
    // is kept; the two flags are single bytes in every version. Reading the wrong width would
    // shift all the fields that follow.
    const auto small = [&](uint8_t& field) {
        if (bytes) return in.ReadByte(field);
        int32_t wide = 0;
        if (!in.ReadInt32(wide)) return false;
        field = static_cast<uint8_t>(wide & 0xFF);
        return true;
    };
    uint8_t flag = 0;
    if (!small(m_type) || !in.ReadByte(flag)) return false;
    // Only 1 means true; any other stored byte reads as false.
    m_wrap = flag == 1;
    if (!in.ReadFloat(m_wrapSize) || !in.ReadByte(flag)) return false;
    m_wrapRate = flag == 1;
    if (!small(m_alignment)) return false;
    for (int32_t& padding : m_padding)
        if (!in.ReadInt32(padding)) return false;
    return true;
}

bool CGUILayoutBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        // The keys are UTF-8 in the source and are converted to code page 932 for the output;
        // ReadEX converts the same keys to find them again.
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    line("レイアウトタイプ", common::FormatString("%d", m_type));
    line("折り返し許可", m_wrap ? "1" : "0");
    line("折り返しサイズ", common::FormatString("%f", m_wrapSize));
    line("折り返しサイズをレートとして認識する", m_wrapRate ? "1" : "0");
    line("配置", common::FormatString("%d", m_alignment));
    line("パディング",
         common::FormatString("[%d, %d, %d, %d]", m_padding[0], m_padding[1], m_padding[2], m_padding[3]));
    return true;
}

bool CGUILayoutBoxModel::ReadEX(int32_t activityVersion, const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    m_type = static_cast<uint8_t>(reader.GetInt(key("レイアウトタイプ"), 0) & 0xFF);
    m_wrap = reader.GetInt(key("折り返し許可"), 0) == 1;
    m_wrapSize = reader.GetFloat(key("折り返しサイズ"), 0.0f);
    // Activity data up to version 4 is always read as a plain size, even if the key is present.
    m_wrapRate = activityVersion > 4 && reader.GetInt(key("折り返しサイズをレートとして認識する"), 0) == 1;
    m_alignment = static_cast<uint8_t>(reader.GetInt(key("配置"), 0) & 0xFF);
    const common::CEXArrayReader padding(reader.GetArray(key("パディング")));
    for (int32_t i = 0; i < 4; ++i) m_padding[i] = padding.GetInt(i, 0);
    m_changed = true;
    return true;
}

// ---- View

CGUILayoutBoxView::CGUILayoutBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    SetUpView(context, registry, component);
    for (int32_t type = 0; type < kEventTypeCount; ++type)
        if (type != kEventDragged && type != kEventCreated && type != kEventFixed && type != kEventClosing)
            GetSubject().Block(type);
}

bool CGUILayoutBoxView::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    return m_model.LoadImage(dataVersion, in);
}

bool CGUILayoutBoxView::ReadEX(int32_t, int32_t activityVersion, const common::CEXTreeReader& reader,
                               const IActivityContext*) {
    return m_model.ReadEX(activityVersion, reader);
}

int32_t CGUILayoutBoxView::GetWrapLimit() const {
    float limit = m_model.GetWrapSize();
    // A rate is a share of the view's extent along the stacking axis: 0.5 in a row with a view 800
    // wide gives a limit of 400. Columns use the height.
    if (m_model.IsWrapSizeRate()) limit *= ViewExtent(m_model.GetLayoutType() == kLayoutHorizontal ? 0 : 1);
    return TruncToInt(static_cast<double>(limit));
}

void CGUILayoutBoxView::Update(int32_t, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    const uint8_t type = m_model.GetLayoutType();
    // Only growth along the stacking axis moves the wrap limit, and a free layout has no such
    // axis.
    const int32_t growth = type == kLayoutHorizontal ? widthChange : type == kLayoutVertical ? heightChange : 0;
    if (growth != 0) {
        // A rate grows against the same view extent the passes read it with.
        const float extent = ViewExtent(type == kLayoutHorizontal ? 0 : 1);
        const bool rate = m_model.IsWrapSizeRate();
        // A rate is turned into a length, grown and turned back: 0.5 of 800 is 400, a growth of 40
        // makes it 440, and 440 / 800 stores 0.55. A plain size just gains the growth.
        float size = m_model.GetWrapSize() * (rate ? extent : 1.0f) + static_cast<float>(growth);
        if (rate && extent != 0.0f) size /= extent;
        m_model.SetWrap(m_model.IsWrapAllowed(), size);
    }
    // Cleared after SetWrap, so the adjustment made here does not leave the model marked as
    // changed.
    m_model.SetChanged(false);
    RunLayout(state);
    const SCreatedEventArgs args;
    GetSubject().Notify(&args);
}

void CGUILayoutBoxView::RunLayout(const CDrawState* state) {
    CGUIComponent* own = GetComponent();
    if (!own) return;
    // Without a draw state the box counts as visible and the message window as shown.
    const bool visible = state ? state->visible : true;
    // A hidden box skips its layout unless it serves as an alpha clipper in the tree, where the
    // positions of its children still matter.
    if (!visible && !own->IsAlphaClipperInTree()) return;
    const bool messageWindowShown = state ? state->messageWindowLink : true;
    if (m_model.GetLayoutType() == kLayoutFree)
        LayoutFree();
    else
        LayOut(messageWindowShown);
}

void CGUILayoutBoxView::LayoutFree() {
    CGUIComponent* own = GetComponent();
    int32_t width = 0, height = 0;
    GetSize(&width, &height, 1);
    const int32_t origin = own->GetModel().originMode;
    // Moves each child by the box's top-left corner, so that child positions count from that
    // corner whatever the origin mode. A box 200 wide with origin mode 5 gives x = -100. The
    // children keep their own positions and origin modes.
    const float x = static_cast<float>(OffsetX(width, origin));
    const float y = static_cast<float>(OffsetY(height, origin));
    std::vector<SLayoutChild> children;
    CollectChildren(children, own, GetRegistry(), true);
    for (const SLayoutChild& child : children) child.part->SetLayoutOffset(x, y);
}

// The column (vertical) and row (horizontal) passes are one walk with the axes exchanged: "along"
// is the stacking axis, "across" the one new columns or rows advance on.
void CGUILayoutBoxView::LayOut(bool messageWindowShown) {
    CGUIComponent* own = GetComponent();
    int32_t width = 0, height = 0;
    GetSize(&width, &height, 1);
    const int32_t e = m_model.GetEffectiveAlignment();
    const int32_t o = own->GetModel().originMode;
    const int along = m_model.GetLayoutType() == kLayoutHorizontal ? 0 : 1;
    const int across = 1 - along;
    // Right alignment stacks leftwards and bottom alignment upwards, so the first child lies
    // nearest the aligned edge.
    const int32_t dirX = AlignedRight(e) ? -1 : 1;
    const int32_t dirY = AlignedBottom(e) ? -1 : 1;
    const int32_t dir[2] = {dirX, dirY};
    // The starting point relative to the box's origin: go to the top-left corner, from there to
    // the aligned edge, then inwards by the padding. For a width of 200, origin mode 2, alignment
    // 3 and right padding 10 this is -100 + 200 - 10 = 90, ten short of the right edge at 100.
    // Centred axes take no padding.
    const int32_t start[2] = {OffsetX(width, o) - OffsetX(width, e) +
                                  (AlignedLeft(e)    ? m_model.GetPaddingLeft()
                                   : AlignedRight(e) ? -m_model.GetPaddingRight()
                                                     : 0),
                              OffsetY(height, o) - OffsetY(height, e) +
                                  (AlignedTop(e)      ? m_model.GetPaddingTop()
                                   : AlignedBottom(e) ? -m_model.GetPaddingBottom()
                                                      : 0)};
    const bool wrap = m_model.IsWrapAllowed();
    const int64_t limit = GetWrapLimit();
    // Kept in 64 bits, since extents from loaded data could overflow 32 bits when added up.
    int64_t current[2] = {start[0], start[1]};
    int64_t line = 0;
    std::vector<SLayoutChild>& children = m_children;
    CollectChildren(children, own, GetRegistry(), messageWindowShown);
    for (const SLayoutChild& child : children) {
        CGUIModel& m = child.part->GetModel();
        // Each child is anchored at the same corner or edge the stack grows from, so its position
        // needs no correction for its own size. This overwrites the child's own origin mode.
        m.originMode = static_cast<uint8_t>(e);
        // A layout offset left by an earlier free layout would shift the stack.
        child.part->SetLayoutOffset(0.0f, 0.0f);
        if (child.shown && wrap &&
            std::llabs(dir[along] * int64_t{child.extent[along]} + current[along] - start[along]) > limit) {
            // Must come before line is reset. A child that is too long at the very start of the
            // first line wraps with line at 0, so it leaves no empty line before it.
            current[across] += line * dir[across];
            current[along] = start[along];
            line = 0;
        }
        // Only the margin on the anchored side shifts the child; the opposite one is already in
        // its extent and keeps the next child away.
        const int64_t x = current[0] + (AlignedLeft(e) ? m.marginLeft : AlignedRight(e) ? -m.marginRight : 0);
        const int64_t y = current[1] + (AlignedTop(e) ? m.marginTop : AlignedBottom(e) ? -m.marginBottom : 0);
        child.part->SetPosition(static_cast<float>(x), static_cast<float>(y));
        // A hidden child is still given the current position but does not move the stack on, so
        // the next child takes the same place.
        if (!child.shown) continue;
        line = std::max<int64_t>(line, child.extent[across]);
        current[along] += dir[along] * int64_t{child.extent[along]};
    }
}

void CGUILayoutBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    // During a GUI update the kept size is reused until it is stale, which spares nested boxes
    // from measuring their whole subtree on every ask. Outside an update each call measures again.
    if (IsGUIUpdateRunning() && !m_sizeStale) {
        *width = m_width, *height = m_height;
        return;
    }
    // Also protects m_measured: a nested ask for the same box would clear and refill the buffer
    // while the outer Measure is still using it.
    const CSizingScope scope(m_sizing);
    if (!scope.Entered()) {
        *width = *height = 0;
        return;
    }
    const CGUIComponent* own = GetComponent();
    Measure(&m_width, &m_height, own ? own->GetDrawState().messageWindowLink : true);
    m_sizeStale = false;
    *width = m_width, *height = m_height;
}

void CGUILayoutBoxView::Measure(int32_t* width, int32_t* height, bool messageWindowShown) {
    *width = *height = 0;
    // A separate buffer from the one LayOut uses, because collecting children there can lead to a
    // measurement of this same box.
    std::vector<SLayoutChild>& children = m_measured;
    CollectChildren(children, GetComponent(), GetRegistry(), messageWindowShown);
    if (m_model.GetLayoutType() == kLayoutFree) {
        // Children that are all hidden measure 0 x 0, like no children at all.
        bool any = false;
        double right = 0.0, bottom = 0.0;
        for (const SLayoutChild& child : children) {
            if (!child.shown) continue;
            CGUIView* view = child.part->GetViewPointer();
            const int32_t w = view ? view->GetWidth(1) : 0;
            const int32_t h = view ? view->GetHeight(1) : 0;
            const int32_t mode = child.part->GetModel().originMode;
            // The child's right edge, seen from the box's corner: position 50, width 40 and origin
            // mode 5 give 50 - 20 + 40 = 70. Margins and padding play no part in a free layout.
            const double r = static_cast<double>(child.part->GetPositionX()) + OffsetX(w, mode) + w;
            const double b = static_cast<double>(child.part->GetPositionY()) + OffsetY(h, mode) + h;
            // The first shown child sets the value instead of being compared with 0, so a group
            // lying wholly at negative positions keeps its negative edge.
            right = any ? std::max(right, r) : r;
            bottom = any ? std::max(bottom, b) : b;
            any = true;
        }
        if (any) *width = CeilToInt(right), *height = CeilToInt(bottom);
        return;
    }
    const int along = m_model.GetLayoutType() == kLayoutHorizontal ? 0 : 1;
    const int across = 1 - along;
    const bool wrap = m_model.IsWrapAllowed();
    const int64_t limit = GetWrapLimit();
    int64_t lineAlong = 0, lineAcross = 0, longest = 0, finished = 0;
    for (const SLayoutChild& child : children) {
        if (!child.shown) continue;
        // The same test as in LayOut, without the direction. For a row with a limit of 100,
        // children of 60 x 20 and 50 x 30 form two lines: longest is 60 and the heights add up to
        // 20 + 30, giving 60 x 50 before padding.
        if (wrap && lineAlong + child.extent[along] > limit) {
            finished += lineAcross;
            lineAlong = lineAcross = 0;
        }
        lineAlong += child.extent[along];
        lineAcross = std::max<int64_t>(lineAcross, child.extent[across]);
        longest = std::max(longest, lineAlong);
    }
    // The last line is never closed by a wrap, so its thickness is added here.
    const int64_t acrossTotal = finished + lineAcross;
    const int64_t padX = int64_t{m_model.GetPaddingLeft()} + m_model.GetPaddingRight();
    const int64_t padY = int64_t{m_model.GetPaddingTop()} + m_model.GetPaddingBottom();
    const int64_t w = (along == 1 ? acrossTotal : longest) + padX;
    const int64_t h = (along == 1 ? longest : acrossTotal) + padY;
    *width = static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
    *height = static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

}  // namespace partsengine
