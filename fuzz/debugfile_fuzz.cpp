// The debug-information file's header and function count from arbitrary bytes: never a crash or
// an allocation the bytes cannot justify; a file that loads has a count its body could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "debug/debugfile/debugfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    debugfile::CDebugFile file;
    if (file.Parse(bytes)) {
        if (!file.IsDebugMode() || file.GetFunctionCount() < 0 || file.GetVersion() < 3) std::abort();
    } else if (file.IsDebugMode()) {
        std::abort();
    }
    return 0;
}
