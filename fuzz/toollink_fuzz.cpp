// The tool link's frame reader from any bytes, as a tool could send them: byte 0 picks how the
// stream is cut into reads. Whatever the cut, the same frames come out, each within the size
// limit, and a broken stream stays broken. The cut reading hands every payload's storage back
// (its bytes still in it) as a tool loop does, and fills reused storage in place as the link's
// socket reads do, so reused storage must never leak into a frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/toollink.h"

namespace {

std::vector<platform::SToolFrame> ReadAll(const uint8_t* data, size_t size, size_t chunk, bool recycle, bool& broken) {
    platform::CToolFrameReader reader;
    std::vector<platform::SToolFrame> frames;
    platform::SToolFrame f;
    for (size_t at = 0; at < size;) {
        size_t n = size - at < chunk ? size - at : chunk;
        // Reused storage is filled in place, as the link's socket reads do.
        const std::span<uint8_t> room = recycle ? reader.Room() : std::span<uint8_t>();
        if (!room.empty()) {
            n = n < room.size() ? n : room.size();
            std::memcpy(room.data(), data + at, n);
            reader.Commit(n);
        } else if (!reader.Feed(data + at, n)) {
            break;
        }
        at += n;
        while (recycle && reader.Next(f)) {
            frames.push_back(f);
            reader.Recycle(std::move(f.payload));
        }
    }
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
    const auto whole = ReadAll(data + 1, size - 1, size, false, brokenWhole);
    const auto cut = ReadAll(data + 1, size - 1, chunk, true, brokenCut);
    if (brokenWhole != brokenCut || whole.size() != cut.size()) __builtin_trap();
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i].message != cut[i].message || whole[i].wParam != cut[i].wParam ||
            whole[i].lParam != cut[i].lParam || whole[i].payload != cut[i].payload)
            __builtin_trap();
    return 0;
}
