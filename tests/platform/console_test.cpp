#include "platform/console.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Console, CaptureTakesWholeWritesFromManyThreads) {
    std::string console, debugger;
    platform::SetConsoleCapture(&console);
    platform::SetDebuggerCapture(&debugger);
    const std::string line(200, 'a');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string mine = std::string(1, static_cast<char>('0' + t)) + line + "\n";
            for (int i = 0; i < 100; ++i) {
                platform::ConsoleWrite(mine);
                platform::DebuggerWrite(mine);
            }
        });
    for (auto& th : threads) th.join();
    platform::SetConsoleCapture(nullptr);
    platform::SetDebuggerCapture(nullptr);

    for (const std::string* out : {&console, &debugger}) {
        ASSERT_EQ(out->size(), 4u * 100u * (line.size() + 2));
        // Every write arrived whole: each record is a tag, the line and its line end.
        for (std::size_t at = 0; at < out->size(); at += line.size() + 2) {
            EXPECT_EQ(out->compare(at + 1, line.size() + 1, line + "\n"), 0) << "at " << at;
        }
    }
}

// The stream the child's writes go to: a pipe whose reader never reads (a launcher that hung, a
// pager at its first page), full before the first write; `closed` closes its reader instead (a
// reader that went away). A stalled or gone reader must never hold the writer, nor end it.
void StreamWithoutReader(int fd, bool closed) {
    int ends[2];
    if (pipe(ends) != 0) _exit(90);
    if (closed) {
        close(ends[0]);
    } else {
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const std::string fill(4096, 'f');
        while (write(ends[1], fill.data(), fill.size()) > 0) {
        }
        fcntl(ends[1], F_SETFL, flags);
    }
    dup2(ends[1], fd);
    // A guard for the test itself: before the bound, a write waited here for ever.
    alarm(60);
}

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The game's console writes wait for a reader that stopped at most the bound, then drop what it did
// not take and count it; later writes, the stream still stalled, go at once. Standard error's too.
TEST(ConsoleDeathTest, AWriteNobodyReadsIsDroppedWithinTheBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        EXPECT_EXIT(
            {
                StreamWithoutReader(fd, false);
                const std::string notice(300000, 'n');
                const auto start = Clock::now();
                for (int i = 0; i < 3; ++i)
                    (fd == STDOUT_FILENO ? platform::ConsoleWrite : platform::ErrorWrite)(notice);
                const long long took = MsSince(start);
                const platform::SDroppedOutput dropped = platform::DroppedOutput();
                const uint64_t lost = fd == STDOUT_FILENO ? dropped.out : dropped.err;
                // Told through the other stream, which nobody stalls.
                const std::string told = std::to_string(took) + " ms, " + std::to_string(lost) + " dropped\n";
                if (fd == STDOUT_FILENO)
                    platform::ErrorWrite(told);
                else
                    platform::ConsoleWrite(told);
                const bool within = took >= platform::kConsoleBoundMs && took < platform::kConsoleBoundMs + 3000;
                _exit(within && lost == 3 * notice.size() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// The end's own lines take no lock and wait for no reader: not behind a game's write that holds the
// stream's lock while it waits, not behind a reader that stopped or went away.
TEST(ConsoleDeathTest, TheEndsLinesGoAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool closed : {false, true}) {
        EXPECT_EXIT(
            {
                StreamWithoutReader(STDERR_FILENO, closed);
                // A game's write that holds the lock while it waits for the reader.
                std::thread game([] { platform::ErrorWrite(std::string(100000, 'g')); });
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto start = Clock::now();
                const bool whole = platform::ErrorWriteAtOnce("the end's line\n");
                const long long took = MsSince(start);
                game.join();
                platform::ConsoleWrite(std::to_string(took) + " ms\n");
                _exit(!whole && took < platform::kAtOnceBoundMs + 500 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A reader that went away costs the text, never the process: no SIGPIPE ends it.
TEST(ConsoleDeathTest, AReaderThatWentAwayDoesNotEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StreamWithoutReader(STDOUT_FILENO, true);
            platform::ConsoleWrite("nobody reads this\n");
            platform::ConsoleWrite("nor this\n");
            _exit(platform::DroppedOutput().out > 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A reader that comes back gets what is written from then on, after a line telling what was lost.
TEST(ConsoleDeathTest, AReaderThatComesBackIsToldWhatWasDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) _exit(90);
            dup2(ends[1], STDOUT_FILENO);
            alarm(60);
            // 100,000 bytes: the pipe takes 65,536 and nobody reads within the bound.
            platform::ConsoleWrite(std::string(100000, 'x'));
            std::string seen;
            char buffer[65536];
            const int flags = fcntl(ends[0], F_GETFL);
            fcntl(ends[0], F_SETFL, flags | O_NONBLOCK);
            for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
                seen.append(buffer, static_cast<size_t>(n));
            platform::ConsoleWrite("after\n");
            for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
                seen.append(buffer, static_cast<size_t>(n));
            const size_t took = seen.find_first_not_of('x');
            const std::string want = "\n[" + std::to_string(100000 - took) +
                                     " bytes of output were dropped: nobody read them within 2000 ms]\nafter\n";
            platform::ErrorWrite(seen.substr(took) + "\n");
            _exit(seen.substr(took) == want ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Console, IDEWindowIsNotAvailableHere) { EXPECT_FALSE(platform::SendToIDEWindow(0x1234, "text")); }

}  // namespace
