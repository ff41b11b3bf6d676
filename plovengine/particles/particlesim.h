// The running side of a particle effect: one group per emitter, holding the emitter's particles.
// Every particle is made when the view loads, with its random values drawn then in a fixed order
// from a generator seeded with the emitter's seed; its position at any frame is a closed form of
// those values and the frame (a particle detached after spawn keeps a clock of its own).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/msequencerand.h"
#include "foundation/math3d/math3d.h"
#include "plovengine/particles/particlebillboard.h"
#include "plovengine/particles/particleemitter.h"
#include "plovengine/particles/particlelanes.h"

namespace plovengine {

class CInstance;
class CParticleEffect;
class CParticleEmitterInstance;
class CSurfaceTextureCache;
class IDrawInstance;
struct SParticlePolygon;

// What the simulation reads of the instance that shows the effect.
struct SParticleHost {
    math3d::SMatrix world;     // base matrix with scaled columns x rotation x translation
    math3d::SMatrix rotation;  // the instance's rotation matrix
    math3d::S3D scale{1, 1, 1};
    math3d::S3D position;                  // camera emitters place the camera from it
    float angles[3] = {0.0f, 0.0f, 0.0f};  // about Y, X and Z in degrees, as the instance keeps them
    // Polygon particles take the instance's colours and edge flag.
    std::array<float, 4> multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> addColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool edge = false;
    // The instance in link 0: emitters with a reference bone follow or drive its bones.
    CInstance* linked = nullptr;
};

// What particle set-up needs to load textures and polygon models (either may be missing: kinds
// that need them then fail).
struct SParticleLoad {
    CGameTextureCache* textures = nullptr;
    CSurfaceTextureCache* surfaces = nullptr;
};

// The camera a frame's draw items face.
struct SParticleCamera {
    math3d::S3D position;
    math3d::S3D up{0, 1, 0};
    math3d::S3D right{1, 0, 0};
    math3d::SMatrix view;  // the scene's view matrix: polygon particles and the gizmo lines read it
};

// One frame's draw collection: where billboards and polygon draw objects go.
struct SParticleCollect {
    const CParticleEffect& effect;
    const SParticleHost& host;
    const SParticleCamera& camera;
    CParticleBillboardList& billboards;
    std::vector<IDrawInstance*>& polygons;
    int32_t elapsedMs = 0;
    IGraphEngine* engine = nullptr;
    // The billboards' normal, Cross(camera.up, camera.right) made unit: worked out once a frame.
    math3d::S3D cameraNormal;
    // The view's groups: a particle is pulled towards its goal emitter's group as it is collected
    // (none when null).
    const std::vector<std::unique_ptr<CParticleEmitterInstance>>* goals = nullptr;
};

// Handed down the draw walk by value.
struct SParticleDrawParams {
    math3d::SMatrix matrix;
    SEmitterColor multiplyColor{1, 1, 1, 1};
    SEmitterColor addColor{0, 0, 0, 0};
    float alpha = 1.0f;
};

// What a group works out once a frame for its particles. The size factors and the depth hold only
// for a particle that reads record (the group's shared one) at the group's frame: not for one
// with a record or a clock of its own.
struct SParticleGroupFrame {
    const CParticleEmitter* record = nullptr;
    float sizeFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // size, x, y, z
    float depth = 0.0f;                               // squared distance of the path point (billboards)
    bool drawIsIdentity = false;                      // params.matrix == the identity
#if defined(__SSE2__)
    // The facing posture's rows: (right, 0), (up, 0), (-normal, 0), (0, 0, 0, 1).
    math3d::SRows posture{};
#endif
    // The camera's right, up and normal all finite (posture holds them).
    bool postureFinite = false;
    // The particle's values of this frame when the group worked them out (they hold as the size
    // factors and the depth do), else null.
    const SParticleShapeLane* shape = nullptr;
    // The record's particle colour lists have no keys: every particle's colours are these (they
    // hold as the size factors do).
    bool coloursFixed = false;
    SEmitterColor multiply{1, 1, 1, 1}, add{0, 0, 0, 0};
};

// The random numbers of a group: u = word x 2^-32 in double precision, rounded to float.
class CParticleRandom {
public:
    explicit CParticleRandom(int32_t seed) { m_generator.Seed(static_cast<uint32_t>(seed)); }
    uint32_t NextWord() { return m_generator.Next(); }
    float NextUnit() { return UnitOf(m_generator.Next()); }
    // Words of 2^32 - 128 and above round up to 1.0f; they take the float just below, so that u
    // stays in [0, 1).
    static float UnitOf(uint32_t word) {
        const auto u = static_cast<float>(static_cast<double>(word) * (1.0 / 4294967296.0));
        return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
    }
    // value when spread is 0 (nothing drawn), else value + (u - 0.5) x spread.
    float Ranged(float value, float spread) { return spread == 0.0f ? value : value + (NextUnit() - 0.5f) * spread; }
    int32_t RangedInt(int32_t base, int32_t spread);

private:
    math::CMSequenceRand m_generator;
};

// Aligned to cache lines, so that the lines a walk reads are the same for every particle.
class alignas(64) CParticle {
public:
    CParticle();
    ~CParticle();
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // record: the group's copy of the emitter, shared by its particles (null: a copy of its own).
    bool Setup(int32_t emitterIndex, int32_t i, int32_t count, CParticleRandom& random, const CParticleEffect& effect,
               const SParticleLoad& load, std::shared_ptr<CParticleEmitter> record = nullptr);
    void Spawn(int32_t i, int32_t count, CParticleRandom& random);
    // parentIsIdentity: parent is the identity bit for bit (worked out once for the group).
    void UpdatePosition(float f, const CParticleEffect& effect, const SParticleHost& host, float delta,
                        const math3d::SMatrix& parent, const math3d::SMatrix& base, bool wantDirection,
                        bool parentIsIdentity);
    // The pull towards the goal emitter's group, this particle's and its child groups'.
    void ApplyGoal(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups);
    // Pulls the particle (and the child groups it does not collect) towards its goal, then
    // collects it.
    // group: the group's values of this frame (none: worked out here).
    bool CollectDrawItem(float f, bool shown, SParticleCollect& out, const SParticleDrawParams& params,
                         const SParticleGroupFrame* group = nullptr);
    bool PrepareDevice(IGraphEngine* engine);
    // A polygon particle's draw object casts a shadow (kind 2: one of its child groups has one).
    bool HasShadowCaster() const;
    // The draw object of a polygon particle; null for other kinds or before its model loaded.
    const IDrawInstance* GetPolygonObject() const;

    math3d::S3D GetLocalPosition(float f, const math3d::SMatrix& parent) const;
    math3d::S3D GetMovement(float f, float lifeRatio) const;
    float GetFadeAlpha(float t) const;
    float GetLifeRatio(float f) const;
    math3d::SMatrix GetShapeMatrix(float f, const SParticleHost& host) const;
    math3d::SMatrix GetPostureMatrix(float f, const CParticleEffect& effect, const SParticleHost& host,
                                     const SParticleCamera& camera) const;

    // The emitter's settings as the particle was set up with them.
    const CParticleEmitter& Emitter() const { return *m_emitter; }
    // The same made the particle's own first (the record is shared by the particles of a group).
    CParticleEmitter& OwnEmitter();

    // The fields are laid out by use: what the update reads and writes first, then what the
    // collection adds, then the rest; the walks fetch only the lines they read.
private:
    std::shared_ptr<CParticleEmitter> m_emitter;

public:
    std::vector<std::unique_ptr<CParticleEmitterInstance>> childGroups;
    // Set by Spawn. A group keeps copies of these spawn values (times, start, move, sizes, angles,
    // fades) for its walks four particles at a time, taken when it made its particles: change
    // them only on a particle of no group.
    float birthFrame = 0, deathFrame = 0;
    float ownFrame = 0;
    float lifeRatio = 0;
    math3d::S3D startPosition;
    math3d::S3D direction;
    float speed = 0, acceleration = 0, moveDistance = 0, moveCurve = 0;
    math3d::S3D worldPosition;
    math3d::S3D spawnOffset;
    int32_t goalIndex = -1;
    int32_t emitterIndex = 0;
    bool visible = false;
    int32_t lifetime = 0;
    float fadeInFrames = 0, fadeOutFrames = 0;
    math3d::S3D offset;
    float sizeStart = 0, sizeEnd = 0;
    float sizeXStart = 0, sizeYStart = 0, sizeZStart = 0, sizeXEnd = 0, sizeYEnd = 0, sizeZEnd = 0;
    bool sizeInterpolate = true, sizeXInterpolate = true, sizeYInterpolate = true, sizeZInterpolate = true;
    bool rotationXInterpolate = true, rotationYInterpolate = true, rotationZInterpolate = true;
    float rotationXStart = 0, rotationXEnd = 0, rotationYStart = 0, rotationYEnd = 0, rotationZStart = 0,
          rotationZEnd = 0;
    CParticleBillboard billboard;
    int32_t targetIndex = -1;
    math3d::S3D birthPathDirection;
    math3d::S3D moveDirection;
    math3d::SMatrix birthMatrix;

private:
    void PullTowardsGoal(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups);
    float AdvanceOwnFrame(float f, float delta, const CParticleEffect& effect, const math3d::SMatrix& base);
    // The same with the life ratio at f and the camera's normal already worked out.
    math3d::S3D LocalPosition(float f, float lifeRatio, const math3d::SMatrix& parent, bool parentIsIdentity) const;
    math3d::SMatrix PostureMatrix(float f, const CParticleEffect& effect, const SParticleHost& host,
                                  const SParticleCamera& camera, const math3d::S3D& n) const;
    bool SetupChildEmitters(const CParticleEffect& effect, const SParticleLoad& load);
    bool LoadPolygon(const CParticleEffect& effect, const SParticleLoad& load);
    // The shape with the size lists' factors at f given (size, x, y, z).
    math3d::SMatrix ShapeMatrix(float f, const SParticleHost& host, const float sizeFactors[4]) const;
    // A camera-facing billboard, its products four lanes at a time; false when its shape takes the
    // whole product (the caller then goes the general way).
    bool CollectFacingBillboard(float f, float t, SParticleCollect& out, const SParticleDrawParams& params,
                                const SParticleGroupFrame& group, bool hoisted);
    // Every other kind and posture, through the whole products; out of line, so that the walk's
    // common case saves and restores few registers.
    [[gnu::noinline]] bool CollectWhole(float f, float t, SParticleCollect& out, const SParticleDrawParams& params,
                                        const SParticleGroupFrame* group, bool hoisted);
    bool CollectPolygonDraw(float t, const math3d::SMatrix& d, const SEmitterColor& multiply, const SEmitterColor& add,
                            float alpha, SParticleCollect& out);

    std::unique_ptr<SParticlePolygon> m_polygon;  // kind 1 only
};

// A particle's spawn values into lane k of its group's blocks.
void CopyToLane(const CParticle& p, SMotionBlock& motion, SShapeBlock& shape, size_t k);

class CParticleEmitterInstance {
public:
    // The emitter's particles and its loop copies.
    bool Setup(int32_t emitterIndex, const CParticleEffect& effect, const SParticleLoad& load);
    bool CreateParticles(int32_t emitterIndex, const CParticleEffect& effect, const SParticleLoad& load);
    void Update(float frame, const CParticleEffect& effect, const SParticleHost& host, float delta,
                const math3d::SMatrix& parent);
    void ApplyGoals(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups);
    bool CollectDrawItems(float frame, bool shown, SParticleCollect& out, const SParticleDrawParams& params);
    bool PrepareDevice(IGraphEngine* engine);
    bool HasShadowCaster() const;
    // Kind 3 with a reference bone: the linked instance's bone takes the path point and the size
    // factors, and its bone matrices are made again.
    void DriveBone(float f, const CParticleEmitter& emitter, const SParticleHost& host);
    // The frame after the loop rule of a loop copy.
    float MapFrame(float frame) const;

    std::vector<std::unique_ptr<CParticle>> particles;
    int32_t emitterIndex = -1;
    float timeOffset = 0;
    int32_t loopStart = -1, loopEnd = -1;
    std::vector<std::unique_ptr<CParticleEmitterInstance>> loopCopies;
    math3d::S3D worldPosition;

private:
    // The shape lanes of block b's four particles at f for a facing billboard group whose record
    // takes no curves.
    void ShapeLanes(size_t b, float f, const SParticleGroupFrame& group, const SParticleHost& host, float alpha,
                    SParticleShapeLane out[4]) const;
    // Updates the four particles of block b at once; false (nothing written) when one of them
    // takes a way the lanes do not (a record or child groups of its own, a curved move).
    bool UpdateBlock(size_t b, float f, const math3d::SMatrix& parent, bool parentIsIdentity,
                     const math3d::SMatrix& base);

    // The record its particles share (kept here so that its address is never another's).
    std::shared_ptr<const CParticleEmitter> m_record;
    // Lane k of block b: particle 4b + k.
    std::vector<SMotionBlock> m_motion;
    std::vector<SShapeBlock> m_shape;
    size_t m_motionCount = 0;  // particles when the blocks were made
};

// The particles a view of the effect would make (loop copies and carried emitters included),
// counted before anything is allocated; -1 when a chain of carried emitters comes back to an
// emitter already on it. Counts stop rising at limit + 1.
int64_t CountEffectParticles(const CParticleEffect& effect, int64_t limit);

}  // namespace plovengine
