#include "plovengine/particles/particleeffect.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "foundation/common/codepage.h"
#include "foundation/common/values.h"

namespace plovengine {

bool CParticleEffect::Load(IEXTreeReader* tree) {
    if (!tree) return false;
    SetSound({});
    m_emitters.clear();
    m_loopStartFrame = tree->GetInt(common::Cp932("ループ開始フレーム").c_str(), -1);
    m_loopEndFrame = tree->GetInt(common::Cp932("ループ終了フレーム").c_str(), -1);
    if (IEXTreeReader* list = tree->GetTree(common::Cp932("エミッタリスト").c_str())) {
        const int32_t count = list->CountTrees();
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
    // Equal ids: the later one takes one more than the largest id at that moment.
    for (size_t a = 0; a < m_emitters.size(); ++a)
        for (size_t b = a + 1; b < m_emitters.size(); ++b) {
            if (m_emitters[a].id != m_emitters[b].id) continue;
            int32_t largest = 0;
            for (const CParticleEmitter& e : m_emitters) largest = std::max(largest, e.id);
            // A largest id of INT32_MAX has no successor: the duplicate wraps to the lowest.
            m_emitters[b].id = static_cast<int32_t>(static_cast<uint32_t>(largest) + 1u);
        }
    ++m_changeCounter;
    return true;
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

int32_t CParticleEffect::FindEmitterByName(const std::string& name) const {
    for (size_t i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t CParticleEffect::FindEmitterById(int32_t id) const {
    for (size_t i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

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
