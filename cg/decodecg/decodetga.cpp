// TGA: uncompressed (types 1, 2, 3) and run-length (9, 10, 11) images, true colour of 15, 16, 24
// or 32 bits, 8-bit colour-mapped through a map of 15 to 32-bit entries, and 8-bit grey, which is
// a mask (the grey is the alpha) as grey pictures are in the other formats. The identification
// field and the colour map are skipped or read, and rows and columns go where the descriptor's
// origin says.
#include <cstdint>
#include <string>
#include <vector>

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

// A colour of 15 or 16 bits (5 each, blue lowest; the top bit is not alpha here) as 8-bit R, G, B.
void Take555(uint16_t v, uint8_t* rgb) {
    const auto widen = [](uint32_t five) { return static_cast<uint8_t>((five * 255 + 15) / 31); };
    rgb[0] = widen((v >> 10) & 31);
    rgb[1] = widen((v >> 5) & 31);
    rgb[2] = widen(v & 31);
}

class CDecodeTGA : public CHeaderSizedDecoder {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory) return nullptr;
        if (!ParseHeader(data, size)) {
            Refuse("a TGA whose header is cut short");
            return nullptr;
        }
        if (!Supported()) return nullptr;
        if (!IsDecodableSize(m_width, m_height)) {
            Refuse("a TGA of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                   " px, past the largest picture the runner decodes");
            return nullptr;
        }
        const int64_t mapBytes = m_mapType == 1 ? int64_t{m_mapLength} * ((m_mapEntryBits + 7) / 8) : 0;
        const int64_t start = int64_t{kHeaderBytes} + m_idLength + mapBytes;
        const int64_t available = int64_t{PixelDataEnd(data, size)} - start;
        if (!ReadMap(data + kHeaderBytes + m_idLength, available + mapBytes, mapBytes)) return nullptr;

        const int32_t bytesPerPixel = (m_depth + 7) / 8;
        const int64_t pixels = int64_t{m_width} * m_height;
        // Refuse before allocating when the data cannot hold the image: uncompressed needs every
        // pixel, run-length at least one packet per 128 pixels.
        const int64_t minimum = m_runLength ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel;
        if (available < minimum) {
            Refuse("a TGA cut short: its pixels need " + std::to_string(start + minimum) +
                   " bytes or more, the file has " + std::to_string(size));
            return nullptr;
        }

        ISurface* surface = nullptr;
        switch (m_kind) {
        case EKind::Alpha: surface = factory->CreateAlphaSurface(m_width, m_height); break;
        case EKind::Colour: surface = factory->CreateColourSurface(m_width, m_height, 32); break;
        case EKind::ColourAlpha: surface = factory->CreateSurface(m_width, m_height, 32); break;
        }
        CCGSurface* result = WrapSurface(surface);
        if (!result) return nullptr;

        const unsigned char* src = data + start;
        const unsigned char* end = src + available;
        if (!(m_runLength ? CopyRunLength(result, src, end, bytesPerPixel) : CopyRaw(result, src, bytesPerPixel))) {
            result->Release();
            return nullptr;
        }
        return result;
    }

private:
    enum class EKind { Alpha, Colour, ColourAlpha };

    bool ParseHeader(const unsigned char* data, int32_t size) override {
        if (!data || size < 17) return false;
        m_idLength = data[0];
        m_mapType = data[1];
        m_type = data[2];
        m_mapFirst = ReadLE16(data + 3);
        m_mapLength = ReadLE16(data + 5);
        m_mapEntryBits = data[7];
        m_width = ReadLE16(data + 12);
        m_height = ReadLE16(data + 14);
        m_depth = data[16];
        m_descriptor = size > 17 ? data[17] : 0;
        return true;
    }

    // The variant, named when it is not decoded; sets the surface kind.
    bool Supported() {
        const auto refuse = [](const std::string& why) {
            Refuse(why);
            return false;
        };
        m_runLength = m_type >= 9;
        const int32_t base = m_runLength ? m_type - 8 : m_type;
        if (m_type == 0) return refuse("a TGA that holds no image (type 0)");
        if (base < 1 || base > 3) return refuse("a TGA of image type " + std::to_string(m_type) + ", not decoded");
        if (m_width <= 0 || m_height <= 0) return refuse("a TGA of 0 px");
        if (m_mapType > 1)
            return refuse("a TGA of colour-map type " + std::to_string(m_mapType) + ", which no TGA has");
        if ((m_descriptor & 0xC0) != 0) return refuse("an interleaved TGA, not decoded");
        if (base == 1) {
            if (m_mapType != 1) return refuse("a colour-mapped TGA without its colour map");
            if (m_depth != 8)
                return refuse("a colour-mapped TGA of " + std::to_string(m_depth) + "-bit indices, not decoded");
            if (m_mapEntryBits != 15 && m_mapEntryBits != 16 && m_mapEntryBits != 24 && m_mapEntryBits != 32)
                return refuse("a TGA whose colour map has " + std::to_string(m_mapEntryBits) + "-bit entries");
            m_kind = m_mapEntryBits == 32 ? EKind::ColourAlpha : EKind::Colour;
            return true;
        }
        if (m_mapType == 1 && m_mapEntryBits != 15 && m_mapEntryBits != 16 && m_mapEntryBits != 24 &&
            m_mapEntryBits != 32)
            return refuse("a TGA whose colour map has " + std::to_string(m_mapEntryBits) + "-bit entries");
        if (base == 3) {
            if (m_depth != 8)
                return refuse("a grey TGA of " + std::to_string(m_depth) + " bits, not decoded (8 bits are)");
            m_kind = EKind::Alpha;
            return true;
        }
        if (m_depth != 15 && m_depth != 16 && m_depth != 24 && m_depth != 32)
            return refuse("a true-colour TGA of " + std::to_string(m_depth) + " bits, which no TGA has");
        m_kind = m_depth == 32 ? EKind::ColourAlpha : EKind::Colour;
        return true;
    }

    // The colour map as R, G, B, A entries; `bytes` of map in `left` bytes that follow the
    // identification field. A map the image does not use is skipped.
    bool ReadMap(const unsigned char* at, int64_t left, int64_t bytes) {
        m_map.clear();
        if (left < bytes) {
            Refuse(bytes > 0 ? "a TGA cut short inside its colour map"
                             : "a TGA cut short inside its identification field");
            return false;
        }
        if (m_type != 1 && m_type != 9) return true;
        const int32_t entryBytes = (m_mapEntryBits + 7) / 8;
        m_map.resize(static_cast<size_t>(m_mapLength) * 4);
        for (int32_t i = 0; i < m_mapLength; ++i) PutColour(m_map.data() + 4 * i, at + i * entryBytes, entryBytes);
        return true;
    }

    static void PutColour(uint8_t* dst, const unsigned char* src, int32_t bytes) {
        if (bytes == 2) {
            Take555(ReadLE16(src), dst);
            dst[3] = 255;
            return;
        }
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = bytes == 4 ? src[3] : 255;
    }

    bool PutPixel(uint8_t* dst, const unsigned char* src, int32_t bytesPerPixel) {
        if (m_kind == EKind::Alpha) {
            dst[0] = dst[1] = dst[2] = 255;
            dst[3] = src[0];
            return true;
        }
        if (m_type == 1 || m_type == 9) {
            const int32_t index = src[0] - m_mapFirst;
            if (index < 0 || index >= m_mapLength) {
                Refuse("a TGA whose pixels name colour " + std::to_string(src[0]) + ", past its colour map");
                return false;
            }
            const uint8_t* e = m_map.data() + 4 * index;
            dst[0] = e[0];
            dst[1] = e[1];
            dst[2] = e[2];
            dst[3] = e[3];
            return true;
        }
        PutColour(dst, src, bytesPerPixel);
        return true;
    }

    // The n-th pixel of the stored order, placed by the descriptor's origin: bottom-left unless
    // bit 5 (top) or bit 4 (right) says otherwise.
    uint8_t* Place(CCGSurface* surface, int64_t n) const {
        const auto row = static_cast<int32_t>(n / m_width);
        const auto column = static_cast<int32_t>(n % m_width);
        const int32_t y = (m_descriptor & 0x20) ? row : m_height - 1 - row;
        const int32_t x = (m_descriptor & 0x10) ? m_width - 1 - column : column;
        return surface->GetPixelAddress(x, y);
    }

    bool CopyRaw(CCGSurface* surface, const unsigned char* src, int32_t bytesPerPixel) {
        const int64_t pixels = int64_t{m_width} * m_height;
        for (int64_t n = 0; n < pixels; ++n, src += bytesPerPixel)
            if (!PutPixel(Place(surface, n), src, bytesPerPixel)) return false;
        return true;
    }

    // Packets form one pixel stream: a packet that runs past the end of a row continues on the
    // next row. A packet past the last pixel or the end of the data refuses the file.
    bool CopyRunLength(CCGSurface* surface, const unsigned char* src, const unsigned char* end, int32_t bytesPerPixel) {
        const int64_t pixels = int64_t{m_width} * m_height;
        int64_t n = 0;
        while (n < pixels) {
            if (src >= end) return CutShort();
            const uint8_t head = *src++;
            const int32_t count = (head & 0x7F) + 1;
            const bool run = (head & 0x80) != 0;
            if (count > pixels - n) {
                Refuse("a TGA whose run-length packets run past its last pixel");
                return false;
            }
            const int64_t packetBytes = run ? bytesPerPixel : int64_t{count} * bytesPerPixel;
            if (end - src < packetBytes) return CutShort();
            for (int32_t i = 0; i < count; ++i, ++n) {
                if (!PutPixel(Place(surface, n), src, bytesPerPixel)) return false;
                if (!run) src += bytesPerPixel;
            }
            if (run) src += bytesPerPixel;
        }
        return true;
    }

    static bool CutShort() {
        Refuse("a TGA cut short inside its run-length packets");
        return false;
    }

    int32_t m_idLength = 0;
    int32_t m_mapType = 0;
    int32_t m_type = 0;
    int32_t m_mapFirst = 0;
    int32_t m_mapLength = 0;
    int32_t m_mapEntryBits = 0;
    int32_t m_depth = 0;
    int32_t m_descriptor = 0;
    bool m_runLength = false;
    EKind m_kind = EKind::Colour;
    std::vector<uint8_t> m_map;
};

}  // namespace

ICGDecoder* CreateDecodeTGA() { return new CDecodeTGA(); }

}  // namespace decodecg
