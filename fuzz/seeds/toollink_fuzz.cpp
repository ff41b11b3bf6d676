// Seeds for toollink_fuzz: streams of frames the link's own encoder writes (announces, requests,
// acknowledgements, payloads), a cut one, and one announcing more than the limit.
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "platform/toollink.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    const auto add = [&](uint8_t cut, std::vector<std::vector<uint8_t>> frames) {
        std::vector<uint8_t> seed{cut};
        for (const auto& f : frames) seed.insert(seed.end(), f.begin(), f.end());
        seeds.push_back(seed);
    };
    const std::vector<uint8_t> text{'a', 'b', '\r', '\n', 0};
    add(0, {platform::EncodeToolFrame(0x600, 0, 0, {}), platform::EncodeToolFrame(0x602, 0, 0, {})});
    add(5, {platform::EncodeToolFrame(0, 0, 0, {}), platform::EncodeToolFrame(0x504, -1, 1, text)});
    add(23, {platform::EncodeToolFrame(0x603, 0, 7, std::vector<uint8_t>(300, 0x41))});
    std::vector<uint8_t> cut = platform::EncodeToolFrame(0x702, 0, 0, text);
    cut.resize(cut.size() - 2);
    add(1, {cut});
    std::vector<uint8_t> huge = platform::EncodeToolFrame(0x501, 0, 0, {});
    huge[23] = 0x20;  // 512 MiB
    add(2, {huge});
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
