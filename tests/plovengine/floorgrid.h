// A room for the draw path's memory row and benchmark: its floor as one large mesh (`cells` x `cells`
// squares of two triangles over shared corners, one object of one untextured material, 2,000 file
// units across, 50.8 world units, in the plane z = 0, facing the default camera) and boxes of
// furniture, each a model of its own (so a draw of its own beside the floor's).
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "tools/plovpack/plovmodel.h"

namespace plovtest {

inline plovpack::SPolFile FloorGrid(int cells) {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"floor", 0, {}, {}}};
    plovpack::SPolObject o;
    o.name = "floor";
    const int side = cells + 1;
    const float cell = 2000.0f / static_cast<float>(cells), half = static_cast<float>(cells) / 2.0f;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            o.vertices.push_back(
                {(static_cast<float>(i) - half) * cell, (static_cast<float>(j) - half) * cell, 0.0f, {}});
            o.uv1.push_back(
                {static_cast<float>(i) / static_cast<float>(cells), static_cast<float>(j) / static_cast<float>(cells)});
        }
    o.colours.push_back(0xFFFFFFFFu);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int32_t a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            // The reader turns the winding: these face the camera after it.
            for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{a, d, c}, std::array<int32_t, 3>{a, b, d}}) {
                plovpack::SPolFace f;
                f.position = t;
                f.uv = t;
                f.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
                o.faces.push_back(f);
            }
        }
    pol.objects.push_back(std::move(o));
    return pol;
}

// A box 200 file units on a side (5.08 world units) around its origin, every face both ways round.
inline plovpack::SPolFile Box() {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"box", 0, {}, {}}};
    plovpack::SPolObject o;
    o.name = "box";
    for (int k = 0; k < 8; ++k)
        o.vertices.push_back({k & 1 ? 100.0f : -100.0f, k & 2 ? 100.0f : -100.0f, k & 4 ? 100.0f : -100.0f, {}});
    o.uv1.push_back({0.5f, 0.5f});
    o.colours.push_back(0xFFC08040u);
    // The six sides' corners (bit 0 x, bit 1 y, bit 2 z), each side two triangles.
    const int32_t sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : sides)
        for (const std::array<int32_t, 3>& t :
             {std::array<int32_t, 3>{q[0], q[1], q[2]}, std::array<int32_t, 3>{q[0], q[2], q[3]},
              std::array<int32_t, 3>{q[0], q[2], q[1]}, std::array<int32_t, 3>{q[0], q[3], q[2]}}) {
            plovpack::SPolFace f;
            f.position = t;
            f.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
            o.faces.push_back(f);
        }
    pol.objects.push_back(std::move(o));
    return pol;
}

}  // namespace plovtest
