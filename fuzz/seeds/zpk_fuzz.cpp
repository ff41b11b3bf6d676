// Seeds for zpk_fuzz: whole archives of both versions written by zpkpack (mode 0), and bare
// entry tables of both versions (modes 1 and 2), each with a mode byte in front.
#include <string>
#include <vector>

#include "archive/charindex.h"
#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

const std::vector<zpkpack::SEntry> kEntries = {
    {"bg\\title.png", Bytes("title bytes")},   {"BG/Back.QNT", Bytes("0123456789")}, {"empty", {}},
    {"\x83\x41\\\x95\x5C.bmp", Bytes("sjis")}, {"dup.png", Bytes("first")},          {"DUP.bmp", Bytes("second")},
};

void Write(const std::string& dir, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file{mode};
    file.insert(file.end(), body.begin(), body.end());
    seedwriter::Write(dir, name, file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    for (int version : {2, 3}) {
        zpkpack::SOptions options;
        options.version = version;
        std::vector<uint8_t> archive;
        const std::string name = "archive-v" + std::to_string(version);
        if (!zpkpack::BuildArchive(kEntries, options, archive)) seedwriter::Fail(name);
        Write(dir, name, 0, archive);
    }

    // Mode 1: count, then version-2 records (offsets into the 256 bytes the target appends).
    fileimage::CFileImageMaker t2;
    t2.WriteInt32(static_cast<int32_t>(kEntries.size()));
    uint32_t offset = 0;
    for (const auto& e : kEntries) {
        t2.WriteInt32(static_cast<int32_t>(e.name.size()));
        t2.WriteInt32(static_cast<int32_t>(e.name.size() + 1));
        t2.WriteString(e.name);
        t2.WriteInt32(0);
        t2.WriteInt32(0);
        t2.WriteInt32(static_cast<int32_t>(offset));
        t2.WriteInt32(static_cast<int32_t>(e.data.size()));
        offset += 40;
    }
    Write(dir, "table-v2", 1, t2.GetData());

    // Mode 2: the version-3 table bit stream over the target's fixed character map.
    std::vector<char> map;
    charindex::Encode(map, "abcdefghijklmnopqrstuvwxyz0123456789\\/._ABC\x82\xA0", true);
    fileimage::CFileImageBitMaker t3;
    t3.WriteBits(0, 1);
    t3.WriteInt32(4);
    for (const char* name : {"bg\\a.png", "x", "bg/b", "\x82\xA0"}) {
        t3.WriteBits(0, 2);
        charindex::WriteCharIndexList(t3, charindex::Encode(map, name, false));
        for (int32_t v : {0, 0, 10, 20}) t3.WriteInt32(v);
    }
    Write(dir, "table-v3", 2, t3.GetData());
    return 0;
}
