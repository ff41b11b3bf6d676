/*
 * Builds a glyph pack in memory from fonts of one-byte-per-pixel glyphs, and makes deliberately
 * damaged copies of it. BuildPack packs each glyph to one bit per pixel, compresses it, then
 * writes a header, an index and the compressed streams in that order. It also records where each
 * glyph's index record and stream landed. Damage relies on those recorded places and on the exact
 * field layout BuildPack writes, so a change to the layout must be made in both.
 */
#include "tools/fnlpack/fnlpack.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "cg/textsurface/externalfont.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace fnlpack {

namespace {

// Returns false so that callers can set the reason and leave in one statement; a null error drops
// the reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The compressed bytes are copied out before the smart pointers go out of scope. A null result
// from the compressor becomes an empty vector.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    common::CInterfacePtr<ICompressor> zlib = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> packed(zlib->Compress(data.data(), static_cast<uint32_t>(data.size())));
    if (packed.IsNull()) return {};
    return {packed->GetData(), packed->GetData() + packed->GetSize()};
}

// The stored bitmap: `key` rows of GlyphRowBytes(width) bytes, bottom row first, MSB leftmost.
std::vector<uint8_t> Bitmap(const SGlyph& glyph, int32_t key) {
    const int32_t rowBytes = textsurface::GlyphRowBytes(glyph.width);
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(key), 0);
    const int32_t rows = glyph.Rows();
    for (int32_t y = 0; y < rows; ++y) {
        // Row y of the glyph lands at row key - 1 - y of the buffer: with key 64, the top row goes
        // to row 63. A glyph with fewer rows than key leaves the first rows of the buffer blank.
        // BuildPack refuses more rows than key beforehand, which keeps this index from going
        // negative.
        uint8_t* out = bits.data() + static_cast<size_t>(key - 1 - y) * rowBytes;
        for (int32_t x = 0; x < glyph.width; ++x)
            if (glyph.ink[static_cast<size_t>(y) * glyph.width + x])
                out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return bits;
}

// Little-endian on any host; bytes at to at + 3 must already exist, as nothing is resized.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return v;
}

}  // namespace

// The longest row sets the width and shorter rows are blank on the right. Only '#' is ink: "#"
// over "###" gives width 3 and ink 1,0,0,1,1,1.
SGlyph GlyphFromRows(int32_t code, const std::vector<std::string>& rows) {
    SGlyph g;
    g.code = code;
    for (const std::string& r : rows) g.width = std::max(g.width, static_cast<int32_t>(r.size()));
    g.ink.assign(static_cast<size_t>(g.width) * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) g.ink[y * g.width + x] = rows[y][x] == '#' ? 1 : 0;
    return g;
}

// A filled rectangle inside a blank margin: 40 by 64 with border 8 has 24 by 48 pixels of ink. A
// border of half the width or height leaves the glyph blank. The border must not be negative,
// because it is the first row and column written.
SGlyph BoxGlyph(int32_t code, int32_t width, int32_t rows, int32_t border) {
    SGlyph g;
    g.code = code;
    g.width = width;
    g.ink.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(rows, 0)), 0);
    for (int32_t y = border; y < rows - border; ++y)
        for (int32_t x = border; x < width - border; ++x) g.ink[static_cast<size_t>(y) * width + x] = 1;
    return g;
}

// Works in two passes, since stream offsets depend on the size of the whole index. All refusals
// happen in the first, so on failure the caller's pack is unchanged.
bool BuildPack(const std::vector<SFont>& fonts, SPack& out, std::string* error) {
    struct SPlaced {
        // The glyph pointer refers into the caller's fonts, which must stay put until this call
        // ends.
        const SGlyph* glyph = nullptr;
        std::vector<uint8_t> data;
    };
    // Per height entry: glyph index -> glyph, and the entry's glyph count.
    std::vector<std::vector<std::pair<int32_t, std::map<int32_t, SPlaced>>>> layout(fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f) {
        for (const SHeight& h : fonts[f].heights) {
            std::map<int32_t, SPlaced> byIndex;
            int32_t count = 0;
            for (const SGlyph& g : h.glyphs) {
                // The index, not the code, decides a glyph's slot, so two different codes with the
                // same index are refused as well.
                const int32_t index = textsurface::GlyphIndex(g.code);
                if (index < 0) return Fail(error, "code " + std::to_string(g.code) + " has no glyph index");
                if (g.width < 0 || g.Rows() > h.key)
                    return Fail(error, "glyph " + std::to_string(g.code) + " does not fit");
                if (!byIndex.emplace(index, SPlaced{&g, Deflate(Bitmap(g, h.key))}).second)
                    return Fail(error, "two glyphs of index " + std::to_string(index));
                // Slots run from 0 to the highest index, gaps included: glyphs at 0 and 5 need 6
                // records.
                count = std::max(count, index + 1);
            }
            // A count of zero or more replaces the computed one. It may add empty slots at the end
            // but may not cut off a glyph; the map is sorted, so its last key is the highest
            // index.
            if (h.glyphCount >= 0) {
                if (!byIndex.empty() && byIndex.rbegin()->first >= h.glyphCount)
                    return Fail(error, "a glyph index at or past the glyph count");
                count = h.glyphCount;
            }
            layout[f].emplace_back(count, std::move(byIndex));
        }
    }

    // Index first (offsets filled in once the data's place is known).
    uint32_t indexSize = 4;
    for (size_t f = 0; f < fonts.size(); ++f) {
        indexSize += 4;
        for (const auto& [count, glyphs] : layout[f])
            indexSize += textsurface::kHeightEntrySize + static_cast<uint32_t>(count) * textsurface::kGlyphEntrySize;
    }
    fileimage::CFileImageMaker file;
    file.WriteBytes(textsurface::kGlyphPackMagic, 4);
    file.WriteInt32(0);
    file.WriteInt32(0);  // not read
    file.WriteInt32(static_cast<int32_t>(indexSize));
    file.WriteInt32(static_cast<int32_t>(fonts.size()));
    // Offsets count from the start of the file, and the first stream follows the index directly.
    uint32_t dataAt = textsurface::kGlyphPackHeaderSize + indexSize;
    out.glyphs.clear();
    for (size_t f = 0; f < fonts.size(); ++f) {
        file.WriteInt32(static_cast<int32_t>(layout[f].size()));
        for (size_t h = 0; h < layout[f].size(); ++h) {
            const auto& [count, glyphs] = layout[f][h];
            file.WriteInt32(fonts[f].heights[h].key);
            file.WriteInt32(0);  // not read
            file.WriteInt32(count);
            for (int32_t i = 0; i < count; ++i) {
                const auto it = glyphs.find(i);
                const uint32_t record = static_cast<uint32_t>(file.GetSize());
                if (it == glyphs.end()) {
                    // An empty slot still takes a full record, because a glyph's index is given
                    // only by its record's position.
                    file.WriteInt16(0);
                    file.WriteInt32(0);
                    file.WriteInt32(0);
                    continue;
                }
                const auto size = static_cast<uint32_t>(it->second.data.size());
                // Going through uint16 keeps the low 16 bits, so a width of 40000 is stored as
                // 0x9C40.
                file.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(it->second.glyph->width)));
                file.WriteInt32(static_cast<int32_t>(dataAt));
                file.WriteInt32(static_cast<int32_t>(size));
                out.glyphs.push_back({f, h, i, record, dataAt, size, it->second.glyph->width, fonts[f].heights[h].key});
                dataAt += size;
            }
        }
    }
    // Must visit glyphs in the order in which offsets were handed out above: font, height, then
    // rising index. Empty slots have no stream.
    for (size_t f = 0; f < fonts.size(); ++f)
        for (const auto& [count, glyphs] : layout[f])
            for (const auto& [index, placed] : glyphs)
                file.WriteBytes(placed.data.data(), static_cast<int32_t>(placed.data.size()));
    out.indexSize = indexSize;
    out.bytes = file.TakeData();
    return true;
}

// A value outside the listed cases gives an empty string, not null.
const char* DamageName(EDamage damage) {
    switch (damage) {
    case EDamage::kMagic: return "magic";
    case EDamage::kHeaderNotZero: return "header-not-zero";
    case EDamage::kIndexTooShort: return "index-too-short";
    case EDamage::kIndexPastEnd: return "index-past-end";
    case EDamage::kFontCountHighBit: return "font-count-high-bit";
    case EDamage::kHeightCountHighBit: return "height-count-high-bit";
    case EDamage::kNegativeGlyphCount: return "negative-glyph-count";
    case EDamage::kTruncatedIndex: return "truncated-index";
    case EDamage::kGlyphPastEnd: return "glyph-past-end";
    case EDamage::kGlyphOffsetPastEnd: return "glyph-offset-past-end";
    case EDamage::kGlyphNotZlib: return "glyph-not-zlib";
    case EDamage::kGlyphShort: return "glyph-short";
    case EDamage::kGlyphBeyondRatio: return "glyph-beyond-ratio";
    }
    return "";
}

// Changes a copy and leaves the pack as it was. An empty result means the pack has nothing this
// damage can apply to, such as a glyph damage on a pack without glyphs.
std::vector<uint8_t> Damage(const SPack& pack, EDamage damage) {
    std::vector<uint8_t> b = pack.bytes;
    const size_t index = textsurface::kGlyphPackHeaderSize;
    const bool hasGlyph = !pack.glyphs.empty();
    const SGlyphPlace* first = hasGlyph ? &pack.glyphs.front() : nullptr;
    // True when the first font has a height entry; the size test comes first so that the reads
    // stay inside the bytes.
    const bool hasHeight = b.size() >= index + 12 && Get32(b, index) > 0 && Get32(b, index + 4) > 0;
    switch (damage) {
    case EDamage::kMagic: b[2] = 'B'; break;
    case EDamage::kHeaderNotZero: Put32(b, 4, 1); break;
    // One less than the font count alone needs.
    case EDamage::kIndexTooShort: Put32(b, 12, 3); break;
    // The index begins after the header, so a length equal to the whole file overruns the end by
    // the header's size.
    case EDamage::kIndexPastEnd: Put32(b, 12, static_cast<uint32_t>(b.size())); break;
    case EDamage::kFontCountHighBit: Put32(b, index, Get32(b, index) | 0x80000000u); break;
    case EDamage::kHeightCountHighBit:
        if (Get32(b, index) == 0) return {};
        Put32(b, index + 4, Get32(b, index + 4) | 0x80000000u);
        break;
    case EDamage::kNegativeGlyphCount:
        if (!hasHeight) return {};
        // The first height entry starts 8 bytes into the index, after the font count and the first
        // height count; its glyph count follows the key and an unread field.
        Put32(b, index + 8 + 8, 0xFFFFFFFFu);
        break;
    case EDamage::kTruncatedIndex: {
        // The last index byte goes and the length shrinks with it: the last record is short.
        const size_t end = index + pack.indexSize;
        if (pack.indexSize <= 4) return {};
        // The streams move down one byte too, while the offsets in the records keep their old
        // values.
        b.erase(b.begin() + static_cast<ptrdiff_t>(end - 1));
        Put32(b, 12, pack.indexSize - 1);
        break;
    }
    case EDamage::kGlyphPastEnd:
        if (!first) return {};
        // In a record the width is at 0, the offset at 2 and the size at 6. In a 500-byte file
        // with a stream at 300 the size becomes 201, one byte past the end.
        Put32(b, first->record + 6, static_cast<uint32_t>(b.size()) - first->offset + 1);
        break;
    case EDamage::kGlyphOffsetPastEnd:
        if (!first) return {};
        Put32(b, first->record + 2, static_cast<uint32_t>(b.size()));
        break;
    case EDamage::kGlyphNotZlib:
        if (!first) return {};
        // The first byte is 0xA5, whose low four bits are not 8, the deflate method a zlib header
        // must name. Size and offset stay valid.
        for (uint32_t i = 0; i < first->size; ++i) b[first->offset + i] = static_cast<uint8_t>(0xA5 ^ i);
        break;
    case EDamage::kGlyphShort: {
        // A stream one byte short of the bitmap, appended and pointed at.
        if (!first) return {};
        const size_t full = static_cast<size_t>(textsurface::GlyphRowBytes(first->width)) * first->key;
        if (full == 0) return {};
        const std::vector<uint8_t> stream = Deflate(std::vector<uint8_t>(full - 1, 0x5A));
        // The offset has to be taken before the insert, while the file's size is still the place
        // where the new stream will start. The old stream stays in the file, no longer pointed at.
        Put32(b, first->record + 2, static_cast<uint32_t>(b.size()));
        Put32(b, first->record + 6, static_cast<uint32_t>(stream.size()));
        b.insert(b.end(), stream.begin(), stream.end());
        break;
    }
    case EDamage::kGlyphBeyondRatio: {
        // The stored size becomes 1, so the glyph must be one whose bitmap exceeds 1032 bytes,
        // more than deflate can expand from a single byte.
        const auto big = std::find_if(pack.glyphs.begin(), pack.glyphs.end(), [](const SGlyphPlace& g) {
            return static_cast<int64_t>(textsurface::GlyphRowBytes(g.width)) * g.key > 1032;
        });
        if (big == pack.glyphs.end()) return {};
        Put32(b, big->record + 6, 1);
        break;
    }
    }
    return b;
}

std::vector<SFont> DemoFonts() {
    std::vector<SFont> fonts(2);
    // At key 96 the full-width glyphs need at least 12 bytes for each of 96 rows, 1152 in all,
    // enough for the ratio damage above.
    for (int32_t key : {64, 96, 128}) {
        SHeight h;
        h.key = key;
        h.glyphs = {BoxGlyph(0x41, key / 2, key, key / 8), BoxGlyph(0x82A0, key, key, key / 8),
                    BoxGlyph(0x889F, key, key, key / 8)};
        fonts[0].heights.push_back(h);
    }
    SHeight small;
    small.key = 64;
    // The first glyph is 40 wide here but 32 in the first font at the same key, so the two fonts
    // can be told apart.
    small.glyphs = {BoxGlyph(0x41, 40, 64, 8), BoxGlyph(0x82A0, 64, 64, 8), BoxGlyph(0x889F, 64, 64, 8)};
    fonts[1].heights.push_back(small);
    return fonts;
}

}  // namespace fnlpack
