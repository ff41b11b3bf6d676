// Named texture images of the 3-D engine: a resource surface, an optional reduced copy for the
// scene's quality setting, shared by name through one cache per 3-D application, and the texture
// lists of materials, which grow into numbered frame sequences (name[1].ext, name[2].ext, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"

namespace plovengine {

class CResourceManager;

class CGameTexture {
public:
    explicit CGameTexture(int32_t reductionLevel = 0) : m_reductionLevel(reductionLevel) {}

    // Each loads the surface through the manager (plain image, image with its alpha map, alpha
    // variant, inverted pair), reports an image whose width or height is not a power of two
    // ("テクスチャ [name]\nは２の累乗サイズではありません", "法線テクスチャ [...]" for the normal
    // loads) and still uses it, and makes the reduced copy. False when there is no surface or the
    // reduced copy cannot be made.
    bool Load(CResourceManager& manager, const std::string& name);
    bool LoadWithAlphaMap(CResourceManager& manager, const std::string& name, const std::string& map);
    bool LoadNormal(CResourceManager& manager, const std::string& name);
    bool LoadNormalWithMap(CResourceManager& manager, const std::string& name, const std::string& map);
    // A surface made elsewhere (an atlas page); no power-of-two check.
    bool SetSurface(CResourceManager& manager, ISurface* surface, const std::string& name);
    // Remakes the reduced copy for level + offset (below 1: none, true).
    bool MakeReducedSurface(CResourceManager& manager);
    bool IsPowerOfTwo() const;

    // The image to draw: the reduced copy when level + offset is above 0, else the surface.
    ISurface* GetDrawSurface() const;
    ISurface* GetSurface() const { return m_surface.Get(); }
    ISurface* GetReducedSurface() const { return m_reduced.Get(); }
    const std::string& GetName() const { return m_name; }
    // CRC-32 of the name (0 for an empty one).
    uint32_t GetNameHash() const { return m_nameHash; }
    int32_t GetReductionLevel() const { return m_reductionLevel; }
    void SetReductionLevel(int32_t level) { m_reductionLevel = level; }
    int32_t GetReductionOffset() const { return m_reductionOffset; }
    void SetReductionOffset(int32_t offset) { m_reductionOffset = offset; }

private:
    bool Take(CResourceManager& manager, common::CInterfacePtr<ISurface> surface, const std::string& name, bool normal);

    common::CInterfacePtr<ISurface> m_surface;
    common::CInterfacePtr<ISurface> m_reduced;
    std::string m_name;
    uint32_t m_nameHash = 0;
    int32_t m_reductionLevel = 0;
    int32_t m_reductionOffset = 0;
};

using GameTexturePtr = std::shared_ptr<CGameTexture>;
using TextureList = std::vector<GameTexturePtr>;

// Textures by key: the name, or name + "+" + variant (an alpha-map name). Colour and normal
// textures are keyed apart, so a normal texture never comes back as the colour texture of the same
// name or the other way round. Loads run under the cache's lock: a name is loaded once even when
// loader threads ask for it together.
class CGameTextureCache {
public:
    explicit CGameTextureCache(CResourceManager& manager) : m_manager(manager) {}
    CGameTextureCache(const CGameTextureCache&) = delete;
    CGameTextureCache& operator=(const CGameTextureCache&) = delete;

    // The cached texture, loaded on a miss (with the map when a variant is given); empty when it
    // cannot be loaded (nothing cached).
    GameTexturePtr GetTexture(const std::string& name, const std::string& variant);
    GameTexturePtr GetNormalTexture(const std::string& name, const std::string& variant);
    // Gives every cached texture the level and remakes its reduced copy; false at the first copy
    // that cannot be made (the cache's own level then stays).
    bool SetReductionLevel(int32_t level);
    int32_t GetReductionLevel() const;
    // Drops every texture only the cache still holds.
    void ReleaseUnused();
    size_t GetCount() const;

    CResourceManager& GetManager() const { return m_manager; }
    // True the first time it is asked for a path: a texture that many look for and miss (every
    // particle of an effect, every load of it) is told once.
    bool FirstTellingOf(const std::string& path);

private:
    GameTexturePtr Get(const std::string& key, const std::string& name, const std::string& variant, bool normal);

    CResourceManager& m_manager;
    mutable thread::CCriticalSection m_lock;
    std::unordered_map<std::string, GameTexturePtr> m_textures;
    std::unordered_set<std::string> m_told;
    int32_t m_reductionLevel = 0;
};

// A material's colour textures: the texture of (name, map), then its frames name[1].ext,
// name[2].ext, ... (map likewise) for as long as their files exist and load. An empty name loads
// nothing and succeeds; a first texture that does not load is reported ("テクスチャ【 name 】\n
// の読み込みに失敗しました", with the map's name when there is one) and fails.
bool LoadTextureList(TextureList& list, const std::string& name, const std::string& map, CGameTextureCache& cache);
// The frame name: "tex.PNG", 2 → "tex[2].png". A name without extension gets none.
std::string MakeTextureFrameName(const std::string& name, int32_t index);
// The texture at index; the first one for an index outside the list; empty for an empty list.
GameTexturePtr GetTextureAt(const TextureList& list, int32_t index);

}  // namespace plovengine
