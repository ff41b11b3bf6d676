/*
 * Answers two script questions, one from the registry and one from the start-up ini, and keeps
 * nothing between calls. Dispatch picks the function by its number, reads the argument if there is
 * one, and writes the answer into the result it was handed, which it also returns. The
 * registration at the end gives the binder the function table together with Dispatch.
 */
#include "libraries/installinfo/installinfo.h"

#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/win32only/processservices.h"
#include "libraries/binding/binding.h"

namespace installinfo {

using vormelvm::ArgAt;

bool IsProductInstalled(const std::string& name) {
    using win32only::CRegistry;
    struct SKey {
        uint32_t root;
        const char* prefix;
    };
    static constexpr SKey kKeys[] = {
        {CRegistry::kLocalMachine, "SOFTWARE\\QuillmereGames\\"},
        {CRegistry::kLocalMachine, "SOFTWARE\\Quillmere\\"},
        {CRegistry::kCurrentUser, "SOFTWARE\\QuillmereGames\\"},
        {CRegistry::kCurrentUser, "SOFTWARE\\Quillmere\\"},
    };
    // The first key that opens ends the search, and each try uses a fresh CRegistry object.
    for (const SKey& key : kKeys) {
        CRegistry registry;
        if (registry.Open(key.root, key.prefix + name)) return true;
    }
    return false;
}

int32_t GetInstallKind() {
    IMainSystem* system = mainsystem::GetMainSystem();
    auto* ini = system ? static_cast<IVormidIni2*>(system->QueryInterface(&iid::IVormidIni2)) : nullptr;
    if (!ini) return 0;
    const char* regName = ini->GetRegName();
    const std::string part = filesystem::CFilePath(regName ? regName : "").GetFileName();
    // The test minds upper and lower case: "Maker\DLGame" gives 2, while "Maker\dlgame", a
    // one-letter name and an empty name give 1.
    return part.compare(0, 2, "DL") == 0 ? 2 : 1;
}

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args) {
    switch (function) {
    case kIsProductInstalled: result->InitBool(IsProductInstalled(ArgAt(args, 0).ToString())); break;
    case kGetInstallKind: result->InitInt(GetInstallKind()); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterInstallInfoLibrary() { return hllbinder::RegisterBuiltinLibrary<kInstallInfoLibrary, &Dispatch>(); }

}  // namespace installinfo
