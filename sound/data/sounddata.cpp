#include "sound/data/sounddata.h"

#include <cstring>
#include <new>

#include "sound/data/sounddataogg.h"
#include "sound/data/sounddatawav.h"

namespace fenno {

int DetectSoundDataType(const void* bytes, uint32_t size) {
    if (!bytes || size <= 11) return kSoundDataUnknown;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(p, "Ogg", 3) == 0) return kSoundDataOgg;
    if (std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0) return kSoundDataWav;
    return kSoundDataUnknown;
}

common::CInterfacePtr<ISoundData> CreateSoundDataFromMemory(const void* bytes, uint32_t size, IWaveFormat* format) {
    if (!format) return {};
    common::CInterfacePtr<ISoundData> data;
    switch (DetectSoundDataType(bytes, size)) {
    case kSoundDataOgg: data.Attach(new CSoundDataOgg); break;
    case kSoundDataWav: data.Attach(new CSoundDataWav); break;
    default: return {};
    }
    try {
        if (!data->LoadMemory(bytes, size) || !data->GetFormat(format)) return {};
    } catch (const std::bad_alloc&) {
        // A sound too large for memory is one that does not load.
        return {};
    }
    return data;
}

}  // namespace fenno
