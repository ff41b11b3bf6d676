// A list box of 10,000 items scrolled by one row per frame: each frame the nine row texts are
// replaced and the GUI engine runs once (UpdateGUIEngine: the list's layout, its sub-parts'
// draw states, the text sprites laid out and queued). The yardstick, in the same run: the same
// nine text sprites given the same texts and queued directly. Target: at most 1.5x.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/scrollbarview.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kItems = 10000;
constexpr int32_t kRows = 9;

std::string Item(int32_t i) { return "item " + std::to_string(i); }

// The sprite engine, the surface services and a text-surface manager over the installed fonts.
class CWidgetBench {
public:
    CWidgetBench() : headless(kWidth, kHeight) {
        surfacefactory::CreateSurfaceFactory();
        textsurface::CreateTextSurfaceManager();
        auto factory = surfacefactory::GetSurfaceFactory();
        auto g = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(g.Get());
    }
    ~CWidgetBench() {
        textsurface::DestroyTextSurfaceManager();
        surfacefactory::ReleaseSurfaceFactory();
    }
    CWidgetBench(const CWidgetBench&) = delete;
    CWidgetBench& operator=(const CWidgetBench&) = delete;

    benchsupport::CHeadlessSpriteEngine headless;
};

void BM_ListBoxScroll10000(benchmark::State& state) {
    CWidgetBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    partsengine::StartPartsEngine();
    partsengine::RegisterTextSpriteKind();
    partsengine::RegisterConstructionSpriteKind();
    partsengine::RegisterWidgetViewKinds();
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    engine.GetMainScene().GetControllerStack().SetInputEnabled(false);
    const auto part = engine.GetOrCreateComponent(1);
    part->SetPosition(100.0f, 100.0f);
    auto* list = static_cast<partsengine::CGUIListBoxView*>(part->GetWidgetView(partsengine::kViewKindListBox));
    for (int32_t i = 0; i < kItems; ++i) list->GetModel().AddItem(Item(i));
    partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    if (list->GetRowCount() != kRows) {
        state.SkipWithError("the list did not make its rows");
    } else {
        int32_t first = 0;
        for (auto _ : state) {
            first = (first + 1) % (kItems - kRows);
            list->SetScrollPosition(first);
            partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
            benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
        }
        state.counters["queued"] =
            static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    partsengine::DeletePartsEngine();
    for (int32_t kind : {partsengine::kViewKindButton, partsengine::kViewKindVScrollbar,
                         partsengine::kViewKindHScrollbar, partsengine::kViewKindListBox})
        partsengine::RegisterViewKind(kind, nullptr);
}
BENCHMARK(BM_ListBoxScroll10000)->Unit(benchmark::kMicrosecond);

// The yardstick: the nine row sprites alone, in the rows' style (size 16 in a 16-pixel row with
// margin 2: 12), given the next nine texts and queued each frame.
void BM_TextRows9(benchmark::State& state) {
    CWidgetBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    partsengine::CreateDefaultProjection(kWidth, kHeight);
    textsurface::CTextSurfaceProperty style;
    style.ConstructFromValues(0, 12, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
    std::vector<common::CInterfacePtr<partsengine::CTextSprite>> rows;
    for (int32_t i = 0; i < kRows; ++i) {
        rows.emplace_back(new partsengine::CTextSprite());
        rows.back()->SetTextProperty(style);
        rows.back()->SetSurfaceArea(0, 0, 168, 12);
    }
    int32_t first = 0;
    for (auto _ : state) {
        first = (first + 1) % (kItems - kRows);
        quabbit::ClearFrameList();
        for (int32_t i = 0; i < kRows; ++i) {
            auto& sprite = rows[static_cast<size_t>(i)];
            sprite->SetText(Item(first + i));
            partsengine::CDrawState s;
            s.Offset(108.0f, static_cast<float>(102 + 16 * i));
            sprite->ApplyDrawState(s);
            sprite->Update();
        }
        benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    state.counters["queued"] =
        static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    partsengine::ReleaseDefaultProjection();
}
BENCHMARK(BM_TextRows9)->Unit(benchmark::kMicrosecond);

}  // namespace
