// TGA decoder on arbitrary bytes: raw and run-length pixel data, identification fields and colour
// maps never read past the input, and a decoded surface has the header's size and the pixel rules
// of its kind (a grey image is a white mask; colour without alpha is opaque).
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The registry takes the bytes as a TGA by its footer or by a header only a TGA has.
    cgfuzz::DecodeBothWays(decodecg::CreateDecodeTGA(), decodecg::kTypeTGA, data, size, cgfuzz::CheckSizeAndKind);
    return 0;
}
