// A main system without a window: it answers every service the script machine asks for at
// start-up (message pump, shutdown, paths, start-up ini, game version, debug mode and debug
// file, engine start) from plain settings. Tools and tests run the machine on it; a pump hook
// stands in for the window's messages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/services.h"

namespace host {

struct SHostSettings {
    std::string gameFolder;  // without a trailing backslash
    std::string saveFolder;  // full path ending in a backslash
    std::string codeName = "code.okb";
    std::string gameName;
    std::string regName;
    std::string saveFolderName = "SaveData";
    bool debugMode = false;          // IDebugMode's answer
    int32_t debugFunctionCount = 0;  // IDebugFile's function count
    // IDebugFile's named values; none by default, so every Emvo constant is absent.
    struct SNamedValues {
        std::map<std::string, int32_t> ints;
        std::map<std::string, float> floats;
        std::map<std::string, std::string> strings;
        std::map<std::string, bool> bools;
    } namedValues;
    bool startEnginesResult = true;
    // Answer ITimer: milliseconds of the installed clock since the host was made (the main system
    // resets its timer before each start of the engines). Off: no timer, as before.
    bool answerTimer = false;
    // Answer IMainWindow with a window handle of 0 (the sound device asks for one).
    bool answerWindow = false;
};

class CHeadlessHost final : public IMainSystem,
                            public IInitMainSystem,
                            public IWinMsg,
                            public IShutdown,
                            public IVormexPath,
                            public IVormidIni,
                            public IGameVersion,
                            public IDebugMode,
                            public IDebugFile,
                            public ITimer,
                            public ISetCallback,
                            public IMainWindowHandle {
public:
    explicit CHeadlessHost(SHostSettings settings = {});
    ~CHeadlessHost() override;

    // ---- IMainSystem
    void* QueryInterface(const common::GUID* iid) override;
    const char* GetVersionString() override { return ""; }
    // Releases every object registered through ISetCallback, once.
    void ClearCallbacks() override;
    void RequestRestart() override;
    bool IsRestartRequested() override { return m_restartRequested; }
    void SetRestarting(bool restarting) override { m_restarting = m_restarting || restarting; }
    bool IsRestarting() override { return m_restarting; }

    // ---- IInitMainSystem
    bool StartEngines() override;

    // ---- IWinMsg: false once shut down, quit or a restart is pending; otherwise the pump hook
    // decides (true without one).
    bool PumpMessages() override;
    // ---- IShutdown
    void Shutdown() override { m_shutdown = true; }
    // ---- IVormexPath
    const char* GetGameFolder() override { return m_gameFolderWithSlash.c_str(); }
    const char* GetSaveFolder() override { return m_settings.saveFolder.c_str(); }
    // ---- IVormidIni
    const char* GetGameName() override { return m_settings.gameName.c_str(); }
    const char* GetRegName() override { return m_settings.regName.c_str(); }
    const char* GetCodeName() override { return m_settings.codeName.c_str(); }
    const char* GetSaveFolderName() override { return m_settings.saveFolderName.c_str(); }
    // ---- IGameVersion
    void SetGameVersion(int32_t version) override { m_gameVersion = version; }
    int32_t GetGameVersion() override { return m_gameVersion; }
    // ---- IDebugMode, IDebugFile
    bool IsDebugMode() override { return m_settings.debugMode; }
    int32_t GetFunctionCount() override { return m_settings.debugFunctionCount; }
    bool HasNamedInt(const char* name) override { return name && m_settings.namedValues.ints.count(name); }
    int32_t GetNamedInt(const char* name) override;
    bool HasNamedFloat(const char* name) override { return name && m_settings.namedValues.floats.count(name); }
    float GetNamedFloat(const char* name) override;
    bool HasNamedString(const char* name) override { return name && m_settings.namedValues.strings.count(name); }
    const char* GetNamedString(const char* name) override;
    bool HasNamedBool(const char* name) override { return name && m_settings.namedValues.bools.count(name); }
    bool GetNamedBool(const char* name) override;
    // ---- ITimer (only with answerTimer)
    int32_t GetElapsedMilliseconds() override;

    // ---- ISetCallback: kept until ClearCallbacks (the end of the VM's run) or the destructor.
    void SetCallback(IInterface* object) override;
    size_t GetCallbackCount() const { return m_callbacks.size(); }
    // ---- IMainWindowHandle (only with answerWindow)
    std::uintptr_t GetWindowHandle() override { return 0; }

    // ---- control
    // Called on every pump that is not refused; its answer is the pump's (false: quit seen).
    void SetPumpHook(std::function<bool()> hook) { m_pumpHook = std::move(hook); }
    // Runs the engine start-up in place of the fixed answer of the settings.
    void SetStartEnginesHook(std::function<bool()> hook) { m_startEnginesHook = std::move(hook); }
    // Posts the quit message: every later pump answers false.
    void Quit() { m_quit = true; }
    int32_t GetPumpCount() const { return m_pumpCount; }
    int32_t GetEngineStarts() const { return m_engineStarts; }
    bool IsShutdown() const { return m_shutdown; }
    // The next queries for this GUID answer null (start-up failure paths).
    void Withhold(const common::GUID& iid) { m_withheld.push_back(iid); }
    // Where the main EX reader list comes from (mainexfile::GetEXReaderList): it is handed out,
    // without a reference, for iid::IEXReaderList. Without a source that GUID gives null.
    using EXReaderListSource = common::CInterfacePtr<IEXReaderList> (*)();
    void SetEXReaderListSource(EXReaderListSource source) { m_exReaderListSource = source; }
    // Installs the host as the process-wide main system and sets the game folder; the destructor
    // uninstalls it. (The save-data service's folder is set by whoever owns that service.)
    void Install();

private:
    SHostSettings m_settings;
    std::string m_gameFolderWithSlash;
    std::function<bool()> m_pumpHook;
    std::function<bool()> m_startEnginesHook;
    std::vector<common::GUID> m_withheld;
    std::vector<common::CInterfacePtr<IInterface>> m_callbacks;
    EXReaderListSource m_exReaderListSource = nullptr;
    uint32_t m_timerOrigin = 0;
    int32_t m_gameVersion = 0;
    int32_t m_pumpCount = 0;
    int32_t m_engineStarts = 0;
    bool m_quit = false;
    bool m_shutdown = false;
    bool m_restartRequested = false;
    bool m_restarting = false;
    bool m_installed = false;
};

}  // namespace host
