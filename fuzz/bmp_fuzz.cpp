// BMP decoder on arbitrary bytes: never reads past the input, and a decoded surface always has
// the header's size and the pixel rules of its kind (opaque colour, or a white mask).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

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
            else
                Check(p[3] == 255);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    (void)ready;
    if (size > (1u << 20)) return 0;
    const auto n = static_cast<int32_t>(size);
    auto factory = surfacefactory::GetSurfaceFactory();

    ICGDecoder* decoder = decodecg::CreateDecodeBMP();
    int32_t w = 0, h = 0;
    const bool sized = decoder->GetSize(data, n, &w, &h);
    ICGSurface* s = decoder->Decode(data, n, factory.Get());
    decoder->Release();
    if (s) {
        Check(sized);
        CheckSurface(s, w, h);
        s->Release();
    }

    // Through the registry, which needs the "BM" lead bytes.
    auto registry = decodecg::GetDecodeCG();
    ICGSurface* viaRegistry = registry->Decode(data, n);
    if (viaRegistry) {
        Check(registry->DetectType(data, n) == decodecg::kTypeBMP);
        CheckSurface(viaRegistry, w, h);
        viaRegistry->Release();
    }
    return 0;
}
