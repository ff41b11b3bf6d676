/*
 * Runs one playing view of a particle effect. Load sets up one emitter instance per emitter,
 * PrepareDevice readies them and marks the view ready, and until then the build calls return true
 * and do nothing. Each frame EarlyBuild steps the emitters, Build collects, sorts and uploads
 * their draw items, and Draw and DrawShadow work from what that Build left. CameraBuild comes
 * before EarlyBuild and must not use up the frame's step. The polygon draw list holds bare
 * pointers to objects the particles own, so it is valid only while the groups live.
 */
#include "plovengine/particles/particleeffectview.h"

#include <algorithm>

#include "plovengine/particles/emittergizmo.h"
#include "plovengine/particles/particleeffect.h"
#include "sound/engine/soundengine.h"

namespace plovengine {

namespace {

math3d::S3D Cross(const math3d::S3D& a, const math3d::S3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

math3d::S3D Unit(const math3d::S3D& v) {
    math3d::S3D out;
    v.Normalize(out);
    return out;
}

}  // namespace

bool CParticleEffectView::Load(const CParticleEffect& effect, CGameTextureCache* textures,
                               CSurfaceTextureCache* surfaces) {
    Unload();
    // Counts come from outside data: bounded before anything is allocated.
    const int64_t particles = CountEffectParticles(effect, kMaxParticlesPerView);
    if (particles < 0 || particles > kMaxParticlesPerView) return false;
    m_groups.reserve(static_cast<size_t>(effect.GetEmitterCount()));
    for (int32_t i = 0; i < effect.GetEmitterCount(); ++i) {
        auto group = std::make_unique<CParticleEmitterInstance>();
        if (!group->Setup(i, effect, SParticleLoad{textures, surfaces})) return false;
        m_groups.push_back(std::move(group));
    }
    m_sound = effect.GetSound();
    // The largest finite float: no finite frame is above it, so the first PlaySound after a load
    // counts as a restart whatever frame it gets.
    m_lastSoundFrame = 3.4028235e38f;
    m_effectName = effect.GetName();
    m_changeCounter = effect.GetChangeCounter();
    m_hasCamera = false;
    for (const CParticleEmitter& e : effect.Emitters()) m_hasCamera = m_hasCamera || e.kind == 4;
    return true;
}

void CParticleEffectView::Unload() {
    m_ready = false;
    m_sound.Reset();
    m_bounds = {};
    m_lastSoundFrame = 3.4028235e38f;
    m_effectName.clear();
    m_polygonDraws.clear();
    m_groups.clear();
    m_billboards.Clear();
    m_billboards.ReleaseVertexBuffer();
    m_gizmoLines.reset();
}

bool CParticleEffectView::PrepareDevice(IGraphEngine* engine) {
    for (auto& group : m_groups)
        if (!group->PrepareDevice(engine)) return false;
    m_ready = true;
    return true;
}

bool CParticleEffectView::EarlyBuild(float frame, const CParticleEffect* effect, const SParticleHost& host) {
    if (!m_ready) return true;
    if (!effect) return false;
    // Negative when the effect jumps back: from frame 59 to 0 the step is -59. CameraBuild leaves
    // m_lastFrame alone, so this measures from the previous EarlyBuild.
    const float delta = frame - m_lastFrame;
    m_lastFrame = frame;
    const math3d::SMatrix identity;
    for (auto& group : m_groups) group->Update(frame, *effect, host, delta, identity);
    return true;
}

bool CParticleEffectView::Build(float frame, bool playing, const CParticleEffect* effect, const SParticleHost& host,
                                const SParticleCamera& camera, IGraphEngine* engine, int32_t elapsedMs) {
    if (!m_ready) return true;
    // Emptied ahead of the effect check, so a build without an effect leaves no billboards or
    // polygon objects of the last frame.
    m_billboards.Clear();
    m_polygonDraws.clear();
    if (!effect) return false;
    SParticleCollect out{*effect,        host,      camera, m_billboards,
                         m_polygonDraws, elapsedMs, engine, Unit(Cross(camera.up, camera.right)),
                         &m_groups};
    for (auto& group : m_groups) {
        const bool shown = effect->IsEmitterShown(group->emitterIndex);
        if (!group->CollectDrawItems(frame, shown, out, SParticleDrawParams{})) return false;
    }
    m_billboards.Sort();
    if (!m_billboards.ReserveVertexBuffer(engine) || !m_billboards.UploadVertices()) return false;
    // Far first; equal depths keep the order the particles gave.
    std::stable_sort(m_polygonDraws.begin(), m_polygonDraws.end(),
                     [](const IDrawInstance* a, const IDrawInstance* b) { return a->GetDepth() > b->GetDepth(); });
    // Only shadow casters enter the bounds that GetBoundingSphere hands out; billboards do not.
    m_casterBounds.clear();
    for (const IDrawInstance* object : m_polygonDraws)
        if (object->CastsShadow()) m_casterBounds.push_back(*object->GetBoundingSphere());
    m_bounds = MergeSphereVolumes(m_casterBounds);
    if (playing) PlaySound(frame);
    // Row 2 of the view matrix: the axis the particles' direction arrows open across.
    const math3d::S3D cameraAxis{camera.view.m[2][0], camera.view.m[2][1], camera.view.m[2][2]};
    return UpdateGizmoLines(effect, frame, cameraAxis, engine);
}

bool CParticleEffectView::UpdateGizmoLines(const CParticleEffect* effect, float frame, const math3d::S3D& cameraAxis,
                                           IGraphEngine* engine) {
    m_gizmoRecords.clear();
    if (effect)
        for (const auto& group : m_groups)
            if (!DrawEmitterInstanceGizmos(*group, frame, m_gizmoRecords, *effect, cameraAxis)) {
                m_gizmoRecords.clear();
                return false;
            }
    if (m_gizmoRecords.empty()) {
        m_gizmoLines.reset();
        return true;
    }
    if (!m_gizmoLines) m_gizmoLines = std::make_unique<CLineListView>();
    return m_gizmoLines->SetLines(m_gizmoRecords, {1.0f, 1.0f, 1.0f, 1.0f}, false, false, engine);
}

int32_t CParticleEffectView::SoundStartMs(float frame) {
    // Single precision shows in the result: frame 30 gives just under 1000 and so 999 ms.
    const float ms = frame * 33.333332f;
    // A negated test, so that a NaN frame also ends here and gives 0; converting a value outside
    // the int range would be undefined.
    if (!(ms > -2147483648.0f && ms < 2147483648.0f)) return 0;
    return static_cast<int32_t>(ms);
}

void CParticleEffectView::PlaySound(float frame) {
    if (m_sound.IsNull()) return;
    const float previous = m_lastSoundFrame;
    // Stored on each call that has a sound, so the next comparison is with the last frame seen,
    // not the last start. After a load, frames 10, 11, 12, 0 start the sound at 10 and at 0; a
    // repeated frame starts it again too.
    m_lastSoundFrame = frame;
    if (frame > previous) return;
    // Counted before the engine is looked up, so the counters record a start even where there is
    // no engine or channel manager.
    ++m_soundStarts;
    m_lastSoundStartMs = SoundStartMs(frame);
    fenno::CFennoSoundEngine* sound = fenno::GetSoundEngine();
    fenno::CSoundChannelManager* channels = sound ? sound->GetChannelManager() : nullptr;
    if (!channels) return;
    channels->Sets().ConfigureSet(4, 200, true);
    const auto size = static_cast<int32_t>(std::min<size_t>(m_sound->GetSize(), INT32_MAX));
    channels->PlayInSet(4, m_sound->GetData(), size, m_lastSoundStartMs);
}

const CParticle* CParticleEffectView::FindCameraParticle(float frame) const {
    // With camera paths over frames 0 to 30 and 40 to 60, frame 20 takes the first, frame 35 the
    // first again because the second has not begun, and frame 70 the second because it ended
    // later. The pointer belongs to its group and dies with it.
    const CParticle* best = nullptr;
    int32_t bestFirst = 0, bestLast = 0;
    for (const auto& group : m_groups)
        for (const auto& particle : group->particles) {
            if (particle->Emitter().kind != 4) continue;
            const int32_t first = particle->Emitter().GetFirstPositionKeyFrame();
            const int32_t last = particle->Emitter().GetLastPositionKeyFrame();
            if (frame < static_cast<float>(first)) continue;
            if (frame < static_cast<float>(last)) return particle.get();
            // Among ended paths the latest end wins, then the latest start; a full tie keeps the
            // particle found first.
            if (!best || last > bestLast || (last == bestLast && first > bestFirst)) {
                best = particle.get();
                bestFirst = first;
                bestLast = last;
            }
        }
    return best;
}

bool CParticleEffectView::CameraBuild(float frame, const CParticleEffect* effect, const SParticleHost& host,
                                      SCameraPose& camera, bool& moved) {
    moved = false;
    if (!m_ready) return true;
    if (!effect) return false;
    if (!m_hasCamera) return true;
    const math3d::SMatrix identity;
    // No step for the detached particles' own clocks: the early build that follows takes the
    // frame's step, and taking it here as well would run them twice as fast.
    for (auto& group : m_groups) group->Update(frame, *effect, host, 0.0f, identity);
    const CParticle* particle = FindCameraParticle(frame);
    if (!particle) return true;
    const CParticleEmitter* emitter = effect->GetEmitter(particle->emitterIndex);
    if (!emitter) return false;
    const SEmitterPathValue p = emitter->EvaluatePosition(frame);
    const math3d::S3D at{p[0], p[1], p[2]};
    // The instance's turn undone: its angles negated, each about its own axis.
    const math3d::SMatrix undo = MakeEulerRotationMatrix(-host.angles[1], -host.angles[0], -host.angles[2]);
    math3d::SMatrix turn;
    // Aims only with posture type 4 and a target other than the emitter itself, which would give
    // no direction. An index outside the effect gives null, and the keyed rotation is used
    // instead.
    const CParticleEmitter* target =
        particle->Emitter().postureType == 4 && particle->targetIndex != particle->emitterIndex
            ? effect->GetEmitter(particle->targetIndex)
            : nullptr;
    if (target) {
        const SEmitterPathValue t = target->EvaluatePosition(frame);
        const math3d::S3D forward = Unit({t[0] - at.x, t[1] - at.y, t[2] - at.z});
        // Builds the axes from the world's up: forward (0, 0, 1) gives side (1, 0, 0) and up (0,
        // 1, 0), which is the identity once stored as columns.
        const math3d::S3D side = Unit(Cross({0.0f, 1.0f, 0.0f}, forward));
        const math3d::S3D up = Cross(forward, side);
        const math3d::S3D columns[3] = {side, up, forward};
        for (int c = 0; c < 3; ++c) {
            turn.m[0][c] = columns[c].x;
            turn.m[1][c] = columns[c].y;
            turn.m[2][c] = columns[c].z;
        }
    } else {
        emitter->EvaluateRotation(frame).ToMatrix(turn);
    }
    math3d::SMatrix rotation;
    math3d::SMatrix::Multiply(rotation, undo, turn);
    rotation.ToQuaternion(camera.rotation);
    // The instance's x scale alone, for all three components (docs/formats.md).
    const math3d::S3D scaled{at.x * host.scale.x, at.y * host.scale.x, at.z * host.scale.x};
    // The offset is scaled, then turned, and the instance's position is added last, so neither
    // scale nor turn touches that position.
    const math3d::S3D placed = scaled.TransformCoord(host.rotation);
    camera.position = {host.position.x + placed.x, host.position.y + placed.y, host.position.z + placed.z};
    moved = true;
    return true;
}

bool CParticleEffectView::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    if (pass == kPassDepthPrePass) return true;
    // Billboards are drawn in the alpha pass alone; polygon objects and gizmo lines get every pass
    // except the depth pre-pass.
    if (pass == kPassAlpha && !m_billboards.Draw(context, engine)) return false;
    for (IDrawInstance* object : m_polygonDraws)
        if (!object->Draw(pass, context, engine)) return false;
    return !m_gizmoLines || m_gizmoLines->Draw(pass, context, engine);
}

bool CParticleEffectView::DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) {
    // Only polygon particles go into the shadow map; billboards and gizmo lines are left out.
    for (IDrawInstance* object : m_polygonDraws)
        if (!object->DrawShadow(shadowMap, engine)) return false;
    return true;
}

bool CParticleEffectView::CastsShadow() const {
    // Asks the groups and not the collected draw list, so the answer does not depend on a Build
    // having run.
    for (const auto& group : m_groups)
        if (group->HasShadowCaster()) return true;
    return false;
}

}  // namespace plovengine
