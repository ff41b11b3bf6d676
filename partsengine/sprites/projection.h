// The parts' small 3-D world: a camera at the origin looks along +z at the screen, which lies at
// depth 20 between a near limit at 10 and a far limit at 30, so that a part not turned about x or
// y lands exactly on its pixels. Also the mappings of points and quads through a part's matrix and
// the projection, the anchors of the origin modes, and the point-in-quad tests of hit tests.
//
// Matrices are row-major with row vectors (p' = p x M); element [r * 4 + c] is m[r][c].
#pragma once

#include <cstdint>

#include "foundation/math3d/math3d.h"
#include "graphengine/quabbit/sprite.h"

namespace partsengine {

class CDrawState;

// A clip-space vertex (x, y, z, w), as the sprite engine takes a sprite's corners.
using SVertex = quabbit::SCorner;

struct SPointF {
    float x = 0.0f, y = 0.0f;
};

class CProjection {
public:
    CProjection() = default;
    CProjection(int32_t width, int32_t height, float fov) { Setup(width, height, fov); }

    // Perspective for fov > 0 (the horizontal field of view in degrees), orthographic with scale
    // -fov otherwise; rebuilds every value.
    void Setup(int32_t width, int32_t height, float fov);

    // Same size; near, far and field of view each within the single-precision epsilon.
    bool IsEquivalent(const CProjection& other) const;

    const math3d::SMatrix& Matrix() const { return m_matrix; }
    const math3d::SMatrix& Inverse() const { return m_inverse; }
    float ScreenDepth() const { return m_screenDepth; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    float HalfWidth() const { return m_halfWidth; }
    float HalfHeight() const { return m_halfHeight; }
    float PixelToClipX() const { return m_pixelToClipX; }
    float PixelToClipY() const { return m_pixelToClipY; }
    float Near() const { return m_near; }
    float Far() const { return m_far; }
    float FieldOfView() const { return m_fov; }
    SPointF NearHalfExtent() const { return m_nearExtent; }
    SPointF FarHalfExtent() const { return m_farExtent; }
    // World units per pixel at the screen's depth; ky is negative (y grows downward on screen).
    float Kx() const { return m_kx; }
    float Ky() const { return m_ky; }

    // A pixel (x, y) lifted to the screen's depth: its world x and y.
    SPointF Lift(float x, float y) const;

private:
    math3d::SMatrix m_matrix;
    math3d::SMatrix m_inverse;
    math3d::S3D m_screenCentre{0.0f, 0.0f, 20.0f};
    float m_screenDepth = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    float m_pixelToClipX = 0.0f;
    float m_pixelToClipY = 0.0f;
    float m_near = 10.0f;
    float m_far = 30.0f;
    float m_fov = 0.0f;
    SPointF m_nearExtent;
    SPointF m_farExtent;
    float m_kx = 0.0f;
    float m_ky = 0.0f;
};

// The projection of every part without one of its own: replaced by CreateDefaultProjection (the
// parts engine's start, with the view size and fov 30). Before that a default for the current
// view size (1280 x 720 when no view is known) is made on first use.
void CreateDefaultProjection(int32_t width, int32_t height);
const CProjection& GetDefaultProjection();
// Forgets the default (teardown).
void ReleaseDefaultProjection();

// Through the six elements a projection-shaped matrix uses; w = 1 leaves the product undivided,
// w = 0 returns the point unchanged.
math3d::S3D ApplyProjectionMatrix(const math3d::S3D& point, const math3d::SMatrix& m);

// Scaling, then the turns about y, x and z (zero angles skipped), placed at the lift of (x, y).
math3d::SMatrix MakePartWorldMatrix(const CProjection& projection, float x, float y, float scaleX, float scaleY,
                                    float angleX, float angleY, float angleZ);
// The same with the lift already made.
math3d::SMatrix MakePartWorldMatrixAt(SPointF lifted, float scaleX, float scaleY, float angleX, float angleY,
                                      float angleZ);

// A pixel through a part's matrix and the projection, back to pixels offset by (xOffset, yOffset).
void ProjectScreenPoint(float& x, float& y, float xOffset, float yOffset, const CProjection& projection,
                        const math3d::SMatrix& m);
// A part's local point on the screen, about its centre.
void ProjectPartPoint(float& x, float& y, float centreX, float centreY, const math3d::SMatrix& m,
                      const CProjection& projection);
void ProjectPartQuad(SPointF corners[4], float centreX, float centreY, const math3d::SMatrix& m,
                     const CProjection& projection);
// (x', y') in screen pixels, z' the depth after the projection, w the projection's divisor.
SVertex ProjectLocalPoint(const CProjection& projection, float x, float y, const math3d::SMatrix& m);
// Four corners (top-left, top-right, bottom-left, bottom-right) in pixels to the sprite engine's
// clip vertices; the vanishing point of turns about x or y lies at (centreX, centreY).
void ProjectQuad(const math3d::SMatrix& m, const SPointF corners[4], float centreX, float centreY,
                 const CProjection& projection, SVertex out[4]);

struct SPartScreenPosition {
    int32_t z = 0;
    int32_t y = 0;
    int32_t x = 0;
};
// Where a part's origin lies on the screen, in view coordinates, with its absolute Z.
SPartScreenPosition MakePartScreenPosition(int32_t absoluteZ, const CDrawState& state);

// The quad's top-left corner relative to the part's position for origin modes 1..9 (a keypad
// read from the top); other modes 0. Only the low byte of the mode counts.
int32_t GetAnchorOffsetX(int32_t mode, int32_t width);
int32_t GetAnchorOffsetY(int32_t mode, int32_t height);

// A point on an edge is inside; a triangle of three equal corners contains nothing.
bool IsPointInTriangle(float px, float py, const SPointF& a, const SPointF& b, const SPointF& c);
// Corners top-left, top-right, bottom-left, bottom-right: triangles (0, 1, 2) and (2, 1, 3).
bool IsPointInQuad(float px, float py, const SPointF corners[4]);
bool IsPointInVertexQuad(float px, float py, const SVertex vertices[4]);
// The width x height rectangle at the state's anchor through its matrix and projection.
bool HitTestPartRect(float px, float py, const CDrawState& state, int32_t width, int32_t height);

}  // namespace partsengine
