// A 3-D scene's ground at its bounds: the collision map a layer builds from its instances'
// collision meshes (as a model's load, a move of its instance or a script's polygon registers
// them) and the route search over it. The crafted file is the triangle count; the rows build the
// triangles themselves, as many as the grid may list (ground::kMaxCellEntries).
#include <cmath>
#include <cstring>
#include <mutex>

#include "plovengine/model/groundgrid.h"
#include "plovengine/scene/collision.h"
#include "tests/hostile/hostile.h"
#include "tests/plovengine/routegadget.h"

namespace hostile {
namespace {

using math3d::S3D;
using plovengine::ModelTriangle;

Bytes Count(uint32_t n) {
    Bytes b;
    Put32(b, n);
    return b;
}

uint32_t CountOf(const Bytes& file) {
    uint32_t n = 0;
    std::memcpy(&n, file.data(), 4);
    return n;
}

// A small floor triangle far out at (side, side) that stretches the grid's extent, so that small
// triangles near the origin all lie in its first cell (each listed in that cell and the three next
// to it, as the far one is). Its legs grow with the distance, or out there they would round away.
ModelTriangle FarCorner(float side) {
    const float leg = 0.05f + side / 65536.0f;
    return {S3D{side, 0, side}, S3D{side, 0, side + leg}, S3D{side + leg, 0, side}};
}

// Small triangles on a lattice, none sharing an edge: every pair of the cell was tried.
Outcome MapOfLooseTriangles(const Bytes& file, const std::string&) {
    const uint32_t n = CountOf(file);
    std::vector<ModelTriangle> triangles{FarCorner(12800)};
    const auto perRow = static_cast<uint32_t>(std::sqrt(static_cast<double>(n))) + 1;
    for (uint32_t k = 0; k < n; ++k) {
        const float x = 0.5f + 0.09f * static_cast<float>(k % perRow),
                    z = 0.5f + 0.09f * static_cast<float>(k / perRow);
        triangles.push_back({S3D{x, 0, z}, S3D{x, 0, z + 0.05f}, S3D{x + 0.05f, 0, z}});
    }
    plovengine::CCollisionManager manager;
    int dummy = 0;
    if (!manager.RegisterTriangles(&dummy, triangles, {})) return Outcome::kRefused;
    std::lock_guard lock(manager.MapLock());
    const plovengine::SCollisionTriangle& some = manager.Map()->Triangles()[n / 2];
    return !some.neighbour[0] && !some.neighbour[1] && !some.neighbour[2] ? Outcome::kLoaded : Outcome::kRefused;
}

// An even floor of quads as large as the grid lists (each triangle in nine cells).
Outcome MapOfAnEvenFloor(const Bytes& file, const std::string&) {
    const uint32_t side = CountOf(file);
    std::vector<ModelTriangle> triangles;
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) {
            const auto x = static_cast<float>(i), z = static_cast<float>(j);
            triangles.push_back({S3D{x, 0, z}, S3D{x, 0, z + 1}, S3D{x + 1, 0, z}});
            triangles.push_back({S3D{x + 1, 0, z}, S3D{x, 0, z + 1}, S3D{x + 1, 0, z + 1}});
        }
    plovengine::CCollisionManager manager;
    int dummy = 0;
    if (!manager.RegisterTriangles(&dummy, triangles, {})) return Outcome::kRefused;
    std::lock_guard lock(manager.MapLock());
    // An inner triangle has all three neighbours.
    const plovengine::SCollisionTriangle& inner = manager.Map()->Triangles()[(side / 2) * side * 2 + side];
    return inner.neighbour[0] && inner.neighbour[1] && inner.neighbour[2] ? Outcome::kLoaded : Outcome::kRefused;
}

// Random hills as large as the grid lists, the goal far below: without a bound on opening closed
// triangles again the search chooses each of them dozens of times, more the larger the map.
Outcome SearchRandomHills(const Bytes& file, const std::string&) {
    const routegadget::SFloor floor = routegadget::RandomHills(static_cast<int32_t>(CountOf(file)), 4.0f, 7);
    plovengine::CCollisionManager manager;
    int dummy = 0;
    if (!manager.RegisterTriangles(&dummy, floor.triangles, {})) return Outcome::kRefused;
    plovengine::CProjection view;
    view.Set(100, 100, 1, 4000, 120);
    // The goal is out of reach: the search runs until nothing is left open.
    if (manager.FindPath(floor.start, floor.goal, plovengine::CCamera{floor.cameraAt, 0, -90}, view))
        return Outcome::kRefused;
    std::lock_guard lock(manager.MapLock());
    return manager.Map()->LastSearchChoices() <= 5 * manager.Map()->Triangles().size() ? Outcome::kLoaded
                                                                                       : Outcome::kRefused;
}

// A corridor of small quads along x, all in the grid's first cell: the route is one point a
// triangle, every way between them comes near a wall, and each test reads the crowded cell from
// its start until it meets the wall near the way.
Outcome SmoothARouteInOneCell(const Bytes& file, const std::string&) {
    const uint32_t quads = CountOf(file);
    constexpr float kLength = 0.04f, kWidth = 0.05f;
    const float end = 1.0f + kLength * static_cast<float>(quads);
    std::vector<ModelTriangle> triangles{FarCorner(128.0f * (end + 10.0f))};
    for (uint32_t i = 0; i < quads; ++i) {
        const float x = 1.0f + kLength * static_cast<float>(i), x1 = 1.0f + kLength * static_cast<float>(i + 1);
        triangles.push_back({S3D{x, 0, 1}, S3D{x, 0, 1 + kWidth}, S3D{x1, 0, 1}});
        triangles.push_back({S3D{x1, 0, 1}, S3D{x, 0, 1 + kWidth}, S3D{x1, 0, 1 + kWidth}});
    }
    plovengine::CCollisionManager manager;
    int dummy = 0;
    if (!manager.RegisterTriangles(&dummy, triangles, {})) return Outcome::kRefused;
    plovengine::CProjection view;
    view.Set(100, 100, 1, 4.0f * end, 90);
    const S3D start{1.01f, 0, 1.01f}, goal{end - 0.01f, 0, 1.04f};
    if (!manager.FindPath(start, goal, plovengine::CCamera{{end / 2, end, 0}, 0, -90}, view)) return Outcome::kRefused;
    const std::vector<S3D> route = manager.GetPathPoints(), smoothed = manager.GetSmoothedPathPoints();
    return route.size() > quads && smoothed.front() == start && smoothed.back() == goal ? Outcome::kLoaded
                                                                                        : Outcome::kRefused;
}

// As many corner triangles as the grid lists beside the far one, 4 entries each: 1,048,575, with
// the far one as many as a model may hold.
constexpr uint32_t kCornerTriangles = static_cast<uint32_t>((plovengine::ground::kMaxCellEntries - 4) / 4);

HOSTILE_ROWS(Row{"collision-map/a-million-triangles-in-one-cell-sharing-no-edge",
                 [] { return Count(kCornerTriangles); }, MapOfLooseTriangles, Row::Expect::kLoaded},
             // 420 x 420 quads: 352,800 triangles in nine to sixteen cells each, near the grid's bound.
             Row{"collision-map/an-even-floor-as-large-as-the-grid-lists", [] { return Count(420); }, MapOfAnEvenFloor,
                 Row::Expect::kLoaded},
             // 400 x 400 quads of hills: 320,000 triangles.
             Row{"route-search/random-hills-opening-closed-triangles-again", [] { return Count(400); },
                 SearchRandomHills, Row::Expect::kLoaded},
             Row{"route-search/a-route-of-half-a-million-triangles-smoothed-in-one-cell",
                 [] { return Count(kCornerTriangles / 4); }, SmoothARouteInOneCell, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
