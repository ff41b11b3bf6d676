// The decoded images of the 3-D resources: the shared surface of the surface cache, and the
// pixel operations that combine a colour image with an alpha map or make an image's alpha
// variant. Pixels are 32-bit, bytes R, G, B, A (cg/graph/surface.h).
#pragma once

#include <string>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "plovengine/resource/resourcecache.h"

namespace plovengine {

// One image of the surface cache, named by its cache key. Every ISurface call goes to the held
// surface unchanged.
class CResourceSurface final : public CResourceCacheObject<CResourceSurface, ISurface> {
public:
    // Adds its own reference to the surface.
    CResourceSurface(ISurface* surface, std::string name, CResourceCache<CResourceSurface>* cache)
        : CResourceCacheObject(std::move(name), cache), m_surface(surface, true) {}

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_surface->GetPixelAddress(x, y); }
    uint8_t* GetAlphaAddress(int32_t x, int32_t y) override { return m_surface->GetAlphaAddress(x, y); }
    int32_t GetWidth() override { return m_surface->GetWidth(); }
    int32_t GetHeight() override { return m_surface->GetHeight(); }
    int32_t GetBitsPerPixel() override { return m_surface->GetBitsPerPixel(); }
    int32_t GetStride() override { return m_surface->GetStride(); }
    int32_t GetAlphaStride() override { return m_surface->GetAlphaStride(); }
    bool HasColour() override { return m_surface->HasColour(); }
    bool HasAlpha() override { return m_surface->HasAlpha(); }

    ISurface* GetSurface() const { return m_surface.Get(); }

private:
    ~CResourceSurface() override = default;

    common::CInterfacePtr<ISurface> m_surface;
};

using CSurfaceCache = CResourceCache<CResourceSurface>;

// Both the same size and the destination with colour, else false. A source with colour is copied
// whole; one without (an alpha-only image) turns the destination opaque white.
bool CopySurfacePixels(IGraph* graph, ISurface* destination, ISurface* source);
// The destination's alpha from the map: the map's alpha when it has one, else its first byte.
bool ApplyAlphaMap(IGraph* graph, ISurface* destination, ISurface* map);
// The destination's alpha = 255 - the map's first byte when the map has colour, else 255 - its
// alpha byte.
bool ApplyAlphaMapInverted(ISurface* destination, ISurface* map);

// The colour image with the map's alpha, as a new surface with colour and alpha. A size mismatch
// is reported ("統合されるテクスチャのサイズが一致しません。W x H != W x H") by the plain merge and
// silent in the inverted one. Empty on any failure.
common::CInterfacePtr<ISurface> MergeAlphaMap(ISurfaceFactory* factory, IGraph* graph, ISurface* colour, ISurface* map);
common::CInterfacePtr<ISurface> MergeAlphaMapInverted(ISurfaceFactory* factory, IGraph* graph, ISurface* colour,
                                                      ISurface* map);
// A colour-only copy whose alpha bytes are 255 minus the image's first byte (an image with alpha)
// or 0 (one without). Empty for an image without colour.
common::CInterfacePtr<ISurface> MakeAlphaVariant(ISurfaceFactory* factory, IGraph* graph, ISurface* image);
// An area-averaged copy, width and height shifted right by shift (at least 1 pixel each), with
// alpha when the source has colour and alpha (its alpha averaged too). Empty for a shift below 1.
common::CInterfacePtr<ISurface> MakeReducedCopy(ISurfaceFactory* factory, IGraph* graph, ISurface* surface,
                                                int32_t shift);

}  // namespace plovengine
