/*
 * Draws shadow casters as seen from the light into a square target, blurs it, and works out the
 * matrices that lead from the world into that map. The camera, light direction and margin have to
 * be set before a fit, because FitToCasters and FitToView turn them into lightView,
 * lightProjection and shadowMatrix. BeginCasterDraw then hands the first two to the shader, so the
 * fit comes before the casters. A frame runs BeginDraw, a BeginCasterDraw and EndCasterDraw pair
 * around each caster, then EndDraw, or CancelDraw after a failure.
 */
#include "plovengine/scene/shadowmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/common/codepage.h"
#include "foundation/math3d/vectors.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/shaderparam.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

using math3d::S3D;
using math3d::SMatrix;

namespace {

// 4096 shifted right by 12 is 1; one level more would give a map of size 0.
constexpr int32_t kMaxSizeLevel = 12;
// Alpha-tested casters drop texels below this alpha.
constexpr uint32_t kCasterAlphaReference = 192;

using math3d::Cross;
using math3d::Dot;
using math3d::Product;
using math3d::Scaled;

// A zero-length vector stays as it is.
S3D Normalised(const S3D& v) {
    const float length = std::sqrt(Dot(v, v));
    // Written as a negated test so that a NaN length also takes this way out.
    if (!(length > 0.0f)) return v;
    return {v.x / length, v.y / length, v.z / length};
}

// The side axis of the light's view: f x L normalised. Looking along the light leaves no side
// (the map would fold onto a line), so a world axis across the light stands in for f there.
S3D LightSide(const S3D& forward, const S3D& light) {
    S3D side = Normalised(Cross(forward, light));
    if (Dot(side, side) > 0.0f) return side;
    const S3D stand = std::fabs(light.y) < 0.9f ? S3D{0.0f, 1.0f, 0.0f} : S3D{0.0f, 0.0f, 1.0f};
    return Normalised(Cross(stand, light));
}

}  // namespace

int32_t ShadowMapSize(int32_t level) { return 4096 >> std::clamp(level, 0, kMaxSizeLevel); }

float ShadowDivide(float x, float y) {
    if (y == 0.0f) return 0.0f;
    const float q = x / y;
    return std::isfinite(q) ? q : 0.0f;
}

// The z axis runs from the eye to the target, and the last row moves the eye to the origin. An up
// vector parallel to that line makes x and y zero vectors, which is why both fits derive up from
// LightSide.
SMatrix ShadowLookAt(const S3D& eye, const S3D& target, const S3D& up) {
    const S3D z = Normalised(target - eye);
    const S3D x = Normalised(Cross(up, z));
    const S3D y = Cross(z, x);
    SMatrix m;
    m.m[0][0] = x.x, m.m[0][1] = y.x, m.m[0][2] = z.x, m.m[0][3] = 0.0f;
    m.m[1][0] = x.y, m.m[1][1] = y.y, m.m[1][2] = z.y, m.m[1][3] = 0.0f;
    m.m[2][0] = x.z, m.m[2][1] = y.z, m.m[2][2] = z.z, m.m[2][3] = 0.0f;
    m.m[3][0] = -Dot(eye, x), m.m[3][1] = -Dot(eye, y), m.m[3][2] = -Dot(eye, z), m.m[3][3] = 1.0f;
    return m;
}

// ---- one map ----------------------------------------------------------------------------------

CShadowMap::CShadowMap(IGraphEngine* engine) {
    m_engine = common::CInterfacePtr<IGraphEngine>(engine, true);
    SetTextureMatrix();
}

CShadowMap::~CShadowMap() { Release(); }

// Takes -1 to 1 onto 0 to 1, with y turned over because texture rows run downwards. The extra half
// texel puts the map's edge on a texel centre: at width 1024, x = -1 becomes 0.5 / 1024.
void CShadowMap::SetTextureMatrix() {
    textureMatrix = SMatrix();
    textureMatrix.m[0][0] = 0.5f;
    textureMatrix.m[1][1] = -0.5f;
    textureMatrix.m[3][0] = 0.5f + 0.5f / static_cast<float>(m_width);
    textureMatrix.m[3][1] = 0.5f + 0.5f / static_cast<float>(m_height);
}

bool CShadowMap::Create(int32_t level) {
    Release();
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    // Stored after Release, which sets it to 0, and stored as given: level 15 makes a map of size
    // 1, yet GetLevel answers 15.
    m_level = level;
    const int32_t size = ShadowMapSize(level);
    m_target.Attach(e->CreateRenderTarget());
    if (!m_target.Get() || !m_target->Create(size, size, 1, kTargetRg16Float, 0, 1) ||
        !m_blur.Create(kTargetRg16Float, size, size, 5, e, 1, 0)) {
        Release();
        return ReportErrorUtf8("シャドウマップ用バッファの作成に失敗しました");
    }
    // The half-texel offset depends on the size, so the texture matrix is made again after each
    // change of it.
    m_width = m_height = size;
    SetTextureMatrix();
    m_viewport.Attach(e->CreateViewport());
    if (!m_viewport.Get()) {
        Release();
        return false;
    }
    if (!m_debugQuad.Create(0.0f, 0.0f, e, 128.0f, 128.0f)) {
        Release();
        return ReportErrorUtf8("シャドウマップデバッグ用スプライト等の作成に失敗しました");
    }
    m_created = true;
    return true;
}

// CancelDraw goes first because ending an open draw needs the target. Width, height and the fitted
// matrices keep their last values.
void CShadowMap::Release() {
    CancelDraw();
    m_debugQuad.Release();
    m_viewport.Reset();
    m_blur.Release();
    m_target.Reset();
    m_created = false;
    m_level = 0;
}

bool CShadowMap::BeginDraw() {
    IGraphEngine* e = m_engine.Get();
    if (!e || !m_target.Get() || !m_target->IsCreated() || m_drawing) return false;
    if (!m_target->Begin()) return false;
    // Set before the clear: if a later call fails, the target has still been begun, and CancelDraw
    // ends it only while this flag is set.
    m_drawing = true;
    // All bits set: the farthest depth in both channels.
    return e->ClearWithDepth(0xFFFFFFFFu, 1.0f) && e->SetDepthTest(true) && e->SetDepthWrite(true);
}

bool CShadowMap::EndDraw() {
    if (!m_target.Get()) return false;
    const bool ended = m_target->End();
    m_drawing = false;
    return ended && m_blur.Blur(m_engine.Get(), m_target.Get(), m_width, m_height);
}

void CShadowMap::CancelDraw() {
    if (m_drawing && m_target.Get()) m_target->End();
    m_drawing = false;
}

// Fits a parallel view around the merged sphere of the casters. The light direction is used as it
// stands and must have length 1, as CShadowMapList::Configure leaves it.
void CShadowMap::FitToCasters(float spread, std::span<const CSphereVolume> casters) {
    const S3D f = Normalised(camera.forward);
    const S3D& light = lightDirection;
    const S3D side = LightSide(f, light);
    const S3D up = Normalised(Cross(light, side));
    const CSphereVolume all = MergeSphereVolumes(casters);
    // The 3 % keeps the outermost casters off the map's edge: a merged radius of 10 with spread 4
    // gives 10.3, and a point 10.3 to the side lands at x = 1.
    const float radius = std::max(1.03f * all.radius, spread);
    m_fittedRadius = radius;
    const S3D centre{all.x, all.y, all.z};
    const SMatrix view = ShadowLookAt(centre - Scaled(light, radius), centre, up);
    float zmin = 0.0f, zmax = 0.0f;
    // Without casters both ends stay 0, and ShadowDivide then makes the depth scale 0 instead of
    // infinite.
    if (!casters.empty()) {
        zmin = std::numeric_limits<float>::max();
        zmax = -std::numeric_limits<float>::max();
        for (const CSphereVolume& s : casters) {
            const S3D p{s.x, s.y, s.z};
            const float depth = Dot(p, {view.m[0][2], view.m[1][2], view.m[2][2]}) + view.m[3][2];
            zmin = std::min(zmin, depth - s.radius);
            zmax = std::max(zmax, depth + s.radius);
        }
    }
    SMatrix fit = math3d::MakeTranslationMatrix(0.0f, 0.0f, -zmin);
    const float across = ShadowDivide(1.0f, radius);
    // Dividing by 1.1 leaves room behind the last caster. Depths from 2 to 13 are shifted to 0 to
    // 11, and 11 lands at 1 / 1.1, about 0.91, short of the cleared depth 1.
    fit = Product(fit, math3d::MakeScaleMatrix(across, across, ShadowDivide(1.0f / 1.1f, zmax - zmin)));
    lightView = Product(view, fit);
    // The whole fit already sits in lightView, so no projection is left to apply.
    lightProjection = SMatrix();
    shadowMatrix = Product(Product(lightView, lightProjection), textureMatrix);
}

// Fits a perspective whose depth runs across the light, along the camera's forward direction, so
// that the near part of the view gets more texels than the far part. The two split values are
// projected depths, not world distances.
void CShadowMap::FitToView(float splitNear, float splitFar) {
    const S3D f = Normalised(camera.forward);
    const S3D light = Normalised(lightDirection);
    const S3D up = Normalised(Cross(light, LightSide(f, light)));
    SMatrix toWorld;
    Product(camera.view, camera.projection).Inverse(toWorld);
    S3D corners[8];
    for (int32_t i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 gives x = 1, y = -1 and the far split.
        const S3D clip{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? splitFar : splitNear};
        corners[i] = clip.TransformCoord(toWorld);
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(corners[i].z))
            corners[i] = camera.position;
    }
    const SMatrix first = ShadowLookAt(camera.position, camera.position + light, up);
    constexpr float kMax = std::numeric_limits<float>::max();
    S3D lo{kMax, kMax, kMax}, hi{-kMax, -kMax, -kMax};
    for (const S3D& c : corners) {
        const S3D p = c.TransformCoord(first);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The eye sits margin before the nearest corner along y, so seen from it the corners' y runs
    // from margin to extent. A margin above 0 keeps the divisions by y below away from 0.
    const S3D point{(lo.x + hi.x) * 0.5f, lo.y - margin, (lo.z + hi.z) * 0.5f};
    const float extent = hi.y - lo.y + margin;
    SMatrix back;
    first.Inverse(back);
    S3D pointWorld = point.TransformCoord(back);
    if (!std::isfinite(pointWorld.x) || !std::isfinite(pointWorld.y) || !std::isfinite(pointWorld.z))
        pointWorld = camera.position;
    const SMatrix second = ShadowLookAt(pointWorld, pointWorld + light, up);
    float across = 0.0f, down = 0.0f;
    for (const S3D& c : corners) {
        const S3D p = c.TransformCoord(second);
        across = std::max(across, std::fabs(ShadowDivide(p.x, p.y)));
        down = std::max(down, std::fabs(ShadowDivide(p.z, p.y)));
    }
    const float nearValue = margin;
    // y becomes w, and after the division it runs from 0 to 1. With margin 1 and extent 11 the
    // factors are 1.1 and -1.1: y = 1 gives 0, and y = 11 gives 11 / 11 = 1.
    SMatrix perspective;
    perspective.m[0][0] = ShadowDivide(1.0f, across);
    perspective.m[1][1] = ShadowDivide(extent, extent - nearValue);
    perspective.m[1][3] = 1.0f;
    perspective.m[2][2] = ShadowDivide(1.0f, down);
    perspective.m[3][1] = -ShadowDivide(extent * nearValue, extent - nearValue);
    perspective.m[3][3] = 0.0f;
    // Brings the ranges to those of clip space: y from 0 to 1 becomes -1 to 1, and z, the depth
    // from the light, goes from -1 to 1 to 0 to 1.
    SMatrix remap;
    remap.m[1][1] = 2.0f;
    remap.m[2][2] = 0.5f;
    remap.m[3][0] = 0.0f, remap.m[3][1] = -1.0f, remap.m[3][2] = 0.5f, remap.m[3][3] = 1.0f;
    remap.m[2][3] = 0.0f;
    lightView = second;
    lightProjection = Product(perspective, remap);
    shadowMatrix = Product(Product(lightView, lightProjection), textureMatrix);
}

bool CShadowMap::BeginCasterDraw(const IDrawParam& draw, bool instanced) {
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    CRenderParam render;
    render.view = lightView;
    render.projection = lightProjection;
    graphengine::CShaderParam shader;
    shader.SetupCaster(draw.IsSkinned(), instanced);
    // A texture without alpha leaves the alpha test as it is, relying on EndCasterDraw having
    // switched it off after the caster before.
    if (ITexture* base = draw.GetTexture0(); !base) {
        e->SetAlphaTest(0, 0);
    } else if (base->HasAlpha()) {
        e->SetAlphaTest(1, kCasterAlphaReference);
        if (!base->SetToSlot(0, 0, 0, draw.GetAddressMode0() != 0)) return false;
    }
    // The blocks are read-only through their interfaces; the engine takes them as they come.
    return e->SetModelShader(&render, const_cast<IDrawParam*>(&draw), &shader);
}

bool CShadowMap::EndCasterDraw() {
    IGraphEngine* e = m_engine.Get();
    if (!e || !e->ResetShaderBuilder()) return false;
    e->SetAlphaTest(0, 0);
    return true;
}

bool CShadowMap::DrawDebugQuad(IGraphEngine* engine) {
    if (!engine || !m_target.Get()) return false;
    if (!engine->SetDepthTest(false) || !engine->SetDepthWrite(false)) return false;
    if (!m_target->SetToSlot(0, 0, 0, true)) return false;
    const bool drawn =
        engine->SetConvertedSpriteShader(true, false, false, false, false, 0xFFFFFFFFu) && m_debugQuad.Draw();
    // Unbind stands first so that a failed draw cannot skip it; the next BeginDraw renders into
    // this same target.
    return m_target->Unbind(0) && drawn;
}

// ---- the list ---------------------------------------------------------------------------------

bool CShadowMapList::Rebuild(IGraphEngine* engine, int32_t sizeLevel) {
    // The level is kept even if Create fails, and the list is then empty. A new map holds default
    // camera values, so Configure has to run before it is fitted.
    maps.clear();
    level = sizeLevel;
    auto map = std::make_unique<CShadowMap>(engine);
    if (!map->Create(sizeLevel)) return false;
    maps.push_back(std::move(map));
    return true;
}

void CShadowMapList::Configure(size_t i) {
    if (i >= maps.size()) return;
    CShadowMap& map = *maps[i];
    map.camera = camera;
    map.lightDirection = Normalised(lightDirection);
    map.margin = margin;
}

}  // namespace plovengine
