// flatpack's descriptions from any text: a description reads or is refused with its reason, and
// one that reads writes its flat. Inputs naming files are skipped (the fuzzer would read the disk).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/flatpack/flatpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos) return 0;
    flatpack::SFlat flat;
    std::string error;
    if (!flatpack::ParseDescription(text, "/nonexistent-flatdesc-fuzz", flat, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    flatpack::WriteFlat(flat);
    return 0;
}
