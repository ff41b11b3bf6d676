#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"
#include "platform/files.h"

namespace filesystem {
namespace {

// A path is cut where the system cuts it: every cp932 lead byte (the rows from 0xF0 too) starts
// a two-byte character.
bool IsLeadByte(unsigned char b) { return common::IsCp932LeadByte(b); }

// Index of the last character's first byte; -1 for an empty text. Walks from the start so that
// a trail byte is never taken for a character of its own.
int LastCharacterStart(const std::string& s) {
    int last = -1;
    for (std::size_t i = 0; i < s.size();) {
        last = static_cast<int>(i);
        i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return last;
}

bool EndsWithBackslash(const std::string& s) {
    int last = LastCharacterStart(s);
    return last >= 0 && static_cast<std::size_t>(last) == s.size() - 1 && s[last] == '\\';
}

namespace filepath {

bool IsDriveRoot(const std::string& s) {
    auto c = static_cast<unsigned char>(s.size() == 3 ? s[0] : 0);
    return s.size() == 3 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && s[1] == ':' && s[2] == '\\';
}

}  // namespace filepath

// The user's folder of that kind (made when missing), or the game folder where there is none
// (false); without a trailing backslash.
bool SetToUserFolder(CFilePath& path, platform::files::SpecialFolder which) {
    std::string folder;
    const bool own = platform::files::GetSpecialFolder(which, true, folder);
    path = own ? folder : mainsystem::GameFolder();
    path.RemoveBackslash();
    return own;
}

// <game folder>\DebugData\<leaf>.
void SetToDebugFolder(CFilePath& path, const char* leaf) {
    path = mainsystem::GameFolder();
    path.RemoveBackslash();
    path.AddBackslash();
    path += "DebugData";
    path.AddBackslash();
    path += leaf;
}

}  // namespace

void CFilePath::SetModuleFilePath() {
    std::string exe;
    m_path = platform::files::GetExecutablePath(exe) ? exe : std::string();
    RemoveBackslash();
}

bool CFilePath::SetMyDocumentsFolder() { return SetToUserFolder(*this, platform::files::SpecialFolder::Documents); }

bool CFilePath::SetAppDataFolder() { return SetToUserFolder(*this, platform::files::SpecialFolder::AppData); }

void CFilePath::SetDebugFirstFolder() { SetToDebugFolder(*this, "01_First"); }

void CFilePath::SetDebugLastFolder() { SetToDebugFolder(*this, "02_Last"); }

int CFilePath::FindLastBackslash() const {
    int found = -1;
    for (std::size_t i = 0; i < m_path.size();) {
        auto b = static_cast<unsigned char>(m_path[i]);
        if (IsLeadByte(b) && i + 1 < m_path.size()) {
            i += 2;
            continue;
        }
        if (b == '\\') found = static_cast<int>(i);
        ++i;
    }
    return found;
}

std::string CFilePath::GetDirectory() const {
    int pos = FindLastBackslash();
    return pos < 0 ? std::string() : m_path.substr(0, static_cast<std::size_t>(pos));
}

std::string CFilePath::GetFileName() const {
    int pos = FindLastBackslash();
    return pos < 0 ? m_path : m_path.substr(static_cast<std::size_t>(pos) + 1);
}

void CFilePath::AddBackslash() {
    if (m_path.empty() || EndsWithBackslash(m_path)) return;
    m_path += '\\';
}

void CFilePath::RemoveBackslash() {
    // "\" is the root here as "C:\" is on a drive: without its backslash it would name nothing.
    if (filepath::IsDriveRoot(m_path) || m_path == "\\") return;
    if (EndsWithBackslash(m_path)) m_path.pop_back();
}

}  // namespace filesystem
