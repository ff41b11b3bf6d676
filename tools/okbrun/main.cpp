// okbrun: the main system in its headless mode, for tests and scripted runs. The working folder
// becomes the game folder, notices and VM error reports go to standard output (console mode),
// there is no single-instance lock (runs go side by side), the start-up ini is optional (the
// game is then named after its folder), and engine starts that are not built yet are skipped.
//
// Exit statuses (also in --help):
//   0  the script ended the game (system EndGame)
//   2  bad command line
//   3  the start failed (ini, components, the script's load: missing or refused file, unbound
//      library, VM init)
//   4  an engine failed to start
//   5  a fatal VM error stopped the script (the main function returning counts as one)
//   6  --max-frames or --timeout ended a game that was still running (waiting for input)
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/enginelibs/enginelibs.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/keynames.h"
#include "platform/window.h"
#include "shell/mainsystem/engines.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainsystem/mainsystem.h"
#include "shell/mainsystem/soundcapture.h"
#include "shell/mainwindow/mainwindow.h"
#include "sound/output/directsound.h"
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
        "  --save-dir DIR  the save folder (default GAME_DIR/SaveData; created when missing)\n"
        "  --code NAME     the compiled-script file in GAME_DIR, in place of the ini's CodeName\n"
        "  --pcm-out FILE  writes what the sound engine played as a 44100 Hz 16-bit stereo WAV;\n"
        "                  time is virtual and moves only while the script sleeps\n"
        "                  (SleepMilliseconds), so the file is the same on every run\n"
        "  --events FILE   the player's input, fed to the window without a display: one event\n"
        "                  a line (key-down K, key-up K, key K, text T, move X Y, click B X Y,\n"
        "                  button-down B X Y, button-up B X Y, wheel D, composition [T], menu ID,\n"
        "                  joysticks N, joystick N [x=V] [y=V] [z=V] [rz=V] [buttons=I,J], close,\n"
        "                  activate, deactivate, minimise, restore, wait, screenshot NAME; '#'\n"
        "                  starts a comment); \"wait\" holds the rest until the window's queue has\n"
        "                  run empty once (one frame of a game); \"screenshot NAME\" waits so too,\n"
        "                  then writes the frame shown last as NAME.png into the --shots folder\n"
        "                  (NAME without a path separator or \"..\"). K is a virtual-key number (1..255), a letter or digit\n"
        "                  (key a), or a key name (key enter):\n";
    text += platform::keynames::NameList("                  ", 94);
    text +=
        "                  B is left, right or middle; X Y are view pixels. Example:\n"
        "                    key enter\n"
        "                    wait\n"
        "                    click left 640 360\n"
        "                    screenshot title\n"
        "  --shots DIR     where screenshots are written (default: the current folder; created\n"
        "                  when missing)\n"
        "  --max-frames N  ends the run (exit status 6) when the script asks for frame N + 1\n"
        "                  (pumps the window's messages for the N + 1st time)\n"
        "  --timeout S     ends the run (exit status 6) after S seconds of real time\n"
        "                  Both keep a game waiting for input from running for ever.\n"
        "Engines started before the script, in the main system's order: the main external-\n"
        "  definition file <code stem>EX.ex (missing: empty; with --debug also\n"
        "  DebugData/01_First/EX in front and DebugData/02_Last/EX behind), the sound engine with\n"
        "  <code stem>Sound.zpk, <code stem>Voice.zpk and Volume.sav, the CG manager with\n"
        "  <code stem>CG.zpk, the text-surface manager, message skip (the save folder's\n"
        "  <prefix>MsgSkip.msk, the prefix from the EX string Ｅ＿セーブファイル名＿接頭語), the\n"
        "  random generators' seeds, the ADV engine (scenario functions compiled into\n"
        "  <code stem>SF.zpk; in debug mode first the text of DebugData/01_First/SF, then the\n"
        "  archive, the folders of the EX array Ｅ＿シナリオファイル and DebugData/02_Last/SF).\n";
    const std::vector<std::string> unbuilt = mainsystem::UnbuiltEngineStarts();
    if (!unbuilt.empty()) text += "Engine starts not built yet, skipped:\n";
    for (const std::string& name : unbuilt) text += "  " + name + "\n";
    text +=
        "When the script ends the game, the persistent stores (CommonSystemData.sav and\n"
        "  <prefix>MsgSkip.msk) are written to the save folder; a restart does not write them.\n"
        "Exit status: 0 the script ended the game (system EndGame); 2 bad command line;\n"
        "  3 the start failed (the script could not be loaded); 4 an engine failed to start;\n"
        "  5 a fatal VM error stopped the script (also the main function returning); 6 --max-frames\n"
        "  or --timeout ended a game that was still running; 1 a game that ended but whose --pcm-out\n"
        "  file or a screenshot could not be written.\n";
    platform::ConsoleWrite(text);
}

struct SOptions {
    bool debug = false;
    std::string saveDir;  // native
    std::string code;
    std::string gameDir;          // native
    std::string pcmOut;           // native; empty: no capture kept
    std::string events;           // native; empty: no input
    std::string shots;            // native; empty: the current folder
    uint64_t maxFrames = 0;       // 0: no limit
    uint32_t timeoutSeconds = 0;  // 0: no limit
};

// --max-frames and --timeout: which limit ended the run (0 none, 1 frames, 2 time).
std::atomic<int> g_limitReached{0};
uint64_t g_maxFrames = 0;
uint64_t g_frames = 0;

void CountFrame() {
    if (g_maxFrames == 0 || ++g_frames <= g_maxFrames) return;
    int none = 0;
    if (g_limitReached.compare_exchange_strong(none, 1))
        platform::window::PostQuitMessage(mainsystem::kExitLimitReached);
}

// Ends the run after the time limit: a quit message first, so that the run ends in order; a script
// that no longer pumps the window's messages gets ten more seconds, then the process ends.
class CWatchdog {
public:
    explicit CWatchdog(uint32_t seconds) {
        if (seconds == 0) return;
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_lock);
            if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
            int none = 0;
            if (!g_limitReached.compare_exchange_strong(none, 2)) return;
            platform::ConsoleWrite("okbrun: the game was still running after " + std::to_string(seconds) +
                                   " s (--timeout); the run ends\n");
            platform::window::PostQuitMessage(mainsystem::kExitLimitReached);
            if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) return;
            platform::ConsoleWrite("okbrun: the script does not stop; the process ends\n");
            std::_Exit(mainsystem::kExitLimitReached);
        });
    }
    ~CWatchdog() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

bool ParseCount(const char* text, uint64_t max, uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || text[0] == '-' || v == 0 || v > max) return false;
    out = v;
    return true;
}

// --events: the script read and queued before the run (the window's queue takes it in order).
bool LoadEvents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::ConsoleWrite("okbrun: cannot read " + file + "\n");
        return false;
    }
    const std::string text = platform::keynames::ResolveKeyNames(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    namespace hw = platform::window::headless;
    hw::EventScript script;
    std::string error;
    if (!hw::ParseEventScript(text, script, error)) {
        platform::ConsoleWrite("okbrun: " + file + ": " + error + "\n");
        return false;
    }
    platform::joystick::headless::SetDeviceCount(script.joysticks);
    for (hw::Event& e : script.events) hw::PushEvent(std::move(e));
    return true;
}

// The capture of every run of the process (restarts append).
std::vector<int16_t> g_captured;

bool WriteCapture(const std::filesystem::path& path) {
    const std::vector<uint8_t> wav = platform::audio::MakeWaveImage(g_captured);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

bool ToEngine(const std::filesystem::path& path, std::string& engine) {
    return platform::files::ToEnginePath(path.string(), engine);
}

}  // namespace

int main(int argc, char** argv) {
    const toolcli::CTool tool("okbrun", "");
    SOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return mainsystem::kExitEnded;
        } else if (a == "--version" && argc == 2) {
            int status = 0;
            tool.AnswersStandardOptions(argc, argv, status);
            return status;
        } else if (a == "--debug") {
            options.debug = true;
        } else if ((a == "--save-dir" || a == "--code") && i + 1 < argc) {
            (a == "--code" ? options.code : options.saveDir) = argv[++i];
        } else if (a == "--pcm-out" && i + 1 < argc) {
            options.pcmOut = argv[++i];
        } else if (a == "--events" && i + 1 < argc) {
            options.events = argv[++i];
        } else if (a == "--shots" && i + 1 < argc) {
            options.shots = argv[++i];
        } else if ((a == "--max-frames" || a == "--timeout") && i + 1 < argc) {
            uint64_t n = 0;
            if (!ParseCount(argv[++i], a == "--timeout" ? 86400 : UINT32_MAX, n)) {
                tool.BadCommandLine("bad value '" + std::string(argv[i]) + "' for " + std::string(a));
                return mainsystem::kExitUsage;
            }
            if (a == "--timeout")
                options.timeoutSeconds = static_cast<uint32_t>(n);
            else
                options.maxFrames = n;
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
    platform::SetBackend(platform::ChooseBackend(true));
    if (!options.events.empty() && !LoadEvents(options.events)) return mainsystem::kExitUsage;
    {
        // Before the working folder changes.
        std::error_code shotsError;
        const std::filesystem::path shots =
            std::filesystem::absolute(options.shots.empty() ? "." : options.shots, shotsError).lexically_normal();
        if (!options.shots.empty()) std::filesystem::create_directories(shots, shotsError);
        platform::window::headless::SetScreenshotFolder(shots.string());
    }
    mainsystem::SetConsoleMode(true);
    mainsystem::CSoundCaptureClock captureClock;
    std::filesystem::path pcmOut;
    if (!options.pcmOut.empty()) {
        pcmOut = std::filesystem::absolute(options.pcmOut);  // before the working folder changes
        platform::InstallClock(&captureClock);
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
    }

    std::error_code ec;
    std::filesystem::path game = std::filesystem::absolute(options.gameDir, ec).lexically_normal();
    if (!game.has_filename()) game = game.parent_path();
    // Both folders are resolved before the working folder changes.
    std::filesystem::path save =
        options.saveDir.empty() ? game / "SaveData" : std::filesystem::absolute(options.saveDir, ec);
    save = save.lexically_normal();
    if (!save.has_filename()) save = save.parent_path();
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
    run.skipUnbuiltEngines = true;
    if (!pcmOut.empty()) mainsystem::AddSoundCapture(run.engines, &g_captured);
    enginelibs::RegisterEngineLibraries();
    g_maxFrames = options.maxFrames;
    if (g_maxFrames) mainwindow::SetPumpObserver(&CountFrame);
    int status;
    {
        CWatchdog watchdog(options.timeoutSeconds);
        mainsystem::CMainSystem mainSystem(run);
        if (!mainSystem.Init(0, "")) {
            mainSystem.Shutdown();
            status = mainSystem.ExitStatusAfterFailedInit();
        } else {
            status = mainSystem.ExitStatusAfterRun(mainSystem.Run());
        }
    }
    mainwindow::SetPumpObserver(nullptr);
    if (g_limitReached == 1)
        platform::ConsoleWrite("okbrun: the game was still running after " + std::to_string(g_maxFrames) +
                               " frames (--max-frames); the run ended\n");
    if (g_limitReached != 0) status = mainsystem::kExitLimitReached;
    if (platform::window::headless::ScreenshotsFailed() != 0 && status == mainsystem::kExitEnded) status = 1;
    if (!pcmOut.empty()) {
        platform::InstallClock(nullptr);
        if (!WriteCapture(pcmOut)) {
            platform::ConsoleWrite("okbrun: cannot write " + pcmOut.string() + "\n");
            if (status == mainsystem::kExitEnded) status = 1;
        }
    }
    return status;
}
