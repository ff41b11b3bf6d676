// Decoded CGs by name, most recently used first, bounded by the surface memory they hold.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"

namespace cgmanager {

// 64 MiB of surface memory.
inline constexpr int64_t kCGCacheLimit = 0x4000000;

// Names are exact byte strings: "bg01", "BG01" and "bg01.png" are three entries. Every member
// takes the cache's section, so the main thread and the background loader share it.
class CCGCache : public thread::CCriticalSection {
public:
    explicit CCGCache(int64_t limit = kCGCacheLimit) : m_limit(limit) {}

    // The cached surface, moved to the front; empty when the name is not cached.
    common::CInterfacePtr<ISurface> Find(const std::string& name);
    // Caches the surface under the name and returns what the cache now holds for it: when the
    // name is cached already (another thread decoded it first) that surface, moved to the front,
    // and the new one is dropped. Otherwise the new entry goes to the front and the least
    // recently used entries leave until the total fits the limit again; the new entry itself
    // always stays, even when it alone is larger than the limit. A null surface is not cached.
    common::CInterfacePtr<ISurface> Insert(const std::string& name, ISurface* surface);

    // Drops every entry (surfaces handed out stay with their holders).
    void Clear();
    // (stride + alpha stride) * height.
    static int64_t SurfaceBytes(ISurface* surface);

    int64_t GetLimit() const { return m_limit; }
    int64_t GetTotalBytes() const;
    size_t GetCount() const;
    // Names from most to least recently used.
    std::list<std::string> GetNames() const;

private:
    struct SEntry {
        std::string name;
        common::CInterfacePtr<ISurface> surface;
        int64_t bytes = 0;
    };
    using List = std::list<SEntry>;

    const int64_t m_limit;
    List m_entries;
    std::unordered_map<std::string, List::iterator> m_index;
    int64_t m_total = 0;
};

}  // namespace cgmanager
