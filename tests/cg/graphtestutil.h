// Surfaces for the surface-operation tests: an exact-size surface (no row padding, no
// slack) so that the sanitizer sees any byte read or written outside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cg/graph/graphimplement.h"
#include "cg/graph/surface.h"

namespace graphtest {

// Storage is four bytes a pixel and starts at zero. The depth and the alpha flag are reported to
// callers but do not change it, so the fourth byte can be read even when HasAlpha is false.
class CExactSurface : public common::SuicideRefCounter<ISurface> {
public:
    CExactSurface(int32_t w, int32_t h, bool alpha, int32_t bpp = 32)
        : m_w(w), m_h(h), m_alpha(alpha), m_bpp(bpp), m_pixels(static_cast<size_t>(w) * h * 4) {}
    // No bounds check: x and y must lie inside. In a surface 3 wide, (2, 1) is at byte (1 * 3 + 2)
    // * 4 = 20.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        return m_pixels.data() + (static_cast<size_t>(y) * m_w + x) * 4;
    }
    // Alpha lives in the fourth byte of each pixel, so there is no separate plane and its stride
    // is 0.
    uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_w; }
    int32_t GetHeight() override { return m_h; }
    int32_t GetBitsPerPixel() override { return m_bpp; }
    int32_t GetStride() override { return m_w * 4; }
    int32_t GetAlphaStride() override { return 0; }
    bool HasColour() override { return true; }
    bool HasAlpha() override { return m_alpha; }
    std::vector<uint8_t>& Bytes() { return m_pixels; }

private:
    int32_t m_w, m_h;
    bool m_alpha;
    int32_t m_bpp;
    std::vector<uint8_t> m_pixels;
};

// Gives the pointer's reference back instead of deleting, so an object someone else still holds
// lives on.
struct Released {
    void operator()(IInterface* p) const {
        if (p) p->Release();
    }
};
using Surface = std::unique_ptr<CExactSurface, Released>;
using Graph = std::unique_ptr<graph::CGraphImplement, Released>;

inline Surface Make(int32_t w, int32_t h, bool alpha = true) { return Surface(new CExactSurface(w, h, alpha)); }

inline Surface MakeRandom(int32_t w, int32_t h, bool alpha, std::mt19937& rng) {
    Surface s = Make(w, h, alpha);
    for (uint8_t& b : s->Bytes()) b = static_cast<uint8_t>(rng());
    return s;
}

// The alpha flag comes from the argument, not from s.
inline Surface Clone(CExactSurface* s, bool alpha) {
    Surface c = Make(s->GetWidth(), s->GetHeight(), alpha);
    c->Bytes() = s->Bytes();
    return c;
}

inline void Set(ISurface* s, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = s->GetPixelAddress(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

inline std::vector<uint8_t> Get(ISurface* s, int32_t x, int32_t y) {
    uint8_t* p = s->GetPixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline Graph MakeGraph() { return Graph(new graph::CGraphImplement()); }

}  // namespace graphtest
