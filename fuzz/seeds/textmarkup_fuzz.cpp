// Seeds for textmarkup_fuzz: tagged texts of each kind (positions, fonts, times, ruby with a
// quoted brace, unknown and unclosed tags, dash runs, two-byte characters, a lone lead byte at
// the end) under different switches.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const struct {
        uint8_t flags, size;
        const char* text;
    } texts[] = {
        {0x07, 16, "abc\ndef"},
        {0x05, 8, "${pos \x89\x45\x8F\xE3}A${/pos}B"},
        {0x0D, 12, "${pos \x8D\xB6\x8F\xE3}${font size=40 r=255 g=0 bold=1.5 edge=2 er=9}A${/font}B"},
        {0x35, 10, "${time 100}ab${time 0}cd${/time}ef"},
        {0x01, 20, "${ruby text=\"}\" size=6}x${/ruby}${ruby text=\x82\xA9\x82\xC8}\x89\xBC\x96\xBC${/ruby}"},
        {0x03, 6, "${bogus}x\n${font size=30"},
        {0x05, 9, "\x82\xA0\x81\x5C\x82\xA2 \x81\x5C\x81\x5C\x81\x5C\x81\x5C"},
        {0x00, 7, "${font size=30}x\x82"},
        {0x09, 14, "${time@20}a${pos}b${/pos}${/pos}${/font}${/ruby}c\n\n"},
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& t : texts) {
        std::vector<uint8_t> seed{t.flags, t.size};
        const std::string s = t.text;
        seed.insert(seed.end(), s.begin(), s.end());
        seeds.push_back(seed);
    }
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
