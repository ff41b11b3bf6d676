// Process-level services: named locks that keep a second copy of a game from starting, named
// shared memory that companion tools read, handles to other processes, and the current id.
//
// Named objects live as files in the per-user runtime folder (files.h, SpecialFolder::Runtime),
// which is made private (mode 0700) and refused when it is not a folder of this user's that
// nobody else may write. Names are plain file names: no '/', no leading '.', not empty; callers
// make them safe first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::process {

// The runtime folder as a native path, made when missing. False when it cannot be made or is not
// private to this user; `why`, when given, then says which (English, with the path).
bool GetRuntimeFolder(std::string& nativePath, std::string* why = nullptr);

// ---- Named locks -------------------------------------------------------------------------

enum class LockResult { Acquired, HeldElsewhere, Failed };
// Takes the lock of that name; it is held until ReleaseNamedLock or the end of the process
// (also a crash: the system drops it). Another holder, in this process or another, gives
// HeldElsewhere. `handle` is set only for Acquired. Failed means the lock could not be made at all
// (the runtime folder refused, the file not opened); `why`, when given, then says why.
LockResult AcquireNamedLock(std::string_view name, int& handle, std::string* why = nullptr);
void ReleaseNamedLock(int handle);

// ---- Named shared memory -----------------------------------------------------------------

struct SharedMemory {
    int handle = -1;
    void* view = nullptr;
    std::size_t size = 0;
    bool creator = false;
    std::string path;  // native, while open
};
// Makes a zero-filled block of `size` bytes under the name and maps it. False when another
// live creator holds the name (a block left by a creator that died is replaced) or on failure.
bool CreateSharedMemory(std::string_view name, uint32_t size, SharedMemory& memory);
// Maps an existing block of that name, read and write. False when there is none.
bool OpenSharedMemory(std::string_view name, SharedMemory& memory);
// Unmaps the view only; the handle stays.
void UnmapSharedMemory(SharedMemory& memory);
// Unmaps and closes; the creator's close removes the name.
void CloseSharedMemory(SharedMemory& memory);

// ---- Other processes ---------------------------------------------------------------------

uint32_t CurrentProcessId();
// A handle to a running process, or -1 when there is no such process (or it cannot be watched).
int OpenProcess(uint32_t id);
// True while the process of the handle has not ended.
bool IsProcessRunning(int handle);
void CloseProcess(int handle);

}  // namespace platform::process
