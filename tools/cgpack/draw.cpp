/*
 * Reads a recipe line by line and paints each command onto an image as soon as its values are
 * checked, so later shapes lie over earlier ones. A table gives each command's values and ranges;
 * the reader checks the words against it and fills an array, and the drawing code picks values
 * from that array by position. Shapes are tests that say whether a point is inside, which the
 * canvas samples to get a coverage and blends. The size line must come before the first shape,
 * because it creates the image.
 */
#include "tools/cgpack/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "tools/cgpack/toolio.h"

namespace cgpack {
namespace {

constexpr int32_t kMaxSide = 4096;
constexpr int kSamples = 4;  // 4 x 4 samples a pixel smooth the edges of round shapes

struct SColour {
    int32_t c[4] = {0, 0, 0, 0};
};

// Source-over blending of a colour with the given coverage (0..1) onto a straight-alpha pixel.
void Blend(uint8_t* px, const double src[4], double coverage) {
    // White with alpha 128 at coverage 0.5 gives sa of about 0.251. On a clear pixel oa is the
    // same, so the colour stays 255 and the alpha becomes 64. Returning when sa is 0 also keeps
    // the division by oa below from dividing by zero.
    const double sa = src[3] / 255.0 * coverage;
    if (sa <= 0.0) return;
    const double da = px[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    for (int i = 0; i < 3; ++i) {
        // The pixels hold colour not multiplied by alpha, so the weighted sum is divided by the
        // resulting alpha; without that, soft edges on a clear canvas would turn dark.
        const double v = (src[i] * sa + px[i] * da * (1.0 - sa)) / oa;
        px[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    px[3] = static_cast<uint8_t>(std::clamp(std::lround(oa * 255.0), 0L, 255L));
}

// Whether a sample point lies inside a rounded rectangle (radius 0: a plain one).
bool InRound(double x, double y, double l, double t, double w, double h, double r) {
    // The right and bottom edges are outside, so boxes that touch share no sample. A width or
    // height of 0 or less has no inside at all, and returning here keeps std::clamp below from
    // getting reversed bounds.
    if (x < l || y < t || x >= l + w || y >= t + h) return false;
    // The nearest point of the box shrunk by r on each side; only in the corners does it lie
    // diagonally away. For a 10 x 10 box at 0,0 with r 4, the point 1,1 is measured from 4,4: 9 +
    // 9 = 18 is over 16, so it is outside. Callers must keep r to at most half of each side.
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
        // Clipping first keeps Pixel within the image. A box wholly off the canvas or of negative
        // size leaves the loops empty.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_image.width);
        y1 = std::min(y1, m_image.height);
        const double src[4] = {double(colour.c[0]), double(colour.c[1]), double(colour.c[2]), double(colour.c[3])};
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                int hits = 0;
                // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way. A pixel with
                // 8 of its 16 samples inside is blended at coverage 0.5, while a plain rectangle
                // on whole pixels gets 16 or none and keeps hard edges.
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
                // Dividing by span - 1 makes the last row or column exactly colour b: over 5 rows,
                // row 2 gets t 0.5. The position counts from the box's own edge, not the clipped
                // one, so a box partly off the canvas keeps its colours in place. A span of 1
                // shows only colour a.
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

// What each command takes, value by value: its name in messages and its range.
struct SField {
    const char* name;
    int32_t min, max;
};

// This also keeps the coordinate sums small: the largest, an ellipse's x + w + 1, is 32769, far
// from overflowing an int32_t.
constexpr int32_t kFar = kMaxSide * 4;  // positions and sizes may reach this far off the canvas

// A negative W or H passes the range check and paints nothing.
const SField kX{"X", -kFar, kFar}, kY{"Y", -kFar, kFar}, kW{"W", -kFar, kFar}, kH{"H", -kFar, kFar};
const SField kRadius{"RADIUS", 0, kFar};
const SField kR{"R", 0, 255}, kG{"G", 0, 255}, kB{"B", 0, 255}, kA{"A", 0, 255};

struct SCommand {
    const char* name;
    std::vector<SField> fields;
    const char* more;  // what follows the values, for the usage text ("" for nothing)
};

const std::vector<SCommand>& Commands() {
    // The order of the fields is the order in which DrawRecipe reads its array v. That array holds
    // 12 values, as many as gradient needs, so a longer command needs a larger one. A new command
    // also needs its own branch there, since the last else treats whatever remains as an ellipse.
    static const std::vector<SCommand> commands = {
        {"gradient",
         {kX,
          kY,
          kW,
          kH,
          {"R1", 0, 255},
          {"G1", 0, 255},
          {"B1", 0, 255},
          {"A1", 0, 255},
          {"R2", 0, 255},
          {"G2", 0, 255},
          {"B2", 0, 255},
          {"A2", 0, 255}},
         ", then h to run across"},
        {"rect", {kX, kY, kW, kH, kR, kG, kB, kA}, ""},
        {"round", {kX, kY, kW, kH, kRadius, kR, kG, kB, kA}, ""},
        {"ellipse", {{"CX", -kFar, kFar}, {"CY", -kFar, kFar}, {"RX", 1, kFar}, {"RY", 1, kFar}, kR, kG, kB, kA}, ""},
        {"frame", {kX, kY, kW, kH, kRadius, {"THICKNESS", 1, kFar}, kR, kG, kB, kA}, ""},
    };
    return commands;
}

std::string Join(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
    return text;
}

// "rect takes 8 values: X Y W H R G B A" and what follows them.
std::string Usage(const std::string& command, const std::vector<SField>& fields, const char* more) {
    std::string text = command + " takes " + std::to_string(fields.size()) + " values:";
    for (const SField& field : fields) text += std::string(" ") + field.name;
    return text + more;
}

// The values of a command line (words[1..]) into `values` by `fields`; false with the reason.
bool ReadValues(const std::vector<std::string>& words, const std::vector<SField>& fields, const char* more,
                int32_t* values, std::string& why) {
    const std::string& command = words[0];
    // Checking the count first keeps words[i + 1] in range below. The caller must give `values`
    // room for every field; after a failure some of them may already be set.
    if (words.size() != fields.size() + 1) {
        why = Usage(command, fields, more) + " (found " + std::to_string(words.size() - 1) +
              (words.size() > 1 ? ": " + Join(words, 1) : "") + ")";
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& word = words[i + 1];
        const SField& field = fields[i];
        const std::string range = std::to_string(field.min) + ".." + std::to_string(field.max);
        if (!ParseInt(word.c_str(), values[i])) {
            why = command + "'s " + field.name + " is " + word + ", not a whole number (" + range + ")";
            return false;
        }
        if (values[i] < field.min || values[i] > field.max) {
            why = command + "'s " + field.name + " is " + word + ", outside " + range;
            return false;
        }
    }
    return true;
}

}  // namespace

bool DrawRecipe(const std::string& recipe, Image& out, std::string& error, int32_t maxSide) {
    std::istringstream lines(recipe);
    std::string line;
    int number = 0;
    bool sized = false;
    // A maxSide above kMaxSide has no effect.
    const int32_t side = std::min(maxSide, kMaxSide);
    // Returns false so that callers can write `return fail(...)`. It reads the line number at the
    // time of the call; after the loop that is the last line read, or 0 for an empty text.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // The comment is cut before the words are split, so a line holding nothing else counts as
        // blank. Such lines still raise the number, which keeps messages in step with the file.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;
        const std::string& command = words[0];
        std::string why;
        if (command == "size") {
            if (sized) return fail("size given twice");
            int32_t wh[2] = {0, 0};
            if (!ReadValues(words, {{"W", 1, side}, {"H", 1, side}}, "", wh, why)) return fail(why);
            // The caller's image is replaced only here. An error on a later line leaves it partly
            // drawn.
            out = Image(wh[0], wh[1], true, true);
            std::fill(out.rgba.begin(), out.rgba.end(), uint8_t{0});
            sized = true;
            continue;
        }
        const auto& commands = Commands();
        const auto it =
            std::find_if(commands.begin(), commands.end(), [&](const SCommand& c) { return command == c.name; });
        // Tested before the missing size, so a misspelt first command is reported as unknown.
        if (it == commands.end())
            return fail("unknown command " + command + " (the commands: size, gradient, rect, round, ellipse, frame)");
        if (!sized) return fail("the recipe starts with size W H");
        bool across = false;
        // Only one word too many is looked at here; other wrong counts go on to ReadValues, whose
        // message lists the values. The h is removed because ReadValues expects exactly the 12
        // numbers.
        if (command == "gradient" && words.size() == it->fields.size() + 2) {
            if (words.back() != "h")
                return fail("a gradient runs down, or across with h as its last word (after the second colour), not " +
                            words.back());
            across = true;
            words.pop_back();
        }
        int32_t v[12] = {};
        if (!ReadValues(words, it->fields, it->more, v, why)) return fail(why);
        CCanvas canvas(out);
        // For an ellipse these are the centre and the two radii, not a box.
        const int32_t x = v[0], y = v[1], w = v[2], h = v[3];
        SColour a, b;
        if (command == "gradient") {
            std::copy(v + 4, v + 8, a.c);
            std::copy(v + 8, v + 12, b.c);
            canvas.Gradient(x, y, w, h, a, b, across);
        } else if (command == "rect" || command == "round") {
            const int32_t r = command == "round" ? v[4] : 0;
            std::copy(v + (command == "round" ? 5 : 4), v + (command == "round" ? 9 : 8), a.c);
            // Limited to half the shorter side, as InRound requires: a 100 x 40 box with radius 50
            // is drawn with 20, giving round ends.
            const double rr = std::min({double(r), w / 2.0, h / 2.0});
            canvas.Fill(x, y, x + w, y + h, a, [&](double px, double py) { return InRound(px, py, x, y, w, h, rr); });
        } else if (command == "frame") {
            const int32_t r = v[4], t = v[5];
            std::copy(v + 6, v + 10, a.c);
            const double rr = std::min({double(r), w / 2.0, h / 2.0});
            // Radius 8 and thickness 2 give an inner radius of 6 around the same corner centres,
            // so the band stays equally wide in the bends. When the thickness uses up half a side,
            // the inner box has no inside and the frame is filled solid.
            const double ri = std::max(0.0, rr - t);
            canvas.Fill(x, y, x + w, y + h, a, [&](double px, double py) {
                return InRound(px, py, x, y, w, h, rr) && !InRound(px, py, x + t, y + t, w - 2 * t, h - 2 * t, ri);
            });
        } else {  // ellipse
            std::copy(v + 4, v + 8, a.c);
            const double cx = x, cy = y, rx = w, ry = h;
            // The centre lies on a pixel corner: CX 160 with RX 50 spans 110 to 210. The box is
            // only a bound and the test decides. The table's minimum of 1 for both radii rules out
            // a division by zero.
            canvas.Fill(x - w, y - h, x + w + 1, y + h + 1, a, [&](double px, double py) {
                const double dx = (px - cx) / rx, dy = (py - cy) / ry;
                return dx * dx + dy * dy <= 1.0;
            });
        }
    }
    if (!sized) return fail("an empty recipe (no size line)");
    return true;
}

}  // namespace cgpack
