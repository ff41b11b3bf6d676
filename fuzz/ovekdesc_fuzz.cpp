// ovekpack's movie descriptions from any text: a description reads or is refused with its reason,
// and one that reads writes its movie. Inputs naming files are skipped (the fuzzer would read the
// disk).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/ovekpack/ovekpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos) return 0;
    ovekpack::SMovieFile movie;
    std::string error;
    if (!ovekpack::ParseDescription(text, "/nonexistent-ovekdesc-fuzz", movie, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // Filler is written as one block whatever its size: past a few MiB a run only measures memory
    // (64 MiB of padding took seconds under the sanitizers), so such a movie is read, not written.
    const uint64_t filler =
        uint64_t{movie.headerPadding} + movie.sound.size() + (movie.thumbnail ? movie.thumbnail->size() : 0);
    if (filler > (uint64_t{4} << 20)) return 0;
    ovekpack::WriteMovie(movie);
    return 0;
}
