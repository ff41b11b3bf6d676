// Sound data played through a filter set: reads PCM from the wrapped data, runs the chain on it
// as floats and hands back PCM of the same format (made stereo when the source is mono and a
// filter needs two sides). Filters keep state between reads, so a set is never shared between
// sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sound/data/filterprocess.h"
#include "sound/data/sounddata.h"

namespace fenno {

class CSoundDataFiltered final : public common::SuicideRefCounter<ISoundData> {
public:
    // The set named `filterSetName` under "Ｅ＿音声加工" of the main EX list (none: no filters).
    // `format` is the format object that describes the source and that the caller hands to its
    // buffer: a mono source whose chain needs stereo makes it stereo in place (2 channels, block
    // align and byte rate doubled).
    CSoundDataFiltered(ISoundData* source, IWaveFormat* format, const std::string& filterSetName);
    CSoundDataFiltered(ISoundData* source, IWaveFormat* format, FilterChain chain);

    bool LoadFile(const char*, uint32_t, uint32_t) override { return false; }
    bool LoadMemory(const void*, uint32_t) override { return false; }
    bool Reset() override;
    // Up to `wanted` bytes of filtered PCM, whole frames. While the source delivers what is
    // asked, that much; past its end the chain's tail follows, as much of it as GetSize
    // counted. Every sample is saturated to its range (not a number: 0).
    bool Read(void* buffer, uint32_t wanted, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override;
    bool GetFormat(IWaveFormat* format) override;
    // The source's position (doubled when upmixing) plus the tail handed out since the last seek.
    int32_t GetPosition() override;
    // The source's size (doubled when upmixing) plus the longest tail of the chain.
    uint32_t GetSize() override;

    bool IsUpmixing() const { return m_upmix; }
    size_t GetChainLength() const { return m_chain.size(); }

private:
    struct SLayout {
        uint32_t sampleBytes;       // 1 or 2
        uint32_t channels;          // of the output
        uint32_t sourceFrameBytes;  // of the source
        uint32_t frameBytes() const { return sampleBytes * channels; }
    };
    // False for formats other than 1 or 2 channels of 8 or 16 bits.
    bool Layout(SLayout& layout) const;
    int64_t TailFrames(const SLayout& layout) const;
    bool Filter(const SLayout& layout, const uint8_t* raw, uint32_t sourceBytes, int64_t outFrames, uint8_t* out);

    common::CInterfacePtr<ISoundData> m_source;
    common::CInterfacePtr<IWaveFormat> m_format;
    FilterChain m_chain;
    bool m_upmix = false;
    // Frames handed out past the source's end since the last seek; the feeding thread reads while
    // the buffer asks for the position.
    std::atomic<int64_t> m_tailFramesOut{0};
};

}  // namespace fenno
