// Seeds for cgpackdraw_fuzz: a recipe using every command, and a button as the demo draws one,
// on canvases within the fuzz target's limit.
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string every =
        "# every command\nsize 48 32\ngradient 0 0 48 32 10 20 60 255 230 150 140 255\n"
        "gradient 0 16 48 16 0 0 0 0 250 190 150 120 h\nrect 2 2 10 4 255 255 255 128\n"
        "round 4 10 30 12 6 32 40 90 220\nframe 4 10 30 12 6 2 200 210 255 230\n"
        "ellipse 40 8 6 6 255 248 220 255\n";
    seedwriter::Write(dir, "every.txt", every);
    const std::string button = "size 64 12\nround 0 0 64 12 6 32 40 90 220\nframe 0 0 64 12 6 1 200 210 255 230\n";
    seedwriter::Write(dir, "button.txt", button);
    return 0;
}
