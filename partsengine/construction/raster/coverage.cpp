#include "partsengine/construction/raster/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "partsengine/construction/raster/rowwriter.h"

namespace partsengine {

namespace {

namespace coverage {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace coverage

int32_t Finish(int32_t count) { return count == 0 ? 0 : count * 255 / 64; }

constexpr double kSampleStep = 0.125;

}  // namespace

common::CRect CDirtyBox::GetClippedRect(int32_t w, int32_t h) const {
    if (w < 1 || h < 1) return {};
    const int32_t r = std::min(right, w - 1);
    const int32_t b = std::min(bottom, h - 1);
    const int32_t l = std::max(left, 0);
    const int32_t t = std::max(top, 0);
    if (r >= l && b >= t) return {l, t, r - l + 1, b - t + 1};
    return {};
}

namespace {

// Coverage planes a thread has finished with, every value back at -1 and every mark at 0: a
// stroke takes one per segment, and a fresh plane of a whole surface (allocated, filled,
// faulted in) cost more than the segment itself. Planes larger than a 2048 x 2048 surface are
// not kept.
constexpr size_t kKeptPlanes = 2;
constexpr size_t kKeptPlaneValues = size_t{2048} * 2048;

struct SKeptPlane {
    std::vector<int32_t> values;
    std::vector<uint64_t> marks;
};

std::vector<SKeptPlane>& KeptPlanes() {
    thread_local std::vector<SKeptPlane> planes;
    return planes;
}

}  // namespace

bool CSpanBatch::Init(int32_t width, int32_t height) {
    Clear();
    if (width < 1 || height < 1) return false;
    m_width = width;
    m_height = height;
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto& kept = KeptPlanes();
    if (!kept.empty()) {
        m_coverage = std::move(kept.back().values);
        m_marks = std::move(kept.back().marks);
        kept.pop_back();
    }
    // A kept plane is all -1 and its marks all 0 already: only what it lacks is filled.
    m_coverage.resize(values, -1);
    const int32_t chunks = (width + kChunk - 1) / kChunk;
    m_markWords = (chunks + 63) / 64;
    m_marks.resize(static_cast<size_t>(m_markWords) * static_cast<size_t>(height), 0);
    return true;
}

void CSpanBatch::Clear() {
    if (!m_coverage.empty()) {
        // Every value other than -1 lies in a marked chunk of a row of the box: setting those
        // back makes the plane clean.
        const common::CRect rect = m_box.GetClippedRect(m_width, m_height);
        for (int32_t y = rect.position.y; y < rect.position.y + rect.size.height; ++y) {
            int32_t* row = m_coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
            uint64_t* marks = m_marks.data() + static_cast<size_t>(y) * static_cast<size_t>(m_markWords);
            for (int32_t w = 0; w < m_markWords; ++w) {
                for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
                    const int32_t from = (w * 64 + __builtin_ctzll(bits)) * kChunk;
                    if (from + kChunk <= m_width) {
                        // A whole chunk: a few wide stores, not a call.
                        for (int32_t i = 0; i < kChunk; ++i) row[from + i] = -1;
                    } else {
                        std::fill(row + from, row + m_width, -1);
                    }
                }
                marks[w] = 0;
            }
        }
        auto& kept = KeptPlanes();
        if (kept.size() < kKeptPlanes && m_coverage.size() <= kKeptPlaneValues)
            kept.push_back(SKeptPlane{std::move(m_coverage), std::move(m_marks)});
        std::vector<int32_t>().swap(m_coverage);
        std::vector<uint64_t>().swap(m_marks);
    }
    m_width = 0;
    m_height = 0;
    m_markWords = 0;
    m_box.Reset();
}

int32_t CSpanBatch::At(int32_t x, int32_t y) const {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return -1;
    return m_coverage[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

bool CSpanBatch::FlushColour(int32_t c1, int32_t c2, int32_t c3, common::CInterfacePtr<ISurface> surface) {
    return Flush(Write::Colour, c1, c2, c3, 0, surface.Get());
}

bool CSpanBatch::FlushAlpha(int32_t a, common::CInterfacePtr<ISurface> surface) {
    ISurface* s = surface.Get();
    if (m_coverage.empty() || !s) return false;
    if (!s->HasAlpha()) return true;
    return Flush(Write::Alpha, 0, 0, 0, a, s);
}

bool CSpanBatch::FlushColourAlpha(int32_t c1, int32_t c2, int32_t c3, int32_t a,
                                  common::CInterfacePtr<ISurface> surface) {
    ISurface* s = surface.Get();
    if (m_coverage.empty() || !s) return false;
    return Flush(s->HasAlpha() ? Write::ColourAlpha : Write::Colour, c1, c2, c3, a, s);
}

bool CSpanBatch::Flush(Write what, int32_t c1, int32_t c2, int32_t c3, int32_t a, ISurface* surface) {
    if (m_coverage.empty() || !surface) return false;
    const int32_t mode = what == Write::Colour ? kModeColour : what == Write::Alpha ? kModeAlpha : kModeColourAlpha;
    const CRowWriter writer(mode, c1, c2, c3, a);
    // The batch has the shown size; never write past the surface itself.
    const common::CRect rect =
        m_box.GetClippedRect(std::min(m_width, surface->GetWidth()), std::min(m_height, surface->GetHeight()));
    const int32_t left = rect.position.x, right = rect.position.x + rect.size.width;
    if (left >= right) return true;
    // Untouched chunks hold -1 only: the marked ones are all there is to write.
    const int32_t firstWord = left / kChunk / 64, lastWord = (right - 1) / kChunk / 64;
    const int32_t bottom = rect.position.y + rect.size.height;
    for (int32_t y = rect.position.y; y < bottom; ++y) {
        uint8_t* p = surface->GetPixelAddress(left, y);
        const int32_t* row = &m_coverage[static_cast<size_t>(y) * static_cast<size_t>(m_width)];
        const uint64_t* marks = m_marks.data() + static_cast<size_t>(y) * static_cast<size_t>(m_markWords);
        for (int32_t w = firstWord; w <= lastWord; ++w) {
            for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
                const int32_t chunk = (w * 64 + __builtin_ctzll(bits)) * kChunk;
                const int32_t from = std::max(chunk, left), to = std::min(chunk + kChunk, right);
                if (from < to) writer.Write(p + static_cast<size_t>(from - left) * 4, row + from, to - from);
            }
        }
    }
    return true;
}

namespace {

// A stretch of a row of a flush: each touched pixel gets its coverage's entry of the table,
// whole (colour and alpha) or into the bytes the mode writes. Untouched pixels (-1) are written
// back as they were rather than skipped: a stretch mixes both at a shape's edges, where a
// branch per pixel would be guessed wrong.
template <int kWhat>
void WriteRow(uint8_t* p, const int32_t* row, int32_t count, const uint32_t* table) {
    for (int32_t x = 0; x < count; ++x, p += 4) {
        const int32_t v = row[x];
        const auto untouched = static_cast<uint32_t>(v >> 31);  // all ones for -1, else 0
        const uint32_t value = table[static_cast<uint32_t>(v) & 255u] & ~untouched;
        uint32_t pixel;
        std::memcpy(&pixel, p, 4);
        if constexpr (kWhat == kModeColour) {
            pixel = (pixel & (0xFF000000u | untouched)) | value;
        } else if constexpr (kWhat == kModeAlpha) {
            pixel = (pixel & (0x00FFFFFFu | untouched)) | (value << 24);
        } else {
            pixel = (pixel & untouched) | value;
        }
        std::memcpy(p, &pixel, 4);
    }
}

}  // namespace

CRowWriter::CRowWriter(int32_t mode, int32_t c1, int32_t c2, int32_t c3, int32_t a) {
    c1 = coverage::Clamp255(c1);
    c2 = coverage::Clamp255(c2);
    c3 = coverage::Clamp255(c3);
    a = coverage::Clamp255(a);
    m_write = mode == kModeColour  ? &WriteRow<kModeColour>
              : mode == kModeAlpha ? &WriteRow<kModeAlpha>
                                   : &WriteRow<kModeColourAlpha>;
    // Each coverage's bytes once (the values a pixel got before: v * c / 255 per byte), laid out
    // as a little-endian pixel.
    for (uint32_t v = 0; v < 256; ++v) {
        const auto scaled = [v](int32_t c) { return static_cast<uint32_t>(static_cast<uint8_t>(v * c / 255)); };
        if (mode == kModeColour)
            m_table[v] = scaled(c1) | scaled(c2) << 8 | scaled(c3) << 16;
        else if (mode == kModeAlpha)
            m_table[v] = scaled(a);
        else
            m_table[v] = static_cast<uint32_t>(c1) | static_cast<uint32_t>(c2) << 8 | static_cast<uint32_t>(c3) << 16 |
                         scaled(a) << 24;
    }
}

CRingRow::CRingRow(double dy) {
    for (int j = 0; j < 8; ++j) {
        const double y = dy + j * kSampleStep;
        y2s[j] = y * y;
    }
    yLo = *std::min_element(y2s, y2s + 8);
    yHi = *std::max_element(y2s, y2s + 8);
}

namespace {

void SampleSquares(double dx, double (&x2)[8]) {
    for (int i = 0; i < 8; ++i) {
        const double x = dx + i * kSampleStep;
        x2[i] = x * x;
    }
}

}  // namespace

double CRingRow::Lowest(double dx) const {
    double x2[8];
    SampleSquares(dx, x2);
    return *std::min_element(x2, x2 + 8) + yLo;
}

double CRingRow::Highest(double dx) const {
    double x2[8];
    SampleSquares(dx, x2);
    return *std::max_element(x2, x2 + 8) + yHi;
}

int32_t CRingRow::Coverage(double dx, double inner2, double outer2) const {
    double x2[8];
    SampleSquares(dx, x2);
    // A rounded sum never decreases when a term grows, so the extreme squares bound every
    // sample's distance exactly: whole cells inside or outside need no per-sample test.
    const double lo = *std::min_element(x2, x2 + 8) + yLo;
    const double hi = *std::max_element(x2, x2 + 8) + yHi;
    if (hi < inner2 || lo > outer2) return 0;
    if (lo >= inner2 && hi <= outer2) return 255;
    int32_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const double y2 = y2s[j];
        for (int i = 0; i < 8; ++i) {
            const double d = x2[i] + y2;
            n += (inner2 <= d && d <= outer2) ? 1 : 0;
        }
    }
    return Finish(n);
}

int32_t RingCoverage(double dx, double dy, double inner2, double outer2) {
    return CRingRow(dy).Coverage(dx, inner2, outer2);
}

int32_t DiscCoverage(double dx, double dy, double r2) { return RingCoverage(dx, dy, -1.0, r2); }

namespace {

// The sample offsets turned into the ellipse's own frame: u = X cos - Y sin, v = X sin + Y cos.
struct CTurnedSamples {
    double xc[8], xs[8];
    CTurnedSamples(double dx, double cosA, double sinA) {
        for (int i = 0; i < 8; ++i) {
            const double x = dx + i * kSampleStep;
            xc[i] = x * cosA;
            xs[i] = x * sinA;
        }
    }
};

}  // namespace

int32_t EllipseRingSamples(double outerRx, double outerRy, double cosA, double sinA, double dx, double dy,
                           double innerRx, double innerRy) {
    const CTurnedSamples s(dx, cosA, sinA);
    const bool hole = innerRx > 0 && innerRy > 0;
    int32_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const double y = dy + j * kSampleStep;
        const double ys = y * sinA;
        const double yc = y * cosA;
        for (int i = 0; i < 8; ++i) {
            const double u = s.xc[i] - ys;
            const double v = s.xs[i] + yc;
            if (hole) {
                const double vi = v / innerRy;
                const double ui = u / innerRx;
                if (vi * vi + ui * ui < 1) continue;
            }
            const double vo = v / outerRy;
            const double uo = u / outerRx;
            n += (vo * vo + uo * uo <= 1) ? 1 : 0;
        }
    }
    return Finish(n);
}

// The samples of one sub-row inside the turned ellipse; both the cell and the row-stretch paths
// count with it, so their coverage agrees bit for bit.
static int32_t SamplesInsideOnRow(const CTurnedSamples& s, double ys, double yc, double rx, double ry) {
    int32_t n = 0;
    for (int i = 0; i < 8; ++i) {
        const double u = (s.xc[i] - ys) / rx;
        const double v = (s.xs[i] + yc) / ry;
        n += (u * u + v * v <= 1) ? 1 : 0;
    }
    return n;
}

int32_t EllipseDiscSamples(double cosA, double sinA, double dx, double dy, double rx, double ry) {
    const CTurnedSamples s(dx, cosA, sinA);
    int32_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const double y = dy + j * kSampleStep;
        n += SamplesInsideOnRow(s, y * sinA, y * cosA, rx, ry);
    }
    return Finish(n);
}

namespace {

enum class Cell { kMixed, kInside, kOutside };

// Where all 64 samples of a cell lie against the ellipse u^2 + v^2 <= 1 (u = (X cos - Y sin)/rx,
// v = (X sin + Y cos)/ry), or kMixed when that takes sampling. The samples lie in the box of
// the cell's first and last sample (their positions are rounded monotonically), u^2 + v^2 is
// convex, so its largest value over the box is at a corner; |a u + b v| <= 1 inside the
// ellipse when a^2 + b^2 <= 1, and such a linear bound is smallest at a corner too. The kernels'
// rounded sums stay within about 1e-15 (1 + mu^2 + mv^2) of the exact values (mu, mv bound |u|,
// |v| on the box), so a margin of 1e-12 times that makes each answer the one every sample gets.
Cell ClassifyCell(double cosA, double sinA, double dx, double dy, double rx, double ry) {
    // The margin was worked out for ordinary magnitudes only (no overflow or underflow).
    if (!(rx >= 1e-100 && ry >= 1e-100 && rx <= 1e100 && ry <= 1e100)) return Cell::kMixed;
    const double xs[2] = {dx, dx + 7 * kSampleStep};
    const double ys[2] = {dy, dy + 7 * kSampleStep};
    const double ax = std::max(std::fabs(xs[0]), std::fabs(xs[1]));
    const double ay = std::max(std::fabs(ys[0]), std::fabs(ys[1]));
    const double c = std::fabs(cosA), s = std::fabs(sinA);
    // Reciprocals: their extra rounding is far inside the margin.
    const double irx = 1 / rx, iry = 1 / ry;
    const double mu = (ax * c + ay * s) * irx;
    const double mv = (ax * s + ay * c) * iry;
    if (!(mu < 1e100 && mv < 1e100) || !(c <= 1e100 && s <= 1e100)) return Cell::kMixed;
    const double margin = 1e-12 * (1 + mu * mu + mv * mv);
    constexpr double k = 0.7071067811865;  // just under 1/sqrt(2)
    double most = 0;
    double least[8];
    std::fill(least, least + 8, HUGE_VAL);
    for (const double x : xs) {
        for (const double y : ys) {
            const double u = (x * cosA - y * sinA) * irx;
            const double v = (x * sinA + y * cosA) * iry;
            most = std::max(most, u * u + v * v);
            const double bounds[8] = {u, -u, v, -v, k * (u + v), -k * (u + v), k * (u - v), -k * (u - v)};
            for (int d = 0; d < 8; ++d) least[d] = std::min(least[d], bounds[d]);
        }
    }
    if (most <= 1 - margin) return Cell::kInside;
    if (*std::max_element(least, least + 8) > 1 + margin) return Cell::kOutside;
    return Cell::kMixed;
}

}  // namespace

int32_t EllipseRingCoverage(double outerRx, double outerRy, double cosA, double sinA, double dx, double dy,
                            double innerRx, double innerRy) {
    const bool hole = innerRx > 0 && innerRy > 0;
    // Whole cells first: outside the outer ellipse or inside the hole is 0, inside the band 255.
    const Cell outer = ClassifyCell(cosA, sinA, dx, dy, outerRx, outerRy);
    if (outer == Cell::kOutside) return 0;
    const Cell inner = hole ? ClassifyCell(cosA, sinA, dx, dy, innerRx, innerRy) : Cell::kOutside;
    if (inner == Cell::kInside) return 0;
    if (outer == Cell::kInside && inner == Cell::kOutside) return 255;
    return EllipseRingSamples(outerRx, outerRy, cosA, sinA, dx, dy, innerRx, innerRy);
}

int32_t EllipseDiscCoverage(double cosA, double sinA, double dx, double dy, double rx, double ry) {
    switch (ClassifyCell(cosA, sinA, dx, dy, rx, ry)) {
    case Cell::kInside: return 255;
    case Cell::kOutside: return 0;
    case Cell::kMixed: break;
    }
    return EllipseDiscSamples(cosA, sinA, dx, dy, rx, ry);
}

CEllipseDiscRows::CEllipseDiscRows(double cosA, double sinA, double rx, double ry)
    : m_cos(cosA), m_sin(sinA), m_rx(rx), m_ry(ry) {
    // Ordinary sizes and shapes only: the margin below covers the kernel's rounding while the
    // sample offsets over the smaller radius stay below about a thousand.
    if (!(rx >= 0.25 && ry >= 0.25 && rx <= 1e6 && ry <= 1e6) || !std::isfinite(cosA) || !std::isfinite(sinA)) return;
    const double big = std::max(rx, ry), small = std::min(rx, ry);
    const double spread = (big + 2) / small;
    if (spread > 500) return;
    const double irx2 = 1 / (rx * rx), iry2 = 1 / (ry * ry);
    m_a = cosA * cosA * irx2 + sinA * sinA * iry2;
    m_b = cosA * sinA * (iry2 - irx2);
    const double d = sinA * sinA * irx2 + cosA * cosA * iry2;
    m_det = m_a * d - m_b * m_b;
    if (!(m_a > 0 && d > 0 && m_det > 0)) return;
    m_yExtent = std::sqrt(m_a / m_det);
    m_xExtent = std::sqrt(d / m_det);
    m_yAtRight = -m_b * m_xExtent / d;
    // Beyond the extent by this much Q is at least 1 + a margin^2 (about 1e-6 over the larger
    // radius squared), inside by this much at most 1 - that: far above the kernel's error of
    // about 1e-15 (1 + 8 spread^2).
    m_margin = 1e-3 * big;
    m_usable = std::isfinite(m_yExtent) && std::isfinite(m_xExtent) && std::isfinite(m_yAtRight);
}

void CEllipseDiscRows::SetRow(double dy) {
    m_outLo = -HUGE_VAL, m_outHi = HUGE_VAL, m_inLo = HUGE_VAL, m_inHi = -HUGE_VAL;
    if (!m_usable) return;
    const double y0 = dy, y1 = dy + 7 * 0.125;
    if (y0 > m_yExtent + m_margin || y1 < -m_yExtent - m_margin) {
        m_outLo = HUGE_VAL;  // every cell of the row is outside
        return;
    }
    // Rows reaching the top or bottom of the ellipse are sampled cell by cell.
    if (!(y0 > -m_yExtent && y1 < m_yExtent)) return;
    // Across the ellipse at Y: from c(Y) - w(Y) to c(Y) + w(Y); c + w is concave, c - w convex.
    const auto centre = [&](double y) { return -m_b * y / m_a; };
    const auto half = [&](double y) { return std::sqrt(std::max(0.0, 1 - m_det / m_a * y * y) / m_a); };
    const double c0 = centre(y0), c1 = centre(y1), w0 = half(y0), w1 = half(y1);
    const double right = y0 <= m_yAtRight && m_yAtRight <= y1 ? m_xExtent : std::max(c0 + w0, c1 + w1);
    const double left = y0 <= -m_yAtRight && -m_yAtRight <= y1 ? -m_xExtent : std::min(c0 - w0, c1 - w1);
    m_outLo = left - m_margin;
    m_outHi = right + m_margin;
    m_inLo = std::max(c0 - w0, c1 - w1) + m_margin;
    m_inHi = std::min(c0 + w0, c1 + w1) - m_margin;
}

int32_t CEllipseDiscRows::EdgeCell(double dx, double dy) const {
    const double last = dx + 7 * kSampleStep;
    const CTurnedSamples s(dx, m_cos, m_sin);
    int32_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const double y = dy + j * kSampleStep;
        // Across the ellipse at this Y (none when past its top or bottom: every sample is out).
        const double centre = -m_b * y / m_a;
        const double half = std::sqrt(std::max(0.0, 1 - m_det / m_a * y * y) / m_a);
        if (std::fabs(y) > m_yExtent + m_margin || last < centre - half - m_margin || dx > centre + half + m_margin)
            continue;
        if (dx >= centre - half + m_margin && last <= centre + half - m_margin) {
            n += 8;
            continue;
        }
        n += SamplesInsideOnRow(s, y * m_sin, y * m_cos, m_rx, m_ry);
    }
    return Finish(n);
}

int32_t CCoverageMask::Evaluate(int32_t x, int32_t y) const {
    const double dx = x - cx;
    const double dy = y - cy;
    int32_t c;
    switch (kind) {
    case kRing: c = EllipseRingCoverage(outerRx, outerRy, cosA, sinA, dx, dy, innerRx, innerRy); break;
    case kDisc: c = EllipseDiscCoverage(cosA, sinA, dx, dy, outerRx, outerRy); break;
    default: return -1;
    }
    return c >= 1 ? c : -1;
}

CCoverageMask MakeDiscMask(double cx, double cy, double rx, double ry, double cosA, double sinA) {
    CCoverageMask m;
    m.kind = CCoverageMask::kDisc;
    m.cx = cx;
    m.cy = cy;
    m.outerRx = rx;
    m.outerRy = ry;
    m.cosA = cosA;
    m.sinA = sinA;
    return m;
}

int32_t NormaliseDegrees(int32_t deg) { return ((deg % 360) + 360) % 360; }

double DegreesToRadians(int32_t deg) { return NormaliseDegrees(deg) * 0.017453292519943295; }

namespace {

double WrapUnits(double v) {
    if (!std::isfinite(v)) return 0;
    while (v < 0) v += kAngleUnitsPerTurn;
    while (v > kAngleUnitsPerTurn) v -= kAngleUnitsPerTurn;
    return v;
}

}  // namespace

int32_t DegreesToAngleUnits(int32_t deg) { return TruncToInt(WrapUnits(NormaliseDegrees(deg) * 182.04444444444445)); }

double PointAngleUnits(double px, double py, double cx, double cy) {
    return WrapUnits(std::atan2(py - cy, px - cx) * 10430.378350470453);
}

int32_t AngleBetweenPoints(double ax, double ay, double bx, double by) {
    return NormaliseDegrees(TruncToInt(std::atan2(ay - by, ax - bx) * 57.29577951308232));
}

namespace {

// How many +1.0 steps from x are known to be exact (x + j representable for every j up to the
// result): x is a multiple of its lowest set bit g <= 1, so x + j stays exact while below
// 2^53 g in magnitude. 0 when a single step may already round.
int64_t ExactSteps(double x) {
    constexpr int64_t kMax = int64_t{1} << 52;
    if (x == 0) return kMax;
    if (!std::isfinite(x)) return 0;
    int e = 0;
    const double m = std::frexp(x, &e);
    const auto mantissa = static_cast<int64_t>(std::ldexp(m, 53));
    const int lowExp = e - 53 + __builtin_ctzll(static_cast<uint64_t>(std::llabs(mantissa)));
    if (lowExp > 0) return 0;
    const double room = std::floor(std::ldexp(1.0, 53 + lowExp) - x) - 2;
    if (room < 1) return 0;
    return room >= static_cast<double>(kMax) ? kMax : static_cast<int64_t>(room);
}

// The first running value above bound, starting from x (x itself when already above); +inf
// when the sum stops growing first.
double SkipWhileAtMost(double x, double bound) {
    while (x <= bound) {
        const int64_t exact = ExactSteps(x);
        if (exact < 1) {
            const double next = x + 1.0;
            if (next == x) return HUGE_VAL;
            x = next;
            continue;
        }
        const double need = std::floor(bound - x) + 1.0;
        const int64_t k = need >= static_cast<double>(exact) ? exact : std::max<int64_t>(1, static_cast<int64_t>(need));
        x += static_cast<double>(k);
    }
    return x;
}

}  // namespace

double StepUnits(double x, int64_t n) {
    while (n > 0) {
        const int64_t exact = ExactSteps(x);
        if (exact < 1) {
            const double next = x + 1.0;
            if (next == x) return x;
            x = next;
            --n;
            continue;
        }
        const int64_t k = std::min(exact, n);
        x += static_cast<double>(k);
        n -= k;
    }
    return x;
}

CGridRun ClipGridWalk(double start, double end, int32_t limit) {
    CGridRun run;
    if (!(start <= end) || limit < 1) return run;
    // trunc(x) >= 0 needs x > -1; trunc(x) < limit needs x < limit.
    double x = start <= -1.0 ? SkipWhileAtMost(start, -1.0) : start;
    run.first = x;
    while (x <= end && x < limit) {
        ++run.count;
        x += 1.0;
    }
    return run;
}

CIndexRange ClipIndexGrid(double origin, double m, int64_t n, int32_t limit) {
    CIndexRange r;
    if (n <= 0 || limit < 1 || !std::isfinite(origin) || !std::isfinite(m)) return r;
    // origin + (i - m) > -1  and  < limit, with a margin of two positions for rounding.
    const double lo = std::floor(m - 1.0 - origin) - 2.0;
    const double hi = std::ceil(m + limit - origin) + 2.0;
    const auto clampIndex = [n](double v) -> int64_t {
        if (v <= 0) return 0;
        if (v >= static_cast<double>(n)) return n;
        return static_cast<int64_t>(v);
    };
    r.lo = clampIndex(lo);
    r.hi = clampIndex(hi);
    if (r.hi < r.lo) r.hi = r.lo;
    return r;
}

}  // namespace partsengine
