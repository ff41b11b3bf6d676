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
//
// The widgets. BM_WidgetsFrame100Buttons: an unchanged GUI engine frame (UpdateGUIEngine) over
// 100 buttons of 200 x 30 in the drawn default look, no caption (each a button part and its
// picture sub-part: 200 components); its yardstick BM_WidgetsFrame200CGParts is the same frame over
// 200 plain CG parts, made as bench/guiframe_bench.cpp makes them. Target: at most 1.5x.
// BM_ButtonLooksRebuild50: the looks of 50 such buttons rebuilt (three pictures each: steps of the
// default look, then the pixels drawn); the colour changes every round, so nothing comes from the
// construction cache. Its yardstick BM_CairoButtonLooks50 has cairo draw the same gradients, bevel
// bands and lines into 150 surfaces of 200 x 30 (built only where cairo is found). Target: at most
// 4x.
#include <algorithm>
#include <cstdint>
#include <memory>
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
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/messagewindowview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "partsengine/widgets/sjistext.h"
#include "partsengine/widgets/textboxview.h"

#ifdef TAMSEL_HAVE_CAIRO
#include <cairo.h>
#endif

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

// The parts engine started as a game's start leaves it for widgets (its Initialize, which registers
// the drawn sprite kinds and the widgets, needs a whole game), input off.
partsengine::CGUIEngine& StartWidgetEngine() {
    partsengine::StartPartsEngine();
    partsengine::RegisterTextSpriteKind();
    partsengine::RegisterConstructionSpriteKind();
    partsengine::RegisterWidgetViewKinds();
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    engine.GetMainScene().GetControllerStack().SetInputEnabled(false);
    return engine;
}

size_t Queued() { return quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size(); }

void BM_MessageWindowFrame200(benchmark::State& state) {
    CBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    partsengine::CGUIEngine& engine = StartWidgetEngine();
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
    partsengine::CGUIEngine& engine = StartWidgetEngine();
    // The engine holds the part: no reference may outlive it.
    partsengine::CGUIListBoxView* list = nullptr;
    {
        const auto part = engine.GetOrCreateComponent(1);
        part->SetPosition(100.0f, 100.0f);
        list = static_cast<partsengine::CGUIListBoxView*>(part->GetWidgetView(partsengine::kViewKindListBox));
    }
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

partsengine::CGUIButtonView* MakeButton(partsengine::CGUIEngine& engine, int32_t number) {
    const auto part = engine.GetOrCreateComponent(number);
    auto* view = static_cast<partsengine::CGUIButtonView*>(part->GetWidgetView(partsengine::kViewKindButton));
    if (!view) return nullptr;
    part->SetPosition(static_cast<float>(10 + (number % 5) * 210), static_cast<float>(10 + (number / 5) * 34));
    return view;
}

// A started engine over the headless sprite engine; `make` builds the parts, then one frame
// builds whatever the parts build once.
template <class Make, class Body>
void WithEngine(benchmark::State& state, Make make, Body body) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    surfacefactory::CreateSurfaceFactory();
    partsengine::CGUIEngine& engine = StartWidgetEngine();
    if (!make(engine)) {
        state.SkipWithError("the parts could not be made");
    } else {
        partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        body(engine);
    }
    partsengine::DeletePartsEngine();
    surfacefactory::ReleaseSurfaceFactory();
}

void Frames(benchmark::State& state) {
    for (auto _ : state) {
        partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.counters["queued"] =
        static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
}

void BM_WidgetsFrame100Buttons(benchmark::State& state) {
    WithEngine(
        state,
        [](partsengine::CGUIEngine& engine) {
            for (int32_t n = 1; n <= 100; ++n)
                if (!MakeButton(engine, n)) return false;
            return true;
        },
        [&](partsengine::CGUIEngine&) { Frames(state); });
}
BENCHMARK(BM_WidgetsFrame100Buttons)->Unit(benchmark::kMicrosecond);

void BM_WidgetsFrame200CGParts(benchmark::State& state) {
    WithEngine(
        state,
        [](partsengine::CGUIEngine& engine) {
            for (int32_t n = 1; n <= 200; ++n) {
                const auto part = engine.GetOrCreateComponent(n);
                partsengine::CCGSprite* sprite = part->GetPartsView()->GetCGSprite(partsengine::kStateNormal);
                if (!sprite || !sprite->Bridge().CreateSurface(200, 30, 200, 200, 200, 255)) return false;
                part->SetPosition(static_cast<float>(10 + (n % 5) * 210), static_cast<float>(10 + (n / 5) * 17));
            }
            return true;
        },
        [&](partsengine::CGUIEngine&) { Frames(state); });
}
BENCHMARK(BM_WidgetsFrame200CGParts)->Unit(benchmark::kMicrosecond);

void BM_ButtonLooksRebuild50(benchmark::State& state) {
    std::vector<partsengine::CGUIButtonView*> buttons;
    WithEngine(
        state,
        [&](partsengine::CGUIEngine& engine) {
            for (int32_t n = 1; n <= 50; ++n) {
                buttons.push_back(MakeButton(engine, n));
                if (!buttons.back()) return false;
            }
            return true;
        },
        [&](partsengine::CGUIEngine&) {
            int32_t round = 0;
            for (auto _ : state) {
                // A colour of its own every round: no list is ever built twice.
                const int32_t r = round % 200, g = round / 200 % 200, b = round / 40000 % 200;
                ++round;
                for (partsengine::CGUIButtonView* button : buttons) {
                    button->GetModel().SetColour(r, g, b);
                    button->RebuildLooks();
                }
                benchmark::DoNotOptimize(buttons.front()->GetModel().IsChanged());
            }
            state.SetItemsProcessed(state.iterations() * 150);
        });
}
BENCHMARK(BM_ButtonLooksRebuild50)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_CAIRO
// What the default look draws for one state of a 200 x 30 face: a vertical gradient, the light and
// dark bevel bands, four lines.
void BM_CairoButtonLooks50(benchmark::State& state) {
    constexpr int32_t w = 200, h = 30;
    std::vector<cairo_surface_t*> surfaces;
    for (int32_t i = 0; i < 150; ++i) surfaces.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    int32_t round = 0;
    for (auto _ : state) {
        const int32_t r = round % 200, g = round / 200 % 200, b = round / 40000 % 200;
        ++round;
        const double red = r / 255.0, green = g / 255.0, blue = b / 255.0;
        for (cairo_surface_t* surface : surfaces) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, h);
            cairo_pattern_add_color_stop_rgb(ramp, 0, red + 0.04, green + 0.04, blue + 0.04);
            cairo_pattern_add_color_stop_rgb(ramp, 1, red - 0.04, green - 0.04, blue - 0.04);
            cairo_set_source(cr, ramp);
            cairo_paint(cr);
            cairo_pattern_destroy(ramp);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
            cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
            cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
            cairo_stroke(cr);
            const double lines[4][4] = {{0, 0, w, 0}, {0, 0, 0, h}, {w - 1, 0, w - 1, h}, {0, h - 1, w, h - 1}};
            for (const auto& l : lines) {
                cairo_move_to(cr, l[0] + 0.5, l[1] + 0.5);
                cairo_line_to(cr, l[2] + 0.5, l[3] + 0.5);
            }
            cairo_stroke(cr);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surfaces.front()));
    }
    for (cairo_surface_t* surface : surfaces) cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(BM_CairoButtonLooks50)->Unit(benchmark::kMicrosecond);
#endif

// A one-line text box holding 2,000 characters, focused, and one GUI engine frame over it: with
// range(0) 0 nothing changed (the caret blinks, the text sprite keeps its layout), with 1 a
// character typed (or, every other round, taken back with Backspace), so the text is laid out
// again. Yardsticks in the same run, BM_TextBoxYardstick2000: the text sprite alone with the
// same text and the box's visible window, one frame of it (range 0) and one frame after laying the
// text out again (range 1), as bench/textsprite_bench.cpp runs them. Targets: at most 1.5x and 2x.
constexpr int32_t kBoxCharacters = 2000;

std::string BoxText() {
    const std::string line = common::Cp932("名前を入力してください。abcdef ");
    std::string text;
    while (partsengine::CountSJISCharacters(text) < kBoxCharacters) text += line;
    partsengine::TruncateSJISText(text, kBoxCharacters);
    return text;
}

void BM_TextBoxFrame2000(benchmark::State& state) {
    CBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    const bool typed = state.range(0) != 0;
    partsengine::CGUIEngine& engine = StartWidgetEngine();
    partsengine::CGUITextBoxView* box = nullptr;
    {
        const auto part = engine.GetOrCreateComponent(1);
        part->SetPosition(100.0f, 100.0f);
        box = static_cast<partsengine::CGUITextBoxView*>(part->GetWidgetView(partsengine::kViewKindTextBox));
    }
    box->GetModel().SetMaxCharacters(kBoxCharacters + 1);
    box->GetModel().SetText(BoxText());
    box->SetFocus(true);
    partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    // The caret to the end, nothing selected.
    const partsengine::SKeyPressEventArgs end(35);
    box->NotifyEvent(box->GetBackgroundPart(), &end);
    partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    bool added = false;
    for (auto _ : state) {
        if (typed) {
            if (added) {
                const partsengine::SKeyPressEventArgs backspace(8);
                box->NotifyEvent(box->GetBackgroundPart(), &backspace);
            } else {
                box->InsertText("x");
            }
            added = !added;
        }
        quabbit::ClearFrameList();
        partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        benchmark::DoNotOptimize(Queued());
    }
    state.counters["characters"] = static_cast<double>(partsengine::CountSJISCharacters(box->GetModel().GetText()));
    state.counters["queued"] = static_cast<double>(Queued());
    partsengine::DeletePartsEngine();
}
BENCHMARK(BM_TextBoxFrame2000)->ArgNames({"typed"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextBoxYardstick2000(benchmark::State& state) {
    CBench bench;
    if (!bench.headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    const bool rebuild = state.range(0) != 0;
    partsengine::CreateDefaultProjection(kWidth, kHeight);
    common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite());
    sprite->SetTextProperty(Style());
    sprite->SetText(BoxText());
    // The box's visible window: its width less 6, one row, scrolled to the end of the text.
    int32_t right = 0;
    textsurface::MeasureTextWidth(Style(), BoxText(), &right);
    sprite->SetSurfaceArea(std::max(0, right - 194), 0, 194, 24);
    partsengine::CDrawState root;
    root.Offset(103.0f, 103.0f);
    for (auto _ : state) {
        if (rebuild) sprite->RebuildText();
        partsengine::CDrawState s = root;
        sprite->ApplyDrawState(s);
        quabbit::ClearFrameList();
        sprite->Update();
        benchmark::DoNotOptimize(Queued());
    }
    state.counters["queued"] = static_cast<double>(Queued());
    partsengine::ReleaseDefaultProjection();
}
BENCHMARK(BM_TextBoxYardstick2000)->ArgNames({"rebuild"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// A vertical layout box of 500 CG children, wrapping every 400 pixels, laid out in every frame,
// beside its yardstick, the same 500 parts placed once without a box.
#include "partsengine/gui/guicomponent.h"
#include "partsengine/widgets/layoutbox.h"

namespace {

constexpr int32_t kLaidOutParts = 500;

bool MakeCGPart(partsengine::CGUIEngine& engine, int32_t number) {
    const auto part = engine.GetOrCreateComponent(number);
    partsengine::CCGSprite* sprite = part->GetPartsView()->GetCGSprite(partsengine::kStateNormal);
    return sprite && sprite->Bridge().CreateSurface(40, 20, 200, 200, 200, 255);
}

void BM_LayoutBoxFrame500CGParts(benchmark::State& state) {
    WithEngine(
        state,
        [](partsengine::CGUIEngine& engine) {
            const auto box = engine.GetOrCreateComponent(1);
            auto* view =
                static_cast<partsengine::CGUILayoutBoxView*>(box->GetWidgetView(partsengine::kViewKindLayoutBox));
            if (!view) return false;
            view->GetModel().SetWrap(true, 400.0f);
            view->GetModel().SetPadding(4, 4, 4, 4);
            for (int32_t n = 2; n < 2 + kLaidOutParts; ++n)
                if (!MakeCGPart(engine, n) || !box->GetRelation().AddChild(n)) return false;
            return true;
        },
        [&](partsengine::CGUIEngine& engine) {
            // The last child sits in the last of the 25 columns of 20 parts.
            if (engine.GetOrCreateComponent(1 + kLaidOutParts)->GetPositionX() != 4.0f + 24 * 40) {
                state.SkipWithError("the box did not lay its children out");
                return;
            }
            Frames(state);
        });
}
BENCHMARK(BM_LayoutBoxFrame500CGParts)->Unit(benchmark::kMicrosecond);

// Yardstick: the same parts where the box would have put them, without a box.
void BM_LayoutBoxYardstick500CGParts(benchmark::State& state) {
    WithEngine(
        state,
        [](partsengine::CGUIEngine& engine) {
            for (int32_t i = 0; i < kLaidOutParts; ++i) {
                if (!MakeCGPart(engine, 2 + i)) return false;
                engine.GetOrCreateComponent(2 + i)->SetPosition(static_cast<float>(4 + i / 20 * 40),
                                                                static_cast<float>(4 + i % 20 * 20));
            }
            return true;
        },
        [&](partsengine::CGUIEngine&) { Frames(state); });
}
BENCHMARK(BM_LayoutBoxYardstick500CGParts)->Unit(benchmark::kMicrosecond);

}  // namespace
