// okbrun: runs a game's compiled script without a window. The working folder becomes the game
// folder, every notice and VM error report goes to standard output (console mode), and the
// engines that exist are started in the main system's order before the script's main function.
//
// Exit statuses (also in --help):
//   0  the script ended the game (system EndGame)
//   2  bad command line
//   3  the script could not be loaded (missing or refused file, unbound library, VM init)
//   4  an engine failed to start
//   5  a fatal VM error stopped the script (the main function returning counts as one)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/mainexfile.h"
#include "exfile/script/exwriterlib.h"
#include "exfile/script/mainexfilelib.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/shellapi/vmerrordialog.h"
#include "libraries/array/arraylib.h"
#include "libraries/binding/binding.h"
#include "libraries/clipboard/clipboard.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/delegate/delegate.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/filedialog/filedialog.h"
#include "libraries/fileoperation/fileoperation.h"
#include "libraries/hashmap/hashmap.h"
#include "libraries/httpdownloader/httpdownloader.h"
#include "libraries/math/mathlib.h"
#include "libraries/passregister/passregister.h"
#include "libraries/savedata/savedata.h"
#include "libraries/string/stringlib.h"
#include "libraries/system/system.h"
#include "libraries/textfile/textfile.h"
#include "libraries/vormelvm/vormelvmlib.h"
#include "libraries/vsfile/vsfile.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/host/headlesshost.h"
#include "sound/engine/soundengine.h"
#include "sound/output/directsound.h"
#include "vm/vm.h"

namespace {

constexpr int kExitEnded = 0;
constexpr int kExitUsage = 2;
constexpr int kExitLoadFailed = 3;
constexpr int kExitEngineFailed = 4;
constexpr int kExitFatalError = 5;

void Usage() {
    platform::ConsoleWrite(
        "usage: okbrun [--debug] [--save-dir DIR] [--code NAME] [--pcm-out FILE] GAME_DIR\n"
        "  Runs the compiled script NAME (default code.okb) of GAME_DIR without a window. The\n"
        "  working folder is GAME_DIR; notices and VM errors are written to standard output.\n"
        "  --debug         debug mode on (TraceText and TraceTextLine print)\n"
        "  --save-dir DIR  the save folder (default GAME_DIR/SaveData; created when missing)\n"
        "  --code NAME     the compiled-script file in GAME_DIR\n"
        "  --pcm-out FILE  writes what the sound engine played as a 44100 Hz 16-bit stereo WAV;\n"
        "                  time is virtual and moves only while the script sleeps\n"
        "                  (SleepMilliseconds), so the file is the same on every run\n"
        "Engines started before the script, in this order:\n"
        "  the main external-definition file <code stem>EX.ex (missing: empty; with --debug also\n"
        "    DebugData/01_First/EX in front and DebugData/02_Last/EX behind),\n"
        "  sound engine, with the archives <code stem>Sound.zpk and <code stem>Voice.zpk, the\n"
        "    group table of the EX file and Volume.sav in the save folder (with --debug also\n"
        "    DebugData/01_First/Sound and DebugData/02_Last/Sound),\n"
        "  CG manager, with the archive <code stem>CG.zpk\n"
        "When the script ends the game, the persistent stores (CommonSystemData.sav) are written\n"
        "  to the save folder; a restart does not write them.\n"
        "Not built yet, skipped: the text-surface manager, the sprite engine, message skip, the\n"
        "  random generators' seeding, the parts engine's GUI start-up and the ADV engine.\n"
        "Exit status: 0 the script ended the game (system EndGame); 2 bad command line;\n"
        "  3 the script could not be loaded; 4 an engine failed to start; 5 a fatal VM error\n"
        "  stopped the script (also the main function returning).\n");
}

// Prints reports as the console dialog does, and remembers a fatal one. Continuable errors are
// answered "continue", as nobody is there to answer.
class CConsoleErrorDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
             std::uintptr_t instance, std::uintptr_t parent, bool& doNotShowAgain) override {
        usernotice::CVMErrorDialog dialog(message, continueAllowed);
        dialog.Open(instance, parent, callStack);
        doNotShowAgain = false;
        if (!continueAllowed) fatal = true;
        return 1;
    }
    bool fatal = false;
};

struct SOptions {
    bool debug = false;
    std::string saveDir;  // native
    std::string code = "code.okb";
    std::string gameDir;  // native
    std::string pcmOut;   // native; empty: no capture kept
};

// --pcm-out: a virtual clock that moves only when the script sleeps. On the main thread a sleep
// moves it through the sound output step by step, so the capture and the stepped buffer and
// fade threads see the same times on every run.
class CCaptureClock final : public platform::IClock {
public:
    uint32_t Milliseconds() override { return m_clock.Milliseconds(); }
    uint64_t PerformanceCounter() override { return m_clock.PerformanceCounter(); }
    uint64_t PerformanceFrequency() override { return m_clock.PerformanceFrequency(); }
    void Sleep(uint32_t ms) override {
        fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
        auto* device = engine ? dynamic_cast<fenno::CDirectSound*>(engine->GetBufferFactory()) : nullptr;
        if (device && std::this_thread::get_id() == m_main)
            device->Advance(m_clock, ms);
        else
            m_clock.Advance(ms);
    }

private:
    platform::VirtualClock m_clock{0};
    const std::thread::id m_main = std::this_thread::get_id();
};

// The capture of every run of the process (restarts append).
std::vector<int16_t> g_captured;

platform::audio::CaptureSink* SoundCapture() {
    fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
    auto* device = engine ? dynamic_cast<fenno::CDirectSound*>(engine->GetBufferFactory()) : nullptr;
    return device ? device->GetCapture() : nullptr;
}

// The components the main system's registry makes, in its order; torn down in reverse.
class CComponents {
public:
    CComponents() {
        mainexfile::CreateMainEXFile();
        exwriter::ClearHandles();
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        graph::CreateGraphImplement();
        zpkfactory::CreateZPKFactory();
        fenno::CreateSoundEngine();
        cgmanager::CreateCGManager();
        textfile::CreateTextFileManager();
        commonsystemdata::CreateCommonSystemData();
        passregister::CreatePassRegister();
        vsfile::CreateVSFile();
        httpdownloader::CreateHTTPDownloader();
        clipboard::CreateClipboard();
        hashmap::CreateHashMapTable();
        // Every start (and restart) draws fresh random sequences.
        math::CreateRandomGenerators();
        math::SeedMSequenceRandFromClock();
        math::SeedMTRandFromClock();
    }
    ~CComponents() {
        math::DestroyRandomGenerators();
        hashmap::ReleaseHashMapTable();
        clipboard::ReleaseClipboard();
        httpdownloader::ReleaseHTTPDownloader();
        vsfile::ReleaseVSFile();
        passregister::ReleasePassRegister();
        commonsystemdata::ReleaseCommonSystemData();
        textfile::ReleaseTextFileManager();
        cgmanager::DestroyCGManager();
        fenno::DestroySoundEngine();
        zpkfactory::DestroyZPKFactory();
        graph::ReleaseGraphImplement();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
        exwriter::ClearHandles();
        mainexfile::DestroyMainEXFile();
    }
    CComponents(const CComponents&) = delete;
    CComponents& operator=(const CComponents&) = delete;
};

// The engine start of the main system, for the engines that exist.
bool StartEngines(bool debug, bool keepCapture) {
    if (!mainexfile::LoadMainEXFile(mainsystem::GetMainSystem())) {
        usernotice::Error(common::Cp932(
            "外部定義ファイルの解析に失敗しました。\n詳細はIDEに出力します。\nIDEから起動してください。"));
        return false;
    }
    if (!fenno::InitSoundEngine()) {
        usernotice::Error(common::Cp932("サウンドエンジンの初期化に失敗しました。"));
        return false;
    }
    if (platform::audio::CaptureSink* capture = keepCapture ? SoundCapture() : nullptr) capture->SetRecording(true);
    common::CInterfacePtr<IZPKFile> archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    if (!manager || !manager->Init(archive, debug)) {
        usernotice::Error(common::Cp932("ＣＧマネージャの初期化に失敗しました。"));
        return false;
    }
    return true;
}

// What the main window does on the end-of-game message before it goes: write the persistent
// stores. The message-skip data joins when it exists. A restart never comes here.
void WritePersistentStores() {
    if (commonsystemdata::CCommonSystemData* store = commonsystemdata::GetCommonSystemData()) store->Save();
}

enum class ERunEnd { kEnded, kRestart, kLoadFailed, kEngineFailed, kFatal };

// Debug mode stands for a debug-information file that describes the script, whose function
// count the machine checks against the script's own: read the count without binding anything.
// -1 when the file does not load (the machine's own load then reports why).
int32_t CountScriptFunctions(const std::string& codeName) {
    vormelvm::CCodeModel model;
    model.SetLibraryBinding(false);
    if (!model.Load(codeName)) return -1;
    return static_cast<int32_t>(model.GetFunctions().size());
}

ERunEnd RunOnce(const SOptions& options, const std::string& gameFolder, const std::string& saveRoot,
                const std::string& saveName, const std::string& gameName) {
    host::SHostSettings settings;
    settings.gameFolder = gameFolder;
    settings.saveFolder = saveRoot;
    settings.saveFolderName = saveName;
    settings.codeName = options.code;
    settings.gameName = gameName;
    settings.debugMode = options.debug;
    settings.answerTimer = true;   // PassRegister paces its saves by it
    settings.answerWindow = true;  // the sound device asks for the window
    if (options.debug) {
        settings.debugFunctionCount = CountScriptFunctions(options.code);
        if (settings.debugFunctionCount < 0) return ERunEnd::kLoadFailed;
    }
    host::CHeadlessHost host(settings);
    host.Install();
    host.SetEXReaderListSource(&mainexfile::GetEXReaderList);
    CComponents components;

    bool engineFailed = false;
    host.SetStartEnginesHook([&] {
        engineFailed = !StartEngines(options.debug, !options.pcmOut.empty());
        return !engineFailed;
    });

    CConsoleErrorDialog dialog;
    vormelvm::CreateVM(0);
    vormelvm::CPellamVM* vm = vormelvm::GetVM();
    vm->SetErrorDialog(&dialog);
    // After a fatal report the machine only pumps; refusing the pump ends the run.
    host.SetPumpHook([&] {
        if (vm->GetRunState() == vormelvm::kPaused && !vm->GetContinue()) dialog.fatal = true;
        fenno::PumpSoundOutput();
        return !dialog.fatal;
    });

    ERunEnd end;
    if (!vm->Init(&host, &host)) {
        end = engineFailed ? ERunEnd::kEngineFailed : ERunEnd::kLoadFailed;
    } else {
        vm->Run();
        if (host.IsRestartRequested())
            end = ERunEnd::kRestart;
        else if (dialog.fatal || !host.IsShutdown())
            end = ERunEnd::kFatal;
        else
            end = ERunEnd::kEnded;
    }
    if (platform::audio::CaptureSink* capture = SoundCapture()) {
        std::vector<int16_t> samples = capture->TakeSamples();
        g_captured.insert(g_captured.end(), samples.begin(), samples.end());
    }
    // The end of the run releases what engines registered to be kept until then (the sound
    // engine finalises), before the components go.
    host.ClearCallbacks();
    if (end == ERunEnd::kEnded) WritePersistentStores();
    vm->SetErrorDialog(nullptr);
    vormelvm::SetVM(nullptr);
    return end;
}

bool ToEngine(const std::filesystem::path& path, std::string& engine) {
    return platform::files::ToEnginePath(path.string(), engine);
}

}  // namespace

int main(int argc, char** argv) {
    SOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return kExitEnded;
        } else if (a == "--debug") {
            options.debug = true;
        } else if ((a == "--save-dir" || a == "--code") && i + 1 < argc) {
            (a == "--code" ? options.code : options.saveDir) = argv[++i];
        } else if (a == "--pcm-out" && i + 1 < argc) {
            options.pcmOut = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            platform::ConsoleWrite("okbrun: unknown or incomplete option " + std::string(a) + "\n");
            Usage();
            return kExitUsage;
        } else if (options.gameDir.empty()) {
            options.gameDir = a;
        } else {
            platform::ConsoleWrite("okbrun: more than one GAME_DIR\n");
            return kExitUsage;
        }
    }
    if (options.gameDir.empty()) {
        Usage();
        return kExitUsage;
    }
    platform::SetBackend(platform::ChooseBackend(true));
    mainsystem::SetConsoleMode(true);
    CCaptureClock captureClock;
    std::filesystem::path pcmOut;
    if (!options.pcmOut.empty()) {
        pcmOut = std::filesystem::absolute(options.pcmOut);  // before the working folder changes
        platform::InstallClock(&captureClock);
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
    }

    std::error_code ec;
    const std::filesystem::path game = std::filesystem::absolute(options.gameDir, ec);
    // Both folders are resolved before the working folder changes.
    std::filesystem::path save =
        options.saveDir.empty() ? game / "SaveData" : std::filesystem::absolute(options.saveDir, ec);
    std::string gameFolder;
    if (ec || !std::filesystem::is_directory(game, ec) || !ToEngine(game.lexically_normal(), gameFolder)) {
        usernotice::Error(common::Cp932("ゲームフォルダが見つかりません【 ") + common::Cp932(options.gameDir) +
                          common::Cp932(" 】"));
        return kExitLoadFailed;
    }
    while (gameFolder.size() > 1 && gameFolder.back() == '\\') gameFolder.pop_back();
    if (!platform::files::SetCurrentFolder(gameFolder)) {
        usernotice::Error(common::Cp932("ゲームフォルダに移動できません【 ") + common::Cp932(options.gameDir) +
                          common::Cp932(" 】"));
        return kExitLoadFailed;
    }

    // The save folder is named by its parent (the save root, with a backslash) and its own name,
    // as the start-up ini names it below the user-data root.
    save = save.lexically_normal();
    if (!save.has_filename()) save = save.parent_path();
    std::string saveRoot, saveFolder;
    std::filesystem::create_directories(save, ec);
    if (ec || !ToEngine(save.parent_path(), saveRoot) || !ToEngine(save, saveFolder)) {
        usernotice::Error(common::Cp932("セーブフォルダを作成できません【 ") + common::Cp932(save.string()) +
                          common::Cp932(" 】"));
        return kExitLoadFailed;
    }
    if (saveRoot.empty() || saveRoot.back() != '\\') saveRoot += '\\';
    savedata::SetSaveFolder(saveFolder + "\\");
    std::filesystem::path gamePath = game.lexically_normal();
    if (!gamePath.has_filename()) gamePath = gamePath.parent_path();
    const std::string gameName = common::Cp932(gamePath.filename().string());  // no start-up ini: the folder's name

    hllbinder::InstallBinding();
    systemlib::RegisterSystemLibraries();
    enginelibs::RegisterEngineLibraries();
    commonsystemdata::RegisterCommonSystemDataLibrary();
    passregister::RegisterPassRegisterLibrary();
    vsfile::RegisterVSFileLibrary();
    textfile::RegisterTextFileLibrary();
    arraylib::RegisterArrayLibrary();
    hashmap::RegisterHashMapLibrary();
    stringlib::RegisterStringLibrary();
    mathlib::RegisterMathLibrary();
    vormelvmlib::RegisterVormelVMLibrary();
    delegatelib::RegisterDelegateLibrary();
    fileoperation::RegisterFileOperationLibrary();
    filedialog::RegisterFileDialogLibrary();
    clipboard::RegisterClipboardLibrary();
    httpdownloader::RegisterHTTPDownloaderLibrary();

    int status = -1;
    while (status < 0) {
        switch (RunOnce(options, gameFolder, saveRoot, common::Cp932(save.filename().string()), gameName)) {
        case ERunEnd::kEnded: status = kExitEnded; break;
        case ERunEnd::kRestart: break;  // the script asked for a restart: everything anew
        case ERunEnd::kLoadFailed: status = kExitLoadFailed; break;
        case ERunEnd::kEngineFailed: status = kExitEngineFailed; break;
        case ERunEnd::kFatal: status = kExitFatalError; break;
        }
    }
    if (!pcmOut.empty()) {
        platform::InstallClock(nullptr);
        const std::vector<uint8_t> wav = platform::audio::MakeWaveImage(g_captured);
        std::ofstream out(pcmOut, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!out) {
            platform::ConsoleWrite("okbrun: cannot write " + pcmOut.string() + "\n");
            if (status == kExitEnded) status = kExitUsage;
        }
    }
    return status;
}
