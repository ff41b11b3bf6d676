/*
 * Keeps the values the whole process shares behind free functions, so callers never touch the
 * storage. The main system pointer, window handle and console flag are atomics; the texts share
 * one mutex, and the record of missing files has another. Debug mode is not stored here: it is
 * asked of the current main system at each call, and the author's messages are routed by it and
 * the console flag.
 */
#include "foundation/shellapi/processwide.h"

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/services.h"

namespace mainsystem {
namespace {
// Not owned: storing another pointer or null releases nothing. The release store pairs with the
// acquire load, so a thread that sees the pointer also sees what was written before it was set.
std::atomic<IMainSystem*> g_mainSystem{nullptr};
std::atomic<bool> g_consoleMode{false};

std::atomic<std::uintptr_t> g_mainWindow{0};

// Texts set once at start-up and read anywhere.
std::mutex g_textLock;
// Built on first use, so a call during another file's static initialisation still finds a live
// string. Use the reference only while holding g_textLock.
std::string& GameFolderStorage() {
    static std::string folder;
    return folder;
}
std::string& GameNameStorage() {
    static std::string name;
    return name;
}
std::string& TokenStorage() {
    static std::string token;
    return token;
}
}  // namespace

IMainSystem* GetMainSystem() { return g_mainSystem.load(std::memory_order_acquire); }
void SetMainSystem(IMainSystem* mainSystem) { g_mainSystem.store(mainSystem, std::memory_order_release); }

std::string GameFolder() {
    std::lock_guard lk(g_textLock);
    // The copy is made before the lock is released, so a later SetGameFolder cannot change the
    // text a caller holds.
    return GameFolderStorage();
}

void SetGameFolder(std::string folder) {
    std::lock_guard lk(g_textLock);
    GameFolderStorage() = std::move(folder);
}

std::string GameName() {
    std::lock_guard lk(g_textLock);
    return GameNameStorage();
}

void SetGameName(std::string name) {
    std::lock_guard lk(g_textLock);
    GameNameStorage() = std::move(name);
}

std::string StartupToken() {
    std::lock_guard lk(g_textLock);
    return TokenStorage();
}

void SetStartupToken(std::string token) {
    std::lock_guard lk(g_textLock);
    TokenStorage() = std::move(token);
}

std::uintptr_t MainWindowHandle() { return g_mainWindow.load(std::memory_order_acquire); }
void SetMainWindowHandle(std::uintptr_t handle) { g_mainWindow.store(handle, std::memory_order_release); }

namespace {
std::mutex g_missingLock;
// Counts repeats too: three reports of one name give 3 here and one entry in g_missingNames.
uint64_t g_missingGameFiles = 0;
std::vector<std::string> g_missingNames;
// Finds duplicates; the vector beside it keeps the first-seen order, which the set does not.
std::unordered_set<std::string> g_missingNameSet;
}  // namespace

void CountMissingGameFile(const std::string& name) {
    std::lock_guard lk(g_missingLock);
    ++g_missingGameFiles;
    // A game asking for one missing picture every frame lists it once.
    if (g_missingNameSet.insert(name).second) g_missingNames.push_back(name);
}

uint64_t MissingGameFiles() {
    std::lock_guard lk(g_missingLock);
    return g_missingGameFiles;
}

std::vector<std::string> MissingGameFileNames() {
    std::lock_guard lk(g_missingLock);
    return g_missingNames;
}

bool IsDebugMode() {
    IMainSystem* mainSystem = GetMainSystem();
    // Nothing to release afterwards, as the service is not reference counted. A null answer counts
    // as no debug mode.
    auto* debug = mainSystem ? static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode)) : nullptr;
    return debug && debug->IsDebugMode();
}

void TellAuthor(const std::string& text) {
    common::TraceOutputLine(text);
    if (!IsConsoleMode() && IsDebugMode()) common::SendToConsole(text);
}

// Relaxed order is enough, since the flag publishes no other data.
bool IsConsoleMode() { return g_consoleMode.load(std::memory_order_relaxed); }
void SetConsoleMode(bool on) { g_consoleMode.store(on, std::memory_order_relaxed); }

}  // namespace mainsystem
