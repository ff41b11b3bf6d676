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

constexpr char kReadPastEnd[] = "read past the end of the data";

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
    if (length > job->left) png_error(png, kReadPastEnd);
    std::memcpy(out, job->cursor, length);
    job->cursor += length;
    job->left -= length;
}

void TraceWarning(png_structp, png_const_charp message) {
    common::TraceOutputLine(std::string("libpng warning: ") + (message ? message : ""));
}

[[noreturn]] void PngErrorExit(png_structp png, png_const_charp message) {
    {
        // Gone before the jump, which runs no destructor.
        const std::string text = message ? message : "";
        common::TraceOutputLine("libpng error: " + text);
        Refuse(text == kReadPastEnd ? std::string("a PNG cut short") : "a damaged PNG (" + text + ")");
    }
    png_longjmp(png, 1);
}

// Samples a pixel has as stored.
uint64_t StoredChannels(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette indices
    }
}

// Every variant libpng reads: grey alone is a mask (the grey is the alpha), as games store masks;
// a palette is applied; a transparency chunk (a transparent colour or palette alphas) gives an
// alpha channel; 16-bit samples keep their high byte and 1, 2 and 4-bit ones are widened.
ESurfaceKind KindOf(int colourType, bool transparency) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return transparency ? ESurfaceKind::ColourAlpha : ESurfaceKind::Alpha;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: return ESurfaceKind::ColourAlpha;
    default: return transparency ? ESurfaceKind::ColourAlpha : ESurfaceKind::Colour;  // RGB, palette
    }
}

void AskTransforms(SPngJob* job, bool transparency) {
    png_structp png = job->png;
    if (job->bitDepth == 16) png_set_strip_16(png);
    if (job->colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (job->colourType == PNG_COLOR_TYPE_GRAY && job->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    if (job->kind != ESurfaceKind::Alpha &&
        (job->colourType == PNG_COLOR_TYPE_GRAY || job->colourType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    if (job->kind == ESurfaceKind::Colour) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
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
// RGBA, or RGB with a 255 filler. Masks arrive one byte per pixel at the start of each surface row
// and are spread to white-plus-alpha afterwards.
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
    if (!IsDecodableSize(job->width, job->height)) {
        Refuse("a PNG of " + std::to_string(job->width) + " x " + std::to_string(job->height) +
               " px, past the largest picture the runner decodes");
        FreeJob(job, true);
        return false;
    }
    // Each row is stored with one filter byte; refuse sizes the stored data could not inflate to
    // before allocating for them. Width and height are below 2^31: no overflow.
    const uint64_t bitsPerPixel = StoredChannels(job->colourType) * static_cast<uint64_t>(job->bitDepth);
    const uint64_t stored = ((uint64_t{job->width} * bitsPerPixel + 7) / 8 + 1) * job->height;
    if (stored / kPngMaxInflateRatio > SumImageDataBytes(job->data, job->size)) {
        Refuse("a PNG whose image data is too short for its size");
        FreeJob(job, true);
        return false;
    }

    const bool transparency = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    job->kind = KindOf(job->colourType, transparency);
    AskTransforms(job, transparency);
    png_read_update_info(job->png, job->info);

    const auto width = static_cast<int32_t>(job->width);
    const auto height = static_cast<int32_t>(job->height);
    job->surface = WrapSurface(MakeSurface(job->factory, job->kind, width, height));
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
    const size_t rowBytes = size_t{job->width} * (job->kind == ESurfaceKind::Alpha ? 1 : 4);
    if (!job->surface || !job->rows || png_get_rowbytes(job->png, job->info) != rowBytes) {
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
