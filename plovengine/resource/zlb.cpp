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

CFilledMemory* CFilledMemory::Make(int32_t size) {
    if (size < 0) return nullptr;
    auto* memory = new CFilledMemory();
    if (size > 0) {
        memory->m_bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!memory->m_bytes) {
            memory->Release();
            return nullptr;
        }
    }
    memory->m_size = size;
    return memory;
}

bool CFilledMemory::Reset(int32_t size) {
    if (size < 0) return false;
    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(size)]() : nullptr);
    if (size > 0 && !bytes) return false;
    m_bytes = std::move(bytes);
    m_size = size;
    return true;
}

bool CFilledMemory::Resize(int32_t size) {
    if (size < 0) return false;
    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(size)]() : nullptr);
    if (size > 0 && !bytes) return false;
    if (size > 0 && m_size > 0) std::memcpy(bytes.get(), m_bytes.get(), static_cast<size_t>(std::min(size, m_size)));
    m_bytes = std::move(bytes);
    m_size = size;
    return true;
}

void CFilledMemory::Clear() {
    m_bytes.reset();
    m_size = 0;
}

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
    if (unpacked < 0 || !wembly::InflatedSizePlausible(static_cast<uint64_t>(packed), static_cast<uint64_t>(unpacked)))
        return false;
    if (!decompressor) return false;
    common::CInterfacePtr<IMemory> memory(CFilledMemory::Make(unpacked));
    if (memory.IsNull()) return false;
    if (!decompressor->Decompress(memory->GetData(), static_cast<uint32_t>(unpacked), reader.GetCursor(),
                                  static_cast<uint32_t>(packed)))
        return false;
    out = std::move(memory);
    return true;
}

}  // namespace plovengine
