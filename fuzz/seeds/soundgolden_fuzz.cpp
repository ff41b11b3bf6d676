// Seeds for soundgolden_fuzz: golden lists for its eight-frame capture, matching, differing, short
// and naming counts far beyond it.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::vector<std::string> seeds = {
        "# silence, then a step\n4 0 0\n4 100 -100\n",
        "3 0 0\n5 100 -100 # one frame early\n",
        "9223372036854775807 0 0\n9223372036854775807 0 0\n",
        "4 0 0\n4000000000 100 -100\n",
        "4 0\n-1 0 0\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed-" + std::to_string(i), seeds[i]);
    return 0;
}
