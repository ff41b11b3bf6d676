// The shell's readers of outside text: the event script of a scripted run.
#include <fstream>

#include "shell/mainsystem/playback.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// Three million one-word lines (15 MB): an event took tens of times its line (814 MB).
Bytes LongEventScript() {
    const std::string line = "wait\n";
    Bytes out;
    out.reserve(line.size() * 3000000);
    for (int i = 0; i < 3000000; ++i) out.insert(out.end(), line.begin(), line.end());
    return out;
}

Outcome QueueEvents(const Bytes& file, const std::string& scratch) {
    const std::string path = scratch + "/long.events";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    mainsystem::SPlaybackOptions options;
    options.events = path;
    mainsystem::CPlayback playback("tamsel", options);
    return playback.Prepare() ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"eventscript/three-million-lines", LongEventScript, QueueEvents, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
