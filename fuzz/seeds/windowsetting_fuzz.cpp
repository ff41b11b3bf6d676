// Seeds for windowsetting_fuzz: a file of every version 0 to 8, and one of version 9.
#include <cstdint>
#include <string>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// Builds one settings image in memory, where the version decides which fields are present, and
// main writes ten of them.
std::string File(uint32_t version) {
    fileimage::CFileImageMaker out;
    // The fourth byte is the literal's terminating NUL.
    out.WriteBytes("TWS", 4);
    out.WriteInt32(static_cast<int32_t>(version));
    out.WriteInt32(1);
    out.WriteInt32(1);
    // The two ranges overlap: version 1 has the first field, 2 to 6 both, 7 the second.
    if (version >= 1 && version <= 6) out.WriteInt32(0);
    if (version >= 2 && version <= 7) out.WriteInt32(0);
    if (version >= 3) out.WriteInt32(1);
    if (version >= 4) {
        out.WriteByte(1);
        out.WriteByte(0);
    }
    out.WriteInt32(0);
    for (int32_t v : {-1, -1, 1280, 720}) out.WriteInt32(v);
    if (version >= 5) out.WriteFloat(0.75f);
    if (version >= 6) out.WriteByte(1);
    const std::vector<uint8_t>& d = out.GetData();
    return std::string(d.begin(), d.end());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Version 9 gets the same fields as 8, so those files differ only in the number.
    for (uint32_t v = 0; v <= 9; ++v) seedwriter::Write(dir, "version" + std::to_string(v), File(v));
    return 0;
}
