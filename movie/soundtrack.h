// The sound engine's channels as the movie player uses them for a movie's embedded sound. The
// player's clock follows the channel's play position, so tests put a channel of their own here.
#pragma once

#include <cstdint>

namespace ovek {

class ISoundTrack {
public:
    virtual ~ISoundTrack() = default;
    // The channel manager exists; every other call answers false or 0 without it.
    virtual bool HasChannels() = 0;
    // Loads the channel of the handle from a complete sound file image in the volume group
    // (negative: the channel kind's default) and makes it play once.
    virtual bool Load(int32_t handle, const void* data, uint32_t size, int32_t group) = 0;
    virtual bool Play(int32_t handle) = 0;
    virtual bool Stop(int32_t handle) = 0;
    virtual bool Seek(int32_t handle, int32_t ms) = 0;
    // Playing and not paused.
    virtual bool IsPlaying(int32_t handle) = 0;
    // Paused by the sound library: it still has its place, and plays on from there.
    virtual bool IsPaused(int32_t handle) = 0;
    // Milliseconds played (where it stands when paused); 0 when neither playing nor paused.
    virtual int32_t GetPosition(int32_t handle) = 0;
    // The sound's length in milliseconds; 0 when neither playing nor paused.
    virtual int32_t GetLength(int32_t handle) = 0;
    // Gives the channel back to the pool.
    virtual bool Release(int32_t handle) = 0;
};

// The sound engine's (fenno::GetSoundEngine()); each call finds the engine anew, so it may come
// and go.
ISoundTrack& EngineSoundTrack();

}  // namespace ovek
