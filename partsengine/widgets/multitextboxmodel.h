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
#include "partsengine/widgets/textentrymodel.h"

namespace partsengine {

// Top, bottom, left, right.
using SEntryPadding = std::array<int32_t, 4>;

class CGUIMultiTextBoxModel : public CTextEntryModel {
public:
    CGUIMultiTextBoxModel();

    // Every setter sets the changed flag only when it changes something.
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

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field. The text is kept as stored, even past the maximum.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_verticalPosition = 0, m_horizontalPosition = 0;
    bool m_verticalShown = true, m_horizontalShown = true;
    std::string m_cgName, m_horizontalBarCG, m_verticalBarCG, m_backgroundCG;
    int32_t m_characterSpacing = 0;
    int32_t m_lineSpacing = 0;
    SEntryPadding m_padding{3, 3, 3, 3};
};

}  // namespace partsengine
