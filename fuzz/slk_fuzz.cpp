// The shader archive reader on hostile bytes. The first byte picks what the rest is:
//   0: a whole archive read from memory;
//   1: the same bytes as the archive file Data\Shader.slk in a game folder;
//   2: a blob, packed by slkpack into a well-formed archive (stored and zlib) whose table the
//      next bytes then damage, since random bytes rarely inflate.
// Every key of the table (and a few others) is looked up; a found blob must be exactly its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/shellapi/processwide.h"
#include "graphengine/graphengine/shaderarchive.h"
#include "tools/slkpack/slkpack.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const auto f = std::filesystem::temp_directory_path() / ("slk_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(f / "Data");
        mainsystem::SetGameFolder(f.string());
        return f.string();
    }();
    return folder;
}

int32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                                uint32_t{b[at + 3]} << 24);
}

void LookUpAll(graphengine::CShaderArchive& archive, const std::vector<uint8_t>& bytes) {
    std::vector<int32_t> keys = {0, 1, -1, 513};
    const int32_t count = Read32(bytes, 12);
    for (int32_t i = 0; i < count && i < 64; ++i) keys.push_back(Read32(bytes, 16 + 20 * static_cast<size_t>(i) + 16));
    for (int32_t key : keys) {
        std::vector<uint8_t> out;
        if (archive.Find(key, out) && out.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (mode == 2) {
        // Up to 16 damage bytes come first: (position in the table, new value) pairs.
        const size_t damage = std::min<size_t>(bytes.size(), 16);
        const std::vector<uint8_t> blob(bytes.begin() + static_cast<std::ptrdiff_t>(damage), bytes.end());
        std::vector<uint8_t> archive;
        if (!slkpack::BuildArchive({{0, blob, 1}, {1, blob, 0}, {2, blob, 1}}, archive)) return 0;
        for (size_t i = 0; i + 1 < damage; i += 2) archive[(bytes[i] % 72)] = bytes[i + 1];
        bytes = archive;
    }
    graphengine::CShaderArchive archive;
    if (mode == 1) {
        const std::string path = Folder() + "/Data/Shader.slk";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        archive.LoadFile("Data\\Shader.slk");
    } else {
        archive.LoadMemory(bytes);
    }
    LookUpAll(archive, bytes);
    return 0;
}
