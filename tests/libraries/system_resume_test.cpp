// The system library's resume-image functions (comments, exists, delete, copy) and global-group
// saves, through the dispatcher on an installed machine with a save folder of its own.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/services.h"
#include "libraries/savedata/savedata.h"
#include "libraries/system/system.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/tempdir.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/resumeimage.h"

using namespace vormelvm;
using dispatchrun::Args;

namespace {

// Exercises the system library through its dispatcher and checks both the answer and what it
// leaves behind in arrays, globals, files and the trace. The fixture installs a machine loaded
// with this script, whose global 0 takes the counts and whose global 1 is the one member of group
// grp. The later tests save that group and load it again, in the last one into machines built from
// changed declarations. Outputs are filled with stale values before a call, so that an untouched
// output cannot look like a right one.
constexpr const char* kScript = R"(
.main main
.objgroup grp
.global int count
.global int value group=grp
.function void main at=body
    FunctionStart main
body:
    FunctionEnd main
)";

class SystemResumeTest : public testsupport::TempDirTest {
protected:
    SystemResumeTest() : TempDirTest("systemresume") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        // This has to come before any call that names a file, since names such as "g.sav" are
        // resolved against it; the tests then look for them under the temporary folder.
        savedata::SetSaveFolder(folder + "\\");
        ASSERT_TRUE(m.Load(kScript));
    }
    void TearDown() override { savedata::SetSaveFolder(""); }

    // Checks on every call that the dispatcher hands back the result it was given and that its
    // type is bool, so the tests only need to look at the truth value.
    bool Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(systemlib::Dispatch(&result, function, args), &result);
        EXPECT_EQ(result.type, kTypeBool);
        return result.value != 0;
    }

    dispatchrun::CInstalledMachine m;
    // Built from m, so it has to be declared after it; it is also destroyed first.
    arrayfixture::CArrays arrays{m};
};

TEST_F(SystemResumeTest, CommentsGoIntoAndOutOfAStringArray) {
    // The second comment starts with a two-byte cp932 character, which shows that text beyond
    // ASCII comes back byte for byte.
    const int32_t from = arrays.Strings({"one", "\x82\xA0 two"});
    EXPECT_TRUE(Call(systemlib::kResumeWriteComment, Args(m.String("k"), m.String("<memory>c"), arrays.Ref(from))));

    // Three old entries against two comments: the comparison below fails unless the array is also
    // shortened to 2.
    const int32_t into = arrays.Strings({"stale", "stale", "stale"});
    EXPECT_TRUE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>c"), arrays.Ref(into))));
    EXPECT_EQ(arrays.StringsOf(into), (std::vector<std::string>{"one", "\x82\xA0 two"}));

    // A missing image empties the array and answers false; an image without comments leaves
    // it unallocated and answers true (written from an unallocated array).
    EXPECT_FALSE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>none"), arrays.Ref(into))));
    // The array held two comments from the read above, so a count of 0 shows that the failed read
    // cleared it.
    EXPECT_EQ(arrays.Array(into)->GetCount(), 0);
    // Length 0 gives an array that was never allocated, the case of writing an image with no
    // comments at all.
    const int32_t none = arrays.New(arrayfixture::CObjType(kTypeString), 0);
    EXPECT_TRUE(Call(systemlib::kResumeWriteComment, Args(m.String("k"), m.String("<memory>e"), arrays.Ref(none))));
    const int32_t back = arrays.Strings({"stale"});
    EXPECT_TRUE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>e"), arrays.Ref(back))));
    EXPECT_EQ(arrays.Array(back)->GetCount(), 0);
    // None of the calls, the failed read included, may raise an error dialog.
    EXPECT_TRUE(m.dialog.messages.empty());
}

TEST_F(SystemResumeTest, ImagesAreTestedDeletedAndCopied) {
    // Written straight through the image class, so that the functions under test start from an
    // image they did not make. Names starting with "<memory>" are kept apart from the save folder,
    // which is why a.sav does not exist yet.
    ASSERT_TRUE(CResumeImage(m.Vm().GetResumeStore(), m.Vm().GetCodeModelRef()).WriteComments("<memory>a", "k", {"c"}));
    EXPECT_TRUE(Call(systemlib::kResumeImageExists, Args(m.String("<memory>a"))));
    EXPECT_FALSE(Call(systemlib::kResumeImageExists, Args(m.String("a.sav"))));
    // The destination comes first and the source second. This copy goes from memory to a file,
    // which the check on the disk confirms.
    EXPECT_TRUE(Call(systemlib::kResumeImageCopy, Args(m.String("a.sav"), m.String("<memory>a"))));
    EXPECT_TRUE(Call(systemlib::kResumeImageExists, Args(m.String("a.sav"))));
    EXPECT_TRUE(std::filesystem::exists(N("a.sav")));
    // A source that does not exist makes the copy answer false.
    EXPECT_FALSE(Call(systemlib::kResumeImageCopy, Args(m.String("b.sav"), m.String("<memory>none"))));
    EXPECT_TRUE(Call(systemlib::kResumeImageDelete, Args(m.String("a.sav"))));
    EXPECT_FALSE(std::filesystem::exists(N("a.sav")));
    // The memory image is still there after its copy was deleted: the two are independent.
    EXPECT_TRUE(Call(systemlib::kResumeImageDelete, Args(m.String("<memory>a"))));
    EXPECT_FALSE(Call(systemlib::kResumeImageExists, Args(m.String("<memory>a"))));
}

TEST_F(SystemResumeTest, GlobalGroupsAreSavedAndLoadedWithTheirCount) {
    // 31 is the value to be saved. Global 0 is outside the group and only receives the count.
    m.SetGlobal(1, 31);
    EXPECT_TRUE(
        Call(systemlib::kSaveGlobalGroup, Args(m.String("k"), m.String("g.sav"), m.String("grp"), m.RefGlobalInt(0))));
    // One global belongs to grp, so the count is 1.
    EXPECT_EQ(m.Global(0), 1);
    // Cleared so that the 31 expected below can only come from the file.
    m.SetGlobal(1, 0);
    EXPECT_TRUE(
        Call(systemlib::kLoadGlobalGroup, Args(m.String("k"), m.String("g.sav"), m.String("grp"), m.RefGlobalInt(0))));
    EXPECT_EQ(m.Global(0), 1);
    EXPECT_EQ(m.Global(1), 31);
    // A failed load must still write the count: 5 has to become 0 and not stay.
    m.SetGlobal(0, 5);
    EXPECT_FALSE(Call(systemlib::kLoadGlobalGroup,
                      Args(m.String("k"), m.String("none.sav"), m.String("grp"), m.RefGlobalInt(0))));
    EXPECT_EQ(m.Global(0), 0);
}

// Stands in for the debug-mode service, which TracedCall plugs into the machine for the length of
// one call.
class CDebugOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

// The trace (as the debugger hears it) of one call, in debug mode or not.
std::string TracedCall(dispatchrun::CInstalledMachine& machine, bool debug, uint32_t function,
                       std::vector<CHLLArg> args, bool& answer) {
    CDebugOn debugOn;
    // The machine gets a pointer to a local object, so it is set back to null before this function
    // returns. The debugger capture, which points at trace, is taken off for the same reason.
    machine.Vm().Services().debugMode = debug ? &debugOn : nullptr;
    std::string trace;
    platform::SetDebuggerCapture(&trace);
    CHLLValue result;
    systemlib::Dispatch(&result, function, args);
    platform::SetDebuggerCapture(nullptr);
    machine.Vm().Services().debugMode = nullptr;
    // The type is not checked here as it is in the fixture's Call; a nonzero value counts as true.
    answer = result.value != 0;
    return trace;
}

// A misspelt group is no failure (the answer is kept: true with count 0, an empty file written);
// debug mode names it in the trace.
TEST_F(SystemResumeTest, AnUnknownGroupAnswersTrueWithNothingAndDebugModeNamesIt) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "release");
        // 9 is a count no call here could give, so the 0 expected below shows that the count was
        // written.
        m.SetGlobal(0, 9);
        bool answer = false;
        std::string trace =
            TracedCall(m, debug, systemlib::kSaveGlobalGroup,
                       Args(m.String("k"), m.String("g.sav"), m.String("gpr"), m.RefGlobalInt(0)), answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(m.Global(0), 0);
        EXPECT_TRUE(std::filesystem::exists(N("g.sav")));
        // Comparing the search with debug tests both directions at once: the line must be there in
        // debug mode and must be missing otherwise.
        EXPECT_EQ(trace.find("SaveGlobalGroup(g.sav): the script declares no object group gpr: no global is saved\n") !=
                      std::string::npos,
                  debug)
            << trace;
        // Loads the file just saved under the same unknown name, so the group in the file and the
        // group asked for agree and only the script lacks it.
        trace = TracedCall(m, debug, systemlib::kLoadGlobalGroup,
                           Args(m.String("k"), m.String("g.sav"), m.String("gpr"), m.RefGlobalInt(0)), answer);
        EXPECT_EQ(trace.find("LoadGlobalGroup(g.sav): the script declares no object group gpr") != std::string::npos,
                  debug)
            << trace;
    }
}

// Globals restore by second name and type, from a file of the group asked for: one retyped or
// renamed since the save, or a group renamed, stays as it is and the load still answers true;
// debug mode traces what was dropped and why. A global renamed with its old second name restores.
TEST_F(SystemResumeTest, WhatAnUpdateDropsIsKeptOutAndDebugModeSaysSo) {
    // The value 7 is saved once by the fixture's machine; each case below loads that same g.sav
    // into a machine with other declarations.
    m.SetGlobal(1, 7);
    ASSERT_TRUE(
        Call(systemlib::kSaveGlobalGroup, Args(m.String("k"), m.String("g.sav"), m.String("grp"), m.RefGlobalInt(0))));
    struct SCase {
        const char* what;
        const char* declarations;
        const char* group;
        const char* trace;  // debug mode; nullptr: the global restores
    };
    // The last two cases differ only in the group asked for. It is compared with the name in the
    // file: party is turned away, while grp restores even though the script now calls the group
    // party.
    const SCase cases[] = {
        {"a global retyped", ".objgroup grp\n.global int count\n.global float value group=grp\n", "grp",
         "script-global save g.sav: global value was saved as int and is declared float: not restored\n"},
        {"a global renamed", ".objgroup grp\n.global int count\n.global int amount group=grp\n", "grp",
         "script-global save g.sav: global value is not declared: not restored\n"},
        {"a global renamed that keeps its second name",
         ".objgroup grp\n.global int count\n.global int amount second=value group=grp\n", "grp", nullptr},
        {"the group renamed", ".objgroup party\n.global int count\n.global int value group=party\n", "party",
         "script-global save g.sav: the file holds group grp, not party: nothing restored\n"},
        {"the group renamed, loaded under its old name",
         ".objgroup party\n.global int count\n.global int value group=party\n", "grp", nullptr},
    };
    for (const SCase& c : cases) {
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (debug ? ", debug mode" : ""));
            // Installing this machine puts it in the place of the fixture's, and its destructor
            // leaves none installed. The save therefore has to come before the loop.
            dispatchrun::CInstalledMachine rebuilt;
            ASSERT_TRUE(rebuilt.Load(std::string(".main main\n") + c.declarations +
                                     ".function void main\n    FunctionStart main\n    FunctionEnd main\n"));
            rebuilt.SetGlobal(0, 5);
            // This pattern is 1.0 as a float and 1065353216 as an int, so one check serves the
            // retyped case and the int cases alike: the word either stays exactly so or becomes 7.
            rebuilt.SetGlobal(1, 0x3F800000);
            bool answer = false;
            const std::string trace = TracedCall(
                rebuilt, debug, systemlib::kLoadGlobalGroup,
                Args(rebuilt.String("k"), rebuilt.String("g.sav"), rebuilt.String(c.group), rebuilt.RefGlobalInt(0)),
                answer);
            EXPECT_TRUE(answer);
            // Global 0 starts at 5, and both outcomes differ from that: 0 when the value was
            // dropped, 1 when it was restored.
            EXPECT_EQ(rebuilt.Global(0), c.trace ? 0 : 1) << "count";
            EXPECT_EQ(rebuilt.Global(1), c.trace ? 0x3F800000 : 7);
            if (c.trace) {
                EXPECT_EQ(trace.find(c.trace) != std::string::npos, debug) << trace;
            } else {
                // A load that drops nothing stays silent in debug mode too.
                EXPECT_TRUE(trace.empty()) << trace;
            }
        }
    }
}

}  // namespace
