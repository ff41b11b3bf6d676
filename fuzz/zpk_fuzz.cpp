// Archive opening and reading of hostile files. The first byte picks what the rest is:
//   0: the whole archive file;
//   1: the inflated entry table of a version-2 file (count from its first 4 bytes), wrapped in a
//      valid header with a valid zlib stream, since random bytes rarely inflate;
//   2: the inflated entry table bit stream of a version-3 file, with a fixed character map.
// Then every API runs over what was read: names, loads (also cut), lookups and searches; then the
// file is rewritten as a small well-formed archive and opened again, whose entries must replace
// whatever the hostile table left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/charindex.h"
#include "archive/zpkfile.h"
#include "foundation/common/values.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const auto f = std::filesystem::temp_directory_path() / ("zpk_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        mainsystem::SetGameFolder(f.string());
        return f.string();
    }();
    return folder;
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    common::CInterfacePtr<IMemory> m(deflater->Compress(data, static_cast<uint32_t>(size)));
    if (m.IsNull()) std::abort();
    return {m->GetData(), m->GetData() + m->GetSize()};
}

// The input's first 4 bytes are the entry count (kept small), the rest is the table.
std::vector<uint8_t> WrapV2(const uint8_t* input, size_t size) {
    uint32_t count = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) count |= static_cast<uint32_t>(input[i]) << (8 * i);
    const uint8_t* table = size > 4 ? input + 4 : nullptr;
    const size_t tableSize = size > 4 ? size - 4 : 0;
    zpkpack::SV2Header header;
    header.count = count % 64;
    header.tableSize = static_cast<int64_t>(tableSize);
    std::vector<uint8_t> out = zpkpack::WrapVersion2Table(Deflate(table, tableSize), header);
    for (int i = 0; i < 256; ++i) out.push_back(static_cast<uint8_t>(i));
    return out;
}

std::vector<uint8_t> WrapV3(const uint8_t* table, size_t size) {
    const std::vector<uint8_t> packed = Deflate(table, size);
    std::vector<char> map;
    charindex::Encode(map, "abcdefghijklmnopqrstuvwxyz0123456789\\/._ABC\x82\xA0", true);
    fileimage::CFileImageBitMaker h;
    h.WriteInt32(3);
    h.WriteBits(1, 1);
    charindex::WriteCharTable(h, map);
    h.WriteInt32(static_cast<int32_t>(packed.size()));
    h.WriteInt32(static_cast<int32_t>(size));
    h.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    fileimage::CFileImageMaker f;
    f.WriteText("ZPKH");
    f.WriteInt32(static_cast<int32_t>(h.GetSize()));
    f.WriteBytes(h.GetData().data(), static_cast<int32_t>(h.GetSize()));
    std::vector<uint8_t> out = f.TakeData();
    for (int i = 0; i < 256; ++i) out.push_back(static_cast<uint8_t>(i));
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

void Exercise(zpkfactory::CZPKFile& zpk) {
    common::CStringWrapper name;
    const int32_t listed = zpk.GetCount() * 2 + 2;
    for (int32_t i = -1; i < listed && i < 4096; ++i) {
        zpk.GetEntryName(&name, i);
        const std::string n = name.GetString();
        if (n.empty()) continue;
        zpk.Exists(n.c_str());
        for (uint32_t maxSize : {0u, 1u, 17u}) {
            common::CInterfacePtr<IMemory> m(zpk.Load(n.c_str(), maxSize));
            if (m.IsValid() && maxSize && static_cast<uint32_t>(m->GetSize()) > maxSize) std::abort();
        }
        if (i < 8) {
            zpk.FindContaining(n.c_str());
            zpk.FindPrefix(n.c_str());
            zpk.FindSuffix(n.c_str());
            for (int32_t k = 0; k < zpk.GetFoundCount() && k < 8; ++k) zpk.GetFoundName(&name, k);
        }
    }
    zpk.FindPrefix("");
    if (zpk.GetFoundCount() != zpk.GetCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string& folder = Folder();
    std::vector<uint8_t> file;
    switch (data[0] % 3) {
    case 0: file.assign(data + 1, data + size); break;
    case 1: file = WrapV2(data + 1, size - 1); break;
    default: file = WrapV3(data + 1, size - 1); break;
    }
    const std::string path = folder + "/fuzz.zpk";
    WriteFile(path, file);

    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    const bool opened = zpk->Open("fuzz.zpk");
    Exercise(*zpk.Get());
    if (!opened) return 0;

    static const std::vector<uint8_t> sound = [] {
        std::vector<uint8_t> out;
        zpkpack::SOptions options;
        if (!zpkpack::BuildArchive({{"z\\one", {1}}, {"two.png", {2, 2}}}, options, out)) std::abort();
        return out;
    }();
    WriteFile(path, sound);
    if (!zpk->Open("fuzz.zpk")) std::abort();
    for (const char* name : {"z\\one", "two"}) {
        common::CInterfacePtr<IMemory> m(zpk->Load(name, 0));
        if (m.IsNull() || m->GetSize() != (name[0] == 'z' ? 1 : 2)) std::abort();
    }
    Exercise(*zpk.Get());
    return 0;
}
