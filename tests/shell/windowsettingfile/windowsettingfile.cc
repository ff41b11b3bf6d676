// Writes a WindowSetting.sav for the runs that start a game with a saved window, with the bytes
// the window itself writes.
//   tamsel_window_setting_file OUT WIDTH HEIGHT FULLSCREEN [SCALE]
// WIDTH x HEIGHT is the saved client size, placed at the screen's top-left corner; FULLSCREEN 1
// makes full screen the saved mode; SCALE is the saved window scale (1 when not given). Exit 0 when written, 2 on a bad command line, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "shell/mainwindow/windowsetting.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tamsel_window_setting_file OUT WIDTH HEIGHT FULLSCREEN [SCALE]\n");
        return 2;
    }
    mainwindow::CWindowSetting setting;
    setting.x = 0;
    setting.y = 0;
    setting.width = std::atoi(argv[2]);
    setting.height = std::atoi(argv[3]);
    setting.savedFullScreen = std::atoi(argv[4]) != 0;
    setting.confirmQuit = false;
    if (argc == 6) setting.scale = static_cast<float>(std::atof(argv[5]));
    const std::vector<uint8_t> bytes = setting.Serialize();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
