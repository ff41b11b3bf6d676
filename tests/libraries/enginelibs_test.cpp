// The engine-side libraries reach the binding table under their names, and a script's call
// reaches them through it.
#include "libraries/enginelibs/enginelibs.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/advloglistlib.h"
#include "adv/script/msgskiplib.h"
#include "adv/script/outputloglib.h"
#include "archive/script/zpkfactorylib.h"
#include "archive/zpkfactory.h"
#include "cg/script/cgmanagerlib.h"
#include "libraries/binding/binding.h"
#include "libraries/textfile/textfile.h"
#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "tools/okbasm/okbasm.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace {

// Checks that built-in libraries are found by name, then runs assembled scripts that call them.
// Registration fills a table of dispatchers, BindLibraries connects the libraries a loaded script
// declares to that table, and only then does the script run, leaving its results on the machine's
// stack. The table is shared between tests, so each test ends by resetting it. Page counts taken
// before and after a run show whether the strings a call used were released.
TEST(EngineLibraries, RegisterUnderTheirTableNames) {
    ASSERT_TRUE(enginelibs::RegisterEngineLibraries());
    EXPECT_EQ(hllbinder::BuiltinTable("ZPKFactory"), &zpkfactory::kZPKFactoryLibrary);
    EXPECT_EQ(hllbinder::BuiltinTable("CGManager"), &cgmanager::kCGManagerLibrary);
    EXPECT_EQ(hllbinder::BuiltinTable("MsgSkip"), &msgskip::kMsgSkipLibrary);
    EXPECT_EQ(hllbinder::BuiltinTable("GrenlowADVLogList"), &grenlow::kGrenlowADVLogListLibrary);
    EXPECT_EQ(hllbinder::BuiltinTable("OutputLog"), &outputlog::kOutputLogLibrary);
    EXPECT_TRUE(enginelibs::RegisterEngineLibraries()) << "again: the same entries";
    hllbinder::ResetBuiltinDispatchers();
}

// The order of declaration gives the library its index: system comes first and takes 0, so
// ZPKFactory is libraries[1] in the test below.
constexpr const char* kDeclarations = R"(
.library system
    .hllfunc void Exit(int code)
.library ZPKFactory
    .hllfunc bool Exists(string name)
    .hllfunc bool Open(int id, string path)
    .hllfunc int GetCount(int id)
    .hllfunc string GetEntryName(int id, int index)
    .hllfunc int Find(int id, string text)
)";

// Arguments popped by their declared types and results pushed with the stack's own reference.
TEST(EngineLibraries, AScriptCallGoesThroughTheBinding) {
    ASSERT_TRUE(enginelibs::RegisterEngineLibraries());
    zpkfactory::CreateZPKFactory();
    {
        // The inner scope ends the machine and its heap guard before the factory is destroyed and
        // the dispatcher table is reset.
        scriptrun::CScriptRun run;
        vmtest::SValueHeapGuard guard(run.Vm());
        // Four calls leave one result each. The archive does not exist, so Exists leaves 0;
        // nothing was opened under id 12, so GetCount and Find leave 0 too, and GetEntryName
        // leaves the page of an empty string.
        ASSERT_TRUE(
            run.Load(scriptrun::MainScript("    NewString \"no such archive\"\n"
                                           "    CallHll ZPKFactory, Exists, 0\n"
                                           "    Push 12\n"
                                           "    CallHll ZPKFactory, GetCount, 0\n"
                                           "    Push 12\n"
                                           "    NewString \"bg\"\n"
                                           "    CallHll ZPKFactory, Find, 0\n"
                                           "    Push 12\n"
                                           "    Push 0\n"
                                           "    CallHll ZPKFactory, GetEntryName, 0\n",
                                           "", kDeclarations)));
        auto& libraries = run.Vm().GetCodeModelRef().GetHllLibraries();
        ASSERT_TRUE(hllbinder::BindLibraries(libraries));
        // A second lookup by name has to give the same dispatcher that BindLibraries stored in the
        // script's library record.
        ASSERT_EQ(libraries[1].dispatcher, hllbinder::CHLLBinder("ZPKFactory").Bind());
        vormelvm::CPageHeap& heap = run.Vm().GetPageHeap();
        // Counted after loading and binding but before the run, so the later difference comes from
        // the calls alone.
        const int32_t pagesBefore = heap.CountPages();

        run.Run();
        // The streamed part is evaluated only when the expectation fails, so messages[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
        const std::vector<int32_t> stack = run.Stack();
        ASSERT_EQ(stack.size(), 4u);
        EXPECT_EQ((std::vector<int32_t>{stack[0], stack[1], stack[2]}), (std::vector<int32_t>{0, 0, 0}));
        vormelvm::CStringPage* name = heap.GetStringPage(stack[3]);
        ASSERT_NE(name, nullptr);
        // EXPECT_STREQ treats a null pointer and an empty text as different; mapping null to an
        // empty text accepts either form of an empty string page.
        EXPECT_STREQ(name->GetText() ? name->GetText() : "", "");
        EXPECT_EQ(heap.GetPageRefCount(stack[3]), 1) << "the stack holds the result alone";
        // The script made two argument strings and received one result string. Only the result may
        // remain, which gives pagesBefore + 1; a leaked argument would make it + 2 or more.
        EXPECT_EQ(heap.CountPages(), pagesBefore + 1) << "argument strings were released";
    }
    zpkfactory::DestroyZPKFactory();
    hllbinder::ResetBuiltinDispatchers();
}

// Registers the dispatchers but creates no library's manager; a test whose script needs one
// creates and releases it itself, as the text file test does.
class ScriptLibraries : public testsupport::TempDirTest {
protected:
    ScriptLibraries() : TempDirTest("scriptlibs") {}
    void SetUp() override { ASSERT_TRUE(enginelibs::RegisterEngineLibraries()); }
    void TearDown() override { hllbinder::ResetBuiltinDispatchers(); }
    // Loads the text, bound as the runner binds it.
    ::testing::AssertionResult Load(scriptrun::CScriptRun& run, const std::string& text) {
        auto loaded = run.Load(text);
        if (!loaded) return loaded;
        // Binding works on the library list of the loaded code model, so it can only follow a
        // successful load. A load failure is returned as it came, with its own message.
        if (!hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()))
            return ::testing::AssertionFailure() << "not bound";
        return ::testing::AssertionSuccess();
    }
};

// The machine carries out functions 0 and 1 of library 0 itself only when that library is
// "system": a script that declares another library first calls that library's functions.
TEST_F(ScriptLibraries, OnlyTheSystemLibraryAsLibraryZeroResumes) {
    ASSERT_TRUE(textfile::CreateTextFileManager());
    {
        scriptrun::CScriptRun run;
        vmtest::SValueHeapGuard guard(run.Vm());
        std::string path;  // a literal: its backslashes doubled
        // For example, a\b is written as a\\b, which the assembler reads back as a\b; a single
        // backslash would be taken as the start of an escape.
        for (const char c : E(N("hello.txt"))) path += c == '\\' ? std::string(2, c) : std::string(1, c);
        // TextFile is declared first and becomes library 0, with CloseTextFile as function 0 and
        // WriteWholeTextFile as function 1: exactly the two numbers the machine would handle
        // itself if library 0 were system.
        const std::string declarations =
            ".library TextFile\n"
            "    .hllfunc bool CloseTextFile(int handle)\n"
            "    .hllfunc bool WriteWholeTextFile(string path, string text)\n"
            ".library system\n"
            "    .hllfunc bool ResumeSave(string key, string name, ref int result)\n";
        const std::string body = "    NewString \"" + path +
                                 "\"\n    NewString \"hello\"\n    CallHll TextFile, WriteWholeTextFile, 0\n"
                                 "    Push 9\n    CallHll TextFile, CloseTextFile, 0\n";
        ASSERT_TRUE(Load(run, scriptrun::MainScript(body, "", declarations)));
        run.Run();
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
        EXPECT_EQ(run.Stack(), (std::vector<int32_t>{1, 0}));  // written; no file 9 to close
        // The file's contents prove that the library's own function ran, beyond the 1 left on the
        // stack.
        EXPECT_EQ(Slurp(N("hello.txt")), "hello");
    }
    textfile::ReleaseTextFileManager();
}

// okbasm's TraceLine releases the string the trace gives back: a thousand traces leave the heap
// as it was.
TEST_F(ScriptLibraries, TraceLineReleasesItsString) {
    const std::string include = TAMSEL_OKBASM_INCLUDE_DIR;
    std::string body;
    // Repetition makes a leak plain: one page lost per trace would leave the heap 1000 pages
    // larger at the end.
    for (int i = 0; i < 1000; ++i) body += "    NewString \"line\"\n    TraceLine\n";
    const std::string main =
        ".main main\n.include \"system.s\"\n.include \"macros.s\"\n.function void main at=body\n"
        "    FunctionStart main\nbody:\n" +
        body + "    FunctionEnd main\n";
    okbasm::SExpandedSource source;
    std::string error;
    // Serves main.s from the string built above and any other name from the include folder, so the
    // test needs no main file on disk.
    const auto read = [&](const std::string& path, std::string& text) {
        if (path == "main.s") {
            text = main;
            return true;
        }
        std::ifstream in(std::filesystem::path(include) / path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        // Copying through rdbuf does not change the state of the input stream itself, so this
        // reports whether the file could be opened. An empty file still counts as read; a missing
        // one makes the expansion fail.
        return static_cast<bool>(in);
    };
    ASSERT_TRUE(okbasm::ExpandIncludes("main.s", read, source, error)) << error;
    scriptrun::CScriptRun run;
    vmtest::SValueHeapGuard guard(run.Vm());
    ASSERT_TRUE(Load(run, source.text));
    // Taken after loading, so pages the script needs just to be loaded are in both counts.
    const int32_t pages = run.Heap().CountPages();
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
    EXPECT_TRUE(run.Stack().empty());
    EXPECT_EQ(run.Heap().CountPages(), pages);
}

}  // namespace
