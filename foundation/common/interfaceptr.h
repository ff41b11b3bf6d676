// A counted pointer beside its own reader-writer lock, for objects shared between threads.
//
// Readers take the pointer with one acquire load and no read-modify-write: a raw pointer from
// Get() is only as good as the caller's own guarantee that the object lives, with or without a
// lock around the load. Everything that changes the holder, or takes a reference through it,
// holds the lock: writers exclusive among themselves, copies shared. A writer publishes as
// AddRef(new), store-release, Release(old), so a reader never loads a pointer whose object is
// not yet complete, and a copy never adds a reference to an object already released.
#pragma once

#include <atomic>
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
        if (addRef && p) p->AddRef();
    }
    CInterfacePtr(const CInterfacePtr& other) {
        std::shared_lock lk(other.m_lock);
        T* p = other.m_ptr.load(std::memory_order_relaxed);
        if (p) p->AddRef();
        m_ptr.store(p, std::memory_order_relaxed);
    }
    CInterfacePtr(CInterfacePtr&& other) noexcept {
        std::unique_lock lk(other.m_lock);
        m_ptr.store(other.m_ptr.exchange(nullptr, std::memory_order_relaxed), std::memory_order_relaxed);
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
        T* p = other.m_ptr.load(std::memory_order_relaxed);
        if (p == m_ptr.load(std::memory_order_relaxed)) return;
        if (p) p->AddRef();
        PublishLocked(p);
    }

    void MoveAssign(CInterfacePtr& other) {
        if (&other == this) return;
        std::unique_lock src(other.m_lock);
        std::unique_lock dst(m_lock);
        T* p = other.m_ptr.load(std::memory_order_relaxed);
        if (p == m_ptr.load(std::memory_order_relaxed)) return;
        other.m_ptr.store(nullptr, std::memory_order_relaxed);
        PublishLocked(p);
    }

    // The caller keeps its reference; the holder adds its own.
    void SetInterface(T* p) {
        std::unique_lock lk(m_lock);
        if (p == m_ptr.load(std::memory_order_relaxed)) return;
        if (p) p->AddRef();
        PublishLocked(p);
    }

    // The caller's reference passes to the holder (also when it already holds p).
    void Attach(T* p) {
        std::unique_lock lk(m_lock);
        PublishLocked(p);
    }

    void Reset() {
        std::unique_lock lk(m_lock);
        PublishLocked(nullptr);
    }

    // The holder's reference passes to the caller.
    T* Detach() {
        std::unique_lock lk(m_lock);
        return m_ptr.exchange(nullptr, std::memory_order_relaxed);
    }

    T* Get() const { return m_ptr.load(std::memory_order_acquire); }
    // For the one thread that ever replaces this pointer (an owner that changes it on the main
    // thread only): its own read cannot race with a write, so it needs no ordering.
    T* GetOnOwnerThread() const { return m_ptr.load(std::memory_order_relaxed); }
    bool IsValid() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }

    T* operator->() const { return Get(); }

private:
    // Under the exclusive lock, with p's reference already counted: readers see p complete,
    // and the old object is released only once nobody can load it from here any more.
    void PublishLocked(T* p) {
        T* old = m_ptr.load(std::memory_order_relaxed);
        m_ptr.store(p, std::memory_order_release);
        if (old) old->Release();
    }

    std::atomic<T*> m_ptr{nullptr};
    mutable thread::CSlimRWLock m_lock;
};

}  // namespace common
