// The main system's life cycle in a game folder of its own: the start's steps and failures, the
// registry's create and teardown orders (also across a restart), the engine start's order and
// messages (with fake engines), a second copy, and the exit statuses.
#include "shell/mainsystem/mainsystem.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exreader.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/dialog.h"
#include "libraries/binding/loaddll.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/usernotice/dialogforms.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "vm/api/errormsgbox.h"
#include "vm/vm.h"

namespace {

using mainsystem::CMainSystem;
using testing_shell::NoticeRecorder;

// The registry's two orders, as the component table lists them.
const std::vector<std::string> kCreateOrder = {"main EX file state",
                                               "surface factory",
                                               "CPU surface operations",
                                               "archive factory",
                                               "image decoder",
                                               "text-surface manager",
                                               "random generators",
                                               "system-service object",
                                               "output-log sink",
                                               "message skip",
                                               "Dravin model engine",
                                               "InputString library object",
                                               "PassRegister store",
                                               "VSFile object",
                                               "input engine",
                                               "CG manager",
                                               "sprite engine",
                                               "sound engine",
                                               "parts engine",
                                               "3-D engine application object",
                                               "ADV log list",
                                               "common-system-data store",
                                               "log-viewer window object",
                                               "HTTP downloader",
                                               "clipboard object",
                                               "TextFile library tables",
                                               "ADV engine",
                                               "EXWriter handle table",
                                               "HashMap library table"};
// The create order backwards, with one name added at each end: 29 parts are created, 31 torn down.
// The debugger tool controller goes first and the main-system pointer last, and neither shows up
// among the creates, so a new component has to be added to both lists at mirrored places.
const std::vector<std::string> kTeardownOrder = {"debugger tool controller",
                                                 "HashMap library table",
                                                 "EXWriter handle table",
                                                 "ADV engine",
                                                 "TextFile library tables",
                                                 "clipboard object",
                                                 "HTTP downloader",
                                                 "log-viewer window object",
                                                 "common-system-data store",
                                                 "ADV log list",
                                                 "3-D engine application object",
                                                 "parts engine",
                                                 "sound engine",
                                                 "sprite engine",
                                                 "CG manager",
                                                 "input engine",
                                                 "VSFile object",
                                                 "PassRegister store",
                                                 "InputString library object",
                                                 "Dravin model engine",
                                                 "message skip",
                                                 "output-log sink",
                                                 "system-service object",
                                                 "random generators",
                                                 "text-surface manager",
                                                 "image decoder",
                                                 "archive factory",
                                                 "CPU surface operations",
                                                 "surface factory",
                                                 "main EX file state",
                                                 "main-system pointer"};

class MainSystemTest : public testsupport::TempDirTest {
protected:
    // The settings made here belong to the process, not to a CMainSystem, so they have to be in
    // place before the first Init and are taken back in the destructor.
    MainSystemTest() : TempDirTest("mainsys") {
        // Saves, runtime files and application data then land under the temporary "home"
        // (home/Documents, home/Runtime, home/AppData) instead of the folders of the user who runs
        // the tests.
        platform::files::SetSpecialFolderRoot(N("home").string());
        // Script() copies a file into this folder, and copy_file does not make missing parents.
        std::filesystem::create_directories(N("game"));
        mainsystem::SetGameFolder(E(N("game")));
        enginelibs::RegisterEngineLibraries();
        platform::window::headless::Reset();
    }
    // Puts the process-wide settings back to "none", so the next test does not inherit this one's
    // folder, title or headless window state. The body runs before the members below are
    // destroyed, and of those the notice recorder goes before the guard.
    ~MainSystemTest() override {
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
        mainsystem::SetGameName("");
        savedata::SetSaveFolder("");
    }

    // Puts a compiled fixture where the start looks when the ini gives no CodeName. Overwriting is
    // allowed because copy_file otherwise reports an existing target as an error.
    void Script(const char* fixture = "pump_end") {
        std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/" + fixture + ".okb", N("game/code.okb"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Takes readable UTF-8 and stores the cp932 bytes the ini is read as. Tests that need bytes of
    // no character, or text already in cp932, write the file with Touch instead, since a second
    // conversion would change them.
    void Ini(const std::string& utf8) { Touch("game/TamselStart.ini", common::Cp932(utf8)); }
    // Options with the window kept for the test.
    mainsystem::SMainSystemOptions Options() {
        // Everything but the window factory keeps its default here; a test changes the fields it
        // needs on the returned copy. The factory holds `this`, so the options must not be used
        // after the fixture is gone.
        mainsystem::SMainSystemOptions o;
        o.makeWindow = [this] {
            m_window = new mainwindow::CMainWindow();
            return m_window;
        };
        return o;
    }
    // Converts a whole list of expected notices. As a member it hides common::Cp932 inside the
    // tests, so a test that wants the single-string function must qualify it or bring it in with a
    // using declaration, which in turn hides this one.
    static std::vector<std::string> Cp932(const std::vector<std::string>& utf8) {
        std::vector<std::string> out;
        for (const std::string& s : utf8) out.push_back(common::Cp932(s));
        return out;
    }

    testing_shell::ShellStateGuard m_guard;
    NoticeRecorder m_notices;
    // Null until a start has got as far as making its window, so a pump hook can be set only after
    // a successful Init. It holds the latest window made, and the fixture itself does not delete
    // it.
    mainwindow::CMainWindow* m_window = nullptr;
};

// Records each create and teardown through the observer over a start, a restart and an end, folds
// the record into phases and compares every phase with the two tables above.
TEST_F(MainSystemTest, RegistryRunsThePartsTablesAndRebuildsOnRestart) {
    Script();
    Ini("GameName = \"G\"");
    // True marks a create, false a teardown. The list is declared outside the block below because
    // the last teardown is logged while the main system is being destroyed.
    std::vector<std::pair<bool, std::string>> log;
    auto options = Options();
    options.componentObserver = [&](bool create, const char* name) { log.emplace_back(create, name); };
    {
        CMainSystem mainSystem(options);
        ASSERT_TRUE(mainSystem.Init(0, ""));
        // The first pump of the first run asks for a restart; the second run ends the game.
        int pumps = 0;
        // The counter lives outside the hook and keeps its value over the restart: the first pump
        // sees 0 and asks for it, later ones see 1 or more and do not. Asking each time would
        // restart without end.
        m_window->SetPumpHook([&] {
            if (pumps++ == 0) mainSystem.RequestRestart();
            return true;
        });
        EXPECT_EQ(mainSystem.Run(), 0);
        // The two flags differ: the request is used up by the restart it caused, while the
        // restarting state is still set once the second run has ended.
        EXPECT_TRUE(mainSystem.IsRestarting());
        EXPECT_FALSE(mainSystem.IsRestartRequested());
        EXPECT_EQ(mainSystem.GetFailure(), CMainSystem::EFailure::kNone);
    }
    // Phases of one kind. Back-to-back teardowns (the start tears down twice, finding nothing)
    // must each be the whole table; one stands for them.
    std::vector<std::pair<bool, std::vector<std::string>>> merged;
    // A new phase begins whenever the kind changes. For example teardown, teardown, create, create
    // becomes two phases of two names each, so two teardowns in a row end up in one phase twice as
    // long.
    for (const auto& [create, name] : log) {
        if (merged.empty() || merged.back().first != create) merged.push_back({create, {}});
        merged.back().second.push_back(name);
    }
    for (auto& [create, names] : merged) {
        if (create) continue;
        // Two teardowns in a row give 62 names, and 62 % 31 is 0; a table cut short would leave a
        // remainder. This must hold before the loop below, which steps a whole table at a time and
        // would otherwise read past the end of the names.
        ASSERT_EQ(names.size() % kTeardownOrder.size(), 0u);
        for (size_t at = 0; at < names.size(); at += kTeardownOrder.size())
            EXPECT_EQ(std::vector<std::string>(names.begin() + at, names.begin() + at + kTeardownOrder.size()),
                      kTeardownOrder);
        // Each repeat has been compared by now, so the phase is cut to one table and can be
        // checked against kTeardownOrder like any other.
        names.resize(kTeardownOrder.size());
    }
    ASSERT_EQ(merged.size(), 5u);  // start: teardown, create; restart: teardown, create; end: teardown
    // Even phases are teardowns and odd ones creates, because even the first start tears down
    // before it creates. The restart must give the same full lists as the first start.
    for (size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(merged[i].first, i % 2 == 1) << i;
        EXPECT_EQ(merged[i].second, i % 2 == 1 ? kCreateOrder : kTeardownOrder) << i;
    }
    EXPECT_TRUE(NoticeRecorder::Lines().empty());
    // The main-system pointer is the last entry of the teardown, so nothing may be left behind
    // once the object's scope has closed.
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
}

// Fake engine starts: each logs its name; the one named in `failing` fails.
std::vector<std::string> g_engineLog;
// Holds one engine's name, or nothing when every start is to succeed; no engine in the table has
// an empty name. It is a global because the fakes are plain functions, so a test using them must
// set it first.
std::string g_failing;
// The step number is a template argument because a start function receives just the context and
// could not tell which step it stands for. The name is logged before the result is decided, so a
// failing step is in the log too.
template <int I>
bool FakeStart(mainsystem::SEngineContext&) {
    const char* name = mainsystem::DefaultEngineStarts()[I].name;
    g_engineLog.push_back(name);
    return g_failing != name;
}
// Swaps the start function of each step for its fake and keeps the real names and failure
// messages, so the messages tested are the ones a player would see. The sequence must not reach
// past the table: its length is the number of steps.
template <int... I>
std::vector<mainsystem::SEngineStart> FakeEngines(std::integer_sequence<int, I...>) {
    // A copy, so the defaults stay as they are for the other tests and for the names FakeStart
    // looks up.
    std::vector<mainsystem::SEngineStart> steps = mainsystem::DefaultEngineStarts();
    ((steps[I].start = &FakeStart<I>), ...);
    return steps;
}

// Pins the engine order first, then starts once for every step that can fail and once more with
// none failing. Each round checks which engines ran, the notice shown and the exit status.
TEST_F(MainSystemTest, EnginesStartInOrderAndEachFailureHasItsMessage) {
    const auto& defaults = mainsystem::DefaultEngineStarts();
    std::vector<std::string> names;
    for (const auto& step : defaults) names.push_back(step.name);
    EXPECT_EQ(names, (std::vector<std::string>{"debug mode", "main EX file", "sound engine", "CG manager",
                                               "text-surface manager", "sprite engine", "message count", "message skip",
                                               "random seeds", "parts engine GUI", "ADV engine"}));
    Script();
    Ini("GameName = \"G\"");
    // Eleven is the number of names in the list just checked; an engine added to the defaults
    // needs this count raised as well, here and in the titles test.
    const auto fakes = FakeEngines(std::make_integer_sequence<int, 11>());
    // The bound is inclusive on purpose: with `failing` equal to the table's size no name is set,
    // every fake succeeds and the round covers the good start.
    for (size_t failing = 0; failing <= defaults.size(); ++failing) {
        g_engineLog.clear();
        g_failing = failing < defaults.size() ? defaults[failing].name : "";
        NoticeRecorder::Lines().clear();
        auto options = Options();
        options.engines = fakes;
        CMainSystem mainSystem(options);
        const bool ok = mainSystem.Init(0, "");
        EXPECT_EQ(ok, failing == defaults.size()) << g_failing;
        // The failing step counts as run and nothing after it does. With failing = 2 the log holds
        // three names, up to "sound engine"; in the last round 11 + 1 is cut to 11.
        const size_t ran = std::min(failing + 1, defaults.size());
        EXPECT_EQ(g_engineLog, std::vector<std::string>(names.begin(), names.begin() + ran)) << g_failing;
        if (ok) {
            EXPECT_EQ(mainSystem.ExitStatusAfterRun(mainSystem.Run()), mainsystem::kExitEnded);
            continue;
        }
        // Failure and exit status are read after the shutdown, so tearing down must not reset
        // them.
        mainSystem.Shutdown();
        EXPECT_EQ(mainSystem.GetFailure(), CMainSystem::EFailure::kEngineStart);
        EXPECT_EQ(mainSystem.ExitStatusAfterFailedInit(), mainsystem::kExitEngineFailed);
        std::vector<std::string> expected;
        // A step may have no message, and its failure is then expected to show nothing at all.
        // "E:" is how the recorder marks an error notice, as opposed to "M:" for a plain message.
        if (defaults[failing].failureMessage)
            expected.push_back("E:" + common::Cp932(defaults[failing].failureMessage));
        EXPECT_EQ(NoticeRecorder::Lines(), expected) << g_failing;
    }
}

// While one copy runs, a second with the same BootName must stop without touching the components,
// which are process-wide and in use by the first. Both the player's start and a scripted one are
// tried.
TEST_F(MainSystemTest, ASecondCopyIsRefusedBeforeAnyComponent) {
    Script();
    Ini("GameName = \"ゲーム\" BootName = \"Same\"");
    auto first = Options();
    // Declared outside the inner blocks so that it stays alive, and keeps its lock, through both
    // refusals.
    CMainSystem running(first);
    ASSERT_TRUE(running.Init(0, ""));
    std::vector<std::string> log;
    auto second = Options();
    // The observer sits on the second copy's options alone, so any entry in the log would be that
    // copy's doing. The scripted options below are copied from these and report to the same log.
    second.componentObserver = [&](bool, const char* name) { log.push_back(name); };
    {
        CMainSystem refused(second);
        EXPECT_FALSE(refused.Init(0, ""));
        EXPECT_EQ(refused.Window(), nullptr);
        EXPECT_EQ(refused.GetFailure(), CMainSystem::EFailure::kSecondInstance);
        // For a player a second start is no error: the notice has told them, and the status is
        // that of a game which ended normally.
        EXPECT_EQ(refused.ExitStatusAfterFailedInit(), mainsystem::kExitEnded);
    }
    {
        // A scripted run refused so has played nothing: not a success.
        auto scripted = second;
        scripted.scriptedRun = true;
        CMainSystem refused(scripted);
        EXPECT_FALSE(refused.Init(0, ""));
        EXPECT_EQ(refused.GetFailure(), CMainSystem::EFailure::kSecondInstance);
        EXPECT_EQ(refused.ExitStatusAfterFailedInit(), mainsystem::kExitAlreadyRunning);
    }
    // One notice from each refused copy, in the same words: the scripted run differs in its
    // status, not in what it shows.
    EXPECT_EQ(NoticeRecorder::Lines(),
              Cp932({"E:『ゲーム』は、\n既に起動しています", "E:『ゲーム』は、\n既に起動しています"}));
    // It neither created nor tore down anything: the running copy's components are its own.
    EXPECT_TRUE(log.empty());
    // A refused copy's destructor must not clear the pointer either, or the running game would
    // lose its main system. Run below then shows that the first copy can still finish.
    EXPECT_EQ(mainsystem::GetMainSystem(), &running);
    EXPECT_EQ(running.ExitStatusAfterRun(running.Run()), mainsystem::kExitEnded);
}

// Failing to make the lock is kept apart from finding it taken: the failure, the status and the
// notice are all different, and the notice carries the reason.
TEST_F(MainSystemTest, ALockThatCannotBeMadeFailsTheStartWithItsReason) {
    Script();
    Ini("GameName = \"ゲーム\" BootName = \"Same\"");
    // A runtime folder anyone may write, as another user could plant it in /tmp.
    std::filesystem::create_directories(N("home/Runtime"));
    // Set explicitly because the mode given by create_directories depends on the umask, while the
    // notice below is compared with the exact text "mode 0777".
    std::filesystem::permissions(N("home/Runtime"), std::filesystem::perms::all);
    std::vector<std::string> log;
    auto options = Options();
    options.componentObserver = [&](bool, const char* name) { log.push_back(name); };
    // Unlike a second copy, this failure gives the same status whether the run is scripted or not.
    for (const bool scripted : {false, true}) {
        options.scriptedRun = scripted;
        CMainSystem refused(options);
        EXPECT_FALSE(refused.Init(0, ""));
        EXPECT_EQ(refused.Window(), nullptr);
        EXPECT_EQ(refused.GetFailure(), CMainSystem::EFailure::kBootLock);
        EXPECT_EQ(refused.ExitStatusAfterFailedInit(), mainsystem::kExitBootLockFailed);
    }
    // The first part is the player's message with the title; after the line break comes the
    // reason, with the folder in the system's own spelling.
    const std::string notice = "E:『ゲーム』の多重起動防止ロックの作成に失敗しました\nthe runtime folder " +
                               N("home/Runtime").string() + " may be written by other users (mode 0777)";
    EXPECT_EQ(NoticeRecorder::Lines(), Cp932({notice, notice}));
    EXPECT_TRUE(log.empty());
}

// A BootName holding a control byte names no lock a player could read off the title: the start
// stops as for a bad ini, the notice naming the byte, before any folder or lock is made.
TEST_F(MainSystemTest, ABootNameWithAControlByteIsRefusedBeforeAnythingIsMade) {
    using namespace std::string_literals;
    // Each row pairs a raw ini with the reason the notice must give, where a control byte is
    // written as hex in angle brackets. The row with a NUL needs the `s` suffix: from a plain
    // literal the string would end at the NUL and the ini would be cut there.
    const struct {
        std::string ini;
        const char* told;
    } cases[] = {
        {"GameName = \"G\" BootName = \"a\nb\"",
         "BootName \"a<0A>b\" names no lock: it holds the control byte LF (0x0A)"},
        {"GameName = \"G\" BootName = \"\t\"", "BootName \"<09>\" names no lock: it holds the control byte HT (0x09)"},
        {"GameName = \"G\" BootName = \"B\0oot\""s,
         "BootName \"B<00>oot\" names no lock: it holds the control byte NUL (0x00)"},
        {"GameName = \"G\" BootName = \"B\x7F\"",
         "BootName \"B<7F>\" names no lock: it holds the control byte DEL (0x7F)"},
    };
    Script();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        NoticeRecorder::Lines().clear();
        // Clears what an earlier case may have left, so the check at the end of the loop speaks
        // for this case alone.
        std::filesystem::remove_all(N("home"));
        Touch("game/TamselStart.ini", c.ini);
        CMainSystem refused(Options());
        EXPECT_FALSE(refused.Init(0, ""));
        EXPECT_EQ(refused.Window(), nullptr);
        EXPECT_EQ(refused.ExitStatusAfterFailedInit(), mainsystem::kExitStartFailed);
        EXPECT_EQ(NoticeRecorder::Lines(),
                  Cp932({std::string("E:【 TamselStart.ini 】の BootName は多重起動防止ロックの名前に使えません\n") +
                         c.told}));
        // This is where the saves of the title "G" would go; it is missing because the name is
        // refused before the save folder is made.
        EXPECT_FALSE(std::filesystem::exists(N("home/Documents/Quillmere/G")));
    }
}

// Walks through the ways the start can stop on the game's own files. All share one exit status;
// the failure value and the notices tell them apart.
TEST_F(MainSystemTest, FailedStartsAndTheirStatuses) {
    struct Case {
        const char* name;
        std::string ini;  // UTF-8; "" = no file
        std::string debugFile;
        std::vector<std::string> notices;
        CMainSystem::EFailure failure;
    };
    // The rows go from the earliest step to the latest. A broken debug file stops the start,
    // whereas having none is no failure, as the last row gets past that step without one. A
    // missing script gives three notices in a fixed order, since reading, parsing and the
    // machine's start each report.
    const Case cases[] = {
        {"ini", "GameName = ゲーム", "", {"E:【 TamselStart.ini 】の解析に失敗しました"}, CMainSystem::EFailure::kIni},
        {"no ini", "", "", {"E:【 TamselStart.ini 】の読み込みに失敗しました"}, CMainSystem::EFailure::kIni},
        {"debug file",
         "GameName = \"G\"",
         "PDBG-broken",
         {"E:デバッグ情報ファイル【 code.DebugA 】の読み込みに失敗しました"},
         CMainSystem::EFailure::kDebugFile},
        {"script",
         "GameName = \"G\" CodeName = \"missing.okb\"",
         "",
         {"E:OKBファイル【 missing.okb 】\nの読み込みに失敗しました",
          "E:OKBファイル【 missing.okb 】の解析に失敗しました", "E:VMの初期化に失敗しました"},
         CMainSystem::EFailure::kScript},
    };
    Script();
    for (const Case& c : cases) {
        NoticeRecorder::Lines().clear();
        // Both files are removed before the case writes its own, otherwise "no ini" would find the
        // ini of the row above and the script row would stop on the broken debug file.
        std::filesystem::remove(N("game/TamselStart.ini"));
        std::filesystem::remove(N("game/code.DebugA"));
        if (!c.ini.empty()) Ini(c.ini);
        if (!c.debugFile.empty()) Touch("game/code.DebugA", c.debugFile);
        CMainSystem mainSystem(Options());
        EXPECT_FALSE(mainSystem.Init(0, "")) << c.name;
        mainSystem.Shutdown();
        EXPECT_EQ(mainSystem.GetFailure(), c.failure) << c.name;
        EXPECT_EQ(mainSystem.ExitStatusAfterFailedInit(), mainsystem::kExitStartFailed) << c.name;
        EXPECT_EQ(NoticeRecorder::Lines(), Cp932(c.notices)) << c.name;
    }
}

// A start that works once and fails when repeated: the failure comes up inside Run, after Init has
// already succeeded, and must still reach the exit status.
TEST_F(MainSystemTest, ARestartWhoseComponentsFailEndsWithAFailure) {
    Script();
    Ini("GameName = \"G\"");
    // Static because the create function below captures nothing. The assignment after it matters
    // when the test is run more than once in a process, since the initialiser takes effect just
    // the first time.
    static int creates = 0;
    creates = 0;
    auto options = Options();
    // An extra component on top of the normal table. The first start counts to 1, and 1 < 2
    // succeeds; the restart counts to 2 and fails. It has no teardown function.
    options.components.push_back({"fails at the second start", 30, 0,
                                  [](const mainsystem::SComponentContext&) { return ++creates < 2; }, nullptr});
    CMainSystem mainSystem(options);
    ASSERT_TRUE(mainSystem.Init(0, ""));
    // Asks on each pump, yet the game cannot loop: the first restart fails on the extra component,
    // so no later pump is reached.
    m_window->SetPumpHook([&] {
        mainSystem.RequestRestart();
        return true;
    });
    // The failure is passed on through Run's result and the state kept in the main system, so
    // ExitStatusAfterRun has to be asked on the same object, before it is destroyed.
    const int status = mainSystem.ExitStatusAfterRun(mainSystem.Run());
    EXPECT_EQ(status, mainsystem::kExitStartFailed);
    EXPECT_EQ(mainSystem.GetFailure(), CMainSystem::EFailure::kComponents);
    EXPECT_EQ(NoticeRecorder::Lines(), Cp932({"E:コンポーネントの初期化に失敗しました"}));
}

// Covers the spellings a switch may have and what a bad one costs. Init succeeds in every row: a
// command line it cannot use is dropped and does not stop the game.
TEST_F(MainSystemTest, CommandLineSwitchesAreApplied) {
    Script();
    Ini("GameName = \"G\"");
    struct Case {
        std::string line;
        std::string dllFolder;
        std::uintptr_t ide;
        bool debugPlugins;
        std::vector<std::string> notices;
    };
    // A switch may begin with "-" or "/", a value may be quoted to hold spaces, and the value of H
    // is read as hex, so 1a2b gives 0x1A2B (6699). A word without a switch mark is passed over.
    // The last row's value is not hex: the window stays 0 and a notice names the switch.
    const Case cases[] = {
        {"-D=Plugins /H=1a2b", "Plugins", 0x1A2B, false, {}},
        {"-D=\"my plugins\" -A=1 word", "my plugins", 0, true, {}},
        {"-D=Plugins -C", "", 0, false, {}},  // a lone switch voids the whole line
        {"-H=zz -P=abc", "", 0, false, {"E:実行引数【 H 】のパラメータが不明です"}},
    };
    for (const Case& c : cases) {
        NoticeRecorder::Lines().clear();
        CMainSystem mainSystem(Options());
        ASSERT_TRUE(mainSystem.Init(0, c.line)) << c.line;
        EXPECT_EQ(mainSystem.GetDLLFolder(), c.dllFolder) << c.line;
        EXPECT_EQ(mainSystem.GetIDEWindow(), c.ide) << c.line;
        EXPECT_EQ(mainSystem.IsDebugPluginFlag(), c.debugPlugins) << c.line;
        EXPECT_EQ(NoticeRecorder::Lines(), Cp932(c.notices)) << c.line;
        EXPECT_EQ(mainSystem.Run(), 0);
    }
}

// A module only in the game's own DLL folder (the ini's default "DLL"), found through the game
// folder's engine path, loads and is handed the component supplier.
TEST_F(MainSystemTest, ModulesLoadFromTheGamesDLLFolder) {
    Script();
    // The ini names the module with its extension, while FindLoadedModule below looks it up
    // without one.
    Ini("GameName = \"G\"\nLoadDLL = { \"ext.so\" }");
    std::filesystem::create_directories(N("game/DLL"));
    std::filesystem::copy_file(TAMSEL_TEST_EXTMODULE, N("game/DLL/ext.so"));
    CMainSystem mainSystem(Options());
    ASSERT_TRUE(mainSystem.Init(0, ""));
    EXPECT_TRUE(NoticeRecorder::Lines().empty());
    void* module = mainsystem::FindLoadedModule("ext");
    ASSERT_NE(module, nullptr);
    // The module exports a function that hands back a component it got from the supplier, so a
    // non-null result shows the supplier reached it. The pointer is valid only while the module
    // stays loaded, hence the call before the run ends.
    auto supplied = reinterpret_cast<IInterface* (*)()>(platform::FindSharedObjectSymbol(module, "SuppliedComponent"));
    ASSERT_NE(supplied, nullptr);
    EXPECT_NE(supplied(), nullptr);
    EXPECT_EQ(mainSystem.Run(), 0);
}

// Asks the main system for its services by GUID and checks that they agree with each other and
// with the folders on disk. Most answers are checked just for being there.
TEST_F(MainSystemTest, ServicesAnsweredByGuid) {
    Script();
    Ini("GameName = \"G\" SaveFolder = \"Saves\"");
    Touch("game/Version.txt", "2.1 beta\r\n");
    CMainSystem mainSystem(Options());
    ASSERT_TRUE(mainSystem.Init(0, ""));
    // The file's text comes back whole, line break included; nothing is trimmed.
    EXPECT_STREQ(mainSystem.GetVersionString(), "2.1 beta\r\n");
    // QueryInterface returns a plain void pointer, so the cast is checked by nobody and must name
    // the type that belongs to the GUID asked for.
    auto* ini = static_cast<IVormidIni*>(mainSystem.QueryInterface(&iid::IVormidIni));
    ASSERT_NE(ini, nullptr);
    // Two GUIDs, one object: the second must give the very same address, not another view of the
    // ini.
    EXPECT_EQ(mainSystem.QueryInterface(&iid::IVormidIni2), static_cast<void*>(ini));
    EXPECT_STREQ(ini->GetGameName(), "G");
    auto* paths = static_cast<IVormexPath*>(mainSystem.QueryInterface(&iid::IVormexPath));
    ASSERT_NE(paths, nullptr);
    // Folders are handed out in the engine's spelling with a closing backslash, so a caller can
    // append a name directly. The save folder path below follows the same rule.
    EXPECT_EQ(std::string(paths->GetGameFolder()), E(N("game")) + "\\");
    EXPECT_EQ(mainSystem.GetSaveFolderPath(), std::string(paths->GetUserFolder()) + "Saves\\");
    // The savedata library must hold the same path as the main system, or saves would go to a
    // folder other than the one the game is told.
    EXPECT_EQ(savedata::GetSaveFolder(), mainSystem.GetSaveFolderPath());
    EXPECT_TRUE(std::filesystem::is_directory(N("home/Documents/Quillmere/G/Saves")));
    EXPECT_TRUE(std::filesystem::is_directory(N("home/Documents/Quillmere/G/Screenshot")));
    EXPECT_EQ(mainsystem::GameName(), "G");
    for (const common::GUID* g :
         {&iid::ITimer, &iid::ISetCallback, &iid::IGameVersion, &iid::IVM, &iid::IIDEWnd, &iid::IDebugMode,
          &iid::IDebugFile, &iid::ISystemVariable, &iid::IMainWindow, &iid::IWinMsg, &iid::IShutdown})
        EXPECT_NE(mainSystem.QueryInterface(g), nullptr);
    // An output-log sink exists among the components, yet the main system answers null for it
    // here.
    EXPECT_EQ(mainSystem.QueryInterface(&iid::IOutputLog), nullptr);
    // The error box engines use is the machine's own.
    void* box = mainSystem.QueryInterface(&vormelvm::kErrorMsgBoxGuid);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box, mainSystem.GetVM()->QueryInterface(&vormelvm::kErrorMsgBoxGuid));
    auto* version = static_cast<IGameVersion*>(mainSystem.QueryInterface(&iid::IGameVersion));
    EXPECT_EQ(version->GetVersion(), 100);  // the script's version (no GVER chunk)
    // The EX reader list is the one answer that carries a reference.
    auto* list = static_cast<IEXReaderList*>(mainSystem.QueryInterface(&iid::IEXReaderList));
    ASSERT_NE(list, nullptr);
    // AddRef returns the count with the new reference and the Release after it must bring that
    // down by one. The further Release gives back the reference QueryInterface itself added; the
    // other answers above need none.
    const int32_t held = list->AddRef();
    EXPECT_EQ(list->Release(), held - 1);
    list->Release();
    EXPECT_EQ(mainSystem.Run(), 0);
}

// The ini gives no SaveFolder, so the folder is the default "SaveData", and debug mode adds
// "Snapshot" inside it.
TEST_F(MainSystemTest, DebugModeMakesTheSnapshotFolder) {
    Script();
    Ini("GameName = \"D\"");
    auto options = Options();
    // Turns debug mode on although the game folder has no debug file.
    options.debugModeWithoutFile = true;
    CMainSystem mainSystem(options);
    ASSERT_TRUE(mainSystem.Init(0, ""));
    EXPECT_TRUE(std::filesystem::is_directory(N("home/Documents/Quillmere/D/SaveData/Snapshot")));
    EXPECT_EQ(mainSystem.Run(), 0);
}

// A title of any row of cp932 names the save folder: each title (a character of its row with the
// second byte 0x5C, then one whose second byte could start a character) is written in a first
// start and read in a second, from a folder of the title's own name.
TEST_F(MainSystemTest, TitlesOfEveryLeadByteRowKeepTheirSaves) {
    // Second bytes of the two characters of each row's title (0: none).
    struct Row {
        // Both characters of a title share the lead byte; a `second` of 0 gives a title of one
        // character.
        uint8_t lead, first, second;
    };
    // These three rows have no character ending in 0x5C, so they use the first one they have. Rows
    // 0x82 and 0x88 start at 0x4F and 0x9F, and 0xFC has no character with a second byte from 0x81
    // up, hence its 0.
    std::vector<Row> rows = {{0x82, 0x4F, 0x81}, {0x88, 0x9F, 0x9F}, {0xFC, 0x40, 0}};
    // 0x5C is also the backslash, so code that went through the path byte by byte would cut such a
    // title in two. Lead 0x81 gives the bytes 81 5C 81 81, where the last byte could pass for the
    // start of another character.
    for (unsigned lead : {0x81, 0x83, 0x84, 0x87, 0xED, 0xEE, 0xFA, 0xFB}) rows.push_back({uint8_t(lead), 0x5C, 0x81});
    // Row 0x98 has a gap between its two halves, and 0x81 falls into it; the second half starts at
    // 0x9F. With the rows above and the two ranges below, 55 rows and the one extra title make 56
    // titles.
    for (unsigned lead = 0x89; lead <= 0x9F; ++lead)
        rows.push_back({uint8_t(lead), 0x5C, uint8_t(lead == 0x98 ? 0x9F : 0x81)});
    for (unsigned lead = 0xE0; lead <= 0xEA; ++lead) rows.push_back({uint8_t(lead), 0x5C, 0x81});
    for (unsigned lead = 0xF0; lead <= 0xF9; ++lead) rows.push_back({uint8_t(lead), 0x5C, 0x81});
    std::vector<std::string> titles = {"\xEE\xE0\x8B\xB4"};  // 髙橋 with the NEC-selected 髙
    for (const Row& r : rows) {
        std::string title = {char(r.lead), char(r.first)};
        if (r.second) title += {char(r.lead), char(r.second)};
        titles.push_back(title);
    }
    Script();
    // The engine test shares this global with the fakes; cleared, every fake start succeeds
    // whatever ran before.
    g_failing.clear();
    auto options = Options();
    options.engines = FakeEngines(std::make_integer_sequence<int, 11>());  // the folders are the point
    const std::vector<uint8_t> bytes = {1, 2, 3};
    for (const std::string& title : titles) {
        // The title as a list of byte values, since raw cp932 would be unreadable in a failure
        // message.
        const std::string name = ::testing::PrintToString(std::vector<uint8_t>(title.begin(), title.end()));
        NoticeRecorder::Lines().clear();
        Touch("game/TamselStart.ini", "GameName = \"" + title + "\"\n");
        {
            // The block ends the first main system before the second starts. Both have the same
            // title, and the second must find the folder by itself from the ini.
            CMainSystem mainSystem(options);
            ASSERT_TRUE(mainSystem.Init(0, "")) << name;
            EXPECT_TRUE(savedata::WriteSaveFile("slot.sav", bytes)) << name;
            EXPECT_EQ(mainSystem.Run(), 0) << name;
        }
        // Forgets the path of the first start, so the read below can succeed only through the
        // folder the second start works out.
        savedata::SetSaveFolder("");
        {
            CMainSystem mainSystem(options);
            ASSERT_TRUE(mainSystem.Init(0, "")) << name;
            std::vector<uint8_t> read;
            EXPECT_TRUE(savedata::ReadSaveFile("slot.sav", read)) << name;
            EXPECT_EQ(read, bytes) << name;
            EXPECT_EQ(mainSystem.Run(), 0) << name;
        }
        EXPECT_EQ(NoticeRecorder::Lines(), std::vector<std::string>()) << name;
        // One folder of the title's name (as the system spells it) holds the saves.
        std::string folder;
        // Builds the path on its own from the documents root and the title's raw bytes and turns
        // it into the system's spelling. This shows the save is in one folder named after the
        // title, which a matching write and read alone would not.
        ASSERT_TRUE(platform::files::ToNativePath(E(N("home/Documents/Quillmere")) + "\\" + title, folder)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/SaveData/slot.sav")) << name;
        // Every title writes the same file name and contents, so a leftover could make a later
        // title pass.
        std::filesystem::remove_all(N("home/Documents/Quillmere"));
    }
}

// The game folder names the save folder's path: its title (GameName) must be exactly one folder
// below the user root and SaveFolder a path inside it, each checked whole as the path will hold it,
// or the start stops (status 3) with a notice the player can read, before anything is made.
// Refused, a title past the length of a folder name played on and never saved; one with
// separators or dots saved above the root or into a folder other games share; a NUL byte cut the
// name the check saw and the game wrote another game's files.
TEST_F(MainSystemTest, NamesFromTheGameFolderAreOneFolderEachOrTheStartStops) {
    using common::Cp932;
    using namespace std::string_literals;
    // The limit counts bytes in the system's UTF-8 spelling, three for each of these characters:
    // 86 of them take 258, one fewer takes exactly 255, and 100 take 300. In cp932 those 100 are
    // just 200 bytes, so a check on the ini's own bytes would let the name through.
    std::string aa, garden;
    for (int i = 0; i < 86; ++i) aa += "あ";
    for (int i = 0; i < 100; ++i) garden += "庭";
    const std::string tooLong = "\" names no single folder: spelled on this system it takes ";
    const std::string thanAName = " bytes, more than the 255 a folder name may have";
    struct Case {
        std::string ini;    // cp932
        std::string saved;  // UTF-8: the save folder below the documents root; empty: the start stops
        std::string told;   // cp932: the refusal's last line
    };
    // The first row is the longest title that still plays. Rows holding a NUL need the `s` suffix
    // to keep what follows it, and the literal with \x1F is split before the "b", which would
    // otherwise be read as one more hex digit. The last three rows start: a 0x5C inside a
    // character is no separator, while a real one makes a nested folder.
    const Case cases[] = {
        {Cp932("GameName = \"" + aa.substr(3) + "\""), "Quillmere/" + aa.substr(3) + "/SaveData", ""},  // 255 bytes
        {Cp932("GameName = \"" + aa + "\""), "", Cp932("GameName \"" + aa + tooLong + "258" + thanAName)},
        {Cp932("GameName = \"" + garden + "\""), "", Cp932("GameName \"" + garden + tooLong + "300" + thanAName)},
        {"GameName = \"" + std::string(300, 'x') + "\"", "",
         "GameName \"" + std::string(300, 'x') + tooLong + "300" + thanAName},
        {"GameName = \"..\\..\\..\\esc\"", "",
         "GameName \"..\\..\\..\\esc\" names no single folder: it holds a folder separator"},
        {"GameName = \"a/b\"", "", "GameName \"a/b\" names no single folder: it holds a folder separator"},
        {"GameName = \"..\"", "",
         "GameName \"..\" names no single folder: \"..\" is the folder itself or the one above it"},
        {"GameName = \".\"", "",
         "GameName \".\" names no single folder: \".\" is the folder itself or the one above it"},
        {"GameName = \"\"", "", "GameName \"\" names no single folder: it is empty"},
        {"SaveFolder = \"S\"", "", "GameName \"\" names no single folder: it is empty"},
        {"GameName = \"A\x85\x40\"", "",
         "GameName \"A<85>@\" names no single folder: it holds bytes that are no cp932 character"},
        {"GameName = \"C\xFD\"", "",
         "GameName \"C<FD>\" names no single folder: it holds bytes that are no cp932 character"},
        {"GameName = \"TamselDemo\0 v2\""s, "",
         "GameName \"TamselDemo<00> v2\" names no single folder: it holds a NUL byte"},
        {"GameName = \"a\0/../b\""s, "", "GameName \"a<00>/../b\" names no single folder: it holds a NUL byte"},
        {"GameName = \"A\x7F\"", "",
         "GameName \"A<7F>\" names no single folder: it holds the control byte DEL (0x7F), which no path here can "
         "spell"},
        {"GameName = \"a\nb\"", "",
         "GameName \"a<0A>b\" names no single folder: it holds the control byte LF (0x0A), which no folder name a "
         "player can type holds"},
        {"GameName = \"\t\"", "",
         "GameName \"<09>\" names no single folder: it holds the control byte HT (0x09), which no folder name a player "
         "can type holds"},
        {"GameName = \"a\x01\x1F"
         "b\"",
         "",
         "GameName \"a<01><1F>b\" names no single folder: it holds the control byte SOH (0x01), which no folder name "
         "a player can type holds"},
        {"GameName = \"G\" SaveFolder = \"Save\\Slot\r1\"", "",
         "SaveFolder \"Save\\Slot<0D>1\" names no folder inside the user root: its folder \"Slot<0D>1\": it holds "
         "the control byte CR (0x0D), which no folder name a player can type holds"},
        {"GameName = \"G\" SaveFolder = \"..\\x\"", "",
         "SaveFolder \"..\\x\" names no folder inside the user root: its folder \"..\": \"..\" is the folder itself "
         "or the one above it"},
        {"GameName = \"G\" SaveFolder = \"..\"", "",
         "SaveFolder \"..\" names no folder inside the user root: \"..\" is the folder itself or the one above it"},
        {"GameName = \"G\" SaveFolder = \"a/./b\"", "",
         "SaveFolder \"a/./b\" names no folder inside the user root: its folder \".\": \".\" is the folder itself or "
         "the one above it"},
        {"GameName = \"G\" SaveFolder = \"\\x\"", "",
         "SaveFolder \"\\x\" names no folder inside the user root: it starts with a folder separator"},
        {"GameName = \"G\" SaveFolder = \"a\\\\b\"", "",
         "SaveFolder \"a\\\\b\" names no folder inside the user root: it holds an empty folder name (two separators in "
         "a row, or one at its end)"},
        {"GameName = \"G\" SaveFolder = \"x\\\"", "",
         "SaveFolder \"x\\\" names no folder inside the user root: it holds an empty folder name (two separators in a "
         "row, or one at its end)"},
        {"GameName = \"G\" SaveFolder = \"\"", "", "SaveFolder \"\" names no folder inside the user root: it is empty"},
        {"GameName = \"G\" SaveFolder = \"SaveData\0/../../..\""s, "",
         "SaveFolder \"SaveData<00>/../../..\" names no folder inside the user root: its folder \"SaveData<00>\": it "
         "holds a NUL byte"},
        {"GameName = \"G\" SaveFolder = \"x/A\x85\x40\"", "",
         "SaveFolder \"x/A<85>@\" names no folder inside the user root: its folder \"A<85>@\": it holds bytes that are "
         "no cp932 character"},
        {Cp932("GameName = \"G\" SaveFolder = \"表\""), "Quillmere/G/表", ""},  // its 0x5C ends the character
        {"GameName = \"G\" SaveFolder = \"Saves\\Slot1\"", "Quillmere/G/Saves/Slot1", ""},
        {Cp932("GameName = \"G\" SaveFolder = \"セーブ/表\\1\""), "Quillmere/G/セーブ/表/1", ""},
    };
    Script();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        NoticeRecorder::Lines().clear();
        std::filesystem::remove_all(N("home"));
        Touch("game/TamselStart.ini", c.ini);
        auto options = Options();
        // Without the lock step a start cannot stop on the lock's name or folder, so a refusal
        // here is the save folder's.
        options.takeBootLock = false;
        CMainSystem mainSystem(options);
        const bool started = mainSystem.Init(0, "");
        // An empty `saved` stands for a start that must stop; `told` is then the reason expected.
        EXPECT_EQ(started, !c.saved.empty());
        if (started) {
            EXPECT_TRUE(savedata::WriteSaveFile("slot.sav", {1, 2, 3}));
            EXPECT_EQ(mainSystem.Run(), 0);
            EXPECT_TRUE(std::filesystem::is_regular_file(N("home/Documents/" + c.saved + "/slot.sav")));
            continue;
        }
        mainSystem.Shutdown();
        EXPECT_EQ(mainSystem.GetFailure(), CMainSystem::EFailure::kSaveFolder);
        EXPECT_EQ(mainSystem.ExitStatusAfterFailedInit(), mainsystem::kExitStartFailed);
        // Must be checked before the first entry is taken, because indexing an empty list is
        // undefined.
        ASSERT_EQ(NoticeRecorder::Lines().size(), 1u);
        const std::string& notice = NoticeRecorder::Lines()[0];
        // rfind with position 0 looks for the text at the very start and nowhere else. The
        // comparison stops at the user root, as what follows differs with each name.
        EXPECT_EQ(
            notice.rfind(Cp932("E:セーブフォルダを作成できません【 " + N("home/Documents/Quillmere").string()), 0), 0u)
            << notice;
        // Compares everything from the first line break on. A title holding a line break of its
        // own is written as <0A> in the first line too, otherwise the cut would fall inside the
        // title.
        EXPECT_EQ(notice.substr(notice.find('\n')),
                  Cp932("\nこの名前のフォルダはこのシステムでは作れません\n") + c.told);
        // Nothing was made for the game, inside the root or out of it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name != "SaveData" && name != "esc" && name != "x") << entry.path();
        }
    }
}

// Where the game folder itself holds the saves, the title names no folder and any title plays.
TEST_F(MainSystemTest, ATitleInTheGameFolderModeNamesNoFolder) {
    Script();
    // The length is given because the setting holds NUL bytes; built from the pointer alone, the
    // string would end after "SFSF".
    Touch("game/InstallInfo/SaveFolderSetting.ini", std::string("SFSF\0\0\0\0\x02\0\0\0", 12));
    Ini("GameName = \"a/b\"");
    auto options = Options();
    options.takeBootLock = false;
    CMainSystem mainSystem(options);
    ASSERT_TRUE(mainSystem.Init(0, ""));
    EXPECT_TRUE(savedata::WriteSaveFile("slot.sav", {1}));
    EXPECT_EQ(mainSystem.Run(), 0);
    // Neither the title nor the user root is part of this path, which is why a title with a
    // separator does no harm in this mode.
    EXPECT_TRUE(std::filesystem::is_regular_file(N("game/SaveData/slot.sav")));
}

// A SaveFolder may name a folder deeper inside the user root: it is made with its parents and the
// saves go there, in every save-folder mode.
TEST_F(MainSystemTest, ANestedSaveFolderHoldsTheSavesInEveryMode) {
    // The same nested SaveFolder under each place the saves can go. The first two keep the title's
    // folder in the path, the game folder mode leaves it out.
    const struct {
        const char* what;
        std::string setting;  // InstallInfo/SaveFolderSetting.ini; empty: none
        const char* saves;
    } cases[] = {
        {"documents", "", "home/Documents/Quillmere/G/Saves/Slot1"},
        {"application data", std::string("SFSF\0\0\0\0\x01\0\0\0", 12), "home/AppData/Quillmere/G/Saves/Slot1"},
        {"the game folder", std::string("SFSF\0\0\0\0\x02\0\0\0", 12), "game/Saves/Slot1"},
    };
    Script();
    Ini("GameName = \"G\" SaveFolder = \"Saves\\Slot1\"");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(N("home"));
        // The cases share one game folder, so its saves and the setting file are removed each
        // time. A setting left over would send a later case to the wrong place, and an old
        // slot.sav would hide a missing write.
        std::filesystem::remove_all(N("game/Saves"));
        std::filesystem::remove_all(N("game/InstallInfo"));
        if (!c.setting.empty()) Touch("game/InstallInfo/SaveFolderSetting.ini", c.setting);
        auto options = Options();
        options.takeBootLock = false;
        CMainSystem mainSystem(options);
        ASSERT_TRUE(mainSystem.Init(0, ""));
        EXPECT_TRUE(savedata::WriteSaveFile("slot.sav", {1}));
        EXPECT_EQ(mainSystem.Run(), 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(N(std::string(c.saves) + "/slot.sav")));
    }
    EXPECT_EQ(NoticeRecorder::Lines(), std::vector<std::string>());
}

// Without a user data folder the saves go to the game folder, and the start says so once.
TEST_F(MainSystemTest, SavesInTheGameFolderAreToldOnce) {
    Script();
    Ini("GameName = \"G\"");
    Touch("blocker");
    platform::files::SetSpecialFolderRoot(N("blocker").string());  // a file: nothing can be made below it
    auto options = Options();
    options.takeBootLock = false;  // its runtime folder would be below the file too
    CMainSystem mainSystem(options);
    ASSERT_TRUE(mainSystem.Init(0, ""));
    // The fallback keeps the usual layout, maker folder, title and SaveFolder, and only moves it
    // below the game folder.
    const std::string save = E(N("game")) + "\\Quillmere\\G\\SaveData\\";
    EXPECT_EQ(savedata::GetSaveFolder(), save);
    // "M:" marks a plain message: the start goes on, so this is not reported as an error.
    EXPECT_EQ(NoticeRecorder::Lines(),
              Cp932({"M:ユーザーデータフォルダを作成できないため、セーブデータはゲームフォルダに保存します\n【 " +
                     save + " 】"}));
    EXPECT_TRUE(std::filesystem::is_directory(N("game/Quillmere/G/SaveData")));
    EXPECT_EQ(mainSystem.Run(), 0);
    // Counted again after the run, so that neither playing nor ending the game repeats the
    // message.
    EXPECT_EQ(NoticeRecorder::Lines().size(), 1u);
}

// A notice box is captioned with the game's name; before the ini has given one (its own failure
// notice) and when it gives none, with the program's name, so no box goes up untitled. A name
// with bytes of no character is shown with those bytes in hex, in the caption and the text.
TEST_F(MainSystemTest, NoticeBoxesAreCaptionedWithTheGameOrTheProgram) {
    // Static because the form below captures nothing and can reach only variables of static
    // storage. Both lists are cleared for every case.
    static std::vector<std::string> titles, texts;
    // Takes the place of the box itself, beneath the forms, so the caption and text recorded are
    // what the player would see. It answers OK at once, so no notice waits.
    usernotice::InstallDialogFormsOver([](platform::MessageBoxKind, const std::string& title, const std::string& text,
                                          const std::vector<platform::MessageBoxButton>&) {
        titles.push_back(title);
        texts.push_back(text);
        return usernotice::kIDOK;
    });
    struct Case {
        std::string ini;  // cp932
        bool starts;
        std::vector<std::string> titles;  // UTF-8: the failure's, then a notice's after the start
    };
    // The first ini fails on ViewWidth after GameName has been read, and the caption is still the
    // program's: a title counts only once the whole ini is good. In the last row the literal is
    // split before "bad", whose letters would otherwise be taken as hex digits of \x40.
    const Case cases[] = {
        {common::Cp932("GameName = \"夏の庭\" ViewWidth = wide"), false, {"tamsel"}},
        {"SaveFolder = \"S\"", false, {"tamsel"}},  // no title: no save folder of its own either
        {common::Cp932("GameName = \"夏の庭\""), true, {"夏の庭"}},
        // Bytes of no character are shown as such: handed to the box, they spoiled all its text.
        {"GameName = \"\x85\x40\x5C\x81\x40"
         "bad\"",
         false,
         {"<85>@\\　bad"}},
    };
    Script();
    for (const Case& c : cases) {
        titles.clear();
        texts.clear();
        Touch("game/TamselStart.ini", c.ini);
        CMainSystem mainSystem(Options());
        EXPECT_EQ(mainSystem.Init(0, ""), c.starts) << c.ini;
        if (c.starts) {
            // A good start shows no box of its own, so one is raised here to have a caption to
            // compare.
            usernotice::Error("notice");
            EXPECT_EQ(mainSystem.Run(), 0);
        } else {
            mainSystem.Shutdown();
        }
        // The name is process-wide and outlives the main system; left set, it would caption the
        // next case's notice.
        mainsystem::SetGameName("");
        EXPECT_EQ(titles, c.titles) << c.ini;
    }
    ASSERT_EQ(texts.size(), 1u);  // the last case's
    // The first line alone is compared. The title's bytes 85 40 are no character, so 85 is shown
    // as hex and 40 as "@"; 5C is a backslash, and 81 40 is the full-width space.
    EXPECT_EQ(
        texts[0].substr(0, texts[0].find('\n')),
        "セーブフォルダを作成できません【 " + N("home/Documents/Quillmere").string() + "/<85>@\\　bad/SaveData 】");
    // The forms are process-wide as well and are kept in two places, so both are taken out.
    usernotice::SetDialogForms(nullptr);
    win32only::SetDialogForm(nullptr);
}

// With no desktop to show a box on, a notice goes to the console rather than nowhere (a start
// that failed for want of a display printed nothing and ran on unseen), and a question is
// answered as the console answers it.
TEST(DialogForms, ANoticeWhoseBoxCannotBeShownGoesToTheConsole) {
    usernotice::InstallDialogFormsOver([](platform::MessageBoxKind, const std::string&, const std::string&,
                                          const std::vector<platform::MessageBoxButton>&) { return -1; });
    // Console mode is off, so text on the console can come only from the fallback and not from the
    // mode that would put it there anyway.
    mainsystem::SetConsoleMode(false);
    std::string console;
    // The capture writes into a local string, so it has to be taken off again before the string
    // goes out of scope.
    platform::SetConsoleCapture(&console);
    usernotice::Error("the error");
    usernotice::ShowMessage("the message");
    // No button was pressed and -1 is not passed on to the caller: the question counts as answered
    // with yes.
    const int answer = usernotice::AskYesNo("the question", "");
    platform::SetConsoleCapture(nullptr);
    usernotice::SetDialogForms(nullptr);
    win32only::SetDialogForm(nullptr);
    EXPECT_EQ(answer, usernotice::kIDYES);
    for (const char* text : {"the error", "the message", "the question"})
        EXPECT_NE(console.find(text), std::string::npos) << text << " in:\n" << console;
}

}  // namespace
