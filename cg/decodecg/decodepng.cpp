// PNG through libpng, read from memory straight into the surface. Library errors unwind by
// longjmp to a single frame that holds no C++ objects, and become a failed decode.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>

#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeutil.h"
#include "foundation/common/trace.h"

namespace decodecg {

namespace {

enum class ESurfaceKind { Alpha, Colour, ColourAlpha };

// Inflate cannot expand by more than about 1032:1.
constexpr uint64_t kPngMaxInflateRatio = 1040;

// Everything the library touches and everything read back after a longjmp lives here, reached
// through a pointer, so no value is held in a register across the jump.
struct SPngJob {
    const unsigned char* data = nullptr;
    size_t size = 0;
    const unsigned char* cursor = nullptr;  // the read cursor, set at the start of each decode
    size_t left = 0;
    ISurfaceFactory* factory = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    ESurfaceKind kind = ESurfaceKind::Alpha;
    CCGSurface* surface = nullptr;
    png_bytep* rows = nullptr;  // height row pointers into the surface, malloc'd
};

// Total length of the image-data chunks, found by walking the chunk list in the input: what the
// image can really unpack to is bounded by it. Only bytes that are there count: a chunk whose
// stated length runs past the end ends the walk uncounted.
uint64_t SumImageDataBytes(const unsigned char* data, size_t size) {
    uint64_t total = 0;
    size_t at = 8;
    while (at <= size && size - at >= 12) {
        const uint64_t length = ReadBE32(data + at);
        if (length > size - at - 12) break;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += length;
        at += 12 + static_cast<size_t>(length);
    }
    return total;
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<SPngJob*>(png_get_io_ptr(png));
    // A short read is a truncated file: stop rather than hand the library stale bytes.
    if (length > job->left) png_error(png, "read past the end of the data");
    std::memcpy(out, job->cursor, length);
    job->cursor += length;
    job->left -= length;
}

void TraceWarning(png_structp, png_const_charp message) {
    common::TraceOutputLine(std::string("libpng warning: ") + (message ? message : ""));
}

[[noreturn]] void PngErrorExit(png_structp png, png_const_charp message) {
    common::TraceOutputLine(std::string("libpng error: ") + (message ? message : ""));
    png_longjmp(png, 1);
}

bool SupportedVariant(int colourType, int bitDepth, ESurfaceKind* kind) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: *kind = ESurfaceKind::Alpha; return bitDepth == 8 || bitDepth == 16;
    case PNG_COLOR_TYPE_RGB: *kind = ESurfaceKind::Colour; return bitDepth == 8 || bitDepth == 16;
    case PNG_COLOR_TYPE_PALETTE: *kind = ESurfaceKind::Alpha; return bitDepth == 8;
    case PNG_COLOR_TYPE_RGB_ALPHA: *kind = ESurfaceKind::ColourAlpha; return bitDepth == 8;
    default: return false;
    }
}

// Frees the library structures and the row table; on failure also the surface.
void FreeJob(SPngJob* job, bool failed) {
    if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    job->png = nullptr;
    job->info = nullptr;
    std::free(job->rows);
    job->rows = nullptr;
    if (failed && job->surface) {
        job->surface->Release();
        job->surface = nullptr;
    }
}

ISurface* MakeSurface(ISurfaceFactory* factory, ESurfaceKind kind, int32_t w, int32_t h) {
    switch (kind) {
    case ESurfaceKind::Alpha: return factory->CreateAlphaSurface(w, h);
    case ESurfaceKind::Colour: return factory->CreateColourSurface(w, h, 32);
    case ESurfaceKind::ColourAlpha: return factory->CreateSurface(w, h, 32);
    }
    return nullptr;
}

// Decodes into job->surface. The library's transforms give the surface's byte order directly:
// RGBA as stored, RGB with a 255 filler, 16-bit samples cut to their high byte. Masks (grey and
// palette indices) arrive one byte per pixel at the start of each surface row and are spread to
// white-plus-alpha afterwards.
bool RunPngLibrary(SPngJob* job) {
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngErrorExit, TraceWarning);
    if (!job->png) return false;
    job->info = png_create_info_struct(job->png);
    if (!job->info) {
        FreeJob(job, true);
        return false;
    }
    if (setjmp(png_jmpbuf(job->png))) {
        FreeJob(job, true);
        return false;
    }
    png_set_read_fn(job->png, job, ReadFromMemory);
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitDepth, &job->colourType, nullptr, nullptr,
                 nullptr);
    if (!SupportedVariant(job->colourType, job->bitDepth, &job->kind) || !IsDecodableSize(job->width, job->height)) {
        FreeJob(job, true);
        return false;
    }
    // Each row is stored with one filter byte; refuse sizes the stored data could not inflate to
    // before allocating for them. Width and height are below 2^31: no overflow.
    const uint64_t bytesPerPixel = (job->colourType == PNG_COLOR_TYPE_RGB         ? 3
                                    : job->colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                                  : 1) *
                                   (job->bitDepth / 8);
    const uint64_t stored = (uint64_t{job->width} * bytesPerPixel + 1) * job->height;
    if (stored / kPngMaxInflateRatio > SumImageDataBytes(job->data, job->size)) {
        FreeJob(job, true);
        return false;
    }

    if (job->bitDepth == 16) png_set_strip_16(job->png);
    if (job->colourType == PNG_COLOR_TYPE_RGB) png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);

    const auto width = static_cast<int32_t>(job->width);
    const auto height = static_cast<int32_t>(job->height);
    job->surface = WrapSurface(MakeSurface(job->factory, job->kind, width, height));
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
    if (!job->surface || !job->rows || png_get_rowbytes(job->png, job->info) > size_t{job->width} * 4) {
        FreeJob(job, true);
        return false;
    }
    for (int32_t y = 0; y < height; ++y) job->rows[y] = job->surface->GetPixelAddress(0, y);
    png_read_image(job->png, job->rows);
    png_read_end(job->png, nullptr);
    FreeJob(job, false);

    if (job->kind == ESurfaceKind::Alpha) {
        // Back to front, so no sample is overwritten before it is read.
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = job->surface->GetPixelAddress(0, y);
            for (int32_t x = width - 1; x >= 0; --x) {
                const uint8_t v = row[x];
                uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
                p[0] = p[1] = p[2] = 255;
                p[3] = v;
            }
        }
    }
    return true;
}

class CDecodePNG : public common::SuicideRefCounter<ICGDecoder> {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !data || size <= 0) return nullptr;
        SPngJob job;
        job.data = data;
        job.size = static_cast<size_t>(size);
        job.cursor = data;
        job.left = job.size;
        job.factory = factory;
        if (!RunPngLibrary(&job)) return nullptr;
        return job.surface;
    }

    bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) override {
        // The image header's fields, without testing the signature or the chunk name.
        if (!width || !height || !data || size < 24) return false;
        *width = static_cast<int32_t>(ReadBE32(data + 16));
        *height = static_cast<int32_t>(ReadBE32(data + 20));
        return true;
    }
};

}  // namespace

ICGDecoder* CreateDecodePNG() { return new CDecodePNG(); }

}  // namespace decodecg
