// Seeds for bone_fuzz: bone files written by plovpack from descriptions: three bones with two
// touching sphere groups and a capsule, members out of order and repeated, a group count the data
// cannot hold, and a file cut inside a group.
#include <string>

#include "fuzz/seeds/seedwriter.h"
#include "tools/plovpack/plovmodel.h"

namespace {

std::vector<uint8_t> Bon(const std::string& text) {
    plovpack::SBonFile file;
    std::string error;
    if (!plovpack::ParseBonDescription(text, file, error)) seedwriter::Fail(error);
    return plovpack::BuildBon(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "groups", Bon(R"(bon
bone 0
bone 1 -30 -30 -30 30 30 30 0.5 1 0.2
bone 1
group 0 0 0 0 0 0 0 1 1 2 1
group 0 0 0 0 0 0 0 1 2 1
group 1 0 0 0 0 5 0 0.5 0
)"));
    seedwriter::Write(dir, "members", Bon("bon\nbone 1\nbone 0\ngroup 0 0 0 0 0 0 0 2 7 3 1 3 -4 3\n"));
    seedwriter::Write(dir, "huge-groups", Bon("bon\nbone 1\ngroupcount 2147483647\n"));
    seedwriter::Write(dir, "cut", Bon("bon\nbone 1\nbone 1\ngroup 0 1 2 3 0 0 0 1 0 0 1\ncut 70\n"));
    return 0;
}
