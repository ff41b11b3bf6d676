// Seeds for zpk_fuzz: whole archives of both versions written by zpkpack (mode 0), and bare
// entry tables of both versions (modes 1 and 2), each with a mode byte in front.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/charindex.h"
#include "foundation/fileimage/fileimage.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

const std::vector<zpkpack::SEntry> kEntries = {
    {"bg\\title.png", Bytes("title bytes")},
    {"BG/Back.QNT", Bytes("0123456789")},
    {"empty", {}},
    {"\x83\x41\\\x95\x5C.bmp", Bytes("sjis")},
    {"dup.png", Bytes("first")},
    {"DUP.bmp", Bytes("second")},
};

bool Write(const std::string& path, uint8_t mode, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file{mode};
    file.insert(file.end(), body.begin(), body.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    return f && std::fwrite(file.data(), 1, file.size(), f) == file.size() && std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int version : {2, 3}) {
        zpkpack::SOptions options;
        options.version = version;
        std::vector<uint8_t> archive;
        ok = ok && zpkpack::BuildArchive(kEntries, options, archive) &&
             Write(dir + "/archive-v" + std::to_string(version), 0, archive);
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
    ok = ok && Write(dir + "/table-v2", 1, t2.GetData());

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
    ok = ok && Write(dir + "/table-v3", 2, t3.GetData());

    if (!ok) {
        std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
