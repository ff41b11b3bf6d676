// TGA decoder on arbitrary bytes: raw and run-length pixel data never read past the input, and a
// decoded surface has the header's size (24-bit files decode opaque).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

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
    static const bool ready = surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    (void)ready;
    if (size > (1u << 20)) return 0;
    const auto n = static_cast<int32_t>(size);
    auto factory = surfacefactory::GetSurfaceFactory();

    ICGDecoder* decoder = decodecg::CreateDecodeTGA();
    int32_t w = 0, h = 0;
    const bool sized = decoder->GetSize(data, n, &w, &h);
    ICGSurface* s = decoder->Decode(data, n, factory.Get());
    decoder->Release();
    if (s) {
        Check(sized);
        CheckSurface(s, w, h, data[16] == 24);
        s->Release();
    }

    // Through the registry, which needs the version-2 footer.
    auto registry = decodecg::GetDecodeCG();
    ICGSurface* viaRegistry = registry->Decode(data, n);
    if (viaRegistry) {
        Check(registry->DetectType(data, n) == decodecg::kTypeTGA);
        CheckSurface(viaRegistry, w, h, data[16] == 24);
        viaRegistry->Release();
    }
    return 0;
}
