// Seeds for fnl_fuzz: the demo pack whole and in every damaged form fnlpack makes (mode 0), and
// the demo pack's index alone (mode 1), each with its mode byte in front.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/fnlpack/fnlpack.h"

namespace {

void Write(const std::string& dir, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file{mode};
    file.insert(file.end(), body.begin(), body.end());
    seedwriter::Write(dir, name, file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    fnlpack::SPack pack;
    if (!fnlpack::BuildPack(fnlpack::DemoFonts(), pack)) seedwriter::Fail("the demo pack");
    Write(dir, "demo", 0, pack.bytes);
    for (fnlpack::EDamage d : fnlpack::kAllDamage) {
        const std::vector<uint8_t> damaged = fnlpack::Damage(pack, d);
        if (damaged.empty()) seedwriter::Fail(fnlpack::DamageName(d));
        Write(dir, std::string("demo-") + fnlpack::DamageName(d), 0, damaged);
    }
    const auto index = pack.bytes.begin() + 16;
    Write(dir, "index", 1, std::vector<uint8_t>(index, index + pack.indexSize));
    return 0;
}
