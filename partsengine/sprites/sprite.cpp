/*
 * Holds the helpers that sprite kinds share for their records: the old and new forms of a kind
 * entry, and a display area as activity text, activity array or save image bytes. The area
 * functions come in writer and reader pairs that must agree on the order x, y, width, height.
 */
#include "partsengine/sprites/sprite.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"

namespace partsengine {

int32_t KindFromActivityEntry(const common::CEXTreeReader& reader, const std::string& key, int32_t formatVersion) {
    if (!reader.Get()) return 0;
    if (formatVersion > 3) return FindPartsKind(reader.GetString(key, std::string()));
    // An old entry of 9 stays 9, while 12 becomes 18.
    const int32_t n = reader.GetInt(key, 0);
    // Before type names, the sprite kinds followed the ten widget kinds of that time directly.
    return n < 10 ? n : n + 6;
}

// The converted key becomes part of the format string, so it must hold no percent sign.
std::string AreaLine(const char* utf8Key, const common::CRect& a) {
    return common::FormatString(common::Cp932(utf8Key) + " = [%d, %d, %d, %d]", a.position.x, a.position.y,
                                a.size.width, a.size.height);
}

// A missing array leaves the output untouched, so the caller decides between keeping and resetting
// it.
bool ReadAreaArray(const common::CEXTreeReader& reader, const std::string& key, common::CRect& out) {
    IEXArrayReader* array = reader.GetArray(key);
    if (!array) return false;
    const common::CEXArrayReader a(array);
    out = common::CRect(a.GetInt(0, 0), a.GetInt(1, 0), a.GetInt(2, 0), a.GetInt(3, 0));
    return true;
}

// Reads into a local array first, so a short record leaves the output as it was.
bool ReadArea(fileimage::CFileImageAnalyser& in, common::CRect& out) {
    int32_t v[4];
    for (int32_t& x : v)
        if (!in.ReadInt32(x)) return false;
    out = common::CRect(v[0], v[1], v[2], v[3]);
    return true;
}

void WriteArea(fileimage::CFileImageMaker& out, const common::CRect& a) {
    // One append of the four little-endian fields: every sprite record of a save image has one.
    uint8_t bytes[16];
    // Shifting fixes the byte order whatever the host's: 0x01020304 goes out as 04 03 02 01.
    const int32_t fields[4] = {a.position.x, a.position.y, a.size.width, a.size.height};
    for (size_t i = 0; i < 4; ++i) {
        const auto v = static_cast<uint32_t>(fields[i]);
        for (size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    out.WriteBytes(bytes, 16);
}

common::CRect ReadSurfaceAreaKey(const common::CEXTreeReader& reader) {
    common::CRect area;
    if (!ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), area)) area = common::CRect(0, 0, 0, 0);
    return area;
}

void ApplyLoadTextureSuspend(CSprite& sprite, bool suspend) {
    if (suspend)
        sprite.SuspendTexture();
    else
        sprite.ResumeTexture();
}

}  // namespace partsengine
