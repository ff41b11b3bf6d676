// Background loads: placeholders that the manager's job thread fills.
#include <thread>

#include <gtest/gtest.h>

#include "tests/cgmanager/managerfixture.h"

namespace {

using cgtest::CGManagerTest;
using cgtest::Picture;
using cgtest::QNT;

class CGManagerBackground : public CGManagerTest {
protected:
    // Init over an archive whose load of "slow" waits at a gate.
    void InitGated() {
        AddEntry("slow", QNT(Picture(20, 10, 1)));
        AddEntry("bg01", QNT(Picture(30, 12, 2)));
        m_gate = new cgtest::CGateArchive(Archive(), "slow");
        m_archive.Attach(m_gate);
        ASSERT_TRUE(Manager().Init(m_archive, false));
    }

    common::CInterfacePtr<IZPKFile> m_archive;
    cgtest::CGateArchive* m_gate = nullptr;
};

TEST_F(CGManagerBackground, PlaceholderIsEmptyUntilTheJobRan) {
    InitGated();
    auto placeholder = Manager().LoadCGAsync("slow");
    ASSERT_TRUE(placeholder.IsValid());
    m_gate->WaitForArrival();
    EXPECT_EQ(placeholder->GetWidth(), 0);
    EXPECT_EQ(placeholder->GetHeight(), 0);
    EXPECT_EQ(placeholder->GetStride(), 0);
    EXPECT_EQ(placeholder->GetBitsPerPixel(), 0);
    EXPECT_EQ(placeholder->GetPixelAddress(0, 0), nullptr);
    EXPECT_FALSE(placeholder->HasColour() || placeholder->HasAlpha());

    m_gate->Open();
    ASSERT_TRUE(Manager().GetJobThread().WaitIdle());
    EXPECT_EQ(placeholder->GetWidth(), 20);
    EXPECT_EQ(placeholder->GetHeight(), 10);
    auto cached = Manager().LoadCG("slow");  // the job's result went into the cache
    EXPECT_EQ(placeholder->GetPixelAddress(3, 2), cached->GetPixelAddress(3, 2));
    EXPECT_EQ(placeholder->GetStride(), cached->GetStride());
    EXPECT_TRUE(placeholder->HasColour() && placeholder->HasAlpha());
}

TEST_F(CGManagerBackground, SameNameTwiceSharesOneSurfaceAndMissingNamesStayEmpty) {
    InitGated();
    m_gate->Open();
    auto a = Manager().LoadCGAsync("bg01");
    auto b = Manager().LoadCGAsync("bg01");
    auto missing = Manager().LoadCGAsync("nothing");
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    ASSERT_TRUE(missing.IsValid());  // a placeholder, not an empty pointer
    EXPECT_NE(a.Get(), b.Get());
    ASSERT_TRUE(Manager().GetJobThread().WaitIdle());
    EXPECT_EQ(a->GetPixelAddress(0, 0), b->GetPixelAddress(0, 0));
    EXPECT_EQ(a->GetWidth(), 30);
    EXPECT_EQ(missing->GetWidth(), 0);
    EXPECT_EQ(missing->GetPixelAddress(0, 0), nullptr);
}

TEST_F(CGManagerBackground, ReleasingThePlaceholderDoesNotCancelTheJob) {
    InitGated();
    auto held = Manager().LoadCGAsync("slow");
    m_gate->WaitForArrival();
    Manager().LoadCGAsync("bg01").Reset();
    EXPECT_EQ(Manager().GetCache()->GetCount(), 0u);
    m_gate->Open();
    ASSERT_TRUE(Manager().GetJobThread().WaitIdle());
    EXPECT_EQ(Manager().GetCache()->GetNames(), (std::list<std::string>{"bg01", "slow"}));
}

TEST_F(CGManagerBackground, ASecondInitDropsQueuedJobs) {
    InitGated();
    auto running = Manager().LoadCGAsync("slow");
    m_gate->WaitForArrival();
    auto queued = Manager().LoadCGAsync("bg01");
    // The held job may finish only once Init has asked the thread to stop.
    std::thread opener([this] {
        while (!Manager().GetJobThread().IsStopRequested()) std::this_thread::yield();
        m_gate->Open();
    });
    ASSERT_TRUE(Manager().Init(m_archive, false));
    opener.join();

    EXPECT_EQ(running->GetWidth(), 20);          // the running job completed and keeps its surface
    EXPECT_EQ(queued->GetWidth(), 0);            // the queued one never runs
    auto later = Manager().LoadCGAsync("bg01");  // the thread starts again on demand
    ASSERT_TRUE(Manager().GetJobThread().WaitIdle());
    EXPECT_EQ(later->GetWidth(), 30);
    EXPECT_EQ(queued->GetWidth(), 0);
}

TEST_F(CGManagerBackground, DestroyingTheManagerWaitsForTheRunningLoad) {
    InitGated();
    auto running = Manager().LoadCGAsync("slow");
    auto queued = Manager().LoadCGAsync("bg01");
    m_gate->WaitForArrival();
    // The opener reads the manager only until the gate opens, and the destructor cannot get
    // past its wait for the running load before that.
    cgmanager::CCGManager* manager = &Manager();
    std::thread opener([this, manager] {
        while (!manager->GetJobThread().IsStopRequested()) std::this_thread::yield();
        m_gate->Open();
    });
    m_manager.reset();
    opener.join();
    EXPECT_EQ(running->GetWidth(), 20);
    EXPECT_EQ(queued->GetWidth(), 0);
}

}  // namespace
