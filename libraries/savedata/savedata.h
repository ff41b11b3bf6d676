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

namespace platform::files {
class CSafeBatch;
}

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

// Through the one writer (platform/files.h): whole or not at all. With a batch, the folder is
// synced once for all its files when the batch finishes (a store of many files).
bool WriteSaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes,
                   platform::files::CSafeBatch* batch = nullptr);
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

// ---- Store files a load refused
// A store's file that its load refused (a later build's version, an entry of a kind this build
// does not know, past the store's bounds, cut short, larger than its kind can be, unreadable) is
// kept: the first write or delete of it in this process (WriteSaveFile, DeleteSaveFile,
// KeepRefusedAside) renames it first to a name of its own beside the copies kept before, and
// only then goes on: its name + ".bak", else + ".bak2", ".bak3"..., one more than the highest
// number there (so the lowest number is the oldest copy). Never over another file. At most
// kKeptCopies are kept: where that many are there, the oldest goes once the new copy is made,
// told in the notice and traced. An empty file has nothing to keep and the older copies stay. The
// store meanwhile holds its defaults (or what it held before the load) and writes them over the
// name as usual. A name the notice gave that was taken meanwhile gives way to the next free one
// (traced). When the rename fails (a read-only folder, no name left) the write or delete fails
// too, so the file is never written over. The player is told
// once: a file refused again before it was kept aside (a second load, a restart) is not told
// again. A new save folder (SetSaveFolder) forgets what was refused.
inline constexpr char kRefusedSuffix[] = ".bak";
// A game refused at every start fills no disk: ten copies of a file at most.
inline constexpr int kKeptCopies = 10;
// The highest number a copy's name takes; past it no name is left and the file is not written
// over.
inline constexpr uint32_t kLastCopyNumber = 999999999;
// The save-folder file was refused by its load: remembered, traced with `why`, and told
// (RefusedText; ReadFailedText for an empty file) unless it was refused already.
void RefuseFile(const std::string& fileName, const std::string& why);
// The same for a file outside the save folder, by its path; `shown` names it in the notice.
void RefusePath(const std::string& path, const std::string& shown, const std::string& why);
// Before a file outside the save folder is written: a refused file at the path is renamed aside.
// True when there was none, or it is aside now; false (traced) when it could not be.
bool KeepRefusedAside(const std::string& path);
// "セーブファイル【 name 】\nの読み込みに失敗しました\nこのファイルは次の保存の前に【 copy 】として残します",
// then, when the oldest copy goes, "\n写しは10個まで残すため、最も古い【 dropped 】は削除します";
// without a copy's name, the read line and "\nこのファイルの写しを残す名前がないため、このファイルには保存しません".
std::string RefusedText(const std::string& shown, const std::string& copy, const std::string& dropped = std::string());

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
