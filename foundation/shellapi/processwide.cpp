#include "foundation/shellapi/processwide.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace mainsystem {
namespace {
std::atomic<IMainSystem*> g_mainSystem{nullptr};
std::atomic<bool> g_consoleMode{false};

std::mutex g_gameFolderLock;
std::string& GameFolderStorage() {
    static std::string folder;
    return folder;
}
}  // namespace

IMainSystem* GetMainSystem() { return g_mainSystem.load(std::memory_order_acquire); }
void SetMainSystem(IMainSystem* mainSystem) { g_mainSystem.store(mainSystem, std::memory_order_release); }

std::string GameFolder() {
    std::lock_guard lk(g_gameFolderLock);
    return GameFolderStorage();
}

void SetGameFolder(std::string folder) {
    std::lock_guard lk(g_gameFolderLock);
    GameFolderStorage() = std::move(folder);
}

bool IsConsoleMode() { return g_consoleMode.load(std::memory_order_relaxed); }
void SetConsoleMode(bool on) { g_consoleMode.store(on, std::memory_order_relaxed); }

}  // namespace mainsystem
