// Test doubles of the shell's process-wide state: a main system answering chosen GUIDs, a host
// answering every service the script machine asks for from plain settings, an output-log sink
// that records its lines, and a guard that captures the console and debugger and restores every
// process-wide value afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/idewnd.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/termination.h"

namespace testing_shell {

class FakeMainSystem : public IMainSystem {
public:
    void Answer(const common::GUID& iid, void* object) {
        std::lock_guard lk(m_lock);
        m_answers.emplace_back(iid, object);
    }
    int QueriesFor(const common::GUID& iid) {
        std::lock_guard lk(m_lock);
        int n = 0;
        for (const auto& g : m_asked) n += common::IsSameGUID(g, iid) ? 1 : 0;
        return n;
    }

    // GUIDs without an answer of their own go to `ask`, as the main window hands them on to the
    // debug plug-ins. Set before other threads ask.
    void Forward(std::function<void*(const common::GUID&)> ask) { m_forward = std::move(ask); }

    void* QueryInterface(const common::GUID* iid) override {
        std::lock_guard lk(m_lock);
        m_asked.push_back(*iid);
        for (const auto& [g, p] : m_answers)
            if (common::IsSameGUID(g, *iid)) return p;
        return m_forward ? m_forward(*iid) : nullptr;
    }
    const char* GetVersionString() override { return "1.00"; }
    void ClearCallbacks() override {}
    void RequestRestart() override {}
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }

private:
    std::mutex m_lock;
    std::vector<std::pair<common::GUID, void*>> m_answers;
    std::vector<common::GUID> m_asked;
    std::function<void*(const common::GUID&)> m_forward;
};

// The start-up ini's answers with their defaults; tests set the fields they need.
class FakeVormidIni : public IVormidIni2 {
public:
    std::string gameName, regName, codeName = "code.okb", dllFolder = "DLL", saveFolder = "SaveData";
    std::vector<std::string> loadDLL;
    bool useJoypad = false;

    int32_t GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return gameName.c_str(); }
    const char* GetRegName() override { return regName.c_str(); }
    const char* GetCodeName() override { return codeName.c_str(); }
    const char* GetDLLFolder() override { return dllFolder.c_str(); }
    const char* GetLoadDLL(int32_t index) override {
        return index >= 0 && index < static_cast<int32_t>(loadDLL.size()) ? loadDLL[index].c_str() : nullptr;
    }
    const char* GetSaveFolder() override { return saveFolder.c_str(); }
    bool IsUseJoypad() override { return useJoypad; }
    int32_t GetViewWidth() override { return 1280; }
    int32_t GetViewHeight() override { return 720; }
    int32_t GetSubViewWidth() override { return 1280; }
    int32_t GetSubViewHeight() override { return 720; }
};

// A main window that only has a handle: for engines that ask the main system for IMainWindow to
// learn its handle (dialog owners, the sound device). Every other slot answers 0/false.
class FakeMainWindow : public common::NotifyRefCounter<IMainWindow> {
public:
    explicit FakeMainWindow(std::uintptr_t handle = 0) : hwnd(handle) {}
    void Notify(int32_t) override {}
    bool Create(IMainSystem*) override { return true; }
    bool AttachInputDevices() override { return true; }
    void AddDebugMenu() override {}
    void LoadDebugPlugins(bool, bool) override {}
    bool SetTitle(const char*) override { return true; }
    void SaveSystemData() override {}
    void ReleaseView() override {}
    void ReleaseGraphicsDevice() override {}
    void UnloadDebugPlugins() override {}
    int32_t GetExitCode() override { return 0; }
    void Finish() override {}
    bool PumpMessages() override { return true; }
    std::uintptr_t GetHWND() override { return hwnd; }
    bool ResetWindowPlacement() override { return false; }
    bool IsActive() override { return true; }
    bool Redraw() override { return true; }
    int32_t GetScaledWidth() override { return 1280; }
    int32_t GetScaledHeight() override { return 720; }
    int32_t GetViewWidth() override { return 1280; }
    int32_t GetViewHeight() override { return 720; }
    bool SetViewSize(int32_t, int32_t) override { return false; }
    bool SetScale(float) override { return false; }
    float GetScale() override { return 1.0f; }
    bool SetWindowPosition(int32_t, int32_t) override { return false; }
    int32_t GetWindowX() override { return 0; }
    int32_t GetWindowY() override { return 0; }
    bool GetSavedFullScreen() override { return false; }
    bool IsFullScreen() override { return false; }
    bool EnterFullScreen() override { return false; }
    bool LeaveFullScreen() override { return false; }
    bool SetFreeResize(bool) override { return false; }
    bool IsFreeResize() override { return false; }
    bool SaveScreenshot(const char*, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool SetResizable(bool) override { return false; }
    bool IsResizable() override { return false; }
    void* QueryInterface(const common::GUID*) override { return nullptr; }
    bool DeleteWindowSetting() override { return false; }

    std::uintptr_t hwnd;
};

struct SHostSettings {
    std::string gameFolder;  // without a trailing backslash
    std::string saveFolder;  // the user-data root, ending in a backslash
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
    // When set, IDebugFile is answered by this file (a loaded debugfile::CDebugFile) instead of
    // the host's own, which describes nothing but the counts and values above.
    IDebugFile* debugFile = nullptr;
    bool startEnginesResult = true;
    // Answer ITimer: milliseconds of the installed clock since the host was made. Off: no timer.
    bool answerTimer = false;
    // Answer IMainWindow with a window of handle 0 (the sound device asks for one).
    bool answerWindow = false;
};

// A main system without a window for machine and library tests: it answers the services the
// machine asks for at start-up from plain settings; a pump hook stands in for the window.
class FakeHost final : public IMainSystem,
                       public IInitMainSystem,
                       public IWinMsg,
                       public IShutdown,
                       public IVormexPath,
                       public IGameVersion,
                       public IDebugMode,
                       public IDebugFile,
                       public ITimer,
                       public ISetCallback {
public:
    explicit FakeHost(SHostSettings settings = {}) : m_settings(std::move(settings)) {
        m_gameFolderWithSlash = m_settings.gameFolder;
        while (!m_gameFolderWithSlash.empty() &&
               (m_gameFolderWithSlash.back() == '\\' || m_gameFolderWithSlash.back() == '/'))
            m_gameFolderWithSlash.pop_back();
        m_gameFolderWithSlash += '\\';
        m_ini.gameName = m_settings.gameName;
        m_ini.regName = m_settings.regName;
        m_ini.codeName = m_settings.codeName;
        m_ini.saveFolder = m_settings.saveFolderName;
        m_timerOrigin = platform::CurrentClock().Milliseconds();
    }
    ~FakeHost() override {
        if (m_installed && mainsystem::GetMainSystem() == this) mainsystem::SetMainSystem(nullptr);
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // ---- IMainSystem
    void* QueryInterface(const common::GUID* iid) override {
        if (!iid) return nullptr;
        for (const common::GUID& withheld : m_withheld)
            if (common::IsSameGUID(*iid, withheld)) return nullptr;
        const common::GUID& g = *iid;
        if (common::IsSameGUID(g, iid::IWinMsg)) return static_cast<IWinMsg*>(this);
        if (common::IsSameGUID(g, iid::IShutdown)) return static_cast<IShutdown*>(this);
        if (common::IsSameGUID(g, iid::IVormexPath)) return static_cast<IVormexPath*>(this);
        if (common::IsSameGUID(g, iid::IVormidIni) || common::IsSameGUID(g, iid::IVormidIni2))
            return static_cast<IVormidIni2*>(&m_ini);
        if (common::IsSameGUID(g, iid::IGameVersion)) return static_cast<IGameVersion*>(this);
        if (common::IsSameGUID(g, iid::IDebugMode)) return static_cast<IDebugMode*>(this);
        if (common::IsSameGUID(g, iid::IDebugFile))
            return m_settings.debugFile ? m_settings.debugFile : static_cast<IDebugFile*>(this);
        if (m_settings.answerTimer && common::IsSameGUID(g, iid::ITimer)) return static_cast<ITimer*>(this);
        if (m_settings.answerWindow && common::IsSameGUID(g, iid::IMainWindow))
            return static_cast<IMainWindow*>(&m_window);
        if (common::IsSameGUID(g, iid::ISetCallback)) return static_cast<ISetCallback*>(this);
        for (const auto& [guid, answer] : m_answers)
            if (common::IsSameGUID(g, guid)) return answer();
        return nullptr;
    }
    const char* GetVersionString() override { return ""; }
    // Releases every object registered through ISetCallback, once (the end of the VM's run).
    void ClearCallbacks() override {
        std::vector<common::CInterfacePtr<IInterface>> held;
        held.swap(m_callbacks);
    }
    void RequestRestart() override {
        if (m_restartRequested) return;
        m_restartRequested = true;
        SetRestarting(true);
    }
    bool IsRestartRequested() override { return m_restartRequested; }
    void SetRestarting(bool restarting) override { m_restarting = m_restarting || restarting; }
    bool IsRestarting() override { return m_restarting; }

    // ---- IInitMainSystem
    bool StartEngines() override {
        ++m_engineStarts;
        if (m_startEnginesHook) return m_startEnginesHook();
        return m_settings.startEnginesResult;
    }
    // ---- IWinMsg: false once shut down, quit or a restart is pending; otherwise the pump hook
    // decides (true without one).
    bool Pump() override {
        if (m_quit || m_shutdown || m_restartRequested) return false;
        ++m_pumpCount;
        if (m_pumpHook && !m_pumpHook()) m_quit = true;
        return !m_quit;
    }
    void Shutdown() override { m_shutdown = true; }
    const char* GetGameFolder() override { return m_gameFolderWithSlash.c_str(); }
    const char* GetRootFolder() override { return m_gameFolderWithSlash.c_str(); }
    const char* GetUserFolder() override { return m_settings.saveFolder.c_str(); }
    void SetVersion(int32_t version) override { m_gameVersion = version; }
    int32_t GetVersion() override { return m_gameVersion; }
    bool IsDebugMode() override { return m_settings.debugMode; }
    void FindSourcePosition(int32_t& file, int32_t& line, int32_t) override { file = line = -1; }
    bool GetLineCodeOffset(int32_t, int32_t, int32_t&) override { return false; }
    int32_t GetStructCount() override { return 0; }
    const IDebugFileStruct* GetStruct(uint32_t) override { return nullptr; }
    int32_t GetFunctionCount() override { return m_settings.debugFunctionCount; }
    const IDebugFileFunction* FindFunction(const char*) override { return nullptr; }
    const IDebugFileFunction* GetFunction(uint32_t) override { return nullptr; }
    int32_t GetFileCount() override { return 0; }
    const char* GetFileName(uint32_t) override { return nullptr; }
    IMemory* GetSourceText(uint32_t) override { return nullptr; }
    int32_t GetVarSourceCount(uint32_t) override { return 0; }
    const IDebugFileVarSource* GetVarSource(int32_t, uint32_t) override { return nullptr; }
    bool HasNamedInt(const char* name) override { return name && m_settings.namedValues.ints.count(name); }
    int32_t GetNamedInt(const char* name) override {
        return HasNamedInt(name) ? m_settings.namedValues.ints.at(name) : 0;
    }
    bool HasNamedFloat(const char* name) override { return name && m_settings.namedValues.floats.count(name); }
    float GetNamedFloat(const char* name) override {
        return HasNamedFloat(name) ? m_settings.namedValues.floats.at(name) : 0.0f;
    }
    bool HasNamedString(const char* name) override { return name && m_settings.namedValues.strings.count(name); }
    const char* GetNamedString(const char* name) override {
        return HasNamedString(name) ? m_settings.namedValues.strings.at(name).c_str() : nullptr;
    }
    bool HasNamedBool(const char* name) override { return name && m_settings.namedValues.bools.count(name); }
    bool GetNamedBool(const char* name) override { return HasNamedBool(name) && m_settings.namedValues.bools.at(name); }
    void SetCallback(IInterface* object) override {
        if (object) m_callbacks.emplace_back(object, true);
    }
    size_t GetCallbackCount() const { return m_callbacks.size(); }
    int32_t GetTime() override { return static_cast<int32_t>(platform::CurrentClock().Milliseconds() - m_timerOrigin); }

    // ---- control
    void SetPumpHook(std::function<bool()> hook) { m_pumpHook = std::move(hook); }
    void SetStartEnginesHook(std::function<bool()> hook) { m_startEnginesHook = std::move(hook); }
    void Quit() { m_quit = true; }
    int32_t GetPumpCount() const { return m_pumpCount; }
    int32_t GetEngineStarts() const { return m_engineStarts; }
    bool IsShutdown() const { return m_shutdown; }
    // The next queries for this GUID answer null (start-up failure paths).
    void Withhold(const common::GUID& iid) { m_withheld.push_back(iid); }
    // Answers a further GUID with what the function returns at each query.
    void Answer(const common::GUID& iid, std::function<void*()> answer) {
        m_answers.emplace_back(iid, std::move(answer));
    }
    // The process-wide main system and game folder; the destructor uninstalls it.
    void Install() {
        mainsystem::SetMainSystem(this);
        mainsystem::SetGameFolder(m_settings.gameFolder);
        m_installed = true;
    }
    FakeVormidIni& Ini() { return m_ini; }

private:
    SHostSettings m_settings;
    FakeVormidIni m_ini;
    FakeMainWindow m_window;
    std::vector<common::CInterfacePtr<IInterface>> m_callbacks;
    std::string m_gameFolderWithSlash;
    std::function<bool()> m_pumpHook;
    std::function<bool()> m_startEnginesHook;
    std::vector<common::GUID> m_withheld;
    std::vector<std::pair<common::GUID, std::function<void*()>>> m_answers;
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

class FakeIDEWnd : public IIDEWnd {
public:
    explicit FakeIDEWnd(std::uintptr_t handle) : m_handle(handle) {}
    std::uintptr_t GetIDEWindow() override {
        ++calls;
        return m_handle;
    }
    std::atomic<int> calls{0};

private:
    std::uintptr_t m_handle;
};

// Deletes itself at a count of 0, so a use after the last release shows under ASan. Lines() are
// the default channel's texts; Calls() every other operation as "Name channel [text]", where
// AddChannel gives each call a channel of its own, numbered from 0, and the file operations
// answer fileAnswer.
class FakeOutputLog : public common::SuicideRefCounter<IOutputLog> {
public:
    explicit FakeOutputLog(std::atomic<bool>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~FakeOutputLog() override {
        if (m_destroyed) *m_destroyed = true;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lk(m_lock);
        return m_lines;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lk(m_lock);
        return m_calls;
    }

    int32_t AddChannel(const char* name) override {
        std::lock_guard lk(m_lock);
        m_calls.push_back(std::string("AddChannel ") + name);
        return m_channels++;
    }
    void Write(int32_t channel, const char* text) override { Record("Write", channel, text); }
    void Clear(int32_t channel) override { Record("Clear", channel); }
    bool SaveToFile(int32_t channel, const char* fileName) override {
        Record("SaveToFile", channel, fileName);
        return fileAnswer;
    }
    bool AppendSaveName(int32_t channel, const char* text) override {
        Record("AppendSaveName", channel, text);
        return fileAnswer;
    }
    bool ClearSaveName(int32_t channel) override {
        Record("ClearSaveName", channel);
        return fileAnswer;
    }
    void WriteDefault(const char* text) override {
        std::lock_guard lk(m_lock);
        m_lines.emplace_back(text);
    }

    std::atomic<bool> fileAnswer{false};

private:
    void Record(const char* what, int32_t channel, const char* text = nullptr) {
        std::lock_guard lk(m_lock);
        m_calls.push_back(std::string(what) + " " + std::to_string(channel) + (text ? std::string(" ") + text : ""));
    }

    std::atomic<bool>* m_destroyed;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_calls;
    int32_t m_channels = 0;
};

// Captures console and debugger output for the test's lifetime and leaves the process-wide
// shell state as it found it (no main system, console mode off, no output log, no end on its way:
// a game's end leaves one for the modal loops and waits after it).
class ShellStateGuard {
public:
    ShellStateGuard() {
        platform::SetConsoleCapture(&console);
        platform::SetDebuggerCapture(&debugger);
    }
    ~ShellStateGuard() {
        outputlog::ReleaseOutputLog();
        mainsystem::SetMainSystem(nullptr);
        mainsystem::SetConsoleMode(false);
        usernotice::SetDialogForms(nullptr);
        platform::ClearEndPending();
        platform::SetConsoleCapture(nullptr);
        platform::SetDebuggerCapture(nullptr);
    }
    ShellStateGuard(const ShellStateGuard&) = delete;
    ShellStateGuard& operator=(const ShellStateGuard&) = delete;

    std::string console;
    std::string debugger;
};

// Records every notice (cp932 text) instead of showing it, for its lifetime; errors become
// "E:" lines, questions "Q:" (answered OK), messages "M:". Not for use from several threads.
class NoticeRecorder {
public:
    NoticeRecorder() {
        Lines().clear();
        mainsystem::SetConsoleMode(false);
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view text) { Lines().push_back("E:" + std::string(text)); };
        forms.errorOkCancel = [](std::string_view text) {
            Lines().push_back("Q:" + std::string(text));
            return usernotice::kIDOK;
        };
        forms.showMessage = [](std::string_view text) { Lines().push_back("M:" + std::string(text)); };
        usernotice::SetDialogForms(&forms);
    }
    ~NoticeRecorder() { usernotice::SetDialogForms(nullptr); }
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

}  // namespace testing_shell
