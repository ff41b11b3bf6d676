// BMP: 8-bit masks and 24/32-bit colour, rows bottom-up, pixel rows straight after the headers.
#include <cstdint>

#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeutil.h"

namespace decodecg {

namespace {

namespace decodebmp {

constexpr int32_t kHeaderBytes = 54;

}  // namespace decodebmp

class CDecodeBMP : public CHeaderSizedDecoder {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !ParseHeader(data, size)) return nullptr;
        if (!IsDecodableSize(m_width, m_height)) return nullptr;
        // Only the bytes the copy reads must be present: the last row's padding may be missing.
        const int64_t bytesPerPixel = m_bitsPerPixel / 8;
        const int64_t rowBytes = (bytesPerPixel * m_width + 3) & ~int64_t{3};
        const int64_t needed = m_pixelOffset + rowBytes * (m_height - 1) + bytesPerPixel * m_width;
        if (needed > size) return nullptr;

        ISurface* surface = nullptr;
        if (m_bitsPerPixel == 8)
            surface = factory->CreateAlphaSurface(m_width, m_height);
        else if (m_bitsPerPixel == 24)
            surface = factory->CreateColourSurface(m_width, m_height, 32);
        else
            surface = factory->CreateSurface(m_width, m_height, 32);
        CCGSurface* result = WrapSurface(surface);
        if (!result) return nullptr;

        for (int32_t y = 0; y < m_height; ++y) {
            const unsigned char* src = data + m_pixelOffset + rowBytes * (m_height - 1 - y);
            uint8_t* dst = result->GetPixelAddress(0, y);
            if (m_bitsPerPixel == 8) {
                // A grey mask whatever its palette says.
                for (int32_t x = 0; x < m_width; ++x, dst += 4) {
                    dst[0] = dst[1] = dst[2] = 255;
                    dst[3] = src[x];
                }
            } else {
                // 32-bit files keep their fourth byte unread: they decode fully opaque.
                for (int32_t x = 0; x < m_width; ++x, dst += 4, src += bytesPerPixel) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = 255;
                }
            }
        }
        return result;
    }

private:
    bool ParseHeader(const unsigned char* data, int32_t size) override {
        if (!data || size < decodebmp::kHeaderBytes) return false;
        m_width = static_cast<int32_t>(ReadLE32(data + 18));
        m_height = static_cast<int32_t>(ReadLE32(data + 22));
        m_bitsPerPixel = ReadLE16(data + 28);
        m_coloursUsed = ReadLE32(data + 46);
        switch (m_bitsPerPixel) {
        case 8: {
            int64_t entries = m_coloursUsed ? m_coloursUsed : 256;
            m_pixelOffset = decodebmp::kHeaderBytes + 4 * entries;
            return true;
        }
        case 24:
        case 32: m_pixelOffset = decodebmp::kHeaderBytes; return true;
        default: return false;
        }
    }

    int32_t m_bitsPerPixel = 0;
    uint32_t m_coloursUsed = 0;
    int64_t m_pixelOffset = 0;
};

}  // namespace

ICGDecoder* CreateDecodeBMP() { return new CDecodeBMP(); }

}  // namespace decodecg
