// zlib streams: the two inflaters behind IDecompressor must give the same answer on any bytes
// (and the same output when they succeed), and anything the compressor makes must unpack to
// exactly the original size and no other.
// Input: a 4-byte little-endian destination size (capped), then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/wembly/inflate.h"
#include "foundation/wembly/zlibcodec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr uint32_t kMaxDest = 1u << 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t destSize =
        (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24) %
        (kMaxDest + 1);
    const uint8_t* src = data + 4;
    const uint32_t srcSize = static_cast<uint32_t>(size - 4);

    std::vector<uint8_t> viaZlib(destSize, 0xCD);
    const bool zlibOk = wembly::InflateExactWithZlib(viaZlib.data(), destSize, srcSize ? src : nullptr, srcSize);
#if defined(TAMSEL_HAVE_LIBDEFLATE)
    std::vector<uint8_t> viaLibdeflate(destSize, 0xCD);
    const bool libdeflateOk =
        wembly::InflateExactWithLibdeflate(viaLibdeflate.data(), destSize, srcSize ? src : nullptr, srcSize);
    Check(zlibOk == libdeflateOk);
    if (zlibOk) Check(viaZlib == viaLibdeflate);
#endif
    auto decompressor = wembly::CreateZlibDecompressor();
    std::vector<uint8_t> viaObject(destSize, 0xCD);
    Check(decompressor->Decompress(viaObject.data(), destSize, srcSize ? src : nullptr, srcSize) == zlibOk);
    if (zlibOk) Check(viaObject == viaZlib);

    // Round trip of the raw input in the mode its first byte picks.
    auto compressor = wembly::CreateZlibCompressor(data[0] % 4);
    IMemory* packed = compressor->Compress(data, static_cast<uint32_t>(size));
    Check(packed != nullptr);
    const uint32_t packedSize = static_cast<uint32_t>(packed->GetSize());
    std::vector<uint8_t> back(size + 1, 0xCD);
    Check(decompressor->Decompress(back.data(), static_cast<uint32_t>(size), packed->GetData(), packedSize));
    Check(std::memcmp(back.data(), data, size) == 0);
    Check(!decompressor->Decompress(back.data(), static_cast<uint32_t>(size) - 1, packed->GetData(), packedSize));
    Check(!decompressor->Decompress(back.data(), static_cast<uint32_t>(size) + 1, packed->GetData(), packedSize));
    Check(!decompressor->Decompress(back.data(), static_cast<uint32_t>(size), packed->GetData(), packedSize - 1));
    packed->Release();
    return 0;
}
