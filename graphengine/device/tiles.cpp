#include "graphengine/device/tiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "foundation/thread/fatalend.h"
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

}  // namespace

// A run of the pool's threads over count tiles.
struct TileRun {
    const std::function<void(int32_t, int32_t)>* task = nullptr;
    int32_t count = 0;
    int32_t helpers = 0;
    // Every thread of the run has a processor of its own: waiting threads spin before they
    // sleep. Otherwise a spinning thread would hold up the one it waits for.
    bool spin = false;
    bool callerSleeps = false;  // under the pool's lock
    // A thread is finishing it (taking the tiles left, then waiting); it is finished and the pool
    // free for the next run (under the pool's lock).
    std::atomic<bool> finishing{false};
    bool finished = false;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> done{0};
};

namespace {

class CTilePool {
public:
    void Run(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
        if (const std::shared_ptr<TileRun> run = Start(count, workers, task)) Finish(run);
    }

    // The run, or null when the caller ran every tile already (one worker, or the pool held by
    // another run).
    std::shared_ptr<TileRun> Start(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
        FinishStarted();
        bool free = false;
        if (workers > 1 && count > 1) {
            std::lock_guard<std::mutex> lock(m_m);
            free = !std::exchange(m_busy, true);
        }
        if (!free) {
            for (int32_t i = 0; i < count; ++i) task(i, 0);
            return nullptr;
        }
        EnsureThreads(std::min(workers, count) - 1);
        auto state = std::make_shared<TileRun>();
        state->task = &task;
        state->count = count;
        uint32_t wake = 0;  // bit i: helper i sleeps and the run takes it
        {
            std::lock_guard<std::mutex> lock(m_m);
            state->helpers = std::min(std::min(workers, count) - 1, static_cast<int32_t>(m_threads.size()));
            state->spin = state->helpers < Usable();
            m_current = state;
            m_generation.store(m_generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            for (int32_t i = 0; i < state->helpers; ++i)
                if (m_asleep[i]) wake |= 1u << i;
        }
        // Helpers still spinning from the last run see the generation without a wake-up; the ones
        // beyond the run's (the pool grown for more threads earlier) sleep on.
        for (int32_t i = 0; i < state->helpers; ++i)
            if (wake >> i & 1u) m_wake[i].notify_one();
        t_started = state.get();
        return state;
    }

    // Takes the run's tiles still left, waits for the others and frees the pool; from any thread.
    // A second thread finishing the same run waits for the first.
    void Finish(const std::shared_ptr<TileRun>& state) {
        // Claimed without the lock: the helpers all take it as a run starts, and a caller blocked
        // behind them would start its tiles only once the machine wakes it.
        if (state->finishing.exchange(true, std::memory_order_acq_rel)) {
            std::unique_lock<std::mutex> lock(m_m);
            m_done.wait(lock, [&] { return state->finished; });
            return;
        }
        if (t_started == state.get()) t_started = nullptr;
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
            m_busy = false;
            state->finished = true;
        }
        m_done.notify_all();
    }

private:
    // The run this thread started, if it is still the pool's: finished before the thread's next
    // run, whose tiles may follow from its tiles.
    void FinishStarted() {
        if (!t_started) return;
        std::shared_ptr<TileRun> state;
        {
            std::lock_guard<std::mutex> lock(m_m);
            if (m_current.get() == t_started) state = m_current;
        }
        t_started = nullptr;
        if (state) Finish(state);
    }

    void Work(TileRun& run, int32_t worker) {
        for (;;) {
            const int32_t tile = run.next.fetch_add(1, std::memory_order_relaxed);
            if (tile >= run.count) return;
            if (worker == 0)
                (*run.task)(tile, worker);
            else  // a helper's tile that throws ends the game, and counts as done so no one waits for it
                fatalend::GuardVoid("a drawing thread", [&] { (*run.task)(tile, worker); });
            if (run.done.fetch_add(1, std::memory_order_acq_rel) + 1 == run.count) {
                std::lock_guard<std::mutex> lock(m_m);
                if (run.callerSleeps) m_done.notify_all();
            }
        }
    }

    void EnsureThreads(int32_t n) {
        n = std::min(n, kMaxDrawThreads - 1);  // a wake-up each
        while (static_cast<int32_t>(m_threads.size()) < n) {
            auto t = std::make_unique<thread::CThread>();
            const auto index = static_cast<int32_t>(m_threads.size());
            if (!t->Start([this, index]() { return Loop(index); }, "a drawing thread")) return;  // fewer helpers then
            m_threads.push_back(std::move(t));
        }
    }

    uint32_t Loop(int32_t index) {
        uint64_t seen = 0;
        bool spin = false;  // as the last run this helper worked in
        for (;;) {
            auto next = [&] { return m_generation.load(std::memory_order_acquire) != seen; };
            if (spin) SpinFor(next);
            std::shared_ptr<TileRun> run;
            {
                std::unique_lock<std::mutex> lock(m_m);
                if (!next()) {
                    m_asleep[index] = true;
                    m_wake[index].wait(lock, next);
                    m_asleep[index] = false;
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

    // The last run this thread started (compared, never followed). A plain pointer: a queue may
    // finish its run while the process exits, after this thread's objects are gone.
    static thread_local const TileRun* t_started;

    std::mutex m_m;
    std::condition_variable m_done;
    // Each helper sleeps on its own: a run wakes only the helpers it takes.
    std::array<std::condition_variable, kMaxDrawThreads> m_wake;
    bool m_asleep[kMaxDrawThreads] = {};                      // under m_m
    std::vector<std::unique_ptr<thread::CThread>> m_threads;  // only grows
    std::shared_ptr<TileRun> m_current;
    bool m_busy = false;  // a run holds the pool, from Start to Finish; under m_m
    // Written under m_m; read without it by spinning helpers.
    std::atomic<uint64_t> m_generation{0};
};

thread_local const TileRun* CTilePool::t_started = nullptr;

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
        // The processors this process may run on (a CPU set or container may leave it fewer than
        // the machine has): more drawing threads than those only wait for each other.
        return std::clamp<int32_t>(platform::machine::UsableProcessors(), 1, kMaxDrawThreads);
    }();
    return threads;
}

}  // namespace

void ForEachTile(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
    Pool().Run(count, workers, task);
}

std::shared_ptr<TileRun> StartTiles(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
    return Pool().Start(count, workers, task);
}

void FinishTiles(std::shared_ptr<TileRun>& run) {
    if (run) Pool().Finish(run);
    run.reset();
}

int32_t DrawThreadCount() {
    const int32_t set = g_setThreads.load(std::memory_order_relaxed);
    return set > 0 ? set : DefaultThreads();
}

}  // namespace graphdevice::soft

namespace graphdevice {
void SetDrawThreads(int32_t count) { soft::g_setThreads.store(std::clamp<int32_t>(count, 0, kMaxDrawThreads)); }
int32_t GetDrawThreads() { return soft::DrawThreadCount(); }
}  // namespace graphdevice
