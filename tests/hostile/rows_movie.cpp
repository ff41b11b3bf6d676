// OVEK movies, read as the player reads them: the file opened by its decoder, then its pictures
// decoded one after another into a buffer of the movie's size; and a movie stopped at a time, as
// the player stops it.
#include <fstream>
#include <string>

#include "cg/graph/surface.h"
#include "movie/decoder.h"
#include "movie/picture.h"
#include "movie/player.h"
#include "movie/soundtrack.h"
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

std::string Place(const Bytes& file, const std::string& scratch) {
    const std::string path = scratch + "/movie.ovk";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

Outcome Play(const Bytes& file, const std::string& scratch) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    const std::string path = Place(file, scratch);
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

// A sound engine whose channels take any sound and never play it: the player's clock is then its
// sound, and no main system is needed.
class CMuteTrack final : public ovek::ISoundTrack {
public:
    bool HasChannels() override { return true; }
    bool Load(int32_t, const void*, uint32_t, int32_t) override { return true; }
    bool Play(int32_t) override { return true; }
    bool Stop(int32_t) override { return true; }
    bool Seek(int32_t, int32_t) override { return true; }
    bool IsPlaying(int32_t) override { return false; }
    bool IsPaused(int32_t) override { return false; }
    int32_t GetPosition(int32_t) override { return 0; }
    int32_t GetLength(int32_t) override { return 0; }
    bool Release(int32_t) override { return true; }
};

// The movie stopped at 30 ms, as PartsView_StopMovie does: loaded when it holds a picture.
Outcome StopAt30(const Bytes& file, const std::string& scratch) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    surfacefactory::CreateSurfaceFactory();
    CMuteTrack track;
    bool held = false;
    {
        ovek::COvekPlayer player(&track);
        if (player.Open(Place(file, scratch), 0, 0)) held = player.Stop(30);
    }
    surfacefactory::ReleaseSurfaceFactory();
    platform::SetConsoleCapture(nullptr);
    return held ? Outcome::kLoaded : Outcome::kRefused;
}

// The largest movie that opens, with a sound track and one index entry, then two hundred thousand
// I pictures of a time stamp alone, each -1: none reaches the time of a stop, and each would have
// a buffer of 2048 x 2048 zeroed for it.
Bytes StampsThatNeverReachTheStop() {
    Bytes block;
    Put32(block, 3);
    Put16(block, 2048);
    Put16(block, 2048);
    block.resize(block.size() + 128, 16);
    Put32(block, 1000);
    Put32(block, 1);
    Bytes out = {'O', 'V', 'E', 'K'};
    Put32(out, static_cast<uint32_t>(block.size()) + 8);
    out.insert(out.end(), block.begin(), block.end());
    Put32(out, 0);
    // The entry points at the first picture, after the header and the four sound bytes.
    Put32(out, static_cast<uint32_t>(out.size()) + 4 + 12);
    out.insert(out.end(), {'S', 'O', 'N', 'D'});
    Put32(out, 4);
    Put32(out, 0);
    for (int i = 0; i < 200'000; ++i) {
        out.insert(out.end(), {'I', 'P', 'I', 'C'});
        Put32(out, 4);
        Put32(out, 0xFFFFFFFF);
    }
    return out;
}

HOSTILE_ROWS(Row{"ovek/index-past-the-header", IndexPastTheHeader, Play, Row::Expect::kRefused},
             Row{"ovek/index-of-millions-of-entries", IndexOfMillionsOfEntries, Play, Row::Expect::kRefused},
             Row{"ovek/picture-stating-gigabytes", PictureStatingGigabytes, Play, Row::Expect::kRefused},
             Row{"ovek/stamps-that-never-reach-the-stop", StampsThatNeverReachTheStop, StopAt30, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
