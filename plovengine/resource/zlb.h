// The ZLB container of the 3-D archive: every data file is stored as "ZLB" and a NUL, int32
// version 0, int32 unpacked size, int32 packed size (little-endian), then one zlib stream.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/wembly/zlibcodec.h"

namespace plovengine {

inline constexpr int32_t kZlbHeaderSize = 16;

// Unpacks one ZLB entry. A packed size of 0 or less gives a new empty memory object (the unpacked
// size is not looked at). False, with out untouched, for a short header, another magic, a version
// other than 0, a packed size past the entry, an unpacked size that is negative or more than deflate
// can make of the packed bytes, or a stream that does not inflate to exactly the unpacked size.
// Nothing is locked: the decompressor keeps no state between calls.
bool UnpackZlb(const uint8_t* entry, int32_t size, IDecompressor* decompressor, common::CInterfacePtr<IMemory>& out);

// A byte buffer whose bytes are filled by the caller right after it is made (an inflate target):
// unlike common::CIMemory it does not clear them first. Reset and Resize clear as usual.
class CFilledMemory : public common::SuicideRefCounter<IMemory> {
public:
    // Null when the size is negative or cannot be had.
    static CFilledMemory* Make(int32_t size);

    bool Reset(int32_t size) override;
    bool Resize(int32_t size) override;
    void Clear() override;
    int32_t GetSize() override { return m_size; }
    uint8_t* GetData() override { return m_size > 0 ? m_bytes.get() : nullptr; }

private:
    CFilledMemory() = default;

    std::unique_ptr<uint8_t[]> m_bytes;
    int32_t m_size = 0;
};

}  // namespace plovengine
