// wavgen's tunes from any text: byte 0 picks the rate, the rest is the tune. A tune that reads is
// at most the longest file and, when short, sounds as a file (its notes found in step).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/wavgen/wavgen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int kRates[] = {1000, 8000, 44100, 192000};
    wavgen::SPcm pcm;
    pcm.rate = kRates[data[0] % 4];
    pcm.channels = 1;
    pcm.wave = wavgen::Wave::Notes;
    std::string error;
    if (!wavgen::ParseNotes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), pcm.rate, pcm.notes,
                            &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    uint64_t frames = 0;
    for (const wavgen::SNote& note : pcm.notes) frames += note.frames;
    if (frames > wavgen::kMaxFrames) __builtin_trap();
    // Long tunes are only counted: their sound is a long loop, not a reader's work.
    if (frames > (1u << 18)) return 0;
    pcm.frames = static_cast<uint32_t>(frames);
    if (wavgen::MakePcm(pcm).size() != frames * 2) __builtin_trap();
    return 0;
}
