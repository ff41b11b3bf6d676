// Seeds for fileimage_fuzz: images written by the makers, each followed by a script (read from
// the end backwards) that walks through them with the matching reads.
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// The script is stored reversed after the data: its first operation is the last byte.
std::vector<uint8_t> WithScript(std::vector<uint8_t> data, std::vector<uint8_t> script) {
    data.insert(data.end(), script.rbegin(), script.rend());
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);

    fileimage::CFileImageMaker m;
    m.WriteInt32(0x12345678);
    m.WriteString("\x82\xA0name");
    m.WriteBool(true);
    m.WriteFloat(2.5f);
    m.WriteRotatedString("ABC");
    m.WriteText("TAG1");
    // selector 0 = byte reader; int32, string, bool, float, rotated 3 (length byte 3),
    // fixed string 4, array of 2, bytes of 5, skip 1, string
    seedwriter::Write(dir, "bytes",
                      WithScript(m.GetData(), {0, 3, 7, 2, 5, 8, 2, 3, 6, 2, 4, 11, 2, 9, 2, 5, 0, 2, 1, 7}));

    fileimage::CFileImageBitMaker b;
    b.WriteBits(0b101, 3);
    b.WriteByte(0xFF);
    b.WriteBool(true);
    b.WriteInt32(-2);
    b.WriteText("FLAT");
    b.WriteBits(0x15, 5);
    // selector 1 = bit reader; bits 3, byte, bool, int32, tag, bits 5, bytes 2, skip 3
    seedwriter::Write(dir, "bits", WithScript(b.GetData(), {1, 1, 3, 2, 3, 4, 6, 1, 5, 7, 2, 2, 0, 2, 3}));

    seedwriter::Write(dir, "empty-bytes", std::vector<uint8_t>{0});
    seedwriter::Write(dir, "empty-bits", std::vector<uint8_t>{1});
    return 0;
}
