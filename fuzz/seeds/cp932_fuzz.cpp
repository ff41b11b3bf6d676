// Seeds for cp932_fuzz: text in both encodings, with the cases the converters treat specially.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "platform/cp932.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::string> seeds = {
        "data\\\x95\x5C.bmp",                        // trail byte 0x5C
        "\x82\xA0\x82\xA2\xB1\xB2\xFA\x5C\x87\x54",  // kana, half-width kana, IBM and NEC codes
        "ab\x82",                                    // lone trailing lead byte
        "\xED\x40\xF0\x40\x87\x90\x7F\x80\xA0",      // excluded and odd lead bytes
        "\xF0\x9F\x98\x80"
        "ab",                        // four-byte UTF-8
        "\xC2\xA7\xD0\x90\xE3\x81",  // two-byte UTF-8 and a cut-off sequence
        std::string("a\0\x82\xA0", 4),
    };
    std::string all;  // every code of the set
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        if (platform::cp932::CodeIndex(static_cast<uint16_t>(code)) < 0) continue;
        if (code > 0xFF) all += static_cast<char>(code >> 8);
        all += static_cast<char>(code & 0xFF);
    }
    std::string utf8;
    platform::cp932::ToUtf8(seeds[1], utf8);
    seeds.push_back(utf8);
    seeds.push_back(all.substr(0, 4096));
    platform::cp932::ToUtf8(all.substr(all.size() - 4096), utf8);
    seeds.push_back(utf8);

    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
