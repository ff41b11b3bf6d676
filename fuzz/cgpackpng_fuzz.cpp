// cgpack's PNG input from arbitrary bytes: read or refused, never a crash, and a picture it reads
// holds exactly width x height RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/cgpack/toolio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    cgpack::Image image;
    if (!cgpack::LoadAnyPng(bytes, image)) return 0;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        std::abort();
    return 0;
}
