// The counted byte buffer in which archive entries, decoded files and save images travel.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common/interface.h"

// The protected, non-virtual destructor means a holder cannot delete through this interface; a
// reference is given back with Release.
class IMemory : public IInterface {
public:
    virtual bool Reset(int32_t size) = 0;
    virtual bool Resize(int32_t size) = 0;
    virtual void Clear() = 0;
    virtual int32_t GetSize() = 0;
    virtual uint8_t* GetData() = 0;

protected:
    ~IMemory() = default;
};

namespace common {

// The count starts at 1, owned by the creator, and the last Release runs delete, so instances must
// come from new.
class CIMemory : public SuicideRefCounter<IMemory> {
public:
    CIMemory() = default;
    CIMemory(const void* data, int32_t length) {
        if (data && length > 0) {
            auto* p = static_cast<const uint8_t*>(data);
            m_bytes.assign(p, p + length);
        }
    }

    // Zeroes the whole buffer, old content included, whereas Resize keeps the bytes that still fit
    // and zeroes only the growth. A negative size changes nothing.
    bool Reset(int32_t size) override {
        if (size < 0) return false;
        m_bytes.assign(static_cast<size_t>(size), 0);
        return true;
    }
    bool Resize(int32_t size) override {
        if (size < 0) return false;
        m_bytes.resize(static_cast<size_t>(size), 0);
        return true;
    }
    void Clear() override { m_bytes.clear(); }
    int32_t GetSize() override { return static_cast<int32_t>(m_bytes.size()); }
    // The pointer is invalidated when Reset or Resize reallocates.
    uint8_t* GetData() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace common
