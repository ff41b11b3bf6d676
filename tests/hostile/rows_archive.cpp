// ZPK archives, versions 2 and 3, opened as the runner opens them: by name, in the game folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "archive/zpkfile.h"
#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "tests/hostile/hostile.h"
#include "tools/zpkpack/zpkpack.h"

namespace hostile {
namespace {

// Bits most significant first; a 32-bit field is its four bytes, lowest first, at any bit.
class CBitWriter {
public:
    void Bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (m_bit == 0) m_out.push_back(0);
            if ((value >> i) & 1u) m_out.back() |= static_cast<uint8_t>(0x80u >> m_bit);
            m_bit = (m_bit + 1) & 7;
        }
    }
    void Field(uint32_t value) {
        for (int i = 0; i < 4; ++i) Bits((value >> (8 * i)) & 0xFFu, 8);
    }
    void Bytes(const hostile::Bytes& bytes) {
        for (uint8_t b : bytes) Bits(b, 8);
    }
    hostile::Bytes Take() { return std::move(m_out); }

private:
    hostile::Bytes m_out;
    int m_bit = 0;
};

Outcome OpenArchive(const Bytes& file, const std::string& scratch) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    mainsystem::SetGameFolder(scratch);
    std::ofstream(scratch + "/Data.zpk", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    common::CInterfacePtr<zpkfactory::CZPKFile> archive(new zpkfactory::CZPKFile());
    const bool opened = archive->Open("Data");
    platform::SetConsoleCapture(nullptr);
    return opened ? Outcome::kLoaded : Outcome::kRefused;
}

// The fault seen: a version-2 table declared as 2 GiB was zero-filled before its stream was
// tried. The block is long enough for that size to pass the inflate-ratio check.
Bytes Version2TableDeclaredAsGigabytes() {
    Bytes table;
    Put32(table, 4);  // name length
    Put32(table, 4);  // field length
    PutText(table, "abc");
    for (int i = 0; i < 4; ++i) Put32(table, 0);
    Bytes packed = Deflate(table);
    packed.resize(0x7FFFFFFFu / 1032 + 1, 0);
    zpkpack::SV2Header header;
    header.count = 1;
    header.tableSize = 0x7FFFFFFF;
    return zpkpack::WrapVersion2Table(packed, header);
}

// A million and a half entries of distinct names: each becomes a name, a record and an index
// node, several times what it took in the table.
Bytes Version2ManyEntries() {
    const uint32_t count = 1'500'000;
    DeflateStream z;
    Bytes chunk;
    for (uint32_t i = 0; i < count; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "%08x", i);
        Put32(chunk, 8);
        Put32(chunk, 8);
        chunk.insert(chunk.end(), name, name + 8);
        for (int k = 0; k < 4; ++k) Put32(chunk, 0);
        if (chunk.size() > (1u << 20)) {
            z.Add(chunk);
            chunk.clear();
        }
    }
    z.Add(chunk);
    zpkpack::SV2Header header;
    header.count = count;
    header.tableSize = static_cast<int64_t>(z.PlainSize());
    return zpkpack::WrapVersion2Table(z.Finish(), header);
}

// Two million version-3 entries of the smallest size (162 bits each, an empty name).
Bytes Version3ManyEntries() {
    const uint32_t count = 2'000'000;
    const uint64_t bits = 1 + 32 + 162ull * count;
    CBitWriter head;
    head.Bits(0, 1);
    head.Field(count);
    Bytes start = head.Take();
    DeflateStream z;
    z.Add(start);
    const uint64_t size = (bits + 7) / 8;
    z.AddRepeated(Bytes(1, 0), size - start.size());
    const Bytes packed = z.Finish();
    CBitWriter header;
    header.Field(3);    // version
    header.Bits(1, 1);  // flag
    header.Field(0);    // an empty character map
    header.Field(static_cast<uint32_t>(packed.size()));
    header.Field(static_cast<uint32_t>(size));
    header.Bytes(packed);
    const Bytes h = header.Take();
    Bytes out;
    PutText(out, "ZPKH");
    out.pop_back();
    Put32(out, static_cast<uint32_t>(h.size()));
    out.insert(out.end(), h.begin(), h.end());
    return out;
}

HOSTILE_ROWS(Row{"zpk/v2-table-declared-as-gigabytes", Version2TableDeclaredAsGigabytes, OpenArchive,
                 Row::Expect::kRefused},
             Row{"zpk/v2-entries-by-the-million", Version2ManyEntries, OpenArchive, Row::Expect::kRefused},
             Row{"zpk/v3-entries-by-the-million", Version3ManyEntries, OpenArchive, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
