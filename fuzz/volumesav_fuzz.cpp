// Volume.sav of any bytes: the parse stops at the first incomplete record, and whatever it
// keeps is a volume of 0..100 that writes back as the same bytes.
#include <cstddef>
#include <cstdint>

#include "sound/volume/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fenno::CSoundVolumeManager volumes;
    const bool parsed = volumes.ParseImage(data, size);
    if (parsed && size < 2) __builtin_trap();
    for (int32_t g = 0; g < fenno::kMaxGroups; ++g) {
        const int32_t v = volumes.GetVolume(g);
        if (v < 0 || v > 100) __builtin_trap();
    }
    volumes.SetGroupCount(fenno::kMaxGroups);
    const std::vector<uint8_t> image = volumes.MakeImage();
    fenno::CSoundVolumeManager again;
    if (!again.ParseImage(image.data(), image.size())) __builtin_trap();
    for (int32_t g = 0; g < fenno::kMaxGroups; ++g)
        if (again.GetVolume(g) != volumes.GetVolume(g) || again.GetMute(g) != volumes.GetMute(g)) __builtin_trap();
    return 0;
}
