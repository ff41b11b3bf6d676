// Widget frames beside their yardsticks, each pair in the same run.
//
// One frame of a message window revealing a 200-character message: the GUI engine's frame over
// the window's part (brightness from the message-window factors, the sub-parts laid out, the text
// part's text typed out to its half at 23 ms a character, queued). The yardstick, in the same
// run, is the text sprite alone with the same text, style and reveal: one frame of it placed,
// revealed and queued as bench/textsprite_bench.cpp does. Target: at most 1.3x the yardstick.
//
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
#include "foundation/common/codepage.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/messagewindowview.h"
#include "partsengine/widgets/scrollbarview.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kCharacters = 200;
constexpr int32_t kCharTime = 23;
// Half the message shown at every frame.
constexpr int32_t kElapsed = kCharacters / 2 * kCharTime;

// 200 characters in four lines (UTF-8).
std::string Message() {
    const std::string line = "今日は晴れ、風が少し吹いている。文字は一つずつ現れる。メッセージウィンドウの本文です。";
    std::string text;
    int32_t n = 0;
    while (n < kCharacters) {
        for (size_t i = 0; i < line.size() && n < kCharacters;) {
            const auto c = static_cast<uint8_t>(line[i]);
            const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            text += line.substr(i, length);
            i += length;
            ++n;
            if (n % 50 == 0 && n < kCharacters) text += "\n";
        }
    }
    return common::Cp932(text);
}

textsurface::CTextSurfaceProperty Style() {
    textsurface::CTextSurfaceProperty p;
    p.size = 24;
    return p;
}

// The sprite engine, the surface services and a text-surface manager over the installed fonts.
class CBench {
public:
    CBench() : headless(kWidth, kHeight) {
        surfacefactory::CreateSurfaceFactory();
        textsurface::CreateTextSurfaceManager();
        auto factory = surfacefactory::GetSurfaceFactory();
        auto g = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(g.Get());
    }
    ~CBench() {
        textsurface::DestroyTextSurfaceManager();
        surfacefactory::ReleaseSurfaceFactory();
    }
    CBench(const CBench&) = delete;
    CBench& operator=(const CBench&) = delete;

    benchsupport::CHeadlessSpriteEngine headless;
};

size_t Queued() { return quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size(); }

void BM_MessageWindowFrame200(benchmark::State& state) {
    CBench bench;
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
    // The engine holds the part: no reference may outlive it.
    auto* window = static_cast<partsengine::CGUIMessageWindowView*>(
        engine.GetOrCreateComponent(1)->GetWidgetView(partsengine::kViewKindMessageWindow));
    partsengine::CTextSprite* text = nullptr;
    if (window) {
        window->GetModel().SetTextSurfaceProperty(Style());
        window->GetModel().SetTextArea(40, 30, 900, 200);
        window->SetMessage(Message(), 1, "", 0, 0);
        partsengine::UpdateGUIEngine(0, 0, true, 0.5f, 1.0f);
        text = window->GetTextPart()->GetPartsViewIfAny()->GetTextSprite(1);
    }
    if (!text || text->Lines().empty() || text->GetTimePerCharacter() != kCharTime) {
        state.SkipWithError("the window's text was not built");
    } else {
        for (auto _ : state) {
            text->ResetTime();
            quabbit::ClearFrameList();
            partsengine::UpdateGUIEngine(kElapsed, kElapsed, true, 0.5f, 1.0f);
            benchmark::DoNotOptimize(Queued());
        }
        state.counters["queued"] = static_cast<double>(Queued());
    }
    partsengine::DeletePartsEngine();
}
BENCHMARK(BM_MessageWindowFrame200)->Unit(benchmark::kMicrosecond);

// Yardstick: the text sprite alone, the same text half revealed.
void BM_TextSpriteFrame200(benchmark::State& state) {
    CBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    partsengine::CreateDefaultProjection(kWidth, kHeight);
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTextProperty(Style());
    sprite->SetTagProcessing(true);
    sprite->SetTimePerCharacter(kCharTime);
    sprite->SetTextPosition(7);
    sprite->SetCharacterSpacing(0);
    sprite->SetLineSpacing(3);
    sprite->SetText(Message());
    partsengine::CDrawState root;
    root.Offset(40.0f, 30.0f);
    for (auto _ : state) {
        sprite->ResetTime();
        sprite->AdvanceTime(kElapsed);
        partsengine::CDrawState s = root;
        sprite->ApplyDrawState(s);
        quabbit::ClearFrameList();
        sprite->Update();
        benchmark::DoNotOptimize(Queued());
    }
    state.counters["queued"] = static_cast<double>(Queued());
    partsengine::ReleaseDefaultProjection();
}
BENCHMARK(BM_TextSpriteFrame200)->Unit(benchmark::kMicrosecond);

constexpr int32_t kItems = 10000;
constexpr int32_t kRows = 9;

std::string Item(int32_t i) { return "item " + std::to_string(i); }

void BM_ListBoxScroll10000(benchmark::State& state) {
    CBench bench;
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
    CBench bench;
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
