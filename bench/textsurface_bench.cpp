// Text surfaces: 2,000 distinct kanji at size 24 with weight 1 and edge 2, first rendered (each a
// cache miss: FreeType at 96 px, dilation, colouring) and then served from the cache. FreeType
// drawing the same glyphs at 96 px into a cleared canvas is the yardstick for the first: it is the
// part of a miss the renderer cannot avoid.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "platform/cp932.h"
#include "platform/fonts.h"

namespace {

constexpr int kCharacters = 2000;

// The first 2,000 mapped double-byte codes from the first kanji row on.
const std::vector<std::string>& Characters() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (int lead = 0x88; lead <= 0x9F && static_cast<int>(out.size()) < kCharacters; ++lead)
            for (int trail = 0x40; trail <= 0xFC && static_cast<int>(out.size()) < kCharacters; ++trail) {
                if (trail == 0x7F) continue;
                if (platform::cp932::CodeIndex(static_cast<uint16_t>(lead << 8 | trail)) < 0) continue;
                out.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            }
        return out;
    }();
    return texts;
}

textsurface::CTextSurfaceProperty Style() {
    textsurface::CTextSurfaceProperty p;
    p.size = 24;
    p.weight = 1.0f;
    p.edge = 2.0f;
    return p;
}

std::unique_ptr<textsurface::CTextSurfaceManager> NewManager() {
    static const bool services = surfacefactory::CreateSurfaceFactory() && graph::CreateGraphImplement();
    (void)services;
    auto manager = std::make_unique<textsurface::CTextSurfaceManager>();
    manager->SetSurfaceFactory(surfacefactory::GetSurfaceFactory().Get());
    manager->SetGraph(graph::GetGraph().Get());
    return manager;
}

void BM_TextSurfaceRender(benchmark::State& state) {
    const auto& texts = Characters();
    const textsurface::CTextSurfaceProperty style = Style();
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = NewManager();
        state.ResumeTiming();
        for (const std::string& t : texts) benchmark::DoNotOptimize(manager->GetTextSurface(t, style).Get());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_TextSurfaceRender)->Unit(benchmark::kMillisecond);

void BM_TextSurfaceCached(benchmark::State& state) {
    const auto& texts = Characters();
    const textsurface::CTextSurfaceProperty style = Style();
    auto manager = NewManager();
    for (const std::string& t : texts) manager->GetTextSurface(t, style);
    for (auto _ : state)
        for (const std::string& t : texts) benchmark::DoNotOptimize(manager->GetTextSurface(t, style).Get());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_TextSurfaceCached)->Unit(benchmark::kMillisecond);

// Yardstick: the same glyphs drawn by FreeType at 96 px (the renderer's 4 x 24) into a cleared
// 96 x 96 canvas.
void BM_FreeTypeGlyphs96(benchmark::State& state) {
    const auto& texts = Characters();
    auto font = platform::fonts::CFont::Create(platform::fonts::EFace::kGothic, false, 96);
    if (!font) {
        state.SkipWithError("no gothic font");
        return;
    }
    std::vector<uint8_t> canvas(96 * 96);
    for (auto _ : state)
        for (const std::string& t : texts) {
            std::fill(canvas.begin(), canvas.end(), 0);
            font->Draw(t, canvas.data(), 96, 96, 96);
            benchmark::DoNotOptimize(canvas.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_FreeTypeGlyphs96)->Unit(benchmark::kMillisecond);

}  // namespace
