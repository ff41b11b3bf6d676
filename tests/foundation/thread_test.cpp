/*
 * Tests the thread foundation: critical sections, events, threads, the job queue, jobs that wrap a
 * call, the monotonic clock, the timer period and the wait for a process to end. The queue tests
 * use jobs that log their run, end and destruction, then compare the log with an expected one, so
 * that order and ownership are checked together. Blocked threads are held at events or a pipe
 * rather than by sleeps, which keeps the checks independent of timing. Several tests need a second
 * thread because the call under test blocks until the main thread opens the gate.
 */
#include "foundation/thread/thread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/clock.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/event.h"
#include "foundation/thread/fatalend.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

using Log = std::vector<std::string>;

// Thread-safe record of what jobs did, in order.
class JobLog {
public:
    void Add(const std::string& line) {
        std::lock_guard lk(m_mutex);
        m_lines.push_back(line);
    }
    // Returns a copy made under the lock, so the caller can search or compare it while jobs go on
    // logging.
    Log Lines() {
        std::lock_guard lk(m_mutex);
        return m_lines;
    }
    // Goes through Lines() and takes no lock itself: m_mutex is not recursive, so locking here as
    // well would deadlock.
    bool Has(const std::string& line) {
        Log l = Lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

private:
    std::mutex m_mutex;
    Log m_lines;
};

// Logs its run and its release; the body runs between "run" and "end".
class TestJob : public common::SuicideRefCounter<IWorkerThread> {
public:
    // Keeps a reference to the log, not a copy, so the log must outlive the job. A job released by
    // its queue's destructor still writes to it.
    TestJob(JobLog& log, std::string name, std::function<void(TestJob*)> body = {},
            std::function<void()> onRelease = {})
        : m_log(log), m_name(std::move(name)), m_body(std::move(body)), m_onRelease(std::move(onRelease)) {}
    // The release line is written before the callback runs, so whatever the callback queues shows
    // up later in the log.
    ~TestJob() override {
        m_log.Add("release " + m_name);
        if (m_onRelease) m_onRelease();
    }
    bool Run() override {
        m_log.Add("run " + m_name);
        // The body gets the job itself, which lets it pass its own pointer to Cancel. An empty
        // std::function must be skipped, since calling one throws.
        if (m_body) m_body(this);
        m_log.Add("end " + m_name);
        return true;
    }

private:
    JobLog& m_log;
    std::string m_name;
    std::function<void(TestJob*)> m_body;
    std::function<void()> m_onRelease;
};

// A job that holds until the test opens the gate; `started` tells the test it is running.
struct Gate {
    // Both events are manual-reset: a Set that comes before the Wait is not lost, and one Set of
    // `open` lets several waiters through.
    Gate() {
        started.Create(true);
        open.Create(true);
    }
    // The returned body holds `this`, so the gate must stay alive until the job's run is over.
    // Tests wait for the queue or cancel the job before the gate leaves scope.
    std::function<void(TestJob*)> Body() {
        return [this](TestJob*) {
            started.Set();
            open.Wait(thread::kInfinite);
        };
    }
    thread::CEvent started;
    thread::CEvent open;
};

// Builds the log of jobs that ran strictly one after another. RunOf({"A", "B"}) gives run A, end
// A, release A, run B, end B, release B, so a match also proves that A was released before B
// started.
Log RunOf(std::initializer_list<const char*> names) {
    Log out;
    for (const char* n : names) {
        out.push_back(std::string("run ") + n);
        out.push_back(std::string("end ") + n);
        out.push_back(std::string("release ") + n);
    }
    return out;
}

// ---------------------------------------------------------------------------------- sections

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    thread::CCriticalSection cs;
    // Probes from a new thread because the section is recursive: TryEnter on the owning thread
    // would succeed. A successful probe leaves again and so does not change the state.
    auto otherCanEnter = [&] {
        bool got = false;
        std::thread t([&] {
            got = cs.TryEnter();
            if (got) cs.Leave();
        });
        t.join();
        return got;
    };
    cs.Enter();
    cs.Enter();
    EXPECT_FALSE(otherCanEnter());
    cs.Leave();
    EXPECT_FALSE(otherCanEnter());  // still held once
    cs.Leave();
    EXPECT_TRUE(otherCanEnter());
}

TEST(CriticalSection, LockLeavesOnceEvenAfterAnEarlyLeave) {
    thread::CCriticalSection cs;
    cs.Enter();  // held by this thread outside the lock
    {
        thread::CCriticalLock lock(cs);
        EXPECT_TRUE(lock.IsLocked());
        // The lock's destructor must notice this early leave. A second leave would drop the outer
        // hold, and the probing thread below would get in.
        lock.Leave();
        EXPECT_FALSE(lock.IsLocked());
    }
    // The lock left exactly once: our own hold remains.
    bool got = true;
    std::thread t([&] { got = cs.TryEnter(); });
    t.join();
    EXPECT_FALSE(got);
    cs.Leave();
}

struct Position {
    float x = 0, y = 0, z = 0;
};

TEST(CriticalObject, GuardsItsValue) {
    thread::CCriticalObject<Position> pos;
    Position p = pos.GetCopy();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    pos.Set(Position{1, 2, 3});
    EXPECT_EQ(pos.GetCopy().y, 2.0f);

    thread::CCriticalObject<int> counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Odd rounds go through Access, even ones through an outside lock on GetSection() and
            // Get(). The total of 4 x 1000 = 4000 is dependable only if both ways take the same
            // section.
            for (int i = 0; i < 1000; ++i) {
                if (i % 2) {
                    counter.Access([](int& v) { ++v; });
                } else {
                    thread::CCriticalLock lock(counter.GetSection());
                    ++counter.Get();
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.GetCopy(), 4000);
}

// ---------------------------------------------------------------------------------- events

TEST(CEventTest, CreateMakesAFreshUnsetEventAndCloseForgetsIt) {
    thread::CEvent ev;
    EXPECT_FALSE(ev.IsValid());
    // Before Create there is no event, so Set and Wait report failure instead of blocking.
    EXPECT_FALSE(ev.Set());
    EXPECT_FALSE(ev.Wait(0));

    ASSERT_TRUE(ev.Create());
    EXPECT_FALSE(ev.Wait(0));
    EXPECT_TRUE(ev.Set());
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0));  // auto-reset by default

    ev.Set();
    ASSERT_TRUE(ev.Create());  // replaces the set event
    EXPECT_FALSE(ev.Wait(0));

    ASSERT_TRUE(ev.Create(true));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_TRUE(ev.Wait(0));  // manual stays set
    EXPECT_TRUE(ev.Reset());
    EXPECT_FALSE(ev.Wait(0));

    ev.Close();
    EXPECT_FALSE(ev.IsValid());
    EXPECT_EQ(ev.GetHandle(), nullptr);
}

TEST(CEventTest, WaitAnyPrefersTheFirstAndRefusesClosedEvents) {
    thread::CEvent quit, work, closed;
    ASSERT_TRUE(quit.Create());
    ASSERT_TRUE(work.Create());
    EXPECT_EQ(thread::CEvent::WaitAny({&quit, &work}, 0), thread::kWaitTimeout);
    work.Set();
    quit.Set();
    // Both events are set and the lower index wins. The wait consumes only `quit`, an auto-reset
    // event, so `work` is still set for the next call, which returns 1.
    EXPECT_EQ(thread::CEvent::WaitAny({&quit, &work}, thread::kInfinite), 0);
    EXPECT_EQ(thread::CEvent::WaitAny({&quit, &work}, thread::kInfinite), 1);
    // `closed` was never created. The answer must be a failure, not a timeout, so that a caller
    // can tell a bad list from a quiet one.
    EXPECT_EQ(thread::CEvent::WaitAny({&quit, &closed}, 0), thread::kWaitFailed);
    EXPECT_EQ(thread::CEvent::WaitAny(nullptr, 0, 0), thread::kWaitFailed);
}

// ---------------------------------------------------------------------------------- threads

struct ThreadArg {
    // The pointers lead to locals of the test, so the thread has to end before those go out of
    // scope.
    thread::CEvent* gate;
    std::atomic<bool>* done;
    int value;
};

// Sets `done` only after passing the gate, so a true flag shows that the procedure got to its end.
// The value comes back as the thread's exit code.
uint32_t GatedProc(void* p) {
    auto* a = static_cast<ThreadArg*>(p);
    a->gate->Wait(thread::kInfinite);
    a->done->store(true);
    return static_cast<uint32_t>(a->value);
}

TEST(CThreadTest, RunsTheProcedureWithItsArgument) {
    thread::CEvent gate;
    gate.Create(true);
    std::atomic<bool> done{false};
    ThreadArg arg{&gate, &done, 17};
    thread::CThread t;
    EXPECT_FALSE(t.IsValid());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.Wait(0));  // nothing to wait for

    // The closed gate keeps the thread alive through the next checks, so IsRunning, the zero wait
    // and the refused exit code do not depend on timing.
    ASSERT_TRUE(t.Start(&GatedProc, &arg));
    EXPECT_TRUE(t.IsValid());
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Wait(0));
    uint32_t code = 0;
    EXPECT_FALSE(t.GetExitCode(&code));

    gate.Set();
    EXPECT_TRUE(t.Wait(thread::kInfinite));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.IsValid());  // the handle stays until closed
    ASSERT_TRUE(t.GetExitCode(&code));
    EXPECT_EQ(code, 17u);
    t.Close();
    EXPECT_FALSE(t.IsValid());
    EXPECT_FALSE(t.Start(nullptr, nullptr));
}

TEST(CThreadTest, StartAgainWaitsForThePreviousThread) {
    thread::CEvent gate;
    gate.Create(true);
    std::atomic<bool> firstDone{false};
    std::atomic<bool> firstDoneSeenBySecond{false};
    ThreadArg arg{&gate, &firstDone, 0};
    thread::CThread t;
    ASSERT_TRUE(t.Start(&GatedProc, &arg));

    JobLog log;
    std::thread restarter([&] {
        // Logged just before Start, so the gate may open before or during the restart. In either
        // order the second procedure must find the first one done.
        log.Add("restarting");
        t.Start([&]() -> uint32_t {
            firstDoneSeenBySecond = firstDone.load();
            return 0;
        });
    });
    while (!log.Has("restarting")) std::this_thread::yield();
    gate.Set();
    restarter.join();
    // The flag is checked only after this, as the second thread must have stored it by then.
    t.Close();
    EXPECT_TRUE(firstDoneSeenBySecond);
}

TEST(CThreadTest, DestructorWaitsForTheThread) {
    thread::CEvent gate;
    gate.Create(true);
    std::atomic<bool> done{false};
    ThreadArg arg{&gate, &done, 0};
    std::atomic<bool> doneAtDestruction{false};
    auto t = std::make_unique<thread::CThread>();
    ASSERT_TRUE(t->Start(&GatedProc, &arg));
    // The destructor blocks until the procedure ends, so it runs on a thread of its own. On this
    // thread it would wait for a gate that nobody opens.
    std::thread owner([&] {
        t.reset();
        doneAtDestruction = done.load();
    });
    gate.Set();
    owner.join();
    EXPECT_TRUE(doneAtDestruction);
}

// ---------------------------------------------------------------------------------- job thread

class JobThreadTest : public testing::Test {
protected:
    // The returned job carries the one reference from `new`, which Push hands over to the queue. A
    // test that needs the job afterwards must add a reference of its own.
    TestJob* Job(const char* name, std::function<void(TestJob*)> body = {}, std::function<void()> onRelease = {}) {
        return new TestJob(log, name, std::move(body), std::move(onRelease));
    }

    // A runs until Stop is asked; B and C wait behind it. Returns once Stop has returned.
    void StopWhileARuns(thread::CJobThread& jt) {
        Gate gate;
        jt.Push(Job("A", [&](TestJob*) {
            gate.started.Set();
            while (!jt.IsStopRequested()) std::this_thread::yield();
        }));
        // Queued before Start, so B and C are surely waiting by the time A reports that it runs.
        IWorkerThread* rest[] = {Job("B"), Job("C")};
        jt.PushRange(rest);
        ASSERT_TRUE(jt.Start());
        gate.started.Wait(thread::kInfinite);
        // A spins until it sees the stop request, so Stop must raise the request before it waits
        // for the thread. The other way round, the two would wait for each other forever.
        jt.Stop();
        // Stop returned only after A finished and was released; B and C never started.
        EXPECT_EQ(log.Lines(), RunOf({"A"}));
        EXPECT_FALSE(jt.IsRunning());
    }

    JobLog log;
};

TEST_F(JobThreadTest, JobsQueuedBeforeStartRunInPushOrder) {
    thread::CJobThread jt;
    EXPECT_FALSE(jt.IsRunning());
    jt.Push(Job("A"));
    // The null entry here and the null pushed below must be skipped without a trace: C and D still
    // run in their places.
    IWorkerThread* range[] = {Job("B"), nullptr, Job("C")};
    jt.PushRange(range);
    jt.Push(nullptr);
    jt.Push(Job("D"));
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_TRUE(jt.Start());
    EXPECT_TRUE(jt.IsRunning());
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(log.Lines(), RunOf({"A", "B", "C", "D"}));

    // Pushes while running keep their order too.
    jt.Push(Job("E"));
    std::vector<IWorkerThread*> more{Job("F"), Job("G")};
    jt.PushRange(more);
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(log.Lines(), RunOf({"A", "B", "C", "D", "E", "F", "G"}));
    jt.Stop();
    EXPECT_FALSE(jt.IsRunning());
}

TEST_F(JobThreadTest, StopLetsTheRunningJobFinishAndALaterStartRunsTheRest) {
    thread::CJobThread jt;
    StopWhileARuns(jt);
    EXPECT_FALSE(jt.WaitIdle());  // jobs remain but nothing runs them: no hang
    ASSERT_TRUE(jt.Start());
    // Start has to clear the request left by Stop, since a job that polls it, as A did, would
    // otherwise end at once.
    EXPECT_FALSE(jt.IsStopRequested());
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(log.Lines(), RunOf({"A", "B", "C"}));
}

TEST_F(JobThreadTest, DestructorReleasesQueuedJobsUnrun) {
    {
        auto jt = std::make_unique<thread::CJobThread>();
        StopWhileARuns(*jt);
    }
    // The queued jobs are released in queue order and leave no run or end line.
    Log expected = RunOf({"A"});
    expected.push_back("release B");
    expected.push_back("release C");
    EXPECT_EQ(log.Lines(), expected);

    // Never started: nothing runs, everything is released.
    JobLog other;
    {
        thread::CJobThread jt;
        jt.Push(new TestJob(other, "X"));
        EXPECT_FALSE(jt.WaitIdle());
    }
    EXPECT_EQ(other.Lines(), Log{"release X"});
}

TEST_F(JobThreadTest, CancelOfAQueuedJobReleasesItUnrun) {
    thread::CJobThread jt;
    Gate gate;
    // A holds the worker at the gate, so B is still queued when it is cancelled.
    jt.Push(Job("A", gate.Body()));
    TestJob* b = Job("B");
    jt.Push(b);
    jt.Push(Job("C"));
    ASSERT_TRUE(jt.Start());
    gate.started.Wait(thread::kInfinite);

    jt.Cancel(b);
    // The worker is blocked inside A at this point, so B's release must have been done by Cancel
    // itself before it returned.
    EXPECT_EQ(log.Lines(), (Log{"run A", "release B"}));
    gate.open.Set();
    EXPECT_TRUE(jt.WaitIdle());
    Log expected{"run A", "release B", "end A", "release A"};
    for (auto& l : RunOf({"C"})) expected.push_back(l);
    EXPECT_EQ(log.Lines(), expected);

    // On a job thread that never started a queued job is cancelled the same way.
    JobLog quiet;
    thread::CJobThread stopped;
    TestJob* x = new TestJob(quiet, "X");
    stopped.Push(x);
    stopped.Cancel(x);
    EXPECT_EQ(quiet.Lines(), Log{"release X"});
    // With the queue emptied by Cancel, a thread that never started counts as idle. With a job
    // left in it, the answer would be false.
    EXPECT_TRUE(stopped.WaitIdle());
}

TEST_F(JobThreadTest, CancelOfTheRunningJobWaitsForItsEnd) {
    thread::CJobThread jt;
    Gate gate;
    TestJob* a = Job("A", gate.Body());
    jt.Push(a);
    ASSERT_TRUE(jt.Start());
    gate.started.Wait(thread::kInfinite);

    // Cancel blocks until A has ended, so it runs on its own thread while this one opens the gate.
    std::thread canceller([&] {
        log.Add("cancel");
        jt.Cancel(a);  // `a` is only compared, never touched
        log.Add("cancel returned");
    });
    while (!log.Has("cancel")) std::this_thread::yield();
    gate.open.Set();
    canceller.join();
    Log l = log.Lines();
    // A line that is missing yields the log's size, which is greater than any real position, so
    // the comparisons below fail for it too.
    auto at = [&](const char* s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    EXPECT_LT(at("end A"), at("cancel returned"));
    EXPECT_LT(at("release A"), at("cancel returned"));
}

TEST_F(JobThreadTest, CancelOfAJobThatAlreadyRanReturnsAtOnce) {
    thread::CJobThread jt;
    ASSERT_TRUE(jt.Start());
    TestJob* a = Job("A");
    a->AddRef();  // keep it alive past its run so the pointer stays ours
    jt.Push(a);
    EXPECT_TRUE(jt.WaitIdle());
    // The job is neither queued nor running by now, so Cancel must leave its count alone. One
    // release too many would destroy it under our reference and add a release line.
    jt.Cancel(a);
    jt.Cancel(nullptr);
    EXPECT_EQ(log.Lines(), (Log{"run A", "end A"}));
    a->Release();
    EXPECT_EQ(log.Lines(), RunOf({"A"}));
}

TEST_F(JobThreadTest, WaitIdleReturnsOnlyAfterTheJobWasReleased) {
    thread::CJobThread jt;
    EXPECT_TRUE(jt.WaitIdle());  // never started, nothing queued
    ASSERT_TRUE(jt.Start());
    EXPECT_TRUE(jt.WaitIdle());
    Gate gate;
    jt.Push(Job("A", gate.Body()));
    // Opens the gate from another thread, since the main thread is about to block in WaitIdle
    // while A is held.
    std::thread opener([&] {
        gate.started.Wait(thread::kInfinite);
        gate.open.Set();
    });
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_TRUE(log.Has("release A"));
    opener.join();
}

// The main thread waiting for a queue of loads (seconds each at their bounds) takes an end another
// thread handed over meanwhile, not once the queue is done: here the end opens the gate the job
// waits at; a second gate-opener gives up after 3 s, so a wait that does not look ends too.
Gate* g_endGate = nullptr;
int g_endsInTheWait = 0;
void OpenTheGateAtTheEnd(const fatalend::SEscape&) {
    ++g_endsInTheWait;
    // The installed end is a plain function and cannot capture anything, so it finds the current
    // round's gate through a global.
    g_endGate->open.Set();
}

TEST_F(JobThreadTest, WaitsTakeAHandedOverEnd) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel of the running job" : "wait for the queue");
        thread::CJobThread jt;
        Gate gate;
        g_endGate = &gate;
        g_endsInTheWait = 0;
        TestJob* a = Job("A", gate.Body());
        jt.Push(a);
        ASSERT_TRUE(jt.Start());
        gate.started.Wait(thread::kInfinite);
        fatalend::InstallEnd(&OpenTheGateAtTheEnd);
        // The requesting thread is joined first, so the end is already pending when the wait below
        // begins.
        std::thread([] { fatalend::RequestEnd(6); }).join();
        std::thread giveUp([&] {
            if (!gate.open.Wait(3000)) gate.open.Set();
        });
        if (cancel)
            jt.Cancel(a);
        else
            EXPECT_TRUE(jt.WaitIdle());
        // Read before EndIfHandedOver, which may still run the end and raise the counter. An end
        // that the wait missed must count as 0 here.
        const int taken = g_endsInTheWait;
        giveUp.join();
        fatalend::EndIfHandedOver();  // one the wait did not take, so that no backstop ends the test
        fatalend::InstallEnd(nullptr);
        EXPECT_EQ(taken, 1);
    }
}

TEST_F(JobThreadTest, JobsMayUseTheirOwnJobThread) {
    thread::CJobThread jt;
    // Starts as true, so the false expected below can only come from the job's own WaitIdle.
    std::atomic<bool> waitIdleFromJob{true};
    jt.Push(Job("A", [&](TestJob* self) {
        // Cannot wait for itself: both return at once.
        jt.Cancel(self);
        waitIdleFromJob = jt.WaitIdle();
        // Queued from the run and from a release on the worker thread.
        jt.Push(Job("B", {}, [&] { jt.Push(Job("C")); }));
    }));
    ASSERT_TRUE(jt.Start());
    // B must count as unfinished until its release is over, because only that release queues C.
    // Returning after B's end would miss C.
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_FALSE(waitIdleFromJob);
    EXPECT_EQ(log.Lines(), RunOf({"A", "B", "C"}));
}

TEST_F(JobThreadTest, StopFromAJobEndsTheLoopAfterIt) {
    thread::CJobThread jt;
    // Stop runs on the worker thread here and cannot wait for that same thread, so it has to
    // return and let A finish.
    jt.Push(Job("A", [&](TestJob*) { jt.Stop(); }));
    jt.Push(Job("B"));
    ASSERT_TRUE(jt.Start());
    EXPECT_FALSE(jt.WaitIdle());  // the loop ended with B still queued
    EXPECT_EQ(log.Lines(), RunOf({"A"}));
    ASSERT_TRUE(jt.Start());
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(log.Lines(), RunOf({"A", "B"}));
}

TEST_F(JobThreadTest, StartWhileRunningRestartsAndKeepsTheQueue) {
    thread::CJobThread jt;
    ASSERT_TRUE(jt.Start());
    // The second Start finds a running thread and must still succeed. The job pushed afterwards
    // runs exactly once.
    ASSERT_TRUE(jt.Start());
    jt.Push(Job("A"));
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(log.Lines(), RunOf({"A"}));
}

// ---------------------------------------------------------------------------------- jobs

class Target : public common::SuicideRefCounter<IInterface> {
public:
    explicit Target(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
    ~Target() override { ++m_destroyed; }
    bool Load() {
        ++loads;
        // mainThread is taken when the target is created, so this is true only if Load runs on a
        // different thread from the creating one.
        onWorker = std::this_thread::get_id() != mainThread;
        return true;
    }
    // Returns nothing, so that the job's void form is tested beside the bool form used with Load.
    void Touch() { ++loads; }
    std::atomic<int> loads{0};
    std::atomic<bool> onWorker{false};
    std::thread::id mainThread = std::this_thread::get_id();

private:
    std::atomic<int>& m_destroyed;
};

TEST(LockedWorkerThread, CallsTheMemberOnTheJobThreadAndReleasesTheTarget) {
    std::atomic<int> destroyed{0};
    auto* target = new Target(destroyed);
    {
        thread::CJobThread jt;
        jt.Push(new thread::CLockedWorkerThread<Target, bool>(target, &Target::Load));
        EXPECT_EQ(target->RefCount(), 2);  // the job's own reference, until the job goes
        common::CInterfacePtr<Target> held(target, true);
        jt.Push(new thread::CLockedWorkerThread<Target, void>(held, &Target::Touch));
        // `held` adds one reference and the second job another: 2 + 1 + 1 = 4. Once both jobs are
        // gone, 2 remain.
        EXPECT_EQ(target->RefCount(), 4);
        ASSERT_TRUE(jt.Start());
        EXPECT_TRUE(jt.WaitIdle());
        EXPECT_EQ(target->RefCount(), 2);  // ours and `held`
    }
    EXPECT_EQ(target->loads.load(), 2);
    EXPECT_TRUE(target->onWorker);
    // `held` went with the block, which leaves only the reference from `new`.
    EXPECT_EQ(target->RefCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    target->Release();
    EXPECT_EQ(destroyed.load(), 1);

    // A job released unrun still lets go of its target.
    auto* idle = new Target(destroyed);
    auto* job = new thread::CLockedWorkerThread<Target, bool>(idle, &Target::Load);
    EXPECT_EQ(job->GetTarget(), idle);
    job->Release();
    EXPECT_EQ(idle->RefCount(), 1);
    EXPECT_EQ(idle->loads.load(), 0);
    idle->Release();
}

TEST(WorkerThread, RunsTheFunctionWithValuesCapturedAtCreation) {
    std::string text = "first";
    std::vector<std::string> seen;
    std::mutex m;
    auto record = [&](std::string s, int n) {
        std::lock_guard lk(m);
        seen.push_back(s + std::to_string(n));
    };
    // The job copies `text` now, so the change on the next line does not reach it and it records
    // "first1".
    auto* job = new thread::CWorkerThread(record, text, 1);
    text = "changed";
    // A direct Run does not use the job up. It is pushed later and runs again, hence "first1"
    // twice in the expected list.
    EXPECT_TRUE(job->Run());

    // Run passes on the function's own bool: 0 > 0 gives false. `record` returns nothing, and its
    // job reports true.
    auto* failing = new thread::CWorkerThread([](int v) { return v > 0; }, 0);
    EXPECT_FALSE(failing->Run());
    failing->Release();

    thread::CJobThread jt;
    jt.Push(job);
    jt.Push(new thread::CWorkerThread(record, text, 2));
    ASSERT_TRUE(jt.Start());
    EXPECT_TRUE(jt.WaitIdle());
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "first1", "changed2"}));
}

// ---------------------------------------------------------------------------------- clock

TEST(MonotonicTime, NeverGoesBackAndKeepsAdvancingAcrossTheWrap) {
    platform::VirtualClock clock(1000);
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(common::GetMonotonicTime(), 1000u);
    EXPECT_EQ(common::GetMonotonicTime(), 1000u);  // timer not advanced
    clock.Advance(5);
    EXPECT_EQ(common::GetMonotonicTime(), 1005u);

    clock.Set(990);  // the timer steps back
    // The reading is held at 1005 while the timer is behind it, and moves again once the timer has
    // passed that value.
    EXPECT_EQ(common::GetMonotonicTime(), 1005u);
    clock.Set(1010);
    EXPECT_EQ(common::GetMonotonicTime(), 1010u);

    // Up to the end of the range in two steps (a forward step must stay under half the range
    // to be told from a step back).
    clock.Set(0x80000000u);
    EXPECT_EQ(common::GetMonotonicTime(), 0x80000000u);
    // This step is 0xFFFFFFF0 - 0x80000000 = 0x7FFFFFF0, just under half the range. A single jump
    // from 1010 would be 0xFFFFFBFE and look like a step back.
    clock.Set(0xFFFFFFF0u);
    EXPECT_EQ(common::GetMonotonicTime(), 0xFFFFFFF0u);
    clock.Advance(0x20);  // wraps to 0x10
    uint32_t afterWrap = common::GetMonotonicTime();
    EXPECT_EQ(afterWrap, 0x10u);
    EXPECT_EQ(afterWrap - 0xFFFFFFF0u, 0x20u);  // unsigned difference still measures it
    clock.Advance(1);
    EXPECT_EQ(common::GetMonotonicTime(), 0x11u);

    // A newly installed clock starts a timeline of its own.
    platform::VirtualClock early(3);
    platform::ScopedClock replaced(early);
    // 3 lies behind the last reading of 0x11, so a timeline carried over from the old clock would
    // have stayed at 0x11.
    EXPECT_EQ(common::GetMonotonicTime(), 3u);
}

TEST(MonotonicTime, ConcurrentReadersSeeANonDecreasingSequence) {
    platform::VirtualClock clock(0);
    platform::ScopedClock scoped(clock);
    std::vector<std::thread> readers;
    std::atomic<bool> ok{true};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            uint32_t last = common::GetMonotonicTime();
            for (int i = 0; i < 2000; ++i) {
                clock.Advance(1);
                uint32_t now = common::GetMonotonicTime();
                // The unsigned difference is in the upper half only if time went back: from 10 to
                // 9 it is 0xFFFFFFFF. Equal readings give 0 and pass.
                if (now - last >= 0x80000000u) ok = false;
                last = now;
            }
        });
    for (auto& t : readers) t.join();
    EXPECT_TRUE(ok);
    // 4 threads x 2000 advances of 1 from 0 make 8000, so no advance may be lost between threads.
    EXPECT_EQ(common::GetMonotonicTime(), 8000u);
}

TEST(TimerResolution, SettingTwiceKeepsOnePeriodAndEndingClearsIt) {
    // Other code may already hold a period, so the checks compare with this count and not with
    // zero.
    int before = platform::ActiveTimerPeriods();
    EXPECT_TRUE(common::SetTimerResolution());
    EXPECT_TRUE(common::SetTimerResolution());
    EXPECT_EQ(platform::ActiveTimerPeriods(), before + 1);
    common::EndTimerResolution();
    // The second call has nothing left to end and must not take the count below where it began.
    common::EndTimerResolution();
    EXPECT_EQ(platform::ActiveTimerPeriods(), before);
}

// ---------------------------------------------------------------------------------- processes

struct Child {
    // A pid of -1 marks a failed spawn, and the tests check for a positive pid before they use the
    // child.
    pid_t pid = -1;
    int release = -1;  // closing it lets the child exit
};

Child SpawnWaitingChild() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        char c;
        // The child must close its own copy of the write end. While that stayed open, read would
        // never report the end of the pipe and the child would never exit.
        close(fds[1]);
        // Blocks until the parent closes its end, when read returns 0. A negative result, such as
        // an interrupted call, is tried again.
        while (read(fds[0], &c, 1) < 0) {
        }
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
        // child leaves no second copy of the test output.
        _exit(0);
    }
    close(fds[0]);
    return {pid, fds[1]};
}

std::atomic<int> g_pumpCalls{0};
std::atomic<int> g_releaseFd{-1};
std::thread::id g_pumpThread;

// Lets the child go on the first message it "handles".
bool PumpReleasesChild() {
    // The increment yields the old value, so only the first call closes the pipe. A repeated close
    // could hit a descriptor that has since been given to something else.
    if (g_pumpCalls++ == 0) {
        g_pumpThread = std::this_thread::get_id();
        close(g_releaseFd.exchange(-1));
    }
    return false;
}

TEST(WaitForProcessExit, TrueAtOnceForNoSuchProcess) {
    EXPECT_TRUE(thread::WaitForProcessExit(0));
    Child c = SpawnWaitingChild();
    ASSERT_GT(c.pid, 0);
    close(c.release);
    int status = 0;
    // Reaps the child, after which its pid no longer names a process. Until then it would remain
    // as a zombie.
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    EXPECT_TRUE(thread::WaitForProcessExit(static_cast<uint32_t>(c.pid)));
}

TEST(WaitForProcessExit, PumpsMessagesUntilTheProcessEnds) {
    Child c = SpawnWaitingChild();
    ASSERT_GT(c.pid, 0);
    g_pumpCalls = 0;
    g_releaseFd = c.release;
    platform::PumpOneMessageFn previous = platform::SetPumpOneMessage(&PumpReleasesChild);
    // Only the pump function closes the pipe, so the child cannot end unless this wait pumps
    // messages.
    EXPECT_TRUE(thread::WaitForProcessExit(static_cast<uint32_t>(c.pid)));
    platform::SetPumpOneMessage(previous);
    EXPECT_GE(g_pumpCalls.load(), 1);
    // Messages must be pumped on the waiting thread itself, not on a helper.
    EXPECT_EQ(g_pumpThread, std::this_thread::get_id());
    int status = 0;
    // Getting the pid here shows that the wait left the exit status for the parent to collect. The
    // call also clears the zombie.
    EXPECT_EQ(waitpid(c.pid, &status, 0), c.pid);
}

}  // namespace
