// The movie decoder's picture buffer: a luma plane and two quarter-size chroma planes of signed
// 16-bit samples, at the movie's size rounded up to 16. Samples are never clamped while a picture
// is decoded or used as a reference: additions keep their low 16 bits. Only packing for output
// clamps, and it writes limited-range Y, Cb, Cr bytes rather than RGB.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace ovek {

// One 8 x 8 block of samples, row-major.
using Block = int16_t[64];

class CPicture {
public:
    CPicture() = default;
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // The movie size rounded up to 16 on each side; planes sized to it with every sample 0 (the
    // planes keep their capacity between uses); both flags clear.
    void Prepare(uint32_t movieWidth, uint32_t movieHeight);

    // Copies the six blocks of a macroblock (luma top-left, top-right, bottom-left, bottom-right,
    // Cb, Cr) into their places, overwriting. An index past the last macroblock writes nothing.
    bool StoreMacroBlock(uint32_t index, const Block* blocks);

    // Motion-compensated prediction of one macroblock, vectors in half samples of the luma plane.
    // The copy overwrites the macroblock with the co-located area of the reference; the others add
    // the prediction to the residual stored there. False, with nothing written, when a referenced
    // window would leave its plane's storage (inside it, a window past the right edge reads the
    // start of the next row); false also for an index past the last macroblock.
    bool CopyMacroBlock(uint32_t index, const CPicture& reference, int32_t unusedX = 0, int32_t unusedY = 0);
    bool AddPrediction(uint32_t index, const CPicture& reference, int32_t vx, int32_t vy);
    bool AddBidirectionalPrediction(uint32_t index, const CPicture& forward, int32_t fx, int32_t fy,
                                    const CPicture& backward, int32_t bx, int32_t by);

    // Writes the picture as 32-bit words Y | Cb << 8 | Cr << 16 | 255 << 24: luma clamped to
    // 16..235 everywhere; the chroma planes (clamped to 16..240) in the top-left quarter at their
    // own resolution, repeated two samples to the right and two rows below, 0 elsewhere. Only
    // columns below clipWidth and rows below clipHeight are written; a picture smaller than
    // 16 x 16 writes nothing. Always true.
    bool PackForSurface(uint8_t* pixels, int32_t pitch, uint32_t clipWidth, uint32_t clipHeight) const;

    uint32_t MacroBlockColumns() const { return width / 16; }
    uint32_t MacroBlockCount() const { return (width / 16) * (height / 16); }

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<int16_t> luma;
    std::vector<int16_t> cb;
    std::vector<int16_t> cr;
    // Set by the decoding thread, read under the player's lock by the drawing thread.
    std::atomic<bool> displayReady{false};
    // One of the picture decoder's two references: never handed out for decoding.
    std::atomic<bool> reference{false};
};

}  // namespace ovek
