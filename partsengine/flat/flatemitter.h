// A flat layer's particle emitter. Nothing is carried from frame to frame but the emitter's
// placement history: every evaluated frame recomputes each live particle from the generator of
// its emission frame, so a seek shows exactly what playing there shows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/msequencerand.h"
#include "foundation/math3d/math3d.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/flat/flatimage.h"
#include "partsengine/flat/flatnamepairs.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/randmanager.h"

namespace partsengine {

class CFlatLayerInstance;

// Particles shown at once by all the emitters of one player; those beyond it are not drawn. The
// particle images the emitters keep for reuse stay within twice that. A file naming many emitters
// thus costs no more per frame than one naming a single large one.
inline constexpr int32_t kFlatMaxParticles = 1024;

// Placement history entries the emitters of one player keep between them: each keeps at most
// this over the number of emitters the player has bound (and at least one), so a file repeating a
// long-lived emitter through nested timelines cannot make memory grow with the time it plays.
inline constexpr int64_t kFlatMaxHistoryEntries = int64_t{1} << 16;

// What the emitters of one player show and keep, counted against kFlatMaxParticles. Each pass of
// the player over its tree starts the count of particles shown again, and the emitters take the
// budget in the order the pass evaluates them, so a frame shows the same whatever came before it.
struct SFlatParticleBudget {
    int64_t shown = 0;     // particles shown by the emitters evaluated in this pass
    int64_t pooled = 0;    // particle image instances kept
    int64_t emitters = 0;  // emitters bound, sharing kFlatMaxHistoryEntries
    uint64_t pass = 0;

    void StartPass() {
        shown = 0;
        ++pass;
    }
};

// A draw state and the placement chain it was composed from, root first.
struct CComposedDrawState {
    CDrawState state;
    std::vector<STransformEntry> chain;
};

// What one particle was drawn with in the last evaluated frame.
struct SFlatParticle {
    int32_t emissionFrame = 0;
    int32_t age = 0;
    float x = 0.0f, y = 0.0f;  // pixels inside the particle's base state
    float scaleX = 0.0f, scaleY = 0.0f;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
    math3d::S3D direction;  // unit travel direction (zero when it has none)
    int32_t alpha = 0;
    int32_t element = -1;    // element of its image instance shown
    math3d::SMatrix matrix;  // the particle's final transform

    bool operator==(const SFlatParticle& o) const = default;
};

// One draw: the generator's next raw word as an unsigned value times (2^32 + 1) / 2^64, rounded
// to float; 0 without a generator.
float FlatEmitterDraw(math::CMSequenceRand* generator);

// Particles per emission frame for a total over that many frames; empty when there are none.
// Sized from the frame count only, whatever the total.
std::vector<int32_t> MakeFlatSpawnCounts(int32_t total, int32_t emissionFrames);

class CFlatEmitterInstance {
public:
    // The layer instance that owns it and the owning sprite's pairs; neither is null. The budget
    // is the player's, shared by its emitters; null gives the emitter one of its own.
    CFlatEmitterInstance(const CFlatLayerInstance* layer, const CFlatNamePairs* pairs,
                         SFlatParticleBudget* budget = nullptr);
    ~CFlatEmitterInstance();
    CFlatEmitterInstance(const CFlatEmitterInstance&) = delete;
    CFlatEmitterInstance& operator=(const CFlatEmitterInstance&) = delete;

    // Nothing when either is empty; otherwise Reset, then both kept.
    void Bind(FlatDataPtr flat, std::shared_ptr<const CFlatEmitterData> emitter);
    void Reset();
    // Records the placement for the frame and, with `evaluate`, recomputes and shows every
    // particle alive in it. The state is the layer's, its keys placed.
    void Evaluate(int32_t frame, const CDrawState& layerState, bool evaluate);

    void QueueDraw();
    void RefreshImageName(const std::string& name);
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const;
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    bool HasDisplayElement() const;
    void SuspendTextures();
    void ResumeTextures();

    // The particle image's anchor for the emitter's origin mode.
    void GetParticleAnchor(int32_t& x, int32_t& y) const;

    const std::vector<SFlatParticle>& Particles() const { return m_particles; }
    // Reused by index across frames; those beyond the last frame's particles are hidden.
    const std::vector<std::unique_ptr<CFlatImageInstance>>& Images() const { return m_images; }
    const std::vector<int32_t>& SpawnCounts() const { return m_spawnCounts; }
    const std::deque<CComposedDrawState>& History() const { return m_history; }
    int32_t GetLastFrame() const { return m_lastFrame; }
    const CRandManager& Generators() const { return m_rand; }

private:
    void RecordHistory(const CDrawState& state, bool repeat);
    void ComposeAtBirth(const CDrawState& state);
    void Recompose(CComposedDrawState& composed) const;
    // The birth entry brought up to the current placement where the inherit modes ask.
    CComposedDrawState FollowUpdate(const CComposedDrawState& birth) const;
    void EvaluateParticles(int32_t frame);
    // Images beyond those shown are dropped while the player keeps more than its budget.
    void TrimImages();
    // Particles of one emission frame; false once the frame's particle budget is spent.
    bool EmitFrame(int32_t frame, int32_t emissionFrame, int32_t count, int32_t& budget);
    // The steps of EmitFrame (flatemitter.cpp says the order of the draws).
    struct SEmission;
    struct SDrawnParticle;
    SEmission PrepareEmission(int32_t frame, int32_t emissionFrame) const;
    math3d::S3D LayerMotion(int32_t frame) const;
    // The history entry of the particles' birth, brought up to date in `followed` where asked.
    const CComposedDrawState& BirthState(int32_t ageFrames, CComposedDrawState& followed) const;
    void SelectGenerator(int32_t emissionFrame);
    // The particles of the frame that fit the budget (the rest traced once).
    int32_t TakeFromBudget(int32_t count, int32_t& budget);
    SDrawnParticle DrawParticle(const SEmission& emission);
    float DrawSpread(float start, float startSpread, float end, float endSpread, bool shared, float progress);
    math3d::S3D DrawAreaOffset();
    math3d::S3D DrawDirection(const math3d::S3D& motion, const math3d::S3D& offset);
    math3d::S3D DrawSpreadDirection(const math3d::S3D& direction);
    // Metres travelled at the emission's age.
    math3d::S3D Travel(const SEmission& emission, const math3d::S3D& offset, const math3d::S3D& direction,
                       float speedFactor);
    // Places and shows the particle's image and records the particle.
    void ShowParticle(const SEmission& emission, const SDrawnParticle& drawn);
    void HideAll();
    float Draw() { return FlatEmitterDraw(m_rand.Current()); }
    uint32_t DrawRaw();
    math3d::S3D FindTargetPixel();
    CFlatImageInstance& NextImage();
    // Takes the particles shown out of the pass's count, when they were counted in it.
    void DropShown();
    // Gives back what the emitter counts against the budget.
    void ReleaseBudget();

    int32_t m_dataVersion = 0;
    FlatDataPtr m_flat;
    std::shared_ptr<const CFlatEmitterData> m_emitter;
    const CFlatNamePairs* m_pairs;
    std::vector<std::unique_ptr<CFlatImageInstance>> m_images;
    size_t m_usedImages = 0;
    int32_t m_lastFrame = -1;
    std::vector<int32_t> m_spawnCounts;
    std::deque<CComposedDrawState> m_history;
    CComposedDrawState m_current;
    CRandManager m_rand;
    const CFlatLayerInstance* m_layer;
    SFlatParticleBudget m_ownBudget;
    SFlatParticleBudget* m_budget;
    int32_t m_shown = 0;  // counted in m_budget->shown while m_shownPass is its pass
    uint64_t m_shownPass = 0;
    bool m_bound = false;  // counted in m_budget->emitters
    bool m_textureSuspend = false;
    bool m_capTraced = false;
    bool m_follows = false;
    int32_t m_anchorX = 0, m_anchorY = 0;  // of the frame being evaluated
    std::vector<SFlatParticle> m_particles;
    std::vector<STransformEntry> m_chain;  // reused by ComposeAtBirth
};

}  // namespace partsengine
