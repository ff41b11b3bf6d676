// Seeds for savefoldersetting_fuzz: each mode, a bad mode, a nonzero second field, a short file.
#include <string>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string zero(4, '\0');
    for (char mode : {'\0', '\1', '\2', '\3'})
        seedwriter::Write(dir, "mode" + std::to_string(mode),
                          "SFSF" + zero + std::string(1, mode) + std::string(3, '\0'));
    seedwriter::Write(dir, "second-field", "SFSF\1\0\0\0\2\0\0\0");
    seedwriter::Write(dir, "short", "SFSF\0\0\0\0\2\0");
    return 0;
}
