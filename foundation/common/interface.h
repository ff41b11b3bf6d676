// Reference-counted interfaces: the one lifetime convention of every engine object.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace common {

// The standard 16-byte interface identifier, stored as a value, never as text.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

inline bool IsSameGUID(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return false;
    if (a.Data2 != b.Data2) return false;
    if (a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

}  // namespace common

// Base of every counted interface. No virtual destructor: destruction is the counter's Notify.
class IInterface {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

namespace common {
namespace detail {
struct EmptyClass {};
}  // namespace detail

// Count first; Release hands the new count to Notify, which decides about freeing. I is an
// interface, whose AddRef/Release these implement, or detail::EmptyClass for a class that
// exposes none: there they are plain members.
template <class I>
class NotifyRefCounter : public I {
    static_assert(std::is_same_v<I, detail::EmptyClass> || std::is_base_of_v<IInterface, I>,
                  "counted classes implement an interface or none at all");

public:
    int32_t AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual int32_t Release() {
        const int32_t n = DecrementCount();
        Notify(n);
        return n;
    }
    virtual void Notify(int32_t newCount) = 0;
    virtual ~NotifyRefCounter() = default;

    int32_t RefCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    int32_t DecrementCount() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    NotifyRefCounter() = default;
    NotifyRefCounter(const NotifyRefCounter&) : I() {}
    NotifyRefCounter& operator=(const NotifyRefCounter&) { return *this; }

private:
    std::atomic<int32_t> m_count{1};
};

// The usual counter: the object deletes itself when the count reaches 0. Its Release touches the
// object only when its own decrement was the last: after any other, another thread may already
// have released the last reference and deleted it (even a virtual call would read freed memory).
template <class I>
class SuicideRefCounter : public NotifyRefCounter<I> {
public:
    int32_t Release() override {
        const int32_t n = this->DecrementCount();
        if (n == 0) delete this;
        return n;
    }
    void Notify(int32_t newCount) override {
        if (newCount == 0) delete this;
    }
};

}  // namespace common
