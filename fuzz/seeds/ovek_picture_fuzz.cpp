// Seeds for ovek_picture_fuzz: the pictures of small movies ovekpack encodes, laid out as the
// target reads them (size, level, matrices, the cut points, then an I, a P and a B picture's data).
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/ovekpack/ovekpack.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (const int32_t size : {16, 48, 96})
        for (int level = 0; level < 3; ++level) {
            ovekpack::SEncodeOptions o;
            o.width = size;
            o.height = size;
            o.pictures = 4;
            o.grain = level * 4;
            o.motion = 2 + level;
            ovekpack::SMovieFile movie;
            std::string error;
            if (!ovekpack::Encode(o, {}, movie, error)) seedwriter::Fail(error);
            // Coding order I 0, P 3, B 1, B 2: the I, the P and the first B.
            const std::vector<uint8_t>& i = movie.chunks[0].data;
            const std::vector<uint8_t>& p = movie.chunks[1].data;
            const std::vector<uint8_t>& b = movie.chunks[2].data;
            const size_t rest = i.size() + p.size() + b.size();
            std::vector<uint8_t> seed = {static_cast<uint8_t>(size - 1),
                                         static_cast<uint8_t>(size - 1),
                                         static_cast<uint8_t>(level),
                                         15,
                                         15,
                                         static_cast<uint8_t>(i.size() * 255 / rest),
                                         static_cast<uint8_t>(p.size() * 255 / (rest - i.size()))};
            seed.insert(seed.end(), i.begin(), i.end());
            seed.insert(seed.end(), p.begin(), p.end());
            seed.insert(seed.end(), b.begin(), b.end());
            seeds.push_back(std::move(seed));
        }
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
