// How many components use each part as their alpha-clip part: the parts registry keeps the
// counts and saves them with the parts data.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class CAlphaClipperManager {
public:
    CAlphaClipperManager() = default;
    virtual ~CAlphaClipperManager() = default;

    // Numbers of 0 or below are ignored; a number not counted yet starts at 0.
    void IncrementUse(int32_t part);
    // Numbers below 1 and numbers not counted are ignored; a count may go to 0 or below and stays.
    void DecrementUse(int32_t part);
    // 0 for a number not counted.
    int32_t GetUse(int32_t part) const;
    bool Contains(int32_t part) const { return m_useCounts.count(part) != 0; }
    const std::map<int32_t, int32_t>& Counts() const { return m_useCounts; }

    // Count, then (part, uses) pairs in ascending part order.
    bool Save(fileimage::CFileImageMaker& out) const;
    // Empties the table first. A count of 0 or below gives an empty table; pairs are read one by
    // one (a part met twice keeps its first count), and data that ends inside the pairs keeps
    // the pairs read and answers false.
    bool Load(fileimage::CFileImageAnalyser& in);

private:
    // Ordered, so that the same table always saves as the same bytes.
    std::map<int32_t, int32_t> m_useCounts;
};

}  // namespace partsengine
