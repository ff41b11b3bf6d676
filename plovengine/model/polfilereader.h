// The polygon file (".pol", versions 0 to 5) parsed from a memory image into plain records: a
// material tree with texture references, objects (vertices with bone weights, UV sets, colours,
// faces) and bones. The reader is the only place that knows the layout (docs/formats.md).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/math3d/math3d.h"

namespace plovengine {

// Types: 1 colour texture, 6 its alpha map, 7 light map, 8 normal texture, 11 its map; others
// carry no meaning.
struct SPolTextureRef {
    std::string name;
    int32_t type = 0;
    float uScale = 1.0f;
    float vScale = 1.0f;
};

struct SPolMaterialNode {
    std::string name;
    bool flag = false;
    std::vector<SPolTextureRef> textures;
    std::vector<std::unique_ptr<SPolMaterialNode>> children;
};

struct SPolBoneWeight {
    int32_t boneId = 0;
    float weight = 0;
    int32_t boneIndex = -1;
};

struct SPolVertex {
    math3d::S3D position;
    std::vector<SPolBoneWeight> weights;  // at most four after reading
};

struct SPolFace {
    std::array<int32_t, 3> position{};
    std::array<int32_t, 3> uv1{}, uv2{}, uv3{};
    std::array<uint32_t, 3> colour{};
    std::array<uint8_t, 3> extra{};
    std::array<math3d::S3D, 3> normal{};
    int32_t subMaterial = 0;
    float lowestHeight = 0;
};

struct SPolObject {
    std::string name;
    int32_t material = 0;
    std::vector<SPolVertex> vertices;
    std::vector<std::array<float, 2>> uvs;  // set 1, then set 2, then set 3
    std::vector<SPolFace> faces;
    bool hasSecondUV = false;
    bool hasExtraBytes = false;
};

struct SPolBone {
    int32_t parentIndex = -1;
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    math3d::SQuaternion rotation;
    math3d::S3D position;
};

class CPolFileReader {
public:
    static constexpr int32_t kMaxVersion = 5;
    static constexpr int32_t kMaxMaterialDepth = formatconst::kPolMaxMaterialDepth;
    // Bounds of one file. A record costs several times its smallest stored size once read and
    // built (a material node or texture reference ten times, a face six, a weighted vertex eight),
    // so counts past these are refused before anything is sized for them.
    static constexpr int64_t kMaxMaterialRecords = 1 << 16;  // material nodes and texture references
    static constexpr int32_t kMaxObjects = 1 << 16;          // the dropped legacy objects not counted
    static constexpr int64_t kMaxVertices = 1 << 20;         // over all objects, legacy ones included
    static constexpr int64_t kMaxFaces = 1 << 20;            // the same
    static constexpr int32_t kMaxBones = 1 << 20;

    explicit CPolFileReader(float scale = 0.0254f) : m_scale(scale) {}

    // The whole image; one reader per image. False on any fault (see docs/formats.md), memory
    // that cannot be had included; the only fault reported is a vertex without weights in a model
    // with bones.
    bool Read(const uint8_t* data, size_t size);

    int32_t GetVersion() const { return m_version; }
    std::vector<std::unique_ptr<SPolMaterialNode>>& GetMaterialRoots() { return m_materials; }
    std::vector<std::unique_ptr<SPolObject>>& GetObjects() { return m_objects; }
    std::vector<SPolBone>& GetBones() { return m_bones; }
    float GetBoundingRadius() const;

private:
    bool ReadImage(const uint8_t* data, size_t size);
    bool TakeMaterialRecords(int64_t n);
    bool ReadMaterials(fileimage::CFileImageAnalyser& r);
    bool ReadMaterialTree(fileimage::CFileImageAnalyser& r, SPolMaterialNode& node, int32_t depth);
    bool ReadTextures(fileimage::CFileImageAnalyser& r, std::vector<SPolTextureRef>& out);
    bool ReadObjects(fileimage::CFileImageAnalyser& r);
    // One object; track false for the dropped legacy objects (no bounding radius).
    bool ReadObject(fileimage::CFileImageAnalyser& r, SPolObject& o, bool track);
    bool ReadBones(fileimage::CFileImageAnalyser& r);
    bool Finish();

    float m_scale;
    int32_t m_version = -1;
    std::vector<std::unique_ptr<SPolMaterialNode>> m_materials;
    std::vector<std::unique_ptr<SPolObject>> m_objects;
    std::vector<SPolBone> m_bones;
    float m_largestSquaredDistance = 0;
    int64_t m_materialBudget = kMaxMaterialRecords;
    int64_t m_vertexBudget = kMaxVertices;
    int64_t m_faceBudget = kMaxFaces;
};

}  // namespace plovengine
