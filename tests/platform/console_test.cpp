#include "platform/console.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

TEST(Console, IDEWindowIsNotAvailableHere) { EXPECT_FALSE(platform::SendToIDEWindow(0x1234, "text")); }

}  // namespace
