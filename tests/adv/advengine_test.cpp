// The ADV engine: where a scenario function is found in a released game and in debug mode, what
// a syntax error shows and which editor it starts, and argument values with the called script
// function's defaults as fallback.
#include "adv/advengine/advengine.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/advenginelib.h"
#include "archive/zpkfactory.h"
#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "platform/process.h"
#include "tests/adv/advfakes.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/sfpack/sfpack.h"

namespace {

using advtest::Utf8;
using common::Cp932;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

class ADVEngineTest : public testsupport::TempDirTest {
protected:
    ADVEngineTest() : TempDirTest("advengine") {}

    void SetUp() override {
        platform::SetStartProgramHook([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        });
        zpkfactory::CreateZPKFactory();
        mainexfile::CreateMainEXFile();
        advengine::CreateADVEngine();
    }
    void TearDown() override {
        advengine::DeleteADVEngine();
        mainexfile::DestroyMainEXFile();
        zpkfactory::DestroyZPKFactory();
        platform::SetStartProgramHook(nullptr);
        mainsystem::SetGameFolder("");
    }

    // The main system (installed, with the game folder) and the engine start.
    bool Start(bool debug) {
        testing_shell::SHostSettings settings;
        settings.gameFolder = E(root_);
        settings.debugMode = debug;
        host = std::make_unique<testing_shell::FakeHost>(settings);
        host->Install();
        return Engine().Init();
    }
    advengine::CADVEngine& Engine() { return *advengine::GetADVEngine(); }

    // codeSF.zpk with every function of the text compiled.
    void Archive(const std::string& utf8) {
        std::vector<zpkpack::SEntry> entries;
        std::string error;
        ASSERT_TRUE(sfpack::CompileText(Cp932(utf8), "test", entries, error)) << error;
        ASSERT_TRUE(zpkpack::WriteArchive(N("codeSF.zpk").string(), entries, {}, &error)) << error;
    }
    // A scenario text file under the game folder (UTF-8 here, cp932 on disk).
    void Scenario(const std::string& rel, const std::string& utf8) { Touch(rel, Cp932(utf8)); }
    // EX text read into the main EX list.
    void EX(const std::string& utf8) {
        const std::string text = Cp932(utf8);
        common::CInterfacePtr<IEXReader> reader =
            exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_FALSE(reader.IsNull());
        ASSERT_TRUE(mainexfile::GetEXReaderList()->AddBack(reader.Get()));
    }
    // What the loaded function's first line says.
    std::string FirstLine() { return Utf8(Engine().GetFunction().GetLineText(0)); }
    bool Traced(const std::string& utf8) { return guard.debugger.find(utf8) != std::string::npos; }

    testing_shell::ShellStateGuard guard;
    testing_shell::NoticeRecorder notices;
    std::unique_ptr<testing_shell::FakeHost> host;
    std::vector<std::vector<std::string>> started;
};

TEST_F(ADVEngineTest, AReleasedGameReadsTheArchiveOnly) {
    Archive("void Scene { 'from the archive' }");
    Scenario("DebugData/01_First/SF/a.txt", "void Scene { 'from text' }\nvoid Other { 'text only' }");
    ASSERT_TRUE(Start(false));
    EXPECT_FALSE(Engine().IsDebugMode());
    ASSERT_TRUE(Engine().Load("Scene"));
    EXPECT_EQ(FirstLine(), "'from the archive'");
    EXPECT_EQ(Engine().GetFunction().GetLineNumber(0), 0);  // a compiled line has no place
    EXPECT_TRUE(Engine().GetFunction().GetSourcePath().empty());

    // Not in the archive: traced, no box, nothing loaded.
    EXPECT_FALSE(Engine().Load("Other"));
    EXPECT_TRUE(Traced("【ADVEngine】「Other」が見つかりませんでした\n"));
    EXPECT_EQ(Engine().GetFunction().GetLineCount(), 0);
    // Loading from a file outside debug mode loads nothing and is no failure.
    EXPECT_TRUE(Engine().LoadFromFile(E(N("DebugData/01_First/SF/a.txt")), "Scene"));
    EXPECT_EQ(Engine().GetFunction().GetLineCount(), 0);
    EXPECT_TRUE(testing_shell::NoticeRecorder::Lines().empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(ADVEngineTest, AMissingArchiveStillStarts) {
    ASSERT_TRUE(Start(false));
    EXPECT_FALSE(Engine().Load("Scene"));
    EXPECT_TRUE(Traced("【ADVEngine】「Scene」が見つかりませんでした\n"));
    // Without a factory or start-up settings the start fails.
    zpkfactory::DestroyZPKFactory();
    EXPECT_FALSE(Engine().Init());
}

TEST_F(ADVEngineTest, ADamagedEntryIsTracedAndLeavesNothing) {
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    ASSERT_TRUE(sfpack::CompileText(Cp932("void Scene { 'a' 'b' 'c' }"), "test", entries, error)) << error;
    entries[0].data.resize(entries[0].data.size() - 4);
    ASSERT_TRUE(zpkpack::WriteArchive(N("codeSF.zpk").string(), entries, {}, &error)) << error;
    ASSERT_TRUE(Start(false));
    EXPECT_FALSE(Engine().Load("Scene"));
    EXPECT_TRUE(Traced("【ADVEngine】「Scene」の読み込みに失敗しました。\n"));
    EXPECT_EQ(Engine().GetFunction().GetLineCount(), 0);
}

TEST_F(ADVEngineTest, DebugModeSearchesTheFoldersInOrder) {
    Archive("void First { 'archive' }\nvoid Second { 'archive' }\nvoid Third { 'archive' }");
    Scenario("DebugData/01_First/SF/sub/a.txt", "void First { 'first folder' }");
    Scenario("scenario/one/b.txt", "void Third { 'ex folder one' }\nvoid Fourth { 'ex folder one' }");
    Scenario("scenario/two/c.txt", "void Fourth { 'ex folder two' }\nvoid Fifth { 'ex folder two' }");
    Scenario("DebugData/02_Last/SF/d.txt", "void Fifth { 'last folder' }\nvoid Sixth { 'last folder' }");
    EX("Ｅ＿シナリオファイル = [\"scenario\\\\one\", \"scenario\\\\two\"]");
    ASSERT_TRUE(Start(true));
    EXPECT_TRUE(Engine().IsDebugMode());
    const struct {
        const char* name;
        const char* from;
    } cases[] = {
        {"First", "'first folder'"},   {"Second", "'archive'"},      {"Third", "'archive'"},
        {"Fourth", "'ex folder one'"}, {"Fifth", "'ex folder two'"}, {"Sixth", "'last folder'"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Engine().Load(c.name)) << c.name;
        EXPECT_EQ(FirstLine(), c.from) << c.name;
    }
    EXPECT_EQ(Utf8(Engine().GetFunction().GetSourcePath()), Utf8(E(N("DebugData/02_Last/SF/d.txt"))));
    EXPECT_EQ(Engine().GetFunction().GetLineNumber(0), 2);
    EXPECT_EQ(advengine::GetScenarioFolders(),
              (std::vector<std::string>{E(root_) + "\\scenario\\one", E(root_) + "\\scenario\\two"}));
    // LoadFromFile reads the named file in debug mode.
    ASSERT_TRUE(Engine().LoadFromFile(E(N("scenario/two/c.txt")), "Fourth"));
    EXPECT_EQ(FirstLine(), "'ex folder two'");
    EXPECT_FALSE(Engine().LoadFromFile(E(N("scenario/two/c.txt")), "Sixth"));
    EXPECT_TRUE(Traced(
        Utf8(Cp932("【ADVEngine】「") + E(N("scenario/two/c.txt")) + ":Sixth" + Cp932("」が見つかりませんでした\n"))));
    EXPECT_EQ(Engine().GetFunction().GetLineCount(), 0);
}

TEST_F(ADVEngineTest, ASyntaxErrorShowsTheBoxAndOpensTheEditorThere) {
    // The first text file holding the function decides: its failure is the answer, the good
    // definition behind it is not tried.
    Scenario("scenario/a.txt", "void Scene {\n  'ok'\n    Func 1;\n}");
    Scenario("DebugData/02_Last/SF/b.txt", "void Scene { 'fine' }");
    EX("Ｅ＿シナリオファイル = [\"scenario\"]\nＥ＿EmEditorPath = \"\\\\opt\\\\editor\\\\edit\"");
    ASSERT_TRUE(Start(true));
    EXPECT_FALSE(Engine().Load("Scene"));
    EXPECT_EQ(Engine().GetFunction().GetLineCount(), 0);
    ASSERT_EQ(testing_shell::NoticeRecorder::Lines().size(), 1u);
    EXPECT_EQ(Utf8(testing_shell::NoticeRecorder::Lines()[0]),
              "M:【ＡＤＶエンジン】\n" + N("scenario/a.txt").string() +
                  "\n関数[Scene]の解析に失敗しました。\n----------\n関数名の後に(が存在しませんでした。\n----------\n"
                  "ダイアログを閉じると解析失敗箇所を開きます。");
    // The editor at the failing line's first token, the file as one argument of its own.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0],
              (std::vector<std::string>{"/opt/editor/edit", "/l", "3", "/cl", "5", N("scenario/a.txt").string()}));
}

TEST_F(ADVEngineTest, TheEditorStartsOnlyWhereItCan) {
    Archive("void Compiled { 'a' }");
    Scenario("DebugData/01_First/SF/a.txt", "void Broken { x }");
    ASSERT_TRUE(Start(true));
    // No EX data: nothing, not even a trace.
    mainexfile::DestroyMainEXFile();
    EXPECT_FALSE(Engine().Load("Broken"));
    EXPECT_TRUE(started.empty());
    // EX data without the key: the built-in drive-letter path has no place here; traced.
    mainexfile::CreateMainEXFile();
    EX("Other = 1");
    EXPECT_FALSE(Engine().Load("Broken"));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Traced("【ADVEngine】エディタを起動できません「C:\\Program Files\\EmEditor\\EmEditor.exe」"));
    // An empty path (a compiled function) starts nothing.
    advengine::OpenEditor("", 1, 1);
    ASSERT_TRUE(Engine().Load("Compiled"));
    EXPECT_TRUE(started.empty());
}

// ---- argument values

class ADVEngineArgumentTest : public ADVEngineTest {
protected:
    void SetUp() override {
        ADVEngineTest::SetUp();
        Scenario("DebugData/01_First/SF/a.txt",
                 "void Scene {\n"
                 "  F(7, \"given\");\n"         // 0
                 "  F(7);\n"                    // 1
                 "  F();\n"                     // 2
                 "  G(true, -2.5, unknown);\n"  // 3
                 "  'a message'\n"              // 4
                 "  Unknown(1);\n"              // 5
                 "}");
        ASSERT_TRUE(Start(true));
        ASSERT_TRUE(Engine().Load("Scene"));
        lookup.types["F"] = {10, 12};
        lookup.types["G"] = {18, 11, 20, 51, 79};
        lookup.defaults["F1"] = "x";
    }

    // F(int a, string b = "x") and G(ref int, float, ref string, ref bool, array).
    class CLookup final : public vormelvm::IScriptLookup {
    public:
        int32_t GetGlobalType(std::string_view) override { return -1; }
        bool GetGlobalInt(std::string_view, int32_t&) override { return false; }
        bool GetGlobalFloat(std::string_view, float&) override { return false; }
        bool GetGlobalBool(std::string_view, bool&) override { return false; }
        bool GetGlobalString(std::string_view, std::string&) override { return false; }
        bool GetFunctionArgTypes(std::string_view name, std::vector<int32_t>& out) override {
            const auto it = types.find(std::string(name));
            if (it == types.end()) return false;
            out = it->second;
            return true;
        }
        bool GetFunctionArgDefaultInt(std::string_view, int32_t, int32_t&) override { return false; }
        bool GetFunctionArgDefaultFloat(std::string_view, int32_t, float&) override { return false; }
        bool GetFunctionArgDefaultBool(std::string_view, int32_t, bool&) override { return false; }
        bool GetFunctionArgDefaultString(std::string_view name, int32_t index, std::string& out) override {
            const auto it = defaults.find(std::string(name) + std::to_string(index));
            if (it == defaults.end()) return false;
            out = it->second;
            return true;
        }
        std::map<std::string, std::vector<int32_t>> types;
        std::map<std::string, std::string> defaults;
    } lookup;
};

TEST_F(ADVEngineArgumentTest, TypeCodesHaveOneDigitPerParameter) {
    EXPECT_EQ(Engine().GetCallArgTypeCode(0, &lookup), 12);  // octal 14
    // References count as their base types, other types as 0.
    EXPECT_EQ(Engine().GetCallArgTypeCode(3, &lookup), 012430);
    EXPECT_EQ(Engine().GetCallArgTypeCode(4, &lookup), 0);  // a message calls nothing
    EXPECT_EQ(Engine().GetCallArgTypeCode(5, &lookup), 0);  // unknown to the script
    EXPECT_EQ(Engine().GetCallArgTypeCode(-1, &lookup), 0);
    EXPECT_EQ(Engine().GetCallArgTypeCode(99, &lookup), 0);
    // Eleven int parameters overflow 32 bits and wrap.
    lookup.types["F"] = std::vector<int32_t>(11, 10);
    EXPECT_EQ(Engine().GetCallArgTypeCode(0, &lookup), static_cast<int32_t>(011111111111u));
}

TEST_F(ADVEngineArgumentTest, AMissingArgumentTakesTheDefaultOfItsType) {
    std::string s = "untouched";
    int32_t i = -1;
    EXPECT_TRUE(Engine().GetCallArgString(s, 0, 1, &lookup));
    EXPECT_EQ(s, "given");
    EXPECT_TRUE(Engine().GetCallArgString(s, 1, 1, &lookup));
    EXPECT_EQ(s, "x");
    s = "untouched";
    EXPECT_FALSE(Engine().GetCallArgString(s, 2, 0, &lookup));  // no default
    EXPECT_FALSE(Engine().GetCallArgInt(i, 1, 1, &lookup));     // a default of another type
    EXPECT_EQ(s, "untouched");
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(Engine().GetCallArgInt(i, 1, 0, &lookup));
    EXPECT_EQ(i, 7);
    // Lines outside the function, negative ones too, call nothing and have no defaults.
    EXPECT_FALSE(Engine().GetCallArgString(s, -1, 1, &lookup));
    EXPECT_FALSE(Engine().GetCallArgString(s, 8, 1, &lookup));

    bool b = false;
    float f = 0;
    EXPECT_TRUE(Engine().GetCallArgBool(b, 3, 0, &lookup));
    EXPECT_TRUE(b);
    EXPECT_TRUE(Engine().GetCallArgFloat(f, 3, 1, &lookup));
    EXPECT_EQ(f, -2.5f);
    // A variable found nowhere counts as not given: G has no default there.
    EXPECT_FALSE(Engine().GetCallArgString(s, 3, 2, &lookup));
    // Without a lookup nothing is known of the script.
    EXPECT_FALSE(Engine().GetCallArgString(s, 1, 1, nullptr));
}

}  // namespace

// ---- the ADVEngine library, called as the machine calls it

class ADVEngineLibraryTest : public ADVEngineTest {
protected:
    void SetUp() override {
        ADVEngineTest::SetUp();
        ASSERT_TRUE(
            m.Load(".main main\n"
                   ".global int i\n"
                   ".global float f\n"
                   ".global string s\n"
                   ".global bool b\n"
                   ".function void main\n"
                   "    EndOfFile\n"
                   ".function void F\n"
                   "    .param int a\n"
                   "    .param string b = \"x\"\n"
                   ".function void G\n"
                   "    .param ref int r\n"
                   "    .param void r.index\n"
                   "    .param bool flag = true\n"));
    }
    CHLLValue Lib(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(advengine::DispatchADVEngine(&result, function, args), &result);
        return result;
    }
    // A script string variable holding `text`, passed by reference: the call's result, and the
    // variable's text afterwards.
    std::pair<int32_t, std::string> StringArg(int32_t line, int32_t arg, const std::string& text) {
        CHLLValue value;
        value.InitString(text);
        EXPECT_TRUE(value.PushToStack(m.Vm().Stack()));
        std::vector<CHLLArg> args =
            Args(CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), m.Vm().Stack()), m.Int(line), m.Int(arg));
        CHLLValue result;
        advengine::DispatchADVEngine(&result, advengine::kGetCallArgString, args);
        return {result.value, Utf8(args[0].GetRefString()->GetString())};
    }
    std::string Text(const CHLLValue& v) { return Utf8(m.Text(v)); }

    dispatchrun::CInstalledMachine m;
};

TEST_F(ADVEngineLibraryTest, AFailedLoadLeavesNoLines) {
    ASSERT_TRUE(Start(false));
    const CHLLValue loaded = Lib(advengine::kLoad, Args(m.String("Scene")));
    EXPECT_EQ(loaded.type, vormelvm::kTypeBool);
    EXPECT_EQ(loaded.value, 0);
    const CHLLValue count = Lib(advengine::kGetLineCount);
    EXPECT_EQ(count.type, vormelvm::kTypeInt);
    EXPECT_EQ(count.value, 0);
    EXPECT_EQ(Lib(advengine::kLoadFromFile, Args(m.String("a.txt"), m.String("Scene"))).value, 1);
    for (uint32_t unknown : {22u, 0xFFFFFFFFu}) EXPECT_EQ(Lib(unknown).type, vormelvm::kTypeUnset) << unknown;
}

TEST_F(ADVEngineLibraryTest, LinesAreReadByNumber) {
    Scenario("DebugData/01_First/SF/a.txt",
             "void Scene [\"bgm\", \"track\"] {\n"
             "  'hello'\n"              // 0
             "  F(7);\n"                // 1
             "  if(Check(\"d\")==2)\n"  // 2
             "  {\n"                    // 3
             "    G(gi, true);\n"       // 4
             "  }\n"                    // 5
             "  Unknown();\n"           // 6
             "}");
    EX("Ｅ＿EmEditorPath = \"edit\"");
    ASSERT_TRUE(Start(true));
    ASSERT_EQ(Lib(advengine::kLoad, Args(m.String("Scene"))).value, 1);
    EXPECT_EQ(Lib(advengine::kGetLineCount).value, 7);
    std::vector<int32_t> kinds;
    for (int32_t line : {-1, 0, 1, 2, 3, 4, 5, 6, 7})
        kinds.push_back(Lib(advengine::kGetLineKind, Args(m.Int(line))).value);
    EXPECT_EQ(kinds, (std::vector<int32_t>{0, 2, 1, 3, 4, 1, 5, 1, 0}));
    EXPECT_EQ(Text(Lib(advengine::kGetLineText, Args(m.Int(1)))), "F(7);");
    EXPECT_EQ(Text(Lib(advengine::kGetLineText, Args(m.Int(-1)))), "");
    EXPECT_EQ(Text(Lib(advengine::kGetMessageText, Args(m.Int(0)))), "hello");
    EXPECT_EQ(Text(Lib(advengine::kGetMessageText, Args(m.Int(1)))), "");
    EXPECT_EQ(Text(Lib(advengine::kGetCallFunctionName, Args(m.Int(4)))), "G");
    EXPECT_EQ(Text(Lib(advengine::kGetIFFunctionName, Args(m.Int(2)))), "Check");
    EXPECT_EQ(Text(Lib(advengine::kGetIFArgument, Args(m.Int(2)))), "d");
    EXPECT_EQ(Lib(advengine::kGetIFValue, Args(m.Int(2))).value, 2);
    EXPECT_EQ(Lib(advengine::kIsIFLowerCase, Args(m.Int(2))).value, 1);
    // A message line has no condition.
    EXPECT_EQ(Lib(advengine::kGetIFValue, Args(m.Int(0))).value, 0);
    EXPECT_EQ(Lib(advengine::kIsIFLowerCase, Args(m.Int(0))).value, 0);
    EXPECT_EQ(Lib(advengine::kHasLowerCaseIF).value, 1);
    EXPECT_EQ(Text(Lib(advengine::kGetAttribute, Args(m.String("bgm")))), "track");
    EXPECT_EQ(Text(Lib(advengine::kGetAttribute, Args(m.String("none")))), "");
    for (int32_t line : {-5, 0, 100}) EXPECT_EQ(Lib(advengine::kAlwaysTrue, Args(m.Int(line))).value, 1);

    // Parameter codes: F(int a, string b) is octal 14; a function the script lacks 0.
    EXPECT_EQ(Lib(advengine::kGetCallArgTypeCode, Args(m.Int(1))).value, 12);
    EXPECT_EQ(Lib(advengine::kGetCallArgTypeCode, Args(m.Int(4))).value, 013);  // ref int folds to int
    EXPECT_EQ(Lib(advengine::kGetCallArgTypeCode, Args(m.Int(6))).value, 0);

    // Arguments: written on the line, else the default of exactly that type; the variable is
    // written only on success.
    m.SetGlobal(0, -1);
    EXPECT_EQ(Lib(advengine::kGetCallArgInt, Args(m.RefGlobalInt(0), m.Int(1), m.Int(0))).value, 1);
    EXPECT_EQ(m.Global(0), 7);
    EXPECT_EQ(StringArg(1, 1, "before"), std::make_pair(1, std::string("x")));
    EXPECT_EQ(StringArg(2, 0, "before"), std::make_pair(0, std::string("before")));
    EXPECT_EQ(Lib(advengine::kGetCallArgInt, Args(m.RefGlobalInt(0), m.Int(1), m.Int(1))).value, 0);
    EXPECT_EQ(Lib(advengine::kGetCallArgInt, Args(m.RefGlobalInt(0), m.Int(1), m.Int(5))).value, 0);
    EXPECT_EQ(m.Global(0), 7);
    m.SetGlobal(1, 0);
    EXPECT_EQ(Lib(advengine::kGetCallArgFloat, Args(m.RefGlobalFloat(1), m.Int(1), m.Int(0))).value, 1);
    EXPECT_EQ(std::bit_cast<float>(m.Global(1)), 7.0f);
    // A line's "true" writes 1 into the script's bool (or int).
    m.SetGlobal(3, 0);
    EXPECT_EQ(
        Lib(advengine::kGetCallArgBool, Args(m.Ref(vormelvm::kTypeRefBool, m.Globals(), 3), m.Int(4), m.Int(1))).value,
        1);
    EXPECT_EQ(m.Global(3), 1);
    m.SetGlobal(0, 5);
    EXPECT_EQ(Lib(advengine::kGetCallArgBool, Args(m.RefGlobalInt(0), m.Int(4), m.Int(1))).value, 1);
    EXPECT_EQ(m.Global(0), 1);
    // An out-argument that is no reference fails the call.
    for (uint32_t function : {advengine::kGetCallArgInt, advengine::kGetCallArgFloat, advengine::kGetCallArgBool,
                              advengine::kGetCallArgString})
        EXPECT_EQ(Lib(function, Args(m.Int(0), m.Int(1), m.Int(0))).type, vormelvm::kTypeUnset) << function;
    EXPECT_EQ(Lib(advengine::kListFunctions, Args(m.String("a.txt"), m.Int(0))).type, vormelvm::kTypeUnset);

    // A text function opens the editor at a line's place; outside the lines at line 1, column 1.
    Lib(advengine::kOpenLineInEditor, Args(m.Int(4)));
    Lib(advengine::kOpenLineInEditor, Args(m.Int(-3)));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(started[0].begin() + 1, started[0].end() - 1),
              (std::vector<std::string>{"/l", "6", "/cl", "5"}));
    EXPECT_EQ(std::vector<std::string>(started[1].begin() + 1, started[1].end() - 1),
              (std::vector<std::string>{"/l", "1", "/cl", "1"}));

    Lib(advengine::kUnload);
    EXPECT_EQ(Lib(advengine::kGetLineCount).value, 0);
}

TEST_F(ADVEngineLibraryTest, CompiledFunctionsNeverOpenTheEditor) {
    Archive("void Scene { 'hello'\nF(1); }");
    EX("Ｅ＿EmEditorPath = \"edit\"");
    ASSERT_TRUE(Start(false));
    ASSERT_EQ(Lib(advengine::kLoad, Args(m.String("Scene"))).value, 1);
    EXPECT_EQ(Lib(advengine::kGetLineCount).value, 2);
    Lib(advengine::kOpenLineInEditor, Args(m.Int(0)));
    EXPECT_TRUE(started.empty());
}
