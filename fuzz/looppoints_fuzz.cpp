// Loop points of hostile sound files: the chunk walk over memory and over a file must agree,
// and never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "sound/data/soundfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    int32_t start = 0, end = 0;
    fenno::ReadLoopPointsFromMemory(data, size, start, end);
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("looppoints_fuzz_" + std::to_string(getpid()) + ".wav")).string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const bool ok = std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        int32_t fileStart = -1, fileEnd = -1;
        if (ok) {
            fenno::ReadLoopPoints(path, fileStart, fileEnd);
            if (fileStart != start || fileEnd != end) __builtin_trap();
        }
    }
    return 0;
}
