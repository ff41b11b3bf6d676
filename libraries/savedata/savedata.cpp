#include "libraries/savedata/savedata.h"

#include <limits>
#include <mutex>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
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

}  // namespace

void SetSaveFolder(std::string folder) {
    std::lock_guard lk(g_folderLock);
    g_folder = std::move(folder);
}

std::string GetSaveFolder() {
    std::lock_guard lk(g_folderLock);
    return g_folder;
}

bool IsSaveFolderSet() { return !GetSaveFolder().empty(); }

bool WriteSaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::string path = SavePath(fileName);
    if (path.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
    // Written beside the old file and swapped in whole, so that a failure halfway never costs
    // the player the save they had.
    if (filesystem::WriteWholeFileSafely(path, bytes.data(), static_cast<uint32_t>(bytes.size()))) return true;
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
    return platform::files::DeleteFile(SavePath(fileName));
}

std::string ReadFailedText(const std::string& fileName) {
    return common::Cp932("セーブファイル【 ") + fileName + common::Cp932(" 】\nの読み込みに失敗しました");
}

std::string WriteFailedText(const std::string& fileName) {
    return common::Cp932("セーブファイル【 ") + fileName + common::Cp932(" 】\nの保存に失敗しました");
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
