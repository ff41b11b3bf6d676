// Packs small colour textures of a model's meshes into shared pages by recursive halving of free
// rectangles; trims the pages, composes each into one surface and maps UVs into it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"

namespace plovengine {

class CAtlasPage {
public:
    explicit CAtlasPage(const common::CSize& size);

    // The first image sets the page's colour/alpha kind; later ones must match it. An image at most
    // half the page in each direction, not yet on the page, with a free rectangle.
    bool Add(ISurface* surface);
    // The same surface object is on the page.
    bool Contains(ISurface* surface) const;
    // u' = u × uScale + uOffset, v' = v × vScale + vOffset for an image on the page (sizes after
    // trimming); false when it is not on it.
    bool GetUV(ISurface* surface, float& uScale, float& uOffset, float& vScale, float& vOffset) const;
    // The page in one new surface: cleared to 0, every image copied to its place. Empty when the
    // surface cannot be made or the page has neither colour nor alpha.
    common::CInterfacePtr<ISurface> Compose(ISurfaceFactory* factory, IGraph* graph) const;
    // Shrinks to the used area, each side rounded up to a power of two; no image is added after.
    void Trim();

    const common::CSize& GetSize() const { return m_size; }
    int32_t GetImageCount() const { return static_cast<int32_t>(m_images.size()); }
    const common::CRect& GetPlacement(int32_t index) const { return m_images[static_cast<size_t>(index)].placement; }
    const std::vector<common::CRect>& GetFreeRects() const { return m_free; }

private:
    struct SImage {
        common::CInterfacePtr<ISurface> surface;
        common::CRect placement;
    };
    bool Allocate(int32_t w, int32_t h, common::CRect& out);

    common::CSize m_size;
    bool m_hasColour = false;
    bool m_hasAlpha = false;
    std::vector<common::CRect> m_free;
    std::vector<SImage> m_images;
};

class CAtlasPacker {
public:
    explicit CAtlasPacker(const common::CSize& pageSize) : m_pageSize(pageSize) {}

    // Into the first page that takes it, else a new page; false when even a new page refuses.
    bool Add(ISurface* surface);
    // Drops the pages of fewer than two images and trims the rest.
    void Finish();

    std::vector<std::unique_ptr<CAtlasPage>>& GetPages() { return m_pages; }

private:
    common::CSize m_pageSize;
    std::vector<std::unique_ptr<CAtlasPage>> m_pages;
};

}  // namespace plovengine
