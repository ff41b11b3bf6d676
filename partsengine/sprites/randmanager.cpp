#include "partsengine/sprites/randmanager.h"

namespace partsengine {

CRandManager::CRandManager() { m_order.reserve(kDefaultCapacity); }

CRandManager::~CRandManager() = default;

void CRandManager::Select(int32_t seed) {
    m_current = nullptr;
    if (auto it = m_generators.find(seed); it != m_generators.end()) {
        it->second->Rewind();
        m_current = it->second.get();
        return;
    }
    if (m_capacity > 0 && static_cast<int64_t>(m_order.size()) >= m_capacity) {
        // The oldest ones go in one step: erasing from the front one by one would move the
        // whole order each time.
        const size_t drop = m_order.size() - static_cast<size_t>(m_capacity) + 1;
        for (size_t i = 0; i < drop; ++i) m_generators.erase(m_order[i]);
        m_order.erase(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    auto generator = std::make_unique<math::CMSequenceRand>();
    generator->Seed(static_cast<uint32_t>(seed));
    m_current = generator.get();
    m_generators.emplace(seed, std::move(generator));
    m_order.push_back(seed);
}

}  // namespace partsengine
