// What the one-line and the multi-line text box hold alike: size, glyph style, read-only flag,
// text and maximum character count, the four colours of their look and the changed flag, with
// the record fields, activity lines and EX keys that stand first in both.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class CTextLineWriter;

// An (r, g, b) as scripts set it: stored as given, never clamped.
using SEntryColour = std::array<int32_t, 3>;

class CTextEntryModel {
public:
    virtual ~CTextEntryModel() = default;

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

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

protected:
    // The default size and font size of the kind.
    CTextEntryModel(int32_t width, int32_t height, int32_t fontSize);

    void SaveCommon(fileimage::CFileImageMaker& out) const;
    // False at the first missing field. cutText cuts a stored text longer than its maximum.
    bool LoadCommon(fileimage::CFileImageAnalyser& in, bool cutText);
    void WriteCommonText(CTextLineWriter& writer) const;
    // A fontSize below 0 takes the height read less 6. cutText as for LoadCommon.
    void ReadCommonEX(const common::CEXTreeReader& reader, int32_t width, int32_t height, int32_t fontSize,
                      bool cutText);

    int32_t m_width, m_height;
    textsurface::CTextSurfaceProperty m_textProperty;
    bool m_readOnly = false;
    std::string m_text;
    int32_t m_maxCharacters = 2000;
    SEntryColour m_background{255, 255, 255};
    SEntryColour m_readOnlyBackground{150, 150, 150};
    SEntryColour m_frame{100, 100, 100};
    SEntryColour m_selection{200, 200, 200};
    bool m_changed = true;
};

}  // namespace partsengine
