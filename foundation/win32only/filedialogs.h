// Prepared file dialogs: open, save, and the save-image dialog that keeps the file extension in
// step with the chosen image type; and the folder picker. The owner fills one, runs it once and
// drops it. Texts are cp932; paths engine paths.
//
// Each dialog keeps the fixed buffers its users size their texts by: the file name (512 bytes,
// 260 for the save-image dialog), the initial folder (260) and the filter list (1024: pairs of
// NUL-ended description and pattern, the list ending in an empty text). A text that does not
// fit its buffer is refused, never cut: the setter or AddFilter returns false and the dialog is
// unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::dialogs {
struct Request;
}

namespace win32only {

inline constexpr size_t kFileNameBufferSize = 512;
inline constexpr size_t kImageFileNameBufferSize = 260;
inline constexpr size_t kFolderBufferSize = 260;
inline constexpr size_t kFilterBufferSize = 1024;

class CFileDlgBase {
public:
    virtual ~CFileDlgBase() = default;
    CFileDlgBase(const CFileDlgBase&) = delete;
    CFileDlgBase& operator=(const CFileDlgBase&) = delete;

    // Appends the pair (each with its NUL) to the filter list; filters count from 1 in the order
    // added. False, nothing added, when the pair and the list's closing NUL do not fit.
    bool AddFilter(const std::string& description, const std::string& pattern);
    void SetOwner(std::uintptr_t owner) { m_owner = owner; }
    void SetTitle(const std::string& title) { m_title = title; }
    // False when the text does not fit the buffer with its NUL.
    bool SetInitialFolder(const std::string& folder);
    bool SetFileName(const std::string& name);
    // The filter selected at the start, counted from 1.
    void SetFilterIndex(int index) { m_filterIndex = index; }
    // Without the full stop ("bmp"): a chosen name without an extension gets this one.
    void SetDefaultExtension(const std::string& extension) { m_defaultExtension = extension; }

    // Shows the dialog. True on OK, with the chosen path in GetFileName and its filter in
    // GetFilterIndex; false on cancel, on failure, or when the chosen path does not fit the
    // file-name buffer.
    bool Run();
    // After a Run that answered false: why no dialog could be shown at all; empty when the
    // player cancelled (or the answer did not fit).
    const std::string& WhyNoDialog() const { return m_whyNoDialog; }

    const std::string& GetFileName() const { return m_fileName; }
    int GetFilterIndex() const { return m_filterIndex; }
    const std::array<char, kFilterBufferSize>& GetFilterBuffer() const { return m_filters; }
    size_t GetFilterLength() const { return m_filterLength; }

protected:
    CFileDlgBase(size_t fileNameBufferSize, int filterIndex, bool confirmOverwrite);
    // The dialog's kind and hooks.
    virtual void Prepare(platform::dialogs::Request& request) = 0;

private:
    size_t m_fileNameBufferSize;
    std::uintptr_t m_owner = 0;
    std::string m_title;
    std::string m_initialFolder;
    std::string m_fileName;
    std::string m_whyNoDialog;
    int m_filterIndex;
    std::string m_defaultExtension;
    bool m_confirmOverwrite;
    std::array<char, kFilterBufferSize> m_filters{};
    size_t m_filterLength = 0;
};

// The open-file dialog.
class COpenFileDlg : public CFileDlgBase {
public:
    COpenFileDlg() : CFileDlgBase(kFileNameBufferSize, 0, false) {}

protected:
    void Prepare(platform::dialogs::Request& request) override;
};

// The save-file dialog: asks before replacing an existing file.
class CSaveFileDlg : public CFileDlgBase {
public:
    CSaveFileDlg() : CFileDlgBase(kFileNameBufferSize, 0, true) {}

protected:
    void Prepare(platform::dialogs::Request& request) override;
};

// The save-image dialog: opens on filter 1; picking filter 1 makes the name end in ".bmp",
// filter 2 in ".jpg" (its owner adds the BMP filter first and the JPEG filter second).
class CSaveFileNameDlg : public CFileDlgBase {
public:
    CSaveFileNameDlg() : CFileDlgBase(kImageFileNameBufferSize, 1, true) {}

    // The text of the file-name box after the player picked `filter`, given the path the dialog
    // shows: its file name without extension, then ".bmp" (filter 1), ".jpg" (filter 2) or
    // nothing (any other).
    static std::string OnTypeChange(const std::string& path, int filter);

protected:
    void Prepare(platform::dialogs::Request& request) override;
};

// The folder picker, opening on `initialFolder`. The display text (the picker's display-name
// buffer, 260 bytes) must fit with its NUL, else false without a dialog. True on OK with the
// chosen folder in `folder`; false on cancel, or when the folder does not fit 260 bytes.
bool SelectFolder(std::string& folder, std::uintptr_t owner, const std::string& displayText, const std::string& title,
                  const std::string& initialFolder);

}  // namespace win32only
