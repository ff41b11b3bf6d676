// Test doubles of the shell's process-wide state: a main system answering chosen GUIDs, an
// output-log sink that records its lines, and a guard that captures the console and debugger
// and restores every process-wide value afterwards.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/shellapi/idewnd.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/console.h"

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

    void* QueryInterface(const common::GUID* iid) override {
        std::lock_guard lk(m_lock);
        m_asked.push_back(*iid);
        for (const auto& [g, p] : m_answers)
            if (common::IsSameGUID(g, *iid)) return p;
        return nullptr;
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

// Deletes itself at a count of 0, so a use after the last release shows under ASan.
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

    int32_t AddChannel(const char*) override { return 0; }
    void Write(int32_t, const char*) override {}
    void Clear(int32_t) override {}
    bool SaveToFile(int32_t, const char*) override { return false; }
    bool AppendSaveName(int32_t, const char*) override { return false; }
    bool ClearSaveName(int32_t) override { return false; }
    void WriteDefault(const char* text) override {
        std::lock_guard lk(m_lock);
        m_lines.emplace_back(text);
    }

private:
    std::atomic<bool>* m_destroyed;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Captures console and debugger output for the test's lifetime and leaves the process-wide
// shell state as it found it (no main system, console mode off, no output log).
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
        platform::SetConsoleCapture(nullptr);
        platform::SetDebuggerCapture(nullptr);
    }
    ShellStateGuard(const ShellStateGuard&) = delete;
    ShellStateGuard& operator=(const ShellStateGuard&) = delete;

    std::string console;
    std::string debugger;
};

}  // namespace testing_shell
