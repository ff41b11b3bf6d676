// Seeds for screenshotsettings_fuzz: both files as the window writes them, a folder file with an
// empty folder, and files of another version or type.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "shell/mainwindow/screenshot.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "type-bmp", mainwindow::screenshot::SerializeSaveType(0));
    seedwriter::Write(dir, "type-jpeg", mainwindow::screenshot::SerializeSaveType(1));
    seedwriter::Write(dir, "type-2", mainwindow::screenshot::SerializeSaveType(2));
    seedwriter::Write(dir, "folder", mainwindow::CScreenshotFolderPath::Serialize("C:\\Users\\player\\Pictures"));
    seedwriter::Write(dir, "folder-empty", mainwindow::CScreenshotFolderPath::Serialize(""));
    std::vector<uint8_t> v1 = mainwindow::CScreenshotFolderPath::Serialize("D:\\shots");
    v1[4] = 1;
    seedwriter::Write(dir, "folder-version1", v1);
    return 0;
}
