// QNT, the runner's own lossless format: an optional colour part and an optional alpha part, each
// predicted from its neighbours and zlib-compressed, behind a header that also carries a
// placement offset.
//
// Layout (32-bit little-endian fields):
//   version 0:    "QNT\0", 0, x, y, width, height, bpp, reserved, colour size, alpha size,
//                 8 unused bytes (48 bytes; the parts follow at 48)
//   version 1, 2: "QNT\0", version, header size, x, y, width, height, bpp, reserved,
//                 colour size, alpha size, unused bytes up to the header size
// Parts, once inflated, on the grid padded to even width W and height H:
//   colour: three W*H layers (blue, green, red); inside a layer 2x2 blocks, row pair by row pair,
//           each block (x,y), (x,y+1), (x+1,y), (x+1,y+1) -- so sample (x, y) sits at
//           (y / 2) * 2W + 2x + (y & 1);
//   alpha:  W*H bytes, plain rows.
// Each stored byte is predictor - value (mod 256): the left sample on row 0, the upper one in
// column 0, elsewhere (left + up) / 2; the first sample is stored as is.
#pragma once

#include <cstdint>

#include "cg/decodecg/decodecg.h"
#include "foundation/common/interface.h"

namespace decodecg {

constexpr int32_t kQNTHeaderSizeV0 = 48;
// Version 2 with 24 unused bytes: what our encoder writes.
constexpr int32_t kQNTHeaderSizeV2 = 68;
// End of the last field of a version-1/2 header; a smaller header size is refused.
constexpr int32_t kQNTHeaderFieldsEnd = 44;

struct SQNTHeader {
    int32_t version = 0;
    int32_t headerSize = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t colourSize = 0;
    int32_t alphaSize = 0;

    bool HasColour() const { return colourSize > 0; }
    bool HasAlpha() const { return alphaSize > 0; }
};

// Reads the header fields only: the data may be just the head of a file (size queries read
// 200 bytes). False for a short head, a version other than 0..2, a version-1/2 header size
// below 44, a width or height below 1, or a negative part size. Whether the parts lie inside
// the data is Decode's test.
bool ParseQNTHeader(const unsigned char* data, int32_t size, SQNTHeader& out);

// Deflate cannot expand data by more than about 1032:1, so a part whose declared unpacked size
// exceeds what its packed bytes could give is refused before anything is allocated for it.
constexpr int64_t kMaxInflateRatio = 1040;
inline bool IsPlausibleInflatedSize(int64_t packedSize, int64_t unpackedSize) {
    return packedSize > 0 && unpackedSize >= 0 && unpackedSize / kMaxInflateRatio <= packedSize;
}

class CDecodeQNT : public common::SuicideRefCounter<ICGDecoder> {
public:
    // A CG surface with the header's offset, or null: no factory, a bad header, parts that do
    // not lie inside the data, bpp other than 24 with a colour part, neither part present, a
    // size the factory cannot make, a part that does not inflate to exactly its padded size.
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override;
    bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) override;

    const SQNTHeader& Header() const { return m_header; }

private:
    SQNTHeader m_header;
    const unsigned char* m_colourPart = nullptr;
    const unsigned char* m_alphaPart = nullptr;
};

}  // namespace decodecg
