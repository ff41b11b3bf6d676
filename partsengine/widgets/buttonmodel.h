// What a button shows: its size, colour, caption and the CG and flat names its state pictures
// come from, with the record of the parts save image and its activity lines and data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class IAddConstructionPartsProcess;

// The size of a caption as the button lays it out: the widest line, and the lines' heights with
// the line spacing between them. 0 x 0 for an empty text.
void MeasureTextBlock(const std::string& text, const textsurface::CTextSurfaceProperty& property,
                      int32_t characterSpacing, int32_t lineSpacing, int32_t* width, int32_t* height);

// Where a caption of that block starts inside a picture of w x h for a text position 1..9
// (3 pixels from the edges, centred in between); (0, 0) for any other position.
void TextBlockOrigin(const std::string& text, const textsurface::CTextSurfaceProperty& property,
                     int32_t characterSpacing, int32_t lineSpacing, int32_t position, int32_t w, int32_t h, int32_t* x,
                     int32_t* y);

// The four pictures of a widget state, in this order.
enum EButtonLook : int32_t { kLookNormal, kLookOnCursor, kLookDown, kLookDisabled, kLookCount };

class CGUIButtonModel {
public:
    CGUIButtonModel();

    void SetSize(int32_t w, int32_t h);
    void SetEnabled(bool value);
    void SetColour(int32_t r, int32_t g, int32_t b);
    void SetTextPosition(uint8_t value);
    void SetCharacterSpacing(int32_t value);
    void SetLineSpacing(int32_t value);
    // Copies the whole property when any of the ten stored values differs.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    // The state names are the name with "／通常", "／オン", "／ダウン", "／無効"; all empty for "".
    void SetCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetText(const std::string& text);
    // Not owned: the widget that sets a provider keeps it alive as long as the button.
    void SetLookProvider(int32_t look, IAddConstructionPartsProcess* provider);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsEnabled() const { return m_enabled; }
    int32_t GetRed() const { return m_r; }
    int32_t GetGreen() const { return m_g; }
    int32_t GetBlue() const { return m_b; }
    uint8_t GetTextPosition() const { return m_textPosition; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetLineSpacing() const { return m_lineSpacing; }
    const textsurface::CTextSurfaceProperty& GetTextProperty() const { return m_property; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetStateCGName(int32_t look) const { return m_stateCG[look]; }
    const std::string& GetFlatName() const { return m_flatName; }
    const std::string& GetStateFlatName(int32_t look) const { return m_stateFlat[look]; }
    const std::string& GetText() const { return m_text; }
    IAddConstructionPartsProcess* GetLookProvider(int32_t look) const { return m_providers[look]; }

    // Set by every change, cleared when the pictures are rebuilt.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field, the fields before it kept. Before data version 39 the
    // text position is a four-byte field.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // Every property replaced: a missing key reads as 0 (a 0 x 0, disabled button).
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 200, m_height = 30;
    bool m_enabled = true;
    int32_t m_r = 200, m_g = 200, m_b = 200;
    textsurface::CTextSurfaceProperty m_property;
    std::string m_cgName;
    std::array<std::string, kLookCount> m_stateCG;
    std::string m_flatName;
    std::array<std::string, kLookCount> m_stateFlat;
    std::string m_text;
    uint8_t m_textPosition = 5;
    int32_t m_characterSpacing = 0, m_lineSpacing = 0;
    std::array<IAddConstructionPartsProcess*, kLookCount> m_providers{};
    bool m_changed = true;
};

}  // namespace partsengine
