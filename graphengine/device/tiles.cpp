#include "graphengine/device/tiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "foundation/thread/thread.h"
#include "graphengine/device/softdevice.h"
#include "platform/backend.h"
#include "platform/machine.h"

namespace graphdevice::soft {
namespace {

// Spins for `until` about kSpin, then gives up: a frame's runs follow each other within tens of
// microseconds, less than waking a sleeping thread takes on a busy machine. Spinning yields the
// core between looks.
constexpr auto kSpin = std::chrono::microseconds(100);

template <class Until>
bool SpinFor(Until until) {
    const auto end = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int32_t i = 0; i < 32; ++i) {
            if (until()) return true;
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= end) return until();
        // A thread sharing this core (the caller, on a machine with fewer cores than threads)
        // runs first.
        std::this_thread::yield();
    }
}

class CTilePool {
public:
    void Run(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
        Start(count, workers, task);
        Finish();
    }

    void Start(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
        Finish();
        std::unique_lock<std::mutex> run(m_run, std::try_to_lock);
        if (!run.owns_lock() || workers <= 1 || count <= 1) {
            for (int32_t i = 0; i < count; ++i) task(i, 0);
            return;
        }
        EnsureThreads(std::min(workers, count) - 1);
        auto state = std::make_shared<SRun>();
        state->task = &task;
        state->count = count;
        bool sleepers = false;
        {
            std::lock_guard<std::mutex> lock(m_m);
            state->helpers = std::min(std::min(workers, count) - 1, static_cast<int32_t>(m_threads.size()));
            state->spin = state->helpers < Usable();
            m_current = state;
            m_generation.store(m_generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            sleepers = m_sleeping > 0;
        }
        // Helpers still spinning from the last run see the generation without a wake-up.
        if (sleepers) m_wake.notify_all();
        t_started = true;
        run.release();  // m_run stays held until Finish
    }

    // The calling thread's started run: it takes the tiles left, then waits for the others.
    void Finish() {
        if (!t_started) return;
        t_started = false;
        std::shared_ptr<SRun> state;
        {
            std::lock_guard<std::mutex> lock(m_m);
            state = m_current;
        }
        Work(*state, 0);
        // Done when every tile is: a helper that wakes later finds none left and never calls the
        // task, so nobody waits for a thread the machine has not scheduled yet.
        auto finished = [&] { return state->done.load(std::memory_order_acquire) == state->count; };
        if (!(state->spin && SpinFor(finished))) {
            std::unique_lock<std::mutex> lock(m_m);
            state->callerSleeps = true;
            m_done.wait(lock, finished);
        }
        {
            std::lock_guard<std::mutex> lock(m_m);
            m_current.reset();
        }
        m_run.unlock();
    }

private:
    struct SRun {
        const std::function<void(int32_t, int32_t)>* task = nullptr;
        int32_t count = 0;
        int32_t helpers = 0;
        // Every thread of the run has a processor of its own: waiting threads spin before they
        // sleep. Otherwise a spinning thread would hold up the one it waits for.
        bool spin = false;
        bool callerSleeps = false;  // under m_m
        std::atomic<int32_t> next{0};
        std::atomic<int32_t> done{0};
    };

    void Work(SRun& run, int32_t worker) {
        for (;;) {
            const int32_t tile = run.next.fetch_add(1, std::memory_order_relaxed);
            if (tile >= run.count) return;
            (*run.task)(tile, worker);
            if (run.done.fetch_add(1, std::memory_order_acq_rel) + 1 == run.count) {
                std::lock_guard<std::mutex> lock(m_m);
                if (run.callerSleeps) m_done.notify_all();
            }
        }
    }

    void EnsureThreads(int32_t n) {
        while (static_cast<int32_t>(m_threads.size()) < n) {
            auto t = std::make_unique<thread::CThread>();
            const auto index = static_cast<int32_t>(m_threads.size());
            if (!t->Start([this, index]() { return Loop(index); })) return;  // fewer helpers then
            m_threads.push_back(std::move(t));
        }
    }

    uint32_t Loop(int32_t index) {
        uint64_t seen = 0;
        bool spin = false;  // as the last run this helper worked in
        for (;;) {
            auto next = [&] { return m_generation.load(std::memory_order_acquire) != seen; };
            if (spin) SpinFor(next);
            std::shared_ptr<SRun> run;
            {
                std::unique_lock<std::mutex> lock(m_m);
                if (!next()) {
                    ++m_sleeping;
                    m_wake.wait(lock, next);
                    --m_sleeping;
                }
                seen = m_generation.load(std::memory_order_relaxed);
                run = m_current;
            }
            spin = run && index < run->helpers && run->spin;
            if (run && index < run->helpers) Work(*run, index + 1);
        }
    }

    // The processors the process may run on, read once.
    static int32_t Usable() {
        static const int32_t usable = platform::machine::UsableProcessors();
        return usable;
    }

    // Whether m_current is a run this thread started and has not finished (it holds m_run). A plain
    // flag: a queue may finish its run while the process exits, after this thread's objects are gone.
    static thread_local bool t_started;

    std::mutex m_run;  // one run at a time
    std::mutex m_m;
    std::condition_variable m_wake, m_done;
    std::vector<std::unique_ptr<thread::CThread>> m_threads;  // only grows
    std::shared_ptr<SRun> m_current;
    // Written under m_m; read without it by spinning helpers.
    std::atomic<uint64_t> m_generation{0};
    int32_t m_sleeping = 0;  // helpers waiting on m_wake, under m_m
};

thread_local bool CTilePool::t_started = false;

// The pool lives as long as the process: its threads wait for work until the process ends.
CTilePool& Pool() {
    static CTilePool* pool = new CTilePool;
    return *pool;
}

std::atomic<int32_t> g_setThreads{0};

int32_t DefaultThreads() {
    static const int32_t threads = [] {
        if (const auto v = platform::GetEnvironment("TAMSEL_DRAW_THREADS")) {
            const long n = std::strtol(v->c_str(), nullptr, 10);
            if (n >= 1) return static_cast<int32_t>(std::min<long>(n, kMaxDrawThreads));
        }
        const auto cores = static_cast<int32_t>(std::thread::hardware_concurrency());
        return std::clamp<int32_t>(cores, 1, kMaxDrawThreads);
    }();
    return threads;
}

}  // namespace

void ForEachTile(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
    Pool().Run(count, workers, task);
}

void StartTiles(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
    Pool().Start(count, workers, task);
}

void FinishTiles() { Pool().Finish(); }

int32_t DrawThreadCount() {
    const int32_t set = g_setThreads.load(std::memory_order_relaxed);
    return set > 0 ? set : DefaultThreads();
}

}  // namespace graphdevice::soft

namespace graphdevice {
void SetDrawThreads(int32_t count) { soft::g_setThreads.store(std::clamp<int32_t>(count, 0, kMaxDrawThreads)); }
int32_t GetDrawThreads() { return soft::DrawThreadCount(); }
}  // namespace graphdevice
