// Our mixer: voices of 1–2 channels, 8 (unsigned) or 16 (signed) bits, 22050 or 44100 Hz, each
// with a gain, summed into 44100 Hz 16-bit stereo.
//
// Per voice: 8-bit samples become 16-bit ((u - 128) << 8), a mono sample goes to both sides,
// 22050 Hz is doubled by a fixed two-tap interpolation (every source frame, then the mean of
// it and the next one, rounded down; the last frame of a voice that does not loop is held),
// and the gain is a Q16 factor (s × g >> 16). The voices' values are summed in 32 bits and
// clamped to 16 bits once, so the order of the voices never changes the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fenno {

// Q16 gain of a volume in hundredths of a decibel: 10^(mB / 2000); -10000 and below are silent.
int32_t GainFromMillibels(int32_t millibels);
inline constexpr int32_t kUnityGain = 65536;

// The mixer's view of one buffer. Not locked: its owner guards it.
struct SVoice {
    const uint8_t* data = nullptr;
    uint32_t frames = 0;  // whole frames in data
    uint16_t channels = 2;
    uint16_t bits = 16;
    bool halfRate = false;  // 22050 Hz
    uint32_t position = 0;  // source frame
    bool half = false;      // between position and position + 1 (22050 Hz)
    bool looping = false;
    int32_t gain = kUnityGain;
};

// Adds `frames` output frames of the voice into acc (left, right interleaved) from its
// position on, moving the position. True when a voice that does not loop reached its end
// (its position is then `frames`, and nothing after that is added).
bool MixVoice(SVoice& voice, int32_t* acc, uint32_t frames);

// acc clamped into 16-bit samples.
void ClampToS16(const int32_t* acc, int16_t* out, size_t samples);

}  // namespace fenno
