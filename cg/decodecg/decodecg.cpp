// The decoder registry: detection by leading bytes, one fresh decoder per call.
#include "cg/decodecg/decodecg.h"

#include <cstring>
#include <mutex>
#include <new>

#include "cg/decodecg/decodeutil.h"
#include "foundation/thread/slimlock.h"

namespace decodecg {

namespace {

thread_local std::string t_refusal;

bool StartsWith(const unsigned char* data, const char* text, size_t n) { return std::memcmp(data, text, n) == 0; }

// Names what the bytes are when no decoder takes them: other picture formats by their leading
// bytes, so that the author knows what to save the picture as.
std::string NoDecoderReason(const unsigned char* data, int32_t size) {
    static constexpr char kRead[] = "the runner reads BMP, PNG, JPEG, TGA, QNT and QMW pictures";
    if (!data || size <= 0) return "an empty file";
    if (size >= 2 && StartsWith(data, "PM", 2)) return std::string("a PM picture, which has no decoder: ") + kRead;
    struct SFormat {
        const char* lead;
        size_t at;
        size_t n;
        const char* name;
    };
    static constexpr SFormat kOthers[] = {
        {"GIF8", 0, 4, "a GIF picture"},      {"WEBP", 8, 4, "a WebP picture"},
        {"8BPS", 0, 4, "a Photoshop file"},   {"II*\0", 0, 4, "a TIFF picture"},
        {"MM\0*", 0, 4, "a TIFF picture"},    {"ftypavif", 4, 8, "an AVIF picture"},
        {"ftypheic", 4, 8, "a HEIF picture"}, {"\0\0\1\0", 0, 4, "an icon (ICO) file"},
    };
    for (const SFormat& f : kOthers)
        if (static_cast<size_t>(size) >= f.at + f.n && StartsWith(data + f.at, f.lead, f.n))
            return std::string(f.name) + ", not decoded: " + kRead;
    return std::string("no picture format the runner knows: ") + kRead;
}

class CDecodeCG : public common::SuicideRefCounter<IDecodeCG2> {
public:
    CDecodeCG() : m_factory(surfacefactory::GetSurfaceFactory()) {}

    ICGSurface* Decode(const unsigned char* data, int32_t size) override {
        Refuse({});
        ICGDecoder* decoder = CreateDecoder(data, size);
        if (!decoder) {
            Refuse(NoDecoderReason(data, size));
            return nullptr;
        }
        ICGSurface* result = nullptr;
        try {
            // The copy holds its own reference for the call, so a concurrent replacement of
            // the registry cannot free the factory under the decoder.
            common::CInterfacePtr<ISurfaceFactory> factory(m_factory);
            result = decoder->Decode(data, size, factory.Get());
        } catch (const std::bad_alloc&) {
            // Running out of memory is a picture that does not decode.
            result = nullptr;
            Refuse("out of memory while decoding");
        }
        decoder->Release();
        if (result)
            Refuse({});
        else if (LastRefusal().empty())
            Refuse("damaged or cut short");
        return result;
    }

    int32_t DetectType(const unsigned char* data, int32_t size) override { return DetectImageType(data, size); }

    bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) override {
        if (width) *width = 0;
        if (height) *height = 0;
        if (!width || !height) return false;
        ICGDecoder* decoder = CreateDecoder(data, size);
        if (!decoder) return false;
        bool ok = decoder->GetSize(data, size, width, height);
        decoder->Release();
        if (!ok) {
            *width = 0;
            *height = 0;
        }
        return ok;
    }

private:
    common::CInterfacePtr<ISurfaceFactory> m_factory;
};

thread::CSlimRWLock& GlobalLock() {
    static thread::CSlimRWLock lock;
    return lock;
}
IDecodeCG2* g_decodeCG = nullptr;

}  // namespace

std::string LastRefusal() { return t_refusal; }
void Refuse(std::string why) { t_refusal = std::move(why); }

// A TGA file is recognised by its version-2 footer: the NUL-ended signature in the last 18 bytes.
bool HasTGAFooter(const unsigned char* data, int32_t size) {
    if (!data || size < 18 || data[size - 1] != 0) return false;
    const char* text = reinterpret_cast<const char*>(data + size - 18);
    const size_t len = strnlen(text, 18);
    return (len == 17 && std::memcmp(text, "TRUEVISION-XFILE.", 17) == 0) ||
           (len == 16 && std::memcmp(text, "TRUEVISION-TARGA", 16) == 0);
}

// Without a footer (most tools write none), by the header: a TGA has no magic bytes, so every
// field must hold a value a TGA can have, and the colour-map fields agree with the image type.
// Tested last, after every format with magic bytes.
bool HasTGAHeader(const unsigned char* data, int32_t size) {
    if (!data || size < 19) return false;
    const uint8_t mapType = data[1];
    const uint8_t type = data[2];
    const uint8_t depth = data[16];
    if (mapType > 1 || (data[17] & 0xC0) != 0) return false;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (ReadLE16(data + 12) == 0 || ReadLE16(data + 14) == 0) return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    if ((type == 1 || type == 9) && mapType != 1) return false;
    if (mapType == 0) return data[3] == 0 && data[4] == 0 && data[5] == 0 && data[6] == 0 && data[7] == 0;
    const uint8_t entry = data[7];
    return ReadLE16(data + 5) != 0 && (entry == 15 || entry == 16 || entry == 24 || entry == 32);
}

int32_t DetectImageType(const unsigned char* data, int32_t size) {
    if (!data || size < 3) return kTypeUnknown;
    if (StartsWith(data, "PM", 2)) return kTypePM;
    if (StartsWith(data, "BM", 2)) return kTypeBMP;
    if (StartsWith(data, "QNT", 3)) return kTypeQNT;
    if (StartsWith(data, "QMW", 3)) return kTypeQMW;
    // A start of image and the first marker: JFIF (APP0), Exif (APP1), Adobe (APP14) or a table;
    // the decoder reads which.
    if (size > 3 && StartsWith(data, "\xFF\xD8\xFF", 3) && data[3] != 0xFF && data[3] != 0) return kTypeJPEG;
    if (size >= 8 && StartsWith(data, "\x89PNG\r\n\x1A\n", 8)) return kTypePNG;
    if (HasTGAFooter(data, size) || HasTGAHeader(data, size)) return kTypeTGA;
    return kTypeUnknown;
}

ICGDecoder* CreateDecoder(const unsigned char* data, int32_t size) {
    if (!data || size <= 0) return nullptr;
    switch (DetectImageType(data, size)) {
    case kTypeBMP: return CreateDecodeBMP();
    case kTypeQNT: return CreateDecodeQNT();
    case kTypeJPEG: return CreateDecodeJPEG();
    case kTypeQMW: return CreateDecodeQMW();
    case kTypePNG: return CreateDecodePNG();
    case kTypeTGA: return CreateDecodeTGA();
    default: return nullptr;
    }
}

bool IsDecodableSize(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    int64_t stride = (width * 4 + 15) & ~int64_t{15};
    // stride * height could reach 2^65: divide instead of multiplying.
    return stride <= kMaxSurfaceBytes / height;
}

bool CreateDecodeCG() {
    IDecodeCG2* old = nullptr;
    {
        std::unique_lock lk(GlobalLock());
        old = g_decodeCG;
        g_decodeCG = nullptr;
    }
    if (old) old->Release();
    IDecodeCG2* fresh = new CDecodeCG();
    {
        std::unique_lock lk(GlobalLock());
        old = g_decodeCG;
        g_decodeCG = fresh;
    }
    if (old) old->Release();
    return true;
}

void ReleaseDecodeCG() {
    IDecodeCG2* old = nullptr;
    {
        std::unique_lock lk(GlobalLock());
        old = g_decodeCG;
        g_decodeCG = nullptr;
    }
    if (old) old->Release();
}

common::CInterfacePtr<IDecodeCG2> GetDecodeCG() {
    std::unique_lock lk(GlobalLock());
    return common::CInterfacePtr<IDecodeCG2>(g_decodeCG, true);
}

}  // namespace decodecg
