// Seeds for showdpsetting_fuzz: no tools, three tools, another version, and a count beyond the file.
#include <cstdint>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "shell/mainwindow/debugpluginlist.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "none", mainwindow::CShowDPSetting::MakeImage({}));
    const std::vector<uint8_t> three = mainwindow::CShowDPSetting::MakeImage({0, 2, 3});
    seedwriter::Write(dir, "three", three);
    std::vector<uint8_t> version2 = three;
    version2[4] = 2;
    seedwriter::Write(dir, "version2", version2);
    std::vector<uint8_t> cut = three;
    cut[8] = 9;
    seedwriter::Write(dir, "count-beyond", cut);
    return 0;
}
