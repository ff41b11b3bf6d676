// WindowSetting.sav from arbitrary bytes: a file is read only when it holds every field its
// version has (so every truncation of a good file fails), the scale read is always one a window
// may use, and what is read writes back as a version-8 file that reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/mainwindow/windowsetting.h"

namespace {

// The bytes a file of that version holds.
size_t LayoutSize(uint32_t version) {
    size_t n = 4 + 4 + 4 + 4;                  // magic, version, keepDisplayMode, filterMode
    if (version >= 1 && version <= 6) n += 4;  // fields no longer read
    if (version >= 2 && version <= 7) n += 4;
    if (version >= 3) n += 4;  // minimizeOnDeactivate
    if (version >= 4) n += 2;  // the confirmations
    n += 4 + 16;               // savedFullScreen, x, y, width, height
    if (version >= 5) n += 4;  // scale
    if (version >= 6) n += 1;  // resizable
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    mainwindow::CWindowSetting s;
    if (!s.Parse(bytes)) return 0;
    if (size < 8 || std::memcmp(data, "TWS", 4) != 0) std::abort();
    uint32_t version = 0;
    std::memcpy(&version, data + 4, 4);
    if (version > mainwindow::CWindowSetting::kVersion || size < LayoutSize(version)) std::abort();
    // Each shorter image of the same file is refused.
    for (size_t cut = 0; cut < LayoutSize(version); ++cut) {
        mainwindow::CWindowSetting t;
        if (t.Parse(std::vector<uint8_t>(data, data + cut))) std::abort();
    }
    if (std::isnan(s.scale) || s.scale < 0.1f || s.scale > 1.0f) std::abort();
    const std::vector<uint8_t> written = s.Serialize();
    mainwindow::CWindowSetting back;
    if (written.size() != 47 || !back.Parse(written) || back.Serialize() != written) std::abort();
    return 0;
}
