// What scripts ask of an instance's skeleton and extent, and the debug line records drawn from
// it: a skeleton, the bone groups. The records are kept by the line-holding instance; its
// line-list view draws them.
#pragma once

#include <cstdint>

#include "foundation/math3d/math3d.h"

namespace plovengine {

class CInstance;
class CParticleEffectView;

// p x (bone n's current matrix x the instance's world matrix); p unchanged without a model or for
// n outside the bone matrices.
math3d::S3D GetBoneWorldPosition(const CInstance& instance, const math3d::S3D& p, int32_t bone);

// Replaces the lines of `lines` with the skeleton of `model`: per bone a double pyramid from the
// bone to its (last) child, 0.1 long for a childless bone; bone a 0x000000C0, else bone b
// 0x00FF0000, else 0x00C0C0C0. False, nothing changed, when `model` holds no model.
bool DrawSkeletonLines(CInstance& lines, const CInstance& model, int32_t boneA, int32_t boneB);

// Replaces the lines of `lines` with the bone groups of `model` that sit on a valid bone: spheres
// as three rings, capsules as rings at both ends and four joining lines.
void DrawBoneGroupLines(CInstance& lines, const CInstance& model, int32_t groupA, int32_t groupB);

// The model's vertex extent through the base matrix only (place, turn and scale left out); of a
// particle effect with emitters the extent of the live particles of its view (their world
// positions, each widened by its emitter's particle size, at least 1), starting empty (min
// +FLT_MAX, max -FLT_MAX: no view, or none alive). False for neither, or a model without vertices.
bool GetInstanceBounds(const CInstance& instance, math3d::S3D& minimum, math3d::S3D& maximum,
                       const CParticleEffectView* view = nullptr);

}  // namespace plovengine
