// Seeds for psr_fuzz: register files as a slot writes them (empty, ints and strings) with mode
// byte 0, and the same sets unpacked with mode byte 1.
#include <set>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "libraries/packedsave/packedsave.h"
#include "libraries/passregister/passregister.h"

namespace {

void Both(const std::string& dir, const std::string& name, const std::set<int32_t>& ints,
          const std::set<std::string>& strings) {
    const std::vector<uint8_t> data = passregister::BuildSets(ints, strings);
    std::vector<uint8_t> image;
    if (!packedsave::Pack("PSR", data, image)) seedwriter::Fail(name);
    image.insert(image.begin(), 0);
    seedwriter::Write(dir, name + "-file", image);
    std::vector<uint8_t> raw = data;
    raw.insert(raw.begin(), 1);
    seedwriter::Write(dir, name + "-data", raw);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    Both(dir, "empty", {}, {});
    Both(dir, "ints", {-3, 0, 7, 1000000}, {});
    Both(dir, "both", {1, 2}, {"scene01", "zz", "\x82\xA0"});
    return 0;
}
