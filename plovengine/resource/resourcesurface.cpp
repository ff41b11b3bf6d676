/*
 * Builds new 32-bit images for the 3-D resources out of existing ones, which are only read.
 * Merging and the alpha variant follow one path: check the arguments, create a surface through the
 * factory, fill it with CopySurfacePixels, then rewrite its alpha bytes in place. The reduced copy
 * goes straight to an averaging shrink of IGraph instead. A step that fails ends the work with an
 * empty pointer, so a half-made image never reaches the caller. No state is kept between calls.
 */
#include "plovengine/resource/resourcesurface.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

namespace {

bool SameSize(ISurface* a, ISurface* b) { return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight(); }

// Sets every destination alpha byte from the map pixel at the same place.
template <class AlphaOf>
void SetAlphaFromMap(ISurface* destination, ISurface* map, AlphaOf alphaOf) {
    // The loop bounds come from the destination alone, so both images must have the same size; the
    // callers check that first.
    const int32_t w = destination->GetWidth(), h = destination->GetHeight();
    for (int32_t y = 0; y < h; ++y) {
        // Each row's address is asked for anew, so nothing is assumed about the stride. Within a
        // row both pointers step 4 bytes, which needs 32-bit pixels on both sides.
        uint8_t* d = destination->GetPixelAddress(0, y);
        const uint8_t* m = map->GetPixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, d += 4, m += 4) d[3] = alphaOf(m);
    }
}

common::CInterfacePtr<ISurface> Merge(ISurfaceFactory* factory, IGraph* graph, ISurface* colour, ISurface* map,
                                      bool inverted) {
    if (!factory || !graph || !colour || !map || !colour->HasColour()) return {};
    if (!SameSize(colour, map)) {
        if (!inverted)
            ReportError(
                common::FormatString(common::Cp932("統合されるテクスチャのサイズが一致しません。%d x %d != %d x %d"),
                                     colour->GetWidth(), colour->GetHeight(), map->GetWidth(), map->GetHeight()));
        return {};
    }
    common::CInterfacePtr<ISurface> merged(factory->CreateSurface(colour->GetWidth(), colour->GetHeight(), 32));
    // The copy comes before the alpha step, which then has the last word on the alpha bytes.
    if (merged.IsNull() || !CopySurfacePixels(graph, merged.Get(), colour)) return {};
    // A colour-only map whose first byte is 200 gives alpha 200 in the plain merge and 55 in the
    // inverted one.
    const bool applied = inverted ? ApplyAlphaMapInverted(merged.Get(), map) : ApplyAlphaMap(graph, merged.Get(), map);
    return applied ? merged : common::CInterfacePtr<ISurface>();
}

}  // namespace

bool CopySurfacePixels(IGraph* graph, ISurface* destination, ISurface* source) {
    if (!graph || !destination || !source || !SameSize(destination, source) || !destination->HasColour()) return false;
    const int32_t w = source->GetWidth(), h = source->GetHeight();
    if (source->HasColour())
        graph->CopyRect(destination, 0, 0, source, 0, 0, w, h);
    else
        graph->FillRectAlpha(destination, 0, 0, w, h, 255, 255, 255, 255);
    return true;
}

bool ApplyAlphaMap(IGraph* graph, ISurface* destination, ISurface* map) {
    if (!graph || !destination || !map || !destination->HasColour() || !SameSize(destination, map)) return false;
    // In a map without alpha the first byte is red, which in a grey mask equals the other two
    // colours.
    if (map->HasAlpha())
        graph->CopyAlpha(destination, 0, 0, map, 0, 0, map->GetWidth(), map->GetHeight());
    else
        SetAlphaFromMap(destination, map, [](const uint8_t* m) { return m[0]; });
    return true;
}

bool ApplyAlphaMapInverted(ISurface* destination, ISurface* map) {
    if (!destination || !map || !destination->HasColour() || !SameSize(destination, map)) return false;
    // Colour decides here, not alpha as in ApplyAlphaMap: a map with both gives its alpha there
    // but its inverted first byte here. 255 minus a byte stays within 0 to 255, so the casts lose
    // nothing.
    if (map->HasColour())
        SetAlphaFromMap(destination, map, [](const uint8_t* m) { return static_cast<uint8_t>(255 - m[0]); });
    else
        SetAlphaFromMap(destination, map, [](const uint8_t* m) { return static_cast<uint8_t>(255 - m[3]); });
    return true;
}

common::CInterfacePtr<ISurface> MergeAlphaMap(ISurfaceFactory* factory, IGraph* graph, ISurface* colour,
                                              ISurface* map) {
    return Merge(factory, graph, colour, map, false);
}

common::CInterfacePtr<ISurface> MergeAlphaMapInverted(ISurfaceFactory* factory, IGraph* graph, ISurface* colour,
                                                      ISurface* map) {
    return Merge(factory, graph, colour, map, true);
}

common::CInterfacePtr<ISurface> MakeAlphaVariant(ISurfaceFactory* factory, IGraph* graph, ISurface* image) {
    if (!factory || !graph || !image || !image->HasColour()) return {};
    common::CInterfacePtr<ISurface> variant(factory->CreateColourSurface(image->GetWidth(), image->GetHeight(), 32));
    if (variant.IsNull() || !CopySurfacePixels(graph, variant.Get(), image)) return {};
    if (image->HasAlpha()) {
        // The image serves as its own map. It has colour, so its first byte is inverted, not its
        // alpha: 255 becomes 0 and 0 becomes 255.
        if (!ApplyAlphaMapInverted(variant.Get(), image)) return {};
    } else {
        graph->FillAlpha(variant.Get(), 0, 0, image->GetWidth(), image->GetHeight(), 0);
    }
    return variant;
}

common::CInterfacePtr<ISurface> MakeReducedCopy(ISurfaceFactory* factory, IGraph* graph, ISurface* surface,
                                                int32_t shift) {
    if (!factory || !graph || !surface || shift <= 0) return {};
    // With shift 3, 300 x 5 becomes 37 x 1: 300 >> 3 is 37, and 5 >> 3 is 0, raised to 1. The
    // limit at 31 also avoids shifting an int by its full width or more, which C++ leaves
    // undefined.
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    // A shift of 31 or more leaves nothing of any int: one pixel.
    const int32_t w = shift >= 31 ? 1 : std::max(1, width >> shift);
    const int32_t h = shift >= 31 ? 1 : std::max(1, height >> shift);
    const bool withAlpha = surface->HasColour() && surface->HasAlpha();
    common::CInterfacePtr<ISurface> reduced(withAlpha ? factory->CreateSurface(w, h, 32)
                                                      : factory->CreateColourSurface(w, h, 32));
    if (reduced.IsNull()) return {};
    // The averaged alpha goes along: a colour-only average would leave a texture with alpha
    // wholly transparent once reduced.
    if (withAlpha)
        graph->CopyShrinkAverageAlpha(reduced.Get(), 0, 0, w, h, surface, 0, 0, width, height);
    else
        graph->CopyShrinkAverage(reduced.Get(), 0, 0, w, h, surface, 0, 0, width, height);
    return reduced;
}

}  // namespace plovengine
