// wavgen: writes a WAV or Ogg Vorbis file of a simple wave.
//   wavgen [--wave impulse|dc|sine|counter] [--channels N] [--bits N] [--rate N] [--frames N]
//          [--loop START END] [--ogg] -o FILE
//   wavgen --notes TUNE [--channels N] [--rate N] [--loop START END] -o FILE
#include <cstdint>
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
    "                  440 Hz) or R for a rest, MS its length in ms (1..60000); the length is\n"
    "                  their sum: --notes \"C4:250 E4:250 R:100 G4:500\"\n"
    "  --channels N    1..8 (default 2)       --bits N    8, 16 or 24 (default 16; WAV only)\n"
    "  --rate N        1000..192000 Hz (default 44100)\n"
    "  --frames N      the length in sample frames (default 44100)\n"
    "  --loop S E      a WAV loop from frame S to frame E (the smpl chunk the runner reads)\n"
    "Exit status: 0 written; 1 the file could not be encoded or written; 2 bad command line.\n";

const toolcli::CTool kTool("wavgen", kUsage);

int Usage(const std::string& why) { return kTool.BadCommandLine(why); }

// Accepts the text when strtol consumed it to the last character and found at least one digit:
// "12x" leaves `end` on the x, and an empty text leaves `end` at its start. A number too large for
// a long comes back clamped to the type's limit, so it is the range check in Run's `number` that
// turns it away.
bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

// Parses the whole command line first and acts on it afterwards, so the options may come in any
// order: a --rate given after --notes still sets the length of the notes. When an option is
// repeated, the later value replaces the earlier one.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    wavgen::SPcm pcm;
    std::optional<std::pair<uint32_t, uint32_t>> loop;
    bool ogg = false;
    std::string out;
    std::optional<std::string> tune;
    // `i` is taken by reference and moves on only when the value is accepted, so the argument loop
    // then resumes after the value. On failure it stays on the option, and the caller returns with
    // the message at once.
    std::string why;
    // The option's value as a whole number in [min, max]; false with the reason in `why`.
    auto number = [&](int& i, const std::string& option, long min, long max, const char* takes, long& value) {
        if (i + 1 < argc && Number(argv[i + 1], value) && value >= min && value <= max) {
            ++i;
            return true;
        }
        // The ternary keeps argv[i + 1] from being used when the option is the last argument;
        // "--rate 500" ends in "(found 500)", a bare "--rate" in "(found nothing)".
        why = option + " takes " + takes + " (found " + (i + 1 < argc ? argv[i + 1] : "nothing") + ")";
        return false;
    };
    // The counterpart of `number` for free text: it takes the next argument as it stands, and
    // checking the content is left to the caller.
    auto text = [&](int& i, const std::string& option, const char* takes, std::string& value) {
        if (i + 1 < argc) {
            value = argv[++i];
            return true;
        }
        why = option + " takes " + takes + " (found nothing)";
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        if (a == "--ogg") {
            ogg = true;
        } else if (a == "-o") {
            if (!text(i, a, "FILE, the file written", out)) return Usage(why);
        } else if (a == "--wave") {
            std::string w;
            if (!text(i, a, "impulse, dc, sine or counter", w)) return Usage(why);
            if (w == "impulse")
                pcm.wave = wavgen::Wave::Impulse;
            else if (w == "dc")
                pcm.wave = wavgen::Wave::DC;
            else if (w == "sine")
                pcm.wave = wavgen::Wave::Sine;
            else if (w == "counter")
                pcm.wave = wavgen::Wave::Counter;
            else
                return Usage("--wave takes impulse, dc, sine or counter (found " + w + ")");
        } else if (a == "--notes") {
            // emplace() creates the string that `text` fills in. An optional tells a missing
            // --notes from an empty one: --notes "" still reaches ParseNotes, which refuses a tune
            // without notes.
            if (!text(i, a, "TUNE, notes NAME:MS separated by spaces", tune.emplace())) return Usage(why);
        } else if (a == "--channels") {
            if (!number(i, a, 1, 8, "a count from 1 to 8", v)) return Usage(why);
            pcm.channels = static_cast<int>(v);
        } else if (a == "--bits") {
            if (!number(i, a, 8, 24, "8, 16 or 24", v)) return Usage(why);
            // The range check has let through 8 to 24; of these only 8, 16 and 24 are multiples of
            // 8, so 12 is refused here.
            if (v % 8 != 0) return Usage(a + " takes 8, 16 or 24 (found " + std::to_string(v) + ")");
            pcm.bits = static_cast<int>(v);
        } else if (a == "--rate") {
            if (!number(i, a, 1000, 192000, "a rate from 1000 to 192000 Hz", v)) return Usage(why);
            pcm.rate = static_cast<int>(v);
        } else if (a == "--frames") {
            if (!number(i, a, 0, wavgen::kMaxFrames, "a count from 0 to 100000000", v)) return Usage(why);
            pcm.frames = static_cast<uint32_t>(v);
        } else if (a == "--loop") {
            long s = 0, e = 0;
            // The first call leaves `i` on START, so the second one reads END; the || keeps this
            // order and stops at the first bad number.
            if (!number(i, a, 0, UINT32_MAX, "START END, two frame numbers from 0", s) ||
                !number(i, a, 0, UINT32_MAX, "START END, two frame numbers from 0", e))
                return Usage(why);
            loop = std::make_pair(static_cast<uint32_t>(s), static_cast<uint32_t>(e));
        } else {
            return Usage("unknown argument " + a);
        }
    }
    if (out.empty()) return Usage("no output file (-o FILE)");
    // The tune is read here and not in the loop because its frame counts depend on the final rate.
    // It overrides --wave and --frames wherever they stood on the command line.
    if (tune) {
        if (!wavgen::ParseNotes(*tune, pcm.rate, pcm.notes, &why)) return Usage("--notes: " + why);
        pcm.wave = wavgen::Wave::Notes;
        pcm.frames = 0;
        // At 44100 Hz, "C4:250 E4:250 R:100 G4:500" gives 11025 + 11025 + 4410 + 22050 = 48510
        // frames. The 32-bit sum cannot wrap, since ParseNotes has already refused a tune above
        // kMaxFrames.
        for (const wavgen::SNote& note : pcm.notes) pcm.frames += note.frames;
    }
    const auto bytes = ogg ? wavgen::MakeOgg(pcm) : wavgen::MakeWav(pcm, loop);
    // An empty result can come only from MakeOgg, whose encoder may reject a combination of
    // channels and rate; MakeWav returns at least its headers, even for 0 frames.
    if (bytes.empty()) {
        return kTool.Fail("the encoder refused this format");
    }
    if (!wavgen::WriteFile(out, bytes, &why)) return kTool.Fail(why);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("wavgen", [&] { return Run(argc, argv); });
}
