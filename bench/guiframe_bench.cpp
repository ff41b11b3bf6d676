// The GUI engine's frame (UpdateGUIEngine) over the parts of BM_PartsFrame500 made GUI parts: 25
// parents of 20 CG parts each (one in four turned, origin in the middle), in one layer, input
// off. Each frame sorts the layer, updates every part's draw state from its parent's, applies it
// to the CG sprites and queues them; nothing is rendered. BM_PartsFrame500 (the same sprite work
// without the GUI, bench/partsframe_bench.cpp) is the yardstick: target at most 2x its time.
// BM_GUIFrame2000In3Layers spreads 100 such parents over three layers: its time per part (items
// per second) should stay within 1.2x of the 500-part frame's.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "cg/graph/surface.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/cgsprite.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kChildren = 20;

// Parents (numbered from 1) spread over the layers, each in the layer current when it was made,
// with their children (numbered from 10000).
bool MakeParts(partsengine::CGUIEngine& engine, int32_t parents, int32_t layers) {
    partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetControllerStack();
    stack.SetInputEnabled(false);
    const int32_t perLayer = (parents + layers - 1) / layers;
    for (int32_t g = 0; g < parents; ++g) {
        if (g > 0 && g % perLayer == 0) {
            const int32_t root = stack.GetRegistry().AllocateSystemNumber();
            if (!stack.PushController(stack.GetRegistry().AllocateSystemNumber(), root, -1)) return false;
        }
        const auto parent = engine.GetOrCreateComponent(1 + g);
        parent->SetPosition(static_cast<float>(40 + (g % 25) * 48), 100.0f);
        parent->GetModel().alpha = 220;
        for (int32_t c = 0; c < kChildren; ++c) {
            const int32_t number = 10000 + g * kChildren + c;
            const auto part = engine.GetOrCreateComponent(number);
            partsengine::CCGSprite* sprite = part->GetPartsView()->GetCGSprite(partsengine::kStateNormal);
            if (!sprite || !sprite->Bridge().CreateSurface(32, 32, 200, 100, 50, 255)) return false;
            part->SetPosition(0.0f, static_cast<float>(c * 28));
            if (c % 4 == 0) {
                part->GetModel().rotationZ = 30.0f;
                part->GetModel().originMode = 5;
            }
            if (!parent->GetRelation().AddChild(number)) return false;
        }
    }
    return true;
}

void RunFrames(benchmark::State& state, int32_t parents, int32_t layers) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    surfacefactory::CreateSurfaceFactory();
    partsengine::StartPartsEngine();
    if (!MakeParts(*partsengine::GetGUIEngine(), parents, layers)) {
        state.SkipWithError("the parts could not be made");
    } else {
        for (auto _ : state) {
            partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
            benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
        }
        state.SetItemsProcessed(state.iterations() * parents * kChildren);
        state.counters["queued"] =
            static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    partsengine::DeletePartsEngine();
    surfacefactory::ReleaseSurfaceFactory();
}

void BM_GUIFrame500(benchmark::State& state) { RunFrames(state, 25, 1); }
BENCHMARK(BM_GUIFrame500)->Unit(benchmark::kMicrosecond);

void BM_GUIFrame2000In3Layers(benchmark::State& state) { RunFrames(state, 100, 3); }
BENCHMARK(BM_GUIFrame2000In3Layers)->Unit(benchmark::kMicrosecond);

}  // namespace
