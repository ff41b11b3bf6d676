// An uncounted IInterface that stands for a one-time teardown instead of a lifetime.
// Engines hand one out where a counted interface is expected (a component list, a
// shutdown queue): whoever drops "the last reference" with Release tears the engine
// object down, exactly once, whichever thread gets there first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/common/interface.h"

namespace common {

// Teardown is called with the target once; the default deletes it. An engine whose
// object is torn down another way passes its own callable type.
template <class T, class Teardown = std::default_delete<T>>
class CFinalizer final : public IInterface {
public:
    CFinalizer() = default;
    explicit CFinalizer(T* target, Teardown teardown = Teardown())
        : m_target(target), m_teardown(std::move(teardown)) {}
    // Dropping the finalizer without Release leaves the target alone: the finalizer does
    // not own it until someone asks for the teardown.
    ~CFinalizer() = default;

    CFinalizer(const CFinalizer&) = delete;
    CFinalizer& operator=(const CFinalizer&) = delete;

    // Nothing is counted: the finalizer lives as long as its owner keeps it.
    int32_t AddRef() override { return 1; }

    // Tears the target down if there still is one, forgets it; always 0. The exchange
    // makes two racing Release calls tear down once.
    int32_t Release() override {
        if (T* target = m_target.exchange(nullptr, std::memory_order_acq_rel)) m_teardown(target);
        return 0;
    }

    // Points the finalizer at a (new) target; an earlier target that was never torn
    // down is left to the caller.
    void SetTarget(T* target) { m_target.store(target, std::memory_order_release); }
    T* GetTarget() const { return m_target.load(std::memory_order_acquire); }

private:
    std::atomic<T*> m_target{nullptr};
    Teardown m_teardown{};
};

}  // namespace common
