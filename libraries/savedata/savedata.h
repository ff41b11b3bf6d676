// The save-data service: every file the runner keeps in the player's save folder is saved,
// loaded, tested and deleted through it. File names are relative to the save folder (they may
// hold sub-folders separated by backslashes); the bytes are stored as given, each file's format
// belongs to its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

class ISaveData : public IInterface {
public:
    // Replaces the whole file. A failure or crash halfway leaves the previous file intact.
    virtual bool Save(const std::string& fileName, const std::vector<uint8_t>& bytes) = 0;
    // The whole file; an empty file gives true and an empty array.
    virtual bool Load(const std::string& fileName, std::vector<uint8_t>& bytes) = 0;
    // The same for a file of at most `maxBytes`: a larger one is false, read no further than its
    // size where the service can tell it first.
    virtual bool LoadAtMost(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t maxBytes) {
        std::vector<uint8_t> read;
        if (!Load(fileName, read) || read.size() > maxBytes) return false;
        bytes = std::move(read);
        return true;
    }
    // The file exists and is not a folder.
    virtual bool Exists(const std::string& fileName) = 0;
    // True when the file is gone afterwards (a folder of that name is left alone).
    virtual bool Delete(const std::string& fileName) = 0;

protected:
    ~ISaveData() = default;
};

namespace savedata {

// The save folder: the full path, ending in a backslash. The main system sets it once at
// start-up (and creates the folder); while it is empty every operation fails, except Delete,
// which has nothing to do.
void SetSaveFolder(std::string folder);
std::string GetSaveFolder();
bool IsSaveFolderSet();

bool WriteSaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
// False also for a file larger than the memory left (traced as such).
bool ReadSaveFile(const std::string& fileName, std::vector<uint8_t>& bytes);
// The same for a file of at most `maxBytes`; a larger one is false before anything is allocated
// (traced as such).
bool ReadSaveFile(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t maxBytes);
// The bound of a small settings file (window, cursor, tool list, screenshot, volume): each is a
// few hundred bytes at most, so anything beyond this is damage, not settings.
inline constexpr uint32_t kMaxSettingFileBytes = 64u << 10;
bool SaveFileExists(const std::string& fileName);
bool DeleteSaveFile(const std::string& fileName);

// The notices of a save file that could not be read or written, for every owner of one:
// "セーブファイル【 name 】\nの読み込みに失敗しました" / "...の保存に失敗しました" in cp932.
std::string ReadFailedText(const std::string& fileName);
std::string WriteFailedText(const std::string& fileName);

class CSaveData : public common::SuicideRefCounter<ISaveData> {
public:
    bool Save(const std::string& fileName, const std::vector<uint8_t>& bytes) override;
    bool Load(const std::string& fileName, std::vector<uint8_t>& bytes) override;
    bool LoadAtMost(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t maxBytes) override;
    bool Exists(const std::string& fileName) override;
    bool Delete(const std::string& fileName) override;
};

// A new service (count 1), owned by the returned pointer.
common::CInterfacePtr<ISaveData> CreateSaveData();

}  // namespace savedata
