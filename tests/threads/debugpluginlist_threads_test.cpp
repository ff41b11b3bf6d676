// Stress tests of code above the foundation that several threads share. The ThreadSanitizer run
// builds this program beside foundation_tests.
#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/common/trace.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "tests/support/shell_fakes.h"

namespace {

// Every trace line asks the main system for the IDE window (and, without a log sink, for the
// sink); the main window hands what it does not know on to the debug plug-in list, which the main
// thread reloads at each engine start and restart. Tracing threads (the movie decoder, the CG
// job thread, sound buffers) must not trip over the reload.
TEST(DebugPluginListThreads, AWorkerTracesWhileTheMainThreadReloadsThePlugins) {
    mainwindow::CDebugPluginList list;
    testing_shell::FakeMainSystem mainSystem;
    mainSystem.Forward([&](const common::GUID& iid) { return list.QueryInterface(iid); });
    // Declared after both: it unsets the main system before they go.
    testing_shell::ShellStateGuard guard;
    mainsystem::SetMainSystem(&mainSystem);
    ASSERT_TRUE(list.LoadBuiltInPlugins(0));

    std::atomic<bool> stop{false};
    std::atomic<int64_t> lines{0};
    std::thread worker([&] {
        while (!stop.load()) {
            common::TraceOutput("x");
            lines.fetch_add(1);
        }
    });
    bool loaded = true;
    for (int i = 0; i < 20000 && loaded; ++i) loaded = list.LoadBuiltInPlugins(0);
    stop = true;
    worker.join();
    EXPECT_TRUE(loaded);
    EXPECT_GT(lines.load(), 0);
}

}  // namespace
