/*
 * Reads a glyph pack: Open loads the whole index into memory, while the compressed glyph bitmaps
 * stay in the file until GetGlyph fetches one. A lookup goes from font number to height key to
 * glyph index, which GlyphIndex computes from a character code. Widths come from the index alone,
 * but bitmaps need the open file and the decompressor. Sizes read from the pack are checked
 * against the bytes available before memory is reserved for them.
 */
#include "cg/textsurface/externalfont.h"

#include <cstring>
#include <new>

#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace textsurface {

namespace {

// Low byte first: bytes 34 12 (hex) give 0x1234.
bool ReadUInt16(fileimage::CFileImageAnalyser& in, uint16_t& out) {
    uint8_t b[2];
    if (!in.ReadBytes(b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

}  // namespace

// Maps a Shift-JIS code to its place in a height's glyph list, or -1. Codes 0x20..0x7E take 0..94,
// 0xA1..0xDF take 95..157, and double-byte codes follow from 158 in rows of 188. The subtracted
// constants close the gaps between ranges: lead 0xE0 gives row 31, right after 0x9F's 30, and
// trail 0x80 gives column 63, right after 0x7E's 62. So 0x889F is row 7, column 94: 158 + 1316 +
// 94 = 1568.
int32_t GlyphIndex(int32_t code) {
    if (code < 0 || code > 0xFFFF) return -1;
    if (code < 0x100) {
        if (code >= 0x20 && code <= 0x7E) return code - 0x20;
        if (code >= 0xA1 && code <= 0xDF) return code - 0x42;
        return -1;
    }
    const int32_t lead = code >> 8, trail = code & 0xFF;
    int32_t row;
    if (lead >= 0x81 && lead <= 0x9F)
        row = lead - 0x81;
    else if (lead >= 0xE0 && lead <= 0xEF)
        row = lead - 0xC1;
    else
        return -1;
    int32_t column;
    if (trail >= 0x40 && trail <= 0x7E)
        column = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFC)
        column = trail - 0x41;
    else
        return -1;
    return 158 + 188 * row + column;
}

// The casts matter where char is signed: byte 0xB1 would otherwise become negative. Bytes 82 A0
// (hex) give 0x82A0; empty text or more than two bytes gives -1, which GlyphIndex rejects.
int32_t CharacterCode(const std::string& text) {
    if (text.size() == 1) return static_cast<uint8_t>(text[0]);
    if (text.size() == 2) return static_cast<uint8_t>(text[0]) * 256 + static_cast<uint8_t>(text[1]);
    return -1;
}

// One bit per pixel, padded to whole bytes and then to a multiple of 4: width 9 needs 2 bytes and
// takes 4, width 33 needs 5 and takes 8.
int32_t GlyphRowBytes(int32_t width) {
    const int32_t bytes = (width + 7) / 8;
    return (bytes + 3) & ~3;
}

bool CExternalFontPack::Open(const std::string& name) {
    Close();
    if (!m_file.Open(filesystem::MakeFullPath(name))) return false;
    m_decompressor = wembly::CreateZlibDecompressor();
    bool indexed = false;
    try {
        indexed = m_decompressor.IsValid() && ReadIndex();
    } catch (const std::bad_alloc&) {
        // A pack too large for memory does not open, as a damaged one.
        indexed = false;
    }
    if (!indexed) {
        m_fonts.clear();
        return false;
    }
    return true;
}

void CExternalFontPack::Close() {
    m_decompressor.Reset();
    m_fonts.clear();
    m_file.Close();
}

// Parses into local objects and publishes them only at the end, so a damaged index leaves m_fonts
// as it was.
bool CExternalFontPack::ReadIndex() {
    const uint32_t fileSize = m_file.GetSize();
    if (fileSize < kGlyphPackHeaderSize) return false;
    uint8_t header[kGlyphPackHeaderSize];
    if (!m_file.Seek(0) || !m_file.Read(header, kGlyphPackHeaderSize)) return false;
    fileimage::CFileImageAnalyser h(header, sizeof header);
    std::string magic;
    uint32_t zero = 0, indexSize = 0;
    if (!h.ReadString(magic) || magic != kGlyphPackMagic) return false;
    if (!h.ReadUInt32(zero) || zero != 0 || !h.Skip(4) || !h.ReadUInt32(indexSize) || indexSize < 4) return false;
    // The subtraction can't wrap, because a file shorter than the header was refused above.
    if (indexSize > fileSize - kGlyphPackHeaderSize) return false;

    std::vector<uint8_t> index;
    try {
        index.resize(indexSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_file.Read(index.data(), indexSize)) return false;
    fileimage::CFileImageAnalyser in(index);
    uint32_t fontCount = 0;
    // Every count is checked against the bytes left before anything is made for it.
    if (!in.ReadUInt32(fontCount) || fontCount > kGlyphPackMaxFonts || fontCount > in.GetRemaining() / 4) return false;
    std::vector<CExternalFont> fonts(fontCount);
    for (CExternalFont& font : fonts) {
        uint32_t heights = 0;
        if (!in.ReadUInt32(heights) || heights > kGlyphPackMaxHeights || heights > in.GetRemaining() / kHeightEntrySize)
            return false;
        font.sizes.resize(heights);
        for (CExternalFontBySize& bySize : font.sizes) {
            int32_t glyphs = 0;
            // The sign is tested before the cast, and the remaining bytes are divided rather than
            // the count multiplied, so a huge count can't overflow its way past the check.
            if (!in.ReadInt32(bySize.key) || !in.Skip(4) || !in.ReadInt32(glyphs) || glyphs < 0 ||
                static_cast<uint32_t>(glyphs) > in.GetRemaining() / kGlyphEntrySize)
                return false;
            bySize.glyphs.resize(static_cast<size_t>(glyphs));
            for (CExternalCompressedFont& glyph : bySize.glyphs)
                if (!ReadUInt16(in, glyph.width) || !in.ReadInt32(glyph.offset) || !in.ReadInt32(glyph.size))
                    return false;
        }
    }
    m_fonts.swap(fonts);
    return true;
}

// Takes the first key in pack order that is large enough, else the last one listed. With keys 16,
// 24, 32, wanting 20 gives 24 and wanting 40 gives 32. An unknown font or one without heights
// gives 0.
int32_t CExternalFontPack::FindHeightAtLeast(int32_t font, int32_t wanted) const {
    if (font < 0 || font >= GetFontCount()) return 0;
    const std::vector<CExternalFontBySize>& sizes = m_fonts[static_cast<size_t>(font)].sizes;
    if (sizes.empty()) return 0;
    for (const CExternalFontBySize& s : sizes)
        if (s.key >= wanted) return s.key;
    return sizes.back().key;
}

// The key must match exactly, so callers with an arbitrary height go through FindHeightAtLeast
// first. The result points into m_fonts and dies with the next Open or Close.
const CExternalCompressedFont* CExternalFontPack::Find(int32_t font, int32_t key, int32_t code) const {
    if (font < 0 || font >= GetFontCount()) return nullptr;
    for (const CExternalFontBySize& s : m_fonts[static_cast<size_t>(font)].sizes) {
        if (s.key != key) continue;
        const int32_t index = GlyphIndex(code);
        if (index < 0 || static_cast<size_t>(index) >= s.glyphs.size()) return nullptr;
        return &s.glyphs[static_cast<size_t>(index)];
    }
    return nullptr;
}

bool CExternalFontPack::GetGlyphWidth(int32_t font, int32_t key, int32_t code, int32_t* width) const {
    const CExternalCompressedFont* glyph = Find(font, key, code);
    if (!glyph || !width) return false;
    *width = glyph->width;
    return true;
}

// Writes to width and bits only once everything has succeeded; on failure the caller's values stay
// untouched.
bool CExternalFontPack::GetGlyph(int32_t font, int32_t key, int32_t code, int32_t* width, std::vector<uint8_t>* bits) {
    const CExternalCompressedFont* glyph = Find(font, key, code);
    if (!glyph || !width || !bits || m_decompressor.IsNull()) return false;
    const uint32_t fileSize = m_file.GetSize();
    // A negative offset becomes a huge unsigned one: -1 turns into 4294967295, which the test
    // below rejects.
    const auto offset = static_cast<uint32_t>(glyph->offset);
    if (offset >= fileSize || glyph->size < 1) return false;
    const auto packedSize = static_cast<uint32_t>(glyph->size);
    // Added in 64 bits so that the end position can't wrap round to a small number.
    if (uint64_t{offset} + packedSize > fileSize) return false;
    if (key < 1 || key > formatconst::kMaxTextCanvasSide || glyph->width > formatconst::kMaxTextCanvasSide)
        return false;
    // Rows times bytes per row: a glyph 20 wide at key 24 unpacks to 4 * 24 = 96 bytes.
    const uint64_t unpacked = static_cast<uint64_t>(GlyphRowBytes(glyph->width)) * static_cast<uint64_t>(key);
    if (!wembly::InflatedSizePlausible(packedSize, unpacked)) return false;

    std::vector<uint8_t> packed;
    std::vector<uint8_t> out;
    try {
        packed.resize(packedSize);
        out.resize(static_cast<size_t>(unpacked));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_file.Seek(offset) || !m_file.Read(packed.data(), packedSize)) return false;
    if (!m_decompressor->Decompress(out.data(), static_cast<uint32_t>(unpacked), packed.data(), packedSize))
        return false;
    *width = glyph->width;
    bits->swap(out);
    return true;
}

}  // namespace textsurface
