/*
 * Plays a part's short sounds through two channel sets of the sound engine. The factories fix the
 * set and the source, a name or a memory block, and Play picks the matching call by whether a data
 * pointer is held. The channel manager is fetched anew on each use, so without one Play returns
 * false and the two set functions do nothing.
 */
#include "partsengine/sprites/partsound.h"

#include "sound/engine/soundengine.h"

namespace partsengine {
namespace {

constexpr int32_t kReplayGuardMs = 50;

// Null when there is no engine as well as when the engine returns no manager, so callers need a
// single test.
fenno::CSoundChannelManager* Channels() {
    fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
    return engine ? engine->GetChannelManager() : nullptr;
}

}  // namespace

common::CInterfacePtr<ISound> CSound::CreatePartSound(const std::string& fileName) {
    return common::CInterfacePtr<ISound>(new CSound(kPartSoundSet, fileName, nullptr, 0));
}

common::CInterfacePtr<ISound> CSound::CreateFileSound(const std::string& fileName) {
    return common::CInterfacePtr<ISound>(new CSound(kFlatSoundSet, fileName, nullptr, 0));
}

common::CInterfacePtr<ISound> CSound::CreateMemorySound(const void* data, int32_t size) {
    return common::CInterfacePtr<ISound>(new CSound(kFlatSoundSet, std::string(), data, size));
}

bool CSound::Play() {
    fenno::CSoundChannelManager* channels = Channels();
    if (!channels) return false;
    if (m_data) return channels->PlayInSet(m_set, m_data, m_size, 0);
    return channels->PlayByNameInSet(m_set, m_fileName, std::string());
}

void CreatePartsSoundGroups() {
    fenno::CSoundChannelManager* channels = Channels();
    if (!channels) return;
    for (int32_t set : {kFlatSoundSet, kPartSoundSet}) channels->Sets().ConfigureSet(set, kReplayGuardMs, true);
}

void StopPartsSounds() {
    fenno::CSoundChannelManager* channels = Channels();
    if (!channels) return;
    channels->Sets().ReleaseSet(kFlatSoundSet);
    channels->Sets().ReleaseSet(kPartSoundSet);
}

}  // namespace partsengine
