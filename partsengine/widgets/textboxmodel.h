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
#include "partsengine/widgets/textentrymodel.h"

namespace partsengine {

class CGUITextBoxModel : public CTextEntryModel {
public:
    CGUITextBoxModel();

    void SetCGName(const std::string& name);
    void SetCharacterSpacing(int32_t spacing);
    // The view opens or closes the input method itself; no rebuild follows.
    void SetInputState(bool on) { m_inputState = on; }

    const std::string& GetCGName() const { return m_cgName; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    bool GetInputState() const { return m_inputState; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field, with the fields before it read.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    std::string m_cgName;
    int32_t m_characterSpacing = 0;
    bool m_inputState = true;
};

}  // namespace partsengine
