// wavgen: writes a WAV or Ogg Vorbis file of a simple wave.
//   wavgen [--wave impulse|dc|sine|counter] [--channels N] [--bits N] [--rate N] [--frames N]
//          [--loop START END] [--ogg] -o FILE
//   wavgen --notes TUNE [--channels N] [--rate N] [--loop START END] -o FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "tools/common/toolcli.h"
#include "tools/wavgen/wavgen.h"

namespace {

constexpr char kUsage[] =
    "usage: wavgen [--wave impulse|dc|sine|counter] [--channels N] [--bits N] [--rate N] [--frames N]\n"
    "              [--loop START END] [--ogg] -o FILE\n"
    "       wavgen --notes TUNE [--channels N] [--rate N] [--loop START END] [--ogg] -o FILE\n"
    "       wavgen --help | --version\n"
    "Writes a WAV file (or, with --ogg, an Ogg Vorbis file) of a simple wave:\n"
    "  --wave W        impulse (full scale at frame 0, then silence), dc (a constant half-scale\n"
    "                  level), sine (441 Hz, half scale) or counter (each sample its frame\n"
    "                  number); default sine\n"
    "  --notes TUNE    a tune of soft plucked notes, one after the other: NAME:MS separated by\n"
    "                  spaces, NAME a letter A..G, an optional # or b and an octave 0..8 (A4 is\n"
    "                  440 Hz) or R for a rest, MS its length in ms; the length is their sum\n"
    "  --channels N    1..8 (default 2)       --bits N    8, 16 or 24 (default 16; WAV only)\n"
    "  --rate N        1000..192000 Hz (default 44100)\n"
    "  --frames N      the length in sample frames (default 44100)\n"
    "  --loop S E      a WAV loop from frame S to frame E (the smpl chunk the runner reads)\n"
    "Exit status: 0 written; 1 the file could not be encoded or written; 2 bad command line.\n";

const toolcli::CTool kTool("wavgen", kUsage);

int Usage(const std::string& why) { return kTool.BadCommandLine(why); }

bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    wavgen::SPcm pcm;
    std::optional<std::pair<uint32_t, uint32_t>> loop;
    bool ogg = false;
    std::string out, tune;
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
                return Usage("unknown wave " + w);
        } else if (a == "--notes" && i + 1 < argc) {
            tune = argv[++i];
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
            if (!Number(argv[i + 1], s) || !Number(argv[i + 2], e) || s < 0 || e < 0) return Usage("bad --loop");
            loop = std::make_pair(static_cast<uint32_t>(s), static_cast<uint32_t>(e));
            i += 2;
        } else {
            return Usage("bad or incomplete argument " + a);
        }
    }
    if (out.empty()) return Usage("no output file (-o)");
    if (!tune.empty()) {
        if (!wavgen::ParseNotes(tune, pcm.rate, pcm.notes)) return Usage("bad tune for --notes");
        pcm.wave = wavgen::Wave::Notes;
        pcm.frames = 0;
        for (const wavgen::SNote& note : pcm.notes) pcm.frames += note.frames;
    }
    const auto bytes = ogg ? wavgen::MakeOgg(pcm) : wavgen::MakeWav(pcm, loop);
    if (bytes.empty()) {
        return kTool.Fail("the encoder refused this format");
    }
    if (!wavgen::WriteFile(out, bytes)) {
        return kTool.Fail("cannot write " + out);
    }
    return 0;
}
