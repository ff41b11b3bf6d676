// What a one-line text box holds: its size, glyph style, text and maximum character count, the
// four colours of its look, a background CG, the character spacing and whether the input method
// opens with the focus; with the save-image record and the activity lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

// An (r, g, b) as scripts set it: stored as given, never clamped.
using SEntryColour = std::array<int32_t, 3>;

class CGUITextBoxModel {
public:
    CGUITextBoxModel();
    virtual ~CGUITextBoxModel() = default;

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
    void SetCGName(const std::string& name);
    void SetCharacterSpacing(int32_t spacing);
    // The view opens or closes the input method itself; no rebuild follows.
    void SetInputState(bool on) { m_inputState = on; }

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
    const std::string& GetCGName() const { return m_cgName; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    bool GetInputState() const { return m_inputState; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field, with the fields before it read.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 200, m_height = 30;
    textsurface::CTextSurfaceProperty m_textProperty;
    bool m_readOnly = false;
    std::string m_text;
    int32_t m_maxCharacters = 2000;
    SEntryColour m_background{255, 255, 255};
    SEntryColour m_readOnlyBackground{150, 150, 150};
    SEntryColour m_frame{100, 100, 100};
    SEntryColour m_selection{200, 200, 200};
    std::string m_cgName;
    int32_t m_characterSpacing = 0;
    bool m_inputState = true;
    bool m_changed = true;
};

}  // namespace partsengine
