#include "tools/cgpack/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

namespace cgpack {
namespace {

constexpr int32_t kMaxSide = 4096;
constexpr int kSamples = 4;  // 4 x 4 samples a pixel smooth the edges of round shapes

struct SColour {
    int32_t c[4] = {0, 0, 0, 0};
};

// Source-over blending of a colour with the given coverage (0..1) onto a straight-alpha pixel.
void Blend(uint8_t* px, const double src[4], double coverage) {
    const double sa = src[3] / 255.0 * coverage;
    if (sa <= 0.0) return;
    const double da = px[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    for (int i = 0; i < 3; ++i) {
        const double v = (src[i] * sa + px[i] * da * (1.0 - sa)) / oa;
        px[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    px[3] = static_cast<uint8_t>(std::clamp(std::lround(oa * 255.0), 0L, 255L));
}

// Whether a sample point lies inside a rounded rectangle (radius 0: a plain one).
bool InRound(double x, double y, double l, double t, double w, double h, double r) {
    if (x < l || y < t || x >= l + w || y >= t + h) return false;
    const double cx = std::clamp(x, l + r, l + w - r), cy = std::clamp(y, t + r, t + h - r);
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

class CCanvas {
public:
    explicit CCanvas(Image& image) : m_image(image) {}

    // Covers every pixel of the box by the share of its samples `inside` accepts.
    template <class Inside>
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SColour& colour, Inside inside) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_image.width);
        y1 = std::min(y1, m_image.height);
        const double src[4] = {double(colour.c[0]), double(colour.c[1]), double(colour.c[2]), double(colour.c[3])};
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
                if (hits) Blend(m_image.Pixel(x, y), src, double(hits) / (kSamples * kSamples));
            }
        }
    }

    void Gradient(int32_t x, int32_t y, int32_t w, int32_t h, const SColour& a, const SColour& b, bool across) {
        for (int32_t yy = std::max(y, 0); yy < std::min(y + h, m_image.height); ++yy) {
            for (int32_t xx = std::max(x, 0); xx < std::min(x + w, m_image.width); ++xx) {
                const int32_t span = across ? w : h;
                const double t = span > 1 ? double(across ? xx - x : yy - y) / (span - 1) : 0.0;
                double src[4];
                for (int i = 0; i < 4; ++i) src[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
                Blend(m_image.Pixel(xx, yy), src, 1.0);
            }
        }
    }

private:
    Image& m_image;
};

bool ReadColour(std::istringstream& in, SColour& colour) {
    for (int32_t& v : colour.c)
        if (!(in >> v) || v < 0 || v > 255) return false;
    return true;
}

bool ReadInts(std::istringstream& in, std::initializer_list<int32_t*> values) {
    for (int32_t* v : values)
        if (!(in >> *v) || *v < -kMaxSide * 4 || *v > kMaxSide * 4) return false;
    return true;
}

}  // namespace

bool DrawRecipe(const std::string& recipe, Image& out, std::string& error, int32_t maxSide) {
    std::istringstream lines(recipe);
    std::string line;
    int number = 0;
    bool sized = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string command;
        if (!(in >> command)) continue;
        if (command == "size") {
            int32_t w = 0, h = 0;
            if (sized) return fail("size given twice");
            if (!(in >> w >> h) || w < 1 || h < 1 || w > std::min(maxSide, kMaxSide) || h > std::min(maxSide, kMaxSide))
                return fail("size takes a width and a height from 1 to " + std::to_string(std::min(maxSide, kMaxSide)));
            out = Image(w, h, true, true);
            std::fill(out.rgba.begin(), out.rgba.end(), uint8_t{0});
            sized = true;
            continue;
        }
        if (!sized) return fail("the recipe starts with size W H");
        CCanvas canvas(out);
        int32_t x = 0, y = 0, w = 0, h = 0, r = 0, t = 0;
        SColour a, b;
        if (command == "gradient") {
            if (!ReadInts(in, {&x, &y, &w, &h}) || !ReadColour(in, a) || !ReadColour(in, b))
                return fail("gradient takes X Y W H and two colours");
            std::string dir;
            const bool across = (in >> dir) && dir == "h";
            if (!dir.empty() && dir != "h") return fail("a gradient runs down, or across with h");
            canvas.Gradient(x, y, w, h, a, b, across);
        } else if (command == "rect" || command == "round") {
            if (!ReadInts(in, {&x, &y, &w, &h})) return fail(command + " takes X Y W H");
            if (command == "round" && (!ReadInts(in, {&r}) || r < 0)) return fail("round takes a radius from 0");
            if (!ReadColour(in, a)) return fail(command + " takes a colour R G B A");
            const double rr = std::min({double(r), w / 2.0, h / 2.0});
            canvas.Fill(x, y, x + w, y + h, a, [&](double px, double py) { return InRound(px, py, x, y, w, h, rr); });
        } else if (command == "frame") {
            if (!ReadInts(in, {&x, &y, &w, &h, &r, &t}) || r < 0 || t < 1 || !ReadColour(in, a))
                return fail("frame takes X Y W H RADIUS THICKNESS and a colour");
            const double rr = std::min({double(r), w / 2.0, h / 2.0});
            const double ri = std::max(0.0, rr - t);
            canvas.Fill(x, y, x + w, y + h, a, [&](double px, double py) {
                return InRound(px, py, x, y, w, h, rr) && !InRound(px, py, x + t, y + t, w - 2 * t, h - 2 * t, ri);
            });
        } else if (command == "ellipse") {
            if (!ReadInts(in, {&x, &y, &w, &h}) || w < 1 || h < 1 || !ReadColour(in, a))
                return fail("ellipse takes CX CY RX RY (radii from 1) and a colour");
            const double cx = x, cy = y, rx = w, ry = h;
            canvas.Fill(x - w, y - h, x + w + 1, y + h + 1, a, [&](double px, double py) {
                const double dx = (px - cx) / rx, dy = (py - cy) / ry;
                return dx * dx + dy * dy <= 1.0;
            });
        } else {
            return fail("unknown command " + command);
        }
        std::string extra;
        if (in >> extra) return fail("unexpected " + extra);
    }
    if (!sized) return fail("an empty recipe (no size line)");
    return true;
}

}  // namespace cgpack
