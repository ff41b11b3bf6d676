/*
 * Gathers a dialog's settings in size-limited fields, copies them into one platform request in Run
 * and takes the answer back into the same fields. Derived classes set the kind and hooks in
 * Prepare, which runs after the common fields are filled and so can replace them. The filters are
 * packed as NUL-ended strings that AddFilter appends and Run takes apart again. SelectFolder
 * builds its own request and shares only the folder size limit.
 */
#include "foundation/win32only/filedialogs.h"

#include <cstring>

#include "foundation/common/sjis.h"
#include "platform/dialogs.h"

namespace win32only {

CFileDlgBase::CFileDlgBase(size_t fileNameBufferSize, int filterIndex, bool confirmOverwrite)
    : m_fileNameBufferSize(fileNameBufferSize), m_filterIndex(filterIndex), m_confirmOverwrite(confirmOverwrite) {}

bool CFileDlgBase::AddFilter(const std::string& description, const std::string& pattern) {
    const std::string d(description.c_str()), p(pattern.c_str());  // each ends at its NUL
    // "BMP" with "*.bmp" needs 3 + 1 + 5 + 1 = 10 bytes, and is taken only while at least 11 are
    // free.
    const size_t needed = d.size() + 1 + p.size() + 1;
    // The byte after the last pair stays 0: it closes the list.
    if (m_filterLength + needed + 1 > m_filters.size()) return false;
    std::memcpy(m_filters.data() + m_filterLength, d.c_str(), d.size() + 1);
    m_filterLength += d.size() + 1;
    std::memcpy(m_filters.data() + m_filterLength, p.c_str(), p.size() + 1);
    m_filterLength += p.size() + 1;
    return true;
}

bool CFileDlgBase::SetInitialFolder(const std::string& folder) {
    if (folder.size() >= kFolderBufferSize) return false;
    m_initialFolder = folder;
    return true;
}

bool CFileDlgBase::SetFileName(const std::string& name) {
    if (name.size() >= m_fileNameBufferSize) return false;
    m_fileName = name;
    return true;
}

bool CFileDlgBase::Run() {
    platform::dialogs::Request request;
    request.owner = m_owner;
    request.title = m_title;
    request.initialFolder = m_initialFolder;
    request.fileName = m_fileName;
    request.confirmOverwrite = m_confirmOverwrite;
    // The list ends at the first empty description, as the desktop this comes from reads it.
    for (size_t at = 0; at < m_filterLength && m_filters[at] != '\0';) {
        platform::dialogs::Filter f;
        // Reading stops at the NUL, so each step of size + 1 lands on the next string of the pair.
        f.description = m_filters.data() + at;
        at += f.description.size() + 1;
        f.pattern = m_filters.data() + at;
        at += f.pattern.size() + 1;
        request.filters.push_back(std::move(f));
    }
    // The open and save dialogs start with index 0, which is asked for as the first filter.
    request.filterIndex = m_filterIndex > 0 ? m_filterIndex : 1;
    Prepare(request);
    platform::dialogs::Answer answer;
    const bool chosen = platform::dialogs::Show(request, answer);
    // Stored before the outcome is looked at, so a reason left by an earlier Run does not linger.
    m_whyNoDialog = answer.unavailable;
    if (!chosen) return false;
    // A name with no full stop at all; one ending in a full stop keeps it as the player typed it.
    if (!m_defaultExtension.empty() && !common::GetFileName(answer.path).empty() &&
        common::RemoveExtension(answer.path) == answer.path)
        answer.path += "." + m_defaultExtension;
    // Tested after the default extension is added, so its length counts. A refused answer leaves
    // the earlier file name and filter index in place.
    if (answer.path.size() >= m_fileNameBufferSize) return false;
    m_fileName = answer.path;
    m_filterIndex = answer.filterIndex;
    return true;
}

void COpenFileDlg::Prepare(platform::dialogs::Request& request) { request.kind = platform::dialogs::Kind::Open; }

void CSaveFileDlg::Prepare(platform::dialogs::Request& request) { request.kind = platform::dialogs::Kind::Save; }

std::string CSaveFileNameDlg::OnTypeChange(const std::string& path, int filter) {
    // The old extension goes first, so "shot.bmp" with filter 2 becomes "shot.jpg" and not
    // "shot.bmp.jpg".
    std::string name = common::RemoveExtension(common::GetFileName(path));
    if (filter == 1) name += ".bmp";
    if (filter == 2) name += ".jpg";
    return name;
}

void CSaveFileNameDlg::Prepare(platform::dialogs::Request& request) {
    request.kind = platform::dialogs::Kind::SaveImage;
    // Only the file-name box changes; the folder the dialog shows stays.
    request.onTypeChange = [](const std::string& path, int filter) {
        return common::GetDirectoryWithBackslash(path) + OnTypeChange(path, filter);
    };
}

bool SelectFolder(std::string& folder, std::uintptr_t owner, const std::string& displayText, const std::string& title,
                  const std::string& initialFolder) {
    if (displayText.size() >= kFolderBufferSize) return false;
    platform::dialogs::Request request;
    request.kind = platform::dialogs::Kind::Folder;
    request.owner = owner;
    request.title = title;
    // The folder picker takes its starting folder from fileName, not from initialFolder.
    request.fileName = initialFolder;
    request.filterIndex = 0;
    platform::dialogs::Answer answer;
    if (!platform::dialogs::Show(request, answer)) return false;
    if (answer.path.size() >= kFolderBufferSize) return false;
    folder = answer.path;
    return true;
}

}  // namespace win32only
