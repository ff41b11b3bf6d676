// PNG decoder on arbitrary bytes: never a read past the input, and a decoded surface has the
// header's size and the pixel rules of its kind (a grey image is a white mask; colour without
// alpha is opaque).
#include <cstddef>
#include <cstdint>

#include "fuzz/cgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    cgfuzz::DecodeBothWays(decodecg::CreateDecodePNG(), decodecg::kTypePNG, data, size, cgfuzz::CheckSizeAndKind);
    return 0;
}
