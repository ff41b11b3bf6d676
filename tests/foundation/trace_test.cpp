#include "foundation/common/trace.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "tests/support/shell_fakes.h"

namespace {

using testing_shell::FakeIDEWnd;
using testing_shell::FakeMainSystem;
using testing_shell::FakeOutputLog;
using testing_shell::ShellStateGuard;

// "日本" in cp932 and in UTF-8.
const std::string kNihonCp932 = "\x93\xFA\x96\x7B";
const std::string kNihonUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";

TEST(TraceOutput, LineReachesEveryTargetWithItsOwnLineEnds) {
    ShellStateGuard guard;
    FakeMainSystem mainSystem;
    FakeIDEWnd ide(0x1a2b);
    auto* log = new FakeOutputLog;
    mainSystem.Answer(iid::IIDEWnd, static_cast<IIDEWnd*>(&ide));
    mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
    mainsystem::SetMainSystem(&mainSystem);
    mainsystem::SetConsoleMode(true);

    common::TraceOutputLine("abc");

    EXPECT_EQ(guard.debugger, "abc\n");
    // One line end on the console, not the line's own plus the console's: a deliberate difference
    // from a line output that adds its own (docs/formats.md, "Code pages").
    EXPECT_EQ(guard.console, "abc\n");
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"abc\n"});
    EXPECT_EQ(ide.calls, 1) << "the IDE window's handle is asked for";

    outputlog::ReleaseOutputLog();
    log->Release();
}

TEST(TraceOutput, ConsoleOnlyInConsoleModeAndAlwaysUtf8) {
    ShellStateGuard guard;
    common::TraceOutput(kNihonCp932);
    EXPECT_EQ(guard.console, "");
    EXPECT_EQ(guard.debugger, kNihonUtf8);

    mainsystem::SetConsoleMode(true);
    common::TraceOutput(kNihonCp932);
    EXPECT_EQ(guard.console, kNihonUtf8 + "\n");
    EXPECT_EQ(guard.debugger, kNihonUtf8 + kNihonUtf8);
}

TEST(TraceOutput, AbsentTargetsAreSkipped) {
    ShellStateGuard guard;
    mainsystem::SetConsoleMode(true);
    // No main system at all.
    common::TraceOutput("one");
    // A main system that answers nothing, then an IDE window without a handle.
    FakeMainSystem mainSystem;
    mainsystem::SetMainSystem(&mainSystem);
    common::TraceOutput("two");
    FakeIDEWnd ide(0);
    mainSystem.Answer(iid::IIDEWnd, static_cast<IIDEWnd*>(&ide));
    common::TraceOutput("three");
    common::TraceOutput(static_cast<const char*>(nullptr));

    EXPECT_EQ(guard.console, "one\ntwo\nthree\n");
    EXPECT_EQ(guard.debugger, "onetwothree");
    EXPECT_EQ(ide.calls, 1);
}

// Without a sink, each question reaches the log viewer, which looks for its program in the game
// folder: the trace asks once and then again only after the sink has changed (here released, as
// the component registry does at a restart), not at every line.
TEST(TraceOutput, AMissingSinkIsAskedForOncePerChangeOfTheSink) {
    ShellStateGuard guard;
    FakeMainSystem mainSystem;
    mainsystem::SetMainSystem(&mainSystem);
    for (int i = 0; i < 50; ++i) common::TraceOutput("before");
    EXPECT_EQ(mainSystem.QueriesFor(iid::IOutputLog), 1);

    auto* log = new FakeOutputLog;
    mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
    common::TraceOutput("unasked");
    EXPECT_EQ(mainSystem.QueriesFor(iid::IOutputLog), 1);
    outputlog::ReleaseOutputLog();
    common::TraceOutput("after");
    common::TraceOutput("again");

    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"after", "again"}));
    EXPECT_EQ(mainSystem.QueriesFor(iid::IOutputLog), 2) << "asked after the change, then kept";
    outputlog::ReleaseOutputLog();
    log->Release();
}

// The sink is written through a reference of the writer's own: releasing it on another thread
// while lines are traced must not free it under a writer (ASan catches a use after free).
TEST(TraceOutput, SinkReleasedWhileTracingStaysAlive) {
    ShellStateGuard guard;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            while (!stop) common::TraceOutput("x");
        });
    for (int round = 0; round < 3000; ++round) {
        auto* log = new FakeOutputLog;
        outputlog::SetOutputLog(log);
        log->Release();  // the global holds the only reference now
        outputlog::ReleaseOutputLog();
    }
    stop = true;
    for (auto& w : writers) w.join();
}

TEST(SendToConsole, WritesWhateverTheModeWithOneLineEnd) {
    ShellStateGuard guard;
    common::SendToConsole(kNihonCp932);
    EXPECT_EQ(guard.console, kNihonUtf8 + "\n");
    EXPECT_EQ(guard.debugger, "");
}

// Texts that end with their own line ends (trace lines, messages followed by an empty line) take
// one line each on the console: no empty line after every trace.
TEST(SendToConsole, TheLineEndsATextEndsWithBecomeOne) {
    const struct {
        const char* text;
        const char* console;
    } cases[] = {
        {"abc\n", "abc\n"}, {"abc\n\n", "abc\n"}, {"abc\r\n", "abc\n"}, {"a\nb\n", "a\nb\n"},
        {"\n", "\n"},       {"", "\n"},           {"\nabc", "\nabc\n"},
    };
    for (const auto& c : cases) {
        ShellStateGuard guard;
        common::SendToConsole(c.text);
        EXPECT_EQ(guard.console, c.console) << '"' << c.text << '"';
    }
}

}  // namespace
