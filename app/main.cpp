// tamsel's entry: the game folder, the run-patch hook, then the main system's init, run and
// shutdown. Its own options (--self-check, --headless, --game DIR, --help, and the scripted-run
// options it shares with okbrun) are taken out; the rest of the command line is the runner's
// (switches D, H, P, A, C).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/memory.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "foundation/wembly/zlibcodec.h"
#include "foundation/win32only/processservices.h"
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
#include "shell/usernotice/dialogforms.h"

namespace {

// Compresses a buffer, inflates it back on the job thread and compares.
bool SelfCheck() {
    // One mebibyte (1048576 bytes), so the length fits both the uint32_t passed to the codec and
    // the int printed in the closing notice.
    std::vector<uint8_t> data(1 << 20);
    // i * 7 alone would repeat every 256 bytes; the XOR with i >> 9 changes the pattern from one
    // 512-byte block to the next. Byte 1 is 7, while byte 513 is 7 ^ 1 = 6. The cast keeps the low
    // 8 bits, so the whole sequence starts again after 256 blocks, at byte 131072.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));

    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    if (compressor.IsNull()) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(data.data(), static_cast<uint32_t>(data.size())));
    if (packed.IsNull()) return false;

    // Sized to the original length up front, because the job passes this size as the output length
    // and the final comparison needs equal sizes.
    std::vector<uint8_t> back(data.size());
    bool inflated = false;
    thread::CJobThread jobs;
    if (!jobs.Start()) return false;
    // The job captures by reference, so packed, back and inflated must outlive it. They are
    // declared before jobs and are therefore destroyed after it.
    jobs.Push(new thread::CWorkerThread([&] {
        auto d = wembly::CreateZlibDecompressor();
        inflated = d.IsValid() && d->Decompress(back.data(), static_cast<uint32_t>(back.size()), packed->GetData(),
                                                static_cast<uint32_t>(packed->GetSize()));
    }));
    // Neither inflated nor back may be read before this wait returns, since the job thread writes
    // both.
    jobs.WaitIdle();
    jobs.Stop();
    // The flag is tested first: without a decompressor, or after a failed inflate, the content of
    // back means nothing.
    if (!inflated || back != data) return false;

    usernotice::ShowMessage(common::FormatString(
        common::Cp932("自己診断: %d バイトを %d バイトに圧縮し、ジョブスレッドで復元しました").c_str(),
        static_cast<int>(data.size()), packed->GetSize()));
    return true;
}

// Prints the help and returns; the caller picks the exit status, kExitEnded for --help and
// kExitUsage for a bad option.
void Usage() {
    std::string text =
        "usage: tamsel [--headless] [--game DIR] [--self-check] [--events FILE] [--shots DIR]\n"
        "              [--pcm-out FILE] [--save-dir DIR] [--max-frames N] [--timeout S] [SWITCHES]\n"
        "  Runs the game of the working folder (or of the program's own folder when TamselStart.ini\n"
        "  lies only there).\n"
        "  --game DIR     make DIR the working folder first\n"
        "  --headless     no window even when a display is present (so does TAMSEL_HEADLESS=1)\n"
        "  --self-check   check the foundation library and exit\n"
        "A scripted run, as okbrun's (in a window too: the script's clicks go through the desktop's\n"
        "  event queue; time runs as usual unless --pcm-out makes it virtual):\n";
    // The text of the scripted-run options comes from the playback code, which also parses them,
    // so a change to those options belongs there and not in the literals around this line.
    text += mainsystem::PlaybackOptionsHelp("per user");
    text +=
        "  A run with --events in which a picture or archive entry the game asked for could not be\n"
        "  had ends with status 1, also when the game ended.\n";
    text +=
        "Switches (a dash or a slash, the letter, '=' and a value):\n"
        "  -C=1           console mode: notices and trace to standard output, nothing waits\n"
        "  -D=FOLDER      extension modules are looked for here first\n"
        "  -H=HEX         the window handle of the IDE that started the runner\n"
        "  -P=ID          wait until the process ID has ended\n"
        "  -A=1           open the script debugger at the first start (debug mode)\n";
    text +=
        "Exit status: the game's own; 0 also when another copy already runs, 8 in its place in a\n"
        "  scripted run (--events, --shots, --pcm-out, --max-frames or --timeout), which then played\n"
        "  nothing; 3 the start failed; 4 an engine failed to start; 5 a fatal script error ended a\n"
        "  run without a window; 6 --max-frames or --timeout ended a game still running; 7 the\n"
        "  single-instance lock could not be made (its notice says why: the runtime folder is a link,\n"
        "  another user's or writable by others, or the lock file cannot be opened); 10 the game\n"
        "  folder's TamselRunPatch.dll could not be loaded or has no RunPatch export; 11 the main\n"
        "  window could not be made (no desktop answers at DISPLAY or WAYLAND_DISPLAY: use --headless;\n"
        "  or the desktop's connection broke while it was being made);\n"
        "  9 an exception nothing caught (running out of memory among them) ended the game, after the\n"
        "  session's window setting, common system data, read marks and volumes were written; its\n"
        "  notice says where; 12 a signal's end the script kept waiting (written as for 9); 13 the\n"
        "  desktop went away under the window (its X server ended, the connection to it broke, or\n"
        "  another program destroyed the window), written as a close writes;\n"
        "  1 a game that ended but whose --pcm-out file or a screenshot could not be written; 2 a bad\n"
        "  command line (--save-dir naming a file among them).\n"
        "SIGTERM, SIGINT and SIGHUP end the game as closing its window does, without the question; a\n"
        "  second one ends it at once. A script that does not pump within 5 s is ended at its next\n"
        "  jump (status 12).\n"
        "TAMSEL_HOME=DIR moves every per-user folder (saves, settings, locks) below DIR; a relative\n"
        "  DIR is taken from the folder tamsel was started in. When the per-user data folder cannot be\n"
        "  made, saves go into the game folder (Quillmere\\<GameName> there), told once at each start.\n";
    platform::ConsoleWrite(text);
}

// The runner's switches as one line: values holding spaces are quoted again.
std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        // Arguments without a space pass unchanged, so quotes appear just where the receiver would
        // otherwise split a value.
        if (a.find(' ') == std::string::npos) {
            line += a;
        } else if (a.size() >= 3 && (a[0] == '-' || a[0] == '/') && a[2] == '=') {
            // Keeps the three characters of the switch outside the quotes: -D=My Mods becomes
            // -D="My Mods". The size test in the condition guards a[2], and an argument such as my
            // file, with no switch form, is quoted whole as "my file".
            line += a.substr(0, 3) + '"' + a.substr(3) + '"';
        } else {
            line += '"' + a + '"';
        }
    }
    return line;
}

// The working folder: the current one, or the program's own when only it holds the ini.
bool ChooseGameFolder() {
    std::string current;
    // The one failure this function reports; every later way out returns true with a game folder
    // set.
    if (!platform::files::GetCurrentFolder(current)) return false;
    // Set before the ini is looked for, so the current folder stays the choice when neither place
    // holds the ini or the program's folder cannot be had.
    mainsystem::SetGameFolder(current);
    if (filesystem::FileExists("TamselStart.ini")) return true;
    std::string own;
    if (!platform::files::GetExecutableFolder(own)) return true;
    // The move comes before SetGameFolder in the next statement: if it fails, the registered game
    // folder and the real working folder both remain the current one.
    if (platform::files::IsFile(own + "\\TamselStart.ini") && platform::files::SetCurrentFolder(own))
        mainsystem::SetGameFolder(own);
    return true;
}

// Works in stages whose order matters: options, then backend and notices, then the self-check,
// then folders, then a run-patch module, and last the main system. Each stage can end the run with
// its own exit status.
int Run(int argc, char** argv) {
    bool selfCheck = false;
    bool headless = false;
    std::string game;
    std::vector<std::string> rest;
    mainsystem::SPlaybackOptions playbackOptions;
    playbackOptions.missingFilesFailScriptedRun = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::string error;
        // The shared scripted-run options are tried first, so the comparisons below see an
        // argument only when this call has neither taken nor rejected it.
        const mainsystem::EOptionTaken taken = mainsystem::TakePlaybackOption(argc, argv, i, playbackOptions, error);
        if (taken == mainsystem::EOptionTaken::kBad) {
            // Written straight to the console because no backend or dialog forms are installed
            // while options are still being read.
            platform::ConsoleWrite("tamsel: " + error + "\n");
            Usage();
            return mainsystem::kExitUsage;
        }
        if (taken == mainsystem::EOptionTaken::kTaken) continue;
        if (a == "--self-check") {
            selfCheck = true;
        } else if (a == "-headless" || a == "--headless") {
            headless = true;
        } else if (a == "--game" && i + 1 < argc) {
            // Steps over the value so that the loop does not read it as an option. When --game is
            // the last argument the bounds test fails, and it falls through to the unknown-option
            // branch.
            game = argv[++i];
        } else if (a == "--help" || a == "-h") {
            // Acts as soon as it is met: later arguments are not checked, and nothing has been
            // installed yet.
            Usage();
            return mainsystem::kExitEnded;
        } else if (a.starts_with("--")) {
            platform::ConsoleWrite("tamsel: unknown option " + std::string(a) + "\n");
            Usage();
            return mainsystem::kExitUsage;
        } else {
            // Single-dash switches, slash switches and plain words are kept in their order for the
            // runner. Unknown ones are not rejected here, unlike those starting with two dashes.
            rest.emplace_back(a);
        }
    }
    platform::CatchTerminationSignals();
    // Chosen before the first notice can be shown, since the self-check and the error paths below
    // all report through usernotice.
    platform::SetBackend(platform::ChooseBackend(headless));
    usernotice::InstallDesktopDialogForms();
    mainsystem::InstallFatalExit();

    // Ends before any folder is chosen, so the check needs no game; playback options and switches
    // given with it are parsed but have no effect.
    if (selfCheck) {
        if (!SelfCheck()) {
            usernotice::Error(common::Cp932("自己診断に失敗しました"));
            return 1;
        }
        return 0;
    }

    mainsystem::SetStartupToken(formatconst::kStartupToken);
    // Paths of a scripted run are taken from where the program was started.
    mainsystem::CPlayback playback("tamsel", playbackOptions);
    // Must stay ahead of the --game folder change below, or relative paths of the scripted run
    // would be resolved against the game's folder.
    if (!playback.Prepare()) return mainsystem::kExitUsage;
    if (!game.empty() && !platform::files::SetCurrentFolder(common::Cp932(game))) {
        usernotice::Error(common::Cp932("ゲームフォルダに移動できません【 ") + common::Cp932(game) +
                          common::Cp932(" 】"));
        return mainsystem::kExitStartFailed;
    }
    if (!ChooseGameFolder()) {
        usernotice::Error(common::Cp932("作業フォルダを取得できません"));
        return mainsystem::kExitStartFailed;
    }
    // Built once and used by both possible receivers, the run-patch module and the main system's
    // Init.
    const std::string commandLine = common::Cp932(JoinCommandLine(rest));

    // A run-patch module takes the whole run over; its result is the exit code.
    win32only::CTamselRunPatch runPatch;
    if (runPatch.Exists()) {
        const int result = runPatch.Run(0, 0, commandLine.c_str(), 1, formatconst::kStartupToken);
        // GetFailure is meaningful after Run: empty means the module did run, and its result ends
        // the program without a main system being made.
        if (runPatch.GetFailure().empty()) return result;
        // A module that never ran did not take the run over: the game did not start.
        usernotice::Error(common::Cp932("【 ") + runPatch.GetPath() + common::Cp932(" 】の読み込みに失敗しました\n") +
                          common::Cp932(runPatch.GetFailure()));
        return mainsystem::kExitRunPatchFailed;
    }

    mainsystem::SMainSystemOptions run;
    // An empty folder means no save folder was given, and run.saveFolder then keeps its default.
    if (!playback.SaveFolder().empty()) {
        if (!platform::files::ToEnginePath(playback.SaveFolder(), run.saveFolder)) {
            usernotice::Error(common::Cp932("セーブフォルダを作成できません【 ") +
                              common::Cp932(playback.SaveFolder()) + common::Cp932(" 】"));
            return mainsystem::kExitStartFailed;
        }
    }
    // Has to come before run is moved into the main system; run must not be used after that.
    playback.Apply(run);
    enginelibs::RegisterEngineLibraries();
    // Left without a value on purpose of flow: both branches of the guarded lambda assign it, and
    // when an exception cuts the lambda short, the !ran return leaves before it is read.
    int status;
    // Tells Finish whether the game got past Init; it stays false when Init fails, whatever the
    // status.
    bool started = false;
    playback.Begin();
    {
        // Destroyed after the main system: a signal the script keeps waiting is watched until the end.
        mainsystem::CSignalWatch signalWatch("tamsel");
        // Built outside the inner guard, so an exception from this constructor is handled by the
        // guard in main.
        mainsystem::CMainSystem mainSystem(std::move(run));
        // Caught while the main system still holds the session: the end writes what it read.
        const bool ran = fatalend::GuardVoid("the main thread", [&] {
            if (!mainSystem.Init(0, commandLine)) {
                // After a failed Init the shutdown comes first, and then the exit status is asked
                // for.
                mainSystem.Shutdown();
                status = mainSystem.ExitStatusAfterFailedInit();
            } else {
                started = true;
                playback.Started();
                // Without a window nothing but an event script gives input: a player should not have
                // to guess why the game sits there.
                if (platform::CurrentBackend() == platform::Backend::Headless && playbackOptions.events.empty() &&
                    playbackOptions.maxFrames == 0 && playbackOptions.timeoutSeconds == 0)
                    platform::ConsoleWrite(
                        "tamsel: no window and no --events: the game runs until it ends by itself, waiting for "
                        "input that cannot come; Ctrl+C ends it (--max-frames N or --timeout S end it too)\n");
                status = mainSystem.ExitStatusAfterRun(mainSystem.Run());
            }
        });
        // Leaves from inside the block, so the main system and then the signal watch are destroyed
        // on the way out, and playback.Finish is skipped.
        if (!ran) return mainsystem::kExitEscaped;
    }
    // A thread whose exception the main thread never came to take still ends the game so.
    fatalend::EndIfHandedOver();
    return playback.Finish(status, started);
}

}  // namespace

int main(int argc, char** argv) {
    // The outer guard covers what the inner one does not, such as option parsing, the self-check
    // and the destructors at the end of the block. It is given the same kExitEscaped that Run
    // returns when the inner guard reports a failure.
    return fatalend::Guard("the main thread", static_cast<int>(mainsystem::kExitEscaped),
                           [&] { return Run(argc, argv); });
}
