#include "foundation/common/interfaceptr.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interface.h"

namespace {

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

private:
    int32_t m_id;
    std::atomic<int>* m_destroyed;
};

using Ptr = common::CInterfacePtr<IThing, 0>;

// Two objects, each with one reference owned by the fixture; counts are read through
// that reference, which the fixture drops at the end.
class InterfacePtrTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = new CThing(1, &destroyedA);
        b = new CThing(2, &destroyedB);
    }
    void TearDown() override {
        if (destroyedA == 0) a->Release();
        if (destroyedB == 0) b->Release();
        EXPECT_EQ(destroyedA, 1);
        EXPECT_EQ(destroyedB, 1);
    }

    std::atomic<int> destroyedA{0}, destroyedB{0};
    CThing* a = nullptr;
    CThing* b = nullptr;
};

TEST_F(InterfacePtrTest, ConstructionAttachesOrAddsAReference) {
    a->AddRef();  // the reference the attaching holder takes over
    {
        Ptr attached(static_cast<IThing*>(a));
        EXPECT_EQ(a->RefCount(), 2);
        Ptr added(static_cast<IThing*>(b), true);
        EXPECT_EQ(b->RefCount(), 2);
        Ptr copied(added);
        EXPECT_EQ(b->RefCount(), 3);
        Ptr moved(std::move(copied));
        EXPECT_EQ(b->RefCount(), 3);
        EXPECT_TRUE(copied.IsNull());
        EXPECT_EQ(moved.Get(), b);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
}

TEST_F(InterfacePtrTest, AssignBetweenHolders) {
    Ptr pa(a, true), pa2(a, true), pb(b, true);
    EXPECT_EQ(a->RefCount(), 3);

    pa2.Assign(pa);  // same object: no count changes
    EXPECT_EQ(a->RefCount(), 3);

    pa2.Assign(pb);  // different object: old one released, new one referenced
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(b->RefCount(), 3);
    EXPECT_EQ(pa2.Get(), b);
    EXPECT_EQ(pb.Get(), b);

    Ptr empty;
    pa2 = empty;  // assigning an empty holder releases
    EXPECT_TRUE(pa2.IsNull());
    EXPECT_EQ(b->RefCount(), 2);
}

TEST_F(InterfacePtrTest, MoveAssignBetweenHolders) {
    Ptr dst(a, true), src(b, true);
    dst.MoveAssign(src);
    EXPECT_EQ(a->RefCount(), 1);  // dst's old object released once
    EXPECT_EQ(b->RefCount(), 2);  // moved object's count unchanged
    EXPECT_TRUE(src.IsNull());
    EXPECT_EQ(dst.Get(), b);

    Ptr other(b, true);
    EXPECT_EQ(b->RefCount(), 3);
    dst.MoveAssign(other);  // same object: each keeps its reference
    EXPECT_EQ(b->RefCount(), 3);
    EXPECT_EQ(other.Get(), b);
    EXPECT_EQ(dst.Get(), b);
}

TEST_F(InterfacePtrTest, SetInterfaceAndAttachWithTheHeldPointer) {
    Ptr p;
    p.SetInterface(a);
    EXPECT_EQ(a->RefCount(), 2);
    p.SetInterface(a);  // already held: nothing
    EXPECT_EQ(a->RefCount(), 2);

    a->AddRef();  // the caller's reference, handed over by Attach
    EXPECT_EQ(a->RefCount(), 3);
    p.Attach(a);  // old reference released, the caller's replaces it
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(p.Get(), a);

    p.SetInterface(b);  // switching objects
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 2);
    p.SetInterface(nullptr);
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_TRUE(p.IsNull());
}

TEST_F(InterfacePtrTest, DetachHandsTheReferenceOver) {
    Ptr p(a, true);
    IThing* raw = p.Detach();
    EXPECT_EQ(raw, a);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(a->RefCount(), 2);  // the detached reference now belongs to this test
    raw->Release();
    EXPECT_EQ(a->RefCount(), 1);
}

TEST_F(InterfacePtrTest, LastHolderDestroysTheObject) {
    Ptr p(static_cast<IThing*>(a));  // adopts the fixture's reference
    a = nullptr;
    EXPECT_EQ(destroyedA, 0);
    p.Reset();
    EXPECT_EQ(destroyedA, 1);
    p.Reset();  // second reset on the now-empty holder does nothing
    EXPECT_EQ(destroyedA, 1);
}

TEST_F(InterfacePtrTest, SelfAssignmentNeitherDeadlocksNorCounts) {
    Ptr p(a, true);
    Ptr& alias = p;
    p.Assign(alias);
    p.MoveAssign(alias);
    p = alias;
    p = std::move(alias);
    EXPECT_EQ(p.Get(), a);
    EXPECT_EQ(a->RefCount(), 2);
}

TEST(InterfacePtr, EmptyHolder) {
    Ptr p;
    EXPECT_EQ(p.Get(), nullptr);
    EXPECT_FALSE(p.IsValid());
    EXPECT_TRUE(p.IsNull());
    p.Reset();
    EXPECT_EQ(p.Detach(), nullptr);
    // and destruction of the empty holder at scope end does nothing
}

// The holder drives a counted class without an interface through its plain AddRef/Release.
class CCachedResource : public common::NotifyRefCounter<common::detail::EmptyClass> {
public:
    explicit CCachedResource(bool* destroyed) : m_destroyed(destroyed) {}
    ~CCachedResource() override { *m_destroyed = true; }
    void Notify(int32_t newCount) override {
        if (newCount == 0) delete this;
    }

private:
    bool* m_destroyed;
};

TEST(InterfacePtr, HoldsEmptyClassCountedObjects) {
    bool destroyed = false;
    auto* res = new CCachedResource(&destroyed);
    {
        common::CInterfacePtr<CCachedResource, 0> p1(res);
        common::CInterfacePtr<CCachedResource, 0> p2(p1);
        EXPECT_EQ(res->RefCount(), 2);
    }
    EXPECT_TRUE(destroyed);
}

// Readers and writers on one holder from several threads: every reference taken is
// dropped again, so both objects end with only the test's own reference.
TEST(InterfacePtr, ConcurrentReadersAndWritersKeepCountsBalanced) {
    std::atomic<int> destroyedA{0}, destroyedB{0};
    auto* a = new CThing(1, &destroyedA);
    auto* b = new CThing(2, &destroyedB);
    {
        Ptr shared(a, true);
        std::atomic<bool> bad{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 5000; ++i) {
                    if (t % 2 == 0) {
                        shared.SetInterface((i & 1) ? static_cast<IThing*>(a) : b);
                    } else {
                        Ptr copy(shared);  // copy under the lock, then use our own reference
                        IThing* p = copy.Get();
                        if (p && p->Id() != 1 && p->Id() != 2) bad = true;
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_FALSE(bad);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 1);
}

}  // namespace
