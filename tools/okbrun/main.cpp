// okbrun: the main system in its headless mode, for tests and scripted runs. The working folder
// becomes the game folder, notices and VM error reports go to standard output (console mode),
// there is no single-instance lock (runs go side by side), and the start-up ini is optional (the
// game is then named after its folder).
//
// Exit statuses (also in --help):
//   0  the script ended the game (system EndGame)
//   2  bad command line (also an --events file that cannot be read or has an error, a --save-dir
//      that is a file)
//   3  the start failed (ini, components, the script's load: missing or refused file, unbound
//      library, VM init)
//   4  an engine failed to start
//   5  a fatal VM error stopped the script (the main function returning counts as one)
//   6  --max-frames or --timeout ended a game that was still running (waiting for input)
//   9  an exception nothing caught ended the game (running out of memory among them), after the
//      session's system data was written
//   1  the game ended, but the --pcm-out file or a screenshot could not be written
//  12  SIGTERM, SIGINT or SIGHUP came while the script was busy and it did not stop within 5 s: the
//      game was ended from outside it, writing what a close writes
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "libraries/enginelibs/enginelibs.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/termination.h"
#include "shell/mainsystem/engines.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainsystem/fatalexit.h"
#include "shell/mainsystem/mainsystem.h"
#include "shell/mainsystem/playback.h"
#include "shell/mainsystem/signalwatch.h"
#include "tools/common/toolcli.h"

namespace {

void Usage() {
    std::string text =
        "usage: okbrun [--debug] [--save-dir DIR] [--code NAME] [--pcm-out FILE] [--events FILE]\n"
        "              [--shots DIR] [--max-frames N] [--timeout S] GAME_DIR\n"
        "       okbrun --help | --version\n"
        "  Runs the game of GAME_DIR as tamsel does, without a window: GAME_DIR is the working\n"
        "  folder; notices and VM errors are written to standard output. TamselStart.ini is read\n"
        "  when present (else the game is named after its folder).\n"
        "  --debug         debug mode on without a debug-information file (TraceText prints);\n"
        "                  a <code stem>.DebugA beside the script (okbasm --debug-file) turns it\n"
        "                  on with the file\n"
        "  --code NAME     the compiled-script file in GAME_DIR, in place of the ini's CodeName\n";
    text += mainsystem::PlaybackOptionsHelp("GAME_DIR/SaveData");
    text +=
        "Engines started before the script, in the main system's order: the main external-\n"
        "  definition file <code stem>EX.ex (missing: empty; with --debug also\n"
        "  DebugData/01_First/EX in front and DebugData/02_Last/EX behind), the sound engine with\n"
        "  <code stem>Sound.zpk, <code stem>Voice.zpk and Volume.sav, the CG manager with\n"
        "  <code stem>CG.zpk, the text-surface manager, message skip (the save folder's\n"
        "  <prefix>MsgSkip.msk, the prefix from the EX string Ｅ＿セーブファイル名＿接頭語), the\n"
        "  random generators' seeds, the ADV engine (scenario functions compiled into\n"
        "  <code stem>SF.zpk; in debug mode first the text of DebugData/01_First/SF, then the\n"
        "  archive, the folders of the EX array Ｅ＿シナリオファイル and DebugData/02_Last/SF).\n";
    text +=
        "When the script ends the game, the persistent stores (CommonSystemData.sav and\n"
        "  <prefix>MsgSkip.msk) are written to the save folder; a restart writes them first.\n"
        "Exit status: 0 the script ended the game (system EndGame); 2 bad command line (an --events\n"
        "  file that cannot be read or has an error, a --save-dir that is a file, included);\n"
        "  3 the start failed (the script could not be loaded); 4 an engine failed to start;\n"
        "  5 a fatal VM error stopped the script (also the main function returning); 6 --max-frames\n"
        "  or --timeout ended a game that was still running; 9 an exception nothing caught (running\n"
        "  out of memory among them) ended the game, after the stores above were written; 1 a game\n"
        "  that ended but whose --pcm-out file or a screenshot could not be written; 12 a signal's\n"
        "  end the script kept waiting (written as for 9).\n"
        "SIGTERM, SIGINT and SIGHUP end the game as tamsel's close does; a second one ends it at once.\n"
        "  A script that does not pump within 5 s is ended where it next moves control (a jump,\n"
        "  a switch, a call, a return; status 12).\n";
    platform::ConsoleWrite(text);
}

struct SOptions {
    bool debug = false;
    std::string code;
    std::string gameDir;  // native
    mainsystem::SPlaybackOptions playback;
};

bool ToEngine(const std::filesystem::path& path, std::string& engine) {
    return platform::files::ToEnginePath(path.string(), engine);
}

int Run(int argc, char** argv) {
    const toolcli::CTool tool("okbrun", "");
    SOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::string error;
        const mainsystem::EOptionTaken taken = mainsystem::TakePlaybackOption(argc, argv, i, options.playback, error);
        if (taken == mainsystem::EOptionTaken::kBad) {
            tool.BadCommandLine(error);
            return mainsystem::kExitUsage;
        }
        if (taken == mainsystem::EOptionTaken::kTaken) continue;
        if (a == "--help" || a == "-h") {
            Usage();
            return mainsystem::kExitEnded;
        } else if (a == "--version" && argc == 2) {
            int status = 0;
            tool.AnswersStandardOptions(argc, argv, status);
            return status;
        } else if (a == "--debug") {
            options.debug = true;
        } else if (a == "--code" && i + 1 < argc) {
            options.code = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            tool.BadCommandLine("unknown or incomplete option " + std::string(a));
            return mainsystem::kExitUsage;
        } else if (options.gameDir.empty()) {
            options.gameDir = a;
        } else {
            tool.BadCommandLine("more than one GAME_DIR");
            return mainsystem::kExitUsage;
        }
    }
    if (options.gameDir.empty()) {
        tool.BadCommandLine("no GAME_DIR");
        return mainsystem::kExitUsage;
    }
    // A scripted run stopped by `timeout` or a service manager ends as tamsel's does: as a close.
    platform::CatchTerminationSignals();
    platform::SetBackend(platform::ChooseBackend(true));
    mainsystem::InstallFatalExit();
    // As tamsel's entry does before anything else runs: the script reads it back.
    mainsystem::SetStartupToken(formatconst::kStartupToken);
    mainsystem::CPlayback playback("okbrun", options.playback);
    if (!playback.Prepare()) return mainsystem::kExitUsage;
    mainsystem::SetConsoleMode(true);

    std::error_code ec;
    std::filesystem::path game = std::filesystem::absolute(options.gameDir, ec).lexically_normal();
    if (!game.has_filename()) game = game.parent_path();
    // Both folders are resolved before the working folder changes.
    const std::filesystem::path save =
        playback.SaveFolder().empty() ? game / "SaveData" : std::filesystem::path(playback.SaveFolder());
    std::string gameFolder, saveFolder;
    if (ec || !std::filesystem::is_directory(game, ec) || !ToEngine(game, gameFolder)) {
        usernotice::Error(common::Cp932("ゲームフォルダが見つかりません【 ") + common::Cp932(options.gameDir) +
                          common::Cp932(" 】"));
        return mainsystem::kExitStartFailed;
    }
    if (!platform::files::SetCurrentFolder(gameFolder)) {
        usernotice::Error(common::Cp932("ゲームフォルダに移動できません【 ") + common::Cp932(options.gameDir) +
                          common::Cp932(" 】"));
        return mainsystem::kExitStartFailed;
    }
    if (!ToEngine(save, saveFolder)) {
        usernotice::Error(common::Cp932("セーブフォルダを作成できません【 ") + common::Cp932(save.string()) +
                          common::Cp932(" 】"));
        return mainsystem::kExitStartFailed;
    }
    mainsystem::SetGameFolder(gameFolder);

    mainsystem::SMainSystemOptions run;
    run.takeBootLock = false;
    run.iniOptional = true;
    run.codeName = options.code;
    run.saveFolder = saveFolder;
    run.debugModeWithoutFile = options.debug;
    playback.Apply(run);
    enginelibs::RegisterEngineLibraries();
    int status;
    bool started = false;
    playback.Begin();
    {
        mainsystem::CSignalWatch signalWatch("okbrun");
        mainsystem::CMainSystem mainSystem(run);
        // Caught while the main system still holds the session: the end writes what it read.
        const bool ran = fatalend::GuardVoid("the main thread", [&] {
            if (!mainSystem.Init(0, "")) {
                mainSystem.Shutdown();
                status = mainSystem.ExitStatusAfterFailedInit();
            } else {
                started = true;
                playback.Started();
                status = mainSystem.ExitStatusAfterRun(mainSystem.Run());
            }
        });
        if (!ran) return mainsystem::kExitEscaped;
    }
    fatalend::EndIfHandedOver();
    return playback.Finish(status, started);
}

}  // namespace

int main(int argc, char** argv) {
    return fatalend::Guard("the main thread", static_cast<int>(mainsystem::kExitEscaped),
                           [&] { return Run(argc, argv); });
}
