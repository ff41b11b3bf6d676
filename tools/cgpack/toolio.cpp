#include "tools/cgpack/toolio.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>

#include "cg/decodecg/decodecg.h"
#include "tools/common/toolfile.h"

namespace cgpack {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string* why) {
    return toolfile::ReadWhole(path, out, why);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* why) {
    return toolfile::WriteWhole(path, data, why);
}

namespace {

struct SPngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Deflate yields at most about 1032 bytes a byte.
constexpr uint64_t kPngMaxInflateRatio = 1032;

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (count > source->bytes->size() - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

// Any PNG libpng reads, as the 8-bit RGBA the runner's formats store: 16-bit samples scaled down,
// palettes, grey and low bit depths expanded, transparency turned into alpha. No gamma is applied,
// so the stored values are the file's.
}  // namespace

bool LoadAnyPng(const std::vector<uint8_t>& bytes, Image& image) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    // libpng's own messages would go to standard error before ours; ours names the file.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    SPngSource source{&bytes, 0};
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, &ReadPngBytes);
    png_set_user_limits(png, 32767, 32767);
    png_read_info(png, info);
    // The image is allocated before its rows are read: a size the runner would not decode, or one
    // the stored data could not inflate to, is refused first.
    const uint64_t storedRows =
        (uint64_t{png_get_rowbytes(png, info)} + 1) * png_get_image_height(png, info) / kPngMaxInflateRatio;
    if (!decodecg::IsDecodableSize(png_get_image_width(png, info), png_get_image_height(png, info)) ||
        storedRows > bytes.size())
        png_error(png, "an image larger than its data or than the runner decodes");
    const png_byte colourType = png_get_color_type(png, info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_scale_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto width = static_cast<int32_t>(png_get_image_width(png, info));
    const auto height = static_cast<int32_t>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row size");
    image = Image(width, height, true, alpha);
    for (int32_t y = 0; y < height; ++y) rows.push_back(image.Pixel(0, y));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return width > 0 && height > 0;
}

namespace {

// A picture's size the runner refuses to decode, said as the limit it is.
void SayTooLarge(const char* program, const std::string& path, int64_t width, int64_t height) {
    std::fprintf(stderr,
                 "%s: %s is %lld x %lld px, larger than the runner decodes (%lld px a side and %lld MiB of pixels: "
                 "5792 x 5792 at most)\n",
                 program, path.c_str(), static_cast<long long>(width), static_cast<long long>(height),
                 static_cast<long long>(decodecg::kMaxPictureSide),
                 static_cast<long long>(decodecg::kMaxSurfaceBytes >> 20));
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool LoadImageOrThrow(const char* program, const std::string& path, Image& image) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFile(path, bytes, &why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return false;
    }
    if (bytes.empty() || bytes.size() > INT32_MAX) {
        std::fprintf(stderr, "%s: %s is %s\n", program, path.c_str(), bytes.empty() ? "empty" : "too large");
        return false;
    }
    // PNG through libpng itself: it reads every kind, where the runner's decoder takes only the
    // kinds games ship.
    if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) {
        // The header's size first: a well-formed PNG too large to decode meets a limit, not damage.
        if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
            const uint32_t width = BigEndian32(bytes.data() + 16), height = BigEndian32(bytes.data() + 20);
            if (width > 0 && height > 0 && !decodecg::IsDecodableSize(width, height)) {
                SayTooLarge(program, path, width, height);
                return false;
            }
        }
        if (LoadAnyPng(bytes, image)) return true;
        std::fprintf(stderr, "%s: %s is a PNG libpng cannot read\n", program, path.c_str());
        return false;
    }
    common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    common::CInterfacePtr<ICGSurface> surface(decoder->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
    if (surface.IsNull()) {
        int32_t width = 0, height = 0;
        if (decoder->GetSize(bytes.data(), static_cast<int32_t>(bytes.size()), &width, &height) &&
            !decodecg::IsDecodableSize(width, height))
            SayTooLarge(program, path, width, height);
        else
            std::fprintf(stderr, "%s: %s is not an image the runner decodes\n", program, path.c_str());
        return false;
    }
    image = ImageFromSurface(surface.Get());
    return image.width > 0;
}

}  // namespace

bool LoadImage(const char* program, const std::string& path, Image& image) {
    try {
        return LoadImageOrThrow(program, path, image);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s is too large for memory\n", program, path.c_str());
        return false;
    }
}

bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace cgpack
