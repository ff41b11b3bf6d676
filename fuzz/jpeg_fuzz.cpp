// JPEG decoder on arbitrary bytes, its Exif orientation reader included: never a read past the
// input, and a decoded surface is colour only and opaque.
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;

void CheckSurface(ICGSurface* s, int32_t, int32_t) {
    Check(s->HasColour() && !s->HasAlpha() && s->GetWidth() > 0 && s->GetHeight() > 0);
    for (int32_t y = 0; y < s->GetHeight(); ++y) {
        const uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < s->GetWidth(); ++x, p += 4) Check(p[3] == 255);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A JPEG has no size without decoding (GetSize is false): the checks take the surface's own.
    auto registry = cgfuzz::Registry();
    ICGDecoder* decoder = decodecg::CreateDecodeJPEG();
    ICGSurface* s = decoder->Decode(data, static_cast<int32_t>(size), cgfuzz::Factory());
    decoder->Release();
    if (s) {
        CheckSurface(s, 0, 0);
        s->Release();
    }
    if (registry->DetectType(data, static_cast<int32_t>(size)) != decodecg::kTypeJPEG) return 0;
    if (ICGSurface* r = registry->Decode(data, static_cast<int32_t>(size))) {
        CheckSurface(r, 0, 0);
        r->Release();
    }
    return 0;
}
