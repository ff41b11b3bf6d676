/*
 * Converts a model's material definitions into draw materials holding device textures, and picks
 * the material or pair of materials a mesh is drawn with. BuildDrawMaterialTable makes one entry
 * per definition, and Set descends through the children, so a material is a tree. The lookup hands
 * out plain pointers into that tree; the table owns them, and rebuilding it ends their life.
 */
#include "plovengine/draw/drawmaterial.h"

#include "plovengine/model/polydata.h"
#include "plovengine/model/polymaterial.h"

namespace plovengine {

namespace {

namespace drawmaterial {
// A missing texture, or one without a draw surface, gives a null pointer and no error.
SurfaceTexturePtr DeviceTexture(const CGameTexture* texture, CSurfaceTextureCache& cache) {
    ISurface* surface = texture ? texture->GetDrawSurface() : nullptr;
    return surface ? cache.GetTexture(surface) : SurfaceTexturePtr();
}
}  // namespace drawmaterial

// A null texture counts as created; otherwise a material with an empty texture place would never
// become ready.
bool Created(const SurfaceTexturePtr& texture) { return !texture || texture->IsCreated(); }

}  // namespace

void CDrawMaterial::Reset() {
    extraTexture1.reset();
    extraTexture2.reset();
    textures.clear();
    values[0] = values[1] = values[2] = 0;
}

bool CDrawMaterial::Set(const CPolyMaterial& definition, CSurfaceTextureCache& cache) {
    Reset();
    variants = definition.GetFlag() != 0;
    const auto [u, v] = definition.GetUVScale();
    uScale = u;
    vScale = v;
    const TextureList& colour = definition.GetColourTextures();
    textures.resize(colour.size());
    // Textures without a surface keep their place as null, so indices match those of the
    // definition.
    for (size_t i = 0; i < colour.size(); ++i) textures[i] = drawmaterial::DeviceTexture(colour[i].get(), cache);
    extraTexture1 = drawmaterial::DeviceTexture(definition.GetLightMap().get(), cache);
    extraTexture2 = drawmaterial::DeviceTexture(definition.GetNormalTexture().get(), cache);
    for (const auto& child : definition.GetChildren()) {
        if (!child) {
            // The empty place is kept because FindDrawMaterial picks children by position.
            children.push_back(nullptr);
            continue;
        }
        auto made = std::make_unique<CDrawMaterial>();
        made->Set(*child, cache);
        children.push_back(std::move(made));
    }
    name = definition.GetName();
    return true;
}

bool CDrawMaterial::IsReady() const {
    for (const SurfaceTexturePtr& t : textures)
        if (!Created(t)) return false;
    if (!Created(extraTexture1) || !Created(extraTexture2)) return false;
    for (const auto& child : children)
        if (child && !child->IsReady()) return false;
    return true;
}

bool CDrawMaterial::HasSecondExtraTexture() const {
    if (extraTexture2) return true;
    for (const auto& child : children)
        if (child && child->HasSecondExtraTexture()) return true;
    return false;
}

// An index outside the list falls back to the first texture: with two textures, both -1 and 5 give
// texture 0. The result can still be null.
CSurfaceTexture* CDrawMaterial::GetTexture(int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < textures.size()) return textures[static_cast<size_t>(index)].get();
    return textures.empty() ? nullptr : textures.front().get();
}

bool BuildDrawMaterialTable(DrawMaterialTable& table, const CPolyData& model, CSurfaceTextureCache& cache) {
    table.clear();
    for (const auto& [key, definition] : model.GetMaterials()) {
        if (!definition) return false;
        auto material = std::make_unique<CDrawMaterial>();
        material->Set(*definition, cache);
        table[key] = std::move(material);
    }
    return true;
}

// With variants on, the child numbered variant is taken, or the first child if that one is absent.
// When a second material is wanted, the pair is the first two children of the chosen child if it
// has variants itself, else of the top material. So for plain children A and B the pair is A and B
// whatever the variant. A material without children then fails, unless its own variants flag is
// set.
bool FindDrawMaterial(const DrawMaterialTable& table, int32_t key, int32_t variant, bool secondMaterial,
                      CDrawMaterial*& primary, CDrawMaterial*& secondary) {
    auto found = table.find(key);
    primary = found == table.end() ? nullptr : found->second.get();
    CDrawMaterial* m = primary;
    if (!m) return false;
    if (m->variants && !m->children.empty()) {
        CDrawMaterial* child = nullptr;
        if (variant >= 0 && static_cast<size_t>(variant) < m->children.size())
            child = m->children[static_cast<size_t>(variant)].get();
        if (!child) child = m->children.front().get();
        if (child) primary = child;
    }
    if (!secondMaterial) return primary != nullptr;
    if (!primary->variants) {
        primary = m;
    } else if (primary->children.empty()) {
        // Success with a single material: secondary is not written here, nor on the other returns
        // above, so the caller must set it beforehand.
        return true;
    }
    secondary = primary->children.size() >= 2 ? primary->children[1].get() : nullptr;
    if (primary->children.empty()) {
        primary = nullptr;
        return false;
    }
    primary = primary->children.front().get();
    return primary != nullptr;
}

// One such material anywhere in the table is enough, children included; MakeBuffersOnce uses this
// to decide on tangents for the whole vertex buffer.
bool AnyHasSecondExtraTexture(const DrawMaterialTable& table) {
    for (const auto& [key, material] : table)
        if (material && material->HasSecondExtraTexture()) return true;
    return false;
}

}  // namespace plovengine
