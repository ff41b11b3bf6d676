// The 8-bit sample planes of the text renderer: the canvas a character is drawn on and the masks
// its bold weight and edge grow into. Text is drawn at 4 x 4 samples per output pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/graph/surface.h"

namespace textsurface {

// Samples per output pixel in each direction, and its shift.
inline constexpr int32_t kSupersample = 4;
inline constexpr int32_t kSupersampleShift = 4;  // 16 samples per pixel

class CSurface8bpp {
public:
    CSurface8bpp() = default;
    virtual ~CSurface8bpp() = default;
    CSurface8bpp(const CSurface8bpp&) = delete;
    CSurface8bpp& operator=(const CSurface8bpp&) = delete;

    // Makes the used area (w + 2 margin) x (h + 2 margin) pixels, 4 x 4 samples each, and clears
    // it to 0. The storage only grows. False when either side is 0 or below, or when the area
    // passes the caps of formatconst (kMaxTextCanvasSide, kMaxTextCanvasSamples).
    bool Prepare(int32_t w, int32_t h, int32_t margin);

    // Sets to 255 every sample of the used area that lies within 4 x radius samples (Euclidean)
    // of a non-zero sample of the source's used area, the source placed 4 x ceil(radius)
    // samples in from the top-left corner; the rest is left as it is. The same as stamping a
    // disc of that radius on every set source sample, in time linear in the area.
    bool Dilate(const CSurface8bpp& source, float radius);

    // Frees the storage; the next Prepare allocates again.
    void Release();

    bool HasPixels() const { return !m_pixels.empty(); }
    uint8_t* Row(int32_t y) { return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_stride); }
    const uint8_t* Row(int32_t y) const {
        return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_stride);
    }
    int32_t GetStride() const { return m_stride; }
    // The used area in samples.
    int32_t GetUsedWidth() const { return m_usedWidth; }
    int32_t GetUsedHeight() const { return m_usedHeight; }
    int32_t GetMargin() const { return m_margin; }

private:
    std::vector<uint8_t> m_pixels;
    int32_t m_width = 0;  // allocated, in samples
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_usedWidth = 0;
    int32_t m_usedHeight = 0;
    int32_t m_margin = 0;
    // Dilation scratch: vertical distances per source column, interval ends per row.
    std::vector<uint16_t> m_columnDistance;
    std::vector<int32_t> m_reach;
};

// Writes the coverage of the source's used area into the target's alpha bytes: each target
// pixel (x, y) gets the sum of the 4 x 4 samples from (4x, 4y), shifted down by 4. Colour bytes
// are left. Pixels whose samples lie outside the used area are left too.
void DownsampleToAlpha(ISurface* target, const CSurface8bpp& source);

}  // namespace textsurface
