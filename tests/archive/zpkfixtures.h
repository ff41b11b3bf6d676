// Archive files for the archive tests: well-formed ones from the zpkpack writer, and raw ones
// whose tables the tests break on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/charindex.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/zpkpack/zpkpack.h"

namespace zpktest {

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline std::vector<uint8_t> Pack(int version, const std::vector<zpkpack::SEntry>& entries) {
    std::vector<uint8_t> out;
    zpkpack::SOptions options;
    options.version = version;
    std::string error;
    if (!zpkpack::BuildArchive(entries, options, out, &error)) ADD_FAILURE() << error;
    return out;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    common::CInterfacePtr<IMemory> m(deflater->Compress(data.data(), static_cast<uint32_t>(data.size())));
    return {m->GetData(), m->GetData() + m->GetSize()};
}

// One entry record as the raw builders write it.
struct SRawEntry {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// A version-2 table record; fieldLength below the name's length makes a broken record.
inline void PutV2Record(fileimage::CFileImageMaker& t, const std::string& name, uint32_t offset, uint32_t size,
                        int32_t fieldLength = -1) {
    const auto field = fieldLength < 0 ? static_cast<int32_t>(name.size() + 1) : fieldLength;
    t.WriteInt32(static_cast<int32_t>(name.size()));
    t.WriteInt32(field);
    t.WriteText(name);
    for (int32_t k = static_cast<int32_t>(name.size()); k < field; ++k) t.WriteByte(0);
    t.WriteInt32(7);
    t.WriteInt32(9);
    t.WriteInt32(static_cast<int32_t>(offset));
    t.WriteInt32(static_cast<int32_t>(size));
}

// Version-2 file around a raw (uncompressed) table. Overrides: the stated block size and table
// size when not -1.
struct SV2Layout {
    uint32_t count = 0;
    uint32_t dataOffset = 0;  // 0: right after the table
    int64_t blockSize = -1;
    int64_t tableSize = -1;
};

inline std::vector<uint8_t> RawV2(const std::vector<uint8_t>& table, const SV2Layout& l,
                                  const std::vector<uint8_t>& data) {
    zpkpack::SV2Header header;
    header.count = l.count;
    header.tableSize = l.tableSize >= 0 ? l.tableSize : static_cast<int64_t>(table.size());
    header.blockSize = l.blockSize;
    if (l.dataOffset) header.dataOffset = l.dataOffset;
    std::vector<uint8_t> file = zpkpack::WrapVersion2Table(Deflate(table), header);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Version-3 file with the given records; `count` may exceed the records to break the table.
inline std::vector<uint8_t> RawV3(const std::vector<SRawEntry>& entries, uint32_t count,
                                  const std::vector<uint8_t>& data) {
    std::vector<char> map;
    fileimage::CFileImageBitMaker t;
    t.WriteBits(0, 1);
    t.WriteInt32(static_cast<int32_t>(count));
    for (const SRawEntry& e : entries) {
        t.WriteBits(0, 2);
        charindex::WriteCharIndexList(t, charindex::Encode(map, e.name, true));
        t.WriteInt32(0);
        t.WriteInt32(0);
        t.WriteInt32(static_cast<int32_t>(e.offset));
        t.WriteInt32(static_cast<int32_t>(e.size));
    }
    const std::vector<uint8_t> packed = Deflate(t.GetData());
    fileimage::CFileImageBitMaker h;
    h.WriteInt32(3);
    h.WriteBits(1, 1);
    charindex::WriteCharTable(h, map);
    h.WriteInt32(static_cast<int32_t>(packed.size()));
    h.WriteInt32(static_cast<int32_t>(t.GetSize()));
    h.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    fileimage::CFileImageMaker f;
    f.WriteText("ZPKH");
    f.WriteInt32(static_cast<int32_t>(h.GetSize()));
    f.WriteBytes(h.GetData().data(), static_cast<int32_t>(h.GetSize()));
    f.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
    return f.TakeData();
}

}  // namespace zpktest
