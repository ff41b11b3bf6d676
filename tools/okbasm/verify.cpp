// What okbasm writes is read back by the runner's own readers before it is written: a file that
// would not load is refused here, not at the game's start.
#include <cstring>

#include "debug/debugfile/debugfile.h"
#include "tools/okbasm/okbasm.h"
#include "vm/codemodel.h"

namespace okbasm {

bool AsksForDamagedFile(const SProgram& p) {
    const std::array<uint8_t, 4> magic{{'O', 'K', '2', 0}};
    return std::memcmp(p.magic.data(), magic.data(), 3) != 0 || p.word4 != 0 || p.unpackedSize || p.packedSize ||
           (p.version && *p.version != vormelvm::kCodeFormatVersion) || p.compression == ECompression::None ||
           !p.rawChunks.empty();
}

bool RunnerLoads(const std::vector<uint8_t>& file, std::string& why) {
    {
        vormelvm::CCodeModel model;
        model.SetQuiet(true);
        model.SetLibraryBinding(false);  // which libraries exist is the runner's to say
        if (model.LoadFromMemory(file.data(), file.size(), "code.okb")) return true;
    }
    uint32_t unpacked = 0;
    if (file.size() >= 12) std::memcpy(&unpacked, file.data() + 8, 4);
    if (unpacked > vormelvm::kMaxBodyBytes) {
        why = "the program's body of " + std::to_string(unpacked) + " bytes passes the runner's bound of " +
              std::to_string(vormelvm::kMaxBodyBytes);
    } else {
        why = "the runner refuses the file it makes (its tables or a function's signature pass the runner's bounds)";
    }
    return false;
}

bool RunnerLoadsDebugFile(const std::vector<uint8_t>& file, std::string& why) {
    debugfile::CDebugFile debug;
    if (debug.Parse(file)) return true;
    why = "the runner refuses the debug-information file it makes";
    return false;
}

}  // namespace okbasm
