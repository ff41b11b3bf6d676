/*
 * Keeps surfaces in a list ordered by use and finds them through a map from name to list position.
 * A hit splices its node to the front, which leaves the map's iterators valid. List, map and total
 * change together under one lock.
 */
#include "cg/cgmanager/cgcache.h"

namespace cgmanager {

int64_t CCGCache::SurfaceBytes(ISurface* surface) {
    if (!surface) return 0;
    // Widening the first operand makes the sum and the product 64-bit.
    return (int64_t{surface->GetStride()} + surface->GetAlphaStride()) * surface->GetHeight();
}

common::CInterfacePtr<ISurface> CCGCache::Find(const std::string& name) {
    thread::CCriticalLock lock(*this);
    auto it = m_index.find(name);
    if (it == m_index.end()) return {};
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->surface;
}

common::CInterfacePtr<ISurface> CCGCache::Insert(const std::string& name, ISurface* surface) {
    if (!surface) return {};
    thread::CCriticalLock lock(*this);
    if (auto it = m_index.find(name); it != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return it->second->surface;
    }
    SEntry entry;
    entry.name = name;
    entry.surface.SetInterface(surface);
    entry.bytes = SurfaceBytes(surface);
    m_entries.push_front(std::move(entry));
    m_index.emplace(name, m_entries.begin());
    m_total += m_entries.front().bytes;
    // With a 64 MiB limit, a third surface of 24 MiB brings the total to 72, so the oldest leaves
    // and 48 remain.
    while (m_total > m_limit && m_entries.size() > 1) {
        SEntry& last = m_entries.back();
        m_total -= last.bytes;
        // The key is read from the node itself, so the index entry must go before the node.
        m_index.erase(last.name);
        m_entries.pop_back();
    }
    return m_entries.front().surface;
}

int64_t CCGCache::GetTotalBytes() const {
    thread::CCriticalLock lock(*this);
    return m_total;
}

void CCGCache::Clear() {
    thread::CCriticalLock lock(*this);
    m_index.clear();
    m_entries.clear();
    m_total = 0;
}

size_t CCGCache::GetCount() const {
    thread::CCriticalLock lock(*this);
    return m_entries.size();
}

std::list<std::string> CCGCache::GetNames() const {
    thread::CCriticalLock lock(*this);
    std::list<std::string> names;
    for (const SEntry& e : m_entries) names.push_back(e.name);
    return names;
}

}  // namespace cgmanager
