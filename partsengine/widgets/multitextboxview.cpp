/*
 * Shows and edits multi-line text with five inner components: background, text, caret and two
 * scroll bars. The caret is not a number but a split, with m_left holding the text before it and
 * m_right the text after it; a selection runs from m_anchor to that split. Key and mouse events
 * change the halves as they arrive, while Update, once a frame, rebuilds the look if the model
 * changed, takes typed text, places the parts and reports a changed text. Code that alters the
 * joined text must write it to the model at once, since UpdateEditing takes any difference for a
 * text set from outside and sends the caret to the start.
 */
#include "partsengine/widgets/multitextboxview.h"

#include <algorithm>
#include <utility>

#include "cg/cgmanager/cgmanager.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/saturate.h"
#include "foundation/shellapi/windowservices.h"
#include "foundation/win32only/clipboard.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/scrollbarview.h"
#include "partsengine/widgets/sjistext.h"
#include "partsengine/widgets/textboxview.h"
#include "partsengine/widgets/textentry.h"
#include "shell/input/inputengine.h"

namespace partsengine {

namespace {

// Nothing here keeps the new view, so the caller takes it over.
CGUIView* MakeMultiTextBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIMultiTextBoxView(context, registry, component);
}

// Script colours may lie outside a byte: 300 becomes 255 and -5 becomes 0.
int32_t MultiTextBoxChannel(int32_t v) { return std::clamp(v, 0, 255); }

using textentry::KeyOf;
using textentry::TakeFirst;
using textentry::TakeLast;

// A byte position moved past the trail byte when it falls inside a double-byte character of the
// line starting at `lineStart`.
size_t OnCharacterBoundary(const std::string& text, size_t lineStart, size_t position) {
    // The walk has to begin at a known character start, because a Shift-JIS trail byte can look
    // like a lead byte or an ASCII letter. With two double-byte characters from lineStart 0,
    // position 3 steps 0, 2, 4 and gives 4.
    size_t at = lineStart;
    while (at < position && at < text.size()) at += SJISCharacterLength(text, at);
    return std::min(at, text.size());
}

// `text` must not be `left` or `right` itself, since `left` is overwritten before `right` is cut
// from it. `position` may equal the text size but not pass it, or substr throws.
void SplitAt(const std::string& text, size_t position, std::string& left, std::string& right) {
    left = text.substr(0, position);
    right = text.substr(position);
}

// OnKey tests kKeyEnd to kKeyDown as one range, which works because End, Home and the four arrows
// have the consecutive codes 35 to 40.
constexpr int32_t kKeyMouseLeft = 1, kKeyBackspace = 8, kKeyEnter = 13, kKeyShift = 16, kKeyCtrl = 17, kKeyEnd = 35,
                  kKeyHome = 36, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyDelete = 46, kKeyA = 65,
                  kKeyC = 67, kKeyV = 86, kKeyX = 88;

}  // namespace

void RegisterMultiTextBoxViewKind() { RegisterViewKind(kViewKindMultiTextBox, MakeMultiTextBox); }

// Moves the part of the line before the caret over to `right`: "ab\ncd" and "ef" become "ab\n" and
// "cdef". Searching by bytes is sound here because a line feed's value lies below the range of
// Shift-JIS trail bytes.
void MoveCaretToLineStart(std::string& left, std::string& right) {
    if (left.empty() || left.back() == '\n') return;
    const size_t lf = left.rfind('\n');
    const size_t from = lf == std::string::npos ? 0 : lf + 1;
    right.insert(0, left.substr(from));
    left.erase(from);
}

// The caret stops in front of the line feed, not after it: "ab" and "cd\nef" become "abcd" and
// "\nef". On the last line it goes to the end of the text.
void MoveCaretToLineEnd(std::string& left, std::string& right) {
    if (right.empty() || right.front() == '\n') return;
    const size_t lf = right.find('\n');
    const size_t to = lf == std::string::npos ? right.size() : lf;
    left += right.substr(0, to);
    right.erase(0, to);
}

// Keeps the column, counted in bytes, and does nothing on the first line. For "abc\nde" and "f", n
// is 3, c is 3 and p is -1; 3 is less than 4, so the position is 2 and the caret lands after "ab".
// For "a\nbcd" the upper line is too short (c is 4, the limit 2), so the caret goes to n, the end
// of that line.
void MoveCaretUp(std::string& left, std::string& right) {
    const size_t n = left.rfind('\n');
    if (n == std::string::npos) return;
    const std::string text = left + right;
    const size_t c = left.size() - n;
    // With a line feed at index 0 there is no earlier one; n - 1 would wrap round to npos and the
    // search would find the same line feed again.
    const size_t before = n == 0 ? std::string::npos : left.rfind('\n', n - 1);
    const int64_t p = before == std::string::npos ? -1 : static_cast<int64_t>(before);
    size_t position =
        static_cast<int64_t>(c) < static_cast<int64_t>(n) - p ? static_cast<size_t>(p + static_cast<int64_t>(c)) : n;
    // The same byte column can fall in the middle of a double-byte character of the other line,
    // and splitting there would break the character.
    position = OnCharacterBoundary(text, static_cast<size_t>(p + 1), position);
    SplitAt(text, position, left, right);
}

// Counterpart of MoveCaretUp, doing nothing on the last line. For "a" and "bc\nde\nf", a is 3, c
// is 2 and e is 6, so the position is 5, after the "d". From "ab" c is 3, which reaches e - a, so
// the caret stops at 6, the end of the shorter line.
void MoveCaretDown(std::string& left, std::string& right) {
    const std::string text = left + right;
    const size_t a = text.find('\n', left.size());
    if (a == std::string::npos) return;
    const size_t last = left.rfind('\n');
    const int64_t p = last == std::string::npos ? -1 : static_cast<int64_t>(last);
    const size_t c = static_cast<size_t>(static_cast<int64_t>(left.size()) - p);
    const size_t next = text.find('\n', a + 1);
    const size_t e = next == std::string::npos ? text.size() : next;
    size_t position = c >= e - a ? e : a + c;
    position = OnCharacterBoundary(text, a + 1, position);
    SplitAt(text, position, left, right);
}

// The other methods use these five pointers without testing them, so all of them are created
// before anything else can run.
CGUIMultiTextBoxView::CGUIMultiTextBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    m_background = set.CreateComponent();
    m_textPart = set.CreateComponent();
    m_caretPart = set.CreateComponent();
    m_verticalBar = set.CreateComponent();
    m_horizontalBar = set.CreateComponent();
    for (int32_t type : {kEventScroll, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

void CGUIMultiTextBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

// The view is asked for by its kind on each call and may be null, so callers test it. The cast
// relies on that kind being served by a CGUIScrollbarView.
CGUIScrollbarView* CGUIMultiTextBoxView::GetVerticalBar() {
    CGUIView* view = m_verticalBar->GetWidgetView(kViewKindVScrollbar);
    return view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
}

CGUIScrollbarView* CGUIMultiTextBoxView::GetHorizontalBar() {
    CGUIView* view = m_horizontalBar->GetWidgetView(kViewKindHScrollbar);
    return view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
}

// Counts characters, not bytes: two double-byte characters before the caret give 2, not 4. The
// anchor and the ranges passed to DeleteRange and GetRangeText use the same unit.
int32_t CGUIMultiTextBoxView::GetCaretIndex() const { return CountSJISCharacters(m_left); }

// Rounds the size up to an even number and adds the larger of the weight and edge margins on both
// sides, each capped at the size. Size 15 with margins of 2 and 1 pixels gives 16 + 2 * 2 = 20.
// The caret, the line step, the wheel and the hit test all build on this value.
int32_t CGUIMultiTextBoxView::GetLineHeight() const {
    const textsurface::CTextSurfaceProperty& p = m_model.GetTextProperty();
    const int64_t s = p.size;
    const int64_t even = s + (s % 2 != 0 ? 1 : 0);
    const int64_t m = std::max(std::min<int64_t>(textsurface::CeilPixels(p.weight), s),
                               std::min<int64_t>(textsurface::CeilPixels(p.edge), s));
    return common::SaturateInt32(even + 2 * m);
}

// An anchor of -1 means no selection. Otherwise the anchor may lie on either side of the caret, as
// moving left with Shift held puts the caret before it.
void CGUIMultiTextBoxView::DropSelection() {
    m_anchor = -1;
    m_highlightedCaret = -1;
}

// Puts the caret at the start of the loaded text and copies the text to m_lastReported, so that
// restoring is not announced as a change. The bars get the positions as well, since UpdateEditing
// copies theirs back over the model's. This is done even after a failed read, with whatever the
// model holds by then.
bool CGUIMultiTextBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.LoadImage(in);
    if (CGUIScrollbarView* bar = GetVerticalBar()) bar->GetModel().SetScrollPosition(m_model.GetVerticalPosition());
    if (CGUIScrollbarView* bar = GetHorizontalBar()) bar->GetModel().SetScrollPosition(m_model.GetHorizontalPosition());
    m_restoreScroll = true;
    m_left.clear();
    m_right = m_lastReported = m_model.GetText();
    return read;
}

// Same steps as LoadImage. The model's ReadEX raises its changed flag in any case, so the next
// Update rebuilds and applies m_restoreScroll.
bool CGUIMultiTextBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.ReadEX(reader);
    if (CGUIScrollbarView* bar = GetVerticalBar()) bar->GetModel().SetScrollPosition(m_model.GetVerticalPosition());
    if (CGUIScrollbarView* bar = GetHorizontalBar()) bar->GetModel().SetScrollPosition(m_model.GetHorizontalPosition());
    m_restoreScroll = true;
    m_left.clear();
    m_right = m_lastReported = m_model.GetText();
    return read;
}

// The bars are widgets with views of their own, asked for their sprites after the base class has
// had its turn. A hidden or fully transparent bar is passed over.
void CGUIMultiTextBoxView::UpdateSprites(DeferredPartsList& parts, bool defer) {
    CGUICompositeView::UpdateSprites(parts, defer);
    for (CGUIComponent* bar : {m_verticalBar, m_horizontalBar}) {
        const CGUIModel& model = bar->GetModel();
        if (!model.show || !model.shownInEditor || model.alpha == 0) continue;
        if (CGUIView* view = bar->GetViewPointer()) view->UpdateSprites(parts, defer);
    }
}

// The rebuild comes before the editing step, which uses the bar thicknesses and scroll ranges set
// there. A size change goes through the model first, so that it can trigger that rebuild in the
// same frame.
void CGUIMultiTextBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    // The wrap at 1000000000 is a multiple of the 1000 used for blinking, so the rhythm does not
    // jump there. A negative elapsed time counts as 0.
    m_blink = common::SaturateInt32(int64_t{m_blink} + std::max(elapsed, 0)) % 1000000000;
    if (m_model.IsChanged()) RebuildFrame();
    UpdateEditing(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    // Reads the screen position of the caret part, so it follows the update of the components.
    if (HasFocus() && GetComponent() && GetComponent()->IsInTopLayer()) PlaceIMEWindow();
    GetComponentSet().UpdateHover();
    AnnounceCreated();
}

// Works from the model alone, in an order that matters: text style first, then the background and
// caret surfaces, then the bars' names, thicknesses, sizes and ranges, and last any restored
// scroll positions, which need those ranges. A box without a positive width and height skips the
// surfaces but still sets up the bars.
void CGUIMultiTextBoxView::RebuildFrame() {
    m_model.SetChanged(false);
    const int32_t width = m_model.GetWidth(), height = m_model.GetHeight();
    const int32_t lineHeight = GetLineHeight();
    if (CGUIPartsView* text = m_textPart->GetPartsView(); text && text->EnsureSpriteKind(kKindText, 1)) {
        text->SetTextProperty(m_model.GetTextProperty(), 1);
        text->SetTextShowLineBreaks(true, 1);
        text->SetTextCharSpace(m_model.GetCharacterSpacing(), 1);
        text->SetTextLineSpace(m_model.GetLineSpacing(), 1);
        // Typed dashes stay as they were typed.
        if (CTextSprite* sprite = text->GetTextSprite(1)) sprite->SetDashJoining(false);
    }
    if (width > 0 && height > 0) {
        if (CGUIPartsView* background = m_background->GetPartsView();
            background && background->EnsureSpriteKind(kKindConstruction, 1)) {
            background->ClearConstructionProcess(1);
            const std::string& cg = m_model.GetBackgroundCGName();
            // A CG larger than the box is shown whole, not cropped to the box.
            int32_t cw = 0, ch = 0;
            if (cgmanager::CCGManager* manager = cgmanager::GetCGManager(); manager && !cg.empty())
                manager->GetCGSize(cg, &cw, &ch);
            // Takes the larger extent on each axis separately: a 256 by 100 box with a 200 by 120
            // CG gets a surface of 256 by 120. If that does not fit, the cleared process is built
            // without steps, so the former drawing steps are not used again.
            const int32_t surfaceWidth = std::max(width, cw), surfaceHeight = std::max(height, ch);
            if (FitsPlainLook(surfaceWidth, surfaceHeight)) {
                background->SetConstructionPixelOnlySurface(surfaceWidth, surfaceHeight, 1);
                if (cg.empty()) {
                    const SEntryColour& fill =
                        m_model.IsReadOnly() ? m_model.GetReadOnlyBackgroundColour() : m_model.GetBackgroundColour();
                    const SEntryColour& frame = m_model.GetFrameColour();
                    background->AddConstructionFill(width, height, MultiTextBoxChannel(fill[0]),
                                                    MultiTextBoxChannel(fill[1]), MultiTextBoxChannel(fill[2]));
                    // Two nested outlines make a frame two pixels thick. In a 100 by 50 box they
                    // are 98 by 48 at (1, 1) and 100 by 50 at (0, 0).
                    for (int32_t inset : {1, 0})
                        background->AddConstructionDrawRect(
                            inset, inset, width - 2 * inset, height - 2 * inset, MultiTextBoxChannel(frame[0]),
                            MultiTextBoxChannel(frame[1]), MultiTextBoxChannel(frame[2]));
                } else {
                    background->AddConstructionCopyCG(cg, cw, ch, cw, ch);
                }
            }
            background->BuildConstruction(1);
        }
        if (CGUIPartsView* caret = m_caretPart->GetPartsView();
            caret && caret->EnsureSpriteKind(kKindConstruction, 1)) {
            caret->ClearConstructionProcess(1);
            // The caret is a strip one pixel wide and one line high in the text colour. PlaceCaret
            // later shows only as much of its height as fits the text area.
            if (FitsPlainLook(1, lineHeight)) {
                const common::SColor& c = m_model.GetTextProperty().colour;
                caret->SetConstructionPixelOnlySurface(1, lineHeight, 1);
                caret->AddConstructionFill(1, lineHeight, c.r, c.g, c.b);
            }
            caret->BuildConstruction(1);
        }
    }
    int32_t blockWidth = 0, blockHeight = 0;
    MeasureTextBlock(m_model.GetText(), &blockWidth, &blockHeight);
    CGUIScrollbarView* vertical = GetVerticalBar();
    CGUIScrollbarView* horizontal = GetHorizontalBar();
    // A hidden or absent bar takes no room. Otherwise the thickness is the width (vertical bar) or
    // height (horizontal bar) of the bar's background CG, or m_defaultThickness when that size is
    // unknown or zero.
    const auto thickness = [this](CGUIScrollbarView* bar, bool shown, bool across) {
        if (!shown || !bar) return 0;
        int32_t w = 0, h = 0;
        const std::string name = bar->GetModel().GetBackgroundCGName();
        if (cgmanager::CCGManager* manager = cgmanager::GetCGManager(); manager && !name.empty())
            manager->GetCGSize(name, &w, &h);
        const int32_t size = across ? w : h;
        return size > 0 ? size : m_defaultThickness;
    };
    // The names go in before the thicknesses are worked out, because the lambda above reads the
    // background CG name from the bar's own model.
    if (vertical) vertical->GetModel().SetCGName(m_model.GetVerticalBarCGName());
    if (horizontal) horizontal->GetModel().SetCGName(m_model.GetHorizontalBarCGName());
    m_verticalThickness = thickness(vertical, m_model.IsVerticalBarShown(), true);
    m_horizontalThickness = thickness(horizontal, m_model.IsHorizontalBarShown(), false);
    m_verticalBar->GetModel().show = m_model.IsVerticalBarShown();
    m_horizontalBar->GetModel().show = m_model.IsHorizontalBarShown();
    const SEntryPadding& pad = m_model.GetPadding();
    if (vertical) {
        CGUIScrollbarModel& bar = vertical->GetModel();
        // The vertical bar ends where the horizontal one begins: height 200 with a horizontal
        // thickness of 16 leaves 184. A hidden horizontal bar has thickness 0 and leaves the full
        // height.
        bar.SetSize(m_verticalThickness, common::SaturateInt32(int64_t{height} - m_horizontalThickness));
        bar.SetPrevSize(m_verticalThickness);
        bar.SetNextSize(m_verticalThickness);
        bar.SetTotalScrollAmount(blockHeight);
        // The visible amount matches the height of TextArea: 200 less padding 3 and 3 and a bar of
        // 16 gives 178.
        bar.SetDisplayAmount(common::SaturateInt32(int64_t{height} - pad[1] - pad[0] - m_horizontalThickness));
    }
    if (horizontal) {
        CGUIScrollbarModel& bar = horizontal->GetModel();
        // For both bars the first argument is the thickness and the second the length, so here the
        // first one is not the width on screen.
        bar.SetSize(m_horizontalThickness, common::SaturateInt32(int64_t{width} - m_verticalThickness));
        bar.SetPrevSize(m_horizontalThickness);
        bar.SetNextSize(m_horizontalThickness);
        bar.SetTotalScrollAmount(blockWidth);
        bar.SetDisplayAmount(common::SaturateInt32(int64_t{width} - pad[3] - pad[2] - m_verticalThickness));
    }
    // New bars held the saved positions within their default range only; now they know the text.
    if (std::exchange(m_restoreScroll, false)) {
        if (vertical) vertical->GetModel().SetScrollPosition(m_model.GetVerticalPosition());
        if (horizontal) horizontal->GetModel().SetScrollPosition(m_model.GetHorizontalPosition());
    }
    for (CGUIComponent* part : {m_background, m_caretPart, m_textPart})
        if (CGUIPartsView* view = part->GetPartsView()) view->SetClickReported(false);
    m_background->GetModel().clickAllowed = true;
}

// Gives the box's top-left corner relative to the owner's position. Modes 1 to 9 form a grid of
// three columns (left, centre, right) and three rows (top, middle, bottom). For a 256 by 100 box,
// mode 5 gives (-128, -50) and mode 9 gives (-256, -100); any other mode, or no owner, gives (0,
// 0).
void CGUIMultiTextBoxView::OriginOffset(int32_t* x, int32_t* y) const {
    *x = *y = 0;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const int32_t width = m_model.GetWidth(), height = m_model.GetHeight();
    const int32_t mode = owner->GetModel().originMode;
    if (mode == 2 || mode == 5 || mode == 8) *x = -(width / 2);
    if (mode == 3 || mode == 6 || mode == 9) *x = -width;
    if (mode >= 4 && mode <= 6) *y = -(height / 2);
    if (mode >= 7 && mode <= 9) *y = -height;
}

// The part of the box left for text, in the same coordinates as OriginOffset. A 256 by 256 box in
// mode 1 with padding 3 and bars of 16 gives left and top 3, right and bottom 237. Padding larger
// than the box puts right before left, so users of the width have to allow for a negative one.
CGUIMultiTextBoxView::SArea CGUIMultiTextBoxView::TextArea() const {
    int32_t ox = 0, oy = 0;
    OriginOffset(&ox, &oy);
    const SEntryPadding& pad = m_model.GetPadding();
    const int64_t left = int64_t{ox} + pad[2], top = int64_t{oy} + pad[0];
    const int64_t width = int64_t{m_model.GetWidth()} - pad[3] - pad[2] - m_verticalThickness;
    const int64_t height = int64_t{m_model.GetHeight()} - pad[1] - pad[0] - m_horizontalThickness;
    return {common::SaturateInt32(left), common::SaturateInt32(top), common::SaturateInt32(left + width),
            common::SaturateInt32(top + height)};
}

// The cached glyph widths hold for one style only, so call this before GlyphWidth: a changed style
// empties the cache here and nowhere else.
const textsurface::CTextSurfaceProperty& CGUIMultiTextBoxView::MeasuringStyle() {
    if (!SameTextStyle(m_model.GetTextProperty(), m_measuredStyle)) {
        m_measuredStyle = m_model.GetTextProperty();
        m_glyphWidths.clear();
    }
    return m_measuredStyle;
}

// Packs the one or two bytes into the cache key, so bytes 0x82 0xA0 become 0x82A0 and "A" becomes
// 0x0041. The casts to uint8_t keep a byte above 0x7F from being sign-extended. A failed
// measurement is cached as 0 and is not tried again until the style changes.
int32_t CGUIMultiTextBoxView::GlyphWidth(const textsurface::CTextSurfaceProperty& style, const char* character,
                                         size_t length) {
    uint16_t code = static_cast<uint8_t>(character[0]);
    if (length > 1) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(character[1]));
    if (const auto it = m_glyphWidths.find(code); it != m_glyphWidths.end()) return it->second;
    int32_t width = 0;
    if (!textsurface::MeasureTextWidth(style, std::string(character, length), &width)) width = 0;
    m_glyphWidths.emplace(code, width);
    return width;
}

// Measures the block the way the bars need it, without the spacing after the last character and
// the last line. With glyphs 10 wide, character spacing 2, line height 20 and line spacing 4,
// "abc\nd" is 3 * 12 - 2 = 34 wide and 2 * 24 - 4 = 44 high. A line feed at the end counts as
// opening one more line.
void CGUIMultiTextBoxView::MeasureTextBlock(const std::string& text, int32_t* width, int32_t* height) {
    *width = *height = 0;
    if (text.empty()) return;
    const textsurface::CTextSurfaceProperty& style = MeasuringStyle();
    const int64_t spacing = m_model.GetCharacterSpacing();
    const int64_t step = int64_t{GetLineHeight()} + m_model.GetLineSpacing();
    int64_t widest = 0, line = 0, lines = 1;
    for (size_t at = 0; at < text.size();) {
        const size_t length = SJISCharacterLength(text, at);
        if (text[at] == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else {
            line += GlyphWidth(style, text.data() + at, length) + spacing;
        }
        at += length;
    }
    widest = std::max(widest, line);
    *width = common::SaturateInt32(widest - spacing);
    *height = common::SaturateInt32(lines * step - m_model.GetLineSpacing());
}

// Gives the caret's top-left corner relative to the box's corner, padding and scrolling included;
// callers add OriginOffset. It replays m_left, adding a glyph width and the spacing for each
// character and starting a new line at each line feed.
void CGUIMultiTextBoxView::CaretPosition(int32_t* x, int32_t* y) {
    const textsurface::CTextSurfaceProperty& style = MeasuringStyle();
    const int64_t spacing = m_model.GetCharacterSpacing();
    const int64_t step = int64_t{GetLineHeight()} + m_model.GetLineSpacing();
    int64_t cx = 0, cy = 0;
    for (size_t at = 0; at < m_left.size();) {
        const size_t length = SJISCharacterLength(m_left, at);
        // A lead byte at the very end still lacks its second half, so there is no glyph to measure
        // and the caret stays before it.
        if (length == 1 && at + 1 == m_left.size() && EndsWithLoneLeadByte(m_left)) break;
        if (m_left[at] == '\n') {
            cx = 0;
            cy += step;
        } else {
            cx += GlyphWidth(style, m_left.data() + at, length) + spacing;
        }
        at += length;
    }
    // After the last glyph of a line the spacing is taken off again, as in MeasureTextBlock: two
    // glyphs of 10 with spacing 2 put the caret at 22, not 24.
    if (m_right.empty() || m_right.front() == '\n') cx -= spacing;
    const SEntryPadding& pad = m_model.GetPadding();
    CGUIScrollbarView* vertical = GetVerticalBar();
    CGUIScrollbarView* horizontal = GetHorizontalBar();
    const int64_t v = vertical ? vertical->GetModel().GetScrollPosition() : 0;
    const int64_t h = horizontal ? horizontal->GetModel().GetScrollPosition() : 0;
    *x = common::SaturateInt32(pad[2] + cx - h);
    *y = common::SaturateInt32(pad[0] + cy - v);
}

// Brings the halves, the model and the parts into line for this frame. The caret starts hidden and
// is shown again only in a focused box on the top layer. An invisible state skips everything
// except the change report at the end; a null state counts as visible.
void CGUIMultiTextBoxView::UpdateEditing(const CDrawState* state) {
    m_caretPart->GetModel().show = false;
    if (!state || state->visible) {
        // The view's own edits reach the model at once, so a difference means the text was set
        // from elsewhere. The old caret and selection have no meaning in it and are reset.
        if (m_model.GetText() != m_left + m_right) {
            m_left.clear();
            m_right = m_model.GetText();
            DropSelection();
        }
        int32_t ox = 0, oy = 0;
        OriginOffset(&ox, &oy);
        if (CGUIComponent* owner = GetComponent()) {
            const CGUIModel& own = owner->GetModel();
            // Copied every frame, so a change made to the owner reaches the inner parts without a
            // rebuild.
            GetComponentSet().ForEachComponent([&own](CGUIComponent* part) {
                CGUIModel& model = part->GetModel();
                model.mipmap = own.mipmap;
                model.soundNames[2] = own.soundNames[2];
                model.soundNames[3] = own.soundNames[3];
                model.onCursorTransparent = own.onCursorTransparent;
                model.swipe = own.swipe;
            });
        }
        const int32_t width = m_model.GetWidth(), height = m_model.GetHeight();
        const SEntryPadding& pad = m_model.GetPadding();
        m_background->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
        m_textPart->SetPosition(static_cast<float>(int64_t{ox} + pad[2]), static_cast<float>(int64_t{oy} + pad[0]));
        CGUIScrollbarView* vertical = GetVerticalBar();
        CGUIScrollbarView* horizontal = GetHorizontalBar();
        const int32_t barWidth = vertical ? vertical->GetWidth(1) : 0;
        const int32_t barHeight = horizontal ? horizontal->GetHeight(1) : 0;
        // Lines the bar up with the box's right edge: width 256 and bar width 16 put it 240 from
        // the left.
        m_verticalBar->SetPosition(static_cast<float>(int64_t{ox} + width - barWidth), static_cast<float>(oy));
        m_horizontalBar->SetPosition(static_cast<float>(ox), static_cast<float>(int64_t{oy} + height - barHeight));
        CGUIComponent* owner = GetComponent();
        if (HasFocus() && owner && owner->IsInTopLayer()) {
            PlaceCaret();
            m_caretPart->GetModel().show = IsCaretVisible();
            if (IInputString* service = GetInputStringService()) {
                service->SetFont(ToIMEPixels(GetLineHeight()), GetIMEFaceName(m_model.GetTextProperty().fontType), 0);
                if (!m_model.IsReadOnly()) {
                    const char* collected = service->GetText();
                    if (collected && *collected) InsertText(collected);
                }
                // Cleared even in a read-only box, so that what is typed there is thrown away and
                // does not appear once the box becomes editable.
                service->Clear();
            }
            // Comes after the insertion, so typed text that raised the request is scrolled to in
            // the same frame. Without focus the request stays pending.
            if (m_scrollRequest) {
                m_scrollRequest = false;
                ScrollToCaret();
            }
        }
        const SArea area = TextArea();
        if (CGUIPartsView* text = m_textPart->GetPartsView()) {
            text->SetText(m_left + m_right, 1);
            UpdateSelectionHighlight();
            // The scroll positions choose the part of the text surface to show and TextArea gives
            // its size, so text does not run under the padding or the bars.
            text->SetTextSurfaceArea(horizontal ? horizontal->GetModel().GetScrollPosition() : 0,
                                     vertical ? vertical->GetModel().GetScrollPosition() : 0,
                                     common::SaturateInt32(int64_t{area.right} - area.left),
                                     common::SaturateInt32(int64_t{area.bottom} - area.top), 1);
        }
        m_model.SetText(m_left + m_right);
        // Stored each visible frame so that a save writes the positions the user has scrolled to.
        m_model.SetScrollPosition(vertical ? vertical->GetModel().GetScrollPosition() : 0,
                                  horizontal ? horizontal->GetModel().GetScrollPosition() : 0);
    }
    // One notice covers all edits since the last report, and edits that cancel each other out
    // cause none. m_lastReported is set before notifying, so a handler that leads back here does
    // not report the same text twice.
    if (std::string text = m_left + m_right; text != m_lastReported) {
        m_lastReported = std::move(text);
        const SChangedEventArgs changed;
        GetSubject().Notify(&changed);
    }
}

// Cuts the caret at the top and bottom of the text area. With a line of 20, cy at -5 and the
// area's top at 3, cutTop is 8: the caret is drawn at 3 with a height of 12. Showing the strip
// from its own top is enough because it is one solid colour. A negative height means the caret is
// wholly outside, which IsCaretVisible hides.
void CGUIMultiTextBoxView::PlaceCaret() {
    int32_t ox = 0, oy = 0, x = 0, y = 0;
    OriginOffset(&ox, &oy);
    CaretPosition(&x, &y);
    const int64_t cx = int64_t{ox} + x, cy = int64_t{oy} + y;
    const SArea area = TextArea();
    const int64_t line = GetLineHeight();
    const int64_t cutTop = std::max<int64_t>(area.top - cy, 0);
    const int64_t cutBottom = std::max<int64_t>(line + cy - area.bottom, 0);
    m_caretPart->SetPosition(static_cast<float>(cx), static_cast<float>(cy + cutTop));
    if (const int64_t shown = line - (cutTop + cutBottom); shown >= 0)
        if (CGUIPartsView* caret = m_caretPart->GetPartsView())
            caret->SetConstructionArea(0, 0, 1, common::SaturateInt32(shown), 1);
}

// Touching the left or right edge still counts as inside, so the caret can be seen after a glyph
// that fills the line. Blinking shows it for the first half of every 1000: m_blink 1200 shows it,
// 700 hides it. Setting m_blink to 0 therefore makes it appear at once.
bool CGUIMultiTextBoxView::IsCaretVisible() {
    int32_t ox = 0, oy = 0, x = 0, y = 0;
    OriginOffset(&ox, &oy);
    CaretPosition(&x, &y);
    const int64_t cx = int64_t{ox} + x, cy = int64_t{oy} + y;
    const SArea area = TextArea();
    if (cx > area.right || cx + 1 < area.left) return false;
    if (cy >= area.bottom || cy + GetLineHeight() <= area.top) return false;
    return m_blink % 1000 < 500;
}

// Scrolls by the smallest amount that brings the whole caret into the text area, each axis on its
// own. With the right edge at 237 and cx at 250, the horizontal bar moves by 251 - 237 = 14. With
// the bottom at 237, cy at 240 and a line of 20, the vertical bar moves by 23.
void CGUIMultiTextBoxView::ScrollToCaret() {
    const int64_t line = GetLineHeight();
    if (line < 2) return;
    int32_t ox = 0, oy = 0, x = 0, y = 0;
    OriginOffset(&ox, &oy);
    CaretPosition(&x, &y);
    const int64_t cx = int64_t{ox} + x, cy = int64_t{oy} + y;
    const SArea area = TextArea();
    if (CGUIScrollbarView* horizontal = GetHorizontalBar()) {
        CGUIScrollbarModel& bar = horizontal->GetModel();
        if (cx < area.left)
            bar.SetScrollPosition(common::SaturateInt32(int64_t{bar.GetScrollPosition()} - (area.left - cx)));
        else if (area.right < cx + 1)
            bar.SetScrollPosition(common::SaturateInt32(int64_t{bar.GetScrollPosition()} + (cx + 1 - area.right)));
    }
    if (CGUIScrollbarView* vertical = GetVerticalBar()) {
        CGUIScrollbarModel& bar = vertical->GetModel();
        if (cy < area.top)
            bar.SetScrollPosition(common::SaturateInt32(int64_t{bar.GetScrollPosition()} - (area.top - cy)));
        else if (area.bottom < cy + line)
            bar.SetScrollPosition(common::SaturateInt32(int64_t{bar.GetScrollPosition()} + (cy + line - area.bottom)));
    }
}

void CGUIMultiTextBoxView::PlaceIMEWindow() {
    IInputString* service = GetInputStringService();
    CGUIComponent* owner = GetComponent();
    if (!service || !owner) return;
    // The point stays inside the text area.
    float left = 0.0f, top = 0.0f;
    owner->GetScreenTopLeft(&left, &top, nullptr, 1);
    const SArea area = TextArea();
    const int64_t cornerX = static_cast<int64_t>(left), cornerY = static_cast<int64_t>(top);
    const int64_t x = static_cast<int64_t>(m_caretPart->GetScreenX());
    const int64_t y = static_cast<int64_t>(m_caretPart->GetScreenY());
    // Kept from going below 0, because std::clamp needs a lower bound no greater than the upper
    // one.
    const int64_t w = std::max<int64_t>(int64_t{area.right} - area.left, 0);
    const int64_t h = std::max<int64_t>(int64_t{area.bottom} - area.top, 0);
    service->SetCompositionPos(ToIMEPixels(std::clamp(x, cornerX, cornerX + w)),
                               ToIMEPixels(std::clamp(y, cornerY, cornerY + h)));
}

// A caret of -1 stands for no selection to show and is passed when there is no anchor or the box
// lacks focus.
void CGUIMultiTextBoxView::UpdateSelectionHighlight() {
    textentry::ShowSelection(m_textPart->GetPartsView(), m_anchor >= 0 && HasFocus() ? GetCaretIndex() : -1, m_anchor,
                             m_highlightedCaret, m_model.GetSelectionColour());
}

// Moves characters from the text to m_left until the point is reached; x and y count from the text
// area's corner. With a line of 20, no spacings, no scrolling and glyphs 10 wide, the quarter is
// 5: x = 14 stops after one character, x = 16 after two, and y up to 25 belongs to the first line.
// `text` must not be m_left or m_right, which are emptied first.
void CGUIMultiTextBoxView::MoveCaretToPoint(const std::string& text, int32_t x, int32_t y) {
    m_left.clear();
    m_right.clear();
    const textsurface::CTextSurfaceProperty& style = MeasuringStyle();
    CGUIScrollbarView* vertical = GetVerticalBar();
    CGUIScrollbarView* horizontal = GetHorizontalBar();
    const int64_t v = vertical ? vertical->GetModel().GetScrollPosition() : 0;
    const int64_t h = horizontal ? horizontal->GetModel().GetScrollPosition() : 0;
    const int64_t quarter = GetLineHeight() / 4;
    const int64_t step = int64_t{GetLineHeight()} + m_model.GetLineSpacing();
    const int64_t spacing = m_model.GetCharacterSpacing();
    int64_t o = -h, bottom = step + quarter - v;
    std::string rest = text;
    while (!rest.empty() && (quarter + o < x || bottom < y)) {
        // On the line that was clicked, a line feed ends the walk, so a click to the right of the
        // text puts the caret at that line's end. Line feeds above it are taken like other
        // characters.
        if (rest.front() == '\n' && bottom >= y) break;
        const std::string character = TakeFirst(rest);
        m_left += character;
        if (character == "\n") {
            bottom += step;
            o = -h;
        } else {
            o += GlyphWidth(style, character.data(), character.size()) + spacing;
        }
    }
    m_right = std::move(rest);
}

// Turns the cursor into text area coordinates: cursor (150, 80), box corner (100, 50) and padding
// 3 give (47, 27). If the cursor cannot be read, the caret stays where it is.
void CGUIMultiTextBoxView::MoveCaretToCursor() {
    int32_t x = 0, y = 0;
    CGUIComponent* owner = GetComponent();
    if (!owner || !textentry::ReadViewCursor(x, y)) return;
    float left = 0.0f, top = 0.0f;
    owner->GetScreenTopLeft(&left, &top, nullptr, 1);
    const SEntryPadding& pad = m_model.GetPadding();
    MoveCaretToPoint(m_left + m_right,
                     common::SaturateInt32(static_cast<int64_t>(x - static_cast<double>(left)) - pad[2]),
                     common::SaturateInt32(static_cast<int64_t>(y - static_cast<double>(top)) - pad[0]));
}

// Takes character indexes, not bytes. The model is written right away so that UpdateEditing does
// not mistake the shorter text for one set from outside, and the selection ends because its
// indexes no longer fit.
void CGUIMultiTextBoxView::DeleteRange(int32_t a, int32_t b) {
    textentry::CutRange(m_left, m_right, a, b);
    m_model.SetText(m_left + m_right);
    DropSelection();
}

std::string CGUIMultiTextBoxView::GetRangeText(int32_t a, int32_t b) const {
    return textentry::RangeText(m_left + m_right, a, b);
}

// A selection is replaced: it is cut first, which also frees its characters before the maximum is
// applied. Scrolling is only requested here and done by UpdateEditing.
void CGUIMultiTextBoxView::InsertText(const std::string& text) {
    if (m_anchor >= 0) DeleteRange(m_anchor, GetCaretIndex());
    textentry::InsertAtCaret(m_left, m_right, text, m_model.GetMaxCharacters());
    m_model.SetText(m_left + m_right);
    m_scrollRequest = true;
}

// While a composition or candidate list is open, keys such as Enter and the arrows belong to the
// input method, and OnKey leaves them alone.
bool CGUIMultiTextBoxView::IsIMEBusy() {
    IInputString* service = GetInputStringService();
    return HasFocus() && service && (service->IsComposing() || service->HasCandidates());
}

// Clearing drops text collected before the box had focus, and the blink restart shows the caret at
// once.
void CGUIMultiTextBoxView::OnFocus() {
    m_blink = 0;
    if (IInputString* service = GetInputStringService()) {
        service->Begin();
        service->Clear();
        service->OpenIME();
    }
}

// The release of Shift may go to another component once focus has moved, so the flag is reset
// here; otherwise later moves would go on extending a selection.
void CGUIMultiTextBoxView::OnLostFocus() {
    DropSelection();
    m_shift = false;
    if (IInputString* service = GetInputStringService()) {
        service->CloseIME();
        service->End();
        service->Clear();
    }
}

// Key events go to the base class first and then to OnKey, with a return so that the base does not
// get them twice. fromBar marks events sent by either scroll bar, so that dragging a bar does not
// move the caret.
void CGUIMultiTextBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    const int32_t type = args->GetType();
    const bool fromBar = sender == static_cast<const IEventSender*>(m_verticalBar) ||
                         sender == static_cast<const IEventSender*>(m_horizontalBar);
    if (type == kEventMouseWheel) {
        const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
        if (CGUIScrollbarView* vertical = GetVerticalBar()) {
            CGUIScrollbarModel& bar = vertical->GetModel();
            // One wheel step moves three lines: first 0, second 1 and a line of 20 add 60 to the
            // position.
            bar.SetScrollPosition(common::SaturateInt32(int64_t{bar.GetScrollPosition()} +
                                                        (int64_t{wheel->second} - wheel->first) * GetLineHeight() * 3));
        }
    } else if (type == kEventKeyTrigger || type == kEventKeyDown || type == kEventKeyPress || type == kEventKeyUp) {
        CGUICompositeView::NotifyEvent(sender, args);
        OnKey(type, KeyOf(args), fromBar);
        return;
    }
    CGUICompositeView::NotifyEvent(sender, args);
}

// A key passes through several event types with separate tasks: the trigger sets the selection's
// start, down follows the mouse and notes Shift and Ctrl, press moves the caret or edits, and up
// ends an empty selection. A read-only box still allows moving, selecting and copying.
void CGUIMultiTextBoxView::OnKey(int32_t type, int32_t key, bool fromBar) {
    if (IsIMEBusy()) {
        // The release is noted even while the input method has the keys, or Shift would seem to be
        // held afterwards.
        if (type == kEventKeyUp && key == kKeyShift) m_shift = false;
        return;
    }
    const bool readOnly = m_model.IsReadOnly();
    switch (type) {
    case kEventKeyTrigger:
        // With Shift held the old anchor stays, so the click extends the selection instead of
        // starting a new one.
        if (key == kKeyMouseLeft && !m_shift && !fromBar) {
            if (IInputString* service = GetInputStringService()) service->OpenIME();
            MoveCaretToCursor();
            m_anchor = GetCaretIndex();
        }
        break;
    case kEventKeyDown:
        // Moves the caret but not the anchor, so the text between the two becomes the selection as
        // the mouse is dragged.
        if (key == kKeyMouseLeft && !fromBar) {
            MoveCaretToCursor();
            m_scrollRequest = true;
        } else if (key == kKeyShift) {
            // The anchor is set before any caret move, so the selection starts where Shift went
            // down. An existing selection keeps its start.
            if (m_anchor < 0) m_anchor = GetCaretIndex();
            m_shift = true;
        } else if (key == kKeyCtrl) {
            m_ctrl = true;
        } else if (key == kKeyBackspace || key == kKeyEnter || (key >= kKeyEnd && key <= kKeyDown) ||
                   key == kKeyDelete) {
            m_blink = 0;
            m_scrollRequest = true;
        }
        break;
    case kEventKeyPress: {
        if (key == kKeyMouseLeft) {
            if (!fromBar) m_blink = 0;
            break;
        }
        // Taken before the switch moves anything, as copying, cutting and deleting need the caret
        // as it was.
        const int32_t caret = GetCaretIndex();
        bool moved = false;
        // `moved` says that there was text in that direction, not that the caret changed place: Up
        // on the first line leaves the caret alone but, without Shift, still ends the selection.
        switch (key) {
        case kKeyLeft:
            if ((moved = !m_left.empty())) m_right.insert(0, TakeLast(m_left));
            break;
        case kKeyRight:
            if ((moved = !m_right.empty())) m_left += TakeFirst(m_right);
            break;
        case kKeyUp:
            if ((moved = !m_left.empty())) MoveCaretUp(m_left, m_right);
            break;
        case kKeyDown:
            if ((moved = !m_right.empty())) MoveCaretDown(m_left, m_right);
            break;
        case kKeyHome:
            if ((moved = !m_left.empty())) {
                if (m_ctrl) {
                    m_right = m_left + m_right;
                    m_left.clear();
                } else {
                    MoveCaretToLineStart(m_left, m_right);
                }
            }
            break;
        case kKeyEnd:
            if ((moved = !m_right.empty())) {
                if (m_ctrl) {
                    m_left += m_right;
                    m_right.clear();
                } else {
                    MoveCaretToLineEnd(m_left, m_right);
                }
            }
            break;
        case kKeyBackspace:
        case kKeyDelete:
            if (readOnly) break;
            // A selection takes priority over the single character before or after the caret. At
            // the start of the text Backspace has nothing to delete, and at the end Delete has
            // nothing.
            if (m_anchor >= 0)
                DeleteRange(m_anchor, caret);
            else if (key == kKeyBackspace && caret > 0)
                DeleteRange(caret - 1, caret);
            else if (key == kKeyDelete && !m_right.empty())
                DeleteRange(caret, caret + 1);
            DropSelection();
            break;
        case kKeyEnter:
            if (!readOnly) InsertText("\n");
            break;
        case kKeyC:
            // Lines are separated by a single line feed inside the box, so they are converted to
            // the carriage return and line feed pairs that Windows text uses.
            if (m_ctrl && m_anchor >= 0) win32only::CClipboard().SetText(ToCRLF(GetRangeText(m_anchor, caret)));
            break;
        case kKeyX:
            if (m_ctrl && !readOnly && m_anchor >= 0) {
                // Copied before the deletion, which would remove the text and clear the anchor.
                win32only::CClipboard().SetText(ToCRLF(GetRangeText(m_anchor, caret)));
                DeleteRange(m_anchor, caret);
            }
            break;
        case kKeyV:
            if (m_ctrl && !readOnly) InsertText(RemoveControlCharacters(win32only::CClipboard().GetText(), true));
            break;
        case kKeyA:
            if (m_ctrl) {
                // Selects everything by putting the anchor at 0 and the caret at the end. `moved`
                // stays false, so the selection survives the check below.
                m_anchor = 0;
                m_left += m_right;
                m_right.clear();
                m_model.SetText(m_left);
            }
            break;
        default: break;
        }
        // Without Shift a caret move ends the selection; with Shift the anchor stays and the
        // selection grows or shrinks.
        if (moved && !m_shift) DropSelection();
        ScrollToCaret();
        break;
    }
    case kEventKeyUp:
        // A click without dragging, or Shift pressed and released without a move, leaves the
        // anchor at the caret. That empty selection is removed, while a real one stays.
        if (((key == kKeyMouseLeft && !fromBar) || key == kKeyShift) && GetCaretIndex() == m_anchor) DropSelection();
        if (key == kKeyCtrl)
            m_ctrl = false;
        else if (key == kKeyShift)
            m_shift = false;
        break;
    default: break;
    }
}

}  // namespace partsengine
