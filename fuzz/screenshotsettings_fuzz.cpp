// ScreenshotFolderPath.sav and ScreenshotSaveType.sav from arbitrary bytes: a file is read only
// when it starts with its magic and version 0 and holds its whole field, and what is read writes
// back as the same leading bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/mainwindow/screenshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t version0[4] = {0, 0, 0, 0};

    int32_t type = -1;
    if (mainwindow::screenshot::ParseSaveType(bytes, type)) {
        if (size < 12 || std::memcmp(data, "SST", 4) != 0 || std::memcmp(data + 4, version0, 4) != 0) std::abort();
        if (type != mainwindow::screenshot::kTypeBMP && type != mainwindow::screenshot::kTypeJPEG) std::abort();
        const std::vector<uint8_t> written = mainwindow::screenshot::SerializeSaveType(type);
        if (written.size() != 12 || std::memcmp(written.data(), data, 12) != 0) std::abort();
    }

    std::string folder = "unchanged";
    if (mainwindow::CScreenshotFolderPath::Parse(bytes, folder)) {
        if (size < 9 || std::memcmp(data, "SSF", 4) != 0 || std::memcmp(data + 4, version0, 4) != 0) std::abort();
        // The folder is the text up to the first NUL, which the file must hold.
        const void* end = std::memchr(data + 8, 0, size - 8);
        if (!end || folder.size() != static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + 8))) std::abort();
        const std::vector<uint8_t> written = mainwindow::CScreenshotFolderPath::Serialize(folder);
        if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0) std::abort();
    } else if (folder != "unchanged") {
        std::abort();
    }
    return 0;
}
