// What a message window shows: its look (CG or flat, and how it dims while inactive), the message
// with its typewriter speed and read flag, the text area and style, and the key-wait mark; with
// the record of the parts save image and its activity lines and data.
#pragma once

#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class CGUIMessageWindowModel {
public:
    struct SKeyWaitMark {
        std::string cgName;
        std::string flatName;
        int32_t loopStart = 0;
        int32_t loopCount = 0;
        int32_t loopTime = 0;
        int32_t x = 0, y = 0, z = 0;
        // Not saved: a restored window's mark is hidden.
        bool shown = false;
    };

    CGUIMessageWindowModel();

    // Setters mark the model changed only when a value differs.
    void SetActive(bool value);
    void SetInactiveMulColour(int32_t r, int32_t g, int32_t b);
    void SetCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    // Stored without marking the model changed.
    void SetFlatCheckFrame(int32_t frame) { m_flatCheckFrame = frame; }
    void SetKeyWaitMarkLoopCG(const std::string& name, int32_t start, int32_t count, int32_t time);
    void SetKeyWaitMarkFlat(const std::string& name);
    void SetKeyWaitMarkPos(int32_t x, int32_t y, int32_t z);
    void SetKeyWaitMarkShown(bool shown);
    void SetTextArea(int32_t x, int32_t y, int32_t w, int32_t h);
    void SetTextPosition(uint8_t position);
    // Compared field by field; taken whole when any differs.
    void SetTextSurfaceProperty(const textsurface::CTextSurfaceProperty& property);
    void SetCharSpeed(int32_t speed);
    void SetSpacing(int32_t characterSpacing, int32_t lineSpacing);
    // Stores text and number and decides the read flag: a number above 0 asks the message-skip
    // service's bit; a block name then decides alone (its record's id and highest index); a number
    // of 0 or below without a block name keeps the earlier flag. Always marks changed.
    void SetMessage(const std::string& text, int32_t number, const std::string& blockName, int32_t blockId,
                    int32_t messageIndex);

    bool IsActive() const { return m_active; }
    const int32_t* GetInactiveMulColour() const { return m_inactive; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetFlatName() const { return m_flatName; }
    int32_t GetFlatCheckFrame() const { return m_flatCheckFrame; }
    const SKeyWaitMark& GetKeyWaitMark() const { return m_mark; }
    const std::string& GetText() const { return m_text; }
    int32_t GetTextAreaX() const { return m_areaX; }
    int32_t GetTextAreaY() const { return m_areaY; }
    int32_t GetTextAreaWidth() const { return m_areaW; }
    int32_t GetTextAreaHeight() const { return m_areaH; }
    uint8_t GetTextPosition() const { return m_textPosition; }
    const textsurface::CTextSurfaceProperty& GetTextSurfaceProperty() const { return m_property; }
    int32_t GetCharSpeed() const { return m_charSpeed; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetLineSpacing() const { return m_lineSpacing; }
    bool IsRead() const { return m_read; }
    int32_t GetMessageNumber() const { return m_messageNumber; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field, the fields before it kept. Before data version 39 the
    // text position is a four-byte field. The mark comes back hidden.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // Every property replaced by the value read or the key's own default (size 0 and black text
    // when those keys are missing, not the new window's 26 and white).
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    bool m_active = false;
    int32_t m_inactive[3] = {255, 255, 255};
    std::string m_cgName;
    std::string m_flatName;
    int32_t m_flatCheckFrame = 0;
    SKeyWaitMark m_mark;
    std::string m_text;
    int32_t m_areaX = 10, m_areaY = 15, m_areaW = 0, m_areaH = 0;
    uint8_t m_textPosition = 1;
    textsurface::CTextSurfaceProperty m_property;
    int32_t m_charSpeed = 23;
    int32_t m_characterSpacing = 0, m_lineSpacing = 3;
    bool m_read = false;
    int32_t m_messageNumber = -1;
    bool m_changed = true;
};

}  // namespace partsengine
