// ZLB entries of the 3-D archive from hostile bytes. The first byte picks what the rest is:
//   0: the whole entry, header and stream;
//   1: a header whose two sizes are the next 8 bytes, around a valid zlib stream of what follows,
//      since random bytes rarely inflate.
// A successful unpack must give exactly the size its header states, and a packed size of 0 an
// empty memory object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"
#include "plovengine/resource/loadedfiledata.h"
#include "plovengine/resource/zlb.h"

namespace {

IDecompressor* Decompressor() {
    static common::CInterfacePtr<IDecompressor> d = wembly::CreateZlibDecompressor();
    return d.Get();
}

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void Check(const std::vector<uint8_t>& entry) {
    common::CInterfacePtr<IMemory> out;
    const bool ok = plovengine::UnpackZlb(entry.data(), static_cast<int32_t>(entry.size()), Decompressor(), out);
    if (!ok) {
        if (out.IsValid()) std::abort();  // a failure hands nothing out
        return;
    }
    if (out.IsNull() || entry.size() < 16) std::abort();
    const int32_t packed = Le32(entry.data() + 12);
    const int32_t expected = packed <= 0 ? 0 : Le32(entry.data() + 8);
    if (out->GetSize() != expected) std::abort();
    // Every byte was written by the inflate: reading them all must be defined.
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < out->GetSize(); ++i) sum = static_cast<uint8_t>(sum + out->GetData()[i]);
    plovengine::CLoadedFileData data;
    data.Memory() = out;
    if (data.Size() != expected || (expected > 0 && data.Data() != out->GetData())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0] % 2;
    ++data;
    --size;
    if (mode == 0) {
        Check(std::vector<uint8_t>(data, data + size));
        return 0;
    }
    if (size < 8) return 0;
    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    common::CInterfacePtr<IMemory> stream(compressor->Compress(data + 8, static_cast<uint32_t>(size - 8)));
    if (stream.IsNull()) std::abort();
    std::vector<uint8_t> entry = {'Z', 'L', 'B', 0, 0, 0, 0, 0};
    entry.insert(entry.end(), data, data + 8);
    entry.insert(entry.end(), stream->GetData(), stream->GetData() + stream->GetSize());
    Check(entry);
    return 0;
}
