#include "sound/data/waveformat.h"

namespace fenno {
namespace {

// Never 0, so MsFromBytes can divide by it; 64 bits wide to keep products from wrapping.
uint64_t RateOf(IWaveFormat* format) {
    const int32_t rate = format->GetSamplesPerSec();
    return rate == 0 ? 44100u : static_cast<uint32_t>(rate);
}

}  // namespace

uint32_t GetFrameSize(IWaveFormat* format) {
    const int32_t align = format->GetBlockAlign();
    if (align != 0) return static_cast<uint32_t>(align);
    const uint32_t bits =
        static_cast<uint32_t>(format->GetBitsPerSample()) * static_cast<uint32_t>(format->GetChannels());
    return bits > 7 ? bits / 8 : 4;
}

uint32_t BytesFromMs(IWaveFormat* format, uint32_t ms) {
    // Rounds down: 10 ms at 22050 Hz is 220 frames, not 220.5.
    const uint32_t frames = static_cast<uint32_t>(static_cast<uint64_t>(ms) * RateOf(format) / 1000u);
    return frames * GetFrameSize(format);
}

uint32_t MsFromBytes(IWaveFormat* format, uint32_t bytes) {
    const uint32_t frameSize = GetFrameSize(format);
    // With 4-byte frames, 881 bytes count as 221 frames.
    const uint32_t frames = bytes / frameSize + (bytes % frameSize != 0 ? 1 : 0);
    return static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000u / RateOf(format));
}

uint32_t MsFromBytesFast(IWaveFormat* format, uint32_t bytes) {
    const int32_t avg = format->GetAvgBytesPerSec();
    if (avg == 0) return MsFromBytes(format, bytes);
    return static_cast<uint32_t>(static_cast<uint64_t>(bytes) * 1000u / static_cast<uint32_t>(avg));
}

}  // namespace fenno
