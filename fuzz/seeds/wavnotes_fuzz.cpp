// Seeds for wavnotes_fuzz: byte 0 picks the rate (1000, 8000, 44100 or 192000 Hz), then a tune.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes each tune as a file of its own, seed-0 to seed-4, with the rate byte joined to the front
// of the text.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Built by count, since a plain "\0" literal would convert to an empty string.
    std::string longest = std::string(1, '\0');
    // The lengths add up to 1666 * 60000 + 40000 = 100,000,000.
    for (int i = 0; i < 1666; ++i) longest += "A4:60000 ";
    longest += "R:40000";
    const std::vector<std::string> seeds = {
        std::string(1, '\2') + "C4:250 E4:250 R:100 G4:500",
        std::string(1, '\1') + "C#4:10 Db4:10 B3:10 A0:10 C8:10 R:1",
        std::string(1, '\3') + "A4:60000 A4:60000 A4:60000 A4:60000 A4:60000 A4:60000 A4:60000 A4:60000 A4:60000",
        longest,
        std::string(1, '\0') + "c4:100 H4:1 A4:0 A4:60001 A4:1x :5 R:",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed-" + std::to_string(i), seeds[i]);
    return 0;
}
