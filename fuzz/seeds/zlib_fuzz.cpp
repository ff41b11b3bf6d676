// Seeds for zlib_fuzz: the unpacked size, then a stream made by our own compressor in each mode,
// from text, noise and runs.
#include <string>
#include <vector>

#include "foundation/wembly/zlibcodec.h"
#include "fuzz/seeds/seedwriter.h"

// Packs four inputs (empty, text, noise, one repeated byte) in each of the four modes and writes
// each stream behind its unpacked size. The counter runs on across modes, giving stream0 to
// stream15; stream5 is the text in mode 1.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    const std::string text = "The quick brown fox jumps over the lazy dog. ";
    std::vector<uint8_t> t;
    for (int i = 0; i < 40; ++i) t.insert(t.end(), text.begin(), text.end());
    inputs.push_back(t);
    std::vector<uint8_t> noise(3000);
    // A fixed, nonzero start gives the same noise on every run; from zero the xorshift steps would
    // yield nothing but zeros.
    uint32_t x = 2463534242u;
    for (auto& b : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    inputs.push_back(noise);
    inputs.push_back(std::vector<uint8_t>(5000, 0x7F));

    int n = 0;
    for (uint32_t mode = 0; mode < 4; ++mode) {
        auto c = wembly::CreateZlibCompressor(mode);
        for (const auto& in : inputs) {
            IMemory* m = c->Compress(in.data(), static_cast<uint32_t>(in.size()));
            if (!m) seedwriter::Fail("stream" + std::to_string(n));
            const uint32_t size = static_cast<uint32_t>(in.size());
            // Lowest byte first: 3000 is 0x0BB8 and becomes B8 0B 00 00.
            std::vector<uint8_t> seed = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
            seed.insert(seed.end(), m->GetData(), m->GetData() + m->GetSize());
            // The packed bytes must be copied into the seed before this gives up the block.
            m->Release();
            seedwriter::Write(dir, "stream" + std::to_string(n++), seed);
        }
    }
    return 0;
}
