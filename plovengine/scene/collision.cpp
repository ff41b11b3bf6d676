#include "plovengine/scene/collision.h"

#include <cmath>

#include "foundation/math3d/vectors.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/scene/instance.h"

namespace plovengine {
namespace {

using math3d::S3D;
using Candidates = std::vector<SCollisionTriangle*>;

constexpr float kLinkDistance2 = 0.001f;

using math3d::SquaredDistance;

void LinkPair(SCollisionTriangle& a, SCollisionTriangle& b) {
    for (int k = 0; k < 3; ++k) {
        if (a.neighbour[k]) continue;
        const S3D& a0 = a.vertex[k];
        const S3D& a1 = a.vertex[(k + 1) % 3];
        for (int m = 0; m < 3; ++m) {
            const S3D& b0 = b.vertex[m];
            const S3D& b1 = b.vertex[(m + 1) % 3];
            if ((SquaredDistance(a0, b0) <= kLinkDistance2 && SquaredDistance(a1, b1) <= kLinkDistance2) ||
                (SquaredDistance(a0, b1) <= kLinkDistance2 && SquaredDistance(a1, b0) <= kLinkDistance2)) {
                a.neighbour[k] = &b;
                b.neighbour[m] = &a;
            }
        }
    }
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

void CCollisionMap::LinkNeighbours() {
    for (SCollisionTriangle& t : m_grid.triangles) t.neighbour[0] = t.neighbour[1] = t.neighbour[2] = nullptr;
    // A triangle whose three edges are linked takes no more links (LinkPair leaves both untouched),
    // so it drops out of its cell's pairs: a cell of stacked copies costs its length, not its square.
    const auto linked = [](const SCollisionTriangle& t) { return t.neighbour[0] && t.neighbour[1] && t.neighbour[2]; };
    for (const auto& cell : m_grid.cells)
        for (size_t a = 0; a < cell.size(); ++a)
            for (size_t b = a + 1; b < cell.size() && !linked(*cell[a]); ++b) LinkPair(*cell[a], *cell[b]);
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
