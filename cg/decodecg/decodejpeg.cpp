// JPEG through libjpeg-turbo (jpeg62 API and its RGBA output), read from memory: colour (YCbCr or
// RGB) and greyscale images, with a JFIF, an Exif or no header. CMYK images and pictures whose
// Exif orientation turns them are refused by name: the library gives neither as they are seen.
// Library errors unwind by longjmp to a single frame that holds no C++ objects.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

uint16_t Read16(const unsigned char* p, bool bigEndian) {
    return static_cast<uint16_t>(bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

// The orientation tag of the first image directory of an Exif block ("Exif\0\0" then a TIFF
// header); 1 (as stored) when there is none or the block is damaged.
int32_t ExifOrientation(const unsigned char* data, size_t size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    const unsigned char* tiff = data + 6;
    const size_t n = size - 6;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
    if (Read16(tiff + 2, big) != 42) return 1;
    const uint64_t ifd = big ? ReadBE32(tiff + 4) : ReadLE32(tiff + 4);
    if (ifd + 2 > n) return 1;
    const uint32_t entries = Read16(tiff + ifd, big);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t at = ifd + 2 + uint64_t{i} * 12;
        if (at + 12 > n) return 1;
        // Tag 0x0112, type SHORT, one value, held in the entry itself.
        if (Read16(tiff + at, big) == 0x0112 && Read16(tiff + at + 2, big) == 3) return Read16(tiff + at + 8, big);
    }
    return 1;
}

// The orientation the file's Exif blocks give (the first that has one).
int32_t FileOrientation(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int32_t orientation = ExifOrientation(m->data, m->data_length);
        if (orientation != 1) return orientation;
    }
    return 1;
}

// Decodes straight into the surface: the library writes RGBA rows (alpha 255) into the
// surface's own rows, so there is no intermediate image and no copy.
bool RunLibrary(SJpegJob* job, const unsigned char* data, int32_t size) {
    job->cinfo.err = jpegerror::Install(&job->error);
    if (setjmp(job->error.jump)) {
        Refuse(std::string("a damaged JPEG (") + job->error.message + ")");
        jpeg_destroy_decompress(&job->cinfo);
        DropSurface(job);
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    // Bounds the library's own work arrays: a progressive file keeps whole-image coefficients, up
    // to 6 bytes a pixel (three full-size components of 2 bytes), 192 MiB at the picture bound.
    job->cinfo.mem->max_memory_to_use = static_cast<long>(2 * kMaxSurfaceBytes);
    jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&job->cinfo, TRUE);
    const int components = job->cinfo.num_components;
    if (components == 4) {
        Refuse("a CMYK JPEG, not decoded: save it as an RGB JPEG");
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    if (components != 1 && components != 3) {
        Refuse("a JPEG of " + std::to_string(components) + " colour components, not decoded");
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    if (const int32_t orientation = FileOrientation(&job->cinfo); orientation >= 2 && orientation <= 8) {
        Refuse("a JPEG whose Exif orientation (" + std::to_string(orientation) +
               ") turns or mirrors it, not decoded: the runner shows pictures as stored; save it upright");
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    if (!IsDecodableSize(job->cinfo.image_width, job->cinfo.image_height)) {
        Refuse("a JPEG of " + std::to_string(job->cinfo.image_width) + " x " + std::to_string(job->cinfo.image_height) +
               " px, past the largest picture the runner decodes");
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    job->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job->cinfo);
    const uint32_t width = job->cinfo.output_width;
    const uint32_t height = job->cinfo.output_height;
    if (job->cinfo.output_components != 4 || width == 0 || height == 0 || !IsDecodableSize(width, height)) {
        Refuse("a JPEG of " + std::to_string(width) + " x " + std::to_string(height) + " px");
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
        Refuse("a JPEG cut short");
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
        Refuse("a JPEG cut short");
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
