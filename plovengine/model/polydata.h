// A model built from its polygon file and its EX entry: one vertex list, meshes split by material,
// sub-material and bone limit, materials with loaded textures, bones, tangents for normal maps,
// the EX settings, a texture atlas, optional merging and the ground-height helper. Shared
// read-only through the poly-data cache under its model name (empty for models made from script
// arrays, which are never cached).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/exreader.h"
#include "foundation/math3d/math3d.h"
#include "plovengine/model/heightmap.h"
#include "plovengine/model/motiondata.h"
#include "plovengine/model/polymaterial.h"
#include "plovengine/model/polymesh.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/resourcecache.h"

namespace plovengine {

class CResourceManager;

struct SPolyBone {
    std::string name;
    int32_t parentIndex = -1;
    math3d::SQuaternion rotation;
    math3d::S3D position;
};

struct SPolyVertex {
    math3d::S3D position;
    std::vector<int32_t> boneIndices;
    std::vector<float> weights;  // as many as bone indices, at most four
};

// One distinct (normal, vertex, object, group) combination; corners refer to it by index.
struct SPolyNormalKey {
    math3d::S3D normal;
    int32_t vertex = 0;
    int32_t object = 0;
    int32_t group = 0;
};

class CPolyData : public CResourceCacheObject<CPolyData> {
public:
    static constexpr int32_t kBoneLimit = 256;
    // A model of more meshes (objects times sub-material groups, split at the bone limit) fails its
    // build: each costs far more than the bytes of a small object.
    static constexpr int32_t kMaxMeshes = 1 << 16;
    static constexpr int32_t kFirstAtlasKey = 1000;
    static constexpr int32_t kAtlasPageSize = 2048;

    CPolyData(std::string name, CResourceCache<CPolyData>* cache);

    // Builds the model from the file image and the model's EX tree (may be null). The surface
    // factory and the graph only compose atlas pages. False leaves a model that is not to be used;
    // memory that cannot be had fails the build like a damaged file.
    bool Build(const uint8_t* data, size_t size, IEXTreeReader* exTree, const std::string& path,
               CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory, IGraph* graph,
               bool merge);

    // ---- Queries
    bool GetBoneName(int32_t index, std::string& out) const;
    bool GetBoneParent(int32_t index, int32_t& out) const;
    // The first bone named with "(Root)"; else of the roots: none 0, one that one, several the
    // first named with "Root", else the first root.
    int32_t FindRootBone() const;
    bool GetBoundingBox(math3d::S3D& minimum, math3d::S3D& maximum) const;
    // The corner positions of every face of the selected meshes; false at a corner whose vertex
    // is outside the vertex list.
    bool CollectTriangles(std::vector<ModelTriangle>& out, const std::function<bool(const CPolyMesh&)>& select) const;
    std::string GetDebugText() const;
    std::vector<float> GetTransformedPositions(const math3d::SMatrix& matrix) const;
    std::vector<int32_t> GetPolygonVertexIndices() const;

    // ---- Materials
    // The material of the key; with children the child at the index (a missing or empty slot: the
    // first child slot); without children the material itself. Null when the key is unknown.
    CPolyMaterial* FindMaterial(int32_t key, int32_t subMaterial) const;
    int32_t ResolveSubMaterialIndex(int32_t key, int32_t index) const;
    bool HasNormalTextures() const;
    // A top-level material leaves the map; a descendant is deleted and its slot emptied.
    bool RemoveMaterial(const CPolyMaterial* material);
    std::string GetMaterialDebugText() const;
    int32_t GetTextureMemorySize() const;

    // ---- Build steps and EX settings
    void ApplyMeshExtraData(IEXTreeReader* exTree);
    void AddBackFaces();
    void MergeMeshes();
    bool BuildTextureAtlas(CResourceManager& manager, ISurfaceFactory* surfaceFactory, IGraph* graph);
    // After new EX text: settings back to the defaults and read again, motion entries read anew,
    // back faces of double-sided meshes made again from each mesh's own front faces.
    void ReapplyEXData(IEXTreeReader* exTree);

    // ---- Read directly by the scene
    const std::map<int32_t, std::unique_ptr<CPolyMaterial>>& GetMaterials() const { return m_materials; }
    const std::vector<SPolyBone>& GetBones() const { return m_bones; }
    const std::vector<std::unique_ptr<CPolyMesh>>& GetMeshes() const { return m_meshes; }
    const std::vector<SPolyVertex>& GetVertices() const { return m_vertices; }
    const std::vector<SPolyNormalKey>& GetNormalKeys() const { return m_normalKeys; }
    const std::vector<math3d::S3D>& GetTangents() const { return m_tangents; }
    const MotionEntryList& GetMotionEntries() const { return m_motionEntries; }
    const math3d::S3D& GetOffset() const { return m_offset; }
    float GetScale() const { return m_scale; }
    float GetShadowBoneRadius() const { return m_shadowBoneRadius; }
    float GetBoundingRadius() const { return m_boundingRadius; }
    int32_t GetFaceCount() const { return m_faceCount; }
    const std::string& GetPath() const { return m_path; }
    const CHeightMap& GetHeightMap() const { return m_heightMap; }

protected:
    ~CPolyData() override;

private:
    struct SNormalKeyHash;
    int32_t FindOrAddNormalKey(const math3d::S3D& normal, int32_t vertex, int32_t object, int32_t group);
    bool BuildModel(const uint8_t* data, size_t size, IEXTreeReader* exTree, const std::string& path,
                    CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory,
                    IGraph* graph, bool merge);
    bool BuildMeshes(std::vector<std::unique_ptr<SPolObject>>& objects);
    // Removes each of the materials from wherever it sits in the tree.
    void RemoveMaterials(const std::unordered_set<const CPolyMaterial*>& materials);
    void ComputeTangents();
    void ApplyEXSettings(IEXTreeReader* exTree);
    void ReadMotionEntries(IEXTreeReader* exTree);
    // Meshes that may go onto an atlas page: their material resolved, or null.
    CPolyMaterial* AtlasCandidateMaterial(const CPolyMesh& mesh) const;
    void CountFaces();
    void SortMeshes();

    math3d::S3D m_offset;
    float m_scale = 1.0f;
    float m_shadowBoneRadius = 0.1f;
    MotionEntryList m_motionEntries;
    int32_t m_boneLimit = kBoneLimit;
    std::map<int32_t, std::unique_ptr<CPolyMaterial>> m_materials;
    int32_t m_firstAtlasKey = kFirstAtlasKey;
    std::vector<SPolyBone> m_bones;
    std::vector<std::unique_ptr<CPolyMesh>> m_meshes;
    std::vector<SPolyVertex> m_vertices;
    std::vector<SPolyNormalKey> m_normalKeys;
    std::string m_path;
    int32_t m_faceCount = 0;
    std::vector<math3d::S3D> m_tangents;
    CHeightMap m_heightMap;
    float m_boundingRadius = 0;
    // Normal-key look-up while the model is built or its back faces are made: key → index.
    struct SNormalKeyIndex;
    std::unique_ptr<SNormalKeyIndex> m_normalIndex;
    struct SMergeKey;
};

}  // namespace plovengine
