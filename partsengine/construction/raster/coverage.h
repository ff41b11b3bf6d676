// The shape rasteriser's common currency: every shape turns into (x, y, coverage) triples,
// coverage 1..255, that go either straight to a pixel writer or into a span batch that keeps
// the largest coverage per pixel and is flushed once. Also the 8x8 sampling kernels, the
// coverage mask that limits one shape by another, the dirty box and the angle helpers.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/thread/fatalend.h"

namespace partsengine {

// Writing modes of the shape entry points.
enum RasterMode : int32_t {
    kModeColour = 1,       // r, g, b written, alpha untouched
    kModeAlpha = 2,        // only the alpha byte
    kModeColourAlpha = 3,  // both
    kModeBatch = 4,        // into the caller's span batch; no init, no flush
};

// A callable taking (x, y, coverage 1..255). Does not own what it calls: valid for the
// length of the call it is handed to. Span(x, y, n, c) hands on n pixels of one row with the
// same coverage (a shape's covered interior) in one call, to the callable's own Span when it
// has one, else pixel by pixel: either way each pixel gets exactly the per-pixel call's effect.
class CoverageCallback {
public:
    template <typename F>
    requires(!std::same_as<std::remove_cvref_t<F>, CoverageCallback>)
        CoverageCallback(F& f)  // NOLINT: implicit on purpose, a lambda is the usual argument
        : m_obj(&f),
          m_call([](void* o, int32_t x, int32_t y, int32_t c) { (*static_cast<F*>(o))(x, y, c); }),
          m_span([](void* o, int32_t x, int32_t y, int32_t n, int32_t c) {
              F& f = *static_cast<F*>(o);
              if constexpr (requires { f.Span(x, y, n, c); }) {
                  f.Span(x, y, n, c);
              } else {
                  for (int32_t i = 0; i < n; ++i) f(x + i, y, c);
              }
          }) {}

    void operator()(int32_t x, int32_t y, int32_t c) const { m_call(m_obj, x, y, c); }
    void Span(int32_t x, int32_t y, int32_t n, int32_t c) const { m_span(m_obj, x, y, n, c); }

private:
    void* m_obj;
    void (*m_call)(void*, int32_t, int32_t, int32_t);
    void (*m_span)(void*, int32_t, int32_t, int32_t, int32_t);
};

// Truncation toward zero that saturates at the int32 range (NaN gives 0): shape positions
// far off the surface must stay defined, they are rejected by the sinks.
// Inline, like the other per-pixel helpers here: shapes call it for every position.
inline int32_t TruncToInt(double v) {
    if (v != v) return 0;  // NaN
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int32_t>(v);
}

// A shape of millions of points draws for minutes while the machine's loop waits for the call:
// its loops look for a handed-over end at each bar or row.
inline void TakeAHandedOverEnd() {
    if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
}

// Inclusive box of touched pixels.
struct CDirtyBox {
    int32_t left = INT_MAX;
    int32_t top = INT_MAX;
    int32_t right = INT_MIN;
    int32_t bottom = INT_MIN;

    // Inline: shapes call it for every pixel they write.
    void AddPoint(int32_t x, int32_t y) {
        left = x < left ? x : left;
        top = y < top ? y : top;
        right = x > right ? x : right;
        bottom = y > bottom ? y : bottom;
    }
    bool IsEmpty() const { return right < left || bottom < top; }
    void Reset() { *this = CDirtyBox{}; }
    // The box clipped to 0..w-1, 0..h-1; the all-zero rectangle when nothing is left.
    common::CRect GetClippedRect(int32_t w, int32_t h) const;
};

// Per-pixel coverage of a composite shape: overlapping pieces combine by maximum and the
// batch is written to the surface in one pass.
class CSpanBatch {
public:
    bool Init(int32_t width, int32_t height);
    // Empties the box and hands the plane back clean, kept for the thread's next batch.
    void Clear();
    // Keeps max(stored, clamp(c)); false outside the batch. A stored 0 still marks the pixel.
    bool AddCoverage(int32_t x, int32_t y, int32_t coverage) {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height) return false;
        const int32_t c = coverage < 0 ? 0 : (coverage > 255 ? 255 : coverage);
        int32_t& stored = m_coverage[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
        if (stored < c) {
            stored = c;
            m_box.AddPoint(x, y);
            Mark(x, x, y);
        }
        return true;
    }

    // AddCoverage for x .. x + n - 1 of row y, in one pass.
    void AddCoverageSpan(int32_t x, int32_t y, int32_t n, int32_t coverage) {
        if (y < 0 || y >= m_height || n <= 0) return;
        const int64_t from = std::max<int64_t>(x, 0);
        const int64_t to = std::min<int64_t>(int64_t{x} + n, m_width);
        if (from >= to) return;
        const int32_t c = coverage < 0 ? 0 : (coverage > 255 ? 255 : coverage);
        int32_t* row = m_coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        int64_t first = -1, last = -1;
        for (int64_t i = from; i < to; ++i) {
            if (row[i] < c) {
                row[i] = c;
                if (first < 0) first = i;
                last = i;
            }
        }
        if (first >= 0) {
            m_box.AddPoint(static_cast<int32_t>(first), y);
            m_box.AddPoint(static_cast<int32_t>(last), y);
            Mark(static_cast<int32_t>(first), static_cast<int32_t>(last), y);
        }
    }

    // AddCoverage(x + i, y, values[i]) for each i < n whose value is above 0; the values are
    // left at 0.
    void AddCoverageRow(int32_t x, int32_t y, int32_t n, int32_t* values) {
        if (y < 0 || y >= m_height) {
            std::fill(values, values + n, 0);
            return;
        }
        int32_t* row = m_coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        int32_t first = -1, last = -1;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = values[i];
            values[i] = 0;
            const int32_t at = x + i;
            if (c <= 0 || at < 0 || at >= m_width) continue;
            const int32_t stored = row[at];
            if (stored < c) {
                row[at] = c < 255 ? c : 255;
                first = first < 0 ? at : first;
                last = at;
            }
        }
        if (first >= 0) {
            m_box.AddPoint(first, y);
            m_box.AddPoint(last, y);
            Mark(first, last, y);
        }
    }

    // Each writes every touched pixel of the clipped box and releases the surface on every
    // path; false when the batch was never initialised or the surface is missing.
    bool FlushColour(int32_t c1, int32_t c2, int32_t c3, common::CInterfacePtr<ISurface> surface);
    bool FlushAlpha(int32_t a, common::CInterfacePtr<ISurface> surface);
    bool FlushColourAlpha(int32_t c1, int32_t c2, int32_t c3, int32_t a, common::CInterfacePtr<ISurface> surface);

    bool IsPrepared() const { return !m_coverage.empty(); }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const CDirtyBox& Box() const { return m_box; }
    // -1 untouched, else the largest coverage stored; -1 outside the batch too.
    int32_t At(int32_t x, int32_t y) const;

private:
    enum class Write { Colour, Alpha, ColourAlpha };
    bool Flush(Write what, int32_t c1, int32_t c2, int32_t c3, int32_t a, ISurface* surface);

    // Each row's touched values as one bit per chunk of kChunk values (a cache line), so that
    // the flush and the clean-up visit only those chunks, not the whole box.
    static constexpr int32_t kChunk = 16;
    void Mark(int32_t first, int32_t last, int32_t y) {
        uint64_t* marks = m_marks.data() + static_cast<size_t>(y) * static_cast<size_t>(m_markWords);
        for (int32_t c = first / kChunk; c <= last / kChunk; ++c) marks[c / 64] |= uint64_t{1} << (c % 64);
    }

    std::vector<int32_t> m_coverage;
    std::vector<uint64_t> m_marks;
    int32_t m_markWords = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    CDirtyBox m_box;
};

// Sampling kernels: 64 samples at (dx + i/8, dy + j/8), i, j = 0..7; the result is
// count * 255 / 64, or 0 when no sample counts.
int32_t RingCoverage(double dx, double dy, double inner2, double outer2);
// RingCoverage split at its row: the y squares are shared by every cell of a row, and the
// cell's extreme squared distances (Lowest, Highest: the very values the kernel rejects whole
// cells by) let a row walk find the stretches of cells that come out 0 without sampling them.
struct CRingRow {
    double y2s[8];
    double yLo, yHi;
    explicit CRingRow(double dy);
    double Lowest(double dx) const;
    double Highest(double dx) const;
    int32_t Coverage(double dx, double inner2, double outer2) const;
};
int32_t DiscCoverage(double dx, double dy, double r2);
// (u, v) = the sample turned by the angle whose cosine and sine are given: the sample's
// coordinates in the unrotated ellipse. An inner radius <= 0 means no hole.
int32_t EllipseRingCoverage(double outerRx, double outerRy, double cosA, double sinA, double dx, double dy,
                            double innerRx, double innerRy);
int32_t EllipseDiscCoverage(double cosA, double sinA, double dx, double dy, double rx, double ry);
// EllipseDiscCoverage along the rows of a grid walk: per row of samples dy .. dy + 7/8, the
// stretches of cells whose 64 samples all lie inside (255) or all outside (0) by a margin far
// above the kernel's rounding, from the ellipse's exact extent across the row; the cells between
// take EllipseDiscCoverage itself, so every cell gets the very value it gives.
class CEllipseDiscRows {
public:
    CEllipseDiscRows(double cosA, double sinA, double rx, double ry);
    // Sets the row; cheap enough to call once per row.
    void SetRow(double dy);
    int32_t Coverage(double dx, double dy) const {
        const double last = dx + 7 * 0.125;
        if (last < m_outLo || dx > m_outHi) return 0;
        if (dx >= m_inLo && last <= m_inHi) return 255;
        return m_usable ? EdgeCell(dx, dy) : EllipseDiscCoverage(m_cos, m_sin, dx, dy, m_rx, m_ry);
    }

private:
    // A cell the row's stretches leave open: its sample rows wholly inside or outside by the
    // margin count at once, the others sample by sample with the kernel's own arithmetic.
    int32_t EdgeCell(double dx, double dy) const;

    double m_cos, m_sin, m_rx, m_ry;
    bool m_usable = false;
    // Q(X, Y) = a X^2 + 2 b X Y + d Y^2 is the kernel's u^2 + v^2.
    double m_a = 0, m_b = 0, m_det = 0, m_yExtent = 0, m_xExtent = 0, m_yAtRight = 0, m_margin = 0;
    // Cells wholly before outLo or after outHi are outside; wholly within [inLo, inHi] inside.
    double m_outLo = -HUGE_VAL, m_outHi = HUGE_VAL, m_inLo = HUGE_VAL, m_inHi = -HUGE_VAL;
};
// The same kernels testing every sample, without the whole-cell shortcuts of the two above
// (which give the same results: the tests hold them to these).
int32_t EllipseRingSamples(double outerRx, double outerRy, double cosA, double sinA, double dx, double dy,
                           double innerRx, double innerRy);
int32_t EllipseDiscSamples(double cosA, double sinA, double dx, double dy, double rx, double ry);

// A second coverage function that limits a fill (cap inside a ring, radius inside a disc).
struct CCoverageMask {
    enum Kind : int32_t { kRing = 1, kDisc = 2 };
    int32_t kind = 0;
    double cx = 0, cy = 0;
    double innerRx = 0, innerRy = 0;
    double outerRx = 0, outerRy = 0;
    double cosA = 0, sinA = 0;

    // Coverage 1..255 of the integer pixel (x, y) taken as offset from the centre, or -1.
    int32_t Evaluate(int32_t x, int32_t y) const;
};
CCoverageMask MakeDiscMask(double cx, double cy, double rx, double ry, double cosA, double sinA);

// Angles: callers give whole degrees, turning from +x toward +y (clockwise on screen).
int32_t NormaliseDegrees(int32_t deg);
double DegreesToRadians(int32_t deg);
// 65536 units to a full turn.
constexpr int32_t kAngleUnitsPerTurn = 65536;
int32_t DegreesToAngleUnits(int32_t deg);
// Angle of (px, py) around (cx, cy) in angle units, wrapped into 0..65536 (65536 possible).
double PointAngleUnits(double px, double py, double cx, double cy);
// Direction from (bx, by) to (ax, ay) in whole degrees 0..359.
int32_t AngleBetweenPoints(double ax, double ay, double bx, double by);

// Grid walks of the round shapes step a double by 1.0 at a time, so position k is a running
// sum, not start + k. These find the stretch of such a walk that can land on pixels 0..limit-1
// without visiting the rest one by one.
struct CGridRun {
    double first = 0;   // the running value of the first position kept
    int64_t count = 0;  // positions kept
};
// The running value after n steps of +1.0 from x, each step rounded as a running sum is.
double StepUnits(double x, int64_t n);
// Positions start, start+1, ... while <= end, keeping those whose truncation lies in
// 0..limit-1 (all such positions form one stretch).
CGridRun ClipGridWalk(double start, double end, int32_t limit);

// Index range [lo, hi) of an index grid position(i) = origin + (i - m), i = 0..n-1, that can
// land on pixels 0..limit-1 (a few off-surface positions may stay inside; sinks drop them).
struct CIndexRange {
    int64_t lo = 0;
    int64_t hi = 0;
};
CIndexRange ClipIndexGrid(double origin, double m, int64_t n, int32_t limit);

}  // namespace partsengine
