#include "partsengine/construction/raster/polygonraster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/rowwriter.h"

namespace partsengine {

namespace {

namespace polygonraster {

// i % n without a division for the indices a vertex walk meets (i < 2n).
size_t Wrap(size_t i, size_t n) {
    if (i < n) return i;
    return i - n < n ? i - n : i % n;
}

}  // namespace polygonraster

}  // namespace

bool CPolygonRaster::Begin() {
    if (!owner || !owner->HasSurface() || path.Size() < 3) return false;
    const int32_t width = owner->GetWidth();
    const common::CRect rect = path.GetClippedBounds(width, owner->GetHeight());
    if (rect.size.height <= 0) return false;
    if (!PrepareRow(rect, width)) return false;
    finitePath = std::all_of(path.xs.begin(), path.xs.end(), [](double v) { return std::isfinite(v); }) &&
                 std::all_of(path.ys.begin(), path.ys.end(), [](double v) { return std::isfinite(v); });
    rowY0 = rect.position.y;
    rowY1 = rect.position.y + rect.size.height;
    return true;
}

bool CPolygonRaster::Fill(CoverageCallback callback) {
    if (!Begin()) return false;
    for (int32_t y = rowY0; y < rowY1; ++y) {
        TakeAHandedOverEnd();  // each row walks every edge
        if (!mask) {
            if (batch)
                EmitRowToBatch(y, *batch);
            else
                EmitRow(y, callback);
            continue;
        }
        AccumulateRow(y);
        for (int32_t jj = touchLo; jj <= touchHi; ++jj) {
            const auto j = static_cast<size_t>(jj);
            // Two spans meeting in one pixel can sum past full coverage: full is the most a
            // pixel can be covered.
            int32_t coverage = std::min(row[j] / 8, 255);
            if (coverage <= 0) continue;
            const int32_t x = rowX0 + static_cast<int32_t>(j);
            if (mask) {
                const int32_t m = mask->Evaluate(x, y);
                if (m < 0) continue;
                coverage = std::min(coverage, m);
            }
            callback(x, y, coverage);
        }
    }
    std::vector<int32_t>().swap(row);
    std::vector<int32_t>().swap(runs);
    return true;
}

bool CPolygonRaster::PrepareRow(const common::CRect& rect, int32_t surfaceWidth) {
    rowX0 = std::max(0, rect.position.x - 1);
    rowX1 = static_cast<int32_t>(std::min<int64_t>(int64_t{rect.position.x} + rect.size.width + 1, surfaceWidth));
    if (rowX0 >= rowX1) return false;
    row.assign(static_cast<size_t>(rowX1 - rowX0), 0);
    runs.assign(row.size() + 1, 0);
    touchLo = rowX1 - rowX0;
    touchHi = -1;
    return true;
}

bool CPolygonRaster::CollectRow(int32_t y) {
    touchLo = rowX1 - rowX0;
    touchHi = -1;
    // The edges that reach into this pixel row; the sub-scan-lines look at those alone.
    rowEdges.clear();
    rowLines.clear();
    const size_t n = path.Size();
    const double top = y, bottom = y + 1.0;
    for (size_t i = 0; i < n; ++i) {
        const size_t i1 = polygonraster::Wrap(i + 1, n);
        const double y0 = path.ys[i], y1 = path.ys[i1];
        // Written so that an edge with a NaN end stays in, as the full walk would meet it.
        const bool above = y0 < top && y1<top, below = y0> bottom && y1 > bottom;
        if (above || below) continue;
        rowEdges.push_back(i);
        if (!finitePath) continue;
        const bool firstOnTop = y0 < y1;
        const double xt = firstOnTop ? path.xs[i] : path.xs[i1];
        const double yt = firstOnTop ? y0 : y1;
        const double xb = firstOnTop ? path.xs[i1] : path.xs[i];
        const double yb = firstOnTop ? y1 : y0;
        rowLines.push_back({y0, y1, std::min(y0, y1), std::max(y0, y1), xt, yt, xb - xt, yb - yt});
    }
    // The sub-scan-lines that meet an end of an edge take the full rules; the others only the
    // crossings of the edges' open ranges.
    uint32_t endsOnLine = finitePath ? 0 : 0xFF;
    for (const SEdgeLine& e : rowLines) {
        for (const double v : {e.y0, e.y1}) {
            if (!(v >= top && v < bottom)) continue;
            const auto k = static_cast<int32_t>((v - top) * 8);
            if (k >= 0 && k < 8 && v == y + k / 8.0) endsOnLine |= 1u << k;
        }
    }
    if (endsOnLine == 0 && rowLines.size() == 2 && AddTwoEdgeSpans(y)) return touchLo <= touchHi;
    for (int k = 0; k < 8; ++k) {
        const double sy = y + k / 8.0;
        if (!(endsOnLine & (1u << k))) {
            AddPlainSpans(sy);
            continue;
        }
        FindCrossingsAmong(sy, crossings, &rowEdges);
        AddSpans(crossings);
    }
    return touchLo <= touchHi;
}

bool CPolygonRaster::AddTwoEdgeSpans(int32_t y) {
    // The row of a bar's sides: two edges crossing every sub-scan-line, nothing else. Each
    // sub-scan-line's pair sorted, a coincident pair dropped, as the general path does.
    const SEdgeLine& e = rowLines[0];
    const SEdgeLine& f = rowLines[1];
    const double first = y, last = y + 7 / 8.0;
    if (!(e.lo < first && last < e.hi && f.lo < first && last < f.hi)) return false;
    // Both edges side by side, one lane each: the same operations on the same values as one
    // edge at a time, half the divisions' issue slots.
    using Pair = double __attribute__((vector_size(16)));
    const Pair xt = {e.xt, f.xt}, yt = {e.yt, f.yt}, dx = {e.dx, f.dx}, dy = {e.dy, f.dy};
    double pairs[16];
    size_t count = 0;
    for (int k = 0; k < 8; ++k) {
        const double sy = y + k / 8.0;
        const Pair syy = {sy, sy};
        const Pair x = xt + dx * (syy - yt) / dy;
        const double a = ClampToRow(x[0]);
        const double b = ClampToRow(x[1]);
        if (a == b) continue;
        pairs[count] = b < a ? b : a;
        pairs[count + 1] = b < a ? a : b;
        count += 2;
    }
    AddSpanPairs(pairs, count);
    return true;
}

void CPolygonRaster::AddPlainSpans(double y) {
    // Away from the ends an edge crosses where its open y range holds Y, at the very value the
    // full walk computes; a horizontal edge off the line crosses nowhere.
    constexpr size_t kLocal = 16;
    double local[kLocal];
    const bool fits = rowLines.size() <= kLocal;
    if (!fits) crossings.resize(rowLines.size());
    double* const c = fits ? local : crossings.data();
    size_t count = 0;
    for (const SEdgeLine& e : rowLines)
        if (e.lo < y && y < e.hi) c[count++] = ClampToRow(e.xt + e.dx * (y - e.yt) / e.dy);
    // Finite values (finite ends, clamped): any sort gives the walk's order.
    if (count > kLocal) {
        std::sort(c, c + count);
    } else {
        for (size_t i = 1; i < count; ++i) {
            const double v = c[i];
            size_t j = i;
            for (; j > 0 && v < c[j - 1]; --j) c[j] = c[j - 1];
            c[j] = v;
        }
    }
    for (size_t i = 1; i < count; ++i) {
        if (c[i] == c[i - 1]) {
            if (fits) crossings.assign(c, c + count);
            crossings.resize(count);
            RemoveCoincidentCrossings(crossings);
            AddSpans(crossings);
            return;
        }
    }
    AddSpanPairs(c, count);
}

void CPolygonRaster::EmitRow(int32_t y, CoverageCallback callback) {
    if (!CollectRow(y)) return;
    // Pieces of one coverage are joined and handed on as one call, as pixel by pixel.
    int32_t spanStart = 0, spanLength = 0, spanCoverage = 0;
    const auto put = [&](int32_t from, int32_t n, int32_t coverage) {
        if (spanLength > 0 && coverage == spanCoverage && spanStart + spanLength == from) {
            spanLength += n;
            return;
        }
        if (spanLength > 0 && spanCoverage > 0) {
            if (spanLength == 1)
                callback(rowX0 + spanStart, y, spanCoverage);
            else
                callback.Span(rowX0 + spanStart, y, spanLength, spanCoverage);
        }
        spanStart = from;
        spanLength = n;
        spanCoverage = coverage;
    };
    int32_t* const sums = row.data();
    int32_t* const starts = runs.data();
    // Where neither a pixel got a value nor a run starts or ends, the running sum alone is the
    // value: eight such pixels at a time are passed over in one test.
    const auto quiet = [sums, starts](int32_t j) {
        int32_t any = 0;
        for (int32_t k = 0; k < 8; ++k) any |= sums[j + k] | starts[j + k];
        return any == 0;
    };
    int32_t run = 0;
    for (int32_t j = touchLo; j <= touchHi;) {
        if (j + 8 <= touchHi + 1 && quiet(j)) {
            put(j, 8, std::min(run / 8, 255));
            j += 8;
            continue;
        }
        for (const int32_t end = std::min(j + 8, touchHi + 1); j < end; ++j) {
            run += starts[j];
            starts[j] = 0;
            put(j, 1, std::min((sums[j] + run) / 8, 255));
            sums[j] = 0;
        }
    }
    starts[touchHi + 1] = 0;
    put(touchHi + 2, 1, 0);  // the last piece out
}

void CPolygonRaster::EmitRowToBatch(int32_t y, CSpanBatch& target) {
    if (!CollectRow(y)) return;
    int32_t* const sums = row.data();
    int32_t* const starts = runs.data();
    // The row's values summed out in place (EmitRow's values, 0 where it hands on nothing),
    // then kept by maximum in one pass.
    int32_t run = 0;
    for (int32_t j = touchLo; j <= touchHi; ++j) {
        run += starts[j];
        starts[j] = 0;
        sums[j] = std::min((sums[j] + run) / 8, 255);
    }
    starts[touchHi + 1] = 0;
    target.AddCoverageRow(rowX0 + touchLo, y, touchHi - touchLo + 1, sums + touchLo);
}

void CPolygonRaster::EmitRowToValues(int32_t y, int32_t* values, int32_t& first, int32_t& last) {
    if (!CollectRow(y)) return;
    int32_t* const sums = row.data();
    int32_t* const starts = runs.data();
    // EmitRowToBatch's sums and AddCoverageRow's maximum in one pass; the row lies within 0 ..
    // the shown width, which values spans.
    int32_t* const out = values + rowX0;
    int32_t run = 0, lo = -1, hi = -1;
    for (int32_t j = touchLo; j <= touchHi; ++j) {
        run += starts[j];
        starts[j] = 0;
        const int32_t c = std::min((sums[j] + run) / 8, 255);
        sums[j] = 0;
        const int32_t stored = out[j];
        const bool raise = c > 0 && stored < c;
        out[j] = raise ? c : stored;
        lo = raise && lo < 0 ? j : lo;
        hi = raise ? j : hi;
    }
    starts[touchHi + 1] = 0;
    lo += rowX0;
    hi += rowX0;
    if (lo >= rowX0) {
        first = std::min(first, lo);
        last = std::max(last, hi);
    }
}

void CPolygonRaster::AccumulateRow(int32_t y) {
    // Only the stretch the last row touched can hold anything.
    if (touchLo <= touchHi) std::fill(row.begin() + touchLo, row.begin() + touchHi + 1, 0);
    // Whole pixels of the spans were noted as run starts and ends: one running sum adds them
    // (integers, so the same totals as adding 255 pixel by pixel).
    if (!CollectRow(y)) return;
    int32_t run = 0;
    for (auto j = static_cast<size_t>(touchLo); j <= static_cast<size_t>(touchHi); ++j) {
        run += runs[j];
        runs[j] = 0;
        row[j] += run;
    }
    runs[static_cast<size_t>(touchHi) + 1] = 0;
}

double CPolygonRaster::ClampToRow(double x) const {
    return std::clamp(x, static_cast<double>(rowX0), static_cast<double>(rowX1));
}

bool CPolygonRaster::TurnsBack(size_t v) const {
    const size_t n = path.Size();
    const double before = path.ys[polygonraster::Wrap(v + n - 1, n)];
    const double at = path.ys[v];
    const double after = path.ys[polygonraster::Wrap(v + 1, n)];
    return (at > before && after < at) || (at < before && after > at);
}

void CPolygonRaster::FindCrossings(double y, std::vector<double>& out) const { FindCrossingsAmong(y, out, nullptr); }

void CPolygonRaster::FindCrossingsAmong(double y, std::vector<double>& out, const std::vector<size_t>* edges) const {
    out.clear();
    const size_t n = path.Size();
    const auto& xs = path.xs;
    const auto& ys = path.ys;
    size_t i = 0;
    size_t next = 0;  // the first of `edges` not passed yet
    for (;;) {
        // An edge left out lies wholly above or below the line: the walk would step over it.
        if (edges) {
            while (next < edges->size() && (*edges)[next] < i) ++next;
            i = next < edges->size() ? (*edges)[next] : n;
        }
        if (i >= n) break;
        const size_t i1 = polygonraster::Wrap(i + 1, n);
        const double y0 = ys[i];
        const double y1 = ys[i1];
        if (y0 == y1) {
            i = y0 == y ? AddHorizontalRunCrossing(i, y, out) : i + 1;
            continue;
        }
        if (y == y1) {
            // The end vertex is passed through, not turned at: the next edge gives the crossing.
            const double y2 = ys[polygonraster::Wrap(i + 2, n)];
            if ((y1 < y0 && y2 < y1) || (y1 > y0 && y2 > y1)) {
                ++i;
                continue;
            }
        }
        // Where the outline only touches the line at a vertex and turns back, neither edge
        // crosses it. Paired up with a crossing at the end of the list, such a touch would span
        // to another shape part (two tips of a star on one line joined by a faint bar).
        if ((y == y1 && TurnsBack(i1)) || (y == y0 && TurnsBack(i))) {
            ++i;
            continue;
        }
        if (y < std::min(y0, y1) || y > std::max(y0, y1)) {
            ++i;
            continue;
        }
        const bool firstOnTop = y0 < y1;
        const double xt = firstOnTop ? xs[i] : xs[i1];
        const double yt = firstOnTop ? y0 : y1;
        const double xb = firstOnTop ? xs[i1] : xs[i];
        const double yb = firstOnTop ? y1 : y0;
        out.push_back(ClampToRow(xt + (xb - xt) * (y - yt) / (yb - yt)));
        ++i;
    }
    std::sort(out.begin(), out.end());
    RemoveCoincidentCrossings(out);
}

size_t CPolygonRaster::AddHorizontalRunCrossing(size_t i, double y, std::vector<double>& out) const {
    const size_t n = path.Size();
    const auto& xs = path.xs;
    const auto& ys = path.ys;
    double hi = xs[i % n];
    double lo = hi;
    size_t j = i;
    size_t edges = 0;
    while (edges < n) {
        const size_t p = j % n;
        const size_t q = (j + 1) % n;
        if (ys[p] != y || ys[q] != y) break;
        hi = std::max({hi, xs[p], xs[q]});
        lo = std::min({lo, xs[p], xs[q]});
        ++j;
        ++edges;
    }
    if (edges == n) return n;  // the whole polygon lies on the line
    const double leaving = xs[(j + 1) % n];
    out.push_back(ClampToRow(leaving > hi ? hi : lo));
    return j;
}

void CPolygonRaster::RemoveCoincidentCrossings(std::vector<double>& crossings) {
    size_t j = 0;
    while (j + 1 < crossings.size()) {
        if (crossings[j] != crossings[j + 1]) {
            ++j;
            continue;
        }
        if (j == 0 || j + 2 == crossings.size()) {
            crossings.erase(crossings.begin() + static_cast<ptrdiff_t>(j));
        } else {
            crossings.erase(crossings.begin() + static_cast<ptrdiff_t>(j),
                            crossings.begin() + static_cast<ptrdiff_t>(j + 2));
        }
    }
}

void CPolygonRaster::AddSpans(const std::vector<double>& crossings) {
    AddSpanPairs(crossings.data(), crossings.size());
}

bool CPolygonRaster::AddOrderedSpanPairs(const double* crossings, size_t count) {
    // Pairs rowX0 <= a < b <= rowX1 (so finite) on a row narrower than 2^31 / 255: every
    // truncation is a plain conversion, the first pixel always on the row, and the run and the
    // last pixel need only the right end checked.
    const int32_t x0 = rowX0, x1 = rowX1;
    if (x1 - x0 >= (INT32_MAX / 255) - 1) return false;
    for (size_t k = 0; k + 1 < count; k += 2) {
        if (!(crossings[k] >= x0 && crossings[k] < crossings[k + 1] && crossings[k + 1] <= x1)) return false;
    }
    // Indices of row and runs: pixel x is x - x0.
    int32_t* const sums = row.data();
    int32_t* const starts = runs.data();
    const int32_t end = x1 - x0;
    int32_t lo = touchLo, hi = touchHi;
    for (size_t k = 0; k + 1 < count; k += 2) {
        const double a = crossings[k];
        const double b = crossings[k + 1];
        const auto ia = static_cast<int32_t>(a);
        const auto ib = static_cast<int32_t>(b);
        const int32_t ja = ia - x0, jb = ib - x0;
        lo = std::min(lo, ja);
        if (ia == ib) {
            sums[ja] += static_cast<int32_t>((b - a) * 255);
            hi = std::max(hi, ja);
            continue;
        }
        sums[ja] += static_cast<int32_t>(255 - (a - ia) * 255);
        const int32_t last = std::min(jb, end - 1);
        if (ja + 1 <= last) {
            starts[ja + 1] += 255;
            starts[last + 1] -= 255;
        }
        if (jb + 1 < end) sums[jb + 1] += static_cast<int32_t>((b - ib) * 255);
        hi = std::max(hi, std::min(jb + 1, end - 1));
    }
    touchLo = lo;
    touchHi = hi;
    return true;
}

void CPolygonRaster::AddSpanPairs(const double* crossings, size_t count) {
    if (AddOrderedSpanPairs(crossings, count)) return;
    // The pixel adds and the touched stretch kept in locals: this runs for every sub-scan-line.
    int32_t* const sums = row.data();
    int32_t* const starts = runs.data();
    const int32_t x0 = rowX0, x1 = rowX1;
    int32_t lo = touchLo, hi = touchHi;
    const auto add = [&](int32_t x, int32_t value) {
        if (x < x0 || x >= x1) return;
        const int32_t j = x - x0;
        sums[j] += value;
        lo = std::min(lo, j);
        hi = std::max(hi, j);
    };
    for (size_t k = 0; k + 1 < count; k += 2) {
        const double a = crossings[k];
        const double b = crossings[k + 1];
        const int32_t ia = TruncToInt(a);
        const int32_t ib = TruncToInt(b);
        if (ia == ib) {
            add(ia, TruncToInt((b - a) * 255));
            continue;
        }
        add(ia, TruncToInt(255 - (a - ia) * 255));
        const int32_t first = std::max(ia + 1, x0);
        const int32_t last = std::min(ib, x1 - 1);
        if (first <= last) {
            starts[first - x0] += 255;
            starts[last - x0 + 1] -= 255;
            lo = std::min(lo, first - x0);
            hi = std::max(hi, last - x0);
        }
        add(ib + 1, TruncToInt((b - ib) * 255));
    }
    touchLo = lo;
    touchHi = hi;
}

}  // namespace partsengine

namespace partsengine {

namespace {

thread_local CKeptBatchFills* t_keptFills = nullptr;
std::atomic<size_t> g_keptBudget{0};

size_t KeptBudget() {
    const size_t set = g_keptBudget.load(std::memory_order_relaxed);
    return set > 0 ? set : CKeptBatchFills::kKeptBytes;
}

}  // namespace

CKeptBatchFills::CKeptBatchFills(CRasterTarget& target) : m_target(target), m_outer(t_keptFills) { t_keptFills = this; }

CKeptBatchFills::~CKeptBatchFills() { t_keptFills = m_outer; }

bool CKeptBatchFills::Keep(CRasterTarget& target, CPolygonRaster& raster, bool& result) {
    CKeptBatchFills* kept = t_keptFills;
    if (!kept || &kept->m_target != &target || raster.batch != &target.SpanBatch() || raster.mask) return false;
    result = raster.Begin();
    if (!result) return true;
    // The budget is looked at before the piece is recorded: a stroke of any length keeps at most
    // the budget, where each of its bars used to stay until the flush.
    const size_t bytes = PieceBytes(raster);
    const size_t budget = KeptBudget();
    if (kept->m_bytes + bytes > budget) kept->SendToPlane();
    if (bytes > budget) {
        for (int32_t y = raster.rowY0; y < raster.rowY1; ++y) raster.EmitRowToBatch(y, *raster.batch);
        return true;
    }
    kept->m_pieces.push_back(std::move(raster));
    kept->m_bytes += bytes;
    return true;
}

size_t CKeptBatchFills::PieceBytes(const CPolygonRaster& raster) {
    // The row lists (edges, their lines, crossings) hold at most one entry per edge.
    const size_t edges = raster.path.Size();
    return sizeof(CPolygonRaster) + (raster.row.capacity() + raster.runs.capacity()) * sizeof(int32_t) +
           (raster.path.xs.capacity() + raster.path.ys.capacity()) * sizeof(double) +
           edges * (sizeof(CPolygonRaster::SEdgeLine) + sizeof(size_t) + sizeof(double));
}

void CKeptBatchFills::SetBudgetForTests(size_t bytes) { g_keptBudget.store(bytes, std::memory_order_relaxed); }

void CKeptBatchFills::SendToPlane() {
    CSpanBatch& batch = m_target.SpanBatch();
    for (CPolygonRaster& piece : m_pieces)
        for (int32_t y = piece.rowY0; y < piece.rowY1; ++y) piece.EmitRowToBatch(y, batch);
    m_pieces.clear();
    m_bytes = 0;
}

bool CKeptBatchFills::Flush(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) {
    CSpanBatch& batch = m_target.SpanBatch();
    // Pieces sent to the plane before leave its box non-empty: the rest follow them there.
    bool inside = batch.IsPrepared() && batch.Box().IsEmpty();
    for (const CPolygonRaster& piece : m_pieces) {
        inside = inside && piece.rowX0 >= 0 && piece.rowX1 <= batch.Width() && piece.rowY0 >= 0 &&
                 piece.rowY1 <= batch.Height();
    }
    if (inside && mode >= kModeColour && mode <= kModeColourAlpha) return FlushRowValues(mode, r, g, b, a);
    SendToPlane();
    return m_target.FlushSpanBatch(mode, r, g, b, a);
}

bool CKeptBatchFills::FlushRowValues(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) {
    // The checks and the surface of FlushSpanBatch's flush of this mode.
    const CSpanBatch& batch = m_target.SpanBatch();
    const auto surface = m_target.GetWritableSurface();
    ISurface* s = surface.Get();
    if (!s) return false;
    const bool alphaMap = s->HasAlpha();
    const bool writes = mode != kModeAlpha || alphaMap;
    const CRowWriter writer(mode == kModeColourAlpha && !alphaMap ? kModeColour : mode, r, g, b, a);
    const int32_t right = std::min(batch.Width(), s->GetWidth()), bottom = std::min(batch.Height(), s->GetHeight());
    // The pieces by their first row: each row visits only the pieces that reach it (a pixel's value
    // is the largest any piece gives it, whatever their order).
    std::vector<size_t> order(m_pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t i, size_t j) { return m_pieces[i].rowY0 < m_pieces[j].rowY0; });
    std::vector<size_t> reaching;
    size_t next = 0;
    // One row of values, all -1 between rows; each piece's stretch written from the row's final
    // values and set back (a pixel two stretches share is written once, then left as it is).
    std::vector<int32_t> values(static_cast<size_t>(batch.Width()), -1);
    std::vector<std::pair<int32_t, int32_t>> raised;
    CDirtyBox box;
    for (int32_t y = 0; next < order.size() || !reaching.empty(); ++y) {
        if (reaching.empty()) y = m_pieces[order[next]].rowY0;  // rows no piece reaches are passed over
        while (next < order.size() && m_pieces[order[next]].rowY0 <= y) reaching.push_back(order[next++]);
        raised.clear();
        for (const size_t i : reaching) {
            int32_t first = INT32_MAX, last = -1;
            m_pieces[i].EmitRowToValues(y, values.data(), first, last);
            if (first <= last) raised.emplace_back(first, last);
        }
        for (const auto& [first, last] : raised) {
            const int32_t to = std::min(last + 1, right);
            if (writes && y < bottom && first < to)
                writer.Write(s->GetPixelAddress(first, y), values.data() + first, to - first);
            std::fill(values.begin() + first, values.begin() + last + 1, -1);
            box.AddPoint(first, y);
            box.AddPoint(last, y);
        }
        std::erase_if(reaching, [this, y](size_t i) { return m_pieces[i].rowY1 <= y + 1; });
    }
    m_pieces.clear();
    m_bytes = 0;
    if (!box.IsEmpty()) {
        m_target.DirtyBox().AddPoint(box.left, box.top);
        m_target.DirtyBox().AddPoint(box.right, box.bottom);
    }
    return true;
}

}  // namespace partsengine
