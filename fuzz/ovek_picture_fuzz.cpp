// OVEK picture data from hostile bytes, straight into the picture decoder: an I picture, then P
// and B pictures predicted from it, at a vector level the input picks. The first bytes choose the
// size (up to 256 x 256), the level and the weighting matrices; the rest is cut into the three
// pictures' data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "movie/kernels.h"
#include "movie/picturedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > (1u << 18)) return 0;
    ovek::SOvekHeader header;
    header.version = 5;
    header.width = 1u + data[0];
    header.height = 1u + data[1];
    ovek::SetSimdLevel(static_cast<graph::SimdLevel>(data[2] % 3));
    std::memset(header.intraMatrix, 1 + data[3] % 64, 64);
    std::memset(header.nonIntraMatrix, 1 + data[4] % 64, 64);
    const size_t rest = size - 7;
    const size_t a = rest * data[5] / 255, b = a + (rest - a) * data[6] / 255;
    const uint8_t* body = data + 7;
    ovek::CPictureDecoder decoder;
    decoder.SetHeader(&header);
    decoder.Reset();
    static ovek::CPicture pool[4];
    int32_t stamp = 0;
    const struct {
        size_t from, to;
        char type;
    } parts[] = {{0, a, 'I'}, {a, b, 'P'}, {b, rest, 'B'}, {0, a, 'B'}};
    for (const auto& part : parts) {
        ovek::CPicture* picture = nullptr;
        for (ovek::CPicture& p : pool)
            if (p.reference.load() == false) picture = &p;
        picture->Prepare(header.width, header.height);
        const auto n = static_cast<uint32_t>(part.to - part.from);
        if (part.type == 'I') decoder.DecodeIPicture(*picture, stamp, body + part.from, n);
        if (part.type == 'P') decoder.DecodePPicture(*picture, stamp, body + part.from, n);
        if (part.type == 'B') decoder.DecodeBPicture(*picture, stamp, body + part.from, n);
    }
    decoder.DropReferences();
    ovek::SetSimdLevel(graph::SimdLevel::AVX2);
    return 0;
}
