/*
 * Keeps two maps from a normalised flat name to its replacement, one for images and one for
 * sounds, and makes the sounds a flat plays. Setting a pair builds the replacement at once, so the
 * getters only look it up and hand out what is held. Nothing here notifies the layers: one that
 * already took a sound keeps it until it is told to refresh.
 */
#include "partsengine/flat/flatnamepairs.h"

#include "cg/cgmanager/cgmanager.h"
#include "partsengine/flat/flatdata.h"

namespace partsengine {

void CFlatNamePairs::SetCGPair(const std::string& imageName, const std::string& cgName) {
    // Names that normalise to the same key share one entry, so both fields have to be overwritten
    // below.
    SFlatCGPair& pair = m_cgPairs[NormalizeFlatName(imageName)];
    pair.cgName = cgName;
    pair.surface = cgmanager::LoadCG(cgName);
}

std::string CFlatNamePairs::GetCGPair(const std::string& imageName) const {
    const auto it = m_cgPairs.find(NormalizeFlatName(imageName));
    return it == m_cgPairs.end() ? std::string() : it->second.cgName;
}

bool CFlatNamePairs::RemoveCGPair(const std::string& imageName) {
    return m_cgPairs.erase(NormalizeFlatName(imageName)) != 0;
}

void CFlatNamePairs::ClearCGPairs() { m_cgPairs.clear(); }

bool CFlatNamePairs::HasCGPair(const std::string& imageName) const {
    // The empty test saves normalising the name when there are no pairs.
    return !m_cgPairs.empty() && m_cgPairs.count(NormalizeFlatName(imageName)) != 0;
}

common::CInterfacePtr<ISurface> CFlatNamePairs::GetCGPairSurface(const std::string& imageName) const {
    if (m_cgPairs.empty()) return {};
    const auto it = m_cgPairs.find(NormalizeFlatName(imageName));
    return it == m_cgPairs.end() ? common::CInterfacePtr<ISurface>() : it->second.surface;
}

void CFlatNamePairs::GetCGPairSize(const std::string& imageName, int32_t& width, int32_t& height) const {
    const auto surface = GetCGPairSurface(imageName);
    // A missing pair and a CG that did not load look the same here, so the caller must set both
    // outputs beforehand.
    if (surface.IsNull()) return;
    width = surface->GetWidth();
    height = surface->GetHeight();
}

void CFlatNamePairs::SetSoundPair(const std::string& soundName, const std::string& fileName) {
    SFlatSoundPair& pair = m_soundPairs[NormalizeFlatName(soundName)];
    pair.fileName = fileName;
    // Made by the sound maker in place at this moment; a maker set later does not change pairs
    // already stored.
    pair.sound = MakeFileSound(fileName);
}

std::string CFlatNamePairs::GetSoundPair(const std::string& soundName) const {
    const auto it = m_soundPairs.find(NormalizeFlatName(soundName));
    return it == m_soundPairs.end() ? std::string() : it->second.fileName;
}

bool CFlatNamePairs::RemoveSoundPair(const std::string& soundName) {
    return m_soundPairs.erase(NormalizeFlatName(soundName)) != 0;
}

void CFlatNamePairs::ClearSoundPairs() { m_soundPairs.clear(); }

common::CInterfacePtr<ISound> CFlatNamePairs::GetSoundPairSound(const std::string& soundName) const {
    if (m_soundPairs.empty()) return {};
    const auto it = m_soundPairs.find(NormalizeFlatName(soundName));
    return it == m_soundPairs.end() ? common::CInterfacePtr<ISound>() : it->second.sound;
}

common::CInterfacePtr<ISound> CFlatNamePairs::MakeMemorySound(const void* data, int32_t size) const {
    return m_soundMaker ? m_soundMaker->MakeMemorySound(data, size) : CSound::CreateMemorySound(data, size);
}

common::CInterfacePtr<ISound> CFlatNamePairs::MakeFileSound(const std::string& fileName) const {
    return m_soundMaker ? m_soundMaker->MakeFileSound(fileName) : CSound::CreateFileSound(fileName);
}

}  // namespace partsengine
