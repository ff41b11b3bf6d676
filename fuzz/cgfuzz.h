// What the image decoder fuzz targets share: the check that stops the run, the process-wide
// surface factory, and decoding one input both with a decoder and through the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"

namespace cgfuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Made on first use and kept for the process.
inline ISurfaceFactory* Factory() {
    static ISurfaceFactory* factory = [] {
        surfacefactory::CreateSurfaceFactory();
        return surfacefactory::GetSurfaceFactory().Detach();
    }();
    return factory;
}

// The registry takes the factory that exists when it is made, so the factory comes first.
inline common::CInterfacePtr<IDecodeCG2> Registry() {
    static const bool ready = Factory() && decodecg::CreateDecodeCG();
    (void)ready;
    return decodecg::GetDecodeCG();
}

// Decodes the input with the decoder (whose reference this takes over) and again through the
// registry when the registry detects `type` (a mutated input can carry another format's magic;
// that format's own target covers it). Each surface decoded goes to
// check(surface, width, height) with the size the decoder read from the header; a surface from
// the decoder also needs that size to have been read.
template <typename CheckSurface>
void DecodeBothWays(ICGDecoder* decoder, int32_t type, const uint8_t* data, size_t size, CheckSurface check) {
    const auto n = static_cast<int32_t>(size);
    auto registry = Registry();
    int32_t w = 0, h = 0;
    const bool sized = decoder->GetSize(data, n, &w, &h);
    ICGSurface* s = decoder->Decode(data, n, Factory());
    decoder->Release();
    if (s) {
        Check(sized);
        check(s, w, h);
        s->Release();
    }

    if (registry->DetectType(data, n) != type) return;
    ICGSurface* viaRegistry = registry->Decode(data, n);
    if (viaRegistry) {
        check(viaRegistry, w, h);
        viaRegistry->Release();
    }
}

// The size the header gave and the pixel rules of its kind: a grey image is a white mask, colour
// without alpha is opaque.
inline void CheckSizeAndKind(ICGSurface* s, int32_t width, int32_t height) {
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

}  // namespace cgfuzz
