// Constants of our file formats that the runner chooses itself. Each must equal what the tools
// that write those files use, so they live here once and are listed in docs/formats.md.
#pragma once

#include <cstddef>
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
// Watch expressions of the script debugger: a token tree has at most this many levels above its
// leaves (each parenthesis, subscript, conditional, unary operator, cast and binary operator is
// one level, so a chain of 256 additions is the longest). Deeper texts fail to parse.
constexpr int32_t kWatchMaxTokenDepth = 256;
// EX text constants: one "#define"/"const" value may expand to at most this many tokens, and
// replacing constant uses may add at most kEXMaxExpandedTokens tokens to one load. A source past
// either cap fails to load (a chain of constants each doubling the last would otherwise grow
// without bound).
constexpr int32_t kEXMaxConstantTokens = 4096;
constexpr int32_t kEXMaxExpandedTokens = 1 << 20;
// One EX load (a binary image, or a text with its includes) makes at most kEXMaxValues objects of
// the data model: definitions, elements, cells (defaults included), tree nodes, table rows and
// columns, and the table, array and tree each holds. Each costs a few hundred bytes however few
// bytes stored it, so the cap is what bounds memory. A text load lexes at most kEXMaxTokens
// tokens (includes and constant uses counted), and a binary body unpacks to at most
// kEXMaxBodyBytes. Sources past a cap fail to load with a log line.
constexpr int32_t kEXMaxValues = 1 << 20;
constexpr int32_t kEXMaxTokens = 1 << 21;
constexpr int32_t kEXMaxBodyBytes = 64 << 20;
// An EX text file (an include too) is read only up to this size: a larger one fails to load as a
// file that cannot be read, before anything is allocated for it.
constexpr uint32_t kEXMaxTextFileBytes = 64u << 20;
// A text load reads at most kEXMaxIncludeFiles files, itself included: a chain of includes
// nests no deeper, and the check for an include seen before stays short.
constexpr int32_t kEXMaxIncludeFiles = 256;
// Arcs and sectors of the shape rasteriser keep every traced point of their ellipse, so memory
// grows with the radius: a larger radius is refused (the draw returns false).
constexpr double kRasterMaxTraceRadius = 65536.0;
// Text surfaces: the 8-bit canvases and masks the text renderer draws in (4 x 4 samples per
// output pixel) are at most kMaxTextCanvasSide samples on a side and kMaxTextCanvasSamples in
// all; a character or dash that would need more gives an empty surface.
constexpr int32_t kMaxTextCanvasSide = 8192;
constexpr int64_t kMaxTextCanvasSamples = int64_t{1} << 24;
// The start-up token: 35 characters of a-z and 0-9, handed to the run-patch module and returned
// to scripts; never derived from anything.
inline constexpr char kStartupToken[] = "k7tamselr0n9q2v5x8m1c4w6z3h0j2p5d8b";
static_assert(sizeof(kStartupToken) == 36);

// The caption of a notice box while no game name is known (before the start-up ini has given
// one, or when it names none): the program's name, so that no box goes up untitled.
inline constexpr char kNoticeCaptionWithoutGameName[] = "tamsel";

// Start-up ini tokens are read into a buffer of this many bytes, terminator included: a longer
// token is a parse error.
constexpr int32_t kIniTokenBufferSize = 12272;
// Include files of the start-up ini nest at most this deep (a cycle fails long before), and one
// load reads at most this many files, so that includes repeated at every level cannot fan out.
constexpr int32_t kIniIncludeDepthLimit = 32;
constexpr int32_t kIniIncludeFileLimit = 256;
// The bytes one load of the start-up ini reads, its includes counted: a real one is a few
// kilobytes, and a file past this is refused before it is read, not held and parsed.
constexpr uint32_t kIniLoadByteLimit = 1u << 20;
// Unknown keys one load reports: each is a notice the player must close, so past this the load is
// refused as a parse error instead of asking for a click per word.
constexpr int32_t kIniUnknownKeyLimit = 32;
// "Version.txt" of the game folder is shown whole as the version: past this it is not read, and
// the version number stands in for it.
constexpr uint32_t kVersionTextMaxBytes = 64u << 10;

// Named objects in the per-user runtime folder: the single-instance lock of a BootName and the
// shared memory of a mapping name are files named prefix + the name made file-safe (bytes other
// than A-Z a-z 0-9 '_' '-' written as %XX, upper-case hex) + suffix.
// A file-safe form longer than kSafeObjectNameMax keeps its first kSafeObjectNameMax - 17 bytes,
// then '+' and the 64-bit FNV-1a digest of the name (16 upper-case hex digits), so that every
// name has a lock file (a file name holds 255 bytes).
inline constexpr size_t kSafeObjectNameMax = 200;
inline constexpr char kBootLockPrefix[] = "boot-";
inline constexpr char kBootLockSuffix[] = ".lock";
inline constexpr char kSharedMemoryPrefix[] = "map-";
// Registry keys are folders below the settings folder: Registry\<root name>\<sub-key>.
inline constexpr char kRegistryFolder[] = "Registry";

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
// A filter set makes at most kSoundFilterMaxFilters filters, those of its sub-chains included
// (every sample passes each one); the filters past that are left out, with one trace line.
constexpr int32_t kSoundFilterMaxFilters = 256;
constexpr int32_t kSoundFilterMaxWindowFrames = 1 << 16;
constexpr float kSoundFilterMinRatio = 1.0f / 16.0f;
constexpr float kSoundFilterMaxRatio = 16.0f;

// Parts sprites. A loop CG loads at most kLoopCGMaxFrames frames (a larger count is refused with
// a trace line); a numeral pads to at most kNumeralMaxDigits digits (the digit count itself is
// kept as given). Both only bound damaged records: real ones stay far below.
constexpr int32_t kLoopCGMaxFrames = 4096;
constexpr int32_t kNumeralMaxDigits = 256;

// Highlight bars behind text are at most kTextHighlightMaxSide pixels on a side (a glyph is never
// larger: glyph pages are that size); a character spacing or line height past it would only take
// memory, one bar per character and frame.
constexpr int32_t kTextHighlightMaxSide = 2048;

// Flat animations: names of library items and atlas sprites, and the data of stop-motion and
// emitter items, are stored XORed with this byte in scrambled files (the reader and flatpack share
// it; a flat scrambled with another byte reads with wrong names).
constexpr uint8_t kFlatNameScramble = 0xA5;
// OVEK movies: a width or height above kOvekMaxSide fails the open with a trace line, and so does
// a picture of more than kOvekMaxPixels once its sides are rounded up to whole macroblocks. The
// player keeps 30 picture buffers of 3 bytes a pixel (16-bit luma, quarter-size chroma planes):
// 360 MiB at this bound, where a 4096 x 4096 header alone would ask for 1.4 GiB.
constexpr int32_t kOvekMaxSide = 4096;
constexpr int32_t kOvekMaxPixels = 2048 * 2048;
// An OVEK index holds at most kOvekMaxIndexEntries entries (nine hours at 30 pictures a second):
// each 8-byte entry becomes a node of the ordered index, several times its size.
constexpr int32_t kOvekMaxIndexEntries = 1 << 20;
// A movie stopped at a time reads at most kOvekMaxStopChunks picture chunks from the index entry
// before it, skipped ones included (eight seconds at 30 pictures a second, where encoders put an
// I picture and an entry every second or so): stamps that never reach the time would otherwise
// have it decode the rest of the file, a buffer of the movie's size zeroed for each chunk.
constexpr int32_t kOvekMaxStopChunks = 256;

// Material trees of polygon files nest at most kPolMaxMaterialDepth levels (the root is level 1);
// deeper ones fail the file, so outside data cannot drive the reader's recursion without bound.
constexpr int32_t kPolMaxMaterialDepth = 64;

// Activity text: part blocks nest at most kActivityMaxDepth children deep below a root block;
// deeper ones fail the load, so outside text cannot drive the reader's recursion without bound.
constexpr int32_t kActivityMaxDepth = 256;

// The drawn default widget look: a picture wider or higher than kPlainLookMaxSize (the software
// device's texture limit) gets no steps at all, as a size of 0 or less does; a script's huge size
// would otherwise record one line step per glyph row by the million.
constexpr int32_t kPlainLookMaxSize = 16384;

}  // namespace formatconst
