/*
 * Computes the vertices of the flat transition kinds and draws the two pictures with them. Init
 * sizes two vertex buffers, m_first and m_second, and has to succeed before drawing. Each Draw
 * rewrites both through Fill for the current progress, then draws them one after the other, the
 * later one on top; a failed step stops the rest. Which picture a buffer shows is chosen in Draw,
 * so Fill and Draw of a kind must agree on the roles. Where the texture coordinates follow the
 * view position a picture stands still and is merely uncovered; elsewhere it is squeezed, turned,
 * zoomed or shifted.
 */
#include "graphengine/viewtrans/flatkinds.h"

#include <algorithm>
#include <cmath>

namespace viewtrans {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;

float F(int64_t v) { return static_cast<float>(v); }

}  // namespace

// ---- cross-fade --------------------------------------------------------------------------------

bool CDXTransitionCrossFade::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return Init2D(engine, width, height, 4, 4);
}

// The alpha of A is worked out the same way here and in Draw; a change to one has to be made in
// the other.
bool CDXTransitionCrossFade::Fill(float t) {
    return WriteFullView(m_second) && WriteFullView(m_first, ClampAlpha(255.0f * t));
}

bool CDXTransitionCrossFade::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    return Fill(t) && DrawBuffer(engine, m_second, outgoing, false, false, true) &&
           DrawBuffer(engine, m_first, incoming, false, true, true, White(ClampAlpha(255.0f * t)));
}

// ---- blinds ------------------------------------------------------------------------------------

int32_t CDXTransitionBlind::Edge(int32_t extent, float t) {
    const int64_t v = TruncInt((static_cast<double>(extent) + 224.0) * static_cast<double>(t));
    // Rounded up (toward plus infinity) to a multiple of 16.
    const int64_t up = v >= 0 ? (v + 15) / 16 * 16 : -((-v) / 16 * 16);
    return static_cast<int32_t>(std::clamp<int64_t>(up - 224, INT32_MIN, INT32_MAX));
}

bool CDXTransitionBlind::ColumnSlat(CVertexWriter2D& w, int32_t c, int32_t k) const {
    const int64_t left = int64_t{c} + 16 * k;
    // Edges are multiples of 16 and a slat is at most 15 wide, so one that starts before 0 also
    // ends before 0 and can be dropped whole. On the far side a slat is clipped to the view
    // instead.
    if (left < 0 || left >= m_width) return false;
    // Widths shrink with k: for c = 288, slat 0 spans 288 to 303 and slat 14 spans 512 to 513.
    const int64_t right = std::min<int64_t>(left + 15 - k, m_width);
    w.ViewRect(F(left), 0.0f, F(right), F(m_height), F(m_width), F(m_height));
    return true;
}

bool CDXTransitionBlind::RowSlat(CVertexWriter2D& w, int32_t c, int32_t k) const {
    const int64_t top = int64_t{c} + 16 * k;
    if (top < 0 || top >= m_height) return false;
    const int64_t bottom = std::min<int64_t>(top + 15 - k, m_height);
    w.ViewRect(0.0f, F(top), F(m_width), F(bottom), F(m_width), F(m_height));
    return true;
}

void CDXTransitionBlind::SolidColumns(CVertexWriter2D& w, int32_t c) const {
    // While the edge is still negative only slats show; past the view the solid part is clipped to
    // its size.
    if (c > 0) w.ViewRect(0.0f, 0.0f, F(std::min(m_width, c)), F(m_height), F(m_width), F(m_height));
}

void CDXTransitionBlind::SolidRows(CVertexWriter2D& w, int32_t c) const {
    if (c > 0) w.ViewRect(0.0f, 0.0f, F(m_width), F(std::min(m_height, c)), F(m_width), F(m_height));
}

void CDXTransitionBlind::Columns(CVertexWriter2D& w, int32_t c) const {
    for (int32_t k = 0; k < 15; ++k) ColumnSlat(w, c, k);
    SolidColumns(w, c);
}

void CDXTransitionBlind::Rows(CVertexWriter2D& w, int32_t c) const {
    for (int32_t k = 0; k < 15; ++k) RowSlat(w, c, k);
    SolidRows(w, c);
}

bool CDXTransitionBlind::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    return Fill(t) && DrawBuffer(engine, m_second, outgoing, false, false, true) &&
           DrawBuffer(engine, m_first, incoming, false, false, false);
}

bool CDXTransitionBlindLR::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // 15 slats and one solid part, six vertices each, make 96.
    return Init2D(engine, width, height, 96, 4);
}

bool CDXTransitionBlindLR::Fill(float t) {
    const int32_t c = Edge(m_width, t);
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& w) { Columns(w, c); });
}

bool CDXTransitionBlindTB::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return Init2D(engine, width, height, 96, 4);
}

bool CDXTransitionBlindTB::Fill(float t) {
    const int32_t c = Edge(m_height, t);
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& w) { Rows(w, c); });
}

bool CDXTransitionBlindTBLR::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // Columns and rows together need twice the 96 vertices of a single comb.
    return Init2D(engine, width, height, 192, 4);
}

bool CDXTransitionBlindTBLR::Fill(float t) {
    // The two edges move at their own pace, each reaching its extent at t = 1. In a 320 by 960
    // view at t = 0.9 they are 272 and 848: only column slats 0 to 2 lie in the view, so row slats
    // 3 to 6 are left out although they would fit.
    const int32_t cx = Edge(m_width, t), cy = Edge(m_height, t);
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& w) {
               // A row slat only goes with a column slat of the same step.
               for (int32_t k = 0; k < 15; ++k)
                   if (ColumnSlat(w, cx, k)) RowSlat(w, cy, k);
               SolidColumns(w, cx);
               SolidRows(w, cy);
           });
}

// ---- soft wipes --------------------------------------------------------------------------------

CDXTransitionSoftWipe::SBand CDXTransitionSoftWipe::Band(int32_t extent, float t) {
    // Splits the extent by the front s, which runs 254 pixels past the end so that the band can
    // leave the view. For extent 800 at t = 0.5, s is 527, c 273 and b 254, with alpha falling
    // from 255 to 0. At t = 0.9, s is 948, c 694 and b 106, and the cut-off band ends at alpha 255
    // - 106 = 149.
    SBand r{};
    r.s = TruncInt((static_cast<double>(extent) + 254.0) * static_cast<double>(t));
    r.c = static_cast<int32_t>(std::max<int64_t>(0, int64_t{r.s} - 254));
    // Until the front has moved a full band width, the near side has not reached full alpha: at s
    // = 100 the band is 100 wide and starts at 100.
    r.a0 = r.s < 254 ? r.s : 255;
    if (extent < r.s) {
        r.b = extent - r.c;
        r.a1 = 255 - r.b;
    } else {
        r.b = r.s < 254 ? r.s : 254;
        r.a1 = 0;
    }
    return r;
}

bool CDXTransitionSoftWipe::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // Three pairs of vertices: the view's edge, the near side and the far side of the band.
    return Init2D(engine, width, height, 6, 4);
}

bool CDXTransitionSoftWipe::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    // The fade lies in the vertex alphas, so the draw colour stays opaque white, unlike the
    // cross-fade with its single alpha for the whole picture.
    return Fill(t) && DrawBuffer(engine, m_second, outgoing, false, false, true) &&
           DrawBuffer(engine, m_first, incoming, false, true, true, 0xFFFFFFFFu, true);
}

bool CDXTransitionCrossFadeLR::Fill(float t) {
    const SBand band = Band(m_width, t);
    const float w = F(m_width), h = F(m_height);
    // Columns of two vertices (bottom, top), from the side A comes in from.
    const int64_t near = m_forward ? band.c : int64_t{m_width} - band.c;
    // Width 800 at t = 0.5 gives near 273 and far 527 going forward, and near 527 and far 273
    // going backward. Beyond far nothing is written, so B stays visible there.
    const int64_t far = m_forward ? int64_t{band.c} + band.b : int64_t{m_width} - band.c - band.b;
    const int64_t edge = m_forward ? 0 : m_width;
    auto column = [&](CVertexWriter2D& out, int64_t x, int64_t alpha) {
        out.Put(F(x), h, White(alpha), F(x) / w, 1.0f);
        out.Put(F(x), 0.0f, White(alpha), F(x) / w, 0.0f);
    };
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& out) {
               // Both branches write the columns from left to right, so the strip keeps its
               // winding in either direction. While c is 0, edge and near share one x, and the
               // jump in alpha between them has no width.
               if (m_forward) {
                   column(out, edge, 255);
                   column(out, near, band.a0);
                   column(out, far, band.a1);
               } else {
                   column(out, far, band.a1);
                   column(out, near, band.a0);
                   column(out, edge, 255);
               }
           });
}

bool CDXTransitionCrossFadeTB::Fill(float t) {
    const SBand band = Band(m_height, t);
    const float w = F(m_width), h = F(m_height);
    const int64_t near = m_forward ? band.c : int64_t{m_height} - band.c;
    const int64_t far = m_forward ? int64_t{band.c} + band.b : int64_t{m_height} - band.c - band.b;
    const int64_t edge = m_forward ? 0 : m_height;
    auto row = [&](CVertexWriter2D& out, int64_t y, int64_t alpha) {
        // The texture row follows the view row, so A stays in place while the band passes over it.
        out.Put(0.0f, F(y), White(alpha), 0.0f, F(y) / h);
        out.Put(w, F(y), White(alpha), 1.0f, F(y) / h);
    };
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& out) {
               // As with the columns, the rows go from top to bottom in both directions.
               if (m_forward) {
                   row(out, edge, 255);
                   row(out, near, band.a0);
                   row(out, far, band.a1);
               } else {
                   row(out, far, band.a1);
                   row(out, near, band.a0);
                   row(out, edge, 255);
               }
           });
}

// ---- push --------------------------------------------------------------------------------------

bool CDXTransitionStretchLR::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return Init2D(engine, width, height, 4, 4);
}

bool CDXTransitionStretchLR::Fill(float t) {
    // The buffers stand for sides of the view, m_first left and m_second right, not for pictures.
    // With width 800 and t = 0.25 the split is 200, with A on the left; from the right it is 600,
    // with B on the left and A in the last 200 pixels. Draw swaps the textures to match.
    const double share = m_fromRight ? 1.0 - static_cast<double>(t) : static_cast<double>(t);
    const float split = F(TruncInt(static_cast<double>(m_width) * share));
    return WriteQuad(m_second, split, 0.0f, F(m_width), F(m_height)) &&
           WriteQuad(m_first, 0.0f, 0.0f, split, F(m_height));
}

bool CDXTransitionStretchLR::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    return Fill(t) && DrawBuffer(engine, m_second, m_fromRight ? incoming : outgoing, true, false, true) &&
           DrawBuffer(engine, m_first, m_fromRight ? outgoing : incoming, true, false, true);
}

// ---- spin --------------------------------------------------------------------------------------

bool CDXTransitionRotateZ::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return Init2D(engine, width, height, 4, 4);
}

// Here m_first is the still background and m_second the spinning picture, so Draw takes them in
// the opposite order to most kinds. Corners are rotated and scaled about the centre, then moved
// back. For 800 by 600 at t = 0.25, not reversed, the top left corner (-400, -300) lands at (475,
// 200), or at (325, 400) with `turn`.
bool CDXTransitionRotateZ::Fill(float t) {
    const int32_t hx = m_width / 2, hy = m_height / 2;
    const double angle = 2.0 * kPi * static_cast<double>(t) * (m_turn ? -1.0 : 1.0);
    // Reversed, the spinning picture is B, which starts at full size and shrinks to a point.
    const double scale = m_reverse ? 1.0 - static_cast<double>(t) : static_cast<double>(t);
    const double c = std::cos(angle), s = std::sin(angle);
    const uint32_t white = White(255);
    return WriteFullView(m_first) && Write2D(m_second, [&](CVertexWriter2D& w) {
               const int32_t corners[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
               const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
               for (int i = 0; i < 4; ++i) {
                   const double x = corners[i][0], y = corners[i][1];
                   w.Put(static_cast<float>((x * c - y * s) * scale + hx),
                         static_cast<float>((x * s + y * c) * scale + hy), white, uv[i][0], uv[i][1]);
               }
           });
}

bool CDXTransitionRotateZ::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    return Fill(t) && DrawBuffer(engine, m_first, m_reverse ? incoming : outgoing, false, false, true) &&
           DrawBuffer(engine, m_second, m_reverse ? outgoing : incoming, true, false, true);
}

// ---- star --------------------------------------------------------------------------------------

namespace {

struct SPoint {
    double x, y;
};

double Cross(SPoint a, SPoint b) { return a.x * b.y - a.y * b.x; }

// Where segment a0-a1 crosses segment b0-b1; `otherwise` when they are parallel or do not cross
// within both.
SPoint Crossing(SPoint a0, SPoint a1, SPoint b0, SPoint b1, SPoint otherwise) {
    // Solves a0 + r * ta = b0 + s * tb; both factors must lie in 0 to 1 for the point to be on
    // both segments.
    const SPoint r{a1.x - a0.x, a1.y - a0.y}, s{b1.x - b0.x, b1.y - b0.y};
    const double d = Cross(r, s);
    // Also taken when a segment has no length, as when the star has radius 0 and its points
    // coincide; it prevents a division by zero.
    if (d == 0.0) return otherwise;
    const SPoint q{b0.x - a0.x, b0.y - a0.y};
    const double ta = Cross(q, s) / d, tb = Cross(q, r) / d;
    if (!(ta >= 0.0 && ta <= 1.0 && tb >= 0.0 && tb <= 1.0)) return otherwise;
    return {a0.x + r.x * ta, a0.y + r.y * ta};
}

}  // namespace

double CDXTransitionZoomStar::Radius(int32_t width, int32_t height, bool sixPoints, double h) {
    const double d = (sixPoints ? 60.0 : 72.0) * kDegrees;
    const double hx = width / 2, hy = height / 2;
    return std::max(hy / std::cos(d), hx * std::tan(d)) * h * h;
}

bool CDXTransitionZoomStar::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // Six points take two triangles, five points four.
    return Init2D(engine, width, height, m_sixPoints ? 6 : 12, 4);
}

bool CDXTransitionZoomStar::Fill(float t) {
    const double h = m_grow ? static_cast<double>(t) : 1.0 - static_cast<double>(t);
    const double step = m_sixPoints ? 60.0 : 72.0;
    const double hx = m_width / 2, hy = m_height / 2;
    const double r = Radius(m_width, m_height, m_sixPoints, h);
    // The angle 270 points up, as y grows downward, and h = 0 and h = 1 give the same orientation.
    const double start = 360.0 * h + 270.0;
    SPoint p[7];
    const int points = m_sixPoints ? 6 : 5;
    for (int i = 0; i < points; ++i) {
        const double a = (start + step * i) * kDegrees;
        p[i] = {hx + r * std::cos(a), hy + r * std::sin(a)};
    }
    const float w = F(m_width), hh = F(m_height);
    return WriteFullView(m_second) && Write2D(m_first, [&](CVertexWriter2D& out) {
               auto put = [&](SPoint q) {
                   const auto x = static_cast<float>(q.x), y = static_cast<float>(q.y);
                   // Dividing the position by the size makes the star a window: the picture behind
                   // it neither turns nor grows.
                   out.Put(x, y, 0xFFFFFFFFu, x / w, y / hh);
               };
               if (m_sixPoints) {
                   // Two large triangles, one of every other tip, form the six-point star.
                   for (int i : {0, 2, 4, 1, 3, 5}) put(p[i]);
                   return;
               }
               // Two inner corners, where edges of the five-point star cross, are enough to split
               // it into four triangles. These overlap, which does not show because overlapping
               // parts carry the same picture at the same place.
               p[5] = Crossing(p[1], p[3], p[2], p[4], p[2]);
               p[6] = Crossing(p[0], p[3], p[2], p[4], p[0]);
               for (int i : {0, 2, 5, 3, 0, 5, 6, 1, 3, 4, 1, 6}) put(p[i]);
           });
}

bool CDXTransitionZoomStar::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    // The star is on top in both modes: growing it shows A over B, shrinking it shows B over A.
    return Fill(t) && DrawBuffer(engine, m_second, m_grow ? outgoing : incoming, false, false, true) &&
           DrawBuffer(engine, m_first, m_grow ? incoming : outgoing, false, false, false);
}

// ---- zoom-out fade -----------------------------------------------------------------------------

bool CDXTransitionZoomInCrossFade::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return Init2D(engine, width, height, 4, 4);
}

bool CDXTransitionZoomInCrossFade::Fill(float t) {
    const float w = F(m_width), h = F(m_height), t2 = t * t;
    // The inner max keeps the growth on each side below half the width. For width 800, t = 0.5
    // gives 100, so B spans -100 to 900; t = 1 gives 399.5, a width of 1599.
    const float gx = (w - std::max(w - w * t2, 1.0f)) / 2.0f;
    const float gy = (h - std::max(h - h * t2, 1.0f)) / 2.0f;
    return WriteFullView(m_first) && WriteQuad(m_second, -gx, -gy, w + gx, h + gy, 255 - ClampAlpha(255.0f * t));
}

bool CDXTransitionZoomInCrossFade::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing,
                                        float t) {
    return Fill(t) && DrawBuffer(engine, m_first, incoming, false, false, true) &&
           DrawBuffer(engine, m_second, outgoing, true, true, true, White(255 - ClampAlpha(255.0f * t)));
}

// ---- wavy fade ---------------------------------------------------------------------------------

bool CDXTransitionCrossFadeUneuneY::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // 18 vertices a row: a view taller than this many rows would overflow the buffer's size.
    if (height > (INT32_MAX / 18)) return false;
    // Each row needs three copies of six vertices, and each picture has a buffer of its own.
    return Init2D(engine, width, height, 18 * height, 18 * height);
}

int32_t CDXTransitionCrossFadeUneuneY::SourceRow(int32_t g, float t) const {
    const int64_t roll = m_rolling ? TruncInt(static_cast<double>(m_height) * static_cast<double>(t)) : 0;
    // The modulo wraps the scroll: with height 600 and t = 0.25, row 500 reads source row 50. At t
    // = 1 the roll is a whole height, so each row is back on its own source. The height must not
    // be 0, which holds in Fill because its loop then has no rows.
    const int64_t row = (int64_t{g} + roll) % m_height;
    return static_cast<int32_t>(row < 0 ? row + m_height : row);
}

int32_t CDXTransitionCrossFadeUneuneY::Shift(int32_t g, bool incoming, float t) const {
    const auto td = static_cast<double>(t);
    // Rises from 0 to 1 at half time and falls back, so the rows are straight at both ends of the
    // transition.
    const double envelope = td < 0.5 ? 2.0 * td : 2.0 * (1.0 - td);
    const double phase = 8.0 * kPi * td;
    // One wave down the view for A, two for B, in whole degrees. The 64-bit product cannot
    // overflow for large rows.
    const int64_t degrees = (incoming ? 360 : 720) * int64_t{g} / m_height;
    const double theta = static_cast<double>(degrees) * kDegrees + phase + (incoming ? kPi / 2.0 : 0.0);
    // The peak shift: width 800 with amplitude 0.5 gives 400 pixels, reached only around half
    // time.
    const double pixels = static_cast<double>(m_width) * static_cast<double>(m_amplitude);
    return TruncInt(std::sin(theta) * pixels * envelope);
}

bool CDXTransitionCrossFadeUneuneY::Fill(float t) {
    const int32_t a = ClampAlpha(255.0f * t);
    const float h = F(m_height);
    auto layer = [&](SVertexBufferHolder& holder, bool incoming) {
        const uint32_t colour = White(incoming ? a : 255 - a);
        return Write2D(holder, [&](CVertexWriter2D& out) {
            for (int32_t g = 0; g < m_height; ++g) {
                const int64_t source = SourceRow(g, t);
                // v1 comes from this row's source, not the next row's, so the last source row ends
                // at 1 instead of jumping back to 0 when the scroll wraps.
                const float v0 = F(source) / h, v1 = F(source + 1) / h;
                const int64_t shift = Shift(g, incoming, t);
                const float y0 = F(g), y1 = F(int64_t{g} + 1);
                // Three copies side by side fill the row as long as the shift stays within one
                // width. A shift of 400 at width 800 puts them at -400, 400 and 1200, and the
                // first two cover the view.
                for (int64_t x = shift - m_width; x <= shift + m_width; x += m_width)
                    out.Rect(F(x), y0, F(x + m_width), y1, 0.0f, v0, 1.0f, v1, colour);
            }
        });
    };
    return layer(m_second, false) && layer(m_first, true);
}

bool CDXTransitionCrossFadeUneuneY::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing,
                                         float t) {
    const int32_t a = ClampAlpha(255.0f * t);
    // Both layers are translucent, so the cleared black shows through in between: with both alphas
    // near half, about a quarter of it remains.
    return Fill(t) && DrawBuffer(engine, m_second, outgoing, false, true, false, White(255 - a)) &&
           DrawBuffer(engine, m_first, incoming, false, true, false, White(a));
}

}  // namespace viewtrans
