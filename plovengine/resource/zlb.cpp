#include "plovengine/resource/zlb.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace plovengine {

bool UnpackZlb(const uint8_t* entry, int32_t size, IDecompressor* decompressor, common::CInterfacePtr<IMemory>& out) {
    if (!entry || size <= 0) return false;
    fileimage::CFileImageAnalyser reader(entry, static_cast<size_t>(size));
    std::string magic;
    int32_t version = 0, unpacked = 0, packed = 0;
    if (!reader.ReadFixedString(magic, 4) || !reader.ReadInt32(version) || !reader.ReadInt32(unpacked) ||
        !reader.ReadInt32(packed))
        return false;
    if (magic != "ZLB" || version != 0) return false;
    if (packed <= 0) {
        out.Attach(new common::CIMemory());
        return true;
    }
    if (static_cast<size_t>(packed) > reader.GetRemaining()) return false;
    // Refused before anything is sized: a damaged header cannot ask for gigabytes.
    if (unpacked < 0 || unpacked > kMaxZlbUnpackedSize ||
        !wembly::InflatedSizePlausible(static_cast<uint64_t>(packed), static_cast<uint64_t>(unpacked)))
        return false;
    if (!decompressor) return false;
    // The buffer grows as the stream yields: a stream that ends early has cost what it held.
    auto* bytes = new common::CIMemory();
    common::CInterfacePtr<IMemory> memory(bytes);
    if (!wembly::InflateGrowing(bytes->Bytes(), static_cast<uint64_t>(unpacked), reader.GetCursor(),
                                static_cast<size_t>(packed)))
        return false;
    out = std::move(memory);
    return true;
}

}  // namespace plovengine
