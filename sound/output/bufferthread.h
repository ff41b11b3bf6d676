// The playing thread of a whole-sound buffer and the feeding thread of a streaming one. In the
// program each runs on a thread of its own, polling its events every GetPollMs. Stepped (tests
// and deterministic captures), the same body runs on the driver's thread: each RunDue lets
// every live body handle what its events and the clock made due, so the order of everything
// depends only on the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/thread/event.h"
#include "foundation/thread/thread.h"

namespace fenno {

class IBufferThreadBody {
public:
    // Runs first; false ends the thread at once (exit code 0xFFFFFFFF) without End.
    virtual bool Begin() = 0;
    // One round: wait up to `waitMs` for an event (0 when stepped), handle it or the time.
    // *woken tells whether an event ended the wait. False: stop (End follows).
    virtual bool Step(uint32_t waitMs, bool* woken) = 0;
    virtual void End() = 0;
    // The wait of each round on a thread of its own.
    virtual uint32_t GetPollMs() { return 1; }

protected:
    ~IBufferThreadBody() = default;
};

class CBufferThread;

// Runs the stepped threads. One driver thread at a time.
class CThreadStepper {
public:
    // Every live stepped thread handles what is due; ended ones are dropped.
    void RunDue();
    size_t GetLiveCount();

private:
    friend class CBufferThread;
    void Add(CBufferThread* t);
    void Remove(CBufferThread* t);

    std::mutex m_lock;
    std::vector<CBufferThread*> m_threads;
};

class CBufferThread {
public:
    // Null stepper: a thread of its own.
    explicit CBufferThread(std::shared_ptr<CThreadStepper> stepper) : m_stepper(std::move(stepper)) {}
    ~CBufferThread();
    CBufferThread(const CBufferThread&) = delete;
    CBufferThread& operator=(const CBufferThread&) = delete;

    // Closes an earlier run first. Stepped, Begin and what is due now run before it returns.
    bool Start(IBufferThreadBody* body);
    // The body has not ended (the thread is "alive": a handle, and a zero wait times out).
    bool IsAlive();
    bool HasHandle() const { return m_running || m_thread.IsValid(); }
    // True once the body has ended within the time-out. Stepped: runs its rounds until it ends,
    // at most one per millisecond of the time-out.
    bool Wait(uint32_t timeoutMs);
    // Waits without time-out and forgets the run.
    void Close();
    uint32_t GetExitCode() const { return m_exitCode; }

private:
    friend class CThreadStepper;
    // Stepped: one call of the driver; false once the body ended.
    bool RunDueSteps();
    void Finish(uint32_t code);

    std::shared_ptr<CThreadStepper> m_stepper;
    thread::CThread m_thread;
    IBufferThreadBody* m_body = nullptr;
    bool m_running = false;  // stepped: started and not ended
    uint32_t m_exitCode = 0;
};

}  // namespace fenno
