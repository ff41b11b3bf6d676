/*
 * Finds the text of an activity by file name, going through loose files and an archive in a fixed
 * order. Initialize sets the mode and opens the archive; in debug mode ReadFile then tries the
 * first folder, the archive, the last folder and the bare name, and stops at the first source that
 * has the file. Outside debug mode it asks the archive alone.
 */
#include "partsengine/gui/activityengine.h"

#include <vector>

#include "archive/zpkfactory.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/memory.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"

namespace partsengine {

namespace {

constexpr const char* kArchiveName = "Pact.zpk";
constexpr const char* kFirstFolder = "DebugData\\01_First\\Activity\\";
constexpr const char* kLastFolder = "DebugData\\02_Last\\Activity\\";

// An extension on the name gives way to ".pact": "a.txt" in the first folder becomes
// "DebugData\01_First\Activity\a.pact".
std::string LoosePath(const char* folder, const std::string& fileName) {
    return folder + common::RemoveExtension(fileName) + ".pact";
}

}  // namespace

bool CActivityEngine::Initialize(bool debugMode) {
    m_archive.Reset();
    m_debugMode = debugMode;
    std::string stem;
    const bool present = zpkfactory::GetCodeStem(stem) && filesystem::FileExists(stem + kArchiveName);
    m_archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveActivity, kArchiveName);
    // Without a code stem or an archive file this still succeeds; m_archive then stays invalid and
    // the reads below skip it.
    return !present || m_archive.IsValid();
}

bool CActivityEngine::ReadLoose(const std::string& path, std::string& bytes, bool& found) {
    found = filesystem::FileExists(path);
    if (!found) return false;
    std::vector<uint8_t> data;
    if (!filesystem::ReadWholeFile(filesystem::MakeFullPath(path), data)) return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

bool CActivityEngine::ReadFile(const std::string& fileName, std::string& bytes) {
    bool found = false;
    if (m_debugMode) {
        const bool read = ReadLoose(LoosePath(kFirstFolder, fileName), bytes, found);
        // A loose file that exists settles the result even when reading it fails; the archive is
        // not asked instead.
        if (found) return read;
    }
    if (m_archive.IsValid() && m_archive->Exists(fileName.c_str())) {
        common::CInterfacePtr<IMemory> entry(m_archive->Load(fileName.c_str()));
        // An entry that is listed but does not load falls through to the later sources. One with
        // null data reads as empty bytes and counts as found.
        if (entry.IsValid()) {
            const auto* data = reinterpret_cast<const char*>(entry->GetData());
            bytes.assign(data ? data : "", data ? static_cast<size_t>(entry->GetSize()) : 0);
            return true;
        }
    }
    if (m_debugMode) {
        bool read = ReadLoose(LoosePath(kLastFolder, fileName), bytes, found);
        if (found) return read;
        read = ReadLoose(fileName, bytes, found);
        if (found) return read;
    }
    common::TraceOutputLine(
        common::FormatString(common::Cp932("アクティビティファイルが存在しません【%s】"), fileName));
    return false;
}

bool CActivityEngine::Exists(const std::string& fileName) {
    if (m_debugMode && (filesystem::FileExists(LoosePath(kFirstFolder, fileName)) ||
                        filesystem::FileExists(LoosePath(kLastFolder, fileName)) || filesystem::FileExists(fileName)))
        return true;
    return m_archive.IsValid() && m_archive->Exists(fileName.c_str());
}

}  // namespace partsengine
