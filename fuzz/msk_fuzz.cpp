// "MsgSkip.msk" images from arbitrary bytes, read by a game of a message count the input chooses.
// A load must never crash, read past the bytes or reserve memory for counts the bytes cannot
// hold; a store that loads saves an image that loads back into the same flags and marks.
// Input: a 16-bit little-endian message count (below 4096), then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adv/msgskip/msgskip.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x100000) return 0;
    const int32_t count = (data[0] | data[1] << 8) & 0xFFF;
    // The image from a buffer of its own size, so that a read past it shows.
    const std::vector<uint8_t> image(data + 2, data + size);
    msgskip::CMsgSkip store;
    store.Init(count, "");  // no save folder: nothing is read from disk
    if (!store.ReadImage(image.data(), image.size())) return 0;
    const std::vector<uint8_t> saved = store.MakeImage();
    msgskip::CMsgSkip again;
    again.Init(count, "");
    Check(again.ReadImage(saved.data(), saved.size()));
    Check(again.GetReadFlags() == store.GetReadFlags());
    Check(again.GetCarriedText() == store.GetCarriedText());
    Check(again.MakeImage() == saved);
    for (int32_t n = -1; n <= count; ++n) Check(again.IsRead(n) == store.IsRead(n));
    return 0;
}
