// The drawable form of a model: its meshes become draw groups bound to draw materials, every
// distinct corner one vertex of one shared vertex buffer, the triangles one index buffer (16-bit
// while the vertices allow), and a skinned group carries its matrix palette. Shared through the
// resource manager's mesh-list cache; built on any thread, its device buffers made and drawn on
// the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/drawparams.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/shaderparam.h"
#include "plovengine/draw/drawmaterial.h"
#include "plovengine/draw/matrixlist.h"
#include "plovengine/draw/paletteddrawparam.h"
#include "plovengine/draw/vertexkeys.h"
#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CPolyData;
class CRenderDevice;

class CMeshBuffers {
public:
    // The index buffer, then the vertex buffer; false when either is missing or will not bind.
    bool Bind() const;
    void Release();

    common::CInterfacePtr<IVertexBuffer> vertexBuffer;
    common::CInterfacePtr<IIndexBuffer> indexBuffer;
};

class CMeshDrawGroup {
public:
    // Binds the buffers, sets the draw up through the render device (with the palette as the bone
    // list when the block is skinned) and draws the group's triangles.
    bool Draw(const IDrawParam& draw, CRenderDevice& device, const IRenderParam& render,
              const graphengine::SCapabilityRecord& capabilities) const;
    // The same, one instance per instance matrix of the block.
    bool DrawInstanced(const IDrawParam& draw, CRenderDevice& device, const IRenderParam& render,
                       const graphengine::SCapabilityRecord& capabilities) const;
    // The caster draws: the shadow map sets the draw up instead of the render device.
    bool DrawShadow(const IDrawParam& draw, IShadowCaster& shadowMap) const;
    bool DrawShadowInstanced(const IDrawParam& draw, IShadowCaster& shadowMap) const;

    int32_t GetTriangleCount() const { return static_cast<int32_t>(triangles.size()); }

    std::string meshName;
    // The mesh's position among the model's meshes.
    int32_t meshIndex = -1;
    CMeshBuffers* buffers = nullptr;
    // Vertex numbers of each triangle's corners, in the face's corner order.
    std::vector<std::array<int32_t, 3>> triangles;
    // Model bone number → palette slot.
    std::unordered_map<int32_t, int32_t> boneSlots;
    CMatrixIndexList palette;
    int32_t firstIndex = 0;
    int32_t lowestVertex = 0;
    int32_t vertexRange = 0;
    bool skinned = false;
    CDrawMaterial* material = nullptr;
    CDrawMaterial* secondMaterial = nullptr;

private:
    bool DrawTriangles(const IDrawParam& draw, bool instanced) const;
};

class CConstMeshList : public CResourceCacheObject<CConstMeshList> {
public:
    CConstMeshList(std::string name, CResourceCache<CConstMeshList>* cache)
        : CResourceCacheObject(std::move(name), cache) {}

    // Draw materials, then a group per mesh with faces, its vertices numbered by first use across
    // the groups. Skinned: every group gets its palette and each vertex its bone slots; a vertex
    // with more than four bones, or a bone number outside 0 to 1023, fails with a report. A mesh
    // whose material is not found fails ("メッシュ【 name 】にマテリアルが存在しません").
    bool Build(const CPolyData& polyData, bool skinned, CSurfaceTextureCache& textures);

    // The vertex buffer exists and is created and filled.
    bool IsVertexBufferReady() const;
    // True at once when there is no vertex.
    bool CreateVertexBuffer(const CPolyData& polyData, bool withTangents, bool withBones, IGraphEngine* engine);
    // True at once when there is no triangle.
    bool CreateIndexBuffer(IGraphEngine* engine);
    // The bytes the buffers are made from.
    std::vector<uint8_t> MakeVertexBytes(const CPolyData& polyData, bool withTangents, bool withBones) const;
    std::vector<uint8_t> MakeIndexBytes() const;
    bool UsesIndex32() const { return m_vertices.size() > 0xFFFF; }

    int32_t GetVertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    int32_t GetIndexCount() const { return m_indexCount; }
    const std::vector<SVertexKey>& GetVertices() const { return m_vertices; }
    const std::vector<std::unique_ptr<CMeshDrawGroup>>& GetDrawGroups() const { return m_groups; }
    const DrawMaterialTable& GetDrawMaterials() const { return m_materials; }
    CMeshBuffers& GetBuffers() { return m_buffers; }
    bool IsSkinned() const { return m_skinned; }
    // The vertex and index buffers of the model's meshes, made by the first drawer of the list
    // (shared between every object drawing it); true when they exist.
    bool MakeBuffersOnce(const CPolyData& model, IGraphEngine* engine);
    // Set by the first drawer once both buffers exist.
    bool AreBuffersMade() const { return m_buffersMade; }
    void SetBuffersMade(bool made) { m_buffersMade = made; }

protected:
    ~CConstMeshList() override = default;

private:
    void Empty();

    DrawMaterialTable m_materials;
    std::vector<std::unique_ptr<CMeshDrawGroup>> m_groups;
    std::vector<SVertexKey> m_vertices;
    int32_t m_indexCount = 0;
    CMeshBuffers m_buffers;
    bool m_skinned = false;
    bool m_buffersMade = false;
};

}  // namespace plovengine
