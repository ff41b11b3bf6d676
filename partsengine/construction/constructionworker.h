// Turns step lists into surfaces: at once in the calling thread (Construct) or on the worker's own
// job thread (StartConstruction), which hands back at once a stand-in surface that shows nothing
// until its job has run. Finished surfaces are cached by their whole step list, so equal lists
// share one surface and a repeated build costs a comparison; an entry goes at the next insert once
// only the cache holds its surface.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/graph/forwardsurface.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/jobthread.h"
#include "partsengine/construction/constructionprocess.h"

namespace partsengine {

class CConstructionWorker;

// The stand-in surface of an asynchronous build: zero sizes and null addresses until its job has
// built the list, then every call goes to the result; a build that made nothing stays empty.
class CConstructionThreadSurface : public graph::TForwardSurface<ISurface, CConstructionThreadSurface>,
                                   public graph::IForwardSurfaceTag {
public:
    CConstructionThreadSurface(CConstructionWorker* worker, const CConstructionProcessList& list);
    ~CConstructionThreadSurface() override;

    // The job body, on the worker's thread.
    bool RunConstruction();
    bool IsBuilt() const { return m_result.IsValid(); }

private:
    friend class graph::TForwardSurface<ISurface, CConstructionThreadSurface>;
    // A copy, so the result stays alive for the length of a forwarded call.
    common::CInterfacePtr<ISurface> Target() const { return m_result; }

    CConstructionWorker* m_worker;
    CConstructionProcessList m_list;
    common::CInterfacePtr<ISurface> m_result;
};

class CConstructionWorker : public thread::CJobThread {
public:
    CConstructionWorker();
    // Stops the thread, drops the queued jobs, then the cache.
    ~CConstructionWorker() override;
    CConstructionWorker(const CConstructionWorker&) = delete;
    CConstructionWorker& operator=(const CConstructionWorker&) = delete;

    // Runs the list in this thread (any thread). Empty list: nothing, not failed. A cached equal
    // list gives its surface, not failed. Otherwise the steps run until the first failure (later
    // ones are skipped, failed set); the surface made, partial or not, is cached and returned;
    // none is a failure.
    common::CInterfacePtr<ISurface> Construct(const CConstructionProcessList& list, bool& failed);
    // A stand-in whose job is queued on the worker's thread (started when needed); empty when the
    // thread cannot be started.
    common::CInterfacePtr<ISurface> StartConstruction(const CConstructionProcessList& list);
    // A job is queued or running.
    bool IsBusy() const { return HasWork(); }

    common::CInterfacePtr<ISurface> FindCachedSurface(const CConstructionProcessList& list);
    void AddCachedSurface(const common::CInterfacePtr<ISurface>& surface, const CConstructionProcessList& list);
    // Drops the entries whose surface only the cache holds.
    void PurgeUnusedCache();
    size_t CacheSize() const;

private:
    struct CacheEntry {
        CConstructionProcessList list;
        common::CInterfacePtr<ISurface> surface;
    };

    thread::CCriticalSection m_cacheLock;
    std::vector<CacheEntry> m_cache;
};

}  // namespace partsengine
