// OVEK movies, read as the player reads them: the file opened by its decoder, then its pictures
// decoded one after another into a buffer of the movie's size.
#include <fstream>
#include <string>

#include "movie/decoder.h"
#include "movie/picture.h"
#include "platform/console.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// "OVEK", the header block (version 3, the size, flat matrices, the length, `index` entries of
// which `stored` are present), an empty sound track.
Bytes Head(uint16_t side, uint32_t index, uint32_t stored) {
    Bytes block;
    Put32(block, 3);
    Put16(block, side);
    Put16(block, side);
    block.resize(block.size() + 128, 16);
    Put32(block, 1000);
    Put32(block, index);
    for (uint32_t i = 0; i < stored; ++i) {
        Put32(block, i);
        Put32(block, 0);
    }
    Bytes out = {'O', 'V', 'E', 'K'};
    Put32(out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), {'S', 'O', 'N', 'D'});
    Put32(out, 0);
    return out;
}

Outcome Play(const Bytes& file, const std::string& scratch) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    const std::string path = scratch + "/movie.ovk";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ovek::COvekDecoder decoder;
    const bool opened = decoder.Open(path);
    platform::SetConsoleCapture(nullptr);
    if (!opened) return Outcome::kRefused;
    ovek::CPicture pictures[2];
    int32_t time = 0;
    int decoded = 0;
    for (int n = 0; n < 64; ++n) {
        ovek::CPicture& picture = pictures[n % 2];
        picture.Prepare(decoder.Header().width, decoder.Header().height);
        if (!decoder.DecodeNextPicture(picture, time)) break;
        ++decoded;
    }
    return decoded > 0 ? Outcome::kLoaded : Outcome::kRefused;
}

// An index of two thousand million entries in a header of a few hundred bytes.
Bytes IndexPastTheHeader() { return Head(64, 0x7FFFFFFF, 16); }

// Ten million index entries, all present: each would become a node of the ordered index.
Bytes IndexOfMillionsOfEntries() { return Head(64, 10'000'000, 10'000'000); }

// A picture chunk that states 2 GiB after a well-formed head.
Bytes PictureStatingGigabytes() {
    Bytes out = Head(64, 1, 1);
    out.insert(out.end(), {'I', 'P', 'I', 'C'});
    Put32(out, 0x7FFFFFFF);
    out.resize(out.size() + 64, 0);
    return out;
}

HOSTILE_ROWS(Row{"ovek/index-past-the-header", IndexPastTheHeader, Play, Row::Expect::kRefused},
             Row{"ovek/index-of-millions-of-entries", IndexOfMillionsOfEntries, Play, Row::Expect::kRefused},
             Row{"ovek/picture-stating-gigabytes", PictureStatingGigabytes, Play, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
