// Seeds for ini_fuzz: an ini with every key, one with includes of each kind, and a cycle.
#include <string>

#include "fuzz/seeds/seedwriter.h"

// Writes three seeds, each a single string that packs one or more ini texts back to back. The
// first text is the one that starts the includes, and the texts after it stand for the files it
// pulls in, so their order matters.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Neither byte occurs in the ASCII and cp932 text of these seeds, so the marker cannot be
    // mistaken for content.
    const std::string sep = "\xFF\xFE";
    seedwriter::Write(dir, "all-keys",
                      "IniFileVersion = 1\nViewWidth = 1280 ViewHeight = 720 SubViewWidth = 0 SubViewHeight = 0\n"
                      "GameName = \"\x83Q\x81[\x83\x80\" RegName = \"Reg\" CodeName = \"code.okb\"\n"
                      "BootName = \"Boot\" DLL = \"DLL\" SaveFolder = \"SaveData\" UseJoypad = true\n"
                      "VolumeValancer [\"BGM\"] = 80, 3 MainVM = 1 ; comment\n// another\n"
                      "LoadDLL = { \"a.dll\", \"b.dll\" }\n");
    seedwriter::Write(dir, "includes",
                      "LoadDLL = { \"a.inc\", \"c.inn\", \"x.dll\" }" + sep +
                          "GameName = \"A\" LoadDLL = { \"b.inc\" }" + sep + "CodeName = \"b.okb\"" + sep +
                          "SaveFolder = \"C\"");
    // The second text includes b.inc and the third includes a.inc again, which closes the loop.
    seedwriter::Write(dir, "cycle",
                      "LoadDLL = { \"a.inc\" }" + sep + "LoadDLL = { \"b.inc\" }" + sep + "LoadDLL = { \"a.inc\" }");
    return 0;
}
