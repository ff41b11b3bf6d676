// What a spin box holds: its size, the value's glyph style, the value with its default, bounds,
// step and shown decimals, the look of its field (four colours, a CG, the character spacing),
// with the save-image record and the activity lines.
#pragma once

#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/textboxmodel.h"

namespace partsengine {

// Into [minimum, maximum]; with the minimum above the maximum the minimum wins.
float ClampSpinValue(float value, float minimum, float maximum);

class CGUISpinBoxModel {
public:
    CGUISpinBoxModel();
    virtual ~CGUISpinBoxModel() = default;

    // Every setter sets the layout-needed flag only when it changes something.
    void SetSize(int32_t width, int32_t height);
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetReadOnly(bool readOnly);
    // Stored clamped when it differs from the value.
    void SetValue(float value);
    void SetDefaultValue(float value);
    // A new bound clamps the value again.
    void SetMaximum(float maximum);
    void SetMinimum(float minimum);
    void SetIncrement(float increment);
    void SetDecimalDigits(int32_t digits);
    void SetBackgroundColour(const SEntryColour& colour);
    void SetReadOnlyBackgroundColour(const SEntryColour& colour);
    void SetFrameColour(const SEntryColour& colour);
    void SetSelectionColour(const SEntryColour& colour);
    void SetCGName(const std::string& name);
    void SetCharacterSpacing(int32_t spacing);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const textsurface::CTextSurfaceProperty& GetTextProperty() const { return m_textProperty; }
    bool IsReadOnly() const { return m_readOnly; }
    float GetValue() const { return m_value; }
    float GetDefaultValue() const { return m_defaultValue; }
    float GetMaximum() const { return m_maximum; }
    float GetMinimum() const { return m_minimum; }
    float GetIncrement() const { return m_increment; }
    int32_t GetDecimalDigits() const { return m_decimalDigits; }
    const SEntryColour& GetBackgroundColour() const { return m_background; }
    const SEntryColour& GetReadOnlyBackgroundColour() const { return m_readOnlyBackground; }
    const SEntryColour& GetFrameColour() const { return m_frame; }
    const SEntryColour& GetSelectionColour() const { return m_selection; }
    const std::string& GetCGName() const { return m_cgName; }
    // The CG name with "／背景", "／上ボタン" or "／下ボタン"; empty while the name is.
    std::string GetBackgroundCGName() const;
    std::string GetUpButtonCGName() const;
    std::string GetDownButtonCGName() const;
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    // The value as the field shows it: "%.*f" with the decimal digits (six for a negative count).
    std::string FormatValue() const;

    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    void SetLayoutNeeded(bool value) { m_layoutNeeded = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field; the value read is clamped.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 200, m_height = 30;
    textsurface::CTextSurfaceProperty m_textProperty;
    bool m_readOnly = false;
    float m_value = 0.0f, m_defaultValue = 0.0f;
    float m_maximum, m_minimum;
    float m_increment = 1.0f;
    int32_t m_decimalDigits = 0;
    SEntryColour m_background{255, 255, 255};
    SEntryColour m_readOnlyBackground{150, 150, 150};
    SEntryColour m_frame{100, 100, 100};
    SEntryColour m_selection{200, 200, 200};
    std::string m_cgName;
    int32_t m_characterSpacing = 0;
    bool m_layoutNeeded = true;
};

}  // namespace partsengine
