// The corners of a part's hit rectangle, made together for the hit tests that run over every part
// each frame.
#pragma once

#include "partsengine/sprites/projection.h"

namespace partsengine {

// The rectangle's corners (top-left, top-right, bottom-left, bottom-right) as ProjectLocalPoint
// places them, x and y with the same bits.
void ProjectLocalRect(const CProjection& projection, const math3d::SMatrix& m, float left, float top, float right,
                      float bottom, SPointF out[4]);

// A part's last projected hit rectangle with the bits of every value it came from: a part that
// has not moved is hit-tested frame after frame with the same inputs.
class CHitRectMemo {
public:
    // ProjectLocalRect's corners, made again only when a bit of its inputs changed.
    const SPointF* Corners(const CProjection& projection, const math3d::SMatrix& m, float left, float top, float right,
                           float bottom);
    // IsPointInQuad over the corners Corners gave last, with the terms that depend on the corners
    // alone (each triangle's degeneracy, its edges' differences and its centre's sides) made with
    // them, in the same operations: the same answer for every point.
    bool Contains(float px, float py) const;

private:
    struct STriangle {
        bool degenerate;
        SPointF u[3];
        float dy[3], dx[3], centreSide[3];
    };
    void PrepareTriangles();

    // The matrix, the projection's values ProjectLocalRect reads, the rectangle.
    static constexpr int kKeySize = 16 + 13 + 4;
    float m_key[kKeySize] = {};
    SPointF m_corners[4];
    STriangle m_triangles[2] = {};
    bool m_valid = false;
};

// HitTestPartRect with the corners kept in the memo.
bool HitTestPartRect(float px, float py, const CDrawState& state, int32_t width, int32_t height, CHitRectMemo& memo);

}  // namespace partsengine
