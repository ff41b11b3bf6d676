// Seeds for plovdesc_fuzz: byte 0 picks the kind (0 model, 1 motion, 2 bone settings), then a
// description of it.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes four text descriptions, each behind a binary byte that selects its kind: one model, two
// motions and one set of bone settings. Some state counts that do not match the entries listed,
// such as a bonecount of 2147483647 after two bones.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The selector is built as a one-character string because a literal starting with a NUL would
    // convert to an empty std::string.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            "pol 5\nmaterial \"skin\"\n  texture \"tex.png\" 1\nend\nobject \"body\" 0\n  vertex 0 0 0 0 1\n"
            "  vertex 10 0 0 0 0.5 1 0.5\n  vertex 0 40 0 1 1\n  uv 0.25 -0.25\n  uv 0.75 -0.25\n  uv 0.25 -0.75\n"
            "  colour 0x80FF0000\n  alpha 7\n  face 0 1 2 uv 0 1 2 normal 0 0 1\nend\n"
            "bone \"hip(Root)\" 0 -1 5 0 0\nbone \"head\" 1 0 0 20 0 0.7071068 0 0 0.7071068\n",
        std::string(1, '\1') +
            "mot 4\nbone \"hip(Root)\" 0 -1\nkey 0 0 0\nkey 1 0 0\nbone \"spine\" 1 0\n"
            "key 0 20 0 0.9238795 0 0 0.3826834\nbonecount 2147483647\n",
        std::string(1, '\1') + "mot 2147483647\nmagic \"MOT\" nonul\nversion 1\ncut 12\nbone \"a\" 0 -1\n",
        std::string(1, '\2') +
            "bon\nbone 1 -10 -20 -30 10 20 30 0.25 2 0.5\nbone 0\ngroup 0 1 2 3 4 5 6 0.5 1 3 1 3\n"
            "membercount 2147483647\ngroupcount -1\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed-" + std::to_string(i), seeds[i]);
    return 0;
}
