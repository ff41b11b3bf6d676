/*
 * Builds ZLB entries and LITP blocks as byte vectors, and turns a text of numbers into the floats
 * a LITP block carries. ParseLitpValues fills the array that BuildLitp then writes, while BuildZlb
 * stands apart and packs its bytes with the zlib compressor. The header integers of both builders
 * go through PutInt32, which fixes the byte order. No state is kept between calls.
 */
#include "tools/plovpack/plovpack.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"

namespace plovpack {

namespace {

void PutInt32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first on any host: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BuildZlb(const std::vector<uint8_t>& plain, const SZlbOptions& options) {
    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    common::CInterfacePtr<IMemory> packed(compressor->Compress(plain.data(), static_cast<uint32_t>(plain.size())));
    std::vector<uint8_t> out = {'Z', 'L', 'B', 0};
    PutInt32(out, 0);
    const int64_t unpacked = options.unpackedSize >= 0 ? options.unpackedSize : static_cast<int64_t>(plain.size());
    // Without a valid result from the compressor the packed size is 0 and no stream follows, so
    // the entry is just its 16 header bytes.
    const int64_t packedSize = packed.IsValid() ? packed->GetSize() : 0;
    PutInt32(out, static_cast<uint32_t>(unpacked));
    PutInt32(out, static_cast<uint32_t>(options.packedSize >= 0 ? options.packedSize : packedSize));
    if (packed.IsValid() && packedSize > 0) out.insert(out.end(), packed->GetData(), packed->GetData() + packedSize);
    return out;
}

std::vector<uint8_t> BuildLitp(const LitpValues& values, int32_t version) {
    std::vector<uint8_t> out = {'L', 'I', 'T', 'P'};
    PutInt32(out, static_cast<uint32_t>(version));
    for (float v : values) PutInt32(out, std::bit_cast<uint32_t>(v));
    return out;
}

bool ParseLitpValues(const std::string& text, LitpValues& values, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    // The added newline flushes a last word that ends with the text.
    for (char c : text + "\n") {
        if (comment) {
            if (c == '\n') comment = false;
            continue;
        }
        const bool separator = c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#';
        if (!separator) {
            word += c;
            continue;
        }
        // Runs of separators make no empty words: "1,,2" is two values.
        if (!word.empty()) words.push_back(word);
        word.clear();
        comment = c == '#';
    }
    if (words.size() != values.size()) {
        error = "expected " + std::to_string(values.size()) + " values, found " + std::to_string(words.size());
        return false;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        char* end = nullptr;
        errno = 0;
        // Other lengths go to strtof, which also reads hexadecimal floats: "0x1p3" is 8.
        if (w.size() == 10 && (w.compare(0, 2, "0x") == 0 || w.compare(0, 2, "0X") == 0)) {
            const unsigned long bits = std::strtoul(w.c_str() + 2, &end, 16);
            if (*end == '\0' && errno == 0) {
                values[i] = std::bit_cast<float>(static_cast<uint32_t>(bits));
                continue;
            }
        } else {
            const float v = std::strtof(w.c_str(), &end);
            if (end != w.c_str() && *end == '\0' && errno == 0) {
                values[i] = v;
                continue;
            }
        }
        // Values before the bad one are already stored in the caller's array.
        error = "value " + std::to_string(i) + " (\"" + w + "\") is not a number";
        return false;
    }
    return true;
}

}  // namespace plovpack
