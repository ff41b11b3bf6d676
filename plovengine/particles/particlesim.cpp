/*
 * Creates the particles of an effect's emitters, moves them and turns them into billboards and
 * model draw objects. CreateParticles draws the particles' values from one seeded sequence; Update
 * then sets life ratios and world positions for a frame, and CollectDrawItems reads those to build
 * matrices, colours and draw items, so the update comes first. Particles of a group share one
 * emitter record, and values worked out once per group or four at a time hold only for particles
 * still on that record. A particle of kind 2 carries whole groups of its own, so updating,
 * collecting, goals and device preparation recurse through them.
 */
#include "plovengine/particles/particlesim.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "foundation/common/sjis.h"
#include "foundation/math3d/rows.h"
#include "foundation/math3d/vectors.h"
#include "plovengine/model/bonesimulation.h"
#include "plovengine/model/polydata.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/pointrows.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/app.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/motionobject.h"

namespace plovengine {

namespace {

using math3d::Cross;
using math3d::Dot;
using math3d::Lerp;
using math3d::Product;
using math3d::S3D;
using math3d::Scaled;
using math3d::SMatrix;

// As a frame number this lies at or past every finite death frame, so AdvanceOwnFrame uses it to
// keep a particle dead until its next birth.
constexpr float kLargestFloat = 3.4028235e38f;

SMatrix QuaternionMatrix(const math3d::SQuaternion& q) {
    SMatrix m;
    q.ToMatrix(m);
    return m;
}

SMatrix Rows(const S3D& a, const S3D& b, const S3D& c) {
    SMatrix m;
    m.SetAxes(a, b, c);
    return m;
}

// Keeps u exactly as the middle axis and turns the other two around it towards b. With u = (0,1,0)
// and b = (0,0,1), x is (1,0,0) and the third axis is (0,0,1) again. Nothing is normalized: the
// more parallel u and b are, the shorter the other two axes get, down to zero.
SMatrix Basis(const S3D& u, const S3D& b) {
    const S3D x = Cross(u, b);
    return Rows(x, u, Cross(x, u));
}

// All four control values zero (either sign), one compare for the four.
bool NoCurve(const std::array<float, 4>& e) {
#if defined(__SSE2__)
    // The compare takes -0 as equal to 0 and a NaN as unequal to everything, so a NaN control
    // value counts as a curve, as in the scalar line below.
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(e.data()), _mm_setzero_ps())) == 0xF;
#else
    return e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f && e[3] == 0.0f;
#endif
}

// No curve gives r itself, as CubicBezierEase does, without the call.
float Ease(const std::array<float, 4>& e, float r) {
    if (NoCurve(e)) return r;
    return CubicBezierEase(e[0], e[1], e[2], e[3], r);
}

// A keyed size list that is on but empty is 1, as EvaluateScalarKeys gives it.
float SizeFactor(const CParticleEmitter& e, EmitterList list, const std::vector<SEmitterScalarKey>& keys, float f) {
    return e.listEnabled[list] && !keys.empty() ? EvaluateScalarKeys(keys, f, e.listSorted[list]) : 1.0f;
}

// The size lists' factors at f: size, x, y, z.
void GroupSizeFactors(const CParticleEmitter& e, float f, float out[4]) {
    out[0] = SizeFactor(e, kListSize, e.sizeKeys, f);
    out[1] = SizeFactor(e, kListSizeX, e.sizeXKeys, f);
    out[2] = SizeFactor(e, kListSizeY, e.sizeYKeys, f);
    out[3] = SizeFactor(e, kListSizeZ, e.sizeZKeys, f);
}

bool Finite(const SMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// The products of the draw matrix, with the sums of SMatrix::Multiply where the right factor is
// the identity or a translation. For finite factors a sum of one product and signed zeros is that
// product, a zero of it made +0, which is what adding +0 gives: the values are equal bit for bit.
SMatrix TimesDrawMatrix(const SMatrix& a, const SMatrix& b) {
    // A matrix with an infinity or NaN needs the real product: infinity times one of the
    // identity's zeros is NaN and spreads along its row, which a plain copy would miss.
    if (!(b == SMatrix{}) || !Finite(a)) return Product(a, b);
    SMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] + 0.0f;
    return out;
}

SMatrix TimesTranslation(const SMatrix& a, const S3D& t) {
    if (!Finite(a) || !std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z))
        return Product(a, math3d::MakeTranslationMatrix(t.x, t.y, t.z));
    SMatrix out;
    // Each row gains its own w times t. In a matrix whose first three rows end in 0 only the last
    // row moves: (1,2,3,1) with t = (10,0,0) becomes (11,2,3,1).
    for (int i = 0; i < 4; ++i) {
        const float w = a.m[i][3];
        out.m[i][0] = (a.m[i][0] + 0.0f) + w * t.x;
        out.m[i][1] = (a.m[i][1] + 0.0f) + w * t.y;
        out.m[i][2] = (a.m[i][2] + 0.0f) + w * t.z;
        out.m[i][3] = w + 0.0f;
    }
    return out;
}

// A point through a matrix, as S3D::TransformCoord. Through the identity (bit for bit) a finite
// point's sums are x x 1 plus signed zeros plus the +0 of the last row, which is x with a zero of
// it made +0, and w is 1: the same values without the products.
// isIdentity: m is the identity bit for bit (known for a whole group).
const SMatrix kIdentity;
// The test is on bits, so a matrix with a -0 in it is not the identity here. That costs only time,
// since the point then goes through the full transform.
bool IsIdentity(const SMatrix& m) { return std::memcmp(&m, &kIdentity, sizeof m) == 0; }
S3D TransformPoint(const S3D& v, const SMatrix& m, bool isIdentity) {
    // A point that is not finite takes the full transform even through the identity, because
    // infinity times 0 must come out as NaN in the other coordinates too.
    if (!isIdentity || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
#if defined(__SSE2__)
        return TransformPointRows(v, math3d::LoadRows(m));
#else
        return v.TransformCoord(m);
#endif
    return {v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};
}

// The angle is in radians; the emitter's angles are in degrees, and ShapeMatrix converts them
// before it calls these three.
SMatrix RotationX(float a) {
    const SCosSin t = CosSin(a);
    return math3d::MakeRotationXMatrix(t.c, t.s);
}
SMatrix RotationY(float a) {
    const SCosSin t = CosSin(a);
    return math3d::MakeRotationYMatrix(t.c, t.s);
}
SMatrix RotationZ(float a) {
    const SCosSin t = CosSin(a);
    return math3d::MakeRotationZMatrix(t.c, t.s);
}

// Sizes whose products with rotations stay finite.
bool ModestSize(float v) { return std::fabs(v) < 1e30f; }

// ---- random shapes -----------------------------------------------------------------------------

S3D RandomUnitVector(CParticleRandom& random) {
    // The three draws stand in statements of their own, which fixes which draw becomes which axis.
    // Directions come from a cube around the origin, so they are a little denser towards its
    // corners than an even spread over the sphere.
    const float x = random.NextUnit() - 0.5f;
    const float y = random.NextUnit() - 0.5f;
    const float z = random.NextUnit() - 0.5f;
    return S3D{x, y, z}.Normalize();
}

// Puts p at a new distance s from the origin along its own direction; its old length is dropped.
// Types 1 and 2 crowd the points towards the centre, 3 and 4 towards the edge: draws of 0.5 and
// 0.5 give 0.25 for type 1 and 0.75 for type 3. Other types draw nothing, so the type also decides
// how far the random sequence advances.
S3D ReshapeSpawnDistance(S3D p, float squaredLength, int32_t type, CParticleRandom& random) {
    float s;
    switch (type) {
    case 1: s = random.NextUnit() * random.NextUnit(); break;
    case 2: s = random.NextUnit() * random.NextUnit() * random.NextUnit(); break;
    case 3: s = 1.0f - random.NextUnit() * random.NextUnit(); break;
    case 4: s = 1.0f - random.NextUnit() * random.NextUnit() * random.NextUnit(); break;
    default: return p;
    }
    const float length = std::sqrt(squaredLength);
    // A point exactly at the centre has no direction to move along and stays there, which also
    // avoids dividing by zero. Its draws are already used up, so the sequence does not depend on
    // this case.
    if (length > 0.0f) p = Scaled(p, s / length);
    return p;
}

// The one-axis form keeps the sign: v = -0.5 with a new distance of 0.25 gives -0.25.
float ReshapeAxis(float v, int32_t type, CParticleRandom& random) {
    return ReshapeSpawnDistance({v, 0, 0}, v * v, type, random).x;
}

// Draws points in a cube of side 2 until one falls inside the unit ball, which about half of them
// do, so the number of draws used varies. The distance is reshaped while it is still a fraction of
// the radius, and scaling comes last. After 100 misses the point on the x axis at the full radius
// stands in.
S3D RandomPointInBall(float radius, int32_t type, CParticleRandom& random) {
    for (int tries = 0; tries < 100; ++tries) {
        const float x = 2.0f * random.NextUnit() - 1.0f;
        const float y = 2.0f * random.NextUnit() - 1.0f;
        const float z = 2.0f * random.NextUnit() - 1.0f;
        const float sq = x * x + y * y + z * z;
        if (sq <= 1.0f) return Scaled(ReshapeSpawnDistance({x, y, z}, sq, type, random), radius);
    }
    return {radius, 0, 0};
}

// The same search in the x-z plane, with y left at 0. The cylinder case of Spawn relies on that
// when it adds its height.
S3D RandomPointInDisc(float radius, int32_t type, CParticleRandom& random) {
    for (int tries = 0; tries < 100; ++tries) {
        const float x = 2.0f * random.NextUnit() - 1.0f;
        const float z = 2.0f * random.NextUnit() - 1.0f;
        const float sq = x * x + z * z;
        if (sq <= 1.0f) return Scaled(ReshapeSpawnDistance({x, 0, z}, sq, type, random), radius);
    }
    return {radius, 0, 0};
}

// Picks a unit vector within angle degrees of +y and turns it so that +y lands on axis, which must
// have unit length. The angle runs from the axis to the side of the cone, so 90 covers a half
// sphere.
S3D RandomDirectionInCone(const S3D& axis, float angle, float zScale, CParticleRandom& random) {
    // Written as a negated compare so that a NaN angle also gives the axis. No numbers are drawn
    // on this path.
    if (!(angle > 0.0f)) return axis;
    // Builds the turn from +y to axis without trigonometry: s is twice the cosine of half the
    // angle between them. For axis (1,0,0) s is about 1.414 and q is (0, 0, -0.707, 0.707), a
    // quarter turn about -z.
    const float s = std::sqrt(2.0f + 2.0f * axis.y);
    math3d::SQuaternion q;
    if (s != 0.0f) {
        const S3D c = Cross({0, 1, 0}, axis);
        q = {c.x / s, c.y / s, c.z / s, s / 2.0f};
    }
    const float cosine = std::cos(angle * math3d::kDegToRad);
    // Narrow cones seldom get a hit. One of 1 degree covers about 0.008% of the sphere, so such a
    // call mostly uses up its 100 tries, 300 draws, and returns the axis.
    for (int tries = 0; tries < 100; ++tries) {
        S3D v = RandomUnitVector(random);
        if (v.y >= cosine) {
            // Flattens the cone in its own frame, before the turn; a scale of 0 leaves a fan. The
            // result is not made unit length again, and GetMovement multiplies by it, so a
            // flattened direction also shortens the way the particle goes.
            v.z *= zScale;
            return v.TransformCoord(QuaternionMatrix(q));
        }
    }
    return axis;
}

}  // namespace

// The spread is centred on base and leaves out its upper end when even: base 10 with spread 4
// gives 8 to 11, with spread 5 it gives 8 to 12. A spread of 0 or less returns base without
// drawing a word.
int32_t CParticleRandom::RangedInt(int32_t base, int32_t spread) {
    if (spread <= 0) return base;
    // The sum is made in 64 bits and clamped afterwards, as a base near either end of the 32-bit
    // range would overflow.
    const int64_t v =
        static_cast<int64_t>(base) + static_cast<int64_t>(NextWord() % static_cast<uint32_t>(spread)) - spread / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// ---- particles ---------------------------------------------------------------------------------

// A polygon particle's model, bones, draw object and optional motion.
struct SParticlePolygon {
    // Declared before the bones and the object that are set up from it, so it is destroyed after
    // them.
    common::CInterfacePtr<CPolyData> polyData;
    CBoneSimulation bones;
    std::unique_ptr<CMotionObject> object;
    // The motion's start frame is copied: new EX text may rebuild the model's entry list.
    float motionStart = 0.0f;
    // Null when the model has no entry for the emitter's motion label or the motion did not load;
    // the bones are then left as their setup made them.
    std::unique_ptr<CMotionDataRef> motionRef;
};

namespace {

// What a particle reads before it takes its emitter's record; never written (it is always shared).
const std::shared_ptr<CParticleEmitter>& BlankEmitter() {
    static const std::shared_ptr<CParticleEmitter> blank = std::make_shared<CParticleEmitter>();
    return blank;
}

}  // namespace

CParticle::CParticle() : m_emitter(BlankEmitter()) {}
CParticle::~CParticle() = default;

// Copies the record on the first change. The group holds a reference of its own, so a particle on
// the shared record always gets a copy here, and its new address is what takes it out of the
// group's shared and four-at-a-time paths. A reference taken from Emitter() earlier still refers
// to the shared record.
CParticleEmitter& CParticle::OwnEmitter() {
    if (m_emitter.use_count() != 1) m_emitter = std::make_shared<CParticleEmitter>(*m_emitter);
    return *m_emitter;
}

// Clears what an earlier setup left before anything can fail. The record is the group's shared
// copy; without one the particle makes its own from the effect. A false result makes
// CreateParticles give up the whole group.
bool CParticle::Setup(int32_t n, int32_t i, int32_t count, CParticleRandom& random, const CParticleEffect& effect,
                      const SParticleLoad& load, std::shared_ptr<CParticleEmitter> record) {
    billboard.ClearTextures();
    childGroups.clear();
    m_polygon.reset();
    // -1 stands for no goal and no target; the two lookups below replace it only for the goal and
    // posture types that use them.
    goalIndex = targetIndex = -1;
    lifeRatio = 0;
    visible = false;
    const CParticleEmitter* source = effect.GetEmitter(n);
    if (!source) return false;
    emitterIndex = n;
    m_emitter = record ? std::move(record) : std::make_shared<CParticleEmitter>(*source);
    // Needs m_emitter in place, as it reads everything from Emitter(). It also runs before any
    // loading, so whether a file loads has no effect on the draws of this particle.
    Spawn(i, count, random);
    if (Emitter().goalType == 1) goalIndex = effect.FindEmitterByName(Emitter().goalEmitterName);
    if (Emitter().postureType == 4) targetIndex = effect.FindEmitterByName(Emitter().targetName);
    switch (Emitter().kind) {
    // Without a texture cache a billboard is still set up, only with no textures. A model, in
    // contrast, fails without the caches unless its name is empty.
    case 0: return !load.textures || billboard.LoadTextures(effect, n, *load.textures);
    case 1: return LoadPolygon(effect, load);
    case 2: return SetupChildEmitters(effect, load);
    case 3:
    case 4:
    case 5:
    case 6: return true;
    default: return false;
    }
}

bool CParticle::LoadPolygon(const CParticleEffect& effect, const SParticleLoad& load) {
    m_polygon.reset();
    // An emitter with no model named is valid: the particle lives and moves, and
    // CollectPolygonDraw adds nothing for it.
    if (Emitter().polygon.empty()) return true;
    // Without the caches no model can be read.
    if (!load.textures || !load.surfaces) return false;
    CResourceManager& manager = load.textures->GetManager();
    // A 0x5C that ends a two-byte character of the name is no separator (AddBackslash steps over it).
    const std::string path = common::AddBackslash(effect.GetName()) + Emitter().polygon;
    // Built in a local and moved into the particle only at the end, so each failing return below
    // leaves m_polygon null rather than half filled.
    auto polygon = std::make_unique<SParticlePolygon>();
    polygon->polyData = manager.GetPolyDataDefault(path, *load.textures);
    if (polygon->polyData.IsNull()) return false;
    if (!polygon->bones.Setup(polygon->polyData.Get(), manager)) return false;
    auto object = std::make_unique<CMotionObject>();
    if (!object->Build(polygon->polyData, false, false, manager, *load.surfaces)) return false;
    polygon->object = std::move(object);
    if (const SPolyMotionEntry* entry =
            FindMotionEntryByLabel(polygon->polyData->GetMotionEntries(), Emitter().motion)) {
        polygon->motionRef = std::make_unique<CMotionDataRef>();
        polygon->motionStart = entry->frameStart;
        // A motion that does not load leaves the particle without one.
        if (!polygon->motionRef->Load(manager, path, entry->motionName) || polygon->motionRef->Get().IsNull())
            polygon->motionRef.reset();
    }
    m_polygon = std::move(polygon);
    return true;
}

bool CParticle::SetupChildEmitters(const CParticleEffect& effect, const SParticleLoad& load) {
    const int32_t r = effect.FindEmitterByName(Emitter().referenceEmitter);
    // An unknown reference means no children, not an error. A reference to itself is dropped
    // because its setup would call itself without end; a loop through several emitters is found by
    // SCounter::Count instead.
    if (r == -1 || r == emitterIndex) return true;
    childGroups.clear();
    const CParticleEmitter* reference = effect.GetEmitter(r);
    if (!reference) return false;
    // A child group draws from its own emitter's seed, not from the parent's sequence, so adding
    // children leaves the values of the parent's particles unchanged.
    auto add = [&](int32_t j) {
        auto group = std::make_unique<CParticleEmitterInstance>();
        if (!group->Setup(j, effect, load)) return false;
        childGroups.push_back(std::move(group));
        return true;
    };
    if (reference->kind != 6) return add(r);
    // A kind 6 emitter stands for the unbroken run of emitters right after it that name it as
    // parent. With r = 2 and emitters 3, 4 and 6 naming it but not 5, only 3 and 4 are taken.
    // SCounter::Count walks the same way and must stay in step.
    for (int32_t j = r + 1; j < effect.GetEmitterCount(); ++j) {
        if (effect.GetEmitter(j)->parentFolderUID != reference->GetId()) break;
        if (!add(j)) return false;
    }
    return true;
}

// Draws every random value of the particle in one fixed order. Adding, removing or reordering a
// draw shifts all later values of this particle and of those after it in the group, so a saved
// seed would give a different picture.
void CParticle::Spawn(int32_t i, int32_t count, CParticleRandom& random) {
    const CParticleEmitter& e = Emitter();
    // Spreads the births evenly over the frames of the position keys. Five particles over frames 0
    // to 60 are born at 0, 15, 30, 45 and 60; a single one is born at the first frame.
    const float fraction = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    const auto first = static_cast<float>(e.GetFirstPositionKeyFrame());
    const auto last = static_cast<float>(e.GetLastPositionKeyFrame());
    // The draw can reach 0 or less when the spread is wide. GetLifeRatio then stays at 0, and
    // collection shows the particle only if the emitter's own life value is 0, which means no
    // death.
    lifetime = random.RangedInt(e.life.value, e.life.spread);
    birthFrame = (last - first) * fraction + first;
    deathFrame = birthFrame + static_cast<float>(lifetime);
    // Stays all zero when the position list is off, which puts the start at the origin with no
    // circle offset.
    SEmitterPathValue key{};
    if (e.listEnabled[kListPosition])
        key = EvaluatePathKeys(e.positionKeys, birthFrame, e.moveType, e.listSorted[kListPosition], &e.positionWalk);

    sizeStart = random.Ranged(e.size.start, e.size.startSpread);
    sizeEnd = random.Ranged(e.size.end, e.size.endSpread);
    sizeXStart = random.Ranged(e.sizeX.start, e.sizeX.startSpread);
    sizeXEnd = random.Ranged(e.sizeX.end, e.sizeX.endSpread);
    sizeYStart = random.Ranged(e.sizeY.start, e.sizeY.startSpread);
    sizeYEnd = random.Ranged(e.sizeY.end, e.sizeY.endSpread);
    sizeZStart = random.Ranged(e.sizeZ.start, e.sizeZ.startSpread);
    sizeZEnd = random.Ranged(e.sizeZ.end, e.sizeZ.endSpread);
    sizeInterpolate = e.size.interpolate;
    sizeXInterpolate = e.sizeX.interpolate;
    sizeYInterpolate = e.sizeY.interpolate;
    sizeZInterpolate = e.sizeZ.interpolate;

    offset.x = random.Ranged(e.offsetX.value, e.offsetX.spread);
    offset.y = random.Ranged(e.offsetY.value, e.offsetY.spread);
    offset.z = random.Ranged(e.offsetZ.value, e.offsetZ.spread);

    // Key values 3 and 4 are a radius and an angle in degrees on the x-z plane. Radius 2 at 90
    // degrees gives an offset of about (0, 0, -2).
    const float theta = key[4] * math3d::kDegToRad;
    spawnOffset = {key[3] * std::cos(theta), 0.0f, -key[3] * std::sin(theta)};
    const float radius = e.spawnRange.x, height = e.spawnRange.y;
    S3D shape;
    switch (e.spawnPositionType) {
    case 1: shape = RandomPointInBall(radius, e.spawnRandomType, random); break;
    case 2: shape = RandomPointInDisc(radius, e.spawnRandomType, random); break;
    case 3: {
        float v[3];
        // All three draws for the box come before the first reshaping, which may draw more.
        // Merging the two loops would hand the numbers to other axes.
        for (float& c : v) c = 2.0f * random.NextUnit() - 1.0f;
        for (float& c : v) c = ReshapeAxis(c, e.spawnRandomType, random);
        shape = {e.spawnRange.x * v[0] * 0.5f, e.spawnRange.y * v[1] * 0.5f, e.spawnRange.z * v[2] * 0.5f};
        break;
    }
    case 4: {
        // The height is drawn before the disc. It is mapped to 0..height, so the cylinder stands
        // on the emitter's place: with height 10, y = -0.5 gives 5 - 2.5 = 2.5.
        const float y = ReshapeAxis(2.0f * random.NextUnit() - 1.0f, e.spawnRandomType, random);
        const S3D disc = RandomPointInDisc(radius, e.spawnRandomType, random);
        shape = {disc.x, disc.y + height * 0.5f + y * 0.5f * height, disc.z};
        break;
    }
    default: break;
    }
    spawnOffset = spawnOffset + shape;
    // The start already contains spawnOffset. LocalPosition depends on this when it subtracts the
    // offset to get the key's own place back.
    startPosition = S3D{key[0], key[1], key[2]} + spawnOffset;
    birthPathDirection = e.EvaluateMoveDirection(birthFrame);

    const S3D axis = e.direction.Normalize();
    // Besides the fixed axis of type 1, types 2 and 3 follow the emitter's path at birth forwards
    // or backwards, and 4 turns the cone by the emitter's rotation at birth. Any other type takes
    // a direction at random.
    switch (e.directionType) {
    case 1: direction = RandomDirectionInCone(axis, e.directionAngle, e.directionAngleZScale, random); break;
    case 2:
        direction = RandomDirectionInCone(birthPathDirection, e.directionAngle, e.directionAngleZScale, random);
        break;
    case 3:
        direction = RandomDirectionInCone(-birthPathDirection, e.directionAngle, e.directionAngleZScale, random);
        break;
    case 4:
        direction = RandomDirectionInCone(axis, e.directionAngle, e.directionAngleZScale, random)
                        .TransformCoord(QuaternionMatrix(e.EvaluateRotation(birthFrame)));
        break;
    case 5: {
        // The cross product with a random vector gives a random direction at right angles to the
        // axis, around which the cone is then laid.
        const S3D across = Cross(axis, RandomUnitVector(random)).Normalize();
        direction = RandomDirectionInCone(across, e.directionAngle, e.directionAngleZScale, random);
        break;
    }
    // Points outwards from the emitter, so it needs spawnOffset with its shape already added.
    case 6: direction = spawnOffset.Normalize(); break;
    default: direction = RandomUnitVector(random); break;
    }
    random.NextWord();  // drawn and not used: keeps the sequence of the values below

    speed = random.Ranged(e.speed.value, e.speed.spread);
    acceleration = random.Ranged(e.acceleration.value, e.acceleration.spread);
    moveDistance = random.Ranged(e.moveDistance.value, e.moveDistance.spread);
    moveCurve = random.Ranged(e.moveCurve.value, e.moveCurve.spread);
    rotationXStart = random.Ranged(e.rotationX.start, e.rotationX.startSpread);
    rotationXEnd = random.Ranged(e.rotationX.end, e.rotationX.endSpread);
    rotationYStart = random.Ranged(e.rotationY.start, e.rotationY.startSpread);
    rotationYEnd = random.Ranged(e.rotationY.end, e.rotationY.endSpread);
    rotationZStart = random.Ranged(e.rotationZ.start, e.rotationZ.startSpread);
    rotationZEnd = random.Ranged(e.rotationZ.end, e.rotationZ.endSpread);
    rotationXInterpolate = e.rotationX.interpolate;
    rotationYInterpolate = e.rotationY.interpolate;
    rotationZInterpolate = e.rotationZ.interpolate;
    // Negative draws become 0, which GetFadeAlpha reads as no fade at that end.
    fadeInFrames = std::max(random.Ranged(e.alphaFadeInFrames.value, e.alphaFadeInFrames.spread), 0.0f);
    fadeOutFrames = std::max(random.Ranged(e.alphaFadeOutFrames.value, e.alphaFadeOutFrames.spread), 0.0f);
}

float CParticle::GetLifeRatio(float f) const {
    // Covers a zero or negative life and a NaN, where the division would have no meaning.
    // Otherwise birth 10 and death 40 give 0.5 at frame 25, and frames outside the life stay at 0
    // or 1.
    if (!(deathFrame > birthFrame)) return 0.0f;
    return std::clamp((f - birthFrame) / (deathFrame - birthFrame), 0.0f, 1.0f);
}

// Gives the next value of the clock that a particle cut loose from its emitter keeps for itself,
// so that it can outlive a jump of the effect back to its loop start.
float CParticle::AdvanceOwnFrame(float f, float delta, const CParticleEffect& effect, const SMatrix& base) {
    if (delta < 0.0f) {
        // A negative delta is taken as that jump. With a loop of 0 to 100, going from 98 to 3
        // gives delta -95, and adding the length of 100 moves the own clock on by 5.
        const auto dead = [&](float x) { return x < birthFrame || x >= deathFrame; };
        // A particle already dead at the jump must not come alive in the middle of its life just
        // because f has landed there. It gets f only where f is also outside its life, otherwise a
        // frame past every death.
        if (Emitter().life.value != 0 && dead(ownFrame)) return dead(f) ? f : kLargestFloat;
        return ownFrame + delta +
               (static_cast<float>(effect.GetLoopEndFrame()) - static_cast<float>(effect.GetLoopStartFrame()));
    }
    // True for the one step that crosses the birth: with f = 11 and delta = 2, births after 9 and
    // up to 11 count. The half-open range keeps two neighbouring steps from both taking it. The
    // matrix kept here places the particle for the rest of its life.
    if (birthFrame <= f && birthFrame > f - delta) {
        birthMatrix = base;
        return f;
    }
    return ownFrame + delta;
}

void CParticle::UpdatePosition(float f, const CParticleEffect& effect, const SParticleHost& host, float delta,
                               const SMatrix& parent, const SMatrix& base, bool wantDirection, bool parentIsIdentity) {
    // The own clock is settled first, since the life ratio, the place and the children below all
    // use f. It is stored because collection reads ownFrame instead of the group's frame.
    if (Emitter().detachAfterSpawn) {
        f = AdvanceOwnFrame(f, delta, effect, base);
        ownFrame = f;
    }
    lifeRatio = GetLifeRatio(f);
    const S3D local = LocalPosition(f, lifeRatio, parent, parentIsIdentity);
    const SMatrix& m = Emitter().detachAfterSpawn ? birthMatrix : base;
#if defined(__SSE2__)
    worldPosition = TransformPointRows(local, math3d::LoadRows(m));
#else
    worldPosition = local.TransformCoord(m);
#endif
    // The direction is the step to the place one frame later, which costs a second evaluation.
    // Posture 7 reads it in PostureMatrix, so leaving it out there would use an old direction.
    if (Emitter().postureType == 7 || wantDirection)
        moveDirection = (GetLocalPosition(f + 1.0f, parent).TransformCoord(m) - worldPosition).Normalize();
    if (!childGroups.empty()) {
        // Children get the particle's shape and place as their parent matrix and its age as their
        // frame, so a child's frame 0 is this particle's birth. Collection passes the same age;
        // the two must agree.
        const SMatrix c = Product(GetShapeMatrix(f, host), math3d::MakeTranslationMatrix(local.x, local.y, local.z));
        for (auto& group : childGroups) group->Update(f - birthFrame, effect, host, delta, c);
    }
}

math3d::S3D CParticle::GetMovement(float f, float r) const {
    // One frame counts as 0.03 of this time, so 100 frames give t = 3.
    const float t = (f - birthFrame) * 30.0f * 0.001f;
    float d;
    // A braking particle stops instead of turning back. Speed 2 with acceleration -1 stops at t =
    // 2, and the distance stays at 4 - 2 = 2 from then on.
    if (acceleration < 0.0f && t > -speed / acceleration) {
        const float stop = -speed / acceleration;
        d = speed * stop + acceleration * stop * stop * 0.5f;
    } else {
        d = speed * t + acceleration * t * t * 0.5f;
    }
    if (moveDistance != 0.0f) {
        // An extra distance spread over the life by one of three rules, a control curve coming
        // first. Without one, moveCurve 2 starts slowly and gives 0.25 at half life, -2 starts
        // fast and gives 0.75, and values from -1 to 1 are linear.
        const auto& ease = Emitter().moveEase;
        if (!NoCurve(ease))
            d += CubicBezierEase(ease[0], ease[1], ease[2], ease[3], r) * moveDistance;
        else if (moveCurve > 1.0f)
            d += std::pow(r, moveCurve) * moveDistance;
        else if (moveCurve < -1.0f)
            d += (1.0f - std::pow(1.0f - r, -moveCurve)) * moveDistance;
        else
            d += moveDistance * r;
    }
    S3D m = Scaled(direction, d);
    if (Emitter().freeFall) {
        // With a mass and a resistance this is the fall under gravity with drag proportional to
        // speed, which approaches the steady speed mass x 9.80665 / k. If either is 0 the formula
        // would divide by zero, so the plain half g t squared is used.
        const float m0 = Emitter().mass, k = Emitter().airResistance;
        if (m0 != 0.0f && k != 0.0f)
            m.y -= (t - (1.0f - std::exp(-k * t / m0)) * m0 / k) * (m0 * 9.80665f / k);
        else
            m.y -= t * t * 4.903325f;
    }
    return m;
}

// Works out the life ratio and the identity test for itself, for a frame other than the one being
// updated, such as the look ahead to f + 1.
math3d::S3D CParticle::GetLocalPosition(float f, const SMatrix& parent) const {
    return LocalPosition(f, GetLifeRatio(f), parent, IsIdentity(parent));
}

math3d::S3D CParticle::LocalPosition(float f, float lifeRatio, const SMatrix& parent, bool parentIsIdentity) const {
    const S3D m = GetMovement(f, lifeRatio);
    switch (Emitter().emitterLinkType) {
    // Link type 0 leaves the particle where it was born and is the only one that goes through
    // parent. Type 1 follows the emitter's place at f, type 2 turns with the emitter around the
    // birth place, and type 3 does both.
    case 0: return TransformPoint(startPosition + m, parent, parentIsIdentity);
    case 1: {
        const SEmitterPathValue p = Emitter().EvaluatePosition(f);
        return S3D{p[0], p[1], p[2]} + spawnOffset + m;
    }
    case 2:
        // Subtracting the offset leaves the key's place at birth as the pivot, so only the offset
        // and the move are turned.
        return (startPosition - spawnOffset) +
               (spawnOffset + m).TransformCoord(QuaternionMatrix(Emitter().EvaluateRotation(f)));
    case 3: {
        const SEmitterPathValue p = Emitter().EvaluatePosition(f);
        return S3D{p[0], p[1], p[2]} +
               (spawnOffset + m).TransformCoord(QuaternionMatrix(Emitter().EvaluateRotation(f)));
    }
    default: return {};
    }
}

// Where the two fades overlap the fade in wins. With a life of 10 and both fades at 8, t = 5 gives
// 5/8 and t = 9 gives 1/8.
float CParticle::GetFadeAlpha(float t) const {
    float a;
    if (fadeInFrames != 0.0f && t < fadeInFrames)
        a = t / fadeInFrames;
    else if (fadeOutFrames == 0.0f)
        a = 1.0f;
    else if (t >= static_cast<float>(lifetime) - fadeOutFrames)
        a = (static_cast<float>(lifetime) - t) / fadeOutFrames;
    else
        a = 1.0f;
    // Needed for ages below 0 or past the life, which a particle without a death can reach.
    return std::clamp(a, 0.0f, 1.0f);
}

math3d::SMatrix CParticle::GetShapeMatrix(float f, const SParticleHost& host) const {
    float factors[4];
    GroupSizeFactors(Emitter(), f, factors);
    return ShapeMatrix(f, host, factors);
}

namespace {

// A particle's sizes and angles at f, with the size lists' factors given.
struct SShapeValues {
    // The sizes already contain the list factors and the host's scale; the angles are in degrees.
    float sx, sy, sz, rx, ry, rz;
    bool linked;
    // A camera-facing billboard whose shape is its translation row and sizes (FacingRowLanes).
    bool facing;
};

inline SShapeValues ShapeValues(const CParticle& p, float f, const SParticleHost& host, const float factors[4]) {
    const CParticleEmitter& e = p.Emitter();
    const float r = p.GetLifeRatio(f);
    // The overall size multiplies each axis size. Start 2 with factor 0.5 gives s = 1, and an x
    // size of 3 then stays 3. A size that does not interpolate holds its start value for the whole
    // life.
    const float s = (p.sizeInterpolate ? Lerp(p.sizeStart, p.sizeEnd, r) : p.sizeStart) * factors[0];
    const float x = (p.sizeXInterpolate ? Lerp(p.sizeXStart, p.sizeXEnd, r) : p.sizeXStart) * factors[1] * s;
    const float y = (p.sizeYInterpolate ? Lerp(p.sizeYStart, p.sizeYEnd, r) : p.sizeYStart) * factors[2] * s;
    const float z = (p.sizeZInterpolate ? Lerp(p.sizeZStart, p.sizeZEnd, r) : p.sizeZStart) * factors[3] * s;
    SShapeValues v;
    v.sx = x * host.scale.x, v.sy = y * host.scale.y, v.sz = z * host.scale.z;
    v.rx = p.rotationXInterpolate ? p.rotationXStart + Ease(e.rotationEaseX, r) * (p.rotationXEnd - p.rotationXStart)
                                  : p.rotationXStart;
    v.ry = p.rotationYInterpolate ? p.rotationYStart + Ease(e.rotationEaseY, r) * (p.rotationYEnd - p.rotationYStart)
                                  : p.rotationYStart;
    v.rz = p.rotationZInterpolate ? p.rotationZStart + Ease(e.rotationEaseZ, r) * (p.rotationZEnd - p.rotationZStart)
                                  : p.rotationZStart;
    v.linked = (e.emitterLinkType == 2 || e.emitterLinkType == 3) && e.listEnabled[kListRotation];
    // The short billboard path is meant to match the full matrix, so it is allowed only where no
    // infinity or NaN can arise in the products with the rotations. Other values go through
    // ShapeMatrix.
    v.facing = e.kind == 0 && e.postureType == 1 && !v.linked && ModestSize(v.sx) && ModestSize(v.sy) &&
               std::isfinite(v.rx) && std::isfinite(v.ry) && std::isfinite(v.rz);
    return v;
}

}  // namespace

math3d::SMatrix CParticle::ShapeMatrix(float f, const SParticleHost& host, const float factors[4]) const {
    const CParticleEmitter& e = Emitter();
    const SShapeValues v = ShapeValues(*this, f, host, factors);
    const float sx = v.sx, sy = v.sy, sz = v.sz, rx = v.rx, ry = v.ry, rz = v.rz;
    const bool linked = v.linked;
    // Stays the identity when the particle does not turn with its emitter, so the products with it
    // below need no case of their own.
    SMatrix link;
    if (linked)
        link = QuaternionMatrix(
            EvaluateRotationKeys(e.rotationKeys, f, e.moveType, e.listSorted[kListRotation], &e.rotationWalk));
    SMatrix m;
    if (e.kind == 0) {
        const float ax = rx * math3d::kDegToRad, ay = ry * math3d::kDegToRad, az = rz * math3d::kDegToRad;
        // The left factor acts first. The offset is in the billboard's own units and is scaled
        // with it: offset.x = 1 with sx = 2 shifts the picture by -2. The turns then go about z, x
        // and y, around the shifted centre. For the other kinds the offset is added, not
        // subtracted.
        m = Product(math3d::MakeTranslationMatrix(-offset.x, -offset.y, 0.0f), math3d::MakeScaleMatrix(sx, sy, 1.0f));
        m = Product(m, RotationZ(az));
        m = Product(m, RotationX(ax));
        m = Product(m, RotationY(ay));
        m = Product(m, link);
    } else if (e.kind == 2) {
        m = Product(math3d::MakeTranslationMatrix(offset.x, offset.y, offset.z), math3d::MakeScaleMatrix(sx, sy, sz));
        m = Product(Product(m, MakeEulerRotationMatrix(rx, ry, rz)), link);
    } else if (e.kind == 1) {
        // With no model there is nothing to size; CollectPolygonDraw makes the same test and then
        // adds nothing.
        if (!m_polygon || m_polygon->polyData.IsNull()) return {};
        // The model's own placement first: its scale, then its offset with the particle's.
        const CPolyData& model = *m_polygon->polyData.Get();
        const float u = model.GetScale();
        const S3D o = model.GetOffset();
        m = Product(math3d::MakeScaleMatrix(u, u, u),
                    math3d::MakeTranslationMatrix(offset.x + o.x, offset.y + o.y, offset.z + o.z));
        m = Product(m, math3d::MakeScaleMatrix(sx, sy, sz));
        return Product(Product(m, MakeEulerRotationMatrix(rx, ry, rz)), link);
    } else {
        return {};
    }
    // Models have returned by now, so this touches billboards and child carriers only. The last
    // row keeps the offset as the rotations have turned it, although the rotations themselves are
    // dropped.
    if (e.postureType == 1) {
        // Facing the camera: only the translation and the sizes stay.
        const float keep[3][3] = {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) m.m[row][col] = keep[row][col];
    }
    return m;
}

math3d::SMatrix CParticle::GetPostureMatrix(float f, const CParticleEffect& effect, const SParticleHost& host,
                                            const SParticleCamera& camera) const {
    return PostureMatrix(f, effect, host, camera, Cross(camera.up, camera.right).Normalize());
}

// Takes the camera's normal from outside, since it is the same for every particle of a frame;
// GetPostureMatrix is the form that works it out.
math3d::SMatrix CParticle::PostureMatrix(float f, const CParticleEffect& effect, const SParticleHost& host,
                                         const SParticleCamera& camera, const S3D& n) const {
    // The turned direction only for the postures that read it.
    const auto dw = [&] {
        // A particle without a direction has no axis to stand along and uses the camera's up. A
        // direction is turned by the host's rotation first, to be in world space like the camera's
        // axes.
        return direction == S3D{} ? camera.up : direction.TransformCoord(host.rotation).Normalize();
    };
    const SMatrix facing = Rows(camera.right, camera.up, -n);
    switch (Emitter().postureType) {
    case 0: return host.rotation;
    case 1: return facing;
    case 2: return Basis(dw(), -n);
    case 3: return Basis(dw(), -direction.Normalize());
    case 4: {
        // A missing target, or the particle's own emitter as target, falls back to facing the
        // camera.
        const CParticleEmitter* target = targetIndex != emitterIndex ? effect.GetEmitter(targetIndex) : nullptr;
        if (!target) return facing;
        const SEmitterPathValue p = target->EvaluatePosition(f);
        const S3D d = (worldPosition - S3D{p[0], p[1], p[2]}).Normalize();
        const S3D s = Cross(camera.up, d).Normalize();
        return Rows(s, Cross(d, s), d);
    }
    case 5: return Basis(dw(), -birthPathDirection);
    case 6: return Product(QuaternionMatrix(Emitter().EvaluateRotation(f)), host.rotation);
    case 7: return Basis(moveDirection, -n);
    default: return {};
    }
}

// Moves worldPosition in place, so it may run once after an update: a second call would pull the
// already pulled place again. Life ratio 0.5 with influence 0.5 covers a quarter of the way, so
// from 0 towards 8 the particle lands on 2. Only the first group with the goal's index counts.
void CParticle::PullTowardsGoal(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups) {
    if (Emitter().goalType == 0) return;
    for (const auto& group : groups) {
        if (!group || group->emitterIndex != goalIndex) continue;
        const float f = lifeRatio * Emitter().goalInfluence;
        worldPosition = worldPosition + Scaled(group->worldPosition - worldPosition, f);
        break;
    }
}

void CParticle::ApplyGoal(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups) {
    PullTowardsGoal(groups);
    for (auto& child : childGroups) child->ApplyGoals(groups);
}

bool CParticle::CollectDrawItem(float f, bool shown, SParticleCollect& out, const SParticleDrawParams& params,
                                const SParticleGroupFrame* group) {
    const CParticleEmitter& e = Emitter();
    // The pull reads only the groups' places, set by the update: pulling each particle as it is
    // collected gives what pulling them all first gave.
    if (out.goals) PullTowardsGoal(*out.goals);
    if (e.detachAfterSpawn) f = ownFrame;
    const float t = f - birthFrame;
    // The life is half open: shown at its birth frame, gone at its death frame. A life value of 0
    // in the record switches that test off.
    visible = shown && e.kind <= 5 && !(e.life.value != 0 && (f < birthFrame || f >= deathFrame));
    // Child groups collected below pull themselves.
    if (out.goals && !(visible && e.kind == 2))
        for (auto& child : childGroups) child->ApplyGoals(*out.goals);
    if (!visible) return true;
    // The group's values hold for a particle on its record and its frame.
    const bool hoisted = group && group->record == &e && !e.detachAfterSpawn;
    // The short way returns false before it has added anything, so the full way can follow without
    // a billboard appearing twice.
    if (group && e.kind == 0 && CollectFacingBillboard(f, t, out, params, *group, hoisted)) return true;
    return CollectWhole(f, t, out, params, group, hoisted);
}

// The way that works for all kinds. Values the group has worked out are used only when hoisted is
// true, because a particle with its own record or clock would get different ones.
bool CParticle::CollectWhole(float f, float t, SParticleCollect& out, const SParticleDrawParams& params,
                             const SParticleGroupFrame* group, bool hoisted) {
    const CParticleEffect& effect = out.effect;
    const SParticleHost& host = out.host;
    const SParticleCamera& camera = out.camera;
    const CParticleEmitter& e = Emitter();
    // The group's factors read where they are (a copy of them became a library call).
    float own[4];
    const float* factors = hoisted ? group->sizeFactors : own;
    if (!hoisted) GroupSizeFactors(e, f, own);
    // The order is shape, posture, then the matrix of the carrier. The particle's world place is
    // added last, so none of these turns or scales it.
    SMatrix d = TimesDrawMatrix(
        Product(ShapeMatrix(f, host, factors), PostureMatrix(f, effect, host, camera, out.cameraNormal)),
        params.matrix);
    // A child carrier gets no translation: its place already went into the children's positions
    // through the parent matrix at update, and adding it here would count it twice.
    if (e.kind != 2) d = TimesTranslation(d, worldPosition);
    const float alpha = GetFadeAlpha(t) * params.alpha;
    // Colour keys are read by age, counted from the first position key. With that key at 10, a
    // particle of age 5 reads frame 15 whenever it was born.
    const float keyFrame = static_cast<float>(e.GetFirstPositionKeyFrame()) + t;
    SEmitterColor multiply = params.multiplyColor, add = params.addColor;
    // An empty list multiplies by ones, which leaves every value as it is (a signalling NaN would
    // only be made quiet, which the colour's own products do later).
    if (e.listEnabled[kListParticleMultiplyColor] && !e.particleMultiplyColorKeys.empty())
        MultiplyByColorKeys(e.particleMultiplyColorKeys, keyFrame, multiply, e.listSorted[kListParticleMultiplyColor]);
    if (e.listEnabled[kListParticleAddColor])
        AddColorKeys(e.particleAddColorKeys, keyFrame, add, e.listSorted[kListParticleAddColor]);
    if (e.kind == 0) {
        float depth;
        // The depth is the squared distance from the camera to the emitter's place, not the
        // particle's, which is why one value serves a whole group.
        if (hoisted) {
            depth = group->depth;
        } else {
            const SEmitterPathValue p = e.EvaluatePosition(f);
            const S3D gap = camera.position - S3D{p[0], p[1], p[2]};
            depth = Dot(gap, gap);
        }
        billboard.Add(d, out.cameraNormal, multiply, add, alpha, e.softFogEdge, depth, out.billboards, t);
    } else if (e.kind == 1) {
        return CollectPolygonDraw(t, d, multiply, add, alpha, out);
    } else if (e.kind == 2) {
        // Children inherit the matrix, the colours and the faded alpha, so they fade with their
        // carrier. Their frame is the carrier's age, as it was at update.
        SParticleDrawParams child{d, multiply, add, alpha};
        for (auto& childGroup : childGroups)
            if (!childGroup->CollectDrawItems(t, true, out, child)) return false;
    }
    return true;
}

// Makes the billboard from four rows without building the full matrices. A false result means that
// the shape does not qualify or that this build has no vector path; the caller then takes
// CollectWhole.
bool CParticle::CollectFacingBillboard(float f, float t, SParticleCollect& out, const SParticleDrawParams& params,
                                       const SParticleGroupFrame& group, bool hoisted) {
#if defined(__SSE2__)
    using math3d::SRows;
    const CParticleEmitter& e = Emitter();
    // The group's values of this particle, or its own.
    const SParticleShapeLane* lane = hoisted ? group.shape : nullptr;
    SShapeValues v{};
    if (lane) {
        v.sx = lane->sx, v.sy = lane->sy, v.rx = lane->rx, v.ry = lane->ry, v.rz = lane->rz;
        v.facing = lane->facing;
    } else {
        float own[4];
        const float* factors = hoisted ? group.sizeFactors : own;
        if (!hoisted) GroupSizeFactors(e, f, own);
        v = ShapeValues(*this, f, out.host, factors);
    }
    if (!v.facing) return false;
    const __m128 facingRow = FacingRowLanes(offset, v.sx, v.sy, v.rx, v.ry, v.rz);
    SRows d;
    // The quicker form needs a finite posture and an identity draw matrix and may still refuse.
    // The second form then fills d from the camera's axes and the draw matrix.
    if (!group.postureFinite || !group.drawIsIdentity ||
        !FacingDrawRows(group.posture, facingRow, v.sx, v.sy, worldPosition, d))
        d = FacingBillboardRows(FacingPostureRows(out.camera.right, out.camera.up, out.cameraNormal), facingRow, v.sx,
                                v.sy, params.matrix, group.drawIsIdentity, worldPosition);
    // The lane's alpha was worked out with the group's alpha in it, so it must not be multiplied
    // by params.alpha again.
    const float alpha = lane ? lane->alpha : GetFadeAlpha(t) * params.alpha;
    SEmitterColor multiply = params.multiplyColor, add = params.addColor;
    if (hoisted && group.coloursFixed) {
        multiply = group.multiply, add = group.add;
    } else {
        const float keyFrame = static_cast<float>(e.GetFirstPositionKeyFrame()) + t;
        // An empty list multiplies by ones, which leaves every value as it is (a signalling NaN
        // would only be made quiet, which the colour's own products do later).
        if (e.listEnabled[kListParticleMultiplyColor] && !e.particleMultiplyColorKeys.empty())
            MultiplyByColorKeys(e.particleMultiplyColorKeys, keyFrame, multiply,
                                e.listSorted[kListParticleMultiplyColor]);
        if (e.listEnabled[kListParticleAddColor])
            AddColorKeys(e.particleAddColorKeys, keyFrame, add, e.listSorted[kListParticleAddColor]);
    }
    float depth;
    if (hoisted) {
        depth = group.depth;
    } else {
        const SEmitterPathValue p = e.EvaluatePosition(f);
        const S3D gap = out.camera.position - S3D{p[0], p[1], p[2]};
        depth = Dot(gap, gap);
    }
    billboard.AddRows(d, out.cameraNormal, multiply, add, alpha, e.softFogEdge, depth, out.billboards, t);
    return true;
#else
    return false;
#endif
}

bool CParticle::CollectPolygonDraw(float t, const SMatrix& d, const SEmitterColor& multiply, const SEmitterColor& add,
                                   float alpha, SParticleCollect& out) {
    if (!m_polygon || m_polygon->polyData.IsNull() || !m_polygon->object) return true;
    SParticlePolygon& polygon = *m_polygon;
    // The bones are posed before UpdateFrame reads their matrices below. The age counts from the
    // entry's start frame within the motion.
    if (polygon.motionRef) polygon.bones.UpdateFromMotion(polygon.motionStart + t, *polygon.motionRef, out.elapsedMs);
    SMotionFrameState state;
    state.receivesShadow = Emitter().drawShadow;
    state.castsShadow = Emitter().castShadow;
    state.edge = out.host.edge;
    for (size_t k = 0; k < 4; ++k) {
        // The host's colours combine with the particle's by their kind: factors multiply,
        // additions add.
        state.multiplyColour[k] = out.host.multiplyColour[k] * multiply[k];
        state.addColour[k] = out.host.addColour[k] + add[k];
    }
    state.alpha = alpha;
    // The motion gives only its texture keys: the particle's own colours stand.
    const common::CInterfacePtr<CMotionData> motion =
        polygon.motionRef ? polygon.motionRef->Get() : common::CInterfacePtr<CMotionData>();
    // The smart pointer above keeps its reference until the function returns, so the motion data
    // outlasts the UpdateFrame call that uses this state.
    state.motion = motion.Get();
    state.colourKeys = false;
    state.frame = t;
    polygon.object->SetFrameState(state);
    if (!polygon.object->UpdateFrame(polygon.bones.GetBoneMatrices().Matrices(), d, out.camera.view, out.elapsedMs,
                                     polygon.polyData->GetShadowBoneRadius(), out.engine))
        return false;
    // The list gets a plain pointer while the particle keeps ownership, so the collected list must
    // not be used once the particle is set up again or destroyed.
    out.polygons.push_back(polygon.object.get());
    return true;
}

bool CParticle::HasShadowCaster() const {
    if (m_polygon && m_polygon->object && m_polygon->object->CastsShadow()) return true;
    for (const auto& group : childGroups)
        if (group->HasShadowCaster()) return true;
    return false;
}

// Null for a particle without a model; otherwise valid only as long as the particle keeps that
// model.
const IDrawInstance* CParticle::GetPolygonObject() const { return m_polygon ? m_polygon->object.get() : nullptr; }

// A particle without a model counts as ready, matching LoadPolygon, which accepts an empty name.
// The first failure ends the walk and leaves the remaining children unprepared.
bool CParticle::PrepareDevice(IGraphEngine* engine) {
    if (Emitter().kind == 0) return billboard.CreateDeviceTextures(engine);
    if (Emitter().kind == 1) return !m_polygon || !m_polygon->object || m_polygon->object->Upload(engine);
    if (Emitter().kind == 2)
        for (auto& group : childGroups)
            if (!group->PrepareDevice(engine)) return false;
    return true;
}

// ---- groups ------------------------------------------------------------------------------------

namespace {

// The particles are walked in order, each some cache lines of its own: the lines of the one a few
// places ahead that the walk reads are asked for while this one is worked on: the update's fields
// are the first two lines, the collection's the first six (the order of CParticle's fields).
constexpr size_t kPrefetchAhead = 4;
constexpr size_t kUpdateBytes = 128, kCollectBytes = 384;
void PrefetchParticle(const std::vector<std::unique_ptr<CParticle>>& particles, size_t i, size_t bytes) {
    // The callers ask for an index ahead of their own, which runs past the end for the last few
    // particles.
    if (i >= particles.size()) return;
    const char* p = reinterpret_cast<const char*>(particles[i].get());
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
}

}  // namespace

namespace {

// CollectDrawItem for a shown camera-facing billboard on its group's record, with its shape lane
// and fixed colours worked out by the group (no goal, no child groups), the checks the group made
// left out; false when it takes another way (then CollectDrawItem collects it).
[[gnu::always_inline]] inline bool CollectLaneBillboard(CParticle& p, float f, SParticleCollect& out,
                                                        const SParticleGroupFrame& group) {
#if defined(__SSE2__)
    const CParticleEmitter& e = *group.record;
    // The frame and the record are the group's, since a particle with its own clock or record
    // never gets here; the test is otherwise that of CollectDrawItem.
    p.visible = !(e.life.value != 0 && (f < p.birthFrame || f >= p.deathFrame));
    // A particle outside its life is fully dealt with, so this is true, not a request for the
    // other way.
    if (!p.visible) return true;
    const SParticleShapeLane& v = *group.shape;
    math3d::SRows d;
    // On a refusal only visible has been written, and CollectDrawItem sets it to the same value.
    if (!v.facing || !group.postureFinite || !group.drawIsIdentity ||
        !FacingDrawRows(group.posture, FacingRowLanes(p.offset, v.sx, v.sy, v.rx, v.ry, v.rz), v.sx, v.sy,
                        p.worldPosition, d))
        return false;
    p.billboard.AddRows(d, out.cameraNormal, group.multiply, group.add, v.alpha, e.softFogEdge, group.depth,
                        out.billboards, f - p.birthFrame);
    return true;
#else
    (void)p, (void)f, (void)out, (void)group;
    return false;
#endif
}

}  // namespace

// Moves the particles 4b to 4b + 3 together. On false none of them has changed and the caller
// updates them one by one.
bool CParticleEmitterInstance::UpdateBlock(size_t b, float f, const SMatrix& parent, bool parentIsIdentity,
                                           const SMatrix& base) {
#if defined(__SSE2__)
    CParticle* p[4];
    for (size_t k = 0; k < 4; ++k) {
        p[k] = particles[4 * b + k].get();
        // The block holds values made from the group's record, so a particle with its own copy
        // must not use them. One with child groups needs UpdatePosition, which updates those as
        // well.
        if (&p[k]->Emitter() != m_record.get() || !p[k]->childGroups.empty()) return false;
    }
    float ratio[4];
    S3D world[4];
    // The results go to locals first, so a refusal cannot leave some of the four particles moved.
    if (!UpdateLanes(m_motion[b], f, !NoCurve(m_record->moveEase), parent, parentIsIdentity, base, ratio, world))
        return false;
    for (size_t k = 0; k < 4; ++k) {
        p[k]->lifeRatio = ratio[k];
        p[k]->worldPosition = world[k];
    }
    return true;
#else
    (void)b, (void)f, (void)parent, (void)parentIsIdentity, (void)base;
    return false;
#endif
}

void CParticleEmitterInstance::ShapeLanes(size_t b, float f, const SParticleGroupFrame& group,
                                          const SParticleHost& host, float alpha, SParticleShapeLane out[4]) const {
#if defined(__SSE2__)
    // The qualified name reaches the free function; the bare one would find this member instead.
    plovengine::ShapeLanes(m_motion[b], m_shape[b], f, group.sizeFactors, host.scale, alpha, out);
#else
    (void)b, (void)f, (void)group, (void)host, (void)alpha, (void)out;
#endif
}

// Writes particle p into column k of its block, one array per value so that four can be worked on
// at once. The block is a copy: a change to these fields of a particle needs this again. The z
// size is left out because the lanes serve billboards, which use only x and y.
void CopyToLane(const CParticle& p, SMotionBlock& m, SShapeBlock& s, size_t k) {
    m.birth[k] = p.birthFrame, m.death[k] = p.deathFrame;
    m.startX[k] = p.startPosition.x, m.startY[k] = p.startPosition.y, m.startZ[k] = p.startPosition.z;
    m.directionX[k] = p.direction.x, m.directionY[k] = p.direction.y, m.directionZ[k] = p.direction.z;
    m.speed[k] = p.speed, m.acceleration[k] = p.acceleration;
    m.distance[k] = p.moveDistance, m.curve[k] = p.moveCurve;
    const auto on = [](bool v) { return v ? 1.0f : 0.0f; };
    s.sizeOn[k] = on(p.sizeInterpolate), s.sizeStart[k] = p.sizeStart, s.sizeEnd[k] = p.sizeEnd;
    s.sizeXOn[k] = on(p.sizeXInterpolate), s.sizeXStart[k] = p.sizeXStart, s.sizeXEnd[k] = p.sizeXEnd;
    s.sizeYOn[k] = on(p.sizeYInterpolate), s.sizeYStart[k] = p.sizeYStart, s.sizeYEnd[k] = p.sizeYEnd;
    s.rotationXOn[k] = on(p.rotationXInterpolate), s.rotationXStart[k] = p.rotationXStart;
    s.rotationXEnd[k] = p.rotationXEnd;
    s.rotationYOn[k] = on(p.rotationYInterpolate), s.rotationYStart[k] = p.rotationYStart;
    s.rotationYEnd[k] = p.rotationYEnd;
    s.rotationZOn[k] = on(p.rotationZInterpolate), s.rotationZStart[k] = p.rotationZStart;
    s.rotationZEnd[k] = p.rotationZEnd;
    s.fadeIn[k] = p.fadeInFrames, s.fadeOut[k] = p.fadeOutFrames;
    s.lifetime[k] = static_cast<float>(p.lifetime);
}

// Builds the group from nothing. All particles draw from one sequence in index order, so the
// values of particle i depend on every particle before it.
bool CParticleEmitterInstance::CreateParticles(int32_t n, const CParticleEffect& effect, const SParticleLoad& load) {
    // Stays -1 until the group is complete, so one whose creation failed does not carry an
    // emitter's index.
    emitterIndex = -1;
    loopCopies.clear();
    particles.clear();
    m_record.reset();
    m_motion.clear();
    m_shape.clear();
    m_motionCount = 0;
    const CParticleEmitter* emitter = effect.GetEmitter(n);
    if (!emitter) return false;
    CParticleRandom random(emitter->randomSeed);
    const int32_t count = emitter->count;
    // A negative count must not reach the conversion to an unsigned size; the loop below then
    // simply makes no particles.
    if (count > 0) particles.reserve(static_cast<size_t>(count));
    // One copy of the record for the whole group: a particle takes its own only when it changes it.
    const auto record = std::make_shared<CParticleEmitter>(*emitter);
    m_record = record;
    for (int32_t i = 0; i < count; ++i) {
        auto particle = std::make_unique<CParticle>();
        if (!particle->Setup(n, i, count, random, effect, load, record)) return false;
        particles.push_back(std::move(particle));
    }
    // Only whole fours get a block. Ten particles make two blocks, and the last two are handled
    // singly.
    m_motion.resize(particles.size() / 4);
    m_shape.resize(m_motion.size());
    for (size_t b = 0; b < m_motion.size(); ++b)
        for (size_t k = 0; k < 4; ++k) CopyToLane(*particles[4 * b + k], m_motion[b], m_shape[b], k);
    // Update and CollectDrawItems compare this with the number of particles and drop the blocks if
    // the list has changed size since.
    m_motionCount = particles.size();
    emitterIndex = n;
    return true;
}

bool CParticleEmitterInstance::Setup(int32_t n, const CParticleEffect& effect, const SParticleLoad& load) {
    if (!CreateParticles(n, effect, load)) return false;
    timeOffset = 0;
    // Marks the main group as one that MapFrame leaves alone; only the copies get a range.
    loopStart = loopEnd = -1;
    const CParticleEmitter* emitter = effect.GetEmitter(n);
    if (!emitter) return false;
    const std::array<int32_t, 2> range = emitter->GetActiveFrameRange();
    const int32_t copies = emitter->loopCopyCount;
    // Without a proper range there is nothing to shift a copy within, so the group is complete
    // without any. SCounter::Count uses the same conditions.
    if (copies <= 0 || range[0] < 0 || range[1] < 0 || range[0] >= range[1]) return true;
    for (int32_t k = 1; k <= copies; ++k) {
        // A copy starts from the same seed and so has the same particles as the main group,
        // differing only in its time offset.
        auto copy = std::make_unique<CParticleEmitterInstance>();
        if (!copy->CreateParticles(n, effect, load)) return false;
        // The offsets divide the range evenly with the main group at 0: frames 0 to 60 with two
        // copies give 20 and 40. The product is made in 64 bits, as many copies of a long range
        // could overflow.
        copy->timeOffset = static_cast<float>(static_cast<int64_t>(k) * (range[1] - range[0])) /
                           static_cast<float>(static_cast<int64_t>(copies) + 1);
        copy->loopStart = range[0];
        copy->loopEnd = range[1];
        loopCopies.push_back(std::move(copy));
    }
    return true;
}

// Shifts a frame within the loop range and wraps it at the end: range 0 to 60 with offset 40 turns
// 30 into 70 and then 10. The offsets made by Setup are shorter than the range, so one subtraction
// is enough. Frames outside the range pass unchanged.
float CParticleEmitterInstance::MapFrame(float f) const {
    if (loopStart < 0 || loopEnd < 0) return f;
    const auto start = static_cast<float>(loopStart), end = static_cast<float>(loopEnd);
    if (start <= f && f < end) {
        f += timeOffset;
        if (f >= end) f = f - end + start;
    }
    return f;
}

void CParticleEmitterInstance::Update(float frame, const CParticleEffect& effect, const SParticleHost& host,
                                      float delta, const SMatrix& parent) {
    // The path, bone name and gizmo flag come from the effect's emitter as it is now, while the
    // particles read the record copied at creation.
    const CParticleEmitter* emitter = effect.GetEmitter(emitterIndex);
    if (!emitter) return;
    const float f = MapFrame(frame);
    const SEmitterPathValue key = emitter->EvaluatePosition(f);
    SMatrix base = host.world;
    if (emitter->kind != 3 && !emitter->referenceBone.empty() && host.linked) {
        // Carried by a bone of the linked instance: its world matrix replaces the instance's.
        const CInstance& linked = *host.linked;
        const int32_t b = linked.GetMotionBoneIndex(emitter->referenceBone);
        const CMatrixList& bones = linked.Bones().GetBoneMatrices();
        // If the bone is not found or the linked model is not valid, base stays at this default
        // and does not return to the host's world matrix.
        base = SMatrix{};
        if (b >= 0 && b < bones.GetCount() && linked.GetPolyData().IsValid())
            SMatrix::Multiply(base, bones[static_cast<size_t>(b)], linked.GetWorldMatrix());
    }
    // For kind 3 the link works the other way round: the emitter moves the bone.
    if (emitter->kind == 3 && !emitter->referenceBone.empty()) DriveBone(f, *emitter, host);
    // This is the place that goals pull towards, so the groups have to be updated before any goal
    // is applied.
    worldPosition = S3D{key[0], key[1], key[2]}.TransformCoord(base);
    const bool parentIsIdentity = IsIdentity(parent);
    // Four at a time where every particle takes the plain way: its place from its start and its
    // move, no clock or direction of its own.
    const CParticleEmitter* record = m_record.get();
    // Each condition shuts out something the blocks do not hold: a changed list, an own clock, a
    // following or turning emitter, a free fall, and the move direction that posture 7 and the
    // gizmo need.
    const bool lanes = record && particles.size() == m_motionCount && !record->detachAfterSpawn &&
                       record->emitterLinkType == 0 && !record->freeFall && record->postureType != 7 &&
                       !emitter->showParticleGizmo;
    const size_t blocks = lanes ? m_motion.size() : 0;
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t k = 0; k < 4; ++k) PrefetchParticle(particles, 4 * b + 4 * kPrefetchAhead + k, kUpdateBytes);
        if (UpdateBlock(b, f, parent, parentIsIdentity, base)) continue;
        for (size_t i = 4 * b; i < 4 * b + 4; ++i)
            particles[i]->UpdatePosition(f, effect, host, delta, parent, base, emitter->showParticleGizmo,
                                         parentIsIdentity);
    }
    for (size_t i = 4 * blocks; i < particles.size(); ++i) {
        PrefetchParticle(particles, i + kPrefetchAhead, kUpdateBytes);
        particles[i]->UpdatePosition(f, effect, host, delta, parent, base, emitter->showParticleGizmo,
                                     parentIsIdentity);
    }
    // A group that has copies has no loop range of its own, so f is still the incoming frame here
    // and each copy maps it once.
    for (auto& copy : loopCopies) copy->Update(f, effect, host, delta, parent);
}

void CParticleEmitterInstance::DriveBone(float f, const CParticleEmitter& emitter, const SParticleHost& host) {
    CInstance* linked = host.linked;
    // Without a loaded motion the bones are left untouched.
    if (!linked || !linked->HasMotion() || linked->IsMotionLoading()) return;
    const int32_t b = linked->GetMotionBoneIndex(emitter.referenceBone);
    std::vector<SBoneState>& bones = linked->Bones().GetBones();
    if (b < 0 || b >= static_cast<int32_t>(bones.size())) return;
    const SEmitterPathValue key = emitter.EvaluatePosition(f);
    const float s = emitter.EvaluateSizeFactor(f);
    SBoneState& bone = bones[static_cast<size_t>(b)];
    // Overwrites the place and the scale of the bone; its rotation stays as it was. The overall
    // size factor multiplies each axis factor.
    bone.position = {key[0], key[1], key[2]};
    bone.scale = {s * emitter.EvaluateSizeFactorX(f), s * emitter.EvaluateSizeFactorY(f),
                  s * emitter.EvaluateSizeFactorZ(f)};
    // The matrices are derived from the bone states, so the change takes effect only after this.
    linked->Bones().UpdateMatrices();
}

void CParticleEmitterInstance::ApplyGoals(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups) {
    for (auto& particle : particles) particle->ApplyGoal(groups);
    for (auto& copy : loopCopies) copy->ApplyGoals(groups);
}

bool CParticleEmitterInstance::CollectDrawItems(float frame, bool shown, SParticleCollect& out,
                                                const SParticleDrawParams& params) {
    if (const CParticleEmitter* emitter = out.effect.GetEmitter(emitterIndex)) {
        const float f = MapFrame(frame);
        // The emitter's own colour keys act on what the carrier hands down. The result goes to the
        // particles, while params itself stays unchanged for the copies at the end.
        SParticleColorState state{params.multiplyColor, params.addColor, params.alpha};
        emitter->ApplyColorKeys(state, f);
        const SParticleDrawParams own{params.matrix, state.multiplyColor, state.addColor, state.alpha};
        // What does not depend on the particle, once for the group.
        SParticleGroupFrame group;
        group.drawIsIdentity = own.matrix == SMatrix{};
#if defined(__SSE2__)
        group.posture = FacingPostureRows(out.camera.right, out.camera.up, out.cameraNormal);
        group.postureFinite = FiniteRows(group.posture);
#endif
        // A hidden group leaves the record null. Its particles then use no group values and only
        // go through the goal pull and the visible flag.
        if (m_record && shown) {
            group.record = m_record.get();
            GroupSizeFactors(*m_record, f, group.sizeFactors);
            if (m_record->kind == 0) {
                const SEmitterPathValue p = m_record->EvaluatePosition(f);
                const S3D gap = out.camera.position - S3D{p[0], p[1], p[2]};
                group.depth = Dot(gap, gap);
            }
            // Lists without keys give the same colours at every key frame: the particle's sums
            // once.
            const auto& e = *m_record;
            if (!(e.listEnabled[kListParticleMultiplyColor] && !e.particleMultiplyColorKeys.empty()) &&
                !(e.listEnabled[kListParticleAddColor] && !e.particleAddColorKeys.empty())) {
                // Fixed colours must equal what a particle would work out for itself. An enabled
                // add list without keys therefore still goes through AddColorKeys, as it does in
                // the per-particle code.
                group.multiply = own.multiplyColor, group.add = own.addColor;
                if (e.listEnabled[kListParticleAddColor])
                    AddColorKeys(e.particleAddColorKeys, 0.0f, group.add, e.listSorted[kListParticleAddColor]);
                group.coloursFixed = true;
            }
        }
        // A facing billboard group whose record takes no curves: the sizes, angles and fades four
        // at a time (each particle that reads the group's record and frame takes its values).
#if defined(__SSE2__)
        const bool lanes = group.record && particles.size() == m_motionCount && !m_record->detachAfterSpawn &&
                           m_record->kind == 0 && m_record->postureType == 1 &&
                           !((m_record->emitterLinkType == 2 || m_record->emitterLinkType == 3) &&
                             m_record->listEnabled[kListRotation]) &&
                           NoCurve(m_record->rotationEaseX) && NoCurve(m_record->rotationEaseY) &&
                           NoCurve(m_record->rotationEaseZ);
#else
        const bool lanes = false;
#endif
        // Its particles on the record (no goal, no child groups) take the short way.
        const bool laneWay = lanes && group.coloursFixed && m_record->goalType == 0;
        SParticleShapeLane shapes[4];
        // With ten particles this is 8: the last two get no lane and work out their own shape.
        const size_t laneCount = lanes ? 4 * m_shape.size() : 0;  // the particles in whole fours
        for (size_t i = 0; i < particles.size(); ++i) {
            PrefetchParticle(particles, i + 2 * kPrefetchAhead, kCollectBytes);
            // Its lines asked for four places ago, the billboard's texture list in a heap block of
            // its own.
            if (i + kPrefetchAhead < particles.size()) particles[i + kPrefetchAhead]->billboard.PrefetchTextures();
            if (i < laneCount) {
                // Worked out at the first particle of a four and kept for the other three. The
                // pointer set below leads into this local array and is good only until the next
                // four.
                if (i % 4 == 0) ShapeLanes(i / 4, f, group, out.host, own.alpha, shapes);
                group.shape = &shapes[i % 4];
            } else {
                group.shape = nullptr;
            }
            CParticle& particle = *particles[i];
            // A particle that has changed its record or carries children leaves the short way
            // here, and so does one that CollectLaneBillboard declines.
            if (laneWay && group.shape && &particle.Emitter() == group.record && particle.childGroups.empty() &&
                CollectLaneBillboard(particle, f, out, group))
                continue;
            if (!particle.CollectDrawItem(f, shown, out, own, &group)) return false;
        }
    } else if (out.goals) {
        // Without its emitter the group draws nothing, but its particles are still pulled, as they
        // would be on the normal path.
        for (auto& particle : particles) particle->ApplyGoal(*out.goals);
    }
    // The copies get the original frame and params. Each maps the frame and applies the emitter's
    // colour keys itself; handing over own would apply those colours twice.
    for (auto& copy : loopCopies)
        if (!copy->CollectDrawItems(frame, shown, out, params)) return false;
    return true;
}

bool CParticleEmitterInstance::HasShadowCaster() const {
    for (const auto& particle : particles)
        if (particle->HasShadowCaster()) return true;
    for (const auto& copy : loopCopies)
        if (copy->HasShadowCaster()) return true;
    return false;
}

bool CParticleEmitterInstance::PrepareDevice(IGraphEngine* engine) {
    for (auto& particle : particles)
        if (!particle->PrepareDevice(engine)) return false;
    for (auto& copy : loopCopies)
        if (!copy->PrepareDevice(engine)) return false;
    return true;
}

// ---- counting ----------------------------------------------------------------------------------

namespace {

// Works out how many particles an effect would create without creating them. It visits emitters
// depth first and keeps each finished total, so an emitter referred to by many is counted once.
struct SCounter {
    const CParticleEffect& effect;
    // Totals stop growing here, which keeps deep nesting from overflowing.
    int64_t cap;
    std::vector<int8_t> state;  // 0 not met, 1 on the chain, 2 counted
    std::vector<int64_t> total;

    // Tests by division before multiplying, so the product cannot overflow. With cap 101, 20 x 10
    // is cut off because 20 is more than 101 / 10 = 10. Both factors must be zero or more; the
    // line below keeps b = 0 out of the division.
    int64_t Mul(int64_t a, int64_t b) const {
        if (a == 0 || b == 0) return 0;
        return a > cap / b ? cap : std::min(a * b, cap);
    }

    // One group of emitter n with everything its particles carry; -1 for a cycle.
    int64_t Count(int32_t n) {
        const auto i = static_cast<size_t>(n);
        // Meeting an emitter that is still being counted means it leads back to itself, as when 0
        // refers to 1 and 1 to 0. SetupChildEmitters would build such a chain without end.
        if (state[i] == 1) return -1;
        if (state[i] == 2) return total[i];
        state[i] = 1;
        const CParticleEmitter& e = *effect.GetEmitter(n);
        int64_t copies = 1;
        const std::array<int32_t, 2> range = e.GetActiveFrameRange();
        if (e.loopCopyCount > 0 && range[0] >= 0 && range[1] >= 0 && range[0] < range[1]) copies += e.loopCopyCount;
        // Starts at 1 for the particle itself, to which its child groups are added. Ten particles
        // that each carry a group of 5, with one loop copy, come to 2 x 10 x 6 = 120.
        int64_t each = 1;
        const int32_t r = e.kind == 2 ? effect.FindEmitterByName(e.referenceEmitter) : -1;
        // Repeats the choice of children made by SetupChildEmitters. A change to one without the
        // other would make the count differ from what is built.
        if (r >= 0 && r != n) {
            const CParticleEmitter& reference = *effect.GetEmitter(r);
            std::vector<int32_t> children;
            if (reference.kind != 6)
                children.push_back(r);
            else
                for (int32_t j = r + 1;
                     j < effect.GetEmitterCount() && effect.GetEmitter(j)->parentFolderUID == reference.GetId(); ++j)
                    children.push_back(j);
            for (int32_t j : children) {
                const int64_t sub = Count(j);
                if (sub < 0) return -1;
                each = std::min(each + sub, cap);
            }
        }
        state[i] = 2;
        total[i] = Mul(Mul(copies, std::max<int64_t>(e.count, 0)), each);
        return total[i];
    }
};

}  // namespace

// Returns the exact count up to limit, limit + 1 for anything above it, and -1 for a cycle. With
// limit 100, groups of 80 and 60 give 101. The limit has to be far enough below the 64-bit maximum
// that two capped totals can be added.
int64_t CountEffectParticles(const CParticleEffect& effect, int64_t limit) {
    SCounter counter{effect, limit + 1, std::vector<int8_t>(static_cast<size_t>(effect.GetEmitterCount()), 0),
                     std::vector<int64_t>(static_cast<size_t>(effect.GetEmitterCount()), 0)};
    int64_t sum = 0;
    // Each emitter counts once as a group in its own right, in addition to the times it is carried
    // by the particles of others.
    for (int32_t n = 0; n < effect.GetEmitterCount(); ++n) {
        const int64_t c = counter.Count(n);
        if (c < 0) return -1;
        sum = std::min(sum + c, counter.cap);
    }
    return sum;
}

}  // namespace plovengine
