// The script's message queue of the system-service library, as the main window feeds it: close
// requests the script takes itself, and in debug mode tool messages, dropped files and debug-menu
// commands. The queue belongs to the library, above the window's layer; the program connects it
// here with SetQueueHooks. Without hooks the queue does not exist: nothing is queued and the
// script does not take close requests.
#pragma once

#include <cstdint>
#include <string>

namespace systemmessages {

// Message kinds the window queues.
inline constexpr int32_t kReload = 4;
inline constexpr int32_t kSnapshotSave = 5;
inline constexpr int32_t kSnapshotLoad = 6;
inline constexpr int32_t kCloseRequest = 7;
inline constexpr int32_t kToolMessage = 8;
inline constexpr int32_t kDroppedFiles = 9;

struct SQueueHooks {
    // True while the library's object exists and its queue is ready.
    bool (*isReady)() = nullptr;
    // The script's close-request flag: it handles closing itself.
    bool (*takesCloseRequests)() = nullptr;
    // Append an int item, or a text item (value 0 and the cp932 text); false when nothing was added.
    bool (*push)(int32_t value) = nullptr;
    bool (*pushText)(const std::string& text) = nullptr;
};
// Installs the hooks (copied); null removes them.
void SetQueueHooks(const SQueueHooks* hooks);

bool IsReady();
bool TakesCloseRequests();
bool Push(int32_t value);
bool PushText(const std::string& text);

}  // namespace systemmessages
