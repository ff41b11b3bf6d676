/*
 * Checks the surface factory through its public calls: the memory layout of each surface kind,
 * refusal of impossible sizes and depths, replacement of the global factory, and reference
 * counting. Tests that need the global factory create it first, fetch a pointer to it and ask that
 * for surfaces. Each surface kept by a test goes straight into an owning pointer, which gives back
 * its one reference at scope end.
 */
#include "cg/graph/surface.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Gives up one reference instead of deleting, so a surface that has other holders survives its
// SurfacePtr.
struct Released {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};
using SurfacePtr = std::unique_ptr<ISurface, Released>;

// Declared first in a test so that it is destroyed last: the surfaces and the local factory
// pointer go before the global factory is released.
struct FactoryScope {
    FactoryScope() { surfacefactory::CreateSurfaceFactory(); }
    ~FactoryScope() { surfacefactory::ReleaseSurfaceFactory(); }
};

TEST(SurfaceFactory, LayoutOfEachKind) {
    FactoryScope scope;
    auto factory = surfacefactory::GetSurfaceFactory();
    ASSERT_TRUE(factory.IsValid());
    struct Case {
        int32_t w, h, stride;
    };
    // A row takes 4 bytes per pixel, rounded up to a multiple of 16: width 4 gives exactly 16,
    // width 5 needs 20 and gets 32, width 9 needs 36 and gets 48.
    const Case cases[] = {{1, 1, 16}, {4, 2, 16}, {5, 1, 32}, {7, 3, 32}, {9, 2, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        SurfacePtr kinds[] = {SurfacePtr(factory->CreateSurface(c.w, c.h, 32)),
                              SurfacePtr(factory->CreateColourSurface(c.w, c.h, 32)),
                              SurfacePtr(factory->CreateAlphaSurface(c.w, c.h))};
        // Indexed in step with kinds, so the order of the three creation calls matters.
        const bool colour[] = {true, true, false}, alpha[] = {true, false, true};
        for (int k = 0; k < 3; ++k) {
            ISurface* s = kinds[k].get();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->GetWidth(), c.w);
            EXPECT_EQ(s->GetHeight(), c.h);
            EXPECT_EQ(s->GetBitsPerPixel(), 32);
            EXPECT_EQ(s->GetStride(), c.stride);
            EXPECT_EQ(s->GetAlphaStride(), 0);
            EXPECT_EQ(s->HasColour(), colour[k]);
            EXPECT_EQ(s->HasAlpha(), alpha[k]);
            EXPECT_EQ(s->GetAlphaAddress(0, 0), nullptr);
            uint8_t* base = s->GetPixelAddress(0, 0);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 8, 0u);
            for (int32_t y = 0; y < c.h; ++y)
                for (int32_t x = 0; x < c.w; ++x) {
                    uint8_t* p = s->GetPixelAddress(x, y);
                    // Must stop the test on a mismatch, since the next line reads through p.
                    ASSERT_EQ(p, base + x * 4 + y * c.stride);
                    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
                }
            // The whole last row, padding included, is writable.
            std::memset(s->GetPixelAddress(0, c.h - 1), 0xAB, static_cast<size_t>(c.stride));
        }
    }
}

TEST(SurfaceFactory, RefusesBadRequests) {
    FactoryScope scope;
    auto factory = surfacefactory::GetSurfaceFactory();
    EXPECT_EQ(factory->CreateSurface(100, 50, 24), nullptr);
    EXPECT_EQ(factory->CreateColourSurface(100, 50, 16), nullptr);
    EXPECT_EQ(factory->CreateSurface(0, 10, 32), nullptr);
    EXPECT_EQ(factory->CreateSurface(10, 0, 32), nullptr);
    EXPECT_EQ(factory->CreateSurface(-5, 10, 32), nullptr);
    EXPECT_EQ(factory->CreateAlphaSurface(3, -1), nullptr);
    // Sizes whose byte count overflows or is beyond one allocation are refused, not wrapped.
    EXPECT_EQ(factory->CreateSurface(INT32_MAX, 1, 32), nullptr);
    // Here the row fits, at 4 MiB, but 2^20 such rows come to 2^42 bytes.
    EXPECT_EQ(factory->CreateSurface(1 << 20, 1 << 20, 32), nullptr);
    EXPECT_EQ(surfacefactory::NewSurface(INT32_MAX, INT32_MAX, true, true), nullptr);
    EXPECT_EQ(surfacefactory::StrideForWidth(INT32_MAX), -1);
}

TEST(SurfaceFactory, GlobalFactoryLifetime) {
    surfacefactory::ReleaseSurfaceFactory();
    EXPECT_TRUE(surfacefactory::GetSurfaceFactory().IsNull());
    EXPECT_TRUE(surfacefactory::CreateSurfaceFactory());
    auto first = surfacefactory::GetSurfaceFactory();
    ASSERT_TRUE(first.IsValid());
    // Replacing the global leaves a held factory usable.
    EXPECT_TRUE(surfacefactory::CreateSurfaceFactory());
    auto second = surfacefactory::GetSurfaceFactory();
    // The addresses can be compared because first is still held, so its memory cannot have been
    // reused for the second factory.
    EXPECT_NE(first.Get(), second.Get());
    SurfacePtr s(first->CreateSurface(2, 2, 32));
    EXPECT_NE(s, nullptr);
    surfacefactory::ReleaseSurfaceFactory();
    EXPECT_TRUE(surfacefactory::GetSurfaceFactory().IsNull());
    SurfacePtr t(second->CreateAlphaSurface(2, 2));
    EXPECT_NE(t, nullptr);
}

TEST(SurfaceFactory, SurfaceOutlivesExtraReferences) {
    SurfacePtr s(surfacefactory::NewSurface(3, 3, true, false));
    ASSERT_NE(s, nullptr);
    // A new surface starts with a count of 1, owned by s; the Release below must balance this
    // AddRef and leave that one.
    EXPECT_EQ(s->AddRef(), 2);
    EXPECT_EQ(s->Release(), 1);
    s->GetPixelAddress(2, 2)[3] = 7;  // still alive
    EXPECT_EQ(s->GetPixelAddress(2, 2)[3], 7);
}

}  // namespace
