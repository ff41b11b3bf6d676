// Device textures of the 3-D resource surfaces: one per surface, made by the renderer once per
// view build, so that loader threads never touch the graphics device.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "graphengine/graphengine/graphengine.h"

namespace plovengine {

// One surface's device texture; empty until CSurfaceTextureCache::CreatePendingTextures makes it.
class CSurfaceTexture {
public:
    // A new texture object of the engine (the old one released) filled from the surface with mips.
    // False when either step fails.
    bool Create(ISurface* surface, IGraphEngine* engine);
    // Empty before Create.
    common::CInterfacePtr<ITexture> GetTexture() const { return m_texture; }
    bool IsCreated() const {
        ITexture* texture = m_texture.Get();
        return texture && texture->IsCreated();
    }

private:
    common::CInterfacePtr<ITexture> m_texture;
};

// Keyed by the surface object itself (a resource surface, or a reduced copy of one), each entry
// holding a reference to it. Every operation runs under the cache's lock.
class CSurfaceTextureCache {
public:
    CSurfaceTextureCache() = default;
    CSurfaceTextureCache(const CSurfaceTextureCache&) = delete;
    CSurfaceTextureCache& operator=(const CSurfaceTextureCache&) = delete;

    // The surface's entry, made without a device texture on first request; empty for null.
    std::shared_ptr<CSurfaceTexture> GetTexture(ISurface* surface);
    // Every entry's texture exists and is created; true for an empty cache.
    bool AreAllTexturesCreated() const;
    // Makes the device texture of every entry that lacks one, in map order; false at the first
    // failure. With oneOnly the walk ends (true) after the first texture made.
    bool CreatePendingTextures(IGraphEngine* engine, bool oneOnly);
    // Erases the entries nobody but the cache holds, with their device textures.
    void ReleaseUnused();
    void Clear();
    size_t GetCount() const;

private:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        std::shared_ptr<CSurfaceTexture> texture;
    };

    mutable thread::CCriticalSection m_lock;
    std::map<ISurface*, SEntry> m_entries;
};

}  // namespace plovengine
