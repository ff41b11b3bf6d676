// QMW decoding of hostile bytes: never a read past the input, never a write to it (libFuzzer
// stops on a target that changes its const input), and a decoded image always has the header's
// size when it carries an alpha layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodeqmw.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;
using cgfuzz::Factory;

int32_t Field(const uint8_t* data, size_t at) {
    int32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQMW());
    int32_t w = 0, h = 0;
    decoder->GetSize(data, static_cast<int32_t>(size), &w, &h);
    common::CInterfacePtr<ICGSurface> s(decoder->Decode(data, static_cast<int32_t>(size), Factory()));
    if (s.IsNull()) return 0;
    Check(size >= 40);
    if (s->HasAlpha()) Check(s->GetWidth() == Field(data, 12) && s->GetHeight() == Field(data, 16));
    // Touch every pixel so that a surface smaller than it claims shows up.
    unsigned sum = 0;
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) sum += s->GetPixelAddress(x, y)[3];
    (void)sum;
    return 0;
}
