// cgpack's picture recipes from arbitrary text: drawn or refused with a message, never a crash,
// and a drawn picture holds exactly width x height RGBA pixels. Canvases stay small so that each
// input runs fast.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/cgpack/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    cgpack::Image image;
    std::string error;
    if (!cgpack::DrawRecipe(std::string(reinterpret_cast<const char*>(data), size), image, error, 64)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > 64 || image.height > 64 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        std::abort();
    return 0;
}
