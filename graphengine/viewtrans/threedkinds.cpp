/*
 * Draws two full-screen picture changes as perspective geometry: a card that turns about a centre
 * line, and a picture that breaks into flying triangles. Init must succeed first: it sets the
 * projection through Start, creates the buffers and, for the explosion, cuts the triangles. Draw
 * then has Fill compute and upload the vertices for the given progress and passes the buffer to
 * Draw3D, which uses the same projection. Both kinds unproject screen corners through that matrix,
 * so the picture at rest covers the view exactly.
 */
#include "graphengine/viewtrans/threedkinds.h"

#include <cmath>

#include "foundation/math/shortrand.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/shaderparam.h"

namespace viewtrans {

namespace {

// Each level turns one triangle into four, so each half of the picture gives 4 * 4 * 4 = 64
// shards, 128 in all, the number Init reserves.
constexpr int32_t kShardDepth = 3;

SVertex3D Vertex3D(float x, float y, float z, float u, float v) {
    SVertex3D r{};
    r.x = x, r.y = y, r.z = z;
    r.colour0 = r.colour1 = 0xFFFFFFFFu;
    r.u = u, r.v = v;
    return r;
}

// Locks a 3-D buffer, lets `fill` write exactly the buffer's vertices, unlocks.
template <class Fill>
bool Write3D(SVertexBufferHolder& holder, Fill&& fill) {
    if (!holder.buffer.IsValid()) return false;
    auto* v = static_cast<SVertex3D*>(holder.buffer->Lock());
    if (!v) return false;
    fill(v, holder.count);
    return holder.buffer->Unlock();
}

// (rand() AND 127 - 64) / 255 + 0.5: 0.249 to 0.747.
float CutFraction() { return static_cast<float>((math::ShortRand() & 127) - 64) / 255.0f + 0.5f; }

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

bool CDXTransition3D::Start(int32_t width, int32_t height, float nearZ, float farZ, float m22, float m32) {
    if (width < 1 || height < 1) return false;
    m_width = width;
    m_height = height;
    m_near = nearZ;
    m_far = farZ;
    m_projection = math3d::SMatrix{};
    for (auto& row : m_projection.m)
        for (float& e : row) e = 0.0f;
    m_projection.m[0][0] = 1.0f;
    m_projection.m[1][1] = 1.0f / std::tan(math3d::kPi / 8.0f);
    m_projection.m[2][2] = m22;
    m_projection.m[2][3] = 1.0f;
    m_projection.m[3][2] = m32;
    return true;
}

bool CDXTransition3D::Draw3D(IGraphEngine* engine, SVertexBufferHolder& holder, IRenderTexture* picture, bool depth,
                             bool strip) {
    if (!engine || !picture || !holder.buffer.IsValid()) return false;
    // Default blocks, but the picture as texture 0 and no lighting: the picture shows unshaded.
    plovengine::CDrawParam draw;
    draw.SetTexture(0, picture);
    draw.lit = false;
    plovengine::CRenderParam render;
    render.nearPlane = m_near;
    render.farPlane = m_far;
    render.projection = m_projection;
    render.viewWidth = m_width;
    render.viewHeight = m_height;
    graphengine::CShaderParam shader;
    graphengine::SCapabilityRecord capabilities;
    capabilities.renderLevel = 2;
    if (!shader.Setup(draw, render, capabilities, false)) return false;
    if (!engine->SetModelShader(&render, &draw, &shader)) return false;
    bool ok = picture->SetToSlot(0, 1, 0, true) && engine->SetDepthTest(depth) && engine->SetDepthWrite(depth) &&
              holder.buffer->Bind();
    if (ok && strip) ok = holder.buffer->DrawStrip();
    if (ok && !strip)
        ok = engine->SetRasterizerState(0) && holder.buffer->DrawTriangles(0, holder.listTriangles) &&
             engine->SetRasterizerState(2);
    // The reset stands first in the expression so that it runs even when a bind or draw step above
    // failed.
    return engine->ResetShaderBuilder() && ok;
}

// ---- rotate ------------------------------------------------------------------------------------

float CDXTransitionRotate::Angle(bool reverse, float t) {
    // Forward, the angle climbs from 0 towards 90, jumps to -90 at the halfway point and returns
    // to 0: 0.25 gives 45, 0.75 gives -45. The picture is edge-on on both sides of the jump, which
    // hides it and keeps the incoming picture from arriving mirrored. Reverse swaps the signs:
    // 0.25 gives -45.
    const float tp = reverse ? 1.0f - t : t;
    return tp < 0.5f ? 180.0f * tp : -180.0f * (1.0f - tp);
}

bool CDXTransitionRotate::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    Release();
    constexpr float kNear = 10.0f, kFar = 100.0f;
    // Maps view depth 10 to 0 and 100 to 1: m22 is 100 / 90 = 1.111 and m32 is -1000 / 90 =
    // -11.11, so depth 10 gives 11.11 - 11.11 = 0.
    if (!Start(width, height, kNear, kFar, kFar / (kFar - kNear), -kNear * kFar / (kFar - kNear))) return false;
    return m_second.Create(engine, 4, true);
}

bool CDXTransitionRotate::Release() {
    m_second.Release();
    return true;
}

bool CDXTransitionRotate::Fill(float t) {
    math3d::SMatrix turn;
    if (m_horizontalAxis)
        turn.SetRotationX(Angle(m_reverse, t));
    else
        turn.SetRotationY(Angle(m_reverse, t));
    const math3d::SMatrix& p = m_projection;
    const float zp = PictureDepth();
    // Projected depth of the picture plane: zp = 55 gives (61.11 - 11.11) / 55 = 0.909. Corners
    // unprojected at this value land on that plane.
    const float zc = (p.m[2][2] * zp + p.m[3][2]) / (p.m[2][3] * zp + p.m[3][3]);
    math3d::SMatrix inverse;
    p.Inverse(inverse);
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    return Write3D(m_second, [&](SVertex3D* out, int32_t n) {
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4 && i < n; ++i) {
            const math3d::S3D clip{2.0f * corners[i][0] / w - 1.0f, 1.0f - 2.0f * corners[i][1] / h, zc};
            const math3d::S3D view = clip.TransformCoord(inverse);
            // Turned with z at 0 and only then pushed back to zp, so the axis runs through the
            // picture's centre; the other order would swing it around the viewer.
            math3d::S3D turned = math3d::S3D{view.x, view.y, 0.0f}.TransformCoord(turn);
            turned.z += zp;
            out[i] = Vertex3D(turned.x, turned.y, turned.z, uv[i][0], uv[i][1]);
        }
    });
}

bool CDXTransitionRotate::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float t) {
    if (!engine || !Fill(t) || !engine->ClearWithDepth(0, 1.0f)) return false;
    return Draw3D(engine, m_second, t < 0.5f ? outgoing : incoming, false, true);
}

// ---- explosion ---------------------------------------------------------------------------------

bool CDXTransitionPolyExplosion::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    Release();
    if (!Start(width, height, 1.0f, 1000.0f, 1.001001f, -1.001001f)) return false;
    math3d::SMatrix inverse;
    m_projection.Inverse(inverse);
    // With near 1 and far 1000, projected depth 0.999 lies about 500 units away. This is the top
    // left corner, so r is negative and o positive.
    const math3d::S3D corner = math3d::S3D{-1.0f, 1.0f, 0.999f}.TransformCoord(inverse);
    const float r = corner.x, o = corner.y;
    m_pictureDepth = corner.z;
    m_shards.reserve(128);
    Split({r, o, 0, 0}, {-r, o, 1, 0}, {r, -o, 0, 1}, kShardDepth);
    Split({-r, o, 1, 0}, {-r, -o, 1, 1}, {r, -o, 0, 1}, kShardDepth);
    // The incoming picture's quad does not depend on the progress, so it is written once here and
    // Fill leaves it alone.
    if (!m_first.Create(engine, 4, false) || !WriteFullView(m_first)) return false;
    return m_second.Create(engine, static_cast<int32_t>(m_shards.size()) * 3, true);
}

void CDXTransitionPolyExplosion::Split(SCut p0, SCut p1, SCut p2, int32_t depth) {
    auto lerp = [](SCut a, SCut b, float f) {
        return SCut{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.u + (b.u - a.u) * f, a.v + (b.v - a.v) * f};
    };
    // Cuts each side at a random point and recurses into the three corner triangles; the middle
    // one replaces p0, p1 and p2 and goes round the loop instead of taking a fourth call.
    // Neighbours may cut a shared side at different points, but these lie on one line, so the
    // pieces still tile the picture.
    while (depth > 0) {
        const float f1 = CutFraction();
        const float f2 = CutFraction();
        const float f3 = CutFraction();
        const SCut p01 = lerp(p0, p1, f1), p12 = lerp(p1, p2, f2), p20 = lerp(p2, p0, f3);
        Split(p0, p01, p20, depth - 1);
        Split(p01, p1, p12, depth - 1);
        Split(p12, p2, p20, depth - 1);
        p0 = p01, p1 = p12, p2 = p20;
        --depth;
    }
    SShard s{};
    // Vertices are stored relative to the centroid so that each shard spins about its own centre.
    s.cx = (p0.x + p1.x + p2.x) * 0.33333334f;
    s.cy = (p0.y + p1.y + p2.y) * 0.33333334f;
    s.cz = 0.0f;
    const SCut cuts[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) s.vertex[i] = {cuts[i].x - s.cx, cuts[i].y - s.cy, 0.0f, 0, 0, 0, cuts[i].u, cuts[i].v};
    s.turnY = (180 - math::ShortRand() % 360) * 4;
    s.turnX = (180 - math::ShortRand() % 360) * 4;
    s.depthSpeed = -(math::ShortRand() % 2000) - 1000;
    m_shards.push_back(s);
}

bool CDXTransitionPolyExplosion::Release() {
    CDXTransitionType::Release();
    m_shards.clear();
    return true;
}

bool CDXTransitionPolyExplosion::Fill(float t) {
    // Squaring makes the burst start slowly. At 0 the shards sit unturned in place and form the
    // whole picture; at the slowest speed, -1000, a centre at depth 500 reaches the viewer when s
    // = 0.5, at progress 0.71.
    const float s = t * t;
    for (SShard& shard : m_shards) {
        math3d::SMatrix y, x, turn, m;
        y.SetRotationY(s * static_cast<float>(shard.turnY));
        x.SetRotationX(s * static_cast<float>(shard.turnX));
        math3d::SMatrix::Multiply(turn, y, x);
        const math3d::SMatrix move = math3d::MakeTranslationMatrix(
            shard.cx, shard.cy, m_pictureDepth + s * static_cast<float>(shard.depthSpeed));
        // Row vectors apply the left matrix first: spin, then move into place. The rest position
        // is never overwritten, so a frame does not depend on the one before.
        math3d::SMatrix::Multiply(m, turn, move);
        for (SShardVertex& v : shard.vertex) {
            const math3d::S3D p = math3d::S3D{v.x, v.y, v.z}.TransformCoord(m);
            v.tx = p.x, v.ty = p.y, v.tz = p.z;
        }
    }
    return Write3D(m_second, [&](SVertex3D* out, int32_t n) {
        int32_t i = 0;
        for (const SShard& shard : m_shards)
            for (const SShardVertex& v : shard.vertex)
                if (i < n) out[i++] = Vertex3D(v.tx, v.ty, v.tz, v.u, v.v);
    });
}

bool CDXTransitionPolyExplosion::Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing,
                                      float t) {
    // The incoming picture goes down first with depth off; the shards then cover it, using depth
    // to sort themselves.
    if (!Fill(t) || !DrawBuffer(engine, m_first, incoming, false, false, true)) return false;
    return Draw3D(engine, m_second, outgoing, true, false);
}

}  // namespace viewtrans
