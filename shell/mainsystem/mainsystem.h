// The runner's root object: it reads the command line and the start-up ini, takes the
// single-instance lock, makes the main window, creates the components in the registry's order,
// runs the script machine (the program's main loop), restarts everything when the script asks,
// and tears it all down. Engines reach it through the process-wide main-system pointer and ask
// it for services by GUID.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debug/debugfile/debugfile.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/componentsupplier.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/win32only/processservices.h"
#include "libraries/binding/loaddll.h"
#include "shell/mainsystem/components.h"
#include "shell/mainsystem/engines.h"
#include "shell/mainsystem/smallservices.h"
#include "shell/mainsystem/vormexpath.h"
#include "shell/startup/inifile.h"

namespace mainsystem {

// How this run differs from the player's program.
struct SMainSystemOptions {
    // The headless runner (okbrun) runs side by side in tests: no single-instance lock.
    bool takeBootLock = true;
    // A game folder without "TamselStart.ini" runs on the defaults, named after its folder.
    bool iniOptional = false;
    std::string codeName;    // not empty: in place of the ini's CodeName
    std::string saveFolder;  // not empty: the save folder itself (engine path), in place of the roots
    // Debug mode without a debug-information file (its function count is the script's own).
    bool debugModeWithoutFile = false;
    // The components and engine starts to run; tests hand in fakes.
    std::vector<SComponent> components = DefaultComponents();
    std::vector<SEngineStart> engines = DefaultEngineStarts();
    // Told of every create and teardown step of the registry (tests).
    CComponentManager::Observer componentObserver;
    // Makes the main window; null: the runner's own (mainwindow::CMainWindow).
    std::function<IMainWindow*()> makeWindow;
    // A scripted run (event script, screenshots, WAV, limits): refused as a second copy it has
    // played nothing, so it ends with kExitAlreadyRunning where a player's start ends with 0.
    bool scriptedRun = false;
};

class CMainSystem final : public IMainSystem, public IInitMainSystem {
public:
    // Where a start or a run failed; kNone while all is well.
    enum class EFailure {
        kNone,
        kIni,
        kDebugFile,
        kSecondInstance,
        kBootLock,  // the single-instance lock could not be made
        kWindow,
        kComponents,
        kVM,
        kScript,
        kEngineStart,
        kSaveFolder,  // the save folder's path cannot be named on this system
    };

    explicit CMainSystem(SMainSystemOptions options = {});
    ~CMainSystem() override;
    CMainSystem(const CMainSystem&) = delete;
    CMainSystem& operator=(const CMainSystem&) = delete;

    bool Init(std::uintptr_t instance, const std::string& commandLine);
    // The main loop; the exit code.
    int Run();
    // Safe to call more than once.
    void Shutdown();

    EFailure GetFailure() const { return m_failure; }
    // The process exit status for what happened: the exit code of a run, 0 for a refused second
    // copy (kExitAlreadyRunning in a scripted run), otherwise the failed step's status
    // (exitstatus.h).
    int ExitStatusAfterFailedInit() const;
    int ExitStatusAfterRun(int runResult) const;

    // ---- IMainSystem
    void* QueryInterface(const common::GUID* iid) override;
    const char* GetVersionString() override { return m_versionString.c_str(); }
    void ClearCallbacks() override { m_callbacks.Clear(); }
    void RequestRestart() override;
    bool IsRestartRequested() override { return m_restartRequested; }
    void SetRestarting(bool restarting) override { m_restarting = restarting; }
    bool IsRestarting() override { return m_restarting; }

    // ---- IInitMainSystem
    bool StartEngines() override;

    // ---- for the program and tests
    startup::CIniFile& Ini() { return m_ini; }
    CVormexPath& Paths() { return m_paths; }
    IMainWindow* Window() const { return m_window.Get(); }
    const std::string& GetDLLFolder() const { return m_dllFolder; }
    std::uintptr_t GetIDEWindow() { return m_ideWnd.GetIDEWindow(); }
    bool IsDebugPluginFlag() const { return m_debugPluginFlag; }
    const std::string& GetSaveFolderPath() const { return m_saveFolderPath; }
    vormelvm::IVM* GetVM() const { return m_vm.Get(); }
    const debugfile::CDebugFile& DebugFile() const { return m_debugFile; }

private:
    void ApplyCommandLine(const std::string& commandLine);
    bool LoadIni();
    // False (with its notice) when the save folder cannot become a path; a user folder that
    // could not be had is told here too.
    bool SetUpFolders();
    bool CreateComponents();
    bool StartComponents(bool firstStart);
    void ReleaseComponents();
    // The game's end was asked for from outside it (the player's close, a signal, a limit, a lost
    // display, an end handed over): a restart asked for with it does not happen.
    bool EndOnItsWay() const;
    bool Fail(EFailure failure);

    SMainSystemOptions m_options;
    win32only::CDualBoot m_dualBoot;
    bool m_initDone = false;
    std::uintptr_t m_instance = 0;
    startup::CIniFile m_ini;
    debugfile::CDebugFile m_debugFile;
    common::CInterfacePtr<IMainWindow> m_window;
    CTimer m_timer;
    CVormexPath m_paths;
    CIDEWnd m_ideWnd;
    std::string m_versionString;
    CLoadDLL m_loadDLL;
    std::string m_dllFolder;
    CComponentManager m_components;
    common::CInterfacePtr<IComponentSupplier> m_supplier;
    CVMHolder m_vm;
    CSetCallback m_callbacks;
    CGameVersion m_gameVersion;
    bool m_restartRequested = false;
    bool m_restarting = false;
    CSystemVariable m_systemVariables;
    bool m_debugPluginFlag = false;

    std::string m_saveFolderPath;
    bool m_timerResolutionRaised = false;
    EFailure m_failure = EFailure::kNone;
    bool m_engineStartFailed = false;
    // Components are process-wide: a main system that never made them (a refused second copy)
    // must not tear down another's.
    bool m_componentsMade = false;
};

}  // namespace mainsystem
