// Seeds for ovekdesc_fuzz: movie descriptions with every kind of line ovekpack reads.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes three description texts exactly as they stand, without parsing them here, so a text does
// not have to describe a valid movie.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The last text pushes fields to their limits: 65535 and 4294967295 are the largest 16-bit and
    // 32-bit unsigned values. In the second, skip=65536 is one past the 16-bit range.
    const std::vector<std::string> seeds = {
        "ovek width=16 height=16 version=3\npicture I time=0\nmb 17 scale=3\nblock dc=5 0/3 2/-1\nblock\nblock\n"
        "block\nblock\nblock\npicture P time=40 range=2\nmb 26 fx=5 fy=-3 pattern=33 scale=2\nblock 0/1 1/1\n"
        "block esc:3/200\n",
        "ovek width=32 height=16 length=120\nintra-matrix flat 16\nnon-intra-matrix default\nindex 0 0\n"
        "index-offset 40 4096\nthumbnail 3\nsound-bytes 12\npicture I time=0\nmb 1\nblock\nblock\nblock\nblock\n"
        "block\nblock noeob\nbits 0101\npicture P time=80\nmb 8 skip=65536\n"
        "picture B time=40 range=1 backward-range=1 tag=XPIC size=9\nmb 14 fx=1 fy=1 bx=-1 by=0 pattern=all\n"
        "raw-mb 1 0 1\n",
        "ovek width=65535 height=65535 version=4294967295\nheader-size 4294967295\nindex-count 4294967295\n"
        "header-padding 67108864\ncut 20\nno-sound\nchunk TMNL 1 2 3\n",
    };
    // Names follow the position in the list, so a text inserted in the middle renames the ones
    // after it.
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed-" + std::to_string(i), seeds[i]);
    return 0;
}
