#include "foundation/thread/fatalend.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/common/codepage.h"
#include "foundation/common/interface.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/thread/event.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/thread.h"
#include "foundation/thread/workerthread.h"
#include "platform/console.h"

namespace {

std::mutex g_lock;
std::vector<fatalend::SEscape> g_ends;

void RecordEnd(const fatalend::SEscape& escape) {
    std::lock_guard lk(g_lock);
    g_ends.push_back(escape);
}

std::vector<fatalend::SEscape> Ends() {
    std::lock_guard lk(g_lock);
    return g_ends;
}

class FatalEndTest : public testing::Test {
protected:
    void SetUp() override {
        g_ends.clear();
        fatalend::InstallEnd(&RecordEnd);
    }
    void TearDown() override { fatalend::InstallEnd(nullptr); }
};

// Records its run and its release; its run throws what the test gives.
class ThrowingJob : public common::SuicideRefCounter<IWorkerThread> {
public:
    ThrowingJob(std::function<void()> body, std::vector<std::string>& log) : m_body(std::move(body)), m_log(log) {}
    ~ThrowingJob() override { m_log.push_back("release"); }
    bool Run() override {
        m_log.push_back("run");
        m_body();
        return true;
    }

private:
    std::function<void()> m_body;
    std::vector<std::string>& m_log;
};

// Whatever another thread's body throws ends in the program's end, on the main thread, once it
// pumps: never on the thread itself, and nobody waiting for that thread waits for ever.
TEST_F(FatalEndTest, AThreadsEscapeEndsOnTheMainThreadWithItsNotice) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string what;
        bool outOfMemory;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc", true},
        {"runtime_error", [] { throw std::runtime_error("the reader broke"); }, "the reader broke", false},
        {"int", [] { throw 7; }, "an exception of unknown type", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fatalend::InstallEnd(nullptr);
        g_ends.clear();
        fatalend::InstallEnd(&RecordEnd);

        // A job of the job thread: released like any other, the thread ends, the next job is
        // released unrun and a wait for the queue returns.
        std::vector<std::string> log;
        std::vector<std::string> second;
        {
            thread::CJobThread jobs;
            jobs.Push(new ThrowingJob(c.thrower, log));
            jobs.Push(new ThrowingJob([] {}, second));
            ASSERT_TRUE(jobs.Start());
            jobs.WaitIdle();
            for (int i = 0; i < 500 && jobs.IsRunning(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(jobs.IsRunning());
            EXPECT_TRUE(Ends().empty());  // only the main thread ends the game
        }
        EXPECT_EQ(log, (std::vector<std::string>{"run", "release"}));
        EXPECT_EQ(second, (std::vector<std::string>{"release"}));

        // A thread of its own ends with the escaped code; joining it does not hang.
        thread::CThread worker;
        ASSERT_TRUE(worker.Start(
            [&]() -> uint32_t {
                c.thrower();
                return 0;
            },
            "a stand-in worker"));
        worker.Wait(thread::kInfinite);
        uint32_t code = 0;
        ASSERT_TRUE(worker.GetExitCode(&code));
        EXPECT_EQ(code, thread::kEscapedExitCode);

        fatalend::EndIfHandedOver();
        const std::vector<fatalend::SEscape> ends = Ends();
        ASSERT_EQ(ends.size(), 1u);  // the first escape counts; the second is only traced
        EXPECT_EQ(ends[0].where, "a job of the job thread");
        EXPECT_EQ(ends[0].what, c.what);
        const std::string notice = ends[0].notice;
        EXPECT_EQ(notice.rfind(common::Cp932("予期しないエラーが発生したため、ゲームを終了します\n"), 0), 0u) << notice;
        EXPECT_EQ(notice.find(common::Cp932("メモリが足りません")) != std::string::npos, c.outOfMemory);
        EXPECT_NE(notice.find(common::Cp932("場所 = ") + "a job of the job thread"), std::string::npos);
        EXPECT_NE(notice.find(common::Cp932("内容 = ") + c.what), std::string::npos);

        fatalend::EndIfHandedOver();  // taken once
        EXPECT_EQ(Ends().size(), 1u);
    }
}

// Only the main thread runs the end: a pump on another thread leaves it to the main thread.
TEST_F(FatalEndTest, OnlyTheMainThreadTakesTheEnd) {
    thread::CThread worker;
    ASSERT_TRUE(worker.Start([]() -> uint32_t { throw std::bad_alloc(); }, "the movie decoder's thread"));
    worker.Wait(thread::kInfinite);
    std::thread other([] { fatalend::EndIfHandedOver(); });
    other.join();
    EXPECT_TRUE(Ends().empty());
    fatalend::EndIfHandedOver();
    ASSERT_EQ(Ends().size(), 1u);
    EXPECT_EQ(Ends()[0].where, "the movie decoder's thread");
}

// An escape on the main thread ends at once.
TEST_F(FatalEndTest, TheMainThreadsEscapeEndsAtOnce) {
    try {
        throw std::bad_alloc();
    } catch (...) {
        fatalend::Escaped("the main thread");
    }
    ASSERT_EQ(Ends().size(), 1u);
    EXPECT_EQ(Ends()[0].where, "the main thread");
    EXPECT_EQ(Ends()[0].what, "std::bad_alloc");
}

// Another thread asks for the end (a signal the script did not heed): the main thread takes it at
// its next safe place with the status asked for and no notice; a second request while one waits
// changes nothing.
TEST_F(FatalEndTest, ARequestedEndIsTakenByTheMainThreadWithItsStatus) {
    EXPECT_FALSE(fatalend::EndWaiting());
    std::thread([] {
        fatalend::RequestEnd(12);
        fatalend::RequestEnd(6);
    }).join();
    EXPECT_TRUE(fatalend::EndWaiting());
    EXPECT_TRUE(Ends().empty());
    fatalend::EndIfHandedOver();
    EXPECT_FALSE(fatalend::EndWaiting());
    ASSERT_EQ(Ends().size(), 1u);
    EXPECT_EQ(Ends()[0].status, 12);
    EXPECT_TRUE(Ends()[0].notice.empty());
}

// Without the program's end, and when the main thread never takes a handed-over end (blocked in
// a wait the failed thread should have ended), the process still ends with the status.
TEST(FatalEndDeathTest, TheProcessEndsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fatalend::InstallEnd(nullptr);
            try {
                throw std::bad_alloc();
            } catch (...) {
                fatalend::Escaped("the main thread");
            }
        },
        testing::ExitedWithCode(fatalend::kExitStatus), "fatal: std::bad_alloc escaped the main thread");
    EXPECT_EXIT(
        {
            fatalend::InstallEnd(&RecordEnd, 200);
            thread::CThread worker;
            worker.Start([]() -> uint32_t { throw std::bad_alloc(); }, "the HTTP download thread");
            worker.Wait(thread::kInfinite);
            std::this_thread::sleep_for(std::chrono::seconds(30));  // never pumps
        },
        testing::ExitedWithCode(fatalend::kExitStatus),
        "the main thread did not end the game within 200 ms; the process ends without it");
    // A requested end, not taken, ends with the status asked for.
    EXPECT_EXIT(
        {
            fatalend::InstallEnd(&RecordEnd);
            std::thread([] { fatalend::RequestEnd(12, 200); }).join();
            std::this_thread::sleep_for(std::chrono::seconds(30));  // never pumps
        },
        testing::ExitedWithCode(12),
        "the main thread did not end the game within 200 ms; the process ends without it "
        "\\(exit status 12\\): it had no store to write");
}

// A main thread that stays in one long call no longer takes the player's data with it: the
// backstop writes every store from its own thread, and names the one whose own lock the main
// thread holds (its change under way) as not written.
void StayInOneLongCallWithAStoreChanging() {
    auto save = [](void*) {
        platform::ErrorWrite("a store wrote\n");
        return true;
    };
    endstore::CEntry marks;
    endstore::CEntry changing;
    endstore::CEntry volumes;
    marks.Join("the read marks", endstore::EOrder::kReadMarks, save, nullptr);
    changing.Join("the cursor settings", endstore::EOrder::kCursorSetting, save, nullptr);
    volumes.Join("the volumes", endstore::EOrder::kVolumes, save, nullptr);
    fatalend::InstallEnd(&RecordEnd);
    const endstore::CEntry::CChange held(changing);
    std::thread([] { fatalend::RequestEnd(12, 200); }).join();
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(FatalEndDeathTest, TheBackstopWritesEveryStoreItCan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StayInOneLongCallWithAStoreChanging(), testing::ExitedWithCode(12),
                "a store wrote\na store wrote\nfatal: the main thread did not end the game within 200 ms; the "
                "process ends without it \\(exit status 12\\): it wrote the read marks, the volumes; not written, "
                "its change still under way past the bound: the cursor settings");
}

// The backstop ends the process whatever the main thread holds: here the locks of both standard
// streams, which a line written through them, or a flush on the way out, would wait for for ever.
TEST(FatalEndDeathTest, TheBackstopEndsAMainThreadStuckHoldingTheStreams) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fatalend::InstallEnd(&RecordEnd);
            flockfile(stdout);
            flockfile(stderr);
            std::thread([] { fatalend::RequestEnd(12, 200); }).join();
            std::this_thread::sleep_for(std::chrono::seconds(30));  // stuck in native code
            funlockfile(stderr);
            funlockfile(stdout);
        },
        testing::ExitedWithCode(12), "the main thread did not end the game within 200 ms");
}

// A second signal while the close writes a slow list (2 ms a store): its walk writes what the
// close has not reached, waits for the store the close is writing, and only then ends the process,
// each store written once. Its walk waited for the close's list to be let go, found it held past
// its bound, and the process ended with most stores not written.
std::atomic<int> g_writes[200];
std::atomic<bool> g_closeWrites{false};

[[noreturn]] void EndCountingWrites(int) {
    int once = 0;
    for (const auto& w : g_writes) once += w.load() == 1 ? 1 : 0;
    std::fprintf(stderr, "%d written once\n", once);
    std::_Exit(once == 200 ? 3 : 4);
}

void ASecondSignalWhileTheCloseWrites() {
    std::vector<std::unique_ptr<endstore::CEntry>> slots;
    for (int i = 0; i < 200; ++i) {
        slots.push_back(std::make_unique<endstore::CEntry>());
        slots.back()->Join(
            "the PassRegister slots", endstore::EOrder::kPassRegister,
            [](void* p) {
                g_closeWrites = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++g_writes[reinterpret_cast<intptr_t>(p)];
                return true;
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    std::thread([] {
        while (!g_closeWrites) std::this_thread::yield();
        fatalend::WriteStoresAndEnd("SIGTERM came again", 1000, &EndCountingWrites, 0);
    }).detach();
    endstore::SaveAll();  // the close
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(FatalEndDeathTest, ASecondWalkFinishesTheCloseWalk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ASecondSignalWhileTheCloseWrites(), testing::ExitedWithCode(3),
                "SIGTERM came again: the process ends at once; it wrote the PassRegister slots \\(200\\)\n200 "
                "written once");
}

// The end's last line on a standard error nobody reads: the process ends all the same (it waited
// for the reader for ever).
TEST(FatalEndDeathTest, TheEndsLineWaitsForNoReader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) std::_Exit(90);
            fcntl(ends[1], F_SETFL, O_NONBLOCK);
            const std::string fill(4096, 'f');
            while (write(ends[1], fill.data(), fill.size()) > 0) {
            }
            fcntl(ends[1], F_SETFL, 0);
            dup2(ends[1], STDERR_FILENO);
            alarm(60);
            fatalend::WriteStoresAndEnd("SIGTERM came again", 100, &std::_Exit, 5);
        },
        testing::ExitedWithCode(5), "");
}

}  // namespace
