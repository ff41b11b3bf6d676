// The effect's look-up of its emitters by name and by id: for each key, every emitter that holds
// it, so the first is at hand. The rule: the index changes in the same step as the emitters.
// An emitter's name and id can only be set by its effect, which rebuilds the index after each
// load and moves the one entry on every rename or re-number; so an answer is never stale and a
// look-up never scans.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>

namespace plovengine {

template <class Key>
class CEmitterIndex {
public:
    void Clear() { m_holders.clear(); }
    void Add(const Key& key, int32_t index) { m_holders[key].insert(index); }
    void Remove(const Key& key, int32_t index) {
        const auto found = m_holders.find(key);
        if (found == m_holders.end()) return;
        found->second.erase(index);
        if (found->second.empty()) m_holders.erase(found);
    }
    // The lowest index of an emitter holding the key; -1 for none.
    int32_t First(const Key& key) const {
        const auto found = m_holders.find(key);
        return found == m_holders.end() ? -1 : *found->second.begin();
    }

private:
    std::unordered_map<Key, std::set<int32_t>> m_holders;  // never an empty set
};

}  // namespace plovengine
