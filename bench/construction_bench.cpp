// Construction on one core: a 40-step list (a 640 x 360 surface, fills, a gradient, and shapes
// of every writing mode: lines, rectangles, circles, ellipses, sectors, polygons) built on the
// worker's thread from submission to finished picture, each run a list the cache has not seen;
// the same list built again at once, which the cache turns into a look-up; and cairo drawing the
// same shapes (default anti-aliasing, solid colours, blended) as the yardstick when installed.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "cg/graph/surface.h"
#include "partsengine/construction/constructionworker.h"

#ifdef TAMSEL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using namespace partsengine;

// Compares building a picture from a list of steps with drawing similar shapes in cairo. Shapes()
// fixes kinds, places and sizes for both sides; MakeList() turns them into steps after a surface,
// a gradient and a fill, while the cairo loop draws them directly. One run submits a list to the
// worker and waits for it, another asks for the same list again and again. Both set up the
// headless engine and the surface factory before they make a worker.
constexpr int32_t kWidth = 640, kHeight = 360;

// The list's shapes, cycling through five shapes and the five writing modes.
struct SBenchShape {
    int32_t shape;
    int32_t x, y, size;
};

std::vector<SBenchShape> Shapes() {
    std::vector<SBenchShape> out;
    const int32_t kinds[] = {kShapeLine,       kShapeRect,        kShapeFillCircle, kShapeFillEllipse,
                             kShapeFillSector, kShapeFillPolygon, kShapeCircle};
    // 37 shapes and the three steps MakeList() puts first make 40. Sizes run from 20 to 49. Some
    // shapes pass the right edge: i = 21 is a line from x = 20 + 1113 % 560 = 573 with size 41,
    // ending at 573 + 123 = 696 on a surface 640 wide, so clipping is part of the work.
    for (int32_t i = 0; i < 37; ++i)
        out.push_back({kinds[i % 7], 20 + (i * 53) % 560, 20 + (i * 37) % 300, 20 + i % 30});
    return out;
}

// VARIANT reaches the list only through one colour component of each shape, so lists of different
// variants take the same geometry. The cairo loop uses the colours of variant 1.
CConstructionProcessList MakeList(int32_t variant) {
    CConstructionProcessList list;
    CConstructionProcess create;
    create.command = kStepCreateSurface;
    create.w = kWidth, create.h = kHeight;
    list.steps.push_back(create);
    CConstructionProcess gradient;
    gradient.SetGradient(0, 0, kWidth, kHeight, 20, 30, 90, 200, 120, 40, true);
    list.steps.push_back(gradient);
    CConstructionProcess fill;
    fill.SetFill(100, 80, 200, 120, 240, 240, 240, false);
    list.steps.push_back(fill);
    int32_t i = 0;
    for (const SBenchShape& b : Shapes()) {
        CConstructionProcess s;
        // Kind follows i % 7 and mode i % kStepModeCount, so a kind comes back in another mode:
        // with five modes, the line at i = 0 has mode 0 and the line at i = 7 has mode 2.
        s.command = ShapeCommand(b.shape, i % kStepModeCount);
        s.x = b.x, s.y = b.y, s.x2 = b.x + 3 * b.size, s.y2 = b.y + b.size;
        s.w = 2 * b.size, s.h = b.size;
        // Integer division: size 25 gives a vertical radius of 12 + 1 = 13. The cairo ellipse
        // repeats this expression and must change with it.
        s.radiusX = b.size, s.radiusY = b.size / 2 + 1;
        // A start and a sweep, where cairo takes a start and an end: 20 and 250 here are 20 and
        // 270 degrees there.
        s.arcStart = 20, s.arcSweep = 250, s.lineWidth = 3, s.angle = 10 * i;
        s.coordinates = {b.x, b.y, b.x + 2 * b.size, b.y + 5, b.x + b.size, b.y + 2 * b.size};
        s.colour1 = {(40 * i) % 256, 200, (variant + 90 * i) % 256, 180};
        list.steps.push_back(s);
        ++i;
    }
    return list;
}

void BM_ConstructionOnWorker(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    surfacefactory::CreateSurfaceFactory();
    CConstructionWorker worker;
    int32_t variant = 0;
    for (auto _ : state) {
        // The round includes MakeList() as well as the construction.
        auto proxy = worker.StartConstruction(MakeList(++variant));
        // StartConstruction only hands the list over; without this wait the round would end before
        // the picture is built.
        worker.WaitIdle();
        benchmark::DoNotOptimize(proxy->GetWidth());
    }
    surfacefactory::ReleaseSurfaceFactory();
}
// Real time, because the drawing happens on the worker's thread and the calling thread's processor
// time would leave it out.
BENCHMARK(BM_ConstructionOnWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ConstructionCached(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kWidth, kHeight);
    surfacefactory::CreateSurfaceFactory();
    CConstructionWorker worker;
    const CConstructionProcessList list = MakeList(1);
    bool failed = false;
    // Builds the picture once outside the timed loop, so the rounds ask for a list already
    // constructed.
    auto first = worker.Construct(list, failed);
    for (auto _ : state) {
        auto again = worker.Construct(list, failed);
        benchmark::DoNotOptimize(again.Get());
    }
    surfacefactory::ReleaseSurfaceFactory();
}
BENCHMARK(BM_ConstructionCached)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_CAIRO
void BM_CairoConstruction(benchmark::State& state) {
    // One surface serves all rounds, so its allocation is not timed. The opaque ramp painted first
    // covers the previous round's picture.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    const std::vector<SBenchShape> shapes = Shapes();
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, kHeight);
        cairo_pattern_add_color_stop_rgb(ramp, 0, 20 / 255.0, 30 / 255.0, 90 / 255.0);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 200 / 255.0, 120 / 255.0, 40 / 255.0);
        cairo_set_source(cr, ramp);
        cairo_paint(cr);
        // Drops only this function's reference; the context holds its own while the pattern is its
        // source.
        cairo_pattern_destroy(ramp);
        cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
        cairo_rectangle(cr, 100, 80, 200, 120);
        cairo_fill(cr);
        int32_t i = 0;
        for (const SBenchShape& b : shapes) {
            // Save and restore undo the ellipse's translate and scale, which would otherwise
            // distort all later shapes. The path is not part of the saved state, but each case
            // ends in a stroke or fill, which clears it.
            cairo_save(cr);
            cairo_set_source_rgba(cr, ((40 * i) % 256) / 255.0, 200 / 255.0, ((1 + 90 * i) % 256) / 255.0, 180 / 255.0);
            cairo_set_line_width(cr, 3);
            const double cx = b.x + 0.5, cy = b.y + 0.5;
            switch (b.shape) {
            case kShapeLine:
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + 3 * b.size, cy + b.size);
                cairo_stroke(cr);
                break;
            case kShapeRect:
                cairo_rectangle(cr, b.x, b.y, 2 * b.size, b.size);
                cairo_stroke(cr);
                break;
            case kShapeFillCircle:
                cairo_arc(cr, cx, cy, b.size, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case kShapeCircle:
                cairo_arc(cr, cx, cy, b.size, 0, 2 * M_PI);
                cairo_stroke(cr);
                break;
            case kShapeFillEllipse:
                cairo_translate(cr, cx, cy);
                // Stretches the unit circle below into an ellipse with radii b.size and b.size / 2
                // + 1.
                cairo_scale(cr, b.size, b.size / 2 + 1);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case kShapeFillSector:
                // Starting at the centre makes cairo_arc add the first straight side; closing the
                // path adds the second.
                cairo_move_to(cr, cx, cy);
                cairo_arc(cr, cx, cy, b.size, 20 * M_PI / 180, 270 * M_PI / 180);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            // Only kShapeFillPolygon gets here: the same three corners as the step's coordinates.
            default:
                cairo_move_to(cr, b.x, b.y);
                cairo_line_to(cr, b.x + 2 * b.size, b.y + 5);
                cairo_line_to(cr, b.x + b.size, b.y + 2 * b.size);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
            cairo_restore(cr);
            ++i;
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoConstruction)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
