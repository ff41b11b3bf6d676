/*
 * Turns an RGBA picture in memory into the bytes of a QNT or QMW file. The pixels are copied row
 * by row into a surface, an encoder turns that into a memory block, and the block is copied into a
 * vector. A QNT file may then have its header replaced around the same parts, while a QMW file is
 * put together here from a JPEG and a zlib stream. Making the QMW parts and joining them are
 * separate steps, so a caller can alter the parts in between. Nothing is kept from one call to the
 * next.
 */
#include "tools/cgpack/cgpack.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cg/decodecg/decodeqmw.h"
#include "cg/encodecg/encodecg.h"
#include "cg/encodecg/encodeqnt.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/wembly/zlibcodec.h"

namespace cgpack {

namespace {

// Low byte first, whatever the host's byte order. The cast to unsigned gives negative values a
// defined bit pattern: -2 comes out as FE FF FF FF.
void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Callers may pass a freshly created encoder without checking it: a null one, like an empty image,
// gives false and leaves `out` empty.
bool RunEncoder(IEncodeCG* encoder, const Image& image, std::vector<uint8_t>& out) {
    out.clear();
    common::CInterfacePtr<IEncodeCG> enc(encoder);
    common::CInterfacePtr<ISurface> surface(MakeSurface(image));
    if (enc.IsNull() || surface.IsNull()) return false;
    common::CInterfacePtr<IMemory> file(enc->Encode(surface.Get(), 0));
    if (file.IsNull() || file->GetSize() <= 0) return false;
    out.assign(file->GetData(), file->GetData() + file->GetSize());
    return true;
}

}  // namespace

// The size is multiplied as size_t, since 30000 x 30000 x 4 no longer fits an int32_t. A side
// below 1 leaves rgba empty but keeps width and height as given, so Pixel must not be used on such
// an image.
Image::Image(int32_t w, int32_t h, bool colour, bool alpha) : width(w), height(h), hasColour(colour), hasAlpha(alpha) {
    if (w > 0 && h > 0) rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
}

Image MakeTestImage(int32_t width, int32_t height, bool colour, bool alpha, uint32_t seed) {
    Image image(width, height, colour, alpha);
    // The + 1 keeps seed 0 from starting the generator at 0, a state the xors and shifts below
    // could never leave.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.Pixel(x, y);
            // One draw serves the whole pixel: bits 0-2 disturb red, 3-5 green, 6-9 blue and 10-11
            // alpha. Another draw here would change the picture that each seed stands for.
            const uint32_t noise = next();
            // The sum may pass 255 and the cast then wraps: at the right edge 255 + 7 = 262 is
            // stored as 6. A width of 1 divides by 1 instead of 0.
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1) + (noise & 7));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1) + ((noise >> 3) & 7));
            p[2] = static_cast<uint8_t>((x + y) * 3 + ((noise >> 6) & 15));
            // Opaque middle, soft edges, a few odd values.
            const int32_t edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            // Below 32 pixels from the border the value cannot wrap, as 31 * 8 + 3 = 251. The
            // distance reaches 32 only when both sides are at least 65, so smaller pictures have
            // no fully opaque pixel.
            p[3] = static_cast<uint8_t>(edge >= 32 ? 255 : edge * 8 + ((noise >> 10) & 3));
        }
    }
    return image;
}

ISurface* MakeSurface(const Image& image) {
    // The fields of Image are public, so rgba may not match width and height; without the size
    // test the row copies could read past its end.
    if (image.width < 1 || image.height < 1 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return nullptr;
    ISurface* s = surfacefactory::NewSurface(image.width, image.height, image.hasColour, image.hasAlpha);
    if (!s) return nullptr;
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(s->GetPixelAddress(0, y), image.Pixel(0, y), static_cast<size_t>(image.width) * 4);
    return s;
}

Image ImageFromSurface(ISurface* surface) {
    // Each row is copied as width * 4 bytes, which is right only at 32 bits per pixel.
    if (!surface || surface->GetBitsPerPixel() != 32 || surface->GetWidth() < 1 || surface->GetHeight() < 1)
        return Image();
    Image image(surface->GetWidth(), surface->GetHeight(), surface->HasColour(), surface->HasAlpha());
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(image.Pixel(0, y), surface->GetPixelAddress(0, y), static_cast<size_t>(image.width) * 4);
    return image;
}

bool WriteQNT(const Image& image, const QNTOptions& options, std::vector<uint8_t>& out) {
    out.clear();
    if (!image.hasColour && !image.hasAlpha) return false;
    std::vector<uint8_t> file;
    if (!RunEncoder(encodecg::CreateEncodeQNT(), image, file)) return false;
    const QNTOptions defaults;
    // Any option that differs sends the file through the rebuild below; otherwise the encoder's
    // bytes go out untouched.
    if (options.version == defaults.version && options.headerSize == defaults.headerSize && options.x == 0 &&
        options.y == 0 && options.bitsPerPixel == defaults.bitsPerPixel) {
        out = std::move(file);
        return true;
    }
    // Same parts behind the asked-for header.
    decodecg::SQNTHeader h;
    if (!decodecg::ParseQNTHeader(file.data(), static_cast<int32_t>(file.size()), h)) return false;
    // The parts are found and copied while h still holds the encoder's header size; line order
    // matters because h.headerSize is overwritten next.
    const auto* colourBegin = file.data() + h.headerSize;
    const auto* alphaBegin = colourBegin + h.colourSize;
    const std::vector<uint8_t> colourPart(colourBegin, alphaBegin);
    const std::vector<uint8_t> alphaPart(alphaBegin, alphaBegin + h.alphaSize);
    h.version = options.version;
    // Version 0 has a fixed header size, so options.headerSize is ignored for it.
    h.headerSize = options.version == 0 ? decodecg::kQNTHeaderSizeV0 : options.headerSize;
    h.x = options.x;
    h.y = options.y;
    h.bitsPerPixel = options.bitsPerPixel;
    out = BuildQNT(h, colourPart, alphaPart);
    return true;
}

// The header is a copy, so correcting its two sizes does not touch the caller's. Its other fields
// are passed on as given.
std::vector<uint8_t> BuildQNT(decodecg::SQNTHeader header, const std::vector<uint8_t>& colourPart,
                              const std::vector<uint8_t>& alphaPart) {
    header.colourSize = static_cast<int32_t>(colourPart.size());
    header.alphaSize = static_cast<int32_t>(alphaPart.size());
    std::vector<uint8_t> out;
    encodecg::AppendQNTHeader(header, out);
    out.insert(out.end(), colourPart.begin(), colourPart.end());
    out.insert(out.end(), alphaPart.begin(), alphaPart.end());
    return out;
}

std::vector<uint8_t> BuildQMW(const QMWParts& parts) {
    std::vector<uint8_t> out = {'Q', 'M', 'W', 0};
    const int32_t colourSize = static_cast<int32_t>(parts.jpeg.size());
    const int32_t alphaSize = static_cast<int32_t>(parts.alphaZlib.size());
    // The four signature bytes and nine 32-bit fields make the 40-byte header. A JPEG of 1000
    // bytes then starts at 40 and the alpha at 1040; without a JPEG the alpha itself starts at 40.
    const int32_t colourOffset = colourSize ? decodecg::kQMWHeaderSize : 0;
    const int32_t alphaOffset = alphaSize ? decodecg::kQMWHeaderSize + colourSize : 0;
    PutInt32(out, parts.version);
    PutInt32(out, 0);
    PutInt32(out, parts.width);
    PutInt32(out, parts.height);
    PutInt32(out, colourOffset);
    PutInt32(out, colourSize);
    PutInt32(out, alphaOffset);
    PutInt32(out, alphaSize);
    PutInt32(out, parts.alphaUnpackedSize);
    // Kept as positions, not pointers, because the inserts may move the vector's storage.
    // Scrambling therefore waits until both parts are in place, and it leaves the caller's parts
    // as they were.
    const size_t colourAt = out.size();
    out.insert(out.end(), parts.jpeg.begin(), parts.jpeg.end());
    const size_t alphaAt = out.size();
    out.insert(out.end(), parts.alphaZlib.begin(), parts.alphaZlib.end());
    decodecg::ScrambleLeadingBytes(out.data() + colourAt, colourSize);
    decodecg::ScrambleLeadingBytes(out.data() + alphaAt, alphaSize);
    return out;
}

bool EncodeJPEG(const Image& image, std::vector<uint8_t>& out) {
    return RunEncoder(encodecg::CreateEncoder(encodecg::kEncodeJPEGGuid), image, out);
}

bool CompressAlpha(const Image& image, std::vector<uint8_t>& out) {
    out.clear();
    if (image.width < 1 || image.height < 1) return false;
    std::vector<uint8_t> plane(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = image.rgba[i * 4 + 3];
    common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (compressor.IsNull()) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(plane.data(), static_cast<uint32_t>(plane.size())));
    if (packed.IsNull() || packed->GetSize() <= 0) return false;
    out.assign(packed->GetData(), packed->GetData() + packed->GetSize());
    return true;
}

bool MakeQMWParts(const Image& image, QMWParts& parts) {
    // Clears whatever an earlier image left behind. After a false return the parts may be half
    // filled, for example with the size and JPEG but no alpha.
    parts = QMWParts();
    if (image.width < 1 || image.height < 1 || (!image.hasColour && !image.hasAlpha)) return false;
    parts.width = image.width;
    parts.height = image.height;
    if (image.hasColour && !EncodeJPEG(image, parts.jpeg)) return false;
    if (image.hasAlpha) {
        if (!CompressAlpha(image, parts.alphaZlib)) return false;
        parts.alphaUnpackedSize = image.width * image.height;
    }
    return true;
}

bool WriteQMW(const Image& image, std::vector<uint8_t>& out) {
    out.clear();
    QMWParts parts;
    if (!MakeQMWParts(image, parts)) return false;
    out = BuildQMW(parts);
    return true;
}

}  // namespace cgpack
