// The macroblock and block layers of OVEK pictures: the code tables, motion vector components,
// intra and coded blocks with their dequantisation, and the macroblock decoder that leaves a
// macroblock's kind, vectors, skip run and six blocks for the picture decoder.
#pragma once

#include <cstdint>

#include "movie/bitreader.h"
#include "movie/header.h"
#include "movie/kernels.h"
#include "movie/picture.h"

namespace ovek {

// Macroblock kind bits.
inline constexpr int32_t kKindIntra = 1;
inline constexpr int32_t kKindPattern = 2;   // a coded block pattern follows
inline constexpr int32_t kKindBackward = 4;  // prediction from the newer reference
inline constexpr int32_t kKindForward = 8;   // prediction from the older reference
inline constexpr int32_t kKindScale = 16;    // a new quantiser scale follows

// Natural index (row * 8 + column) of each position of the coefficient sequence.
extern const uint8_t kZigzag[64];
// 32 x a(u) x a(v) rounded, a(0) = 1, a(k) = sqrt(2) cos(k pi / 16): the factors dequantised
// coefficients are multiplied by before the inverse DCT.
extern const int32_t kPrescale[64];

// Dequantised values to 2047 .. -2048, then even values one away from zero (0 becomes -1).
int32_t Limit(int32_t v);

namespace codes {

// Each decodes one code from the reader's next bits and moves past it.
int32_t ReadIKind(CBitReader& bits);
int32_t ReadPKind(CBitReader& bits);
int32_t ReadBKind(CBitReader& bits);
// The number of macroblocks after the current one that carry no data: 35 for every escape and
// the value of the final code. Stops adding escapes once the run passes kMaxSkipRun (no picture
// has that many macroblocks).
inline constexpr int32_t kMaxSkipRun = 1 << 17;
int32_t ReadSkipRun(CBitReader& bits);
int32_t ReadBlockPattern(CBitReader& bits);
int32_t ReadMotionMagnitude(CBitReader& bits);
// The size of a DC difference (the number of bits that follow).
int32_t ReadLumaDCSize(CBitReader& bits);
int32_t ReadChromaDCSize(CBitReader& bits);

// One coefficient code: end of block, or a (run, level) pair (escapes read whole, sign applied).
struct SCoefficient {
    bool end;
    int32_t run;
    int32_t level;
};
SCoefficient ReadCoefficient(CBitReader& bits);
// The first coefficient of a non-intra block: a 0 bit and a sign bit is (0, 1); codes beginning
// with 1 are read from the table.
SCoefficient ReadFirstInterCoefficient(CBitReader& bits);

}  // namespace codes

// Updates a stored vector component v (the prediction for the next one) with range shift r; the
// result wraps into -16 x 2^r .. 16 x 2^r - 1.
void ReadMotionVector(CBitReader& bits, int32_t& v, int32_t rangeShift);
// A DC difference of the given size.
int32_t ReadDCDifference(CBitReader& bits, int32_t size);

// One 8 x 8 block. False when a coefficient lands past position 63 (the block is then not
// written). A block whose only coefficient is C[0] is filled with trunc(C[0] / 256); any other
// goes through the inverse DCT.
bool DecodeIntraBlock(int16_t* block, CBitReader& bits, int32_t scale, int32_t dcValue, const uint8_t* matrix,
                      kernel::InverseDCTFunc inverseDCT);
bool DecodeInterBlock(int16_t* block, CBitReader& bits, int32_t scale, const uint8_t* matrix,
                      kernel::InverseDCTFunc inverseDCT);

class CMacroBlockDecoder {
public:
    CMacroBlockDecoder() = default;
    virtual ~CMacroBlockDecoder() = default;

    void SetHeader(const SOvekHeader* header) { m_header = header; }
    void SetKernels(const kernel::SKernels* kernels) { m_kernels = kernels; }

    // A picture's start: scale 1, kind 0, skip run 0, DC predictors 128, vectors 0, blocks 0.
    void Reset();
    // Each leaves the macroblock's kind, vectors, skip run and blocks here; false when a block fails.
    bool DecodeIMacroBlock(CBitReader& bits);
    bool DecodePMacroBlock(CBitReader& bits, int32_t forwardShift);
    bool DecodeBMacroBlock(CBitReader& bits, int32_t forwardShift, int32_t backwardShift);

    // After a skip run.
    void ResetDCPredictors() { dc[0] = dc[1] = dc[2] = 128; }
    void ResetVectors() { forward[0] = forward[1] = backward[0] = backward[1] = 0; }
    void ClearBlocks();

    int32_t scale = 1;
    int32_t dc[3] = {128, 128, 128};
    int32_t forward[2] = {0, 0};
    int32_t backward[2] = {0, 0};
    int32_t kind = 0;
    int32_t skipRun = 0;
    alignas(32) Block blocks[6] = {};

private:
    bool DecodeIntraBlocks(CBitReader& bits);
    bool DecodeCodedBlocks(CBitReader& bits, int32_t pattern);
    // Pattern, scale, skip run and blocks: what P and B macroblocks share after their vectors.
    bool DecodeRest(CBitReader& bits);

    const SOvekHeader* m_header = nullptr;
    const kernel::SKernels* m_kernels = nullptr;
};

}  // namespace ovek
