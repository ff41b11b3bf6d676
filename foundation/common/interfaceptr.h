// A counted pointer beside its own reader-writer lock, for objects shared between threads.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "foundation/thread/slimlock.h"

namespace common {

template <class T, int N = 0>
class CInterfacePtr {
public:
    CInterfacePtr() = default;
    // Attach-construct: takes over the caller's reference.
    explicit CInterfacePtr(T* p) : m_ptr(p) {}
    // Construct with an added reference.
    CInterfacePtr(T* p, bool addRef) : m_ptr(p) {
        if (addRef && m_ptr) m_ptr->AddRef();
    }
    CInterfacePtr(const CInterfacePtr& other) {
        std::shared_lock lk(other.m_lock);
        m_ptr = other.m_ptr;
        if (m_ptr) m_ptr->AddRef();
    }
    CInterfacePtr(CInterfacePtr&& other) noexcept {
        std::unique_lock lk(other.m_lock);
        m_ptr = other.m_ptr;
        other.m_ptr = nullptr;
    }
    ~CInterfacePtr() { Reset(); }

    CInterfacePtr& operator=(const CInterfacePtr& other) {
        Assign(other);
        return *this;
    }
    CInterfacePtr& operator=(CInterfacePtr&& other) noexcept {
        MoveAssign(other);
        return *this;
    }

    // Source first, then destination; self-assignment is ignored (it would lock twice).
    void Assign(const CInterfacePtr& other) {
        if (&other == this) return;
        std::unique_lock src(other.m_lock);
        std::unique_lock dst(m_lock);
        if (m_ptr == other.m_ptr) return;
        ReleaseHeldLocked();
        m_ptr = other.m_ptr;
        if (m_ptr) m_ptr->AddRef();
    }

    void MoveAssign(CInterfacePtr& other) {
        if (&other == this) return;
        std::unique_lock src(other.m_lock);
        std::unique_lock dst(m_lock);
        if (m_ptr == other.m_ptr) return;
        ReleaseHeldLocked();
        m_ptr = other.m_ptr;
        other.m_ptr = nullptr;
    }

    // The caller keeps its reference; the holder adds its own.
    void SetInterface(T* p) {
        std::unique_lock lk(m_lock);
        if (p == m_ptr) return;
        ReleaseHeldLocked();
        m_ptr = p;
        if (m_ptr) m_ptr->AddRef();
    }

    // The caller's reference passes to the holder (also when it already holds p).
    void Attach(T* p) {
        std::unique_lock lk(m_lock);
        ReleaseHeldLocked();
        m_ptr = p;
    }

    void Reset() {
        std::unique_lock lk(m_lock);
        ReleaseHeldLocked();
    }

    // The holder's reference passes to the caller.
    T* Detach() {
        std::unique_lock lk(m_lock);
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

    T* Get() const {
        m_lock.LockShared();
        T* p = m_ptr;
        m_lock.UnlockShared();
        return p;
    }
    bool IsValid() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }

    T* operator->() const { return Get(); }

private:
    void ReleaseHeldLocked() {
        if (T* old = m_ptr) {
            m_ptr = nullptr;
            old->Release();
        }
    }

    T* m_ptr = nullptr;
    mutable thread::CSlimRWLock m_lock;
};

}  // namespace common
