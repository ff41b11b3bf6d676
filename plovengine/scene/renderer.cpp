/*
 * Turns the scene into a frame in two phases. BuildView settles the render level, brings the
 * instance views up to date, fixes the camera and prepares textures, caster spheres and effect
 * targets. DrawFrame collects the draws, splits them into instanced groups and sorted singles,
 * fills the render block and runs shadows, Z map and visible passes over those same two lists. The
 * camera, view matrix and projection kept by BuildView are what DrawFrame uses, so a build has to
 * come first.
 */
#include "plovengine/scene/renderer.h"

#include <algorithm>
#include <utility>

#include "foundation/common/codepage.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/mesh.h"
#include "plovengine/scene/scene.h"

namespace plovengine {

namespace {}  // namespace

// Ranks each object by its two texture keys for DrawsBefore. With keys 0x20, 0x10, 0x20 at
// positions 0, 1, 2 the sorted pairs are (0x10, 1), (0x20, 0), (0x20, 2), so the ranks by position
// are 1, 2, 1 and the two equal textures end up together, ahead of the other.
std::vector<SSingleOrder> GetSingleOrders(std::span<IDrawInstance* const> singles) {
    const size_t n = singles.size();
    std::vector<SSingleOrder> orders(n);
    for (size_t i = 0; i < n; ++i) orders[i] = {singles[i]->IsTranslucent(), singles[i]->GetDepth(), {}};
    // Equal textures side by side, each run led by its first position in the list.
    std::vector<std::pair<uintptr_t, uint32_t>> seen;
    seen.reserve(n);
    for (int32_t which = 0; which < 2; ++which) {
        seen.clear();
        // Objects without a key are left out and keep rank 0.
        for (size_t i = 0; i < n; ++i)
            if (const uintptr_t key = singles[i]->GetSortKey(which)) seen.emplace_back(key, static_cast<uint32_t>(i));
        // Pairs sort by key and then by position, so the first of each run holds the run's
        // earliest position.
        std::sort(seen.begin(), seen.end());
        uint32_t rank = 0;
        for (size_t j = 0; j < seen.size(); ++j) {
            // The + 1 keeps rank 0 free to mean no texture, even for a run led by position 0.
            if (j == 0 || seen[j].first != seen[j - 1].first) rank = seen[j].second + 1;
            orders[seen[j].second].texture[static_cast<size_t>(which)] = rank;
        }
    }
    return orders;
}

// Opaque objects come before translucent ones, and translucent ones go from far to near: depth 10
// before depth 5. Opaque ones compare the first texture when both have one and the two differ,
// otherwise the second.
bool DrawsBefore(const SSingleOrder& a, const SSingleOrder& b) {
    if (a.translucent && b.translucent) return a.depth > b.depth;
    if (a.translucent) return false;
    if (b.translucent) return true;
    // This is not a consistent order. With ranks (1,5), (0,3) and (2,1), the first precedes the
    // third, the third precedes the second and the second precedes the first. std::sort requires a
    // strict weak ordering, so it must not be given this comparison.
    if (a.texture[0] != 0 && b.texture[0] != 0 && a.texture[0] != b.texture[0]) return a.texture[0] < b.texture[0];
    return a.texture[1] < b.texture[1];
}

void SortSingles(std::vector<IDrawInstance*>& singles) {
    const std::vector<SSingleOrder> orders = GetSingleOrders(singles);
    std::vector<uint32_t> order(singles.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    // A plain top-down merge sort: it takes the left element unless the right one comes strictly
    // first, so it needs no ordering property of the comparison to stay defined and stable.
    std::vector<uint32_t> buffer(order.size());
    // Sorts the half-open range [begin, end) of order. The recursive calls share one buffer, which
    // works because each writes only its own range and copies it back before returning.
    auto sort = [&](auto& self, size_t begin, size_t end) -> void {
        if (end - begin < 2) return;
        const size_t middle = begin + (end - begin) / 2;
        self(self, begin, middle);
        self(self, middle, end);
        size_t left = begin, right = middle, out = begin;
        while (left < middle && right < end)
            buffer[out++] = DrawsBefore(orders[order[right]], orders[order[left]]) ? order[right++] : order[left++];
        while (left < middle) buffer[out++] = order[left++];
        while (right < end) buffer[out++] = order[right++];
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(begin),
                  buffer.begin() + static_cast<std::ptrdiff_t>(end),
                  order.begin() + static_cast<std::ptrdiff_t>(begin));
    };
    sort(sort, 0, order.size());
    // The copy is needed because singles is overwritten while it is read: with order 2, 0, 1 the
    // first write replaces element 0, which the second still needs.
    const std::vector<IDrawInstance*> handed = singles;
    for (size_t i = 0; i < order.size(); ++i) singles[i] = handed[order[i]];
}

CRenderer::CRenderer() = default;

CRenderer::~CRenderer() { Reset(); }

bool CRenderer::Init(CScene* scene, common::CInterfacePtr<IGraphEngine> engine) {
    // Runs before the engine is checked, so a call with a null engine still drops the old device
    // and resources and leaves the renderer without an engine.
    Reset();
    m_engine = std::move(engine);
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    m_level2 = e->SupportsShaderLevel2();
    m_level3 = e->GetCapabilityLevel();
    m_effects.Init(e);
    m_device = std::make_unique<CRenderDevice>(m_engine);
    m_context.device = m_device.get();
    m_scene = scene;
    return true;
}

void CRenderer::Reset() {
    m_surfaceTextures.Clear();
    m_restored = false;
    m_debugLines.Release();
    m_effects.Reset();
    m_viewport.Reset();
    m_casterSpheres.clear();
    // The draw list, singles and groups refer to objects they do not own, so they are emptied
    // before the views are cleared.
    m_drawList.Clear();
    m_singles.clear();
    m_groups.clear();
    for (size_t i = 0; i < m_views.GetCount(); ++i)
        if (CInstanceView* view = m_views.GetView(i)) view->Clear();
    // The context holds a plain pointer to the device, so it is cleared before the device is
    // destroyed.
    m_context.device = nullptr;
    m_device.reset();
    m_renderLevel = 1;
    m_level2 = m_level3 = false;
    // The engine goes last, after the resources that were made with it.
    m_engine.Reset();
}

void CRenderer::SetThreadLoading(bool on) {
    m_threadLoading = on;
    m_views.SetUseWorker(on);
}

void CRenderer::UpdateRenderLevel() {
    int32_t level = m_scene->GetDrawMode();
    // The order of the two tests lets a level fall twice: mode 3 on a device with neither
    // capability becomes 2 and then 1, at which DrawFrame draws nothing.
    if (level == 3 && !m_level3) level = 2;
    if (level == 2 && !m_level2) level = 1;
    m_renderLevel = level;
}

bool CRenderer::BuildView(int32_t elapsedMs) {
    IGraphEngine* e = m_engine.Get();
    // With no scene or no created engine there is nothing to build, which counts as success.
    if (!m_scene || !e || !e->IsCreated()) return true;
    UpdateRenderLevel();
    const SSceneSettings& settings = m_scene->Settings();
    // The reduction level is set before the view update, which is handed this same cache.
    if (CGameTextureCache* textures = m_scene->GetTextureCache())
        if (!textures->SetReductionLevel(settings.textureReduction)) return false;
    const auto& display = settings.displayOptions;
    m_views.SetOptions({display[SSceneSettings::kDisplayBoneMarkers] != 0,
                        display[SSceneSettings::kDisplayVertexNormals] != 0,
                        display[SSceneSettings::kDisplayShadowSpheres] != 0});
    if (!m_views.Update(m_scene->Instances(), m_scene->GetLoaderThread(), m_scene->GetTextureCache(), m_surfaceTextures,
                        e))
        return ReportErrorUtf8("インスタンスビューリストの生成に失敗しました"), false;

    const CCamera& camera = m_scene->Camera();
    SCameraPose pose = GetPose(camera);
    // Stays false when the camera build is skipped by option or leaves it so. The scene camera is
    // then used; otherwise the pose supplies the position, the axes and the view matrix together,
    // so that they agree.
    bool posed = false;
    if (!settings.displayOptions[SSceneSettings::kDisplaySkipCameraBuild] &&
        !m_views.CameraBuild(m_scene->Instances(), pose, posed))
        return ReportErrorUtf8("インスタンスビューリストのカメラビルドに失敗しました"), false;
    const math3d::SMatrix toWorld = posed ? GetPoseInverseRotation(pose) : GetInverseRotationMatrix(camera);
    // Multiplies a row vector by the rotation part, so a unit axis picks out one row: (0, 0, 1)
    // gives row 2, the forward direction in world space.
    auto axis = [&](float x, float y, float z) {
        return math3d::S3D{x * toWorld.m[0][0] + y * toWorld.m[1][0] + z * toWorld.m[2][0],
                           x * toWorld.m[0][1] + y * toWorld.m[1][1] + z * toWorld.m[2][1],
                           x * toWorld.m[0][2] + y * toWorld.m[1][2] + z * toWorld.m[2][2]};
    };
    SViewCamera viewCamera;
    viewCamera.position = posed ? pose.position : camera.position;
    viewCamera.up = axis(0.0f, 1.0f, 0.0f);
    viewCamera.right = axis(1.0f, 0.0f, 0.0f);
    m_cameraForward = axis(0.0f, 0.0f, 1.0f);
    m_cameraPosition = viewCamera.position;
    m_view = posed ? GetPoseViewMatrix(pose) : GetViewMatrix(camera);
    viewCamera.view = m_view;
    m_projection = m_scene->Projection().matrix;

    if (!m_views.EarlyBuild(m_scene->Instances()))
        return ReportErrorUtf8("インスタンスビューリストの早期ビルドに失敗しました"), false;
    if (!m_views.Build(m_scene->Instances(), viewCamera, elapsedMs, e))
        return ReportErrorUtf8("インスタンスビューリストのビルドに失敗しました"), false;
    // Unused textures are released only after the views are built, when it is known which are
    // still wanted, and before pending ones are created.
    m_surfaceTextures.ReleaseUnused();
    if (!m_surfaceTextures.CreatePendingTextures(e, m_threadLoading && !m_restored))
        return ReportErrorUtf8("サーフェステクスチャの作成に失敗しました"), false;
    // Collected after Build so that the spheres belong to this frame; DrawFrame later fits the
    // shadow maps to them.
    m_casterSpheres.clear();
    m_views.CollectShadowBounds(m_casterSpheres);

    if (!m_effects.Update(e, m_renderLevel, settings, m_scene->ViewRect())) return false;
    return UpdateDebugLines();
}

void CRenderer::FillRenderParam() {
    const SSceneSettings& s = m_scene->Settings();
    CRenderParam& r = m_context.render;
    r.camera = m_cameraPosition;
    r.view = m_view;
    r.projection = m_projection;
    r.nearPlane = m_scene->Projection().nearZ;
    r.farPlane = m_scene->Projection().farZ;
    // The block lives on between frames, so last frame's Z map is blanked here;
    // CRenderEffects::FillRenderParam puts in the current one afterwards.
    r.zMap = nullptr;
    r.zMapWidth = 0;
    r.zMapHeight = 0;
    r.textureFilterLevel = s.textureFilter;
    const common::CRect& view = m_scene->ViewRect();
    r.viewWidth = view.size.width;
    r.viewHeight = view.size.height;
    r.lightingSwitch = s.OptionKey(SSceneSettings::kOptionLighting);
    r.lightMapSwitch = s.optionValues[SSceneSettings::kValueLightMap];
    r.specularSwitch = s.optionValues[SSceneSettings::kValueSpecular];
    r.softFogEdgeSwitch = s.optionValues[SSceneSettings::kValueSoftFogEdge];
    r.softFogEdgeValue = s.lightValues[7];
    r.shading = s.shadingValues;
    r.fogValue = s.optionValues[SSceneSettings::kValueFog] > 0 ? s.lightValue0 : 0;
    r.SetLightValues(s.lightParams.GetValues());
    r.shadowMapsActive = false;
    r.shadowStrength = s.shadow.strength;
    const int32_t displayMode = s.DisplayMode();
    if (displayMode >= 0 && displayMode <= 4) r.debugDisplayMode = displayMode;
    // Comes after the range test so that it wins even when this mode lies between 0 and 4:
    // occlusion-only display is handled by DrawPasses and the occlusion composite, not by the
    // debug mode.
    if (displayMode == SSceneSettings::kDisplayOcclusionOnly) r.debugDisplayMode = 0;
}

// Draws both lists for one pass and stops at the first failure. The Z map step calls it too, so
// the lists must be filled before either use.
bool CRenderer::DrawPass(int32_t pass) {
    IGraphEngine* e = m_engine.Get();
    for (const std::span<CMesh* const>& group : m_groups)
        if (!DrawMeshBatch(group, pass, m_context, e)) return false;
    for (IDrawInstance* single : m_singles)
        if (!single->Draw(pass, m_context, e)) return false;
    return true;
}

bool CRenderer::SwitchViewport() {
    const common::CRect& view = m_scene->ViewRect();
    if (view.position.x < 0 || view.position.y < 0) return false;
    // Created on first use and kept until Reset; later calls only set its rectangle again.
    if (!m_viewport.Get()) {
        m_viewport.Attach(m_engine->CreateViewport());
        if (!m_viewport.Get()) return false;
    }
    m_viewport->Set(view.position.x, view.position.y, view.size.width, view.size.height, 0.0f, 1.0f);
    if (!m_viewport->Apply()) return ReportErrorUtf8("ビューポートの切り替えに失敗しました"), false;
    return true;
}

bool CRenderer::RestoreViewport() {
    // Fails unless SwitchViewport has created the viewport before.
    if (!m_viewport.Get()) return false;
    if (!m_viewport->Restore()) return ReportErrorUtf8("ビューポートの復帰に失敗しました"), false;
    return true;
}

bool CRenderer::DrawPasses() {
    const SSceneSettings& s = m_scene->Settings();
    IGraphEngine* e = m_engine.Get();
    const bool depthOfField = m_effects.DepthOfFieldOn(s);
    // With depth of field on, the passes go to the colour target and the viewport is switched only
    // for the composite at the end.
    if (depthOfField ? !m_effects.BeginColourTarget(e) : !SwitchViewport()) return false;
    if (!m_effects.SetShadowParam(m_context.render, s)) return false;
    if (!DrawPass(kPassOpaque)) return false;
    if (s.OptionKey(SSceneSettings::kOptionEdges) > 0) {
        // The flag sits in the shared render block, so it is lowered on both ways out; left up, it
        // would mark later passes as edge passes.
        m_context.render.edgePass = true;
        e->SetRasterizerState(1);
        if (!DrawPass(kPassEdge)) {
            m_context.render.edgePass = false;
            return ReportErrorUtf8("エッジ描画に失敗しました"), false;
        }
        e->SetRasterizerState(2);
        m_context.render.edgePass = false;
    }
    if (!e->ResetShaderBuilder()) return false;
    // Placed between the opaque and translucent passes, so occlusion is applied to what the opaque
    // and edge passes drew and not to the translucent surfaces that follow.
    if (!m_effects.CompositeOcclusion(e, s)) return false;
    if (s.DisplayMode() != SSceneSettings::kDisplayOcclusionOnly) {
        e->SetColourWrite(false);
        const bool prePass = DrawPass(kPassDepthPrePass);
        // Switched back on before the result is checked, so a failed pre-pass does not leave
        // colour writes off.
        e->SetColourWrite(true);
        if (!prePass) return false;
        for (int32_t pass : {kPassAlpha, kPassAdditive, kPassOverlay})
            if (!DrawPass(pass)) return false;
    }
    // The shadow maps' debug quads first, so that the collision lines stay visible over them.
    if (!m_effects.DrawOverlays(e, s) || !DrawDebugLines() || !e->ResetShaderBuilder()) return false;
    // The order of the operands matters: the colour target has to be ended before the view's
    // viewport is set, and both before the composite reads the target's texture.
    if (depthOfField && !(m_effects.EndColourTarget() && SwitchViewport() &&
                          m_effects.CompositeDepthOfField(e, s, m_scene->Projection().farZ)))
        return false;
    return RestoreViewport();
}

bool CRenderer::DrawFrame() {
    IGraphEngine* e = m_engine.Get();
    if (!m_scene || !e || !e->IsCreated()) return true;
    // Only the shader levels draw: a level-1 scene shows nothing rather than failing every draw.
    if (m_renderLevel < 2) return true;
    e->SetBlendMode(0);

    m_views.CollectDraws(m_drawList);
    m_singles.assign(m_drawList.objects.begin(), m_drawList.objects.end());
    m_groups.clear();
    if (e->SupportsInstancing()) {
        m_drawList.SortAndBatchMeshes();
        for (const std::span<CMesh* const>& batch : m_drawList.batches) {
            // A batch of one gains nothing from instancing and joins the singles, where it is
            // sorted with them: batches of 3, 1 and 1 give one group and two singles.
            if (batch.size() == 1)
                m_singles.push_back(batch.front());
            else
                m_groups.push_back(batch);
        }
    } else {
        m_singles.insert(m_singles.end(), m_drawList.meshes.begin(), m_drawList.meshes.end());
    }
    // Sorted once the lone meshes have been added, so that they and the other objects share one
    // order.
    SortSingles(m_singles);

    FillRenderParam();
    m_effects.FillRenderParam(m_context.render);
    const SSceneSettings& s = m_scene->Settings();
    const CProjection& projection = m_scene->Projection();
    const SShadowCamera camera{m_cameraPosition, m_cameraForward,  m_view,
                               m_projection,     projection.width, projection.height,
                               projection.nearZ, projection.farZ,  projection.fieldOfView};
    const bool shadows = m_effects.DrawShadowMaps(e, s, camera, m_casterSpheres, m_groups, m_singles);
    if (!shadows) ReportErrorUtf8("シャドウマップのビルドに失敗しました");
    m_context.capabilities = {m_renderLevel, s.optionValues[SSceneSettings::kValueNormalMap]};
    // A failed shadow pass skips the rest through the && chain instead of returning, so the lists
    // below are still cleared.
    const bool drawn = shadows &&
                       m_effects.DrawZMapAndOcclusion(
                           e, [this](int32_t pass) { return DrawPass(pass); }, s, projection) &&
                       DrawPasses();
    // Both lists hold pointers into this frame's draws, so they are emptied before the failure
    // return as well.
    m_singles.clear();
    m_groups.clear();
    if (!drawn) return false;
    e->ResetState();
    return true;
}

}  // namespace plovengine
