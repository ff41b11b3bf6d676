// Small factory surfaces and targets for the rasteriser tests: a plain surface target, and the
// same canvas seen through a sprite-surface bridge (the shapes' real owner).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cg/graph/surface.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/sprites/bridge/spritesurface.h"

namespace rastertest {

struct Released {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};
using SurfacePtr = std::unique_ptr<ISurface, Released>;

inline SurfacePtr MakeSurface(int32_t w, int32_t h, bool alpha = true) {
    return SurfacePtr(surfacefactory::NewSurface(w, h, true, alpha));
}

inline int32_t RefCount(ISurface* s) {
    const int32_t n = s->AddRef();
    s->Release();
    return n - 1;
}

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// Every byte of the surface preset.
inline SurfacePtr MakeFilledSurface(int32_t w, int32_t h, bool alpha, uint8_t fill, uint8_t alphaFill) {
    SurfacePtr s = MakeSurface(w, h, alpha);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, p += 4) {
            p[0] = p[1] = p[2] = fill;
            p[3] = alphaFill;
        }
    }
    return s;
}

inline Pixel PixelAt(ISurface* s, int32_t x, int32_t y) {
    const uint8_t* p = s->GetPixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// The pixels without row padding, row by row.
inline std::vector<uint8_t> BytesOf(ISurface* s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->GetHeight(); ++y) {
        const uint8_t* p = s->GetPixelAddress(0, y);
        out.insert(out.end(), p, p + static_cast<size_t>(s->GetWidth()) * 4);
    }
    return out;
}

// A target over its own factory surface, every byte preset.
class CCanvas {
public:
    CCanvas(int32_t w, int32_t h, bool alpha = true, uint8_t fill = 0, uint8_t alphaFill = 0)
        : m_surface(MakeFilledSurface(w, h, alpha, fill, alphaFill)), m_target(m_surface.get()) {}
    partsengine::CSurfaceTarget& Target() { return m_target; }
    ISurface* Surface() { return m_surface.get(); }
    int32_t Width() { return m_surface->GetWidth(); }
    int32_t Height() { return m_surface->GetHeight(); }
    Pixel At(int32_t x, int32_t y) { return PixelAt(Surface(), x, y); }
    std::vector<uint8_t> Bytes() { return BytesOf(Surface()); }

private:
    SurfacePtr m_surface;
    partsengine::CSurfaceTarget m_target;
};

// The same through a bridge whose engine sprite alone holds the surface, so that drawing writes
// into it without a copy.
class CBridgeCanvas {
public:
    CBridgeCanvas(int32_t w, int32_t h, bool alpha = true, uint8_t fill = 0, uint8_t alphaFill = 0) {
        m_bridge.SetEngineSurface(MakeFilledSurface(w, h, alpha, fill, alphaFill).get());
    }
    partsengine::CSpriteSurface& Target() { return m_bridge; }
    ISurface* Surface() { return m_bridge.GetEngineSurface().Get(); }
    int32_t Width() { return Surface()->GetWidth(); }
    int32_t Height() { return Surface()->GetHeight(); }
    Pixel At(int32_t x, int32_t y) { return PixelAt(Surface(), x, y); }
    std::vector<uint8_t> Bytes() { return BytesOf(Surface()); }

private:
    partsengine::CSpriteSurface m_bridge;
};

}  // namespace rastertest
