// Seeds for looppoints_fuzz: sampler loops before and after the data, a sampler chunk too short
// for a loop, data before the format, formats without frames, and an Ogg Vorbis stream.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/wavgen/wavgen.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    using wavgen::SChunk;
    const auto fmt = wavgen::FmtBody(2, 16, 44100);
    const std::vector<uint8_t> data(400, 0x21);
    auto shortSmpl = wavgen::SmplBody(3, 9);
    shortSmpl.resize(40);
    std::vector<std::vector<uint8_t>> seeds{
        wavgen::BuildRiff({{"fmt ", fmt, {}}, {"smpl", wavgen::SmplBody(10, 90), {}}, {"data", data, {}}}),
        wavgen::BuildRiff({{"fmt ", fmt, {}}, {"data", data, {}}, {"smpl", wavgen::SmplBody(10, 90), {}}}),
        wavgen::BuildRiff({{"fmt ", fmt, {}}, {"smpl", shortSmpl, {}}, {"data", data, {}}}),
        wavgen::BuildRiff({{"data", data, {}}, {"fmt ", wavgen::FmtBody(1, 8, 22050), {}}}),
        wavgen::BuildRiff({{"fmt ", wavgen::FmtBody(0, 16, 44100), {}}, {"data", data, {}}}),
        wavgen::BuildRiff({{"fmt ", fmt, {}}, {"data", data, 0x7FFFFFF0}}),
        wavgen::MakeOgg({wavgen::Wave::Sine, 1, 16, 22050, 2000}),
    };
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
