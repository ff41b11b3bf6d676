#include "tools/slkpack/slkpack.h"

#include <cstdio>

#include "foundation/wembly/zlibcodec.h"

namespace slkpack {

namespace {

void Put32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::vector<uint8_t> BuildRaw(const SRawArchive& a) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < 4; ++i) out.push_back(i < a.magic.size() ? static_cast<uint8_t>(a.magic[i]) : 0);
    Put32(out, a.version);
    const auto count = static_cast<int32_t>(a.entries.size());
    Put32(out, a.tableSize >= 0 || a.tableSize < -1 ? a.tableSize : 4 + 20 * count);
    Put32(out, a.count != -1 ? a.count : count);
    for (const SRawEntry& e : a.entries) {
        Put32(out, e.method);
        Put32(out, e.offset);
        Put32(out, e.storedSize);
        Put32(out, e.unpackedSize);
        Put32(out, e.key);
    }
    out.insert(out.end(), a.tail.begin(), a.tail.end());
    return out;
}

bool BuildArchive(const std::vector<SEntry>& entries, std::vector<uint8_t>& out, std::string* error) {
    SRawArchive raw;
    const int64_t blobsAt = 12 + 4 + 20 * static_cast<int64_t>(entries.size());
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    for (const SEntry& e : entries) {
        SRawEntry r;
        r.method = e.method;
        r.offset = static_cast<int32_t>(blobsAt + static_cast<int64_t>(raw.tail.size()));
        r.unpackedSize = static_cast<int32_t>(e.data.size());
        r.key = e.key;
        if (e.method == 0) {
            raw.tail.insert(raw.tail.end(), e.data.begin(), e.data.end());
        } else if (e.method == 1) {
            common::CInterfacePtr<IMemory> packed(
                compressor->Compress(e.data.data(), static_cast<uint32_t>(e.data.size())));
            if (!packed.IsValid()) return Fail(error, "compressing an entry failed");
            const auto* p = static_cast<const uint8_t*>(packed->GetData());
            raw.tail.insert(raw.tail.end(), p, p + packed->GetSize());
        } else {
            return Fail(error, "method must be 0 or 1");
        }
        r.storedSize = static_cast<int32_t>(blobsAt + static_cast<int64_t>(raw.tail.size()) - r.offset);
        if (blobsAt + static_cast<int64_t>(raw.tail.size()) > INT32_MAX) return Fail(error, "archive too large");
        raw.entries.push_back(r);
    }
    out = BuildRaw(raw);
    return true;
}

std::string ToCppSource(const std::vector<uint8_t>& archive, const std::string& namespace_, const std::string& symbol) {
    std::string s = "// Written by slkpack at build time.\nnamespace " + namespace_ +
                    " {\nextern const unsigned char " + symbol + "[];\nextern const unsigned long " + symbol +
                    "_size;\nconst unsigned char " + symbol + "[] = {";
    char buffer[8];
    for (size_t i = 0; i < archive.size(); ++i) {
        if (i % 24 == 0) s += "\n";
        std::snprintf(buffer, sizeof(buffer), "%u,", archive[i]);
        s += buffer;
    }
    s +=
        "\n};\nconst unsigned long " + symbol + "_size = sizeof(" + symbol + ");\n}  // namespace " + namespace_ + "\n";
    return s;
}

}  // namespace slkpack
