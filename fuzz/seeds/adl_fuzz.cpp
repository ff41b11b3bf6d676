// Seeds for adl_fuzz: images of an empty list, of entries with lines and pairs, and of a
// disabled list under a key.
#include <string>

#include "adv/grenlow/advloglist.h"
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    grenlow::CADVLogList empty;
    seedwriter::Write(dir, "empty", empty.MakeImage());

    grenlow::CADVLogList filled;
    filled.AddText("\x82\xA0\x82\xA2", "scene1");
    filled.NewLine();
    filled.AddText("second line", "scene1");
    filled.AddPair("voice", "v001");
    filled.AddText("next", "scene2");
    filled.AddPair("name", "Aoi");
    filled.AddPair("face", "smile");
    seedwriter::Write(dir, "entries", filled.MakeImage());

    filled.SetEnabled(false);
    seedwriter::Write(dir, "disabled", filled.MakeImage());
    return 0;
}
