// What one EX load may still make of the data model. Every stored record, however small, becomes
// an object of a few hundred bytes, so the number of objects, not the size of the source, is what
// bounds the memory a load takes (formatconst::kEXMaxValues).
#pragma once

#include <cstdint>

#include "foundation/common/formatconstants.h"

namespace exfile {

class CValueBudget {
public:
    // False, and nothing taken, when n more objects would pass the cap.
    bool Take(int64_t n = 1) {
        if (n > m_left) {
            m_exhausted = true;
            return false;
        }
        m_left -= n;
        return true;
    }
    bool Exhausted() const { return m_exhausted; }

private:
    int64_t m_left = formatconst::kEXMaxValues;
    bool m_exhausted = false;
};

}  // namespace exfile
