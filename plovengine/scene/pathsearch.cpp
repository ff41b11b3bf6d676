// Route search over the collision map: A* across the neighbour links, from the triangle under the
// start to the triangle under the goal, through triangles the camera sees only. Costs and
// estimates are squared distances between triangle centres.
//
// The open list keeps the order of a list appended at its end (a tie in g + h goes to the earlier
// entry), but candidates sit in a heap and membership is a mark per triangle, so a search does not
// scan its lists.
//
// Squared distances overestimate, so a closed triangle may be reached more cheaply later and is
// opened again; without a bound a crafted map makes that exponential (a chain of diamonds whose
// cheap ways come last opens everything after each diamond twice as often as after the one
// before). A search opens closed triangles again only while it has chosen fewer than
// kReopenChoicesPerTriangle times the map's triangles; after that a closed triangle stays closed,
// and the search chooses each triangle at most once more. The smoothing reads at most
// kMaxSmoothingReads cell entries; the points after that are kept as they are. Both look for a
// handed-over end as they go.
#include <algorithm>
#include <cfloat>
#include <functional>

#include "foundation/math3d/vectors.h"
#include "foundation/thread/endwatch.h"
#include "plovengine/scene/collision.h"

namespace plovengine {
namespace {

using math3d::S3D;

using math3d::SquaredDistance;

}  // namespace

bool CCollisionMap::FindPath(const S3D& start, const S3D& goal, const CCamera& camera, const CProjection& projection) {
    m_route.clear();
    m_smoothedRoute.clear();
    m_choices = 0;
    SCollisionTriangle* const first = FindTriangleAt(start.x, start.z);
    SCollisionTriangle* const last = FindTriangleAt(goal.x, goal.z);
    if (!first || !last) return false;

    SFrustum frustum;
    frustum.Build(camera, projection);
    auto& triangles = m_grid.triangles;
    for (SCollisionTriangle& t : triangles)
        t.inView = frustum.Contains(t.vertex[0]) || frustum.Contains(t.vertex[1]) || frustum.Contains(t.vertex[2]);

    enum : uint8_t { kNone, kOpen, kClosed };
    struct SState {
        uint8_t list = kNone;
        uint64_t order = 0;  // place in the open list
    };
    std::vector<SState> state(triangles.size());
    auto index = [&](const SCollisionTriangle* t) { return static_cast<size_t>(t - triangles.data()); };
    // Candidates: in-view open entries whose g + h is below FLT_MAX, smallest g + h first, then the
    // earlier place in the list. A heap with stale entries left in it: an entry counts only while
    // its triangle is open at that place with that g + h.
    struct SEntry {
        float f;
        uint64_t order;
        SCollisionTriangle* t;
        bool operator>(const SEntry& o) const { return f != o.f ? f > o.f : order > o.order; }
    };
    std::vector<SEntry> heap;
    auto current = [&](const SEntry& e) {
        const SState& s = state[index(e.t)];
        return s.list == kOpen && s.order == e.order && e.f == e.t->g + e.t->h;
    };
    uint64_t nextOrder = 0;
    size_t openCount = 0;
    auto push = [&](SCollisionTriangle* t) {
        const float f = t->g + t->h;
        if (!t->inView || !(f < FLT_MAX)) return;
        // Stale entries are dropped once they outnumber the open triangles: the heap stays in
        // step with the open list, however often its triangles get cheaper.
        if (heap.size() >= 2 * openCount + 64) {
            std::erase_if(heap, [&](const SEntry& e) { return !current(e); });
            std::make_heap(heap.begin(), heap.end(), std::greater<>());
        }
        heap.push_back({f, state[index(t)].order, t});
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    };
    auto open = [&](SCollisionTriangle* t) {
        state[index(t)] = {kOpen, nextOrder++};
        ++openCount;
        push(t);
    };

    first->parent = nullptr;
    first->g = 0;
    first->h = SquaredDistance(first->centre, last->centre);
    open(first);
    const size_t reopenChoices = kReopenChoicesPerTriangle * triangles.size();
    fatalend::CEndWatch watch;
    for (;;) {
        watch.Step();
        while (!heap.empty() && !current(heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            heap.pop_back();
        }
        if (heap.empty()) return false;
        SCollisionTriangle* const b = heap.front().t;
        if (b == last) {
            BuildRoute(start, goal, last);
            break;
        }
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
        ++m_choices;
        for (SCollisionTriangle* c : b->neighbour) {
            if (!c) continue;
            const float cost = SquaredDistance(b->centre, c->centre) + b->g;
            SState& s = state[index(c)];
            if (s.list != kNone && !(cost < c->g)) continue;
            if (s.list == kClosed && m_choices >= reopenChoices) continue;
            c->parent = b;
            c->g = cost;
            c->h = SquaredDistance(c->centre, last->centre);
            if (s.list == kOpen)
                push(c);  // the same place, a new g + h
            else
                open(c);  // new, or taken out of the closed list again
        }
        state[index(b)].list = kClosed;
        // An exhausted search found no route: that is a failure, not a success with no points.
        if (--openCount == 0) return false;
    }
    SmoothRoute();
    return true;
}

void CCollisionMap::BuildRoute(const S3D& start, const S3D& goal, const SCollisionTriangle* goalTriangle) {
    m_route.push_back(goal);
    for (const SCollisionTriangle* t = goalTriangle; t; t = t->parent) m_route.push_back(t->centre);
    m_route.push_back(start);
    std::reverse(m_route.begin(), m_route.end());
}

void CCollisionMap::SmoothRoute() {
    if (m_route.empty()) return;
    std::vector<S3D> kept{m_route.front()};
    uint64_t reads = 0;
    fatalend::CEndWatch watch;
    for (size_t i = 1; i + 1 < m_route.size(); ++i)
        if (reads >= kMaxSmoothingReads || IsSegmentBlocked(kept.back(), m_route[i + 1], reads, &watch))
            kept.push_back(m_route[i]);
    if (m_route.size() >= 2) kept.push_back(m_route.back());
    m_smoothedRoute = std::move(kept);
}

bool CCollisionMap::IsSegmentBlocked(const S3D& a, const S3D& b) const {
    uint64_t reads = 0;
    return IsSegmentBlocked(a, b, reads, nullptr);
}

bool CCollisionMap::IsSegmentBlocked(const S3D& a, const S3D& b, uint64_t& reads, fatalend::CEndWatch* watch) const {
    // Only whether some wall is near counts, not which: the cells near the segment are read
    // directly, without a set of distinct triangles (a triangle met in several cells is tested
    // again), and the answer is the same as over the whole rectangle.
    ground::SCellRect r{m_grid.Column(std::min(a.x, b.x) - 0.5f), m_grid.Column(std::max(a.x, b.x) + 0.5f),
                        m_grid.Row(std::min(a.z, b.z) - 0.5f), m_grid.Row(std::max(a.z, b.z) + 0.5f)};
    if (!m_grid.Clamp(r)) return false;
    const S3D fa{a.x, 0, a.z}, fb{b.x, 0, b.z};
    // An edge whose box lies more than 0.5 from the segment's box cannot come within 0.5 of it.
    const float x0 = std::min(a.x, b.x) - 0.5f, x1 = std::max(a.x, b.x) + 0.5f;
    const float z0 = std::min(a.z, b.z) - 0.5f, z1 = std::max(a.z, b.z) + 0.5f;
    bool blocked = false;
    m_grid.ForCellsNearSegment(a, b, 0.5f, r, [&](int32_t i, int32_t j) {
        if (blocked) return;
        const auto& cell = m_grid.cells[static_cast<size_t>(j * m_grid.nx + i)];
        reads += cell.size() + 1;
        if (watch) watch->Steps(static_cast<uint32_t>(std::min<size_t>(cell.size() + 1, UINT32_MAX)));
        for (const SCollisionTriangle* t : cell)
            for (int k = 0; k < 3; ++k) {
                if (t->neighbour[k]) continue;
                const S3D& v0 = t->vertex[k];
                const S3D& v1 = t->vertex[(k + 1) % 3];
                if (std::max(v0.x, v1.x) < x0 || std::min(v0.x, v1.x) > x1 || std::max(v0.z, v1.z) < z0 ||
                    std::min(v0.z, v1.z) > z1)
                    continue;
                SSegmentClosest closest;
                if (ClosestPointsOfSegments(fa, fb, {v0.x, 0, v0.z}, {v1.x, 0, v1.z}, closest) <= 0.25f) {
                    blocked = true;
                    return;
                }
            }
    });
    return blocked;
}

}  // namespace plovengine
