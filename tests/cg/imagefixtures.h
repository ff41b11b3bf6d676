// Writers of small image files for tests, fuzz seeds and benchmarks: BMP and TGA from hand-built
// bytes, PNG through libpng's writer, JPEG through libjpeg. Header-only so the seed generators
// and the benchmark can use it without linking the test program.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace cgfixture {

struct SPixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct SImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<SPixel> pixels;  // rows top to bottom

    SPixel& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const SPixel& At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Distinct values in every channel, including alpha, so swapped channels or rows show.
inline SImage MakePattern(int32_t width, int32_t height) {
    SImage img{width, height, std::vector<SPixel>(static_cast<size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            img.At(x, y) = {static_cast<uint8_t>(x * 37 + 11), static_cast<uint8_t>(y * 71 + 5),
                            static_cast<uint8_t>((x + y) * 23 + 3), static_cast<uint8_t>(x * 13 + y * 51 + 1)};
    return img;
}

// Slow gradients that survive lossy compression well.
inline SImage MakeSmooth(int32_t width, int32_t height) {
    SImage img{width, height, std::vector<SPixel>(static_cast<size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            img.At(x, y) = {static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)),
                            static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)),
                            static_cast<uint8_t>(128 + (x - y) / 4), static_cast<uint8_t>((x + y) & 0xFF)};
    return img;
}

inline void PutLE16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

// The colour of palette entry i in the palettes the writers make: distinct in every channel, so a
// decoder that ignored the palette or swapped channels shows.
inline SPixel PaletteColour(int32_t i) {
    return {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 255};
}

struct SBMPOptions {
    // 1, 4, 8: the alpha channel's low bits are the index (8-bit: the whole alpha byte).
    int32_t bitsPerPixel = 24;
    int32_t paletteEntries = 256;  // indexed only; written to "colours used" (2^bits is stored as 0)
    bool topDown = false;          // negative height
    // 32-bit only: the fourth byte stored; -1 stores the image's alpha.
    int32_t fourthByte = -1;
    bool greyPalette = false;  // indexed: entry i is (i, i, i); else PaletteColour(i)
    int32_t headerSize = 40;   // 12 (OS/2 core), 40, 108 (v4) or 124 (v5)
    // 16 and 32 bits: bit-field masks red, green, blue, alpha (compression 3); all 0 writes the
    // default layout (5-5-5 for 16 bits, compression 0).
    uint32_t masks[4] = {0, 0, 0, 0};
};

// A channel value put into a bit-field mask: the value's top bits, as many as the mask has.
inline uint32_t PackChannel(uint8_t v, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
    const uint32_t scaled = bits >= 8 ? static_cast<uint32_t>(v) << (bits - 8) : static_cast<uint32_t>(v) >> (8 - bits);
    return (scaled << shift) & mask;
}

inline std::vector<uint8_t> MakeBMP(const SImage& img, const SBMPOptions& opt = {}) {
    const int32_t bpp = opt.bitsPerPixel;
    const bool core = opt.headerSize == 12;
    const bool indexed = bpp <= 8;
    const int32_t entries = indexed ? opt.paletteEntries : 0;
    const bool fields = (bpp == 16 || bpp == 32) && (opt.masks[0] | opt.masks[1] | opt.masks[2] | opt.masks[3]) != 0;
    // A 40-byte header keeps its three masks after it.
    const uint32_t maskBytes = fields && opt.headerSize == 40 ? 12 : 0;
    const uint32_t rowBytes = (static_cast<uint32_t>(bpp * img.width) + 31) / 32 * 4;
    const uint32_t offset = 14 + static_cast<uint32_t>(opt.headerSize) + maskBytes + (core ? 3 : 4) * entries;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, offset + rowBytes * img.height);
    PutLE32(out, 0);
    PutLE32(out, offset);
    PutLE32(out, static_cast<uint32_t>(opt.headerSize));
    if (core) {
        PutLE16(out, static_cast<uint32_t>(img.width));
        PutLE16(out, static_cast<uint32_t>(img.height));
        PutLE16(out, 1);
        PutLE16(out, static_cast<uint32_t>(bpp));
    } else {
        PutLE32(out, static_cast<uint32_t>(img.width));
        PutLE32(out, static_cast<uint32_t>(opt.topDown ? -img.height : img.height));
        PutLE16(out, 1);
        PutLE16(out, static_cast<uint32_t>(bpp));
        PutLE32(out, fields ? 3 : 0);
        PutLE32(out, rowBytes * img.height);
        PutLE32(out, 2835);
        PutLE32(out, 2835);
        PutLE32(out, indexed && entries == (1 << bpp) ? 0 : static_cast<uint32_t>(entries));
        PutLE32(out, 0);
        if (opt.headerSize > 40 || maskBytes) {
            for (int i = 0; i < 3; ++i) PutLE32(out, opt.masks[i]);
            if (opt.headerSize > 40) PutLE32(out, opt.masks[3]);
        }
        // v4 and v5: colour space "sRGB", end points and gamma, then v5's intent and profile.
        if (opt.headerSize >= 108) {
            out.insert(out.end(), {'B', 'G', 'R', 's'});
            out.resize(out.size() + 48, 0);
        }
        if (opt.headerSize >= 124) {
            PutLE32(out, 4);
            out.resize(out.size() + 12, 0);
        }
    }
    for (int32_t i = 0; i < entries; ++i) {
        const SPixel c = opt.greyPalette
                             ? SPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255}
                             : PaletteColour(i);
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (!core) out.push_back(0);
    }
    const uint32_t lowBits = indexed ? (1u << bpp) - 1 : 0;
    for (int32_t row = 0; row < img.height; ++row) {
        const int32_t y = opt.topDown ? row : img.height - 1 - row;
        const size_t start = out.size();
        out.resize(start + rowBytes, 0);
        uint8_t* dst = out.data() + start;
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            if (indexed) {
                const int32_t perByte = 8 / bpp;
                dst[x / perByte] |= static_cast<uint8_t>((p.a & lowBits) << (8 - bpp * (x % perByte + 1)));
                continue;
            }
            if (bpp == 16) {
                const uint32_t v = fields
                                       ? PackChannel(p.r, opt.masks[0]) | PackChannel(p.g, opt.masks[1]) |
                                             PackChannel(p.b, opt.masks[2]) | PackChannel(p.a, opt.masks[3])
                                       : PackChannel(p.r, 0x7C00) | PackChannel(p.g, 0x03E0) | PackChannel(p.b, 0x1F);
                dst[2 * x] = static_cast<uint8_t>(v);
                dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                continue;
            }
            if (bpp == 32 && fields) {
                const uint32_t v = PackChannel(p.r, opt.masks[0]) | PackChannel(p.g, opt.masks[1]) |
                                   PackChannel(p.b, opt.masks[2]) | PackChannel(p.a, opt.masks[3]);
                for (int k = 0; k < 4; ++k) dst[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
                continue;
            }
            uint8_t* px = dst + static_cast<size_t>(x) * (bpp / 8);
            px[0] = p.b;
            px[1] = p.g;
            px[2] = p.r;
            if (bpp == 32) px[3] = static_cast<uint8_t>(opt.fourthByte < 0 ? p.a : opt.fourthByte);
        }
    }
    return out;
}

enum class ETGAFooter { None, XFile, Targa };

struct STGAOptions {
    // 24 or 32 (15 and 16: 5-5-5 colour); 8 with a grey or colour-mapped image type.
    int32_t depth = 24;
    // 2 raw, 10 run-length; 1 and 9 colour-mapped (the alpha channel is the index); 3 and 11 grey
    // (the alpha channel is the grey).
    uint8_t imageType = 2;
    // 0x20 a top-left origin: rows are written top first; 0x10 a right origin: columns from the
    // right.
    uint8_t descriptor = 0;
    // Run-length: true packs the whole image as one pixel stream, so packets cross row ends.
    bool packAcrossRows = false;
    ETGAFooter footer = ETGAFooter::XFile;
    uint8_t idLength = 0;              // that many bytes of identification field
    int32_t mapEntryBits = 24;         // colour-mapped: 24 or 32 (alpha 255 - index)
    bool mapWithUnmappedType = false;  // a colour map before a true-colour image (not used by it)
};

inline void AppendTGAPixel(std::vector<uint8_t>& out, const SPixel& p, int32_t depth) {
    if (depth == 15 || depth == 16) {
        const uint32_t v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
        return;
    }
    if (depth == 8) {
        out.push_back(p.a);
        return;
    }
    out.push_back(p.b);
    out.push_back(p.g);
    out.push_back(p.r);
    if (depth == 32) out.push_back(p.a);
}

inline bool SameTGAPixel(const SPixel& x, const SPixel& y, int32_t depth) {
    if (depth == 8) return x.a == y.a;
    return x.r == y.r && x.g == y.g && x.b == y.b && (depth != 32 || x.a == y.a);
}

// Greedy run-length packets: runs of 2 or more become run packets, the rest literal packets.
inline void AppendTGAPackets(std::vector<uint8_t>& out, const std::vector<SPixel>& px, int32_t depth) {
    size_t i = 0;
    while (i < px.size()) {
        size_t run = 1;
        while (i + run < px.size() && run < 128 && SameTGAPixel(px[i], px[i + run], depth)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            AppendTGAPixel(out, px[i], depth);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < px.size() && lit < 128 &&
               !(i + lit + 1 < px.size() && SameTGAPixel(px[i + lit], px[i + lit + 1], depth)))
            ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        for (size_t k = 0; k < lit; ++k) AppendTGAPixel(out, px[i + k], depth);
        i += lit;
    }
}

inline std::vector<uint8_t> MakeTGAHeader(int32_t width, int32_t height, int32_t depth, uint8_t imageType,
                                          uint8_t descriptor) {
    std::vector<uint8_t> out(18, 0);
    out[2] = imageType;
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(depth);
    out[17] = descriptor;
    return out;
}

inline void AppendTGAFooter(std::vector<uint8_t>& out, ETGAFooter footer) {
    if (footer == ETGAFooter::None) return;
    PutLE32(out, 0);
    PutLE32(out, 0);
    const char* text = footer == ETGAFooter::XFile ? "TRUEVISION-XFILE." : "TRUEVISION-TARGA";
    const size_t n = std::strlen(text) + 1;  // with its NUL
    out.insert(out.end(), text, text + n);
    if (n < 18) out.push_back(0);  // the last byte of the file is always 0
}

// The colour of map entry i of the colour maps MakeTGA writes.
inline SPixel TGAMapColour(int32_t i, int32_t entryBits) {
    SPixel c = PaletteColour(i);
    if (entryBits == 32) c.a = static_cast<uint8_t>(255 - i);
    return c;
}

// Rows and columns in the order the descriptor's origin says (bottom-left unless it says other).
inline std::vector<uint8_t> MakeTGA(const SImage& img, const STGAOptions& opt = {}) {
    std::vector<uint8_t> out = MakeTGAHeader(img.width, img.height, opt.depth, opt.imageType, opt.descriptor);
    out[0] = opt.idLength;
    for (uint8_t i = 0; i < opt.idLength; ++i) out.push_back(static_cast<uint8_t>('A' + i % 26));
    const bool mapped = opt.imageType == 1 || opt.imageType == 9;
    if (mapped || opt.mapWithUnmappedType) {
        out[1] = 1;
        out[5] = 0;  // 256 entries from entry 0
        out[6] = 1;
        out[7] = static_cast<uint8_t>(opt.mapEntryBits);
        for (int32_t i = 0; i < 256; ++i) {
            const SPixel c = TGAMapColour(i, opt.mapEntryBits);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            if (opt.mapEntryBits == 32) out.push_back(c.a);
        }
    }
    const bool runLength = opt.imageType >= 9;
    std::vector<SPixel> stream;
    for (int32_t r = 0; r < img.height; ++r) {
        const int32_t y = (opt.descriptor & 0x20) ? r : img.height - 1 - r;
        std::vector<SPixel> row;
        for (int32_t c = 0; c < img.width; ++c)
            row.push_back(img.At((opt.descriptor & 0x10) ? img.width - 1 - c : c, y));
        if (!runLength) {
            for (const SPixel& p : row) AppendTGAPixel(out, p, opt.depth);
        } else if (opt.packAcrossRows) {
            stream.insert(stream.end(), row.begin(), row.end());
        } else {
            AppendTGAPackets(out, row, opt.depth);
        }
    }
    if (runLength && opt.packAcrossRows) AppendTGAPackets(out, stream, opt.depth);
    AppendTGAFooter(out, opt.footer);
    return out;
}

// ---- PNG through libpng's writer ----

struct SPNGOptions {
    int colourType = PNG_COLOR_TYPE_RGB;  // grey, palette: the alpha channel is the sample
    // 16: each sample's high byte is the image value, low byte noise; 1, 2, 4: the alpha
    // channel's top bits (grey) or low bits (palette index)
    int bitDepth = 8;
    bool interlaced = false;
    // A transparency chunk: palette entry i gets alpha 255 - 4 i; grey and RGB images make the
    // colour of pixel (0, 0) transparent.
    bool transparency = false;
};

// The sample a low-depth grey PNG stores for a value, and what it reads back as, widened.
inline uint8_t GreySample(uint8_t v, int bits) { return static_cast<uint8_t>(v >> (8 - bits)); }
inline uint8_t WidenedGrey(uint8_t v, int bits) {
    return static_cast<uint8_t>(GreySample(v, bits) * 255 / ((1 << bits) - 1));
}
inline uint8_t PNGPaletteAlpha(int32_t i) { return static_cast<uint8_t>(255 - 4 * i); }

namespace detail {
inline void PNGWriteToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void PNGFlush(png_structp) {}

// Holds the libpng state so the setjmp frame has no C++ objects with destructors.
struct SPNGWriteJob {
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> rowPointers;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    png_color_16 key{};
    bool keyed = false;
};

inline bool RunPNGWrite(SPNGWriteJob* job, uint32_t w, uint32_t h, const SPNGOptions* opt) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job->out, PNGWriteToVector, PNGFlush);
    png_set_IHDR(png, info, w, h, opt->bitDepth, opt->colourType,
                 opt->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!job->palette.empty()) png_set_PLTE(png, info, job->palette.data(), static_cast<int>(job->palette.size()));
    if (!job->paletteAlpha.empty())
        png_set_tRNS(png, info, job->paletteAlpha.data(), static_cast<int>(job->paletteAlpha.size()), nullptr);
    if (job->keyed) png_set_tRNS(png, info, nullptr, 0, &job->key);
    png_write_info(png, info);
    png_write_image(png, job->rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace detail

inline std::vector<uint8_t> MakePNG(const SImage& img, const SPNGOptions& opt = {}) {
    int channels = 0;
    switch (opt.colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    default: channels = 4; break;
    }
    const int depth = opt.bitDepth;
    const bool palette = opt.colourType == PNG_COLOR_TYPE_PALETTE;
    detail::SPNGWriteJob job;
    for (int32_t y = 0; y < img.height; ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            uint8_t s[4] = {p.r, p.g, p.b, p.a};
            if (channels == 1) s[0] = p.a;
            if (channels == 2) s[0] = p.r, s[1] = p.a;
            if (depth < 8) {
                // One sample a pixel, packed from the most significant bits.
                const uint8_t sample =
                    palette ? static_cast<uint8_t>(p.a & ((1 << depth) - 1)) : GreySample(p.a, depth);
                const int perByte = 8 / depth;
                if (x % perByte == 0) row.push_back(0);
                row.back() |= static_cast<uint8_t>(sample << (8 - depth * (x % perByte + 1)));
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                row.push_back(s[c]);
                if (depth == 16) row.push_back(static_cast<uint8_t>(s[c] ^ 0x5A));
            }
        }
        job.rows.push_back(std::move(row));
    }
    for (auto& r : job.rows) job.rowPointers.push_back(r.data());
    if (palette) {
        const int entries = 1 << depth;
        for (int i = 0; i < entries; ++i) {
            const SPixel c = PaletteColour(i);
            job.palette.push_back({c.r, c.g, c.b});
            if (opt.transparency) job.paletteAlpha.push_back(PNGPaletteAlpha(i));
        }
    } else if (opt.transparency && img.width > 0 && img.height > 0) {
        // The stored value of pixel (0, 0), as it is compared: 16-bit samples whole.
        const SPixel& p = img.At(0, 0);
        const auto stored = [depth](uint8_t v) -> png_uint_16 {
            return depth == 16 ? static_cast<png_uint_16>((v << 8) | (v ^ 0x5A)) : depth < 8 ? GreySample(v, depth) : v;
        };
        job.key.gray = stored(p.a);
        job.key.red = stored(p.r);
        job.key.green = stored(p.g);
        job.key.blue = stored(p.b);
        job.keyed = true;
    }
    if (!detail::RunPNGWrite(&job, static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), &opt))
        return {};
    return job.out;
}

// ---- JPEG through libjpeg (for variants our encoder does not write) ----

struct SJPEGOptions {
    // 1 writes a greyscale JPEG from the red channel; 4 a CMYK one (C, M, Y from the inverted
    // colour, K 0)
    int components = 3;
    bool jfif = true;  // false: an Exif APP1 marker comes first instead of the JFIF APP0
    int quality = 90;
    // Exif only: above 0, the first image directory holds this orientation tag.
    int orientation = 0;
};

namespace detail {
struct SJPEGWriteErr {
    jpeg_error_mgr base;
    jmp_buf jump;
};
inline void JPEGWriteErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<SJPEGWriteErr*>(cinfo->err)->jump, 1); }
struct SJPEGWriteJob {
    jpeg_compress_struct cinfo;
    SJPEGWriteErr err;
    std::vector<uint8_t> samples;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};
inline bool RunJPEGWrite(SJPEGWriteJob* job, uint32_t w, uint32_t h, const SJPEGOptions* opt) {
    job->cinfo.err = jpeg_std_error(&job->err.base);
    job->err.base.error_exit = JPEGWriteErrorExit;
    if (setjmp(job->err.jump)) {
        jpeg_destroy_compress(&job->cinfo);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    jpeg_mem_dest(&job->cinfo, &job->out, &job->outSize);
    job->cinfo.image_width = w;
    job->cinfo.image_height = h;
    job->cinfo.input_components = opt->components;
    job->cinfo.in_color_space = opt->components == 1 ? JCS_GRAYSCALE : opt->components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, opt->quality, TRUE);
    job->cinfo.write_JFIF_header = opt->jfif ? TRUE : FALSE;
    jpeg_start_compress(&job->cinfo, TRUE);
    if (!opt->jfif && opt->orientation <= 0) {
        static const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0};
        jpeg_write_marker(&job->cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    } else if (!opt->jfif) {
        // A little-endian TIFF header and one directory with one entry: tag 0x0112, SHORT, 1.
        const unsigned char exif[] = {'E', 'x',  'i',  'f', 0,
                                      0,   'I',  'I',  42,  0,
                                      8,   0,    0,    0,   1,
                                      0,   0x12, 0x01, 3,   0,
                                      1,   0,    0,    0,   static_cast<unsigned char>(opt->orientation),
                                      0,   0,    0,    0,   0,
                                      0,   0};
        jpeg_write_marker(&job->cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    const size_t rowBytes = size_t{w} * opt->components;
    while (job->cinfo.next_scanline < h) {
        JSAMPROW row = job->samples.data() + rowBytes * job->cinfo.next_scanline;
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    jpeg_destroy_compress(&job->cinfo);
    return true;
}
}  // namespace detail

inline std::vector<uint8_t> MakeJPEG(const SImage& img, const SJPEGOptions& opt = {}) {
    auto* job = new detail::SJPEGWriteJob();
    for (const SPixel& p : img.pixels) {
        if (opt.components == 4) {
            job->samples.insert(job->samples.end(), {static_cast<uint8_t>(255 - p.r), static_cast<uint8_t>(255 - p.g),
                                                     static_cast<uint8_t>(255 - p.b), 0});
            continue;
        }
        job->samples.push_back(p.r);
        if (opt.components == 3) {
            job->samples.push_back(p.g);
            job->samples.push_back(p.b);
        }
    }
    std::vector<uint8_t> result;
    if (detail::RunJPEGWrite(job, static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), &opt))
        result.assign(job->out, job->out + job->outSize);
    std::free(job->out);
    delete job;
    return result;
}

}  // namespace cgfixture
