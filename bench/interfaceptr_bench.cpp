// Reading a locked pointer on one thread, as every engine does many times a frame. Yardstick:
// the same holder over std::shared_mutex (what the locked pointer used before the slim lock).
// Target: Get at most 0.3 times the yardstick's.
#include <mutex>
#include <shared_mutex>

#include <benchmark/benchmark.h>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace {

class CThing : public common::SuicideRefCounter<IInterface> {};

// The locked pointer's Get, with the standard library's reader-writer lock.
template <class T>
class CSharedMutexHolder {
public:
    explicit CSharedMutexHolder(T* p) : m_ptr(p) {}
    T* Get() const {
        std::shared_lock lk(m_lock);
        return m_ptr;
    }

private:
    T* m_ptr;
    mutable std::shared_mutex m_lock;
};

void BM_InterfacePtrGet(benchmark::State& state) {
    common::CInterfacePtr<CThing> holder(new CThing);
    for (auto _ : state) benchmark::DoNotOptimize(holder.Get());
}
BENCHMARK(BM_InterfacePtrGet);

void BM_SharedMutexHolderGet(benchmark::State& state) {
    common::CInterfacePtr<CThing> owner(new CThing);
    CSharedMutexHolder<CThing> holder(owner.Get());
    for (auto _ : state) benchmark::DoNotOptimize(holder.Get());
}
BENCHMARK(BM_SharedMutexHolderGet);

}  // namespace
