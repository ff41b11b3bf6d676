// The bytes of one loaded 3-D file: a memory object when it came from the archive (unpacked
// there, never copied), a byte vector when it was read from the debug folder.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"

namespace plovengine {

class CLoadedFileData {
public:
    // The memory's bytes when memory is held; else the vector's, null when it is empty.
    const uint8_t* Data() const {
        if (IMemory* memory = m_memory.Get()) return memory->GetData();
        return m_bytes.empty() ? nullptr : m_bytes.data();
    }
    int32_t Size() const {
        if (IMemory* memory = m_memory.Get()) return memory->GetSize();
        return static_cast<int32_t>(m_bytes.size());
    }
    bool HasData() const { return m_memory.IsValid() || !m_bytes.empty(); }
    void Reset() {
        std::vector<uint8_t>().swap(m_bytes);
        m_memory.Reset();
    }

    common::CInterfacePtr<IMemory>& Memory() { return m_memory; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    common::CInterfacePtr<IMemory> m_memory;
    std::vector<uint8_t> m_bytes;
};

}  // namespace plovengine
