/*
 * Keeps a table of dispatchers for the fixed built-in names and resolves a script's library
 * records against it. Registration and lookup both turn a name into a slot, then read or write
 * that slot in two parallel arrays under one lock. Binding tries the built-in names first and
 * turns to loaded modules only for the rest, so modules must be loaded before it runs.
 * InstallBinding hands the binding and the native call to the machine.
 */
#include "libraries/binding/binding.h"

#include <array>
#include <mutex>
#include <string>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/binding/loaddll.h"
#include "platform/dynlib.h"
#include "vm/hllvalue.h"

namespace hllbinder {

const char* const kBuiltinLibraryNames[kBuiltinLibraryCount] = {
    "system",
    "Int",
    "Float",
    "String",
    "Array",
    "HashMap",
    "Delegate",
    "Math",
    "DravinModelEngine",
    "FileOperation",
    "SuvoInputEngine",
    "GrenlowADVLogList",
    "VSFile",
    "SystemService",
    "PassRegister",
    "CommonSystemData",
    "InputString",
    "OutputLog",
    "MsgSkip",
    "FennoSoundEngine",
    "TessickLogViewer",
    "QuabbitSpriteEngine",
    "PartsEngine",
    "ZPKFactory",
    "MainEXFile",
    "InstallInfo",
    "FileDialog",
    "PlovEngine",
    "HTTPDownloader",
    "Clipboard",
    "VormelVM",
    "TextFile",
    "CGManager",
    "ADVEngine",
    "TextSurfaceManager",
    "EXWriter",
};

namespace {

// What a built-in name answers until its library is installed: every result stays invalid, and
// the call instruction's notice names the library and the function.
vormelvm::CHLLValue* UninstalledDispatcher(vormelvm::CHLLValue* result, uint32_t, std::vector<vormelvm::CHLLArg>&) {
    if (result) result->InitInvalid();
    return result;
}

// Guards both arrays below, so a dispatcher and its function table are replaced together.
std::mutex g_tableLock;
// Filled before use so that a null from Bind can only mean an unknown name, never a built-in that
// is not installed.
std::array<vormelvm::HLLDispatchFunc, kBuiltinLibraryCount> g_dispatchers = [] {
    std::array<vormelvm::HLLDispatchFunc, kBuiltinLibraryCount> table{};
    table.fill(&UninstalledDispatcher);
    return table;
}();
std::array<const vormelvm::SHllLibraryTable*, kBuiltinLibraryCount> g_tables{};

// The index found is the slot in both arrays: "Float" gives 2, while "float" gives -1.
int32_t FindBuiltin(std::string_view name) {
    for (int32_t i = 0; i < kBuiltinLibraryCount; ++i) {
        if (name == kBuiltinLibraryNames[i]) return i;
    }
    return -1;
}

// The table is kept by address, not copied, so it must outlive its registration. Installing again
// under the same name replaces both entries.
bool Install(int32_t slot, vormelvm::HLLDispatchFunc dispatcher, const vormelvm::SHllLibraryTable* table) {
    if (slot < 0 || !dispatcher) return false;
    std::lock_guard lock(g_tableLock);
    g_dispatchers[static_cast<size_t>(slot)] = dispatcher;
    g_tables[static_cast<size_t>(slot)] = table;
    return true;
}

}  // namespace

vormelvm::HLLDispatchFunc CHLLBinder::Bind() const {
    const int32_t slot = FindBuiltin(m_name);
    if (slot < 0) return nullptr;
    std::lock_guard lock(g_tableLock);
    return g_dispatchers[static_cast<size_t>(slot)];
}

bool SetBuiltinDispatcher(std::string_view name, vormelvm::HLLDispatchFunc dispatcher) {
    return Install(FindBuiltin(name), dispatcher, nullptr);
}

bool SetBuiltinLibrary(const vormelvm::SHllLibraryTable& table, vormelvm::HLLDispatchFunc dispatcher) {
    return Install(FindBuiltin(table.name), dispatcher, &table);
}

void ResetBuiltinDispatchers() {
    std::lock_guard lock(g_tableLock);
    g_dispatchers.fill(&UninstalledDispatcher);
    g_tables.fill(nullptr);
}

const vormelvm::SHllLibraryTable* BuiltinTable(std::string_view name) {
    const int32_t slot = FindBuiltin(name);
    if (slot < 0) return nullptr;
    std::lock_guard lock(g_tableLock);
    return g_tables[static_cast<size_t>(slot)];
}

// Dispatchers are copied into the records, so a later registration reaches a record only when it
// is bound again.
bool BindLibraries(std::vector<vormelvm::SHllLibraryInfo>& libraries) {
    std::string failures;
    for (vormelvm::SHllLibraryInfo& library : libraries) {
        const CHLLBinder binder(library.name);
        library.dispatcher = binder.Bind();
        // Clears addresses left by an earlier binding, for built-in libraries too.
        for (vormelvm::SHllFunctionInfo& function : library.functions) function.exportAddress = nullptr;
        // A built-in name wins even if a module of that name is loaded, and one not yet installed
        // still counts as bound.
        if (library.dispatcher) continue;

        void* module = mainsystem::FindLoadedModule(library.name);
        if (!module) {
            // Without a module its functions are not looked up, so the library adds one line
            // instead of one for each function.
            failures += library.name + "\n";
            continue;
        }
        for (vormelvm::SHllFunctionInfo& function : library.functions) {
            function.exportAddress = platform::FindSharedObjectSymbol(module, function.name.c_str());
            if (!function.exportAddress) failures += library.name + "." + function.name + "()\n";
        }
    }
    if (failures.empty()) return true;
    usernotice::Error(
        common::FormatString(common::Cp932("以下のHLL関数アドレス取得に失敗しました\n\n%s"), failures.c_str()));
    return false;
}

void InstallBinding() {
    vormelvm::SetHllBindHook(&BindLibraries);
    vormelvm::SetHllNativeCall(&DynaCall);
}

}  // namespace hllbinder
