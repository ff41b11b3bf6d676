// The QNT encoder: a 32-bit surface in, a version-2 QNT file (68-byte header, offset 0, 0) out.
// The format itself is described in cg/decodecg/decodeqnt.h.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/decodecg/decodeqnt.h"
#include "cg/encodecg/encodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/memory.h"

namespace encodecg {

// The encoder's snapshot of a surface: width * 4 bytes of every row copied at the surface's
// stride, with bytes 0 and 2 of each pixel exchanged (R, G, B, A becomes B, G, R, A).
class CBMPInfo {
public:
    virtual ~CBMPInfo() = default;

    // False (and the snapshot left empty) unless the surface reports 32 bits per pixel and a
    // width and height of at least 1.
    bool Capture(ISurface* surface);

    std::vector<uint8_t> bytes;
    uint8_t* colour = nullptr;  // bytes.data() when the surface has colour
    uint8_t* alpha = nullptr;   // bytes.data() + 3 when the surface has alpha
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t stride = 0;
    int32_t alphaStride = 0;
    bool hasColour = false;
    bool hasAlpha = false;
    int32_t bytesPerPixel = 0;
};

// The compressed colour and alpha parts of B, G, R, A pixels (rows at `stride` bytes): zlib at
// level 9 of the predicted samples, colour in blocked layers, alpha in plain rows. A part that
// is not asked for comes back empty. False on a bad size or a compression failure.
bool EncodeQNTParts(const uint8_t* bgra, int32_t width, int32_t height, int32_t stride, bool withColour, bool withAlpha,
                    std::vector<uint8_t>& colourPart, std::vector<uint8_t>& alphaPart);

// Appends a header with the given fields: 48 bytes for version 0, otherwise header.headerSize
// bytes (at least 44, the rest zero). The reserved field is written as 1.
void AppendQNTHeader(const decodecg::SQNTHeader& header, std::vector<uint8_t>& out);

class CEncodeQNT : public common::SuicideRefCounter<IEncodeCG> {
public:
    // Null for a surface that is not 32 bits per pixel, a width or height below 1, or a
    // compression failure.
    IMemory* Encode(ISurface* surface, int32_t reserved) override;
};

}  // namespace encodecg
