#include "libraries/savedata/savedata.h"

#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/files.h"

namespace savedata {
namespace {

std::mutex g_folderLock;
std::string g_folder;

// The save folder followed directly by the name; empty when there is no save folder.
std::string SavePath(const std::string& fileName) {
    std::lock_guard lk(g_folderLock);
    return g_folder.empty() ? std::string() : g_folder + fileName;
}

// Refused files not yet kept aside, by path: whether they hold anything to keep (an empty one
// does not). A new save folder starts afresh.
std::mutex g_refusedLock;
std::map<std::string, bool> g_refused;

}  // namespace

void SetSaveFolder(std::string folder) {
    {
        std::lock_guard lk(g_refusedLock);
        g_refused.clear();
    }
    std::lock_guard lk(g_folderLock);
    g_folder = std::move(folder);
}

std::string GetSaveFolder() {
    std::lock_guard lk(g_folderLock);
    return g_folder;
}

bool IsSaveFolderSet() { return !GetSaveFolder().empty(); }

bool WriteSaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes, platform::files::CSafeBatch* batch) {
    std::string path = SavePath(fileName);
    if (path.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
    if (!KeepRefusedAside(path)) return false;
    // Written beside the old file and swapped in whole, so that a failure halfway never costs
    // the player the save they had.
    if (platform::files::WriteWholeFileSafely(path, bytes.data(), bytes.size(), batch)) return true;
    // The owner's notice names the file only; the system's reason goes to the trace beside it.
    common::TraceOutputLine("save file " + fileName + " not written: " + platform::files::LastWriteError());
    return false;
}

bool ReadSaveFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    return ReadSaveFile(fileName, bytes, std::numeric_limits<uint32_t>::max());
}

bool ReadSaveFile(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t maxBytes) {
    std::string path = SavePath(fileName);
    if (path.empty()) return false;
    if (maxBytes < std::numeric_limits<uint32_t>::max() && filesystem::GetFileSizeByName(path) > maxBytes) {
        common::TraceOutputLine("save file " + fileName + " not read: larger than " + std::to_string(maxBytes) +
                                " bytes");
        return false;
    }
    // A file larger than the memory left is one that cannot be read, never the end of the game.
    try {
        return filesystem::ReadWholeFile(path, bytes, maxBytes);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("save file " + fileName + " not read: too large for memory");
        return false;
    }
}

bool SaveFileExists(const std::string& fileName) {
    std::string path = SavePath(fileName);
    if (path.empty()) return false;
    auto kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

bool DeleteSaveFile(const std::string& fileName) {
    if (!SaveFileExists(fileName)) return true;
    if (!KeepRefusedAside(SavePath(fileName))) return false;
    return !SaveFileExists(fileName) || platform::files::DeleteFile(SavePath(fileName));
}

std::string ReadFailedText(const std::string& fileName) {
    return common::Cp932("セーブファイル【 ") + fileName + common::Cp932(" 】\nの読み込みに失敗しました");
}

std::string WriteFailedText(const std::string& fileName) {
    return common::Cp932("セーブファイル【 ") + fileName + common::Cp932(" 】\nの保存に失敗しました");
}

std::string RefusedText(const std::string& shown) {
    return ReadFailedText(shown) + common::Cp932("\nこのファイルは次の保存の前に【 ") + shown + kRefusedSuffix +
           common::Cp932(" 】として残します");
}

void RefusePath(const std::string& path, const std::string& shown, const std::string& why) {
    if (path.empty()) return;
    // An empty file holds nothing of the player's: it is told, and an older copy stays.
    filesystem::CFile file;
    const bool empty = file.Open(path) && file.GetSize() == 0;
    file.Close();
    bool tell = false;
    {
        // A file refused again before it was kept aside (a second load, a restart) is not told again.
        std::lock_guard lk(g_refusedLock);
        tell = g_refused.try_emplace(path, !empty).second;
    }
    common::TraceOutputLine("save file " + shown + " refused: " + why +
                            (empty ? std::string() : "; kept as " + shown + kRefusedSuffix + " before it is written"));
    if (tell) usernotice::Error(empty ? ReadFailedText(shown) : RefusedText(shown));
}

void RefuseFile(const std::string& fileName, const std::string& why) { RefusePath(SavePath(fileName), fileName, why); }

bool KeepRefusedAside(const std::string& path) {
    // Held for the rename, so two writers of the file cannot both move it (the second would move
    // the first one's new file).
    std::lock_guard lk(g_refusedLock);
    const auto found = g_refused.find(path);
    if (found == g_refused.end()) return true;
    namespace pf = platform::files;
    const std::string copy = path + kRefusedSuffix;
    // Empty, or gone meanwhile: nothing to keep.
    if (found->second && pf::IsFile(path) && !pf::Rename(path, copy)) {
        common::TraceOutputLine("save file " + filesystem::ShownPath(path) +
                                " not written: the refused file could not be kept as " + filesystem::ShownPath(copy) +
                                ": " + pf::LastWriteError());
        return false;
    }
    g_refused.erase(found);
    return true;
}

bool CSaveData::Save(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    return WriteSaveFile(fileName, bytes);
}
bool CSaveData::Load(const std::string& fileName, std::vector<uint8_t>& bytes) { return ReadSaveFile(fileName, bytes); }
bool CSaveData::LoadAtMost(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t maxBytes) {
    return ReadSaveFile(fileName, bytes, maxBytes);
}
bool CSaveData::Exists(const std::string& fileName) { return SaveFileExists(fileName); }
bool CSaveData::Delete(const std::string& fileName) { return DeleteSaveFile(fileName); }

common::CInterfacePtr<ISaveData> CreateSaveData() { return common::CInterfacePtr<ISaveData>(new CSaveData()); }

}  // namespace savedata
