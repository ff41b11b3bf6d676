// The short sounds of parts: a state's on-cursor and click sounds (set 3) and the sounds of
// flat animations (set 2), played through the sound engine's multi-channel sets.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace partsengine {

class ISound : public IInterface {
public:
    virtual bool Play() = 0;

protected:
    ~ISound() = default;
};

inline constexpr int32_t kFlatSoundSet = 2;
inline constexpr int32_t kPartSoundSet = 3;

class CSound final : public common::SuicideRefCounter<ISound> {
public:
    // A part state's sound, by name.
    static common::CInterfacePtr<ISound> CreatePartSound(const std::string& fileName);
    // A flat animation's sound, by name.
    static common::CInterfacePtr<ISound> CreateFileSound(const std::string& fileName);
    // A flat animation's sound held in memory by the creator, which keeps it alive as long as
    // the sound.
    static common::CInterfacePtr<ISound> CreateMemorySound(const void* data, int32_t size);

    // False without the sound engine's channels, or when the set cannot play it.
    bool Play() override;

    int32_t GetChannelSet() const { return m_set; }

private:
    CSound(int32_t set, std::string fileName, const void* data, int32_t size)
        : m_set(set), m_fileName(std::move(fileName)), m_data(data), m_size(size) {}

    int32_t m_set;
    std::string m_fileName;
    const void* m_data;
    int32_t m_size;
};

// The GUI engine's start: sets 2 and 3 keep a sound from restarting within 50 ms and let it
// overlap itself otherwise.
void CreatePartsSoundGroups();
// The GUI engine's end: silences sets 2 and 3 (no other channel).
void StopPartsSounds();

}  // namespace partsengine
