// The draw object of a particle-effect instance: one running group per emitter, loaded from the
// effect (on the loader thread), made ready on the main thread, then advanced, collected, sorted
// and uploaded once per frame; it also starts the effect's sound whenever the effect restarts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "plovengine/particles/particlebillboard.h"
#include "plovengine/particles/particlesim.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/drawinstance.h"
#include "plovengine/scene/linelist.h"

namespace plovengine {

class CParticleEffect;

// Views whose particles (loop copies and carried emitters included) would exceed this fail to
// load instead of exhausting memory.
constexpr int64_t kMaxParticlesPerView = 1000000;

class CParticleEffectView : public IDrawInstance {
public:
    CParticleEffectView() = default;
    ~CParticleEffectView() override = default;
    CParticleEffectView(const CParticleEffectView&) = delete;
    CParticleEffectView& operator=(const CParticleEffectView&) = delete;

    // Builds the groups. False for more particles than the bound, a chain of carried emitters
    // that comes back to itself, or a group that fails its set-up; the caller reports it.
    // Polygon particles also need the surface texture cache.
    bool Load(const CParticleEffect& effect, CGameTextureCache* textures, CSurfaceTextureCache* surfaces = nullptr);
    void Unload();
    // Device textures of every group (main thread); true marks the view ready.
    bool PrepareDevice(IGraphEngine* engine);
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

    // Advances the simulation to the instance's frame.
    bool EarlyBuild(float frame, const CParticleEffect* effect, const SParticleHost& host);
    // This frame's billboards, sorted far to near, and their vertices; playing starts the sound
    // when the frame did not increase since the last check.
    bool Build(float frame, bool playing, const CParticleEffect* effect, const SParticleHost& host,
               const SParticleCamera& camera, IGraphEngine* engine, int32_t elapsedMs = 0);
    void PlaySound(float frame);
    // With a camera emitter running, the camera takes the pose of its particle's emitter at the
    // frame (moved tells whether it did); without one the camera stays. False without an effect
    // or for a found particle whose emitter index is out of range.
    bool CameraBuild(float frame, const CParticleEffect* effect, const SParticleHost& host, SCameraPose& camera,
                     bool& moved);
    // The particle of a camera emitter that leads the camera at the frame (top-level groups
    // only): the first whose path has begun and not ended, else the one whose path ended last;
    // null when every path begins after the frame.
    const CParticle* FindCameraParticle(float frame) const;
    // The start time of the sound for a frame: int(frame x 33.333332) in single precision.
    static int32_t SoundStartMs(float frame);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) override;
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return -3.4028235e38f; }
    uintptr_t GetSortKey(int32_t) const override { return 0; }
    bool CastsShadow() const override;
    const CSphereVolume* GetBoundingSphere() const override { return &m_bounds; }

    const std::string& GetEffectName() const { return m_effectName; }
    int32_t GetChangeCounter() const { return m_changeCounter; }
    bool HasCamera() const { return m_hasCamera; }
    const CParticleBillboardList& Billboards() const { return m_billboards; }
    // This frame's draw objects of polygon particles, far to near (owned by the particles).
    const std::vector<IDrawInstance*>& PolygonDraws() const { return m_polygonDraws; }
    // The emitters' gizmo lines of the last build; null while no gizmo is switched on.
    const CLineListView* GizmoLines() const { return m_gizmoLines.get(); }
    const std::vector<std::unique_ptr<CParticleEmitterInstance>>& Groups() const { return m_groups; }
    // Starts of the sound so far and the start time of the last one (ms).
    int32_t GetSoundStarts() const { return m_soundStarts; }
    int32_t GetLastSoundStartMs() const { return m_lastSoundStartMs; }

private:
    bool m_ready = false;
    std::string m_effectName;
    int32_t m_changeCounter = -1;
    bool m_hasCamera = false;
    std::vector<std::unique_ptr<CParticleEmitterInstance>> m_groups;
    float m_lastFrame = 0.0f;
    CParticleBillboardList m_billboards;
    std::vector<IDrawInstance*> m_polygonDraws;
    std::vector<CSphereVolume> m_casterBounds;
    CSphereVolume m_bounds;
    common::CInterfacePtr<IMemory> m_sound;
    float m_lastSoundFrame = 3.4028235e38f;
    int32_t m_soundStarts = 0;
    int32_t m_lastSoundStartMs = -1;

    // Gizmo lines: the walk's records are kept between frames, the view made on the first line.
    bool UpdateGizmoLines(const CParticleEffect* effect, float frame, const math3d::S3D& cameraAxis,
                          IGraphEngine* engine);
    std::vector<SLine> m_gizmoRecords;
    std::unique_ptr<CLineListView> m_gizmoLines;
};

}  // namespace plovengine
