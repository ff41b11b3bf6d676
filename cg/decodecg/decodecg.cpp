// The decoder registry: detection by leading bytes, one fresh decoder per call.
#include "cg/decodecg/decodecg.h"

#include <cstring>
#include <mutex>
#include <new>

#include "cg/decodecg/decodeutil.h"
#include "foundation/thread/slimlock.h"

namespace decodecg {

namespace {

bool StartsWith(const unsigned char* data, const char* text, size_t n) { return std::memcmp(data, text, n) == 0; }

class CDecodeCG : public common::SuicideRefCounter<IDecodeCG2> {
public:
    CDecodeCG() : m_factory(surfacefactory::GetSurfaceFactory()) {}

    ICGSurface* Decode(const unsigned char* data, int32_t size) override {
        ICGDecoder* decoder = CreateDecoder(data, size);
        if (!decoder) return nullptr;
        ICGSurface* result = nullptr;
        try {
            // The copy holds its own reference for the call, so a concurrent replacement of
            // the registry cannot free the factory under the decoder.
            common::CInterfacePtr<ISurfaceFactory> factory(m_factory);
            result = decoder->Decode(data, size, factory.Get());
        } catch (const std::bad_alloc&) {
            // Running out of memory is a picture that does not decode.
            result = nullptr;
        }
        decoder->Release();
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

// A TGA file is recognised only by its version-2 footer: the NUL-ended signature in the last
// 18 bytes.
bool HasTGAFooter(const unsigned char* data, int32_t size) {
    if (!data || size < 18 || data[size - 1] != 0) return false;
    const char* text = reinterpret_cast<const char*>(data + size - 18);
    const size_t len = strnlen(text, 18);
    return (len == 17 && std::memcmp(text, "TRUEVISION-XFILE.", 17) == 0) ||
           (len == 16 && std::memcmp(text, "TRUEVISION-TARGA", 16) == 0);
}

int32_t DetectImageType(const unsigned char* data, int32_t size) {
    if (!data || size < 3) return kTypeUnknown;
    if (StartsWith(data, "PM", 2)) return kTypePM;
    if (StartsWith(data, "BM", 2)) return kTypeBMP;
    if (StartsWith(data, "QNT", 3)) return kTypeQNT;
    if (StartsWith(data, "QMW", 3)) return kTypeQMW;
    if (size > 10 && StartsWith(data, "\xFF\xD8\xFF\xE0", 4) && StartsWith(data + 6, "JFIF", 4) && data[10] == 0)
        return kTypeJPEG;
    if (size >= 8 && StartsWith(data, "\x89PNG\r\n\x1A\n", 8)) return kTypePNG;
    if (HasTGAFooter(data, size)) return kTypeTGA;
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
