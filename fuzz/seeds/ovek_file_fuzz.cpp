// Seeds for ovek_file_fuzz: movies ovekpack encodes (I, P and B pictures, with and without an
// index, a thumbnail or sound) and a few it writes element by element.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/ovekpack/ovekpack.h"

// Collects movies from two sources and writes them as one numbered set: six from the encoder, for
// three sizes with and without grain, then two parsed from text descriptions. Both sources fill an
// SMovieFile that WriteMovie turns into bytes, and a failure in either ends in Fail with the error
// text.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (const int32_t size : {16, 40, 64})
        for (const int32_t grain : {0, 6}) {
            ovekpack::SEncodeOptions o;
            o.width = size;
            // Gives heights 16, 34 and 52 for sizes 16, 40 and 64, so only the first is a multiple
            // of 16.
            o.height = size * 3 / 4 + 4;
            o.pictures = 8;
            o.gop = 6;
            o.grain = grain;
            o.motion = 3;
            ovekpack::SMovieFile movie;
            std::string error;
            // Grain also picks the extras: at 0 the byte vector is empty and no thumbnail is set,
            // at 6 there are eight bytes and a five-byte thumbnail.
            if (!ovekpack::Encode(o, std::vector<uint8_t>(grain ? 8 : 0, 1), movie, error)) seedwriter::Fail(error);
            if (grain) movie.thumbnail = std::vector<uint8_t>(5, 2);
            seeds.push_back(ovekpack::WriteMovie(movie));
        }
    // The number of block lines must fit the pattern: 33 is binary 100001, two bits, so two blocks
    // follow, while pattern=all takes six. The P picture at time 80 stands before the B picture at
    // time 40 because the B picture also predicts backward from it.
    const char* described[] = {
        "ovek width=16 height=16 version=3\npicture I time=0\nmb 17 scale=3\nblock dc=5 0/3 2/-1\nblock\nblock\nblock\n"
        "block\nblock\npicture P time=40 range=2\nmb 26 fx=5 fy=-3 pattern=33 scale=2\nblock 0/1 1/1\nblock esc:3/200\n",
        "ovek width=32 height=16\nindex 0 0\npicture I time=0\nmb 1\nblock\nblock\nblock\nblock\nblock\nblock\n"
        "mb 1\nblock dc=-3\nblock\nblock\nblock\nblock\nblock\npicture P time=80\nmb 8 skip=1\n"
        "picture B time=40 range=1 backward-range=1\nmb 14 fx=1 fy=1 bx=-1 by=0 pattern=all skip=1\nblock 0/1\nblock 0/-1\n"
        "block 1/1\nblock 2/2\nblock 3/1\nblock 0/40\n",
    };
    for (const char* text : described) {
        ovekpack::SMovieFile movie;
        std::string error;
        if (!ovekpack::ParseDescription(text, ".", movie, error)) seedwriter::Fail(error);
        seeds.push_back(ovekpack::WriteMovie(movie));
    }
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
