// The shared caches of the 3-D resources: one object per key, freed only at the purge point of a
// frame and only when the cache holds its last reference. Every cached object derives from
// CResourceCacheObject, which tells its cache when the cache alone is left holding it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"

namespace plovengine {

template <class T>
class CResourceCache;

// Base of every cached object: the count (1 for its creator), the key it was made under and the
// cache that owns it (null when it was never cached or its cache was cleared). T is the derived
// class; I the interface it implements, or none.
template <class T, class I = common::detail::EmptyClass>
class CResourceCacheObject : public common::NotifyRefCounter<I> {
public:
    CResourceCacheObject(std::string name, CResourceCache<T>* cache) : m_name(std::move(name)), m_cache(cache) {}

    // The decrement and the posting of the name happen under the owning cache's lock: a purge
    // that saw the count at 1 in between would free the object under this call.
    int32_t Release() override {
        CResourceCache<T>* cache = m_cache.load(std::memory_order_acquire);
        int32_t n;
        if (cache) {
            thread::CCriticalLock lock(cache->GetLock());
            if (m_cache.load(std::memory_order_acquire) == cache) {
                n = this->DecrementCount();
                if (n == 1) cache->AddReleaseCandidate(m_name);
            } else {
                n = this->DecrementCount();
            }
        } else {
            n = this->DecrementCount();
        }
        if (n == 0) delete this;
        return n;
    }
    void Notify(int32_t newCount) override {
        if (newCount == 0) delete this;
    }

    const std::string& GetName() const { return m_name; }
    CResourceCache<T>* GetOwningCache() const { return m_cache.load(std::memory_order_acquire); }
    // The cache is cleared: later releases never reach it.
    void DetachCache() { m_cache.store(nullptr, std::memory_order_release); }

protected:
    ~CResourceCacheObject() override = default;

private:
    const std::string m_name;
    std::atomic<CResourceCache<T>*> m_cache;
};

// One cache per resource type. Its lock is held for look-ups, inserts, erases and the candidate
// set, never while a factory reads a file or builds an object; it is recursive, so a release that
// runs while the same thread purges is safe. The cache keeps its reference as a plain pointer:
// under its lock it touches no pointer holder's lock, while a holder's release takes the cache's
// lock inside its own, so the two are always taken in that one order.
template <class T>
class CResourceCache {
public:
    using Pointer = common::CInterfacePtr<T>;
    using Factory = std::function<Pointer()>;

    CResourceCache() = default;
    ~CResourceCache() { Clear(); }
    CResourceCache(const CResourceCache&) = delete;
    CResourceCache& operator=(const CResourceCache&) = delete;

    // The object of the key, made by the factory outside the lock when it is missing. Two threads
    // asking for the same new key may both build it; the first insert wins and the other thread
    // gets the winner (its own object is dropped). An empty factory result inserts nothing.
    Pointer GetOrCreate(const std::string& key, const Factory& factory) {
        if (Pointer found = Find(key); found.IsValid()) return found;
        Pointer made = factory ? factory() : Pointer();
        T* object = made.Get();
        if (!object) return {};
        T* result;
        {
            thread::CCriticalLock lock(m_lock);
            auto [it, inserted] = m_entries.try_emplace(key, object);
            // Looked up and inserted under one lock: a winner found here is never gone before it
            // is handed out, and a lost race never turns a good build into an empty result.
            result = it->second;
            if (inserted) result->AddRef();  // the cache's own reference
            result->AddRef();                // the caller's
        }
        return Pointer(result);
    }

    // Empty when absent; never creates.
    Pointer Find(const std::string& key) const {
        T* object = nullptr;
        {
            thread::CCriticalLock lock(m_lock);
            auto it = m_entries.find(key);
            if (it == m_entries.end()) return {};
            object = it->second;
            object->AddRef();
        }
        return Pointer(object);
    }

    // The object of the name fell back to being held by the cache alone.
    void AddReleaseCandidate(const std::string& name) {
        thread::CCriticalLock lock(m_lock);
        m_candidates.insert(name);
    }

    // The purge point: every candidate still held by the cache alone is erased (and so freed),
    // in ascending byte order of the names; candidates picked up again just leave the set. An
    // erased object is no longer reachable by anyone, so it is freed after the lock is left: its
    // destructor, which may release objects of other caches, never runs inside this lock.
    void ReleaseUnused() {
        std::vector<T*> erased;
        {
            thread::CCriticalLock lock(m_lock);
            std::set<std::string> candidates;
            candidates.swap(m_candidates);
            for (const std::string& name : candidates) {
                auto it = m_entries.find(name);
                if (it == m_entries.end() || it->second->RefCount() != 1) continue;
                it->second->DetachCache();
                erased.push_back(it->second);
                m_entries.erase(it);
            }
        }
        for (T* object : erased) object->Release();
    }

    // Forgets every object: those held elsewhere live on, detached, and never post again. The
    // candidate set stays (its names find no entry any more).
    void Clear() {
        std::unordered_map<std::string, T*> dropped;
        {
            thread::CCriticalLock lock(m_lock);
            for (auto& [key, object] : m_entries) object->DetachCache();
            dropped.swap(m_entries);
        }
        for (auto& [key, object] : dropped) object->Release();
    }

    size_t GetCount() const {
        thread::CCriticalLock lock(m_lock);
        return m_entries.size();
    }
    size_t GetCandidateCount() const {
        thread::CCriticalLock lock(m_lock);
        return m_candidates.size();
    }
    const thread::CCriticalSection& GetLock() const { return m_lock; }

private:
    mutable thread::CCriticalSection m_lock;
    // Each holds one reference of the cache's.
    std::unordered_map<std::string, T*> m_entries;
    std::set<std::string> m_candidates;
};

}  // namespace plovengine
