// Finding a named sound: its bytes, volume group and loop points. Release games keep sounds in
// the merged sound and voice archives, with per-sound settings in "SoundInfo" tables stored as
// "timemap_" entries; in debug mode the "Sound" folders of DebugData\01_First (overrides the
// archive) and DebugData\02_Last (fills what it lacks) take part.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/zpk.h"
#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"

namespace fenno {

// The main system runs the game in debug mode.
bool IsDebugMode();

// Loop points in sample frames; -1 for none.
struct SSoundInfo {
    int32_t loopStart = -1;
    int32_t loopEnd = -1;
    int32_t group = -1;
};

// The loop of a sound file's bytes: a WAV's first sampler loop, else 0 to its frame count; an
// Ogg Vorbis stream's 0 to its frame count; 0 and 0 for anything else.
void ReadLoopPointsFromMemory(const uint8_t* bytes, size_t size, int32_t& loopStart, int32_t& loopEnd);
// The same of a file (0 and 0 when it cannot be opened).
void ReadLoopPoints(const std::string& path, int32_t& loopStart, int32_t& loopEnd);

// The loose files of one debug "Sound" folder, by file name without extension (case as on disk).
class CDebugSoundIndex {
public:
    // A folder named by a number gives its files (and those of its sub-folders) that group.
    void ScanFolder(const std::string& folder, int32_t group);
    void AddFile(const std::string& path, int32_t group);
    void Clear();
    const std::string* FindPath(const std::string& name) const;
    const SSoundInfo* FindInfo(const std::string& name) const;

private:
    std::unordered_map<std::string, std::string> m_paths;
    std::unordered_map<std::string, SSoundInfo> m_infos;
};

// Opens <stem>Sound.zpk and <stem>Voice.zpk under the sound archive id (a missing file adds
// nothing; one that cannot be read shows a notice and fails) and gives the merged archive. The
// missing files' paths, as the player knows them, go to `missing` when given.
bool OpenSoundArchives(const std::string& stem, common::CInterfacePtr<IZPKFile>& archive,
                       std::vector<std::string>* missing = nullptr);

class CSoundFiles {
public:
    // Once, at the channel manager's start: archives, time maps, debug folders.
    bool SetUp();
    void Clear();

    // First debug folder, archive, last debug folder; empty when none has the name. The first
    // name that none has while a sound archive is missing traces the missing files.
    common::CInterfacePtr<IMemory> LoadSoundData(const std::string& name) const;
    int32_t GetSoundGroup(const std::string& name) const;
    int32_t GetSoundLoopStart(const std::string& name) const;
    int32_t GetSoundLoopEnd(const std::string& name) const;
    bool SoundExists(const std::string& name) const;
    int32_t GetSoundLength(const std::string& name) const;
    const SSoundInfo* LookupSoundInfo(const std::string& name) const;

    // The "SoundInfo" table of one time map into the index; false without one.
    bool ReadSoundInfo(IEXTreeReader* reader);
    bool ReadTimeMaps();
    bool HasArchive() const { return m_archive.IsValid(); }
    void SetArchive(common::CInterfacePtr<IZPKFile> archive) { m_archive = std::move(archive); }
    CDebugSoundIndex& FirstIndex() { return m_first; }
    CDebugSoundIndex& LastIndex() { return m_last; }

private:
    // Where a name's settings come from, in the order of every lookup.
    template <class F>
    int32_t Lookup(const std::string& name, F field) const;

    common::CInterfacePtr<IZPKFile> m_archive;
    // Both archives are optional: a missing one is told once a sound is not found, not at the start.
    std::vector<std::string> m_missingArchives;
    mutable std::atomic<bool> m_missingTold{false};
    std::unordered_map<std::string, SSoundInfo> m_info;
    CDebugSoundIndex m_last;
    CDebugSoundIndex m_first;
};

}  // namespace fenno
