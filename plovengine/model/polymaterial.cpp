/*
 * Turns a material's texture references into textures obtained from the game-texture cache, and
 * answers queries over the tree of sub-materials below it. The constructor only stores references;
 * LoadTextures later finds them by type, joins each name to the folder and fills the texture
 * members. The texture queries read those members, so they find nothing before loading. Loading,
 * queries and debug text recurse through the children and skip empty slots.
 */
#include "plovengine/model/polymaterial.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

std::string JoinTexturePath(const std::string& folder, const std::string& name) {
    // AddBackslash knows a trail byte 0x5C of a two-byte character from a real backslash.
    return common::AddBackslash(folder) + name;
}

// The marker search reads m_name, not the parameter, which has already been moved from. This
// relies on m_name being declared before m_sprite.
CPolyMaterial::CPolyMaterial(std::string name, int32_t flag, const std::vector<SPolTextureRef>& textures)
    : m_name(std::move(name)), m_flag(flag), m_sprite(m_name.find("(sprite)") != std::string::npos) {
    for (const SPolTextureRef& t : textures)
        if (!t.name.empty()) m_textures.push_back(t);
}

std::string CPolyMaterial::GetTextureName(int32_t type) const {
    for (const SPolTextureRef& t : m_textures)
        if (t.type == type) return t.name;
    return {};
}

std::pair<float, float> CPolyMaterial::GetUVScale() const {
    for (const SPolTextureRef& t : m_textures)
        if (t.type == kColourTexture) return {t.uScale, t.vScale};
    return {1.0f, 1.0f};
}

// Old textures are dropped first, so a repeated load starts afresh. A failure returns at once and
// leaves whatever was loaded up to then in place.
bool CPolyMaterial::LoadTextures(const std::string& folder, CGameTextureCache& cache) {
    m_normalTexture.reset();
    m_lightMap.reset();
    m_colourTextures.clear();
    // An absent reference must give an empty path rather than the bare folder, because the tests
    // below take an empty path to mean that there is nothing to load.
    auto path = [&](int32_t type) {
        const std::string name = GetTextureName(type);
        return name.empty() ? std::string() : JoinTexturePath(folder, name);
    };
    if (!LoadTextureList(m_colourTextures, path(kColourTexture), path(kAlphaMap), cache)) return false;
    if (const std::string light = path(kLightMap); !light.empty()) {
        m_lightMap = cache.GetTexture(light, std::string());
        if (!m_lightMap)
            return ReportError(common::FormatString(
                common::Cp932("ライトマップテクスチャ【 %s 】\nの読み込みに失敗しました"), light.c_str()));
    }
    // The normal map is only looked up together with a normal texture; a reference to the map
    // alone loads nothing here.
    if (const std::string normal = path(kNormalTexture); !normal.empty()) {
        const std::string map = path(kNormalMap);
        m_normalTexture = cache.GetNormalTexture(normal, map);
        if (!m_normalTexture) {
            if (!map.empty())
                return ReportError(
                    common::FormatString(common::Cp932("法線テクスチャ【 %s / %s 】\nの読み込みに失敗しました"),
                                         normal.c_str(), map.c_str()));
            return ReportError(common::FormatString(common::Cp932("法線テクスチャ【 %s 】\nの読み込みに失敗しました"),
                                                    normal.c_str()));
        }
    }
    for (const auto& child : m_children)
        if (child && !child->LoadTextures(folder, cache)) return false;
    return true;
}

bool CPolyMaterial::HasNormalTexture() const {
    if (m_normalTexture) return true;
    for (const auto& child : m_children)
        if (child && child->HasNormalTexture()) return true;
    return false;
}

// The set holds raw pointers, so a texture shared by several materials appears once, and the
// pointers own nothing.
void CPolyMaterial::CollectTextures(std::set<CGameTexture*>& out) const {
    for (const GameTexturePtr& t : m_colourTextures)
        if (t) out.insert(t.get());
    if (m_lightMap) out.insert(m_lightMap.get());
    if (m_normalTexture) out.insert(m_normalTexture.get());
    for (const auto& child : m_children)
        if (child) child->CollectTextures(out);
}

namespace {

// A texture without a surface still yields four line ends, matching the four fields below, so each
// block keeps its line count.
std::string TextureBlock(const CGameTexture* texture) {
    ISurface* surface = texture ? texture->GetSurface() : nullptr;
    if (!surface) return "\n\n\n\n";
    return common::FormatString("%d\n%d\n%d\n%s\n", surface->GetWidth(), surface->GetHeight(),
                                surface->HasAlpha() ? 1 : 0, common::GetFileName(texture->GetName()).c_str());
}

}  // namespace

std::string CPolyMaterial::GetDebugText(int32_t depth) const {
    std::string text(static_cast<size_t>(std::max(depth, 0)), '>');
    text += m_name + "\n";
    // Only the first colour texture is printed, even when the list holds several.
    text += TextureBlock(m_colourTextures.empty() ? nullptr : m_colourTextures.front().get());
    text += TextureBlock(m_lightMap.get());
    text += TextureBlock(m_normalTexture.get());
    for (const auto& child : m_children)
        if (child) text += child->GetDebugText(depth + 1);
    return text;
}

}  // namespace plovengine
