// Small members of the main system that engines reach by GUID: script variables kept across
// restarts, the game timer, the keep-alive list, the game version, the IDE window, and the
// holder of the script machine.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/idewnd.h"
#include "foundation/shellapi/services.h"
#include "vm/vm.h"

namespace mainsystem {

class CSystemVariable final : public ISystemVariable {
public:
    bool IsVariable(const char* name) override { return Is(m_first, name); }
    void SetVariable(const char* name, const char* value) override { Set(m_first, name, value); }
    const char* GetVariable(const char* name) override { return Get(m_first, name); }
    int32_t GetVariableCount() override { return static_cast<int32_t>(m_first.size()); }
    const char* GetVariableAt(int32_t index) override { return At(m_first, index); }
    void DeleteVariable(const char* name) override { Delete(m_first, name); }
    bool IsVariable2(const char* name) override { return Is(m_second, name); }
    void SetVariable2(const char* name, const char* value) override { Set(m_second, name, value); }
    const char* GetVariable2(const char* name) override { return Get(m_second, name); }
    int32_t GetVariableCount2() override { return static_cast<int32_t>(m_second.size()); }
    const char* GetVariableAt2(int32_t index) override { return At(m_second, index); }
    void DeleteVariable2(const char* name) override { Delete(m_second, name); }

private:
    using Table = std::unordered_map<std::string, std::string>;
    static bool Is(const Table& table, const char* name);
    static void Set(Table& table, const char* name, const char* value);
    static const char* Get(const Table& table, const char* name);
    static const char* At(const Table& table, int32_t index);
    static void Delete(Table& table, const char* name);

    Table m_first;
    Table m_second;
};

// Milliseconds of the program clock since the last Reset.
class CTimer final : public ITimer {
public:
    CTimer() { Reset(); }
    int32_t GetTime() override;
    void Reset();

private:
    uint32_t m_start = 0;
};

// Keeps the registered objects alive (one reference each) until Clear.
class CSetCallback final : public ISetCallback {
public:
    ~CSetCallback() override { Clear(); }
    void SetCallback(IInterface* object) override;
    void Clear();
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<common::CInterfacePtr<IInterface>> m_entries;
};

class CGameVersion final : public IGameVersion {
public:
    void SetVersion(int32_t version) override { m_version = version; }
    int32_t GetVersion() override { return m_version; }

private:
    int32_t m_version = 100;
};

// "Version.txt" of the game folder, whole, when it holds anything; else "%d.%02d" of the version.
std::string MakeVersionString(int32_t version);

class CIDEWnd final : public IIDEWnd {
public:
    std::uintptr_t GetIDEWindow() override { return m_handle; }
    void SetHandle(std::uintptr_t handle) { m_handle = handle; }

private:
    std::uintptr_t m_handle = 0;
};

// The main system's reference to the script machine, beside the process-wide one.
class CVMHolder {
public:
    ~CVMHolder() { ReleaseVM(); }
    // A new machine; false (with its notice) when none can be had.
    bool CreateVM(std::uintptr_t instance);
    // Drops the holder's reference, then the process-wide machine (only when this holder made
    // one: the machine is process-wide).
    void ReleaseVM();
    vormelvm::IVM* Get() const { return m_vm.Get(); }

private:
    common::CInterfacePtr<vormelvm::IVM> m_vm;
    bool m_made = false;
};

}  // namespace mainsystem
