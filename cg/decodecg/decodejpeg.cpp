// JPEG through libjpeg (jpeg62 API), read from memory: three-component images only. Library
// errors unwind by longjmp to a single frame that holds no C++ objects.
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
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned char* pixels = nullptr;  // width * height * 3, malloc'd
};

bool RunLibrary(SJpegJob* job, const unsigned char* data, int32_t size) {
    job->cinfo.err = jpegerror::Install(&job->error);
    if (setjmp(job->error.jump)) {
        jpeg_destroy_decompress(&job->cinfo);
        std::free(job->pixels);
        job->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    // Bounds the library's own work arrays (progressive files keep whole-image coefficients).
    job->cinfo.mem->max_memory_to_use = static_cast<long>(kMaxSurfaceBytes);
    jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job->cinfo, TRUE);
    if (job->cinfo.num_components != 3 || !IsDecodableSize(job->cinfo.image_width, job->cinfo.image_height)) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    jpeg_start_decompress(&job->cinfo);
    job->width = job->cinfo.output_width;
    job->height = job->cinfo.output_height;
    if (job->cinfo.output_components != 3 || job->width == 0 || job->height == 0 ||
        !IsDecodableSize(job->width, job->height)) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    const size_t rowBytes = size_t{job->width} * 3;
    job->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * job->height));
    if (!job->pixels) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    // Stops at the first sign of a truncated file instead of decoding the padding.
    while (job->cinfo.output_scanline < job->height && !job->error.sawIncompleteData) {
        JSAMPROW row = job->pixels + rowBytes * job->cinfo.output_scanline;
        if (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) break;
    }
    const bool complete = job->cinfo.output_scanline == job->height;
    if (complete) jpeg_finish_decompress(&job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    // The library pads a truncated file or scan and only warns: an image that ended early is a
    // failed decode, not a partly grey picture.
    if (!complete || job->error.sawIncompleteData) {
        std::free(job->pixels);
        job->pixels = nullptr;
        return false;
    }
    return true;
}

class CDecodeJPEG : public common::SuicideRefCounter<ICGDecoder> {
public:
    ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !data || size <= 0) return nullptr;
        auto* job = new SJpegJob();
        ICGSurface* result = nullptr;
        if (RunLibrary(job, data, size)) {
            const auto width = static_cast<int32_t>(job->width);
            const auto height = static_cast<int32_t>(job->height);
            CCGSurface* cg = WrapSurface(factory->CreateColourSurface(width, height, 32));
            if (cg) {
                const unsigned char* src = job->pixels;
                for (int32_t y = 0; y < height; ++y) {
                    uint8_t* dst = cg->GetPixelAddress(0, y);
                    for (int32_t x = 0; x < width; ++x, dst += 4, src += 3) {
                        dst[0] = src[0];
                        dst[1] = src[1];
                        dst[2] = src[2];
                        dst[3] = 255;
                    }
                }
            }
            result = cg;
            std::free(job->pixels);
        }
        delete job;
        return result;
    }

    // JPEG images are sized by the caller's own header scan.
    bool GetSize(const unsigned char*, int32_t, int32_t*, int32_t*) override { return false; }
};

}  // namespace

ICGDecoder* CreateDecodeJPEG() { return new CDecodeJPEG(); }

}  // namespace decodecg
