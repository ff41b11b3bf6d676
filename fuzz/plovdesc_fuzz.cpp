// plovpack's model, motion and bone descriptions from any text: byte 0 picks the kind, the rest
// is the description. One that reads builds its file; one refused says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/plovpack/plovmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    bool read = false;
    switch (data[0] % 3) {
    case 0: {
        plovpack::SPolFile pol;
        read = plovpack::ParsePolDescription(text, pol, error);
        if (read) plovpack::BuildPol(pol);
        break;
    }
    case 1: {
        plovpack::SMotFile mot;
        read = plovpack::ParseMotDescription(text, mot, error);
        // A long motion the tool takes is a plain loop writing it: only short ones are built.
        if (read && static_cast<int64_t>(mot.bones.size()) * mot.frames <= (1 << 16)) plovpack::BuildMot(mot);
        break;
    }
    default: {
        plovpack::SBonFile bon;
        read = plovpack::ParseBonDescription(text, bon, error);
        if (read) plovpack::BuildBon(bon);
        break;
    }
    }
    if (!read && error.empty()) __builtin_trap();
    return 0;
}
