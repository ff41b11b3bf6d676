// The platform's readers of outside bytes: the frames a debugging tool sends over its link, and the
// machine's memory figures.
#include <algorithm>
#include <string_view>

#include "platform/machine.h"
#include "platform/toollink.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

Bytes Frame(uint32_t message, uint32_t length) {
    Bytes out;
    Put32(out, message);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    Put32(out, length);
    return out;
}

// The frames as the link reads them from its socket, 64 KiB at a time, none taken out meanwhile.
Outcome ReadFrames(const Bytes& file, const std::string&) {
    platform::CToolFrameReader reader;
    for (size_t at = 0; at < file.size(); at += 65536)
        if (!reader.Feed(file.data() + at, std::min<size_t>(65536, file.size() - at))) return Outcome::kRefused;
    platform::SToolFrame frame;
    return reader.Next(frame) ? Outcome::kLoaded : Outcome::kRefused;
}

// Sixteen megabytes of empty frames: each queued frame costs about twice its 24 bytes.
Bytes ManyEmptyFrames() {
    const Bytes one = Frame(7, 0);
    Bytes out;
    out.reserve(one.size() * 700'000);
    for (int i = 0; i < 700'000; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

// A payload of 4 GiB − 1 announced, a kilobyte sent.
Bytes FrameAnnouncingFourGigabytes() {
    Bytes out = Frame(7, 0xFFFFFFFFu);
    out.resize(out.size() + 1024, 0x55);
    return out;
}

// The largest payload the link takes announced, a megabyte sent: storage grows with what came.
Bytes FrameAnnouncingItsBound() {
    Bytes out = Frame(7, platform::kToolFrameMaxPayload);
    out.resize(out.size() + (1u << 20), 0x55);
    return out;
}

// Sixty-four megabytes of lines that name no figure, the key nowhere at a line's start.
Bytes MeminfoWithoutItsKeys() {
    const std::string line = "x MemTotal: 1 kB\n";
    Bytes out;
    out.reserve(64u << 20);
    while (out.size() + line.size() <= (64u << 20)) out.insert(out.end(), line.begin(), line.end());
    return out;
}

Outcome ParseMeminfo(const Bytes& file, const std::string&) {
    uint64_t total = 0, available = 0;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    return platform::machine::ParseMeminfo(text, total, available) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"tool-link/seven-hundred-thousand-empty-frames", ManyEmptyFrames, ReadFrames, Row::Expect::kLoaded},
             Row{"tool-link/payload-of-four-gigabytes-announced", FrameAnnouncingFourGigabytes, ReadFrames,
                 Row::Expect::kRefused},
             Row{"tool-link/payload-at-its-bound-a-megabyte-sent", FrameAnnouncingItsBound, ReadFrames,
                 Row::Expect::kRefused},
             Row{"machine-info/sixty-four-megabytes-without-its-keys", MeminfoWithoutItsKeys, ParseMeminfo,
                 Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
