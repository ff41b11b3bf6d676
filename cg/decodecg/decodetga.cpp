// TGA: uncompressed (type 2) and run-length (type 10) true colour, 24 or 32 bits, rows bottom-up.
#include <cstdint>

#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeutil.h"

namespace decodecg {

namespace {

constexpr int32_t kHeaderBytes = 18;
// Extension offset, developer offset and the 18-byte signature.
constexpr int32_t kFooterBytes = 26;

// End of the pixel data: the version-2 footer, when present, is not pixel data.
int32_t PixelDataEnd(const unsigned char* data, int32_t size) {
    if (size >= kHeaderBytes + kFooterBytes && HasTGAFooter(data, size)) return size - kFooterBytes;
    return size;
}

class CDecodeTGA : public CHeaderSizedDecoder {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !ParseHeader(data, size)) return nullptr;
        if ((m_type != 2 && m_type != 10) || (m_depth != 24 && m_depth != 32)) return nullptr;
        if (!IsDecodableSize(m_width, m_height)) return nullptr;

        const int32_t bytesPerPixel = m_depth / 8;
        const int64_t pixels = int64_t{m_width} * m_height;
        const int64_t available = int64_t{PixelDataEnd(data, size)} - kHeaderBytes;
        // Refuse before allocating when the data cannot hold the image: uncompressed needs every
        // pixel, run-length at least one packet per 128 pixels.
        const int64_t minimum = m_type == 2 ? pixels * bytesPerPixel : (pixels + 127) / 128 * (1 + bytesPerPixel);
        if (available < minimum) return nullptr;

        ISurface* surface = m_depth == 32 ? factory->CreateSurface(m_width, m_height, 32)
                                          : factory->CreateColourSurface(m_width, m_height, 32);
        CCGSurface* result = WrapSurface(surface);
        if (!result) return nullptr;

        const unsigned char* src = data + kHeaderBytes;
        const unsigned char* end = src + available;
        bool ok = m_type == 2 ? CopyRaw(result, src, bytesPerPixel) : CopyRunLength(result, src, end, bytesPerPixel);
        if (!ok) {
            result->Release();
            return nullptr;
        }
        return result;
    }

private:
    bool ParseHeader(const unsigned char* data, int32_t size) override {
        if (!data || size < 17) return false;
        m_type = data[2];
        m_width = ReadLE16(data + 12);
        m_height = ReadLE16(data + 14);
        m_depth = data[16];
        return true;
    }

    static void PutPixel(uint8_t* dst, const unsigned char* src, int32_t bytesPerPixel) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = bytesPerPixel == 4 ? src[3] : 255;
    }

    // The first stored row is the bottom row, whatever the descriptor byte says.
    bool CopyRaw(CCGSurface* surface, const unsigned char* src, int32_t bytesPerPixel) {
        for (int32_t y = m_height - 1; y >= 0; --y) {
            uint8_t* dst = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < m_width; ++x, dst += 4, src += bytesPerPixel) PutPixel(dst, src, bytesPerPixel);
        }
        return true;
    }

    // Packets form one pixel stream: a packet that runs past the end of a row continues on the
    // next row up. A packet past the last pixel or the end of the data refuses the file.
    bool CopyRunLength(CCGSurface* surface, const unsigned char* src, const unsigned char* end, int32_t bytesPerPixel) {
        int32_t x = 0;
        int32_t y = m_height - 1;
        int64_t remaining = int64_t{m_width} * m_height;
        uint8_t* dst = surface->GetPixelAddress(0, y);
        while (remaining > 0) {
            if (src >= end) return false;
            const uint8_t head = *src++;
            const int32_t count = (head & 0x7F) + 1;
            const bool run = (head & 0x80) != 0;
            if (count > remaining) return false;
            const int64_t packetBytes = run ? bytesPerPixel : int64_t{count} * bytesPerPixel;
            if (end - src < packetBytes) return false;
            for (int32_t i = 0; i < count; ++i) {
                PutPixel(dst, src, bytesPerPixel);
                if (!run) src += bytesPerPixel;
                dst += 4;
                if (++x == m_width && y > 0) {
                    x = 0;
                    dst = surface->GetPixelAddress(0, --y);
                }
            }
            if (run) src += bytesPerPixel;
            remaining -= count;
        }
        return true;
    }

    int32_t m_type = 0;
    int32_t m_depth = 0;
};

}  // namespace

ICGDecoder* CreateDecodeTGA() { return new CDecodeTGA(); }

}  // namespace decodecg
