// Seeds for mot_fuzz: motion files written by plovpack from descriptions: a chain of bones over a
// few frames, no frames, a parent loop, and a bone count the data cannot hold.
#include <string>

#include "fuzz/seeds/seedwriter.h"
#include "tools/plovpack/plovmodel.h"

namespace {

std::vector<uint8_t> Mot(const std::string& text) {
    plovpack::SMotFile file;
    std::string error;
    if (!plovpack::ParseMotDescription(text, file, error)) seedwriter::Fail(error);
    return plovpack::BuildMot(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "chain", Mot(R"(mot 3
bone "hip" 0 -1
key 0 0 0
key 1 0 0 0.9238795 0 0.3826834 0
key 2 0 0
bone "spine" 1 0
key 0 10 0
bone "head" 2 1
key 0 5 0 0 0 0 1
)"));
    seedwriter::Write(dir, "no-frames", Mot("mot 0\nbone \"a\" 1 -1\nbone \"b\" 2 1\n"));
    seedwriter::Write(dir, "loop", Mot("mot 1\nbone \"a\" 1 2\nbone \"b\" 2 1\nbone \"c\" 3 3\n"));
    seedwriter::Write(dir, "huge-count", Mot("mot 0\nbonecount 2147483647\nbone \"abc\" 1 -1\ncut 20\n"));
    return 0;
}
