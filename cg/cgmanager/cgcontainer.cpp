/*
 * Splits CG containers into tagged chunks, turns their payloads into plain structs or info
 * objects, and composes pictures from a base. ReadChunk bounds each payload and moves on to the
 * next, so the parsers call it in file order and read the fields through a second reader that ends
 * with the chunk. The Parse functions walk a whole container, while the Read...Size and
 * Read...Info functions stop after the leading chunks and so work on a prefix of the file.
 * MergeDCF then copies base pixels block by block, and PlanCCRCopy only computes the rectangle to
 * copy.
 */
#include "cg/cgmanager/cgcontainer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace cgmanager {
namespace {

using fileimage::CFileImageAnalyser;

// A view into the caller's bytes; it owns nothing and is valid only as long as they are.
struct SChunk {
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

CFileImageAnalyser MakeReader(const uint8_t* data, int64_t size) {
    // A negative size must not reach the cast below, where it would become a huge size_t. The
    // empty reader makes the first ReadChunk fail instead.
    if (!data || size <= 0) return CFileImageAnalyser(nullptr, 0);
    return CFileImageAnalyser(data, static_cast<size_t>(size));
}

// A chunk with any tag (tag == nullptr) or the given one; its payload must be all there.
bool ReadChunk(CFileImageAnalyser& in, const char* tag, SChunk& out) {
    // Tag and size field take 8 bytes. A wrong tag is refused before the cursor moves.
    if (in.GetRemaining() < 8) return false;
    if (tag && std::memcmp(in.GetCursor(), tag, 4) != 0) return false;
    in.Skip(4);
    int32_t size = 0;
    in.ReadInt32(size);
    // The size is compared with what is left after the 8 header bytes: in a 20-byte file a first
    // chunk may claim at most 12. A size of 0 is refused too.
    if (size < 1 || static_cast<uint64_t>(size) > in.GetRemaining()) return false;
    out.data = in.GetCursor();
    out.size = size;
    in.Skip(static_cast<uint32_t>(size));
    return true;
}

bool ReadStoredName(CFileImageAnalyser& in, std::string& out) {
    int32_t length = 0;
    if (!in.ReadInt32(length) || length < 1) return false;
    out.clear();
    return in.ReadRotatedString(out, length);
}

bool ReadInts(CFileImageAnalyser& in, std::initializer_list<int32_t*> values) {
    // One check for the whole group, so the reads below cannot run short and a failure leaves all
    // outputs as they were. Seven values need 28 bytes.
    if (in.GetRemaining() < values.size() * 4) return false;
    for (int32_t* v : values) in.ReadInt32(*v);
    return true;
}

// cut * scale / 100, 0 when either is not positive, held inside int32.
int32_t Scaled(int32_t cut, int32_t scale) {
    if (cut <= 0 || scale <= 0) return 0;
    // The product of two int32 values fits int64, and the division drops the fraction: 333 at 50 %
    // gives 166. 2147483647 at 200 % would give 4294967294 and is held at 2147483647.
    const int64_t v = int64_t{cut} * scale / 100;
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

bool ParseDCFHeader(const SChunk& chunk, SDCFFile& out) {
    // The reader covers this payload alone, so a name length that is too large cannot reach into
    // the next chunk.
    CFileImageAnalyser in(chunk.data, static_cast<size_t>(chunk.size));
    if (!ReadInts(in, {&out.version, &out.width, &out.height, &out.depth})) return false;
    if (out.version != kContainerVersion) return false;
    return ReadStoredName(in, out.baseName);
}

bool ParsePCFHeader(const SChunk& header, const SChunk& margins, SPCFFile& out) {
    CFileImageAnalyser in(header.data, static_cast<size_t>(header.size));
    if (!ReadInts(in, {&out.version, &out.width, &out.height, &out.depth})) return false;
    if (out.version != kContainerVersion) return false;
    if (!ReadStoredName(in, out.name)) return false;
    // The margins have a chunk of their own, which must hold at least 16 bytes.
    CFileImageAnalyser m(margins.data, static_cast<size_t>(margins.size));
    return ReadInts(m, {&out.left, &out.top, &out.right, &out.bottom});
}

bool ParseCCRCut(const SChunk& chunk, SCCRCut& out) {
    CFileImageAnalyser in(chunk.data, static_cast<size_t>(chunk.size));
    if (!ReadInts(in, {&out.x, &out.y, &out.width, &out.height, &out.depth, &out.scaleX, &out.scaleY})) return false;
    // Sizes and scales must be positive, but x and y are not limited: a cut may start left of or
    // above its base, and PlanCCRCopy clips it.
    if (out.width <= 0 || out.height <= 0 || out.depth <= 0 || out.scaleX <= 0 || out.scaleY <= 0) return false;
    return ReadStoredName(in, out.baseName);
}

bool InflateMask(const SChunk& chunk, std::vector<uint8_t>& mask) {
    CFileImageAnalyser in(chunk.data, static_cast<size_t>(chunk.size));
    int32_t inflated = 0;
    // The claimed size is bounded before the buffer is allocated from it, so a few damaged bytes
    // cannot ask for gigabytes. The bound is 131076: 131072 mask bytes and the 4-byte length.
    if (!in.ReadInt32(inflated) || inflated <= 0 || inflated > kMaxDCFMaskInflated) return false;
    if (in.GetRemaining() == 0) return false;
    common::CInterfacePtr<IDecompressor> zlib = wembly::CreateZlibDecompressor();
    if (zlib.IsNull()) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(inflated));
    if (!zlib->Decompress(bytes.data(), static_cast<uint32_t>(inflated), in.GetCursor(),
                          static_cast<uint32_t>(in.GetRemaining())))
        return false;
    // The inflated bytes are themselves a length and the mask. An 800 x 600 picture has 50 x 37
    // whole blocks, so length is 1850 and the inflated size 1854. Whether the length suits the
    // picture is checked later, in MergeDCF.
    CFileImageAnalyser m(bytes);
    int32_t length = 0;
    if (!m.ReadInt32(length) || length <= 0) return false;
    return m.ReadBytes(mask, static_cast<uint32_t>(length));
}

// Names the fault for the caller that wants it; false, to return.
bool Fault(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::string ChunkFault(const char* tag) { return std::string("\"") + tag + "\" chunk is missing or damaged"; }

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " px";
}

std::string KindText(ISurface* s) {
    if (s->HasColour() && s->HasAlpha()) return "colour and alpha";
    if (s->HasColour()) return "colour only";
    if (s->HasAlpha()) return "alpha only (a mask)";
    return "neither colour nor alpha";
}

}  // namespace

int32_t DetectContainer(const uint8_t* data, int64_t size) {
    // Fewer than four bytes cannot hold a tag, and memcmp would read past them.
    if (!data || size < 4) return kCGKindPlain;
    if (std::memcmp(data, kTagDCF, 4) == 0) return kCGKindDCF;
    if (std::memcmp(data, kTagPCF, 4) == 0) return kCGKindPCF;
    if (std::memcmp(data, kTagCCR, 4) == 0) return kCGKindCCR;
    return kCGKindPlain;
}

bool ParseDCF(const uint8_t* data, int64_t size, SDCFFile& out, std::string* why) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, mask, image;
    // The || order matters: a header is parsed only after its chunk was read, and the next chunk
    // is looked for only when this one was good.
    if (!ReadChunk(in, kTagDCF, header) || !ParseDCFHeader(header, out)) return Fault(why, ChunkFault(kTagDCF));
    if (!ReadChunk(in, kTagDCFMask, mask) || !InflateMask(mask, out.mask)) return Fault(why, ChunkFault(kTagDCFMask));
    if (!ReadChunk(in, kTagDCFImage, image)) return Fault(why, ChunkFault(kTagDCFImage));
    // Points into data, so the caller's buffer must outlive out. The mask, in contrast, is held in
    // out's own vector.
    out.image = image.data;
    out.imageSize = image.size;
    return true;
}

bool ParsePCF(const uint8_t* data, int64_t size, SPCFFile& out, std::string* why) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, margins, image;
    if (!ReadChunk(in, kTagPCF, header)) return Fault(why, ChunkFault(kTagPCF));
    if (!ReadChunk(in, kTagPCFMargins, margins)) return Fault(why, ChunkFault(kTagPCFMargins));
    if (!ParsePCFHeader(header, margins, out)) return Fault(why, ChunkFault(kTagPCF));
    if (!ReadChunk(in, kTagPCFImage, image)) return Fault(why, ChunkFault(kTagPCFImage));
    out.image = image.data;
    out.imageSize = image.size;
    return true;
}

bool ParseCCR(const uint8_t* data, int64_t size, SCCRCut& out, std::string* why) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, cut;
    if (!ReadChunk(in, kTagCCR, header)) return Fault(why, ChunkFault(kTagCCR));
    int32_t version = 0;
    CFileImageAnalyser h(header.data, static_cast<size_t>(header.size));
    // Only the version is taken from this chunk. ReadChunk has already stepped over the whole
    // payload, so extra bytes in it do not disturb the search for the cut.
    if (!h.ReadInt32(version) || version != kContainerVersion) return Fault(why, ChunkFault(kTagCCR));
    if (!ReadChunk(in, kTagCCRCut, cut) || !ParseCCRCut(cut, out)) return Fault(why, ChunkFault(kTagCCRCut));
    return true;
}

bool ReadDCFSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height) {
    // Tag, chunk size, version, width and height are 4 bytes each, 20 together; width starts at
    // offset 12. The version and the chunk size are not looked at.
    if (!data || size < 20 || std::memcmp(data, kTagDCF, 4) != 0) return false;
    CFileImageAnalyser in(data + 12, 8);
    int32_t w = 0, h = 0;
    in.ReadInt32(w);
    in.ReadInt32(h);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool ReadPCFSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header;
    // No tag is compared here, so the caller must already know the kind. The whole header chunk,
    // name included, has to lie within the given bytes.
    if (!ReadChunk(in, nullptr, header)) return false;
    CFileImageAnalyser p(header.data, static_cast<size_t>(header.size));
    int32_t version = 0, w = 0, h = 0;
    if (!ReadInts(p, {&version, &w, &h})) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool ReadCCRSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, cut;
    if (!ReadChunk(in, nullptr, header) || !ReadChunk(in, nullptr, cut)) return false;
    CFileImageAnalyser p(cut.data, static_cast<size_t>(cut.size));
    int32_t x = 0, y = 0, w = 0, h = 0, depth = 0, sx = 0, sy = 0;
    if (!ReadInts(p, {&x, &y, &w, &h, &depth, &sx, &sy})) return false;
    // The display size: a cut of 400 x 300 at 50 % and 200 % reports 200 x 600.
    if (width) *width = Scaled(w, sx);
    if (height) *height = Scaled(h, sy);
    return true;
}

common::CInterfacePtr<ICGInfo> ReadDCFInfo(const uint8_t* data, int64_t size) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header;
    SDCFFile file;
    // Mask and image chunks are not touched, which is why the start of the file is enough. Unlike
    // ReadDCFSize this also needs version 1 and a complete name.
    if (!ReadChunk(in, kTagDCF, header) || !ParseDCFHeader(header, file)) return {};
    auto* info = new CDCFInfo();
    info->SetSize(file.width, file.height, file.depth);
    info->SetBaseName(std::move(file.baseName));
    return common::CInterfacePtr<ICGInfo>(info);
}

common::CInterfacePtr<ICGInfo> ReadPCFInfo(const uint8_t* data, int64_t size) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, margins;
    SPCFFile file;
    if (!ReadChunk(in, kTagPCF, header) || !ReadChunk(in, kTagPCFMargins, margins)) return {};
    if (!ParsePCFHeader(header, margins, file)) return {};
    auto* info = new CPCFInfo();
    info->SetSize(file.width, file.height, file.depth);
    info->SetBaseName(std::move(file.name));
    info->SetMargins(file.left, file.top, file.right, file.bottom);
    return common::CInterfacePtr<ICGInfo>(info);
}

common::CInterfacePtr<ICGInfo> ReadCCRInfo(const uint8_t* data, int64_t size) {
    CFileImageAnalyser in = MakeReader(data, size);
    SChunk header, chunk;
    SCCRCut cut;
    if (!ReadChunk(in, nullptr, header) || !ReadChunk(in, kTagCCRCut, chunk)) return {};
    if (!ParseCCRCut(chunk, cut)) return {};
    auto* info = new CCCRInfo();
    // The size before scaling, with the percentages set separately below; ReadCCRSize returns the
    // two already multiplied.
    info->SetSize(cut.width, cut.height, cut.depth);
    info->SetBaseName(std::move(cut.baseName));
    info->SetScale(cut.scaleX, cut.scaleY);
    return common::CInterfacePtr<ICGInfo>(info);
}

bool MergeDCF(ISurface* result, ISurface* base, ICGInfo* baseInfo, const std::vector<uint8_t>& mask, std::string* why) {
    if (!result || !base || !baseInfo) return Fault(why, "its base or its picture is missing");
    if (result->GetBitsPerPixel() != 32 || base->GetBitsPerPixel() != 32)
        return Fault(why, "its base or its picture is not of 32 bits a pixel");
    const int32_t width = result->GetWidth();
    const int32_t height = result->GetHeight();
    if (width < kDCFBlockSize || height < kDCFBlockSize)
        return Fault(why, "its picture is " + SizeText(width, height) + ", under one 16 x 16 block");
    // Compared with the base's canvas size from its information, not with the base surface: a
    // cropped base has a surface smaller than its canvas and is still a valid base.
    if (width != baseInfo->GetWidth() || height != baseInfo->GetHeight())
        return Fault(why, "its base is " + SizeText(baseInfo->GetWidth(), baseInfo->GetHeight()) + " and its picture " +
                              SizeText(width, height) +
                              ": a difference CG needs a base of its own size (make it again against this base)");
    // The copy below moves raw 4-byte pixels and converts nothing, so both surfaces must have the
    // same channels.
    if (result->HasColour() != base->HasColour() || result->HasAlpha() != base->HasAlpha())
        return Fault(why, "its base has " + KindText(base) + " and its picture " + KindText(result) +
                              ": a difference CG needs a base of its own kind");
    // Rounded down, so a partial block at the right or bottom edge has no mask byte and keeps the
    // result's pixels. At 800 x 600 that is the last 8 rows, 592 to 599.
    const int32_t blocksX = width / kDCFBlockSize;
    const int32_t blocksY = height / kDCFBlockSize;
    if (mask.size() != static_cast<size_t>(blocksX) * static_cast<size_t>(blocksY))
        return Fault(why, "its mask has " + std::to_string(mask.size()) + " blocks where its " +
                              SizeText(width, height) + " picture has " + std::to_string(blocksX) + " x " +
                              std::to_string(blocksY));

    // Result pixels that take a base pixel: inside the base's margins and inside the base
    // surface itself (a cropped picture may be smaller than its margins promise).
    const int64_t left = baseInfo->GetMarginLeft();
    const int64_t top = baseInfo->GetMarginTop();
    const int64_t minX = left;
    // Bounds are inclusive. With width 800, margins 100 left and 50 right and a base surface 650
    // wide, both terms give 749; a surface of only 640 lowers it to 739.
    const int64_t maxX =
        std::min<int64_t>(int64_t{width} - baseInfo->GetMarginRight() - 1, left + base->GetWidth() - 1);
    const int64_t minY = top;
    const int64_t maxY =
        std::min<int64_t>(int64_t{height} - baseInfo->GetMarginBottom() - 1, top + base->GetHeight() - 1);

    for (int32_t by = 0; by < blocksY; ++by) {
        for (int32_t bx = 0; bx < blocksX; ++bx) {
            // Mask bytes run row by row from the top left block. Zero keeps the difference
            // picture's own pixels.
            if (mask[static_cast<size_t>(by) * blocksX + bx] == 0) continue;
            // The block is cut down to the usable area. With minX 100, block 6 covers 96 to 111
            // and copies 100 to 111: 12 pixels, 48 bytes, taken from base column 0.
            const int64_t x0 = std::max<int64_t>(int64_t{bx} * kDCFBlockSize, minX);
            const int64_t x1 = std::min<int64_t>(int64_t{bx} * kDCFBlockSize + kDCFBlockSize - 1, maxX);
            const int64_t y0 = std::max<int64_t>(int64_t{by} * kDCFBlockSize, minY);
            const int64_t y1 = std::min<int64_t>(int64_t{by} * kDCFBlockSize + kDCFBlockSize - 1, maxY);
            // A block wholly inside a margin has nothing to take. Skipping it also keeps the width
            // below positive, which the cast to size_t relies on.
            if (x0 > x1 || y0 > y1) continue;
            const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * 4;
            // Row by row, because the two surfaces may differ in width and so in the distance
            // between rows.
            for (int64_t y = y0; y <= y1; ++y) {
                uint8_t* dst = result->GetPixelAddress(static_cast<int32_t>(x0), static_cast<int32_t>(y));
                const uint8_t* src =
                    base->GetPixelAddress(static_cast<int32_t>(x0 - left), static_cast<int32_t>(y - top));
                if (!dst || !src) return Fault(why, "a block lies outside its base");
                std::memcpy(dst, src, bytes);
            }
        }
    }
    return true;
}

// Works in unscaled base pixels; the cut's scale plays no part. A null baseInfo is treated as an
// uncropped base.
SCopyRect PlanCCRCopy(const SCCRCut& cut, ICGInfo* baseInfo, int32_t baseWidth, int32_t baseHeight) {
    int64_t left = 0, top = 0;
    int64_t storedW = baseWidth, storedH = baseHeight;
    if (baseInfo && baseInfo->GetKind() == kCGKindPCF) {
        left = baseInfo->GetMarginLeft();
        top = baseInfo->GetMarginTop();
        // What is really stored is the smaller of the surface and the canvas less its margins.
        storedW = std::min<int64_t>(storedW, int64_t{baseInfo->GetWidth()} - left - baseInfo->GetMarginRight());
        storedH = std::min<int64_t>(storedH, int64_t{baseInfo->GetHeight()} - top - baseInfo->GetMarginBottom());
    }
    // One axis: where the copy starts in the source and the destination, and how long it is.
    auto axis = [](int64_t at, int64_t length, int64_t margin, int64_t stored, int64_t& src, int64_t& dst) {
        dst = 0;
        // The cut begins before the stored picture. With margin 100, a cut at 60 of length 200
        // starts at source 0 and destination 40 with 160 left; the length shrinks by the same 40,
        // so the far edge stays in place.
        if (at < margin) {
            dst = margin - at;
            length -= margin - at;
            src = 0;
        } else {
            src = at - margin;
        }
        // With 120 pixels stored, the cut at 60 ends up 120 long. A cut at 300 has src 200 and
        // gets length -80, which means no overlap.
        if (src + length > stored) length = stored - src;
        return length;
    };
    int64_t sx = 0, sy = 0, dx = 0, dy = 0;
    const int64_t w = axis(cut.x, cut.width, left, storedW, sx, dx);
    const int64_t h = axis(cut.y, cut.height, top, storedH, sy, dy);
    SCopyRect rect;
    // No overlap on either axis gives the all-zero rectangle. This test must come before the
    // casts, since src may be out of int32 range when the length is not positive.
    if (w <= 0 || h <= 0) return rect;
    // With a positive length every value lies between 0 and the cut's or the base's size.
    rect.sx = static_cast<int32_t>(sx);
    rect.sy = static_cast<int32_t>(sy);
    rect.dx = static_cast<int32_t>(dx);
    rect.dy = static_cast<int32_t>(dy);
    rect.width = static_cast<int32_t>(w);
    rect.height = static_cast<int32_t>(h);
    return rect;
}

}  // namespace cgmanager
