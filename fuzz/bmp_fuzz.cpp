// BMP decoder on arbitrary bytes: never reads past the input, and a decoded surface always has
// the header's size and the pixel rules of its kind (a white mask; colour alone is opaque).
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;

// Reads every pixel of a decoded surface and checks the rules that hold for every BMP kind.
void CheckSurface(ICGSurface* s, int32_t width, int32_t height) {
    Check(s->GetWidth() == width && s->GetHeight() == height);
    Check(s->GetOffsetX() == 0 && s->GetOffsetY() == 0);
    const bool mask = !s->HasColour();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (mask)
                Check(p[0] == 255 && p[1] == 255 && p[2] == 255);
            else if (!s->HasAlpha())
                Check(p[3] == 255);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The registry needs the "BM" lead bytes.
    cgfuzz::DecodeBothWays(decodecg::CreateDecodeBMP(), decodecg::kTypeBMP, data, size, CheckSurface);
    return 0;
}
