/*
 * Answers EX data queries by splitting a name at its first full stop, finding the reader stored
 * for the directory part and passing it the remaining key. Readers come from folder text files,
 * from given text or from binary data, and enter the table through Store, which takes the lock
 * exclusively; lookups share it. Parsing runs outside the lock, so queries go on while files load.
 * Entries are appended or replaced in place but not erased, which keeps the positions held in
 * m_index valid.
 */
#include "plovengine/resource/plovexreader.h"

#include <climits>
#include <mutex>
#include <utility>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/endwatch.h"
#include "plovengine/resource/filenames.h"
#include "vm/api/vmarray.h"

namespace plovengine {

namespace {

// The directory key of a name as given: lower-cased, '/' read as '\'.
std::string DirectoryKey(const std::string& directory) { return MakePathKey(directory); }

// Splits at the first single-byte full stop.
bool SplitAtFirstStop(const std::string& name, std::string& head, std::string& rest) {
    // A lead byte and its trail byte are stepped over as one character, so only a single-byte stop
    // can match. "chara\body.mesh.size" gives head "chara\body" and rest "mesh.size".
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (common::IsSJISLeadByte(b) && i + 1 < name.size()) {
            ++i;
        } else if (b == '.') {
            head = name.substr(0, i);
            rest = name.substr(i + 1);
            return true;
        }
    }
    // Without a stop the whole name is the directory. The false result lets callers tell "dir"
    // from "dir.", since both leave rest empty.
    head = name;
    rest.clear();
    return false;
}

bool AppendNames(IVMArray* list, const std::vector<std::string>& names) {
    // Nothing to add succeeds before the element type is looked at, so an empty result is accepted
    // for an array of another type too.
    if (names.empty()) return true;
    if (!vormelvm::IsStringElementType(list->GetElementType())) return false;
    const int32_t old = list->GetCount();
    // Compared by subtraction so that the sum cannot overflow: with old at INT32_MAX - 5, five
    // names pass and six are refused.
    if (names.size() > static_cast<size_t>(INT32_MAX - old)) return false;
    if (!list->Resize(old + static_cast<int32_t>(names.size()))) return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (!list->SetString(old + static_cast<int32_t>(i), names[i].c_str())) return false;
    return true;
}

}  // namespace

// The trailing backslash matters to LoadFolder, which cuts this prefix off each path to get the
// relative directory. An empty path stays empty and means there is no folder.
CPlovEXReader::CPlovEXReader(const std::string& folderPath)
    : m_folderPath(folderPath.empty() ? std::string() : common::AddBackslash(folderPath)) {}

void CPlovEXReader::Store(const std::string& key, common::CInterfacePtr<IEXReader> reader,
                          const std::string& sourceFile, bool replace) {
    std::unique_lock lock(m_lock);
    auto it = m_index.find(key);
    if (it == m_index.end()) {
        // The size before the push is the position the new entry takes: with three entries stored,
        // the fourth gets index 3. Both containers change under the same exclusive lock.
        m_index.emplace(key, m_entries.size());
        m_entries.push_back({key, std::move(reader), sourceFile});
        return;
    }
    // Without replace the first reader stored for a directory wins, and the one passed in is
    // dropped.
    if (!replace) return;
    SEntry& entry = m_entries[it->second];
    m_retired.push_back(std::move(entry.reader));
    // Only the reader and its source change. The entry keeps its key and position, so tree indexes
    // and the order of GetDirectories survive a replacement.
    entry.reader = std::move(reader);
    entry.sourceFile = sourceFile;
}

void CPlovEXReader::LoadFolder() {
    if (m_folderPath.empty()) return;
    // A data folder of many files and texts takes seconds: the walk and each text read look for a
    // handed-over end.
    for (const std::string& path :
         filesystem::ListFilesRecursive(common::RemoveBackslash(m_folderPath), fatalend::TakeHandedOverEnd)) {
        fatalend::TakeHandedOverEnd();
        const std::string extension = common::GetExtensionLower(path);
        if (extension != "txtex" && extension != "txt") continue;
        // The prefix must match exactly, as the next line cuts off that many characters. With the
        // folder "C:\ex\", the file "C:\ex\Chara\Body\a.txt" gets the key "chara\body".
        if (path.compare(0, m_folderPath.size(), m_folderPath) != 0) continue;
        const std::string key = DirectoryKey(common::GetDirectory(path.substr(m_folderPath.size())));
        // Looked up before parsing, so further files of a stored directory cost nothing and a
        // repeated call adds only new directories. When a file fails to parse, its directory still
        // has no entry and the next listed file there is tried.
        if (Find(key).IsValid()) continue;
        common::CInterfacePtr<IEXReader> reader = exfile::CreateEXReaderFromTextFile(path.c_str());
        if (reader.IsValid()) Store(key, std::move(reader), path, false);
    }
}

bool CPlovEXReader::AddFromText(const std::string& directory, const std::string& text) {
    common::CInterfacePtr<IEXReader> reader =
        exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    if (reader.IsNull()) return false;
    // The empty source file marks the entry as one that Reload passes over.
    Store(DirectoryKey(directory), std::move(reader), std::string(), true);
    return true;
}

bool CPlovEXReader::AddFromBinary(const std::string& directory, const uint8_t* data, int32_t size) {
    const std::string key = DirectoryKey(directory);
    if (Find(key).IsValid()) return false;
    common::CInterfacePtr<IEXReader> reader =
        exfile::CreateEXReaderFromBinary(reinterpret_cast<const char*>(data), size);
    if (reader.IsNull()) return false;
    {
        // The parse above ran without the lock, so another thread may have stored this directory
        // meanwhile; it is looked up again before storing.
        std::shared_lock lock(m_lock);
        if (m_index.count(key)) return false;
    }
    Store(key, std::move(reader), std::string(), false);
    return true;
}

common::CInterfacePtr<IEXReader> CPlovEXReader::Find(const std::string& directory) const {
    std::shared_lock lock(m_lock);
    // The name is normalised here, so callers may pass "Chara/Body" for the entry "chara\body".
    // The pointer is copied while the lock is held, which keeps a concurrent Store from changing
    // it midway.
    auto it = m_index.find(DirectoryKey(directory));
    return it == m_index.end() ? common::CInterfacePtr<IEXReader>() : m_entries[it->second].reader;
}

std::vector<std::string> CPlovEXReader::GetDirectories() const {
    std::shared_lock lock(m_lock);
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const SEntry& entry : m_entries) keys.push_back(entry.key);
    return keys;
}

common::CInterfacePtr<IEXReader> CPlovEXReader::Resolve(const char* name, std::string& rest, bool& hadStop) const {
    std::string head;
    // A null name is read as an empty one and so addresses the directory with the empty key, as
    // does a name starting with a full stop.
    hadStop = SplitAtFirstStop(name ? name : "", head, rest);
    return Find(head);
}

bool CPlovEXReader::Reload() {
    if (m_folderPath.empty()) return true;
    std::vector<SEntry> entries;
    {
        std::shared_lock lock(m_lock);
        // Works on a copy because Store, called in the loop below, needs the lock exclusively;
        // holding the shared lock across that call would deadlock.
        entries = m_entries;
    }
    // With nothing stored yet this is a first load, and the result is true whatever LoadFolder
    // finds.
    if (entries.empty()) {
        LoadFolder();
        return true;
    }
    bool ok = true;
    for (const SEntry& entry : entries) {
        if (entry.sourceFile.empty()) continue;
        // Read into a fresh reader and swapped in whole: a reader that reloads in place would be
        // empty for the loader threads meanwhile, and empty for good when the file broke.
        common::CInterfacePtr<exfile::CEXReader> fresh(new exfile::CEXReader());
        if (fresh->LoadTextFile(entry.sourceFile.c_str(), exfile::QueryDebugFile())) {
            Store(entry.key, common::CInterfacePtr<IEXReader>(fresh.Get(), true), entry.sourceFile, true);
            continue;
        }
        // One broken file does not end the loop; the remaining directories are still read again
        // and the failure shows only in the result.
        ok = false;
        usernotice::Error(common::Cp932("３Ｄ外部定義ファイル（") + entry.key +
                          common::Cp932("）の解析に失敗しました。"));
    }
    // Directories stored already, including those that just failed, are skipped there by its
    // lookup.
    LoadFolder();
    return ok;
}

bool CPlovEXReader::AppendTreeNames(IVMArray* list, IEXReader* reader) {
    IEXTreeReader* tree = GetEXTreeFace(reader);
    if (!tree) return false;
    const int32_t n = tree->CountTrees();
    // The names are collected first, so a name that cannot be read fails the call before the
    // script's array is touched.
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        common::CStringWrapper name;
        if (!tree->GetTreeName(&name, i)) return false;
        names.push_back(name.GetString());
    }
    return AppendNames(list, names);
}

bool CPlovEXReader::GetTreeNames(IVMArray* list, const char* path) {
    if (!list) return false;
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(path, rest, hadStop);
    if (reader.IsNull()) return false;
    // A bare "dir" lists the top-level trees of that directory's data, while "dir.a" asks its
    // reader for the trees below "a".
    if (!hadStop) return AppendTreeNames(list, reader.Get());
    return reader->GetTreeNames(list, rest.c_str());
}

bool CPlovEXReader::GetValueNames(IVMArray* list, const char* path) {
    if (!list) return false;
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(path, rest, hadStop);
    // A bare directory name is refused here, unlike in GetTreeNames; "dir." passes and hands an
    // empty path to the reader.
    if (reader.IsNull() || !hadStop) return false;
    return reader->GetValueNames(list, rest.c_str());
}

int32_t CPlovEXReader::GetType(const char* key) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    if (!tree) return exfile::kTypeNone;
    if (rest.empty()) return exfile::kTypeTree;
    const int32_t type = tree->GetType(rest.c_str());
    // Within this reader only a directory itself counts as a tree. A tree further down, as in
    // "dir.node", is reported as a node without a value.
    return type == exfile::kTypeTree ? exfile::kTypeValuelessNode : type;
}

bool CPlovEXReader::Exists(const char* key) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    if (!tree) return false;
    // A known directory exists by itself, so "dir" and "dir." are true without asking its reader.
    return rest.empty() || tree->Exists(rest.c_str());
}

int32_t CPlovEXReader::GetInt(const char* key, int32_t defaultValue) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    // An unknown directory gives the default. A bare directory name is still passed on, with an
    // empty key.
    return tree ? tree->GetInt(rest.c_str(), defaultValue) : defaultValue;
}

float CPlovEXReader::GetFloat(const char* key, float defaultValue) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    return tree ? tree->GetFloat(rest.c_str(), defaultValue) : defaultValue;
}

void CPlovEXReader::GetString(IString* out, const char* key, const char* defaultValue) {
    if (!out) return;
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    // The directory's reader gets the default as it was passed, null included; only the branch for
    // an unknown directory turns null into an empty string.
    if (tree)
        tree->GetString(out, rest.c_str(), defaultValue);
    else
        out->SetString(defaultValue ? defaultValue : "");
}

int32_t CPlovEXReader::CountTrees() {
    std::shared_lock lock(m_lock);
    // Each stored directory counts as one top-level tree. Since entries are not erased, an index
    // below an earlier count stays valid for GetTreeName even when directories are added between
    // the calls.
    return static_cast<int32_t>(std::min<size_t>(m_entries.size(), INT32_MAX));
}

bool CPlovEXReader::GetTreeName(IString* out, int32_t index) {
    std::shared_lock lock(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return false;
    // A null out is allowed and makes the call a plain index check.
    if (out) out->SetString(m_entries[static_cast<size_t>(index)].key.c_str());
    return true;
}

IEXTreeReader* CPlovEXReader::GetTree(const char* key) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    if (!tree) return nullptr;
    // The result is borrowed: the local reference ends on return, and the directory's reader lives
    // on through m_entries, or through m_retired once replaced.
    return rest.empty() ? tree : tree->GetTree(rest.c_str());
}

IEXTableReader* CPlovEXReader::GetTable(const char* key) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    // There is no shortcut for an empty rest as in GetTree, because a directory is itself a tree
    // and not a table.
    return tree ? tree->GetTable(rest.c_str()) : nullptr;
}

IEXArrayReader* CPlovEXReader::GetArray(const char* key) {
    std::string rest;
    bool hadStop = false;
    common::CInterfacePtr<IEXReader> reader = Resolve(key, rest, hadStop);
    IEXTreeReader* tree = GetEXTreeFace(reader.Get());
    return tree ? tree->GetArray(rest.c_str()) : nullptr;
}

}  // namespace plovengine
