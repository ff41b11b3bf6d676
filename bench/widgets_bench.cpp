// The widgets. BM_WidgetsFrame100Buttons: an unchanged GUI engine frame (UpdateGUIEngine) over
// 100 buttons of 200 x 30 in the drawn default look, no caption (each a button part and its
// picture sub-part: 200 components); its yardstick BM_WidgetsFrame200CGParts is the same frame over
// 200 plain CG parts, made as bench/guiframe_bench.cpp makes them. Target: at most 1.5x.
// BM_ButtonLooksRebuild50: the looks of 50 such buttons rebuilt (three pictures each: steps of the
// default look, then the pixels drawn); the colour changes every round, so nothing comes from the
// construction cache. Its yardstick BM_CairoButtonLooks50 has cairo draw the same gradients, bevel
// bands and lines into 150 surfaces of 200 x 30 (built only where cairo is found). Target: at most
// 4x.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "cg/graph/surface.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"

#ifdef TAMSEL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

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
    partsengine::StartPartsEngine();
    // What the engine's Initialize registers (it needs a whole game): the drawn sprite kinds and
    // the widgets.
    partsengine::RegisterTextSpriteKind();
    partsengine::RegisterConstructionSpriteKind();
    partsengine::RegisterWidgetViewKinds();
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    engine.GetMainScene().GetControllerStack().SetInputEnabled(false);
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

}  // namespace
