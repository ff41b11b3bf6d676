// Gizmo lines of particle emitters while a scene is edited: path keys as small boxes joined by
// lines, the emitter's place at the frame, its direction cone and its spawn shape, and the lines of
// its particles. Only line records are made here; the line-list view draws them.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "plovengine/scene/line.h"

namespace plovengine {

class CParticleEffect;
class CParticleEmitter;
class CParticleEmitterInstance;
class CParticle;

void AddGizmoLine(std::vector<SLine>& lines, const math3d::S3D& a, const math3d::S3D& b, uint32_t colour);
// 20 points in the local x-z plane, turned by the orientation and closed into a ring.
void AddGizmoCircle(std::vector<SLine>& lines, const math3d::S3D& centre, float radius, uint32_t colour,
                    const math3d::SQuaternion& orientation);
// The 12 edges of a box of the extents about the centre, turned by the orientation.
void AddGizmoBox(std::vector<SLine>& lines, const math3d::S3D& centre, const math3d::S3D& extents, uint32_t colour,
                 const math3d::SQuaternion& orientation);
// A cube of edge a with a hood opening towards local +z.
void AddGizmoCameraBox(std::vector<SLine>& lines, const math3d::S3D& centre, float a, uint32_t colour,
                       const math3d::SQuaternion& orientation);
// Direction type 1 on the first position key's frame only: an arrow along the direction and, for
// angles strictly between 0 and 90 degrees, the cone of directions.
void AddDirectionGizmo(const CParticleEmitter& emitter, std::vector<SLine>& lines, float t, const math3d::S3D& p);
void AddSpawnAreaGizmo(const CParticleEmitter& emitter, std::vector<SLine>& lines, const math3d::S3D& p,
                       const math3d::SQuaternion& orientation);

// The lines of emitter n at frame t; nothing for an invalid index or an emitter not visible.
void DrawEmitterGizmo(std::vector<SLine>& lines, const CParticleEffect& effect, float t, int32_t n);
// The walk over one running emitter of a view and its loop copies: the emitter's gizmo when
// showGizmo is set, its particles' lines when showParticleGizmo is set.
bool DrawEmitterInstanceGizmos(const CParticleEmitterInstance& instance, float t, std::vector<SLine>& lines,
                               const CParticleEffect& effect, const math3d::S3D& cameraAxis);
// One particle's lines: its billboard's edges and crosses and its direction arrow (kind 0), its
// child groups (kind 2); nothing while it is not visible.
bool BuildParticleGizmoLines(const CParticle& particle, float t, std::vector<SLine>& lines,
                             const CParticleEffect& effect, const math3d::S3D& cameraAxis, bool highlighted);

}  // namespace plovengine
