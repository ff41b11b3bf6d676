// What a multi-line text box holds: its size, glyph style, text (line feeds between lines) and
// maximum, the four colours of its look, its scroll positions and which bars show, a CG name with
// the three names derived from it, the spacings and the padding; with the save-image record and
// the activity lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/textboxmodel.h"

namespace partsengine {

// Top, bottom, left, right.
using SEntryPadding = std::array<int32_t, 4>;

class CGUIMultiTextBoxModel {
public:
    CGUIMultiTextBoxModel();
    virtual ~CGUIMultiTextBoxModel() = default;

    // Every setter sets the changed flag only when it changes something.
    void SetSize(int32_t width, int32_t height);
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetReadOnly(bool readOnly);
    // Cut to the maximum character count.
    void SetText(const std::string& text);
    // Cuts the stored text at once.
    void SetMaxCharacters(int32_t count);
    void SetBackgroundColour(const SEntryColour& colour);
    void SetReadOnlyBackgroundColour(const SEntryColour& colour);
    void SetFrameColour(const SEntryColour& colour);
    void SetSelectionColour(const SEntryColour& colour);
    void SetVerticalBarShown(bool shown);
    void SetHorizontalBarShown(bool shown);
    // Also the horizontal-bar, vertical-bar and background names: N + "／横スクロール",
    // "／縦スクロール", "／背景"; all three empty for an empty name.
    void SetCGName(const std::string& name);
    void SetCharacterSpacing(int32_t spacing);
    void SetLineSpacing(int32_t spacing);
    void SetPadding(const SEntryPadding& padding);
    // Written back from the bars every frame; no rebuild follows.
    void SetScrollPosition(int32_t vertical, int32_t horizontal) {
        m_verticalPosition = vertical;
        m_horizontalPosition = horizontal;
    }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const textsurface::CTextSurfaceProperty& GetTextProperty() const { return m_textProperty; }
    bool IsReadOnly() const { return m_readOnly; }
    const std::string& GetText() const { return m_text; }
    int32_t GetMaxCharacters() const { return m_maxCharacters; }
    const SEntryColour& GetBackgroundColour() const { return m_background; }
    const SEntryColour& GetReadOnlyBackgroundColour() const { return m_readOnlyBackground; }
    const SEntryColour& GetFrameColour() const { return m_frame; }
    const SEntryColour& GetSelectionColour() const { return m_selection; }
    int32_t GetVerticalPosition() const { return m_verticalPosition; }
    int32_t GetHorizontalPosition() const { return m_horizontalPosition; }
    bool IsVerticalBarShown() const { return m_verticalShown; }
    bool IsHorizontalBarShown() const { return m_horizontalShown; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetHorizontalBarCGName() const { return m_horizontalBarCG; }
    const std::string& GetVerticalBarCGName() const { return m_verticalBarCG; }
    const std::string& GetBackgroundCGName() const { return m_backgroundCG; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetLineSpacing() const { return m_lineSpacing; }
    const SEntryPadding& GetPadding() const { return m_padding; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field. The text is kept as stored, even past the maximum.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 256, m_height = 256;
    textsurface::CTextSurfaceProperty m_textProperty;
    bool m_readOnly = false;
    std::string m_text;
    int32_t m_maxCharacters = 2000;
    SEntryColour m_background{255, 255, 255};
    SEntryColour m_readOnlyBackground{150, 150, 150};
    SEntryColour m_frame{100, 100, 100};
    SEntryColour m_selection{200, 200, 200};
    int32_t m_verticalPosition = 0, m_horizontalPosition = 0;
    bool m_verticalShown = true, m_horizontalShown = true;
    std::string m_cgName, m_horizontalBarCG, m_verticalBarCG, m_backgroundCG;
    int32_t m_characterSpacing = 0;
    int32_t m_lineSpacing = 0;
    SEntryPadding m_padding{3, 3, 3, 3};
    bool m_changed = true;
};

}  // namespace partsengine
