// Seeds for logwindowpos_fuzz: the default placement and one off the top left of the screen.
#include <string>

#include "adv/tessick/loglist.h"
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "default", tessick::MakeLogWindowPlacementImage({}));
    seedwriter::Write(dir, "offscreen", tessick::MakeLogWindowPlacementImage({-40, -20, 800, 600}));
    return 0;
}
