// What the 3-D renderer draws: draw objects behind one interface, each with a bounding sphere for
// fitting the shadow maps; the pass-wide context a draw reads; and the draw list the instance views
// fill every frame (objects drawn one by one, opaque meshes sorted and drawn in batches).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/shaderparam.h"
#include "plovengine/draw/paletteddrawparam.h"

namespace plovengine {

class CRenderDevice;
class CMesh;

// Draw passes: 0 opaque, 1 edge, 2 depth pre-pass of translucent geometry, 3 Z map, 4 alpha
// blended, 5 additive, 6 overlay lines.
enum DrawPass : int32_t {
    kPassOpaque = 0,
    kPassEdge = 1,
    kPassDepthPrePass = 2,
    kPassZMap = 3,
    kPassAlpha = 4,
    kPassAdditive = 5,
    kPassOverlay = 6,
};

class CSphereVolume {
public:
    CSphereVolume() = default;
    CSphereVolume(float x, float y, float z, float radius) : x(x), y(y), z(z), radius(radius) {}
    virtual ~CSphereVolume() = default;
    CSphereVolume(const CSphereVolume&) = default;
    CSphereVolume& operator=(const CSphereVolume&) = default;
    bool operator==(const CSphereVolume& o) const { return x == o.x && y == o.y && z == o.z && radius == o.radius; }

    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
};

// The sphere around every sphere of the list; a zero sphere for none.
CSphereVolume MergeSphereVolumes(std::span<const CSphereVolume> spheres);

// What one pass's draws share: the render device, the pass's render block and the capability
// record. The renderer owns and fills it.
class CRenderContext {
public:
    // Shader switches, shader, constants and textures of one draw.
    bool SetupDraw(const IDrawParam& draw);

    CRenderDevice* device = nullptr;
    CRenderParam render;
    graphengine::SCapabilityRecord capabilities{2, 0};
};

class IDrawInstance {
public:
    // False is a failure that stops the pass; a pass the object does not draw in answers true.
    virtual bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) = 0;
    virtual bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) = 0;
    virtual bool IsTranslucent() const = 0;
    // View-space depth from the last frame build.
    virtual float GetDepth() const = 0;
    // Identity of the texture the object draws with (which 0 or 1); 0 for none.
    virtual uintptr_t GetSortKey(int32_t which) const = 0;
    virtual bool CastsShadow() const = 0;
    virtual const CSphereVolume* GetBoundingSphere() const = 0;
    virtual ~IDrawInstance() = default;
};

// The per-frame state of the poly or motion object that owns a set of meshes.
struct SOwnerDrawState {
    bool receivesShadow = false;
    bool castsShadow = false;
    bool edge = false;
    bool depthPrePass = false;  // motion objects
    math3d::SMatrix world;
    const IBoneMatrixSource* matrices = nullptr;  // motion objects
};

// One frame's draws: objects drawn one by one in order, and the opaque unskinned meshes that are
// sorted and drawn in runs of equal meshes.
class CDrawList {
public:
    void Clear();
    // Sorts the meshes by MeshLess and cuts them into runs of MeshEquals meshes.
    void SortAndBatchMeshes();

    std::vector<IDrawInstance*> objects;
    std::vector<CMesh*> meshes;
    std::vector<std::span<CMesh* const>> batches;

private:
    // A mesh's values in MeshLess order, as ordered numbers two to a word (the owner's flags alone).
    struct SSortKey {
        std::array<uint64_t, 7> values;
        CMesh* mesh;
    };
    struct SGroupRange {
        uintptr_t address;
        uint32_t start;
        uint32_t count;
        size_t slot;
    };
    std::vector<SSortKey> m_sortKeys;
    std::vector<uint32_t> m_sortOrder;
    std::vector<std::pair<uintptr_t, uint32_t>> m_groupSlots;  // open addressing: group → range
    std::vector<SGroupRange> m_groups;
    std::vector<uint32_t> m_groupRank;
    std::vector<uint32_t> m_groupOfMesh;
};

}  // namespace plovengine
