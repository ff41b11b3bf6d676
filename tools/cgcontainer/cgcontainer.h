// Writers of the CG archive's container forms: DCF (a picture stored as its differences from a
// base CG), PCF (a picture stored cropped) and CCR (a rectangle cut out of a base CG). The chunk
// layout is the one cg/cgmanager/cgcontainer.h reads. The raw builders write any field as given,
// so tests can make damaged files on purpose; the Make* functions work from pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cgpack/cgpack.h"

namespace cgcontainer {

// ---- Raw builders

struct SChunk {
    std::string tag;               // the first four bytes are written (padded with spaces)
    std::vector<uint8_t> payload;  // its size is written before it
};
std::vector<uint8_t> BuildChunks(const std::vector<SChunk>& chunks);

void PutInt32(std::vector<uint8_t>& out, int32_t value);
// Length, then the name's bytes rotated as the reader undoes it.
void PutStoredName(std::vector<uint8_t>& out, const std::string& name);

struct SDCFParts {
    int32_t version = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
    std::string baseName;        // cp932
    std::vector<uint8_t> mask;   // one byte per whole 16 x 16 block, rows first; non-0: from base
    std::vector<uint8_t> image;  // a complete image file of the whole canvas
};
std::vector<uint8_t> BuildDCF(const SDCFParts& parts);

struct SPCFParts {
    int32_t version = 1;
    int32_t width = 0;  // the canvas
    int32_t height = 0;
    int32_t depth = 32;
    std::string name;  // cp932
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    std::vector<uint8_t> image;  // a complete image file of the picture inside the margins
};
std::vector<uint8_t> BuildPCF(const SPCFParts& parts);

struct SCCRParts {
    int32_t version = 1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
    int32_t scaleX = 100;  // percent
    int32_t scaleY = 100;
    std::string baseName;  // cp932
};
std::vector<uint8_t> BuildCCR(const SCCRParts& parts);

// ---- From pictures

struct SMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One mask byte per whole block: 1 where every pixel of the block equals the base canvas (the
// base as shown, full size). When diff is given it receives the picture with the pixels the
// reader takes from the base cleared to 0 (inside the base's margins when the base is a cropped
// CG), which compresses better. Empty when the sizes differ or the picture is under 16 x 16.
std::vector<uint8_t> DiffMask(const cgpack::Image& picture, const cgpack::Image& baseCanvas,
                              const SMargins& baseMargins, cgpack::Image* diff);

// A DCF of the picture against the base (same size and kind), the difference image as QNT.
bool MakeDCF(const cgpack::Image& picture, const cgpack::Image& baseCanvas, const SMargins& baseMargins,
             const std::string& baseName, std::vector<uint8_t>& out);

// The margins of the fully transparent border of the picture (alpha 0 everywhere in those rows
// and columns); all 0 for a picture without alpha. A picture that is transparent throughout
// keeps one pixel at its top-left corner.
SMargins TransparentMargins(const cgpack::Image& picture);
// A PCF of the picture cropped to what lies inside the margins, the picture as QNT.
bool MakePCF(const cgpack::Image& picture, const SMargins& margins, const std::string& name, std::vector<uint8_t>& out);

}  // namespace cgcontainer
