/*
 * Hands out one shared texture object per surface and fills it later. GetTexture only adds an
 * empty entry, and CreatePendingTextures makes the device textures with the engine, so a pointer
 * handed out early becomes usable once that step has run.
 */
#include "plovengine/resource/surfacetexture.h"

namespace plovengine {

bool CSurfaceTexture::Create(ISurface* surface, IGraphEngine* engine) {
    if (!surface || !engine) return false;
    m_texture.Attach(engine->CreateTexture());
    if (m_texture.IsNull()) return false;
    return m_texture->CreateFromSurface(surface, true);
}

std::shared_ptr<CSurfaceTexture> CSurfaceTextureCache::GetTexture(ISurface* surface) {
    if (!surface) return {};
    thread::CCriticalLock lock(m_lock);
    auto it = m_entries.find(surface);
    // The entry's own reference keeps the surface alive, so its address cannot come to mean
    // another surface while it is a key.
    if (it == m_entries.end())
        it = m_entries
                 .emplace(surface,
                          SEntry{common::CInterfacePtr<ISurface>(surface, true), std::make_shared<CSurfaceTexture>()})
                 .first;
    return it->second.texture;
}

bool CSurfaceTextureCache::AreAllTexturesCreated() const {
    thread::CCriticalLock lock(m_lock);
    for (const auto& [surface, entry] : m_entries)
        if (!entry.texture->IsCreated()) return false;
    return true;
}

bool CSurfaceTextureCache::CreatePendingTextures(IGraphEngine* engine, bool oneOnly) {
    thread::CCriticalLock lock(m_lock);
    for (auto& [surface, entry] : m_entries) {
        if (entry.texture->IsCreated()) continue;
        if (!entry.texture->Create(surface, engine)) return false;
        if (oneOnly) return true;
    }
    return true;
}

void CSurfaceTextureCache::ReleaseUnused() {
    thread::CCriticalLock lock(m_lock);
    // A count of 1 is the cache's own pointer. New holders come through GetTexture, which waits
    // for the same lock, so the count cannot rise during the erase.
    std::erase_if(m_entries, [](const auto& item) { return item.second.texture.use_count() == 1; });
}

void CSurfaceTextureCache::Clear() {
    thread::CCriticalLock lock(m_lock);
    m_entries.clear();
}

size_t CSurfaceTextureCache::GetCount() const {
    thread::CCriticalLock lock(m_lock);
    return m_entries.size();
}

}  // namespace plovengine
