// The sample format of sound data, and the conversions between PCM bytes and milliseconds.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

// Six values of a PCM format record, in the order of the standard wave header.
class IWaveFormat : public IInterface {
public:
    virtual int32_t GetFormatTag() = 0;
    virtual int32_t GetChannels() = 0;
    virtual int32_t GetSamplesPerSec() = 0;
    virtual int32_t GetAvgBytesPerSec() = 0;
    virtual int32_t GetBlockAlign() = 0;
    virtual int32_t GetBitsPerSample() = 0;
    virtual void SetFormatTag(int32_t value) = 0;
    virtual void SetChannels(int32_t value) = 0;
    virtual void SetSamplesPerSec(int32_t value) = 0;
    virtual void SetAvgBytesPerSec(int32_t value) = 0;
    virtual void SetBlockAlign(int32_t value) = 0;
    virtual void SetBitsPerSample(int32_t value) = 0;

protected:
    ~IWaveFormat() = default;
};

namespace fenno {

// All six values 0 at construction.
class CWaveFormat : public common::SuicideRefCounter<IWaveFormat> {
public:
    int32_t GetFormatTag() override { return m_formatTag; }
    int32_t GetChannels() override { return m_channels; }
    int32_t GetSamplesPerSec() override { return m_samplesPerSec; }
    int32_t GetAvgBytesPerSec() override { return m_avgBytesPerSec; }
    int32_t GetBlockAlign() override { return m_blockAlign; }
    int32_t GetBitsPerSample() override { return m_bitsPerSample; }
    void SetFormatTag(int32_t value) override { m_formatTag = value; }
    void SetChannels(int32_t value) override { m_channels = value; }
    void SetSamplesPerSec(int32_t value) override { m_samplesPerSec = value; }
    void SetAvgBytesPerSec(int32_t value) override { m_avgBytesPerSec = value; }
    void SetBlockAlign(int32_t value) override { m_blockAlign = value; }
    void SetBitsPerSample(int32_t value) override { m_bitsPerSample = value; }

private:
    int32_t m_formatTag = 0;
    int32_t m_channels = 0;
    int32_t m_samplesPerSec = 0;
    int32_t m_avgBytesPerSec = 0;
    int32_t m_blockAlign = 0;
    int32_t m_bitsPerSample = 0;
};

// Bytes of one sample frame: the block align when set, else bits × channels ÷ 8 when that is
// at least one byte, else 4.
uint32_t GetFrameSize(IWaveFormat* format);
// Whole frames in `ms` (rate 44100 when the format has none), as bytes.
uint32_t BytesFromMs(IWaveFormat* format, uint32_t ms);
// Milliseconds of the frames that hold `bytes` (a partial frame counts as one), rounded down.
uint32_t MsFromBytes(IWaveFormat* format, uint32_t bytes);
// Through the average byte rate when it is set, else MsFromBytes.
uint32_t MsFromBytesFast(IWaveFormat* format, uint32_t bytes);

}  // namespace fenno
