// One draw call: vertex fetch and programs, clipping, triangle and line set-up, and the pixel
// stage, in bands of rows small enough to stay in the cache. Every band takes the triangles that
// reach it in their submission order, so every pixel sees them in that order, as if drawn one after
// another; bands share no pixel, so they are drawn on the tile threads (tiles.h) in any order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "graphengine/device/kernels.h"
#include "graphengine/device/softimpl.h"
#include "graphengine/device/tiles.h"

namespace graphdevice::soft {
namespace {

// Guard band: clip-space x and y beyond +-kGuard * w are clipped, which keeps screen coordinates
// (and so the fixed-point edge arithmetic) bounded.
constexpr float kGuard = 4.0f;
constexpr float kMinW = 1e-6f;
constexpr int32_t kSubpixel = 256;
// About 64 KB of RGBA8 target per band.
constexpr int32_t kBandBytes = 64 * 1024;
// A batch of kept draws lists and walks a triangle again in every band it reaches, and every band
// looks through every chunk's list: its bands are larger (about 128 KB of target).
constexpr int32_t kKeptBandBytes = 128 * 1024;
// With several threads a band is cut to give each thread a few bands, down to this many rows.
constexpr int32_t kMinThreadBand = 4;
// Below about this many pixels (bounding boxes) a draw stays on the calling thread.
constexpr int64_t kThreadedPixels = 8192;

std::atomic<bool> g_joinedQuads{true};
std::atomic<bool> g_alignedRects{true};
std::atomic<bool> g_keptDraws{true};
std::atomic<bool> g_cullFirst{true};
std::atomic<bool> g_deferredCopies{true};
// Kept draws are set up once about this many triangles wait (their records count as triangles
// too, CDrawQueue::Charge): set up, they stay a few megabytes.
constexpr size_t kKeptTriangles = 16384;
std::atomic<size_t> g_keptTriangles{kKeptTriangles};

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b) != 0 && (a < 0)) --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

struct ClipVertex {
    float pos[4];
    float var[kMaxVaryings];
};

// Signed distance to clip plane p; inside when >= 0.
float PlaneDistance(int32_t p, const float* v) {
    switch (p) {
    case 0: return v[2];                  // near: z >= 0
    case 1: return v[3] - v[2];           // far: z <= w
    case 2: return v[3] - kMinW;          // in front of the eye
    case 3: return kGuard * v[3] - v[0];  // guard band
    case 4: return kGuard * v[3] + v[0];
    case 5: return kGuard * v[3] - v[1];
    default: return kGuard * v[3] + v[1];
    }
}
constexpr int32_t kPlanes = 7;

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t, int32_t varyings) {
    ClipVertex r;
    for (int c = 0; c < 4; ++c) r.pos[c] = a.pos[c] + (b.pos[c] - a.pos[c]) * t;
    for (int32_t k = 0; k < varyings; ++k) r.var[k] = a.var[k] + (b.var[k] - a.var[k]) * t;
    return r;
}

struct ScreenVertex {
    int64_t X, Y;   // 8-bit subpixel fixed point
    float x, y, z;  // x, y snapped
    float invW;
    // The clip-space vertex's varyings, not copied: many triangles are culled before their planes.
    const float* var;
};

struct Triangle {
    int32_t yMin, yMax;
    int64_t X[3], Y[3], dx[3], dy[3];
    int8_t bias[3];  // 0 or -1 (read widened): a record is written and read back whole
    Interp interp;   // last: a record in a TriangleList ends after its draw's planes
};

// A draw's triangles, each record cut after the draw's planes (VertexProgram::planes): a whole
// Triangle holds kMaxVaryings planes, and a draw that uses few of them (the shadow casters 4, the
// plain models 18) would write and read back hundreds of bytes it never uses, which at a kept batch of
// thousands of triangles leave the cache before their bands read them. Records are not
// constructed (AddTriangle writes every field that is read; planes past the draw's never are) and
// never copied whole; a copy of a record's Interp (a filter's shifted planes) may read past its
// planes, so the buffer has a whole Triangle's bytes to spare after the last record.
// On cache lines of its own: the chunks' lists sit side by side, each written by the thread
// setting its chunk up at every triangle.
class alignas(64) TriangleList {
public:
    static_assert(std::is_trivially_copyable_v<Triangle> && std::is_standard_layout_v<Triangle>);
    static_assert(offsetof(Interp, v) + sizeof(Interp::v) == sizeof(Interp));
    static constexpr size_t kPlanesAt = offsetof(Triangle, interp) + offsetof(Interp, v);

    // Empties the list for records of `planes` planes each.
    void Reset(int32_t planes) {
        m_count = 0;
        const size_t bytes = kPlanesAt + static_cast<size_t>(std::max(planes, 0)) * sizeof(Plane);
        m_stride = (bytes + alignof(Triangle) - 1) / alignof(Triangle) * alignof(Triangle);
    }
    void reserve(size_t count) { Reserve(count); }
    // A new record at the end, its bytes as they were.
    Triangle& Add() {
        Reserve(m_count + 1);
        return At(m_count++);
    }
    size_t size() const { return m_count; }
    size_t HeldBytes() const { return m_words.capacity() * sizeof(uint64_t); }
    Triangle& operator[](size_t i) { return At(i); }
    const Triangle& operator[](size_t i) const { return const_cast<TriangleList*>(this)->At(i); }

    class Iterator {
    public:
        Iterator(const TriangleList* list, size_t i) : m_list(list), m_i(i) {}
        const Triangle& operator*() const { return (*m_list)[m_i]; }
        Iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_i != o.m_i; }

    private:
        const TriangleList* m_list;
        size_t m_i;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_count}; }

private:
    Triangle& At(size_t i) { return *reinterpret_cast<Triangle*>(m_words.data() + i * (m_stride / sizeof(uint64_t))); }
    void Reserve(size_t count) {
        const size_t words = (count * m_stride + sizeof(Triangle)) / sizeof(uint64_t) + 1;
        if (words <= m_words.size()) return;
        // Grown once and then reused from draw to draw (only the new words are zeroed).
        m_words.resize(std::max(words, m_words.size() * 2));
    }

    std::vector<uint64_t> m_words;
    size_t m_count = 0;
    size_t m_stride = sizeof(Triangle);
};

struct Target {
    CTexture2D* colour = nullptr;
    Level* colourLevel = nullptr;
    Level* depthLevel = nullptr;
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // scissor, inclusive
};

// A quad's two triangles (order i and i + 1) covering columns [xl, xr] of rows [yt, yb] whose
// pixels all sample consecutive texels of one texture row each (AlignedTexels).
struct AlignedRect {
    const Triangle* a;
    int32_t xl, xr, yt, yb, dx;
    size_t first;                // the texel rows' first entry in AlignedRects::rows
    const uint8_t* const* rows;  // that entry, once they are all found
};

// The aligned rectangles of a draw's triangles, or of a kept draw's chunk (FindAlignedRects).
struct AlignedRects {
    std::vector<int32_t> rectOf;  // per triangle: its pair's rectangle or -1
    std::vector<AlignedRect> rects;
    std::vector<const uint8_t*> rows;
};

// What each tile thread shades into.
// Per tile thread, each on cache lines of its own: a span's resize or clear would otherwise stall
// the neighbouring threads reading theirs. Held by the draw queue, never by the thread: draws drawn
// as the queue is released may run after the releasing thread's own objects are gone (at exit).
struct alignas(64) WorkerBuffers {
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> keep;
    std::vector<int32_t> runs;  // a pair's runs (first pixel, count) before they are shaded
    // A kept draw's chunk's vertices, read only by the chunk's own set-up: with the thread, whose
    // cache keeps them from chunk to chunk, rather than with the draw, which would stream them
    // through memory.
    std::vector<VertexOut> setupVerts;
    AlignedAnswers aligned;
    ProgramBuffers program;
};

// The rows of a batch of kept draws cut into bands: band b is rows y0 + b * band .. (to y1).
struct BandGeometry {
    int32_t y0 = 0, y1 = 0, band = 1, bands = 0;
    int32_t BandOf(int32_t y) const { return (y - y0) / band; }
};

// One primitive chunk's triangles by band, in their order (indices into the chunk's triangles), and
// the pixels of their bounding boxes. On cache lines of its own, as TriangleList.
struct alignas(64) ChunkBands {
    std::vector<uint32_t> start;  // bands + 1
    std::vector<uint16_t> list;
    std::vector<uint32_t> fill;  // while listing
    int64_t pixels = 0;
    // A quad's two triangles are found together in its chunk (they are listed next to each other).
    AlignedRects aligned;
};

// A draw's vertices and triangles; reused from draw to draw (large per-draw allocations cost page
// faults).
struct DrawStore {
    std::vector<VertexOut> verts;
    TriangleList triangles;
    std::vector<const Triangle*> order;  // the draw's triangles in submission order
    std::vector<TriangleList> chunkTriangles;
    // A kept draw's chunks' triangles by band (ChunkBands), listed where each chunk is set up.
    std::vector<ChunkBands> chunkBands;
    // A kept draw's state as it was called: what it reads and writes stays alive, and the constant
    // buffers are copied (the caller may fill them anew for the next draw).
    Pipeline pipeline;
    DrawCall call;
    uint32_t count = 0;  // vertices to fetch
    std::vector<uint8_t> psBytes[4], vsBytes[4];
    common::CInterfacePtr<CTexture2D> converted;  // a screen filter's float texture as RGBA8
    AlignedRects aligned;                         // an immediate draw's (a kept draw's are its chunks')
    size_t pooled = 0;                            // what the draw queue's pool counts it holding
};

// A copy of texels over a rectangle of an RGBA8 target (a background) that is not written yet:
// draws over it blend onto the texels where they would have read the target, so that the copy's
// bytes under what they cover are never written at all. Each row keeps the columns still to copy;
// they are copied before anything else reads or writes them, and all of them at Flush.
class CDeferredCopy {
public:
    bool Active() const { return m_level != nullptr; }
    const CTexture2D* Target() const { return m_target.Get(); }
    // Rows yt .. yb of the copy read their texels at rows[y - yt] + (x + dx) * 4 of `source`; no row
    // has columns to copy until SetRow.
    void Start(CTexture2D* target, CTexture2D* source, bool opaque, SimdLevel level, int32_t yt, int32_t yb, int32_t dx,
               const uint8_t* const* rows) {
        m_target.SetInterface(target);
        m_source.SetInterface(source);
        m_level = &target->m_levels[0];
        m_opaque = opaque;
        m_opaqueSpan = kernel::GetOpaqueSpan(level);
        m_blendOver = kernel::GetBlendOverSpan(level);
        m_yt = yt;
        m_yb = yb;
        m_dx = dx;
        m_rows.assign(rows, rows + (yb - yt + 1));
        m_runs.assign(static_cast<size_t>(yb - yt + 1), Runs{});
    }
    void SetRow(int32_t y, int32_t xl, int32_t xr) {
        Runs& r = m_runs[static_cast<size_t>(y - m_yt)];
        r.count = 1;
        r.at[0] = xl;
        r.at[1] = xr;
    }
    // Columns [xl, xr] of row y are about to be read or written: what is left of the copy there is
    // written first.
    void Copy(int32_t y, int32_t xl, int32_t xr) {
        Runs* r = RowRuns(y, xl, xr);
        if (!r) return;
        for (int32_t k = 0; k < r->count; ++k) {
            const int32_t from = std::max(xl, r->at[2 * k]), to = std::min(xr, r->at[2 * k + 1]);
            if (from <= to) CopyRun(y, from, to);
        }
        Cut(*r, xl, xr);
    }
    // Fixed blend mode 1 (`blend`, at the copy's level or any other: they give the same bytes) of
    // src over columns [xl, xr] of row y: over the copy's texels where it is still to be written.
    void BlendOver(kernel::BlendSpanFunc blend, int32_t y, int32_t xl, int32_t xr, const uint8_t* src) {
        uint8_t* dst = m_level->Row(y);
        Runs* r = RowRuns(y, xl, xr);
        if (!r) {
            blend(dst + static_cast<size_t>(xl) * 4, src, xr - xl + 1);
            return;
        }
        int32_t x = xl;
        for (int32_t k = 0; k < r->count; ++k) {
            const int32_t from = std::max(xl, r->at[2 * k]), to = std::min(xr, r->at[2 * k + 1]);
            if (from > to) continue;
            if (x < from) blend(dst + static_cast<size_t>(x) * 4, src + static_cast<size_t>(x - xl) * 4, from - x);
            m_blendOver(dst + static_cast<size_t>(from) * 4, src + static_cast<size_t>(from - xl) * 4, Texels(y, from),
                        to - from + 1);
            x = to + 1;
        }
        if (x <= xr) blend(dst + static_cast<size_t>(x) * 4, src + static_cast<size_t>(x - xl) * 4, xr - x + 1);
        Cut(*r, xl, xr);
    }
    // Everything still to copy, written; the copy is done.
    void Flush() {
        if (!Active()) return;
        for (int32_t y = m_yt; y <= m_yb; ++y) {
            const Runs& r = m_runs[static_cast<size_t>(y - m_yt)];
            for (int32_t k = 0; k < r.count; ++k) CopyRun(y, r.at[2 * k], r.at[2 * k + 1]);
        }
        m_level = nullptr;
        m_target.Reset();
        m_source.Reset();
    }

private:
    // A row's columns still to copy: runs [at[2k], at[2k + 1]] left to right. A row that would
    // need more is copied whole first.
    static constexpr int32_t kRuns = 8;
    struct Runs {
        int32_t count = 0;
        int32_t at[2 * kRuns];
    };
    // Row y's runs when any of them meets columns [xl, xr]; a full row is copied first, so that a
    // cut can split a run.
    Runs* RowRuns(int32_t y, int32_t xl, int32_t xr) {
        if (y < m_yt || y > m_yb) return nullptr;
        Runs& r = m_runs[static_cast<size_t>(y - m_yt)];
        if (r.count == 0 || xr < r.at[0] || xl > r.at[2 * r.count - 1]) return nullptr;
        if (r.count == kRuns) {
            for (int32_t k = 0; k < r.count; ++k) CopyRun(y, r.at[2 * k], r.at[2 * k + 1]);
            r.count = 0;
        }
        return r.count > 0 ? &r : nullptr;
    }
    const uint8_t* Texels(int32_t y, int32_t x) const {
        return m_rows[static_cast<size_t>(y - m_yt)] + static_cast<ptrdiff_t>(x + m_dx) * 4;
    }
    void CopyRun(int32_t y, int32_t from, int32_t to) {
        uint8_t* dst = m_level->Row(y) + static_cast<size_t>(from) * 4;
        if (m_opaque)
            m_opaqueSpan(dst, Texels(y, from), to - from + 1);
        else
            std::memcpy(dst, Texels(y, from), static_cast<size_t>(to - from + 1) * 4);
    }
    // Columns [xl, xr] taken out of the runs, in place: runs k0 .. k1 - 1 meet them, and what is
    // left of the first and the last of those takes their places (one run at most becomes two).
    static void Cut(Runs& r, int32_t xl, int32_t xr) {
        int32_t k0 = 0;
        while (k0 < r.count && r.at[2 * k0 + 1] < xl) ++k0;
        int32_t k1 = k0;
        while (k1 < r.count && r.at[2 * k1] <= xr) ++k1;
        if (k0 == k1) return;
        const int32_t first = r.at[2 * k0], last = r.at[2 * k1 - 1];
        const int32_t kept = (first < xl) + (last > xr);
        // Written out: most cuts move nothing, and a library call costs more than the move.
        if (k1 < r.count)
            std::memmove(r.at + 2 * (k0 + kept), r.at + 2 * k1,
                         static_cast<size_t>(r.count - k1) * 2 * sizeof(int32_t));
        int32_t* out = r.at + 2 * k0;
        if (first < xl) {
            out[0] = first;
            out[1] = xl - 1;
            out += 2;
        }
        if (last > xr) {
            out[0] = xr + 1;
            out[1] = last;
        }
        r.count += kept - (k1 - k0);
    }

    common::CInterfacePtr<CTexture2D> m_target, m_source;  // both held until the copy is written
    Level* m_level = nullptr;
    bool m_opaque = false;
    kernel::OpaqueSpanFunc m_opaqueSpan = nullptr;
    kernel::BlendOverSpanFunc m_blendOver = nullptr;
    int32_t m_yt = 0, m_yb = -1, m_dx = 0;
    std::vector<const uint8_t*> m_rows;
    std::vector<Runs> m_runs;
};

// A queue's draws reuse these from draw to draw.
// A tile thread's vertex inputs, written for every vertex: on cache lines of its own, as above.
struct alignas(64) WorkerVertexIn : VertexIn {
    WorkerVertexIn() = default;
    WorkerVertexIn(const VertexIn& in) : VertexIn(in) {}  // implicit: stands for a VertexIn
};

struct DrawBuffers {
    std::vector<WorkerVertexIn> vins;  // per tile thread
    DrawStore immediate;
    std::vector<uint32_t> bandStart, bandFill, bandList;
    std::vector<WorkerBuffers> workers;
    CDeferredCopy deferred;  // of the immediate draws only
};

// Vertices and primitives are fetched, shaded and set up in chunks of this many, on the tile
// threads once a draw has at least kThreadedChunks of them.
constexpr uint32_t kVertexChunk = 512;
constexpr uint32_t kPrimitiveChunk = 256;
constexpr uint32_t kThreadedChunks = 4;

// A draw of more primitives than this is drawn, or kept, in pieces of this many (whole chunks, a
// quarter of the kept budget): what it holds while it is set up and drawn is a piece's vertices
// and triangles, whatever its count. Quads are paired within a piece, as kept draws pair them
// within a chunk, so the bytes are those of the draw whole.
uint32_t PiecePrimitives() {
    const size_t quarter = std::min<size_t>(g_keptTriangles.load(std::memory_order_relaxed), size_t{1} << 24) / 4;
    return static_cast<uint32_t>(std::max<size_t>(kPrimitiveChunk, quarter / kPrimitiveChunk * kPrimitiveChunk));
}

// The vertices (or indices) of `call` that can still draw: past the end of their buffer they all
// fetch the same zeros, so only the first two of them can still belong to a triangle that is not
// degenerate, and a count beyond that draws nothing more (a bogus count must not allocate
// gigabytes).
uint32_t DrawVertexCount(const Pipeline& st, const DrawCall& call) {
    uint64_t available = 0;
    const CBuffer* vb = st.vertexBuffer.Get();
    if (call.indexed) {
        const CBuffer* ib = st.indexBuffer.Get();
        const uint32_t size = st.indexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
        if (ib && ib->m_data.size() > st.indexOffset) available = (ib->m_data.size() - st.indexOffset) / size;
    } else if (vb && st.stride > 0 && vb->m_data.size() > st.offset) {
        available = (vb->m_data.size() - st.offset) / st.stride;
    } else if (st.stride == 0) {
        available = call.count;  // every vertex reads the same bytes
    }
    available = available > call.first ? available - call.first : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(call.count, available + 2));
}

class CDraw {
public:
    CDraw(const Pipeline& st, SimdLevel level, DrawBuffers& b, DrawStore& store)
        : m_st(st),
          m_level(ClampSimdLevel(level)),
          m_triangles(store.triangles),
          m_order(store.order),
          m_bandStart(b.bandStart),
          m_bandFill(b.bandFill),
          m_bandList(b.bandList),
          m_workers(b.workers),
          m_buffers(b),
          m_store(store) {}
    // Draws the call now.
    void Run(const DrawCall& call);
    // Keeps `count` vertices of a triangle list to be set up and drawn later (the pipeline is the
    // store's copy); false when it draws nothing.
    bool Record(const DrawCall& call, uint32_t count);
    // Fetches and sets up the kept draw's primitive chunk `chunk` (of kPrimitiveChunk) with the
    // worker's buffers and lists its triangles by the bands of `bands`.
    void SetupChunk(uint32_t chunk, VertexIn& vin, WorkerBuffers& worker, const BandGeometry& bands);
    uint32_t Primitives() const { return m_store.count / 3; }
    uint32_t Chunks() const { return (Primitives() + kPrimitiveChunk - 1) / kPrimitiveChunk; }

private:
    friend class soft::CDrawQueue;
    bool Prepare();
    void FetchVertex(uint32_t index, VertexOut& out, VertexIn& vin);
    void FetchVertices(const DrawCall& call, uint32_t count, uint32_t instance);
    // Vertices [from, to) into verts[0 .. to - from).
    void FetchRange(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts);
    void FetchAndSetupList(const DrawCall& call, uint32_t count, uint32_t instance, bool fetch);
    void FetchAndSetupRange(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts,
                            TriangleList& out);
    void CullFirst(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts,
                   TriangleList& out);
    bool FacesAway(const float* a, const float* b, const float* c) const;
    // Once the draw is set up: tells its vertex shader whether culling dropped many primitives.
    void NoteCulling();
    void SetupPrimitives(D3D11_PRIMITIVE_TOPOLOGY topo, uint32_t count);
    uint32_t IndexAt(uint32_t i, bool* ok);
    void SetupTriangle(const VertexOut* a, const VertexOut* b, const VertexOut* c, TriangleList& out);
    void AddTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, TriangleList& out);
    ScreenVertex Project(const ClipVertex& c) const;
    ScreenVertex Project(const float* pos, const float* var) const;
    // Whether clip positions pos[0..2] are all inside every clip plane; if so, out[i] =
    // Project(pos[i], var[i]).
    bool InsideProjected(const float* const pos[3], const float* const var[3], ScreenVertex out[3]) const;
    [[gnu::noinline]] void ProjectEach(const float* const pos[3], const float* const var[3], ScreenVertex out[3]) const;
    void DrawLine(const VertexOut& a, const VertexOut& b);
    void RasterTriangleRows(const Triangle& t, int32_t yFrom, int32_t yTo, int32_t worker);
    void RasterPairRows(const Triangle& a, int32_t aFrom, int32_t aTo, const Triangle& b, int32_t bFrom, int32_t bTo,
                        int32_t worker);
    void RasterRectRows(const AlignedRect& r, int32_t yFrom, int32_t yTo, int32_t worker);
    void TintedRectRows(const AlignedRect& r, int32_t yFrom, int32_t yTo, int32_t worker);
    void Defer(const AlignedRect& r);
    // Over triangles at(0) .. at(count - 1), in their order; the texels looked up in `answers`.
    template <class TriangleAt>
    void FindAlignedRects(size_t count, TriangleAt at, AlignedRects& out, AlignedAnswers& answers);
    // With `runs`, the runs that pass are listed there (first pixel, count) instead of shaded.
    void Pixels(const Interp& in, int32_t y, int32_t xl, int32_t xr, int32_t worker, const SpanTexels* texels = nullptr,
                std::vector<int32_t>* runs = nullptr);
    void PixelsTwo(const Interp& li, const Interp& ri, int32_t y, int32_t xl, int32_t split, int32_t xr,
                   int32_t worker);
    void Colour(const Interp& in, int32_t y, int32_t xl, int32_t n, int32_t worker, const SpanTexels* texels);
    void DrawBands();

    const Pipeline& m_st;
    SimdLevel m_level;
    const VertexProgram* m_vp = nullptr;
    const PixelProgram* m_pp = nullptr;
    const CInputLayout* m_layout = nullptr;
    VertexFetch m_fetch;              // planned once per draw
    int32_t m_planes = kMaxVaryings;  // in each triangle (VertexProgram::planes)
    // A draw that culls fetches and shades positions first (CullFirst): their inputs.
    bool m_cullFirst = false;
    VertexFetch m_positionFetch;
    // Of a draw that culls: primitives set up and the triangles they gave (NoteCulling).
    std::atomic<uint32_t> m_primitivesSeen{0}, m_trianglesMade{0};
    const CBuffer* m_vb = nullptr;
    D3D11_RASTERIZER_DESC m_raster;
    D3D11_DEPTH_STENCIL_DESC m_depthDesc;
    D3D11_RENDER_TARGET_BLEND_DESC m_blend;
    int32_t m_fixedBlend = -1;
    kernel::BlendSpanFunc m_blendSpan = nullptr;
    bool m_depthTest = false, m_depthWrite = false, m_colourWrite = true;
    // The depth test of a span without coverage runs four pixels at a time (see Pixels).
    bool m_depthGroups = false;
    // A copying program may shade straight into the target row unless it samples the target.
    bool m_shadeInPlace = false;
    // Spans of adjoining primitives on one row may be shaded as one (the program says when).
    bool m_joinSpans = false;
    // A pair's adjoining spans on a row are depth-tested one after the other, then shaded in one
    // call of the program's shadeTwo (see PixelsTwo).
    bool m_shadeTwo = false;
    // An alpha blend that applies the program's final tint itself (one pass instead of two).
    bool m_blendTinted = false;
    // The program reads its planes only to sample this slot at these varyings (samplesOnly).
    bool m_samplesOnly = false;
    int32_t m_sampleSlot = 0, m_sampleU = 0, m_sampleV = 0;
    // Aligned rectangles' rows are their texels times m_tint (texelTint): drawn without the program.
    bool m_rectTint = false;
    uint8_t m_tint[4] = {255, 255, 255, 255};
    // The program's per-pixel discard, unless its variant keeps every pixel.
    void (*m_coverage)(const Span& span, uint8_t* keep) = nullptr;
    bool (*m_bounds)(const DrawInputs& inputs, int32_t y, int32_t* xl,
                     int32_t* xr) = nullptr;  // the program's, when asked
    // The target's rows whose clear is still pending (null: none); each band fills its own rows.
    uint8_t* m_pendingRows = nullptr;
    // The copy over this draw's target still to be written (an immediate draw's), or null.
    CDeferredCopy* m_deferred = nullptr;
    // A plain copy of its texels (texelCopy) that may be left to the next draws; its alpha made 255.
    bool m_defers = false, m_deferOpaque = false;
    Target m_target;
    D3D11_VIEWPORT m_vp_;
    DrawInputs m_inputs;
    VertexIn m_vin;
    TriangleList& m_triangles;
    std::vector<const Triangle*>& m_order;
    std::vector<uint32_t>&m_bandStart, &m_bandFill, &m_bandList;
    std::vector<WorkerBuffers>& m_workers;
    DrawBuffers& m_buffers;
    DrawStore& m_store;
    size_t m_scratchBytes = 0;
};

bool CDraw::Prepare() {
    const CVertexShader* vs = m_st.vs.Get();
    const CPixelShader* ps = m_st.ps.Get();
    m_layout = m_st.layout.Get();
    m_vb = m_st.vertexBuffer.Get();
    const CRenderTargetView* rtv = m_st.target.Get();
    if (!vs || !ps || !m_layout || !rtv || m_st.viewportCount == 0) return false;
    m_vp = vs->m_program;
    m_vin.variant = vs->m_variant;
    m_pp = ps->m_program;
    // Fewer planes than all only where neither program reads past them: the vertex program's
    // varyings and zero planes up to what the pixel program may read.
    const int32_t read = m_pp->planesRead ? m_pp->planesRead(ps->m_variant) : kMaxVaryings;
    m_planes = std::clamp(std::max({m_vp->varyingCount, m_vp->planes, read}), 0, kMaxVaryings);
    if (m_layout->m_program != m_vp) return false;  // a layout made for another program
    m_fetch.Plan(*m_layout, m_vp->inputCount, m_vp->reads ? m_vp->reads(m_vin.variant) : ~0u);
    // Inputs the variant does not read are never fetched: they hold zeros.
    std::memset(m_vin.attr, 0, sizeof(m_vin.attr));
    m_target.colour = rtv->m_texture.Get();
    if (!m_target.colour || m_target.colour->m_levels.empty()) return false;
    m_target.colourLevel = &m_target.colour->m_levels[0];
    if (const CDepthStencilView* dsv = m_st.depth.Get()) {
        CTexture2D* d = dsv->m_texture.Get();
        if (d && !d->m_levels.empty()) m_target.depthLevel = &d->m_levels[0];
    }
    m_vp_ = m_st.viewport;
    const Level& cl = *m_target.colourLevel;
    int32_t w = cl.width, h = cl.height;
    if (m_target.depthLevel) {
        w = std::min(w, m_target.depthLevel->width);
        h = std::min(h, m_target.depthLevel->height);
    }
    m_target.x0 = std::max(0, static_cast<int32_t>(std::ceil(m_vp_.TopLeftX - 0.5f)));
    m_target.y0 = std::max(0, static_cast<int32_t>(std::ceil(m_vp_.TopLeftY - 0.5f)));
    m_target.x1 = std::min(w - 1, static_cast<int32_t>(std::ceil(m_vp_.TopLeftX + m_vp_.Width - 0.5f)) - 1);
    m_target.y1 = std::min(h - 1, static_cast<int32_t>(std::ceil(m_vp_.TopLeftY + m_vp_.Height - 0.5f)) - 1);
    if (m_target.x1 < m_target.x0 || m_target.y1 < m_target.y0) return false;

    if (const CRasterizerState* r = m_st.raster.Get()) m_raster = r->m_desc;
    m_cullFirst = g_cullFirst.load(std::memory_order_relaxed) && m_vp->position && m_vp->positionReads &&
                  (m_raster.CullMode == D3D11_CULL_BACK || m_raster.CullMode == D3D11_CULL_FRONT) &&
                  vs->m_cullsMany.load(std::memory_order_relaxed);
    if (m_cullFirst) m_positionFetch.Plan(*m_layout, m_vp->inputCount, m_vp->positionReads(m_vin.variant));
    if (const CDepthStencilState* d = m_st.depthState.Get()) m_depthDesc = d->m_desc;
    if (const CBlendState* b = m_st.blend.Get()) m_blend = b->m_desc.RenderTarget[0];
    // Without depth testing nothing is written to depth either, as on any device of this shape.
    m_depthTest = m_target.depthLevel && m_depthDesc.DepthEnable;
    m_depthWrite = m_depthTest && m_depthDesc.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL;
    if (m_depthWrite) {
        m_st.depth.Get()->m_texture.Get()->m_uniform = false;
        m_st.depth.Get()->m_texture.Get()->Written();
    }
    const uint8_t mask = m_blend.RenderTargetWriteMask & 0x0F;
    m_colourWrite = mask != 0;
    if (m_colourWrite) m_target.colour->Written();
    if (m_target.colour->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM) {
        m_fixedBlend = kernel::FixedBlendMode(m_blend);
        if (m_fixedBlend >= 0) m_blendSpan = kernel::GetFixedBlendSpan(m_fixedBlend, m_level);
    }
    if (!m_colourWrite && !m_depthWrite) return false;  // nothing can change

    for (int32_t s = 0; s < kSlots; ++s) {
        SamplerSlot& slot = m_inputs.slots[s];
        if (const CShaderResourceView* v = m_st.views[s].Get()) {
            if (CTexture2D* t = v->m_texture.Get()) t->FillPending();  // sampled: its clear is due
            slot.texture = v->m_texture.Get();
            slot.firstMip = v->m_firstMip;
            slot.mipCount = v->m_mipCount;
        }
        if (const CSamplerState* smp = m_st.samplers[s].Get()) slot.sampler = smp->m_desc;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (const CBuffer* b = m_st.psConstants[i].Get())
            m_inputs.psConstants[i] = {b->m_data.data(), static_cast<uint32_t>(b->m_data.size())};
        if (const CBuffer* b = m_st.vsConstants[i].Get())
            m_vin.constants[i] = {b->m_data.data(), static_cast<uint32_t>(b->m_data.size())};
    }
    m_inputs.level = m_level;
    // Four depths are tested and written before the runs among them are shaded: only for a draw
    // that does not sample its own depth (as the pixel-by-pixel loop would show it).
    m_depthGroups =
        m_depthTest && m_level >= SimdLevel::SSE2 &&
        (m_depthDesc.DepthFunc == D3D11_COMPARISON_LESS || m_depthDesc.DepthFunc == D3D11_COMPARISON_LESS_EQUAL);
    for (const SamplerSlot& slot : m_inputs.slots)
        if (m_st.depth.Get() && slot.texture == m_st.depth.Get()->m_texture.Get()) m_depthGroups = false;
    // After the slots: a target that is also sampled has no pending rows left.
    m_pendingRows = m_target.colour->m_pendingRows.empty() ? nullptr : m_target.colour->m_pendingRows.data();
    m_shadeInPlace = m_fixedBlend == 0 && m_pp->writesSpanOnly;
    for (const SamplerSlot& slot : m_inputs.slots)
        if (slot.texture == m_target.colour) m_shadeInPlace = false;
    m_blendTinted = m_fixedBlend == 1 && m_blendSpan && m_pp->shadeUntinted;
    m_joinSpans = m_pp->joins && !m_pp->coverage && !m_depthTest;
    m_samplesOnly =
        m_joinSpans && m_pp->samplesOnly && m_pp->samplesOnly(ps->m_variant, &m_sampleSlot, &m_sampleU, &m_sampleV);
    m_inputs.variant = ps->m_variant;
    m_coverage = m_pp->keepsAll && m_pp->keepsAll(ps->m_variant) ? nullptr : m_pp->coverage;
    m_bounds = m_pp->boundsAll && m_pp->boundsAll(ps->m_variant) ? nullptr : m_pp->bounds;
    m_rectTint = m_samplesOnly && m_colourWrite && !m_coverage && !m_shadeInPlace &&
                 m_target.colour->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && m_pp->texelTint &&
                 m_pp->texelTint(m_inputs, m_tint);
    // Shading a pair's left span after its right one's depth test changes nothing where no slot
    // samples the depth buffer; an RGBA8 target blended per pixel (no tint, no coverage, no bounds).
    m_shadeTwo = m_pp->shadeTwo && !m_coverage && !m_pp->bounds && m_colourWrite && !m_shadeInPlace && !m_blendTinted &&
                 m_target.colour->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM;
    for (const SamplerSlot& slot : m_inputs.slots)
        if (m_st.depth.Get() && slot.texture == m_st.depth.Get()->m_texture.Get()) m_shadeTwo = false;
    // A screen filter that reads a float texture only as 8-bit texels reads it converted once for
    // the draw, so that the row kernels take it: the same bytes as texel by texel.
    SamplerSlot& first = m_inputs.slots[0];
    if (m_pp->reads8BitSlot0 && m_pp->reads8BitSlot0(ps->m_variant) && first.texture && first.mipCount > 0 &&
        first.texture->m_desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM) {
        if (!m_store.converted.Get()) m_store.converted.Attach(new CTexture2D);
        ConvertToRgba8(*first.texture, first.firstMip, first.mipCount, *m_store.converted.Get());
        first.texture = m_store.converted.Get();
    }
    // Slots read as 8-bit texels only take a float texture's RGBA8 copy, made again only when the
    // texture has been written since: a shadow map is converted once for all of a frame's draws.
    // Not a texture this draw writes (it would read the copy, not what it has drawn).
    const uint32_t converted = m_pp->reads8BitSlots ? m_pp->reads8BitSlots(ps->m_variant) : 0u;
    for (int32_t s = 0; s < kSlots; ++s) {
        SamplerSlot& slot = m_inputs.slots[s];
        CTexture2D* t = m_st.views[s].Get() ? m_st.views[s].Get()->m_texture.Get() : nullptr;
        if (!(converted & (1u << s)) || !t || slot.mipCount == 0 || t->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM ||
            t == m_target.colour || (m_st.depth.Get() && t == m_st.depth.Get()->m_texture.Get()))
            continue;
        slot.texture = ConvertedRgba8(*t);
    }
    // Twice a row: a program may sample into the upper half while it shades into the lower.
    m_scratchBytes = static_cast<size_t>(cl.width) * 8 + 64;
    if (m_workers.empty()) m_workers.resize(1);
    for (WorkerBuffers& w : m_workers)
        if (w.scratch.size() < m_scratchBytes) w.scratch.resize(m_scratchBytes);
    return true;
}

// Attribute bytes at p of format f as four floats (missing components 0, 0, 0, 1). Inlined into
// the per-vertex loops: a call per attribute cost as much as the conversion.
[[gnu::always_inline]] inline void FetchAttribute(const uint8_t* p, DXGI_FORMAT f, float* out) {
    switch (f) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: std::memcpy(out, p, 16); return;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        std::memcpy(out, p, 12);
        out[3] = 1.0f;
        return;
    case DXGI_FORMAT_R32G32_FLOAT:
        std::memcpy(out, p, 8);
        out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    case DXGI_FORMAT_R32_FLOAT:
        std::memcpy(out, p, 4);
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(p[c]) / 255.0f;
        return;
    case DXGI_FORMAT_R8G8B8A8_UINT:
        for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(p[c]);
        return;
    case DXGI_FORMAT_R32_SINT: {
        int32_t v;
        std::memcpy(&v, p, 4);
        out[0] = static_cast<float>(v);
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    case DXGI_FORMAT_R32_UINT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        out[0] = static_cast<float>(v);
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    default:
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
}

}  // namespace

void VertexFetch::Plan(const CInputLayout& layout, int32_t count, uint32_t inputs) {
    m_count = 0;
    m_extent = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!(inputs >> i & 1u)) continue;
        const LayoutInput& li = layout.m_inputs[i];
        m_input[m_count] = i;
        m_offset[m_count] = li.offset;
        m_format[m_count] = li.format;
        m_bytes[m_count] = FormatBytes(li.format);
        m_extent = std::max(m_extent, uint64_t{li.offset} + m_bytes[m_count]);
        ++m_count;
    }
}

void VertexFetch::Fetch(const uint8_t* data, uint64_t size, uint64_t at, VertexIn& vin) const {
    // Written as at + extent <= size without the sum: it must not wrap for any offset or stride.
    if (data && at <= size && m_extent <= size - at) {
        const uint8_t* vertex = data + at;
        for (int32_t k = 0; k < m_count; ++k) FetchAttribute(vertex + m_offset[k], m_format[k], vin.attr[m_input[k]]);
        return;
    }
    FetchEach(data, size, at, vin);
}

void VertexFetch::FetchEach(const uint8_t* data, uint64_t size, uint64_t at, VertexIn& vin) const {
    for (int32_t k = 0; k < m_count; ++k) {
        float* out = vin.attr[m_input[k]];
        // Reads past the buffer give zeros, as a bounds-checked fetch does.
        if (data && at <= size && uint64_t{m_offset[k]} + m_bytes[k] <= size - at) {
            FetchAttribute(data + at + m_offset[k], m_format[k], out);
        } else {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
        }
    }
}

namespace {

void CDraw::FetchVertex(uint32_t index, VertexOut& out, VertexIn& vin) {
    const uint64_t at = uint64_t{m_st.offset} + uint64_t{index} * m_st.stride;
    if (m_vb)
        m_fetch.Fetch(m_vb->m_data.data(), m_vb->m_data.size(), at, vin);
    else
        m_fetch.FetchEach(nullptr, 0, at, vin);
    // Only the position and the program's varyings are read (set-up, clipping): the rest of the
    // 24 need not be cleared. In sizes the compiler writes out (a call would cost more than it saves).
    static_assert(offsetof(VertexOut, var) == sizeof(VertexOut::pos));
    if (m_vp->varyingCount <= 4)
        std::memset(&out, 0, sizeof(out.pos) + 4 * sizeof(float));
    else if (m_vp->varyingCount <= 12)
        std::memset(&out, 0, sizeof(out.pos) + 12 * sizeof(float));
    else
        std::memset(&out, 0, sizeof(out));
    m_vp->run(vin, out);
}

uint32_t CDraw::IndexAt(uint32_t i, bool* ok) {
    const CBuffer* ib = m_st.indexBuffer.Get();
    const uint32_t size = m_st.indexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
    const uint64_t at = uint64_t{m_st.indexOffset} + uint64_t{i} * size;
    if (!ib || at + size > ib->m_data.size()) {
        *ok = false;
        return 0;
    }
    *ok = true;
    if (size == 4) {
        uint32_t v;
        std::memcpy(&v, ib->m_data.data() + at, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, ib->m_data.data() + at, 2);
    return v;
}

ScreenVertex CDraw::Project(const ClipVertex& c) const { return Project(c.pos, c.var); }

ScreenVertex CDraw::Project(const float* pos, const float* var) const {
    ScreenVertex s;
    const float invW = 1.0f / pos[3];
    const float nx = pos[0] * invW, ny = pos[1] * invW, nz = pos[2] * invW;
    const float sx = (nx + 1.0f) * 0.5f * m_vp_.Width + m_vp_.TopLeftX;
    const float sy = (1.0f - ny) * 0.5f * m_vp_.Height + m_vp_.TopLeftY;
    s.X = std::llrint(static_cast<double>(sx) * kSubpixel);
    s.Y = std::llrint(static_cast<double>(sy) * kSubpixel);
    s.x = static_cast<float>(s.X) / kSubpixel;
    s.y = static_cast<float>(s.Y) / kSubpixel;
    s.z = m_vp_.MinDepth + nz * (m_vp_.MaxDepth - m_vp_.MinDepth);
    s.invW = invW;
    s.var = var;
    return s;
}

// The set-up of nearly every triangle: one lane a vertex at SSE2 and up, each lane doing the
// scalar path's operations in its order (planes, then Project), so the results are its bits. The
// fixed-point coordinates are rounded from the float times kSubpixel (exact, as is its double)
// where they fit 32 bits; otherwise the scalar path projects.
bool CDraw::InsideProjected(const float* const pos[3], const float* const var[3], ScreenVertex out[3]) const {
#if defined(__x86_64__) || defined(__i386__)
    if (m_level >= SimdLevel::SSE2) {
        __m128 x = _mm_loadu_ps(pos[0]), y = _mm_loadu_ps(pos[1]), z = _mm_loadu_ps(pos[2]), w = z;
        _MM_TRANSPOSE4_PS(x, y, z, w);  // lane 3 repeats vertex 2
        const __m128 zero = _mm_setzero_ps(), gw = _mm_mul_ps(_mm_set1_ps(kGuard), w);
        __m128 inside = _mm_and_ps(_mm_cmpge_ps(z, zero), _mm_cmpge_ps(_mm_sub_ps(w, z), zero));
        inside = _mm_and_ps(inside, _mm_cmpge_ps(_mm_sub_ps(w, _mm_set1_ps(kMinW)), zero));
        inside = _mm_and_ps(inside,
                            _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(gw, x), zero), _mm_cmpge_ps(_mm_add_ps(gw, x), zero)));
        inside = _mm_and_ps(inside,
                            _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(gw, y), zero), _mm_cmpge_ps(_mm_add_ps(gw, y), zero)));
        if (_mm_movemask_ps(inside) != 0xF) return false;
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), sub = _mm_set1_ps(float{kSubpixel});
        const __m128 invW = _mm_div_ps(one, w);
        const __m128 nx = _mm_mul_ps(x, invW), ny = _mm_mul_ps(y, invW), nz = _mm_mul_ps(z, invW);
        const __m128 sx = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(nx, one), half), _mm_set1_ps(m_vp_.Width)),
                                     _mm_set1_ps(m_vp_.TopLeftX));
        const __m128 sy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, ny), half), _mm_set1_ps(m_vp_.Height)),
                                     _mm_set1_ps(m_vp_.TopLeftY));
        const __m128 fx = _mm_mul_ps(sx, sub), fy = _mm_mul_ps(sy, sub);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), limit = _mm_set1_ps(2147483648.0f);
        const __m128 fits =
            _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(fx, magnitude), limit), _mm_cmplt_ps(_mm_and_ps(fy, magnitude), limit));
        if (_mm_movemask_ps(fits) == 0xF) {
            const __m128i X = _mm_cvtps_epi32(fx), Y = _mm_cvtps_epi32(fy);
            alignas(16) int32_t xs[4], ys[4];
            alignas(16) float px[4], py[4], pz[4], iw[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(xs), X);
            _mm_store_si128(reinterpret_cast<__m128i*>(ys), Y);
            _mm_store_ps(px, _mm_div_ps(_mm_cvtepi32_ps(X), sub));
            _mm_store_ps(py, _mm_div_ps(_mm_cvtepi32_ps(Y), sub));
            _mm_store_ps(pz, _mm_add_ps(_mm_set1_ps(m_vp_.MinDepth),
                                        _mm_mul_ps(nz, _mm_set1_ps(m_vp_.MaxDepth - m_vp_.MinDepth))));
            _mm_store_ps(iw, invW);
            for (int i = 0; i < 3; ++i) out[i] = ScreenVertex{xs[i], ys[i], px[i], py[i], pz[i], iw[i], var[i]};
            return true;
        }
        ProjectEach(pos, var, out);
        return true;
    }
#endif
    for (int32_t p = 0; p < kPlanes; ++p)
        for (int i = 0; i < 3; ++i)
            if (!(PlaneDistance(p, pos[i]) >= 0.0f)) return false;
    ProjectEach(pos, var, out);
    return true;
}

// Kept out of InsideProjected: its lanes then need no registers saved around calls.
void CDraw::ProjectEach(const float* const pos[3], const float* const var[3], ScreenVertex out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = Project(pos[i], var[i]);
}

void CDraw::SetupTriangle(const VertexOut* a, const VertexOut* b, const VertexOut* c, TriangleList& out) {
    const int32_t nv = m_vp->varyingCount;
    const VertexOut* in[3] = {a, b, c};
    {
        // Nothing to clip: projected straight from the program's output.
        const float* const pos[3] = {a->pos, b->pos, c->pos};
        const float* const var[3] = {a->var, b->var, c->var};
        ScreenVertex s[3];
        if (InsideProjected(pos, var, s)) {
            AddTriangle(s[0], s[1], s[2], out);
            return;
        }
    }
    ClipVertex poly[2][3 + kPlanes];
    int32_t count = 3;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(poly[0][i].pos, in[i]->pos, sizeof(poly[0][i].pos));
        std::memcpy(poly[0][i].var, in[i]->var, sizeof(poly[0][i].var));
    }
    int32_t cur = 0;
    for (int32_t p = 0; p < kPlanes && count >= 3; ++p) {
        bool allInside = true;
        for (int32_t i = 0; i < count; ++i)
            if (!(PlaneDistance(p, poly[cur][i].pos) >= 0.0f)) allInside = false;
        if (allInside) continue;
        int32_t out = 0;
        for (int32_t i = 0; i < count; ++i) {
            const ClipVertex& s = poly[cur][i];
            const ClipVertex& e = poly[cur][(i + 1) % count];
            const float ds = PlaneDistance(p, s.pos), de = PlaneDistance(p, e.pos);
            const bool sIn = ds >= 0.0f, eIn = de >= 0.0f;
            if (sIn) poly[1 - cur][out++] = s;
            if (sIn != eIn) poly[1 - cur][out++] = Lerp(s, e, ds / (ds - de), nv);
        }
        count = out;
        cur = 1 - cur;
    }
    if (count < 3) return;
    ScreenVertex sv[3 + kPlanes];
    for (int32_t i = 0; i < count; ++i) sv[i] = Project(poly[cur][i]);
    for (int32_t i = 1; i + 1 < count; ++i) AddTriangle(sv[0], sv[i], sv[i + 1], out);
}

void CDraw::AddTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, TriangleList& out) {
    int64_t area = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
    if (area == 0) return;
    // Positive area: clockwise on screen (y down).
    const bool front = m_raster.FrontCounterClockwise ? area < 0 : area > 0;
    if (m_raster.CullMode == D3D11_CULL_BACK && !front) return;
    if (m_raster.CullMode == D3D11_CULL_FRONT && front) return;
    const ScreenVertex* v[3] = {&a, &b, &c};
    if (area < 0) std::swap(v[1], v[2]);

    const int64_t minY = std::min({v[0]->Y, v[1]->Y, v[2]->Y}), maxY = std::max({v[0]->Y, v[1]->Y, v[2]->Y});
    const int64_t rowMin = CeilDiv(minY - kSubpixel / 2, kSubpixel);
    const int64_t rowMax = FloorDiv(maxY - kSubpixel / 2, kSubpixel);
    const auto yMin = static_cast<int32_t>(std::max<int64_t>(rowMin, m_target.y0));
    const auto yMax = static_cast<int32_t>(std::min<int64_t>(rowMax, m_target.y1));
    if (yMin > yMax) return;
    const float det = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y);
    if (det == 0.0f || !std::isfinite(det)) return;

    // Built in place, every field the bands read written here (the record is not initialised).
    Triangle& t = out.Add();
    t.yMin = yMin;
    t.yMax = yMax;
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& s = *v[i];
        const ScreenVertex& e = *v[(i + 1) % 3];
        t.X[i] = s.X;
        t.Y[i] = s.Y;
        t.dx[i] = e.X - s.X;
        t.dy[i] = e.Y - s.Y;
        // Top-left rule: pixel centres on a top edge (horizontal, interior below) or a left edge
        // (interior to the right) belong to the triangle; on any other edge they do not.
        const bool topLeft = (t.dy[i] == 0 && t.dx[i] > 0) || t.dy[i] < 0;
        t.bias[i] = topLeft ? 0 : -1;
    }
    Interp& in = t.interp;
    in.x0 = v[0]->x;
    in.y0 = v[0]->y;
    const int32_t n = m_vp->varyingCount;
    in.count = n;
    in.perspective = !(v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW);
    in.flat = 0;
    // Every plane's slopes (the varyings, then z, then q) straight from the corners' values, in a
    // loop the compiler vectorises: each lane does one plane's operations in the same order, so the
    // planes are the same bit for bit. (Staged on the stack first, the corners were read back by
    // wider loads than wrote them, a stall on every triangle that waited for every store before it:
    // long, with the records' stores waiting for their cache lines.)
    constexpr int32_t kLanes = kMaxVaryings + 2;
    float first[kLanes], pa[kLanes], pb[kLanes];
    const float x1 = v[1]->x - v[0]->x, y1 = v[1]->y - v[0]->y, x2 = v[2]->x - v[0]->x, y2 = v[2]->y - v[0]->y;
    const float *const c0 = v[0]->var, *const c1 = v[1]->var, *const c2 = v[2]->var;
    if (in.perspective) {
        const float w0 = v[0]->invW, w1 = v[1]->invW, w2 = v[2]->invW;
        for (int32_t k = 0; k < n; ++k) {
            const float e0 = c0[k] * w0, d1 = c1[k] * w1 - e0, d2 = c2[k] * w2 - e0;
            first[k] = e0;
            pa[k] = (d1 * y2 - d2 * y1) / det;
            pb[k] = (x1 * d2 - x2 * d1) / det;
        }
    } else {
        for (int32_t k = 0; k < n; ++k) {
            const float e0 = c0[k], d1 = c1[k] - e0, d2 = c2[k] - e0;
            pa[k] = (d1 * y2 - d2 * y1) / det;
            pb[k] = (x1 * d2 - x2 * d1) / det;
        }
    }
    // The planes' values at corner 0: without perspective the varyings as they are (a copy of them
    // would be read back as one).
    const float* const f0s = in.perspective ? first : c0;
    const float corners[2][3] = {{v[0]->z, v[1]->z, v[2]->z}, {v[0]->invW, v[1]->invW, v[2]->invW}};
    for (int32_t j = 0; j < 2; ++j) {
        const float e0 = corners[j][0], d1 = corners[j][1] - e0, d2 = corners[j][2] - e0;
        pa[n + j] = (d1 * y2 - d2 * y1) / det;
        pb[n + j] = (x1 * d2 - x2 * d1) / det;
    }
    int32_t k = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (m_level >= SimdLevel::SSE2) {
        // Four planes at a time: their {a, b, f0} interleaved by shuffles, their flat bits from one
        // compare (a == 0 and b == 0, as Plane::Flat).
        static_assert(sizeof(Plane) == 3 * sizeof(float));
        const __m128 zero = _mm_setzero_ps();
        for (; k + 4 <= n; k += 4) {
            const __m128 a = _mm_loadu_ps(pa + k), b = _mm_loadu_ps(pb + k), f0 = _mm_loadu_ps(f0s + k);
            const __m128 ab01 = _mm_unpacklo_ps(a, b), ab23 = _mm_unpackhi_ps(a, b);
            const __m128 f0a1 = _mm_shuffle_ps(f0, ab01, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 b1f1 = _mm_shuffle_ps(ab01, f0, _MM_SHUFFLE(1, 1, 3, 3));
            const __m128 f2a3 = _mm_shuffle_ps(f0, ab23, _MM_SHUFFLE(2, 2, 2, 2));
            const __m128 b3f3 = _mm_shuffle_ps(ab23, f0, _MM_SHUFFLE(3, 3, 3, 3));
            float* out = &in.v[k].a;
            _mm_storeu_ps(out, _mm_shuffle_ps(ab01, f0a1, _MM_SHUFFLE(2, 0, 1, 0)));      // a0 b0 f0 a1
            _mm_storeu_ps(out + 4, _mm_shuffle_ps(b1f1, ab23, _MM_SHUFFLE(1, 0, 2, 0)));  // b1 f1 a2 b2
            _mm_storeu_ps(out + 8, _mm_shuffle_ps(f2a3, b3f3, _MM_SHUFFLE(2, 0, 2, 0)));  // f2 a3 b3 f3
            const int flat = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(a, zero), _mm_cmpeq_ps(b, zero)));
            in.flat |= static_cast<uint32_t>(flat) << k;
        }
    }
#endif
    for (; k < n; ++k) {
        in.v[k] = Plane{pa[k], pb[k], f0s[k]};
        if (in.v[k].Flat()) in.flat |= 1u << k;
    }
    // Planes a paired pixel program may read past the varyings: zero, as the varyings would give.
    for (k = n; k < m_planes; ++k) in.v[k] = Plane{};
    in.z = Plane{pa[n], pb[n], v[0]->z};
    in.q = in.perspective ? Plane{pa[n + 1], pb[n + 1], v[0]->invW} : Plane{};
}

// Each edge bounds the row's span at floor(c / K) (or minus that), with c growing by dx * 256 a row:
// one division per edge at the first row, then an exact quotient-and-remainder step.
class CRowWalker {
public:
    CRowWalker(const Triangle& t, int32_t yFrom, int32_t yTo) : m_t(t) {
        const int64_t py0 = int64_t{yFrom} * kSubpixel + kSubpixel / 2;
        for (int i = 0; i < 3; ++i) {
            EdgeStep& s = m_e[i];
            s.c = t.dx[i] * (py0 - t.Y[i]) - t.dy[i] * (kSubpixel / 2 - t.X[i]) + t.bias[i];
            const int64_t k = t.dy[i] * kSubpixel;
            s.kind = k == 0 ? 0 : (k > 0 ? 1 : 2);
            // Every member set on every path (not zeroed first: the walkers are made per pair).
            s.K = k > 0 ? k : -k;
            s.q = s.r = s.qs = s.rs = 0;
            if (s.kind == 0) continue;
            s.q = FloorDiv(s.c, s.K);
            s.r = s.c - s.q * s.K;
            if (yTo == yFrom) continue;  // no step (a one-row triangle: the division is worth saving)
            const int64_t dc = t.dx[i] * kSubpixel;
            s.qs = FloorDiv(dc, s.K);
            s.rs = dc - s.qs * s.K;
        }
    }
    // The current row's span within [x0, x1]; empty when xl > xr.
    void Span(int64_t x0, int64_t x1, int64_t* xl, int64_t* xr) const {
        *xl = x0;
        *xr = x1;
        for (const EdgeStep& s : m_e) {
            if (s.kind == 0) {
                if (s.c < 0) *xl = *xr + 1;
            } else if (s.kind == 1) {
                *xr = std::min(*xr, s.q);
            } else {
                *xl = std::max(*xl, -s.q);
            }
        }
    }
    void Step() {
        for (int i = 0; i < 3; ++i) {
            EdgeStep& s = m_e[i];
            if (s.kind == 0) {
                s.c += m_t.dx[i] * kSubpixel;
                continue;
            }
            s.q += s.qs;
            s.r += s.rs;
            if (s.r >= s.K) {
                s.r -= s.K;
                ++s.q;
            }
        }
    }

private:
    struct EdgeStep {
        int kind;  // 0: all or nothing, 1: right bound, 2: left bound
        int64_t c, K, q, r, qs, rs;
    };
    const Triangle& m_t;
    EdgeStep m_e[3];
};

void CDraw::RasterTriangleRows(const Triangle& t, int32_t yFrom, int32_t yTo, int32_t worker) {
    CRowWalker w(t, yFrom, yTo);
    for (int32_t y = yFrom; y <= yTo; ++y) {
        int64_t xl = 0, xr = 0;
        w.Span(m_target.x0, m_target.x1, &xl, &xr);
        if (xl <= xr) Pixels(t.interp, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr), worker);
        if (y == yTo) break;
        w.Step();
    }
}

// Two triangles that share an edge, each running it the other way round (both wound alike after
// set-up), lie on opposite sides of it and the fill rule gives each pixel on it to one of them:
// they share no pixel, so their rows may be drawn interleaved. A quad's two halves are such a pair,
// and row by row each texture and target row is read once, in order.
bool Adjoining(const Triangle& a, const Triangle& b) {
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            if (a.X[i] == b.X[j1] && a.Y[i] == b.Y[j1] && a.X[i1] == b.X[j] && a.Y[i1] == b.Y[j]) return true;
        }
    }
    return false;
}

void CDraw::RasterPairRows(const Triangle& a, int32_t aFrom, int32_t aTo, const Triangle& b, int32_t bFrom, int32_t bTo,
                           int32_t worker) {
    CRowWalker wa(a, aFrom, aTo), wb(b, bFrom, bTo);
    for (int32_t y = std::min(aFrom, bFrom); y <= std::max(aTo, bTo); ++y) {
        int64_t xl = 0, xr = 0;
        if ((m_joinSpans || m_shadeTwo) && y >= aFrom && y <= aTo && y >= bFrom && y <= bTo) {
            int64_t bl = 0, br = 0;
            wa.Span(m_target.x0, m_target.x1, &xl, &xr);
            wb.Span(m_target.x0, m_target.x1, &bl, &br);
            if (xl <= xr && bl <= br && (xr + 1 == bl || br + 1 == xl)) {
                const bool aLeft = xr + 1 == bl;
                const Interp& li = aLeft ? a.interp : b.interp;
                const Interp& ri = aLeft ? b.interp : a.interp;
                const int64_t from = std::min(xl, bl), split = aLeft ? bl : xl, to = std::max(xr, br);
                const Span left{&li, &m_inputs, static_cast<int32_t>(from), y, static_cast<int32_t>(split - from)};
                const Span right{&ri, &m_inputs, static_cast<int32_t>(split), y, static_cast<int32_t>(to - split + 1)};
                if (m_joinSpans && m_pp->joins(left, right)) {
                    Pixels(li, y, left.x, static_cast<int32_t>(to), worker);
                } else if (m_shadeTwo) {
                    PixelsTwo(li, ri, y, left.x, right.x, static_cast<int32_t>(to), worker);
                } else {
                    Pixels(a.interp, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr), worker);
                    Pixels(b.interp, y, static_cast<int32_t>(bl), static_cast<int32_t>(br), worker);
                }
            } else {
                if (xl <= xr) Pixels(a.interp, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr), worker);
                if (bl <= br) Pixels(b.interp, y, static_cast<int32_t>(bl), static_cast<int32_t>(br), worker);
            }
            if (y < aTo) wa.Step();
            if (y < bTo) wb.Step();
            continue;
        }
        if (y >= aFrom && y <= aTo) {
            wa.Span(m_target.x0, m_target.x1, &xl, &xr);
            if (xl <= xr) Pixels(a.interp, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr), worker);
            if (y < aTo) wa.Step();
        }
        if (y >= bFrom && y <= bTo) {
            wb.Span(m_target.x0, m_target.x1, &xl, &xr);
            if (xl <= xr) Pixels(b.interp, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr), worker);
            if (y < bTo) wb.Step();
        }
    }
}

// Quads whose two halves tile an axis-aligned rectangle and sample their texture one texel a pixel,
// unfiltered (found once for the draw or the kept chunk, for every span the pair's rows could be cut
// into): their rows are drawn whole, with those texels handed to the program.
template <class TriangleAt>
void CDraw::FindAlignedRects(size_t count, TriangleAt at, AlignedRects& out, AlignedAnswers& answers) {
    std::vector<int32_t>& rectOf = out.rectOf;
    std::vector<AlignedRect>& rects = out.rects;
    std::vector<const uint8_t*>& rows = out.rows;
    rectOf.clear();
    rects.clear();
    rows.clear();
    if (!m_samplesOnly || !g_joinedQuads.load(std::memory_order_relaxed) ||
        !g_alignedRects.load(std::memory_order_relaxed))
        return;
    rectOf.assign(count, -1);
    for (size_t i = 0; i + 1 < count; ++i) {
        const Triangle& a = at(i);
        const Triangle& b = at(i + 1);
        if (!Adjoining(a, b)) continue;
        const int64_t xa = std::min({a.X[0], a.X[1], a.X[2]}), xb = std::max({a.X[0], a.X[1], a.X[2]});
        const int64_t ya = std::min({a.Y[0], a.Y[1], a.Y[2]}), yb = std::max({a.Y[0], a.Y[1], a.Y[2]});
        bool corners = true;
        for (const Triangle* t : {&a, &b})
            for (int k = 0; k < 3; ++k)
                if ((t->X[k] != xa && t->X[k] != xb) || (t->Y[k] != ya && t->Y[k] != yb)) corners = false;
        const size_t next = i + 1;
        i = next;  // the band loop takes the two as a pair either way
        if (!corners) continue;
        // Pixel centres on the left and top edges are inside, on the right and bottom ones not.
        const int64_t xl = std::max<int64_t>(CeilDiv(xa - kSubpixel / 2, kSubpixel), m_target.x0);
        const int64_t xr = std::min<int64_t>(CeilDiv(xb - kSubpixel / 2, kSubpixel) - 1, m_target.x1);
        const int64_t yt = std::max<int64_t>(CeilDiv(ya - kSubpixel / 2, kSubpixel), m_target.y0);
        const int64_t ybot = std::min<int64_t>(CeilDiv(yb - kSubpixel / 2, kSubpixel) - 1, m_target.y1);
        if (xl > xr || yt > ybot) continue;
        const size_t first = rows.size();
        rows.resize(first + static_cast<size_t>(ybot - yt + 1));
        int32_t dx = 0;
        if (!AlignedTexels(a.interp, b.interp, m_inputs, m_sampleSlot, m_sampleU, m_sampleV, static_cast<int32_t>(xl),
                           static_cast<int32_t>(xr), static_cast<int32_t>(yt), static_cast<int32_t>(ybot), &dx,
                           rows.data() + first, answers)) {
            rows.resize(first);
            continue;
        }
        rectOf[next - 1] = static_cast<int32_t>(rects.size());
        rects.push_back({&a, static_cast<int32_t>(xl), static_cast<int32_t>(xr), static_cast<int32_t>(yt),
                         static_cast<int32_t>(ybot), dx, first, nullptr});
    }
    for (AlignedRect& r : rects) r.rows = rows.data() + r.first;
}

// The rows Pixels and Colour would copy, each with the clear pending under it settled as Colour
// settles it, are left to the next draws (CDeferredCopy).
void CDraw::Defer(const AlignedRect& r) {
    CDeferredCopy& d = m_buffers.deferred;
    d.Flush();
    m_deferred = nullptr;
    // The sampled texture is the view's (m_defers: not a converted copy).
    d.Start(m_target.colour, m_st.views[m_sampleSlot].Get()->m_texture.Get(), m_deferOpaque, m_level, r.yt, r.yb, r.dx,
            r.rows);
    Level& l = *m_target.colourLevel;
    for (int32_t y = r.yt; y <= r.yb; ++y) {
        int32_t xl = r.xl, xr = r.xr;
        if (m_bounds && !m_bounds(m_inputs, y, &xl, &xr)) continue;
        if (m_pendingRows && m_pendingRows[y]) {
            if (xl != 0 || xr != l.width - 1) std::memset(l.Row(y), m_target.colour->m_pendingByte, l.pitch);
            m_pendingRows[y] = 0;
        }
        d.SetRow(y, xl, xr);
    }
}

void CDraw::RasterRectRows(const AlignedRect& r, int32_t yFrom, int32_t yTo, int32_t worker) {
    if (m_rectTint) {
        TintedRectRows(r, yFrom, yTo, worker);
        return;
    }
    const uint8_t* const* rows = r.rows;
    for (int32_t y = yFrom; y <= yTo; ++y) {
        const SpanTexels texels{&r.a->interp, m_sampleSlot, m_sampleU, m_sampleV, rows[y - r.yt], r.dx};
        Pixels(r.a->interp, y, r.xl, r.xr, worker, &texels);
    }
}

// What Pixels and Colour do with those rows, the program's shade being the texels times the tint:
// without a call through the program and its set-up for every row of the small quads.
void CDraw::TintedRectRows(const AlignedRect& r, int32_t yFrom, int32_t yTo, int32_t worker) {
    const uint8_t* const* rows = r.rows;
    Level& l = *m_target.colourLevel;
    const bool untinted = (m_tint[0] & m_tint[1] & m_tint[2] & m_tint[3]) == 255;
    const kernel::BlendTintedSpanFunc blendTinted = kernel::GetBlendTintedSpan(m_level);
    uint8_t* scratch = m_workers[worker].scratch.data();
    for (int32_t y = yFrom; y <= yTo; ++y) {
        int32_t xl = r.xl, xr = r.xr;
        if (m_bounds && !m_bounds(m_inputs, y, &xl, &xr)) continue;
        const int32_t n = xr - xl + 1;
        if (m_pendingRows && m_pendingRows[y]) {
            if (m_fixedBlend != 0 || xl != 0 || n != l.width)
                std::memset(l.Row(y), m_target.colour->m_pendingByte, l.pitch);
            m_pendingRows[y] = 0;
        }
        uint8_t* dst = l.Row(y) + static_cast<size_t>(xl) * 4;
        const uint8_t* src = rows[y - r.yt] + static_cast<ptrdiff_t>(xl + r.dx) * 4;
        if (m_deferred) {
            if (untinted && m_fixedBlend == 1) {
                m_deferred->BlendOver(m_blendSpan, y, xl, xr, src);
                continue;
            }
            m_deferred->Copy(y, xl, xr);
        }
        if (!untinted && m_blendTinted) {
            blendTinted(dst, src, m_tint, n);
            continue;
        }
        if (!untinted) {
            kernel::ModulateSpan(m_level, scratch, src, m_tint, n);
            src = scratch;
        }
        if (m_blendSpan)
            m_blendSpan(dst, src, n);
        else
            kernel::BlendSpanReference(m_blend, dst, src, n);
    }
}

uint32_t Depth24(float z) {
    const double d = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0;
    return static_cast<uint32_t>(d * 16777215.0 + 0.5);
}

bool DepthPasses(D3D11_COMPARISON_FUNC f, uint32_t z, uint32_t stored) {
    switch (f) {
    case D3D11_COMPARISON_NEVER: return false;
    case D3D11_COMPARISON_LESS: return z < stored;
    case D3D11_COMPARISON_EQUAL: return z == stored;
    case D3D11_COMPARISON_LESS_EQUAL: return z <= stored;
    case D3D11_COMPARISON_GREATER: return z > stored;
    case D3D11_COMPARISON_NOT_EQUAL: return z != stored;
    case D3D11_COMPARISON_GREATER_EQUAL: return z >= stored;
    default: return true;
    }
}

void CDraw::Pixels(const Interp& in, int32_t y, int32_t xl, int32_t xr, int32_t worker, const SpanTexels* texels,
                   std::vector<int32_t>* runs) {
    if (m_bounds && !m_bounds(m_inputs, y, &xl, &xr)) return;
    auto shade = [&](int32_t from, int32_t count) {
        if (runs) {
            runs->push_back(from);
            runs->push_back(count);
        } else if (m_colourWrite) {
            Colour(in, y, from, count, worker, texels);
        }
    };
    const uint8_t* keep = nullptr;
    if (m_coverage) {
        std::vector<uint8_t>& k = m_workers[worker].keep;
        k.resize(static_cast<size_t>(xr - xl + 1));
        m_coverage(Span{&in, &m_inputs, xl, y, xr - xl + 1}, k.data());
        keep = k.data();
    }
    if (!m_depthTest && !keep) {
        shade(xl, xr - xl + 1);
        return;
    }
    uint32_t* depth = m_depthTest ? reinterpret_cast<uint32_t*>(m_target.depthLevel->Row(y)) : nullptr;
    const float py = static_cast<float>(y) + 0.5f;
    const float zrow = in.z.b * (py - in.y0) + in.z.f0;
    int32_t runStart = -1;
    int32_t x = xl;
#ifdef __SSE2__
    if (m_depthGroups && !keep) {
        // The loop below four pixels at a time: the same depths (Depth24's clamp and double
        // arithmetic), the same test and writes, the same runs shaded in the same order.
        const bool lessEqual = m_depthDesc.DepthFunc == D3D11_COMPARISON_LESS_EQUAL;
        const __m128 a = _mm_set1_ps(in.z.a), x0 = _mm_set1_ps(in.x0), row = _mm_set1_ps(zrow);
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
        const __m128d scale = _mm_set1_pd(16777215.0), halfD = _mm_set1_pd(0.5);
        const __m128i low24 = _mm_set1_epi32(0xFFFFFF), offsets = _mm_setr_epi32(0, 1, 2, 3);
        for (; x + 3 <= xr; x += 4) {
            const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), offsets)), half);
            const __m128 zf = _mm_add_ps(_mm_mul_ps(a, _mm_sub_ps(px, x0)), row);
            // z > 0 ? min(z, 1) : 0 (NaN too), then z * 16777215 + 0.5 in double, truncated.
            const __m128 d = _mm_and_ps(_mm_cmpgt_ps(zf, _mm_setzero_ps()), _mm_min_ps(zf, one));
            const __m128i zl = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(d), scale), halfD));
            const __m128i zh =
                _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), scale), halfD));
            const __m128i z = _mm_unpacklo_epi64(zl, zh);
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x));
            // Both sides are below 2^24: the signed comparisons are the unsigned ones.
            const __m128i stored = _mm_and_si128(word, low24);
            const __m128i pass = lessEqual ? _mm_andnot_si128(_mm_cmpgt_epi32(z, stored), _mm_set1_epi32(-1))
                                           : _mm_cmplt_epi32(z, stored);
            if (m_depthWrite) {
                const __m128i written = _mm_or_si128(_mm_andnot_si128(low24, word), z);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + x),
                                 _mm_or_si128(_mm_and_si128(pass, written), _mm_andnot_si128(pass, word)));
            }
            const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
            if (bits == 0xF && runStart >= 0) continue;
            for (int32_t k = 0; k < 4; ++k) {
                const bool passed = (bits >> k) & 1;
                if (passed && runStart < 0) runStart = x + k;
                if (!passed && runStart >= 0) {
                    shade(runStart, x + k - runStart);
                    runStart = -1;
                }
            }
        }
    }
#endif
    for (; x <= xr + 1; ++x) {
        bool pass = false;
        if (x <= xr) {
            pass = !keep || keep[x - xl] != 0;
            if (pass && depth) {
                const uint32_t z = Depth24(in.z.a * ((static_cast<float>(x) + 0.5f) - in.x0) + zrow);
                const uint32_t stored = depth[x] & 0xFFFFFFu;
                pass = DepthPasses(m_depthDesc.DepthFunc, z, stored);
                if (pass && m_depthWrite) depth[x] = (depth[x] & 0xFF000000u) | z;
            }
        }
        if (pass && runStart < 0) runStart = x;
        if (!pass && runStart >= 0) {
            shade(runStart, x - runStart);
            runStart = -1;
        }
    }
}

// A pair's two spans of row y, `ri`'s from `split` on where `li`'s ends: both depth-tested as
// Pixels tests them, then shaded. Where every pixel of both passed, in one call of the program's
// shadeTwo and one blend; else their runs one by one, left to right. Neither span's depth test or
// shading reads what the other's writes (m_shadeTwo), and the runs cover pixels of their own: the
// bytes of Pixels over each span.
void CDraw::PixelsTwo(const Interp& li, const Interp& ri, int32_t y, int32_t xl, int32_t split, int32_t xr,
                      int32_t worker) {
    std::vector<int32_t>& runs = m_workers[worker].runs;
    runs.clear();
    Pixels(li, y, xl, split - 1, worker, nullptr, &runs);
    const size_t leftRuns = runs.size();
    Pixels(ri, y, split, xr, worker, nullptr, &runs);
    if (leftRuns == 2 && runs.size() == 4 && runs[1] == split - xl && runs[3] == xr - split + 1) {
        const int32_t n = xr - xl + 1;
        Level& l = *m_target.colourLevel;
        if (m_pendingRows && m_pendingRows[y]) {
            // As Colour: a copy over the whole row replaces every byte the clear would have written.
            if (m_fixedBlend != 0 || xl != 0 || n != l.width)
                std::memset(l.Row(y), m_target.colour->m_pendingByte, l.pitch);
            m_pendingRows[y] = 0;
        }
        if (m_deferred) m_deferred->Copy(y, xl, xr);
        const Span left{&li, &m_inputs, xl, y, split - xl}, right{&ri, &m_inputs, split, y, xr - split + 1};
        const uint8_t* src = m_pp->shadeTwo(left, right, m_workers[worker].scratch.data());
        uint8_t* dst = l.Row(y) + static_cast<size_t>(xl) * 4;
        if (m_blendSpan)
            m_blendSpan(dst, src, n);
        else
            kernel::BlendSpanReference(m_blend, dst, src, n);
        return;
    }
    for (size_t k = 0; k < runs.size(); k += 2)
        Colour(k < leftRuns ? li : ri, y, runs[k], runs[k + 1], worker, nullptr);
}

// FloatToHalf(i / 255) for every byte i.
const uint16_t* UnitHalves() {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int32_t i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = FloatToHalf(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table.data();
}

float FactorF(D3D11_BLEND blend, float sc, float sa, float dc, float da) {
    switch (blend) {
    case D3D11_BLEND_ZERO: return 0.0f;
    case D3D11_BLEND_ONE: return 1.0f;
    case D3D11_BLEND_SRC_COLOR: return sc;
    case D3D11_BLEND_INV_SRC_COLOR: return 1.0f - sc;
    case D3D11_BLEND_SRC_ALPHA: return sa;
    case D3D11_BLEND_INV_SRC_ALPHA: return 1.0f - sa;
    case D3D11_BLEND_DEST_ALPHA: return da;
    case D3D11_BLEND_INV_DEST_ALPHA: return 1.0f - da;
    case D3D11_BLEND_DEST_COLOR: return dc;
    case D3D11_BLEND_INV_DEST_COLOR: return 1.0f - dc;
    }
    return 0.0f;
}

void CDraw::Colour(const Interp& in, int32_t y, int32_t xl, int32_t n, int32_t worker, const SpanTexels* texels) {
    WorkerBuffers& wb = m_workers[worker];
    uint8_t* scratch = wb.scratch.data();
    const Span span{&in, &m_inputs, xl, y, n, texels, &wb.program};
    Level& l = *m_target.colourLevel;
    const DXGI_FORMAT format = m_target.colour->m_desc.Format;
    if (format == DXGI_FORMAT_R8G8B8A8_UNORM) {
        if (m_pendingRows && m_pendingRows[y]) {
            // A copy over the whole row replaces every byte the clear would have written.
            if (m_fixedBlend != 0 || xl != 0 || n != l.width)
                std::memset(l.Row(y), m_target.colour->m_pendingByte, l.pitch);
            m_pendingRows[y] = 0;
        }
        if (m_deferred) m_deferred->Copy(y, xl, xl + n - 1);
        uint8_t* dst = l.Row(y) + static_cast<size_t>(xl) * 4;
        if (m_shadeInPlace) {
            // A copy: the program writes the row itself.
            const uint8_t* shaded = m_pp->shade(span, dst);
            if (shaded != dst) std::memmove(dst, shaded, static_cast<size_t>(n) * 4);
            return;
        }
        if (m_blendTinted) {
            uint8_t tint[4];
            const uint8_t* src = m_pp->shadeUntinted(span, scratch, tint);
            if ((tint[0] & tint[1] & tint[2] & tint[3]) == 255)
                m_blendSpan(dst, src, n);
            else
                kernel::BlendTintedSpan(m_level, dst, src, tint, n);
            return;
        }
        const uint8_t* src = m_pp->shade(span, scratch);
        if (m_blendSpan)
            m_blendSpan(dst, src, n);
        else
            kernel::BlendSpanReference(m_blend, dst, src, n);
        return;
    }
    // Float targets: the program's float colours where it has them, else the 8-bit colour / 255,
    // blended in float.
    if (m_pp->shadeFloat) {
        ColourFloatSpan(*m_pp, span, format, m_blend, l.Row(y) + static_cast<size_t>(xl) * FormatBytes(format));
        return;
    }
    const uint8_t* src = m_pp->shade(span, scratch);
    const int32_t channels =
        format == DXGI_FORMAT_R16G16B16A16_FLOAT ? 4 : (format == DXGI_FORMAT_R16G16_FLOAT ? 2 : 1);
    const uint32_t bytes = FormatBytes(format);
    if (!m_blend.BlendEnable) {
        // Unblended: each written channel is the colour byte / 255, whatever the target held.
        uint8_t* p = l.Row(y) + static_cast<size_t>(xl) * bytes;
        if (format == DXGI_FORMAT_R32_FLOAT) {
            if (m_blend.RenderTargetWriteMask & 1u)
                for (int32_t i = 0; i < n; ++i) {
                    const float v = static_cast<float>(src[i * 4]) / 255.0f;
                    std::memcpy(p + static_cast<size_t>(i) * 4, &v, 4);
                }
            return;
        }
        const uint16_t* half = UnitHalves();
        if (channels == 2 && (m_blend.RenderTargetWriteMask & 3u) == 3u) {
            // The shadow map's caster pass: both halves of every pixel, without the mask per channel.
            kernel::UnitHalvesRG(m_level, p, src, n, half);
            return;
        }
        for (int32_t i = 0; i < n; ++i, p += bytes)
            for (int32_t c = 0; c < channels; ++c) {
                if (!(m_blend.RenderTargetWriteMask & (1u << c))) continue;
                std::memcpy(p + 2 * c, &half[src[i * 4 + c]], 2);
            }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = l.Row(y) + static_cast<size_t>(xl + i) * bytes;
        float d[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int32_t c = 0; c < channels; ++c) {
            if (format == DXGI_FORMAT_R32_FLOAT) {
                std::memcpy(&d[c], p, 4);
            } else {
                uint16_t h;
                std::memcpy(&h, p + 2 * c, 2);
                d[c] = HalfToFloat(h);
            }
        }
        float s[4];
        for (int c = 0; c < 4; ++c) s[c] = static_cast<float>(src[i * 4 + c]) / 255.0f;
        for (int32_t c = 0; c < channels; ++c) {
            if (!(m_blend.RenderTargetWriteMask & (1u << c))) continue;
            float v = s[c];
            if (m_blend.BlendEnable) {
                const bool alpha = c == 3;
                v = s[c] * FactorF(alpha ? m_blend.SrcBlendAlpha : m_blend.SrcBlend, s[c], s[3], d[c], d[3]) +
                    d[c] * FactorF(alpha ? m_blend.DestBlendAlpha : m_blend.DestBlend, s[c], s[3], d[c], d[3]);
            }
            if (format == DXGI_FORMAT_R32_FLOAT) {
                std::memcpy(p, &v, 4);
            } else {
                const uint16_t h = FloatToHalf(v);
                std::memcpy(p + 2 * c, &h, 2);
            }
        }
    }
}

void CDraw::DrawLine(const VertexOut& a, const VertexOut& b) {
    const int32_t nv = m_vp->varyingCount;
    ClipVertex s, e;
    std::memcpy(s.pos, a.pos, sizeof(s.pos));
    std::memcpy(s.var, a.var, sizeof(s.var));
    std::memcpy(e.pos, b.pos, sizeof(e.pos));
    std::memcpy(e.var, b.var, sizeof(e.var));
    float t0 = 0.0f, t1 = 1.0f;
    for (int32_t p = 0; p < kPlanes; ++p) {
        const float ds = PlaneDistance(p, s.pos), de = PlaneDistance(p, e.pos);
        if (!(ds >= 0.0f) && !(de >= 0.0f)) return;
        if (ds < 0.0f) t0 = std::max(t0, ds / (ds - de));
        if (de < 0.0f) t1 = std::min(t1, ds / (ds - de));
    }
    if (t0 > t1) return;
    const ClipVertex c0 = Lerp(s, e, t0, nv), c1 = Lerp(s, e, t1, nv);
    const ScreenVertex p0 = Project(c0), p1 = Project(c1);
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 == 0.0f) return;
    Interp in;
    in.x0 = p0.x;
    in.y0 = p0.y;
    in.count = nv;
    in.perspective = p0.invW != p1.invW;
    const float ta = dx / len2, tb = dy / len2;
    auto line = [&](float f0, float f1) { return Plane{(f1 - f0) * ta, (f1 - f0) * tb, f0}; };
    in.z = line(p0.z, p1.z);
    if (in.perspective) in.q = line(p0.invW, p1.invW);
    for (int32_t k = 0; k < nv; ++k) {
        in.v[k] = in.perspective ? line(p0.var[k] * p0.invW, p1.var[k] * p1.invW) : line(p0.var[k], p1.var[k]);
        if (in.v[k].Flat()) in.flat |= 1u << k;
    }
    // Pixel centres along the major axis, the end excluded.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float from = xMajor ? p0.x : p0.y, to = xMajor ? p1.x : p1.y;
    const float slope = xMajor ? dy / dx : dx / dy;
    const int32_t dir = to > from ? 1 : -1;
    int32_t i = dir > 0 ? static_cast<int32_t>(std::ceil(from - 0.5f)) : static_cast<int32_t>(std::floor(from - 0.5f));
    for (; dir > 0 ? (static_cast<float>(i) + 0.5f < to) : (static_cast<float>(i) + 0.5f > to); i += dir) {
        const float c = static_cast<float>(i) + 0.5f;
        const float minor = (xMajor ? p0.y : p0.x) + (c - from) * slope;
        const auto m = static_cast<int32_t>(std::floor(minor));
        const int32_t x = xMajor ? i : m, y = xMajor ? m : i;
        if (x < m_target.x0 || x > m_target.x1 || y < m_target.y0 || y > m_target.y1) continue;
        Pixels(in, y, x, x, 0);
    }
}

// Each band's triangles in submission order, as a flat list per band: a band visits only the
// triangles that reach it (many short ones would otherwise be scanned once per band).
void ListBands(const std::vector<const Triangle*>& tris, int32_t y0, int32_t band, int32_t bands,
               std::vector<uint32_t>& start, std::vector<uint32_t>& fill, std::vector<uint32_t>& list) {
    start.assign(static_cast<size_t>(bands) + 1, 0);
    auto bandOf = [&](int32_t y) { return (y - y0) / band; };
    for (const Triangle* t : tris)
        for (int32_t b = bandOf(t->yMin); b <= bandOf(t->yMax); ++b) ++start[static_cast<size_t>(b) + 1];
    for (int32_t b = 0; b < bands; ++b) start[b + 1] += start[b];
    list.resize(start[bands]);
    fill.assign(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < tris.size(); ++i)
        for (int32_t b = bandOf(tris[i]->yMin); b <= bandOf(tris[i]->yMax); ++b) list[fill[b]++] = i;
}

void CDraw::DrawBands() {
    const int32_t rowBytes = m_target.colourLevel->width * 4;
    const int32_t rows = m_target.y1 - m_target.y0 + 1;
    int32_t band = std::max(1, kBandBytes / std::max(1, rowBytes));
    int64_t pixels = 0;
    for (const Triangle* tp : m_order) {
        const Triangle& t = *tp;
        const int64_t xMin = std::min({t.X[0], t.X[1], t.X[2]}), xMax = std::max({t.X[0], t.X[1], t.X[2]});
        pixels += int64_t{t.yMax - t.yMin + 1} * ((xMax - xMin) / kSubpixel + 1);
    }
    int32_t threads = pixels >= kThreadedPixels ? DrawThreadCount() : 1;
    if (threads > 1) band = std::min(band, std::max(kMinThreadBand, rows / (threads * 4)));
    const int32_t bands = (rows - 1) / band + 1;
    if (bands < 2) threads = 1;
    // Only the bands the triangles reach are listed and visited (a glyph's quad reaches two or
    // three of sixty): the lists are indexed from the first of them.
    int32_t yLow = m_target.y1, yHigh = m_target.y0;
    for (const Triangle* t : m_order) {
        yLow = std::min(yLow, t->yMin);
        yHigh = std::max(yHigh, t->yMax);
    }
    auto bandOf = [&](int32_t y) { return (y - m_target.y0) / band; };
    const int32_t firstBand = bandOf(yLow), reached = yLow <= yHigh ? bandOf(yHigh) - firstBand + 1 : 0;
    if (reached == 0) return;
    ListBands(m_order, m_target.y0 + firstBand * band, band, reached, m_bandStart, m_bandFill, m_bandList);
    if (static_cast<int32_t>(m_workers.size()) < threads) {
        m_workers.resize(static_cast<size_t>(threads));
        for (WorkerBuffers& w : m_workers) w.scratch.resize(m_scratchBytes);
    }
    AlignedRects& aligned = m_store.aligned;
    FindAlignedRects(
        m_order.size(), [&](size_t i) -> const Triangle& { return *m_order[i]; }, aligned, m_workers[0].aligned);
    const int32_t* rectOf = aligned.rectOf.empty() ? nullptr : aligned.rectOf.data();
    if (m_defers && m_order.size() == 2 && rectOf && rectOf[0] >= 0) {
        Defer(aligned.rects[static_cast<size_t>(rectOf[0])]);
        return;
    }
    ForEachTile(reached, reached < 2 ? 1 : threads, [&](int32_t reachedBand, int32_t worker) {
        const int32_t b = firstBand + reachedBand;
        const int32_t y0 = m_target.y0 + b * band, y1 = std::min(m_target.y1, y0 + band - 1);
        const uint32_t end = m_bandStart[reachedBand + 1];
        const bool pairs = g_joinedQuads.load(std::memory_order_relaxed);
        for (uint32_t k = m_bandStart[reachedBand]; k < end; ++k) {
            const Triangle& t = *m_order[m_bandList[k]];
            if (rectOf && k + 1 < end && rectOf[m_bandList[k]] >= 0 && m_bandList[k + 1] == m_bandList[k] + 1) {
                const AlignedRect& r = aligned.rects[static_cast<size_t>(rectOf[m_bandList[k]])];
                RasterRectRows(r, std::max(r.yt, y0), std::min(r.yb, y1), worker);
                ++k;
                continue;
            }
            if (pairs && k + 1 < end) {
                const Triangle& u = *m_order[m_bandList[k + 1]];
                if (Adjoining(t, u)) {
                    RasterPairRows(t, std::max(t.yMin, y0), std::min(t.yMax, y1), u, std::max(u.yMin, y0),
                                   std::min(u.yMax, y1), worker);
                    ++k;
                    continue;
                }
            }
            RasterTriangleRows(t, std::max(t.yMin, y0), std::min(t.yMax, y1), worker);
        }
    });
}

void CDraw::FetchRange(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts) {
    if (!call.indexed) {
        for (uint32_t i = from; i < to; ++i) FetchVertex(call.first + i, verts[i - from], vin);
        return;
    }
    // A vertex is a function of its index (the constants and instance are the range's): an index
    // met again in the range copies the vertex shaded before instead of fetching and shading it.
    constexpr uint32_t kCached = 512;
    constexpr uint32_t kNone = ~0u;
    uint32_t cachedIndex[kCached], cachedAt[kCached];
    std::fill(cachedAt, cachedAt + kCached, kNone);
    for (uint32_t i = 0; i < to - from; ++i) {
        bool ok = false;
        uint32_t index = IndexAt(call.first + from + i, &ok);
        if (!ok) {
            std::memset(&verts[i], 0, sizeof(VertexOut));
            continue;
        }
        index = static_cast<uint32_t>(static_cast<int64_t>(index) + call.baseVertex);
        const uint32_t slot = index % kCached;
        if (cachedAt[slot] != kNone && cachedIndex[slot] == index) {
            verts[i] = verts[cachedAt[slot]];
            continue;
        }
        FetchVertex(index, verts[i], vin);
        cachedIndex[slot] = index;
        cachedAt[slot] = i;
    }
}

// Primitives [from, to) of a triangle list: their vertices fetched and shaded into verts (primitive
// from's first at verts[0]), their triangles set up.
void CDraw::FetchAndSetupRange(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts,
                               TriangleList& out) {
    const size_t made = out.size();
    if (m_cullFirst) {
        for (uint32_t part = from; part < to; part += kPrimitiveChunk)
            CullFirst(call, part, std::min(to, part + kPrimitiveChunk), vin, verts + (part - from) * 3, out);
    } else {
        FetchRange(call, from * 3, to * 3, vin, verts);
        for (uint32_t p = 0; p < to - from; ++p)
            SetupTriangle(&verts[p * 3], &verts[p * 3 + 1], &verts[p * 3 + 2], out);
    }
    m_primitivesSeen.fetch_add(to - from, std::memory_order_relaxed);
    m_trianglesMade.fetch_add(static_cast<uint32_t>(out.size() - made), std::memory_order_relaxed);
}

void CDraw::NoteCulling() {
    const uint32_t seen = m_primitivesSeen.load(std::memory_order_relaxed);
    if (!m_vp || !m_vp->position || seen == 0 ||
        (m_raster.CullMode != D3D11_CULL_BACK && m_raster.CullMode != D3D11_CULL_FRONT))
        return;
    const uint64_t made = m_trianglesMade.load(std::memory_order_relaxed);
    m_st.vs.Get()->m_cullsMany.store(made * 3 <= uint64_t{seen} * 2, std::memory_order_relaxed);
}

// Whether a triangle at these clip positions is inside every clip plane and then has no area or is
// culled: AddTriangle would drop it before reading a varying.
bool CDraw::FacesAway(const float* a, const float* b, const float* c) const {
    const float* const pos[3] = {a, b, c};
    const float* const var[3] = {nullptr, nullptr, nullptr};
    ScreenVertex s[3];
    if (!InsideProjected(pos, var, s)) return false;
    const ScreenVertex &s0 = s[0], &s1 = s[1], &s2 = s[2];
    const int64_t area = (s1.X - s0.X) * (s2.Y - s0.Y) - (s2.X - s0.X) * (s1.Y - s0.Y);
    if (area == 0) return true;
    const bool front = m_raster.FrontCounterClockwise ? area < 0 : area > 0;
    return m_raster.CullMode == D3D11_CULL_BACK ? !front : front;
}

// At most kPrimitiveChunk primitives of a draw that culls: every vertex's position first (the
// program's own bits), then the triangles that face away are dropped, and only the vertices of the
// others are shaded whole and set up as FetchRange and SetupTriangle do. The dropped ones would
// have added nothing, so the triangles are the same; their vertices keep only their positions.
void CDraw::CullFirst(const DrawCall& call, uint32_t from, uint32_t to, VertexIn& vin, VertexOut* verts,
                      TriangleList& out) {
    const uint32_t first = from * 3, count = (to - from) * 3;
    enum : uint8_t { kPositionOnly, kShade, kWhole };
    uint32_t index[kPrimitiveChunk * 3];
    uint8_t state[kPrimitiveChunk * 3];
    bool away[kPrimitiveChunk];
    const uint8_t* data = m_vb ? m_vb->m_data.data() : nullptr;
    const uint64_t size = m_vb ? m_vb->m_data.size() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        VertexOut& v = verts[i];
        uint32_t at = call.first + first + i;
        if (call.indexed) {
            bool ok = false;
            at = IndexAt(at, &ok);
            if (!ok) {
                std::memset(&v, 0, sizeof(VertexOut));  // as FetchRange: not in the index buffer
                state[i] = kWhole;
                continue;
            }
            at = static_cast<uint32_t>(static_cast<int64_t>(at) + call.baseVertex);
        }
        index[i] = at;
        state[i] = kPositionOnly;
        m_positionFetch.Fetch(data, size, uint64_t{m_st.offset} + uint64_t{at} * m_st.stride, vin);
        m_vp->position(vin, v.pos);
    }
    for (uint32_t p = 0; p < to - from; ++p) {
        const uint32_t k = p * 3;
        away[p] = FacesAway(verts[k].pos, verts[k + 1].pos, verts[k + 2].pos);
        if (away[p]) continue;
        for (uint32_t j = k; j < k + 3; ++j)
            if (state[j] == kPositionOnly) state[j] = kShade;
    }
    // As FetchRange: an index met again copies the vertex shaded before.
    constexpr uint32_t kCached = 512;
    constexpr uint32_t kNone = ~0u;
    uint32_t cachedIndex[kCached], cachedAt[kCached];
    std::fill(cachedAt, cachedAt + kCached, kNone);
    for (uint32_t i = 0; i < count; ++i) {
        if (state[i] != kShade) continue;
        const uint32_t slot = index[i] % kCached;
        if (cachedAt[slot] != kNone && cachedIndex[slot] == index[i]) {
            verts[i] = verts[cachedAt[slot]];
            continue;
        }
        FetchVertex(index[i], verts[i], vin);
        cachedIndex[slot] = index[i];
        cachedAt[slot] = i;
    }
    for (uint32_t p = 0; p < to - from; ++p) {
        if (away[p]) continue;
        const VertexOut* v = &verts[p * 3];
        SetupTriangle(v, v + 1, v + 2, out);
    }
}

void CDraw::FetchVertices(const DrawCall& call, uint32_t count, uint32_t instance) {
    m_vin.instance = instance;
    const uint32_t chunks = (count + kVertexChunk - 1) / kVertexChunk;
    const int32_t threads = chunks >= kThreadedChunks ? DrawThreadCount() : 1;
    m_buffers.vins.assign(static_cast<size_t>(threads), m_vin);
    ForEachTile(static_cast<int32_t>(chunks), threads, [&](int32_t chunk, int32_t worker) {
        const uint32_t from = static_cast<uint32_t>(chunk) * kVertexChunk, to = std::min(count, from + kVertexChunk);
        FetchRange(call, from, to, m_buffers.vins[static_cast<size_t>(worker)], m_store.verts.data() + from);
    });
}

// A triangle list's vertices and triangles in one pass over the primitive chunks: each chunk
// fetches the vertices of its own triangles, then sets them up while they are in the cache (one
// wait for the threads per draw instead of two). With `fetch` false the vertices are there.
void CDraw::FetchAndSetupList(const DrawCall& call, uint32_t count, uint32_t instance, bool fetch) {
    m_vin.instance = instance;
    std::vector<VertexOut>& verts = m_store.verts;
    const uint32_t primitives = count / 3;
    auto run = [&](uint32_t from, uint32_t to, VertexIn& vin, TriangleList& out) {
        if (fetch) {
            FetchAndSetupRange(call, from, to, vin, verts.data() + size_t{from} * 3, out);
            return;
        }
        // Vertices of triangles culled first have their positions only: those triangles are
        // inside every clip plane and culled again here before their varyings are read.
        for (uint32_t p = from; p < to; ++p) SetupTriangle(&verts[p * 3], &verts[p * 3 + 1], &verts[p * 3 + 2], out);
    };
    m_triangles.Reset(m_planes);
    m_order.clear();
    const uint32_t chunks = (primitives + kPrimitiveChunk - 1) / kPrimitiveChunk;
    const int32_t threads = chunks >= kThreadedChunks ? DrawThreadCount() : 1;
    m_buffers.vins.assign(static_cast<size_t>(threads), m_vin);
    if (threads <= 1) {
        m_triangles.reserve(primitives);
        run(0, primitives, m_buffers.vins[0], m_triangles);
        m_order.reserve(m_triangles.size());
        for (const Triangle& t : m_triangles) m_order.push_back(&t);
        return;
    }
    std::vector<TriangleList>& parts = m_store.chunkTriangles;
    if (parts.size() < chunks) parts.resize(chunks);
    ForEachTile(static_cast<int32_t>(chunks), threads, [&](int32_t chunk, int32_t worker) {
        TriangleList& out = parts[static_cast<size_t>(chunk)];
        out.Reset(m_planes);
        const uint32_t from = static_cast<uint32_t>(chunk) * kPrimitiveChunk;
        run(from, std::min(primitives, from + kPrimitiveChunk), m_buffers.vins[static_cast<size_t>(worker)], out);
    });
    size_t total = 0;
    for (uint32_t c = 0; c < chunks; ++c) total += parts[c].size();
    m_order.reserve(total);
    for (uint32_t c = 0; c < chunks; ++c)
        for (const Triangle& t : parts[c]) m_order.push_back(&t);
}

// The triangles of the primitives in submission order: set up in chunks (on the tile threads),
// then joined in chunk order (as pointers).
void CDraw::SetupPrimitives(D3D11_PRIMITIVE_TOPOLOGY topo, uint32_t count) {
    const std::vector<VertexOut>& verts = m_store.verts;
    const bool list = topo == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    const uint32_t primitives = count < 3 ? 0 : (list ? count / 3 : count - 2);
    auto setup = [&](uint32_t from, uint32_t to, TriangleList& out) {
        for (uint32_t p = from; p < to; ++p) {
            if (list)
                SetupTriangle(&verts[p * 3], &verts[p * 3 + 1], &verts[p * 3 + 2], out);
            else if (p % 2 == 0)
                SetupTriangle(&verts[p], &verts[p + 1], &verts[p + 2], out);
            else
                SetupTriangle(&verts[p + 1], &verts[p], &verts[p + 2], out);
        }
    };
    m_triangles.Reset(m_planes);
    m_order.clear();
    const uint32_t chunks = (primitives + kPrimitiveChunk - 1) / kPrimitiveChunk;
    const int32_t threads = chunks >= kThreadedChunks ? DrawThreadCount() : 1;
    if (threads <= 1) {
        m_triangles.reserve(primitives);
        setup(0, primitives, m_triangles);
        m_order.reserve(m_triangles.size());
        for (const Triangle& t : m_triangles) m_order.push_back(&t);
        return;
    }
    std::vector<TriangleList>& parts = m_store.chunkTriangles;
    if (parts.size() < chunks) parts.resize(chunks);
    ForEachTile(static_cast<int32_t>(chunks), threads, [&](int32_t chunk, int32_t) {
        TriangleList& out = parts[static_cast<size_t>(chunk)];
        out.Reset(m_planes);
        const uint32_t from = static_cast<uint32_t>(chunk) * kPrimitiveChunk;
        setup(from, std::min(primitives, from + kPrimitiveChunk), out);
    });
    size_t total = 0;
    for (uint32_t c = 0; c < chunks; ++c) total += parts[c].size();
    // The chunks' triangles stay where they were set up: only pointers are joined.
    m_order.reserve(total);
    for (uint32_t c = 0; c < chunks; ++c)
        for (const Triangle& t : parts[c]) m_order.push_back(&t);
}

void CDraw::Run(const DrawCall& call) {
    if (call.count == 0 || call.instances == 0 || !Prepare()) return;
    // A copy still to be written stays so while this draw only writes over it; a draw that reads
    // it or writes elsewhere writes it first.
    CDeferredCopy& deferred = m_buffers.deferred;
    if (deferred.Active()) {
        bool flush = deferred.Target() != m_target.colour;
        for (const SamplerSlot& slot : m_inputs.slots)
            if (slot.texture == deferred.Target()) flush = true;
        if (flush)
            deferred.Flush();
        else
            m_deferred = &deferred;
    }
    const SamplerSlot& sampled = m_inputs.slots[m_sampleSlot];
    m_defers = g_deferredCopies.load(std::memory_order_relaxed) && call.instances == 1 && m_fixedBlend == 0 &&
               !m_depthTest && !m_coverage && m_samplesOnly && m_pp->texelCopy &&
               m_pp->texelCopy(m_inputs, &m_deferOpaque) && sampled.texture &&
               sampled.texture != m_store.converted.Get() && sampled.texture != m_target.colour;
    const D3D11_PRIMITIVE_TOPOLOGY topo = m_st.topology;
    if (topo != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST && topo != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP &&
        topo != D3D11_PRIMITIVE_TOPOLOGY_LINELIST)
        return;
    const uint32_t count = DrawVertexCount(m_st, call);
    // Primitive p's vertices start at p * per; a strip's last two are shared with the next ones.
    const bool list = topo == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, lines = topo == D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
    const uint32_t per = list ? 3 : lines ? 2 : 1, shared = list || lines ? 0 : 2;
    const uint32_t primitives = count < per + shared ? 0 : (count - shared) / per;
    const uint32_t piece = PiecePrimitives();
    const bool whole = primitives <= piece;
    if (!whole) m_defers = false;  // only a whole draw of two triangles is a copy
    m_store.verts.resize(whole ? count : piece * per + shared);
    for (uint32_t instance = 0; instance < call.instances; ++instance) {
        // A program that does not read the instance number draws the same primitives every instance:
        // a draw drawn whole keeps the vertices of the first.
        const bool fetch = !whole || instance == 0 || m_vp->readsInstance;
        for (uint32_t from = 0; whole ? from == 0 : from < primitives; from += piece) {
            DrawCall part = call;
            uint32_t partCount = count;
            if (!whole) {
                part.first = call.first + from * per;
                partCount = std::min(piece, primitives - from) * per + shared;
            }
            if (list) {
                FetchAndSetupList(part, partCount, instance, fetch);
            } else {
                if (fetch) FetchVertices(part, partCount, instance);
                if (lines) {
                    const std::vector<VertexOut>& verts = m_store.verts;
                    for (uint32_t i = 0; i + 1 < partCount; i += 2) DrawLine(verts[i], verts[i + 1]);
                    continue;
                }
                SetupPrimitives(topo, partCount);
            }
            if (!m_order.empty()) DrawBands();
        }
        if (list && instance == 0) NoteCulling();
    }
}

bool CDraw::Record(const DrawCall& call, uint32_t count) {
    if (call.count == 0 || call.instances != 1 || m_st.topology != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST || !Prepare())
        return false;
    m_store.call = call;
    m_store.count = count;
    if (m_store.count < 3) return false;
    for (int32_t i = 0; i < 4; ++i) {
        ConstantView& p = m_inputs.psConstants[i];
        if (p.bytes) {
            m_store.psBytes[i].assign(p.bytes, p.bytes + p.size);
            p.bytes = m_store.psBytes[i].data();
        }
        ConstantView& v = m_vin.constants[i];
        if (v.bytes) {
            m_store.vsBytes[i].assign(v.bytes, v.bytes + v.size);
            v.bytes = m_store.vsBytes[i].data();
        }
    }
    m_vin.instance = 0;
    const uint32_t chunks = Chunks();
    if (m_store.chunkTriangles.size() < chunks) m_store.chunkTriangles.resize(chunks);
    if (m_store.chunkBands.size() < chunks) m_store.chunkBands.resize(chunks);
    return true;
}

void CDraw::SetupChunk(uint32_t chunk, VertexIn& vin, WorkerBuffers& worker, const BandGeometry& bands) {
    vin = m_vin;
    const uint32_t from = chunk * kPrimitiveChunk, to = std::min(Primitives(), from + kPrimitiveChunk);
    TriangleList& out = m_store.chunkTriangles[chunk];
    out.Reset(m_planes);
    out.reserve(to - from);  // one record a primitive unless clipping cuts it
    std::vector<VertexOut>& verts = worker.setupVerts;
    if (verts.size() < size_t{kPrimitiveChunk} * 3) verts.resize(size_t{kPrimitiveChunk} * 3);
    FetchAndSetupRange(m_store.call, from, to, vin, verts.data(), out);
    // Listed here, while the triangles are in this thread's cache, rather than by the calling
    // thread between runs while the others wait.
    ChunkBands& cb = m_store.chunkBands[chunk];
    cb.start.assign(static_cast<size_t>(bands.bands) + 1, 0);
    cb.pixels = 0;
    for (const Triangle& t : out) {
        const int64_t xMin = std::min({t.X[0], t.X[1], t.X[2]}), xMax = std::max({t.X[0], t.X[1], t.X[2]});
        cb.pixels += int64_t{t.yMax - t.yMin + 1} * ((xMax - xMin) / kSubpixel + 1);
        for (int32_t b = bands.BandOf(t.yMin); b <= bands.BandOf(t.yMax); ++b) ++cb.start[static_cast<size_t>(b) + 1];
    }
    for (int32_t b = 0; b < bands.bands; ++b) cb.start[b + 1] += cb.start[b];
    cb.list.resize(cb.start[bands.bands]);
    cb.fill.assign(cb.start.begin(), cb.start.end() - 1);
    // A primitive clips to at most kPlanes + 1 triangles: a chunk's indices fit 16 bits.
    static_assert(kPrimitiveChunk * (kPlanes + 1) <= 65536);
    for (size_t i = 0; i < out.size(); ++i)
        for (int32_t b = bands.BandOf(out[i].yMin); b <= bands.BandOf(out[i].yMax); ++b)
            cb.list[cb.fill[static_cast<size_t>(b)]++] = static_cast<uint16_t>(i);
    // Paired within the chunk, like its band lists.
    FindAlignedRects(
        out.size(), [&](size_t i) -> const Triangle& { return out[i]; }, cb.aligned, worker.aligned);
}

}  // namespace

// Draws are kept while they only draw triangle lists into the same target: they are then set up
// together and their bands drawn together, runs of the tile threads for many draws instead of two
// each. Every band still takes the triangles in submission order, each with its own draw's state,
// so every pixel sees what drawing them one by one gives. Whatever reads or writes a texture
// otherwise, or writes a kept draw's vertex or index buffer, draws them first.
//
// Once enough triangles wait, the waiting draws are set up in the same run of the threads that
// draws the bands of the draws set up before them (set-up fills the threads the bands leave idle);
// their own bands are drawn with the next ones' set-up, or when the result is needed. The calling
// thread does not wait for a run: it keeps the next draws while the pool's threads work, and joins
// the run when those are enough or the results are needed.
class CDrawQueue {
public:
    ~CDrawQueue() { Settle(); }
    void Draw(const Pipeline& st, const DrawCall& call, SimdLevel level);
    void Flush();
    bool Reads(const CBuffer* buffer) const;

private:
    // Keeps `count` vertices of the call (a whole draw or a piece of one) once the budget allows.
    void Keep(const Pipeline& st, const DrawCall& call, uint32_t count, SimdLevel level, const CTexture2D* colour,
              const CTexture2D* depth);
    // A drawn draw's store back to the pool, which keeps what it grew to up to kPooledBytes in all.
    void Recycle(DrawStore& store);
    // One run: the bands of the set-up draws and the set-up of the waiting ones; then the waiting
    // draws are the set-up ones.
    void Advance();
    // Finishes the run in flight, if any: its drawn draws go, the ones it set up are the set-up ones.
    void Settle();
    // Whether the set-up draws have triangles; then their bands' thread count and scratch size.
    bool ListKept();
    // The bands of the waiting draws' rows, for their set-up to list their triangles by.
    BandGeometry WaitingBands() const;
    void DrawBand(int32_t b, int32_t worker);
    void SetupChunk(int32_t i, int32_t worker);

    DrawBuffers m_buffers;
    // Pooled from flush to flush: the first m_draws.size() of each are in use, the first m_setUp
    // of those set up and waiting for their bands.
    std::vector<std::unique_ptr<DrawStore>> m_stores;
    std::vector<std::unique_ptr<std::optional<CDraw>>> m_records;
    std::vector<CDraw*> m_draws;  // the kept draws in submission order
    size_t m_setUp = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_chunks;  // (draw, primitive chunk) to set up
    BandGeometry m_setUpBands, m_waitingBands;            // of the set-up and the waiting draws
    int32_t m_bandThreads = 1;
    std::vector<uint32_t> m_bandLoad;  // triangles listed per band of the set-up draws
    std::vector<int32_t> m_bandOrder;  // the order their bands are taken in
    size_t m_scratchBytes = 0;
    const CTexture2D* m_colour = nullptr;
    const CTexture2D* m_depth = nullptr;
    size_t m_kept = 0;    // what the draws not set up yet are charged, in triangles (Charge)
    size_t m_pooled = 0;  // what the stores hold as last counted (DrawStore::pooled)
    // The run in flight covers the first m_flightDraws draws. It reads the draws through
    // m_runDraws, which stays as it was while the next draws are kept.
    bool m_inFlight = false;
    size_t m_flightDraws = 0;
    std::vector<CDraw*> m_runDraws;
    int32_t m_runBands = 0;
    std::function<void(int32_t, int32_t)> m_runTask;
    std::shared_ptr<TileRun> m_run;
};

namespace {
// The most the stores of the pool keep between the draws that use them. Three batches are in use at
// once (one drawn, one set up, one recorded), some 16 MB of records at most triangles; a pool holds
// as many stores as draws were kept at once, and each keeps what its largest draw needed: the
// pieces of a long draw passing through its stores frame after frame would leave every one
// holding a piece.
constexpr size_t kPooledBytes = size_t{24} << 20;
// A store that held more than a chunk of whole records.
constexpr size_t kChunkStoreBytes = size_t{kPrimitiveChunk} * sizeof(Triangle) + (size_t{16} << 10);

size_t HeldBytes(const AlignedRects& a) {
    return a.rectOf.capacity() * sizeof(int32_t) + a.rects.capacity() * sizeof(AlignedRect) +
           a.rows.capacity() * sizeof(const uint8_t*);
}

size_t HeldBytes(const DrawStore& s) {
    size_t bytes = s.verts.capacity() * sizeof(VertexOut) + s.triangles.HeldBytes() +
                   s.order.capacity() * sizeof(const Triangle*) + s.chunkTriangles.capacity() * sizeof(TriangleList) +
                   s.chunkBands.capacity() * sizeof(ChunkBands) + HeldBytes(s.aligned);
    for (const TriangleList& t : s.chunkTriangles) bytes += t.HeldBytes();
    for (const ChunkBands& cb : s.chunkBands)
        bytes += (cb.start.capacity() + cb.fill.capacity()) * sizeof(uint32_t) + cb.list.capacity() * sizeof(uint16_t) +
                 HeldBytes(cb.aligned);
    for (int32_t i = 0; i < 4; ++i) bytes += s.psBytes[i].capacity() + s.vsBytes[i].capacity();
    // A screen filter's converted texture, as large as what it filters.
    if (const CTexture2D* t = s.converted.Get())
        for (const Level& l : t->m_levels) bytes += l.bytes.capacity();
    return bytes;
}

// What keeping a draw of `primitives` holds, in triangle records: its triangles, and its record,
// store and copied constants (thousands of two-triangle draws hold more in those).
size_t Charge(const Pipeline& st, uint32_t primitives) {
    size_t bytes = sizeof(std::optional<CDraw>) + sizeof(DrawStore) + sizeof(TriangleList) + sizeof(ChunkBands);
    for (int32_t i = 0; i < 4; ++i)
        for (const CBuffer* b : {st.psConstants[i].Get(), st.vsConstants[i].Get()})
            if (b) bytes += b->m_data.size();
    return primitives + (bytes + sizeof(Triangle) - 1) / sizeof(Triangle);
}

// Each holder's assignment takes two locks even when both are empty; a draw of the sprite frame
// holds a handful of its 32 objects, and a kept store mostly holds the same ones as the last draw.
template <class Holder>
void Hold(Holder& to, const Holder& from) {
    if (to.Get() != from.Get()) to = from;
}
template <class Holder>
void Drop(Holder& h) {
    if (h.Get()) h.Reset();
}
template <class Visit>
void EachHolder(Pipeline& to, const Pipeline& from, Visit visit) {
    visit(to.vs, from.vs);
    visit(to.ps, from.ps);
    visit(to.layout, from.layout);
    visit(to.vertexBuffer, from.vertexBuffer);
    visit(to.indexBuffer, from.indexBuffer);
    for (int32_t i = 0; i < 4; ++i) {
        visit(to.vsConstants[i], from.vsConstants[i]);
        visit(to.psConstants[i], from.psConstants[i]);
    }
    for (int32_t i = 0; i < kSlots; ++i) {
        visit(to.views[i], from.views[i]);
        visit(to.samplers[i], from.samplers[i]);
    }
    visit(to.target, from.target);
    visit(to.depth, from.depth);
    visit(to.blend, from.blend);
    visit(to.depthState, from.depthState);
    visit(to.raster, from.raster);
}
// What `to = from` does.
void CopyPipeline(Pipeline& to, const Pipeline& from) {
    EachHolder(to, from, [](auto& t, const auto& f) { Hold(t, f); });
    to.stride = from.stride;
    to.offset = from.offset;
    to.indexFormat = from.indexFormat;
    to.indexOffset = from.indexOffset;
    to.topology = from.topology;
    to.viewport = from.viewport;
    to.viewportCount = from.viewportCount;
}
// What `p = Pipeline{}` does to the objects: a drawn store keeps nothing alive.
void DropPipeline(Pipeline& p) {
    EachHolder(p, p, [](auto& t, const auto&) { Drop(t); });
}
}  // namespace

void CDrawQueue::Draw(const Pipeline& st, const DrawCall& call, SimdLevel level) {
    const bool keep = g_keptDraws.load(std::memory_order_relaxed) &&
                      st.topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST && call.instances == 1 &&
                      DrawThreadCount() > 1;
    const CTexture2D* colour = st.target.Get() ? st.target.Get()->m_texture.Get() : nullptr;
    const CTexture2D* depth = st.depth.Get() ? st.depth.Get()->m_texture.Get() : nullptr;
    if (keep) m_buffers.deferred.Flush();  // kept draws write their target later, band by band
    if (!m_draws.empty()) {
        bool flush = !keep || colour != m_colour || depth != m_depth;
        for (const auto& view : st.views) {
            const CTexture2D* t = view.Get() ? view.Get()->m_texture.Get() : nullptr;
            if (t && (t == m_colour || t == m_depth)) flush = true;  // reads what the kept draws write
        }
        if (flush) Flush();
    }
    if (!keep) {
        CDraw draw(st, level, m_buffers, m_buffers.immediate);
        draw.Run(call);
        return;
    }
    // A long draw is kept as pieces, each a kept draw of its own (its chunks are the same).
    const uint32_t count = DrawVertexCount(st, call), primitives = count / 3, piece = PiecePrimitives();
    if (primitives <= piece) {
        Keep(st, call, count, level, colour, depth);
        return;
    }
    for (uint32_t from = 0; from < primitives; from += piece) {
        DrawCall part = call;
        part.first = call.first + from * 3;
        Keep(st, part, std::min(piece, primitives - from) * 3, level, colour, depth);
    }
}

void CDrawQueue::Keep(const Pipeline& st, const DrawCall& call, uint32_t count, SimdLevel level,
                      const CTexture2D* colour, const CTexture2D* depth) {
    // The budget is looked at before the draw is recorded: the draws waiting are set up first
    // when this one would take them past it.
    const size_t budget = g_keptTriangles.load(std::memory_order_relaxed);
    const size_t charge = Charge(st, count / 3);
    if (m_kept > 0 && m_kept + charge > budget) Advance();
    const size_t at = m_draws.size();
    if (m_stores.size() <= at) {
        m_stores.push_back(std::make_unique<DrawStore>());
        m_records.push_back(std::make_unique<std::optional<CDraw>>());
    }
    // The free stores lie smallest first (Settle): a draw of more than a chunk takes the largest.
    if (count / 3 > kPrimitiveChunk && m_stores.back()->pooled > m_stores[at]->pooled)
        std::swap(m_stores[at], m_stores.back());
    DrawStore& store = *m_stores[at];
    CopyPipeline(store.pipeline, st);
    std::optional<CDraw>& record = *m_records[at];
    CDraw& draw = record.emplace(store.pipeline, level, m_buffers, store);
    if (!draw.Record(call, count)) {
        record.reset();
        DropPipeline(store.pipeline);
        return;
    }
    m_colour = colour;
    m_depth = depth;
    m_kept += charge;
    m_draws.push_back(&draw);
    if (m_kept >= budget) Advance();
}

void CDrawQueue::Recycle(DrawStore& store) {
    const size_t held = HeldBytes(store);
    m_pooled = m_pooled - store.pooled + held;
    store.pooled = held;
    if (m_pooled <= kPooledBytes) return;
    // Let go of its buffers (what they hold is drawn); the store itself stays for the next draw.
    store.verts = {};
    store.triangles = {};
    store.order = {};
    store.chunkTriangles = {};
    store.chunkBands = {};
    store.aligned = {};
    for (int32_t i = 0; i < 4; ++i) store.psBytes[i] = store.vsBytes[i] = {};
    store.converted.Reset();
    m_pooled -= held;
    store.pooled = 0;
}

bool CDrawQueue::Reads(const CBuffer* buffer) const {
    // Set-up draws have fetched their vertices already; checking them too costs little.
    for (size_t d = 0; d < m_draws.size(); ++d) {
        const Pipeline& p = m_stores[d]->pipeline;
        if (p.vertexBuffer.Get() == buffer || p.indexBuffer.Get() == buffer) return true;
    }
    return false;
}

void CDrawQueue::Flush() {
    m_buffers.deferred.Flush();
    Settle();
    if (m_draws.empty()) return;
    if (m_setUp < m_draws.size()) Advance();
    Advance();  // the last bands
    Settle();
    m_colour = m_depth = nullptr;
}

void CDrawQueue::Advance() {
    Settle();
    const bool bands = ListKept();
    // Chunk by chunk across the draws: the threads set up chunks of different draws at once, whose
    // triangles and vertices lie apart (neighbouring chunks of one draw share cache lines).
    m_chunks.clear();
    uint32_t mostChunks = 0;
    for (size_t d = m_setUp; d < m_draws.size(); ++d) mostChunks = std::max(mostChunks, m_draws[d]->Chunks());
    for (uint32_t c = 0; c < mostChunks; ++c)
        for (auto d = static_cast<uint32_t>(m_setUp); d < m_draws.size(); ++d)
            if (c < m_draws[d]->Chunks()) m_chunks.emplace_back(d, c);
    m_waitingBands = WaitingBands();
    const auto chunkCount = static_cast<int32_t>(m_chunks.size());
    const int32_t setupThreads = chunkCount >= static_cast<int32_t>(kThreadedChunks) ? DrawThreadCount() : 1;
    const int32_t threads = std::max(bands ? m_bandThreads : 1, setupThreads);
    const int32_t bandCount = bands ? m_setUpBands.bands : 0;
    if (static_cast<int32_t>(m_buffers.vins.size()) < threads) m_buffers.vins.resize(static_cast<size_t>(threads));
    // Any thread of the run may take a band.
    std::vector<WorkerBuffers>& workers = m_buffers.workers;
    if (static_cast<int32_t>(workers.size()) < threads) workers.resize(static_cast<size_t>(threads));
    if (bands)
        for (WorkerBuffers& w : workers)
            if (w.scratch.size() < m_scratchBytes) w.scratch.resize(m_scratchBytes);
    // Bands first, the most crowded first: they are the longer tasks, and the last one taken
    // should not be the longest; set-up chunks fill in behind them.
    m_runDraws.assign(m_draws.begin(), m_draws.end());
    m_flightDraws = m_draws.size();
    m_runBands = bandCount;
    m_runTask = [this](int32_t i, int32_t worker) {
        if (i < m_runBands)
            DrawBand(m_bandOrder[static_cast<size_t>(i)], worker);
        else
            SetupChunk(i - m_runBands, worker);
    };
    m_inFlight = true;
    m_kept = 0;
    m_run = StartTiles(bandCount + chunkCount, threads, m_runTask);
}

void CDrawQueue::Settle() {
    if (!m_inFlight) return;
    FinishTiles(m_run);
    m_inFlight = false;
    for (size_t d = m_setUp; d < m_flightDraws; ++d) m_draws[d]->NoteCulling();
    // The drawn draws go; the ones set up move to the front, the ones kept since behind them (their
    // records stay in place).
    for (size_t d = 0; d < m_setUp; ++d) {
        m_records[d]->reset();
        DropPipeline(m_stores[d]->pipeline);
        Recycle(*m_stores[d]);
    }
    const auto drawn = static_cast<std::ptrdiff_t>(m_setUp);
    const auto used = static_cast<std::ptrdiff_t>(m_draws.size());
    std::rotate(m_stores.begin(), m_stores.begin() + drawn, m_stores.begin() + used);
    std::rotate(m_records.begin(), m_records.begin() + drawn, m_records.begin() + used);
    m_draws.erase(m_draws.begin(), m_draws.begin() + drawn);
    // The free stores (their records are all empty) smallest first, those that held more than a
    // chunk behind: the small draws take the small stores, and the large stores stay few.
    if (drawn > 0)
        std::stable_partition(m_stores.begin() + (used - drawn), m_stores.end(),
                              [](const std::unique_ptr<DrawStore>& s) { return s->pooled <= kChunkStoreBytes; });
    m_setUp = m_flightDraws - m_setUp;
    m_setUpBands = m_waitingBands;
}

void CDrawQueue::SetupChunk(int32_t i, int32_t worker) {
    const auto [d, c] = m_chunks[static_cast<size_t>(i)];
    const auto w = static_cast<size_t>(worker);
    m_runDraws[d]->SetupChunk(c, m_buffers.vins[w], m_buffers.workers[w], m_waitingBands);
}

// As CDraw::DrawBands: bands of whole rows over every waiting draw's rows, a few per thread.
BandGeometry CDrawQueue::WaitingBands() const {
    BandGeometry g;
    if (m_setUp == m_draws.size()) return g;
    const CDraw& first = *m_draws[m_setUp];
    g.y0 = first.m_target.y0;
    g.y1 = first.m_target.y1;
    for (size_t d = m_setUp + 1; d < m_draws.size(); ++d) {
        g.y0 = std::min(g.y0, m_draws[d]->m_target.y0);
        g.y1 = std::max(g.y1, m_draws[d]->m_target.y1);
    }
    const int32_t rowBytes = first.m_target.colourLevel->width * 4;
    const int32_t rows = g.y1 - g.y0 + 1;
    g.band = std::max(1, kKeptBandBytes / std::max(1, rowBytes));
    // Cut for the threads before the triangles are known: a batch too small for them is drawn on
    // the calling thread in the same bands (bands share no pixel, so the bytes are the same).
    const int32_t threads = DrawThreadCount();
    if (threads > 1) g.band = std::min(g.band, std::max(kMinThreadBand, rows / (threads * 4)));
    g.bands = (rows - 1) / g.band + 1;
    return g;
}

bool CDrawQueue::ListKept() {
    if (m_setUp == 0) return false;
    size_t scratchBytes = 0, triangles = 0;
    int64_t pixels = 0;
    for (size_t d = 0; d < m_setUp; ++d) {
        const CDraw& draw = *m_draws[d];
        scratchBytes = std::max(scratchBytes, draw.m_scratchBytes);
        const uint32_t chunks = draw.Chunks();
        for (uint32_t c = 0; c < chunks; ++c) {
            triangles += draw.m_store.chunkTriangles[c].size();
            pixels += draw.m_store.chunkBands[c].pixels;
        }
    }
    if (triangles == 0) return false;
    m_bandThreads = pixels >= kThreadedPixels && m_setUpBands.bands >= 2 ? DrawThreadCount() : 1;
    // The bands by the triangles listed in them, most first (ties in row order).
    const auto bands = static_cast<size_t>(m_setUpBands.bands);
    m_bandLoad.assign(bands, 0);
    for (size_t d = 0; d < m_setUp; ++d) {
        const CDraw& draw = *m_draws[d];
        const uint32_t chunks = draw.Chunks();
        for (uint32_t c = 0; c < chunks; ++c) {
            const std::vector<uint32_t>& start = draw.m_store.chunkBands[c].start;
            for (size_t b = 0; b < bands; ++b) m_bandLoad[b] += start[b + 1] - start[b];
        }
    }
    m_bandOrder.resize(bands);
    for (size_t b = 0; b < bands; ++b) m_bandOrder[b] = static_cast<int32_t>(b);
    std::stable_sort(m_bandOrder.begin(), m_bandOrder.end(), [&](int32_t a, int32_t b) {
        return m_bandLoad[static_cast<size_t>(a)] > m_bandLoad[static_cast<size_t>(b)];
    });
    m_scratchBytes = scratchBytes;
    return true;
}

// Band b of every set-up draw, chunk by chunk in submission order.
void CDrawQueue::DrawBand(int32_t b, int32_t worker) {
    const BandGeometry& g = m_setUpBands;
    const int32_t by0 = g.y0 + b * g.band, by1 = std::min(g.y1, by0 + g.band - 1);
    const bool pairs = g_joinedQuads.load(std::memory_order_relaxed);
    for (size_t d = 0; d < m_setUp; ++d) {
        CDraw& draw = *m_runDraws[d];
        const uint32_t chunks = draw.Chunks();
        for (uint32_t c = 0; c < chunks; ++c) {
            const ChunkBands& cb = draw.m_store.chunkBands[c];
            const TriangleList& tris = draw.m_store.chunkTriangles[c];
            const uint32_t end = cb.start[static_cast<size_t>(b) + 1];
            const int32_t* rectOf = cb.aligned.rectOf.empty() ? nullptr : cb.aligned.rectOf.data();
            for (uint32_t k = cb.start[static_cast<size_t>(b)]; k < end; ++k) {
                const Triangle& t = tris[cb.list[k]];
                // As in CDraw::DrawBands: an aligned rectangle's two triangles follow each other.
                if (rectOf && k + 1 < end && rectOf[cb.list[k]] >= 0 && cb.list[k + 1] == cb.list[k] + 1) {
                    const AlignedRect& r = cb.aligned.rects[static_cast<size_t>(rectOf[cb.list[k]])];
                    draw.RasterRectRows(r, std::max(r.yt, by0), std::min(r.yb, by1), worker);
                    ++k;
                    continue;
                }
                if (pairs && k + 1 < end) {
                    const Triangle& u = tris[cb.list[k + 1]];
                    if (Adjoining(t, u)) {
                        draw.RasterPairRows(t, std::max(t.yMin, by0), std::min(t.yMax, by1), u, std::max(u.yMin, by0),
                                            std::min(u.yMax, by1), worker);
                        ++k;
                        continue;
                    }
                }
                draw.RasterTriangleRows(t, std::max(t.yMin, by0), std::min(t.yMax, by1), worker);
            }
        }
    }
}

std::shared_ptr<CDrawQueue> MakeDrawQueue() { return std::make_shared<CDrawQueue>(); }
void QueueDraw(CDrawQueue& queue, const Pipeline& state, const DrawCall& call, SimdLevel level) {
    queue.Draw(state, call, level);
}
void FlushDraws(CDrawQueue& queue) { queue.Flush(); }
void FlushDrawsReading(CDrawQueue& queue, const CBuffer* buffer) {
    if (queue.Reads(buffer)) queue.Flush();
}

}  // namespace graphdevice::soft

namespace graphdevice::testhooks {
void SetJoinedQuads(bool on) { soft::g_joinedQuads.store(on, std::memory_order_relaxed); }
void SetAlignedRects(bool on) { soft::g_alignedRects.store(on, std::memory_order_relaxed); }
void SetKeptDraws(bool on) { soft::g_keptDraws.store(on, std::memory_order_relaxed); }
void SetCullFirst(bool on) { soft::g_cullFirst.store(on, std::memory_order_relaxed); }
void SetDeferredCopies(bool on) { soft::g_deferredCopies.store(on, std::memory_order_relaxed); }
void SetKeptTriangles(size_t count) {
    soft::g_keptTriangles.store(count > 0 ? count : soft::kKeptTriangles, std::memory_order_relaxed);
}
}  // namespace graphdevice::testhooks
