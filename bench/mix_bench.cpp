// Mixing 32 voices (u8/s16, mono/stereo, 22050/44100 Hz, looping, mixed gains) into 44100 Hz
// 16-bit stereo, 1024 frames at a time (an audio device's usual period). Yardsticks from SDL2
// over the same voices: SDL_MixAudioFormat alone over copies already converted to the output
// format, and SDL_ConvertAudio + SDL_MixAudioFormat from the voices' own formats.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "sound/output/mixer.h"

namespace {

// Times three ways of mixing one shared set of looping voices into blocks of stereo 16-bit sound.
// The voices are synthesised before any timed loop starts, and each keeps its own bytes beside a
// copy that is already in the output format. The first benchmark sums all voices into 32-bit
// totals and clamps once at the end. The other two let SDL add voice after voice into the output,
// either from the ready copies or after converting each block. All three count output frames as
// items, so their rates compare directly.
constexpr int kVoices = 32;
constexpr uint32_t kBlock = 1024;

struct SVoiceData {
    int channels;
    int bits;
    int rate;
    int32_t millibels;
    std::vector<uint8_t> bytes;      // one second in its own format
    std::vector<uint8_t> converted;  // the same as 44100 Hz s16 stereo
};

std::vector<SVoiceData> MakeVoices() {
    std::vector<SVoiceData> voices;
    benchdata::XorShift32 next{0x2545F491u};
    for (int i = 0; i < kVoices; ++i) {
        SVoiceData v;
        // The low three bits of i pick the format, so each of the eight formats is used by four
        // voices. Voice 5 (binary 101) is stereo, 8-bit, 44100 Hz.
        v.channels = 1 + (i & 1);
        v.bits = (i & 2) ? 16 : 8;
        v.rate = (i & 4) ? 44100 : 22050;
        // The minus applies before the remainder, so the gain never rises above 0: voice 30 gets
        // -2910, and voice 31 wraps from -3007 to -7.
        v.millibels = -(i * 97) % 3000;
        const size_t frames = static_cast<size_t>(v.rate);
        for (size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < v.channels; ++c) {
                const double s = std::sin(2 * 3.14159265 * (220.0 + 37 * i) * f / v.rate + c);
                // Noise of -256 to 255 on a sine of 12000 still fits a signed 16-bit sample.
                const int32_t level = static_cast<int32_t>(12000 * s) + static_cast<int32_t>(next() % 512) - 256;
                if (v.bits == 8) {
                    v.bytes.push_back(static_cast<uint8_t>((level >> 8) + 128));
                } else {
                    v.bytes.push_back(static_cast<uint8_t>(level));
                    v.bytes.push_back(static_cast<uint8_t>(level >> 8));
                }
            }
        }
        SDL_AudioCVT cvt;
        SDL_BuildAudioCVT(&cvt, v.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(v.channels), v.rate,
                          AUDIO_S16LSB, 2, 44100);
        cvt.len = static_cast<int>(v.bytes.size());
        // SDL converts in place, so the buffer needs len * len_mult bytes: a second of 8-bit mono
        // at 22050 Hz grows from 22050 bytes to about 176400.
        std::vector<uint8_t> work(static_cast<size_t>(cvt.len) * cvt.len_mult);
        std::memcpy(work.data(), v.bytes.data(), v.bytes.size());
        cvt.buf = work.data();
        if (cvt.needed) {
            SDL_ConvertAudio(&cvt);
            v.converted.assign(work.begin(), work.begin() + cvt.len_cvt);
        } else {
            v.converted = v.bytes;  // already the output format
        }
        voices.push_back(std::move(v));
    }
    return voices;
}

// Built on the first call and kept until the process ends, so the raw data pointers BM_MixOurs
// takes stay valid.
const std::vector<SVoiceData>& Voices() {
    static const std::vector<SVoiceData> voices = MakeVoices();
    return voices;
}

// Maps hundredths of a decibel to SDL's linear scale, where 128 is full volume: -2000 is a tenth
// of the amplitude, 12.8, rounded to 13.
int SdlVolume(int32_t millibels) {
    return static_cast<int>(std::lround(SDL_MIX_MAXVOLUME * std::pow(10.0, millibels / 2000.0)));
}

void BM_MixOurs(benchmark::State& state) {
    std::vector<fenno::SVoice> voices;
    for (const auto& d : Voices()) {
        fenno::SVoice v;
        v.data = d.bytes.data();
        v.frames = static_cast<uint32_t>(d.rate);
        v.channels = static_cast<uint16_t>(d.channels);
        v.bits = static_cast<uint16_t>(d.bits);
        v.halfRate = d.rate == 22050;
        v.looping = true;
        v.gain = fenno::GainFromMillibels(d.millibels);
        voices.push_back(v);
    }
    // 32 full-scale 16-bit samples can add up to 32 * 32768 = 1048576, too much for int16_t, so
    // clamping waits until the last voice is in.
    std::vector<int32_t> acc(kBlock * 2);
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (auto& v : voices) fenno::MixVoice(v, acc.data(), kBlock);
        fenno::ClampToS16(acc.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetLabel("output frames");
}
BENCHMARK(BM_MixOurs);

// Mixing only: SDL's mixer over the voices already in the output format.
void BM_MixSdlPreconverted(benchmark::State& state) {
    const auto& voices = Voices();
    std::vector<size_t> at(voices.size(), 0);
    std::vector<uint8_t> out(kBlock * 4);
    const uint32_t bytes = kBlock * 4;
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the buffer already holds, so each block must start as
        // silence.
        std::memset(out.data(), 0, out.size());
        for (size_t i = 0; i < voices.size(); ++i) {
            const auto& c = voices[i].converted;
            // Starts over when less than a whole block is left: 176400 bytes give 43 blocks of
            // 4096, and the last 272 bytes are skipped.
            if (at[i] + bytes > c.size()) at[i] = 0;
            SDL_MixAudioFormat(out.data(), c.data() + at[i], AUDIO_S16LSB, bytes, SdlVolume(voices[i].millibels));
            at[i] += bytes;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_MixSdlPreconverted);

// What our mixer does, done with SDL: convert each voice's block, then mix it.
void BM_MixSdlConvertAndMix(benchmark::State& state) {
    const auto& voices = Voices();
    std::vector<SDL_AudioCVT> cvts(voices.size());
    std::vector<size_t> at(voices.size(), 0);
    size_t largest = 0;
    for (size_t i = 0; i < voices.size(); ++i) {
        const auto& v = voices[i];
        SDL_BuildAudioCVT(&cvts[i], v.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(v.channels), v.rate,
                          AUDIO_S16LSB, 2, 44100);
        // No source block exceeds 1024 frames of 4 bytes, so this leaves room for the in-place
        // conversion of every voice.
        largest = std::max(largest, static_cast<size_t>(kBlock * 4) * cvts[i].len_mult);
    }
    std::vector<uint8_t> work(largest);
    std::vector<uint8_t> out(kBlock * 4);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        for (size_t i = 0; i < voices.size(); ++i) {
            const auto& v = voices[i];
            const size_t frameBytes = static_cast<size_t>(v.channels) * v.bits / 8;
            // A 22050 Hz voice supplies 512 source frames for 1024 output frames, which is 512
            // bytes in 8-bit mono.
            const size_t srcBytes = (v.rate == 22050 ? kBlock / 2 : kBlock) * frameBytes;
            if (at[i] + srcBytes > v.bytes.size()) at[i] = 0;
            // The conversion overwrites its buffer, so it works on a copy and the voice's bytes
            // survive for the next pass.
            std::memcpy(work.data(), v.bytes.data() + at[i], srcBytes);
            at[i] += srcBytes;
            SDL_AudioCVT& cvt = cvts[i];
            cvt.buf = work.data();
            cvt.len = static_cast<int>(srcBytes);
            if (cvt.needed) SDL_ConvertAudio(&cvt);
            const uint32_t got = static_cast<uint32_t>(cvt.needed ? cvt.len_cvt : cvt.len);
            SDL_MixAudioFormat(out.data(), work.data(), AUDIO_S16LSB, std::min<uint32_t>(got, kBlock * 4),
                               SdlVolume(v.millibels));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_MixSdlConvertAndMix);

}  // namespace
