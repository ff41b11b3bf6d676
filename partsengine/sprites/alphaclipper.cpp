#include "partsengine/sprites/alphaclipper.h"

#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

void CAlphaClipperManager::IncrementUse(int32_t part) {
    if (part <= 0) return;
    int32_t& uses = m_useCounts[part];
    if (uses < INT32_MAX) ++uses;
}

void CAlphaClipperManager::DecrementUse(int32_t part) {
    if (part < 1) return;
    const auto it = m_useCounts.find(part);
    if (it != m_useCounts.end() && it->second > INT32_MIN) --it->second;
}

int32_t CAlphaClipperManager::GetUse(int32_t part) const {
    const auto it = m_useCounts.find(part);
    return it == m_useCounts.end() ? 0 : it->second;
}

bool CAlphaClipperManager::Save(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(static_cast<int32_t>(m_useCounts.size()));
    for (const auto& [part, uses] : m_useCounts) {
        out.WriteInt32(part);
        out.WriteInt32(uses);
    }
    return true;
}

bool CAlphaClipperManager::Load(fileimage::CFileImageAnalyser& in) {
    m_useCounts.clear();
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // Nothing is reserved from the count: a damaged one only makes the reads below run out. Each
    // entry kept costs a unit of the image's load budget.
    for (int32_t i = 0; i < count; ++i) {
        int32_t part = 0, uses = 0;
        if (!in.ReadInt32(part) || !in.ReadInt32(uses) || !TakePartsImageRecords(1)) return false;
        m_useCounts.emplace(part, uses);
    }
    return true;
}

}  // namespace partsengine
