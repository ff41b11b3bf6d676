// "InstallInfo\SaveFolderSetting.ini" from arbitrary bytes: whatever they hold, the mode is one of
// 0, 1 and 2, and it is 1 or 2 only for the exact header that names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/mainsystem/vormexpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const int32_t mode = mainsystem::CSaveFolderSetting::ParseMode(bytes);
    if (mode < 0 || mode > 2) std::abort();
    if (mode != 0) {
        const bool header = size >= 12 && std::memcmp(data, "SFSF\0\0\0\0", 8) == 0 && data[8] == mode &&
                            data[9] == 0 && data[10] == 0 && data[11] == 0;
        if (!header) std::abort();
    }
    return 0;
}
