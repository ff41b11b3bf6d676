// The scene's ground on a 20,000-triangle floor: a 100 x 100 grid of unit quads with walls (nine
// wall lines cut by offsetting one side's corners, open alternately at the top and the bottom, so
// that the way from corner to corner winds). Map build; 10,000 ground-height queries; 10,000
// camera pick rays; 10,000 moves of radius 0.5; one route from corner to corner with everything
// in view. The yardstick (when Bullet is there): btBvhTriangleMeshShape in a btCollisionWorld
// over the same triangles, one vertical rayTest per height query and one rayTest per pick ray.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "plovengine/scene/collision.h"

#if TAMSEL_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

using math3d::S3D;
using plovengine::ModelTriangle;

// Times ground queries on one generated floor and runs matching rays through Bullet for
// comparison. Floor() makes the triangles, Lists() wraps them for the map, and SQueries draws the
// points, ray ends and moves that both sides read. The shared floor, queries, map and Bullet world
// are function-local statics, made on first call; the query benchmarks fetch them before their
// loops, so a round there pays only for queries. Height, pick and route runs check their results
// and report an error on a miss, so that no time is given for work that was not done.
constexpr int kQuads = 100;
constexpr int kQueries = 10000;

// Columns 10, 20 and so on up to 90. Without i > 0, column 0 would count too, as 0 % 10 is 0.
bool IsWallColumn(int i) { return i > 0 && i < kQuads && i % 10 == 0; }
// Odd tens are open in rows 90 to 99, even tens in rows 0 to 9: column 10 is crossed at the top,
// column 20 at the bottom, column 30 at the top again.
bool WallOpen(int i, int j) { return (i / 10) % 2 == 1 ? j >= 90 : j < 10; }

std::vector<ModelTriangle> Floor() {
    std::vector<ModelTriangle> out;
    out.reserve(2 * kQuads * kQuads);
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            const auto x = static_cast<float>(i), z = static_cast<float>(j);
            // A wall: this quad's left corners stand a little off its neighbour's right ones.
            const float left = IsWallColumn(i) && !WallOpen(i, j) ? x + 0.05f : x;
            // Both triangles use the diagonal from b to c. In column 10, row 0, a and b stand at x
            // = 10.05 while the quad to the left ends at x = 10, so the two have no edge in
            // common.
            const S3D a{left, 0, z}, b{left, 0, z + 1}, c{x + 1, 0, z}, d{x + 1, 0, z + 1};
            out.push_back({a, b, c});
            out.push_back({c, b, d});
        }
    return out;
}

struct SQueries {
    std::vector<S3D> points, pickFar, moveFrom, moveTo;
    // Doubling the vector from here to a floor point puts the ray's end at y = 60 + 2 * (0 - 60) =
    // -60, so each pick ray meets the floor halfway along.
    S3D camera{50, 60, -30};
    SQueries() {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> cell(0, kQuads - 1);
        // At least 0.1 from its quad's sides, a point is clear of the 0.05 gap at a wall, which is
        // why the height and pick runs can expect exactly kQueries hits.
        std::uniform_real_distribution<float> inside(0.1f, 0.9f), step(-2.0f, 2.0f);
        for (int k = 0; k < kQueries; ++k) {
            // Inside a quad, clear of the gaps that make the walls.
            const S3D p{static_cast<float>(cell(random)) + inside(random), 0,
                        static_cast<float>(cell(random)) + inside(random)};
            points.push_back(p);
            // From the camera through the floor point and on beyond it.
            pickFar.push_back(
                {camera.x + 2 * (p.x - camera.x), camera.y + 2 * (p.y - camera.y), camera.z + 2 * (p.z - camera.z)});
            moveFrom.push_back(p);
            // The target may lie across a wall or off the floor: from x = 0.1 a step of -2 ends at
            // -1.9.
            moveTo.push_back({p.x + step(random), 0, p.z + step(random)});
        }
    }
};

const std::vector<ModelTriangle>& Triangles() {
    static const std::vector<ModelTriangle> triangles = Floor();
    return triangles;
}
const SQueries& Queries() {
    static const SQueries queries;
    return queries;
}
plovengine::DetectPolygonLists Lists() {
    return {std::make_shared<const plovengine::CDetectPolygonList>(Triangles(), S3D{})};
}
// Height, pick and move runs share this map through const references; the route run makes its own,
// because FindPath leaves its route in the map.
plovengine::CCollisionMap& Map() {
    static plovengine::CCollisionMap map(Lists());
    return map;
}

void BM_CollisionMapBuild(benchmark::State& state) {
    // Made ahead of the loop, so a round covers the map's construction and destruction but not the
    // making of the list.
    const plovengine::DetectPolygonLists lists = Lists();
    for (auto _ : state) {
        plovengine::CCollisionMap map(lists);
        benchmark::DoNotOptimize(&map);
    }
}
BENCHMARK(BM_CollisionMapBuild)->Unit(benchmark::kMillisecond);

void BM_CollisionHeight10000(benchmark::State& state) {
    const plovengine::CCollisionMap& map = Map();
    const SQueries& q = Queries();
    for (auto _ : state) {
        // The floor is at height 0, so each hit adds h + 1 = 1 and 10,000 hits give exactly
        // 10,000, which a float holds without rounding. A miss leaves the sum short.
        float sum = 0, h = 0;
        for (const S3D& p : q.points)
            if (map.GetHeight(p.x, p.z, h)) sum += h + 1;
        if (sum != kQueries) state.SkipWithError("a height query missed the floor");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CollisionHeight10000)->Unit(benchmark::kMillisecond);

void BM_CollisionPick10000(benchmark::State& state) {
    const plovengine::CCollisionMap& map = Map();
    const SQueries& q = Queries();
    const math3d::SMatrix view = plovengine::GetViewMatrix(plovengine::CCamera{q.camera, 0, 45});
    for (auto _ : state) {
        int hits = 0;
        S3D out;
        for (const S3D& far : q.pickFar) hits += map.IntersectRay(q.camera, far, view, out);
        if (hits != kQueries) state.SkipWithError("a pick ray missed the floor");
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_CollisionPick10000)->Unit(benchmark::kMillisecond);

void BM_CollisionMove10000(benchmark::State& state) {
    const plovengine::CCollisionMap& map = Map();
    const SQueries& q = Queries();
    for (auto _ : state) {
        int grounded = 0;
        S3D out;
        // The total only keeps the results in use. It is not checked against kQueries, since
        // targets may lie off the floor.
        for (int k = 0; k < kQueries; ++k) grounded += map.MoveWithCollision(q.moveFrom[k], q.moveTo[k], 0.5f, out);
        benchmark::DoNotOptimize(grounded);
    }
}
BENCHMARK(BM_CollisionMove10000)->Unit(benchmark::kMillisecond);

void BM_CollisionRouteCornerToCorner(benchmark::State& state) {
    plovengine::CCollisionMap map(Lists());
    plovengine::CProjection projection;
    projection.Set(1000, 1000, 1, 1000, 120);
    const plovengine::CCamera above{{50, 200, 50}, 0, -90};
    for (auto _ : state) {
        // The walls force a long way round: up to row 90 for column 10, eight crossings of 80 rows
        // between openings, then on to the far corner, about 740 units along z instead of 100.
        if (!map.FindPath({0.2f, 0, 0.3f}, {99.7f, 0, 99.8f}, above, projection))
            state.SkipWithError("no route from corner to corner");
        benchmark::DoNotOptimize(map.GetSmoothedPathPoints().size());
    }
    state.counters["route points"] = static_cast<double>(map.GetPathPoints().size());
}
BENCHMARK(BM_CollisionRouteCornerToCorner)->Unit(benchmark::kMillisecond);

#if TAMSEL_HAVE_BULLET
// Bullet keeps raw pointers: the shape to the mesh, the object to the shape, the world to its
// dispatcher, broadphase and configuration. Members are destroyed in reverse order, so each must
// stay declared before whatever points to it.
struct SBulletWorld {
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    SBulletWorld() {
        mesh = std::make_unique<btTriangleMesh>();
        for (const ModelTriangle& t : Triangles())
            mesh->addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                              btVector3(t[2].x, t[2].y, t[2].z));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        world.addCollisionObject(object.get());
        world.updateAabbs();
    }
    // Runs before any member is destroyed, so the world can still drop the object's broadphase
    // proxy.
    ~SBulletWorld() { world.removeCollisionObject(object.get()); }
};

SBulletWorld& Bullet() {
    static SBulletWorld world;
    return world;
}

void BM_BulletBuild(benchmark::State& state) {
    for (auto _ : state) {
        SBulletWorld world;
        benchmark::DoNotOptimize(&world);
    }
}
BENCHMARK(BM_BulletBuild)->Unit(benchmark::kMillisecond);

void BM_BulletHeight10000(benchmark::State& state) {
    SBulletWorld& bullet = Bullet();
    const SQueries& q = Queries();
    for (auto _ : state) {
        int hits = 0;
        for (const S3D& p : q.points) {
            // The floor at height 0 lies halfway between the two ends.
            const btVector3 from(p.x, 100, p.z), to(p.x, -100, p.z);
            // A new callback for each ray, because it stores the closest hit so far and an old one
            // would carry that into the next test.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bullet.world.rayTest(from, to, callback);
            hits += callback.hasHit();
        }
        if (hits != kQueries) state.SkipWithError("a Bullet height ray missed the floor");
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BulletHeight10000)->Unit(benchmark::kMillisecond);

void BM_BulletPick10000(benchmark::State& state) {
    SBulletWorld& bullet = Bullet();
    const SQueries& q = Queries();
    for (auto _ : state) {
        int hits = 0;
        const btVector3 from(q.camera.x, q.camera.y, q.camera.z);
        for (const S3D& far : q.pickFar) {
            const btVector3 to(far.x, far.y, far.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bullet.world.rayTest(from, to, callback);
            hits += callback.hasHit();
        }
        if (hits != kQueries) state.SkipWithError("a Bullet pick ray missed the floor");
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BulletPick10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
