// Golden images: every shape in every writing mode on a 64 x 64 opaque-black surface, checked
// by hash against golden_shapes.txt (which the independent model checks too), drawn on a plain
// surface target and through a sprite-surface bridge.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"
#include "tests/partsengine/rastertestutil.h"
#include "tests/support/buildpaths.h"

namespace {

using namespace partsengine;

// Replays a text file of drawing cases and compares the pixels by hash. Each line becomes a
// Golden, Draw picks the raster call from its op and mode, and the canvas bytes are hashed and
// compared with the hash at the end of the line. The typed test runs the whole list once for each
// kind of canvas, against the same hashes. Colour and alpha are fixed here and not in the file, so
// changing one of these values invalidates the hashes of the modes that write it.
constexpr int32_t kR = 200, kG = 120, kB = 40, kA = 180;

// The meaning and number of args depend on op. The hash stays text, 16 lower-case hex digits, and
// is compared as such.
struct Golden {
    std::string name;
    int32_t mode = 0;
    std::string op;
    std::vector<int32_t> args;
    std::string hash;
};

// Parses name, mode, op, args and hash, separated by blanks. A file that cannot be opened gives an
// empty list, which the size check in the test catches.
std::vector<Golden> ReadGoldens() {
    std::vector<Golden> out;
    std::ifstream in(TAMSEL_RASTER_GOLDEN);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Golden g;
        words >> g.name >> g.mode >> g.op;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        // A line with nothing after the op is skipped, since back() and pop_back() need at least
        // one word.
        if (rest.empty()) continue;
        // The number of args varies, so the hash is found as the last word: "2 3 20 10 1 H" leaves
        // five args and the hash H.
        g.hash = rest.back();
        rest.pop_back();
        // stoi throws on a word that does not start with a number, which fails the test instead of
        // drawing a wrong shape.
        for (const auto& w : rest) g.args.push_back(std::stoi(w));
        out.push_back(g);
    }
    return out;
}

// 64-bit FNV-1a: the xor comes before the multiplication, and the product wraps modulo 2^64.
// Swapping the two steps would change the hashes.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Copies the args from an index on, for ops whose options come before a point list of any length.
// The index must not exceed the size of the list.
std::vector<int32_t> Tail(const std::vector<int32_t>& a, size_t from) {
    return {a.begin() + static_cast<ptrdiff_t>(from), a.end()};
}

// Returns what the raster call returns. Args are indexed unchecked, so a line in the file must
// carry as many as its op reads. In each switch, a mode that is neither colour nor alpha draws
// both.
bool Draw(CRasterTarget& t, const Golden& g) {
    const auto& v = g.args;
    const int32_t m = g.mode;
    const bool colour = m != kModeAlpha;
    // Channels the mode does not write are set to 0. Most calls below don't take them at all, but
    // the sector's pixel writer receives all four.
    const int32_t r = colour ? kR : 0, gr = colour ? kG : 0, b = colour ? kB : 0, a = m != kModeColour ? kA : 0;
    if (g.op == "line") {
        switch (m) {
        case kModeColour: return CStrokeRaster::DrawLineColour(t, v[0], v[1], v[2], v[3], r, gr, b, v[4], v[5], v[6]);
        case kModeAlpha: return CStrokeRaster::DrawLineAlpha(t, v[0], v[1], v[2], v[3], a, v[4], v[5], v[6]);
        default: return CStrokeRaster::DrawLineColourAlpha(t, v[0], v[1], v[2], v[3], r, gr, b, a, v[4], v[5], v[6]);
        }
    }
    if (g.op == "polyline") {
        // Four options lead and the rest are points: ten args leave six numbers for the points.
        const auto pts = Tail(v, 4);
        switch (m) {
        case kModeColour: return CStrokeRaster::DrawPolylineColour(t, pts, r, gr, b, v[0], v[1], v[2], v[3]);
        case kModeAlpha: return CStrokeRaster::DrawPolylineAlpha(t, pts, a, v[0], v[1], v[2], v[3]);
        default: return CStrokeRaster::DrawPolylineColourAlpha(t, pts, r, gr, b, a, v[0], v[1], v[2], v[3]);
        }
    }
    if (g.op == "polygon") {
        // A polygon takes three options, one fewer than a polyline, so its points start at index
        // 3.
        const auto pts = Tail(v, 3);
        switch (m) {
        case kModeColour: return CClosedStrokeRaster::DrawPolygonColour(t, pts, r, gr, b, v[0], v[1], v[2]);
        case kModeAlpha: return CClosedStrokeRaster::DrawPolygonAlpha(t, pts, a, v[0], v[1], v[2]);
        default: return CClosedStrokeRaster::DrawPolygonColourAlpha(t, pts, r, gr, b, a, v[0], v[1], v[2]);
        }
    }
    if (g.op == "rect") {
        switch (m) {
        case kModeColour:
            return CClosedStrokeRaster::DrawRectColour(t, v[0], v[1], v[2], v[3], r, gr, b, v[4], v[5], v[6]);
        case kModeAlpha: return CClosedStrokeRaster::DrawRectAlpha(t, v[0], v[1], v[2], v[3], a, v[4], v[5], v[6]);
        default:
            return CClosedStrokeRaster::DrawRectColourAlpha(t, v[0], v[1], v[2], v[3], r, gr, b, a, v[4], v[5], v[6]);
        }
    }
    if (g.op == "fillpolygon") {
        const auto pts = Tail(v, 2);
        switch (m) {
        case kModeColour: return t.FillPolygonColour(pts, r, gr, b, v[0], v[1]);
        case kModeAlpha: return t.FillPolygonAlpha(pts, a, v[0], v[1]);
        default: return t.FillPolygonColourAlpha(pts, r, gr, b, a, v[0], v[1]);
        }
    }
    // Both forms take six args in the same order, and only the call chosen tells whether the first
    // four are read as a centre form or as a rectangle.
    if (g.op == "ellipse" || g.op == "ellipserect") {
        const bool rect = g.op == "ellipserect";
        switch (m) {
        case kModeColour:
            return rect ? t.DrawEllipseInRect(v[0], v[1], v[2], v[3], r, gr, b, v[4], v[5])
                        : t.DrawEllipse(v[0], v[1], v[2], v[3], r, gr, b, v[4], v[5]);
        case kModeAlpha:
            return rect ? t.DrawEllipseInRectAlpha(v[0], v[1], v[2], v[3], a, v[4], v[5])
                        : t.DrawEllipseToAlpha(v[0], v[1], v[2], v[3], a, v[4], v[5]);
        default:
            return rect ? t.DrawEllipseInRectColourAlpha(v[0], v[1], v[2], v[3], r, gr, b, a, v[4], v[5])
                        : t.DrawEllipseColourAlpha(v[0], v[1], v[2], v[3], r, gr, b, a, v[4], v[5]);
        }
    }
    // The filled forms read five args, one fewer than the outlines.
    if (g.op == "fillellipse" || g.op == "fillellipserect") {
        const bool rect = g.op == "fillellipserect";
        switch (m) {
        case kModeColour:
            return rect ? t.FillEllipseInRect(v[0], v[1], v[2], v[3], r, gr, b, v[4])
                        : t.FillEllipse(v[0], v[1], v[2], v[3], r, gr, b, v[4]);
        case kModeAlpha:
            return rect ? t.FillEllipseInRectAlpha(v[0], v[1], v[2], v[3], a, v[4])
                        : t.FillEllipseToAlpha(v[0], v[1], v[2], v[3], a, v[4]);
        default:
            return rect ? t.FillEllipseInRectColourAlpha(v[0], v[1], v[2], v[3], r, gr, b, a, v[4])
                        : t.FillEllipseColourAlpha(v[0], v[1], v[2], v[3], r, gr, b, a, v[4]);
        }
    }
    if (g.op == "arc" || g.op == "arcrect") {
        const bool rect = g.op == "arcrect";
        // The flag is stored in the file as an integer, and any value but 0 turns it on.
        const bool round = v[7] != 0;
        switch (m) {
        case kModeColour:
            return rect ? CArcRaster::DrawArcInRectColour(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b, v[6], round,
                                                          v[8])
                        : CArcRaster::DrawArcColour(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b, v[6], round, v[8]);
        case kModeAlpha:
            return rect ? CArcRaster::DrawArcInRectAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], a, v[6], round, v[8])
                        : CArcRaster::DrawArcAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], a, v[6], round, v[8]);
        default:
            return rect ? CArcRaster::DrawArcInRectColourAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b, a, v[6],
                                                               round, v[8])
                        : CArcRaster::DrawArcColourAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b, a, v[6],
                                                         round, v[8]);
        }
    }
    if (g.op == "sector" || g.op == "sectorrect") {
        // The filled sector of every mode (the shape operations offer colour and colour-and-alpha).
        const bool rect = g.op == "sectorrect";
        // Fills the raster's fields directly, so the conversions below do the work that the two
        // call forms do for the other shapes.
        CSectorRaster s;
        s.owner = &t;
        // The half moves the centre to the middle of a pixel. A rectangle at x = 10 with width 20
        // gives 10 + 0.5 + 10 = 20.5 and a radius of 10, while a given centre of 10 gives 10.5.
        // Dividing by 2.0 keeps halves, so width 5 has radius 2.5.
        s.cx = rect ? v[0] + 0.5 + v[2] / 2.0 : v[0] + 0.5;
        s.cy = rect ? v[1] + 0.5 + v[3] / 2.0 : v[1] + 0.5;
        s.rx = rect ? v[2] / 2.0 : v[2];
        s.ry = rect ? v[3] / 2.0 : v[3];
        s.start = v[4];
        s.sweep = v[5];
        s.angle = v[6];
        // The writer is given the mode itself, so one Fill call serves all modes.
        CPixelWriter writer(t, m, r, gr, b, a);
        return s.Fill(writer);
    }
    if (g.op == "sectorline" || g.op == "sectorlinerect") {
        const bool rect = g.op == "sectorlinerect";
        switch (m) {
        case kModeColour:
            return rect ? CSectorOutlineRaster::DrawSectorInRectColour(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b,
                                                                       v[6], v[7])
                        : CSectorOutlineRaster::DrawSectorColour(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b, v[6],
                                                                 v[7]);
        case kModeAlpha:
            return rect ? CSectorOutlineRaster::DrawSectorInRectAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], a, v[6],
                                                                      v[7])
                        : CSectorOutlineRaster::DrawSectorAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], a, v[6], v[7]);
        default:
            return rect ? CSectorOutlineRaster::DrawSectorInRectColourAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], r,
                                                                            gr, b, a, v[6], v[7])
                        : CSectorOutlineRaster::DrawSectorColourAlpha(t, v[0], v[1], v[2], v[3], v[4], v[5], r, gr, b,
                                                                      a, v[6], v[7]);
        }
    }
    // Reached only for an unknown op, because every branch above returns in each case of its
    // switch. The false also fails the caller's check, which names the line of the file.
    ADD_FAILURE() << "unknown op " << g.op;
    return false;
}

// On a plain surface target and through a sprite-surface bridge, the shapes' real owner.
template <class Canvas>
class GoldenShapes : public ::testing::Test {};
using GoldenTargets = ::testing::Types<rastertest::CCanvas, rastertest::CBridgeCanvas>;
// Each canvas type must offer the constructor, Target and Bytes used below.
TYPED_TEST_SUITE(GoldenShapes, GoldenTargets);

TYPED_TEST(GoldenShapes, EveryShapeInEveryMode) {
    const auto goldens = ReadGoldens();
    // Without this floor, a missing or shortened file would let the loop run few or no cases and
    // still pass.
    ASSERT_GE(goldens.size(), 90u);
    for (const Golden& g : goldens) {
        // A new canvas for each case keeps earlier shapes out of the hash, so cases do not depend
        // on their order.
        TypeParam canvas(64, 64, true, 0, 255);
        EXPECT_TRUE(Draw(canvas.Target(), g)) << g.name << " " << g.mode;
        // Sixteen digits and the terminating null.
        char hash[17];
        // Zero padding matters because the hashes are compared as text: 0x1a must become
        // 000000000000001a.
        std::snprintf(hash, sizeof hash, "%016" PRIx64, Fnv1a(canvas.Bytes()));
        EXPECT_EQ(g.hash, hash) << g.name << " " << g.mode;
    }
}

}  // namespace
