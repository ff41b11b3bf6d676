// WAV sound data: RIFF/WAVE chunks walked up to "data"; PCM read from the open file or from a
// copy of the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/filesystem/filesystem.h"
#include "sound/data/sounddata.h"

namespace fenno {

class CSoundDataWav final : public common::SuicideRefCounter<ISoundData> {
public:
    CSoundDataWav() = default;
    ~CSoundDataWav() override;

    bool LoadFile(const char* path, uint32_t offset, uint32_t size) override;
    bool LoadMemory(const void* bytes, uint32_t size) override;
    bool Reset() override;
    bool Read(void* buffer, uint32_t wanted, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override;
    bool GetFormat(IWaveFormat* format) override;
    int32_t GetPosition() override;
    uint32_t GetSize() override { return m_dataSize; }

private:
    bool ParseMemory();
    bool ParseFile();
    void SetFormatFromBody(const uint8_t* body);

    filesystem::CFile m_file;
    uint32_t m_dataSize = 0;
    int32_t m_dataStart = -1;
    CWaveFormat m_format;
    uint32_t m_readPosition = 0;
    std::vector<uint8_t> m_copy;
};

}  // namespace fenno
