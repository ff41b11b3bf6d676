#include "cg/textsurface/surface8bpp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/formatconstants.h"

namespace textsurface {

bool CSurface8bpp::Prepare(int32_t w, int32_t h, int32_t margin) {
    const int64_t usedWidth = (int64_t{w} + 2 * int64_t{margin}) * kSupersample;
    const int64_t usedHeight = (int64_t{h} + 2 * int64_t{margin}) * kSupersample;
    if (usedWidth <= 0 || usedHeight <= 0) return false;
    if (usedWidth > formatconst::kMaxTextCanvasSide || usedHeight > formatconst::kMaxTextCanvasSide ||
        usedWidth * usedHeight > formatconst::kMaxTextCanvasSamples)
        return false;
    if (m_pixels.empty() || usedWidth > m_width || usedHeight > m_height) {
        // Grow both ways so that alternating wide and tall requests settle; when that would pass
        // the cap, take exactly what is asked.
        int64_t width = std::max<int64_t>(usedWidth, m_width);
        int64_t height = std::max<int64_t>(usedHeight, m_height);
        if (width * height > formatconst::kMaxTextCanvasSamples) width = usedWidth, height = usedHeight;
        const int64_t stride = (width + 15) & ~int64_t{15};
        try {
            m_pixels.assign(static_cast<size_t>(stride * height), 0);
        } catch (const std::bad_alloc&) {
            Release();
            return false;
        }
        m_width = static_cast<int32_t>(width);
        m_height = static_cast<int32_t>(height);
        m_stride = static_cast<int32_t>(stride);
    }
    m_usedWidth = static_cast<int32_t>(usedWidth);
    m_usedHeight = static_cast<int32_t>(usedHeight);
    m_margin = margin;
    for (int32_t y = 0; y < m_usedHeight; ++y) std::memset(Row(y), 0, static_cast<size_t>(m_usedWidth));
    return true;
}

void CSurface8bpp::Release() {
    std::vector<uint8_t>().swap(m_pixels);
    std::vector<uint16_t>().swap(m_columnDistance);
    std::vector<int32_t>().swap(m_reach);
    m_width = m_height = m_stride = m_usedWidth = m_usedHeight = m_margin = 0;
}

// A disc stamped on every set sample is the set of points whose distance to the nearest set
// sample is within the radius. That distance is found in two passes (vertical distance per
// column, then the union of each row's reach), so the cost does not grow with the radius.
bool CSurface8bpp::Dilate(const CSurface8bpp& source, float radius) {
    if (!HasPixels() || !source.HasPixels()) return false;
    const float reachSamples = static_cast<float>(kSupersample) * UsableWidth(radius);
    if (reachSamples < 0.0f) return true;  // nothing lies within a negative distance
    const int64_t offset = int64_t{std::max(0, CeilPixels(radius))} * kSupersample;
    const int32_t cw = source.GetUsedWidth(), ch = source.GetUsedHeight();
    const int32_t width = m_usedWidth, height = m_usedHeight;
    if (offset + cw > width || offset + ch > height) return false;
    const auto o = static_cast<int32_t>(offset);

    // The largest squared distance d2 a stamp covers: radius >= sqrt(d2), as the disc is drawn.
    const auto within = [reachSamples](int64_t d2) {
        return static_cast<double>(reachSamples) >= std::sqrt(static_cast<double>(d2));
    };
    int64_t limit2 = static_cast<int64_t>(std::floor(static_cast<double>(reachSamples) * reachSamples));
    while (within(limit2 + 1)) ++limit2;
    while (limit2 >= 0 && !within(limit2)) --limit2;
    if (limit2 < 0) return true;
    // Distances beyond the plane's side never matter; keep them within uint16.
    int64_t limit = std::min<int64_t>(static_cast<int64_t>(std::sqrt(static_cast<double>(limit2))), 16384);
    while ((limit + 1) * (limit + 1) <= limit2 && limit < 16384) ++limit;
    while (limit * limit > limit2) --limit;
    const auto far = static_cast<uint16_t>(limit + 1);

    // Half-width of the covered span at each vertical distance; -1 (an empty span) beyond reach.
    std::vector<int32_t> halfWidth(static_cast<size_t>(far) + 1, -1);
    for (int64_t g = 0; g <= limit; ++g) {
        int64_t h = static_cast<int64_t>(std::sqrt(static_cast<double>(limit2 - g * g)));
        while ((h + 1) * (h + 1) + g * g <= limit2) ++h;
        while (h > 0 && h * h + g * g > limit2) --h;
        halfWidth[static_cast<size_t>(g)] = static_cast<int32_t>(h);
    }

    try {
        m_columnDistance.resize(static_cast<size_t>(height) * static_cast<size_t>(cw));
        m_reach.assign(static_cast<size_t>(width) + 1, -1);  // an empty span may start one past
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Plain pointers: the byte rows written below would otherwise make the compiler reload
    // every vector's data on each step.
    uint16_t* const distance = m_columnDistance.data();
    int32_t* const reach = m_reach.data();
    const auto distanceRow = [&](int32_t y) { return distance + static_cast<size_t>(y) * cw; };
    for (int32_t y = 0; y < height; ++y) {
        uint16_t* d = distanceRow(y);
        const int32_t sy = y - o;
        const uint8_t* s = sy >= 0 && sy < ch ? source.Row(sy) : nullptr;
        if (y == 0) {
            for (int32_t x = 0; x < cw; ++x) d[x] = s && s[x] ? 0 : far;
            continue;
        }
        const uint16_t* above = distanceRow(y - 1);
        for (int32_t x = 0; x < cw; ++x) d[x] = std::min<uint16_t>(far, static_cast<uint16_t>(above[x] + 1));
        if (s)
            for (int32_t x = 0; x < cw; ++x) d[x] = s[x] ? 0 : d[x];
    }
    for (int32_t y = height - 2; y >= 0; --y) {
        uint16_t* d = distanceRow(y);
        const uint16_t* below = distanceRow(y + 1);
        for (int32_t x = 0; x < cw; ++x) d[x] = std::min<uint16_t>(d[x], static_cast<uint16_t>(below[x] + 1));
    }

    const int32_t* const span = halfWidth.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* d = distanceRow(y);
        int32_t first = width, last = -1;
        for (int32_t x = 0; x < cw; ++x) {
            if (d[x] > limit) continue;
            const int32_t h = span[d[x]];
            const int32_t centre = x + o;
            const int32_t start = std::max(0, centre - h);
            reach[start] = std::max(reach[start], centre + h);
            first = std::min(first, start);
            last = std::max(last, centre + h);
        }
        if (last < 0) continue;
        uint8_t* out = Row(y);
        last = std::min(last, width - 1);
        int32_t covered = -1;
        for (int32_t x = first; x <= last; ++x) {
            covered = std::max(covered, reach[x]);
            reach[x] = -1;
            if (x <= covered) out[x] = 255;
        }
    }
    return true;
}

void DownsampleToAlpha(ISurface* target, const CSurface8bpp& source) {
    if (!target || !source.HasPixels() || target->GetBitsPerPixel() != 32) return;
    const int32_t width = std::min(target->GetWidth(), source.GetUsedWidth() / kSupersample);
    const int32_t height = std::min(target->GetHeight(), source.GetUsedHeight() / kSupersample);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* rows[kSupersample];
        for (int32_t k = 0; k < kSupersample; ++k) rows[k] = source.Row(y * kSupersample + k);
        uint8_t* out = target->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t sum = 0;
            for (const uint8_t* row : rows) {
                const uint8_t* s = row + x * kSupersample;
                sum += static_cast<uint32_t>(s[0]) + s[1] + s[2] + s[3];
            }
            out[x * 4 + 3] = static_cast<uint8_t>(sum >> kSupersampleShift);
        }
    }
}

}  // namespace textsurface
