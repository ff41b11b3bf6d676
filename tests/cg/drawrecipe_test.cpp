// cgpack's picture recipes: what each command paints, and the recipes it refuses.
#include <string>

#include <gtest/gtest.h>

#include "tools/cgpack/draw.h"

namespace {

using cgpack::DrawRecipe;
using cgpack::Image;

// Joins the four bytes of one pixel into text such as "255,0,0,255", in the red, green, blue,
// alpha order the recipes use, so a failed comparison prints the whole colour at once. The
// position is not checked here, so it must lie inside the image that was drawn.
std::string Px(Image& image, int x, int y) {
    const uint8_t* p = image.Pixel(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// The gradient covers the whole canvas first, and each later shape is judged by the pixels it
// replaces and the gradient it leaves around it.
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
    // Row 26 is 26/29 of the way down: 90 * 26 / 29 = 80.7 becomes 81 and 30 * 26 / 29 = 26.9
    // becomes 27, which truncation would turn into 80 and 26.
    EXPECT_EQ(Px(image, 10, 26), "81,161,27,255");   // below the ellipse: the gradient
    EXPECT_EQ(Px(image, 25, 25), "0,0,255,255");
    EXPECT_NE(Px(image, 20, 20), "0,0,255,255");  // the rounded corner leaves the gradient showing
}

// One image is reused for three recipes, so each successful call must replace the size and the
// pixels left by the one before.
TEST(DrawRecipe, EdgesAreSmoothedAndTheCanvasStartsClear) {
    Image image;
    std::string error;
    ASSERT_TRUE(DrawRecipe("size 20 20\nellipse 10 10 6 6 255 255 255 255\n", image, error)) << error;
    EXPECT_EQ(Px(image, 0, 0), "0,0,0,0");
    EXPECT_EQ(image.Pixel(10, 10)[3], 255);
    // Pixel (14, 14) reaches from 5.7 to 7.1 away from the centre at (10, 10), so the radius of 6
    // passes through it.
    const int edge = image.Pixel(14, 14)[3];  // a pixel on the diagonal edge is partly covered
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    ASSERT_TRUE(DrawRecipe("size 20 2\ngradient 0 0 20 2 0 0 0 255 190 0 0 255 h\n", image, error)) << error;
    // Row 1 is the last row, so a gradient running down would show the second colour here; across,
    // 190 over 19 steps adds 10 a column.
    EXPECT_EQ(Px(image, 0, 1), "0,0,0,255");  // a gradient across
    EXPECT_EQ(Px(image, 19, 1), "190,0,0,255");
    ASSERT_TRUE(DrawRecipe("size 20 20\nframe 0 0 20 20 4 2 0 255 0 255\n", image, error)) << error;
    EXPECT_EQ(Px(image, 10, 1), "0,255,0,255");  // the frame's top edge
    EXPECT_EQ(Px(image, 10, 10), "0,0,0,0");     // its inside stays clear
}

TEST(DrawRecipe, RefusesBadRecipesNamingTheLine) {
    const struct {
        const char* recipe;
        // Compared in full, so a change to the wording, ranges or counts of a message has to be
        // made here as well.
        const char* error;
    } cases[] = {
        {"", "line 0: an empty recipe (no size line)"},
        {"rect 0 0 1 1 0 0 0 0\n", "line 1: the recipe starts with size W H"},
        {"size 0 10\n", "line 1: size's W is 0, outside 1..4096"},
        {"size 4097 1\n", "line 1: size's W is 4097, outside 1..4096"},
        {"size 10\n", "line 1: size takes 2 values: W H (found 1: 10)"},
        {"size 2 2\nsize 2 2\n", "line 2: size given twice"},
        {"size 2 2\n\nrect 0 0 1 1 0 0 0 256\n", "line 3: rect's A is 256, outside 0..255"},
        {"size 2 2\nrect 0 0 1 1 0 0 O 0\n", "line 2: rect's B is O, not a whole number (0..255)"},
        // A round line without its radius: the count says a value is missing, not a colour wrong.
        {"size 2 2\nround 0 0 1 1 0 0 0 0\n",
         "line 2: round takes 9 values: X Y W H RADIUS R G B A (found 8: 0 0 1 1 0 0 0 0)"},
        {"size 2 2\nround 0 0 1 1 -1 0 0 0 0\n", "line 2: round's RADIUS is -1, outside 0..16384"},
        {"size 2 2\nellipse 0 0 0 1 0 0 0 0\n", "line 2: ellipse's RX is 0, outside 1..16384"},
        {"size 2 2\nellipse 1 1 1 0 0 0 0\n",
         "line 2: ellipse takes 8 values: CX CY RX RY R G B A (found 7: 1 1 1 0 0 0 0)"},
        {"size 2 2\ngradient 0 0 2 2 0 0 0 0 0 0 0 0 x\n",
         "line 2: a gradient runs down, or across with h as its last word (after the second colour), not x"},
        {"size 2 2\ngradient 0 0 2 2 0 0 0 0 h\n",
         "line 2: gradient takes 12 values: X Y W H R1 G1 B1 A1 R2 G2 B2 A2, then h to run across (found 9: 0 0 2 2 0 "
         "0 0 0 h)"},
        {"size 2 2\nframe 0 0 2 2 0 0 0 0 0 0\n", "line 2: frame's THICKNESS is 0, outside 1..16384"},
        {"size 2 2\nrect 0 0 1 1 0 0 0 0 9\n",
         "line 2: rect takes 8 values: X Y W H R G B A (found 9: 0 0 1 1 0 0 0 0 9)"},
        {"size 2 2\nrect 0 0 99999 1 0 0 0 0\n", "line 2: rect's W is 99999, outside -16384..16384"},
        {"size 2 2\ntriangle 0 0 1\n",
         "line 2: unknown command triangle (the commands: size, gradient, rect, round, ellipse, frame)"},
    };
    for (const auto& c : cases) {
        // A new image and error for each recipe, so text from an earlier refusal cannot satisfy a
        // later row.
        Image image;
        std::string error;
        EXPECT_FALSE(DrawRecipe(c.recipe, image, error)) << c.recipe;
        EXPECT_EQ(error, c.error) << c.recipe;
    }
}

}  // namespace
