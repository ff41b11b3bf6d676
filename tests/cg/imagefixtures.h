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

struct SBMPOptions {
    int32_t bitsPerPixel = 24;     // 8: the alpha channel becomes the index byte
    int32_t paletteEntries = 256;  // 8-bit only; written to "colours used" (256 is stored as 0)
    bool topDown = false;          // negative height
    // 32-bit only: the fourth byte stored; -1 stores the image's alpha.
    int32_t fourthByte = -1;
};

inline std::vector<uint8_t> MakeBMP(const SImage& img, const SBMPOptions& opt = {}) {
    const int32_t bpp = opt.bitsPerPixel;
    const int32_t entries = bpp == 8 ? opt.paletteEntries : 0;
    const uint32_t rowBytes = (static_cast<uint32_t>(bpp / 8 * img.width) + 3) & ~3u;
    const uint32_t offset = 54 + 4 * entries;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, offset + rowBytes * img.height);
    PutLE32(out, 0);
    PutLE32(out, offset);
    PutLE32(out, 40);
    PutLE32(out, static_cast<uint32_t>(img.width));
    PutLE32(out, static_cast<uint32_t>(opt.topDown ? -img.height : img.height));
    PutLE16(out, 1);
    PutLE16(out, static_cast<uint32_t>(bpp));
    PutLE32(out, 0);
    PutLE32(out, rowBytes * img.height);
    PutLE32(out, 2835);
    PutLE32(out, 2835);
    PutLE32(out, entries == 256 ? 0 : static_cast<uint32_t>(entries));
    PutLE32(out, 0);
    // A colourful palette: a decoder that applied it would not produce a white mask.
    for (int32_t i = 0; i < entries; ++i) {
        out.push_back(static_cast<uint8_t>(i * 7));
        out.push_back(static_cast<uint8_t>(255 - i));
        out.push_back(static_cast<uint8_t>(i * 3));
        out.push_back(0);
    }
    for (int32_t row = 0; row < img.height; ++row) {
        const int32_t y = opt.topDown ? row : img.height - 1 - row;
        size_t start = out.size();
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            if (bpp == 8) {
                out.push_back(p.a);
                continue;
            }
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
            if (bpp == 32) out.push_back(static_cast<uint8_t>(opt.fourthByte < 0 ? p.a : opt.fourthByte));
        }
        out.resize(start + rowBytes, 0);
    }
    return out;
}

enum class ETGAFooter { None, XFile, Targa };

struct STGAOptions {
    int32_t depth = 24;      // 24 or 32
    uint8_t imageType = 2;   // 2 raw, 10 run-length
    uint8_t descriptor = 0;  // 0x20 marks a top-left origin (the decoder ignores it)
    // Run-length: true packs the whole image as one pixel stream, so packets cross row ends.
    bool packAcrossRows = false;
    ETGAFooter footer = ETGAFooter::XFile;
};

inline void AppendTGAPixel(std::vector<uint8_t>& out, const SPixel& p, int32_t depth) {
    out.push_back(p.b);
    out.push_back(p.g);
    out.push_back(p.r);
    if (depth == 32) out.push_back(p.a);
}

inline bool SameTGAPixel(const SPixel& x, const SPixel& y, int32_t depth) {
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

// Rows are stored bottom row first.
inline std::vector<uint8_t> MakeTGA(const SImage& img, const STGAOptions& opt = {}) {
    std::vector<uint8_t> out = MakeTGAHeader(img.width, img.height, opt.depth, opt.imageType, opt.descriptor);
    std::vector<SPixel> stream;
    for (int32_t y = img.height - 1; y >= 0; --y) {
        std::vector<SPixel> row(img.pixels.begin() + static_cast<ptrdiff_t>(y) * img.width,
                                img.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * img.width);
        if (opt.imageType != 10) {
            for (const SPixel& p : row) AppendTGAPixel(out, p, opt.depth);
        } else if (opt.packAcrossRows) {
            stream.insert(stream.end(), row.begin(), row.end());
        } else {
            AppendTGAPackets(out, row, opt.depth);
        }
    }
    if (opt.imageType == 10 && opt.packAcrossRows) AppendTGAPackets(out, stream, opt.depth);
    AppendTGAFooter(out, opt.footer);
    return out;
}

// ---- PNG through libpng's writer ----

struct SPNGOptions {
    int colourType = PNG_COLOR_TYPE_RGB;  // grey, palette: the alpha channel is the sample
    int bitDepth = 8;                     // 16: each sample's high byte is the image value, low byte noise
    bool interlaced = false;
};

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
    const int bytesPerSample = opt.bitDepth == 16 ? 2 : 1;
    detail::SPNGWriteJob job;
    for (int32_t y = 0; y < img.height; ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            uint8_t s[4] = {p.r, p.g, p.b, p.a};
            if (channels == 1) s[0] = p.a;
            if (channels == 2) s[0] = p.r, s[1] = p.a;
            for (int c = 0; c < channels; ++c) {
                if (opt.bitDepth < 8) {
                    // Packed samples: only used to build refused variants, values do not matter.
                    if (x % (8 / opt.bitDepth) == 0) row.push_back(0);
                    continue;
                }
                row.push_back(s[c]);
                if (bytesPerSample == 2) row.push_back(static_cast<uint8_t>(s[c] ^ 0x5A));
            }
        }
        job.rows.push_back(std::move(row));
    }
    for (auto& r : job.rows) job.rowPointers.push_back(r.data());
    if (opt.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << opt.bitDepth;
        for (int i = 0; i < entries; ++i)
            job.palette.push_back(
                {static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 3)});
    }
    if (!detail::RunPNGWrite(&job, static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height), &opt))
        return {};
    return job.out;
}

// ---- JPEG through libjpeg (for variants our encoder does not write) ----

struct SJPEGOptions {
    int components = 3;  // 1 writes a greyscale JPEG from the red channel
    bool jfif = true;    // false: an Exif APP1 marker comes first instead of the JFIF APP0
    int quality = 90;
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
    job->cinfo.in_color_space = opt->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, opt->quality, TRUE);
    job->cinfo.write_JFIF_header = opt->jfif ? TRUE : FALSE;
    jpeg_start_compress(&job->cinfo, TRUE);
    if (!opt->jfif) {
        static const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0};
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
