/*
 * Checks the platform layer's clocks, events, threads and process handles. The virtual clock is
 * moved by hand, so its results are exact, while the system clock is held only to never running
 * backwards. The event and thread tests use real threads and order their steps with further events
 * instead of sleeps. The process test holds a forked child on a pipe, so that the parent decides
 * when it ends.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace {

// ---------------------------------------------------------------------------------- clock

TEST(VirtualClock, MovesOnlyWhenToldAndWrapsLikeTheTimer) {
    // Starts 16 ms short of the 32-bit wrap. Advancing by 0x20 gives 0x100000010, of which the low
    // 32 bits, 0x10, remain.
    platform::VirtualClock clock(0xFFFFFFF0u);
    EXPECT_EQ(clock.Milliseconds(), 0xFFFFFFF0u);
    EXPECT_EQ(clock.Milliseconds(), 0xFFFFFFF0u);
    uint64_t counter = clock.PerformanceCounter();

    clock.Advance(0x20);
    EXPECT_EQ(clock.Milliseconds(), 0x10u);  // wrapped
    // The performance counter does not wrap with the milliseconds.
    EXPECT_EQ(clock.PerformanceCounter() - counter, 0x20u * clock.PerformanceFrequency() / 1000);

    // Sleeping on a virtual clock moves it on instead of blocking: 0x10 + 5 = 0x15.
    clock.Sleep(5);
    EXPECT_EQ(clock.Milliseconds(), 0x15u);
    // Part milliseconds are kept: 999 us do not show yet, and the 1 us after them completes the
    // millisecond.
    clock.AdvanceMicroseconds(999);
    EXPECT_EQ(clock.Milliseconds(), 0x15u);
    clock.AdvanceMicroseconds(1);
    EXPECT_EQ(clock.Milliseconds(), 0x16u);

    uint64_t before = clock.PerformanceCounter();
    clock.Set(0x10);  // backwards, within the same wrap
    EXPECT_EQ(clock.Milliseconds(), 0x10u);
    // From 0x16 back to 0x10 is 6 ms, at 1000 counts each. The older value stands first because
    // the counter went back and the subtraction is unsigned.
    EXPECT_EQ(before - clock.PerformanceCounter(), 6u * 1000);
}

TEST(VirtualClock, AdvancesFromManyThreadsWithoutLosingTime) {
    platform::VirtualClock clock(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) clock.Sleep(1);
        });
    for (auto& t : threads) t.join();
    // 4 threads x 1000 sleeps x 1 ms; an update lost between two threads would leave the sum
    // short.
    EXPECT_EQ(clock.Milliseconds(), 4000u);
}

TEST(ProcessClock, InstalledClockServesEveryReaderUntilRestored) {
    uint32_t generation = platform::ClockGeneration();
    {
        platform::VirtualClock clock(1234);
        // Declared after the clock it installs, so it is destroyed first and the process never
        // points at a dead clock.
        platform::ScopedClock scoped(clock);
        EXPECT_NE(platform::ClockGeneration(), generation);
        EXPECT_EQ(&platform::CurrentClock(), &clock);
        EXPECT_EQ(platform::GetMilliseconds(), 1234u);
        platform::Sleep(10);
        EXPECT_EQ(platform::GetMilliseconds(), 1244u);
        EXPECT_EQ(platform::GetPerformanceFrequency(), platform::VirtualClock::kFrequency);
        {
            platform::VirtualClock inner(7);
            platform::ScopedClock nested(inner);
            EXPECT_EQ(platform::GetMilliseconds(), 7u);
        }
        // The nested scope gave back the outer clock, with the 10 ms slept on it still counted.
        EXPECT_EQ(platform::GetMilliseconds(), 1244u);
    }
    EXPECT_NE(dynamic_cast<platform::SystemClock*>(&platform::CurrentClock()), nullptr);
    EXPECT_EQ(platform::InstallClock(nullptr), nullptr);  // the system clock reports as null
}

TEST(ProcessClock, SystemClockNeverGoesBack) {
    platform::SystemClock clock;
    EXPECT_GT(clock.PerformanceFrequency(), 0u);
    uint64_t counter = clock.PerformanceCounter();
    uint32_t ms = clock.Milliseconds();
    for (int i = 0; i < 1000; ++i) {
        uint64_t c = clock.PerformanceCounter();
        uint32_t m = clock.Milliseconds();
        ASSERT_GE(c, counter);
        // Unsigned difference, so a wrap passes: from 0xFFFFFFFF to 1 is 2. A step back by 1 gives
        // 0xFFFFFFFF and fails.
        ASSERT_LT(m - ms, 0x80000000u);
        counter = c;
        ms = m;
    }
}

TEST(ProcessClock, TimerPeriodsPairUp) {
    uint32_t period = 0;
    ASSERT_TRUE(platform::GetTimerMinimumPeriod(&period));
    EXPECT_GE(period, 1u);
    // Compared relative to this count, so periods already active do not matter.
    int before = platform::ActiveTimerPeriods();
    EXPECT_TRUE(platform::BeginTimerPeriod(period));
    EXPECT_EQ(platform::ActiveTimerPeriods(), before + 1);
    EXPECT_TRUE(platform::EndTimerPeriod(period));
    EXPECT_EQ(platform::ActiveTimerPeriods(), before);
    EXPECT_FALSE(platform::BeginTimerPeriod(0));
}

// ---------------------------------------------------------------------------------- events

struct ResetCase {
    const char* name;
    bool manual;
    bool secondWait;  // what a second zero wait after one Set reports
};

class EventReset : public testing::TestWithParam<ResetCase> {};

TEST_P(EventReset, SetWaitReset) {
    const ResetCase& c = GetParam();
    platform::Event ev(c.manual, false);
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    // The first wait used up the auto-reset event; the manual one stays set until Reset.
    EXPECT_EQ(ev.Wait(0), c.secondWait);
    ev.Set();
    ev.Reset();
    EXPECT_FALSE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(1));  // a short time-out expires unset
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, EventReset,
                         testing::Values(ResetCase{"auto", false, false}, ResetCase{"manual", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, InitiallySet) {
    platform::Event ev(false, true);
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0));
}

TEST(Event, WakesAnInfiniteWaiterOnAnotherThread) {
    platform::Event ev(false, false);
    platform::Event ready(true, false);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        // Tells that the thread runs, not that it already waits. Either order works, since `ev`
        // stays set until a wait takes it.
        ready.Set();
        woke = ev.Wait(platform::kInfinite);
    });
    ready.Wait(platform::kInfinite);
    ev.Set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(ev.Wait(0));  // the waiter consumed it
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
    platform::Event ev(false, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            ev.Wait(platform::kInfinite);
            ++passed;
        });
    ev.Set();
    while (passed.load() < 1) std::this_thread::yield();
    EXPECT_FALSE(ev.Wait(0));  // consumed by exactly one waiter
    EXPECT_EQ(passed.load(), 1);
    // Frees the waiter still blocked; without a second Set the joins would never return.
    ev.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(passed.load(), 2);
}

TEST(Event, ManualResetReleasesEveryWaiter) {
    platform::Event ev(true, false);
    std::vector<std::thread> waiters;
    std::atomic<int> passed{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (ev.Wait(platform::kInfinite)) ++passed;
        });
    // One Set serves all three, including a thread that reaches its wait only afterwards.
    ev.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(passed.load(), 3);
    EXPECT_TRUE(ev.Wait(0));
}

TEST(EventWaitAny, LowestSetIndexWinsAndOnlyItIsConsumed) {
    platform::Event a(false, false), b(false, false), c(true, false);
    platform::Event* list[] = {&a, &b, &c};
    EXPECT_EQ(platform::Event::WaitAny(list, 3, 0), platform::kWaitTimeout);
    EXPECT_EQ(platform::Event::WaitAny(list, 3, 1), platform::kWaitTimeout);
    b.Set();
    c.Set();
    // Both b (1) and c (2) are set; the lower index is reported and only b is reset.
    EXPECT_EQ(platform::Event::WaitAny(list, 3, 0), 1);
    EXPECT_EQ(platform::Event::WaitAny(list, 3, 0), 2);  // b consumed, c still set
    EXPECT_EQ(platform::Event::WaitAny(list, 3, 0), 2);  // manual stays set
    a.Set();
    EXPECT_EQ(platform::Event::WaitAny(list, 3, platform::kInfinite), 0);
    // An empty list or a null entry is a failure, told apart from a time-out.
    EXPECT_EQ(platform::Event::WaitAny(list, 0, 0), platform::kWaitFailed);
    platform::Event* withNull[] = {&a, nullptr};
    EXPECT_EQ(platform::Event::WaitAny(withNull, 2, 0), platform::kWaitFailed);
}

TEST(EventWaitAny, ReturnsTheEventSetByAnotherThread) {
    platform::Event quit(false, false), work(false, false), ready(true, false);
    platform::Event* list[] = {&quit, &work};
    std::atomic<int> got{-5};
    std::thread waiter([&] {
        ready.Set();
        got = platform::Event::WaitAny(list, 2, platform::kInfinite);
    });
    ready.Wait(platform::kInfinite);
    work.Set();
    waiter.join();
    EXPECT_EQ(got.load(), 1);
    EXPECT_FALSE(work.Wait(0));
}

// ---------------------------------------------------------------------------------- threads

TEST(PlatformThread, RunsWaitsAndReportsItsExitCode) {
    // Keeps the thread running until the checks below have seen it unfinished.
    platform::Event go(false, false);
    auto t = platform::Thread::Start([&]() -> uint32_t {
        go.Wait(platform::kInfinite);
        return 42;
    });
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->HasEnded());
    EXPECT_FALSE(t->Wait(0));
    EXPECT_FALSE(t->Wait(1));
    EXPECT_FALSE(t->IsCurrent());
    go.Set();
    EXPECT_TRUE(t->Wait(platform::kInfinite));
    EXPECT_TRUE(t->HasEnded());
    EXPECT_EQ(t->ExitCode(), 42u);
    EXPECT_EQ(platform::Thread::Start(nullptr), nullptr);
}

TEST(PlatformThread, CannotWaitForItselfAndMayBeDroppedFromWithin) {
    // `handed` holds the thread back until `self` is assigned, as its function uses that pointer.
    // `done` stands in for a join, because the handle is gone by then.
    platform::Event handed(false, false), done(true, false);
    std::unique_ptr<platform::Thread> self;
    std::atomic<bool> isCurrent{false}, selfWait{true};
    self = platform::Thread::Start([&]() -> uint32_t {
        handed.Wait(platform::kInfinite);
        isCurrent = self->IsCurrent();
        selfWait = self->Wait(platform::kInfinite);  // must not hang
        self.reset();                                // lets the thread run on alone
        done.Set();
        return 0;
    });
    ASSERT_NE(self, nullptr);
    handed.Set();
    done.Wait(platform::kInfinite);
    EXPECT_TRUE(isCurrent);
    EXPECT_FALSE(selfWait);
    EXPECT_EQ(self, nullptr);
}

// ---------------------------------------------------------------------------------- processes

TEST(ProcessHandle, RefusesIdsThatNameNoSingleProcess) {
    platform::ProcessHandle p;
    EXPECT_FALSE(p.Open(0));
    // As a signed process id this is negative; POSIX calls such as kill take 0 and negative ids
    // for groups.
    EXPECT_FALSE(p.Open(0x80000000u));
    EXPECT_EQ(p.Wait(0), platform::ProcessHandle::Status::Failed);
}

TEST(ProcessHandle, SeesAChildEndEvenBeforeItIsReaped) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        // While the child held its own write end, its read would never see the end of the pipe.
        close(fds[1]);
        while (read(fds[0], &c, 1) < 0) {
        }
        // Leaves without running the exit handlers or flushing the buffers inherited from the test
        // process.
        _exit(0);
    }
    close(fds[0]);
    platform::ProcessHandle p;
    ASSERT_TRUE(p.Open(static_cast<uint32_t>(child)));
    EXPECT_EQ(p.Wait(0), platform::ProcessHandle::Status::Running);
    close(fds[1]);  // the child's read returns, it exits
    // The child has ended but is not reaped yet; waitpid follows only below, and the open handle
    // still answers after it.
    EXPECT_EQ(p.Wait(platform::kInfinite), platform::ProcessHandle::Status::Exited);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(p.Wait(0), platform::ProcessHandle::Status::Exited);

    // Once reaped the id names nothing.
    platform::ProcessHandle gone;
    EXPECT_FALSE(gone.Open(static_cast<uint32_t>(child)));
}

}  // namespace
