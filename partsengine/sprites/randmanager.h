// The flat emitters' pool of random generators: one M-sequence generator per seed, so that an
// emitter asking for a seed again replays exactly the draws it made the first time, without
// seeding 521 words anew. The pool keeps at most its capacity of generators and drops the one
// made first when a new seed needs room.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/math/msequencerand.h"

namespace partsengine {

class CRandManager {
public:
    static constexpr int32_t kDefaultCapacity = 10;

    CRandManager();
    virtual ~CRandManager();
    CRandManager(const CRandManager&) = delete;
    CRandManager& operator=(const CRandManager&) = delete;

    // Makes the seed's generator current: a kept one is rewound to the start of its sequence
    // (its place in the making order stays); a new one is seeded, after the generators made
    // first have been dropped while capacity or more are kept.
    void Select(int32_t seed);
    // The generator selected last; null before the first Select.
    math::CMSequenceRand* Current() const { return m_current; }

    // The emitter sizes the pool to its particles' lifetime. 0 or below never drops anything.
    void SetCapacity(int32_t capacity) { m_capacity = capacity; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCount() const { return static_cast<int32_t>(m_generators.size()); }
    bool Holds(int32_t seed) const { return m_generators.count(seed) != 0; }

private:
    int32_t m_capacity = kDefaultCapacity;
    math::CMSequenceRand* m_current = nullptr;
    std::unordered_map<int32_t, std::unique_ptr<math::CMSequenceRand>> m_generators;
    // Seeds in the order their generators were made.
    std::vector<int32_t> m_order;
};

}  // namespace partsengine
