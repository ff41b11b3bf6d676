// A material of a model: the texture references of its file node, the textures loaded for them
// through the game-texture cache, a sprite flag from its name, and its sub-materials.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plovengine/model/polfilereader.h"
#include "plovengine/resource/gametexture.h"

namespace plovengine {

class CPolyMaterial {
public:
    static constexpr int32_t kColourTexture = 1;
    static constexpr int32_t kAlphaMap = 6;
    static constexpr int32_t kLightMap = 7;
    static constexpr int32_t kNormalTexture = 8;
    static constexpr int32_t kNormalMap = 11;

    // References with an empty name are dropped; sprite when the name contains "(sprite)".
    CPolyMaterial(std::string name, int32_t flag, const std::vector<SPolTextureRef>& textures);

    // Loads the colour textures (and their frames), the light map and the normal texture, then
    // every sub-material's; the first failure is reported (by the loader or here) and ends it.
    bool LoadTextures(const std::string& folder, CGameTextureCache& cache);
    // This material or a descendant holds a normal texture.
    bool HasNormalTexture() const;
    // The scale of the first colour-texture reference; (1, 1) without one.
    std::pair<float, float> GetUVScale() const;
    // The name of the first reference of the type; empty when none.
    std::string GetTextureName(int32_t type) const;
    // Every texture held here and below.
    void CollectTextures(std::set<CGameTexture*>& out) const;
    std::string GetDebugText(int32_t depth) const;

    const std::string& GetName() const { return m_name; }
    int32_t GetFlag() const { return m_flag; }
    bool IsSprite() const { return m_sprite; }
    const std::vector<SPolTextureRef>& GetTextureRefs() const { return m_textures; }
    const TextureList& GetColourTextures() const { return m_colourTextures; }
    TextureList& GetColourTextures() { return m_colourTextures; }
    const GameTexturePtr& GetLightMap() const { return m_lightMap; }
    const GameTexturePtr& GetNormalTexture() const { return m_normalTexture; }
    // Slots may be empty after a removal.
    std::vector<std::unique_ptr<CPolyMaterial>>& GetChildren() { return m_children; }
    const std::vector<std::unique_ptr<CPolyMaterial>>& GetChildren() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }

private:
    std::string m_name;
    int32_t m_flag;
    std::vector<SPolTextureRef> m_textures;
    TextureList m_colourTextures;
    GameTexturePtr m_lightMap;
    GameTexturePtr m_normalTexture;
    bool m_sprite;
    std::vector<std::unique_ptr<CPolyMaterial>> m_children;
};

// folder + "\" + name; no second backslash after a folder that ends with one.
std::string JoinTexturePath(const std::string& folder, const std::string& name);

}  // namespace plovengine
