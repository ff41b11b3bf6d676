/*
 * Turns a surface into a QNT file in three stages. Capture copies the pixels into B, G, R, A
 * order, EncodeQNTParts replaces samples by their difference from a prediction and compresses
 * colour and alpha separately, and AppendQNTHeader writes the fields that precede them. The parts
 * must be finished before the header, because it stores their compressed sizes. Encode joins
 * header, colour and alpha in that order and returns null if a stage fails.
 */
#include "cg/encodecg/encodeqnt.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "cg/encodecg/encodeutil.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace encodecg {

namespace {

// Stored value of one sample: predictor - value (mod 256), predictors as the decoder uses them.
// `row` points at the sample's channel in its row, `up` at the same channel one row above
// (null on row 0); `step` is the distance between neighbouring samples of the channel.
// Writes the stored values of `width` samples to out[0], out[outStep], ...
void PredictRow(const uint8_t* row, const uint8_t* up, int32_t width, size_t step, uint8_t* out, size_t outStep) {
    // Row 0 has no row above, so its first sample is stored as it is and the others are predicted
    // from the left: samples 10, 12 become 10, 254. Width must be at least 1, as out[0] is written
    // without a test.
    if (!up) {
        out[0] = row[0];
        for (int32_t x = 1; x < width; ++x)
            out[x * outStep] = static_cast<uint8_t>(row[(x - 1) * step] - row[x * step]);
        return;
    }
    // The first sample of a later row has no left neighbour, so the one above predicts it alone.
    out[0] = static_cast<uint8_t>(up[0] - row[0]);
    for (int32_t x = 1; x < width; ++x) {
        // The sum is formed in unsigned, so it can't wrap at 256 before halving, and the half is
        // rounded down. Left 10 and up 13 give 11; a sample of 12 is then stored as 11 - 12 = 255
        // mod 256.
        const unsigned average = (unsigned{row[(x - 1) * step]} + up[x * step]) >> 1;
        out[x * outStep] = static_cast<uint8_t>(average - row[x * step]);
    }
}

// Copies the packed bytes out before releasing the block that owns them. On failure, including an
// empty result, out is left untouched.
bool Compress(ICompressor* compressor, const std::vector<uint8_t>& raw, std::vector<uint8_t>& out) {
    if (raw.size() > UINT32_MAX) return false;
    IMemory* packed = compressor->Compress(raw.data(), static_cast<uint32_t>(raw.size()));
    if (!packed) return false;
    const uint8_t* p = packed->GetData();
    const int32_t n = packed->GetSize();
    bool ok = p && n > 0;
    if (ok) out.assign(p, p + n);
    packed->Release();
    return ok;
}

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 24));
}

}  // namespace

// Resets first, so a failed capture leaves no data from an earlier one.
bool CBMPInfo::Capture(ISurface* surface) {
    *this = CBMPInfo();
    int32_t w = 0, h = 0;
    if (!GetEncodableSize(surface, w, h)) return false;
    const int32_t s = surface->GetStride();
    // Every row must have room for its width * 4 bytes, or the rows copied below would overlap.
    // The product is taken in 64 bits because a large width would overflow int32_t.
    if (int64_t{s} < int64_t{w} * 4) return false;
    bytes.assign(static_cast<size_t>(s) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = surface->GetPixelAddress(0, y);
        uint8_t* dst = bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(s);
        for (int32_t x = 0; x < w; ++x) {
            dst[4 * x + 0] = src[4 * x + 2];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 0];
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }
    width = w;
    height = h;
    bitsPerPixel = 32;
    stride = s;
    alphaStride = surface->GetAlphaStride();
    hasColour = surface->HasColour();
    hasAlpha = surface->HasAlpha();
    bytesPerPixel = bitsPerPixel / 8;
    // Both pointers refer into this object's own bytes, so they hold only while that vector is not
    // reallocated, and a copy of the object would still point at the source's buffer.
    colour = hasColour ? bytes.data() : nullptr;
    alpha = hasAlpha ? bytes.data() + 3 : nullptr;
    return true;
}

bool EncodeQNTParts(const uint8_t* bgra, int32_t width, int32_t height, int32_t stride, bool withColour, bool withAlpha,
                    std::vector<uint8_t>& colourPart, std::vector<uint8_t>& alphaPart) {
    // Cleared before any check, so an early failure returns both parts empty.
    colourPart.clear();
    alphaPart.clear();
    if (!bgra || width < 1 || height < 1 || int64_t{stride} < int64_t{width} * 4) return false;
    // Both dimensions are rounded up to even, because colour is laid out in blocks of 2 by 2
    // samples: 5 by 3 becomes 6 by 4.
    const size_t paddedWidth = static_cast<size_t>(width) + (width & 1);
    const size_t paddedHeight = static_cast<size_t>(height) + (height & 1);
    const size_t samples = paddedWidth * paddedHeight;
    // Keeps the three colour layers together within the 32-bit length that Compress hands on.
    if (samples > UINT32_MAX / 3) return false;
    common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (compressor.IsNull()) return false;

    if (withColour) {
        // Padding samples stay 0.
        std::vector<uint8_t> layers(samples * 3, 0);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = bgra + static_cast<size_t>(y) * static_cast<size_t>(stride);
            const uint8_t* up = y ? row - stride : nullptr;
            // Two rows share one band, the even row in even slots and the odd row in odd slots,
            // hence the output step of 2. With paddedWidth 4, row 3 starts at 1 * 2 * 4 + 1 = 9
            // and fills 9, 11, 13 and so on. The layers follow each other in B, G, R order.
            const size_t at = static_cast<size_t>(y >> 1) * 2 * paddedWidth + static_cast<size_t>(y & 1);
            for (int c = 0; c < 3; ++c)
                PredictRow(row + c, up ? up + c : nullptr, width, 4, layers.data() + c * samples + at, 2);
        }
        if (!Compress(compressor.Get(), layers, colourPart)) return false;
    }
    if (withAlpha) {
        std::vector<uint8_t> plane(samples, 0);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = bgra + static_cast<size_t>(y) * static_cast<size_t>(stride);
            const uint8_t* up = y ? row - stride : nullptr;
            PredictRow(row + 3, up ? up + 3 : nullptr, width, 4, plane.data() + static_cast<size_t>(y) * paddedWidth,
                       1);
        }
        if (!Compress(compressor.Get(), plane, alphaPart)) {
            // Colour may already be compressed here; dropping it keeps a failed call from
            // returning half a result.
            colourPart.clear();
            return false;
        }
    }
    return true;
}

void AppendQNTHeader(const decodecg::SQNTHeader& header, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.insert(out.end(), {'Q', 'N', 'T', 0});
    PutInt32(out, header.version);
    size_t size = decodecg::kQNTHeaderSizeV0;
    // Version 0 has no header size field, so its fields end at byte 40 instead of 44.
    if (header.version != 0) {
        PutInt32(out, header.headerSize);
        size = header.headerSize < decodecg::kQNTHeaderFieldsEnd ? static_cast<size_t>(decodecg::kQNTHeaderFieldsEnd)
                                                                 : static_cast<size_t>(header.headerSize);
    }
    PutInt32(out, header.x);
    PutInt32(out, header.y);
    PutInt32(out, header.width);
    PutInt32(out, header.height);
    PutInt32(out, header.bitsPerPixel);
    PutInt32(out, 1);
    PutInt32(out, header.colourSize);
    PutInt32(out, header.alphaSize);
    // Zero-fills from the last field to the full header size. Counting from start keeps this right
    // when out already held data.
    out.resize(start + size, 0);
}

IMemory* CEncodeQNT::Encode(ISurface* surface, int32_t) {
    CBMPInfo info;
    if (!info.Capture(surface)) return nullptr;
    std::vector<uint8_t> colourPart, alphaPart;
    if (!EncodeQNTParts(info.bytes.data(), info.width, info.height, info.stride, info.hasColour, info.hasAlpha,
                        colourPart, alphaPart))
        return nullptr;
    // Checked before the part sizes are narrowed to int32_t: if the total fits, each part does
    // too.
    const size_t total = decodecg::kQNTHeaderSizeV2 + colourPart.size() + alphaPart.size();
    if (total > static_cast<size_t>(INT32_MAX)) return nullptr;
    decodecg::SQNTHeader header;
    header.version = 2;
    header.headerSize = decodecg::kQNTHeaderSizeV2;
    header.width = info.width;
    header.height = info.height;
    // Stays 24 even with alpha, which travels as a separate part with its own size field.
    header.bitsPerPixel = 24;
    header.colourSize = static_cast<int32_t>(colourPart.size());
    header.alphaSize = static_cast<int32_t>(alphaPart.size());
    auto* file = new common::CIMemory();
    std::vector<uint8_t>& out = file->Bytes();
    out.reserve(total);
    AppendQNTHeader(header, out);
    out.insert(out.end(), colourPart.begin(), colourPart.end());
    out.insert(out.end(), alphaPart.begin(), alphaPart.end());
    return file;
}

IEncodeCG* CreateEncodeQNT() { return new CEncodeQNT(); }

}  // namespace encodecg
