// The ground of a scene: the upward-facing triangles of every registered instance's collision
// meshes, placed at the instance's position, in one 128 x 128 grid with the triangles linked to
// their edge neighbours. Edges without a neighbour are walls. It answers ground heights, moves of
// a round body that stop at walls, nearest ray hits, route searches and debug lines.
//
// Queries run on the main thread; registrations and rebuilds also come from the loader thread. A
// rebuild makes the new map with no lock held and swaps it in under the map lock, so queries go
// on against the old map meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "foundation/thread/endwatch.h"
#include "plovengine/model/groundgrid.h"
#include "plovengine/model/heightmap.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/line.h"

namespace plovengine {

class CInstance;

struct SCollisionTriangle {
    math3d::S3D vertex[3];
    // Link k: the triangle sharing edge k (vertex k to vertex k + 1); null for a wall.
    SCollisionTriangle* neighbour[3] = {nullptr, nullptr, nullptr};
    math3d::S3D normal;
    float d = 0;
    math3d::S3D centre;
    // Scratch of the route search; kept between searches.
    SCollisionTriangle* parent = nullptr;
    float g = 0;
    float h = 0;
    bool inView = false;
};

// The upward-facing triangles of one instance, moved by its position (rotation and scale are not
// applied).
class CDetectPolygonList {
public:
    CDetectPolygonList(const std::vector<ModelTriangle>& triangles, const math3d::S3D& offset);
    const std::vector<SCollisionTriangle>& Triangles() const { return m_triangles; }

private:
    std::vector<SCollisionTriangle> m_triangles;
};

using DetectPolygonLists = std::vector<std::shared_ptr<const CDetectPolygonList>>;

class CCollisionMap {
public:
    static constexpr uint32_t kLinkedEdgeColour = 0xff800000;
    // Linking tests at most this many candidate triangles a cell entry of the map; the edges still
    // open after that stay walls (only a hostile map of points that crowd near each other without
    // matching comes there).
    static constexpr uint64_t kLinkTestsPerCellEntry = 16;
    static constexpr uint32_t kWallColour = 0xff00ffff;

    // Builds from the lists in order; an empty vector gives a map where every query fails, as
    // does a set of triangles the grid cannot list (not complete).
    explicit CCollisionMap(const DetectPolygonLists& lists);
    bool IsComplete() const { return m_complete; }
    CCollisionMap(const CCollisionMap&) = delete;
    CCollisionMap& operator=(const CCollisionMap&) = delete;

    bool GetHeight(float x, float z, float& out) const { return m_grid.GetHeight(x, z, out); }
    // The first triangle of the point's cell whose x/z projection holds it; null outside.
    SCollisionTriangle* FindTriangleAt(float x, float z) const;
    // Moves a body of the radius from start toward target, stopping one radius inside the
    // first wall crossed and pushing it out of walls nearby; true with the ground height in
    // out.y when there is ground under the end point.
    bool MoveWithCollision(const math3d::S3D& start, const math3d::S3D& target, float radius, math3d::S3D& out) const;
    bool IntersectRay(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::SMatrix& m, math3d::S3D& out) const;
    void BuildDebugLines(std::vector<SLine>& lines) const;

    // A search opens closed triangles again while it has chosen fewer than this many times the
    // map's triangles (pathsearch.cpp).
    static constexpr size_t kReopenChoicesPerTriangle = 4;
    // Cell entries one route's smoothing reads; the route points after that are kept.
    static constexpr uint64_t kMaxSmoothingReads = uint64_t{1} << 26;

    // Route search over the linked triangles that the camera sees (pathsearch.cpp). False when
    // start or goal is over no triangle or no route exists; both route vectors are emptied first.
    bool FindPath(const math3d::S3D& start, const math3d::S3D& goal, const CCamera& camera,
                  const CProjection& projection);
    const std::vector<math3d::S3D>& GetPathPoints() const { return m_route; }
    const std::vector<math3d::S3D>& GetSmoothedPathPoints() const { return m_smoothedRoute; }
    // Triangles the last search chose to go on from (the goal's choice not counted).
    size_t LastSearchChoices() const { return m_choices; }
    // No wall within 0.5 of the segment in the ground plane.
    bool IsSegmentBlocked(const math3d::S3D& a, const math3d::S3D& b) const;

    const ground::CGrid<SCollisionTriangle>& Grid() const { return m_grid; }
    std::vector<SCollisionTriangle>& Triangles() { return m_grid.triangles; }

private:
    void Collect(float x0, float x1, float z0, float z1, std::vector<SCollisionTriangle*>& out) const;
    bool FindWallCrossing(const std::vector<SCollisionTriangle*>& candidates, const math3d::S3D& start,
                          const math3d::S3D& target, float radius, math3d::S3D& out) const;
    void PushOutFromWalls(const std::vector<SCollisionTriangle*>& candidates, float radius, math3d::S3D& p) const;
    void LinkNeighbours();
    void BuildRoute(const math3d::S3D& start, const math3d::S3D& goal, const SCollisionTriangle* goalTriangle);
    void SmoothRoute();
    // The same test, adding the cell entries it reads to `reads`.
    bool IsSegmentBlocked(const math3d::S3D& a, const math3d::S3D& b, uint64_t& reads,
                          fatalend::CEndWatch* watch) const;

    ground::CGrid<SCollisionTriangle> m_grid;
    bool m_complete = true;
    std::vector<math3d::S3D> m_route;
    std::vector<math3d::S3D> m_smoothedRoute;
    size_t m_choices = 0;
};

class CCollisionManager {
public:
    CCollisionManager() = default;
    ~CCollisionManager();
    CCollisionManager(const CCollisionManager&) = delete;
    CCollisionManager& operator=(const CCollisionManager&) = delete;

    // The triangles of the instance's collision meshes at its position, then a rebuild. Without a
    // model: true, nothing done. False (nothing changed) when the model's triangles cannot be
    // collected, or when the map cannot be made with them.
    bool RegisterInstance(const CInstance& instance);
    // The same for triangles the caller collected, under any key. False when the map cannot be
    // made with them (ground::kMaxCellEntries): the key's earlier triangles, if any, stay.
    bool RegisterTriangles(const void* key, const std::vector<ModelTriangle>& triangles, const math3d::S3D& offset);
    // Drops the entry; the caller asks for the rebuild.
    void UnregisterInstance(const void* key);
    // Serialised: each rebuild builds from the registrations at its start, so the map installed
    // last reflects every registration made before it. False when that map is not complete.
    bool Rebuild();
    void Clear();

    bool MoveWithCollision(const math3d::S3D& start, const math3d::S3D& target, float radius, math3d::S3D& out);
    bool FindPath(const math3d::S3D& start, const math3d::S3D& goal, const CCamera& camera,
                  const CProjection& projection);
    std::vector<math3d::S3D> GetPathPoints();
    std::vector<math3d::S3D> GetSmoothedPathPoints();
    bool IntersectRay(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::SMatrix& m, math3d::S3D& out);
    bool GetGroundHeight(float x, float z, float& out);
    // True also without a map (nothing appended).
    bool BuildDebugLines(std::vector<SLine>& lines);
    bool HasMap();
    size_t GetRegistrationCount();

    // For callers that read the map themselves: hold MapLock() while using Map().
    std::mutex& MapLock() { return m_mapLock; }
    CCollisionMap* Map() { return m_map.get(); }

private:
    std::mutex m_rebuildLock;
    std::mutex m_registrationLock;
    std::mutex m_mapLock;
    std::map<const void*, std::shared_ptr<const CDetectPolygonList>> m_registrations;
    std::unique_ptr<CCollisionMap> m_map;
};

}  // namespace plovengine
