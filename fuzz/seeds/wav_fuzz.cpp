// Seeds for wav_fuzz: every playable format, "smpl" loops, chunk orders and the malformed
// variants the reader refuses, written by wavgen.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/wavgen/wavgen.h"

// Gathers every image in one list and hands it to WriteNumbered at the end. Eight plain sines come
// first, then a looped file, then six files put together chunk by chunk around the same 64 data
// bytes.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (int channels : {1, 2})
        for (int bits : {8, 16})
            for (int rate : {22050, 44100})
                seeds.push_back(wavgen::MakeWav({wavgen::Wave::Sine, channels, bits, rate, 200}));
    seeds.push_back(wavgen::MakeWav({wavgen::Wave::Counter, 2, 16, 44100, 300}, std::make_pair(10u, 200u)));
    const auto fmt = wavgen::FmtBody(1, 16, 22050);
    const std::vector<uint8_t> data(64, 0x11);
    using wavgen::SChunk;
    seeds.push_back(wavgen::BuildRiff({{"data", data, {}}, {"fmt ", fmt, {}}}));
    // Three bytes is an odd chunk size, which RIFF pads to an even length before the next chunk.
    seeds.push_back(wavgen::BuildRiff({{"fmt ", fmt, {}}, {"LIST", {1, 2, 3}, {}}, {"data", data, {}}}));
    seeds.push_back(wavgen::BuildRiff({{"fmt ", fmt, {}}, {"LIST", {1, 2, 3, 4}, -8}, {"data", data, {}}}));
    seeds.push_back(wavgen::BuildRiff({{"fmt ", fmt, {}}, {"data", data, 100000}}));
    // Adding 0x7FFFFFF0 to an offset of 16 or more leaves the signed 32-bit range.
    seeds.push_back(wavgen::BuildRiff({{"fmt ", fmt, {}}, {"junk", {}, 0x7FFFFFF0}, {"data", data, {}}}));
    auto fmt18 = fmt;
    // An 18-byte body ends in the cbSize field of WAVEFORMATEX, and resize fills new bytes with
    // zero.
    fmt18.resize(18);
    seeds.push_back(wavgen::BuildRiff({{"fmt ", fmt18, {}}, {"data", data, {}}}));
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
