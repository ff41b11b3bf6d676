// TGA decoder on arbitrary bytes: raw and run-length pixel data never read past the input, and a
// decoded surface has the header's size (24-bit files decode opaque).
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;

void CheckSurface(ICGSurface* s, int32_t width, int32_t height, bool opaque) {
    Check(s->GetWidth() == width && s->GetHeight() == height && s->HasColour());
    Check(s->HasAlpha() == !opaque);
    uint32_t sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (opaque) Check(p[3] == 255);
            sum += p[0] + p[1] + p[2] + p[3];
        }
    }
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The registry needs the version-2 footer.
    const bool opaque = size > 16 && data[16] == 24;
    cgfuzz::DecodeBothWays(decodecg::CreateDecodeTGA(), decodecg::kTypeTGA, data, size,
                           [opaque](ICGSurface* s, int32_t w, int32_t h) { CheckSurface(s, w, h, opaque); });
    return 0;
}
