#include "foundation/thread/slimlock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace {

using thread::CSlimRWLock;

TEST(SlimRWLock, SharedHoldersShareAndExcludeTheWriter) {
    CSlimRWLock lock;
    lock.LockShared();
    EXPECT_TRUE(lock.TryLockShared());
    EXPECT_FALSE(lock.TryLock());
    lock.UnlockShared();
    EXPECT_FALSE(lock.TryLock());
    lock.UnlockShared();
    EXPECT_EQ(lock.RawState(), 0u);

    lock.Lock();
    EXPECT_FALSE(lock.TryLock());
    EXPECT_FALSE(lock.TryLockShared());
    lock.Unlock();
    EXPECT_EQ(lock.RawState(), 0u);
    {
        std::shared_lock a(lock);
        std::shared_lock b(lock);
        EXPECT_EQ(lock.RawState(), 2u);
    }
    {
        std::unique_lock w(lock);
        EXPECT_EQ(lock.RawState(), CSlimRWLock::kWriter);
    }
    EXPECT_EQ(lock.RawState(), 0u);
}

// Writers change two halves of a value that readers must always see equal; every thread both
// reads and writes, so sleepers of both kinds meet on the word.
TEST(SlimRWLock, ReadersNeverSeeAHalfWrittenValueUnderContention) {
    CSlimRWLock lock;
    uint64_t first = 0, second = 0;  // guarded by the lock
    uint64_t writes = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    constexpr int kThreads = 8, kRounds = 20000;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if ((i + t) % 8 == 0) {
                    std::unique_lock w(lock);
                    ++first;
                    std::this_thread::yield();  // widen the window a torn read would need
                    ++second;
                    ++writes;
                } else {
                    std::shared_lock r(lock);
                    if (first != second) torn = true;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(writes, uint64_t(kThreads) * kRounds / 8);
    EXPECT_EQ(first, writes);
    EXPECT_EQ(lock.RawState(), 0u) << "no waiting bit may be left behind";
}

// Readers overlap so that one of them is always inside; a writer still gets in, because a
// waiting writer keeps new readers out.
TEST(SlimRWLock, AWaitingWriterIsNotStarvedByOverlappingReaders) {
    CSlimRWLock lock;
    std::atomic<bool> stop{false};
    std::atomic<int> readersInside{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::shared_lock r(lock);
                ++readersInside;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --readersInside;
            }
        });
    }
    while (readersInside.load() == 0) std::this_thread::yield();
    int entered = 0;
    const auto start = std::chrono::steady_clock::now();
    while (entered < 50 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        std::unique_lock w(lock);
        EXPECT_EQ(readersInside.load(), 0);
        ++entered;
    }
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(entered, 50);
    EXPECT_EQ(lock.RawState(), 0u);
}

class IThing : public IInterface {
public:
    virtual int32_t Id() = 0;

protected:
    ~IThing() = default;
};

class CThing : public common::SuicideRefCounter<IThing> {
public:
    CThing(int32_t id, std::atomic<int>* destroyed) : m_id(id), m_destroyed(destroyed) {}
    ~CThing() override { ++*m_destroyed; }
    int32_t Id() override { return m_id; }
    void SetId(int32_t id) { m_id = id; }

private:
    int32_t m_id;
    std::atomic<int>* m_destroyed;
};

using Ptr = common::CInterfacePtr<IThing, 0>;

// Eight threads on one holder doing everything a holder offers; every reference taken is
// dropped again, so at the end each object has only the test's own reference, and destroying
// it runs the destructor exactly once.
TEST(InterfacePtrStress, EightThreadsOnOneHolderKeepCountsExact) {
    std::atomic<int> destroyedA{0}, destroyedB{0};
    auto* a = new CThing(1, &destroyedA);
    auto* b = new CThing(2, &destroyedB);
    std::atomic<int> bad{0};
    {
        Ptr shared(a, true);
        const Ptr holdsA(a, true), holdsB(b, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                Ptr mine;
                for (int i = 0; i < 20000; ++i) {
                    switch ((i + t) % 8) {
                    case 0: shared.Assign((i & 8) ? holdsA : holdsB); break;
                    case 1: shared.Reset(); break;
                    case 2: shared.SetInterface((i & 16) ? static_cast<IThing*>(a) : b); break;
                    case 3: {
                        Ptr copy(shared);  // a reference of our own
                        if (IThing* p = copy.Get(); p && p->Id() != 1 && p->Id() != 2) ++bad;
                        break;
                    }
                    case 4: mine.Assign(shared); break;
                    case 5: {
                        Ptr moved(std::move(mine));
                        shared.MoveAssign(moved);
                        break;
                    }
                    default:
                        // Get without a reference: the test's own references keep both alive.
                        if (IThing* p = shared.Get(); p && p->Id() != 1 && p->Id() != 2) ++bad;
                        break;
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(bad.load(), 0);
        // Besides the test's own: the fixed holder of each, and the shared one of one of them.
        IThing* last = shared.Get();
        EXPECT_EQ(a->RefCount(), 2 + (last == a ? 1 : 0));
        EXPECT_EQ(b->RefCount(), 2 + (last == b ? 1 : 0));
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 1);
}

// Get is one load without the lock: what a writer wrote into an object before handing it to the
// holder must be what a reader finds through Get (ThreadSanitizer reports it otherwise).
TEST(InterfacePtrStress, GetSeesWhatTheWriterWroteBeforePublishing) {
    constexpr int kObjects = 4000;
    std::atomic<int> destroyed{0};
    std::vector<CThing*> things;
    for (int i = 0; i < kObjects; ++i) things.push_back(new CThing(-1, &destroyed));
    std::atomic<int> bad{0};
    std::atomic<bool> done{false};
    {
        Ptr shared;
        std::vector<std::thread> readers;
        for (int t = 0; t < 7; ++t) {
            readers.emplace_back([&] {
                while (!done.load(std::memory_order_relaxed)) {
                    // The test keeps every object alive, so a raw pointer stays good.
                    if (IThing* p = shared.Get(); p && p->Id() < 0) ++bad;
                }
            });
        }
        for (int i = 0; i < kObjects; ++i) {
            things[i]->SetId(i);  // written once, before the object is published
            shared.SetInterface(things[i]);
        }
        done = true;
        for (auto& th : readers) th.join();
        EXPECT_EQ(shared.Get(), things.back());
    }
    EXPECT_EQ(bad.load(), 0);
    for (CThing* t : things) {
        EXPECT_EQ(t->RefCount(), 1);
        t->Release();
    }
    EXPECT_EQ(destroyed, kObjects);
}

}  // namespace
