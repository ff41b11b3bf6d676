// Seeds for ogg_fuzz: short Ogg Vorbis files of both channel counts and rates, and one cut short,
// written by wavgen through the reference encoder.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/wavgen/wavgen.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (int channels : {1, 2}) {
        for (int rate : {22050, 44100}) {
            auto ogg = wavgen::MakeOgg({wavgen::Wave::Sine, channels, 16, rate, 3000});
            if (ogg.empty()) seedwriter::Fail("an Ogg seed");
            seeds.push_back(ogg);
        }
    }
    auto cut = seeds.back();
    cut.resize(cut.size() * 3 / 4);
    seeds.push_back(cut);
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
