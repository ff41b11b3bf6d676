/*
 * Gives each image a cell made by halving free rectangles of a page, then derives both the
 * composed picture and the UV mapping from that cell. The packer offers a surface to its pages in
 * turn and opens a new page when they refuse it. Finish belongs between the last Add and the use
 * of the pages: trimming keeps the placements but shrinks the size that GetUV divides by, so a
 * mapping taken earlier does not fit a page composed later.
 */
#include "plovengine/model/atlaspacker.h"

#include <algorithm>

#include "foundation/common/poweroftwo.h"

namespace plovengine {

CAtlasPage::CAtlasPage(const common::CSize& size) : m_size(size) { m_free.emplace_back(0, 0, size.width, size.height); }

bool CAtlasPage::Contains(ISurface* surface) const {
    for (const SImage& image : m_images)
        if (image.surface.Get() == surface) return true;
    return false;
}

// Takes the smallest free cell that holds w by h, then quarters it while a quarter still holds the
// image. On a fresh 1024 by 1024 page, 100 by 60 ends in a 128 by 128 cell at 0, 0, since 64 is
// too narrow, and nine cells are left free. out is the whole cell, which can be larger than the
// image.
bool CAtlasPage::Allocate(int32_t w, int32_t h, common::CRect& out) {
    if (w > m_size.width / 2 || h > m_size.height / 2) return false;
    int32_t chosen = -1;
    for (size_t i = 0; i < m_free.size(); ++i) {
        const common::CSize& s = m_free[i].size;
        if (s.width < w || s.height < h) continue;
        if (chosen < 0) {
            chosen = static_cast<int32_t>(i);
            continue;
        }
        const common::CSize& best = m_free[static_cast<size_t>(chosen)].size;
        if (s.width < best.width || s.height < best.height) chosen = static_cast<int32_t>(i);
    }
    if (chosen < 0) return false;
    // A copy, because the erase moves later entries into this slot.
    common::CRect rect = m_free[static_cast<size_t>(chosen)];
    m_free.erase(m_free.begin() + chosen);
    int32_t x = rect.position.x, y = rect.position.y;
    int32_t width = rect.size.width, height = rect.size.height;
    while (width / 2 >= w && height / 2 >= h) {
        const int32_t hw = width / 2, hh = height / 2;
        m_free.emplace_back(x + hw, y, hw, hh);
        m_free.emplace_back(x, y + hh, hw, hh);
        m_free.emplace_back(x + hw, y + hh, hw, hh);
        width = hw;
        height = hh;
    }
    out = common::CRect(x, y, width, height);
    return true;
}

bool CAtlasPage::Add(ISurface* surface) {
    if (!surface) return false;
    if (!m_images.empty() && (surface->HasColour() != m_hasColour || surface->HasAlpha() != m_hasAlpha)) return false;
    if (Contains(surface)) return false;
    common::CRect placement;
    if (!Allocate(surface->GetWidth(), surface->GetHeight(), placement)) return false;
    // The kind is fixed only once a cell is found, so a refused first image leaves the page open
    // to any kind.
    if (m_images.empty()) {
        m_hasColour = surface->HasColour();
        m_hasAlpha = surface->HasAlpha();
    }
    m_images.push_back({common::CInterfacePtr<ISurface>(surface, true), placement});
    return true;
}

// Measures cells, not images: cells reaching 384 across and 128 down a 1024 page give 512 by 128.
// The placements stay valid because only the right and bottom edges move.
void CAtlasPage::Trim() {
    int32_t right = 0, bottom = 0;
    for (const SImage& image : m_images) {
        right = std::max(right, image.placement.position.x + image.placement.size.width);
        bottom = std::max(bottom, image.placement.position.y + image.placement.size.height);
    }
    m_size = common::CSize(std::min(m_size.width, common::RoundUpToPowerOfTwo(right)),
                           std::min(m_size.height, common::RoundUpToPowerOfTwo(bottom)));
    m_free.clear();
}

bool CAtlasPage::GetUV(ISurface* surface, float& uScale, float& uOffset, float& vScale, float& vOffset) const {
    for (const SImage& image : m_images) {
        if (image.surface.Get() != surface) continue;
        const auto w = static_cast<float>(m_size.width), h = static_cast<float>(m_size.height);
        // An image 64 wide at x 128 on a page 256 wide gets scale 0.25 and offset 0.5, so its u
        // runs from 0.5 to 0.75.
        uScale = static_cast<float>(surface->GetWidth()) / w;
        uOffset = static_cast<float>(image.placement.position.x) / w;
        vScale = static_cast<float>(surface->GetHeight()) / h;
        vOffset = static_cast<float>(image.placement.position.y) / h;
        return true;
    }
    return false;
}

common::CInterfacePtr<ISurface> CAtlasPage::Compose(ISurfaceFactory* factory, IGraph* graph) const {
    if (!factory || !graph) return {};
    ISurface* made = nullptr;
    if (m_hasColour && m_hasAlpha)
        made = factory->CreateSurface(m_size.width, m_size.height, 32);
    else if (m_hasColour)
        made = factory->CreateColourSurface(m_size.width, m_size.height, 32);
    else if (m_hasAlpha)
        made = factory->CreateAlphaSurface(m_size.width, m_size.height);
    common::CInterfacePtr<ISurface> page(made);
    if (page.IsNull()) return {};
    // The copies below cover only the images' own sizes; the rest of their cells and the unused
    // cells keep this fill.
    graph->FillRectAlpha(page.Get(), 0, 0, m_size.width, m_size.height, 0, 0, 0, 0);
    for (const SImage& image : m_images) {
        ISurface* src = image.surface.Get();
        const int32_t x = image.placement.position.x, y = image.placement.position.y;
        if (m_hasColour && m_hasAlpha)
            graph->CopyRect(page.Get(), x, y, src, 0, 0, src->GetWidth(), src->GetHeight());
        else if (m_hasColour)
            graph->CopyColour(page.Get(), x, y, src, 0, 0, src->GetWidth(), src->GetHeight());
        else
            graph->CopyAlpha(page.Get(), x, y, src, 0, 0, src->GetWidth(), src->GetHeight());
    }
    return page;
}

bool CAtlasPacker::Add(ISurface* surface) {
    for (auto& page : m_pages)
        if (page->Add(surface)) return true;
    // Kept only after it has taken the surface, so a refusal leaves no empty page behind.
    auto page = std::make_unique<CAtlasPage>(m_pageSize);
    if (!page->Add(surface)) return false;
    m_pages.push_back(std::move(page));
    return true;
}

void CAtlasPacker::Finish() {
    m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(),
                                 [](const std::unique_ptr<CAtlasPage>& p) { return p->GetImageCount() < 2; }),
                  m_pages.end());
    for (auto& page : m_pages) page->Trim();
}

}  // namespace plovengine
