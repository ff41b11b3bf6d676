// The output side the sound channels talk to: a playable buffer and the factory that makes
// them. Positions and lengths are in milliseconds, loop points in sample frames.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "sound/data/sounddata.h"

namespace fenno {

class ISoundBuffer : public IInterface {
public:
    virtual bool SetData(ISoundData* data, IWaveFormat* format) = 0;
    virtual bool Unload() = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    // Linear, 1 = full.
    virtual bool SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetLength() = 0;
    // Passes: 1 plays once, n n times, 0 without end.
    virtual bool SetLoopCount(int32_t count) = 0;
    virtual int32_t GetLoopCount() = 0;
    virtual bool SetLoopPoints(int32_t startFrame, int32_t endFrame) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool IsPaused() = 0;
    virtual bool Seek(int32_t ms) = 0;
    virtual bool StartThread() = 0;
    virtual bool IsThreadAlive() = 0;

protected:
    ~ISoundBuffer() = default;
};

class ISoundBufferFactory : public IInterface {
public:
    // A whole-sound buffer, or a streaming one; the caller owns its one reference.
    virtual ISoundBuffer* CreateBuffer(bool streaming) = 0;

protected:
    ~ISoundBufferFactory() = default;
};

// Hundredths of a decibel of a linear volume: 1 and above 0, 0 and below -10000, else
// 2000 × log10(v) rounded to the nearest integer and held to -10000 at least.
int32_t VolumeToMillibels(float volume);

}  // namespace fenno
