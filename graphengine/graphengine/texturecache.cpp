/*
 * Shares one counted wrapper per surface and drops it once nobody outside uses it. GetTexture
 * finds or makes the wrapper, Notify queues it when its count falls to 1, and Purge erases queued
 * ones that only the map still holds. The ramp function stands apart and computes a lookup surface
 * for its own texture.
 */
#include "graphengine/graphengine/texturecache.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace graphengine {

void CCachedTexture::Notify(int32_t newCount) {
    if (newCount == 0) {
        // No member may be touched after this, hence the return.
        delete this;
        return;
    }
    if (newCount == 1 && m_cache) m_cache->AddWaiting(this);
}

// The wrapper keeps its address, so holders of it see the new texture without asking again.
void CCachedTexture::Replace(ITexture* texture, bool mipmap) {
    m_inner.Attach(texture);
    m_mipmap = mipmap;
}

CTextureCache::~CTextureCache() {
    // Wrappers still held outside outlive the cache: they forget it first.
    for (auto& [surface, texture] : m_map) texture->DetachCache();
    m_waiting.clear();
    m_map.clear();
}

ITexture* CTextureCache::GetTexture(ISurface* surface, bool mipmap) {
    if (!m_engine || !surface) return nullptr;
    const common::CInterfacePtr<ISurface> key(surface, true);
    const auto it = m_map.find(key);
    // A mipmapped texture serves both requests, a plain one only requests without mipmaps.
    if (it != m_map.end() && (it->second->IsMipmapped() || it->second->IsMipmapped() == mipmap)) {
        CCachedTexture* cached = it->second.Get();
        cached->AddRef();
        return cached;
    }
    common::CInterfacePtr<ITexture> texture(m_engine->CreateTexture());
    // A failed re-make leaves the old texture in its wrapper.
    if (!texture.IsValid() || !texture->CreateFromSurface(surface, mipmap)) return nullptr;
    if (it == m_map.end()) {
        auto* wrapper = new CCachedTexture(this, texture.Detach(), mipmap);
        m_map.emplace(key, common::CInterfacePtr<CCachedTexture>(wrapper));
        // The map's pointer owns one reference; this one is the caller's.
        wrapper->AddRef();
        return wrapper;
    }
    CCachedTexture* wrapper = it->second.Get();
    wrapper->Replace(texture.Detach(), mipmap);
    wrapper->AddRef();
    return wrapper;
}

void CTextureCache::Purge() {
    if (m_waiting.empty()) return;
    const std::unordered_set<CCachedTexture*> waiting(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    for (auto it = m_map.begin(); it != m_map.end();) {
        // A wrapper handed out again since it was queued has a higher count and stays.
        if (waiting.count(it->second.Get()) && it->second->RefCount() == 1)
            it = m_map.erase(it);
        else
            ++it;
    }
    m_waiting.clear();
}

}  // namespace graphengine

namespace graphengine {

bool MakeRampTexture(IGraphEngine* engine, common::CInterfacePtr<ISurface>& surface,
                     common::CInterfacePtr<ITexture>& texture) {
    constexpr int32_t kSize = 256;
    constexpr float kPower = 32.0f;
    surface.Reset();
    texture.Reset();
    if (!engine) return false;
    surface.Attach(surfacefactory::NewSurface(kSize, kSize, true, false));
    if (!surface.IsValid() || !surface->GetPixelAddress(0, 0)) return false;
    for (int32_t i = 0; i < kSize; ++i) {
        // Row 8 gives exponent 1, so column 128 holds 0.5 * 255 = 127.5, stored as 127. Row 0 has
        // exponent 0 and is 255 throughout, column 0 included.
        const float e = static_cast<float>(i) * (1.0f / kSize) * kPower;
        uint8_t* p = surface->GetPixelAddress(0, i);
        for (int32_t j = 0; j < kSize; ++j, p += 4) {
            const float v = std::clamp(std::pow(static_cast<float>(j) * (1.0f / kSize), e), 0.0f, 1.0f);
            const auto b = static_cast<uint8_t>(v * 255.0f);
            p[0] = p[1] = p[2] = b;
            p[3] = 0;
        }
    }
    texture.Attach(engine->CreateTexture());
    return texture.IsValid() && texture->CreateFromSurface(surface.Get(), false);
}

}  // namespace graphengine
