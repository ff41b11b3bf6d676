// Ogg Vorbis opening and decoding of hostile files, through the detection and the factory the
// channels use, then reads and seeks over what opened.
#include <cstddef>
#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "fuzz/sounddata.h"
#include "sound/data/sounddata.h"
#include "sound/data/sounddataogg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fenno::CWaveFormat format;
    auto made = fenno::CreateSoundDataFromMemory(data, static_cast<uint32_t>(size), &format);
    if (made.IsValid()) soundfuzz::Exercise(made.Get());
    // The Ogg reader alone, also for inputs the detection gives to WAV or nobody.
    common::CInterfacePtr<ISoundData> ogg(new fenno::CSoundDataOgg);
    if (ogg->LoadMemory(data, static_cast<uint32_t>(size))) soundfuzz::Exercise(ogg.Get());
    return 0;
}
