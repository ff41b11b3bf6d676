// QMW, the runner's container for a lossy colour image with a lossless alpha mask: a JPEG file
// and a zlib-compressed alpha layer behind a fixed header, the first 16 bytes of each part
// XORed with formatconst::kQMWScrambleKey.
//
// Header (32-bit little-endian fields, offsets from the start of the file):
//   0 "QMW" and one byte not read, 4 version (1), 8 not used, 12 width, 16 height,
//   20 colour offset, 24 colour size, 28 alpha offset, 32 alpha size (packed),
//   36 alpha size unpacked (width * height).
// A part is present when its size is above 0 and its offset lies in 0 .. file size - 1.
#pragma once

#include <cstdint>

#include "cg/decodecg/decodecg.h"
#include "foundation/common/interface.h"

namespace decodecg {

constexpr int32_t kQMWHeaderSize = 40;
constexpr int32_t kQMWScrambledBytes = 16;

struct SQMWHeader {
    int32_t version = 0;
    int32_t unused = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourOffset = 0;
    int32_t colourSize = 0;
    int32_t alphaOffset = 0;
    int32_t alphaSize = 0;
    int32_t alphaUnpackedSize = 0;
};

// XORs byte i with key byte i for i < min(count, 16); nothing for count <= 0. Its own inverse.
void ScrambleLeadingBytes(unsigned char* bytes, int32_t count);

class CDecodeQMW : public common::SuicideRefCounter<ICGDecoder> {
public:
    // A CG surface (offsets 0) or null. The input bytes are never written: the scrambled parts
    // are unscrambled in copies, so a shared or read-only buffer is safe to decode.
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override;
    // The width and height fields of a head of at least 20 bytes; magic and version are not
    // tested.
    bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) override;

    const SQMWHeader& Header() const { return m_header; }

private:
    SQMWHeader m_header;
};

}  // namespace decodecg
