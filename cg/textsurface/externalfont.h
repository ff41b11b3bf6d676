// The game's glyph pack (<code stem>Font.fnl): pre-rendered 1-bit glyphs of several fonts at
// several heights, each glyph one zlib stream. The index is read once at open; glyphs are read
// and inflated on demand from the open file. Layout in docs/formats.md ("Glyph packs").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/wembly/zlibcodec.h"

namespace textsurface {

inline constexpr char kGlyphPackMagic[4] = {'F', 'N', 'A', '\0'};
inline constexpr uint32_t kGlyphPackHeaderSize = 16;
inline constexpr uint32_t kGlyphEntrySize = 10;
// Height key and glyph count of a height entry, with the 4 bytes between them.
inline constexpr uint32_t kHeightEntrySize = 12;
// A pack holds a few fonts at a few dozen heights; every font and height costs far more in
// memory than its four bytes of index, so counts beyond these are refused.
inline constexpr uint32_t kGlyphPackMaxFonts = 256;
inline constexpr uint32_t kGlyphPackMaxHeights = 1024;

class CExternalCompressedFont {
public:
    virtual ~CExternalCompressedFont() = default;
    uint16_t width = 0;
    int32_t offset = 0;
    int32_t size = 0;
};

class CExternalFontBySize {
public:
    virtual ~CExternalFontBySize() = default;
    int32_t key = 0;  // glyph rows: four times the nominal text size
    std::vector<CExternalCompressedFont> glyphs;
};

class CExternalFont {
public:
    virtual ~CExternalFont() = default;
    std::vector<CExternalFontBySize> sizes;
};

// The glyph of a character code within a height entry: a single byte (0x20..0x7E, 0xA1..0xDF)
// or lead * 256 + trail of a Shift-JIS character (leads 0x81..0x9F, 0xE0..0xEF; trails
// 0x40..0x7E, 0x80..0xFC). -1 for any other code.
int32_t GlyphIndex(int32_t code);
// The code of a one-character text: its byte, or lead * 256 + trail; -1 for other lengths.
int32_t CharacterCode(const std::string& text);
// Bytes per glyph row: (width + 7) / 8 rounded up to a multiple of 4.
int32_t GlyphRowBytes(int32_t width);

// Used by the text renderer under the text-surface manager's lock only.
class CExternalFontPack {
public:
    CExternalFontPack() = default;
    virtual ~CExternalFontPack() = default;
    CExternalFontPack(const CExternalFontPack&) = delete;
    CExternalFontPack& operator=(const CExternalFontPack&) = delete;

    // Opens the game-folder file and reads its index. False when the file does not open. A file
    // that opens but whose header or index is bad stays open with no fonts (false as well): every
    // lookup then fails, and the caller does not open it again.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    int32_t GetFontCount() const { return static_cast<int32_t>(m_fonts.size()); }
    const std::vector<CExternalFont>& GetFonts() const { return m_fonts; }

    // The font's first height key, in file order, that is at least `wanted`; its last key when
    // none is; 0 for a font out of range or without heights.
    int32_t FindHeightAtLeast(int32_t font, int32_t wanted) const;
    // The glyph's width from the index alone.
    bool GetGlyphWidth(int32_t font, int32_t key, int32_t code, int32_t* width) const;
    // The glyph's bitmap (GlyphRowBytes(width) x key bytes, bottom row first, most significant
    // bit leftmost) and width. Fails when the data does not lie in the file, does not inflate to
    // exactly that size, or could not hold it at zlib's best ratio (1032:1) or when the glyph is
    // larger than the renderer's canvas can be (formatconst::kMaxTextCanvasSide either way);
    // nothing is allocated then.
    bool GetGlyph(int32_t font, int32_t key, int32_t code, int32_t* width, std::vector<uint8_t>* bits);

private:
    bool ReadIndex();
    const CExternalCompressedFont* Find(int32_t font, int32_t key, int32_t code) const;

    filesystem::CFile m_file;
    std::vector<CExternalFont> m_fonts;
    common::CInterfacePtr<IDecompressor> m_decompressor;
};

}  // namespace textsurface
