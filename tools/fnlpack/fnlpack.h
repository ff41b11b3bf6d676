// Writer of glyph packs (Font.fnl) for test fixtures, fuzz seeds, benchmarks and the fnlpack
// command. Glyphs are given as bitmaps in code; the writer stores them as the runner reads them
// (docs/formats.md, "Glyph packs"), with the fields the runner skips written as 0. Damage()
// makes the malformed variants the reader must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnlpack {

// One glyph: its character code (a byte, or lead * 256 + trail), its width in pixels and its ink,
// one byte per pixel (non-zero = ink), rows of `width` bytes, top row first. A glyph with fewer
// rows than its height entry's key is blank below; more rows are an error.
struct SGlyph {
    int32_t code = 0;
    int32_t width = 0;
    std::vector<uint8_t> ink;

    int32_t Rows() const { return width > 0 ? static_cast<int32_t>(ink.size()) / width : 0; }
};

// A glyph from text rows, top first: '#' is ink, anything else blank; the width is the longest
// row's.
SGlyph GlyphFromRows(int32_t code, const std::vector<std::string>& rows);
// A filled rectangle of width x rows inside a blank border of `border` pixels on every side.
SGlyph BoxGlyph(int32_t code, int32_t width, int32_t rows, int32_t border);

struct SHeight {
    int32_t key = 0;          // glyph rows: four times the nominal text size
    int32_t glyphCount = -1;  // -1: just enough for the highest glyph given
    std::vector<SGlyph> glyphs;
};

struct SFont {
    std::vector<SHeight> heights;
};

// Where a glyph landed in a built pack.
struct SGlyphPlace {
    size_t font = 0, height = 0;
    int32_t index = 0;    // glyph index in its height entry
    uint32_t record = 0;  // file offset of its 10-byte index record
    uint32_t offset = 0;  // its data block
    uint32_t size = 0;
    int32_t width = 0;
    int32_t key = 0;
};

struct SPack {
    std::vector<uint8_t> bytes;
    uint32_t indexSize = 0;
    std::vector<SGlyphPlace> glyphs;  // in font, height, index order
};

// Builds the pack (glyph indices as the runner maps codes, textsurface::GlyphIndex). False (with a reason) for a code without a glyph index, two glyphs of one
// index, an index at or past glyphCount, a glyph taller than its key, or a negative width.
bool BuildPack(const std::vector<SFont>& fonts, SPack& out, std::string* error = nullptr);

// Malformed variants of a built pack; empty when the pack has no glyph the damage fits.
enum class EDamage {
    kMagic,               // "FNB" instead of "FNA"
    kHeaderNotZero,       // offset 4 holds 1
    kIndexTooShort,       // index length 3
    kIndexPastEnd,        // index length beyond the file
    kFontCountHighBit,    // font count with bit 31 set
    kHeightCountHighBit,  // the first font's height count with bit 31 set
    kNegativeGlyphCount,  // the first height entry's glyph count -1
    kTruncatedIndex,      // the index cut short by its last byte (the length says so too)
    kGlyphPastEnd,        // the first glyph's data runs one byte past the end of the file
    kGlyphOffsetPastEnd,  // the first glyph's offset at the file's size
    kGlyphNotZlib,        // the first glyph's data is not a zlib stream
    kGlyphShort,          // the first glyph's stream inflates to one byte less than it must
    kGlyphBeyondRatio,    // the first glyph whose bitmap passes 1032 bytes gets 1 byte of data
};
inline constexpr EDamage kAllDamage[] = {
    EDamage::kMagic,
    EDamage::kHeaderNotZero,
    EDamage::kIndexTooShort,
    EDamage::kIndexPastEnd,
    EDamage::kFontCountHighBit,
    EDamage::kHeightCountHighBit,
    EDamage::kNegativeGlyphCount,
    EDamage::kTruncatedIndex,
    EDamage::kGlyphPastEnd,
    EDamage::kGlyphOffsetPastEnd,
    EDamage::kGlyphNotZlib,
    EDamage::kGlyphShort,
    EDamage::kGlyphBeyondRatio,
};
const char* DamageName(EDamage damage);
std::vector<uint8_t> Damage(const SPack& pack, EDamage damage);

// The pack of the fnlpack command and the end-to-end tests: font 0 at keys 64, 96 and 128, font 1
// at key 64. Each height holds boxes with a border of key / 8: "A" (0x41) key / 2 wide, the
// double-byte 0x82A0 and 0x889F key wide.
std::vector<SFont> DemoFonts();

}  // namespace fnlpack
