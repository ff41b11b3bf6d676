#include "shell/mainsystem/mainsystem.h"

#include <utility>
#include <vector>

#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/clock.h"
#include "foundation/thread/processwait.h"
#include "libraries/savedata/savedata.h"
#include "movie/factory.h"
#include "platform/termination.h"
#include "shell/mainsystem/cmdline.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainwindow/mainwindow.h"
#include "vm/api/errormsgbox.h"
#include "vm/codemodel.h"
#include "vm/vm.h"

namespace mainsystem {
namespace {

// The folder's own name: the game's name when there is no ini to give one.
std::string FolderName(const std::string& folder) {
    filesystem::CFilePath path(folder);
    path.RemoveBackslash();
    return path.GetFileName();
}

// Functions of the compiled script, for debug mode without a debug file; -1 when it does not
// load. Quiet: the machine's own load then says why, once.
int32_t CountScriptFunctions(const std::string& codeName) {
    vormelvm::CCodeModel model;
    model.SetLibraryBinding(false);
    model.SetQuiet(true);
    if (!model.Load(codeName)) return -1;
    return static_cast<int32_t>(model.GetFunctions().size());
}

std::string WithoutBackslash(const std::string& path) {
    filesystem::CFilePath p(path);
    p.RemoveBackslash();
    return p.GetPath();
}

// The game folder names the folders of its saves' path: the title must be exactly one folder below
// the user root and SaveFolder a path inside it, or the saves land in another game's folder,
// outside the root or nowhere. Both are checked whole, as the path will hold them (a NUL the ini
// kept cuts the text every getter gives). The notice names the first that is not, as the player
// can read it.
bool NamesFolders(CVormexPath& paths, const std::string& game, const std::string& save) {
    struct SName {
        const char* key;
        const std::string& name;
        const char* what;
        std::string why;
    };
    std::vector<SName> names;
    if (paths.IsNamedByGame())
        names.push_back({"GameName", game, "no single folder", filesystem::WhyNoFolderName(game)});
    names.push_back({"SaveFolder", save, "no folder inside the user root", filesystem::WhyNoFolderPath(save)});
    for (const SName& n : names) {
        if (n.why.empty()) continue;
        std::string folder =
            filesystem::ShownPath(paths.IsNamedByGame() ? paths.GetGamesFolder() : paths.GetUserFolder());
        for (const std::string& part : {paths.IsNamedByGame() ? game : std::string(), save})
            if (!part.empty()) folder += "/" + common::ShowableCp932(part);
        usernotice::Error(common::Cp932("セーブフォルダを作成できません【 ") + folder +
                          common::Cp932(" 】\nこの名前のフォルダはこのシステムでは作れません\n") + n.key + " \"" +
                          common::ShowableCp932(n.name) + "\" names " + n.what + ": " + n.why);
        return false;
    }
    return true;
}

}  // namespace

CMainSystem::CMainSystem(SMainSystemOptions options)
    : m_options(std::move(options)), m_components(m_options.components) {
    m_components.SetObserver(m_options.componentObserver);
}

CMainSystem::~CMainSystem() {
    Shutdown();
    m_vm.ReleaseVM();
    m_window.Reset();
}

bool CMainSystem::Fail(EFailure failure) {
    if (m_failure == EFailure::kNone) m_failure = failure;
    return false;
}

void CMainSystem::ApplyCommandLine(const std::string& commandLine) {
    CCmdLineCutter cutter;
    if (!cutter.Cut(commandLine)) return;  // a malformed line is ignored as a whole
    for (const CCmdLineCutter::SItem& item : cutter.GetItems()) {
        if (item.key == "D") {
            m_dllFolder = item.value;
        } else if (item.key == "H") {
            uint32_t handle = 0;
            if (ScanHex(item.value, handle))
                m_ideWnd.SetHandle(handle);
            else
                usernotice::Error(common::Cp932("実行引数【 H 】のパラメータが不明です"));
        } else if (item.key == "P") {
            uint32_t process = 0;
            // The polling wait of processwait.h (no pump); thread.h has a one-argument one too.
            if (ScanUnsigned(item.value, process)) thread::WaitForProcessExit(process, {});
        } else if (item.key == "A") {
            m_debugPluginFlag = true;
        } else if (item.key == "C") {
            SetConsoleMode(true);
        }
    }
}

bool CMainSystem::LoadIni() {
    if (m_options.iniOptional && !filesystem::FileExists("TamselStart.ini")) {
        m_ini.SetGameName(FolderName(GameFolder()));
    } else if (!m_ini.Load("TamselStart.ini")) {
        return false;
    }
    if (!m_options.codeName.empty()) m_ini.SetCodeName(m_options.codeName);
    return true;
}

bool CMainSystem::SetUpFolders() {
    const std::string& game = m_ini.GameNameAsWritten();
    m_paths.Set(game);
    if (!m_options.saveFolder.empty()) {
        // The save folder given directly: its parent is the user root, its name the ini's.
        filesystem::CFilePath save(m_options.saveFolder);
        save.RemoveBackslash();
        filesystem::CFilePath parent(save.GetDirectory());
        parent.AddBackslash();
        m_paths.SetUserFolder(parent.GetPath());
        m_ini.SetSaveFolder(save.GetFileName());
    } else if (!NamesFolders(m_paths, game, m_ini.SaveFolderAsWritten())) {
        return false;
    }
    const std::string user = m_paths.GetUserFolder();
    m_saveFolderPath = user + m_ini.GetSaveFolder() + "\\";
    // A path this system cannot spell (a save folder given directly, a root) would leave a game
    // that plays and never keeps a save: the start stops instead.
    if (!filesystem::CanNamePath(m_saveFolderPath)) {
        usernotice::Error(common::Cp932("セーブフォルダを作成できません【 ") + m_saveFolderPath +
                          common::Cp932(" 】\nこの名前のフォルダはこのシステムでは作れません"));
        return false;
    }
    if (m_paths.IsUserFolderMissing()) {
        // Saves still work, but a later start that has the player's folder again will not find
        // them there: said once per start.
        common::TraceOutputLine("no user data folder could be made: saves go to the game folder, " + m_saveFolderPath);
        usernotice::ShowMessage(
            common::Cp932("ユーザーデータフォルダを作成できないため、セーブデータはゲームフォルダに保存します\n【 ") +
            m_saveFolderPath + common::Cp932(" 】"));
    }
    savedata::SetSaveFolder(m_saveFolderPath);
    // A folder that cannot be made is not reported here: the writes into it fail where they happen.
    filesystem::CreateFolderTree(WithoutBackslash(m_saveFolderPath));
    filesystem::CreateFolderTree(user + "Screenshot");
    if (m_debugFile.IsDebugMode()) filesystem::CreateFolderTree(m_saveFolderPath + "Snapshot");
    return true;
}

bool CMainSystem::Init(std::uintptr_t instance, const std::string& commandLine) {
    m_failure = EFailure::kNone;
    m_instance = instance;
    ApplyCommandLine(commandLine);
    if (!LoadIni()) return Fail(EFailure::kIni);
    if (!m_debugFile.Load(common::RemoveExtension(m_ini.GetCodeName()) + ".DebugA")) return Fail(EFailure::kDebugFile);
    if (m_options.debugModeWithoutFile && !m_debugFile.IsDebugMode())
        m_debugFile.SetDebugModeWithoutFile(CountScriptFunctions(m_ini.GetCodeName()));
    // First: the captions of the notices below, readable whatever bytes the ini holds.
    SetGameName(common::ShowableCp932(m_ini.GetGameName()));
    // The single-instance lock is named after BootName: a line break or an invisible byte there
    // names a lock nobody can read off the title, refused before anything is made.
    if (const std::string why = filesystem::WhyControlByte(m_ini.GetBootName()); !why.empty()) {
        usernotice::Error(common::Cp932("【 TamselStart.ini 】の BootName は多重起動防止ロックの名前に使えません\n") +
                          "BootName \"" + common::ShowableCp932(m_ini.GetBootName()) + "\" names no lock: " + why);
        return Fail(EFailure::kIni);
    }
    if (!SetUpFolders()) return Fail(EFailure::kSaveFolder);
    if (m_options.takeBootLock && !m_dualBoot.CreateBootMutex(m_ini.GetBootName())) {
        if (m_dualBoot.GetLastResult() == platform::process::LockResult::HeldElsewhere) {
            usernotice::Error(common::FormatString(common::Cp932("『%s』は、\n既に起動しています"), GameName()));
            return Fail(EFailure::kSecondInstance);
        }
        // Told as "already running", a lock nobody holds would let anyone who can plant the
        // runtime folder stop the game while the start reads as a success.
        usernotice::Error(common::FormatString(common::Cp932("『%s』の多重起動防止ロックの作成に失敗しました\n%s"),
                                               GameName(), common::Cp932(m_dualBoot.GetFailureReason())));
        return Fail(EFailure::kBootLock);
    }
    m_timerResolutionRaised = common::SetTimerResolution();
    m_window.Attach(m_options.makeWindow ? m_options.makeWindow() : new mainwindow::CMainWindow());
    if (m_window.IsNull() || !m_window->Create(this)) return Fail(EFailure::kWindow);
    if (!StartComponents(true)) return Fail(EFailure::kComponents);
    m_initDone = true;
    m_window->DeleteWindowSetting();
    return true;
}

bool CMainSystem::CreateComponents() {
    m_componentsMade = true;
    ReleaseComponents();
    m_supplier.Attach(new CComponentSupplier());
    if (!m_components.Create(m_instance, this, m_supplier.Get())) return false;
    // The movie sprite lies below the movie player and reaches it through this hook.
    partsengine::SetMoviePlayerFactory(&ovek::CreateMoviePlayer);
    std::vector<std::string> names = m_ini.GetLoadDLLList();
    filesystem::CFilePath fallback(m_paths.GetGameFolder());
    fallback += m_ini.GetDLLFolder();
    return m_loadDLL.Load(names, m_dllFolder, fallback.GetPath(), m_supplier.Get());
}

bool CMainSystem::StartComponents(bool firstStart) {
    m_engineStartFailed = false;
    if (!CreateComponents()) {
        usernotice::Error(common::Cp932("コンポーネントの初期化に失敗しました"));
        return Fail(EFailure::kComponents);
    }
    if (!m_window->AttachInputDevices()) return Fail(EFailure::kComponents);
    m_timer.Reset();
    if (!m_vm.CreateVM(m_instance)) return Fail(EFailure::kVM);
    if (!m_vm.Get()->Init(this, this)) {
        Fail(m_engineStartFailed ? EFailure::kEngineStart : EFailure::kScript);
        Shutdown();
        return false;
    }
    m_versionString = MakeVersionString(m_gameVersion.GetVersion());
    const bool debug = m_debugFile.IsDebugMode();
    if (firstStart && debug) {
        m_window->SetTitle((std::string(m_ini.GetGameName()) + " [ " + m_versionString + " ]").c_str());
        m_window->AddDebugMenu();
    }
    if (debug) m_window->LoadDebugPlugins(firstStart, m_debugPluginFlag);
    if (firstStart && m_window->GetSavedFullScreen()) m_window->EnterFullScreen();
    return true;
}

void CMainSystem::ReleaseComponents() {
    if (!m_componentsMade) return;
    partsengine::SetMoviePlayerFactory(nullptr);
    m_loadDLL.Free();
    m_supplier.Reset();
    m_components.Teardown();
}

bool CMainSystem::StartEngines() {
    SEngineContext context;
    context.mainSystem = this;
    context.vm = m_vm.Get();
    if (RunEngineStarts(m_options.engines, context)) return true;
    m_engineStartFailed = true;
    return false;
}

int CMainSystem::Run() {
    for (;;) {
        vormelvm::IVM* vm = m_vm.Get();
        if (!vm) {
            Shutdown();
            return 0;
        }
        vm->Run();
        m_callbacks.Clear();
        m_window->UnloadDebugPlugins();
        m_vm.ReleaseVM();
        if (!m_restartRequested) break;
        if (EndOnItsWay()) {
            // A close, a signal, a limit or a lost display came with the restart: the game ends,
            // its close taken from the queue, instead of starting again.
            m_restartRequested = false;
            SetRestarting(false);
            while (m_window->PumpMessages()) {
            }
            break;
        }
        m_window->Finish();
        m_restartRequested = false;
        ReleaseComponents();
        if (!StartComponents(false)) {
            // A restart that cannot start again ends the run as a failure (its step's status),
            // not as a success.
            return ExitStatusAfterFailedInit();
        }
    }
    const int exitCode = m_window->GetExitCode();
    Shutdown();
    return exitCode;
}

void CMainSystem::Shutdown() {
    if (m_window.IsValid()) {
        m_window->ReleaseView();
        while (m_window->PumpMessages()) {
        }
    }
    ReleaseComponents();
    if (m_window.IsValid()) m_window->ReleaseGraphicsDevice();
    if (m_timerResolutionRaised) {
        common::EndTimerResolution();
        m_timerResolutionRaised = false;
    }
}

int CMainSystem::ExitStatusAfterFailedInit() const {
    switch (m_failure) {
    case EFailure::kNone: return kExitEnded;
    case EFailure::kSecondInstance: return m_options.scriptedRun ? kExitAlreadyRunning : kExitEnded;
    case EFailure::kBootLock: return kExitBootLockFailed;
    case EFailure::kEngineStart: return kExitEngineFailed;
    case EFailure::kWindow: return kExitNoWindow;
    default: return kExitStartFailed;
    }
}

int CMainSystem::ExitStatusAfterRun(int runResult) const {
    return m_failure == EFailure::kNone ? runResult : ExitStatusAfterFailedInit();
}

bool CMainSystem::EndOnItsWay() const {
    if (platform::EndPending()) return true;
    // The script's own EndGame beside its restart keeps its order: the restarted run takes it.
    auto* window = dynamic_cast<mainwindow::CMainWindow*>(m_window.Get());
    return window && window->IsClosing();
}

void CMainSystem::RequestRestart() {
    if (m_restartRequested) return;
    m_restartRequested = true;
    SetRestarting(true);
}

void* CMainSystem::QueryInterface(const common::GUID* iid) {
    if (!iid) return nullptr;
    if (m_window.IsValid())
        if (void* answer = m_window->QueryInterface(iid)) return answer;
    const common::GUID& g = *iid;
    if (common::IsSameGUID(g, iid::IMainWindow)) return m_window.Get();
    if (common::IsSameGUID(g, iid::ITimer)) return static_cast<ITimer*>(&m_timer);
    if (common::IsSameGUID(g, iid::IVormidIni)) return static_cast<IVormidIni*>(&m_ini);
    if (common::IsSameGUID(g, iid::IVormidIni2)) return static_cast<IVormidIni2*>(&m_ini);
    if (common::IsSameGUID(g, iid::ISetCallback)) return static_cast<ISetCallback*>(&m_callbacks);
    if (common::IsSameGUID(g, iid::IGameVersion)) return static_cast<IGameVersion*>(&m_gameVersion);
    if (common::IsSameGUID(g, iid::IVormexPath)) return static_cast<IVormexPath*>(&m_paths);
    if (common::IsSameGUID(g, iid::IVM)) return m_vm.Get();
    // The box is the machine's: engines ask here so that they need not know the machine.
    if (common::IsSameGUID(g, vormelvm::kErrorMsgBoxGuid))
        return m_vm.Get() ? m_vm.Get()->QueryInterface(iid) : nullptr;
    if (common::IsSameGUID(g, iid::IIDEWnd)) return static_cast<IIDEWnd*>(&m_ideWnd);
    if (common::IsSameGUID(g, iid::IDebugMode)) return static_cast<IDebugMode*>(&m_debugFile);
    if (common::IsSameGUID(g, iid::IEXReaderList)) {
        // The one answer with a reference: the caller releases it.
        common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
        IEXReaderList* p = list.Get();
        if (p) p->AddRef();
        return p;
    }
    if (common::IsSameGUID(g, iid::IDebugFile)) return static_cast<IDebugFile*>(&m_debugFile);
    if (common::IsSameGUID(g, iid::ISystemVariable)) return static_cast<ISystemVariable*>(&m_systemVariables);
    return nullptr;
}

}  // namespace mainsystem
