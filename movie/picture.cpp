/*
 * Holds the sample planes of one picture, places decoded macroblocks in them and packs the result
 * for output. Prepare must size the planes first. StoreMacroBlock then writes a macroblock's
 * blocks, and the prediction methods, which hand over to the prediction functions with the current
 * kernels, add reference samples on top. PackForSurface reads the planes without changing them.
 */
#include "movie/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "movie/kernels.h"
#include "movie/prediction.h"

namespace ovek {

namespace {

// 17 becomes 32, while 320 stays 320 and 0 stays 0.
uint32_t Align16(uint32_t v) { return (v + 15u) & ~15u; }

}  // namespace

void CPicture::Prepare(uint32_t movieWidth, uint32_t movieHeight) {
    width = Align16(movieWidth);
    height = Align16(movieHeight);
    const size_t samples = static_cast<size_t>(width) * height;
    // Cleared as bytes: a buffer is zeroed for every picture decoded, and filled sample by sample
    // a large one costs an unoptimised build a tenth of a second.
    for (auto [plane, size] : {std::pair{&luma, samples}, std::pair{&cb, samples / 4}, std::pair{&cr, samples / 4}}) {
        plane->resize(size);
        // resize sets only newly added samples, so a reused buffer has to be cleared here. The
        // size test keeps memset away from an empty vector's pointer.
        if (size > 0) std::memset(plane->data(), 0, size * sizeof(int16_t));
    }
    displayReady.store(false);
    reference.store(false);
}

bool CPicture::StoreMacroBlock(uint32_t index, const Block* blocks) {
    // Also guards the divisions below: a picture without columns has a count of 0, so every index
    // stops here.
    if (index >= MacroBlockCount()) return false;
    const uint32_t columns = MacroBlockColumns();
    // In a picture 320 samples wide (20 columns), index 25 is column 5 of row 1, so x = 80 and y =
    // 16.
    const size_t x = (index % columns) * 16, y = (index / columns) * 16;
    int16_t* l = luma.data() + y * width + x;
    for (int32_t r = 0; r < 8; ++r) {
        // 16 bytes are one block row of eight 16-bit samples.
        std::memcpy(l + r * width, blocks[0] + r * 8, 16);
        std::memcpy(l + r * width + 8, blocks[1] + r * 8, 16);
        std::memcpy(l + (r + 8) * width, blocks[2] + r * 8, 16);
        std::memcpy(l + (r + 8) * width + 8, blocks[3] + r * 8, 16);
    }
    const size_t half = width / 2, c = (y / 2) * half + x / 2;
    for (int32_t r = 0; r < 8; ++r) {
        std::memcpy(cb.data() + c + r * half, blocks[4] + r * 8, 16);
        std::memcpy(cr.data() + c + r * half, blocks[5] + r * 8, 16);
    }
    return true;
}

bool CPicture::CopyMacroBlock(uint32_t index, const CPicture& reference, int32_t, int32_t) {
    return prediction::Copy(*this, index, reference, kernel::Kernels());
}

bool CPicture::AddPrediction(uint32_t index, const CPicture& reference, int32_t vx, int32_t vy) {
    return prediction::Add(*this, index, reference, vx, vy, kernel::Kernels());
}

bool CPicture::AddBidirectionalPrediction(uint32_t index, const CPicture& forward, int32_t fx, int32_t fy,
                                          const CPicture& backward, int32_t bx, int32_t by) {
    return prediction::AddBidirectional(*this, index, forward, fx, fy, backward, bx, by, kernel::Kernels());
}

bool CPicture::PackForSurface(uint8_t* pixels, int32_t pitch, uint32_t clipWidth, uint32_t clipHeight) const {
    const uint32_t w = width, h = height;
    // From here on halfH is at least 8, so halfH - 1 below cannot wrap.
    if (w < 16 || h < 16 || !pixels) return true;
    const kernel::SKernels& k = kernel::Kernels();
    const uint32_t cw = std::min(w, clipWidth), ch = std::min(h, clipHeight);
    const uint32_t halfW = w / 2, halfH = h / 2;
    // Columns of chroma, of the repeated border and of luma alone.
    const uint32_t chromaColumns = std::min(cw, halfW);
    // With w = 32 and no clipping, columns 0 to 15 have their own chroma, 16 and 17 repeat column
    // 15, and the rest carry luma alone. A clip at 17 leaves one repeated column.
    const uint32_t borderEnd = std::min(cw, halfW + 2);
    for (uint32_t y = 0; y < ch; ++y) {
        // The row offset is computed as a signed value, so it also works for a negative pitch.
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        const int16_t* ly = luma.data() + static_cast<size_t>(y) * w;
        if (y >= halfH + 2) {
            k.packLumaRow(out, ly, static_cast<int32_t>(cw));
            continue;
        }
        // Rows halfH and halfH + 1 repeat the last chroma row.
        const size_t cy = std::min(y, halfH - 1);
        const int16_t* b = cb.data() + cy * halfW;
        const int16_t* r = cr.data() + cy * halfW;
        k.packRow(out, ly, b, r, static_cast<int32_t>(chromaColumns));
        // Packs one pixel at a time because each repeats the same last chroma sample, while
        // packRow steps along its chroma row.
        for (uint32_t x = halfW; x < borderEnd; ++x) {
            k.packRow(out + x, ly + x, b + halfW - 1, r + halfW - 1, 1);
        }
        if (cw > borderEnd) k.packLumaRow(out + borderEnd, ly + borderEnd, static_cast<int32_t>(cw - borderEnd));
    }
    return true;
}

}  // namespace ovek
