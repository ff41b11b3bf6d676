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
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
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
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/host/headlesshost.h"
#include "vm/vm.h"

namespace {

constexpr int kExitEnded = 0;
constexpr int kExitUsage = 2;
constexpr int kExitLoadFailed = 3;
constexpr int kExitEngineFailed = 4;
constexpr int kExitFatalError = 5;

void Usage() {
    platform::ConsoleWrite(
        "usage: okbrun [--debug] [--save-dir DIR] [--code NAME] GAME_DIR\n"
        "  Runs the compiled script NAME (default code.okb) of GAME_DIR without a window. The\n"
        "  working folder is GAME_DIR; notices and VM errors are written to standard output.\n"
        "  --debug         debug mode on (TraceText and TraceTextLine print)\n"
        "  --save-dir DIR  the save folder (default GAME_DIR/SaveData; created when missing)\n"
        "  --code NAME     the compiled-script file in GAME_DIR\n"
        "Engines started before the script, in this order:\n"
        "  the main external-definition file <code stem>EX.ex (missing: empty; with --debug also\n"
        "    DebugData/01_First/EX in front and DebugData/02_Last/EX behind),\n"
        "  CG manager, with the archive <code stem>CG.zpk\n"
        "  text-surface manager, with the glyph pack <code stem>Font.fnl (read when a text asks)\n"
        "When the script ends the game, the persistent stores (CommonSystemData.sav) are written\n"
        "  to the save folder; a restart does not write them.\n"
        "Not built yet, skipped: the sound engine, the sprite engine, message skip, the random\n"
        "  generators' seeding, the parts engine's GUI start-up and the ADV engine.\n"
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
};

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
        cgmanager::CreateCGManager();
        textsurface::CreateTextSurfaceManager();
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
        textsurface::DestroyTextSurfaceManager();
        cgmanager::DestroyCGManager();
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
bool StartEngines(bool debug) {
    if (!mainexfile::LoadMainEXFile(mainsystem::GetMainSystem())) {
        usernotice::Error(common::Cp932(
            "外部定義ファイルの解析に失敗しました。\n詳細はIDEに出力します。\nIDEから起動してください。"));
        return false;
    }
    common::CInterfacePtr<IZPKFile> archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    if (!manager || !manager->Init(archive, debug)) {
        usernotice::Error(common::Cp932("ＣＧマネージャの初期化に失敗しました。"));
        return false;
    }
    if (!textsurface::InitTextSurfaceManager()) {
        usernotice::Error(common::Cp932("テキストサーフェイスの初期化に失敗しました。"));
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
    settings.answerTimer = true;  // PassRegister paces its saves by it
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
        engineFailed = !StartEngines(options.debug);
        return !engineFailed;
    });

    CConsoleErrorDialog dialog;
    vormelvm::CreateVM(0);
    vormelvm::CPellamVM* vm = vormelvm::GetVM();
    vm->SetErrorDialog(&dialog);
    // After a fatal report the machine only pumps; refusing the pump ends the run.
    host.SetPumpHook([&] {
        if (vm->GetRunState() == vormelvm::kPaused && !vm->GetContinue()) dialog.fatal = true;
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

    for (;;) {
        switch (RunOnce(options, gameFolder, saveRoot, common::Cp932(save.filename().string()), gameName)) {
        case ERunEnd::kEnded: return kExitEnded;
        case ERunEnd::kRestart: continue;  // the script asked for a restart: everything anew
        case ERunEnd::kLoadFailed: return kExitLoadFailed;
        case ERunEnd::kEngineFailed: return kExitEngineFailed;
        case ERunEnd::kFatal: return kExitFatalError;
        }
    }
}
