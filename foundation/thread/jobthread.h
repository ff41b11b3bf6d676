// The job thread: one thread that runs queued jobs one at a time, oldest first, holding no lock
// while a job runs. Its own section guards the queue, the running slot and the busy flag. A job
// that throws is released like any other, its exception ends the game (fatalend.h), and the
// thread ends with the rest of the queue left unrun.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <span>
#include <thread>

#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/event.h"
#include "foundation/thread/thread.h"
#include "foundation/thread/workerthread.h"

namespace thread {

class CJobThread : public CCriticalSection {
public:
    CJobThread();
    // Stops the thread and releases the queued jobs without running them.
    virtual ~CJobThread();
    CJobThread(const CJobThread&) = delete;
    CJobThread& operator=(const CJobThread&) = delete;

    // Stops any earlier run, makes the events and starts the thread; queued jobs then run.
    bool Start();
    // Lets the running job finish and ends the thread; queued jobs stay queued. Called from a
    // job on this thread it only asks the loop to end after that job.
    void Stop();

    // Take over the caller's reference to each job (null jobs are ignored).
    void Push(IWorkerThread* job);
    void PushRange(std::span<IWorkerThread* const> jobs);

    // A queued job is taken out and released unrun. A running one is awaited (never
    // interrupted), except from that job itself, which cannot wait for its own end.
    void Cancel(IWorkerThread* job);
    // Waits until no job runs and the queue is empty; true then. False when jobs remain that
    // no thread will run (stopped, or never started), or when called from a job on this thread.
    // Both waits take an end handed over to the main thread meanwhile (fatalend.h).
    bool WaitIdle();
    // Releases every queued job unrun.
    void Clear();

    // The thread exists and has not ended.
    bool IsRunning() const;
    // A job is queued or running, read at once under the section.
    bool HasWork() const;
    // Stop has been asked since the last Start; a long job may look at it to finish early.
    bool IsStopRequested() const { return m_stopRequested.load(); }

protected:
    static uint32_t ThreadEntry(void* self);
    void Run();

private:
    static constexpr int kEndLookMs = 50;

    bool OnWorkerThread() const { return m_workerId.load() == std::this_thread::get_id(); }
    template <class Done>
    void WaitTakingTheEnd(std::unique_lock<CCriticalSection>& lock, Done done);

    std::list<common::CInterfacePtr<IWorkerThread, 0>> m_queue;
    common::CInterfacePtr<IWorkerThread, 0> m_running;
    CEvent m_quitEvent;
    CEvent m_workEvent;
    CThread m_thread;
    std::atomic<bool> m_busy{false};

    // Signalled under the section whenever a job leaves the queue or the running slot, and
    // when the loop ends, so Cancel and WaitIdle wait without polling.
    std::condition_variable_any m_changed;
    bool m_looping = false;  // under the section
    std::atomic<bool> m_stopRequested{false};
    std::atomic<std::thread::id> m_workerId{};
};

}  // namespace thread
