// Seeds for zlb_fuzz: entries written by plovpack (whole, empty, packed size 0, damaged sizes) for
// mode 0, and header sizes around a stream for mode 1.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/plovpack/plovpack.h"

namespace {

// Puts a mode byte in front of a body, the form each seed here takes. Mode 0 bodies come from
// BuildZlb, some with the stated sizes overridden, while the mode 1 body is put together in main
// from two sizes and the text.
std::vector<uint8_t> Mode(uint8_t mode, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> seed{mode};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}

// Lowest byte first on any host: 40 goes out as 28 00 00 00 in hex.
void PutInt32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string text = "vertices, faces and bones of a model, repeated: model model model model";
    const std::vector<uint8_t> body(text.begin(), text.end());
    seedwriter::Write(dir, "whole", Mode(0, plovpack::BuildZlb(body)));
    seedwriter::Write(dir, "empty", Mode(0, plovpack::BuildZlb({})));
    seedwriter::Write(dir, "packed-0", Mode(0, plovpack::BuildZlb(body, {.unpackedSize = 5, .packedSize = 0})));
    seedwriter::Write(dir, "huge", Mode(0, plovpack::BuildZlb(body, {.unpackedSize = 0x7FFFFFFF, .packedSize = 16})));
    // The text is 71 bytes long, so its stream ends far short of the stated 1000.
    seedwriter::Write(dir, "short", Mode(0, plovpack::BuildZlb(body, {.unpackedSize = 1000, .packedSize = -1})));
    std::vector<uint8_t> sized;
    PutInt32(sized, static_cast<uint32_t>(body.size()));
    // The second size covers only part of the 71 bytes that follow.
    PutInt32(sized, 40);
    sized.insert(sized.end(), body.begin(), body.end());
    seedwriter::Write(dir, "sized", Mode(1, sized));
    return 0;
}
