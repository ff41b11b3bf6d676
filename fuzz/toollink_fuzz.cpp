// The tool link's frame reader from any bytes, as a tool could send them: byte 0 picks how the
// stream is cut into reads. Whatever the cut, the same frames come out, each within the size
// limit, and a broken stream stays broken.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toollink.h"

namespace {

std::vector<platform::SToolFrame> ReadAll(const uint8_t* data, size_t size, size_t chunk, bool& broken) {
    platform::CToolFrameReader reader;
    std::vector<platform::SToolFrame> frames;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        if (!reader.Feed(data + at, n)) break;
    }
    platform::SToolFrame f;
    while (reader.Next(f)) {
        if (f.payload.size() > platform::kToolFrameMaxPayload) __builtin_trap();
        frames.push_back(std::move(f));
    }
    broken = reader.Broken();
    if (broken && reader.Feed(data, size)) __builtin_trap();
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunk = 1 + data[0] % 31;
    bool brokenWhole = false, brokenCut = false;
    const auto whole = ReadAll(data + 1, size - 1, size, brokenWhole);
    const auto cut = ReadAll(data + 1, size - 1, chunk, brokenCut);
    if (brokenWhole != brokenCut || whole.size() != cut.size()) __builtin_trap();
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i].message != cut[i].message || whole[i].wParam != cut[i].wParam ||
            whole[i].lParam != cut[i].lParam || whole[i].payload != cut[i].payload)
            __builtin_trap();
    return 0;
}
