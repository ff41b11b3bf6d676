/*
 * Keeps script variables, a start time, held references and the script machine in small objects.
 * Both variable tables go through the same static helpers, so null names and bad indexes are
 * treated alike in each. The holder releases its old machine before it makes a new one.
 */
#include "shell/mainsystem/smallservices.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/clock.h"
#include "vm/vm.h"

namespace mainsystem {
namespace {
std::string Key(const char* name) { return name ? name : ""; }
}  // namespace

bool CSystemVariable::Is(const Table& table, const char* name) { return table.count(Key(name)) != 0; }

void CSystemVariable::Set(Table& table, const char* name, const char* value) { table[Key(name)] = Key(value); }

const char* CSystemVariable::Get(const Table& table, const char* name) {
    // The pointer handed out belongs to the table's entry: it lasts only until that variable is
    // set again or deleted.
    auto it = table.find(Key(name));
    return it == table.end() ? "" : it->second.c_str();
}

const char* CSystemVariable::At(const Table& table, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(table.size())) return "";
    auto it = table.begin();
    std::advance(it, index);
    return it->second.c_str();
}

void CSystemVariable::Delete(Table& table, const char* name) { table.erase(Key(name)); }

// Unsigned subtraction survives a wrap of the 32-bit start: from 0xFFFFFFF0 to 0x10 gives 32.
int32_t CTimer::GetTime() { return static_cast<int32_t>(common::GetMonotonicTime() - m_start); }

void CTimer::Reset() { m_start = common::GetMonotonicTime(); }

void CSetCallback::SetCallback(IInterface* object) {
    m_entries.emplace_back();
    m_entries.back().SetInterface(object);
}

void CSetCallback::Clear() {
    // Entries may register others while they go; take the list first.
    std::vector<common::CInterfacePtr<IInterface>> entries;
    // An object registered during the releases lands in the emptied m_entries and outlasts this
    // call.
    entries.swap(m_entries);
}

std::string MakeVersionString(int32_t version) {
    std::vector<uint8_t> bytes;
    if (filesystem::ReadWholeFile(filesystem::MakeFullPath("Version.txt"), bytes, formatconst::kVersionTextMaxBytes) &&
        !bytes.empty())
        return std::string(bytes.begin(), bytes.end());
    // 205 gives "2.05".
    return common::FormatString("%d.%02d", version / 100, version % 100);
}

bool CVMHolder::CreateVM(std::uintptr_t instance) {
    ReleaseVM();
    // Set before the attempt, so that the next ReleaseVM also clears up after a creation that
    // failed.
    m_made = true;
    if (!vormelvm::CreateVM(instance)) return false;
    m_vm.SetInterface(vormelvm::GetVM());
    if (m_vm.IsNull()) return usernotice::Error(common::Cp932("VMの作成に失敗しました"));
    return true;
}

void CVMHolder::ReleaseVM() {
    m_vm.Reset();
    if (m_made) vormelvm::SetVM(nullptr);
    m_made = false;
}

}  // namespace mainsystem
