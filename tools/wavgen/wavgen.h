// Writers of sound files for fixtures: PCM of simple waves, RIFF/WAVE files chunk by chunk
// (so that chunk orders, "smpl" loops and malformed sizes can be made on purpose), and Ogg
// Vorbis through the reference encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wavgen {

enum class Wave {
    Impulse,  // full scale at frame 0, silence after
    DC,       // a constant half-scale level
    Sine,     // 441 Hz at half scale
    Counter,  // every sample its own frame number (8-bit: low byte; 16-bit: low 16 bits)
    Notes,    // a tune: the notes of SPcm::notes one after the other
};

// One note of a tune: a pitch (0 Hz: a rest) held for a number of sample frames. Each sounds as
// a soft plucked tone (a sine and its octave, quick attack, falling level), so a tune of them is
// music rather than a test tone.
struct SNote {
    double hz = 0.0;
    uint32_t frames = 0;
};

// The longest file wavgen writes, in sample frames (--frames, and a tune's notes together).
inline constexpr uint32_t kMaxFrames = 100000000;

// Reads a tune: notes separated by spaces, each NAME:MS — NAME a letter A..G, an optional # or b
// and an octave 0..8 (A4 = 440 Hz), or R for a rest; MS its length in milliseconds (1..60000).
// The notes together last at most kMaxFrames frames at `rate`. False on anything else, with the reason (naming the note by its place and text) in `error`.
bool ParseNotes(const std::string& text, int rate, std::vector<SNote>& notes, std::string* error = nullptr);

struct SPcm {
    Wave wave = Wave::Sine;
    int channels = 2;  // 1 or 2 for ordinary files; others for malformed ones
    int bits = 16;     // 8 (unsigned) or 16 (signed little-endian)
    int rate = 44100;
    uint32_t frames = 44100;
    std::vector<SNote> notes = {};  // Notes: the tune (frames is then their sum)
};

// Interleaved sample bytes; the right channel of a counter is the left one plus 1 (16-bit:
// plus 0x100) so that channel swaps show.
std::vector<uint8_t> MakePcm(const SPcm& pcm);

// One RIFF chunk. A size given here replaces the body's length in the header (malformed files).
struct SChunk {
    std::string id;  // four bytes
    std::vector<uint8_t> body;
    std::optional<int32_t> sizeField;
};

// The 16-byte "fmt " body of a PCM format.
std::vector<uint8_t> FmtBody(int channels, int bits, int rate);
// A "smpl" body with one forward loop from `start` to `end` (sample frames).
std::vector<uint8_t> SmplBody(uint32_t start, uint32_t end);
// "RIFF", the size, "WAVE", then the chunks as given, each followed by its body without a pad
// byte (the files this runner reads are written that way).
std::vector<uint8_t> BuildRiff(const std::vector<SChunk>& chunks);
// The usual file: "fmt ", an optional "smpl" loop, "data".
std::vector<uint8_t> MakeWav(const SPcm& pcm, std::optional<std::pair<uint32_t, uint32_t>> loop = std::nullopt);

// Ogg Vorbis of the wave (16-bit source levels), quality 0.4, a fixed stream serial so the file
// is the same on every run. Empty when the encoder refuses the format.
std::vector<uint8_t> MakeOgg(const SPcm& pcm);

// Writes the bytes; false when the file cannot be written, with "cannot write PATH: reason" in `why`.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why = nullptr);

}  // namespace wavgen
