#include "sound/output/bufferthread.h"

#include <algorithm>

namespace fenno {

void CThreadStepper::Add(CBufferThread* t) {
    std::lock_guard lk(m_lock);
    m_threads.push_back(t);
}

void CThreadStepper::Remove(CBufferThread* t) {
    std::lock_guard lk(m_lock);
    m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), t), m_threads.end());
}

size_t CThreadStepper::GetLiveCount() {
    std::lock_guard lk(m_lock);
    return m_threads.size();
}

void CThreadStepper::RunDue() {
    std::vector<CBufferThread*> threads;
    {
        std::lock_guard lk(m_lock);
        threads = m_threads;
    }
    for (CBufferThread* t : threads) {
        // A body may have been closed by an earlier one's round (never in practice: bodies do
        // not touch each other), so look again.
        {
            std::lock_guard lk(m_lock);
            if (std::find(m_threads.begin(), m_threads.end(), t) == m_threads.end()) continue;
        }
        t->RunDueSteps();
    }
}

CBufferThread::~CBufferThread() { Close(); }

void CBufferThread::Finish(uint32_t code) {
    m_exitCode = code;
    m_running = false;
    if (m_stepper) m_stepper->Remove(this);
}

bool CBufferThread::RunDueSteps() {
    if (!m_running) return false;
    for (;;) {
        bool woken = false;
        if (!m_body->Step(0, &woken)) {
            m_body->End();
            Finish(0);
            return false;
        }
        if (!woken) return true;
    }
}

bool CBufferThread::Start(IBufferThreadBody* body) {
    Close();
    if (!body) return false;
    m_body = body;
    m_exitCode = 0;
    if (!m_stepper) {
        return m_thread.Start(
            [body]() -> uint32_t {
                if (!body->Begin()) return 0xFFFFFFFFu;
                bool woken = false;
                while (body->Step(body->GetPollMs(), &woken)) {
                }
                body->End();
                return 0;
            },
            "a sound buffer's thread");
    }
    m_running = true;
    m_stepper->Add(this);
    if (!body->Begin()) {
        Finish(0xFFFFFFFFu);
        return true;
    }
    RunDueSteps();
    return true;
}

bool CBufferThread::IsAlive() {
    if (m_stepper) return m_running;
    return m_thread.IsValid() && !m_thread.Wait(0);
}

bool CBufferThread::Wait(uint32_t timeoutMs) {
    if (!m_stepper) return m_thread.Wait(timeoutMs);
    for (uint32_t round = 0; m_running; ++round) {
        if (timeoutMs != thread::kInfinite && round >= timeoutMs) return false;
        RunDueSteps();
    }
    return true;
}

void CBufferThread::Close() {
    if (!m_stepper) {
        m_thread.Close();
    } else {
        // A stepped body that still runs cannot be waited for by anyone else: run it out.
        // Callers stop it first; a body that ignores that would loop here, so bound it.
        Wait(60000);
        if (m_running) Finish(0xFFFFFFFFu);
    }
    m_body = nullptr;
}

}  // namespace fenno
