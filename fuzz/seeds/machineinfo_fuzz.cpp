// Seeds for machineinfo_fuzz: memory tables as kernels write them (with and without
// MemAvailable) and locale names of each form.
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "meminfo_new.txt",
                      "MemTotal:       16318340 kB\nMemFree:          512000 kB\nMemAvailable:    8159170 kB\n"
                      "Buffers:          204800 kB\nCached:          4096000 kB\n");
    seedwriter::Write(dir, "meminfo_old.txt", "MemTotal: 2048 kB\nMemFree: 1024 kB\nBuffers: 1 kB\n");
    seedwriter::Write(dir, "locale_full.txt", "ja_JP.UTF-8");
    seedwriter::Write(dir, "locale_modifier.txt", "de_DE@euro");
    seedwriter::Write(dir, "locale_plain.txt", "C");
    return 0;
}
