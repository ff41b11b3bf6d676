// What a flat sprite puts in place of parts of its flat: CGs of the game shown instead of images of
// the flat, sound files played instead of its sounds, and the speed factor of its time. The player
// and every instance below it read them; the sprite owns and changes them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "partsengine/sprites/partsound.h"

namespace partsengine {

// Makes the sounds a flat plays. The default makes `CSound`s of set 2; tests put a recording one in.
class IFlatSoundMaker {
public:
    virtual ~IFlatSoundMaker() = default;
    // The bytes stay alive as long as the sound (the flat holds them).
    virtual common::CInterfacePtr<ISound> MakeMemorySound(const void* data, int32_t size) = 0;
    virtual common::CInterfacePtr<ISound> MakeFileSound(const std::string& fileName) = 0;
};

struct SFlatCGPair {
    std::string cgName;
    common::CInterfacePtr<ISurface> surface;  // empty when the CG does not load
};

struct SFlatSoundPair {
    std::string fileName;
    common::CInterfacePtr<ISound> sound;
};

class CFlatNamePairs {
public:
    // Keys of both maps are normalised (NormalizeFlatName) when stored and when looked up.
    using CGPairMap = std::unordered_map<std::string, SFlatCGPair>;
    using SoundPairMap = std::unordered_map<std::string, SFlatSoundPair>;

    CFlatNamePairs() = default;
    CFlatNamePairs(const CFlatNamePairs&) = delete;
    CFlatNamePairs& operator=(const CFlatNamePairs&) = delete;

    // Stores the pair (replacing an earlier one) and loads the CG at once through the CG manager;
    // a CG that does not load leaves the pair with an empty surface.
    void SetCGPair(const std::string& imageName, const std::string& cgName);
    // The CG name; "" without a pair.
    std::string GetCGPair(const std::string& imageName) const;
    // True when a pair was erased.
    bool RemoveCGPair(const std::string& imageName);
    void ClearCGPairs();
    bool HasCGPair(const std::string& imageName) const;
    // Empty without a pair or when its CG did not load.
    common::CInterfacePtr<ISurface> GetCGPairSurface(const std::string& imageName) const;
    // Outputs untouched without a pair or without its surface.
    void GetCGPairSize(const std::string& imageName, int32_t& width, int32_t& height) const;

    // Stores the pair with a new file sound (the file is not read here).
    void SetSoundPair(const std::string& soundName, const std::string& fileName);
    std::string GetSoundPair(const std::string& soundName) const;
    bool RemoveSoundPair(const std::string& soundName);
    void ClearSoundPairs();
    common::CInterfacePtr<ISound> GetSoundPairSound(const std::string& soundName) const;

    const CGPairMap& CGPairs() const { return m_cgPairs; }
    const SoundPairMap& SoundPairs() const { return m_soundPairs; }

    // The factor on reported milliseconds ("FPS" in activity text); 1.0 at first.
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    // Null goes back to `CSound`s. Not owned; set it before any sound is made.
    void SetSoundMaker(IFlatSoundMaker* maker) { m_soundMaker = maker; }
    common::CInterfacePtr<ISound> MakeMemorySound(const void* data, int32_t size) const;
    common::CInterfacePtr<ISound> MakeFileSound(const std::string& fileName) const;

private:
    CGPairMap m_cgPairs;
    SoundPairMap m_soundPairs;
    float m_speed = 1.0f;
    IFlatSoundMaker* m_soundMaker = nullptr;
};

}  // namespace partsengine
