// OVEK movie files from hostile bytes: the head (magic, header block, index, thumbnail and sound
// chunks), then every picture chunk decoded in file order, with a seek to an index entry halfway.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "movie/decoder.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ovek_file_fuzz_" + std::to_string(getpid()) + ".ovk")).string();
    static std::string engine;
    if (engine.empty() && !platform::files::ToEnginePath(path, engine)) return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    ovek::COvekDecoder decoder;
    if (!decoder.Open(engine)) return 0;
    const ovek::SOvekHeader& h = decoder.Header();
    // Large pictures are legal but only cost time here.
    if (static_cast<uint64_t>(h.width) * h.height > (1u << 20)) return 0;
    static ovek::CPicture pool[4];
    for (ovek::CPicture& p : pool) p.reference.store(false);
    for (int i = 0; i < 64; ++i) {
        ovek::CPicture* picture = nullptr;
        for (ovek::CPicture& p : pool)
            if (!p.reference.load()) picture = &p;
        picture->Prepare(h.width, h.height);
        if (i == 8 && !h.index.empty()) decoder.RequestSeek(h.FindOffsetAtOrAfter(h.index.rbegin()->first / 2));
        int32_t stamp = 0;
        if (!decoder.DecodeNextPicture(*picture, stamp)) break;
        uint32_t words[16 * 16];
        picture->PackForSurface(reinterpret_cast<uint8_t*>(words), 16 * 4, 16, 16);
    }
    decoder.Pictures().DropReferences();
    return 0;
}
