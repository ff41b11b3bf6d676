// The log-viewer component: the text, the auto-scroll setting, the title and placement folder
// the script gave, and the window that shows them. One instance lives from the component
// registry's start-up to its teardown; the text stays while the window is closed and reopened.
#pragma once

#include <cstdint>
#include <string>

#include "adv/tessick/loglist.h"
#include "adv/tessick/logviewerwindow.h"

namespace tessick {

class CTessickLogViewer {
public:
    explicit CTessickLogViewer(std::uintptr_t instance);
    ~CTessickLogViewer();
    CTessickLogViewer(const CTessickLogViewer&) = delete;
    CTessickLogViewer& operator=(const CTessickLogViewer&) = delete;

    // Registers the finalizer with the main system's callback set (the end of the script's run
    // then closes the window) and opens the window. False without a main system or its callback
    // set, or when the window cannot be made.
    bool Open();
    // Destroys the window; true without one.
    bool CloseWindow() { return m_window.Close(); }
    bool IsWindowOpen() const { return m_window.IsOpen(); }
    // For the next open; an open window keeps its caption.
    void SetTitle(std::string title) { m_title = std::move(title); }
    // The placement file's folder (next open and close) and the save dialog's first folder.
    void SetFolder(std::string folder) { m_folder = std::move(folder); }
    void AddText(const std::string& text);
    void Clear();

    const CLogList& List() const { return m_list; }
    const CTessickSetting& Setting() const { return m_setting; }
    CLogViewerWindow& Window() { return m_window; }
    std::uintptr_t Instance() const { return m_instance; }

private:
    CTessickSetting m_setting;
    CLogList m_list;
    std::string m_title;
    CLogViewerWindow m_window;
    std::string m_folder;
    std::uintptr_t m_instance;
};

// Deletes an earlier component and makes a new one (one empty line, title "ログビューワ",
// auto-scroll on, no window yet); always true.
bool CreateLogViewer(std::uintptr_t instance);
// Deletes the component (an open window goes with it).
void DeleteLogViewer();
// Null before CreateLogViewer and after DeleteLogViewer.
CTessickLogViewer* GetLogViewer();

}  // namespace tessick
