// A floor on which a route search that opens closed triangles again without a bound chooses each
// triangle dozens of times: a lattice of random heights and a goal far below it. The estimate (the
// squared distance to the goal) grows by thousands for each unit of height while a step costs
// about one, so the search takes the lattice low points first and reaches each higher triangle
// more cheaply again and again as the cheap ways around it come in.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "plovengine/model/heightmap.h"

namespace routegadget {

struct SFloor {
    std::vector<plovengine::ModelTriangle> triangles;
    math3d::S3D start, goal;
    // A camera above the middle, looking down: a view of far 4000 and 120 degrees holds it all.
    math3d::S3D cameraAt;
};

// `side` x `side` quads (two triangles each) of heights up to `height`. The goal is on a lone
// triangle beside the lattice, far below: no route reaches it and the search runs until nothing
// is left open.
inline SFloor RandomHills(int32_t side, float height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<math3d::S3D> corners;
    for (int32_t j = 0; j <= side; ++j)
        for (int32_t i = 0; i <= side; ++i)
            corners.push_back({static_cast<float>(i), unit(random) * height, static_cast<float>(j)});
    auto at = [&](int32_t i, int32_t j) { return corners[static_cast<size_t>(j * (side + 1) + i)]; };
    SFloor floor;
    const auto s = static_cast<float>(side);
    floor.goal = {s + 5.2f, -1000.0f, s / 2 + 0.2f};
    floor.triangles.push_back(
        {math3d::S3D{s + 5, -1000, s / 2}, math3d::S3D{s + 5, -1000, s / 2 + 1}, math3d::S3D{s + 6, -1000, s / 2}});
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            floor.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            floor.triangles.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    // Every face up, so that all are in the map.
    for (plovengine::ModelTriangle& t : floor.triangles)
        if (math3d::ComputeTriangleNormal(t[0], t[1], t[2]).y < 0) std::swap(t[1], t[2]);
    floor.start = {0.3f, 0, 0.3f};
    floor.cameraAt = {s / 2, 400, s / 2};
    return floor;
}

}  // namespace routegadget
