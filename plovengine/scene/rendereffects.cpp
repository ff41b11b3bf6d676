/*
 * Keeps the off-screen targets in step with the scene settings and runs the steps that draw into
 * them or read them. Update decides once per view build what exists; the frame steps then mostly
 * ask whether a target is created. In a frame the shadow maps come first, then the Z map and
 * occlusion, then the colour target with its composites, as each later step reads what an earlier
 * one drew. A step whose effect is off returns true, so false means a real failure.
 */
#include "plovengine/scene/rendereffects.h"

#include "foundation/common/codepage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/mesh.h"
#include "plovengine/scene/scenesettings.h"

namespace plovengine {

namespace {}  // namespace

void CRenderEffects::Init(IGraphEngine* engine) {
    // Without an engine both flags are false, which rules out the Z map and the shadow maps.
    m_rgba16 = engine && engine->SupportsTargetFormat(kTargetRgba16Float);
    m_rg16 = engine && engine->SupportsTargetFormat(kTargetRg16Float);
}

void CRenderEffects::Reset() {
    m_occlusion.Release();
    m_zMap.Release();
    m_depthOfField.Release();
    m_colour.Release();
    m_shadowMaps.Clear();
    m_shadowsActive = false;
    // With the format flags down, Init has to run again before Update can make a Z map or shadow
    // maps.
    m_rgba16 = m_rg16 = false;
}

bool CRenderEffects::UpdateShadowMaps(IGraphEngine* engine, int32_t level, const SSceneSettings& settings) {
    const SShadowSettings& s = settings.shadow;
    // If one condition fails, the maps are dropped below and the call still succeeds: a device
    // without the format draws without shadows.
    if (s.count > 0 && level > 1 && m_rg16 && engine->SupportsShadowMaps()) {
        if (m_shadowMaps.maps.empty() || m_shadowMaps.level != s.sizeLevel) {
            // Lowered before the rebuild, so a failed one cannot leave the flag up over missing
            // maps.
            m_shadowsActive = false;
            if (!m_shadowMaps.Rebuild(engine, s.sizeLevel)) {
                // Emptying the list also makes the next view build take this branch again and
                // retry.
                m_shadowMaps.Clear();
                return ReportErrorUtf8("シャドウマップの作成に失敗しました");
            }
        }
        for (const auto& map : m_shadowMaps.maps)
            if (!map->RefreshQuads()) return false;
        m_shadowsActive = true;
        return true;
    }
    m_shadowMaps.Clear();
    m_shadowsActive = false;
    return true;
}

bool CRenderEffects::Update(IGraphEngine* engine, int32_t level, const SSceneSettings& settings,
                            const common::CRect& view) {
    if (!engine) return false;
    if (!UpdateShadowMaps(engine, level, settings)) return false;
    const int32_t x = view.position.x, y = view.position.y, w = view.size.width, h = view.size.height;
    const bool shaders = level > 1;
    const bool depthOfField =
        shaders && settings.OptionKey(SSceneSettings::kOptionDepthOfField) > 0 && engine->SupportsDepthOfField();

    if (depthOfField) {
        // The level is settled before the comparison below. If the engine reports 8 but does not
        // accept it, 0 is both compared and requested, so the target is not remade every build on
        // account of the refused 8.
        int32_t multisample = engine->GetAntiAliasLevel();
        if (!engine->AcceptsAntiAliasLevel(multisample)) multisample = 0;
        if (!m_colour.IsCreated() || m_colour.GetWidth() != w || m_colour.GetHeight() != h ||
            m_colour.GetMultisample() != multisample)
            if (!m_colour.Create(w, h, kTargetRgba8, multisample, 1, engine)) return false;
        if (!m_depthOfField.IsCreated() || m_depthOfField.GetWidth() != w || m_depthOfField.GetHeight() != h)
            if (!m_depthOfField.Create(w, h, engine)) return false;
    } else {
        m_colour.Release();
        m_depthOfField.Release();
    }

    // Three effects read the Z map and any one of them is enough to keep it: with fog edge and
    // occlusion off, depth of field alone still creates it. Without the four-channel half-float
    // format there is none, whatever the options say.
    const bool zMap =
        shaders && m_rgba16 &&
        ((settings.optionValues[SSceneSettings::kValueSoftFogEdge] > 0 && engine->SupportsSoftFogEdge()) ||
         depthOfField ||
         (settings.optionValues[SSceneSettings::kValueOcclusion] > 0 && engine->SupportsAmbientOcclusion()));
    if (zMap) {
        if (!m_zMap.IsCreated() || m_zMap.GetWidth() != w || m_zMap.GetHeight() != h)
            if (!m_zMap.Create(w, h, kTargetRgba16Float, 0, 1, engine)) return false;
    } else {
        m_zMap.Release();
    }

    // Unlike the targets above, this set is matched by position as well as size: a view that moves
    // from x = 0 to x = 100 at the same size remakes it, while the Z map stays.
    if (shaders && settings.optionValues[SSceneSettings::kValueOcclusion] > 0 && engine->SupportsAmbientOcclusion()) {
        if (!m_occlusion.IsCreated() || !m_occlusion.Matches(x, y, w, h))
            if (!m_occlusion.Create(x, y, w, h, engine)) return false;
    } else {
        m_occlusion.Release();
    }

    // Sets kept from an earlier build are refreshed as well as new ones, so this stands after all
    // the creation steps.
    if (m_depthOfField.IsCreated() && !m_depthOfField.Refresh()) return false;
    if (m_occlusion.IsCreated() && !m_occlusion.Refresh()) return false;
    return true;
}

bool CRenderEffects::DrawShadowMaps(IGraphEngine* engine, const SSceneSettings& settings, const SShadowCamera& camera,
                                    std::span<const CSphereVolume> casters,
                                    std::span<const std::span<CMesh* const>> groups,
                                    std::span<IDrawInstance* const> singles) {
    // Inactive shadows are a success with nothing to draw; active shadows without maps are a
    // failure.
    if (!m_shadowsActive) return true;
    if (m_shadowMaps.maps.empty() || !engine) return false;
    const SShadowSettings& s = settings.shadow;
    // The light and camera are stored in the list before the loop, so that they are this frame's
    // when Configure is called for each map.
    m_shadowMaps.lightDirection = s.lightDirection;
    m_shadowMaps.camera = camera;
    for (size_t i = 0; i < m_shadowMaps.maps.size(); ++i) {
        CShadowMap& map = *m_shadowMaps.maps[i];
        m_shadowMaps.Configure(i);
        // Method 0 fits the map to the caster spheres. Method 1 gives map i the range from
        // Split(i) to Split(i + 1), so map 0 ends where map 1 begins. Another value fails here,
        // before BeginDraw, and leaves no draw to cancel.
        if (s.fitMethod == 0)
            map.FitToCasters(s.casterSpread, casters);
        else if (s.fitMethod == 1)
            map.FitToView(s.Split(i), s.Split(i + 1));
        else
            return false;
        // The margin joins the map's next fit.
        m_shadowMaps.margin = s.Margin(i);
        m_shadowMaps.Configure(i);
        // Sets the depth and blend state anew for each map, then draws the batched meshes and the
        // single objects. It runs only once BeginDraw has succeeded.
        const auto drawCasters = [&] {
            if (!engine->SetDepthTest(true) || !engine->SetDepthWrite(true) || !engine->SetBlendMode(0)) return false;
            for (const std::span<CMesh* const>& group : groups)
                if (!DrawMeshBatchShadow(group, map)) return false;
            for (IDrawInstance* single : singles)
                if (!single->DrawShadow(map, engine)) return false;
            return true;
        };
        // A map left drawing would refuse every later frame's pass: a failure ends its draw too.
        if (!map.BeginDraw() || !drawCasters()) {
            map.CancelDraw();
            return false;
        }
        if (!map.EndDraw()) return false;
    }
    return true;
}

void CRenderEffects::FillRenderParam(CRenderParam& render) const {
    // Has to run after CRenderer::FillRenderParam, which blanks the Z map and the shadow flag and
    // would wipe these values.
    render.zMap = m_zMap.GetTexture();
    render.zMapWidth = m_zMap.GetWidth();
    render.zMapHeight = m_zMap.GetHeight();
    render.shadowMapsActive = m_shadowsActive;
}

bool CRenderEffects::DrawZMapAndOcclusion(IGraphEngine* engine, const std::function<bool(int32_t)>& drawPass,
                                          const SSceneSettings& settings, const CProjection& projection) {
    if (m_zMap.IsCreated()) {
        if (!m_zMap.Begin()) return false;
        if (!engine->ClearWithDepth(0, 1.0f)) {
            m_zMap.End();
            return false;
        }
        // The result is held back rather than returned at once, because the target must be ended
        // first. In the test below End comes before the check of drawn, so it runs after a failed
        // pass too.
        const bool drawn = drawPass(kPassZMap);
        if (!drawn) ReportErrorUtf8("インスタンスビューのＺマップ描画に失敗しました");
        if (!m_zMap.End() || !drawn) return false;
    }
    // Without a Z map (no four-channel half-float targets) there is nothing to occlude from.
    if (m_occlusion.IsCreated() && m_zMap.IsCreated())
        return m_occlusion.Occlude(engine, m_zMap.GetTexture(), m_zMap.GetWidth(), m_zMap.GetHeight(), projection,
                                   settings);
    return true;
}

bool CRenderEffects::DepthOfFieldOn(const SSceneSettings& settings) const {
    // The composite reads the Z map: without one the frame is drawn straight to the view.
    return m_colour.IsCreated() && m_zMap.IsCreated() && settings.OptionKey(SSceneSettings::kOptionDepthOfField) > 0 &&
           settings.depthOfField;
}

bool CRenderEffects::BeginColourTarget(IGraphEngine* engine) {
    // The clear has to follow Begin, as it would otherwise hit whatever target was bound before.
    return m_colour.Begin() && engine->ClearWithDepth(0, 1.0f);
}

bool CRenderEffects::SetShadowParam(CRenderParam& render, const SSceneSettings& settings) {
    if (!m_shadowsActive) return true;
    if (m_shadowMaps.maps.empty() || !m_shadowMaps.maps.front()) return false;
    // The matrix and light direction are read from the map itself, so they match what it was last
    // drawn with; this step therefore belongs after DrawShadowMaps.
    const CShadowMap& map = *m_shadowMaps.maps.front();
    IRenderTexture* blurred = map.GetBlurred();
    if (!blurred || !blurred->SetToSlot(5, 1, 0, true)) return false;
    const SShadowSettings& s = settings.shadow;
    render.SetShadowParam(CRenderShadowParam(s.depthBias, map.shadowMatrix, map.lightDirection, s.Split(0)));
    return true;
}

bool CRenderEffects::CompositeOcclusion(IGraphEngine* engine, const SSceneSettings& settings) {
    // Both targets are needed: without a Z map DrawZMapAndOcclusion computes no occlusion, and
    // there is nothing to composite.
    if (!m_occlusion.IsCreated() || !m_zMap.IsCreated()) return true;
    return m_occlusion.Composite(engine, settings, settings.DisplayMode() == SSceneSettings::kDisplayOcclusionOnly);
}

bool CRenderEffects::DrawOverlays(IGraphEngine* engine, const SSceneSettings& settings) {
    if (settings.displayOptions[SSceneSettings::kDisplayShadowMapDebug] == 0) return true;
    for (const auto& map : m_shadowMaps.maps)
        if (!map->DrawDebugQuad(engine)) return false;
    return true;
}

bool CRenderEffects::CompositeDepthOfField(IGraphEngine* engine, const SSceneSettings& settings, float farValue) {
    // DrawPasses gets here only when DepthOfFieldOn holds, which also requires the colour target
    // and the Z map read below.
    if (!m_depthOfField.IsCreated() || settings.OptionKey(SSceneSettings::kOptionDepthOfField) <= 0 ||
        !settings.depthOfField)
        return true;
    return m_depthOfField.Composite(m_colour.GetTexture(), m_zMap.GetTexture(), engine, farValue, settings);
}

}  // namespace plovengine
