// Seeds for vsf_fuzz: value files of every kind, as the writer lays them out.
#include <string>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    fileimage::CFileImageMaker m;
    m.WriteString("VSF");
    m.WriteInt32(0);
    seedwriter::Write(dir, "header-only", m.GetData());
    m.WriteByte(0), m.WriteByte(1);
    m.WriteByte(1), m.WriteInt32(5);
    m.WriteByte(2), m.WriteFloat(1.5f);
    m.WriteByte(3), m.WriteString("abc");
    seedwriter::Write(dir, "every-kind", m.GetData());
    m.WriteByte(3), m.WriteString("\x82\xA0\x82\xA2");
    m.WriteByte(1), m.WriteInt32(-1);
    seedwriter::Write(dir, "longer", m.GetData());
    return 0;
}
