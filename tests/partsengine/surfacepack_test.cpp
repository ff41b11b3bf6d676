// The surface pack list: where surfaces land in a page, how large the page surface is, the border
// that repeats each surface's edge pixels, and what makes a pack fail.
#include "partsengine/construction/surfacepack.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"

namespace {

using namespace partsengine;
using Surface = common::CInterfacePtr<ISurface>;

class SurfacePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        m_factory = surfacefactory::GetSurfaceFactory();
        m_graph = graph::GetGraph();
    }
    void TearDown() override {
        m_graph.Reset();
        m_factory.Reset();
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
    }

    // Every pixel tells its place: R = x + 1, G = y + 1, B = seed.
    static Surface Make(int32_t w, int32_t h, bool alpha = true, uint8_t seed = 9) {
        Surface s(surfacefactory::NewSurface(w, h, true, alpha));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = s->GetPixelAddress(x, y);
                p[0] = static_cast<uint8_t>(x + 1);
                p[1] = static_cast<uint8_t>(y + 1);
                p[2] = seed;
                p[3] = 200;
            }
        return s;
    }
    bool Pack(CSurfacePackList& list, const std::vector<Surface>& surfaces) {
        std::vector<ISurface*> raw;
        for (const auto& s : surfaces) raw.push_back(s.Get());
        return list.Pack(raw, m_factory.Get(), m_graph.Get());
    }
    static common::CPoint Position(const CSurfacePackList& list, const Surface& s) {
        common::CPoint p(-1, -1);
        EXPECT_NE(list.Find(s.Get(), p), nullptr);
        return p;
    }

    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
};

TEST_F(SurfacePackTest, PlacesAndPageSizes) {
    const Surface one = Make(10, 10);
    CSurfacePackList single(2048);
    ASSERT_TRUE(Pack(single, {one}));
    ASSERT_EQ(single.Pages().size(), 1u);
    const CSurfacePackPage& page = *single.Pages()[0];
    // The surface's node is 12 x 12 at the corner; the page surface only as large as used.
    common::CPoint at;
    ASSERT_TRUE(page.root->FindPosition(one.Get(), at));
    EXPECT_EQ(at, common::CPoint(1, 1));
    EXPECT_EQ(page.pageSurface->GetWidth(), 12);
    EXPECT_EQ(page.pageSurface->GetHeight(), 12);
    EXPECT_EQ(page.root->rect, common::CRect(0, 0, 12, 12));

    // The larger side first: the 20 x 5 surface at the top, the 10 x 10 one below it.
    const Surface flat = Make(20, 5), square = Make(10, 10);
    CSurfacePackList two(2048);
    ASSERT_TRUE(Pack(two, {square, flat}));
    ASSERT_EQ(two.Pages().size(), 1u);
    EXPECT_EQ(Position(two, flat), common::CPoint(1, 1));
    EXPECT_EQ(Position(two, square), common::CPoint(1, 8));
    EXPECT_EQ(two.Pages()[0]->pageSurface->GetWidth(), 22);
    EXPECT_EQ(two.Pages()[0]->pageSurface->GetHeight(), 19);
    const auto places = two.Places();
    EXPECT_EQ(places.at(square.Get()).position, common::CPoint(1, 8));
    EXPECT_EQ(places.at(flat.Get()).page, two.Pages()[0].get());
}

TEST_F(SurfacePackTest, BordersRepeatTheEdgePixels) {
    const Surface s = Make(3, 2, true, 42);
    CSurfacePackList list(64);
    ASSERT_TRUE(Pack(list, {s}));
    ISurface* page = list.Pages()[0]->pageSurface.Get();
    ASSERT_EQ(page->GetWidth(), 5);
    ASSERT_EQ(page->GetHeight(), 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const int32_t sx = std::clamp(x - 1, 0, 2), sy = std::clamp(y - 1, 0, 1);
            const uint8_t* p = page->GetPixelAddress(x, y);
            EXPECT_EQ(p[0], sx + 1) << x << "," << y;
            EXPECT_EQ(p[1], sy + 1) << x << "," << y;
            EXPECT_EQ(p[2], 42);
            EXPECT_EQ(p[3], 200);
        }
}

TEST_F(SurfacePackTest, LimitsKindsAndRepeats) {
    // 2046 x 2046 fills a 2048 page exactly; 2047 wide fails the whole pack.
    const Surface full = Make(2046, 2046);
    CSurfacePackList fits(2048);
    ASSERT_TRUE(Pack(fits, {full}));
    EXPECT_EQ(fits.Pages()[0]->pageSurface->GetWidth(), 2048);
    CSurfacePackList tooWide(2048);
    EXPECT_FALSE(Pack(tooWide, {Make(4, 4), Make(2047, 3)}));

    // Alpha and colour-only surfaces never share a page.
    const Surface withAlpha = Make(4, 4, true), colourOnly = Make(4, 4, false);
    CSurfacePackList kinds(2048);
    ASSERT_TRUE(Pack(kinds, {withAlpha, colourOnly}));
    ASSERT_EQ(kinds.Pages().size(), 2u);
    EXPECT_TRUE(kinds.Pages()[0]->pageSurface->HasAlpha());
    EXPECT_FALSE(kinds.Pages()[1]->pageSurface->HasAlpha());

    // Offered twice, placed twice; found where it was placed first.
    const Surface twice = Make(6, 6);
    CSurfacePackList repeat(2048);
    ASSERT_TRUE(Pack(repeat, {twice, twice}));
    int32_t holders = 0;
    std::vector<const CSurfacePackNode*> stack{repeat.Pages()[0]->root.get()};
    while (!stack.empty()) {
        const CSurfacePackNode* n = stack.back();
        stack.pop_back();
        if (n->surface.Get() == twice.Get()) ++holders;
        for (const auto& c : n->children)
            if (c) stack.push_back(c.get());
    }
    EXPECT_EQ(holders, 2);
    EXPECT_EQ(Position(repeat, twice), common::CPoint(1, 1));

    // A full page opens the next one: 3 surfaces of 1022 x 1022 in 1024 pages.
    CSurfacePackList pages(1024);
    ASSERT_TRUE(Pack(pages, {Make(1022, 1022), Make(1022, 1022), Make(1022, 1022)}));
    EXPECT_EQ(pages.Pages().size(), 3u);

    // Nothing to pack: no pages, success.
    CSurfacePackList none(2048);
    EXPECT_TRUE(Pack(none, {}));
    EXPECT_TRUE(none.Pages().empty());
}

}  // namespace
