#include "plovengine/particles/particleeffect.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

#include "foundation/common/codepage.h"
#include "foundation/common/values.h"

namespace plovengine {

bool CParticleEffect::Load(IEXTreeReader* tree) {
    if (!tree) return false;
    try {
        const bool loaded = LoadEmitters(tree);
        IndexEmitters();  // also the emitters a failed load keeps
        return loaded;
    } catch (const std::bad_alloc&) {
        std::vector<CParticleEmitter>().swap(m_emitters);
        m_byName.Clear();
        m_byId.Clear();
        return false;
    }
}

void CParticleEffect::IndexEmitters() {
    m_byName.Clear();
    m_byId.Clear();
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        m_byName.Add(m_emitters[i].name, static_cast<int32_t>(i));
        m_byId.Add(m_emitters[i].id, static_cast<int32_t>(i));
    }
}

bool CParticleEffect::LoadEmitters(IEXTreeReader* tree) {
    SetSound({});
    m_emitters.clear();
    m_loopStartFrame = tree->GetInt(common::Cp932("ループ開始フレーム").c_str(), -1);
    m_loopEndFrame = tree->GetInt(common::Cp932("ループ終了フレーム").c_str(), -1);
    if (IEXTreeReader* list = tree->GetTree(common::Cp932("エミッタリスト").c_str())) {
        const int32_t count = list->CountTrees();
        if (count > kMaxEmitters) return false;
        for (int32_t i = 0; i < count; ++i) {
            common::CStringWrapper name;
            if (!list->GetTreeName(&name, i)) return false;
            IEXTreeReader* sub = list->GetTree(name.GetString());
            // As a "%d" scan: white space and a sign may lead, text after the digits is ignored;
            // a number beyond the int range saturates.
            const char* text = name.GetString();
            char* end = nullptr;
            const long long id = std::strtoll(text, &end, 10);
            if (end == text || !sub) return false;
            m_emitters.emplace_back(static_cast<int32_t>(std::clamp<long long>(id, INT32_MIN, INT32_MAX)), sub);
        }
    }
    RenumberDuplicateIds();
    ++m_changeCounter;
    return true;
}

void CParticleEffect::RenumberDuplicateIds() {
    // Equal ids: each emitter a, in order, gives every later emitter that has its id one more than
    // the largest id at that moment. The pairs are not tried one by one: the emitters of each id
    // are kept in order, and the largest id only grows (the id a renumbered emitter gave up stays
    // with a). Above INT32_MAX there is no "one more": the duplicate takes the lowest id from 1 up
    // that no emitter holds, so the ids still end unique.
    std::unordered_map<int32_t, std::set<size_t>> withId;
    int32_t largest = 0;
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        withId[m_emitters[i].id].insert(i);
        largest = std::max(largest, m_emitters[i].id);
    }
    const auto held = [&withId](int32_t id) {
        const auto found = withId.find(id);
        return found != withId.end() && !found->second.empty();
    };
    int32_t unheld = 1;  // ids are never given up while renumbering, so this only moves up
    std::vector<size_t> later;
    for (size_t a = 0; a < m_emitters.size(); ++a) {
        std::set<size_t>& same = withId[m_emitters[a].id];
        later.assign(same.upper_bound(a), same.end());
        for (size_t b : later) {
            int32_t renumbered;
            if (largest < INT32_MAX) {
                renumbered = largest + 1;
            } else {
                while (held(unheld)) ++unheld;
                renumbered = unheld;
            }
            same.erase(b);
            withId[renumbered].insert(b);
            m_emitters[b].id = renumbered;
            largest = std::max(largest, renumbered);
        }
    }
}

CParticleEmitter* CParticleEffect::GetEmitter(int32_t index) {
    return index >= 0 && index < GetEmitterCount() ? &m_emitters[static_cast<size_t>(index)] : nullptr;
}

const CParticleEmitter* CParticleEffect::GetEmitter(int32_t index) const {
    return index >= 0 && index < GetEmitterCount() ? &m_emitters[static_cast<size_t>(index)] : nullptr;
}

CParticleEmitter* CParticleEffect::GetEmitterForEdit(int32_t index) {
    ++m_changeCounter;
    return GetEmitter(index);
}

bool CParticleEffect::SetEmitterName(int32_t index, std::string name) {
    CParticleEmitter* emitter = GetEmitter(index);
    if (!emitter) return false;
    ++m_changeCounter;
    m_byName.Remove(emitter->name, index);
    emitter->name = std::move(name);
    m_byName.Add(emitter->name, index);
    return true;
}

bool CParticleEffect::SetEmitterId(int32_t index, int32_t id) {
    CParticleEmitter* emitter = GetEmitter(index);
    if (!emitter) return false;
    ++m_changeCounter;
    m_byId.Remove(emitter->id, index);
    emitter->id = id;
    m_byId.Add(id, index);
    return true;
}

int32_t CParticleEffect::FindEmitterByName(const std::string& name) const { return m_byName.First(name); }

int32_t CParticleEffect::FindEmitterById(int32_t id) const { return m_byId.First(id); }

bool CParticleEffect::IsEmitterShown(int32_t index) const {
    if (!GetEmitter(index)) return false;
    // Each step visits a new emitter, so more steps than emitters means a cycle.
    for (size_t steps = 0; steps <= m_emitters.size(); ++steps) {
        const CParticleEmitter& e = m_emitters[static_cast<size_t>(index)];
        if (!e.visible) return false;
        if (e.parentFolderUID == -1) return true;
        index = FindEmitterById(e.parentFolderUID);
        if (index < 0) return true;
    }
    return true;
}

std::array<int32_t, 2> CParticleEffect::GetActiveFrameRange() const {
    if (m_emitters.empty()) return {0, 0};
    std::array<int32_t, 2> range = m_emitters.front().GetActiveFrameRange();
    for (const CParticleEmitter& e : m_emitters) {
        const std::array<int32_t, 2> r = e.GetActiveFrameRange();
        range[0] = std::min(range[0], r[0]);
        range[1] = std::max(range[1], r[1]);
    }
    return range;
}

void CParticleEffect::SetSound(common::CInterfacePtr<IMemory> sound) {
    std::unique_lock lock(m_soundLock);
    m_sound = std::move(sound);
}

common::CInterfacePtr<IMemory> CParticleEffect::GetSound() const {
    std::shared_lock lock(m_soundLock);
    return m_sound;
}

}  // namespace plovengine
