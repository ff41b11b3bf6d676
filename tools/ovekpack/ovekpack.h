// OVEK movie writers for fixtures, fuzz seeds and benchmarks: a syntax writer that puts pictures
// described element by element (macroblock kinds, vector deltas, patterns, scales, skip runs, DC
// differences, run/level pairs, escapes, raw bits) into exact bits, the file around them (with the
// knobs that make damaged files on purpose), a text form of both, and an encoder of generated
// YCbCr pictures (I, P and B pictures, motion search, fixed quantiser scale).
//
// The code tables here are written out from the format's description on their own, not taken
// from the decoder, so that fixtures check the decoder's tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovekpack {

// Bits, most significant first.
class CBitWriter {
public:
    void Put(uint32_t value, int bits);
    // '0' and '1'; spaces are ignored. False for any other character.
    bool PutText(const std::string& bits);
    // Pads to a byte boundary with zeros, then 4 bytes little-endian.
    void PutAlignedU32(uint32_t value);
    size_t BitCount() const { return m_bits; }
    // The bytes, the last one padded with zeros.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

// ---- the picture syntax ---------------------------------------------------------------------------

struct SCoefficient {
    int32_t run = 0;
    int32_t level = 0;
    bool escape = false;  // written as an escape even where the table has a code
};

struct SBlock {
    int32_t dc = 0;  // intra blocks: the DC difference
    std::vector<SCoefficient> coefficients;
    bool end = true;      // end of block written after the coefficients
    std::string rawBits;  // appended after the block
};

struct SMacroBlock {
    int32_t kind = 1;
    // Vector deltas (forward x, y; backward x, y), written with the picture's range shifts.
    int32_t forward[2] = {0, 0};
    int32_t backward[2] = {0, 0};
    int32_t pattern = 0;
    bool patternAllSixCode = false;  // 63 as 1111 1111 instead of its 6-bit code
    int32_t scale = 1;
    int32_t skip = 0;
    std::vector<SBlock> blocks;
    std::string rawBits;  // written in place of everything above when not empty
};

struct SPicture {
    char type = 'I';  // 'I', 'P' or 'B'
    uint32_t time = 0;
    int32_t forwardFull = 0, forwardRange = 0;    // P and B
    int32_t backwardFull = 0, backwardRange = 0;  // B
    int32_t reserved = 0;                         // P: the 4 bits after the range
    std::vector<SMacroBlock> macroBlocks;
    std::string trailingBits;
};

// Single codes, for tests of the decoder's tables: each appends one code, false when the value
// has none (the coefficient writes an escape where the table has no code).
bool WriteKind(CBitWriter& w, char pictureType, int32_t kind);
bool WriteSkipRun(CBitWriter& w, int32_t run);
bool WritePattern(CBitWriter& w, int32_t pattern, bool allSixCode = false);
bool WriteMotionDelta(CBitWriter& w, int32_t delta, int32_t rangeShift);
bool WriteDCDifference(CBitWriter& w, int32_t difference, bool luma);
bool WriteCoefficient(CBitWriter& w, const SCoefficient& c, bool firstInter);
void WriteEndOfBlock(CBitWriter& w);

// The chunk data of a picture (time stamp, header bits, macroblocks). False with a reason for
// something that has no code (a kind the picture type lacks, a delta outside the range, ...).
bool WritePicture(const SPicture& picture, std::vector<uint8_t>& data, std::string& error);

// ---- the file ---------------------------------------------------------------------------------------

struct SChunk {
    std::string tag;  // four bytes
    std::vector<uint8_t> data;
    std::optional<uint32_t> sizeField;  // replaces the data's size in the chunk header
};

struct SIndexEntry {
    uint32_t time = 0;
    int32_t chunk = -1;   // the chunk's offset is filled in...
    uint32_t offset = 0;  // ...or this offset is written as given (chunk -1)
};

struct SMovieFile {
    uint32_t version = 5;
    uint32_t width = 16;
    uint32_t height = 16;
    uint8_t intraMatrix[64];
    uint8_t nonIntraMatrix[64];
    uint32_t length = 0;
    std::vector<SIndexEntry> index;
    std::optional<uint32_t> indexCountField;  // replaces the entry count
    std::optional<uint32_t> headerSizeField;  // replaces the header block's size
    uint32_t headerPadding = 0;               // bytes after the index
    std::optional<std::vector<uint8_t>> thumbnail;
    bool hasSound = true;
    std::vector<uint8_t> sound;
    std::vector<SChunk> chunks;
    std::optional<size_t> cutAt;  // the file ends after this many bytes

    SMovieFile();
};

// The MPEG default intra matrix and the flat 16, in natural order.
extern const uint8_t kDefaultIntraMatrix[64];

std::vector<uint8_t> WriteMovie(const SMovieFile& movie);
// The offset of each chunk's tag in WriteMovie's output.
std::vector<uint32_t> ChunkOffsets(const SMovieFile& movie);

// The text form (README.md beside this file). Relative file names are taken from baseDir.
bool ParseDescription(const std::string& text, const std::string& baseDir, SMovieFile& movie, std::string& error);

// ---- the encoder ----------------------------------------------------------------------------------

struct SEncodeOptions {
    uint32_t version = 5;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t pictures = 75;
    int32_t fps = 25;
    int32_t scale = 4;             // quantiser scale of every picture (1 .. 31)
    int32_t gop = 15;              // pictures from one I picture to the next
    int32_t bPictures = 2;         // B pictures between references
    int32_t search = 16;           // full samples each way
    std::string pattern = "bars";  // "bars" or "gradient"
    int32_t motion = 4;            // samples the pattern moves right per picture
    int32_t grain = 0;             // amplitude of the noise added (0: none)
};

// A 4:2:0 picture of 8-bit samples (chroma planes of half width and height, rounded up).
struct SSource {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> y, cb, cr;
};

// The colour bars: white, yellow, cyan, green, magenta, red, blue, black, each an eighth of the
// width, moved right by motion x number (wrapping), as limited-range BT.601.
SSource MakeSource(const SEncodeOptions& options, int32_t number);
// The RGB of bar k (0 .. 7) and where its centre lies in picture `number`.
void BarColour(int32_t bar, uint8_t rgb[3]);
int32_t BarCentre(const SEncodeOptions& options, int32_t bar, int32_t number);
// The time stamp of picture `number`.
uint32_t PictureTime(const SEncodeOptions& options, int32_t number);

// Encodes the pictures with the sound bytes (empty: a sound chunk of size 0). False with a reason
// for options it cannot encode.
bool Encode(const SEncodeOptions& options, const std::vector<uint8_t>& sound, SMovieFile& movie, std::string& error);

// The source pictures as raw planar 4:2:0 (what other encoders read).
bool WriteRawSource(const SEncodeOptions& options, const std::string& path, std::string* why = nullptr);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why = nullptr);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* why = nullptr);

}  // namespace ovekpack
