// A loaded particle effect: its emitters in file order, its loop frames, the sound that plays
// with it and a counter that tells views built from an older state to rebuild. Shared by every
// instance that shows it; the effect itself runs no simulation.
#pragma once

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "plovengine/particles/emitterindex.h"
#include "plovengine/particles/particleemitter.h"

namespace plovengine {

class CParticleEffect {
public:
    explicit CParticleEffect(std::string name) : m_name(std::move(name)) {}
    CParticleEffect(const CParticleEffect&) = delete;
    CParticleEffect& operator=(const CParticleEffect&) = delete;

    // An effect of more emitters is refused: each costs far more than its text, and views look
    // emitters up by name and folder for every particle.
    static constexpr int32_t kMaxEmitters = 4096;

    // Replaces the contents from the effect's tree. False for a null tree, more than kMaxEmitters
    // emitters (none read), an emitter sub-tree whose name has no leading integer or a missing
    // sub-tree (the emitters read so far stay), or memory that cannot be had (none kept).
    bool Load(IEXTreeReader* tree);

    int32_t GetEmitterCount() const { return static_cast<int32_t>(m_emitters.size()); }
    // Null out of range.
    CParticleEmitter* GetEmitter(int32_t index);
    const CParticleEmitter* GetEmitter(int32_t index) const;
    // The same, counted as an edit: the counter rises even for an index out of range. The
    // emitter's name and id are not changed through it, but through the two below.
    CParticleEmitter* GetEmitterForEdit(int32_t index);
    // Rename or re-number emitter n, counted as an edit; false out of range. Ids may then repeat
    // (only a load makes them unique): look-ups find the first.
    bool SetEmitterName(int32_t index, std::string name);
    bool SetEmitterId(int32_t index, int32_t id);
    // The first emitter of that name or id (-1 for none), from an index kept in step with every
    // change, so views may ask for every particle.
    int32_t FindEmitterByName(const std::string& name) const;
    int32_t FindEmitterById(int32_t id) const;
    // Emitter n and every folder above it are visible. A folder chain that comes back to an
    // emitter already met ends there and answers true, as a missing folder does.
    bool IsEmitterShown(int32_t index) const;
    // (first, last) over all emitters; (0, 0) without any.
    std::array<int32_t, 2> GetActiveFrameRange() const;

    const std::string& GetName() const { return m_name; }
    int32_t GetChangeCounter() const { return m_changeCounter; }
    int32_t GetLoopStartFrame() const { return m_loopStartFrame; }
    int32_t GetLoopEndFrame() const { return m_loopEndFrame; }
    const std::vector<CParticleEmitter>& Emitters() const { return m_emitters; }

    void SetSound(common::CInterfacePtr<IMemory> sound);
    common::CInterfacePtr<IMemory> GetSound() const;

private:
    bool LoadEmitters(IEXTreeReader* tree);
    void RenumberDuplicateIds();
    void IndexEmitters();

    int32_t m_changeCounter = 0;
    std::vector<CParticleEmitter> m_emitters;
    int32_t m_loopStartFrame = -1;
    int32_t m_loopEndFrame = -1;
    CEmitterIndex<std::string> m_byName;
    CEmitterIndex<int32_t> m_byId;
    mutable std::shared_mutex m_soundLock;
    common::CInterfacePtr<IMemory> m_sound;
    std::string m_name;
};

}  // namespace plovengine
