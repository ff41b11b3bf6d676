// PNG and JPEG decoding of one 1280 x 720 picture into a 32-bit surface, through the decoder
// registry, beside the yardstick: the same library decoding into a fresh buffer of its own (every
// decode must produce new pixels) with no surface and no conversion (libpng in its stored
// layout, libjpeg-turbo to RGB).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include "bench/xorshift.h"
#include "cg/decodecg/decodecg.h"
#include "cg/encodecg/encodecg.h"
#include "cg/graph/surface.h"
#include "tests/cg/imagefixtures.h"

namespace {

// Times the decoding of three in-memory files, an RGB PNG, an RGBA PNG and a JPEG, each by two
// routes. Files() makes them once from one synthetic picture and also sets up the surface factory
// and the decoder registry, so it has to run before the registry is asked for. One route hands the
// bytes to the registry and releases the surface it gets; the other calls the library directly,
// with an error path that jumps back and returns false. Both report pixels per second, so the two
// figures for a file compare directly.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// Gradients, flat panels and low-amplitude noise from a fixed xorshift generator, so PNG has
// real work to do and every run decodes the same bytes.
cgfixture::SImage MakePicture() {
    cgfixture::SImage img{kWidth, kHeight, std::vector<cgfixture::SPixel>(size_t{kWidth} * kHeight)};
    benchdata::XorShift32 next{0x2545F491u};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            cgfixture::SPixel& p = img.At(x, y);
            // Tiles of 160 x 120 form a grid of 8 by 6, and a tile is flat when its column plus
            // its row divides by 4, as at column 1, row 3. Flat pixels leave before next(), so
            // they use up no random number.
            if (((x / 160) + (y / 120)) % 4 == 0) {
                p = {0x30, 0x60, 0x90, 0xFF};
                continue;
            }
            const uint32_t n = next();
            // Each channel takes its own bits of n. Red can wrap: at x = 1279, 255 + 7 = 262 is
            // stored as 6, while green reaches at most 239 + 7 = 246.
            p.r = static_cast<uint8_t>(x / 5 + (n & 7));
            p.g = static_cast<uint8_t>(y / 3 + ((n >> 3) & 7));
            p.b = static_cast<uint8_t>((x + y) / 8 + ((n >> 6) & 3));
            // The forced top bit keeps alpha within 128 to 255.
            p.a = static_cast<uint8_t>((x ^ y) | 0x80);
        }
    return img;
}

std::vector<uint8_t> EncodeJPEG(const cgfixture::SImage& img) {
    ISurface* s = surfacefactory::NewSurface(img.width, img.height, true, true);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const cgfixture::SPixel& p = img.At(x, y);
            uint8_t* d = s->GetPixelAddress(x, y);
            d[0] = p.r, d[1] = p.g, d[2] = p.b, d[3] = p.a;
        }
    IEncodeCG* enc = encodecg::CreateEncodeJPEG();
    IMemory* mem = enc->Encode(s, 0);
    if (!mem) std::abort();
    // The bytes are copied out while mem is still held; after its Release the pointer may no
    // longer be used.
    std::vector<uint8_t> out(mem->GetData(), mem->GetData() + mem->GetSize());
    mem->Release();
    enc->Release();
    s->Release();
    return out;
}

struct SFiles {
    std::vector<uint8_t> pngRGB;
    std::vector<uint8_t> pngRGBA;
    std::vector<uint8_t> jpeg;
    SFiles() {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        const cgfixture::SImage img = MakePicture();
        pngRGB = cgfixture::MakePNG(img, {PNG_COLOR_TYPE_RGB});
        pngRGBA = cgfixture::MakePNG(img, {PNG_COLOR_TYPE_RGBA});
        jpeg = EncodeJPEG(img);
        if (pngRGB.empty() || pngRGBA.empty() || jpeg.empty()) std::abort();
    }
};

// Built by the first benchmark that asks, ahead of its timed loop, and shared by the later ones.
const SFiles& Files() {
    static const SFiles f;
    return f;
}

void DecodeThroughRegistry(benchmark::State& state, const std::vector<uint8_t>& file) {
    auto registry = decodecg::GetDecodeCG();
    for (auto _ : state) {
        ICGSurface* s = registry->Decode(file.data(), static_cast<int32_t>(file.size()));
        if (!s) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(s->GetPixelAddress(0, 0));
        // Released inside the loop, so giving the surface back is part of the measured time.
        s->Release();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

// ---- yardsticks ----

struct SPngRead {
    // Borrowed from the caller's file, which must outlive the read; it advances by as much as
    // `left` shrinks.
    const uint8_t* cursor;
    size_t left;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<SPngRead*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in LibpngDecode, so the copy below never
    // runs past the end of the file.
    if (n > r->left) png_error(png, "short");
    std::copy(r->cursor, r->cursor + n, out);
    r->cursor += n;
    r->left -= n;
}

// The vectors belong to the caller because a libpng error jumps out without running destructors;
// they are still freed normally there.
bool LibpngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels, std::vector<png_bytep>* rows) {
    SPngRead reader{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    // Sized before the row pointers are taken, since a later resize could move the pixels and
    // leave the pointers dangling. With 8-bit channels a row is 3840 bytes for RGB and 5120 for
    // RGBA.
    pixels->resize(rowBytes * h);
    rows->resize(h);
    for (uint32_t y = 0; y < h; ++y) (*rows)[y] = pixels->data() + rowBytes * y;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void LibpngBaseline(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        // Made anew in each iteration, so allocating and zero-filling the buffers is timed along
        // with the decode.
        std::vector<uint8_t> pixels;
        std::vector<png_bytep> rows;
        if (!LibpngDecode(file, &pixels, &rows)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

struct SJpegErr {
    // Must stay the first member: JpegErrorExit gets a pointer to it and casts that back to the
    // whole SJpegErr to reach `jump`.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<SJpegErr*>(cinfo->err)->jump, 1); }

bool LibjpegDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels) {
    jpeg_decompress_struct cinfo;
    SJpegErr err;
    cinfo.err = jpeg_std_error(&err.base);
    // Set after jpeg_std_error, which fills in the whole table and would overwrite it. The default
    // handler ends the process.
    err.base.error_exit = JpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The output size and component count read below are valid only after this call.
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = size_t{cinfo.output_width} * cinfo.output_components;
    pixels->resize(rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels->data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void LibjpegBaseline(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        std::vector<uint8_t> pixels;
        if (!LibjpegDecode(file, &pixels)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// Files() is evaluated as an argument, so the registry exists by the time DecodeThroughRegistry
// fetches it.
void BM_PNGDecodeRGB(benchmark::State& s) { DecodeThroughRegistry(s, Files().pngRGB); }
void BM_PNGDecodeRGB_LibpngYardstick(benchmark::State& s) { LibpngBaseline(s, Files().pngRGB); }
void BM_PNGDecodeRGBA(benchmark::State& s) { DecodeThroughRegistry(s, Files().pngRGBA); }
void BM_PNGDecodeRGBA_LibpngYardstick(benchmark::State& s) { LibpngBaseline(s, Files().pngRGBA); }
void BM_JPEGDecode(benchmark::State& s) { DecodeThroughRegistry(s, Files().jpeg); }
void BM_JPEGDecode_LibjpegTurboYardstick(benchmark::State& s) { LibjpegBaseline(s, Files().jpeg); }

BENCHMARK(BM_PNGDecodeRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGDecodeRGB_LibpngYardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGDecodeRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGDecodeRGBA_LibpngYardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGDecode_LibjpegTurboYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
