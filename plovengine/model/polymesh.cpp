/*
 * Keeps a mesh's render settings, bone list and face list in step while meshes are built, merged
 * and given back faces. Settings start from name markers, and CanMergeWith compares them, along
 * with the size of the joined bone list, before Merge appends one mesh to another. CollectBones
 * must run once the faces are filled and before any merging, since both merge methods expect
 * sorted, distinct bones. The ranges in backFaces index into faces, so code that reorders or
 * inserts faces must adjust them too.
 */
#include "plovengine/model/polymesh.h"

#include <algorithm>
#include <iterator>

#include "plovengine/model/polydata.h"

namespace plovengine {

namespace {

bool Has(const std::string& name, const char* marker) { return name.find(marker) != std::string::npos; }

}  // namespace

// The collision flag is set here and not in ResetSettings, so it survives resets. materialSprite
// must already be set when ResetSettings reads it.
CPolyMesh::CPolyMesh(std::string meshName, int32_t key, int32_t sub, bool secondUV, bool thirdUV, bool spriteMaterial)
    : name(std::move(meshName)),
      materialKey(key),
      subMaterial(sub),
      hasSecondUV(secondUV),
      hasThirdUV(thirdUV),
      materialSprite(spriteMaterial) {
    collision = name == "collision";
    ResetSettings();
}

// Faces are not touched: doubleSided may change here while back faces made earlier stay until
// RemoveBackFaces is called.
void CPolyMesh::ResetSettings() {
    sprite = materialSprite || Has(name, "(sprite)");
    skyDome = false;
    shadowDraw = true;
    makeShadow = !Has(name, "(nomakeshadow)");
    shadowValue = 1.0f;
    zWrite = true;
    parallaxScale = 0.1f;
    reliefScale = 0.1f;
    uvScrollU = uvScrollV = 0;
    specularColour = {1, 1, 1, 0};
    specularIntensity = 0;
    heightCollision = false;
    blendMode = 0;
    lighting = !Has(name, "(nolighting)");
    alphaBlending = Has(name, "(alpha)");
    environmentMapping = Has(name, "(env)");
    doubleSided = Has(name, "(both)");
    mergeAllowed = true;
}

void CPolyMesh::CollectBones(const std::vector<SPolyVertex>& vertices) {
    bones.clear();
    for (const SPolyFace& face : faces)
        for (const SPolyCorner& c : face) {
            // A corner whose vertex lies outside the list adds no bones instead of reading past
            // its end.
            if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= vertices.size()) continue;
            for (int32_t b : vertices[static_cast<size_t>(c.vertex)].boneIndices) bones.push_back(b);
        }
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
}

bool CPolyMesh::CanMergeWith(const CPolyMesh& o, int32_t boneLimit) const {
    if (!mergeAllowed || !o.mergeAllowed) return false;
    if (materialKey != o.materialKey || subMaterial != o.subMaterial || hasSecondUV != o.hasSecondUV ||
        hasThirdUV != o.hasThirdUV || sprite != o.sprite || skyDome != o.skyDome)
        return false;
    if (shadowDraw != o.shadowDraw || shadowValue != o.shadowValue || zWrite != o.zWrite ||
        parallaxScale != o.parallaxScale || reliefScale != o.reliefScale || uvScrollU != o.uvScrollU ||
        uvScrollV != o.uvScrollV || specularColour != o.specularColour || specularIntensity != o.specularIntensity ||
        heightCollision != o.heightCollision || collision != o.collision || blendMode != o.blendMode ||
        lighting != o.lighting || makeShadow != o.makeShadow || alphaBlending != o.alphaBlending ||
        environmentMapping != o.environmentMapping || doubleSided != o.doubleSided)
        return false;
    // Both lists are ascending and distinct: count their union.
    size_t i = 0, j = 0, n = 0;
    // Counts without building the union: {1, 3, 5} and {3, 7} step through 1, 3 (both advance), 5
    // and 7, giving 4, which fits a limit of 4 but not 3.
    while (i < bones.size() || j < o.bones.size()) {
        if (j == o.bones.size() || (i < bones.size() && bones[i] < o.bones[j]))
            ++i;
        else if (i == bones.size() || o.bones[j] < bones[i])
            ++j;
        else
            ++i, ++j;
        ++n;
    }
    return n <= static_cast<size_t>(boneLimit);
}

void CPolyMesh::Merge(const CPolyMesh& other) {
    // Taken before the insert, while it is still the index of the first appended face. With 10
    // faces here, the other's range (4, 4) becomes (14, 4), and the ranges stay ascending.
    const auto offset = static_cast<int32_t>(faces.size());
    for (const auto& [first, count] : other.backFaces) backFaces.emplace_back(first + offset, count);
    // No reserve of the exact sum: the insert grows the list geometrically, so a mesh that takes
    // many small ones in turn is not copied whole at each.
    faces.insert(faces.end(), other.faces.begin(), other.faces.end());
    std::vector<int32_t> joined;
    std::set_union(bones.begin(), bones.end(), other.bones.begin(), other.bones.end(), std::back_inserter(joined));
    bones.swap(joined);
    ++mergeCount;
}

// One pass over faces and ranges together, which needs the ranges ascending. With 6 faces and
// ranges (2, 2) and (5, 1), faces 0, 1 and 4 remain, in their old order.
void CPolyMesh::RemoveBackFaces() {
    if (backFaces.empty()) return;
    std::vector<SPolyFace> front;
    front.reserve(faces.size());
    size_t range = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        while (range < backFaces.size() &&
               static_cast<int64_t>(i) >= int64_t{backFaces[range].first} + backFaces[range].second)
            ++range;
        const bool back = range < backFaces.size() && static_cast<int64_t>(i) >= backFaces[range].first;
        if (!back) front.push_back(faces[i]);
    }
    faces.swap(front);
    backFaces.clear();
}

// Exactly 0 or 1 counts as wrapping, and the negated comparisons make a NaN count too. As v1 is
// the file's v plus 1.0, a file v of -0.25 is inside at 0.75, while 0.25 is outside at 1.25.
bool CPolyMesh::HasUVWrap() const {
    for (const SPolyFace& face : faces)
        for (const SPolyCorner& c : face)
            if (!(c.u1 > 0 && c.u1 < 1) || !(c.v1 > 0 && c.v1 < 1)) return true;
    return false;
}

}  // namespace plovengine
