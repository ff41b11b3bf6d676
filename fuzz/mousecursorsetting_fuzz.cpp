// MouseCursorSetting.sav from arbitrary bytes: a file is read only when it starts with "TMC\0", has
// a version the runner knows and holds every flag of that version (so every truncation of a good
// file fails), and what is read writes back as a 20-byte version-2 file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/input/mousecursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    suvo::SMouseCursorOptions options;
    if (!suvo::ParseMouseCursorSetting(bytes, options)) return 0;
    if (size < 8 || std::memcmp(data, "TMC", 4) != 0) std::abort();
    uint32_t version = 0;
    std::memcpy(&version, data + 4, 4);
    const size_t needed = 8 + 4 * (static_cast<size_t>(version) + 1);
    if (version > suvo::CMouseCursor::kVersion || size < needed) std::abort();
    for (size_t cut = 0; cut < needed; ++cut) {
        suvo::SMouseCursorOptions shorter;
        if (suvo::ParseMouseCursorSetting(std::vector<uint8_t>(data, data + cut), shorter)) std::abort();
    }
    const std::vector<uint8_t> written = suvo::SerializeMouseCursorSetting(options);
    suvo::SMouseCursorOptions back;
    if (written.size() != 20 || !suvo::ParseMouseCursorSetting(written, back) ||
        suvo::SerializeMouseCursorSetting(back) != written)
        std::abort();
    return 0;
}
