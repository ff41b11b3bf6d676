// Many small surfaces combined into a few page surfaces (a texture atlas): the glyph images of one
// run of text share pages, so the sprite engine makes one texture per page instead of one per
// glyph. A page is a binary tree of rectangles; every placed surface gets its own rectangle with
// a one-pixel border that repeats its edge pixels, so filtered drawing never bleeds a neighbour
// in. Surfaces are told apart by identity, never by content.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"

namespace partsengine {

// A free leaf (no surface, no children), an occupied leaf (its rectangle the surface's size plus
// 2 each way) or a split node (two children).
class CSurfacePackNode {
public:
    explicit CSurfacePackNode(const common::CRect& rect) : rect(rect) {}
    // Frees the tree without recursion: a long run of glyphs makes a deep one.
    virtual ~CSurfacePackNode();
    CSurfacePackNode(const CSurfacePackNode&) = delete;
    CSurfacePackNode& operator=(const CSurfacePackNode&) = delete;

    // Places the surface in the first free leaf (depth first, first child first) that holds it.
    bool Insert(ISurface* surface);
    // The top-left of the surface's pixels in the page: the first node holding it, searched
    // depth first.
    bool FindPosition(ISurface* surface, common::CPoint& out) const;
    bool IsSplit() const { return children[0] != nullptr; }
    bool IsOccupied() const { return placed != nullptr; }

    common::CRect rect;
    common::CInterfacePtr<ISurface> surface;
    // The same surface as a plain pointer: searches read it without taking the holder's lock.
    ISurface* placed = nullptr;
    std::unique_ptr<CSurfacePackNode> children[2];

private:
    // Puts the surface at the leaf's top-left, splitting across the direction with more room.
    void Place(ISurface* surface);
};

class CSurfacePackPage {
public:
    explicit CSurfacePackPage(int32_t size) : size(size) {}
    virtual ~CSurfacePackPage() = default;

    // Only a surface of the page's kind (with or without an alpha map) that finds room.
    bool Insert(ISurface* surface);
    // Makes the page surface as large as the used extent and copies every surface in, with its
    // border; a page with nothing placed succeeds without one.
    bool Render(ISurfaceFactory* factory, IGraph* graph);

    int32_t size;
    std::unique_ptr<CSurfacePackNode> root;
    bool hasAlpha = false;
    common::CInterfacePtr<ISurface> pageSurface;
};

class CSurfacePackList {
public:
    explicit CSurfacePackList(int32_t pageSize) : m_pageSize(pageSize) {}
    virtual ~CSurfacePackList() = default;
    CSurfacePackList(const CSurfacePackList&) = delete;
    CSurfacePackList& operator=(const CSurfacePackList&) = delete;

    // Places every surface (largest side first; null ones are left out) and renders the pages.
    // False when a surface does not fit an empty page or a page surface cannot be made (the pages
    // opened so far stay).
    bool Pack(const std::vector<ISurface*>& surfaces, ISurfaceFactory* factory, IGraph* graph);

    const std::vector<std::unique_ptr<CSurfacePackPage>>& Pages() const { return m_pages; }
    // The first page holding the surface and the top-left of its pixels there; null when none.
    const CSurfacePackPage* Find(ISurface* surface, common::CPoint& out) const;
    // Find for every placed surface at once, in one walk of each page.
    struct SPlace {
        const CSurfacePackPage* page = nullptr;
        common::CPoint position;
    };
    std::unordered_map<ISurface*, SPlace> Places() const;

private:
    int32_t m_pageSize;
    std::vector<std::unique_ptr<CSurfacePackPage>> m_pages;
};

}  // namespace partsengine
