// Route search over the collision map: A* across the neighbour links, from the triangle under the
// start to the triangle under the goal, through triangles the camera sees only. Costs and
// estimates are squared distances between triangle centres.
//
// The open list keeps the order of a list appended at its end (a tie in g + h goes to the earlier
// entry), but candidates are kept sorted and membership is a mark per triangle, so a search does
// not scan its lists.
#include <algorithm>
#include <cfloat>
#include <set>
#include <tuple>

#include "plovengine/scene/collision.h"

namespace plovengine {
namespace {

using math3d::S3D;

float Distance2(const S3D& a, const S3D& b) {
    const S3D d = a - b;
    return ground::Dot(d, d);
}

}  // namespace

bool CCollisionMap::FindPath(const S3D& start, const S3D& goal, const CCamera& camera, const CProjection& projection) {
    m_route.clear();
    m_smoothedRoute.clear();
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
    // In-view open entries that qualify (g + h below FLT_MAX), by g + h, then list order.
    using Key = std::tuple<float, uint64_t, SCollisionTriangle*>;
    std::set<Key> candidates;
    uint64_t nextOrder = 0;
    size_t openCount = 0;
    auto keyOf = [&](SCollisionTriangle* t) { return Key{t->g + t->h, state[index(t)].order, t}; };
    auto open = [&](SCollisionTriangle* t) {
        state[index(t)] = {kOpen, nextOrder++};
        ++openCount;
        if (t->inView && t->g + t->h < FLT_MAX) candidates.insert(keyOf(t));
    };

    first->parent = nullptr;
    first->g = 0;
    first->h = Distance2(first->centre, last->centre);
    open(first);
    for (;;) {
        if (candidates.empty()) return false;
        SCollisionTriangle* const b = std::get<2>(*candidates.begin());
        if (b == last) {
            BuildRoute(start, goal, last);
            break;
        }
        candidates.erase(candidates.begin());
        for (SCollisionTriangle* c : b->neighbour) {
            if (!c) continue;
            const float cost = Distance2(b->centre, c->centre) + b->g;
            SState& s = state[index(c)];
            if (s.list != kNone && !(cost < c->g)) continue;
            if (s.list == kOpen) candidates.erase(keyOf(c));
            c->parent = b;
            c->g = cost;
            c->h = Distance2(c->centre, last->centre);
            if (s.list == kOpen) {
                if (c->inView && c->g + c->h < FLT_MAX) candidates.insert(keyOf(c));
            } else {
                open(c);  // new, or taken out of the closed list again
            }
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
    for (size_t i = 1; i + 1 < m_route.size(); ++i)
        if (IsSegmentBlocked(kept.back(), m_route[i + 1])) kept.push_back(m_route[i]);
    if (m_route.size() >= 2) kept.push_back(m_route.back());
    m_smoothedRoute = std::move(kept);
}

bool CCollisionMap::IsSegmentBlocked(const S3D& a, const S3D& b) const {
    std::vector<SCollisionTriangle*> candidates;
    Collect(std::min(a.x, b.x) - 0.5f, std::max(a.x, b.x) + 0.5f, std::min(a.z, b.z) - 0.5f, std::max(a.z, b.z) + 0.5f,
            candidates);
    const S3D fa{a.x, 0, a.z}, fb{b.x, 0, b.z};
    for (const SCollisionTriangle* t : candidates)
        for (int k = 0; k < 3; ++k) {
            if (t->neighbour[k]) continue;
            const S3D& v0 = t->vertex[k];
            const S3D& v1 = t->vertex[(k + 1) % 3];
            SSegmentClosest closest;
            if (ClosestPointsOfSegments(fa, fb, {v0.x, 0, v0.z}, {v1.x, 0, v1.z}, closest) <= 0.25f) return true;
        }
    return false;
}

}  // namespace plovengine
