// "ShowDPSetting.sav" from arbitrary bytes: never more indices than the bytes hold, and the indices
// of a file that reads write back as an image that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shell/mainwindow/debugpluginlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // From a buffer of its own size, so that a read past it shows.
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<int32_t> shown;
    const bool read = mainwindow::CShowDPSetting::ParseImage(bytes, shown);
    if (shown.size() * 4 + (shown.empty() ? 0 : 12) > size) std::abort();
    if (!read) return 0;
    const std::vector<uint8_t> image = mainwindow::CShowDPSetting::MakeImage(shown);
    std::vector<int32_t> again;
    if (image.size() != 12 + 4 * shown.size() || !mainwindow::CShowDPSetting::ParseImage(image, again) ||
        again != shown)
        std::abort();
    return 0;
}
