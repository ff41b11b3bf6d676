// Draw-time materials: the device textures of a model material (its colour textures and their
// frames, light map, normal map) and its children, in a table keyed by the model's material keys.
// A material is ready when every device texture it refers to has been created by the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plovengine/resource/surfacetexture.h"

namespace plovengine {

class CPolyData;
class CPolyMaterial;

using SurfaceTexturePtr = std::shared_ptr<CSurfaceTexture>;

class CDrawMaterial {
public:
    CDrawMaterial() = default;
    CDrawMaterial(const CDrawMaterial&) = delete;
    CDrawMaterial& operator=(const CDrawMaterial&) = delete;

    // From a model material: its variant flag, the u and v scale of its colour texture, a device
    // texture entry per colour texture that holds an image (the reduced copy when there is one),
    // the light map and the normal map likewise, one child per child (empty slots stay empty).
    // Always true.
    bool Set(const CPolyMaterial& definition, CSurfaceTextureCache& cache);
    // Releases the textures and zeroes the three values; children and name stay.
    void Reset();
    // Every texture set here and in the children is created on the device.
    bool IsReady() const;
    // This material or a child has a normal map.
    bool HasSecondExtraTexture() const;
    // The entry at index; the first for an index outside the list; null for an empty list.
    CSurfaceTexture* GetTexture(int32_t index) const;

    bool variants = false;
    float uScale = 1.0f, vScale = 1.0f;
    uint32_t values[3] = {0, 0, 0};
    std::vector<SurfaceTexturePtr> textures;
    SurfaceTexturePtr extraTexture1;  // light map
    SurfaceTexturePtr extraTexture2;  // normal map
    std::vector<std::unique_ptr<CDrawMaterial>> children;
    std::string name;
};

using DrawMaterialTable = std::unordered_map<int32_t, std::unique_ptr<CDrawMaterial>>;

// Empties the table, then one material per model material in ascending key order; false at a
// missing material (those made so far stay).
bool BuildDrawMaterialTable(DrawMaterialTable& table, const CPolyData& model, CSurfaceTextureCache& cache);
// The material of a mesh: of the key, its variant child (the first child for a variant outside the
// children) when it holds variants; a layered material (secondMaterial) uses the first two children
// as primary and secondary. False when there is none; secondary is written only for a layered one.
bool FindDrawMaterial(const DrawMaterialTable& table, int32_t key, int32_t variant, bool secondMaterial,
                      CDrawMaterial*& primary, CDrawMaterial*& secondary);
// Some material or child has a normal map.
bool AnyHasSecondExtraTexture(const DrawMaterialTable& table);

}  // namespace plovengine
