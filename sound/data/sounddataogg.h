// Ogg Vorbis sound data: the whole compressed file kept in memory and decoded lazily into
// 16-bit little-endian interleaved PCM.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sound/data/sounddata.h"

struct OggVorbis_File;

namespace fenno {

// The PCM byte count of a stream of `totalSamples` frames (16-bit samples); false when the
// decoder reported an error (a negative total) or the count has no non-negative 32-bit value.
bool OggPcmBytes(int64_t totalSamples, int channels, long rate, uint32_t* bytes);

class CSoundDataOgg final : public common::SuicideRefCounter<ISoundData> {
public:
    CSoundDataOgg();
    ~CSoundDataOgg() override;

    bool LoadFile(const char* path, uint32_t offset, uint32_t size) override;
    bool LoadMemory(const void* bytes, uint32_t size) override;
    bool Reset() override;
    bool Read(void* buffer, uint32_t wanted, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override { return m_opened; }
    bool GetFormat(IWaveFormat* format) override;
    int32_t GetPosition() override { return static_cast<int32_t>(m_delivered); }
    uint32_t GetSize() override { return m_totalBytes; }

    // The decoder's callbacks over the copy.
    size_t CallbackRead(void* out, size_t size, size_t count);
    int CallbackSeek(int64_t offset, int whence);
    long CallbackTell();

private:
    bool Open();
    void CloseDecoder();

    std::deque<std::vector<uint8_t>> m_decoded;  // decoded, not yet delivered; oldest first
    size_t m_frontUsed = 0;                      // bytes of the front chunk already delivered
    std::vector<uint8_t> m_copy;
    int32_t m_channels = 0;
    int32_t m_rate = 0;
    int32_t m_blockAlign = 0;
    int32_t m_avgBytesPerSec = 0;
    size_t m_cursor = 0;
    std::unique_ptr<OggVorbis_File> m_vorbis;
    bool m_opened = false;
    int64_t m_totalSamples = 0;
    uint32_t m_totalBytes = 0;
    uint32_t m_delivered = 0;
};

}  // namespace fenno
