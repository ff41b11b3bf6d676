// The CPU surface operations. Every operation clips its rectangles to both surfaces in
// the coordinates of the whole rectangle, so the pixels that are drawn come out exactly as
// they would for a rectangle that lies inside; a source that shares memory with its
// destination is read from a copy when the two areas overlap.
#include "cg/graph/graphimplement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "foundation/memory/fastmemory.h"
#include "foundation/thread/slimlock.h"

namespace graph {

namespace {

// Clamped values index the 256-entry rows of the product table and are narrowed to bytes, so the
// clamp has to come before either use. 300 becomes 255 and -5 becomes 0, where a bare cast would
// wrap them to 44 and 251.
int32_t Byte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Pixel addressing through a surface's base and stride, or through a private copy of
// part of it whose first pixel stands for (ox, oy).
struct View {
    // Borrowed pointer into the surface or into a snapshot's store; the view never frees it.
    uint8_t* base = nullptr;
    ptrdiff_t stride = 0;
    // Surface coordinates of the pixel at base: zero for a surface, the area's corner for a
    // snapshot. Callers thus use the same coordinates for both. With (ox, oy) = (10, 20), At(12,
    // 21) is base + 8 + stride.
    int32_t ox = 0;
    int32_t oy = 0;
    // No bounds check: coordinates must already be clipped. The 64-bit arguments take clipped
    // positions without narrowing them first.
    uint8_t* At(int64_t x, int64_t y) const {
        return base + static_cast<ptrdiff_t>(x - ox) * 4 + static_cast<ptrdiff_t>(y - oy) * stride;
    }
};

// What Open learned about one surface, read once per operation. Valid only after Open returned
// true, and then width and height are at least 1. The surface pointer is not counted, so the
// caller must keep the surface alive for the whole call.
struct Target {
    ISurface* surface = nullptr;
    View view;
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;
};

// Only 32-bit surfaces with pixels are drawn on; anything else is left alone.
bool Open(ISurface* s, Target& out) {
    // This also turns away a forwarding surface with nothing behind it, since that answers 0 bits
    // per pixel.
    if (!s || s->GetBitsPerPixel() != 32) return false;
    int32_t w = s->GetWidth(), h = s->GetHeight();
    if (w < 1 || h < 1) return false;
    uint8_t* base = s->GetPixelAddress(0, 0);
    if (!base) return false;
    out.surface = s;
    out.view = View{base, s->GetStride(), 0, 0};
    out.width = w;
    out.height = h;
    out.hasAlpha = s->HasAlpha();
    return true;
}

// The part [lo, hi) of 0..n-1 whose destination d + t lies in 0..dLen-1 and whose source
// (s + t, or s + n - 1 - t when reversed) lies in 0..sLen-1.
bool ClipAxis(int64_t d, int64_t s, int64_t n, int64_t dLen, int64_t sLen, bool reversed, int64_t& lo, int64_t& hi) {
    // Works in offsets t from the start of the unclipped span, so source and destination lose the
    // same pixels and stay paired. With d = -3, s = 2, n = 10, dLen = 5 and sLen = 20 it gives [3,
    // 8): destination 0..4 from source 5..9.
    if (n <= 0) return false;
    lo = std::max<int64_t>(0, -d);
    hi = std::min<int64_t>(n, dLen - d);
    if (!reversed) {
        lo = std::max(lo, -s);
        hi = std::min(hi, sLen - s);
    } else {
        // The reversed source index falls as t grows, so the surface's far end limits lo and its
        // near end limits hi. With s = 6, n = 4 and sLen = 8, lo is 2, and t = 2 reads index 7,
        // the last one.
        lo = std::max(lo, s + n - sLen);
        hi = std::min(hi, s + n);
    }
    return hi > lo;
}

// Turns a fill rectangle into absolute half-open bounds [x0, x1) by [y0, y1). On false the outputs
// may be unset or only partly set, so they must not be used.
bool ClipFill(int64_t x, int64_t y, int64_t w, int64_t h, const Target& t, int64_t& x0, int64_t& y0, int64_t& x1,
              int64_t& y1) {
    int64_t lo, hi;
    // A fill has no source, so the destination stands in for it and the second pair of limits
    // changes nothing.
    if (!ClipAxis(x, x, w, t.width, t.width, false, lo, hi)) return false;
    x0 = x + lo;
    x1 = x + hi;
    if (!ClipAxis(y, y, h, t.height, t.height, false, lo, hi)) return false;
    y0 = y + lo;
    y1 = y + hi;
    return true;
}

// Compares the first pixel's address rather than the surface objects, so two different objects
// that show one buffer still count as the same memory.
bool SameMemory(const Target& a, const Target& b) { return a.view.base == b.view.base; }

// Half-open test: areas that only touch do not overlap. Columns 0..9 against 10..19 fail at 10 <
// 10, which saves a copy.
bool Overlaps(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t w, int64_t h) {
    return ax < bx + w && bx < ax + w && ay < by + h && by < ay + h;
}

// Copies a source area so that writes to the destination cannot change what is read.
View Snapshot(const View& v, int64_t x, int64_t y, int64_t w, int64_t h, std::vector<uint8_t>& store) {
    // Rows are packed without padding, so the copy's stride is its own and not the surface's. The
    // area must lie inside the source, because nothing is checked here.
    size_t row = static_cast<size_t>(w) * 4;
    store.resize(row * static_cast<size_t>(h));
    for (int64_t j = 0; j < h; ++j) std::memcpy(store.data() + row * j, v.At(x, y + j), row);
    // The view points into store, so the caller's vector has to outlive it and must not be resized
    // while it is read. Passing x and y as the origin lets callers go on using surface
    // coordinates.
    return View{store.data(), static_cast<ptrdiff_t>(row), static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// Runs fn(dstRow, srcRow, count) over the clipped rows of a same-size rectangle pair.
// identicalSafe: fn reads each pixel before writing it, so the very same area in place
// needs no copy.
template <class Fn>
void PairRows(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
              bool identicalSafe, Fn fn) {
    Target d, s;
    // Both surfaces are opened before anything is written, so a refused source leaves the
    // destination untouched.
    if (!Open(dst, d) || !Open(src, s)) return;
    int64_t xlo, xhi, ylo, yhi;
    if (!ClipAxis(dx, sx, w, d.width, s.width, false, xlo, xhi)) return;
    if (!ClipAxis(dy, sy, h, d.height, s.height, false, ylo, yhi)) return;
    // The clip offsets are 64-bit, so these sums are too and cannot overflow even for extreme
    // 32-bit positions.
    int64_t cdx = dx + xlo, cdy = dy + ylo, csx = sx + xlo, csy = sy + ylo;
    int64_t cw = xhi - xlo, ch = yhi - ylo;
    std::vector<uint8_t> store;
    View sv = s.view;
    // Without the copy, moving an area down by one row would write row 1 before reading it and
    // smear row 0 over the rest. The exemption needs both coordinates equal; a shift by a single
    // pixel already takes the snapshot.
    if (SameMemory(d, s) && Overlaps(cdx, cdy, csx, csy, cw, ch) && !(identicalSafe && cdx == csx && cdy == csy))
        sv = Snapshot(sv, csx, csy, cw, ch, store);
    // fn sees at least one pixel per call, because ClipAxis refuses empty ranges.
    for (int64_t j = 0; j < ch; ++j) fn(d.view.At(cdx, cdy + j), sv.At(csx, csy + j), static_cast<int32_t>(cw));
}

// Runs fn(pixel) over the clipped pixels of a fill.
template <class Fn>
void FillPixels(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, Fn fn) {
    Target d;
    if (!Open(dst, d)) return;
    int64_t x0, y0, x1, y1;
    if (!ClipFill(x, y, w, h, d, x0, y0, x1, y1)) return;
    for (int64_t j = y0; j < y1; ++j) {
        // The row start is computed anew for each row, since the stride may be larger than the
        // drawn width.
        uint8_t* p = d.view.At(x0, j);
        for (int64_t i = x0; i < x1; ++i, p += 4) fn(p);
    }
}

// Mirrored copies of the colour bytes (first 3) or the alpha byte.
void Mirror(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
            bool mirrorX, bool alpha) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s)) return;
    int64_t xlo, xhi, ylo, yhi;
    // Only the mirrored axis is clipped in reverse; the other one is an ordinary copy, hence
    // mirrorX here and its opposite for y.
    if (!ClipAxis(dx, sx, w, d.width, s.width, mirrorX, xlo, xhi)) return;
    if (!ClipAxis(dy, sy, h, d.height, s.height, !mirrorX, ylo, yhi)) return;
    // Mirrors about the whole requested width, not the clipped one, so clipping does not shift the
    // picture. With sx = 0 and w = 10, offset 0 reads column 9 and offset 9 reads column 0.
    // Widening sx first keeps the sum out of 32-bit arithmetic.
    auto srcX = [&](int64_t i) { return mirrorX ? int64_t{sx} + w - 1 - i : int64_t{sx} + i; };
    auto srcY = [&](int64_t j) { return mirrorX ? int64_t{sy} + j : int64_t{sy} + h - 1 - j; };
    View sv = s.view;
    std::vector<uint8_t> store;
    // On the mirrored axis the first offset reads the highest source index, so the area's corner
    // is the smaller of the two ends.
    int64_t ax = std::min(srcX(xlo), srcX(xhi - 1)), ay = std::min(srcY(ylo), srcY(yhi - 1));
    int64_t cw = xhi - xlo, ch = yhi - ylo;
    // There is no exemption for an identical area as in PairRows: mirroring four pixels in place
    // would overwrite column 0 before column 3 came to read it.
    if (SameMemory(d, s) && Overlaps(dx + xlo, dy + ylo, ax, ay, cw, ch)) sv = Snapshot(sv, ax, ay, cw, ch, store);
    for (int64_t j = ylo; j < yhi; ++j) {
        uint8_t* dp = d.view.At(dx + xlo, dy + j);
        for (int64_t i = xlo; i < xhi; ++i, dp += 4) {
            const uint8_t* sp = sv.At(srcX(i), srcY(j));
            if (alpha) {
                dp[3] = sp[3];
            } else {
                dp[0] = sp[0];
                dp[1] = sp[1];
                dp[2] = sp[2];
            }
        }
    }
}

// The whole source, copied when it shares memory with the destination (the scaled
// copies may read any of it).
View SourceFor(const Target& d, const Target& s, std::vector<uint8_t>& store) {
    // Compares only the memory, not the areas, so any scaled copy within one surface pays for a
    // full copy of it. When memory differs, store stays empty and the view reads the surface
    // directly.
    if (!SameMemory(d, s)) return s.view;
    return Snapshot(s.view, 0, 0, s.width, s.height, store);
}

// 16.16 fixed point: integer part and fraction * 65536, each truncated. False for values
// no surface coordinate could need (and which would not convert safely).
bool ToFixed(float f, int64_t& out) {
    // NaN and infinity are refused along with large values. The limit of 2^31 keeps the casts
    // defined and the result, below 2^47 in size, well inside 64 bits.
    if (!std::isfinite(f) || std::fabs(f) >= 2147483648.0f) return false;
    // Truncation is toward zero and the fraction keeps the sign: 1.5 gives 65536 + 32768 = 98304,
    // and -1.5 gives -98304.
    auto ip = static_cast<int64_t>(f);
    auto frac = static_cast<int64_t>((f - static_cast<float>(ip)) * 65536.0f);
    out = ip * 65536 + frac;
    return true;
}

// The source index (origin + t * step) >> 16, kept inside 0..limit-1. Computed in double:
// exact for every position a surface can have; beyond that only the clamp matters.
int32_t NearestIndex(int64_t origin, int64_t step, int64_t t, int32_t limit) {
    // In 64-bit integers step * t could overflow, as step may approach 2^47 and t 2^31. Enlarging
    // 4 pixels to 8 gives step 32768, so t = 3 lands on 1.5 and picks source pixel 1.
    double v = std::floor((static_cast<double>(origin) + static_cast<double>(step) * t) / 65536.0);
    // Clamped while still a double, because converting a value outside the 32-bit range would be
    // undefined.
    if (v < 0) return 0;
    if (v > limit - 1) return limit - 1;
    return static_cast<int32_t>(v);
}

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. On false the output is left as it was.
bool ToInt(float f, int32_t& out) {
    if (!std::isfinite(f) || std::fabs(f) >= 2147483648.0f) return false;
    out = static_cast<int32_t>(f);
    return true;
}

}  // namespace

// Fills the tables once so that the pixel loops need no division or comparison. Entry [i][j] is i
// * j / 255 rounded down, as doubling and adding 1 never reaches the next multiple of 510: 100 *
// 100 gives 20001 / 510 = 39.
CGraphImplement::CGraphImplement() : m_product(256, 256) {
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t j = 0; j < 256; ++j) m_product[i][j] = static_cast<uint8_t>((2 * i * j + 1) / 510);
    // 511 entries cover each sum of two bytes, 0 to 510, so AddSaturate can index without a check.
    for (int32_t k = 0; k < 511; ++k) m_saturate[k] = static_cast<uint8_t>(std::min(k, 255));
    m_useSIMD = memory::IsSSESupported() && memory::IsSSE2Supported();
    m_simdLimit = static_cast<int32_t>(DetectSimdLevel());
}

CGraphImplement::~CGraphImplement() = default;

// A level above the detected one is lowered to it, so the kernels never get a level the detection
// did not report. The limit is kept apart from the SIMD switch and takes effect only while that is
// on.
void CGraphImplement::SetSimdLevel(SimdLevel limit) {
    int32_t best = static_cast<int32_t>(DetectSimdLevel());
    m_simdLimit = std::clamp(static_cast<int32_t>(limit), 0, best);
}

SimdLevel CGraphImplement::GetSimdLevel() const {
    // The switch overrides the limit without erasing it, so turning SIMD back on restores the
    // earlier level. Relaxed loads suffice because neither value guards other data.
    if (!m_useSIMD.load(std::memory_order_relaxed)) return SimdLevel::Scalar;
    return static_cast<SimdLevel>(m_simdLimit.load(std::memory_order_relaxed));
}

// Looked up anew on each call, so a change of level applies from the next blend and does not
// disturb one that is already running.
kernel::BlendKernels CGraphImplement::Kernels() const { return kernel::KernelsFor(GetSimdLevel()); }

// Asking for SIMD on a processor without it leaves the switch off; no error is reported.
void CGraphImplement::SetUseSIMD(bool on) { m_useSIMD = on && memory::IsSSESupported() && memory::IsSSE2Supported(); }

void CGraphImplement::CopyColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                 int32_t w, int32_t h) {
    // Evaluated before PairRows gets to refuse a null destination, so the pointer has to be tested
    // here as well.
    bool whole = dst && !dst->HasAlpha() && GetUseSIMD();
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [whole](uint8_t* d, const uint8_t* s, int32_t n) {
        if (whole) {
            // memmove rather than memcpy, because an in-place copy hands over the same row as
            // source and destination.
            std::memmove(d, s, static_cast<size_t>(n) * 4);
            return;
        }
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
}

void CGraphImplement::CopyAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                                int32_t h) {
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [](uint8_t* d, const uint8_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4) d[3] = s[3];
    });
}

void CGraphImplement::BlendRate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                                int32_t h, int32_t rate) {
    // The two weights add up to 255, so the two rounded-down products never exceed a byte. Both
    // are rounded separately: at rate 128, 200 over 200 gives 100 + 99 = 199, one less than either
    // input.
    const uint8_t* ts = m_product[Byte(rate)];
    const uint8_t* td = m_product[255 - Byte(rate)];
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [=](uint8_t* d, const uint8_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(ts[s[c]] + td[d[c]]);
    });
}

void CGraphImplement::AddSaturate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                  int32_t w, int32_t h) {
    // The bytes promote to int before they are added, so 200 + 100 reaches index 300 and comes
    // back as 255 instead of wrapping.
    const uint8_t* sat = m_saturate;
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [=](uint8_t* d, const uint8_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = sat[s[c] + d[c]];
    });
}

void CGraphImplement::BlendAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                 int32_t w, int32_t h) {
    kernel::BlendKernels k = Kernels();
    // Picks between the two formulas the interface describes, which can differ by one: for s =
    // 200, d = 100 and a = 3, the full form gives 100 + (300 >> 8) = 101 and the half form 100 +
    // (100 >> 7) = 100.
    bool half = dst && !dst->HasAlpha() && GetUseSIMD();
    kernel::BlendRowFunc fn = half ? k.blendAlphaHalf : k.blendAlpha;
    // Passing true for identicalSafe binds every kernel to read its pixels before writing them;
    // one that broke this would corrupt blends of a surface onto itself.
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, fn);
}

void CGraphImplement::FillColourThroughAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx,
                                             int32_t sy, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    // Clamped once here, since these bytes are used as table columns for each pixel.
    const uint8_t colour[3] = {static_cast<uint8_t>(Byte(r)), static_cast<uint8_t>(Byte(g)),
                               static_cast<uint8_t>(Byte(b))};
    const CArray2D<uint8_t>& t = m_product;
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [&](uint8_t* d, const uint8_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4) {
            int32_t a = s[3];
            // The table would give the same result for 0 and 255, as row 255 returns its input and
            // row 0 returns zero. The two shortcuts only save work on fully clear and fully
            // covered pixels.
            if (a == 0) continue;
            if (a == 255) {
                d[0] = colour[0];
                d[1] = colour[1];
                d[2] = colour[2];
                continue;
            }
            // The source supplies only its alpha as a mask; its colour bytes are not read. With a
            // = 128, colour 255 over 0 gives 0 + 128 = 128.
            const uint8_t* td = t[255 - a];
            const uint8_t* tc = t[a];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(td[d[c]] + tc[colour[c]]);
        }
    });
}

void CGraphImplement::BlendAlphaMax(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                    int32_t w, int32_t h) {
    // Unlike BlendAlpha, the same kernel member is used whether or not the destination has alpha.
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, Kernels().blendAlphaMax);
}

void CGraphImplement::Multiply(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                               int32_t h) {
    // Source 255 keeps the destination and 0 makes it black; 128 times 128 gives 32769 / 510 = 64.
    // The lambda may hold the table by reference because PairRows finishes with it before
    // returning.
    const CArray2D<uint8_t>& t = m_product;
    PairRows(dst, dx, dy, src, sx, sy, w, h, true, [&](uint8_t* d, const uint8_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = t[s[c]][d[c]];
    });
}

void CGraphImplement::FillRect(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                               int32_t b) {
    // The 255 in the fourth byte is written only by the four-byte branch; the three-byte branch
    // stops before it and keeps the destination's alpha.
    const uint8_t px[4] = {static_cast<uint8_t>(Byte(r)), static_cast<uint8_t>(Byte(g)), static_cast<uint8_t>(Byte(b)),
                           255};
    // A fixed length per loop: a length chosen per pixel made every pixel a byte-by-byte copy.
    if (dst && !dst->HasAlpha() && GetUseSIMD())
        FillPixels(dst, x, y, w, h, [&](uint8_t* p) { std::memcpy(p, px, 4); });
    else
        FillPixels(dst, x, y, w, h, [&](uint8_t* p) { std::memcpy(p, px, 3); });
}

void CGraphImplement::FillAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) {
    // Wraps where the other byte arguments clamp, so -1 gives 255. Going through unsigned makes
    // this well defined for negative input.
    const auto v = static_cast<uint8_t>(static_cast<uint32_t>(a) & 0xFFu);
    FillPixels(dst, x, y, w, h, [v](uint8_t* p) { p[3] = v; });
}

void CGraphImplement::FillRectBlendRate(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                        int32_t b, int32_t rate) {
    const uint8_t* tc = m_product[Byte(rate)];
    const uint8_t* td = m_product[255 - Byte(rate)];
    // The colour's share is the same for every pixel, so it is worked out once. At rate 128, 255
    // over 100 gives 128 + 49 = 177, and as in BlendRate the sum cannot pass 255.
    const uint8_t add[3] = {tc[Byte(r)], tc[Byte(g)], tc[Byte(b)]};
    FillPixels(dst, x, y, w, h, [&](uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(add[c] + td[p[c]]);
    });
}

void CGraphImplement::FillRectAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                    int32_t b, int32_t a) {
    // Alpha is clamped here, unlike in FillAlpha: 300 gives 255, not 44. All four bytes are
    // written whether or not the surface reports alpha.
    const uint8_t px[4] = {static_cast<uint8_t>(Byte(r)), static_cast<uint8_t>(Byte(g)), static_cast<uint8_t>(Byte(b)),
                           static_cast<uint8_t>(Byte(a))};
    FillPixels(dst, x, y, w, h, [&](uint8_t* p) { std::memcpy(p, px, 4); });
}

void CGraphImplement::CopyMirrorXColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                        int32_t w, int32_t h) {
    // The last two arguments are the mirrored axis (true for x) and the channel (true for alpha),
    // in this and the three methods that follow.
    Mirror(dst, dx, dy, src, sx, sy, w, h, true, false);
}
void CGraphImplement::CopyMirrorYColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                        int32_t w, int32_t h) {
    Mirror(dst, dx, dy, src, sx, sy, w, h, false, false);
}
void CGraphImplement::CopyMirrorXAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                       int32_t w, int32_t h) {
    Mirror(dst, dx, dy, src, sx, sy, w, h, true, true);
}
void CGraphImplement::CopyMirrorYAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                       int32_t w, int32_t h) {
    Mirror(dst, dx, dy, src, sx, sy, w, h, false, true);
}

void CGraphImplement::CopyRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                               int32_t h) {
    // memmove again because the same area may be copied onto itself; shifted overlaps have already
    // been given a snapshot by PairRows.
    PairRows(dst, dx, dy, src, sx, sy, w, h, true,
             [](uint8_t* d, const uint8_t* s, int32_t n) { std::memmove(d, s, static_cast<size_t>(n) * 4); });
}

void CGraphImplement::CopyAlphaRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                    int32_t w, int32_t h) {
    CopyAlpha(dst, dx, dy, src, sx, sy, w, h);
}

void CGraphImplement::BlurX(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                            int32_t h, int32_t radius) {
    Blur(dst, dx, dy, src, sx, sy, w, h, radius, true);
}

void CGraphImplement::BlurY(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                            int32_t h, int32_t radius) {
    Blur(dst, dx, dy, src, sx, sy, w, h, radius, false);
}

// Shared by both directions: a line is a row or a column, and a running sum makes the cost per
// pixel independent of the radius. Clipping comes first, so pixels outside the clipped area never
// enter the average.
void CGraphImplement::Blur(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                           int32_t h, int32_t radius, bool horizontal) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s)) return;
    int64_t xlo, xhi, ylo, yhi;
    if (!ClipAxis(dx, sx, w, d.width, s.width, false, xlo, xhi)) return;
    if (!ClipAxis(dy, sy, h, d.height, s.height, false, ylo, yhi)) return;
    int64_t cdx = dx + xlo, cdy = dy + ylo, csx = sx + xlo, csy = sy + ylo;
    int64_t cw = xhi - xlo, ch = yhi - ylo;
    View sv = s.view;
    std::vector<uint8_t> store;
    // The very same area needs no snapshot, because each line depends only on itself and is
    // buffered before it is written. A shifted area does, as one line's output could be another's
    // input.
    if (SameMemory(d, s) && Overlaps(cdx, cdy, csx, csy, cw, ch) && !(cdx == csx && cdy == csy))
        sv = Snapshot(sv, csx, csy, cw, ch, store);

    const int64_t n = horizontal ? cw : ch;  // samples per line
    const int64_t lines = horizontal ? ch : cw;
    // For a line of 10 samples a radius of 8 is not below 5, so it becomes 4 and the window holds
    // 9 samples. The limit uses the clipped length, so clipping can shrink the window.
    int64_t r = radius;
    if (r < 1)
        r = 1;
    else if (r >= n / 2)
        r = n / 2 - 1;
    // A line too short for any window is copied (a window of one sample is the copy).
    if (r < 1) r = 0;

    // The window is centred, hence an odd count. Its sum is at most taps * 255, which is why the
    // table has one entry more than that: 766 entries for radius 1.
    const int64_t taps = 2 * r + 1;
    std::vector<uint8_t> divide;
    // Bounds the table at 2049 * 255 + 1 = 522496 bytes. Larger radii divide for each byte
    // instead, with the same rounded-down result.
    const bool useTable = r <= 1024;
    if (useTable) {
        divide.resize(static_cast<size_t>(taps * 255 + 1));
        for (size_t k = 0; k < divide.size(); ++k) divide[k] = static_cast<uint8_t>(static_cast<int64_t>(k) / taps);
    }
    auto average = [&](int64_t sum) {
        return useTable ? divide[static_cast<size_t>(sum)] : static_cast<uint8_t>(sum / taps);
    };

    // Each line is read into its own buffer first, so a blur in place reads the old line.
    std::vector<uint8_t> line(static_cast<size_t>(n) * 3);
    for (int64_t l = 0; l < lines; ++l) {
        for (int64_t t = 0; t < n; ++t) {
            // Only the pixel's address depends on the direction; t runs along the line and l
            // across the lines.
            const uint8_t* p = horizontal ? sv.At(csx + t, csy + l) : sv.At(csx + l, csy + t);
            std::memcpy(&line[static_cast<size_t>(t) * 3], p, 3);
        }
        // Out-of-range positions read the nearest end of the line. The window therefore always
        // holds taps samples, and the fixed divisor stays right at the ends.
        auto sample = [&](int64_t t, int c) {
            t = std::clamp<int64_t>(t, 0, n - 1);
            return static_cast<int64_t>(line[static_cast<size_t>(t) * 3 + c]);
        };
        // Starts with the window centred on sample 0. For 10, 20, 30, 40 and r = 1 the sums are
        // 40, 60, 90 and 110, which gives 13, 20, 30 and 36.
        int64_t sum[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            for (int64_t k = -r; k <= r; ++k) sum[c] += sample(k, c);
        for (int64_t t = 0; t < n; ++t) {
            uint8_t* p = horizontal ? d.view.At(cdx + t, cdy + l) : d.view.At(cdx + l, cdy + t);
            for (int c = 0; c < 3; ++c) {
                p[c] = average(sum[c]);
                // Slides the window only after the pixel is written: the sample entering on the
                // right is added and the leftmost one removed. Reading from the line buffer
                // matters here, since the pixel leaving may already be overwritten in the surface.
                sum[c] += sample(t + r + 1, c) - sample(t - r, c);
            }
        }
    }
}

void CGraphImplement::CopyStretchColour(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                        float sx, float sy, float sw, float sh) {
    StretchNearest(dst, dx, dy, w, h, src, sx, sy, sw, sh, false);
}

void CGraphImplement::CopyStretch(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx,
                                  float sy, float sw, float sh) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s) || w <= 0 || h <= 0) return;
    int32_t ix, iy;
    // The conversions come first in the chain, so ix and iy are set before they are compared. Both
    // axes must enlarge by a whole factor; otherwise the fixed-point path takes over.
    bool exact = ToInt(sx, ix) && ToInt(sy, iy) && ix == 0 && iy == 0 && sw == static_cast<float>(s.width) &&
                 sh == static_cast<float>(s.height) && s.width < w && w % s.width == 0 && s.height < h &&
                 h % s.height == 0;
    if (!exact) {
        StretchNearest(dst, dx, dy, w, h, src, sx, sy, sw, sh, true);
        return;
    }
    // Whole-surface enlargement by integer factors: each source pixel fills a kx x ky block.
    const int32_t kx = w / s.width, ky = h / s.height;
    int64_t xlo, xhi, ylo, yhi;
    // The source is given as start 0 and length w, so only the destination clips. Offsets stay
    // relative to the whole rectangle, which keeps the blocks in place when part of it is cut off.
    if (!ClipAxis(dx, 0, w, d.width, w, false, xlo, xhi)) return;
    if (!ClipAxis(dy, 0, h, d.height, h, false, ylo, yhi)) return;
    std::vector<uint8_t> store;
    View sv = SourceFor(d, s, store);
    for (int64_t j = ylo; j < yhi; ++j) {
        uint8_t* dp = d.view.At(dx + xlo, dy + j);
        for (int64_t i = xlo; i < xhi; ++i, dp += 4) std::memcpy(dp, sv.At(i / kx, j / ky), 4);
    }
}

void CGraphImplement::StretchNearest(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                     float sx, float sy, float sw, float sh, bool allBytes) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s) || w <= 0 || h <= 0) return;
    int64_t xstep, ystep, x0, y0;
    // The step is source pixels per destination pixel. The size check above has ruled out division
    // by zero, and one unusable value abandons the call before any pixel is written.
    if (!ToFixed(sw / static_cast<float>(w), xstep) || !ToFixed(sh / static_cast<float>(h), ystep) ||
        !ToFixed(sx, x0) || !ToFixed(sy, y0))
        return;
    int64_t xlo, xhi, ylo, yhi;
    if (!ClipAxis(dx, 0, w, d.width, w, false, xlo, xhi)) return;
    if (!ClipAxis(dy, 0, h, d.height, h, false, ylo, yhi)) return;
    // The column mapping is the same for each row, so it is computed once for the visible columns
    // and reused.
    std::vector<int32_t> columns(static_cast<size_t>(xhi - xlo));
    for (int64_t i = xlo; i < xhi; ++i) columns[static_cast<size_t>(i - xlo)] = NearestIndex(x0, xstep, i, s.width);
    std::vector<uint8_t> store;
    View sv = SourceFor(d, s, store);
    // With three bytes the destination's alpha is left alone, while dp still advances by four.
    const size_t bytes = allBytes ? 4 : 3;
    for (int64_t j = ylo; j < yhi; ++j) {
        int32_t row = NearestIndex(y0, ystep, j, s.height);
        uint8_t* dp = d.view.At(dx + xlo, dy + j);
        const uint8_t* srow = sv.At(0, row);
        for (int32_t col : columns) {
            std::memcpy(dp, srow + static_cast<ptrdiff_t>(col) * 4, bytes);
            dp += 4;
        }
    }
}

void CGraphImplement::CopyShrinkAverage(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                        int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    ShrinkAverage(dst, dx, dy, w, h, src, sx, sy, sw, sh, false);
}

void CGraphImplement::CopyShrinkAverageAlpha(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                             int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    ShrinkAverage(dst, dx, dy, w, h, src, sx, sy, sw, sh, true);
}

namespace {

// One source column or row and its share in a destination pixel, filled by Taps.
struct Tap {
    int32_t index;   // source column or row, inside the surface
    int64_t weight;  // overlap length in scaled units
};

// The source spans (index k covers [k * n, (k + 1) * n)) that overlap destination span i
// (covering [i * sn, (i + 1) * sn)), by at least 1.
void Taps(int64_t i, int64_t n, int64_t sn, int64_t origin, int32_t limit, std::vector<Tap>& out) {
    // Scaling both grids to common units keeps the weights whole. Shrinking 5 to 2, pixel 0 covers
    // [0, 5) and takes sources 0, 1 and 2 with weights 2, 2 and 1. The weights add up to sn, which
    // the caller's divisor relies on.
    out.clear();
    const int64_t begin = i * sn, end = (i + 1) * sn;
    for (int64_t k = begin / n; k <= end / n; ++k) {
        int64_t overlap = std::min((k + 1) * n, end) - std::max(k * n, begin);
        // When end falls exactly on a source boundary, the loop reaches one span that only touches
        // it; its overlap of 0 is dropped here.
        if (overlap < 1) continue;
        // Positions outside the surface take the edge pixel but keep their weight, so the total
        // stays sn and the average does not darken at the edges.
        int64_t at = std::clamp<int64_t>(origin + k, 0, limit - 1);
        out.push_back({static_cast<int32_t>(at), overlap});
    }
}

}  // namespace

void CGraphImplement::ShrinkAverage(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool allBytes) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s)) return;
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    // Weighted sums reach sw * sh * 255; beyond this a 64-bit sum could not hold them.
    const int64_t area = int64_t{sw} * sh;
    // Staying below 2^55 keeps the largest sum, area * 255, under 2^63. A larger request draws
    // nothing.
    if (area >= (int64_t{1} << 55)) return;
    int64_t xlo, xhi, ylo, yhi;
    if (!ClipAxis(dx, 0, w, d.width, w, false, xlo, xhi)) return;
    if (!ClipAxis(dy, 0, h, d.height, h, false, ylo, yhi)) return;
    std::vector<uint8_t> store;
    View sv = SourceFor(d, s, store);

    std::vector<std::vector<Tap>> columnTaps(static_cast<size_t>(xhi - xlo));
    // Column taps are kept for the whole call, since each row needs them again; row taps are
    // rebuilt per row in one reused vector.
    for (int64_t i = xlo; i < xhi; ++i) Taps(i, w, sw, sx, s.width, columnTaps[static_cast<size_t>(i - xlo)]);
    const int bytes = allBytes ? 4 : 3;
    std::vector<Tap> rowTaps;
    for (int64_t j = ylo; j < yhi; ++j) {
        Taps(j, h, sh, sy, s.height, rowTaps);
        uint8_t* dp = d.view.At(dx + xlo, dy + j);
        for (const std::vector<Tap>& cols : columnTaps) {
            uint64_t sum[4] = {0, 0, 0, 0};
            for (const Tap& rt : rowTaps) {
                for (const Tap& ct : cols) {
                    const uint8_t* sp = sv.At(ct.index, rt.index);
                    // The product is the area the source pixel shares with the destination pixel.
                    // Over all taps these add up to sw * sh, the divisor used below.
                    auto weight = static_cast<uint64_t>(ct.weight * rt.weight);
                    for (int c = 0; c < bytes; ++c) sum[c] += weight * sp[c];
                }
            }
            // Rounds down: averaging 10, 20, 30 and 41 into one pixel gives 101 / 4 = 25.
            for (int c = 0; c < bytes; ++c) dp[c] = static_cast<uint8_t>(sum[c] / static_cast<uint64_t>(area));
            dp += 4;
        }
    }
}

void CGraphImplement::CopyStretchBilinear(ISurface* dst, float fdx, float fdy, float fw, float fh, ISurface* src,
                                          float fsx, float fsy, float fsw, float fsh) {
    Target d, s;
    if (!Open(dst, d) || !Open(src, s)) return;
    int32_t X, Y, W, H, ox, oy, SW, SH;
    // Positions and sizes are cut to whole pixels. Of the fractions only those of the source
    // origin survive, in fx0 and fy0.
    if (!ToInt(fdx, X) || !ToInt(fdy, Y) || !ToInt(fw, W) || !ToInt(fh, H) || !ToInt(fsx, ox) || !ToInt(fsy, oy) ||
        !ToInt(fsw, SW) || !ToInt(fsh, SH))
        return;
    if (W <= 0 || H <= 0 || SW <= 0 || SH <= 0) return;
    // The origin's fraction in 1/256 pixel: 2.5 gives ox = 2 and fx0 = 128. It is negative when
    // the origin is a negative fraction, a case sampleAt handles.
    const auto fx0 = static_cast<int64_t>((fsx - static_cast<float>(ox)) * 256.0f);
    const auto fy0 = static_cast<int64_t>((fsy - static_cast<float>(oy)) * 256.0f);
    int64_t xlo, xhi, ylo, yhi;
    if (!ClipAxis(X, 0, W, d.width, W, false, xlo, xhi)) return;
    if (!ClipAxis(Y, 0, H, d.height, H, false, ylo, yhi)) return;

    // Where a line samples: index, neighbour and 8-bit fraction, all inside the source.
    struct Sample {
        // at and next are the two pixels to mix, and frac is the weight of next out of 256. When
        // both are the same pixel, frac has no effect.
        int32_t at, next, frac;
    };
    // Takes v in 1/256 pixels from origin. Neighbours stop at the rectangle's last pixel, then at
    // the surface's edge. Enlarging 2 to 4 gives v = 0, 128, 256 and 384, so pixels 0 and 100 come
    // out as 0, 50, 100, 100.
    auto sampleAt = [](int64_t v, int32_t span, int64_t origin, int32_t limit) {
        int64_t r, next;
        if (v < 0) {
            r = next = 0;
        } else {
            r = v >> 8;
            if (r < span - 1) {
                next = r + 1;
            } else {
                r = span - 1;
                next = r;
            }
        }
        return Sample{static_cast<int32_t>(std::clamp<int64_t>(origin + r, 0, limit - 1)),
                      static_cast<int32_t>(std::clamp<int64_t>(origin + next, 0, limit - 1)),
                      static_cast<int32_t>(v & 255)};
    };
    std::vector<Sample> columns;
    columns.reserve(static_cast<size_t>(xhi - xlo));
    for (int64_t i = xlo; i < xhi; ++i) columns.push_back(sampleAt(fx0 + (i * SW * 256) / W, SW, ox, s.width));
    std::vector<uint8_t> store;
    View sv = SourceFor(d, s, store);
    for (int64_t j = ylo; j < yhi; ++j) {
        Sample row = sampleAt(fy0 + (j * SH * 256) / H, SH, oy, s.height);
        uint8_t* dp = d.view.At(X + xlo, Y + j);
        for (const Sample& col : columns) {
            const uint8_t* tl = sv.At(col.at, row.at);
            const uint8_t* tr = sv.At(col.next, row.at);
            const uint8_t* bl = sv.At(col.at, row.next);
            const uint8_t* br = sv.At(col.next, row.next);
            for (int c = 0; c < 4; ++c) {
                // Mixes along x in both rows, then between the rows. As frac stays below 256, each
                // step lies between its two inputs and the final cast loses nothing.
                int32_t top = tl[c] + (((tr[c] - tl[c]) * col.frac) >> 8);
                int32_t bottom = bl[c] + (((br[c] - bl[c]) * col.frac) >> 8);
                dp[c] = static_cast<uint8_t>(top + (((bottom - top) * row.frac) >> 8));
            }
            dp += 4;
        }
    }
}

// The process-wide object.

namespace {

// A function-local static is created on first use, so the lock is ready even if a static
// initialiser elsewhere asks for the object early.
thread::CSlimRWLock& GraphLock() {
    static thread::CSlimRWLock lock;
    return lock;
}
// Guarded by GraphLock and owning one reference, which Replace gives up when it swaps the pointer.
IGraph* g_graph = nullptr;

// Takes over the caller's reference to fresh; null just empties the slot.
void Replace(IGraph* fresh) {
    IGraph* old;
    {
        std::unique_lock lk(GraphLock());
        old = g_graph;
        g_graph = fresh;
    }
    // Released after the lock is dropped, so the work of letting go of the old object does not
    // hold up GetGraph. Callers that took their own reference can go on using it.
    if (old) old->Release();
}

}  // namespace

bool CreateGraphImplement() {
    // Empties the slot before the new object is built, so GetGraph returns an empty pointer in
    // between. The new object starts with the detected SIMD settings; choices made on the old one
    // are not carried over.
    Replace(nullptr);
    // Built outside the lock: the tables take a moment.
    Replace(new CGraphImplement());
    return true;
}

void ReleaseGraphImplement() { Replace(nullptr); }

common::CInterfacePtr<IGraph> GetGraph() {
    std::shared_lock lk(GraphLock());
    // The reference has to be taken while the shared lock is held; otherwise Replace could release
    // the object between reading the pointer and counting it.
    return common::CInterfacePtr<IGraph>(g_graph, true);
}

}  // namespace graph
