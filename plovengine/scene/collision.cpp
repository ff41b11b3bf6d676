#include "plovengine/scene/collision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "foundation/math3d/vectors.h"
#include "foundation/thread/endwatch.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/scene/instance.h"

namespace plovengine {
namespace {

using math3d::S3D;
using Candidates = std::vector<SCollisionTriangle*>;

constexpr float kLinkDistance2 = 0.001f;

using math3d::SquaredDistance;

bool EdgesMatch(const S3D& a0, const S3D& a1, const S3D& b0, const S3D& b1) {
    return (SquaredDistance(a0, b0) <= kLinkDistance2 && SquaredDistance(a1, b1) <= kLinkDistance2) ||
           (SquaredDistance(a0, b1) <= kLinkDistance2 && SquaredDistance(a1, b0) <= kLinkDistance2);
}

// Edge k of a matches some edge of b.
bool EdgeMatchesTriangle(const SCollisionTriangle& a, int k, const SCollisionTriangle& b) {
    for (int m = 0; m < 3; ++m)
        if (EdgesMatch(a.vertex[k], a.vertex[(k + 1) % 3], b.vertex[m], b.vertex[(m + 1) % 3])) return true;
    return false;
}

void LinkPair(SCollisionTriangle& a, SCollisionTriangle& b) {
    for (int k = 0; k < 3; ++k) {
        if (a.neighbour[k]) continue;
        for (int m = 0; m < 3; ++m)
            if (EdgesMatch(a.vertex[k], a.vertex[(k + 1) % 3], b.vertex[m], b.vertex[(m + 1) % 3])) {
                a.neighbour[k] = &b;
                b.neighbour[m] = &a;
            }
    }
}

// ---- The table of edges the linking asks

// Points closer than the link distance lie in the same bucket or in the next one along each axis,
// seen from either: the bucket is 8 link distances wide, so most points have one bucket per axis
// to look in and few have two. The margin is a little wider than the distance against rounding.
constexpr double kBucketSide = 0.25;
constexpr double kNearMargin = 0.0317;
// Bucket numbers of far-away points are held to this: they can only meet points of the very same
// coordinates there (a float that large has no neighbours within the link distance).
constexpr double kFarthestBucket = 1e15;

struct SBucket {
    int64_t x, y, z;
    bool operator<(const SBucket& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
    bool operator==(const SBucket& o) const = default;
};

int64_t BucketOf(double v) {
    return static_cast<int64_t>(std::clamp(std::floor(v / kBucketSide), -kFarthestBucket, kFarthestBucket));
}

bool IsFinite(const S3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

SBucket BucketOf(const S3D& p) { return {BucketOf(p.x), BucketOf(p.y), BucketOf(p.z)}; }

// The buckets a point within the link distance of p may lie in (one to eight).
int NearBuckets(const S3D& p, SBucket (&out)[8]) {
    int64_t lo[3], hi[3];
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) lo[a] = BucketOf(c[a] - kNearMargin), hi[a] = BucketOf(c[a] + kNearMargin);
    int n = 0;
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
        for (int64_t y = lo[1]; y <= hi[1]; ++y)
            for (int64_t z = lo[2]; z <= hi[2]; ++z) out[n++] = {x, y, z};
    return n;
}

uint64_t Mix(uint64_t h, int64_t v) {
    h ^= static_cast<uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

// The same key for both directions of an edge; two keys meet only by a rare collision, which
// the exact test then refuses.
uint64_t EdgeKey(SBucket u, SBucket v) {
    if (v < u) std::swap(u, v);
    uint64_t h = 0x84222325cbf29ce4ull;
    for (int64_t part : {u.x, u.y, u.z, v.x, v.y, v.z}) h = Mix(h, part);
    return h;
}

// Length of the edge in x/z; 1 for a zero-length edge, which is then used unnormalised.
float LengthXZ(const S3D& e) {
    const float length = std::sqrt(e.x * e.x + e.z * e.z);
    return length == 0 ? 1.0f : length;
}

}  // namespace

CDetectPolygonList::CDetectPolygonList(const std::vector<ModelTriangle>& triangles, const S3D& offset) {
    for (const ModelTriangle& t : triangles) {
        SCollisionTriangle c;
        for (int k = 0; k < 3; ++k) c.vertex[k] = t[static_cast<size_t>(k)] + offset;
        c.normal = math3d::ComputeTriangleNormal(c.vertex[0], c.vertex[1], c.vertex[2]);
        if (!(c.normal.y > 0)) continue;
        c.d = -math3d::Dot(c.normal, c.vertex[0]);
        const S3D sum = c.vertex[0] + c.vertex[1] + c.vertex[2];
        c.centre = {sum.x * 0.33333334f, sum.y * 0.33333334f, sum.z * 0.33333334f};
        m_triangles.push_back(c);
    }
}

CCollisionMap::CCollisionMap(const DetectPolygonLists& lists) {
    for (const auto& list : lists)
        m_grid.triangles.insert(m_grid.triangles.end(), list->Triangles().begin(), list->Triangles().end());
    m_complete = m_grid.Bin(true);
    if (m_complete) LinkNeighbours();
}

// The links are those of the pairwise walk: cells in order, and in each cell each triangle with
// each later one, LinkPair (a, b). Only a pair where an open edge of a matches an edge of b does
// anything, and each such pair closes an edge of a: so for each triangle of a cell the walk here
// asks a table of edges (by the buckets of their end points) for the next later triangle of the
// cell that matches one of its open edges, instead of trying every later triangle (a cell of a
// million triangles that share no edge took hours that way, and an even floor of 350,000
// triangles seconds). An open edge that no later triangle matches anywhere is not asked again.
// A hostile map can still crowd one bucket with points that come near but never match: past
// kLinkTestsPerCellEntry tests a cell entry, the edges still open stay walls.
void CCollisionMap::LinkNeighbours() {
    auto& triangles = m_grid.triangles;
    for (SCollisionTriangle& t : triangles) t.neighbour[0] = t.neighbour[1] = t.neighbour[2] = nullptr;
    if (triangles.empty() || m_grid.cells.empty()) return;
    const auto index = [&](const SCollisionTriangle* t) { return static_cast<uint32_t>(t - triangles.data()); };

    struct SEntry {
        uint64_t key;
        uint32_t triangle;
        bool operator<(const SEntry& o) const { return key != o.key ? key < o.key : triangle < o.triangle; }
    };
    std::vector<SEntry> entries;
    entries.reserve(triangles.size() * 3);
    std::vector<ground::SCellRect> spans(triangles.size());
    for (uint32_t i = 0; i < triangles.size(); ++i) {
        const SCollisionTriangle& t = triangles[i];
        spans[i] = m_grid.Span(t, true);
        for (int k = 0; k < 3; ++k) {
            const S3D& p = t.vertex[k];
            const S3D& q = t.vertex[(k + 1) % 3];
            // An edge with a point that is no number matches nothing.
            if (IsFinite(p) && IsFinite(q)) entries.push_back({EdgeKey(BucketOf(p), BucketOf(q)), i});
        }
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const SEntry& a, const SEntry& b) { return a.key == b.key && a.triangle == b.triangle; }),
        entries.end());
    // Each key's run of entries, in an open table probed from the key's top bits (a node per key
    // would cost more than the entries).
    size_t runs = 0;
    for (size_t i = 0; i < entries.size(); ++i) runs += i == 0 || entries[i].key != entries[i - 1].key;
    const int bits = std::max(1, static_cast<int>(std::bit_width(std::bit_ceil(std::max<size_t>(runs, 1) * 2) - 1)));
    const int shift = 64 - bits;
    std::vector<std::pair<uint32_t, uint32_t>> table(size_t{1} << bits, {UINT32_MAX, UINT32_MAX});
    const size_t mask = table.size() - 1;
    for (uint32_t i = 0; i < entries.size();) {
        uint32_t end = i;
        while (end < entries.size() && entries[end].key == entries[i].key) ++end;
        size_t slot = static_cast<size_t>(entries[i].key >> shift) & mask;
        while (table[slot].first != UINT32_MAX) slot = (slot + 1) & mask;
        table[slot] = {i, end};
        i = end;
    }
    const auto run = [&](uint64_t key) {
        for (size_t slot = static_cast<size_t>(key >> shift) & mask; table[slot].first != UINT32_MAX;
             slot = (slot + 1) & mask)
            if (entries[table[slot].first].key == key) return table[slot];
        return std::pair<uint32_t, uint32_t>{0, 0};
    };

    size_t cellEntries = 0;
    for (const auto& cell : m_grid.cells) cellEntries += cell.size();
    const uint64_t budget = kLinkTestsPerCellEntry * static_cast<uint64_t>(cellEntries);
    uint64_t tests = 0;
    // Bit k: edge k matches no later triangle in any cell.
    std::vector<uint8_t> unmatched(triangles.size(), 0);
    fatalend::CEndWatch watch;
    // The first triangle after a in cell (i, j) that matches edge k of a; none: UINT32_MAX.
    const auto nextMatch = [&](const SCollisionTriangle& a, int k, int32_t i, int32_t j) {
        const uint32_t after = index(&a);
        uint32_t best = UINT32_MAX;
        if (unmatched[after] & (1u << k) || tests >= budget) return best;
        const S3D& p = a.vertex[k];
        const S3D& q = a.vertex[(k + 1) % 3];
        SBucket nearP[8], nearQ[8];
        const int np = IsFinite(p) && IsFinite(q) ? NearBuckets(p, nearP) : 0;
        const int nq = np ? NearBuckets(q, nearQ) : 0;
        uint64_t seen[64];
        int keys = 0;
        bool matchedElsewhere = false;
        for (int u = 0; u < np; ++u)
            for (int v = 0; v < nq; ++v) {
                const uint64_t key = EdgeKey(nearP[u], nearQ[v]);
                if (std::find(seen, seen + keys, key) != seen + keys) continue;
                seen[keys++] = key;
                const auto [first, end] = run(key);
                auto it = std::upper_bound(entries.begin() + first, entries.begin() + end, SEntry{key, after});
                for (; it != entries.begin() + end && it->triangle < best; ++it) {
                    if (++tests > budget) return UINT32_MAX;
                    watch.Step();
                    if (!EdgeMatchesTriangle(a, k, triangles[it->triangle])) continue;
                    const ground::SCellRect& r = spans[it->triangle];
                    if (i < r.i0 || i > r.i1 || j < r.j0 || j > r.j1) {
                        matchedElsewhere = true;
                        continue;
                    }
                    best = it->triangle;
                    break;
                }
            }
        if (best == UINT32_MAX && !matchedElsewhere) unmatched[after] |= static_cast<uint8_t>(1u << k);
        return best;
    };
    for (int32_t j = 0; j < m_grid.nz; ++j)
        for (int32_t i = 0; i < m_grid.nx; ++i)
            for (SCollisionTriangle* a : m_grid.cells[static_cast<size_t>(j * m_grid.nx + i)]) {
                watch.Step();
                for (;;) {
                    uint32_t next = UINT32_MAX;
                    for (int k = 0; k < 3; ++k)
                        if (!a->neighbour[k]) next = std::min(next, nextMatch(*a, k, i, j));
                    if (next == UINT32_MAX) break;
                    LinkPair(*a, triangles[next]);
                }
            }
}

SCollisionTriangle* CCollisionMap::FindTriangleAt(float x, float z) const {
    if (const auto* cell = m_grid.CellAt(x, z))
        for (SCollisionTriangle* t : *cell)
            if (ground::ContainsXZ(*t, x, z)) return t;
    return nullptr;
}

void CCollisionMap::Collect(float x0, float x1, float z0, float z1, Candidates& out) const {
    m_grid.Collect({m_grid.Column(x0), m_grid.Column(x1), m_grid.Row(z0), m_grid.Row(z1)}, out);
}

bool CCollisionMap::FindWallCrossing(const Candidates& candidates, const S3D& start, const S3D& target, float r,
                                     S3D& out) const {
    float best = FLT_MAX;
    bool found = false;
    const float mx = target.x - start.x, mz = target.z - start.z;
    for (const SCollisionTriangle* t : candidates)
        for (int k = 0; k < 3; ++k) {
            if (t->neighbour[k]) continue;
            const S3D& a = t->vertex[k];
            const S3D e = t->vertex[(k + 1) % 3] - a;
            const float den = mx * e.z - mz * e.x;
            if (den == 0) continue;
            const float wx = start.x - a.x, wz = start.z - a.z;
            const float s = (wz * e.x - wx * e.z) / den;
            const float u = (wz * mx - wx * mz) / den;
            if (!(s >= 0 && s <= 1 && u >= 0 && u <= 1)) continue;
            const float ix = start.x + s * mx, iz = start.z + s * mz;
            const float d2 = (ix - start.x) * (ix - start.x) + (iz - start.z) * (iz - start.z);
            if (d2 < best) {
                best = d2;
                const float length = LengthXZ(e);
                out = {ix + r * e.z / length, 0, iz - r * e.x / length};
                found = true;
            }
        }
    return found;
}

void CCollisionMap::PushOutFromWalls(const Candidates& candidates, float r, S3D& p) const {
    const float r2 = r * r;
    auto pushFromEnd = [&](const S3D& a) {
        const float dx = p.x - a.x, dz = p.z - a.z;
        const float d2 = dx * dx + dz * dz;
        if (r2 < d2) return;
        const float d = std::sqrt(d2);
        p = d == 0 ? S3D{a.x, 0, a.z} : S3D{a.x + r * dx / d, 0, a.z + r * dz / d};
    };
    for (const SCollisionTriangle* t : candidates)
        for (int k = 0; k < 3; ++k) {
            if (t->neighbour[k]) continue;
            const S3D& a = t->vertex[k];
            const S3D& b = t->vertex[(k + 1) % 3];
            const S3D e = b - a;
            const float e2 = e.x * e.x + e.z * e.z;
            if (e2 != 0) {
                const float s = ((p.z - a.z) * e.z + (p.x - a.x) * e.x) / e2;
                if (s >= 0 && s <= 1) {
                    const float cx = a.x + s * e.x, cz = a.z + s * e.z;
                    if (r2 >= (cx - p.x) * (cx - p.x) + (cz - p.z) * (cz - p.z)) {
                        const float length = std::sqrt(e2);
                        p = {cx + r * e.z / length, 0, cz - r * e.x / length};
                    }
                }
            }
            pushFromEnd(a);
            pushFromEnd(b);
        }
}

bool CCollisionMap::MoveWithCollision(const S3D& start, const S3D& target, float r, S3D& out) const {
    out = target;
    Candidates candidates;
    Collect(std::min(start.x, target.x) - r, std::max(start.x, target.x) + r, std::min(start.z, target.z) - r,
            std::max(start.z, target.z) + r, candidates);
    FindWallCrossing(candidates, start, target, r, out);
    Collect(out.x - r, out.x + r, out.z - r, out.z + r, candidates);
    PushOutFromWalls(candidates, r, out);
    float height = 0;
    if (!m_grid.GetHeight(out.x, out.z, height)) return false;
    out.y = height;
    return true;
}

bool CCollisionMap::IntersectRay(const S3D& p0, const S3D& p1, const math3d::SMatrix& m, S3D& out) const {
    return m_grid.IntersectSegment(p0, p1, true, m, out);
}

void CCollisionMap::BuildDebugLines(std::vector<SLine>& lines) const {
    for (const SCollisionTriangle& t : m_grid.triangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t colour = t.neighbour[k] ? kLinkedEdgeColour : kWallColour;
            lines.push_back({t.vertex[k], colour, t.vertex[(k + 1) % 3], colour});
        }
}

// ---- Manager

CCollisionManager::~CCollisionManager() { Clear(); }

bool CCollisionManager::RegisterInstance(const CInstance& instance) {
    const common::CInterfacePtr<CPolyData> model = instance.GetPolyData();
    if (!model.Get()) return true;
    std::vector<ModelTriangle> triangles;
    if (!model->CollectTriangles(triangles, [](const CPolyMesh& m) { return m.IsCollision(); })) return false;
    return RegisterTriangles(&instance, triangles, instance.GetPosition());
}

bool CCollisionManager::RegisterTriangles(const void* key, const std::vector<ModelTriangle>& triangles,
                                          const S3D& offset) {
    auto list = std::make_shared<const CDetectPolygonList>(triangles, offset);
    std::shared_ptr<const CDetectPolygonList> before;
    {
        std::lock_guard lock(m_registrationLock);
        auto& slot = m_registrations[key];
        before = std::exchange(slot, std::move(list));
    }
    if (Rebuild()) return true;
    // A map that cannot be made with them: the key's triangles go back to what they were.
    {
        std::lock_guard lock(m_registrationLock);
        if (before)
            m_registrations[key] = std::move(before);
        else
            m_registrations.erase(key);
    }
    Rebuild();
    return false;
}

void CCollisionManager::UnregisterInstance(const void* key) {
    std::lock_guard lock(m_registrationLock);
    m_registrations.erase(key);
}

bool CCollisionManager::Rebuild() {
    std::lock_guard serial(m_rebuildLock);
    DetectPolygonLists lists;
    {
        std::lock_guard lock(m_registrationLock);
        for (const auto& entry : m_registrations) lists.push_back(entry.second);
    }
    auto map = std::make_unique<CCollisionMap>(lists);
    const bool complete = map->IsComplete();
    std::unique_ptr<CCollisionMap> old;
    {
        std::lock_guard lock(m_mapLock);
        old = std::exchange(m_map, std::move(map));
    }
    return complete;
}

void CCollisionManager::Clear() {
    std::unique_ptr<CCollisionMap> old;
    {
        std::lock_guard lock(m_mapLock);
        old = std::move(m_map);
    }
    old.reset();
    std::map<const void*, std::shared_ptr<const CDetectPolygonList>> registrations;
    std::lock_guard lock(m_registrationLock);
    registrations.swap(m_registrations);
}

bool CCollisionManager::MoveWithCollision(const S3D& start, const S3D& target, float radius, S3D& out) {
    std::lock_guard lock(m_mapLock);
    if (!m_map) {
        out = start;
        return false;
    }
    return m_map->MoveWithCollision(start, target, radius, out);
}

bool CCollisionManager::FindPath(const S3D& start, const S3D& goal, const CCamera& camera,
                                 const CProjection& projection) {
    std::lock_guard lock(m_mapLock);
    return m_map && m_map->FindPath(start, goal, camera, projection);
}

std::vector<S3D> CCollisionManager::GetPathPoints() {
    std::lock_guard lock(m_mapLock);
    return m_map ? m_map->GetPathPoints() : std::vector<S3D>{};
}

std::vector<S3D> CCollisionManager::GetSmoothedPathPoints() {
    std::lock_guard lock(m_mapLock);
    return m_map ? m_map->GetSmoothedPathPoints() : std::vector<S3D>{};
}

bool CCollisionManager::IntersectRay(const S3D& p0, const S3D& p1, const math3d::SMatrix& m, S3D& out) {
    std::lock_guard lock(m_mapLock);
    return m_map && m_map->IntersectRay(p0, p1, m, out);
}

bool CCollisionManager::GetGroundHeight(float x, float z, float& out) {
    std::lock_guard lock(m_mapLock);
    return m_map && m_map->GetHeight(x, z, out);
}

bool CCollisionManager::BuildDebugLines(std::vector<SLine>& lines) {
    std::lock_guard lock(m_mapLock);
    if (m_map) m_map->BuildDebugLines(lines);
    return true;
}

bool CCollisionManager::HasMap() {
    std::lock_guard lock(m_mapLock);
    return m_map != nullptr;
}

size_t CCollisionManager::GetRegistrationCount() {
    std::lock_guard lock(m_registrationLock);
    return m_registrations.size();
}

}  // namespace plovengine
