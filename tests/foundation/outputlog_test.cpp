/*
 * Follows the process-wide log sink through lookup, sharing and release, using a fake main system
 * that counts queries and fake sinks that flag their own destruction. A sink arrives either by
 * connecting, which asks the main system only while none is held, or by being set directly. Both
 * ways leave one reference in the global, which the destruction flags make visible.
 */
#include "foundation/shellapi/outputlog.h"

#include <atomic>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "tests/support/shell_fakes.h"

namespace {

using testing_shell::FakeMainSystem;
using testing_shell::FakeOutputLog;
using testing_shell::ShellStateGuard;

TEST(OutputLog, ConnectsOnlyWhenTheMainSystemProvidesASink) {
    ShellStateGuard guard;
    EXPECT_FALSE(outputlog::ConnectOutputLog()) << "no main system";

    FakeMainSystem mainSystem;
    mainsystem::SetMainSystem(&mainSystem);
    EXPECT_FALSE(outputlog::ConnectOutputLog()) << "no provider";
    EXPECT_FALSE(outputlog::ConnectOutputLog());
    EXPECT_EQ(mainSystem.QueriesFor(iid::IOutputLog), 2) << "asked again while absent";

    std::atomic<bool> destroyed{false};
    auto* log = new FakeOutputLog(&destroyed);
    mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
    EXPECT_TRUE(outputlog::ConnectOutputLog());
    EXPECT_TRUE(outputlog::ConnectOutputLog());
    EXPECT_EQ(mainSystem.QueriesFor(iid::IOutputLog), 3) << "kept once found";
    EXPECT_EQ(outputlog::GetOutputLog().Get(), log);

    // The provider's answer is borrowed: the global holds a reference of its own.
    log->Release();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(outputlog::ReleaseOutputLog());
    EXPECT_TRUE(destroyed);
}

TEST(OutputLog, SetOutputLogHoldsOneReferenceAndReplaces) {
    ShellStateGuard guard;
    std::atomic<bool> firstGone{false}, secondGone{false};
    auto* first = new FakeOutputLog(&firstGone);
    auto* second = new FakeOutputLog(&secondGone);
    outputlog::SetOutputLog(first);
    outputlog::SetOutputLog(first);  // the same sink again adds nothing
    // This gives up the reference from creation, leaving the global as sole owner. Had the
    // repeated set counted twice, replacing the sink below would not destroy it.
    first->Release();
    EXPECT_FALSE(firstGone);
    outputlog::SetOutputLog(second);
    EXPECT_TRUE(firstGone) << "the replaced sink is released";
    second->Release();
    EXPECT_TRUE(outputlog::ConnectOutputLog()) << "a set sink needs no main system";
    outputlog::SetOutputLog(nullptr);
    EXPECT_TRUE(secondGone);
    // Setting null emptied the global, and with no main system to ask, connecting fails again.
    EXPECT_FALSE(outputlog::ConnectOutputLog());
}

}  // namespace
