// Seeds for flatdesc_fuzz: descriptions of each block flatpack knows, old and new headers.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes flat descriptions in their text form, one numbered file per string. Between them they use
// new and old headers, graphic, sound and script layers, libraries, an emitter, raw chunks and
// atlases. Nested blocks close with their own "end" before the outer one does.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The second text states a library count of 2 above three items. The last two give a layer a
    // very large length but list no frames, so a few bytes of text describe a very long layer.
    const std::vector<std::string> seeds = {
        "header new version 15 fps 30 view 640 480\nmarker\ntimeline\n  layer pic 3 0 30 item red\n  frame 0\n"
        "  key x 10 y 20 scale 1 1 alpha 255 flip-lr\n  frame 29\n  key x 100 area 0 0 16 16\n"
        "  layer voice 4 0 30 item se\n  sound 0 12\n  layer control 5 0 30\n"
        "  script 5 value 3 label \"mark\" flag tag 7\n  script 9 open\nend\n",
        "header old version 3\ntimeline\n  layer a 3 2 4\n  frame 3\n  key rotate 1 2 3 add 4 5 6 multiply 7 8 9\nend\n"
        "library count 2\n  stopmotion walk base 2 1\n  item raw 9 0a0b0c\n  timeline inner\n    layer b 3 0 2\n  end\n"
        "end\n",
        "header new version 12\nlibrary\n  emitter sparks\n    particle star\n    total 40\n    lifetime 30\n"
        "    scale 1 0 2 0\n    gravity\n    mass 2\n    fade 3 4\n    seed 7\n  end\nend\n",
        "raw FLAT 00010203\nraw TALT\natlases\n  atlas none\nend\n",
        "header new version 8\ntimeline\n  layer long 3 0 174762\nend\n",
        "header new version 15\ntimeline\n  layer long 3 0 1048576\nend\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed-" + std::to_string(i), seeds[i]);
    return 0;
}
