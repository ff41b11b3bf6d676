// The one place where flats are found and loaded: loose ".flat" files in the debug folders (debug
// mode only; DebugData\01_First\Flat before the archive, DebugData\02_Last\Flat after it) and
// entries of the flat archive <code stem>Flat.zpk (archive 3). Loaded flats are shared through a
// cache by name (extension removed) while anybody holds them; the flat's optional sound effect is
// attached under the empty sound name. Loads run on the caller's thread or as jobs on the
// engine's own job thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

#include "archive/zpk.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "partsengine/flat/flatdata.h"

namespace partsengine {

class CFlatEngine {
public:
    CFlatEngine() = default;
    // Release: the job thread ends (a running load finishes first), queued jobs are dropped.
    virtual ~CFlatEngine();
    CFlatEngine(const CFlatEngine&) = delete;
    CFlatEngine& operator=(const CFlatEngine&) = delete;

    // Releases everything first. False without the process-wide archive factory, without the
    // main system or without its start-up ini (the code name). Reads the debug mode (off when
    // the main system does not answer it) and opens <code stem>Flat.zpk as archive 3 when that
    // file exists: a missing archive is no failure, flats then come from loose files only.
    bool Initialize();
    // Stops the job thread and drops its queued jobs unrun (a running load finishes), lets go of
    // the archive and empties the cache. Flats still held elsewhere stay alive.
    void Release();

    // The flat of that name (extension ignored), from the cache or read anew; empty when no
    // source yields a flat that reads, or when its sound effect exists but is empty. Any thread.
    FlatDataPtr Load(const std::string& name);
    // Debug mode: a loose "<name without extension>.flat" in either folder. Otherwise (and when
    // there is none) the archive is asked with the name as given; false without an archive
    // factory.
    bool Exists(const std::string& name);

    // Queues a load job on the engine's thread, starting the thread when it is not running; the
    // job's reference is taken over. False (the job released unrun) when the thread cannot start.
    bool PostJob(IWorkerThread* job);
    // The usual job: holds a reference to the sprite and calls its OnLoadJob on the job thread.
    template <class T>
    bool PostLoadJob(T* sprite) {
        if (!sprite) return false;
        return PostJob(new thread::CLockedWorkerThread<T, bool>(sprite, &T::OnLoadJob));
    }
    // A load job is queued or running.
    bool HasWork() const { return m_jobThread.HasWork(); }
    // Waits until every queued job has run; false when jobs remain that no thread will run.
    bool WaitIdle() { return m_jobThread.WaitIdle(); }

    bool IsDebugMode() const { return m_debugMode.load(); }
    // Flats in the cache, held elsewhere or not (the purge runs at the next Load).
    size_t CacheSize() const;

private:
    std::shared_ptr<CFlatData> ReadFlat(const std::string& key) const;
    static std::shared_ptr<CFlatData> ReadFlatFile(const std::string& path);
    static std::shared_ptr<CFlatData> ReadFlatBytes(const uint8_t* data, int64_t size);
    common::CInterfacePtr<IMemory> ReadSoundEffect(const std::string& key) const;
    static common::CInterfacePtr<IMemory> ReadSoundEffectFile(const std::string& path);

    thread::CJobThread m_jobThread;
    common::CInterfacePtr<IZPKFactory> m_factory;
    // Archive 3 of the factory, taken once at Initialize so that job threads never touch the
    // factory's own table.
    common::CInterfacePtr<IZPKFile> m_archive;
    std::atomic<bool> m_debugMode{false};
    // Written by Initialize while no job runs; read by loads on any thread.
    std::string m_firstFolder;
    std::string m_lastFolder;
    thread::CCriticalSection m_cacheLock;
    std::unordered_map<std::string, FlatDataPtr> m_cache;
};

// The flat engine that GetFlatPartSize and other engine-wide callers reach: the GUI engine
// registers its own at start and clears it at teardown. Null by default.
void SetFlatEngine(CFlatEngine* engine);
CFlatEngine* GetFlatEngine();

// Loads the flat through the registered flat engine and stores its size as a part (the header's
// width and height); both outputs are left as they were when no flat of that name loads.
void GetFlatPartSize(const std::string& name, int32_t* width, int32_t* height);

}  // namespace partsengine
