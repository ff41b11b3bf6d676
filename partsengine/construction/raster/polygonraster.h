// Scan-line polygon fill: 8 sub-scan-lines per pixel row, crossings paired by the even-odd
// rule, exact span lengths accumulated per pixel, so edges are anti-aliased both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "partsengine/construction/raster/coverage.h"
#include "partsengine/construction/raster/shapepath.h"

namespace partsengine {

class CRasterTarget;

struct CPolygonRaster {
    CRasterTarget* owner = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    CShapePath path;
    std::vector<int32_t> row;
    // Whole-pixel spans of the current row as +255 at their first pixel and -255 past their
    // last, summed into row once per row instead of pixel by pixel per sub-scan-line.
    std::vector<int32_t> runs;
    std::vector<double> crossings;  // reused by every sub-scan-line
    std::vector<size_t> rowEdges;   // the edges reaching into the current pixel row
    // The same edges ready for the formula of FindCrossingsAmong: a sub-scan-line that meets
    // none of their ends takes its crossings from these alone (finite paths only).
    struct SEdgeLine {
        double y0, y1;  // the ends' y, in the walk's order
        double lo, hi;  // the y range
        double xt, yt, dx, dy;
    };
    std::vector<SEdgeLine> rowLines;
    bool finitePath = false;
    // Indices of row the current row's spans reached (empty when touchLo > touchHi): thin
    // shapes in a wide box leave the rest at 0, which needs neither clearing nor reading.
    int32_t touchLo = 0, touchHi = -1;
    int32_t rowX0 = 0, rowX1 = 0;
    const CCoverageMask* mask = nullptr;
    // Unmasked fills into a span batch write its rows directly instead of through the callback.
    CSpanBatch* batch = nullptr;

    // Fills the (implicitly closed) path; false without owner or surface, with fewer than
    // 3 points, or when the path's box misses the surface.
    bool Fill(CoverageCallback callback);
    // Fill's checks and set-up alone (false where Fill is), leaving rows rowY0 .. rowY1 - 1 to
    // be emitted, in order, by the caller.
    bool Begin();
    int32_t rowY0 = 0, rowY1 = 0;

    bool PrepareRow(const common::CRect& rect, int32_t surfaceWidth);
    // The row's 8 sub-scan-lines into row and runs; false when they touch no pixel.
    bool CollectRow(int32_t y);
    // row summed out over its whole touched stretch (the masked path reads it pixel by pixel).
    void AccumulateRow(int32_t y);
    // The row handed on, runs of one coverage as spans; row and runs left at 0 behind it.
    void EmitRow(int32_t y, CoverageCallback callback);
    // EmitRow's pixels into the batch: the same values, kept by maximum as AddCoverage keeps them.
    void EmitRowToBatch(int32_t y, CSpanBatch& target);
    // The same values kept by maximum in a row of values indexed by x (as wide as the shown
    // width, -1 untouched); first and last widened to the pixels raised.
    void EmitRowToValues(int32_t y, int32_t* values, int32_t& first, int32_t& last);
    // Sorted crossings of the sub-scan-line Y, coincident pairs resolved.
    void FindCrossings(double y, std::vector<double>& out) const;
    // The same, looking only at the listed edges (ascending); null for all. Edges left out must
    // lie wholly above or below Y.
    void FindCrossingsAmong(double y, std::vector<double>& out, const std::vector<size_t>* edges) const;
    // The crossing of the horizontal run starting at edge i; returns the edge to go on with.
    size_t AddHorizontalRunCrossing(size_t i, double y, std::vector<double>& out) const;
    static void RemoveCoincidentCrossings(std::vector<double>& crossings);
    void AddSpans(const std::vector<double>& crossings);

private:
    // The spans of the sub-scan-line Y from rowLines, for a Y that meets no end of them (where
    // the full rules of FindCrossingsAmong apply).
    void AddPlainSpans(double y);
    // The row's spans when rowLines are two edges crossing all 8 sub-scan-lines; false (nothing
    // added) otherwise.
    bool AddTwoEdgeSpans(int32_t y);
    void AddSpanPairs(const double* crossings, size_t count);
    // AddSpanPairs for pairs already ordered and inside the row, in fewer steps; false (nothing
    // added) for any other list.
    bool AddOrderedSpanPairs(const double* crossings, size_t count);
    double ClampToRow(double x) const;
    // Whether the outline's y turns back at vertex v (a strict local top or bottom).
    bool TurnsBack(size_t v) const;
};

// While one lives, the unmasked polygon fills of its target into the target's span batch (the
// pieces of a composite stroke) are checked, with the same result, but kept back; Flush then
// fills them row by row and writes each row out once every piece has reached it, with
// FlushSpanBatch's bytes and dirty box. With nothing else in the batch (no round caps or joins)
// a row's pieces meet in one row of values instead of the batch's plane, which is never touched;
// otherwise they go into the plane and it is flushed as usual. A kept piece holds two rows as
// wide as its box: a piece that would take the kept bytes past kKeptBytes first sends the pieces
// kept so far into the plane (the same pixels), so a stroke of any length keeps at most that
// much. One per thread at a time.
class CKeptBatchFills {
public:
    static constexpr size_t kKeptBytes = size_t{4} << 20;

    explicit CKeptBatchFills(CRasterTarget& target);
    ~CKeptBatchFills();
    CKeptBatchFills(const CKeptBatchFills&) = delete;
    CKeptBatchFills& operator=(const CKeptBatchFills&) = delete;

    // FlushSpanBatch with the kept pieces drawn; the batch is not cleared here.
    bool Flush(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a);
    // Called by the target's batch fill: true when the fill was kept back or drawn into the batch
    // (result: the fill's).
    static bool Keep(CRasterTarget& target, CPolygonRaster& raster, bool& result);
    // What a prepared piece costs while kept and filled: the record, its rows, its path and the
    // per-row lists its edges fill.
    static size_t PieceBytes(const CPolygonRaster& raster);
    // The budget of every stroke from now on (0: kKeptBytes), so that small strokes can cross it.
    static void SetBudgetForTests(size_t bytes);

private:
    bool FlushRowValues(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a);
    // The kept pieces into the batch's plane, and let go.
    void SendToPlane();

    CRasterTarget& m_target;
    std::vector<CPolygonRaster> m_pieces;
    size_t m_bytes = 0;
    CKeptBatchFills* m_outer;
};

}  // namespace partsengine
