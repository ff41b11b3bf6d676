// The authoring tools' own readers: descriptions, tunes and golden lists whose few words name
// counts, lengths and sizes. Each reader is called as its tool calls it, the file it makes built
// too, so what the words ask for is made or refused.
#include <string>

#include "tests/hostile/hostile.h"
#include "tools/flatpack/flatpack.h"
#include "tools/ovekpack/ovekpack.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/soundcheck/capture.h"
#include "tools/wavgen/wavgen.h"

namespace hostile {
namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Repeated(const std::string& unit, size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// ---- wavgen tunes: the notes together are the file's length, and each frame finds its note.

Outcome Tune(const Bytes& file, int rate) {
    wavgen::SPcm pcm;
    pcm.rate = rate;
    pcm.wave = wavgen::Wave::Notes;
    if (!wavgen::ParseNotes(std::string(file.begin(), file.end()), pcm.rate, pcm.notes)) return Outcome::kRefused;
    // As wavgen sets the length: the sum of the notes.
    pcm.frames = 0;
    for (const wavgen::SNote& note : pcm.notes) pcm.frames += note.frames;
    return wavgen::MakeWav(pcm, {}).empty() ? Outcome::kRefused : Outcome::kLoaded;
}

// 100,000 notes of a millisecond: every frame used to look for its note from the first.
Bytes ManyShortNotes() { return Text(Repeated("C4:1 ", 100'000)); }

// 400 minute-long notes at 192 kHz: 4.6 billion frames, whose sum used to wrap to 313 million.
Bytes NotesPastAFile() { return Text(Repeated("A4:60000 ", 400)); }

// ---- flatpack descriptions

Outcome Flat(const Bytes& file, const std::string& scratch) {
    flatpack::SFlat flat;
    if (!flatpack::ParseDescription(std::string(file.begin(), file.end()), scratch, flat)) return Outcome::kRefused;
    return flatpack::WriteFlat(flat).empty() ? Outcome::kRefused : Outcome::kLoaded;
}

// A key on the last frame of a graphic layer two billion frames long: the keys by frame used to
// be sized to it (48 GB), and every frame is written.
Bytes KeyOnAFarFrame() {
    return Text("header new version 15\ntimeline\n  layer far 3 0 2000000000\n  frame 1999999999\n  key x 1\nend\n");
}

// A thousand graphic layers of a million frames each, every one short enough alone: 4 GB of key
// counts to write.
Bytes ManyLongLayers() {
    return Text("header new version 15\ntimeline\n" + Repeated("  layer l 3 0 1000000\n", 1000) + "end\n");
}

// ---- ovekpack descriptions

Outcome Movie(const Bytes& file, const std::string& scratch) {
    ovekpack::SMovieFile movie;
    std::string error;
    if (!ovekpack::ParseDescription(std::string(file.begin(), file.end()), scratch, movie, error))
        return Outcome::kRefused;
    return ovekpack::WriteMovie(movie).empty() ? Outcome::kRefused : Outcome::kLoaded;
}

// 4 GiB of padding asked for in one line.
Bytes HugeHeaderPadding() { return Text("ovek width=16 height=16\nheader-padding 4294967295\n"); }

// A hundred thousand macroblocks each skipping a million: 41 KB of escape codes a line.
Bytes LongSkipRuns() {
    return Text("ovek width=16 height=16\npicture P time=0\n" + Repeated("mb 8 skip=1000000\n", 100'000));
}

// ---- plovpack motion descriptions

Outcome Motion(const Bytes& file, const std::string&) {
    plovpack::SMotFile mot;
    std::string error;
    if (!plovpack::ParseMotDescription(std::string(file.begin(), file.end()), mot, error)) return Outcome::kRefused;
    return plovpack::BuildMot(mot).empty() ? Outcome::kRefused : Outcome::kLoaded;
}

// One bone of two billion frames: 88 GB of keys.
Bytes LongMotion() { return Text("mot 2000000000\nbone \"root\" 0 -1\nkey 0 0 0\n"); }

// ---- soundcheck golden lists

Outcome Golden(const Bytes& file, const std::string&) {
    // A capture of four silent frames.
    std::string wav = "RIFF";
    wav.resize(44 + 16, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(24, 44100);
    put32(40, 16);
    std::string error;
    return soundcheck::CompareCapture(wav, std::string(file.begin(), file.end()), "capture.wav", "golden.txt", error)
               ? Outcome::kLoaded
               : Outcome::kRefused;
}

// Four billion frames of silence named in one line: the list used to be spelled out sample by sample.
Bytes HugeGoldenCount() { return Text("4000000000 0 0\n"); }

HOSTILE_ROWS(Row{"wavgen/tune-of-many-short-notes", ManyShortNotes,
                 [](const Bytes& f, const std::string&) { return Tune(f, 44100); }, Row::Expect::kLoaded},
             Row{"wavgen/tune-longer-than-a-file", NotesPastAFile,
                 [](const Bytes& f, const std::string&) { return Tune(f, 192000); }, Row::Expect::kRefused},
             Row{"flatpack/key-on-a-far-frame", KeyOnAFarFrame, Flat, Row::Expect::kRefused},
             Row{"flatpack/many-long-graphic-layers", ManyLongLayers, Flat, Row::Expect::kRefused},
             Row{"ovekpack/header-padding-of-4-gib", HugeHeaderPadding, Movie, Row::Expect::kRefused},
             Row{"ovekpack/long-skip-runs", LongSkipRuns, Movie, Row::Expect::kRefused},
             Row{"plovpack/motion-of-two-billion-frames", LongMotion, Motion, Row::Expect::kRefused},
             Row{"soundcheck/golden-count-beyond-the-capture", HugeGoldenCount, Golden, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
