/*
 * Turns a part's local pixels into screen pixels or homogeneous vertices and tests points against
 * the result. CProjection::Setup derives a projection, its inverse and pixel-to-world factors;
 * local points are brought with these onto the plane z = 0, moved by the part's matrix, pushed 20
 * units deep and projected. Matrices act on row vectors, so the left factor of a product applies
 * first. The SSE2 branches take four corners at once and follow the scalar order of operations.
 * Hit tests project afresh or use CHitRectMemo, whose Contains needs a preceding Corners call.
 */
#include "partsengine/sprites/projection.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/math3d/rows.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/framegeometry.h"
#include "partsengine/sprites/hitrect.h"

namespace partsengine {

namespace {

// Depth at which an untransformed part lies, midway between the near plane 10 and the far plane 30
// set in Setup. At this depth a local pixel covers one screen pixel, up to rounding.
constexpr float kScreenDepthWorld = 20.0f;
constexpr float kDegreeToRadianF = 0.017453292f;
constexpr double kDegreeToRadian = 0.017453292519943295;
constexpr int32_t kFallbackViewWidth = 1280;
constexpr int32_t kFallbackViewHeight = 720;
constexpr float kDefaultFov = 30.0f;

// Flat index into the matrix, row by row: 11 is row 2, column 3, through which z enters w, while
// 12 and 13 hold the x and y translation.
float& E(math3d::SMatrix& m, int k) { return m.m[k / 4][k % 4]; }
float E(const math3d::SMatrix& m, int k) { return m.m[k / 4][k % 4]; }

// Setup writes just the elements that differ from zero, so it has to start from a cleared matrix.
math3d::SMatrix ZeroMatrix() {
    math3d::SMatrix m;
    for (auto& row : m.m)
        for (float& v : row) v = 0.0f;
    return m;
}

// (x, y, z, 1) x M with the homogeneous divide: none when the fourth value is 1, the given
// fallback when it is 0.
math3d::S3D TransformPoint(float x, float y, float z, const math3d::SMatrix& m, const math3d::S3D& whenZero) {
    const float X = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float Y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float Z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    const float W = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    if (W == 1.0f) return {X, Y, Z};
    if (W == 0.0f) return whenZero;
    return {X / W, Y / W, Z / W};
}

// Guards creation, replacement and release of g_default. GetDefaultProjection takes it only when
// the atomic view is null.
std::mutex g_defaultLock;
std::unique_ptr<CProjection> g_default;
// g_default's object for readers: one load per call. The reference handed out was never covered
// by the lock anyway; replacing or releasing the default while frames run is the caller's fault.
std::atomic<const CProjection*> g_defaultView{nullptr};

}  // namespace

// Width and height must be nonzero, since both serve as divisors. The order of steps matters: the
// inverse and the screen depth need the finished matrix, and m_kx and m_ky need both of those.
void CProjection::Setup(int32_t width, int32_t height, float fov) {
    m_matrix = ZeroMatrix();
    m_inverse = ZeroMatrix();
    m_screenCentre = {0.0f, 0.0f, kScreenDepthWorld};
    m_width = width;
    m_height = height;
    m_halfWidth = static_cast<float>(width) * 0.5f;
    m_halfHeight = static_cast<float>(height) * 0.5f;
    m_pixelToClipX = 1.0f / m_halfWidth;
    m_pixelToClipY = 1.0f / m_halfHeight;
    m_near = 10.0f;
    m_far = 30.0f;
    m_fov = fov;
    const double w = width, h = height;
    const double t = std::tan(static_cast<double>(fov) * 0.5 * kDegreeToRadian);
    // Half the visible width and height at the two planes. For 1280 x 720 and 30 degrees, t is
    // about 0.268, so the near extent is about 2.68 by 1.51.
    m_nearExtent = {static_cast<float>(10.0 * t), static_cast<float>(10.0 * t * h / w)};
    m_farExtent = {static_cast<float>(30.0 * t), static_cast<float>(30.0 * t * h / w)};
    if (fov > 0.0f) {
        // The float constant is widened here, while t above uses the double one; exchanging them
        // may change the low bits of the matrix.
        const double tm = std::tan(static_cast<double>(fov) * 0.5 * static_cast<double>(kDegreeToRadianF));
        E(m_matrix, 0) = static_cast<float>(1.0 / tm);
        E(m_matrix, 5) = static_cast<float>(w / (h * tm));
        // 1.5 is 30 / (30 - 10) and -15 is -10 * 1.5, so depth runs from 0 at z = 10 to 1 at z =
        // 30. A change to m_near or m_far has to be carried into these numbers too.
        E(m_matrix, 10) = 1.5f;
        E(m_matrix, 11) = 1.0f;
        E(m_matrix, 14) = -15.0f;
    } else {
        // The negated fov is the horizontal scale of a parallel projection: -0.1 gives s = 0.1.
        // Element 11 stays 0 and element 15 is 1, so w is 1 and depth does not affect size; 0.05
        // takes z = 20 to depth 1.
        const float s = -fov;
        E(m_matrix, 0) = s;
        E(m_matrix, 5) = static_cast<float>(width) * s / static_cast<float>(height);
        E(m_matrix, 10) = 0.05f;
        E(m_matrix, 15) = 1.0f;
    }
    const float a = E(m_matrix, 0), b = E(m_matrix, 5), c = E(m_matrix, 10), d = E(m_matrix, 11), e = E(m_matrix, 14),
                f = E(m_matrix, 15);
    // x and y stand alone and z mixes only with w, so the inverse consists of two reciprocals and
    // an inverted 2 x 2 block. With a positive fov, g is 1.5 * 0 + 15 = 15, which gives -1/15 for
    // element 11 and 0.1 for element 15.
    const float g = c * f - d * e;
    E(m_inverse, 0) = 1.0f / a;
    E(m_inverse, 5) = 1.0f / b;
    E(m_inverse, 10) = f / g;
    E(m_inverse, 11) = -d / g;
    E(m_inverse, 14) = -e / g;
    E(m_inverse, 15) = c / g;
    m_screenDepth = ApplyProjectionMatrix(m_screenCentre, m_matrix).z;
    // Undoes the division by w at screen depth. With a positive fov the depth is 15 / 20 = 0.75,
    // the divisor -0.75 / 15 + 0.1 = 0.05 and the scale 20. At 1280 pixels and 30 degrees, m_kx
    // becomes about 20 * 0.268 / 640 = 0.0084 world units per pixel.
    const float scale = 1.0f / (E(m_inverse, 11) * m_screenDepth + E(m_inverse, 15));
    m_kx = m_pixelToClipX * scale * E(m_inverse, 0);
    // Negative because y grows downwards in pixels and upwards in the world.
    m_ky = -(m_pixelToClipY * scale * E(m_inverse, 5));
}

// Compares the inputs of Setup, from which the other fields follow. The tolerance is absolute:
// around 10 or 30 neighbouring floats lie further apart than FLT_EPSILON, so there it amounts to
// equality.
bool CProjection::IsEquivalent(const CProjection& o) const {
    return m_width == o.m_width && m_height == o.m_height && std::fabs(m_near - o.m_near) <= FLT_EPSILON &&
           std::fabs(m_far - o.m_far) <= FLT_EPSILON && std::fabs(m_fov - o.m_fov) <= FLT_EPSILON;
}

// Takes a pixel offset from the view's centre back to world x and y at screen depth. Multiplying
// by Kx and Ky gives the same up to rounding, so swapping one route for the other can change low
// bits.
SPointF CProjection::Lift(float x, float y) const {
    const math3d::S3D p = ApplyProjectionMatrix({m_pixelToClipX * x, -m_pixelToClipY * y, m_screenDepth}, m_inverse);
    return {p.x, p.y};
}

void CreateDefaultProjection(int32_t width, int32_t height) {
    auto p = std::make_unique<CProjection>(width, height, kDefaultFov);
    std::lock_guard lk(g_defaultLock);
    // Published before the assignment below destroys the previous object, so a load that follows
    // this store cannot return the old one.
    g_defaultView.store(p.get(), std::memory_order_release);
    g_default = std::move(p);
}

const CProjection& GetDefaultProjection() {
    if (const CProjection* p = g_defaultView.load(std::memory_order_acquire)) return *p;
    std::lock_guard lk(g_defaultLock);
    // Tested again under the lock, since another thread may have created the object after the load
    // above found null.
    if (!g_default) {
        const SDisplayInfo info = GetDisplayInfo();
        // Both dimensions have to be positive: a view of 1920 x 0 gives 1280 x 720, not a mixture
        // of the two.
        const bool known = info.viewWidth > 0 && info.viewHeight > 0;
        g_default = std::make_unique<CProjection>(known ? info.viewWidth : kFallbackViewWidth,
                                                  known ? info.viewHeight : kFallbackViewHeight, kDefaultFov);
        g_defaultView.store(g_default.get(), std::memory_order_release);
    }
    return *g_default;
}

void ReleaseDefaultProjection() {
    std::lock_guard lk(g_defaultLock);
    // Cleared before the object is destroyed; the next GetDefaultProjection then takes the locked
    // path and builds a new default.
    g_defaultView.store(nullptr, std::memory_order_release);
    g_default.reset();
}

// Reads only the six elements that Setup fills, so it suits a projection or its inverse but not a
// part's matrix, whose turns and shifts it would ignore. When w is 0 the input point comes back
// unchanged.
math3d::S3D ApplyProjectionMatrix(const math3d::S3D& p, const math3d::SMatrix& m) {
    const float w = E(m, 11) * p.z + E(m, 15);
    const float x = E(m, 0) * p.x, y = E(m, 5) * p.y, z = E(m, 10) * p.z + E(m, 14);
    if (w == 1.0f) return {x, y, z};
    if (w == 0.0f) return p;
    return {x / w, y / w, z / w};
}

math3d::SMatrix MakePartWorldMatrix(const CProjection& projection, float x, float y, float scaleX, float scaleY,
                                    float angleX, float angleY, float angleZ) {
    return MakePartWorldMatrixAt(projection.Lift(x, y), scaleX, scaleY, angleX, angleY, angleZ);
}

#if defined(__SSE2__)
namespace {

// Scales, then turns about Y, X and Z in this order, and sets the position last, so the turns do
// not swing the part's position around. Angles are in degrees and are negated before use. A zero
// angle skips its product, which leaves the matrix exactly as it was.
math3d::SRows PartWorldRows(SPointF at, float scaleX, float scaleY, float angleX, float angleY, float angleZ) {
    math3d::SRows w = math3d::ScaleRows(scaleX, scaleY, 1.0f);
    const auto turn = [&w](float angle, math3d::SRows (*make)(float, float)) {
        if (angle == 0.0f) return;
        const float theta = angle * -kDegreeToRadianF;
        w = math3d::Product(w, make(std::cos(theta), std::sin(theta)));
    };
    turn(angleY, math3d::RotationYRows);
    turn(angleX, math3d::RotationXRows);
    turn(angleZ, math3d::RotationZRows);
    // The placement replaces the first two elements of the last row.
    w.r[3] = _mm_shuffle_ps(_mm_unpacklo_ps(_mm_set_ss(at.x), _mm_set_ss(at.y)), w.r[3], _MM_SHUFFLE(3, 2, 1, 0));
    return w;
}

}  // namespace
#endif

math3d::SMatrix MakePartWorldMatrixAt(SPointF at, float scaleX, float scaleY, float angleX, float angleY,
                                      float angleZ) {
#if defined(__SSE2__)
    math3d::SMatrix out;
    math3d::StoreRows(out, PartWorldRows(at, scaleX, scaleY, angleX, angleY, angleZ));
    return out;
#else
    // The same factors in the same order as PartWorldRows; a change to one has to be made in the
    // other.
    math3d::SMatrix w = math3d::MakeScaleMatrix(scaleX, scaleY, 1.0f);
    const auto turn = [&w](float angle, math3d::SMatrix (*make)(float, float)) {
        if (angle == 0.0f) return;
        const float theta = angle * -kDegreeToRadianF;
        math3d::SMatrix::Multiply(w, w, make(std::cos(theta), std::sin(theta)));
    };
    turn(angleY, math3d::MakeRotationYMatrix);
    turn(angleX, math3d::MakeRotationXMatrix);
    turn(angleZ, math3d::MakeRotationZMatrix);
    E(w, 12) = at.x;
    E(w, 13) = at.y;
    return w;
#endif
}

// Puts the part's own placement in front of the matrix passed in, which is read and then
// overwritten. A local point is mirrored, shifted by the origin, scaled, turned and placed before
// the old matrix acts on it. The flip precedes the shift: with originX 10 and a left-right flip,
// pixel 30 becomes -30 and then -40, not -20.
void ComposePartPlacement(math3d::SMatrix& matrix, SPointF at, const CProjection& projection, float scaleX,
                          float scaleY, float angleX, float angleY, float angleZ, int32_t originX, int32_t originY,
                          bool flipLeftRight, bool flipTopBottom) {
#if defined(__SSE2__)
    math3d::SRows f = math3d::ScaleRows(flipLeftRight ? -1.0f : 1.0f, flipTopBottom ? -1.0f : 1.0f, 1.0f);
    // Ky is negative, so a positive originY shifts the part towards the top of the screen, before
    // its own scale and turns apply.
    if (originX != 0 || originY != 0)
        f = math3d::Product(f, math3d::TranslationRows(-static_cast<float>(originX) * projection.Kx(),
                                                       -static_cast<float>(originY) * projection.Ky(), 0.0f));
    f = math3d::Product(f, PartWorldRows(at, scaleX, scaleY, angleX, angleY, angleZ));
    math3d::StoreRows(matrix, math3d::Product(f, math3d::LoadRows(matrix)));
#else
    math3d::SMatrix f = math3d::MakeScaleMatrix(flipLeftRight ? -1.0f : 1.0f, flipTopBottom ? -1.0f : 1.0f, 1.0f);
    if (originX != 0 || originY != 0)
        math3d::SMatrix::Multiply(f, f,
                                  math3d::MakeTranslationMatrix(-static_cast<float>(originX) * projection.Kx(),
                                                                -static_cast<float>(originY) * projection.Ky(), 0.0f));
    math3d::SMatrix::Multiply(f, f, MakePartWorldMatrixAt(at, scaleX, scaleY, angleX, angleY, angleZ));
    math3d::SMatrix::Multiply(matrix, f, matrix);
#endif
}

// x and y go in as local pixels and come out projected, with the offsets added. With an identity
// matrix the lift and the projection cancel, so 30 returns as xOffset + 30 up to rounding. With a
// positive fov, a point at p.z = -10 has w = 10 instead of 20 and lands twice as far from the
// offset.
void ProjectScreenPoint(float& x, float& y, float xOffset, float yOffset, const CProjection& projection,
                        const math3d::SMatrix& m) {
    const SPointF lifted = projection.Lift(x, y);
    const math3d::S3D p = TransformPoint(lifted.x, lifted.y, 0.0f, m, {lifted.x, lifted.y, 0.0f});
    const math3d::SMatrix& pm = projection.Matrix();
    const float w = E(pm, 11) * (kScreenDepthWorld + p.z) + E(pm, 15);
    x = xOffset + (1.0f / w) * E(pm, 0) * p.x * projection.HalfWidth();
    y = yOffset - (1.0f / w) * E(pm, 5) * p.y * projection.HalfHeight();
}

namespace {

// Appends a shift that takes the centre to the origin once m has acted, so that perspective
// converges on the centre. Callers add the centre back after projecting; doing one half without
// the other would displace the part.
math3d::SMatrix AboutCentre(const math3d::SMatrix& m, float centreX, float centreY, const CProjection& projection) {
    math3d::SMatrix out;
    math3d::SMatrix::Multiply(
        out, m, math3d::MakeTranslationMatrix(-centreX * projection.Kx(), -centreY * projection.Ky(), 0.0f));
    return out;
}

}  // namespace

void ProjectPartPoint(float& x, float& y, float centreX, float centreY, const math3d::SMatrix& m,
                      const CProjection& projection) {
    ProjectScreenPoint(x, y, centreX, centreY, projection, AboutCentre(m, centreX, centreY, projection));
}

void ProjectPartQuad(SPointF corners[4], float centreX, float centreY, const math3d::SMatrix& m,
                     const CProjection& projection) {
    // The shifted matrix is the same for each corner, so it is built once here rather than four
    // times through ProjectPartPoint.
    const math3d::SMatrix about = AboutCentre(m, centreX, centreY, projection);
    for (int i = 0; i < 4; ++i) ProjectScreenPoint(corners[i].x, corners[i].y, centreX, centreY, projection, about);
}

// In contrast to ProjectQuad, x and y come back already divided and in pixels about the origin,
// with y pointing down. z is divided too, and w carries the divisor. A divisor of 0 leaves the
// products undivided.
SVertex ProjectLocalPoint(const CProjection& projection, float x, float y, const math3d::SMatrix& m) {
    const SPointF lifted = projection.Lift(x, y);
    const math3d::S3D p = TransformPoint(lifted.x, lifted.y, 0.0f, m, {lifted.x, lifted.y, 0.0f});
    const math3d::SMatrix& pm = projection.Matrix();
    const float g = E(pm, 11) * (kScreenDepthWorld + p.z) + E(pm, 15);
    float sx = E(pm, 0) * p.x, sy = E(pm, 5) * p.y, sz = E(pm, 10) * (kScreenDepthWorld + p.z) + E(pm, 14);
    if (g != 0.0f) {
        sx /= g;
        sy /= g;
        sz /= g;
    }
    return {sx * projection.HalfWidth(), -sy * projection.HalfHeight(), sz, g};
}

#if defined(__SSE2__)
namespace {

// Copies one lane into all four. 0x55 is 01 01 01 01 in binary, so Lane 2 gives 0xAA, which
// selects lane 2 four times.
template <int Lane>
__m128 Spread(__m128 v) {
    return _mm_shuffle_ps(v, v, Lane * 0x55);
}

// One result column for four points, summed in TransformPoint's order. The product with zero stays
// in because it can affect the bits: an infinite element in row 2 yields NaN there, and has to
// here as well.
template <int Column>
__m128 Through(const math3d::SRows& m, __m128 x, __m128 y, __m128 zero) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(x, Spread<Column>(m.r[0])), _mm_mul_ps(y, Spread<Column>(m.r[1])));
    return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(zero, Spread<Column>(m.r[2]))), Spread<Column>(m.r[3]));
}

// Four points (z 0) through m, each divided by its w as the point-by-point code does: w 1 leaves
// the sums, w 0 leaves the point's own x and y and a z of 0.
void ThroughDivided(const math3d::SRows& m, __m128 x, __m128 y, __m128& px, __m128& py, __m128& pz) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 X = Through<0>(m, x, y, zero), Y = Through<1>(m, x, y, zero);
    const __m128 Z = Through<2>(m, x, y, zero), W = Through<3>(m, x, y, zero);
    const __m128 undivided = _mm_cmpeq_ps(W, _mm_set1_ps(1.0f)), atZero = _mm_cmpeq_ps(W, zero);
    // All lanes are divided, including those whose W is 0 or 1; the masks then choose for each
    // lane, so the unwanted quotients never reach the result.
    const auto divide = [&](__m128 v, __m128 whenZero) {
        return math3d::SelectLanes(atZero, whenZero, math3d::SelectLanes(undivided, v, _mm_div_ps(v, W)));
    };
    px = divide(X, x);
    py = divide(Y, y);
    pz = divide(Z, zero);
}

// The four corners side by side: each lane makes the corner-by-corner operations for its corner,
// in the same order and without fused multiply-adds, so the bits are the same.
void ProjectCorners(const math3d::SMatrix& m, __m128 cornerX, __m128 cornerY, float centreX, float centreY,
                    const CProjection& projection, SVertex out[4]) {
    // The stores at the end write x, y, z, w as four consecutive floats, so SVertex has to keep
    // its members in that order. The assertion checks the size alone.
    static_assert(sizeof(SVertex) == 4 * sizeof(float));
    const math3d::SRows about = math3d::Product(
        math3d::LoadRows(m), math3d::TranslationRows(-centreX * projection.Kx(), -centreY * projection.Ky(), 0.0f));
    const math3d::SMatrix& pm = projection.Matrix();
    const __m128 qx = _mm_mul_ps(cornerX, _mm_set1_ps(projection.Kx()));
    const __m128 qy = _mm_mul_ps(cornerY, _mm_set1_ps(projection.Ky()));
    __m128 px, py, pz;
    ThroughDivided(about, qx, qy, px, py, pz);
    const __m128 depth = _mm_add_ps(_mm_set1_ps(kScreenDepthWorld), pz);
    __m128 w = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(E(pm, 11)), depth), _mm_set1_ps(E(pm, 15)));
    __m128 z = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(E(pm, 10)), depth), _mm_set1_ps(E(pm, 14)));
    // The centre is added in clip units multiplied by w, so that a division by w leaves it whole.
    // In a view 1280 wide, centreX 320 with w = 20 adds 20 * 320 / 640 = 10, which divides to 0.5,
    // halfway from the middle to the right edge.
    __m128 x = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(E(pm, 0)), px),
                          _mm_mul_ps(_mm_mul_ps(w, _mm_set1_ps(projection.PixelToClipX())), _mm_set1_ps(centreX)));
    __m128 y = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(E(pm, 5)), py),
                          _mm_mul_ps(_mm_mul_ps(w, _mm_set1_ps(projection.PixelToClipY())), _mm_set1_ps(centreY)));
    // Transposes in place, after which the names no longer fit: x holds the whole of vertex 0, y
    // vertex 1, z vertex 2 and w vertex 3.
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_storeu_ps(&out[0].x, x);
    _mm_storeu_ps(&out[1].x, y);
    _mm_storeu_ps(&out[2].x, z);
    _mm_storeu_ps(&out[3].x, w);
}

}  // namespace
#endif

// Yields homogeneous vertices: x, y and z are not divided by w, so they are not pixels and cannot
// be passed to IsPointInVertexQuad as they stand.
void ProjectQuad(const math3d::SMatrix& m, const SPointF corners[4], float centreX, float centreY,
                 const CProjection& projection, SVertex out[4]) {
#if defined(__SSE2__)
    static_assert(sizeof(SPointF) == 2 * sizeof(float));
    // The loads hold x0 y0 x1 y1 and x2 y2 x3 y3; the two shuffles regroup them into x0 x1 x2 x3
    // and y0 y1 y2 y3.
    const __m128 xy01 = _mm_loadu_ps(&corners[0].x), xy23 = _mm_loadu_ps(&corners[2].x);
    ProjectCorners(m, _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0)),
                   _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1)), centreX, centreY, projection, out);
#else
    const math3d::SMatrix about = AboutCentre(m, centreX, centreY, projection);
    const math3d::SMatrix& pm = projection.Matrix();
    for (int i = 0; i < 4; ++i) {
        const float qx = corners[i].x * projection.Kx(), qy = corners[i].y * projection.Ky();
        const math3d::S3D p = TransformPoint(qx, qy, 0.0f, about, {qx, qy, 0.0f});
        const float w = E(pm, 11) * (kScreenDepthWorld + p.z) + E(pm, 15);
        out[i].w = w;
        out[i].z = E(pm, 10) * (kScreenDepthWorld + p.z) + E(pm, 14);
        out[i].x = E(pm, 0) * p.x + w * projection.PixelToClipX() * centreX;
        out[i].y = E(pm, 5) * p.y - w * projection.PixelToClipY() * centreY;
    }
#endif
}

// Corners come out as top left, top right, bottom left, bottom right. The quad hit tests rely on
// this order when they split a quad into triangles.
void ProjectRectQuad(const math3d::SMatrix& m, float left, float top, float right, float bottom, float centreX,
                     float centreY, const CProjection& projection, SVertex out[4]) {
#if defined(__SSE2__)
    ProjectCorners(m, _mm_setr_ps(left, right, left, right), _mm_setr_ps(top, top, bottom, bottom), centreX, centreY,
                   projection, out);
#else
    const SPointF corners[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    ProjectQuad(m, corners, centreX, centreY, projection, out);
#endif
}

// Projects the part's local point (0, 0) about a centre of 0 and converts it to view coordinates.
// z is the caller's value and does not come from the projection.
SPartScreenPosition MakePartScreenPosition(int32_t absoluteZ, const CDrawState& state) {
    float x = 0.0f, y = 0.0f;
    ProjectPartPoint(x, y, 0.0f, 0.0f, state.transform.matrix, state.GetProjection());
    SPartScreenPosition out;
    out.z = absoluteZ;
    out.x = TruncToInt(ToViewCoordinateF(x));
    out.y = TruncToInt(ToViewCoordinateF(y));
    return out;
}

// Only the low byte of the mode counts, so 0x105 acts as 5. Modes 1 to 9 form three rows of three,
// of which this function evaluates the column; other values give 0. Halving drops the fraction:
// width 5 gives -2, so the rectangle spans -2 to 3.
int32_t GetAnchorOffsetX(int32_t mode, int32_t width) {
    switch (mode & 0xFF) {
    case 2:
    case 5:
    case 8: return width / -2;
    case 3:
    case 6:
    case 9: return -width;
    default: return 0;
    }
}

// Evaluates the row of the same grid. For mode 8 and a 100 x 40 part the two functions give -50
// and -40, which puts the anchor in the middle of the bottom edge.
int32_t GetAnchorOffsetY(int32_t mode, int32_t height) {
    switch (mode & 0xFF) {
    case 4:
    case 5:
    case 6: return height / -2;
    case 7:
    case 8:
    case 9: return -height;
    default: return 0;
    }
}

namespace {

// Zero when q lies on the line through u and v, otherwise signed by the side it is on. For u (0,
// 0) and v (4, 0), the point (1, 2) gives -8 and (1, -2) gives 8.
float Side(const SPointF& q, const SPointF& u, const SPointF& v) {
    return (u.x - q.x) * (u.y - v.y) + (q.y - u.y) * (u.x - v.x);
}

}  // namespace

// A point is inside when, for each edge, it is not on the opposite side from the centroid. This
// works for either winding, and a point on an edge counts as inside because its product is 0.
// Three coincident corners are refused first, since all their products would be 0 and any point
// would pass.
bool IsPointInTriangle(float px, float py, const SPointF& a, const SPointF& b, const SPointF& c) {
    if (a.x == b.x && a.y == b.y && a.x == c.x && a.y == c.y) return false;
    const SPointF m{(a.x + b.x + c.x) * 0.33333334f, (a.y + b.y + c.y) * 0.33333334f};
    const SPointF p{px, py};
    const SPointF edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (const auto& e : edges)
        if (Side(m, e[0], e[1]) * Side(p, e[0], e[1]) < 0.0f) return false;
    return true;
}

// The corners run in a Z, not around the outline, so the triangles share the diagonal from 1 to 2.
// Passing them in outline order would test a different shape.
bool IsPointInQuad(float px, float py, const SPointF c[4]) {
    return IsPointInTriangle(px, py, c[0], c[1], c[2]) || IsPointInTriangle(px, py, c[2], c[1], c[3]);
}

// Uses x and y as stored and ignores w, so the vertices must already be divided and in the same
// units as the point, as ProjectLocalPoint returns them.
bool IsPointInVertexQuad(float px, float py, const SVertex v[4]) {
    const SPointF c[4] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, {v[3].x, v[3].y}};
    return IsPointInQuad(px, py, c);
}

void ProjectLocalRect(const CProjection& projection, const math3d::SMatrix& m, float left, float top, float right,
                      float bottom, SPointF out[4]) {
#if defined(__SSE2__)
    // ProjectLocalPoint's operations lane by lane, in its order and without fused multiply-adds,
    // so that every corner has its bits.
    const math3d::SMatrix& inverse = projection.Inverse();
    const __m128 cx = _mm_mul_ps(_mm_set1_ps(projection.PixelToClipX()), _mm_setr_ps(left, right, left, right));
    const __m128 cy = _mm_mul_ps(_mm_set1_ps(-projection.PixelToClipY()), _mm_setr_ps(top, top, bottom, bottom));
    // The lift's divisor is the same for every corner.
    const float lw = E(inverse, 11) * projection.ScreenDepth() + E(inverse, 15);
    // Mirrors ApplyProjectionMatrix: a divisor of 0 keeps the clip coordinates unscaled, and a
    // divisor of 1 skips the division.
    __m128 lx = cx, ly = cy;
    if (lw != 0.0f) {
        lx = _mm_mul_ps(_mm_set1_ps(E(inverse, 0)), cx);
        ly = _mm_mul_ps(_mm_set1_ps(E(inverse, 5)), cy);
        if (lw != 1.0f) {
            lx = _mm_div_ps(lx, _mm_set1_ps(lw));
            ly = _mm_div_ps(ly, _mm_set1_ps(lw));
        }
    }
    __m128 px, py, pz;
    ThroughDivided(math3d::LoadRows(m), lx, ly, px, py, pz);
    const __m128 zero = _mm_setzero_ps();
    const math3d::SMatrix& pm = projection.Matrix();
    const __m128 g = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(E(pm, 11)), _mm_add_ps(_mm_set1_ps(kScreenDepthWorld), pz)),
                                _mm_set1_ps(E(pm, 15)));
    __m128 sx = _mm_mul_ps(_mm_set1_ps(E(pm, 0)), px), sy = _mm_mul_ps(_mm_set1_ps(E(pm, 5)), py);
    // Not-equal is true for NaN, just as g != 0.0f is in the scalar code, so such lanes take the
    // quotient.
    const __m128 divided = _mm_cmpneq_ps(g, zero);
    sx = math3d::SelectLanes(divided, _mm_div_ps(sx, g), sx);
    sy = math3d::SelectLanes(divided, _mm_div_ps(sy, g), sy);
    const __m128 x = _mm_mul_ps(sx, _mm_set1_ps(projection.HalfWidth()));
    // Flipping the sign bit matches the scalar negation even for zero: it turns 0 into -0, whereas
    // 0 - sy would give 0.
    const __m128 y = _mm_mul_ps(_mm_xor_ps(sy, _mm_set1_ps(-0.0f)), _mm_set1_ps(projection.HalfHeight()));
    static_assert(sizeof(SPointF) == 2 * sizeof(float));
    // Interleaves the lanes back into points: the low halves give corners 0 and 1, the high halves
    // corners 2 and 3.
    _mm_storeu_ps(&out[0].x, _mm_unpacklo_ps(x, y));
    _mm_storeu_ps(&out[2].x, _mm_unpackhi_ps(x, y));
#else
    const SPointF local[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        const SVertex v = ProjectLocalPoint(projection, local[i].x, local[i].y, m);
        out[i] = {v.x, v.y};
    }
#endif
}

// Returns the projected corners, reusing the last result when the inputs have the same bits. The
// pointer refers to the memo's own array, so a later call with other inputs overwrites what it
// points to.
const SPointF* CHitRectMemo::Corners(const CProjection& projection, const math3d::SMatrix& m, float left, float top,
                                     float right, float bottom) {
#if defined(__SSE2__)
    float key[kKeySize];
    static_assert(sizeof(m) == 16 * sizeof(float));
    std::memcpy(key, &m, sizeof(m));
    const math3d::SMatrix& inverse = projection.Inverse();
    const math3d::SMatrix& pm = projection.Matrix();
    // Together with the matrix, these 17 values are what the SSE2 branch of ProjectLocalRect
    // reads. If that branch starts to read another value, it has to be added here, or old corners
    // would be returned after that value changes.
    const float used[] = {projection.PixelToClipX(),
                          projection.PixelToClipY(),
                          E(inverse, 0),
                          E(inverse, 5),
                          E(inverse, 11),
                          E(inverse, 15),
                          projection.ScreenDepth(),
                          E(pm, 0),
                          E(pm, 5),
                          E(pm, 11),
                          E(pm, 15),
                          projection.HalfWidth(),
                          projection.HalfHeight(),
                          left,
                          top,
                          right,
                          bottom};
    static_assert(sizeof(used) == sizeof(key) - sizeof(m));
    std::memcpy(key + 16, used, sizeof(used));
    // Bits, not values: -0 and 0 differ, a NaN matches itself.
    if (m_valid && std::memcmp(key, m_key, sizeof(key)) == 0) return m_corners;
    ProjectLocalRect(projection, m, left, top, right, bottom, m_corners);
    // The edge data derives from the corners, so it is rebuilt with them; Contains reads only the
    // edge data.
    PrepareTriangles();
    std::memcpy(m_key, key, sizeof(key));
    m_valid = true;
#else
    // The point-by-point projection reads more of the projection: no memo.
    ProjectLocalRect(projection, m, left, top, right, bottom, m_corners);
    PrepareTriangles();
#endif
    return m_corners;
}

// IsPointInQuad's two triangles, IsPointInTriangle's edges in its order.
void CHitRectMemo::PrepareTriangles() {
    const SPointF* c = m_corners;
    const SPointF triangles[2][3] = {{c[0], c[1], c[2]}, {c[2], c[1], c[3]}};
    for (int t = 0; t < 2; ++t) {
        const SPointF& a = triangles[t][0];
        const SPointF& b = triangles[t][1];
        const SPointF& d = triangles[t][2];
        STriangle& out = m_triangles[t];
        // Recorded for Contains, because zero differences would make each edge product 0 and let
        // any point through.
        out.degenerate = a.x == b.x && a.y == b.y && a.x == d.x && a.y == d.y;
        const SPointF centre{(a.x + b.x + d.x) * 0.33333334f, (a.y + b.y + d.y) * 0.33333334f};
        const SPointF edges[3][2] = {{a, b}, {b, d}, {d, a}};
        for (int e = 0; e < 3; ++e) {
            const SPointF& u = edges[e][0];
            const SPointF& v = edges[e][1];
            out.u[e] = u;
            out.dy[e] = u.y - v.y;
            out.dx[e] = u.x - v.x;
            // The centroid's side is the same for every tested point, so storing it leaves one
            // side computation per edge in Contains.
            out.centreSide[e] = Side(centre, u, v);
        }
    }
}

// Answers for the rectangle of the latest Corners call, which must have come first. A degenerate
// triangle is skipped, but the other one can still accept the point.
bool CHitRectMemo::Contains(float px, float py) const {
    for (const STriangle& t : m_triangles) {
        if (t.degenerate) continue;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            // Side(p, u, v) with the edge's differences made once.
            const float side = (t.u[e].x - px) * t.dy[e] + (py - t.u[e].y) * t.dx[e];
            // Written as a negated less-than so that a NaN product counts as inside, as it does in
            // IsPointInTriangle; side >= 0 would reject it.
            inside = !(t.centreSide[e] * side < 0.0f);
        }
        if (inside) return true;
    }
    return false;
}

namespace {
// A part's rectangle of width x height placed by its origin mode, in its local pixels.
struct SPartRect {
    float left, top, right, bottom;
};
// For mode 5 and a 101 x 40 part, the offsets are -50 and -20, so the rectangle runs from -50 to
// 51 and from -20 to 20.
SPartRect PartRect(const CDrawState& state, int32_t width, int32_t height) {
    const int32_t ox = GetAnchorOffsetX(state.originMode, width);
    const int32_t oy = GetAnchorOffsetY(state.originMode, height);
    return {static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(int64_t{ox} + width),
            static_cast<float>(int64_t{oy} + height)};
}
}  // namespace

// The point is in pixels about the projection's origin, as no centre is added to the corners. The
// memo holds a single rectangle, so sharing one between parts with different inputs makes each
// switch project again. An empty part is refused before the memo is touched.
bool HitTestPartRect(float px, float py, const CDrawState& state, int32_t width, int32_t height, CHitRectMemo& memo) {
    if (width < 1 || height < 1) return false;
    const SPartRect r = PartRect(state, width, height);
    memo.Corners(state.GetProjection(), state.transform.matrix, r.left, r.top, r.right, r.bottom);
    return memo.Contains(px, py);
}

// Applies the same test without a memo, projecting the rectangle on each call; this suits a caller
// that has nowhere to keep one.
bool HitTestPartRect(float px, float py, const CDrawState& state, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    const SPartRect r = PartRect(state, width, height);
    SPointF quad[4];
    ProjectLocalRect(state.GetProjection(), state.transform.matrix, r.left, r.top, r.right, r.bottom, quad);
    return IsPointInQuad(px, py, quad);
}

}  // namespace partsengine
