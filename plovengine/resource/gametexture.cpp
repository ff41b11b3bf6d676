/*
 * Holds textures with an optional reduced copy for drawing, and a keyed cache that shares them. A
 * texture list asks the cache for each frame; on a miss the cache makes a texture at its current
 * reduction level, and that texture fetches its surface from the resource manager and builds the
 * reduced copy. A later change of level rebuilds the copies inside the same texture objects, so
 * whoever holds one sees the change. The cache's map, level and told paths are used under one
 * lock, while the textures take no lock themselves.
 */
#include "plovengine/resource/gametexture.h"

#include <bit>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/wembly/zlibcodec.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

// The test for n > 0 must come first: the lowest negative value, cast to unsigned, has a single
// bit set and would pass.
bool IsPowerOfTwoSize(int32_t n) { return n > 0 && std::has_single_bit(static_cast<uint32_t>(n)); }

// Normal textures are keyed apart from colour textures of the same name; '*' cannot stand in a
// file name, so no colour key can start with it.
std::string TextureKey(const std::string& name, const std::string& variant, bool normal) {
    std::string key = normal ? "*" : "";
    key += name;
    // A normal texture "hero.png" with the variant "mask.png" gets the key "*hero.png+mask.png",
    // so each pairing of name and map is a separate entry.
    if (!variant.empty()) key += "+" + variant;
    return key;
}

}  // namespace

// The common end of the four loaders. They clear both surfaces before fetching, so a null surface
// here leaves the texture empty instead of showing its former picture.
bool CGameTexture::Take(CResourceManager& manager, common::CInterfacePtr<ISurface> surface, const std::string& name,
                        bool normal) {
    if (surface.IsNull()) return false;
    m_surface = std::move(surface);
    // An odd size is reported but does not fail the load; the texture is still used.
    if (!IsPowerOfTwo()) {
        const char* format = normal ? "法線テクスチャ [%s]\nは２の累乗サイズではありません"
                                    : "テクスチャ [%s]\nは２の累乗サイズではありません";
        ReportError(common::FormatString(common::Cp932(format), name.c_str()));
    }
    if (!MakeReducedSurface(manager)) return false;
    m_name = name;
    m_nameHash = name.empty() ? 0 : wembly::Crc32(name.data(), name.size());
    return true;
}

bool CGameTexture::Load(CResourceManager& manager, const std::string& name) {
    m_surface.Reset();
    m_reduced.Reset();
    common::CInterfacePtr<CResourceSurface> surface = manager.GetSurface(name);
    return Take(manager, common::CInterfacePtr<ISurface>(surface.Get(), true), name, false);
}

bool CGameTexture::LoadWithAlphaMap(CResourceManager& manager, const std::string& name, const std::string& map) {
    m_surface.Reset();
    m_reduced.Reset();
    common::CInterfacePtr<CResourceSurface> surface = manager.GetSurfaceWithAlphaMap(name, map, false);
    return Take(manager, common::CInterfacePtr<ISurface>(surface.Get(), true), name, false);
}

bool CGameTexture::LoadNormal(CResourceManager& manager, const std::string& name) {
    m_surface.Reset();
    m_reduced.Reset();
    common::CInterfacePtr<CResourceSurface> surface = manager.GetAlphaSurface(name);
    return Take(manager, common::CInterfacePtr<ISurface>(surface.Get(), true), name, true);
}

bool CGameTexture::LoadNormalWithMap(CResourceManager& manager, const std::string& name, const std::string& map) {
    m_surface.Reset();
    m_reduced.Reset();
    common::CInterfacePtr<CResourceSurface> surface = manager.GetSurfaceWithAlphaMap(name, map, true);
    return Take(manager, common::CInterfacePtr<ISurface>(surface.Get(), true), name, true);
}

// Takes a ready-made surface, without the null test and the size report that the loaders go
// through.
bool CGameTexture::SetSurface(CResourceManager& manager, ISurface* surface, const std::string& name) {
    m_surface.SetInterface(surface);
    if (!MakeReducedSurface(manager)) return false;
    m_name = name;
    m_nameHash = name.empty() ? 0 : wembly::Crc32(name.data(), name.size());
    return true;
}

bool CGameTexture::MakeReducedSurface(CResourceManager& manager) {
    // Dropped first, so that no copy of an earlier surface or level stays behind when no reduction
    // is wanted or the new copy cannot be made.
    m_reduced.Reset();
    // The texture's own offset shifts the common level: level 2 with offset -1 gives 1, while
    // level 1 with offset -2 gives -1, which is raised to 0 and means no copy.
    const int32_t shift = std::max(0, m_reductionLevel + m_reductionOffset);
    if (shift < 1) return true;
    m_reduced = manager.MakeReducedSurface(m_surface.Get(), shift);
    return m_reduced.IsValid();
}

bool CGameTexture::IsPowerOfTwo() const {
    ISurface* surface = m_surface.Get();
    return surface && IsPowerOfTwoSize(surface->GetWidth()) && IsPowerOfTwoSize(surface->GetHeight());
}

ISurface* CGameTexture::GetDrawSurface() const {
    // Tests the same sum as MakeReducedSurface and falls back to the full surface when there is no
    // reduced copy.
    return m_reductionLevel + m_reductionOffset > 0 && m_reduced.IsValid() ? m_reduced.Get() : m_surface.Get();
}

// ---- The cache --------------------------------------------------------------------------

GameTexturePtr CGameTextureCache::Get(const std::string& key, const std::string& name, const std::string& variant,
                                      bool normal) {
    // Held through the load as well, so two threads asking for the same key cannot both load it;
    // requests for other keys wait meanwhile.
    thread::CCriticalLock lock(m_lock);
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->second;
    auto texture = std::make_shared<CGameTexture>(m_reductionLevel);
    bool loaded;
    if (normal)
        loaded = variant.empty() ? texture->LoadNormal(m_manager, name)
                                 : texture->LoadNormalWithMap(m_manager, name, variant);
    else
        loaded = variant.empty() ? texture->Load(m_manager, name) : texture->LoadWithAlphaMap(m_manager, name, variant);
    // A failure is not stored, so the next request for this key tries the load again.
    if (!loaded) return {};
    m_textures.emplace(key, texture);
    return texture;
}

GameTexturePtr CGameTextureCache::GetTexture(const std::string& name, const std::string& variant) {
    return Get(TextureKey(name, variant, false), name, variant, false);
}

GameTexturePtr CGameTextureCache::GetNormalTexture(const std::string& name, const std::string& variant) {
    return Get(TextureKey(name, variant, true), name, variant, true);
}

bool CGameTextureCache::SetReductionLevel(int32_t level) {
    thread::CCriticalLock lock(m_lock);
    if (level == m_reductionLevel) return true;
    for (auto& [key, texture] : m_textures) {
        if (texture->GetReductionLevel() == level) continue;
        texture->SetReductionLevel(level);
        // A texture without a surface only takes the level; there is nothing to reduce.
        if (texture->GetSurface() && !texture->MakeReducedSurface(m_manager)) return false;
    }
    // Written last, so the cache's own level stays as it was when a copy cannot be made.
    m_reductionLevel = level;
    return true;
}

int32_t CGameTextureCache::GetReductionLevel() const {
    thread::CCriticalLock lock(m_lock);
    return m_reductionLevel;
}

void CGameTextureCache::ReleaseUnused() {
    thread::CCriticalLock lock(m_lock);
    // A count of 1 means that the map alone holds the texture. The lock keeps Get from handing out
    // another reference between the test and the removal.
    std::erase_if(m_textures, [](const auto& item) { return item.second.use_count() == 1; });
}

bool CGameTextureCache::FirstTellingOf(const std::string& path) {
    thread::CCriticalLock lock(m_lock);
    // The insertion succeeds only for a path not yet in the set, so a repeated path gives false.
    return m_told.insert(path).second;
}

size_t CGameTextureCache::GetCount() const {
    thread::CCriticalLock lock(m_lock);
    return m_textures.size();
}

// ---- Texture lists ----------------------------------------------------------------------

std::string MakeTextureFrameName(const std::string& name, int32_t index) {
    // Index 1 turns "fire.PNG" into "fire[1].png": the number goes before the extension, which
    // comes back in lower case. A name without an extension becomes "fire[1]".
    std::string frame = common::RemoveExtension(name) + common::FormatString("[%d]", index);
    const std::string extension = common::GetExtensionLower(name);
    if (!extension.empty()) frame += "." + extension;
    return frame;
}

bool LoadTextureList(TextureList& list, const std::string& name, const std::string& map, CGameTextureCache& cache) {
    list.clear();
    // An empty name means no texture, which is a success with an empty list.
    if (name.empty()) return true;
    GameTexturePtr first = cache.GetTexture(name, map);
    if (!first) {
        if (!map.empty())
            return ReportError(common::FormatString(
                common::Cp932("テクスチャ【 %s 】\n【 %s 】\nの読み込みに失敗しました"), name.c_str(), map.c_str()));
        return ReportError(
            common::FormatString(common::Cp932("テクスチャ【 %s 】\nの読み込みに失敗しました"), name.c_str()));
    }
    list.push_back(first);
    CResourceManager& manager = cache.GetManager();
    // The plain name is frame 0, so numbering starts at 1 and ends at the first gap: with
    // "fire[1].png" and "fire[3].png" present, the list holds two textures.
    for (int32_t i = 1; i < INT32_MAX; ++i) {
        const std::string frame = MakeTextureFrameName(name, i);
        const std::string frameMap = map.empty() ? std::string() : MakeTextureFrameName(map, i);
        if (!manager.FileExists(frame)) break;
        // With a map, a frame needs its own numbered map too; a missing one ends the list without
        // failing it.
        if (!map.empty() && !manager.FileExists(frameMap)) break;
        GameTexturePtr texture = cache.GetTexture(frame, frameMap);
        if (!texture) break;
        list.push_back(texture);
    }
    return true;
}

GameTexturePtr GetTextureAt(const TextureList& list, int32_t index) {
    if (list.empty()) return {};
    // An index outside the list gives the first frame: in a list of three, both -1 and 3 return
    // frame 0.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return list.front();
    return list[static_cast<size_t>(index)];
}

}  // namespace plovengine
