// The shared pieces every reader unpacks and counts through.
#include "foundation/wembly/zlibcodec.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// A megabyte of zeros packed into a kilobyte, declared as 4 GiB − 1.
Bytes ZerosDeclaredHuge() {
    DeflateStream z;
    z.AddRepeated(Bytes(4096, 0), 256);
    Bytes out;
    Put32(out, 0xFFFFFFFFu);
    Bytes packed = z.Finish();
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Outcome InflateDeclared(const Bytes& file, const std::string&) {
    if (file.size() < 4) return Outcome::kRefused;
    const uint32_t declared = file[0] | file[1] << 8 | file[2] << 16 | static_cast<uint32_t>(file[3]) << 24;
    std::vector<uint8_t> out;
    return wembly::InflateGrowing(out, declared, file.data() + 4, file.size() - 4) ? Outcome::kLoaded
                                                                                   : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"zlib/declared-size-beyond-the-stream", ZerosDeclaredHuge, InflateDeclared, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
