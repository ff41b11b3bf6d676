#include "graphengine/device/tiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/thread/thread.h"
#include "graphengine/device/softdevice.h"
#include "platform/backend.h"

namespace graphdevice::soft {
namespace {

class CTilePool {
public:
    void Run(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& task) {
        std::unique_lock<std::mutex> run(m_run, std::try_to_lock);
        if (!run.owns_lock() || workers <= 1 || count <= 1) {
            for (int32_t i = 0; i < count; ++i) task(i, 0);
            return;
        }
        const int32_t helpers = std::min(workers, count) - 1;
        EnsureThreads(helpers);
        {
            std::lock_guard<std::mutex> lock(m_m);
            m_task = &task;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            m_helpers = std::min(helpers, static_cast<int32_t>(m_threads.size()));
            m_pending = m_helpers;
            ++m_generation;
        }
        m_wake.notify_all();
        Work(0);
        std::unique_lock<std::mutex> lock(m_m);
        m_done.wait(lock, [&] { return m_pending == 0; });
        m_task = nullptr;
    }

private:
    void Work(int32_t worker) {
        for (;;) {
            const int32_t tile = m_next.fetch_add(1, std::memory_order_relaxed);
            if (tile >= m_count) return;
            (*m_task)(tile, worker);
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
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_m);
                m_wake.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                if (index >= m_helpers) continue;
            }
            Work(index + 1);
            {
                std::lock_guard<std::mutex> lock(m_m);
                --m_pending;
            }
            m_done.notify_one();
        }
    }

    std::mutex m_run;  // one run at a time
    std::mutex m_m;
    std::condition_variable m_wake, m_done;
    std::vector<std::unique_ptr<thread::CThread>> m_threads;  // only grows
    const std::function<void(int32_t, int32_t)>* m_task = nullptr;
    int32_t m_count = 0;
    int32_t m_helpers = 0;
    int32_t m_pending = 0;
    uint64_t m_generation = 0;
    std::atomic<int32_t> m_next{0};
};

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

int32_t DrawThreadCount() {
    const int32_t set = g_setThreads.load(std::memory_order_relaxed);
    return set > 0 ? set : DefaultThreads();
}

}  // namespace graphdevice::soft

namespace graphdevice {
void SetDrawThreads(int32_t count) { soft::g_setThreads.store(std::clamp<int32_t>(count, 0, kMaxDrawThreads)); }
int32_t GetDrawThreads() { return soft::DrawThreadCount(); }
}  // namespace graphdevice
