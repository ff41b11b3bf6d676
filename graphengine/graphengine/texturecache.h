// One device texture per surface: the graphics engine's GetCachedTexture goes through this cache.
// A texture leaves the cache only at the first purge after its last outside user let it go.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"

namespace graphengine {

class CTextureCache;

// The cache's wrapper of one device texture. Its count reaching 1 means only the cache still
// holds it: it then waits in the cache's list for the next purge.
class CCachedTexture final : public common::NotifyRefCounter<ITexture> {
public:
    CCachedTexture(CTextureCache* cache, ITexture* texture, bool mipmap)
        : m_cache(cache), m_inner(texture), m_mipmap(mipmap) {}

    bool CreateFromSurface(ISurface*, bool) override { return false; }
    void Clear() override {}
    bool IsCreated() override { return m_inner.IsValid() && m_inner->IsCreated(); }
    bool HasColour() override { return m_inner.IsValid() && m_inner->HasColour(); }
    bool HasAlpha() override { return m_inner.IsValid() && m_inner->HasAlpha(); }
    int32_t GetWidth() override { return m_inner.IsValid() ? m_inner->GetWidth() : 0; }
    int32_t GetHeight() override { return m_inner.IsValid() ? m_inner->GetHeight() : 0; }
    int32_t GetWidth2() override { return m_inner.IsValid() ? m_inner->GetWidth2() : 0; }
    int32_t GetHeight2() override { return m_inner.IsValid() ? m_inner->GetHeight2() : 0; }
    bool SetToSlot(uint32_t slot, uint32_t filterKind, int32_t unused, bool clamp) override {
        return m_inner.IsValid() && m_inner->SetToSlot(slot, filterKind, unused, clamp);
    }
    void Notify(int32_t newCount) override;

    bool IsMipmapped() const { return m_mipmap; }
    ITexture* GetInner() const { return m_inner.Get(); }
    // Takes over `texture`'s reference.
    void Replace(ITexture* texture, bool mipmap);
    // The cache is going: later notifies have nowhere to go.
    void DetachCache() { m_cache = nullptr; }

private:
    CTextureCache* m_cache;
    common::CInterfacePtr<ITexture> m_inner;
    bool m_mipmap;
};

class CTextureCache {
public:
    explicit CTextureCache(IGraphEngine* engine) : m_engine(engine) {}
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;
    ~CTextureCache();

    // The surface's texture with a new reference, made on first demand; null when it cannot be made.
    // A texture made with mipmaps serves requests without; one made without is re-made when asked
    // with.
    ITexture* GetTexture(ISurface* surface, bool mipmap);
    // Drops every waiting texture that only the cache still holds.
    void Purge();

    size_t GetCount() const { return m_map.size(); }
    void AddWaiting(CCachedTexture* texture) { m_waiting.push_back(texture); }

private:
    struct SurfaceOrder {
        bool operator()(const common::CInterfacePtr<ISurface>& a, const common::CInterfacePtr<ISurface>& b) const {
            return a.Get() < b.Get();
        }
    };

    IGraphEngine* m_engine;
    std::map<common::CInterfacePtr<ISurface>, common::CInterfacePtr<CCachedTexture>, SurfaceOrder> m_map;
    // Never dereferenced: a purge only compares them with the map's wrappers (a wrapper can be
    // listed twice, or already gone).
    std::vector<CCachedTexture*> m_waiting;
};

// The 256 x 256 lookup of specular lighting: row i, column j holds (j / 256) ^ (i / 256 * 32) in
// the three colour bytes (truncated to 0..255) and 0 in the fourth. Releases what `surface` and
// `texture` held first; false when the surface, its pixels or the texture are missing.
bool MakeRampTexture(IGraphEngine* engine, common::CInterfacePtr<ISurface>& surface,
                     common::CInterfacePtr<ITexture>& texture);

}  // namespace graphengine
