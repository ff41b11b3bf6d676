// Sound data: the PCM bytes of a sound file, pulled by a sound buffer at its own pace. WAV
// (RIFF/WAVE PCM, from a file or a memory copy) and Ogg Vorbis (decoded from a memory copy).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "sound/data/waveformat.h"

// One buffer reads it at a time; the object holds no lock.
class ISoundData : public IInterface {
public:
    // The file at `path`; offset and size (0xFFFFFFFF: to the end) choose a part of it where
    // the format reads from a copy.
    virtual bool LoadFile(const char* path, uint32_t offset, uint32_t size) = 0;
    // The bytes are copied.
    virtual bool LoadMemory(const void* bytes, uint32_t size) = 0;
    // Forgets everything loaded.
    virtual bool Reset() = 0;
    // Up to `wanted` PCM bytes; false (0 delivered) at the end of the data or on a failure.
    virtual bool Read(void* buffer, uint32_t wanted, uint32_t* delivered) = 0;
    // To a PCM byte position.
    virtual bool Seek(uint32_t position) = 0;
    virtual bool IsOpen() = 0;
    // Writes the six format values; false when nothing is loaded.
    virtual bool GetFormat(IWaveFormat* format) = 0;
    // PCM bytes from the start of the data to the read position; -1 when nothing is loaded.
    virtual int32_t GetPosition() = 0;
    // Total PCM bytes.
    virtual uint32_t GetSize() = 0;

protected:
    ~ISoundData() = default;
};

namespace fenno {

enum SoundDataType : int { kSoundDataUnknown = -1, kSoundDataWav = 0, kSoundDataOgg = 1 };

// From the leading bytes: 1 for "Ogg", 0 for "RIFF"…"WAVE", -1 otherwise or below 12 bytes.
int DetectSoundDataType(const void* bytes, uint32_t size);

// The data of the detected kind, loaded from a copy of the bytes, its format written into
// `format`; empty for an unknown kind, a null format or a failed load.
common::CInterfacePtr<ISoundData> CreateSoundDataFromMemory(const void* bytes, uint32_t size, IWaveFormat* format);

// Why bytes that CreateSoundDataFromMemory refused are no sound, in words for the trace: the kind
// their first bytes show and, for a WAV, the format its "fmt " chunk names.
std::string DescribeUnloadableSound(const void* bytes, uint32_t size);
// "format tag 3, 32 bits, 2 channels, 44100 Hz".
std::string DescribeWaveFormat(IWaveFormat* format);

}  // namespace fenno
