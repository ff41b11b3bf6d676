#include "libraries/savedata/savedata.h"

#include <algorithm>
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

// The regular file at `path` holds exactly `bytes` (read only when the sizes agree).
bool HoldsAlready(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!platform::files::IsFile(path) || filesystem::GetFileSizeByName(path) != bytes.size()) return false;
    std::vector<uint8_t> held;
    try {
        return filesystem::ReadWholeFile(path, held, static_cast<uint32_t>(bytes.size())) && held == bytes;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A refused file not yet kept aside: whether it holds anything to keep (an empty one does not),
// the suffix of the copy the notice named (empty when no name is left), and that of the oldest
// copy which goes to make room (empty when none goes).
struct SRefusal {
    bool keep = false;
    std::string copy;
    std::string dropped;
};
// By path. A new save folder starts afresh.
std::mutex g_refusedLock;
std::map<std::string, SRefusal> g_refused;

std::string CopySuffix(uint32_t number) {
    return number == 1 ? std::string(kRefusedSuffix) : kRefusedSuffix + std::to_string(number);
}

// 1 for `base`.bak, N for `base`.bakN (N from 2, no leading zero, at most kLastCopyNumber), else 0.
// No name is the copy of two files: the digits end the name and ".bak" stands right before them.
uint32_t CopyNumber(const std::string& entry, const std::string& base) {
    const std::string stem = base + kRefusedSuffix;
    if (entry.size() < stem.size() || entry.compare(0, stem.size(), stem) != 0) return 0;
    const std::string digits = entry.substr(stem.size());
    if (digits.empty()) return 1;
    if (digits.size() > 9 || digits[0] == '0') return 0;
    uint32_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n >= 2 && n <= kLastCopyNumber ? n : 0;
}

// The copies already kept of the file at `path` name the next one: one more than the highest
// number, so that the lowest number is always the oldest copy, which goes once kKeptCopies are
// there. A folder that cannot be listed counts as holding none: the rename then never replaces.
SRefusal PlanCopy(const std::string& path) {
    filesystem::CFilePath whole(path);
    std::string folder = whole.GetDirectory();
    std::string base = whole.GetFileName();
    // '/' is never the second byte of a cp932 character.
    if (const size_t slash = base.rfind('/'); slash != std::string::npos) {
        folder += (folder.empty() ? "" : "\\") + base.substr(0, slash == 0 ? 1 : slash);
        base = base.substr(slash + 1);
    }
    std::vector<platform::files::Entry> entries;
    platform::files::ListFolder(folder.empty() ? std::string(".") : folder, entries);
    uint32_t last = 0, oldest = 0, files = 0;
    for (const platform::files::Entry& e : entries) {
        const uint32_t n = CopyNumber(e.name, base);
        if (n == 0) continue;
        last = std::max(last, n);
        // Only a file is ever dropped; a folder or a link of such a name only holds the name.
        if (e.kind != platform::files::EntryKind::File) continue;
        ++files;
        if (oldest == 0 || n < oldest) oldest = n;
    }
    SRefusal plan;
    plan.keep = true;
    if (last >= kLastCopyNumber) return plan;
    plan.copy = CopySuffix(last + 1);
    if (files >= static_cast<uint32_t>(kKeptCopies)) plan.dropped = CopySuffix(oldest);
    return plan;
}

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
    const std::string why = platform::files::LastWriteError();
    // A file that holds these very bytes already lost nothing (a read-only folder or a full disk,
    // and nothing changed): no notice may name it as not written.
    if (HoldsAlready(path, bytes)) {
        common::TraceOutputLine("save file " + fileName + " left as it was, holding what would be written (" + why +
                                ")");
        return true;
    }
    // The owner's notice names the file only; the system's reason goes to the trace beside it.
    common::TraceOutputLine("save file " + fileName + " not written: " + why);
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

std::string RefusedText(const std::string& shown, const std::string& copy, const std::string& dropped) {
    std::string text = ReadFailedText(shown);
    if (copy.empty())
        return text + common::Cp932("\nこのファイルの写しを残す名前がないため、このファイルには保存しません");
    text += common::Cp932("\nこのファイルは次の保存の前に【 ") + copy + common::Cp932(" 】として残します");
    if (!dropped.empty())
        text += common::Cp932("\n写しは") + std::to_string(kKeptCopies) + common::Cp932("個まで残すため、最も古い【 ") +
                dropped + common::Cp932(" 】は削除します");
    return text;
}

void RefusePath(const std::string& path, const std::string& shown, const std::string& why) {
    if (path.empty()) return;
    // An empty file holds nothing of the player's: it is told, and the older copies stay.
    filesystem::CFile file;
    const bool empty = file.Open(path) && file.GetSize() == 0;
    file.Close();
    bool tell = false;
    SRefusal refusal;
    {
        // A file refused again before it was kept aside (a second load, a restart) is not told
        // again, and keeps the copy's name it was told.
        std::lock_guard lk(g_refusedLock);
        auto [found, added] = g_refused.try_emplace(path);
        if (added && !empty) found->second = PlanCopy(path);
        tell = added;
        refusal = found->second;
    }
    const std::string copy = refusal.copy.empty() ? std::string() : shown + refusal.copy;
    const std::string dropped = refusal.dropped.empty() ? std::string() : shown + refusal.dropped;
    std::string kept;
    if (refusal.keep && copy.empty())
        kept = "; no name is left for its copy, so it is not written over";
    else if (refusal.keep)
        kept = "; kept as " + copy + " before it is written" +
               (dropped.empty() ? std::string()
                                : ", dropping the oldest copy " + dropped + " (" + std::to_string(kKeptCopies) +
                                      " are kept at most)");
    common::TraceOutputLine("save file " + shown + " refused: " + why + kept);
    if (tell) usernotice::Error(refusal.keep ? RefusedText(shown, copy, dropped) : ReadFailedText(shown));
}

void RefuseFile(const std::string& fileName, const std::string& why) { RefusePath(SavePath(fileName), fileName, why); }

bool KeepRefusedAside(const std::string& path) {
    // Held for the rename, so two writers of the file cannot both move it (the second would move
    // the first one's new file).
    std::lock_guard lk(g_refusedLock);
    const auto found = g_refused.find(path);
    if (found == g_refused.end()) return true;
    namespace pf = platform::files;
    SRefusal& refusal = found->second;
    // Empty, or gone meanwhile: nothing to keep.
    if (refusal.keep && pf::IsFile(path)) {
        // Under the name the notice gave, and never over anything else. Where that name was taken
        // meanwhile, under the next free one (traced): the store must still be written.
        std::string copy = path + refusal.copy;
        bool kept = !refusal.copy.empty() && pf::RenameWhereFree(path, copy);
        if (!kept && !refusal.copy.empty() && pf::Exists(copy)) {
            const std::string told = copy;
            refusal = PlanCopy(path);
            // The notice named no copy to drop: the bound is passed by one rather than one dropped
            // untold.
            refusal.dropped.clear();
            copy = path + refusal.copy;
            kept = !refusal.copy.empty() && pf::RenameWhereFree(path, copy);
            if (kept)
                common::TraceOutputLine("save file " + filesystem::ShownPath(path) + " kept as " +
                                        filesystem::ShownPath(copy) + ": " + filesystem::ShownPath(told) +
                                        " was taken meanwhile");
        }
        if (!kept) {
            common::TraceOutputLine("save file " + filesystem::ShownPath(path) +
                                    (refusal.copy.empty()
                                         ? std::string(" not written: no name is left for a copy of the refused file")
                                         : " not written: the refused file could not be kept as " +
                                               filesystem::ShownPath(copy) + ": " + pf::LastWriteError()));
            return false;
        }
        // Only once the new copy is made: a failed rename drops nothing.
        if (!refusal.dropped.empty()) {
            const std::string oldest = path + refusal.dropped;
            if (pf::IsFile(oldest))
                common::TraceOutputLine("save file " + filesystem::ShownPath(path) + ": its oldest copy " +
                                        filesystem::ShownPath(oldest) +
                                        (pf::DeleteFile(oldest) ? " dropped (" : " could not be dropped (") +
                                        std::to_string(kKeptCopies) + " are kept at most)");
        }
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
