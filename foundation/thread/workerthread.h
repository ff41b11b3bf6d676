// Jobs of the job thread: the counted job interface, a job that calls a stored function, and
// the usual job that calls a member function of a target held through a locked pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

// Slots: AddRef, Release, Run, Notify, deleting destructor.
class IWorkerThread : public IInterface {
public:
    // Does the work. The job thread does not look at the result.
    virtual bool Run() = 0;
    virtual void Notify(int32_t newCount) = 0;

protected:
    virtual ~IWorkerThread() = default;
};

namespace thread {

// Calls a function with the values captured when the job was made. Count 1 at creation.
class CWorkerThread : public common::SuicideRefCounter<IWorkerThread> {
public:
    // A function returning bool gives Run's result; any other result counts as true.
    template <class F, class... Args>
    explicit CWorkerThread(F&& function, Args&&... args)
        : m_function(Bind(std::forward<F>(function), std::forward<Args>(args)...)) {}

    bool Run() override { return m_function ? m_function() : false; }

private:
    template <class F, class... Args>
    static std::function<bool()> Bind(F&& function, Args&&... args) {
        return [f = std::forward<F>(function), ... a = std::forward<Args>(args)]() mutable -> bool {
            if constexpr (std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>, bool>) {
                return static_cast<bool>(std::invoke(f, a...));
            } else {
                std::invoke(f, a...);
                return true;
            }
        };
    }

    std::function<bool()> m_function;
};

// Holds a counted reference to its target (released with the job) and calls one member
// function of it when run. Count 1 at creation.
template <class T, class R = bool>
class CLockedWorkerThread : public common::SuicideRefCounter<IWorkerThread> {
public:
    using Method = R (T::*)();

    // Adds a reference of its own to the target.
    CLockedWorkerThread(T* target, Method method) : m_target(target, true), m_method(method) {}
    // Copies the caller's pointer (a counted reference).
    CLockedWorkerThread(const common::CInterfacePtr<T>& target, Method method) : m_target(target), m_method(method) {}

    bool Run() override {
        T* target = m_target.Get();
        if (!target || !m_method) return false;
        if constexpr (std::is_convertible_v<R, bool>) {
            return static_cast<bool>((target->*m_method)());
        } else {
            (target->*m_method)();
            return true;
        }
    }

    T* GetTarget() const { return m_target.Get(); }

private:
    common::CInterfacePtr<T> m_target;
    Method m_method;
};

}  // namespace thread
