/*
 * Packs each accepted frame into memory and counts it.
 */
#include "graphengine/device/presenttarget.h"

#include <cstring>

namespace graphdevice {

void CMemoryPresentTarget::PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    // A rejected frame leaves the previous pixels, size and count.
    if (!pixels || width < 1 || height < 1) return;
    const size_t row = static_cast<size_t>(width) * 4;
    m_pixels.resize(row * static_cast<size_t>(height));
    // Width 3 with stride 16 copies 12 bytes a row, skipping 4.
    for (int32_t y = 0; y < height; ++y) std::memcpy(&m_pixels[row * y], pixels + static_cast<size_t>(stride) * y, row);
    m_width = width;
    m_height = height;
    ++m_frames;
}

}  // namespace graphdevice
