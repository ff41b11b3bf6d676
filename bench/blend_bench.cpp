// Alpha blending of a 1280 x 720 layer onto a frame of the same size, one core: each
// kernel level of both blend formulas, and pixman's OVER on the same bytes as a yardstick
// (pixman works on premultiplied colour, so the layer's colour is kept at or below its
// alpha; its cost does not depend on that).
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "cg/graph/graphimplement.h"
#include "cg/graph/surface.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

struct Released {
    void operator()(IInterface* p) const {
        if (p) p->Release();
    }
};
using SurfacePtr = std::unique_ptr<ISurface, Released>;

// A layer with every alpha value and colour no brighter than its alpha, from a fixed
// generator; and an opaque frame.
void Fill(ISurface* s, uint32_t seed, bool layer) {
    benchdata::XorShift32 next{seed};
    for (int32_t y = 0; y < s->GetHeight(); ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < s->GetWidth(); ++x, p += 4) {
            uint32_t v = next();
            uint8_t a = layer ? static_cast<uint8_t>(v >> 24) : 255;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((v >> (8 * c)) & 0xFF) * a / 255);
            p[3] = a;
        }
    }
}

struct Frame {
    SurfacePtr layer, frame;
    explicit Frame(bool frameHasAlpha)
        : layer(surfacefactory::NewSurface(kWidth, kHeight, true, true)),
          frame(surfacefactory::NewSurface(kWidth, kHeight, true, frameHasAlpha)) {
        Fill(layer.get(), 0x12345678u, true);
        Fill(frame.get(), 0x9E3779B9u, false);
    }
};

// range(0): kernel level; range(1): 1 = frame with alpha (formula A), 0 = without (B).
void BM_BlendAlpha(benchmark::State& state) {
    const auto level = static_cast<graph::SimdLevel>(state.range(0));
    if (static_cast<int>(graph::DetectSimdLevel()) < static_cast<int>(level)) {
        state.SkipWithError("processor lacks this level");
        return;
    }
    const bool frameHasAlpha = state.range(1) != 0;
    Frame f(frameHasAlpha);
    std::unique_ptr<graph::CGraphImplement, Released> g(new graph::CGraphImplement());
    g->SetSimdLevel(level);
    for (auto _ : state) {
        g->BlendAlpha(f.frame.get(), 0, 0, f.layer.get(), 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_BlendAlpha)
    ->ArgNames({"level", "dstAlpha"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_PIXMAN
// range(0): 1 = destination a8b8g8r8, 0 = x8b8g8r8.
void BM_PixmanOver(benchmark::State& state) {
    const bool frameHasAlpha = state.range(0) != 0;
    Frame f(frameHasAlpha);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                 reinterpret_cast<uint32_t*>(f.layer->GetPixelAddress(0, 0)), f.layer->GetStride());
    pixman_image_t* dst =
        pixman_image_create_bits(frameHasAlpha ? PIXMAN_a8b8g8r8 : PIXMAN_x8b8g8r8, kWidth, kHeight,
                                 reinterpret_cast<uint32_t*>(f.frame->GetPixelAddress(0, 0)), f.frame->GetStride());
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_PixmanOver)->ArgNames({"dstAlpha"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
