#include "cg/cgmanager/debugcgfolder.h"

#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"

namespace cgmanager {
namespace {

// "デバッグＣＧフォルダ内で重複が発生しています【%s】\n" in cp932.
constexpr char kDuplicateMessage[] =
    "\x83\x66\x83\x6f\x83\x62\x83\x4f\x82\x62\x82\x66\x83\x74\x83\x48\x83\x8b\x83\x5f\x93\xe0"
    "\x82\xc5\x8f\x64\x95\xa1\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
    "\x81\x79"
    "%s"
    "\x81\x7a\n";

}  // namespace

std::string CDebugCGFolder::KeyOf(const std::string& name) { return common::RemoveExtension(name); }

void CDebugCGFolder::Clear() {
    m_enabled = false;
    m_files.clear();
}

void CDebugCGFolder::Build(const std::string& root, bool enabled) {
    Clear();
    m_enabled = enabled;
    if (!enabled) return;
    AddFiles(root);
    // Folder links are not entered, so a link back up the tree cannot make this endless. Hidden
    // folders are entered; only hidden files are skipped.
    for (const std::string& folder : filesystem::ListFoldersRecursive(root)) AddFiles(folder);
}

void CDebugCGFolder::AddFiles(const std::string& folder) {
    const std::string prefix = common::AddBackslash(folder);
    for (const std::string& file : filesystem::ListPlainFiles(folder)) {
        std::string key = KeyOf(file);
        if (m_files.contains(key)) {
            common::TraceOutput(common::FormatString(kDuplicateMessage, key));
            continue;
        }
        m_files.emplace(std::move(key), prefix + file);
    }
}

bool CDebugCGFolder::Find(const std::string& name, std::string& path) const {
    if (!m_enabled) return false;
    // '/' is never the second byte of a two-byte character, so a plain search is safe.
    if (name.find('/') != std::string::npos || common::GetFileName(name) != name) return false;
    auto it = m_files.find(KeyOf(name));
    if (it == m_files.end()) return false;
    path = it->second;
    return true;
}

}  // namespace cgmanager
