/*
 * Builds container files as byte vectors, each a plain run of chunks made of a four-byte tag, a
 * little-endian payload size and the payload. The Build functions lay out the fields they are
 * given without checking them and pass the chunks to BuildChunks. MakeDCF and MakePCF sit on top:
 * they check the pictures, work out the mask or the crop, encode the image as QNT and hand the
 * filled parts to the matching builder. Both empty their output first, so a false result leaves it
 * empty. Nothing is shared between calls.
 */
#include "tools/cgcontainer/cgcontainer.h"

#include <algorithm>
#include <cstring>

#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace cgcontainer {

std::vector<uint8_t> BuildChunks(const std::vector<SChunk>& chunks) {
    std::vector<uint8_t> out;
    for (const SChunk& chunk : chunks) {
        // Cut, then padded, so the tag always takes four bytes: "ab" becomes "ab" and two spaces,
        // "abcde" becomes "abcd".
        std::string tag = chunk.tag.substr(0, 4);
        tag.resize(4, ' ');
        out.insert(out.end(), tag.begin(), tag.end());
        // The size counts the payload alone, not the eight bytes of tag and size, and no padding
        // follows an odd payload.
        PutInt32(out, static_cast<int32_t>(chunk.payload.size()));
        out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
    }
    return out;
}

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    // Shifted as unsigned, lowest byte first: 300 (0x12C) gives 2C 01 00 00 and -1 gives four FF
    // bytes.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutStoredName(std::vector<uint8_t>& out, const std::string& name) {
    // The length is that of the name as passed in, in bytes, not in characters.
    PutInt32(out, static_cast<int32_t>(name.size()));
    fileimage::CFileImageMaker maker;
    maker.WriteRotatedString(name);
    out.insert(out.end(), maker.GetData().begin(), maker.GetData().end());
}

std::vector<uint8_t> BuildDCF(const SDCFParts& parts) {
    SChunk header{"dcf ", {}};
    for (int32_t v : {parts.version, parts.width, parts.height, parts.depth}) PutInt32(header.payload, v);
    PutStoredName(header.payload, parts.baseName);

    // Two sizes are stored. The data to compress starts with the mask's length, and the payload
    // starts with the size of that whole block before compression: a mask of 6 bytes makes a block
    // of 10, so the payload begins with 10 and the zlib stream follows.
    std::vector<uint8_t> inflated;
    PutInt32(inflated, static_cast<int32_t>(parts.mask.size()));
    inflated.insert(inflated.end(), parts.mask.begin(), parts.mask.end());
    SChunk mask{"dfdl", {}};
    PutInt32(mask.payload, static_cast<int32_t>(inflated.size()));
    common::CInterfacePtr<ICompressor> zlib = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> stream(
        zlib.IsValid() ? zlib->Compress(inflated.data(), static_cast<uint32_t>(inflated.size())) : nullptr);
    if (stream.IsValid() && stream->GetSize() > 0)
        mask.payload.insert(mask.payload.end(), stream->GetData(), stream->GetData() + stream->GetSize());

    return BuildChunks({header, mask, {"dcgd", parts.image}});
}

std::vector<uint8_t> BuildPCF(const SPCFParts& parts) {
    SChunk header{"pcf ", {}};
    for (int32_t v : {parts.version, parts.width, parts.height, parts.depth}) PutInt32(header.payload, v);
    PutStoredName(header.payload, parts.name);
    SChunk margins{"ptdl", {}};
    for (int32_t v : {parts.left, parts.top, parts.right, parts.bottom}) PutInt32(margins.payload, v);
    return BuildChunks({header, margins, {"pcgd", parts.image}});
}

// A CCR carries no image: the cut is described by numbers and the base's name, and its "ccr "
// chunk holds just the version.
std::vector<uint8_t> BuildCCR(const SCCRParts& parts) {
    SChunk header{"ccr ", {}};
    PutInt32(header.payload, parts.version);
    SChunk cut{"cuti", {}};
    for (int32_t v : {parts.x, parts.y, parts.width, parts.height, parts.depth, parts.scaleX, parts.scaleY})
        PutInt32(cut.payload, v);
    PutStoredName(cut.payload, parts.baseName);
    return BuildChunks({header, cut});
}

std::vector<uint8_t> DiffMask(const cgpack::Image& picture, const cgpack::Image& baseCanvas,
                              const SMargins& baseMargins, cgpack::Image* diff) {
    constexpr int32_t kBlock = 16;
    // An empty result is the refusal, which MakeDCF tests for; diff is left untouched in that
    // case.
    if (picture.width != baseCanvas.width || picture.height != baseCanvas.height) return {};
    if (picture.width < kBlock || picture.height < kBlock) return {};
    // Rounded down, so pixels beyond the last whole block have no mask byte. At 100 x 40 there are
    // 6 x 2 blocks; the right 4 columns and the bottom 8 rows stay in diff as they are.
    const int32_t blocksX = picture.width / kBlock;
    const int32_t blocksY = picture.height / kBlock;
    std::vector<uint8_t> mask(static_cast<size_t>(blocksX) * blocksY, 0);
    // Starts as a full copy, so whatever is not cleared below keeps the picture's own pixels.
    if (diff) *diff = picture;
    for (int32_t by = 0; by < blocksY; ++by) {
        for (int32_t bx = 0; bx < blocksX; ++bx) {
            bool same = true;
            // Compares rows of 16 pixels, 64 bytes, and stops at the first difference. All four
            // bytes of a pixel count, so two fully transparent pixels with different colours
            // differ.
            for (int32_t y = by * kBlock; same && y < by * kBlock + kBlock; ++y)
                same = std::memcmp(picture.Pixel(bx * kBlock, y), baseCanvas.Pixel(bx * kBlock, y), kBlock * 4) == 0;
            if (!same) continue;
            mask[static_cast<size_t>(by) * blocksX + bx] = 1;
            if (!diff) continue;
            // Pixels in the margins of a cropped base are kept even in an equal block: with a left
            // margin of 8, columns 0 to 7 stay and 8 to 15 are cleared. The limits are computed in
            // 64 bits so that an extreme margin cannot overflow.
            for (int32_t y = by * kBlock; y < by * kBlock + kBlock; ++y)
                for (int32_t x = bx * kBlock; x < bx * kBlock + kBlock; ++x)
                    if (x >= baseMargins.left && y >= baseMargins.top &&
                        x < int64_t{picture.width} - baseMargins.right &&
                        y < int64_t{picture.height} - baseMargins.bottom)
                        std::memset(diff->Pixel(x, y), 0, 4);
        }
    }
    return mask;
}

bool MakeDCF(const cgpack::Image& picture, const cgpack::Image& baseCanvas, const SMargins& baseMargins,
             const std::string& baseName, std::vector<uint8_t>& out) {
    out.clear();
    if (baseName.empty() || picture.hasColour != baseCanvas.hasColour || picture.hasAlpha != baseCanvas.hasAlpha)
        return false;
    SDCFParts parts;
    cgpack::Image diff;
    parts.mask = DiffMask(picture, baseCanvas, baseMargins, &diff);
    if (parts.mask.empty()) return false;
    if (!cgpack::WriteQNT(diff, cgpack::QNTOptions(), parts.image)) return false;
    parts.width = picture.width;
    parts.height = picture.height;
    parts.baseName = baseName;
    out = BuildDCF(parts);
    return true;
}

SMargins TransparentMargins(const cgpack::Image& picture) {
    SMargins m;
    if (!picture.hasAlpha || picture.width <= 0 || picture.height <= 0) return m;
    // Starts inside out, so the first visible pixel sets all four bounds; x1 still at -1
    // afterwards means that none was found.
    int32_t x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            if (picture.Pixel(x, y)[3] != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Leaves a crop of 1 x 1, because MakePCF refuses an empty one.
    if (x1 < 0) {
        m.right = picture.width - 1;
        m.bottom = picture.height - 1;
        return m;
    }
    // In a picture 10 wide with visible columns 3 to 6, left is 3 and right is 10 - 1 - 6 = 3,
    // which leaves 4 columns.
    m.left = x0;
    m.top = y0;
    m.right = picture.width - 1 - x1;
    m.bottom = picture.height - 1 - y1;
    return m;
}

bool MakePCF(const cgpack::Image& picture, const SMargins& margins, const std::string& name,
             std::vector<uint8_t>& out) {
    out.clear();
    // In 64 bits: two margins near the int32 limit must not wrap to a width inside the picture.
    const int64_t w = int64_t{picture.width} - margins.left - margins.right;
    const int64_t h = int64_t{picture.height} - margins.top - margins.bottom;
    if (name.empty() || margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0 || w <= 0 ||
        h <= 0)
        return false;
    // The casts cannot lose anything: with no margin negative, w and h are at most the picture's
    // own size. The same check keeps the row copies inside the picture.
    cgpack::Image cropped(static_cast<int32_t>(w), static_cast<int32_t>(h), picture.hasColour, picture.hasAlpha);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(cropped.Pixel(0, y), picture.Pixel(margins.left, margins.top + y), static_cast<size_t>(w) * 4);
    SPCFParts parts;
    if (!cgpack::WriteQNT(cropped, cgpack::QNTOptions(), parts.image)) return false;
    // The canvas size is stored, not the cropped one; with the margins it tells where the crop
    // belongs.
    parts.width = picture.width;
    parts.height = picture.height;
    parts.name = name;
    parts.left = margins.left;
    parts.top = margins.top;
    parts.right = margins.right;
    parts.bottom = margins.bottom;
    out = BuildPCF(parts);
    return true;
}

}  // namespace cgcontainer
