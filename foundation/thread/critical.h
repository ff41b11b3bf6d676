// Recursive critical sections, their scoped lock, and a value kept beside its own section.
#pragma once

#include <memory>
#include <utility>

namespace thread {

// Recursive: the thread that holds the section may enter it again (and must leave it as often).
class CCriticalSection {
public:
    class CImpl;

    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // Entering does not change what the section guards, so a const owner may lock.
    void Enter() const;
    void Leave() const;
    bool TryEnter() const;

    // The standard Lockable spelling, for std::unique_lock and condition_variable_any.
    void lock() const { Enter(); }
    void unlock() const { Leave(); }
    bool try_lock() const { return TryEnter(); }

private:
    std::unique_ptr<CImpl> m_impl;
};

// Enters on construction and leaves on destruction, or earlier through Leave.
class CCriticalLock {
public:
    explicit CCriticalLock(const CCriticalSection& section);
    virtual ~CCriticalLock();
    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;

    void Leave();
    bool IsLocked() const { return m_locked; }

private:
    bool m_locked;
    const CCriticalSection& m_section;
};

// A value guarded by its own section. Get hands out the value itself: the caller holds the
// section (Enter/Leave or a CCriticalLock on GetSection) while touching it. GetCopy, Set and
// Access take the section themselves.
template <class T>
class CCriticalObject {
public:
    CCriticalObject() : m_value() {}
    explicit CCriticalObject(T value) : m_value(std::move(value)) {}
    virtual ~CCriticalObject() = default;
    CCriticalObject(const CCriticalObject&) = delete;
    CCriticalObject& operator=(const CCriticalObject&) = delete;

    CCriticalSection& GetSection() const { return m_section; }
    void Enter() const { m_section.Enter(); }
    void Leave() const { m_section.Leave(); }

    T& Get() { return m_value; }
    const T& Get() const { return m_value; }

    T GetCopy() const {
        CCriticalLock lock(m_section);
        return m_value;
    }
    void Set(T value) {
        CCriticalLock lock(m_section);
        m_value = std::move(value);
    }
    // Runs f(value) under the section and returns its result.
    template <class F>
    decltype(auto) Access(F&& f) {
        CCriticalLock lock(m_section);
        return std::forward<F>(f)(m_value);
    }
    template <class F>
    decltype(auto) Access(F&& f) const {
        CCriticalLock lock(m_section);
        return std::forward<F>(f)(m_value);
    }

private:
    T m_value;
    mutable CCriticalSection m_section;
};

}  // namespace thread
