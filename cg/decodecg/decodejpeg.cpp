// JPEG through libjpeg-turbo (jpeg62 API and its RGBA output), read from memory: three-component
// images only. Library errors unwind by longjmp to a single frame that holds no C++ objects.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeutil.h"
#include "cg/decodecg/jpegerror.h"

namespace decodecg {

namespace {

// Everything read back after a longjmp lives here, reached through a pointer.
struct SJpegJob {
    jpeg_decompress_struct cinfo;
    jpegerror::SErrorManager error;
    ISurfaceFactory* factory = nullptr;
    CCGSurface* surface = nullptr;      // made once the first row decoded; released on failure
    unsigned char* firstRow = nullptr;  // width * 4, malloc'd
};

void DropSurface(SJpegJob* job) {
    if (job->surface) job->surface->Release();
    job->surface = nullptr;
    std::free(job->firstRow);
    job->firstRow = nullptr;
}

namespace decodejpeg {

// Decodes straight into the surface: the library writes RGBA rows (alpha 255) into the
// surface's own rows, so there is no intermediate image and no copy.
bool RunLibrary(SJpegJob* job, const unsigned char* data, int32_t size) {
    job->cinfo.err = jpegerror::Install(&job->error);
    if (setjmp(job->error.jump)) {
        jpeg_destroy_decompress(&job->cinfo);
        DropSurface(job);
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    // Bounds the library's own work arrays: a progressive file keeps whole-image coefficients, up
    // to 6 bytes a pixel (three full-size components of 2 bytes), 192 MiB at the picture bound.
    job->cinfo.mem->max_memory_to_use = static_cast<long>(2 * kMaxSurfaceBytes);
    jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job->cinfo, TRUE);
    if (job->cinfo.num_components != 3 || !IsDecodableSize(job->cinfo.image_width, job->cinfo.image_height)) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    job->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job->cinfo);
    const uint32_t width = job->cinfo.output_width;
    const uint32_t height = job->cinfo.output_height;
    if (job->cinfo.output_components != 4 || width == 0 || height == 0 || !IsDecodableSize(width, height)) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    // The first row goes through a row of its own: a header can claim any size, and the surface
    // is made only once the data has shown that it holds at least that row.
    job->firstRow = static_cast<unsigned char*>(std::malloc(size_t{width} * 4));
    if (!job->firstRow) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    JSAMPROW first = job->firstRow;
    if (jpeg_read_scanlines(&job->cinfo, &first, 1) != 1 || job->error.sawIncompleteData) {
        jpeg_destroy_decompress(&job->cinfo);
        DropSurface(job);
        return false;
    }
    job->surface =
        WrapSurface(job->factory->CreateColourSurface(static_cast<int32_t>(width), static_cast<int32_t>(height), 32));
    if (!job->surface) {
        jpeg_destroy_decompress(&job->cinfo);
        DropSurface(job);
        return false;
    }
    std::memcpy(job->surface->GetPixelAddress(0, 0), job->firstRow, size_t{width} * 4);
    std::free(job->firstRow);
    job->firstRow = nullptr;
    // Stops at the first sign of a truncated file instead of decoding the padding.
    while (job->cinfo.output_scanline < height && !job->error.sawIncompleteData) {
        JSAMPROW row = job->surface->GetPixelAddress(0, static_cast<int32_t>(job->cinfo.output_scanline));
        if (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) break;
    }
    const bool complete = job->cinfo.output_scanline == height;
    if (complete) jpeg_finish_decompress(&job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    // The library pads a truncated file or scan and only warns: an image that ended early is a
    // failed decode, not a partly grey picture.
    if (!complete || job->error.sawIncompleteData) {
        DropSurface(job);
        return false;
    }
    return true;
}

}  // namespace decodejpeg

class CDecodeJPEG : public common::SuicideRefCounter<ICGDecoder> {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !data || size <= 0) return nullptr;
        auto* job = new SJpegJob();
        job->factory = factory;
        ICGSurface* result = decodejpeg::RunLibrary(job, data, size) ? job->surface : nullptr;
        delete job;
        return result;
    }

    // JPEG images are sized by the caller's own header scan.
    bool GetSize(const unsigned char*, int32_t, int32_t*, int32_t*) override { return false; }
};

}  // namespace

ICGDecoder* CreateDecodeJPEG() { return new CDecodeJPEG(); }

}  // namespace decodecg
