// The particles' four-lane kernels against the scalar rules (a particle's own life ratio,
// movement, shape matrix and fade, and the whole matrix products), bit for bit, over seeded random
// states that mix ordinary values with signed zeros, tiny and huge values, infinities and NaN.
#include "plovengine/particles/particlelanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "plovengine/particles/particlesim.h"

namespace {

#if defined(__SSE2__)

using math3d::S3D;
using math3d::SMatrix;
using plovengine::CParticle;

constexpr int kStates = 3000;

// xorshift32 from a fixed seed: every run checks the same states.
class CStates {
public:
    explicit CStates(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    // Mostly in [-range, range]; one in eight an edge value.
    float Value(float range) {
        static const float kEdges[] = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       1e-40f,
                                       -3e38f,
                                       3e38f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
        if (Next() % 8 == 0) return kEdges[Next() % std::size(kEdges)];
        return (2.0f * Unit() - 1.0f) * range;
    }
    // Mostly ordinary, now and then an edge: for values most states should keep finite.
    float Mostly(float range) { return Next() % 4 == 0 ? Value(range) : (2.0f * Unit() - 1.0f) * range; }
    bool Coin() { return (Next() & 1) != 0; }

private:
    uint32_t m_state;
};

bool Same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; }

bool SameMatrix(const SMatrix& a, const SMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!Same(a.m[i][j], b.m[i][j])) return false;
    return true;
}

SMatrix FromRows(const math3d::SRows& rows) {
    SMatrix m;
    math3d::StoreRows(m, rows);
    return m;
}

SMatrix Product(const SMatrix& a, const SMatrix& b) {
    SMatrix out;
    SMatrix::Multiply(out, a, b);
    return out;
}

// The identity, a plain scale and move, one with a w that is not 1, one with signed zeros, or any.
SMatrix RandomMatrix(CStates& s) {
    SMatrix m;
    switch (s.Next() % 5) {
    case 0: break;
    case 1: m = math3d::MakeScaleMatrix(s.Mostly(4), s.Mostly(4), s.Mostly(4)); break;
    case 2:
        for (auto& row : m.m)
            for (float& v : row) v = s.Mostly(2);
        break;
    case 3:
        m.m[0][1] = -0.0f, m.m[2][0] = -0.0f;
        m.m[3][0] = s.Mostly(10), m.m[3][1] = s.Mostly(10), m.m[3][2] = -0.0f;
        break;
    default:
        for (auto& row : m.m)
            for (float& v : row) v = s.Value(2);
        break;
    }
    return m;
}

bool IsIdentity(const SMatrix& m) {
    const SMatrix identity;
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

// A block's four particles' update against each particle's life ratio and its start plus its
// movement through the parent and the base (S3D::TransformCoord). A block the lanes refuse must
// hold a moving particle with a curve.
TEST(ParticleLanes, TheUpdateIsEachParticlesOwnRules) {
    CStates s(0x9E3779B9u);
    int taken = 0;
    for (int state = 0; state < kStates; ++state) {
        plovengine::SMotionBlock m;
        plovengine::SShapeBlock unused;
        CParticle p[4];
        for (int k = 0; k < 4; ++k) {
            CParticle& q = p[k];
            q.birthFrame = s.Mostly(50), q.deathFrame = s.Coin() ? q.birthFrame + s.Mostly(80) : q.birthFrame;
            q.startPosition = {s.Value(20), s.Mostly(20), s.Mostly(20)};
            q.direction = {s.Mostly(1), s.Value(1), s.Mostly(1)};
            q.speed = s.Mostly(5), q.acceleration = s.Value(3);
            q.moveDistance = s.Coin() ? 0.0f : s.Mostly(4);
            q.moveCurve = s.Next() % 8 == 0 ? 3.0f : s.Mostly(1);
            plovengine::CopyToLane(q, m, unused, static_cast<size_t>(k));
        }
        const SMatrix parent = RandomMatrix(s), base = RandomMatrix(s);
        const float f = s.Mostly(100);
        float ratio[4];
        S3D world[4];
        if (!plovengine::UpdateLanes(m, f, false, parent, IsIdentity(parent), base, ratio, world)) {
            bool curved = false;
            for (const CParticle& q : p)
                curved = curved || (q.moveDistance != 0.0f && (q.moveCurve > 1.0f || q.moveCurve < -1.0f));
            EXPECT_TRUE(curved) << "state " << state;
            continue;
        }
        ++taken;
        for (int k = 0; k < 4; ++k) {
            const float r = p[k].GetLifeRatio(f);
            const S3D w = (p[k].startPosition + p[k].GetMovement(f, r)).TransformCoord(parent).TransformCoord(base);
            EXPECT_TRUE(Same(ratio[k], r)) << "state " << state << " lane " << k;
            EXPECT_TRUE(Same(world[k].x, w.x) && Same(world[k].y, w.y) && Same(world[k].z, w.z))
                << "state " << state << " lane " << k << ": " << world[k].x << " " << w.x;
        }
        // An eased move is the particle's own way.
        bool moving = false;
        for (const CParticle& q : p) moving = moving || q.moveDistance != 0.0f;
        if (moving) {
            EXPECT_FALSE(plovengine::UpdateLanes(m, f, true, parent, false, base, ratio, world));
        }
    }
    EXPECT_GT(taken, kStates / 2);
}

// A block's four billboards' sizes and fades against each particle's shape matrix (the whole
// product, its sizes kept) and fade alpha; a facing lane's translation row against that product's.
TEST(ParticleLanes, TheShapesAreEachBillboardsOwnRules) {
    CStates s(0x2545F491u);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int facing = 0;
    for (int state = 0; state < kStates; ++state) {
        plovengine::SMotionBlock m{};
        plovengine::SShapeBlock b{};
        CParticle p[4];
        for (int k = 0; k < 4; ++k) {
            CParticle& q = p[k];
            q.OwnEmitter().postureType = 1;  // a camera-facing billboard
            q.birthFrame = s.Mostly(50), q.deathFrame = q.birthFrame + s.Mostly(80);
            q.offset = {s.Mostly(3), s.Mostly(3), s.Mostly(3)};
            q.sizeInterpolate = s.Coin(), q.sizeXInterpolate = s.Coin(), q.sizeYInterpolate = s.Coin();
            q.sizeStart = s.Mostly(2), q.sizeEnd = s.Mostly(2);
            q.sizeXStart = s.Mostly(2), q.sizeXEnd = s.Value(2), q.sizeYStart = s.Mostly(2), q.sizeYEnd = s.Mostly(2);
            q.rotationXInterpolate = s.Coin(), q.rotationYInterpolate = s.Coin(), q.rotationZInterpolate = s.Coin();
            // Still particles take the shortcut of no turn.
            const bool still = s.Next() % 4 == 0;
            q.rotationXStart = still ? 0.0f : s.Mostly(360), q.rotationXEnd = still ? -0.0f : s.Mostly(360);
            q.rotationYStart = still ? -0.0f : s.Mostly(360), q.rotationYEnd = still ? 0.0f : s.Value(360);
            q.rotationZStart = still ? 0.0f : s.Mostly(360), q.rotationZEnd = still ? 0.0f : s.Mostly(360);
            q.fadeInFrames = s.Coin() ? 0.0f : s.Mostly(10), q.fadeOutFrames = s.Coin() ? 0.0f : s.Mostly(10);
            q.lifetime = static_cast<int32_t>(s.Next() % 100);
            plovengine::CopyToLane(q, m, b, static_cast<size_t>(k));
        }
        plovengine::SParticleHost host;
        host.scale = {s.Mostly(2), s.Mostly(2), 1.0f};
        const float f = s.Mostly(100), alpha = s.Unit();
        plovengine::SParticleShapeLane lanes[4];
        plovengine::ShapeLanes(m, b, f, ones, host.scale, alpha, lanes);
        for (int k = 0; k < 4; ++k) {
            const plovengine::SParticleShapeLane& v = lanes[k];
            const SMatrix shape = p[k].GetShapeMatrix(f, host);
            EXPECT_TRUE(Same(v.sx, shape.m[0][0]) && Same(v.sy, shape.m[1][1])) << "state " << state << " lane " << k;
            EXPECT_TRUE(Same(v.alpha, p[k].GetFadeAlpha(f - p[k].birthFrame) * alpha))
                << "state " << state << " lane " << k;
            if (!v.facing) continue;
            ++facing;
            float row[4];
            _mm_storeu_ps(row, plovengine::FacingRowLanes(p[k].offset, v.sx, v.sy, v.rx, v.ry, v.rz));
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(Same(row[j], shape.m[3][j])) << "state " << state << " lane " << k << " column " << j;
        }
    }
    EXPECT_GT(facing, kStates);
}

// A facing billboard's draw rows against the whole products: shape x posture x draw matrix x the
// move to the particle, each SMatrix::Multiply.
TEST(ParticleLanes, TheDrawRowsAreTheWholeProducts) {
    CStates s(0x6C8E9CF5u);
    int shortcuts = 0;
    for (int state = 0; state < kStates; ++state) {
        const S3D offset{s.Mostly(3), s.Mostly(3), s.Mostly(3)};
        const float sx = s.Mostly(4), sy = s.Mostly(4);
        const bool still = s.Coin();
        const float rx = still ? 0.0f : s.Mostly(360), ry = still ? 0.0f : s.Mostly(360),
                    rz = still ? 0.0f : s.Mostly(360);
        const __m128 facingRow = plovengine::FacingRowLanes(offset, sx, sy, rx, ry, rz);
        const S3D right{s.Mostly(1), s.Mostly(1), s.Mostly(1)}, up{s.Mostly(1), s.Mostly(1), s.Mostly(1)},
            n{s.Mostly(1), s.Mostly(1), s.Mostly(1)};
        const math3d::SRows posture = plovengine::FacingPostureRows(right, up, n);
        const SMatrix draw = RandomMatrix(s);
        const S3D w{s.Mostly(30), s.Mostly(30), s.Mostly(30)};

        SMatrix shape = math3d::MakeScaleMatrix(sx, sy, 1.0f);
        _mm_storeu_ps(shape.m[3], facingRow);
        const SMatrix whole =
            Product(Product(Product(shape, FromRows(posture)), draw), math3d::MakeTranslationMatrix(w.x, w.y, w.z));

        const SMatrix d =
            FromRows(plovengine::FacingBillboardRows(posture, facingRow, sx, sy, draw, IsIdentity(draw), w));
        EXPECT_TRUE(SameMatrix(d, whole)) << "state " << state;
        math3d::SRows rows;
        if (IsIdentity(draw) && plovengine::FiniteRows(posture) &&
            plovengine::FacingDrawRows(posture, facingRow, sx, sy, w, rows)) {
            ++shortcuts;
            EXPECT_TRUE(SameMatrix(FromRows(rows), whole)) << "state " << state;
        }
    }
    EXPECT_GT(shortcuts, kStates / 10);
}

#else

TEST(ParticleLanes, NeedsFourLanes) { GTEST_SKIP() << "no SSE2: the particles take the scalar rules only"; }

#endif

}  // namespace
