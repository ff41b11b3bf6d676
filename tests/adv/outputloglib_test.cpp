// The OutputLog library: neutral answers without a log viewer, a viewer found by a later call,
// and channel numbers that are the viewer's own.
#include "adv/script/outputloglib.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"

namespace {

using dispatchrun::Args;
using testing_shell::FakeMainSystem;
using testing_shell::FakeOutputLog;
using testing_shell::ShellStateGuard;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// A program whose main ends at once. The tests call the library straight from C++, so nothing here
// has to run.
const char kScript[] = ".main main\n.global int unused\n.function void main\n    EndOfFile\n";

// Calls the library's dispatch function directly, with arguments built by the machine, and plays
// the host through mainSystem. That object is registered without a log interface, so each test
// starts with no viewer.
class OutputLogLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.Load(kScript));
        mainsystem::SetMainSystem(&mainSystem);
    }
    // Besides fetching the answer, this checks that the dispatcher returns the very result pointer
    // it was given.
    CHLLValue Lib(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(outputlog::DispatchOutputLog(&result, function, args), &result);
        return result;
    }
    // Every function once, with its answer as "type:value".
    std::vector<std::string> CallAll() {
        // The order of these calls is fixed: the tests compare both the answers and the viewer's
        // record of calls position by position.
        std::vector<CHLLValue> results;
        results.push_back(Lib(outputlog::kAddChannel, Args(m.String("log"))));
        results.push_back(Lib(outputlog::kWrite, Args(m.Int(3), m.String("text"))));
        results.push_back(Lib(outputlog::kClear, Args(m.Int(3))));
        results.push_back(Lib(outputlog::kSaveToFile, Args(m.Int(3), m.String("a.txt"))));
        results.push_back(Lib(outputlog::kAppendSaveName, Args(m.Int(3), m.String("b"))));
        results.push_back(Lib(outputlog::kClearSaveName, Args(m.Int(3))));
        std::vector<std::string> out;
        for (const CHLLValue& r : results) out.push_back(std::to_string(r.type) + ":" + std::to_string(r.value));
        return out;
    }

    // Declared first, so it is built before the other two members and destroyed after them.
    ShellStateGuard guard;
    FakeMainSystem mainSystem;
    dispatchrun::CInstalledMachine m;
};

// The neutral answer depends on the function: AddChannel gives the int -1, SaveToFile the int 0
// and the two save-name functions a false bool, while Write and Clear leave type 0.
TEST_F(OutputLogLibraryTest, WithoutAViewerEveryCallAnswersNeutrally) {
    EXPECT_EQ(CallAll(), (std::vector<std::string>{"10:-1", "0:0", "0:0", "10:0", "47:0", "47:0"}));
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(CallAll(), (std::vector<std::string>{"10:-1", "0:0", "0:0", "10:0", "47:0", "47:0"}))
        << "nor without a main system";
    // A number that stands for no function must leave the result unset, whether it is small or the
    // largest 32-bit value.
    for (uint32_t unknown : {6u, 0xFFFFFFFFu}) EXPECT_EQ(Lib(unknown).type, vormelvm::kTypeUnset) << unknown;
}

TEST_F(OutputLogLibraryTest, AViewerAttachedLaterIsUsedByTheNextCall) {
    // This failed search must not be remembered, or the viewer attached below would never be
    // found.
    EXPECT_EQ(Lib(outputlog::kAddChannel, Args(m.String("first"))).value, -1);
    auto* log = new FakeOutputLog;
    // Turns the last three answers from 0 to 1, which shows that they come from the viewer and are
    // not the neutral ones.
    log->fileAnswer = true;
    mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
    EXPECT_EQ(CallAll(), (std::vector<std::string>{"10:0", "0:0", "0:0", "10:1", "47:1", "47:1"}));
    // The record starts with "log": the channel "first", asked for before the viewer came, is not
    // added afterwards.
    EXPECT_EQ(log->Calls(), (std::vector<std::string>{"AddChannel log", "Write 3 text", "Clear 3", "SaveToFile 3 a.txt",
                                                      "AppendSaveName 3 b", "ClearSaveName 3"}));
    log->Release();  // the sink holds its own reference
}

TEST_F(OutputLogLibraryTest, ChannelsAreTheViewersOwnAndPassUnchecked) {
    auto* log = new FakeOutputLog;
    mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
    EXPECT_EQ(Lib(outputlog::kAddChannel, Args(m.String("same"))).value, 0);
    EXPECT_EQ(Lib(outputlog::kAddChannel, Args(m.String("same"))).value, 1) << "one name, two channels";
    // Neither -5 nor 99 was ever handed out as a channel, yet both must reach the viewer as they
    // are.
    Lib(outputlog::kWrite, Args(m.Int(-5), m.String("a")));
    Lib(outputlog::kClear, Args(m.Int(99)));
    EXPECT_EQ(Lib(outputlog::kSaveToFile, Args(m.Int(1234), m.String("f"))).value, 0) << "the viewer's answer";
    EXPECT_EQ(log->Calls(), (std::vector<std::string>{"AddChannel same", "AddChannel same", "Write -5 a", "Clear 99",
                                                      "SaveToFile 1234 f"}));
    log->Release();
}

}  // namespace
