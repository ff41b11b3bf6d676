/*
 * Passes a movie's sound operations on to the sound engine's channel manager, with the handle
 * selecting the channel. The manager is looked up again on each call and no pointer is kept, so a
 * missing engine or manager gives false or 0 instead of a null access.
 */
#include "movie/soundtrack.h"

#include "sound/engine/soundengine.h"

namespace ovek {

namespace {

class CEngineSoundTrack final : public ISoundTrack {
public:
    bool HasChannels() override { return Channels() != nullptr; }
    bool Load(int32_t handle, const void* data, uint32_t size, int32_t group) override {
        // The engine itself is needed here as well as its manager, because the loop count is set
        // on the engine. That happens only after the channel has loaded, and a failure of either
        // step makes the result false.
        fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
        fenno::CSoundChannelManager* channels = engine ? engine->GetChannelManager() : nullptr;
        return channels && channels->LoadChannelFromMemory(handle, data, size, group) &&
               engine->SetLoopCount(handle, 1);
    }
    bool Play(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->Play(handle);
    }
    bool Stop(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->Stop(handle);
    }
    bool Seek(int32_t handle, int32_t ms) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->Seek(handle, ms);
    }
    bool IsPlaying(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->IsPlaying(handle);
    }
    bool IsPaused(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->IsPaused(handle);
    }
    int32_t GetPosition(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c ? c->GetPosition(handle) : 0;
    }
    // The player clamps a seek only to a length above 0, so a 0 leaves the requested time
    // unchanged.
    int32_t GetLength(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c ? c->GetLength(handle) : 0;
    }
    bool Release(int32_t handle) override {
        fenno::CSoundChannelManager* c = Channels();
        return c && c->Table().ReleaseChannel(handle);
    }

private:
    static fenno::CSoundChannelManager* Channels() {
        fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
        return engine ? engine->GetChannelManager() : nullptr;
    }
};

}  // namespace

ISoundTrack& EngineSoundTrack() {
    // Built on the first call and shared by every caller; it has no data members, so players
    // differ only by the handles they pass.
    static CEngineSoundTrack track;
    return track;
}

}  // namespace ovek
