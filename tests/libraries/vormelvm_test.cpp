// The VormelVM library on an installed machine: the plain function names into a string array
// (methods left out, double-byte names kept whole), the profiler's start and stop, the log of a
// script-global save file, the heap statistics and the invalid numbers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/processwide.h"
#include "libraries/savedata/savedata.h"
#include "libraries/vormelvm/vormelvmlib.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/tempdir.h"
#include "vm/pages/stringpage.h"
#include "vm/resume/globalsave.h"

using namespace vormelvm;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;

namespace {

// "ァ" is 0x83 0x40 in cp932: its second byte is the byte of "@".
constexpr const char* kScript = R"(
.main main
.objgroup grp
.global int score group=grp
.global string log
.struct Point
.function void main
    Return
.function void Point@move
    Return
.function void "ァ関数"
    Return
.function void Point@0
    Return
.function void helper
    Return
)";

// Both functions, the entry point included, have an "@" in their names, so a listing of plain
// names finds nothing.
constexpr const char* kOnlyMethods = R"(
.main Point@run
.struct Point
.function void Point@run
    Return
.function void Point@1
    Return
)";

// Points the save folder at the test's temporary directory and captures the console, then drives
// the library through Dispatch on the machine m. Save folder and capture are set outside the
// fixture, so TearDown has to undo both; the capture must end before the console string it writes
// to is destroyed.
class VormelVMLibrary : public testsupport::TempDirTest {
protected:
    VormelVMLibrary() : TempDirTest("vormelvm") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        savedata::SetSaveFolder(folder + "\\");
        platform::SetConsoleCapture(&console);
    }
    void TearDown() override {
        platform::SetConsoleCapture(nullptr);
        savedata::SetSaveFolder("");
    }

    static CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        // Dispatch must hand back the very result it was given. This is checked for unknown
        // function numbers too, where the result stays invalid.
        EXPECT_EQ(vormelvmlib::Dispatch(&result, function, args), &result);
        return result;
    }
    // 1 true, 0 false, -1 not a bool result.
    static int BoolOf(const CHLLValue& v) { return v.type == kTypeBool ? (v.value ? 1 : 0) : -1; }

    // A reference to the global string `log` (index 1).
    CHLLArg RefLog() {
        // The argument is built from the VM stack, so the page number of the string has to be
        // pushed first.
        m.Vm().Stack().PushBack(m.Global(1));
        return CHLLArg(CObjType(kTypeRefString), m.Vm().Stack());
    }
    std::string LogText() {
        CStringPage* page = m.Vm().GetPageHeap().GetStringPage(m.Global(1));
        return page && page->GetText() ? page->GetText() : "<none>";
    }

    std::string console;
    CInstalledMachine m;
};

TEST_F(VormelVMLibrary, ListsPlainFunctionNamesInOrderIntoAFreshArray) {
    ASSERT_TRUE(m.Load(kScript));
    arrayfixture::CArrays arrays(m);
    // Six old entries against three names to list: if the call only overwrote the front of the
    // array, three times "old" would remain at the end.
    const int32_t names = arrays.Strings({"old", "old", "old", "old", "old", "old"});
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kListFunctionNames, Args(arrays.Ref(names)))), 1);
    // Point@move and Point@0 drop out and the rest keep script order. The double-byte name is
    // compared as cp932 bytes.
    EXPECT_EQ(arrays.StringsOf(names), (std::vector<std::string>{"main", dispatchrun::Cp932("ァ関数"), "helper"}));
}

TEST_F(VormelVMLibrary, ScriptOfOnlyMethodsLeavesTheArrayEmpty) {
    ASSERT_TRUE(m.Load(kOnlyMethods));
    arrayfixture::CArrays arrays(m);
    const int32_t names = arrays.Strings({"a", "b"});
    // Finding no names still counts as success, and the two old entries must go.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kListFunctionNames, Args(arrays.Ref(names)))), 1);
    EXPECT_EQ(arrays.Array(names)->GetCount(), 0);
}

TEST_F(VormelVMLibrary, ProfilerStartsOnceAndStopsOnce) {
    ASSERT_TRUE(m.Load(kScript));
    // Stopping a profiler that is not running returns false, both here and after the real stop
    // below.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kStopProfiler)), 0);
    mainsystem::SetConsoleMode(true);  // the report goes to the console only in console mode
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kStartProfiler)), 1);
    EXPECT_TRUE(m.Vm().Profiling());
    EXPECT_EQ(m.Vm().ProfileOption(), 0);
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kStartProfiler)), 0);
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kStopProfiler)), 1);
    EXPECT_FALSE(m.Vm().Profiling());
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kStopProfiler)), 0);
    // Reset only after the stop, since the stop writes the report and needs console mode on. Left
    // on, the mode would carry over into later tests.
    mainsystem::SetConsoleMode(false);
    // The stop wrote the report.
    EXPECT_NE(console.find("総時間リスト"), std::string::npos) << console;  // the console gets UTF-8
}

TEST_F(VormelVMLibrary, HeapStatisticsAndInvalidNumbers) {
    ASSERT_TRUE(m.Load(kScript));
    const CHLLValue count = Call(vormelvmlib::kGetPageCount);
    EXPECT_EQ(count.type, kTypeInt);
    // The heap is asked directly right after the library call. A page allocated between the two
    // would make the counts differ.
    EXPECT_EQ(count.value, m.Vm().GetPageHeap().CountPages());
    EXPECT_GT(count.value, 0);
    const CHLLValue size = Call(vormelvmlib::kGetPageDataSize);
    EXPECT_EQ(size.type, kTypeInt);
    EXPECT_EQ(size.value, m.Vm().GetPageHeap().TotalDataSize());
    // The last number would be -1 if the dispatcher took it as signed, so a check against an upper
    // bound alone would let it through.
    for (uint32_t function : {7u, 100u, 0xFFFFFFFFu}) EXPECT_FALSE(Call(function).IsValid()) << function;
}

TEST_F(VormelVMLibrary, SaveLogIsWrittenIntoAnExistingFileAndReadBack) {
    ASSERT_TRUE(m.Load(kScript));
    const std::string key = "key", file = "global.gsv";
    // Reading a file that does not exist fails and leaves the ref string alone.
    if (!m.Vm().GetPageHeap().GetStringPage(m.Global(1))) m.SetGlobal(1, m.Vm().GetPageHeap().NewStringPage("before"));
    // A known text, so that a failed read which clears the string is noticed.
    m.Vm().GetPageHeap().GetStringPage(m.Global(1))->SetString("before");
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kReadSaveLog, Args(m.String(key), m.String(file), RefLog()))), 0);
    EXPECT_EQ(LogText(), "before");
    // Writing a log does not create the save file; it needs one that is already there.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kWriteSaveLog, Args(m.String(key), m.String(file), m.String("log")))), 0);

    int32_t saved = 0;
    CGlobalSaver saver(m.Vm().GetSaveFileContainer());
    // Creates the file with group grp, which holds score but not log. The log string is therefore
    // never saved as a variable and only receives what kReadSaveLog returns.
    ASSERT_TRUE(saver.Save("grp", key, file, saved, m.Vm().GetCodeModelRef(), m.Vm().GetPageHeap()));
    // A file without a log reads as an empty text.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kReadSaveLog, Args(m.String(key), m.String(file), RefLog()))), 1);
    EXPECT_EQ(LogText(), "");

    // The file and key are right here, so it is the empty text that is refused. The next call has
    // a text but the wrong key, and is refused as well.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kWriteSaveLog, Args(m.String(key), m.String(file), m.String("")))), 0);
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kWriteSaveLog, Args(m.String("other"), m.String(file), m.String("x")))), 0);
    const std::string text = dispatchrun::Cp932("三日目の朝");
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kWriteSaveLog, Args(m.String(key), m.String(file), m.String(text)))), 1);
    // Replaces the empty text of the earlier read, which shows that the log came from the file.
    EXPECT_EQ(BoolOf(Call(vormelvmlib::kReadSaveLog, Args(m.String(key), m.String(file), RefLog()))), 1);
    EXPECT_EQ(LogText(), text);
}

TEST(VormelVMLibraryNames, AtSignInsideADoubleByteCharacterDoesNotMakeAMethod) {
    CInstalledMachine m;
    ASSERT_TRUE(m.Load(kScript));
    // Calls the name filter directly, without a script array between, so the raw bytes can be
    // compared.
    const std::vector<std::string> names = vormelvmlib::ListPlainFunctionNames(m.Vm().GetCodeModelRef());
    ASSERT_EQ(names.size(), 3u);
    // The second byte, 0x40, equals "@". A plain byte search would take this name for a method and
    // leave two names, main and helper, instead of three.
    EXPECT_EQ(names[1], "\x83\x40\x8A\xD6\x90\x94");  // ァ関数
}

}  // namespace
