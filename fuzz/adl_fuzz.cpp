// "ADL" images of the ADV log list from arbitrary bytes. A load must never crash, read past the
// bytes or reserve memory for counts the bytes cannot hold; whatever a load leaves must take new
// text and answer lookups; an image that loads saves one that loads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adv/grenlow/advloglist.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    // From a buffer of its own size, so that a read past it shows.
    const std::vector<uint8_t> image(data, data + size);
    grenlow::CADVLogList list;
    const bool loaded = list.LoadFromImage(image.data(), image.size());
    Check(!list.GetEntries().empty());
    if (loaded) {
        const std::vector<uint8_t> saved = list.MakeImage();
        Check(saved.size() % 4 == 0);
        grenlow::CADVLogList again;
        Check(again.LoadFromImage(saved.data(), saved.size()));
        Check(again.MakeImage() == saved);
    }
    // A partial load leaves a usable list.
    const int32_t entries = list.GetEntryCount();
    for (int32_t i = -1; i <= entries && i < 64; ++i) {
        list.GetLine(i, list.GetLineCount(i));
        list.GetPairSecond(i, list.GetPairCount(i) - 1);
    }
    list.SetEnabled(true);
    list.AddText("x", "fuzz");
    list.NewLine();
    list.AddPair("a", "b");
    list.NextEntry();
    Check(list.GetEntryCount() >= 1);
    return 0;
}
