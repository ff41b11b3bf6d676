// "LogViewerWindowPos.sav" from arbitrary bytes: a placement is read only from a whole file of its
// own form, its rectangle always fits the int32 range the window service works in, and what is
// read writes back as bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adv/tessick/loglist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // From a buffer of its own size, so that a read past it shows.
    const std::vector<uint8_t> bytes(data, data + size);
    tessick::SLogWindowPlacement p;
    if (!tessick::ParseLogWindowPlacement(bytes, p)) return 0;
    if (size < 24 || int64_t{p.x} + p.width > INT32_MAX || int64_t{p.y} + p.height > INT32_MAX) std::abort();
    const std::vector<uint8_t> image = tessick::MakeLogWindowPlacementImage(p);
    tessick::SLogWindowPlacement again;
    if (image.size() != 24 || !tessick::ParseLogWindowPlacement(image, again) || again.x != p.x || again.y != p.y ||
        again.width != p.width || again.height != p.height)
        std::abort();
    return 0;
}
