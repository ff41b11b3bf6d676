// The 3-D benchmarks' model: a 158 × 158 grid of cells (49,928 faces) in four bands of rows, each
// its own object with its own vertices, normals and UVs per corner, over two textured materials,
// 60 bones in a chain, four weights a vertex; its 120-frame motions and its 64 × 64 textures.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cgpack/cgpack.h"
#include "tools/plovpack/plovmodel.h"

namespace plovbench {

// Builds the benchmark model in memory, with motions and textures to go with it, from formulas
// alone, so each run gets the same data. SGrid's constructor fills two forms of the same faces:
// pol, the indexed model ready for packing, and corners, a flat list with three entries per face.
// Motion and Texture return finished file bytes that a caller can put straight into an archive.
// Motion repeats the bone names, numbers and parents of SGrid, so a change to the skeleton must be
// made in both.
inline constexpr int kCells = 158;
inline constexpr int kSide = kCells + 1;
inline constexpr int kBones = 60;
inline constexpr int kFrames = 120;

// Defined for any i and j, also outside the grid, which the normals at its edges need.
inline float Height(int i, int j) {
    return 4.0f * std::sin(static_cast<float>(i) * 0.1f) * std::cos(static_cast<float>(j) * 0.07f);
}

// The grid in four bands of rows, each band its own object with its own vertices.
struct SGrid {
    struct SCorner {
        float p[3], n[3], uv[2];
    };
    std::vector<SCorner> corners;  // three per face, in face order
    plovpack::SPolFile pol;

    SGrid() {
        pol.version = 5;
        pol.materials = {{"ground", 0, {{"t0.png", 1}}, {}}, {"rock", 0, {{"t1.png", 1}}, {}}};
        // Gives 40, 40, 39 and 39 rows of cells. A row of vertices on a border is stored in both
        // bands, so there are 25,758 vertices instead of 159 * 159 = 25,281.
        const int bands[5] = {0, 40, 80, 119, kCells};
        for (int b = 0; b < 4; ++b) {
            plovpack::SPolObject o;
            o.name = "band" + std::to_string(b);
            o.material = b / 2;
            const int rows = bands[b + 1] - bands[b];
            for (int r = 0; r <= rows; ++r)
                for (int i = 0; i < kSide; ++i) {
                    const int j = bands[b] + r;
                    plovpack::SPolVertex v;
                    v.x = static_cast<float>(i) * 10;
                    v.y = Height(i, j);
                    v.z = static_cast<float>(j) * 10;
                    // Spreads the bones over the columns: i = 80 gives 4800 / 159 = 30, i = 158
                    // gives 59. The three following bones wrap round, so the last column uses 59,
                    // 0, 1 and 2. The weights add up to 1.
                    const int bone = i * kBones / kSide;
                    v.weights = {{bone, 0.4f},
                                 {(bone + 1) % kBones, 0.3f},
                                 {(bone + 2) % kBones, 0.2f},
                                 {(bone + 3) % kBones, 0.1f}};
                    o.vertices.push_back(v);
                    o.uv1.push_back({static_cast<float>(i) / kCells, -static_cast<float>(j) / kCells});
                }
            // Takes the slope from the neighbours on both sides, which are 20 units apart. It
            // depends on the grid position alone, so both copies of a border vertex get the same
            // normal.
            auto normal = [&](int i, int j) {
                const float dx = (Height(i + 1, j) - Height(i - 1, j)) / 20,
                            dz = (Height(i, j + 1) - Height(i, j - 1)) / 20;
                const float l = std::sqrt(dx * dx + 1 + dz * dz);
                return std::array<float, 3>{-dx / l, 1 / l, -dz / l};
            };
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < kCells; ++i) {
                    // a and c are the same column in this row and the next. The first cell has a =
                    // 0 and c = 159, giving triangles (0, 159, 1) and (1, 159, 160), both facing
                    // up like the normals.
                    const int a = r * kSide + i, c = a + kSide;
                    for (const auto& tri : {std::array<int, 3>{a, c, a + 1}, std::array<int, 3>{a + 1, c, c + 1}}) {
                        plovpack::SPolFace f;
                        for (int k = 0; k < 3; ++k) {
                            const int vi = tri[static_cast<size_t>(k)];
                            // Turns the band's own vertex number back into a grid position: in
                            // band 1, vertex 160 is column 1, row 40 + 1 = 41.
                            const int gi = vi % kSide, gj = bands[b] + vi / kSide;
                            f.position[static_cast<size_t>(k)] = vi;
                            f.uv[static_cast<size_t>(k)] = vi;
                            const auto n = normal(gi, gj);
                            for (int c3 = 0; c3 < 3; ++c3)
                                f.normals[static_cast<size_t>(3 * k + c3)] = n[static_cast<size_t>(c3)];
                            const auto& v = o.vertices[static_cast<size_t>(vi)];
                            const auto& uv = o.uv1[static_cast<size_t>(vi)];
                            corners.push_back({{v.x, v.y, v.z}, {n[0], n[1], n[2]}, {uv[0], uv[1]}});
                        }
                        o.faces.push_back(f);
                    }
                }
            pol.objects.push_back(std::move(o));
        }
        for (int k = 0; k < kBones; ++k)
            pol.bones.push_back({"bone" + std::to_string(k), k, k == 0 ? -1 : k - 1, 0, 10, 0, 1, 0, 0, 0});
    }
};

inline std::vector<uint8_t> Motion(float speed) {
    plovpack::SMotFile mot;
    mot.frames = kFrames;
    for (int k = 0; k < kBones; ++k) {
        plovpack::SMotBone b{"bone" + std::to_string(k), k, k == 0 ? -1 : k - 1, {}};
        for (int f = 0; f < kFrames; ++f) {
            // Half the turn about x, at most 0.2; speed is the phase gained per frame.
            const float a = std::sin(static_cast<float>(f) * speed + static_cast<float>(k)) * 0.2f;
            b.keys.push_back({0, 10, 0, std::cos(a), std::sin(a), 0, 0, {}});
        }
        mot.bones.push_back(std::move(b));
    }
    return plovpack::BuildMot(mot);
}

inline std::vector<uint8_t> Texture(uint8_t shade) {
    cgpack::Image image(64, 64, true, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.Pixel(x, y);
            // 63 * 4 = 252, so the ramps fit a byte without wrapping.
            p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 4), p[2] = shade, p[3] = 255;
        }
    std::vector<uint8_t> out;
    if (!cgpack::WriteQNT(image, {}, out)) std::abort();
    return out;
}

}  // namespace plovbench
