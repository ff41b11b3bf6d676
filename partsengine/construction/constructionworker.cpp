/*
 * Builds surfaces from step lists and shares them through a cache keyed by the whole list.
 * Construct looks in the cache, otherwise runs the steps on a local bridge and stores the surface;
 * StartConstruction queues a job that calls Construct later and gives the caller a proxy to hold
 * meanwhile. The cache may be used from several threads, so its methods take m_cacheLock
 * themselves, while the drawing runs without it.
 */
#include "partsengine/construction/constructionworker.h"

#include "foundation/thread/fatalend.h"
#include "foundation/thread/workerthread.h"
#include "partsengine/construction/constructionsteps.h"
#include "partsengine/sprites/bridge/spritesurface.h"

namespace partsengine {

CConstructionThreadSurface::CConstructionThreadSurface(CConstructionWorker* worker,
                                                       const CConstructionProcessList& list)
    : m_worker(worker), m_list(list) {}

CConstructionThreadSurface::~CConstructionThreadSurface() { m_result.Reset(); }

// The failed flag is not passed on: a partial surface still becomes the result, and only a null
// one returns false and leaves the proxy empty.
bool CConstructionThreadSurface::RunConstruction() {
    if (!m_worker) return false;
    bool failed = false;
    common::CInterfacePtr<ISurface> surface = m_worker->Construct(m_list, failed);
    if (surface.IsNull()) return false;
    m_result = surface;
    return true;
}

CConstructionWorker::CConstructionWorker() = default;

CConstructionWorker::~CConstructionWorker() {
    // Jobs hold proxies that point here: none may run or wait once the cache goes.
    Stop();
    Clear();
    thread::CCriticalLock lock(m_cacheLock);
    m_cache.clear();
}

// As no lock is held while drawing, two threads may build equal lists at the same time. The first
// to finish gets the cache entry; the other still returns the surface it made.
common::CInterfacePtr<ISurface> CConstructionWorker::Construct(const CConstructionProcessList& list, bool& failed) {
    failed = false;
    if (list.steps.empty()) return {};
    common::CInterfacePtr<ISurface> cached = FindCachedSurface(list);
    if (cached.IsValid()) return cached;
    CSpriteSurface bridge;
    // One scratch for the whole run, so blended shapes need not make a surface per step.
    CShapeScratch scratch;
    const size_t count = list.steps.size();
    for (size_t i = 0; i < count; ++i) {
        // A list a script built may hold any number of steps, and the machine's loop waits for it.
        if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
        const CConstructionProcess& step = list.steps[i];
        if (step.command < 0 || step.command > kStepLastCommand) continue;
        if (failed) continue;
        if (!RunConstructionStep(bridge, step, &scratch)) failed = true;
    }
    common::CInterfacePtr<ISurface> surface = bridge.GetEngineSurface();
    if (surface.IsNull()) {
        failed = true;
        return {};
    }
    AddCachedSurface(surface, list);
    return surface;
}

common::CInterfacePtr<ISurface> CConstructionWorker::StartConstruction(const CConstructionProcessList& list) {
    if (!IsRunning() && !Start()) return {};
    common::CInterfacePtr<CConstructionThreadSurface> proxy(new CConstructionThreadSurface(this, list));
    Push(new thread::CLockedWorkerThread<CConstructionThreadSurface, bool>(
        proxy, &CConstructionThreadSurface::RunConstruction));
    return common::CInterfacePtr<ISurface>(proxy.Get(), true);
}

// The returned pointer takes its reference before the lock is released, so a purge in another
// thread cannot drop the surface in between.
common::CInterfacePtr<ISurface> CConstructionWorker::FindCachedSurface(const CConstructionProcessList& list) {
    thread::CCriticalLock lock(m_cacheLock);
    for (const CacheEntry& entry : m_cache)
        if (entry.list.IsEqual(list)) return entry.surface;
    return {};
}

// Purging comes before the lock is taken here, since PurgeUnusedCache locks for itself. It also
// runs when the surface is null.
void CConstructionWorker::AddCachedSurface(const common::CInterfacePtr<ISurface>& surface,
                                           const CConstructionProcessList& list) {
    PurgeUnusedCache();
    if (surface.IsNull()) return;
    thread::CCriticalLock lock(m_cacheLock);
    for (const CacheEntry& entry : m_cache)
        if (entry.list.IsEqual(list)) return;
    m_cache.push_back(CacheEntry{CConstructionProcessList::Clone(list), surface});
}

// A surface in use elsewhere counts 3 or more and stays. Holding the lock keeps FindCachedSurface
// from handing out a new reference between the count and the erase.
void CConstructionWorker::PurgeUnusedCache() {
    thread::CCriticalLock lock(m_cacheLock);
    for (size_t i = 0; i < m_cache.size();) {
        ISurface* s = m_cache[i].surface.Get();
        // The count after our own reference: 2 means the cache's is the only other one.
        const int32_t count = s ? s->AddRef() : 0;
        if (s) s->Release();
        if (count == 2 || !s)
            m_cache.erase(m_cache.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

size_t CConstructionWorker::CacheSize() const {
    thread::CCriticalLock lock(m_cacheLock);
    return m_cache.size();
}

}  // namespace partsengine
