#pragma once
// The surface factory, graph and text surface manager a text sprite draws with, made once per
// process (glyph pictures come from the glyph-pack font, which needs no pack file).
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"

namespace testing_text {

inline void EnsureTextDrawing() {
    static const bool ready = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        textsurface::CreateTextSurfaceManager();
        auto factory = surfacefactory::GetSurfaceFactory();
        auto graph = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(graph.Get());
        return true;
    }();
    (void)ready;
}

}  // namespace testing_text
