/*
 * Turns emitters and their running particles into coloured lines appended to the caller's list,
 * which is never cleared here. DrawEmitterInstanceGizmos leads the walk: it draws the emitter
 * through DrawEmitterGizmo and hands its particles to BuildParticleGizmoLines, which calls back
 * for child groups, so the two recurse into each other. Circles and boxes are laid out in local
 * axes, turned by an orientation and then moved to their centre. Emitter shapes are evaluated at
 * frame t, while particle lines use the corners and positions the particles already hold.
 */
#include "plovengine/particles/emittergizmo.h"

#include <cmath>

#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleemitter.h"
#include "plovengine/particles/particlesim.h"

namespace plovengine {
namespace {

using math3d::S3D;
using math3d::SMatrix;
using math3d::SQuaternion;

// A twentieth of a full turn in radians (2 pi / 20), so 20 points go round once without repeating
// the first.
constexpr float kStep = 0.31415927f;
// Sine and cosine of 45 degrees: a quaternion with this in one axis and in w is a quarter turn
// about that axis.
constexpr float kHalfRoot = 0.70710678f;

uint32_t Colour(float r, float g, float b) { return math3d::SColorF{r, g, b, 1}.ToARGB(); }
const uint32_t kWhite = Colour(1, 1, 1);
const uint32_t kCyan = Colour(0, 0.8f, 0.8f);
const uint32_t kYellow = Colour(1, 1, 0);
const uint32_t kPink = Colour(1, 0.5f, 1);
const uint32_t kShape = Colour(0.3f, 0.75f, 0.85f);

S3D EmittergizmoScale(const S3D& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

SMatrix Matrix(const SQuaternion& q) {
    SMatrix m;
    q.ToMatrix(m);
    return m;
}

// The Hamilton product a b: b's turn first, then a's.
SQuaternion Product(const SQuaternion& a, const SQuaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The cone and arrow shapes of the line lists: a ring of 20 base points and 20 lines to the apex;
// an arrow 0.75 long along local +y with a cone head.
void AddCone(std::vector<SLine>& lines, float r, float h, const S3D& base, uint32_t colour, const SMatrix& m) {
    // The matrix acts first and base is added untransformed, so base is an offset in the caller's
    // space. AddArrow passes a bare rotation with the tip as base; the direction cone puts its
    // translation into m and passes a zero base.
    auto at = [&](const S3D& v) { return v.TransformCoord(m) + base; };
    S3D ring[20];
    for (int a = 0; a < 20; ++a) {
        const float angle = static_cast<float>(a) * kStep;
        ring[a] = at({std::cos(angle) * r, 0, std::sin(angle) * r});
    }
    // The ring has 19 lines here and one that closes it; with the 20 lines to the apex a cone adds
    // 40.
    for (int a = 0; a < 19; ++a) AddGizmoLine(lines, ring[a], ring[a + 1], colour);
    AddGizmoLine(lines, ring[19], ring[0], colour);
    const S3D apex = at({0, h, 0});
    for (const S3D& b : ring) AddGizmoLine(lines, apex, b, colour);
}

void AddArrow(std::vector<SLine>& lines, const S3D& origin, const SQuaternion& q) {
    const SMatrix r = Matrix(q);
    const S3D tip = origin + S3D{0, 0.75f, 0}.TransformCoord(r);
    const uint32_t colour = Colour(1, 0, 1);
    // The head's base sits on the end of the shaft, so the apex reaches 0.75 + 0.25 = 1 from the
    // origin.
    AddCone(lines, 0.125f, 0.25f, tip, colour, r);
    AddGizmoLine(lines, origin, tip, colour);
}

S3D EmittergizmoCross(const S3D& a, const S3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void AddVectorArrow(std::vector<SLine>& lines, const S3D& o, const S3D& d, const S3D& up) {
    // p is at right angles to both d and up, so the barbs spread sideways as seen along up.
    const S3D p = EmittergizmoCross(d, up).Normalize();
    // d is not normalised here: shaft and head grow with its length, while the barbs stay 0.05 to
    // each side.
    const S3D tip = o + EmittergizmoScale(d, 0.4f);
    const S3D base = o + EmittergizmoScale(d, 0.32f);
    const uint32_t colour = Colour(1, 0, 0);
    AddGizmoLine(lines, o, tip, colour);
    AddGizmoLine(lines, base + EmittergizmoScale(p, 0.05f), tip, colour);
    AddGizmoLine(lines, base - EmittergizmoScale(p, 0.05f), tip, colour);
}

}  // namespace

void AddGizmoLine(std::vector<SLine>& lines, const S3D& a, const S3D& b, uint32_t colour) {
    lines.push_back({a, colour, b, colour});
}

void AddGizmoCircle(std::vector<SLine>& lines, const S3D& centre, float radius, uint32_t colour,
                    const SQuaternion& orientation) {
    const SMatrix r = Matrix(orientation);
    S3D points[20];
    for (int k = 0; k < 20; ++k) {
        const float a = static_cast<float>(k) * kStep;
        points[k] = centre + S3D{radius * std::cos(a), 0, radius * std::sin(a)}.TransformCoord(r);
    }
    for (int k = 0; k < 19; ++k) AddGizmoLine(lines, points[k], points[k + 1], colour);
    AddGizmoLine(lines, points[0], points[19], colour);
}

void AddGizmoBox(std::vector<SLine>& lines, const S3D& centre, const S3D& extents, uint32_t colour,
                 const SQuaternion& orientation) {
    const SMatrix r = Matrix(orientation);
    S3D c[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the corner number choose the side in x, y and z: corner 5 (binary
        // 101) is at +x, -y, +z. The extents are full edge lengths, hence the halves.
        const S3D local{(i & 1 ? 0.5f : -0.5f) * extents.x, (i & 2 ? 0.5f : -0.5f) * extents.y,
                        (i & 4 ? 0.5f : -0.5f) * extents.z};
        c[i] = centre + local.TransformCoord(r);
    }
    // Corners that differ in one bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) AddGizmoLine(lines, c[i], c[i | bit], colour);
}

void AddGizmoCameraBox(std::vector<SLine>& lines, const S3D& centre, float a, uint32_t colour,
                       const SQuaternion& orientation) {
    AddGizmoBox(lines, centre, {a, a, a}, colour, orientation);
    const SMatrix r = Matrix(orientation);
    // The signs go round the square, so neighbouring entries are neighbouring corners and the last
    // loop can close the hood with (i + 1) % 4.
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    S3D hood[4];
    for (int i = 0; i < 4; ++i) {
        const S3D face = centre + S3D{sx[i] * a / 2, sy[i] * a / 2, a / 2}.TransformCoord(r);
        // The hood's rim is 1.5 times as wide as the cube's face and lies a quarter edge in front
        // of it: for a = 0.2 the face corners are at 0.1 and the rim corners at 0.15 on each axis.
        hood[i] = centre + S3D{sx[i] * 0.75f * a, sy[i] * 0.75f * a, 0.75f * a}.TransformCoord(r);
        AddGizmoLine(lines, face, hood[i], colour);
    }
    for (int i = 0; i < 4; ++i) AddGizmoLine(lines, hood[i], hood[(i + 1) % 4], colour);
}

void AddDirectionGizmo(const CParticleEmitter& emitter, std::vector<SLine>& lines, float t, const S3D& p) {
    if (emitter.directionType != 1) return;
    // Compared as doubles: a frame beyond the int range, or NaN, matches no key and is never cast.
    if (static_cast<double>(std::trunc(t)) != static_cast<double>(emitter.GetFirstPositionKeyFrame())) return;
    const S3D d = emitter.direction.Normalize();
    // Builds the shortest turn from +y to d without trigonometry: the axis is the cross product
    // (d.z, 0, -d.x), and s / 2 is the cosine of half the angle. For d = (1, 0, 0), s is the root
    // of 2 and q is (0, 0, -0.707, 0.707), a quarter turn about z that takes +y to +x.
    const float s = std::sqrt(2 * d.y + 2);
    SQuaternion q;
    // With d straight down s is 0; the division is skipped and q keeps its constructed value.
    if (s != 0) q = {d.z / s, 0, -d.x / s, s / 2};
    AddArrow(lines, p, q);
    // Written as a negated range so that NaN also leaves here.
    if (!(emitter.directionAngle > 0 && emitter.directionAngle < 90)) return;
    SMatrix m;
    // The scale comes before q so that it stretches the cone's round base along its own z axis,
    // not along a world axis.
    m.SetScaling(1, 1, emitter.directionAngleZScale);
    math3d::SMatrix::Multiply(m, m, math3d::MakeRotationZMatrix(-1, 0));
    math3d::SMatrix::Multiply(m, m, math3d::MakeTranslationMatrix(0, 1, 0));
    math3d::SMatrix::Multiply(m, m, Matrix(q));
    math3d::SMatrix::Multiply(m, m, math3d::MakeTranslationMatrix(p.x, p.y, p.z));
    // With height 1, a base radius of tan(angle) puts the sides at directionAngle from the axis
    // while the z scale is 1: 45 degrees gives radius 1.
    AddCone(lines, std::tan(emitter.directionAngle * math3d::kPi / 180), 1, {0, 0, 0}, kPink, m);
}

void AddSpawnAreaGizmo(const CParticleEmitter& emitter, std::vector<SLine>& lines, const S3D& p, const SQuaternion& o) {
    const float r = emitter.spawnRange.x;
    const float h = emitter.spawnRange.y;
    switch (emitter.spawnPositionType) {
    case 1:
        // Three rings in mutually perpendicular planes outline a sphere. Product applies its right
        // operand first, so the quarter turn moves the ring out of the local x-z plane before o
        // turns the whole figure; swapping the operands would turn about world axes.
        AddGizmoCircle(lines, p, r, Colour(1, 0.25f, 0.25f), Product(o, {0, 0, -kHalfRoot, kHalfRoot}));
        AddGizmoCircle(lines, p, r, Colour(0, 0.8f, 0), o);
        AddGizmoCircle(lines, p, r, Colour(0.4f, 0.4f, 1), Product(o, {kHalfRoot, 0, 0, kHalfRoot}));
        break;
    case 2: AddGizmoCircle(lines, p, r, kShape, o); break;
    // Here all three components of spawnRange count, as full edge lengths; the round shapes take x
    // as radius, and type 4 also takes y as height.
    case 3: AddGizmoBox(lines, p, emitter.spawnRange, kShape, o); break;
    case 4: {
        AddGizmoCircle(lines, p, r, kShape, o);
        AddGizmoCircle(lines, p + S3D{0, h, 0}, r, kShape, o);
        // The upright lines stay vertical whatever the turn.
        for (const S3D& d : {S3D{r, 0, 0}, S3D{-r, 0, 0}, S3D{0, 0, r}, S3D{0, 0, -r}})
            AddGizmoLine(lines, p + d, p + d + S3D{0, h, 0}, kShape);
        break;
    }
    default: break;
    }
}

void DrawEmitterGizmo(std::vector<SLine>& lines, const CParticleEffect& effect, float t, int32_t n) {
    const CParticleEmitter* emitter = effect.GetEmitter(n);
    if (!emitter || !emitter->visible) return;
    const std::vector<SEmitterPathKey>& keys = emitter->positionKeys;
    for (size_t i = 0; i < keys.size(); ++i) {
        const SEmitterPathKey& key = keys[i];
        // Each key's box is turned as the emitter is at that key's own frame, not at t.
        const SQuaternion o = emitter->EvaluateOrientation(&effect, static_cast<float>(key.frame));
        // With moveType 1, keys 0, 3, 6 and so on are cyan and those between them white.
        const uint32_t colour = emitter->moveType == 1 && i % 3 == 0 ? kCyan : kWhite;
        const S3D at{key.x, key.y, key.z};
        if (emitter->kind == 4)
            AddGizmoCameraBox(lines, at, 0.1f, colour, o);
        else
            AddGizmoBox(lines, at, {0.1f, 0.1f, 0.1f}, colour, o);
        // Straight lines join the keys, whatever path EvaluatePosition follows between them.
        if (i > 0) AddGizmoLine(lines, {keys[i - 1].x, keys[i - 1].y, keys[i - 1].z}, at, kWhite);
    }
    const SEmitterPathValue v = emitter->EvaluatePosition(t);
    const S3D p{v[0], v[1], v[2]};
    const SQuaternion o = emitter->EvaluateOrientation(&effect, t);
    // The size test must come first, since front() and back() need a non-empty vector. Outside the
    // keys' frames only this larger yellow box is left out; the direction and spawn shapes below
    // are still attempted.
    if (keys.size() > 1 && static_cast<float>(keys.front().frame) <= t && t <= static_cast<float>(keys.back().frame)) {
        if (emitter->kind == 4)
            AddGizmoCameraBox(lines, p, 0.2f, kYellow, o);
        else
            AddGizmoBox(lines, p, {0.2f, 0.2f, 0.2f}, kYellow, o);
    }
    AddDirectionGizmo(*emitter, lines, t, p);
    AddSpawnAreaGizmo(*emitter, lines, p, o);
}

bool DrawEmitterInstanceGizmos(const CParticleEmitterInstance& instance, float t, std::vector<SLine>& lines,
                               const CParticleEffect& effect, const S3D& cameraAxis) {
    const CParticleEmitter* emitter = effect.GetEmitter(instance.emitterIndex);
    // Nothing to draw is not a failure: false would end the caller's whole walk.
    if (!emitter) return true;
    if (emitter->showGizmo) DrawEmitterGizmo(lines, effect, t, instance.emitterIndex);
    if (emitter->showParticleGizmo)
        for (const auto& particle : instance.particles)
            if (particle && !BuildParticleGizmoLines(*particle, t, lines, effect, cameraAxis, emitter->showGizmo))
                return false;
    for (const auto& copy : instance.loopCopies)
        if (copy && !DrawEmitterInstanceGizmos(*copy, t, lines, effect, cameraAxis)) return false;
    return true;
}

bool BuildParticleGizmoLines(const CParticle& particle, float t, std::vector<SLine>& lines,
                             const CParticleEffect& effect, const S3D& cameraAxis, bool highlighted) {
    // A hidden particle hides its child groups too, as this test comes before the descent into
    // them.
    if (!particle.visible) return true;
    if (particle.Emitter().kind == 0) {
        const std::array<S3D, 4>& c = particle.billboard.Corners();
        const uint32_t colour = highlighted ? Colour(0.4f, 0.4f, 1) : kWhite;
        // Corners are numbered row by row (0 and 1 on top, 2 and 3 below), so these four pairs are
        // the outline and the diagonals 0-3 and 1-2 stay out.
        AddGizmoLine(lines, c[0], c[1], colour);
        AddGizmoLine(lines, c[0], c[2], colour);
        AddGizmoLine(lines, c[1], c[3], colour);
        AddGizmoLine(lines, c[2], c[3], colour);
        const S3D& p = particle.worldPosition;
        for (const S3D& edge : {c[1] - c[0], c[2] - c[0]}) {
            const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
            // Each arm of the cross reaches an eighth of the edge to either side of p: an edge of
            // length 2 gives arms of 0.25 and a line of 0.5.
            const S3D u = EmittergizmoScale(edge.Normalize(), length / 8);
            AddGizmoLine(lines, p - u, p + u, colour);
        }
        AddVectorArrow(lines, p, particle.moveDirection, cameraAxis);
        return true;
    }
    // Child groups take their emitters from the same effect, and a false from one stops the walk
    // and is passed up.
    if (particle.Emitter().kind == 2)
        for (const auto& group : particle.childGroups)
            if (group && !DrawEmitterInstanceGizmos(*group, t, lines, effect, cameraAxis)) return false;
    return true;
}

}  // namespace plovengine
