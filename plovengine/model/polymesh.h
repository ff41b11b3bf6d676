// A mesh of a model: triangles that share one material, one set of render settings and at most
// the model's bone limit of bones. Settings come from markers in the object's name and from the
// model's EX entry "メッシュ追加データ".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plovengine {

struct SPolyVertex;

// One triangle corner. Each v is the file's v plus 1.0.
struct SPolyCorner {
    int32_t vertex = -1;
    int32_t normalKey = -1;
    uint32_t colour = 0xFFFFFFFFu;
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0, u3 = 0, v3 = 0;
    int32_t extra = 0;
};

using SPolyFace = std::array<SPolyCorner, 3>;

class CPolyMesh {
public:
    // Every setting at its default, then the name markers: "(nomakeshadow)", "(nolighting)",
    // "(alpha)", "(env)", "(both)", "(sprite)" anywhere (case-sensitive); collision only for the
    // whole name "collision".
    CPolyMesh(std::string name, int32_t materialKey, int32_t subMaterial, bool hasSecondUV, bool hasThirdUV,
              bool materialSprite);

    // The bone list from the faces' vertices: distinct, ascending.
    void CollectBones(const std::vector<SPolyVertex>& vertices);
    // Render settings back to the defaults and name markers (sprite from the material the mesh
    // was made with); faces, bones, collision and merge count stay.
    void ResetSettings();
    bool CanMergeWith(const CPolyMesh& other, int32_t boneLimit) const;
    // Appends the other's faces and bones (ascending again); one more merged mesh.
    void Merge(const CPolyMesh& other);
    // 1 when a corner's set-1 u or v lies outside the open interval 0..1.
    bool HasUVWrap() const;
    // Drops the back faces AddBackFaces appended (recorded in backFaces).
    void RemoveBackFaces();
    bool IsCollision() const { return collision; }
    bool IsHeightCollision() const { return heightCollision; }
    int32_t GetFaceCount() const { return static_cast<int32_t>(faces.size()); }

    std::string name;
    int32_t materialKey;
    int32_t subMaterial;
    bool hasSecondUV;
    bool hasThirdUV;
    bool sprite = false;
    bool skyDome = false;
    std::vector<SPolyFace> faces;
    std::vector<int32_t> bones;
    bool shadowDraw = true;
    bool makeShadow = true;
    float shadowValue = 1.0f;
    bool zWrite = true;
    float parallaxScale = 0.1f;
    float reliefScale = 0.1f;
    float uvScrollU = 0, uvScrollV = 0;
    std::array<float, 4> specularColour{1, 1, 1, 0};
    float specularIntensity = 0;
    bool heightCollision = false;
    bool collision = false;
    int32_t blendMode = 0;  // 0 normal, 1 additive
    bool lighting = true;
    bool alphaBlending = false;
    bool environmentMapping = false;
    bool doubleSided = false;
    bool mergeAllowed = true;
    int32_t mergeCount = 0;
    // The sprite flag of the material the mesh was made with, kept for resets: an atlas page's
    // material, which the mesh may have moved to, is never a sprite material.
    bool materialSprite = false;
    // Ranges (first face, count) of the back faces made for a double-sided mesh, ascending.
    std::vector<std::pair<int32_t, int32_t>> backFaces;
};

}  // namespace plovengine
