// The multi-line text box (widget kind 7): an editable cp932 text area with line feeds, a
// vertical and a horizontal scroll bar, selection, clipboard and the input method. Five sub-parts
// draw it: background, text (a text sprite whose window follows the bars), caret, vertical bar,
// horizontal bar. Editing works as in the one-line box, with Up and Down by byte column, Enter
// inserting a line feed, copies written with CR LF and pastes keeping only the LF. Edits reach
// the observers as Changed; the box has no Fixed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/multitextboxmodel.h"

namespace partsengine {

class CGUIScrollbarView;

inline constexpr int32_t kViewKindMultiTextBox = 7;

void RegisterMultiTextBoxViewKind();

// Everything after the last line feed of `left` to the front of `right` (nothing when `left` is
// empty or ends in one).
void MoveCaretToLineStart(std::string& left, std::string& right);
// Everything before the first line feed of `right` to the end of `left`.
void MoveCaretToLineEnd(std::string& left, std::string& right);
// The caret one line up or down at the same byte column (the line's end when it is shorter),
// never inside a double-byte character; nothing without a line above or below.
void MoveCaretUp(std::string& left, std::string& right);
void MoveCaretDown(std::string& left, std::string& right);

class CGUIMultiTextBoxView final : public CGUICompositeView {
public:
    CGUIMultiTextBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindMultiTextBox; }
    int32_t GetType() override { return kViewKindMultiTextBox; }
    void GetSize(int32_t* width, int32_t* height, int32_t) override;
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The sub-parts, then the shown scroll bars once more.
    void UpdateSprites(DeferredPartsList& parts, bool defer) override;
    void OnFocus() override;
    void OnLostFocus() override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIMultiTextBoxModel& GetModel() { return m_model; }
    void InsertText(const std::string& text);
    // (x, y) from the text area's top-left corner.
    void MoveCaretToPoint(const std::string& text, int32_t x, int32_t y);
    int32_t GetLineHeight() const;

    const std::string& GetLeftText() const { return m_left; }
    const std::string& GetRightText() const { return m_right; }
    int32_t GetCaretIndex() const;
    int32_t GetSelectionAnchor() const { return m_anchor; }
    CGUIScrollbarView* GetVerticalBar();
    CGUIScrollbarView* GetHorizontalBar();
    CGUIComponent* GetBackgroundPart() const { return m_background; }
    CGUIComponent* GetTextPart() const { return m_textPart; }
    CGUIComponent* GetCaretPart() const { return m_caretPart; }
    CGUIComponent* GetVerticalBarPart() const { return m_verticalBar; }
    CGUIComponent* GetHorizontalBarPart() const { return m_horizontalBar; }

private:
    struct SArea {
        int32_t left, top, right, bottom;
    };
    void RebuildFrame();
    void UpdateEditing(const CDrawState* state);
    void OriginOffset(int32_t* x, int32_t* y) const;
    SArea TextArea() const;
    // The caret relative to the box's top-left, after the scroll.
    void CaretPosition(int32_t* x, int32_t* y);
    void PlaceCaret();
    bool IsCaretVisible();
    void ScrollToCaret();
    void PlaceIMEWindow();
    void UpdateSelectionHighlight();
    const textsurface::CTextSurfaceProperty& MeasuringStyle();
    int32_t GlyphWidth(const textsurface::CTextSurfaceProperty& style, const char* character, size_t length);
    // Widest line less one spacing, lines times the line step less one line spacing.
    void MeasureTextBlock(const std::string& text, int32_t* width, int32_t* height);
    void DeleteRange(int32_t a, int32_t b);
    std::string GetRangeText(int32_t a, int32_t b) const;
    void MoveCaretToCursor();
    void OnKey(int32_t type, int32_t key, bool fromBar);
    bool IsIMEBusy();
    void DropSelection();

    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_textPart = nullptr;
    CGUIComponent* m_caretPart = nullptr;
    CGUIComponent* m_verticalBar = nullptr;
    CGUIComponent* m_horizontalBar = nullptr;
    int32_t m_defaultThickness = 16;
    // The shown bars' thickness (0 when hidden), from the last rebuild.
    int32_t m_verticalThickness = 0, m_horizontalThickness = 0;
    bool m_shift = false, m_ctrl = false, m_scrollRequest = false;
    // A record was read: the next rebuild gives the bars the saved positions again.
    bool m_restoreScroll = false;
    int32_t m_anchor = -1;
    int32_t m_highlightedCaret = -1;
    int32_t m_blink = 0;
    std::string m_left, m_right;
    std::string m_lastReported;
    CGUIMultiTextBoxModel m_model;
    textsurface::CTextSurfaceProperty m_measuredStyle;
    std::unordered_map<uint16_t, int32_t> m_glyphWidths;
};

}  // namespace partsengine
