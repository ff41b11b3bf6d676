// Draw states composed along a parts chain: colour products, add colours, flips, clips, the
// projection a state shares, and the effects a state takes over.
#include "partsengine/sprites/drawstate.h"

#include <cstdint>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace partsengine;

// Hands out the same sprite on every call, so a test can compare pointers to show that a state
// took exactly this object.
class FixedClipSource : public IAlphaClipSource {
public:
    std::shared_ptr<quabbit::CSprite> GetAlphaClipSprite() override { return sprite; }
    std::shared_ptr<quabbit::CSprite> sprite = std::make_shared<quabbit::CSprite>();
};

TEST(DrawState, ColourProductsTruncate) {
    struct Case {
        int32_t a, b, product;
    };
    // The product is a * b / 255 with the fraction dropped: 255 x 77 gives 77, where a shift by 8
    // would give 76. Operands above 255 are not clamped first, so 300 x 300 = 90000 gives 352.
    const Case cases[] = {{128, 128, 64}, {255, 77, 77}, {128, 255, 128}, {0, 255, 0}, {1, 254, 0}, {300, 300, 352}};
    for (const Case& c : cases) EXPECT_EQ(MulColour(c.a, c.b), c.product) << c.a << " x " << c.b;
}

// A chain's colour products, made four at a time where the operands allow it, are the one-by-one
// products: across the range where floats hold every integer, its edges, and the saturation.
TEST(DrawState, ChainColourProductsAreTheOneByOneProducts) {
    // 46341 is the smallest integer whose square no longer fits in int32_t, and 1 << 24 is the end
    // of the range in which a float holds every integer. The neighbours on both sides and both
    // signs are here because a product made in floats could go wrong there first.
    const int32_t values[] = {0,
                              1,
                              -1,
                              77,
                              128,
                              254,
                              255,
                              256,
                              300,
                              -255,
                              46341,
                              65535,
                              32639,
                              32640,
                              -32640,
                              1 << 24,
                              (1 << 24) + 1,
                              -(1 << 24),
                              -(1 << 24) - 1,
                              1 << 30,
                              INT32_MAX,
                              INT32_MIN,
                              16777215,
                              -16777215};
    const size_t n = std::size(values);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            CDrawState child, parent;
            // The index mixes put different table entries side by side in one Inherit call, so
            // ordinary and extreme operands can meet in the same group of four. With i = 1 and j =
            // 2, own is {1, -1, 77, -255} and from is {-1, 1, 254, 65535}.
            const int32_t own[4] = {values[i], values[j], values[(i + j) % n], values[(i * 7 + j) % n]};
            const int32_t from[4] = {values[j], values[i], values[(i * 3 + j) % n], values[(j * 5 + i) % n]};
            for (int k = 0; k < 3; ++k) {
                child.multiply[k] = own[k];
                parent.multiply[k] = from[k];
            }
            // Alpha is the fourth product beside the three colour channels, and must follow the
            // same rule.
            child.alpha = own[3];
            parent.alpha = from[3];
            child.Inherit(parent);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(child.multiply[k], MulColour(from[k], own[k])) << from[k] << " x " << own[k];
            EXPECT_EQ(child.alpha, MulColour(from[3], own[3])) << from[3] << " x " << own[3];
        }
}

TEST(DrawState, ChainOfTwoParts) {
    CDrawState parent, child;
    parent.alpha = 128;
    child.alpha = 128;
    parent.add[0] = 200;
    child.add[0] = 100;
    parent.multiply[1] = 128;
    child.multiply[1] = 128;
    parent.textureFiltering = 0;
    child.textureAddressing = 0;
    // Both states set the addressing to different values, so the 1 expected below can only be the
    // parent's, unlike drawFilter, where a parent's 0 gives way.
    parent.textureAddressing = 1;
    parent.drawFilter = 0;
    child.drawFilter = 2;
    child.displayArea = common::CRect(1, 2, 3, 4);
    child.originMode = 5;
    child.Inherit(parent);
    EXPECT_EQ(child.alpha, 64);
    EXPECT_EQ(child.add[0], 300);  // unclamped here; the bridge clamps when it hands it on
    EXPECT_EQ(child.multiply[1], 64);
    EXPECT_EQ(child.textureFiltering, 0);
    EXPECT_EQ(child.textureAddressing, 1);
    EXPECT_EQ(child.drawFilter, 2);  // the parent's 0 keeps the child's
    // The display area and origin mode set on the child do not survive Inherit.
    EXPECT_EQ(child.displayArea, common::CRect(0, 0, 0, 0));
    EXPECT_EQ(child.originMode, 1);
}

TEST(DrawState, TwoFlipsCancel) {
    CreateDefaultProjection(1280, 720);
    SPartsDrawProperties flip;
    flip.flipLeftRight = true;
    CDrawState s;
    s.ApplyComponentProperties(0.0f, 0.0f, 1.0f, flip);
    EXPECT_TRUE(s.transform.flipLeftRight);
    EXPECT_FLOAT_EQ(s.transform.matrix.m[0][0], -1.0f);
    // Applied to the same state, the second flip composes with the first: the flag toggles back
    // and the matrix's x scale goes 1, -1, 1.
    s.ApplyComponentProperties(0.0f, 0.0f, 1.0f, flip);
    EXPECT_FALSE(s.transform.flipLeftRight);
    EXPECT_FLOAT_EQ(s.transform.matrix.m[0][0], 1.0f);
    EXPECT_FALSE(s.transform.rotated);
    ReleaseDefaultProjection();
}

TEST(DrawState, ClipIntersections) {
    struct Case {
        common::CRect first, second, result;
    };
    // Rectangles are x, y, width, height. In the first case the left edge is max(0, 150) = 150 and
    // the right edge min(100, 200) = 100, so the width is -50: a disjoint clip keeps its negative
    // size instead of becoming zero. In the last, INT32_MIN + INT32_MAX puts the right edge at -1,
    // giving width -1 from a left edge of 0.
    const Case cases[] = {
        {{0, 0, 100, 100}, {150, 0, 50, 50}, {150, 0, -50, 50}},
        {{0, 0, 100, 100}, {50, 20, 100, 30}, {50, 20, 50, 30}},
        {{10, 10, 5, 5}, {0, 0, 100, 100}, {10, 10, 5, 5}},
        {{INT32_MIN, 0, INT32_MAX, 10}, {0, 0, INT32_MAX, 10}, {0, 0, -1, 10}},
    };
    for (const Case& c : cases) {
        CDrawState s;
        // With no clip on yet, the first rectangle is taken as it is, with nothing to intersect.
        s.IntersectClip(c.first.position.x, c.first.position.y, c.first.size.width, c.first.size.height);
        EXPECT_TRUE(s.clipOn);
        EXPECT_EQ(s.clip, c.first);
        s.IntersectClip(c.second.position.x, c.second.position.y, c.second.size.width, c.second.size.height);
        EXPECT_EQ(s.clip, c.result) << c.result.position.x << "," << c.result.size.width;
    }
    CDrawState s;
    s.IntersectClip(1, 2, 3, 4);
    // This local pointer keeps the source alive, so the null lock() below shows that ResetClip
    // dropped the reference, not that the source expired.
    const auto source = std::make_shared<FixedClipSource>();
    s.alphaClipSource = source;
    s.alphaClipSprite = std::make_shared<quabbit::CSprite>();
    s.ResetClip();
    EXPECT_FALSE(s.clipOn);
    EXPECT_EQ(s.clip, common::CRect(0, 0, 0, 0));
    EXPECT_EQ(s.alphaClipSource.lock(), nullptr);
    EXPECT_EQ(s.alphaClipSprite, nullptr);
}

TEST(DrawState, EqualProjectionKeepsTheSharedObject) {
    CDrawState s;
    s.SetProjection(CProjection(640, 480, 30.0f));
    const auto first = s.projection;
    CDrawState copy = s;
    // Floats near 30 lie about 2e-6 apart, so the sum rounds back to 30.0f: this is a separate
    // projection object with equal values, and the state must keep the pointer it already shares
    // with copy.
    s.SetProjection(CProjection(640, 480, 30.0f + 1e-8f));
    EXPECT_EQ(s.projection, first);
    EXPECT_EQ(copy.projection, first);
    s.SetProjection(CProjection(640, 480, 45.0f));
    EXPECT_NE(s.projection, first);
    EXPECT_EQ(s.GetProjection().FieldOfView(), 45.0f);
}

TEST(DrawState, ComponentPropertiesTakeTheAlphaClipSprite) {
    CreateDefaultProjection(1280, 720);
    auto source = std::make_shared<FixedClipSource>();
    SPartsDrawProperties props;
    props.alphaClipSource = source;
    props.alpha = 128;
    props.multiply[2] = 0;
    props.add[1] = -30;
    CDrawState s;
    s.alpha = 200;
    s.ApplyComponentProperties(10.0f, 20.0f, 1.0f, props);
    EXPECT_EQ(s.alphaClipSprite, source->sprite);
    // 200 x 128 / 255 = 100.39, truncated to 100. The add colour below stays negative, not clamped
    // to 0.
    EXPECT_EQ(s.alpha, 100);
    EXPECT_EQ(s.multiply[2], 0);
    EXPECT_EQ(s.add[1], -30);
    // A component without a source of its own keeps its parent's.
    SPartsDrawProperties plain;
    s.ApplyComponentProperties(0.0f, 0.0f, 1.0f, plain);
    EXPECT_EQ(s.alphaClipSprite, source->sprite);
    ReleaseDefaultProjection();
}

TEST(DrawState, TakingTheTransformResetsOrCopiesEffects) {
    CDrawState other;
    other.transform.scaleX = 3.0f;
    other.alpha = 10;
    other.add[0] = 5;
    other.multiply[0] = 6;
    other.drawFilter = 7;
    CDrawState s;
    s.alpha = 20;
    s.add[0] = 50;
    s.multiply[0] = 60;
    s.drawFilter = 2;
    // The distinct numbers in other and s show where each result comes from: alpha and multiply
    // stay at s's own 20 and 60, while add and drawFilter become 0 and not other's 5 and 7.
    s.TakeTransformResetEffects(other, true, false, true, false);
    EXPECT_EQ(s.transform.scaleX, 3.0f);
    EXPECT_EQ(s.alpha, 20);
    EXPECT_EQ(s.add[0], 0);
    EXPECT_EQ(s.multiply[0], 60);
    EXPECT_EQ(s.drawFilter, 0);
    CDrawState t;
    // Add and drawFilter now come from other, as s holds 0 for both after the call above. Alpha
    // and multiply read 255, which is neither other's 10 and 6 nor s's 20 and 60.
    t.TakeTransformCopyEffects(other, s, false, true, false, true);
    EXPECT_EQ(t.alpha, 255);
    EXPECT_EQ(t.add[0], 5);
    EXPECT_EQ(t.multiply[0], 255);
    EXPECT_EQ(t.drawFilter, 7);
    EXPECT_EQ(t.transform.scaleX, 3.0f);
}

}  // namespace
