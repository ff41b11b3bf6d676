// QNT decoding of hostile bytes, and a round trip on every image that decodes: encoding the
// decoded surface and decoding that again must give the same pixels.
// Besides the input as a file, the input also drives a well-formed file whose stored samples are
// the input's bytes (random bytes rarely make a valid zlib stream), so that the predictor undo
// sees arbitrary values, sizes and part combinations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodeqnt.h"
#include "cg/encodecg/encodeqnt.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"
#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;
using cgfuzz::Factory;

common::CInterfacePtr<ICGSurface> Decode(const uint8_t* data, size_t size) {
    common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
    return common::CInterfacePtr<ICGSurface>(decoder->Decode(data, static_cast<int32_t>(size), Factory()));
}

bool SamePixels(ICGSurface* a, ICGSurface* b) {
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->HasColour() != b->HasColour() ||
        a->HasAlpha() != b->HasAlpha())
        return false;
    for (int32_t y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetPixelAddress(0, y), b->GetPixelAddress(0, y), static_cast<size_t>(a->GetWidth()) * 4) !=
            0)
            return false;
    return true;
}

// Decoded images up to this many pixels are encoded again (level 9 is slow on big ones).
constexpr int64_t kRoundTripPixels = 128 * 128;

void RoundTrip(ICGSurface* decoded) {
    if (int64_t{decoded->GetWidth()} * decoded->GetHeight() > kRoundTripPixels) return;
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncodeQNT());
    common::CInterfacePtr<IMemory> file(encoder->Encode(decoded, 0));
    Check(file.IsValid());
    auto again = Decode(file->GetData(), static_cast<size_t>(file->GetSize()));
    Check(again.IsValid());
    Check(SamePixels(decoded, again.Get()));
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& raw) {
    common::CInterfacePtr<ICompressor> c = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    common::CInterfacePtr<IMemory> m(c->Compress(raw.data(), static_cast<uint32_t>(raw.size())));
    Check(m.IsValid());
    return std::vector<uint8_t>(m->GetData(), m->GetData() + m->GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    {
        common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
        int32_t w = 0, h = 0;
        const bool sized = decoder->GetSize(data, static_cast<int32_t>(size), &w, &h);
        auto s = Decode(data, size);
        if (s.IsValid()) {
            Check(sized && s->GetWidth() == w && s->GetHeight() == h);
            RoundTrip(s.Get());
        }
    }
    if (size < 3) return 0;
    // Width, height and kind from the first bytes, stored samples from the rest (cycled).
    const int32_t width = 1 + data[0] % 48, height = 1 + data[1] % 48;
    const bool colour = (data[2] & 3) != 1, alpha = (data[2] & 3) != 0;
    const size_t paddedSamples = static_cast<size_t>(width + (width & 1)) * (height + (height & 1));
    auto fill = [&](size_t n, size_t start) {
        std::vector<uint8_t> raw(n);
        for (size_t i = 0; i < n; ++i) raw[i] = size > 3 ? data[3 + (start + i) % (size - 3)] : 0;
        return raw;
    };
    decodecg::SQNTHeader header;
    header.version = (data[2] & 4) ? 0 : 2;
    header.headerSize = header.version ? decodecg::kQNTHeaderSizeV2 : decodecg::kQNTHeaderSizeV0;
    header.x = static_cast<int8_t>(data[0]);
    header.y = static_cast<int8_t>(data[1]);
    header.width = width;
    header.height = height;
    header.bitsPerPixel = 24;
    const std::vector<uint8_t> colourPart = colour ? Pack(fill(paddedSamples * 3, 0)) : std::vector<uint8_t>();
    const std::vector<uint8_t> alphaPart = alpha ? Pack(fill(paddedSamples, 7)) : std::vector<uint8_t>();
    header.colourSize = static_cast<int32_t>(colourPart.size());
    header.alphaSize = static_cast<int32_t>(alphaPart.size());
    std::vector<uint8_t> file;
    encodecg::AppendQNTHeader(header, file);
    file.insert(file.end(), colourPart.begin(), colourPart.end());
    file.insert(file.end(), alphaPart.begin(), alphaPart.end());
    auto s = Decode(file.data(), file.size());
    Check(s.IsValid());
    Check(s->GetWidth() == width && s->GetHeight() == height && s->HasColour() == colour && s->HasAlpha() == alpha &&
          s->GetOffsetX() == header.x && s->GetOffsetY() == header.y);
    RoundTrip(s.Get());
    return 0;
}
