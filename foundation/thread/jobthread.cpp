#include "foundation/thread/jobthread.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "foundation/thread/fatalend.h"

namespace thread {

CJobThread::CJobThread() = default;

CJobThread::~CJobThread() {
    Stop();
    // A released job may queue another from its destructor; clear until nothing is left.
    for (;;) {
        {
            CCriticalLock lock(*this);
            if (m_queue.empty()) break;
        }
        Clear();
    }
    m_thread.Close();
    {
        CCriticalLock lock(*this);
        m_quitEvent.Close();
        m_workEvent.Close();
    }
    if (IWorkerThread* job = m_running.Detach()) job->Release();
}

bool CJobThread::Start() {
    Stop();
    {
        CCriticalLock lock(*this);
        if (!m_quitEvent.Create()) return false;
        m_quitEvent.Reset();
        if (!m_workEvent.Create()) return false;
        m_workEvent.Reset();
        m_stopRequested.store(false);
        m_looping = true;
    }
    bool started = m_thread.Start(&CJobThread::ThreadEntry, this, "the job thread");
    if (!started) {
        CCriticalLock lock(*this);
        m_looping = false;
        m_changed.notify_all();
    }
    return started;
}

void CJobThread::Stop() {
    if (OnWorkerThread()) {
        // Waiting here would wait for ourselves: ask the loop to end after the current job.
        m_stopRequested.store(true);
        m_quitEvent.Set();
        return;
    }
    if (m_thread.IsValid() && !m_thread.Wait(0)) {
        m_stopRequested.store(true);
        m_quitEvent.Set();
        m_thread.Wait(kInfinite);
    }
    m_thread.Close();
    CCriticalLock lock(*this);
    m_quitEvent.Close();
    m_workEvent.Close();
}

void CJobThread::Push(IWorkerThread* job) {
    if (!job) return;
    CCriticalLock lock(*this);
    m_queue.emplace_back(job);
    // Set under the section so that a concurrent Stop cannot close the event under us.
    if (m_workEvent.IsValid()) m_workEvent.Set();
}

void CJobThread::PushRange(std::span<IWorkerThread* const> jobs) {
    CCriticalLock lock(*this);
    for (IWorkerThread* job : jobs)
        if (job) m_queue.emplace_back(job);
    if (m_workEvent.IsValid()) m_workEvent.Set();
}

void CJobThread::Cancel(IWorkerThread* job) {
    if (!job) return;
    std::unique_lock<CCriticalSection> lock(*this);
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->Get() != job) continue;
        // Unlink first: the job's destructor may push onto this queue.
        IWorkerThread* taken = it->Detach();
        m_queue.erase(it);
        taken->Release();
        m_changed.notify_all();
        return;
    }
    if (OnWorkerThread()) return;
    WaitTakingTheEnd(lock, [&] { return m_running.Get() != job; });
}

bool CJobThread::WaitIdle() {
    if (OnWorkerThread()) return false;
    std::unique_lock<CCriticalSection> lock(*this);
    WaitTakingTheEnd(lock, [&] { return !m_busy.load() && (m_queue.empty() || !m_looping); });
    return m_queue.empty();
}

// A queue of loads takes seconds each at their bounds, and the main thread waiting for it would
// keep an end another thread handed over waiting as long: the wait looks for one every
// kEndLookMs and runs it with the section left.
template <class Done>
void CJobThread::WaitTakingTheEnd(std::unique_lock<CCriticalSection>& lock, Done done) {
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(kEndLookMs), done)) {
        if (!fatalend::EndWaiting()) continue;
        lock.unlock();
        fatalend::EndIfHandedOver();
        lock.lock();
    }
}

void CJobThread::Clear() {
    CCriticalLock lock(*this);
    std::list<common::CInterfacePtr<IWorkerThread, 0>> doomed;
    doomed.swap(m_queue);
    for (auto& entry : doomed)
        if (IWorkerThread* job = entry.Detach()) job->Release();
    m_changed.notify_all();
}

bool CJobThread::IsRunning() const { return m_thread.IsRunning(); }

bool CJobThread::HasWork() const {
    CCriticalLock lock(*this);
    return !m_queue.empty() || m_busy.load();
}

uint32_t CJobThread::ThreadEntry(void* self) {
    static_cast<CJobThread*>(self)->Run();
    return 0;
}

void CJobThread::Run() {
    m_workerId.store(std::this_thread::get_id());
    for (;;) {
        bool pending;
        {
            CCriticalLock lock(*this);
            pending = !m_queue.empty() || m_busy.load();
        }
        if (!pending) {
            // The quit event comes first, so it wins when both are set.
            int woken = CEvent::WaitAny({&m_quitEvent, &m_workEvent}, kInfinite);
            if (woken != 1) break;  // quit, or the events are gone
        }
        if (m_quitEvent.Wait(0) || m_stopRequested.load()) break;

        {
            CCriticalLock lock(*this);
            if (m_queue.empty()) continue;
            m_running.MoveAssign(m_queue.front());
            m_queue.pop_front();
            m_busy.exchange(true);
        }

        // A job that throws ends the game (fatalend.h); the loop does its bookkeeping first, so
        // nobody waiting for this job or this thread waits for ever, and then runs nothing more.
        bool escaped = false;
        if (IWorkerThread* job = m_running.Get())
            escaped = !fatalend::GuardVoid("a job of the job thread", [job] { job->Run(); });

        {
            CCriticalLock lock(*this);
            // Out of the slot first, so the job's destructor may use this job thread.
            if (IWorkerThread* done = m_running.Detach()) done->Release();
            m_busy.exchange(false);
            m_changed.notify_all();
        }
        if (escaped) break;
    }
    CCriticalLock lock(*this);
    m_looping = false;
    m_workerId.store(std::thread::id());
    m_changed.notify_all();
}

}  // namespace thread
