// What the WAV and Ogg fuzz targets do with a loaded sound: read it to the end in uneven steps
// (bounded, since a stated size may lie), seek around and read again, checking that a read
// never claims more than it was asked for.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/data/sounddata.h"

namespace soundfuzz {

inline void Exercise(ISoundData* data) {
    if (!data->IsOpen()) return;
    fenno::CWaveFormat format;
    data->GetFormat(&format);
    fenno::MsFromBytes(&format, data->GetSize());
    fenno::MsFromBytesFast(&format, data->GetSize());
    fenno::BytesFromMs(&format, 1000);
    std::vector<uint8_t> buffer(5000);
    const uint32_t steps[] = {1, 7, 4096, 5000, 333};
    uint64_t total = 0;
    for (int round = 0; round < 64; ++round) {
        const uint32_t want = steps[round % 5];
        uint32_t got = 0;
        if (!data->Read(buffer.data(), want, &got)) break;
        if (got > want) std::abort();
        total += got;
        if (total > (uint64_t{1} << 24)) break;
    }
    const uint32_t size = data->GetSize();
    for (uint32_t target : {0u, size / 2, size - 1, size, size + 1}) {
        if (!data->Seek(target)) continue;
        uint32_t got = 0;
        data->Read(buffer.data(), 4096, &got);
        if (got > 4096) std::abort();
    }
    data->Reset();
    if (data->IsOpen()) std::abort();
}

}  // namespace soundfuzz
