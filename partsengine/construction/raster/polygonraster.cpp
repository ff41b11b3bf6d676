#include "partsengine/construction/raster/polygonraster.h"

#include <algorithm>

#include "partsengine/construction/raster/rastertarget.h"

namespace partsengine {

namespace {

// i % n without a division for the indices a vertex walk meets (i < 2n).
size_t PolygonrasterWrap(size_t i, size_t n) {
    if (i < n) return i;
    return i - n < n ? i - n : i % n;
}

}  // namespace

bool CPolygonRaster::Fill(CoverageCallback callback) {
    if (!owner || !owner->HasSurface() || path.Size() < 3) return false;
    const int32_t width = owner->GetWidth();
    const common::CRect rect = path.GetClippedBounds(width, owner->GetHeight());
    if (rect.size.height <= 0) return false;
    if (!PrepareRow(rect, width)) return false;
    for (int32_t y = rect.position.y; y < rect.position.y + rect.size.height; ++y) {
        if (!mask) {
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

void CPolygonRaster::Touch(int32_t index) {
    touchLo = std::min(touchLo, index);
    touchHi = std::max(touchHi, index);
}

void CPolygonRaster::CollectRow(int32_t y) {
    // The edges that reach into this pixel row; the sub-scan-lines look at those alone.
    rowEdges.clear();
    const size_t n = path.Size();
    const double top = y, bottom = y + 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double y0 = path.ys[i], y1 = path.ys[PolygonrasterWrap(i + 1, n)];
        // Written so that an edge with a NaN end stays in, as the full walk would meet it.
        const bool above = y0 < top && y1<top, below = y0> bottom && y1 > bottom;
        if (!above && !below) rowEdges.push_back(i);
    }
    for (int k = 0; k < 8; ++k) {
        FindCrossingsAmong(y + k / 8.0, crossings, &rowEdges);
        AddSpans(crossings);
    }
}

void CPolygonRaster::EmitRow(int32_t y, CoverageCallback callback) {
    touchLo = rowX1 - rowX0;
    touchHi = -1;
    CollectRow(y);
    if (touchLo > touchHi) return;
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

void CPolygonRaster::AccumulateRow(int32_t y) {
    // Only the stretch the last row touched can hold anything.
    if (touchLo <= touchHi) std::fill(row.begin() + touchLo, row.begin() + touchHi + 1, 0);
    touchLo = rowX1 - rowX0;
    touchHi = -1;
    CollectRow(y);
    // Whole pixels of the spans were noted as run starts and ends: one running sum adds them
    // (integers, so the same totals as adding 255 pixel by pixel).
    if (touchLo > touchHi) return;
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
    const double before = path.ys[PolygonrasterWrap(v + n - 1, n)];
    const double at = path.ys[v];
    const double after = path.ys[PolygonrasterWrap(v + 1, n)];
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
        const size_t i1 = PolygonrasterWrap(i + 1, n);
        const double y0 = ys[i];
        const double y1 = ys[i1];
        if (y0 == y1) {
            i = y0 == y ? AddHorizontalRunCrossing(i, y, out) : i + 1;
            continue;
        }
        if (y == y1) {
            // The end vertex is passed through, not turned at: the next edge gives the crossing.
            const double y2 = ys[PolygonrasterWrap(i + 2, n)];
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

void CPolygonRaster::AddToPixel(int32_t x, int32_t value) {
    if (x < rowX0 || x >= rowX1) return;
    row[static_cast<size_t>(x - rowX0)] += value;
    Touch(x - rowX0);
}

void CPolygonRaster::AddSpans(const std::vector<double>& crossings) {
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const double a = crossings[k];
        const double b = crossings[k + 1];
        const int32_t ia = TruncToInt(a);
        const int32_t ib = TruncToInt(b);
        if (ia == ib) {
            AddToPixel(ia, TruncToInt((b - a) * 255));
            continue;
        }
        AddToPixel(ia, TruncToInt(255 - (a - ia) * 255));
        const int32_t first = std::max(ia + 1, rowX0);
        const int32_t last = std::min(ib, rowX1 - 1);
        if (first <= last) {
            runs[static_cast<size_t>(first - rowX0)] += 255;
            runs[static_cast<size_t>(last - rowX0) + 1] -= 255;
            Touch(first - rowX0);
            Touch(last - rowX0);
        }
        AddToPixel(ib + 1, TruncToInt((b - ib) * 255));
    }
}

}  // namespace partsengine
