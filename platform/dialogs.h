// File and folder dialogs of the desktop: open, save, save-image (whose file extension follows
// the chosen type) and the folder picker. Texts are cp932, paths engine paths (see files.h); they
// cross to the desktop through ToNativePath / ToEnginePath.
//
// Who answers, in this order:
//   1. the scripted answers (tests, on either backend), one per dialog, oldest first;
//   2. headless backend: cancel;
//   3. real backend: "zenity", else "kdialog" (found on PATH), run from an argument vector;
//      without either the dialog answers cancel and says why (Answer::unavailable).
// Neither tool reports which filter the player used, so the real backend answers the first
// filter whose pattern matches the chosen name, else the one the dialog opened with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::dialogs {

enum class Kind { Open, Save, SaveImage, Folder };

struct Filter {
    std::string description;  // cp932
    std::string pattern;      // "*.bmp" or several joined by ';' ("*.jpg;*.jpeg")
};

struct Request {
    Kind kind = Kind::Open;
    std::uintptr_t owner = 0;   // the owner window
    std::string title;          // empty: the tool's own
    std::string initialFolder;  // the folder shown first; empty: the current folder
    // Open and save: the name in the file-name box at the start. Folder: the folder selected at
    // the start.
    std::string fileName;
    std::vector<Filter> filters;
    int filterIndex = 1;  // the filter selected at the start, counted from 1
    bool confirmOverwrite = false;
    // Save-image: when the player picks another type (its filter number), the path the dialog
    // shows next, given the path it shows now.
    std::function<std::string(const std::string& path, int filter)> onTypeChange;
};

struct Answer {
    std::string path;     // engine path
    int filterIndex = 0;  // counted from 1; 0 for the folder picker
    // Set when no dialog could be shown at all (nobody cancelled): why, in English.
    std::string unavailable;
};

// Shows the dialog modally: true with the answer when the player chose, false on cancel or when
// no dialog can be shown.
bool Show(const Request& request, Answer& answer);

// ---- Tests -------------------------------------------------------------------------------

// What the player does in one dialog: types or picks `path`, picks the types in `typeChanges`
// one after another (each goes through the request's onTypeChange), then presses OK (ok) or
// cancel. filterIndex 0: the filter selected last (or at the start).
struct ScriptedAnswer {
    bool ok = false;
    std::string path;
    int filterIndex = 0;
    std::vector<int> typeChanges;
};
void PushScriptedAnswer(ScriptedAnswer answer);
// The next dialog cannot be shown at all, as on a desktop without a dialog program: it answers
// false with Answer::unavailable set to `why`.
void PushScriptedNoDialog(std::string why);
// Drops the queued answers and the record of shown dialogs.
void ClearScriptedAnswers();
// The requests of the dialogs shown since the last call (by whoever answered), oldest first.
// Dialogs are recorded from the first use of any of these three functions on.
std::vector<Request> TakeShownRequests();

// True when the file name (no folder) matches the pattern list: ';'-separated patterns of '*'
// and '?', letters compared without case, "*.*" matching every name (as the desktop this
// runner comes from reads it).
bool MatchesFilter(const std::string& name, const std::string& patterns);

}  // namespace platform::dialogs
