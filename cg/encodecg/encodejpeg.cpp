// JPEG encoder: quality 80, colour only, into memory through libjpeg. Library errors jump back
// here and become a null result instead of ending the process.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "cg/decodecg/jpegerror.h"
#include "cg/encodecg/encodecg.h"
#include "cg/encodecg/encodeutil.h"

namespace encodecg {

namespace {

// Everything read back after a longjmp lives here, reached through a pointer.
struct SJpegEncodeJob {
    jpeg_compress_struct cinfo;
    jpegerror::SErrorManager error;
    const unsigned char* rgb = nullptr;  // width * height * 3
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned char* output = nullptr;  // the library's buffer, malloc'd by it
    unsigned long outputSize = 0;
};

bool RunLibrary(SJpegEncodeJob* job) {
    job->cinfo.err = jpegerror::Install(&job->error);
    if (setjmp(job->error.jump)) {
        jpeg_destroy_compress(&job->cinfo);
        std::free(job->output);
        job->output = nullptr;
        job->outputSize = 0;
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    jpeg_mem_dest(&job->cinfo, &job->output, &job->outputSize);
    job->cinfo.image_width = job->width;
    job->cinfo.image_height = job->height;
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, kJPEGQuality, TRUE);
    jpeg_start_compress(&job->cinfo, TRUE);
    const size_t rowBytes = size_t{job->width} * 3;
    while (job->cinfo.next_scanline < job->height) {
        // The library does not write through the row pointer.
        JSAMPROW row = const_cast<unsigned char*>(job->rgb) + rowBytes * job->cinfo.next_scanline;
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    jpeg_destroy_compress(&job->cinfo);
    return true;
}

class CEncodeJPEG : public common::SuicideRefCounter<IEncodeCG> {
public:
    IMemory* Encode(ISurface* surface, int32_t) override {
        // Sizes beyond what a JPEG frame holds are refused by the library (a caught error).
        int32_t width = 0, height = 0;
        if (!GetEncodableSize(surface, width, height)) return nullptr;

        const size_t rowBytes = size_t{static_cast<uint32_t>(width)} * 3;
        auto* rgb = static_cast<unsigned char*>(std::malloc(rowBytes * height));
        if (!rgb) return nullptr;
        // Alpha is dropped.
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = surface->GetPixelAddress(0, y);
            unsigned char* dst = rgb + rowBytes * y;
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }

        auto* job = new SJpegEncodeJob();
        job->rgb = rgb;
        job->width = static_cast<uint32_t>(width);
        job->height = static_cast<uint32_t>(height);
        IMemory* result = nullptr;
        if (RunLibrary(job) && job->output && job->outputSize > 0 &&
            job->outputSize <= static_cast<unsigned long>(INT32_MAX))
            result = new common::CIMemory(job->output, static_cast<int32_t>(job->outputSize));
        std::free(job->output);
        delete job;
        std::free(rgb);
        return result;
    }
};

}  // namespace

IEncodeCG* CreateEncodeJPEG() { return new CEncodeJPEG(); }

}  // namespace encodecg
