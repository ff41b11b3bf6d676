// wavgen: writes a WAV or Ogg Vorbis file of a simple wave.
//   wavgen [--wave impulse|dc|sine|counter] [--channels N] [--bits N] [--rate N] [--frames N]
//          [--loop START END] [--ogg] -o FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "tools/wavgen/wavgen.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: wavgen [--wave impulse|dc|sine|counter] [--channels N] [--bits N] [--rate N] "
                 "[--frames N] [--loop START END] [--ogg] -o FILE\n");
    return 2;
}

bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    wavgen::SPcm pcm;
    std::optional<std::pair<uint32_t, uint32_t>> loop;
    bool ogg = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        auto number = [&](long& target) { return i + 1 < argc && Number(argv[++i], target); };
        if (a == "--ogg") {
            ogg = true;
        } else if (a == "-o" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--wave" && i + 1 < argc) {
            const std::string w = argv[++i];
            if (w == "impulse")
                pcm.wave = wavgen::Wave::Impulse;
            else if (w == "dc")
                pcm.wave = wavgen::Wave::DC;
            else if (w == "sine")
                pcm.wave = wavgen::Wave::Sine;
            else if (w == "counter")
                pcm.wave = wavgen::Wave::Counter;
            else
                return Usage();
        } else if (a == "--channels" && number(v) && v >= 1 && v <= 8) {
            pcm.channels = static_cast<int>(v);
        } else if (a == "--bits" && number(v) && (v == 8 || v == 16 || v == 24)) {
            pcm.bits = static_cast<int>(v);
        } else if (a == "--rate" && number(v) && v >= 1000 && v <= 192000) {
            pcm.rate = static_cast<int>(v);
        } else if (a == "--frames" && number(v) && v >= 0 && v <= 100000000) {
            pcm.frames = static_cast<uint32_t>(v);
        } else if (a == "--loop" && i + 2 < argc) {
            long s = 0, e = 0;
            if (!Number(argv[i + 1], s) || !Number(argv[i + 2], e) || s < 0 || e < 0) return Usage();
            loop = std::make_pair(static_cast<uint32_t>(s), static_cast<uint32_t>(e));
            i += 2;
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    const auto bytes = ogg ? wavgen::MakeOgg(pcm) : wavgen::MakeWav(pcm, loop);
    if (bytes.empty()) {
        std::fprintf(stderr, "wavgen: the encoder refused this format\n");
        return 1;
    }
    if (!wavgen::WriteFile(out, bytes)) {
        std::fprintf(stderr, "wavgen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
