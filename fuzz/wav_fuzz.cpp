// WAV opening and reading of hostile files: the chunk walk from memory and from a file, then
// reads and seeks over what loaded; the trace's account of bytes that are no sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "foundation/common/interfaceptr.h"
#include "fuzz/sounddata.h"
#include "sound/data/sounddatawav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fenno::CWaveFormat format;
    fenno::DetectSoundDataType(data, static_cast<uint32_t>(size));
    fenno::DescribeUnloadableSound(data, static_cast<uint32_t>(size));
    {
        common::CInterfacePtr<ISoundData> wav(new fenno::CSoundDataWav);
        if (wav->LoadMemory(data, static_cast<uint32_t>(size))) soundfuzz::Exercise(wav.Get());
    }
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("wav_fuzz_" + std::to_string(getpid()) + ".wav")).string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const bool ok = std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        common::CInterfacePtr<ISoundData> wav(new fenno::CSoundDataWav);
        if (ok && wav->LoadFile(path.c_str(), 0, 0xFFFFFFFFu)) soundfuzz::Exercise(wav.Get());
    }
    return 0;
}
