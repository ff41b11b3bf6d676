/*
 * Turns an instance's bones and bone groups into coloured line records, and measures the extent of
 * its model or particle effect. The two drawing functions empty the line list of one instance,
 * then refill it from the bones of another. Both place points through GetBoneWorldPosition, so the
 * lines come out in world space and follow the bone matrices current at the call. They are a
 * snapshot: after the bones move, the drawing function has to be called again. The extent query
 * shares none of this and only reads the instance and, for effects, the view passed in.
 */
#include "plovengine/scene/debuglines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math3d/vectors.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/particles/particlesim.h"
#include "plovengine/scene/instance.h"

namespace plovengine {
namespace {

using math3d::S3D;

using math3d::Length;
using math3d::Scaled;

void Add(std::vector<SLine>& lines, const S3D& a, const S3D& b, uint32_t colour) {
    lines.push_back({a, colour, b, colour});
}

// Three rings of 20 segments about the centre: y fixed, x fixed, z fixed.
void AddCircle(std::vector<SLine>& lines, const S3D& c, float radius, uint32_t colour) {
    constexpr int kSegments = 20;
    // A twentieth of a full turn in radians: 20 x 0.31415927 = 6.2831854, so the last segment ends
    // where the first began. Changing kSegments means changing this too, or the rings stay open or
    // overlap.
    constexpr float kStep = 0.31415927f;
    for (int plane = 0; plane < 3; ++plane) {
        for (int i = 0; i < kSegments; ++i) {
            const float a0 = kStep * static_cast<float>(i);
            const float a1 = kStep * static_cast<float>(i + 1);
            auto at = [&](float a) {
                const float u = std::cos(a) * radius;
                const float v = std::sin(a) * radius;
                if (plane == 0) return S3D{c.x + u, c.y, c.z + v};
                if (plane == 1) return S3D{c.x, c.y + u, c.z + v};
                return S3D{c.x + u, c.y + v, c.z};
            };
            Add(lines, at(a0), at(a1), colour);
        }
    }
}

}  // namespace

S3D GetBoneWorldPosition(const CInstance& instance, const S3D& p, int32_t bone) {
    const CMatrixList& matrices = instance.Bones().GetBoneMatrices();
    // The range test must come before the cast below, where a bone of -1 would turn into a huge
    // index.
    if (!instance.GetPolyData().Get() || bone < 0 || bone >= matrices.GetCount()) return p;
    math3d::SMatrix m;
    // The bone matrix goes first and the world matrix second; matrix products depend on order, so
    // swapping them would place the point elsewhere.
    math3d::SMatrix::Multiply(m, matrices[static_cast<size_t>(bone)], instance.GetWorldMatrix());
    return p.TransformCoord(m);
}

bool DrawSkeletonLines(CInstance& lines, const CInstance& model, int32_t boneA, int32_t boneB) {
    const common::CInterfacePtr<CPolyData> data = model.GetPolyData();
    if (!data.Get()) return false;
    std::vector<SLine>& out = lines.DebugLines();
    out.clear();
    const std::vector<SPolyBone>& bones = data->GetBones();
    const int32_t n = static_cast<int32_t>(bones.size());
    std::vector<int32_t> child(bones.size(), -1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = bones[static_cast<size_t>(i)].parentIndex;
        // A later bone overwrites an earlier one: if bones 1 and 2 both have parent 0, child[0]
        // ends as 2. Bones whose parent index is out of range are nobody's child.
        if (p >= 0 && p < n) child[static_cast<size_t>(p)] = i;
    }
    for (int32_t i = 0; i < n; ++i) {
        const S3D o = GetBoneWorldPosition(model, {0, 0, 0}, i);
        const int32_t c = child[static_cast<size_t>(i)];
        // Only the distance is taken from the child; the direction of the pyramid is the bone's
        // own x axis, along which the tip is placed next.
        const float length = c == -1 ? 0.1f : Length(GetBoneWorldPosition(model, {0, 0, 0}, c) - o);
        const S3D t = GetBoneWorldPosition(model, {length, 0, 0}, i);
        // Bone a is tested first, so it wins when both indices are equal; an index that matches no
        // bone, such as -1, highlights nothing.
        const uint32_t colour = i == boneA ? 0x000000C0u : i == boneB ? 0x00FF0000u : 0x00C0C0C0u;
        const S3D m = o + Scaled(t - o, 0.25f);
        // Subtracting the origin leaves the direction of the bone's y axis, and normalising
        // removes any scale, so the waist reaches 0.01 world units to each side whatever the
        // bone's size.
        const S3D u = (GetBoneWorldPosition(model, {0, 1, 0}, i) - o).Normalize();
        const S3D w = (GetBoneWorldPosition(model, {0, 0, 1}, i) - o).Normalize();
        const S3D ring[4] = {m + Scaled(u, 0.01f), m - Scaled(u, 0.01f), m + Scaled(w, 0.01f), m - Scaled(w, 0.01f)};
        // Entries 0 and 1 lie opposite each other, as do 2 and 3; joining each of the first pair
        // to each of the second gives the four sides of the waist without its diagonals. With the
        // lines to both ends, a bone takes 12 lines.
        for (int a = 0; a < 2; ++a)
            for (int b = 2; b < 4; ++b) Add(out, ring[a], ring[b], colour);
        for (const S3D& r : ring) Add(out, o, r, colour);
        for (const S3D& r : ring) Add(out, t, r, colour);
    }
    return true;
}

void DrawBoneGroupLines(CInstance& lines, const CInstance& model, int32_t groupA, int32_t groupB) {
    std::vector<SLine>& out = lines.DebugLines();
    out.clear();
    const CBoneSimulation& bones = model.Bones();
    const std::vector<SBoneGroup>& groups = bones.GetGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        const SBoneGroup& group = groups[g];
        // GetBoneWorldPosition returns the point unchanged for a bad bone, so without this test
        // the group would be drawn at its untransformed coordinates.
        if (group.boneIndex < 0 || group.boneIndex >= bones.GetBoneCount()) continue;
        // Counts skipped groups as well, so groupA and groupB are positions in the full group
        // list.
        const int32_t i = static_cast<int32_t>(g);
        const uint32_t colour = i == groupA ? 0x0040FFFFu : i == groupB ? 0x00FFFF40u : 0x00FF40FFu;
        auto world = [&](const S3D& p) { return GetBoneWorldPosition(model, p, group.boneIndex); };
        if (group.kind == SBoneGroup::kSphere) {
            AddCircle(out, world(group.centre), lines.GetScale().x * group.radius, colour);
        } else if (group.kind == SBoneGroup::kCapsule) {
            AddCircle(out, world(group.centre), group.radius, colour);
            AddCircle(out, world(group.second), group.radius, colour);
            const float r = group.radius;
            const S3D offsets[4] = {{0, -r, 0}, {0, r, 0}, {0, 0, r}, {0, 0, -r}};
            // The offset is added before the transform, so the joining lines turn with the bone,
            // while the rings keep to the world's axis planes.
            for (const S3D& d : offsets) Add(out, world(group.centre + d), world(group.second + d), colour);
        }
    }
}

namespace {

// Every visible particle of the groups, their loop copies and their particles' child groups.
void AddLiveParticles(const std::vector<std::unique_ptr<CParticleEmitterInstance>>& groups, S3D& minimum,
                      S3D& maximum) {
    for (const auto& group : groups) {
        if (!group) continue;
        // The recursive calls widen the same two corners, so the result covers the whole tree of
        // groups.
        AddLiveParticles(group->loopCopies, minimum, maximum);
        for (const auto& particle : group->particles) {
            if (!particle) continue;
            // Child groups are visited before the visibility test, so a hidden particle still lets
            // its visible children count.
            AddLiveParticles(particle->childGroups, minimum, maximum);
            if (!particle->visible) continue;
            // With a start size of 0.5 the margin is 1, and a particle at x = 5 covers 4 to 6.
            const float e = std::max(1.0f, particle->Emitter().size.start);
            const S3D& p = particle->worldPosition;
            minimum = {std::min(minimum.x, p.x - e), std::min(minimum.y, p.y - e), std::min(minimum.z, p.z - e)};
            maximum = {std::max(maximum.x, p.x + e), std::max(maximum.y, p.y + e), std::max(maximum.z, p.z + e)};
        }
    }
}

}  // namespace

bool GetInstanceBounds(const CInstance& instance, S3D& minimum, S3D& maximum, const CParticleEffectView* view) {
    if (const common::CInterfacePtr<CPolyData> data = instance.GetPolyData(); data.Get()) {
        S3D lo, hi;
        // Reading into locals leaves the caller's corners untouched on failure.
        if (!data->GetBoundingBox(lo, hi)) return false;
        minimum = lo.TransformCoord(instance.GetBaseMatrix());
        maximum = hi.TransformCoord(instance.GetBaseMatrix());
        return true;
    }
    const std::shared_ptr<CParticleEffect>& effect = instance.GetParticleEffect();
    if (!effect || effect->GetEmitterCount() == 0) return false;
    // The particle positions live in the effect's view; without one the extent stays empty.
    minimum = {FLT_MAX, FLT_MAX, FLT_MAX};
    // Starting inverted lets the first visible particle set both corners, with no special case for
    // it.
    maximum = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (view) AddLiveParticles(view->Groups(), minimum, maximum);
    return true;
}

}  // namespace plovengine
