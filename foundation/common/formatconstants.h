// Constants of our file formats that the runner chooses itself. Each must equal what the tools
// that write those files use, so they live here once and are listed in docs/formats.md.
#pragma once

#include <cstdint>

namespace formatconst {

// Rotated name fields of the image containers: every stored byte is rotated by the same count,
// 1..7, derived from the field length.
constexpr int32_t RotatedStringShift(uint32_t fieldLength) { return static_cast<int32_t>(fieldLength % 7) + 1; }

// Message texts of the compiled script (MSG1) are stored scrambled: byte i of a message is
// stored as text byte + i + kMessageScramble (mod 256), and restored by subtracting both.
constexpr uint8_t kMessageScramble = 0x60;

// QMW image files: the first min(part size, 16) bytes of the JPEG part and of the alpha part are
// stored XORed with these bytes, byte i with byte i.
inline constexpr uint8_t kQMWScrambleKey[16] = {0x67, 0xBF, 0xDA, 0x52, 0x45, 0x16, 0x17, 0xEC,
                                                0x3E, 0xD7, 0xF0, 0x05, 0x8A, 0xD8, 0x3C, 0x2D};

// Character-index streams (version-3 archive entry names, compiled scenario texts; see
// archive/charindex.h). Characters are stored XORed with this byte.
constexpr uint8_t kCharIndexScramble = 0xC7;
// Seed of the filler-bit generator of a table or list of `count` elements.
constexpr uint32_t CharIndexFillerSeed(int32_t count) { return static_cast<uint32_t>(count) ^ 0x3C6EF372u; }
// Filler bits before one element, 1..4: the top two bits of the generator's word, plus one.
constexpr int32_t CharIndexFillerBits(uint32_t word) { return static_cast<int32_t>(word >> 30) + 1; }

// Packed body of binary EX files: each byte is stored rotated left by kEXScrambleRotation[c] bits,
// c being its count of set bits (which a rotation keeps); the reader rotates right by the same.
inline constexpr int32_t kEXScrambleRotation[9] = {0, 3, 5, 1, 6, 2, 7, 4, 0};

// EX definitions nest at most this many levels, in text and binary alike. Every value and every
// tree node is one level: a definition's value is level 1, its tree's root level 2, a node n
// stars deep level n + 2, that node's value n + 3, the elements or cells of an array or table
// held there n + 4. Deeper sources fail to load.
constexpr int32_t kEXMaxNesting = 256;
// EX text constants: one "#define"/"const" value may expand to at most this many tokens, and
// replacing constant uses may add at most kEXMaxExpandedTokens tokens to one load. A source past
// either cap fails to load (a chain of constants each doubling the last would otherwise grow
// without bound).
constexpr int32_t kEXMaxConstantTokens = 4096;
constexpr int32_t kEXMaxExpandedTokens = 1 << 20;
// Arcs and sectors of the shape rasteriser keep every traced point of their ellipse, so memory
// grows with the radius: a larger radius is refused (the draw returns false).
constexpr double kRasterMaxTraceRadius = 65536.0;

// Sound effect filters (EX filter sets). Delay lines, taps and pre-delays are cut to
// kSoundFilterMaxDelayFrames frames (negative ones become 0); a channel keeps at most
// kSoundFilterMaxTaps taps; all delay lines of one filter set together hold at most
// kSoundFilterMaxSetDelayFrames frames (a filter past that budget is left out of the set); sub-chains
// nest at most kSoundFilterMaxNesting levels (deeper ones are empty). Windows are cut to
// kSoundFilterMaxWindowFrames frames (at least 1), fades to half the window. Speed, time-stretch
// and pitch-shift ratios are cut to [kSoundFilterMinRatio, kSoundFilterMaxRatio]; a ratio that is 0,
// negative or not a number leaves the sound unchanged.
constexpr int32_t kSoundFilterMaxDelayFrames = 1 << 18;
constexpr int32_t kSoundFilterMaxTaps = 32;
constexpr int64_t kSoundFilterMaxSetDelayFrames = 1 << 22;
constexpr int32_t kSoundFilterMaxNesting = 8;
constexpr int32_t kSoundFilterMaxWindowFrames = 1 << 16;
constexpr float kSoundFilterMinRatio = 1.0f / 16.0f;
constexpr float kSoundFilterMaxRatio = 16.0f;

}  // namespace formatconst
