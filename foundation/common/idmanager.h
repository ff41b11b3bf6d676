// Hands out numeric ids from a fixed range and remembers which ones are in use, so that
// objects made without an explicit number get the smallest free one and numbers chosen by
// a script are never handed out twice.
#pragma once

#include <cstdint>
#include <vector>

namespace fileimage {
class CFileImageAnalyser;
class CFileImageMaker;
}  // namespace fileimage

namespace common {

class CIDManager {
public:
    // The range is first .. first + count - 1; end wraps around in 32 bits.
    CIDManager(int32_t first, int32_t count);
    virtual ~CIDManager() = default;

    // The smallest free id of the range, now marked used; -1 when the range is full.
    int32_t Allocate();
    // Marks an id chosen elsewhere as used.
    void Reserve(int32_t id);
    void Free(int32_t id);
    bool IsUsed(int32_t id) const;

    // The used ids, then the extra list: each an int32 count and that many int32 values.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // Images older than data version 40 carry no ids: nothing is read or changed. False when
    // the data ends early; the lists then keep what was read.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    int32_t GetFirst() const { return m_first; }
    int32_t GetEnd() const { return m_end; }
    int32_t GetCount() const { return m_count; }
    const std::vector<int32_t>& GetUsed() const { return m_used; }
    const std::vector<int32_t>& GetExtra() const { return m_extra; }

private:
    bool InRange(int32_t id) const;
    void NormaliseUsed();

    int32_t m_first;
    int32_t m_end;
    int32_t m_count;
    std::vector<int32_t> m_used;   // ascending, no duplicates, nothing below first
    std::vector<int32_t> m_extra;  // saved and loaded, never filled by the runner itself
};

}  // namespace common
