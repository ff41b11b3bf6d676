/*
 * Checks when counted objects and finalizer targets are freed, and how GUIDs are compared. The
 * test classes report to counters, flags and logs that mostly belong to the test, so the outcome
 * can be read after the object is gone. A counted object starts with one reference and acts as
 * Release lowers the count, while a finalizer counts nothing and tears its target down at the
 * first Release. Two tests repeat this with several threads.
 */
#include "foundation/common/interface.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/finalizer.h"

namespace {

class ITestThing : public IInterface {
public:
    virtual int32_t Value() = 0;

protected:
    // Protected, so code that holds an ITestThing pointer cannot delete it and has to go through
    // Release.
    ~ITestThing() = default;
};

// Counts destructions so a test can see the object freed exactly once.
class CSuicideThing : public common::SuicideRefCounter<ITestThing> {
public:
    explicit CSuicideThing(std::atomic<int>* destroyed) : m_destroyed(destroyed) {}
    ~CSuicideThing() override { ++*m_destroyed; }
    int32_t Value() override { return 42; }

private:
    // Atomic because the last Release may come from any thread.
    std::atomic<int>* m_destroyed;
};

// The two NotifyRefCounter-only patterns: tell an owner at 1 and free at 0, or only
// drop contents at 0 and stay alive (the owner frees it).
class CNotifyThing : public common::NotifyRefCounter<ITestThing> {
public:
    explicit CNotifyThing(bool freeAtZero, std::vector<int32_t>* log, bool* destroyed)
        : m_freeAtZero(freeAtZero), m_log(log), m_destroyed(destroyed) {}
    ~CNotifyThing() override { *m_destroyed = true; }
    // The count is logged first, since no member may be touched after the object has deleted
    // itself.
    void Notify(int32_t newCount) override {
        m_log->push_back(newCount);
        if (newCount == 0) {
            if (m_freeAtZero)
                delete this;
            else
                contents.clear();
        }
    }
    int32_t Value() override { return 7; }

    std::vector<int> contents{1, 2, 3};

private:
    bool m_freeAtZero;
    std::vector<int32_t>* m_log;
    bool* m_destroyed;
};

// Notify only records and frees nothing, so an object of this class may live on the stack.
class CEmptyCounted : public common::NotifyRefCounter<common::detail::EmptyClass> {
public:
    void Notify(int32_t newCount) override { notified.push_back(newCount); }
    std::vector<int32_t> notified;
};

TEST(RefCounting, SuicideObjectLivesUntilTheLastRelease) {
    std::atomic<int> destroyed{0};
    auto* obj = new CSuicideThing(&destroyed);
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(obj->AddRef(), 2);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->Value(), 42);
    EXPECT_EQ(obj->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCounting, NotifyGetsTheCountThatReleaseReturns) {
    std::vector<int32_t> log;
    bool destroyed = false;
    auto* obj = new CNotifyThing(true, &log, &destroyed);
    obj->AddRef();
    obj->AddRef();
    std::vector<int32_t> returned;
    // The third Release frees the object and must still give back 0, so the count has to be held
    // outside the object by then.
    for (int i = 0; i < 3; ++i) returned.push_back(obj->Release());
    EXPECT_EQ(returned, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(log, returned);
    EXPECT_TRUE(destroyed);
}

TEST(RefCounting, NotifyOnlyObjectCanSurviveZero) {
    std::vector<int32_t> log;
    bool destroyed = false;
    // Owned by its container (here: a unique_ptr; on the heap so no compiler sees a stack object
    // that the counter's other pattern could free).
    auto surface = std::make_unique<CNotifyThing>(false, &log, &destroyed);
    EXPECT_EQ(surface->Release(), 0);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(surface->contents.empty());
    // The count rises from 0 to 1 again without a Notify, which is why the log below holds only
    // the 0.
    EXPECT_EQ(surface->AddRef(), 1);  // still a usable object
    EXPECT_EQ(surface->Value(), 7);
    EXPECT_EQ(log, (std::vector<int32_t>{0}));
    // The unique_ptr deletes the object directly, whatever its count says; here it is still 1.
    surface.reset();
    EXPECT_TRUE(destroyed);
}

TEST(RefCounting, EmptyClassCounterCountsTheSameWay) {
    CEmptyCounted obj;
    EXPECT_EQ(obj.AddRef(), 2);
    EXPECT_EQ(obj.AddRef(), 3);
    EXPECT_EQ(obj.Release(), 2);
    EXPECT_EQ(obj.Release(), 1);
    EXPECT_EQ(obj.notified, (std::vector<int32_t>{2, 1}));
}

TEST(RefCounting, ConcurrentAddRefAndReleaseDestroyOnce) {
    std::atomic<int> destroyed{0};
    auto* obj = new CSuicideThing(&destroyed);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        obj->AddRef();  // each thread owns one reference and drops it at the end
        threads.emplace_back([obj] {
            for (int i = 0; i < kRounds; ++i) {
                obj->AddRef();
                obj->Release();
            }
            obj->Release();
        });
    }
    for (auto& th : threads) th.join();
    // The 160000 pairs of AddRef and Release cancel out and each thread dropped its own reference,
    // so only the first one is left. An update lost between threads would show as another count or
    // an early destruction.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(obj->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

// ---- GUIDs ----

constexpr common::GUID kBase{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};

struct GuidCase {
    const char* name;
    common::GUID other;
    bool same;
};

// One row for each field, and for Data4 its first and last byte, so a comparison that stops early
// or skips a field fails on some row.
TEST(GUID, ComparedFieldByField) {
    const GuidCase cases[] = {
        {"identical copy", kBase, true},
        {"Data1 differs", {0x12345679, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}}, false},
        {"Data2 differs", {0x12345678, 0x9abd, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}}, false},
        {"Data3 differs", {0x12345678, 0x9abc, 0xdef1, {1, 2, 3, 4, 5, 6, 7, 8}}, false},
        {"first Data4 byte differs", {0x12345678, 0x9abc, 0xdef0, {0, 2, 3, 4, 5, 6, 7, 8}}, false},
        {"last Data4 byte differs", {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 9}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::IsSameGUID(kBase, c.other), c.same) << c.name;
        EXPECT_EQ(common::IsSameGUID(c.other, kBase), c.same) << c.name << " (reversed)";
    }
}

TEST(GUID, EqualValuesAtDifferentAddressesAreTheSame) {
    auto* heapCopy = new common::GUID;
    std::memcpy(heapCopy, &kBase, sizeof kBase);
    // Makes sure the addresses really differ, so the next check can only pass by comparing values.
    EXPECT_NE(static_cast<const void*>(heapCopy), static_cast<const void*>(&kBase));
    EXPECT_TRUE(common::IsSameGUID(*heapCopy, kBase));
    delete heapCopy;
    static_assert(sizeof(common::GUID) == 16, "a GUID is the standard 16-byte record");
}

// ---- finalizers ----

struct CountingTeardown {
    // A pointer, so that copies of this functor all add to the same counter of the test.
    int* calls;
    void operator()(int* p) const {
        ++*calls;
        delete p;
    }
};

TEST(Finalizer, AddRefAlwaysAnswersOneAndChangesNothing) {
    int calls = 0;
    common::CFinalizer<int, CountingTeardown> fin(new int(5), CountingTeardown{&calls});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fin.AddRef(), 1);
    ASSERT_NE(fin.GetTarget(), nullptr);
    EXPECT_EQ(*fin.GetTarget(), 5);
    // One Release tears down although AddRef was called three times: nothing is counted.
    EXPECT_EQ(fin.Release(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(Finalizer, SecondReleaseDoesNothing) {
    int calls = 0;
    common::CFinalizer<int, CountingTeardown> fin(new int(1), CountingTeardown{&calls});
    // Calls through the interface must reach the finalizer's own Release, as callers may know it
    // only as an IInterface.
    IInterface* asInterface = &fin;
    EXPECT_EQ(asInterface->Release(), 0);
    // The cleared target is what makes the second Release do nothing; a pointer left in place
    // would be deleted twice.
    EXPECT_EQ(fin.GetTarget(), nullptr);
    EXPECT_EQ(asInterface->Release(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(Finalizer, WithoutTargetReleaseIsHarmless) {
    int calls = 0;
    common::CFinalizer<int, CountingTeardown> fin(nullptr, CountingTeardown{&calls});
    EXPECT_EQ(fin.Release(), 0);
    // The teardown is not called at all without a target; a call with null would have been counted
    // here.
    EXPECT_EQ(calls, 0);
    // A target set later arms the finalizer, even after a Release that found nothing.
    fin.SetTarget(new int(3));
    EXPECT_EQ(fin.Release(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(Finalizer, DefaultTeardownDeletesAndRacingReleasesTearDownOnce) {
    std::atomic<int> destroyed{0};
    struct Engine {
        std::atomic<int>* d;
        ~Engine() { ++*d; }
    };
    common::CFinalizer<Engine> fin(new Engine{&destroyed});
    std::vector<std::thread> threads;
    // Eight threads call Release on one target. Taking the pointer and clearing it must be a
    // single step, because with a separate test and clear two threads could both see the target
    // and delete it twice.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&fin] { fin.Release(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
