// BMP: every uncompressed variant a Windows bitmap has. Headers of 12 (OS/2), 40, 52, 56, 108 (v4)
// and 124 (v5) bytes; 1, 4 and 8 bits through a palette, 16 and 32 bits with the default layout
// or with bit-field masks, 24 bits; rows bottom-up or, with a negative height, top-down; the
// pixels where the file header's offset says. An 8-bit file whose palette is all grey is a mask
// (the palette index is the alpha), as games store masks; a colour palette is applied. Run-length
// and embedded JPEG or PNG data are refused by name.
#include <cstdint>
#include <string>

#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeutil.h"

namespace decodecg {

namespace {

namespace decodebmp {

constexpr int32_t kFileHeaderBytes = 14;
constexpr int32_t kCoreHeaderBytes = 12;
constexpr int32_t kInfoHeaderBytes = 40;
// The fixed part the Windows header sizes share (40) and the OS/2 core header (12).
constexpr uint32_t kCompressionRGB = 0;
constexpr uint32_t kCompressionRLE8 = 1;
constexpr uint32_t kCompressionRLE4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionJPEG = 4;
constexpr uint32_t kCompressionPNG = 5;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// One channel of a bit-field layout: where its bits are and how many.
struct SChannel {
    uint32_t mask = 0;
    int32_t shift = 0;
    int32_t bits = 0;

    // False for a mask whose bits are not one run.
    bool Set(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (m == 0) return true;
        while (((m >> shift) & 1) == 0) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1) != 0) ++bits;
        return (m >> shift) == (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
    }
    // The channel's value scaled to 0..255.
    uint8_t Take(uint32_t pixel) const {
        if (bits == 0) return 255;
        const uint64_t v = (pixel & mask) >> shift;
        const uint64_t top = (uint64_t{1} << bits) - 1;
        return static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
};

}  // namespace decodebmp

using decodebmp::SChannel;

class CDecodeBMP : public CHeaderSizedDecoder {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory) return nullptr;
        if (!ParseHeader(data, size)) {
            Refuse(m_why.empty() ? "a BMP whose header is cut short" : m_why);
            return nullptr;
        }
        if (!IsDecodableSize(m_width, m_height)) {
            Refuse("a BMP of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                   " px, past the largest picture the runner decodes");
            return nullptr;
        }
        if (!ReadPalette(data, size)) return nullptr;
        // Only the bytes the copy reads must be present: the last row's padding may be missing.
        const int64_t rowBytes = (int64_t{m_bitsPerPixel} * m_width + 31) / 32 * 4;
        const int64_t lastRow = (int64_t{m_bitsPerPixel} * m_width + 7) / 8;
        const int64_t needed = m_pixelOffset + rowBytes * (m_height - 1) + lastRow;
        if (needed > size) {
            Refuse("a BMP cut short: its pixels need " + std::to_string(needed) + " bytes, the file has " +
                   std::to_string(size));
            return nullptr;
        }

        const bool mask = m_bitsPerPixel == 8 && m_greyPalette;
        ISurface* surface = nullptr;
        if (mask)
            surface = factory->CreateAlphaSurface(m_width, m_height);
        else if (m_bitsPerPixel == 32)
            surface = factory->CreateSurface(m_width, m_height, 32);
        else
            surface = factory->CreateColourSurface(m_width, m_height, 32);
        CCGSurface* result = WrapSurface(surface);
        if (!result) return nullptr;

        const bool alpha = m_bitsPerPixel == 32 && m_alpha.mask != 0 && AnyAlpha(data, rowBytes);
        for (int32_t row = 0; row < m_height; ++row) {
            const unsigned char* src = data + m_pixelOffset + rowBytes * row;
            uint8_t* dst = result->GetPixelAddress(0, m_topDown ? row : m_height - 1 - row);
            if (mask) {
                for (int32_t x = 0; x < m_width; ++x, dst += 4) {
                    dst[0] = dst[1] = dst[2] = 255;
                    dst[3] = src[x];
                }
            } else if (m_bitsPerPixel <= 8) {
                if (!CopyIndexed(src, dst)) {
                    result->Release();
                    return nullptr;
                }
            } else if (m_bitsPerPixel == 24) {
                for (int32_t x = 0; x < m_width; ++x, dst += 4, src += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = 255;
                }
            } else {
                const int32_t bytes = m_bitsPerPixel / 8;
                for (int32_t x = 0; x < m_width; ++x, dst += 4, src += bytes) {
                    const uint32_t pixel = bytes == 2 ? ReadLE16(src) : ReadLE32(src);
                    dst[0] = m_red.Take(pixel);
                    dst[1] = m_green.Take(pixel);
                    dst[2] = m_blue.Take(pixel);
                    dst[3] = alpha ? m_alpha.Take(pixel) : 255;
                }
            }
        }
        return result;
    }

private:
    bool Fail(std::string why) {
        m_why = std::move(why);
        return false;
    }

    bool ParseHeader(const unsigned char* data, int32_t size) override {
        using namespace decodebmp;
        m_why.clear();
        if (!data || size < kFileHeaderBytes + kCoreHeaderBytes) return false;
        const uint32_t headerSize = ReadLE32(data + 14);
        m_core = headerSize == kCoreHeaderBytes;
        if (!m_core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
            headerSize != 124) {
            if (headerSize == 64)
                return Fail("an OS/2 2.x BMP (64-byte header), not decoded: save it as a Windows BMP");
            return Fail("a BMP whose header size " + std::to_string(headerSize) + " no BMP has");
        }
        if (int64_t{size} < kFileHeaderBytes + int64_t{headerSize}) return false;
        uint32_t compression = kCompressionRGB;
        int64_t height = 0;
        if (m_core) {
            m_width = ReadLE16(data + 18);
            height = ReadLE16(data + 20);
            m_bitsPerPixel = ReadLE16(data + 24);
            m_coloursUsed = 0;
        } else {
            m_width = static_cast<int32_t>(ReadLE32(data + 18));
            height = static_cast<int32_t>(ReadLE32(data + 22));
            m_bitsPerPixel = ReadLE16(data + 28);
            compression = ReadLE32(data + 30);
            m_coloursUsed = ReadLE32(data + 46);
        }
        m_topDown = height < 0;
        if (height < 0) height = -height;
        if (height > INT32_MAX || m_width <= 0 || height == 0)
            return Fail("a BMP of " + std::to_string(m_width) + " x " + std::to_string(height) + " px");
        m_height = static_cast<int32_t>(height);

        switch (compression) {
        case kCompressionRGB:
        case kCompressionBitFields:
        case kCompressionAlphaBitFields: break;
        case kCompressionRLE8:
        case kCompressionRLE4:
            return Fail(std::string("a run-length (") + (compression == kCompressionRLE8 ? "RLE8" : "RLE4") +
                        ") BMP, not decoded: save it uncompressed");
        case kCompressionJPEG: return Fail("a BMP holding a JPEG, not decoded: save it as JPEG or as a plain BMP");
        case kCompressionPNG: return Fail("a BMP holding a PNG, not decoded: save it as PNG or as a plain BMP");
        default: return Fail("a BMP of compression " + std::to_string(compression) + ", which no BMP has");
        }
        const bool fields = compression != kCompressionRGB;
        switch (m_bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 24:
            if (fields) return Fail("a " + std::to_string(m_bitsPerPixel) + "-bit BMP with bit-field masks");
            break;
        case 16:
        case 32: break;
        default: return Fail("a BMP of " + std::to_string(m_bitsPerPixel) + " bits a pixel, which no BMP has");
        }

        // Masks: in the header from 52 bytes on, else after a 40-byte header when the file says it
        // has them; without them the default layouts.
        int64_t afterHeader = kFileHeaderBytes + int64_t{headerSize};
        m_alpha = SChannel();
        if (m_bitsPerPixel == 16 || m_bitsPerPixel == 32) {
            uint32_t masks[4] = {};
            if (fields) {
                const int32_t count = compression == kCompressionAlphaBitFields ? 4 : 3;
                const unsigned char* at = data + 54;
                if (headerSize == kInfoHeaderBytes) {
                    if (int64_t{size} < afterHeader + 4 * count) return false;
                    afterHeader += 4 * count;
                }
                // A 52-byte header holds three masks: an alpha one is read after it, when the file
                // goes on that far.
                const int32_t maskBytes = 4 * (count == 3 && headerSize >= 56 ? 4 : count);
                if (int64_t{size} < 54 + maskBytes) return Fail("a BMP that ends inside its colour masks");
                for (int32_t i = 0; i < count; ++i) masks[i] = ReadLE32(at + 4 * i);
                // The v3 header with 56 bytes, v4 and v5 carry the alpha mask after the colour ones.
                if (count == 3 && headerSize >= 56) masks[3] = ReadLE32(at + 12);
            } else if (m_bitsPerPixel == 16) {
                masks[0] = 0x7C00;
                masks[1] = 0x03E0;
                masks[2] = 0x001F;
            } else {
                masks[0] = 0x00FF0000;
                masks[1] = 0x0000FF00;
                masks[2] = 0x000000FF;
            }
            if (!m_red.Set(masks[0]) || !m_green.Set(masks[1]) || !m_blue.Set(masks[2]) || !m_alpha.Set(masks[3]))
                return Fail("a BMP whose colour masks are not one run of bits each");
            if (m_red.mask == 0 && m_green.mask == 0 && m_blue.mask == 0)
                return Fail("a BMP whose colour masks are all 0");
        }

        m_paletteAt = afterHeader;
        m_paletteEntries = 0;
        if (m_bitsPerPixel <= 8) {
            const int64_t most = int64_t{1} << m_bitsPerPixel;
            m_paletteEntries = m_coloursUsed == 0 ? most : m_coloursUsed;
            if (m_paletteEntries > 256)
                return Fail("a BMP whose palette has " + std::to_string(m_coloursUsed) + " entries");
        }
        const int64_t paletteEnd = m_paletteAt + m_paletteEntries * (m_core ? 3 : 4);
        // The file header's offset places the pixels (a v5 header or a gap moves them); an offset
        // that lies inside the headers or past the file is not trusted, and the rows follow the
        // headers and palette as they did in files that never set it.
        const int64_t offset = ReadLE32(data + 10);
        m_pixelOffset = offset >= paletteEnd && offset < size ? offset : paletteEnd;
        return true;
    }

    // Palette entries (blue, green, red[, reserved]); whether every one is grey.
    bool ReadPalette(const unsigned char* data, int32_t size) {
        m_greyPalette = true;
        if (m_bitsPerPixel > 8) return true;
        const int32_t entryBytes = m_core ? 3 : 4;
        if (m_paletteAt + m_paletteEntries * entryBytes > size) {
            Refuse("a BMP cut short inside its palette");
            return false;
        }
        for (int64_t i = 0; i < m_paletteEntries; ++i) {
            const unsigned char* e = data + m_paletteAt + i * entryBytes;
            m_palette[i][0] = e[2];
            m_palette[i][1] = e[1];
            m_palette[i][2] = e[0];
            if (e[0] != e[1] || e[1] != e[2]) m_greyPalette = false;
        }
        return true;
    }

    // One row of palette indices, most significant bits first.
    bool CopyIndexed(const unsigned char* src, uint8_t* dst) {
        const int32_t bits = m_bitsPerPixel;
        const int32_t perByte = 8 / bits;
        const uint32_t low = (1u << bits) - 1;
        for (int32_t x = 0; x < m_width; ++x, dst += 4) {
            const int32_t shift = 8 - bits * (x % perByte + 1);
            const uint32_t index = (src[x / perByte] >> shift) & low;
            if (index >= m_paletteEntries) {
                Refuse("a BMP whose pixels name palette entry " + std::to_string(index) + " of " +
                       std::to_string(m_paletteEntries));
                return false;
            }
            dst[0] = m_palette[index][0];
            dst[1] = m_palette[index][1];
            dst[2] = m_palette[index][2];
            dst[3] = 255;
        }
        return true;
    }

    // Whether any pixel has alpha other than 0: a file whose alpha is 0 throughout wrote none,
    // and shows opaque.
    bool AnyAlpha(const unsigned char* data, int64_t rowBytes) const {
        for (int32_t row = 0; row < m_height; ++row) {
            const unsigned char* src = data + m_pixelOffset + rowBytes * row;
            for (int32_t x = 0; x < m_width; ++x, src += 4)
                if ((ReadLE32(src) & m_alpha.mask) != 0) return true;
        }
        return false;
    }

    int32_t m_bitsPerPixel = 0;
    uint32_t m_coloursUsed = 0;
    bool m_core = false;
    bool m_topDown = false;
    bool m_greyPalette = true;
    int64_t m_paletteAt = 0;
    int64_t m_paletteEntries = 0;
    int64_t m_pixelOffset = 0;
    uint8_t m_palette[256][3] = {};
    SChannel m_red, m_green, m_blue, m_alpha;
    std::string m_why;
};

}  // namespace

ICGDecoder* CreateDecodeBMP() { return new CDecodeBMP(); }

}  // namespace decodecg
