// The machine's face for script libraries (vm/machine.h).
#include "vm/machine.h"

#include "foundation/shellapi/services.h"
#include "vm/pages/funcpage.h"
#include "vm/profiler.h"
#include "vm/vm.h"

namespace vormelvm {
namespace {

// The null test has to come first, because building a std::string from a null pointer is
// undefined.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

IVMMachine* GetMachine() { return GetVM(); }

bool CPellamVM::PumpWindowMessages() {
    // A missing window service counts the same as ended pumping, so without one the first call
    // stops the machine.
    if (!m_services.winMsg || !m_services.winMsg->Pump()) {
        SetRunState(kStopped);
        return false;
    }
    return true;
}

void CPellamVM::EndGame() {
    if (m_services.shutdown) m_services.shutdown->Shutdown();
    PauseAndStop();
}

void CPellamVM::PrepareRestart() {
    // The dispatcher pumps before the next instruction; that pump sees the pending restart and
    // stops the machine.
    SetHold(false);
    // Other run states are left as they are, so a machine that is already stopped or paused is not
    // changed here.
    if (IsDebugMode() && GetRunState() == kRunning) SetRunState(kPaused);
}

bool CPellamVM::StartProfiling(bool byHotKey) { return vormelvm::StartProfiling(*this, byHotKey); }

bool CPellamVM::StopProfiling(bool byHotKey) { return vormelvm::StopProfiling(*this, byHotKey); }

std::string CPellamVM::GetSaveFolderPath() {
    std::string path;
    if (m_services.vormexPath) path = Text(m_services.vormexPath->GetUserFolder());
    // The two parts are joined without a separator, so the user folder has to end with its own.
    if (m_services.vormidIni) path += Text(m_services.vormidIni->GetSaveFolder());
    return path;
}

std::string CPellamVM::GetGameName() {
    return m_services.vormidIni ? Text(m_services.vormidIni->GetGameName()) : std::string();
}

std::string CPellamVM::GetCallStackFunctionName(int32_t depth) {
    if (depth < 0 || depth >= m_localPageStack.Depth()) return {};
    // Depth counts down from the top of the stack: with three entries, depth 0 reads entries[2]
    // and depth 2 reads entries[0].
    const int32_t page = m_localPageStack.entries[m_localPageStack.Depth() - 1 - depth];
    const CFuncPage* local = m_heap.GetFuncPage(page);
    const SFunctionInfo* function = local ? local->GetFunction() : nullptr;
    if (!function) return {};
    const int32_t number = function->number;
    const auto& functions = m_codeModel.GetFunctions();
    // The number indexes the script's function table, so it is checked at both ends before the
    // lookup.
    if (number < 0 || static_cast<size_t>(number) >= functions.size()) return {};
    return functions[static_cast<size_t>(number)].name;
}

}  // namespace vormelvm
