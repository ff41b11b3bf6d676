// The scene's ground: cell coordinates, the collision map's heights, moves, ray hits and debug
// lines, the manager's life without a map, the route search, and a model's height map.
#include "plovengine/scene/collision.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <list>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/model/heightmap.h"
#include "tests/plovengine/routegadget.h"

namespace {

using math3d::S3D;
using plovengine::CCamera;
using plovengine::CCollisionManager;
using plovengine::CCollisionMap;
using plovengine::CProjection;
using plovengine::ModelTriangle;
using plovengine::SLine;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const S3D& a, const S3D& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Two floor triangles over (0..10, 0..10) sharing the diagonal from (10, 0, 0) to (0, 0, 10).
std::vector<ModelTriangle> Floor(float y = 0) {
    return {{S3D{0, y, 0}, S3D{0, y, 10}, S3D{10, y, 0}}, {S3D{10, y, 0}, S3D{0, y, 10}, S3D{10, y, 10}}};
}

// n x m square cells of the size, from the origin; each cell two triangles wound to face up.
std::vector<ModelTriangle> Grid(int n, int m, float size, float x0 = 0, float z0 = 0) {
    std::vector<ModelTriangle> out;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = x0 + static_cast<float>(i) * size, z = z0 + static_cast<float>(j) * size;
            const S3D a{x, 0, z}, b{x, 0, z + size}, c{x + size, 0, z}, d{x + size, 0, z + size};
            out.push_back({a, b, c});
            out.push_back({c, b, d});
        }
    return out;
}

CProjection SquareView() {
    CProjection p;
    p.Set(100, 100, 1, 200, 90);
    return p;
}
// High above the point, looking straight down.
CCamera Above(float x, float z) { return CCamera{{x, 100, z}, 0, -90}; }

TEST(GroundGrid, CellCoordinatesAreRangeCheckedBeforeTruncation) {
    struct Case {
        float v, lo, hi;
        int32_t cell;
    };
    for (const Case c : {Case{-0.01f, 0, 10, 0}, Case{0, 0, 10, 0}, Case{9.99f, 0, 10, 127}, Case{10, 0, 10, 128},
                         Case{-0.1f, 0, 10, -1}, Case{kNaN, 0, 10, -1}, Case{kInf, 0, 10, 128}, Case{-kInf, 0, 10, -1},
                         Case{1e30f, 0, 10, 128}, Case{-1e30f, 0, 10, -1}, Case{5, 5, 5, -1}, Case{6, 5, 5, 128}})
        EXPECT_EQ(plovengine::ground::CellCoordinate(c.v, c.lo, c.hi, 128), c.cell) << c.v << " in " << c.lo;
}

TEST(GroundGrid, SegmentAlongACellSideCountsOnlyWhereTheMapSaysSo) {
    struct Case {
        S3D p0, p1;
        bool parallelCounts, meets;
    };
    // The cell square is (1..2, 1..2).
    for (const Case c : {
             Case{{0, 0, 1.5f}, {3, 0, 1.5f}, false, true},        // across
             Case{{1.2f, 0, 1.2f}, {1.8f, 0, 1.8f}, false, true},  // wholly inside
             Case{{1.5f, 0, 1.5f}, {1.5f, 0, 1.5f}, false, true},  // a vertical pick ray inside
             Case{{2, 0, 1.2f}, {2, 0, 1.8f}, false, false},       // on the right side, parallel to it
             Case{{2, 0, 1.2f}, {2, 0, 1.8f}, true, true},
             Case{{1, 0, 1.2f}, {1, 0, 1.8f}, false, true},  // on the left side: inside, lower bound inclusive
             Case{{1, 0, 0.5f}, {1, 0, 1.5f}, false, true},  // along the left side, crossing the bottom
             Case{{0, 0, 5}, {3, 0, 6}, false, false},
         })
        EXPECT_EQ(plovengine::ground::SegmentMeetsCell(c.p0, c.p1, 1, 2, 1, 2, c.parallelCounts), c.meets)
            << c.p0.x << "," << c.p0.z << " - " << c.p1.x << "," << c.p1.z;
}

class CollisionTest : public ::testing::Test {
protected:
    CCollisionManager manager;
    int keys[4] = {};
};

TEST_F(CollisionTest, WithoutAMapQueriesFailAndAMoveStaysAtTheStart) {
    S3D out{7, 7, 7};
    float height = 3;
    EXPECT_FALSE(manager.MoveWithCollision({1, 2, 3}, {4, 5, 6}, 1, out));
    EXPECT_EQ(out, (S3D{1, 2, 3}));
    EXPECT_FALSE(manager.GetGroundHeight(5, 5, height));
    EXPECT_EQ(height, 3.0f);
    EXPECT_FALSE(manager.IntersectRay({5, 10, 5}, {5, -10, 5}, math3d::SMatrix(), out));
    EXPECT_FALSE(manager.FindPath({1, 0, 1}, {2, 0, 2}, Above(5, 5), SquareView()));
    EXPECT_TRUE(manager.GetPathPoints().empty());
    std::vector<SLine> lines;
    EXPECT_TRUE(manager.BuildDebugLines(lines));
    EXPECT_TRUE(lines.empty());

    // Registered and gone again: the map is empty and a move ends at the target.
    manager.RegisterTriangles(&keys[0], Floor(), {});
    EXPECT_TRUE(manager.MoveWithCollision({5, 0, 5}, {6, 0, 6}, 0.5f, out));
    manager.UnregisterInstance(&keys[0]);
    manager.Rebuild();
    EXPECT_FALSE(manager.MoveWithCollision({1, 2, 3}, {4, 5, 6}, 1, out));
    EXPECT_EQ(out, (S3D{4, 5, 6}));
    EXPECT_FALSE(manager.GetGroundHeight(5, 5, height));
}

// Triangles that each span the whole extent are listed in all 16,384 cells: a set that would pass
// the grid's bound is not registered, and the map keeps the triangles it had.
TEST_F(CollisionTest, TrianglesTheGridCannotListAreNotRegistered) {
    ASSERT_TRUE(manager.RegisterTriangles(&keys[0], Floor(), {}));
    namespace ground = plovengine::ground;
    const int64_t fits = ground::kMaxCellEntries / (ground::kCells * ground::kCells);
    std::vector<ModelTriangle> spanning(static_cast<size_t>(fits - 2), Floor()[0]);
    EXPECT_TRUE(manager.RegisterTriangles(&keys[1], spanning, {}));
    spanning.push_back(Floor()[0]);
    spanning.push_back(Floor()[0]);
    spanning.push_back(Floor()[0]);
    EXPECT_FALSE(manager.RegisterTriangles(&keys[1], spanning, {}));
    // The floor and the first set of keys[1] are still there.
    float height = 3;
    EXPECT_TRUE(manager.GetGroundHeight(5, 5, height));
    manager.UnregisterInstance(&keys[1]);
    EXPECT_TRUE(manager.Rebuild());
}

TEST_F(CollisionTest, TwoFloorTriangles) {
    manager.RegisterTriangles(&keys[0], Floor(), {});
    S3D out;
    EXPECT_TRUE(manager.MoveWithCollision({5, 0, 5}, {15, 0, 5}, 1, out));
    ExpectNear(out, {9, 0, 5});
    // Crossing the wall z = 10 and, had it gone on, x = 10: the first crossing along the way.
    EXPECT_TRUE(manager.MoveWithCollision({5, 0, 5}, {9, 0, 13}, 1, out));
    ExpectNear(out, {7.5f, 0, 9});

    struct Case {
        float x, z;
        bool found;
    };
    for (const Case c : {Case{5, 5, true}, Case{9.99f, 9.99f, true}, Case{10, 5, false}, Case{5, 10, false},
                         Case{0, 0, true}, Case{-0.01f, 5, false}, Case{kNaN, 5, false}, Case{kInf, 5, false},
                         Case{5, -kInf, false}, Case{1e30f, 5, false}}) {
        float height = -1;
        EXPECT_EQ(manager.GetGroundHeight(c.x, c.z, height), c.found) << c.x << "," << c.z;
        if (c.found) {
            EXPECT_EQ(height, 0.0f);
        }
    }

    std::vector<SLine> lines;
    ASSERT_TRUE(manager.BuildDebugLines(lines));
    ASSERT_EQ(lines.size(), 6u);
    int linked = 0;
    for (const SLine& line : lines) {
        EXPECT_EQ(line.startColour, line.endColour);
        const bool diagonal = line.start.x + line.start.z == 10 && line.end.x + line.end.z == 10;
        EXPECT_EQ(line.startColour, diagonal ? CCollisionMap::kLinkedEdgeColour : CCollisionMap::kWallColour);
        linked += diagonal;
    }
    EXPECT_EQ(linked, 2);
}

// The links as the pairwise walk makes them: cells in order, in each cell every triangle with
// every later one, an open edge of the first taking the second when an edge of it lies within the
// link distance at both ends (3-D, squared 0.001), either way round. As indices; -1 for a wall.
std::vector<std::array<int, 3>> PairwiseLinks(const CCollisionMap& map) {
    const auto& triangles = map.Grid().triangles;
    std::vector<std::array<int, 3>> links(triangles.size(), {-1, -1, -1});
    auto close = [](const S3D& a, const S3D& b) {
        const S3D d = a - b;
        return d.x * d.x + d.y * d.y + d.z * d.z <= 0.001f;
    };
    for (const auto& cell : map.Grid().cells)
        for (size_t x = 0; x < cell.size(); ++x)
            for (size_t y = x + 1; y < cell.size(); ++y) {
                const int a = static_cast<int>(cell[x] - triangles.data()),
                          b = static_cast<int>(cell[y] - triangles.data());
                const auto& va = triangles[static_cast<size_t>(a)].vertex;
                const auto& vb = triangles[static_cast<size_t>(b)].vertex;
                for (int k = 0; k < 3; ++k) {
                    if (links[static_cast<size_t>(a)][static_cast<size_t>(k)] >= 0) continue;
                    for (int m = 0; m < 3; ++m) {
                        const S3D &a0 = va[k], &a1 = va[(k + 1) % 3], &b0 = vb[m], &b1 = vb[(m + 1) % 3];
                        if ((close(a0, b0) && close(a1, b1)) || (close(a0, b1) && close(a1, b0))) {
                            links[static_cast<size_t>(a)][static_cast<size_t>(k)] = b;
                            links[static_cast<size_t>(b)][static_cast<size_t>(m)] = a;
                        }
                    }
                }
            }
    return links;
}

// The map finds the candidates of each open edge in a table of edges by the buckets of their
// points, not by trying every pair of a cell: the links must be those of the pairwise walk, also
// where edges are shared by three triangles and more (stacked floors, pages of a book), where
// points lie within the link distance across a bucket's border, and where they just miss it.
TEST_F(CollisionTest, LinksAreThoseOfThePairwiseWalk) {
    std::mt19937 random(140);
    std::uniform_real_distribution<float> near(-0.02f, 0.02f), unit(0.0f, 1.0f);
    for (int trial = 0; trial < 18; ++trial) {
        constexpr int kSide = 12;
        // Corners on the bucket borders (multiples of a quarter), moved a little.
        const float spacing = trial % 3 == 0 ? 0.25f : trial % 3 == 1 ? 0.05f : 1.0f;
        std::vector<S3D> corners;
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i)
                corners.push_back({static_cast<float>(i) * spacing + near(random), near(random),
                                   static_cast<float>(j) * spacing + near(random)});
        auto at = [&](int i, int j) { return corners[static_cast<size_t>(j * (kSide + 1) + i)]; };
        // Each quad's own copy of its corners, moved within (or, now and then, just past) the link
        // distance: neighbours link only where both ends stay close.
        auto moved = [&](const S3D& p) {
            const float d = unit(random) < 0.1f ? 0.03f : 0.01f;
            return S3D{p.x + (unit(random) < 0.5f ? d : -d) * unit(random), p.y, p.z};
        };
        std::vector<ModelTriangle> floor;
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                if (unit(random) < 0.2f) continue;
                const S3D a = moved(at(i, j)), b = moved(at(i, j + 1)), c = moved(at(i + 1, j)),
                          d = moved(at(i + 1, j + 1));
                floor.push_back({a, b, c});
                floor.push_back({c, b, d});
            }
        // A second floor on part of the first, and pages on one edge.
        const size_t half = floor.size() / 2;
        for (size_t t = 0; t < half; t += 2) {
            const ModelTriangle copy = floor[t];
            floor.push_back(copy);
        }
        for (int page = 0; page < 5; ++page)
            floor.push_back(
                {at(3, 3), at(3, 4), S3D{at(3, 3).x + 0.01f * static_cast<float>(page + 1), 0.3f, at(3, 3).z}});
        for (ModelTriangle& t : floor)
            if (math3d::ComputeTriangleNormal(t[0], t[1], t[2]).y < 0) std::swap(t[1], t[2]);
        CCollisionMap map(
            plovengine::DetectPolygonLists{std::make_shared<const plovengine::CDetectPolygonList>(floor, S3D{})});
        ASSERT_TRUE(map.IsComplete());
        const auto& triangles = map.Grid().triangles;
        const std::vector<std::array<int, 3>> expected = PairwiseLinks(map);
        int linked = 0;
        for (size_t t = 0; t < triangles.size(); ++t)
            for (size_t k = 0; k < 3; ++k) {
                const plovengine::SCollisionTriangle* n = triangles[t].neighbour[k];
                const int got = n ? static_cast<int>(n - triangles.data()) : -1;
                EXPECT_EQ(got, expected[t][k]) << "trial " << trial << ", triangle " << t << ", edge " << k;
                linked += got >= 0;
            }
        EXPECT_GT(linked, static_cast<int>(triangles.size())) << trial;
    }
}

TEST_F(CollisionTest, FacesThatDoNotFaceUpAreNotInTheMap) {
    std::vector<ModelTriangle> triangles = Floor();
    // A wall across the floor at x = 5 and a ceiling face over it.
    triangles.push_back({S3D{5, 0, 0}, S3D{5, 5, 0}, S3D{5, 0, 10}});
    triangles.push_back({S3D{0, 3, 0}, S3D{10, 3, 0}, S3D{0, 3, 10}});
    manager.RegisterTriangles(&keys[0], triangles, {});
    std::vector<SLine> lines;
    manager.BuildDebugLines(lines);
    EXPECT_EQ(lines.size(), 6u);
    S3D out;
    EXPECT_TRUE(manager.MoveWithCollision({2, 0, 5}, {8, 0, 5}, 0.5f, out));
    ExpectNear(out, {8, 0, 5});
}

TEST_F(CollisionTest, PlacementStackingAndReplacement) {
    manager.RegisterTriangles(&keys[0], Floor(), {});
    manager.RegisterTriangles(&keys[1], Floor(), {0, 4, 0});  // a second floor, placed higher
    float height = 0;
    ASSERT_TRUE(manager.GetGroundHeight(3, 3, height));
    EXPECT_EQ(height, 4.0f);
    // Registering the same key again replaces its list.
    manager.RegisterTriangles(&keys[1], Floor(), {20, 2, 0});
    EXPECT_EQ(manager.GetRegistrationCount(), 2u);
    ASSERT_TRUE(manager.GetGroundHeight(3, 3, height));
    EXPECT_EQ(height, 0.0f);
    ASSERT_TRUE(manager.GetGroundHeight(23, 3, height));
    EXPECT_EQ(height, 2.0f);
}

TEST_F(CollisionTest, ATargetWithoutGroundKeepsTheCorrectedPlace) {
    manager.RegisterTriangles(&keys[0], Floor(), {});
    S3D out;
    // No correction: the target as it was.
    EXPECT_FALSE(manager.MoveWithCollision({-5, 0, 5}, {-3, 7, 5}, 0.5f, out));
    EXPECT_EQ(out, (S3D{-3, 7, 5}));
    // Pushed away from the corner at the origin, outside the floor: x and z corrected, y 0.
    EXPECT_FALSE(manager.MoveWithCollision({-1, 0, -1}, {-0.3f, 7, -0.3f}, 0.5f, out));
    const float away = 0.5f * std::sqrt(0.5f);
    ExpectNear(out, {-away, 0, -away});
}

TEST_F(CollisionTest, RayHitsAreNearestByDepth) {
    manager.RegisterTriangles(&keys[0], Floor(), {});
    manager.RegisterTriangles(&keys[1], Floor(), {0, 4, 0});
    S3D out;
    // Seen from above the upper floor is nearer; from below the lower one.
    ASSERT_TRUE(
        manager.IntersectRay({3, 50, 3}, {3, -50, 3}, plovengine::GetViewMatrix(CCamera{{3, 60, 3}, 0, -90}), out));
    ExpectNear(out, {3, 4, 3});
    ASSERT_TRUE(
        manager.IntersectRay({3, 50, 3}, {3, -50, 3}, plovengine::GetViewMatrix(CCamera{{3, -60, 3}, 0, 90}), out));
    ExpectNear(out, {3, 0, 3});
    // A slanted ray meets the upper floor at (3, 4, 3) and the lower at (5, 0, 5); the identity
    // takes z as the depth.
    ASSERT_TRUE(manager.IntersectRay({0, 10, 0}, {8, -6, 8}, math3d::SMatrix(), out));
    ExpectNear(out, {3, 4, 3});
    ASSERT_TRUE(manager.IntersectRay({8, -6, 8}, {0, 10, 0}, math3d::MakeScaleMatrix(1, 1, -1), out));
    ExpectNear(out, {5, 0, 5});
    // Rays that miss or stop short.
    EXPECT_FALSE(manager.IntersectRay({20, 10, 20}, {30, -10, 30}, math3d::SMatrix(), out));
    EXPECT_FALSE(manager.IntersectRay({3, 50, 3}, {3, 10, 3}, math3d::SMatrix(), out));
}

// ---- Route search

class RouteTest : public ::testing::Test {
protected:
    void Use(const std::vector<ModelTriangle>& triangles) { map = std::make_unique<CCollisionMap>(Lists(triangles)); }
    static plovengine::DetectPolygonLists Lists(const std::vector<ModelTriangle>& triangles) {
        return {std::make_shared<const plovengine::CDetectPolygonList>(triangles, S3D{})};
    }
    std::unique_ptr<CCollisionMap> map;
};

TEST_F(RouteTest, StartAndGoalOnOneTriangle) {
    Use(Grid(3, 3, 10));
    const S3D start{12, 1, 12}, goal{14, 2, 13};
    ASSERT_TRUE(map->FindPath(start, goal, Above(15, 15), SquareView()));
    const auto& route = map->GetPathPoints();
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[0], start);
    ExpectNear(route[1], map->FindTriangleAt(12, 12)->centre);
    EXPECT_EQ(route[2], goal);
    EXPECT_EQ(map->GetSmoothedPathPoints(), (std::vector<S3D>{start, goal}));
    // Close to the outer wall the centre stays in the smoothed route.
    ASSERT_TRUE(map->FindPath({1, 0, 0.2f}, {1.2f, 0, 0.3f}, Above(15, 15), SquareView()));
    EXPECT_EQ(map->GetSmoothedPathPoints().size(), 3u);
}

TEST_F(RouteTest, CornerToCornerFollowsLinksAndSmoothsToAStraightWalk) {
    Use(Grid(3, 3, 10));
    const S3D start{1, 0, 2}, goal{29, 0, 28};
    ASSERT_TRUE(map->FindPath(start, goal, Above(15, 15), SquareView()));
    const auto& route = map->GetPathPoints();
    ASSERT_GE(route.size(), 4u);
    EXPECT_EQ(route.front(), start);
    EXPECT_EQ(route.back(), goal);
    // Consecutive centres belong to linked triangles.
    const plovengine::SCollisionTriangle* previous = map->FindTriangleAt(start.x, start.z);
    for (size_t i = 2; i + 1 < route.size(); ++i) {
        const plovengine::SCollisionTriangle* next = map->FindTriangleAt(route[i].x, route[i].z);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(previous->neighbour[0] == next || previous->neighbour[1] == next || previous->neighbour[2] == next)
            << i;
        previous = next;
    }
    EXPECT_EQ(previous, map->FindTriangleAt(goal.x, goal.z));
    EXPECT_EQ(map->GetSmoothedPathPoints(), (std::vector<S3D>{start, goal}));
    // The route stays readable after other queries.
    float height = 0;
    map->GetHeight(5, 5, height);
    EXPECT_EQ(map->GetPathPoints(), route);
}

TEST_F(RouteTest, SmoothingTestsEachPointAgainstTheNextOnly) {
    // A strip 1.2 deep: the straight way at z = 0.6 keeps 0.6 from both walls, but every way from
    // one triangle centre (z 0.4 or 0.8) to the next comes within 0.5 of a wall.
    std::vector<ModelTriangle> strip;
    for (int i = 0; i < 3; ++i) {
        const float x = 10.0f * static_cast<float>(i);
        const S3D a{x, 0, 0}, b{x, 0, 1.2f}, c{x + 10, 0, 0}, d{x + 10, 0, 1.2f};
        strip.push_back({a, b, c});
        strip.push_back({c, b, d});
    }
    Use(strip);
    const S3D start{1, 0, 0.6f}, goal{29, 0, 0.6f};
    EXPECT_FALSE(map->IsSegmentBlocked(start, goal));
    ASSERT_TRUE(map->FindPath(start, goal, Above(15, 0), SquareView()));
    const auto& smoothed = map->GetSmoothedPathPoints();
    ASSERT_GT(smoothed.size(), 2u);
    EXPECT_EQ(smoothed.front(), start);
    EXPECT_EQ(smoothed.back(), goal);
    EXPECT_EQ(smoothed[1], map->GetPathPoints()[1]);  // start to the second centre is blocked
}

TEST_F(RouteTest, TrianglesOutOfViewAreNeverChosen) {
    Use(Grid(3, 3, 10));
    const CCamera lookingUp{{15, -100, 15}, 0, -90};
    EXPECT_FALSE(map->FindPath({1, 0, 2}, {29, 0, 28}, lookingUp, SquareView()));
    EXPECT_TRUE(map->GetPathPoints().empty());
    // Only the left third in view: the goal on the right is out of reach.
    CProjection narrow;
    narrow.Set(100, 100, 1, 200, 5);
    EXPECT_FALSE(map->FindPath({1, 0, 2}, {29, 0, 28}, CCamera{{5, 100, 15}, 0, -90}, narrow));
    EXPECT_TRUE(map->GetSmoothedPathPoints().empty());
}

TEST_F(RouteTest, UnlinkedFloorPiecesGiveNoRoute) {
    std::vector<ModelTriangle> triangles = Grid(1, 1, 10);
    for (const ModelTriangle& t : Grid(1, 1, 10, 20, 0)) triangles.push_back(t);
    Use(triangles);
    ASSERT_TRUE(map->FindPath({2, 0, 2}, {4, 0, 3}, Above(15, 5), SquareView()));
    // The open list runs out: false, not a success with an empty route (docs/formats.md).
    EXPECT_FALSE(map->FindPath({2, 0, 2}, {28, 0, 8}, Above(15, 5), SquareView()));
    EXPECT_TRUE(map->GetPathPoints().empty());
    EXPECT_TRUE(map->GetSmoothedPathPoints().empty());
    EXPECT_FALSE(map->FindPath({-5, 0, 2}, {4, 0, 3}, Above(15, 5), SquareView()));  // start over nothing
}

TEST_F(RouteTest, EqualCostsExpandTheEarlierOpenEntry) {
    // Four triangles around the origin; from the bottom one the left and the right neighbour cost
    // the same, and both lead to the top one.
    const S3D o{0, 0, 0}, p0{-10, 0, -10}, p1{10, 0, -10}, p2{10, 0, 10}, p3{-10, 0, 10};
    std::vector<ModelTriangle> fan = {{o, p0, p1}, {o, p1, p2}, {o, p2, p3}, {o, p3, p0}};
    for (ModelTriangle& t : fan)
        if (math3d::ComputeTriangleNormal(t[0], t[1], t[2]).y < 0) std::swap(t[1], t[2]);
    Use(fan);
    const plovengine::SCollisionTriangle* first = map->FindTriangleAt(0, -8);
    const plovengine::SCollisionTriangle* earlier = nullptr;
    for (const auto* n : first->neighbour)
        if (n && !earlier) earlier = n;
    ASSERT_NE(earlier, nullptr);
    ASSERT_TRUE(map->FindPath({0, 0, -8}, {0, 0, 8}, Above(0, 0), SquareView()));
    const auto& route = map->GetPathPoints();
    ASSERT_EQ(route.size(), 5u);
    EXPECT_EQ(route[2], earlier->centre);
}

// The search as a plain linked-list A* (open list walked for the smallest g + h, earlier entry on
// a tie; membership by scanning; a closed triangle reached more cheaply goes back to the open
// list), over the map's links: the routes must be the same point for point.
std::vector<S3D> ModelRoute(const CCollisionMap& map, const S3D& start, const S3D& goal, const CCamera& camera,
                            const CProjection& projection) {
    const auto& triangles = map.Grid().triangles;
    const plovengine::SCollisionTriangle* s = map.FindTriangleAt(start.x, start.z);
    const plovengine::SCollisionTriangle* g = map.FindTriangleAt(goal.x, goal.z);
    if (!s || !g) return {};
    auto index = [&](const plovengine::SCollisionTriangle* t) { return static_cast<int>(t - triangles.data()); };
    auto d2 = [](const S3D& a, const S3D& b) {
        const S3D d = a - b;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    plovengine::SFrustum frustum;
    frustum.Build(camera, projection);
    const size_t n = triangles.size();
    std::vector<bool> inView(n);
    std::vector<float> cost(n), estimate(n);
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (const S3D& v : triangles[i].vertex) inView[i] = inView[i] || frustum.Contains(v);
    const int first = index(s), last = index(g);
    std::list<int> open{first}, closed;
    cost[first] = 0, estimate[first] = d2(s->centre, g->centre);
    auto contains = [](const std::list<int>& l, int v) { return std::find(l.begin(), l.end(), v) != l.end(); };
    for (;;) {
        int b = -1;
        float best = FLT_MAX;
        for (int i : open)
            if (inView[static_cast<size_t>(i)] &&
                cost[static_cast<size_t>(i)] + estimate[static_cast<size_t>(i)] < best)
                b = i, best = cost[static_cast<size_t>(i)] + estimate[static_cast<size_t>(i)];
        if (b < 0) return {};
        const auto& tb = triangles[static_cast<size_t>(b)];
        if (b == last) {
            std::vector<S3D> route{goal};
            for (int t = b; t >= 0; t = parent[static_cast<size_t>(t)])
                route.push_back(triangles[static_cast<size_t>(t)].centre);
            route.push_back(start);
            std::reverse(route.begin(), route.end());
            return route;
        }
        for (const auto* nb : tb.neighbour) {
            if (!nb) continue;
            const int c = index(nb);
            const auto uc = static_cast<size_t>(c);
            const float through = d2(tb.centre, nb->centre) + cost[static_cast<size_t>(b)];
            const bool inOpen = contains(open, c), inClosed = contains(closed, c);
            if ((!inOpen && !inClosed) || through < cost[uc]) {
                parent[uc] = b, cost[uc] = through, estimate[uc] = d2(nb->centre, g->centre);
                if (inClosed) closed.remove(c);
                if (!inOpen) open.push_back(c);
            }
        }
        open.erase(std::find(open.begin(), open.end(), b));
        closed.push_back(b);
        if (open.empty()) return {};
    }
}

TEST_F(RouteTest, RoutesMatchAPlainListSearchOnRandomFloors) {
    std::mt19937 random(66);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), unit(0.0f, 1.0f);
    int found = 0;
    for (int trial = 0; trial < 40; ++trial) {
        constexpr int kSide = 24;
        // Shared corners, moved a little so that costs differ; every fourth quad missing.
        std::vector<S3D> corners;
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i) {
                const bool inner = i > 0 && j > 0 && i < kSide && j < kSide && trial % 2 == 1;
                corners.push_back({static_cast<float>(i) + (inner ? jitter(random) : 0), 0,
                                   static_cast<float>(j) + (inner ? jitter(random) : 0)});
            }
        auto at = [&](int i, int j) { return corners[static_cast<size_t>(j * (kSide + 1) + i)]; };
        std::vector<ModelTriangle> floor;
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                if (unit(random) < 0.25f) continue;
                floor.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
                floor.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
            }
        Use(floor);
        const auto& triangles = map->Grid().triangles;
        if (triangles.empty()) continue;
        std::uniform_int_distribution<size_t> pick(0, triangles.size() - 1);
        const S3D start = triangles[pick(random)].centre, goal = triangles[pick(random)].centre;
        CProjection projection;
        projection.Set(100, 100, 1, 200, trial % 3 == 0 ? 6.0f : 90.0f);  // sometimes only part in view
        const CCamera camera = Above(12 + jitter(random) * 20, 12);
        const std::vector<S3D> expected = ModelRoute(*map, start, goal, camera, projection);
        EXPECT_EQ(map->FindPath(start, goal, camera, projection), !expected.empty()) << trial;
        EXPECT_EQ(map->GetPathPoints(), expected) << trial;
        found += !expected.empty();
    }
    EXPECT_GT(found, 12);
}

// A closed triangle reached more cheaply opens again, but not without a bound: over random hills
// with the goal far below, opening again without one chooses each triangle dozens of times (more
// with a larger map).
TEST_F(RouteTest, ASearchChoosesAtMostFiveTimesTheTrianglesOfTheMap) {
    for (const float height : {0.5f, 4.0f, 32.0f}) {
        const routegadget::SFloor floor = routegadget::RandomHills(40, height, 7);
        Use(floor.triangles);
        const size_t triangles = map->Grid().triangles.size();
        CProjection view;
        view.Set(100, 100, 1, 4000, 120);
        const CCamera camera{floor.cameraAt, 0, -90};
        EXPECT_FALSE(map->FindPath(floor.start, floor.goal, camera, view)) << height;  // out of reach
        EXPECT_GT(map->LastSearchChoices(), triangles) << height;                      // triangles were opened again
        EXPECT_LE(map->LastSearchChoices(), 5 * triangles) << height;
    }
}

// ---- Height map of a model

TEST(HeightMap, EmptyAndDownwardMapsAnswerNothing) {
    plovengine::CHeightMap map;
    S3D out;
    float height = 0;
    EXPECT_FALSE(map.GetHeight(0, 0, height));
    EXPECT_FALSE(map.IntersectRay({0, 10, 0}, {0, -10, 0}, math3d::SMatrix(), out));
    map.Build({{S3D{0, 0, 0}, S3D{10, 0, 0}, S3D{0, 0, 10}}});  // faces down
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.GetHeight(1, 1, height));
    EXPECT_FALSE(map.IntersectRay({1, 10, 1}, {1, -10, 1}, math3d::SMatrix(), out));
}

TEST(HeightMap, HeightsAndPicks) {
    plovengine::CHeightMap map;
    std::vector<ModelTriangle> triangles = Floor();
    for (const ModelTriangle& t : Floor(3)) triangles.push_back(t);
    map.Build(triangles);
    float height = 0;
    ASSERT_TRUE(map.GetHeight(4, 4, height));
    EXPECT_EQ(height, 3.0f);
    EXPECT_FALSE(map.GetHeight(10, 4, height));
    EXPECT_FALSE(map.GetHeight(4, 10, height));
    EXPECT_FALSE(map.GetHeight(kNaN, 4, height));
    S3D out;
    // Straight down: both ends in one cell.
    ASSERT_TRUE(map.IntersectRay({4, 10, 4}, {4, -10, 4}, plovengine::GetViewMatrix(CCamera{{4, 20, 4}, 0, -90}), out));
    ExpectNear(out, {4, 3, 4});
    ASSERT_TRUE(map.IntersectRay({4, 10, 4}, {4, -10, 4}, plovengine::GetViewMatrix(CCamera{{4, -20, 4}, 0, 90}), out));
    ExpectNear(out, {4, 0, 4});
    // Along the cell border x = 5 (cells are 10/128 wide): still found through the sides it crosses.
    const float border = 10.0f * 64 / 128;
    ASSERT_TRUE(map.IntersectRay({border, 10, 1}, {border, -10, 2}, math3d::SMatrix(), out));
    EXPECT_NEAR(out.x, border, 1e-5f);
    // A rebuild replaces the contents.
    map.Build(Floor());
    ASSERT_TRUE(map.GetHeight(4, 4, height));
    EXPECT_EQ(height, 0.0f);
}

}  // namespace
