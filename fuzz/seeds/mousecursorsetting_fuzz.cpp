// Seeds for mousecursorsetting_fuzz: a file of every version 0 to 2, one of version 3, one cut
// short and one without its magic.
#include <cstdint>
#include <string>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

std::string File(const char* magic, uint32_t version, uint32_t flags) {
    fileimage::CFileImageMaker out;
    out.WriteBytes(magic, 4);
    out.WriteInt32(static_cast<int32_t>(version));
    for (uint32_t i = 0; i < flags; ++i) out.WriteInt32(1);
    const std::vector<uint8_t>& d = out.GetData();
    return std::string(d.begin(), d.end());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    for (uint32_t v = 0; v <= 3; ++v) seedwriter::Write(dir, "version" + std::to_string(v), File("TMC", v, v + 1));
    seedwriter::Write(dir, "short", File("TMC", 2, 2));
    seedwriter::Write(dir, "magic", File("TMX", 2, 3));
    return 0;
}
