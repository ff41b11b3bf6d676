// Writers of QNT and QMW files for test fixtures, fuzz seeds, benchmarks and the cgpack command.
// QNT pixels go through the runner's own QNT encoder; QMW files are built from the JPEG encoder
// and the zlib compressor, scrambled with the runner's key, because the runner has no QMW
// encoder of its own. Lower-level builders let tests make damaged or unusual files on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/decodecg/decodeqnt.h"
#include "cg/graph/surface.h"

namespace cgpack {

// An image in memory: R, G, B, A per pixel, rows of width * 4 bytes, top row first. The flags
// say which parts a writer stores.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    bool hasColour = true;
    bool hasAlpha = true;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int32_t w, int32_t h, bool colour = true, bool alpha = true);
    uint8_t* Pixel(int32_t x, int32_t y) {
        return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    }
};

// A deterministic test picture: smooth gradients with some noise in every channel (alpha too),
// so that prediction and compression see something like a real CG.
Image MakeTestImage(int32_t width, int32_t height, bool colour = true, bool alpha = true, uint32_t seed = 1);

// A new surface (count 1, caller owns) of the image's kind holding its pixels; null for an
// empty image. Made without the process-wide factory.
ISurface* MakeSurface(const Image& image);
// The surface's pixels and flags; an empty image when the surface is null or not 32-bit.
Image ImageFromSurface(ISurface* surface);

// ---- QNT

struct QNTOptions {
    int32_t version = 2;                              // 0, 1 or 2 (others written as given)
    int32_t headerSize = decodecg::kQNTHeaderSizeV2;  // versions 1 and 2 only
    int32_t x = 0;
    int32_t y = 0;
    int32_t bitsPerPixel = 24;
};

// The image as a QNT file. With the default options the bytes are exactly what the runner's
// encoder (encodecg::CEncodeQNT) writes for the same surface. False for an empty image, an
// image with neither part, or a compression failure.
bool WriteQNT(const Image& image, const QNTOptions& options, std::vector<uint8_t>& out);

// A QNT file from a header and raw part bytes (sizes in the header are taken from the parts).
std::vector<uint8_t> BuildQNT(decodecg::SQNTHeader header, const std::vector<uint8_t>& colourPart,
                              const std::vector<uint8_t>& alphaPart);

// ---- QMW

// The pieces of a QMW file. Parts are stored unscrambled here; BuildQMW scrambles them.
struct QMWParts {
    int32_t version = 1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> jpeg;       // a complete JPEG file; empty for no colour part
    std::vector<uint8_t> alphaZlib;  // one zlib stream; empty for no alpha part
    int32_t alphaUnpackedSize = 0;   // normally width * height
};

// Header (40 bytes), then the JPEG, then the alpha stream, each part with its first 16 bytes
// scrambled. Absent parts get offset 0 and size 0.
std::vector<uint8_t> BuildQMW(const QMWParts& parts);

// The colour of the image as a JPEG file (the runner's JPEG encoder, quality 80).
bool EncodeJPEG(const Image& image, std::vector<uint8_t>& out);
// The image's A bytes, width * height in plain rows, as one zlib stream (level 9).
bool CompressAlpha(const Image& image, std::vector<uint8_t>& out);
// The pieces for the image: JPEG when it has colour, alpha stream when it has alpha.
bool MakeQMWParts(const Image& image, QMWParts& parts);
// The image as a QMW file. False for an empty image, one with neither part, or an encoder
// failure.
bool WriteQMW(const Image& image, std::vector<uint8_t>& out);

}  // namespace cgpack
