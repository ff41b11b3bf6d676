// A typical frame through the sprite engine at 1280 x 720 on one core: a background, three
// character sprites, a window panel at alpha 200 and 200 glyph quads (each its own texture,
// tinted; or all showing one texture), built (textures already made, vertices written) and drawn by the software device.
// pixman compositing the same layers onto the same frame in the same run is the yardstick, and
// a plain memcpy of the 1280 x 720 frame the floor.
// Target: a frame in 2 ms or less.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "bench/xorshift.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "tests/graphengine/spritefakes.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

// Opaque noise without alpha (a background as JPEG gives it), or a soft-edged shape (alpha falling
// off towards the border) as characters and glyphs have.
common::CInterfacePtr<ISurface> Picture(int32_t w, int32_t h, bool shaped, uint32_t seed) {
    common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(w, h, true, shaped));
    benchdata::XorShift32 next{seed};
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, p += 4) {
            const uint32_t v = next();
            int32_t a = 255;
            if (shaped) {
                const int32_t edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                a = std::clamp(edge * 32, 0, 255);
            }
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((v >> (8 * c)) & 0xFF) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    }
    return s;
}

struct Layer {
    common::CInterfacePtr<ISurface> surface;
    int32_t x, y, alpha;
};

// sharedGlyph: the glyph quads show one texture (as from one text surface), so they batch.
std::vector<Layer> TypicalFrame(bool sharedGlyph = false) {
    std::vector<Layer> layers;
    layers.push_back({Picture(kWidth, kHeight, false, 1), 0, 0, 255});
    for (int i = 0; i < 3; ++i) layers.push_back({Picture(400, 700, true, 10 + i), 40 + 420 * i, 20, 255});
    layers.push_back({Picture(1200, 220, true, 20), 40, 480, 200});
    const common::CInterfacePtr<ISurface> glyph = Picture(24, 24, true, 100);
    for (int i = 0; i < 200; ++i)
        layers.push_back(
            {sharedGlyph ? glyph : Picture(24, 24, true, 100 + i), 80 + (i % 40) * 28, 510 + (i / 40) * 30, 255});
    return layers;
}

// The typical frame's layers as sprite records.
std::vector<std::shared_ptr<quabbit::CSprite>> TypicalRecords(bool sharedGlyph) {
    std::vector<std::shared_ptr<quabbit::CSprite>> records;
    for (const Layer& l : TypicalFrame(sharedGlyph)) {
        auto r = spritetest::Place(l.surface.Get(), static_cast<float>(l.x), static_cast<float>(l.y), kWidth, kHeight);
        r->m_alpha = l.alpha;
        if (l.surface->GetWidth() == 24) r->m_multiply[2] = 128;  // tinted text
        records.push_back(r);
    }
    return records;
}

// The frame loop's build: the records queued again and the frame list made from them.
void BuildFrame(const std::vector<std::shared_ptr<quabbit::CSprite>>& records) {
    quabbit::ClearFrameList();
    for (const auto& r : records) quabbit::QueueSpriteDraw(r);
    quabbit::UpdateFrame();
}

void DrawFrame(IGraphEngine* engine) {
    engine->ResetState();
    engine->BeginScene();
    engine->DrawPlugins();
    engine->EndScene();
}

void BM_SpriteEngineTypicalFrame(benchmark::State& state) {
    // One drawing thread, as the yardstick draws: tiles drawn on pool threads would not count in
    // this thread's CPU time, which the ratio is taken on.
    graphdevice::SetDrawThreads(1);
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    auto* engine = headless.engine;
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    std::vector<std::shared_ptr<quabbit::CSprite>> records = TypicalRecords(state.range(0) != 0);
    auto frame = [&] {
        BuildFrame(records);
        DrawFrame(engine);
    };
    frame();  // textures are made once, in the first build
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = static_cast<double>(
        graphdevice::GetSoftDeviceControl(engine->GetDevice())->GetCallCount(graphdevice::ContextCall::Draw) /
        (state.iterations() + 1));
    records.clear();
    graphdevice::SetDrawThreads(0);
}
BENCHMARK(BM_SpriteEngineTypicalFrame)->ArgName("sharedGlyph")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same frame on a still message page: queued and built again as the frame loop does, but the
// screen shows it already, so the main view neither draws nor presents it (the frame wait, a
// sleep, is left out). Target: 2 % of the drawn frame above or less.
void BM_IdleMessagePageFrame(benchmark::State& state) {
    graphdevice::SetDrawThreads(1);
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    auto* engine = headless.engine;
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    std::vector<std::shared_ptr<quabbit::CSprite>> records = TypicalRecords(false);
    BuildFrame(records);
    DrawFrame(engine);
    quabbit::MarkFrameShown();
    for (auto _ : state) {
        BuildFrame(records);
        if (!quabbit::TakeUnchangedFrame()) {
            state.SkipWithError("the unchanged frame was not recognised");
            break;
        }
        benchmark::ClobberMemory();
    }
    records.clear();
    graphdevice::SetDrawThreads(0);
}
BENCHMARK(BM_IdleMessagePageFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame720p(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x5A), to(from.size());
    uint8_t* const out = to.data();
    benchmark::DoNotOptimize(out);
    for (auto _ : state) {
        std::memcpy(out, from.data(), from.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyFrame720p)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_PIXMAN
void BM_PixmanTypicalFrame(benchmark::State& state) {
    graph::CreateGraphImplement();
    const std::vector<Layer> layers = TypicalFrame();
    common::CInterfacePtr<ISurface> target(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                 reinterpret_cast<uint32_t*>(target->GetPixelAddress(0, 0)), target->GetStride());
    std::vector<pixman_image_t*> sources;
    for (const Layer& l : layers)
        sources.push_back(pixman_image_create_bits(PIXMAN_a8b8g8r8, l.surface->GetWidth(), l.surface->GetHeight(),
                                                   reinterpret_cast<uint32_t*>(l.surface->GetPixelAddress(0, 0)),
                                                   l.surface->GetStride()));
    pixman_color_t panelAlpha = {0, 0, 0, static_cast<uint16_t>(200 * 257)};
    pixman_image_t* panelMask = pixman_image_create_solid_fill(&panelAlpha);
    pixman_color_t tintColour = {0xFFFF, 0xFFFF, 128 * 257, 0xFFFF};
    pixman_image_t* tint = pixman_image_create_solid_fill(&tintColour);
    for (auto _ : state) {
        for (size_t i = 0; i < layers.size(); ++i) {
            const Layer& l = layers[i];
            const bool glyph = l.surface->GetWidth() == 24;
            pixman_image_composite32(i == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, sources[i],
                                     l.alpha != 255 ? panelMask : (glyph ? tint : nullptr), dst, 0, 0, 0, 0, l.x, l.y,
                                     l.surface->GetWidth(), std::min(l.surface->GetHeight(), kHeight - l.y));
        }
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* s : sources) pixman_image_unref(s);
    pixman_image_unref(panelMask);
    pixman_image_unref(tint);
    pixman_image_unref(dst);
    graph::ReleaseGraphImplement();
}
BENCHMARK(BM_PixmanTypicalFrame)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
