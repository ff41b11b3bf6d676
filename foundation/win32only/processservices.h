// Process-level services the shell, the debug plug-ins and the trace output use: the
// single-instance guard, named shared memory, read access to registry keys, a handle to a module
// that is already loaded, the run-patch hook and the program's compiled-in resources. Nothing
// here shows a message: every operation reports false, 0 or an empty result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/namedobjects.h"

namespace win32only {

// The file-safe form of a name: A-Z a-z 0-9 '_' '-' kept, every other byte as %XX; a form past
// formatconst::kSafeObjectNameMax bytes is cut to its front and a digest of the name.
std::string MakeSafeObjectName(const std::string& name);

// Single-instance guard: a lock named by the start-up ini's BootName.
class CDualBoot {
public:
    CDualBoot() = default;
    virtual ~CDualBoot();
    CDualBoot(const CDualBoot&) = delete;
    CDualBoot& operator=(const CDualBoot&) = delete;

    // Releases a lock held before, then takes the lock of that name. False when another
    // instance (another process or another guard) holds it, or when it cannot be made.
    bool CreateBootMutex(const std::string& name);
    bool IsHeld() const { return m_handle >= 0; }
    // What the last CreateBootMutex met: Acquired, HeldElsewhere (another instance runs), or
    // Failed (no lock could be made; the reason, in English with the path, says why). Only the
    // second means "already running".
    platform::process::LockResult GetLastResult() const { return m_result; }
    const std::string& GetFailureReason() const { return m_reason; }

private:
    int m_handle = -1;
    platform::process::LockResult m_result = platform::process::LockResult::Failed;
    std::string m_reason;
};

// Named shared memory, one creator per name.
class CFileMapping {
public:
    CFileMapping() = default;
    virtual ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Closes what was held, makes a zero-filled block of `size` bytes and maps it. False when
    // another live creator holds the name.
    bool Create(const std::string& name, uint32_t size);
    // Closes what was held and maps an existing block. The size stays 0: users read the length
    // from the data.
    bool Open(const std::string& name);
    void Close();
    // Unmaps the view; the handle stays until Close.
    void Unmap();

    void* GetView() const { return m_memory.view; }
    uint32_t GetSize() const { return m_size; }
    const std::string& GetName() const { return m_name; }

private:
    platform::process::SharedMemory m_memory;
    uint32_t m_size = 0;
    std::string m_name;
};

// Read access to a registry key: a key is a folder below the settings folder
// (Registry\<root name>\<sub-key>); values are not read through this class.
class CRegistry {
public:
    enum ERoot : uint32_t { kClassesRoot = 0x80000000u, kCurrentUser = 0x80000001u, kLocalMachine = 0x80000002u };

    CRegistry() = default;
    virtual ~CRegistry() = default;

    // True when the key exists. Sub-keys with empty, "." or ".." parts are refused.
    bool Open(uint32_t root, const std::string& subKey);
    void Close() { m_open = false; }
    bool IsOpen() const { return m_open; }
    // The folder a key lives in (for the tools that make keys); false for a refused key.
    static bool GetKeyFolder(uint32_t root, const std::string& subKey, bool create, std::string& folder);

private:
    bool m_open = false;
};

// A module already loaded into the process; never loads or frees it.
class CGetDLL {
public:
    virtual ~CGetDLL() = default;
    // The module loaded under that name (full path or file name), or null.
    void* Get(const std::string& name);
    void* GetHandle() const { return m_handle; }

private:
    void* m_handle = nullptr;
};

// The run-patch module "TamselRunPatch.dll" of the game folder: a shared object that may take
// over the whole run.
class CTamselRunPatch {
public:
    using RunPatchFunc = int (*)(std::uintptr_t instance, std::uintptr_t previousInstance, const char* commandLine,
                                 int showCommand, const char* token);

    // The path: the game folder, one backslash, the file name.
    CTamselRunPatch();
    virtual ~CTamselRunPatch() = default;

    const std::string& GetPath() const { return m_path; }
    // True when the path names a file (a folder of that name does not count).
    bool Exists() const;
    // Loads the module, calls its "RunPatch" with the five values and returns its result;
    // 0 when it cannot be loaded or lacks the export. The module is unloaded again.
    int Run(std::uintptr_t instance, std::uintptr_t previousInstance, const char* commandLine, int showCommand,
            const char* token);
    // Why the last Run called nothing (the loader's reason, or the missing export); empty when
    // the export ran. A 0 of its own cannot be told from a module that never ran otherwise.
    const std::string& GetFailure() const { return m_failure; }

private:
    std::string m_path;
    std::string m_failure;
};

// ---- Compiled-in resources ---------------------------------------------------------------

struct SResource {
    const char* type;  // e.g. "SLK"
    const char* name;  // e.g. "131"
    const uint8_t* data;
    std::size_t size;
};
// Adds resources the program carries (the table must outlive every lookup). The parts of the
// program that own resources register them at start-up.
void RegisterResources(const SResource* resources, std::size_t count);
// Copies the resource's bytes; false when it is missing or empty. The module is ignored: the
// program has one set of resources.
bool LoadResourceData(std::uintptr_t module, const std::string& name, const std::string& type,
                      std::vector<uint8_t>& data);

}  // namespace win32only
