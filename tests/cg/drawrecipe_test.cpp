// cgpack's picture recipes: what each command paints, and the recipes it refuses.
#include <string>

#include <gtest/gtest.h>

#include "tools/cgpack/draw.h"

namespace {

using cgpack::DrawRecipe;
using cgpack::Image;

std::string Px(Image& image, int x, int y) {
    const uint8_t* p = image.Pixel(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

TEST(DrawRecipe, CommandsPaintInOrder) {
    Image image;
    std::string error;
    ASSERT_TRUE(
        DrawRecipe("# a comment line\n"
                   "size 40 30\n"
                   "gradient 0 0 40 30 0 0 0 255 90 180 30 255   # down the whole canvas\n"
                   "rect 30 0 10 1 255 255 255 128\n"
                   "ellipse 10 20 5 5 255 0 0 255\n"
                   "round 20 20 10 10 5 0 0 255 255\n",
                   image, error))
        << error;
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 30);
    EXPECT_EQ(Px(image, 0, 0), "0,0,0,255");         // the gradient's first row
    EXPECT_EQ(Px(image, 0, 29), "90,180,30,255");    // and its last
    EXPECT_EQ(Px(image, 0, 10), "31,62,10,255");     // a third of the way: rounded, not truncated
    EXPECT_EQ(Px(image, 35, 0), "128,128,128,255");  // half white over black
    EXPECT_EQ(Px(image, 10, 20), "255,0,0,255");     // the ellipse's centre
    EXPECT_EQ(Px(image, 10, 26), "81,161,27,255");   // below the ellipse: the gradient
    EXPECT_EQ(Px(image, 25, 25), "0,0,255,255");
    EXPECT_NE(Px(image, 20, 20), "0,0,255,255");  // the rounded corner leaves the gradient showing
}

TEST(DrawRecipe, EdgesAreSmoothedAndTheCanvasStartsClear) {
    Image image;
    std::string error;
    ASSERT_TRUE(DrawRecipe("size 20 20\nellipse 10 10 6 6 255 255 255 255\n", image, error)) << error;
    EXPECT_EQ(Px(image, 0, 0), "0,0,0,0");
    EXPECT_EQ(image.Pixel(10, 10)[3], 255);
    const int edge = image.Pixel(14, 14)[3];  // a pixel on the diagonal edge is partly covered
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    ASSERT_TRUE(DrawRecipe("size 20 2\ngradient 0 0 20 2 0 0 0 255 190 0 0 255 h\n", image, error)) << error;
    EXPECT_EQ(Px(image, 0, 1), "0,0,0,255");  // a gradient across
    EXPECT_EQ(Px(image, 19, 1), "190,0,0,255");
    ASSERT_TRUE(DrawRecipe("size 20 20\nframe 0 0 20 20 4 2 0 255 0 255\n", image, error)) << error;
    EXPECT_EQ(Px(image, 10, 1), "0,255,0,255");  // the frame's top edge
    EXPECT_EQ(Px(image, 10, 10), "0,0,0,0");     // its inside stays clear
}

TEST(DrawRecipe, RefusesBadRecipesNamingTheLine) {
    const struct {
        const char* recipe;
        const char* error;
    } cases[] = {
        {"", "line 0: an empty recipe (no size line)"},
        {"rect 0 0 1 1 0 0 0 0\n", "line 1: the recipe starts with size W H"},
        {"size 0 10\n", "line 1: size takes a width and a height from 1 to 4096"},
        {"size 4097 1\n", "line 1: size takes a width and a height from 1 to 4096"},
        {"size 2 2\nsize 2 2\n", "line 2: size given twice"},
        {"size 2 2\n\nrect 0 0 1 1 0 0 0 256\n", "line 3: rect takes a colour R G B A"},
        {"size 2 2\nround 0 0 1 1 -1 0 0 0 0\n", "line 2: round takes a radius from 0"},
        {"size 2 2\nellipse 0 0 0 1 0 0 0 0\n", "line 2: ellipse takes CX CY RX RY (radii from 1) and a colour"},
        {"size 2 2\ngradient 0 0 2 2 0 0 0 0 0 0 0 0 x\n", "line 2: a gradient runs down, or across with h"},
        {"size 2 2\nframe 0 0 2 2 0 0 0 0 0 0\n", "line 2: frame takes X Y W H RADIUS THICKNESS and a colour"},
        {"size 2 2\nrect 0 0 1 1 0 0 0 0 9\n", "line 2: unexpected 9"},
        {"size 2 2\nrect 0 0 99999 1 0 0 0 0\n", "line 2: rect takes X Y W H"},
        {"size 2 2\ntriangle 0 0 1\n", "line 2: unknown command triangle"},
    };
    for (const auto& c : cases) {
        Image image;
        std::string error;
        EXPECT_FALSE(DrawRecipe(c.recipe, image, error)) << c.recipe;
        EXPECT_EQ(error, c.error) << c.recipe;
    }
}

}  // namespace
