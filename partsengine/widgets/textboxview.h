// The one-line text box (widget kind 4): a field the player types cp932 text into, with a caret,
// a selection, the clipboard and the input method. Three sub-parts draw it: the background (fill
// and frame, or a CG), the text (a text sprite whose visible window scrolls with the caret) and
// the caret (a one-pixel bar that blinks while the box has the focus). Positions inside the text
// are character indices, a double-byte character counting one. Edits reach the observers as
// Changed (once per frame that differs from the text last announced), an Enter or the loss of the
// focus as Fixed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/textboxmodel.h"

class IInputString;

namespace partsengine {

inline constexpr int32_t kViewKindTextBox = 4;

void RegisterTextBoxViewKind();

// The input method's face name for a font type.
const char* GetIMEFaceName(int32_t fontType);
// A view coordinate or height in the input method's service's pixels: times the window scale
// (the service maps those through the view's letterbox, not through the window scale).
int32_t ToIMEPixels(int64_t value);
// The input service of the main window; null while there is none.
IInputString* GetInputStringService();

class CGUITextBoxView final : public CGUICompositeView {
public:
    CGUITextBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindTextBox; }
    int32_t GetType() override { return kViewKindTextBox; }
    // Raised to the background CG's size when that is larger.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void OnFocus() override;
    void OnLostFocus() override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUITextBoxModel& GetModel() { return m_model; }
    // Opens or closes the input method at once, then keeps the flag.
    void SetInputState(bool on);
    // Caret at the end, the whole text selected.
    void ResetEditText();
    // Typed text at the caret, replacing the selection and cut to what still fits.
    void InsertText(const std::string& text);

    // What the editor holds now (tests and the fuzz target look through these).
    const std::string& GetLeftText() const { return m_left; }
    const std::string& GetRightText() const { return m_right; }
    int32_t GetCaretIndex() const;
    int32_t GetSelectionAnchor() const { return m_anchor; }
    int32_t GetScroll() const { return m_scroll; }
    // The model's glyph style with the size the box's height leaves for it.
    textsurface::CTextSurfaceProperty GetDerivedTextProperty();
    CGUIComponent* GetBackgroundPart() const { return m_background; }
    CGUIComponent* GetTextPart() const { return m_textPart; }
    CGUIComponent* GetCaretPart() const { return m_caretPart; }

private:
    void RebuildFrame();
    void UpdateEditing(const CDrawState* state);
    void CheckTextEvents();
    void ScrollToCaret(int32_t caretX);
    void UpdateIME(int32_t x, int32_t y);
    void UpdateSelectionHighlight();
    // The text's width in pixels: glyphs plus the spacing after each, one spacing less when asked.
    int32_t MeasureWidth(const std::string& text, bool withoutLastSpacing);
    // The derived style, dropping the kept glyph widths when it changed.
    const textsurface::CTextSurfaceProperty& MeasuringStyle();
    int32_t GlyphWidth(const textsurface::CTextSurfaceProperty& style, const char* character, size_t length);
    void MoveCaretToX(const std::string& text, int32_t x);
    void MoveCaretToCursor();
    void DeleteRange(int32_t a, int32_t b);
    std::string GetRangeText(int32_t a, int32_t b) const;
    void Copy();
    void Cut();
    void Paste();
    void OnKey(int32_t type, int32_t key);
    bool IsCaretBlinkOn();
    bool IsIMEBusy();
    void OriginOffset(int32_t* x, int32_t* y);

    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_textPart = nullptr;
    CGUIComponent* m_caretPart = nullptr;
    bool m_shift = false, m_ctrl = false;
    int32_t m_anchor = -1;
    int32_t m_highlightedCaret = -1;
    int32_t m_blink = 0;
    std::string m_left, m_right;
    std::string m_lastReported;
    int32_t m_scroll = 0;
    CGUITextBoxModel m_model;
    bool m_enterTriggered = false, m_fixedPending = false;
    // Glyph widths of the style they were measured in; a style change drops them.
    textsurface::CTextSurfaceProperty m_measuredStyle;
    std::unordered_map<uint16_t, int32_t> m_glyphWidths;
};

}  // namespace partsengine
