// TGA decoder on arbitrary bytes: raw and run-length pixel data, identification fields and colour
// maps never read past the input, and a decoded surface has the header's size and the pixel rules
// of its kind (a grey image is a white mask; colour without alpha is opaque).
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;

void CheckSurface(ICGSurface* s, int32_t width, int32_t height) {
    Check(s->GetWidth() == width && s->GetHeight() == height);
    Check(s->HasColour() || s->HasAlpha());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (!s->HasColour()) Check(p[0] == 255 && p[1] == 255 && p[2] == 255);
            if (!s->HasAlpha()) Check(p[3] == 255);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The registry takes the bytes as a TGA by its footer or by a header only a TGA has.
    cgfuzz::DecodeBothWays(decodecg::CreateDecodeTGA(), decodecg::kTypeTGA, data, size, CheckSurface);
    return 0;
}
