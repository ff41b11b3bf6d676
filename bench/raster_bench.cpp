// The shape rasteriser on a 1280 x 720 surface, one core: a filled star polygon, a ring and a
// wide mitred polyline, each in colour mode, with cairo filling and stroking the same shapes
// (default anti-aliasing, solid opaque colour) as a yardstick when it is installed.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "cg/graph/surface.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/strokeraster.h"

#ifdef TAMSEL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

// Draws one of three shapes per run, picked by the benchmark argument, again and again over the
// same surface without clearing it in between. The star and the zigzag come from shared point
// lists, built before the timed loop, so the rasteriser and cairo get the same geometry. The cairo
// half is compiled only when TAMSEL_HAVE_CAIRO is defined.
constexpr int32_t kWidth = 1280, kHeight = 720;

struct Released {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};

// A ten-point star around the middle of the frame, outer radius 340.
std::vector<int32_t> StarPoints() {
    std::vector<int32_t> pts;
    for (int i = 0; i < 10; ++i) {
        // Even vertices lie on the outer radius and odd ones on the inner, giving five tips. The
        // first is straight up at (640, 20); the next, truncated to integers, is (722, 246).
        const double r = i % 2 ? 140.0 : 340.0;
        const double a = -M_PI / 2 + i * M_PI / 5;
        pts.push_back(static_cast<int32_t>(640 + r * std::cos(a)));
        pts.push_back(static_cast<int32_t>(360 + r * std::sin(a)));
    }
    return pts;
}

// A zigzag across the frame.
std::vector<int32_t> ZigzagPoints() {
    std::vector<int32_t> pts;
    for (int i = 0; i <= 12; ++i) {
        pts.push_back(40 + i * 100);
        pts.push_back(i % 2 ? 600 : 120);
    }
    return pts;
}

// The values are the benchmark arguments, so DenseRange(0, 2) below must cover them; kPolyline is
// handled by the default case.
enum Shape { kStar = 0, kRing = 1, kPolyline = 2 };

void BM_RasterShape(benchmark::State& state) {
    // Declared before the target, which is built on its raw pointer, so it is destroyed after it.
    std::unique_ptr<ISurface, Released> surface(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    partsengine::CSurfaceTarget target(surface.get());
    const auto star = StarPoints();
    const auto zigzag = ZigzagPoints();
    for (auto _ : state) {
        switch (state.range(0)) {
        case kStar: target.FillPolygonColour(star, 200, 120, 40, false, 0); break;
        case kRing: target.DrawEllipse(640, 360, 300, 300, 200, 120, 40, 8, 0); break;
        default:
            partsengine::CStrokeRaster::DrawPolylineColour(target, zigzag, 200, 120, 40, 12, false, false, 0);
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RasterShape)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_CAIRO
void BM_CairoShape(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
    const auto star = StarPoints();
    const auto zigzag = ZigzagPoints();
    const auto path = [cr](const std::vector<int32_t>& pts) {
        cairo_new_path(cr);
        // Cairo's whole numbers fall on pixel edges, so 0.5 moves each point to a pixel centre.
        // The first line_to on an empty path acts as a move.
        for (size_t i = 0; i + 1 < pts.size(); i += 2) cairo_line_to(cr, pts[i] + 0.5, pts[i + 1] + 0.5);
    };
    for (auto _ : state) {
        switch (state.range(0)) {
        case kStar:
            path(star);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case kRing:
            cairo_new_path(cr);
            cairo_arc(cr, 640.5, 360.5, 300, 0, 2 * M_PI);
            cairo_set_line_width(cr, 8);
            cairo_stroke(cr);
            break;
        default:
            path(zigzag);
            cairo_set_line_width(cr, 12);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            // A zigzag corner needs a ratio of about 4.9 (a segment 490 long for 100 across), so
            // at 100 no corner is cut to a bevel.
            cairo_set_miter_limit(cr, 100);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            cairo_stroke(cr);
            break;
        }
        // Completes any pending drawing, so its cost falls within the iteration.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoShape)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
