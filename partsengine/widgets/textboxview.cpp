/*
 * Draws and edits one line of CP932 text with three child parts: background, text and caret. The
 * line is kept as two strings split at the caret, m_left and m_right; edits change them and copy
 * their sum to the model, so a model text that differs from the sum was set from outside. The
 * selection runs from m_anchor to the caret, in characters, with -1 for none. Key events edit
 * between updates; Update then rebuilds the frame if needed, places the parts, takes in input
 * method text and reports Changed or Fixed.
 */
#include "partsengine/widgets/textboxview.h"

#include <algorithm>
#include <utility>

#include "cg/cgmanager/cgmanager.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/saturate.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/windowservices.h"
#include "foundation/win32only/clipboard.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/sjistext.h"
#include "partsengine/widgets/textentry.h"
#include "shell/input/inputengine.h"

namespace partsengine {

namespace {

CGUIView* MakeTextBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUITextBoxView(context, registry, component);
}

int32_t Channel(int32_t v) { return std::clamp(v, 0, 255); }

using textentry::KeyOf;
using textentry::TakeFirst;
using textentry::TakeLast;

bool ReadCursorX(int32_t& x) {
    int32_t y = 0;
    return textentry::ReadViewCursor(x, y);
}

namespace textboxview {
constexpr int32_t kKeyMouseLeft = 1;
}  // namespace textboxview
constexpr int32_t kKeyBackspace = 8, kKeyEnter = 13, kKeyShift = 16, kKeyCtrl = 17, kKeyEnd = 35, kKeyHome = 36,
                  kKeyLeft = 37, kKeyRight = 39, kKeyDelete = 46, kKeyA = 65, kKeyC = 67, kKeyV = 86, kKeyX = 88;

}  // namespace

void RegisterTextBoxViewKind() { RegisterViewKind(kViewKindTextBox, MakeTextBox); }

// The names are CP932 bytes, written as escapes so that they don't depend on the encoding of the
// source. Types 2 and 3 give the "@" faces, which Windows uses for vertical text; unlisted types
// below the external ones, negative ones included, get the same face as the last line.
const char* GetIMEFaceName(int32_t fontType) {
    switch (fontType) {
    case 1: return "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";                   // ＭＳ 明朝
    case 2: return "@\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // @ＭＳ ゴシック
    case 3: return "@\x82\x6c\x82\x72 \x96\xbe\x92\xa9";                  // @ＭＳ 明朝
    default:
        if (fontType >= textsurface::kExternalFontType) return "\x8a\x4f\x95\x94\x83\x74\x83\x48\x83\x93\x83\x67";
        return "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
    }
}

IInputString* GetInputStringService() {
    IMainSystem* system = mainsystem::GetMainSystem();
    return system ? static_cast<IInputString*>(system->QueryInterface(&iid::IInputString)) : nullptr;
}

CGUITextBoxView::CGUITextBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    m_background = set.CreateComponent();
    m_textPart = set.CreateComponent();
    m_caretPart = set.CreateComponent();
    for (int32_t type : {kEventScroll, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

void CGUITextBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = std::max(m_model.GetWidth(), 0);
    *height = std::max(m_model.GetHeight(), 0);
    // The box grows to hold its CG: 200 by 30 with a CG of 220 by 24 becomes 220 by 30.
    if (const std::string& cg = m_model.GetCGName(); !cg.empty()) {
        int32_t w = 0, h = 0;
        if (cgmanager::CCGManager* manager = cgmanager::GetCGManager(); manager && manager->GetCGSize(cg, &w, &h)) {
            *width = std::max(*width, w);
            *height = std::max(*height, h);
        }
    }
}

int32_t CGUITextBoxView::GetCaretIndex() const { return CountSJISCharacters(m_left); }

// The glyph size comes from the box height, not from the stored size: 30 gives 24, and 31 gives
// 25, rounded up to 26. The larger of weight and edge is then taken off twice, once for each side,
// so a weight of 1 with no edge turns 24 into 22.
textsurface::CTextSurfaceProperty CGUITextBoxView::GetDerivedTextProperty() {
    textsurface::CTextSurfaceProperty p = m_model.GetTextProperty();
    int32_t w = 0, h = 0;
    GetSize(&w, &h, 1);
    int64_t size = int64_t{h} - 6;
    if (size % 2 != 0) ++size;
    size -= 2 * int64_t{std::max(textsurface::CeilPixels(p.weight), textsurface::CeilPixels(p.edge))};
    p.size = common::SaturateInt32(size);
    return p;
}

void CGUITextBoxView::SetInputState(bool on) {
    if (IInputString* service = GetInputStringService()) {
        if (on)
            service->OpenIME();
        else
            service->CloseIME();
    }
    m_model.SetInputState(on);
}

// Takes the model's text with the caret at its end. An anchor of 0 then selects the whole text, so
// the next insertion replaces it.
void CGUITextBoxView::ResetEditText() {
    m_left = m_model.GetText();
    m_right.clear();
    m_anchor = 0;
}

// The caret goes to the start, and the loaded text counts as already reported, so no Changed is
// sent for it.
bool CGUITextBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.LoadImage(in);
    m_left.clear();
    m_right = m_lastReported = m_model.GetText();
    return read;
}

bool CGUITextBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.ReadEX(reader);
    m_left.clear();
    m_right = m_lastReported = m_model.GetText();
    return read;
}

void CGUITextBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    // 1000000000 is a multiple of the 1000 blink period, so wrapping there keeps the phase. A
    // negative elapsed time counts as 0.
    m_blink = common::SaturateInt32(int64_t{m_blink} + std::max(elapsed, 0)) % 1000000000;
    GetComponentSet().UpdateHover();
    if (m_model.IsChanged()) RebuildFrame();
    UpdateEditing(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

// Clears the changed flag and builds the background and caret images again. With a width or height
// of 0 or less the old images stay, but the click settings below are still applied.
void CGUITextBoxView::RebuildFrame() {
    m_model.SetChanged(false);
    int32_t width = 0, height = 0;
    GetSize(&width, &height, 1);
    CGUIPartsView* background = m_background->GetPartsView();
    CGUIPartsView* caret = m_caretPart->GetPartsView();
    if (m_model.GetWidth() > 0 && m_model.GetHeight() > 0) {
        if (background && background->EnsureSpriteKind(kKindConstruction, 1)) {
            // The construction steps are added one after another, so the previous ones have to go
            // first.
            background->ClearConstructionProcess(1);
            const std::string& cg = m_model.GetCGName();
            if (cg.empty()) {
                if (FitsPlainLook(width, height)) {
                    const SEntryColour& fill =
                        m_model.IsReadOnly() ? m_model.GetReadOnlyBackgroundColour() : m_model.GetBackgroundColour();
                    const SEntryColour& frame = m_model.GetFrameColour();
                    background->SetConstructionSurface(width, height);
                    background->AddConstructionFill(width, height, Channel(fill[0]), Channel(fill[1]),
                                                    Channel(fill[2]));
                    // Two nested one-pixel rectangles make a 2-pixel frame: 198 by 28 at (1, 1),
                    // then 200 by 30 at (0, 0).
                    for (int32_t inset : {1, 0})
                        background->AddConstructionDrawRect(inset, inset, width - 2 * inset, height - 2 * inset,
                                                            Channel(frame[0]), Channel(frame[1]), Channel(frame[2]));
                }
            } else if (FitsPlainLook(width, height)) {
                // GetSize has already widened the surface to at least the CG's size, so the CG
                // fits whole. The fill and frame colours play no part here.
                int32_t cw = 0, ch = 0;
                cgmanager::CCGManager* manager = cgmanager::GetCGManager();
                if (manager) manager->GetCGSize(cg, &cw, &ch);
                background->SetConstructionPixelOnlySurface(width, height, 1);
                background->AddConstructionCopyCG(cg, cw, ch, cw, ch);
            }
            background->BuildConstruction(1);
        }
        if (caret && caret->EnsureSpriteKind(kKindConstruction, 1)) {
            caret->ClearConstructionProcess(1);
            if (FitsPlainLook(1, height - 6)) {
                const common::SColor& c = m_model.GetTextProperty().colour;
                caret->SetConstructionSurface(1, height - 6);
                caret->AddConstructionFill(1, height - 6, c.r, c.g, c.b);
            }
            caret->BuildConstruction(1);
        }
    }
    // Clicks land on the box as a whole, never on one of its pieces.
    for (CGUIComponent* part : {m_background, m_textPart, m_caretPart})
        if (CGUIPartsView* view = part->GetPartsView()) view->SetClickReported(false);
    m_background->GetModel().clickAllowed = true;
}

// Turns the owner's origin mode into the offset of the top left corner, using the size grown by
// the CG. Mode 9 on 200 by 30 gives (-200, -30); without an owner it stays (0, 0).
void CGUITextBoxView::OriginOffset(int32_t* x, int32_t* y) {
    *x = *y = 0;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    int32_t width = 0, height = 0;
    GetSize(&width, &height, 1);
    const int32_t mode = owner->GetModel().originMode;
    if (mode == 2 || mode == 5 || mode == 8) *x = -(width / 2);
    if (mode == 3 || mode == 6 || mode == 9) *x = -width;
    if (mode >= 4 && mode <= 6) *y = -(height / 2);
    if (mode >= 7 && mode <= 9) *y = -height;
}

void CGUITextBoxView::UpdateEditing(const CDrawState* state) {
    // Hidden first; it is shown again below just for a visible, focused box in the top layer.
    m_caretPart->GetModel().show = false;
    if (!state || state->visible) {
        // Text set from outside, as a spin box does when it shows its value, wins over the edited
        // halves, and the caret goes to its start.
        if (m_model.GetText() != m_left + m_right) {
            m_left.clear();
            m_right = m_model.GetText();
            // A selection made in the old text would select (and delete) characters of the new one.
            m_anchor = -1;
            m_highlightedCaret = -1;
        }
        int32_t ox = 0, oy = 0;
        OriginOffset(&ox, &oy);
        if (CGUIComponent* owner = GetComponent()) {
            const CGUIModel& own = owner->GetModel();
            GetComponentSet().ForEachComponent([&own](CGUIComponent* part) {
                CGUIModel& model = part->GetModel();
                model.mipmap = own.mipmap;
                model.soundNames[2] = own.soundNames[2];
                model.soundNames[3] = own.soundNames[3];
                model.onCursorTransparent = own.onCursorTransparent;
                model.swipe = own.swipe;
            });
        }
        int32_t width = 0, height = 0;
        GetSize(&width, &height, 1);
        m_background->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
        const float textX = static_cast<float>(int64_t{ox} + 3), textY = static_cast<float>(int64_t{oy} + 3);
        m_textPart->SetPosition(textX, textY);
        CGUIPartsView* text = m_textPart->GetPartsView();
        if (text && text->EnsureSpriteKind(kKindText, 1)) {
            text->SetTextProperty(GetDerivedTextProperty(), 1);
            text->SetTextCharSpace(m_model.GetCharacterSpacing(), 1);
        }
        CGUIComponent* owner = GetComponent();
        if (HasFocus() && owner && owner->IsInTopLayer()) {
            // At the end of the text the caret stands right after the last glyph, without its
            // spacing. The scroll is corrected before the position is set, since the position
            // includes it.
            const int32_t caretX = MeasureWidth(m_left, m_right.empty());
            ScrollToCaret(caretX);
            m_caretPart->SetPosition(static_cast<float>(static_cast<double>(textX) + m_scroll + caretX), textY);
            m_caretPart->GetModel().show = IsCaretBlinkOn();
            // Text inserted here is drawn by the lines below in the same update, but the caret was
            // placed before it and catches up at the next one.
            UpdateIME(static_cast<int32_t>(m_caretPart->GetScreenX()), static_cast<int32_t>(m_caretPart->GetScreenY()));
        }
        if (text) {
            text->SetText(m_left + m_right, 1);
            UpdateSelectionHighlight();
            // m_scroll is 0 or negative, so its negation is the first visible column. The 6 pixels
            // are a margin of 3 on both sides, matching the + 3 in the text position.
            text->SetTextSurfaceArea(-m_scroll, 0, width - 6, height - 6, 1);
        }
        // Keeps the model equal to the two halves, which the comparison at the top of the next
        // update needs.
        m_model.SetText(m_left + m_right);
        // Has to follow the copying loop above, which gave these parts the owner's setting; the
        // cursor then passes through them to the background.
        m_textPart->GetModel().onCursorTransparent = true;
        m_caretPart->GetModel().onCursorTransparent = true;
    }
    CheckTextEvents();
}

// One call sends at most one event, and Changed goes first. Enter released right after an edit
// therefore gives Changed in this update and Fixed in a later one, once the text is found
// unchanged, so a listener to Fixed has already heard of the final text.
void CGUITextBoxView::CheckTextEvents() {
    std::string text = m_left + m_right;
    if (text != m_lastReported) {
        m_lastReported = std::move(text);
        const SChangedEventArgs changed;
        GetSubject().Notify(&changed);
    } else if (m_fixedPending) {
        m_fixedPending = false;
        const SFixedEventArgs fixed;
        GetSubject().Notify(&fixed);
    }
}

// m_scroll is added to text positions and stays at 0 or below. In a box 200 wide, 194 columns
// show: a caret at 250 with scroll 0 gives -57 and stands in the last column, 193. Going back to
// 40 would put it at -17, so the scroll becomes -37 and the caret stands at 3.
void CGUITextBoxView::ScrollToCaret(int32_t caretX) {
    int32_t width = 0, height = 0;
    GetSize(&width, &height, 1);
    int64_t scroll = m_scroll;
    if (scroll + caretX < 0) scroll = 3 - int64_t{caretX};
    if (int64_t{width} - 6 < scroll + caretX + 1) scroll = int64_t{width} - 7 - caretX;
    m_scroll = common::SaturateInt32(std::min<int64_t>(scroll, 0));
}

// A scale of 0 or less counts as 1. The clamp comes before the cast because converting an
// out-of-range double to int32_t is undefined.
int32_t ToIMEPixels(int64_t value) {
    const float scale = GetDisplayInfo().scale;
    const double scaled = scale > 0.0f ? static_cast<double>(value) * scale : static_cast<double>(value);
    return static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// Shown for the first half of each 1000 period. OnFocus and the caret keys set m_blink to 0, so
// the caret is visible right after them.
bool CGUITextBoxView::IsCaretBlinkOn() { return HasFocus() && m_blink % 1000 < 500; }

bool CGUITextBoxView::IsIMEBusy() {
    IInputString* service = GetInputStringService();
    return service && (service->IsComposing() || service->HasCandidates());
}

void CGUITextBoxView::UpdateIME(int32_t x, int32_t y) {
    IInputString* service = GetInputStringService();
    if (!service) return;
    service->SetCompositionPos(ToIMEPixels(x), ToIMEPixels(y));
    service->SetFont(ToIMEPixels(GetDerivedTextProperty().GetTextHeight()),
                     GetIMEFaceName(m_model.GetTextProperty().fontType), 0);
    if (!m_model.IsReadOnly()) {
        const char* collected = service->GetText();
        std::string typed = collected ? collected : "";
        // The box has one line, so line feeds are dropped; if nothing else was typed, InsertText
        // is not called and a selection survives.
        typed.erase(std::remove(typed.begin(), typed.end(), '\n'), typed.end());
        if (!typed.empty()) InsertText(typed);
    }
    // Also done when read-only, so that text collected then is not inserted after the box becomes
    // editable.
    service->Clear();
}

void CGUITextBoxView::UpdateSelectionHighlight() {
    textentry::ShowSelection(m_textPart->GetPartsView(), m_anchor >= 0 && HasFocus() ? GetCaretIndex() : -1, m_anchor,
                             m_highlightedCaret, m_model.GetSelectionColour());
}

// The cached glyph widths hold for one style. Call this before GlyphWidth, since a change of
// height, weight or edge alters the derived style and empties the cache here.
const textsurface::CTextSurfaceProperty& CGUITextBoxView::MeasuringStyle() {
    const textsurface::CTextSurfaceProperty style = GetDerivedTextProperty();
    if (!SameTextStyle(style, m_measuredStyle)) {
        m_measuredStyle = style;
        m_glyphWidths.clear();
    }
    return m_measuredStyle;
}

// The cache key is the character's one byte, or its two bytes with the lead byte high: 0x82 0xA0
// gives 0x82A0. A failed measurement is stored as 0 and not tried again until the style changes.
int32_t CGUITextBoxView::GlyphWidth(const textsurface::CTextSurfaceProperty& style, const char* character,
                                    size_t length) {
    uint16_t code = static_cast<uint8_t>(character[0]);
    if (length > 1) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(character[1]));
    if (const auto it = m_glyphWidths.find(code); it != m_glyphWidths.end()) return it->second;
    int32_t width = 0;
    if (!textsurface::MeasureTextWidth(style, std::string(character, length), &width)) width = 0;
    m_glyphWidths.emplace(code, width);
    return width;
}

// Two glyphs of 12 with a spacing of 2 give 28, or 26 without the last spacing. The sum is kept in
// 64 bits and saturated at the end.
int32_t CGUITextBoxView::MeasureWidth(const std::string& text, bool withoutLastSpacing) {
    if (text.empty()) return 0;
    const textsurface::CTextSurfaceProperty& style = MeasuringStyle();
    const int64_t spacing = m_model.GetCharacterSpacing();
    int64_t total = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = SJISCharacterLength(text, at);
        total += GlyphWidth(style, text.data() + at, length) + spacing;
        at += length;
    }
    if (withoutLastSpacing) total -= spacing;
    return common::SaturateInt32(total);
}

// Splits the text at x, counted from the text's left edge. A character is passed once x lies more
// than a quarter of the text height beyond its start: with height 24, glyphs of 12, no spacing or
// scroll and x = 20, the tests 6 < 20 and 18 < 20 pass and 30 < 20 fails, so the caret lands after
// two. The halves are cleared first, so text must not refer to either of them.
void CGUITextBoxView::MoveCaretToX(const std::string& text, int32_t x) {
    m_left.clear();
    m_right.clear();
    const int64_t quarter = GetDerivedTextProperty().GetTextHeight() / 4;
    const int64_t spacing = m_model.GetCharacterSpacing();
    const textsurface::CTextSurfaceProperty& style = MeasuringStyle();
    std::string rest = text;
    int64_t l = m_scroll;
    while (!rest.empty() && quarter + l < x) {
        const std::string character = TakeFirst(rest);
        m_left += character;
        l += GlyphWidth(style, character.data(), character.size()) + spacing;
    }
    m_right = std::move(rest);
}

void CGUITextBoxView::MoveCaretToCursor() {
    int32_t cursor = 0;
    if (!ReadCursorX(cursor)) return;
    int32_t ox = 0, oy = 0;
    OriginOffset(&ox, &oy);
    const double origin = (GetComponent() ? static_cast<double>(GetComponent()->GetScreenX()) : 0.0) + ox;
    MoveCaretToX(m_left + m_right, common::SaturateInt32(static_cast<int64_t>(cursor - origin - 3)));
}

// Takes character positions; the anchor may lie after the caret, so a can be larger than b. The
// scroll moves by the width cut, and ScrollToCaret later limits it to 0 or less. The selection is
// dropped because its positions no longer fit the text.
void CGUITextBoxView::DeleteRange(int32_t a, int32_t b) {
    const std::string cut = textentry::CutRange(m_left, m_right, a, b);
    if (!cut.empty()) m_scroll = common::SaturateInt32(int64_t{m_scroll} + MeasureWidth(cut, m_right.empty()));
    m_model.SetText(m_left + m_right);
    m_anchor = -1;
    m_highlightedCaret = -1;
}

std::string CGUITextBoxView::GetRangeText(int32_t a, int32_t b) const {
    return textentry::RangeText(m_left + m_right, a, b);
}

// The selection goes first, so its characters don't count against the maximum when the new text is
// put in.
void CGUITextBoxView::InsertText(const std::string& text) {
    if (m_anchor >= 0) DeleteRange(m_anchor, GetCaretIndex());
    textentry::InsertAtCaret(m_left, m_right, text, m_model.GetMaxCharacters());
    m_model.SetText(m_left + m_right);
}

void CGUITextBoxView::Copy() {
    if (m_anchor < 0) return;
    win32only::CClipboard().SetText(GetRangeText(m_anchor, GetCaretIndex()));
}

void CGUITextBoxView::Cut() {
    if (m_anchor < 0) return;
    Copy();
    DeleteRange(m_anchor, GetCaretIndex());
}

void CGUITextBoxView::Paste() { InsertText(RemoveControlCharacters(win32only::CClipboard().GetText())); }

// Clear drops text collected before the box had the focus, so it is not inserted at the next
// update.
void CGUITextBoxView::OnFocus() {
    m_blink = 0;
    IInputString* service = GetInputStringService();
    if (!service) return;
    service->Begin();
    service->Clear();
    if (m_model.GetInputState())
        service->OpenIME();
    else
        service->CloseIME();
}

// Fixed goes out at once and whether or not the text changed. If an edit has not been through an
// update yet, its Changed comes after this Fixed, but the model already holds the edited text.
void CGUITextBoxView::OnLostFocus() {
    const SFixedEventArgs fixed;
    GetSubject().Notify(&fixed);
    if (IInputString* service = GetInputStringService()) {
        service->CloseIME();
        service->End();
        service->Clear();
    }
    m_anchor = -1;
    m_highlightedCaret = -1;
    m_shift = false;
}

void CGUITextBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    const int32_t type = args->GetType();
    if (type == kEventKeyTrigger || type == kEventKeyDown || type == kEventKeyPress || type == kEventKeyUp) {
        CGUICompositeView::NotifyEvent(sender, args);
        OnKey(type, KeyOf(args));
        return;
    }
    CGUICompositeView::NotifyEvent(sender, args);
}

void CGUITextBoxView::OnKey(int32_t type, int32_t key) {
    // During a composition the keys belong to the input method. The release of Shift is still
    // noted; otherwise the flag would stay set and the next arrow key would keep a selection open.
    if (IsIMEBusy()) {
        if (type == kEventKeyUp && key == kKeyShift) m_shift = false;
        return;
    }
    const bool readOnly = m_model.IsReadOnly();
    switch (type) {
    case kEventKeyTrigger:
        // Without Shift the press sets both ends of the selection. Down events of the button move
        // just the caret, so a drag stretches the selection from here.
        if (key == textboxview::kKeyMouseLeft && !m_shift) {
            MoveCaretToCursor();
            m_anchor = GetCaretIndex();
        } else if (key == kKeyEnter) {
            m_enterTriggered = true;
        }
        break;
    case kEventKeyDown:
        if (key == textboxview::kKeyMouseLeft) {
            MoveCaretToCursor();
            m_blink = 0;
        } else if (key == kKeyShift) {
            // A selection that already exists keeps its anchor, so Shift extends it instead of
            // starting a new one.
            if (m_anchor < 0) m_anchor = GetCaretIndex();
            m_shift = true;
        } else if (key == kKeyCtrl) {
            m_ctrl = true;
        } else if (key == kKeyBackspace || key == kKeyEnter || key == kKeyEnd || key == kKeyHome || key == kKeyLeft ||
                   key == kKeyRight || key == kKeyDelete) {
            m_blink = 0;
        }
        break;
    case kEventKeyPress: {
        const int32_t caret = GetCaretIndex();
        switch (key) {
        case kKeyBackspace:
        case kKeyDelete:
            if (readOnly) break;
            // A selection is deleted whole; otherwise Backspace takes the character before the
            // caret and Delete the one after it, and both do nothing at their end of the text.
            if (m_anchor >= 0)
                DeleteRange(m_anchor, caret);
            else if (key == kKeyBackspace && caret > 0)
                DeleteRange(caret - 1, caret);
            else if (key == kKeyDelete && !m_right.empty())
                DeleteRange(caret, caret + 1);
            m_anchor = -1;
            m_highlightedCaret = -1;
            break;
        case kKeyC:
            if (m_ctrl) Copy();
            break;
        case kKeyX:
            if (m_ctrl && !readOnly) Cut();
            break;
        case kKeyV:
            if (m_ctrl && !readOnly) Paste();
            break;
        case kKeyA:
            if (m_ctrl) {
                m_anchor = 0;
                m_left += m_right;
                m_right.clear();
                m_model.SetText(m_left);
            }
            break;
        case kKeyEnd:
        case kKeyHome:
        case kKeyLeft:
        case kKeyRight:
            if (key == kKeyEnd) {
                m_left += m_right;
                m_right.clear();
            } else if (key == kKeyHome) {
                m_right = m_left + m_right;
                m_left.clear();
            } else if (key == kKeyLeft) {
                m_right.insert(0, TakeLast(m_left));
            } else {
                m_left += TakeFirst(m_right);
            }
            // With Shift held the anchor stays, so the move extends or shrinks the selection.
            if (!m_shift) {
                m_anchor = -1;
                m_highlightedCaret = -1;
            }
            break;
        default: break;
        }
        break;
    }
    case kEventKeyUp:
        // A click without a drag leaves the anchor at the caret. It has to be cleared, or later
        // caret moves would turn it into a selection and the next insertion would delete those
        // characters.
        if ((key == textboxview::kKeyMouseLeft || key == kKeyShift) && GetCaretIndex() == m_anchor) {
            m_anchor = -1;
            m_highlightedCaret = -1;
        }
        if (key == kKeyEnter) {
            // The release counts only if Enter was also pressed in this box, so an Enter pressed
            // elsewhere before the focus came here does not fix the text.
            m_fixedPending = m_enterTriggered;
            m_enterTriggered = false;
        } else if (key == kKeyCtrl) {
            m_ctrl = false;
        } else if (key == kKeyShift) {
            m_shift = false;
        }
        break;
    default: break;
    }
}

}  // namespace partsengine
