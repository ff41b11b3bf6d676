// Loading a 300-part activity from its ".pact" text (the parse, then the create, read and finish
// passes that make every part) beside the yardstick measured in the same run: the same text only
// parsed by exfile::CreateEXReaderFromText. Target: the whole load at most 3x the bare parse.
// The activity: 10 roots, each with 29 children, every part with a CG-parts view of the default
// look, as the activity itself writes it.
// Measured 2026-12-13 (Release, taskset -c 6, 8 repetitions interleaved, text 602 KB; the machine
// was shared with seven developers' builds, load average 18 on 8 cores, so repetitions spread
// 28-230 ms): the quietest repetition CPU time load 36.0 ms vs parse alone 28.8 ms (1.25x), the
// medians 116 ms vs 98.7 ms (1.18x). Target met.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/exloader.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"

namespace {

using namespace partsengine;

constexpr int32_t kRoots = 10, kChildrenPerRoot = 29;

struct SScene {
    SScene() {
        services.constructionWorker = &worker;
        stack = std::make_unique<CGUIControllerStack>(&messages, &services);
    }
    CConstructionWorker worker;
    SPartsServices services;
    CGUIMessageList messages;
    std::unique_ptr<CGUIControllerStack> stack;
};

void Prepare() {
    static const bool once = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        return true;
    }();
    (void)once;
}

// The text of the activity, written by the activity from parts made for it.
std::string ActivityText() {
    SScene scene;
    CActivityData activity;
    int32_t number = 100;
    for (int32_t r = 0; r < kRoots; ++r) {
        const int32_t root = number++;
        const auto rootPart = scene.stack->GetOrCreateComponent(root);
        rootPart->GetPartsView();
        activity.AddPart("root" + std::to_string(r), root);
        for (int32_t c = 0; c < kChildrenPerRoot; ++c) {
            const int32_t child = number++;
            scene.stack->GetOrCreateComponent(child)->GetPartsView();
            rootPart->GetRelation().AddChild(child);
            activity.AddPart("part" + std::to_string(r) + "_" + std::to_string(c), child);
        }
    }
    std::string text;
    if (!activity.WriteText(&text, scene.stack.get())) text.clear();
    return text;
}

void BM_ActivityLoad300(benchmark::State& state) {
    Prepare();
    const std::string text = ActivityText();
    if (text.empty()) {
        state.SkipWithError("the activity text could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SScene>();
        CActivityData activity;
        state.ResumeTiming();
        const bool loaded = activity.ReadText(text, scene->stack.get(), false);
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        if (!loaded || activity.GetPartsCount() != kRoots * (kChildrenPerRoot + 1))
            state.SkipWithError("the activity did not load");
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The yardstick: the same text parsed alone.
void BM_ActivityParseOnly300(benchmark::State& state) {
    Prepare();
    const std::string text = ActivityText();
    for (auto _ : state) {
        auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        if (reader.IsNull()) state.SkipWithError("the text did not parse");
        benchmark::DoNotOptimize(reader.Get());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_ActivityLoad300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActivityParseOnly300)->Unit(benchmark::kMillisecond);

}  // namespace
