// Small factory surfaces and targets for the rasteriser tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cg/graph/surface.h"
#include "partsengine/construction/raster/rastertarget.h"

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

// A target over its own factory surface, every byte preset.
class CCanvas {
public:
    CCanvas(int32_t w, int32_t h, bool alpha = true, uint8_t fill = 0, uint8_t alphaFill = 0)
        : m_surface(MakeSurface(w, h, alpha)), m_target(m_surface.get()) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* p = m_surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < w; ++x, p += 4) {
                p[0] = p[1] = p[2] = fill;
                p[3] = alphaFill;
            }
        }
    }
    partsengine::CSurfaceTarget& Target() { return m_target; }
    ISurface* Surface() { return m_surface.get(); }
    int32_t Width() { return m_surface->GetWidth(); }
    int32_t Height() { return m_surface->GetHeight(); }
    Pixel At(int32_t x, int32_t y) {
        const uint8_t* p = m_surface->GetPixelAddress(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // The pixels without row padding, row by row.
    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < Height(); ++y) {
            const uint8_t* p = m_surface->GetPixelAddress(0, y);
            out.insert(out.end(), p, p + static_cast<size_t>(Width()) * 4);
        }
        return out;
    }

private:
    SurfacePtr m_surface;
    partsengine::CSurfaceTarget m_target;
};

}  // namespace rastertest
