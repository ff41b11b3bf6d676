/*
 * Decodes QMW images, which hold up to two layers: a JPEG for colour and a zlib-packed plane of
 * one alpha byte per pixel. Decode checks both parts against the file size, unscrambles a private
 * copy of each, hands colour to the JPEG decoder and alpha to the inflater, then merges them into
 * one 32-bit surface. With colour alone, the JPEG decoder's surface is returned as it is. Decode
 * and GetSize both write m_header.
 */
#include "cg/decodecg/decodeqmw.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodeqnt.h"
#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace decodecg {

namespace {

// A part is present when it has bytes. Such a part must lie wholly inside the file, or the file
// is refused: it was cut short or its offsets are damaged.
bool PartPresent(int32_t offset, int32_t partSize, int32_t fileSize, bool& refuse) {
    if (partSize <= 0) return false;
    // The sum is taken in 64 bits because an offset of 2147483647 plus a size of 10 would overflow
    // 32. The flag is raised here but never cleared, so one variable serves both parts; a damaged
    // part still counts as present, and the caller must test refuse before touching it.
    if (offset < 0 || int64_t{offset} + partSize > fileSize) refuse = true;
    return true;
}

// The part's bytes with the scramble undone, in a buffer of our own.
std::vector<unsigned char> UnscrambledCopy(const unsigned char* part, int32_t partSize) {
    // Needs a range PartPresent has accepted, as it is not tested again here.
    std::vector<unsigned char> copy(part, part + partSize);
    ScrambleLeadingBytes(copy.data(), partSize);
    return copy;
}

}  // namespace

// XOR undoes itself, so the same call scrambles and unscrambles. A part shorter than
// kQMWScrambledBytes is changed over its whole length, and the key starts again at index 0 for
// each part.
void ScrambleLeadingBytes(unsigned char* bytes, int32_t count) {
    if (!bytes || count <= 0) return;
    const int32_t n = count < kQMWScrambledBytes ? count : kQMWScrambledBytes;
    for (int32_t i = 0; i < n; ++i) bytes[i] ^= formatconst::kQMWScrambleKey[i];
}

// m_header stays at its defaults after short input or a wrong version, but keeps the file's values
// when a later check fails.
ICGSurface* CDecodeQMW::Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) {
    m_header = SQMWHeader{};
    if (!data || !factory || size < kQMWHeaderSize) return nullptr;
    fileimage::CFileImageAnalyser in(data, static_cast<size_t>(size));
    in.Skip(4);
    SQMWHeader h;
    in.ReadInt32(h.version);
    if (h.version != 1) return nullptr;
    in.ReadInt32(h.unused);
    in.ReadInt32(h.width);
    in.ReadInt32(h.height);
    in.ReadInt32(h.colourOffset);
    in.ReadInt32(h.colourSize);
    in.ReadInt32(h.alphaOffset);
    in.ReadInt32(h.alphaSize);
    in.ReadInt32(h.alphaUnpackedSize);
    m_header = h;

    bool refuse = false;
    const bool hasColour = PartPresent(h.colourOffset, h.colourSize, size, refuse);
    const bool hasAlpha = PartPresent(h.alphaOffset, h.alphaSize, size, refuse);
    // Nothing to show, or a part that runs past the end of the input.
    if (refuse || (!hasColour && !hasAlpha)) return nullptr;
    if (hasAlpha) {
        // The alpha layer is copied as width x height bytes: the declared unpacked size must be
        // exactly that.
        if (!IsDecodableSize(h.width, h.height)) return nullptr;
        // The merge reads width bytes for each row, so 640 x 480 needs exactly 307200.
        if (int64_t{h.width} * h.height != h.alphaUnpackedSize) return nullptr;
        if (!IsPlausibleInflatedSize(h.alphaSize, h.alphaUnpackedSize)) return nullptr;
    }

    common::CInterfacePtr<ICGSurface> jpeg;
    if (hasColour) {
        std::vector<unsigned char> part = UnscrambledCopy(data + h.colourOffset, h.colourSize);
        common::CInterfacePtr<ICGDecoder> decoder(CreateDecodeJPEG());
        if (decoder.IsNull()) return nullptr;
        jpeg.Attach(decoder->Decode(part.data(), h.colourSize, factory));
        if (jpeg.IsNull()) return nullptr;
        // On this path the header's width and height are not compared with the JPEG's.
        if (!hasAlpha) return jpeg.Detach();
    }

    // Inflating before the surface exists means a failure here has no surface to release.
    std::unique_ptr<uint8_t[]> alpha;
    {
        std::vector<unsigned char> part = UnscrambledCopy(data + h.alphaOffset, h.alphaSize);
        common::CInterfacePtr<IDecompressor> inflater = wembly::CreateZlibDecompressor();
        if (inflater.IsNull()) return nullptr;
        const auto unpacked = static_cast<uint32_t>(h.alphaUnpackedSize);
        alpha.reset(new (std::nothrow) uint8_t[unpacked]);
        if (!alpha) return nullptr;
        if (!inflater->Decompress(alpha.get(), unpacked, part.data(), static_cast<uint32_t>(h.alphaSize)))
            return nullptr;
    }

    ISurface* surface =
        hasColour ? factory->CreateSurface(h.width, h.height, 32) : factory->CreateAlphaSurface(h.width, h.height);
    if (!surface) return nullptr;
    // The loops below write four bytes per pixel at the header's size, so a smaller surface would
    // be overrun.
    if (surface->GetWidth() != h.width || surface->GetHeight() != h.height || surface->GetBitsPerPixel() != 32) {
        surface->Release();
        return nullptr;
    }
    // A JPEG of another size than the header's gives no colour at all.
    ICGSurface* colour = jpeg.Get();
    const bool copyColour =
        colour && colour->GetWidth() == h.width && colour->GetHeight() == h.height && colour->GetBitsPerPixel() == 32;
    for (int32_t y = 0; y < h.height; ++y) {
        uint8_t* d = surface->GetPixelAddress(0, y);
        const uint8_t* a = alpha.get() + static_cast<size_t>(y) * static_cast<size_t>(h.width);
        if (copyColour) {
            const uint8_t* s = colour->GetPixelAddress(0, y);
            for (int32_t x = 0; x < h.width; ++x) {
                d[4 * x + 0] = s[4 * x + 0];
                d[4 * x + 1] = s[4 * x + 1];
                d[4 * x + 2] = s[4 * x + 2];
                d[4 * x + 3] = a[x];
            }
        } else {
            // Red, green and blue stay as the factory made them.
            for (int32_t x = 0; x < h.width; ++x) d[4 * x + 3] = a[x];
        }
    }
    auto* result = new CCGSurface();
    result->AttachSurface(surface);
    return result;
}

// Width and height occupy bytes 12 to 19, hence the 20-byte minimum. The version is not tested,
// and either output may be null.
bool CDecodeQMW::GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) {
    if (!data || size < 20) return false;
    fileimage::CFileImageAnalyser in(data, static_cast<size_t>(size));
    in.Skip(12);
    int32_t w = 0, h = 0;
    in.ReadInt32(w);
    in.ReadInt32(h);
    m_header.width = w;
    m_header.height = h;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

ICGDecoder* CreateDecodeQMW() { return new CDecodeQMW(); }

}  // namespace decodecg
