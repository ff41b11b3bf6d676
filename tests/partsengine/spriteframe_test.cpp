// Golden headless frames: parts drawn with hand-built chains of draw states (placement, rotation,
// flip, clip, alpha, add and multiply colours, a trimmed CG) through the bridge, the sprite engine
// and the software device, checked by a few pixels and by the frame's hash.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;
using Rgb = std::array<int, 3>;

class PartsFrameTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        cgpack::Image full(40, 30, true, true);  // transparent margins around a 20 x 10 yellow picture
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 12; x < 32; ++x) {
                uint8_t* p = full.Pixel(x, y);
                p[0] = p[1] = 250;
                p[3] = 255;
            }
        AddTrimmedCG("yellow", full, {12, 10, 8, 10});
        StartCGManager();
    }

    // A bridge over a w x h surface: the left half (r, g, b), the right half blue.
    std::unique_ptr<CSpriteSurface> Two(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
        auto bridge = std::make_unique<CSpriteSurface>();
        EXPECT_TRUE(bridge->CreateSurface(w, h, 0, 0, 255, 255));
        bridge->Graph()->FillRect(bridge->GetEngineSurface().Get(), 0, 0, w / 2, h, r, g, b);
        return bridge;
    }

    // One frame of the bridges, each with its state.
    std::vector<uint8_t> Frame(const std::vector<std::pair<CSpriteSurface*, CDrawState>>& parts) {
        quabbit::ClearFrameList();
        for (const auto& [bridge, state] : parts) {
            bridge->ApplyDrawState(state);
            bridge->QueueDraw();
        }
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    }

    Rgb At(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = Pixel(frame, x, y);
        return {p[0], p[1], p[2]};
    }
};

// The state of a child at (x, y) of a parent at (px, py), each with its own properties.
CDrawState Chain(float px, float py, const SPartsDrawProperties& parent, float x, float y,
                 const SPartsDrawProperties& child) {
    CDrawState state;
    state.ApplyComponentProperties(px, py, 1.0f, parent);
    state.ApplyComponentProperties(x, y, 1.0f, child);
    return state;
}

struct GoldenFrame {
    const char* name;
    uint64_t hash;
};

std::string Hex(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

TEST_F(PartsFrameTest, ChainedStates) {
    const Rgb black = {0, 0, 0}, red = {255, 0, 0}, blue = {0, 0, 255};
    std::vector<std::pair<std::string, uint64_t>> hashes;
    const auto record = [&](const char* name, const std::vector<uint8_t>& frame) {
        hashes.emplace_back(name, graphtest::Fnv1a(frame));
    };

    // Placed by the parent and the child: (4 + 6, 2 + 6).
    auto two = Two(16, 8, 255, 0, 0);
    SPartsDrawProperties plain;
    auto frame = Frame({{two.get(), Chain(4, 2, plain, 6, 6, plain)}});
    EXPECT_EQ(At(frame, 10, 8), red);
    EXPECT_EQ(At(frame, 25, 15), blue);
    EXPECT_EQ(At(frame, 9, 8), black);
    EXPECT_EQ(At(frame, 26, 8), black);
    record("placed", frame);

    // A quarter turn about the centre anchor: the right half goes below.
    SPartsDrawProperties turn;
    turn.angleZ = 90.0f;
    turn.originMode = 5;
    frame = Frame({{two.get(), Chain(0, 0, plain, 32, 24, turn)}});
    EXPECT_EQ(At(frame, 32, 20), red);
    EXPECT_EQ(At(frame, 32, 28), blue);
    EXPECT_EQ(At(frame, 24, 24), black);
    record("turned", frame);

    // Flipped left-right by the parent at (8, 8): mirrored about its position, the red half lies
    // left of it and the blue half off the view.
    SPartsDrawProperties flip;
    flip.flipLeftRight = true;
    frame = Frame({{two.get(), Chain(8, 8, flip, 0, 0, plain)}});
    EXPECT_EQ(At(frame, 1, 9), red);
    EXPECT_EQ(At(frame, 7, 9), red);
    EXPECT_EQ(At(frame, 9, 9), black);
    record("flipped", frame);
    SPartsDrawProperties flipOwn = flip;
    flipOwn.originMode = 5;
    frame = Frame({{two.get(), Chain(0, 0, plain, 32, 24, flipOwn)}});
    EXPECT_EQ(At(frame, 26, 24), blue);
    EXPECT_EQ(At(frame, 38, 24), red);
    record("flipped about its centre", frame);

    // Two flips along the chain cancel.
    frame = Frame({{two.get(), Chain(32, 24, flip, 0, 0, flipOwn)}});
    EXPECT_EQ(At(frame, 26, 24), red);
    EXPECT_EQ(At(frame, 38, 24), blue);
    record("flipped twice", frame);

    // Alpha 128 under 128: 64 of 255 over black; the parent's add colour lifts red.
    auto green = std::make_unique<CSpriteSurface>();
    ASSERT_TRUE(green->CreateSurface(16, 16, 0, 200, 0, 255));
    SPartsDrawProperties half;
    half.alpha = 128;
    SPartsDrawProperties lifted = half;
    lifted.add[0] = 100;
    frame = Frame({{green.get(), Chain(0, 0, lifted, 20, 10, half)}});
    const Rgb faint = At(frame, 25, 15);
    EXPECT_NEAR(faint[0], 100 * 64 / 255, 1);
    EXPECT_NEAR(faint[1], 200 * 64 / 255, 1);
    EXPECT_EQ(faint[2], 0);
    record("alpha and add", frame);

    // The parent halves green, the child subtracts 50.
    SPartsDrawProperties dim;
    dim.multiply[1] = 128;
    SPartsDrawProperties less;
    less.add[0] = less.add[1] = less.add[2] = -50;
    frame = Frame({{green.get(), Chain(0, 0, dim, 20, 10, less)}});
    EXPECT_NEAR(At(frame, 25, 15)[1], 200 * 128 / 255 - 50, 1);
    record("multiply and subtract", frame);

    // Clipped to (24, 16, 10, 10), then to nothing.
    auto white = std::make_unique<CSpriteSurface>();
    ASSERT_TRUE(white->CreateSurface(64, 48, 255, 255, 255, 255));
    CDrawState clipped;
    clipped.IntersectClip(24, 16, 10, 10);
    frame = Frame({{white.get(), clipped}});
    EXPECT_EQ(At(frame, 24, 16)[0], 255);
    EXPECT_EQ(At(frame, 33, 25)[0], 255);
    EXPECT_EQ(At(frame, 34, 25)[0], 0);
    EXPECT_EQ(At(frame, 23, 16)[0], 0);
    record("clipped", frame);
    clipped.IntersectClip(40, 0, 50, 50);
    EXPECT_LE(clipped.clip.size.width, 0);
    frame = Frame({{white.get(), clipped}});
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(At(frame, x, y), black) << x << "," << y;
    record("clipped to nothing", frame);

    // A trimmed CG through a CG sprite, its frame centred, drawn 12 right and 10 down of it.
    auto sprite = common::CInterfacePtr<CCGSprite>(new CCGSprite());
    ASSERT_TRUE(sprite->SetCG("yellow", 0));
    CDrawState centred;
    SPartsDrawProperties middle;
    middle.originMode = 5;
    centred.ApplyComponentProperties(32, 24, 1.0f, middle);
    sprite->ApplyDrawState(centred);
    quabbit::ClearFrameList();
    sprite->Update();
    ASSERT_TRUE(quabbit::UpdateFrame());
    frame = DrawFrame();
    EXPECT_EQ(At(frame, 32 - 20 + 12, 24 - 15 + 10)[0], 250);
    EXPECT_EQ(At(frame, 32 - 20 + 11, 24 - 15 + 10)[0], 0);
    EXPECT_EQ(At(frame, 32 - 20 + 31, 24 - 15 + 19)[1], 250);
    EXPECT_EQ(At(frame, 32 - 20 + 32, 24 - 15 + 19)[1], 0);
    record("trimmed CG", frame);

    const GoldenFrame golden[] = {
        {"placed", 0x188ef812969b2c83ull},
        {"turned", 0xf82590a607a8c283ull},
        {"flipped", 0x056c4540824c3503ull},
        {"flipped about its centre", 0x4a849c440a548083ull},
        {"flipped twice", 0xfa126bb753694c83ull},
        {"alpha and add", 0xa125f47ff7b3d583ull},
        {"multiply and subtract", 0x02f042f97439fb83ull},
        {"clipped", 0x2e299696aaf2a4f3ull},
        {"clipped to nothing", 0x4b404aa0a9cf4383ull},
        {"trimmed CG", 0xecc6846bc7c16993ull},
    };
    ASSERT_EQ(hashes.size(), std::size(golden));
    for (size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(hashes[i].first, golden[i].name);
        EXPECT_EQ(Hex(hashes[i].second), Hex(golden[i].hash)) << hashes[i].first;
    }
}

}  // namespace
