/*
 * Asks the user for a file or folder and reports the chosen path and filter. A request is answered
 * by the next scripted answer if one is queued, is refused on a headless backend, and otherwise
 * goes to zenity or kdialog, run as a separate program whose output is the path. Request text is
 * cp932 with engine paths; it is turned into UTF-8 and native paths for the tool, and the result
 * is turned back. The script queue and the record of requests are shared under one lock, which is
 * released before a callback or tool runs.
 */
#include "platform/dialogs.h"

#include <deque>
#include <mutex>
#include <optional>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform::dialogs {
namespace {

// Guards g_answers, g_shown and g_recording.
std::mutex g_dialogLock;
// A scripted answer, or (unavailable set) no dialog at all.
struct Queued {
    ScriptedAnswer answer;
    // Not empty means that no dialog can be shown; the answer beside it is then ignored.
    std::string unavailable;
};
std::deque<Queued> g_answers;
std::vector<Request> g_shown;
// The record is kept only once a test has used the scripted answers, so that a long game does not
// collect every dialog it shows.
bool g_recording = false;

// One character per element: a cp932 lead byte keeps its trail byte.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte at the very end has no trail and stands alone as a one-byte element.
        if (files::IsCp932LeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
            out.push_back(text.substr(i, 2));
            ++i;
        } else {
            out.emplace_back(1, text[i]);
        }
    }
    return out;
}

// Folds case for ASCII letters only, whatever the locale. Two-byte characters must be equal byte
// for byte, since a trail byte can have the value of a letter.
bool SameCharacter(const std::string& a, const std::string& b) {
    if (a.size() != 1 || b.size() != 1) return a == b;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a[0]) == lower(b[0]);
}

// Glob match of '*' and '?' over whole characters (iterative, with one backtrack point).
bool Glob(const std::vector<std::string>& name, const std::vector<std::string>& pattern) {
    size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            // The star matches nothing at first; starP and starN remember where to come back to.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == "?" || SameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // Mismatch: the latest star takes one more character and the rest is tried again. With
            // "a.b.c" and "*.c" the first dot matches but 'b' is not 'c', so the star grows until
            // it covers "a.b". An earlier star need not be tried again.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    size_t from = 0;
    // The bound is inclusive so that an empty last piece ends the loop normally. Empty pieces are
    // dropped: "*.png; *.jpg;" gives "*.png" and "*.jpg", and an empty string gives no patterns.
    while (from <= patterns.size()) {
        size_t to = patterns.find(';', from);
        if (to == std::string::npos) to = patterns.size();
        std::string one = patterns.substr(from, to - from);
        while (!one.empty() && one.front() == ' ') one.erase(one.begin());
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty()) out.push_back(one);
        from = to + 1;
    }
    return out;
}

// The text after the last separator of an engine path.
std::string NamePart(const std::string& path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<uint8_t>(path[i]);
        if (files::IsCp932LeadByte(c)) {
            // A trail byte can be 0x5C, the value of a backslash (as in 0x83 0x5C), and must not
            // count as a separator.
            ++i;
        } else if (c == '\\' || c == '/') {
            start = i + 1;
        }
    }
    return path.substr(start);
}

std::string Utf8(const std::string& cp932) {
    std::string out;
    cp932::ToUtf8(cp932, out);  // unmappable characters show as '*'
    return out;
}

bool ScriptedShow(const Request& request, const ScriptedAnswer& scripted, Answer& answer) {
    std::string path = scripted.path;
    int filter = request.filters.empty() ? 0 : request.filterIndex;
    // Plays the user's filter changes in order; each callback gets the path the one before it
    // returned.
    for (int type : scripted.typeChanges) {
        filter = type;
        if (request.onTypeChange) path = request.onTypeChange(path, type);
    }
    // Tested only now, so a scripted cancel still runs the callbacks above and leaves the answer
    // untouched.
    if (!scripted.ok) return false;
    answer.path = path;
    // A scripted index of 0 means the filter reached by the type changes: after changes to 2 and
    // then 3, the answer is 3.
    answer.filterIndex = request.kind == Kind::Folder ? 0 : (scripted.filterIndex ? scripted.filterIndex : filter);
    return true;
}

// The native path the tool starts on: the folder, with the file name when there is one.
std::string StartPath(const Request& request) {
    std::string folder, name;
    // A part with no native form is dropped, and the dialog opens without it. An absolute file
    // name wins over the folder; with no name, the folder is left with a slash at its end.
    if (!request.initialFolder.empty() && !files::ToNativePath(request.initialFolder, folder)) folder.clear();
    if (!request.fileName.empty() && !files::ToNativePath(request.fileName, name)) name.clear();
    std::string start;
    if (!name.empty() && name[0] == '/')
        start = name;
    else if (folder.empty())
        start = name;
    else
        start = folder + "/" + name;
    // A relative path must not read as an option of the tool.
    if (!start.empty() && start[0] == '-') start = "./" + start;
    return start;
}

// The filters in the order the tool lists them: the one selected at the start comes first,
// since neither tool lets the caller choose another.
std::vector<const Filter*> FiltersInToolOrder(const Request& request) {
    std::vector<const Filter*> out;
    // Filter indexes count from 1. With 2 selected of three, the order is 2, 1, 3; an index out of
    // range leaves the request's order. The pointers refer into the request, which must outlive
    // them.
    const int first = request.filterIndex;
    if (first >= 1 && first <= static_cast<int>(request.filters.size())) out.push_back(&request.filters[first - 1]);
    for (size_t i = 0; i < request.filters.size(); ++i)
        if (static_cast<int>(i) + 1 != first) out.push_back(&request.filters[i]);
    return out;
}

std::string SpaceSeparated(const std::string& patterns) {
    std::string out;
    // "*.*" here means every file, but as a plain glob it would miss names without a dot, so the
    // tool gets "*".
    for (const std::string& p : SplitPatterns(patterns)) out += (out.empty() ? "" : " ") + (p == "*.*" ? "*" : p);
    return out;
}

std::vector<std::string> ZenityArguments(const std::string& tool, const Request& request) {
    std::vector<std::string> argv{tool, "--file-selection"};
    if (!request.title.empty()) argv.push_back("--title=" + Utf8(request.title));
    if (request.kind == Kind::Folder) argv.push_back("--directory");
    if (request.kind == Kind::Save || request.kind == Kind::SaveImage) {
        argv.push_back("--save");
        if (request.confirmOverwrite) argv.push_back("--confirm-overwrite");
    }
    const std::string start = StartPath(request);
    // For a folder the closing slash makes the tool open that folder itself rather than its
    // parent; a doubled slash names the same path.
    if (!start.empty()) argv.push_back("--filename=" + start + (request.kind == Kind::Folder ? "/" : ""));
    if (request.kind != Kind::Folder) {
        for (const Filter* f : FiltersInToolOrder(request)) {
            std::string description = Utf8(f->description);
            for (char& c : description)
                if (c == '|') c = '/';  // zenity splits the filter at '|'
            argv.push_back("--file-filter=" + description + " | " + SpaceSeparated(f->pattern));
        }
    }
    return argv;
}

std::vector<std::string> KdialogArguments(const std::string& tool, const Request& request) {
    std::vector<std::string> argv{tool};
    if (!request.title.empty()) argv.insert(argv.end(), {"--title", Utf8(request.title)});
    std::string start = StartPath(request);
    // The start path is a positional argument that comes before the filters, so it cannot be left
    // out.
    if (start.empty()) start = ".";
    switch (request.kind) {
    case Kind::Open: argv.push_back("--getopenfilename"); break;
    case Kind::Save:
    case Kind::SaveImage: argv.push_back("--getsavefilename"); break;
    case Kind::Folder: argv.push_back("--getexistingdirectory"); break;
    }
    argv.push_back(start);
    if (request.kind != Kind::Folder && !request.filters.empty()) {
        std::string lines;
        for (const Filter* f : FiltersInToolOrder(request)) {
            std::string description = Utf8(f->description);
            // Newlines separate the filters within the one argument, so a description must not
            // contain any. Each line reads like "*.png *.jpg|Images".
            for (char& c : description)
                if (c == '\n') c = ' ';
            lines += (lines.empty() ? "" : "\n") + SpaceSeparated(f->pattern) + "|" + description;
        }
        argv.push_back(lines);
    }
    return argv;
}

bool DesktopShow(const Request& request, Answer& answer) {
    std::string tool;
    // kdialog is looked for only when zenity is not found; the search that succeeds leaves its
    // program in tool.
    const bool zenity = FindProgram("zenity", tool);
    if (!zenity && !FindProgram("kdialog", tool)) {
        answer.unavailable = "neither zenity nor kdialog is on PATH";
        DebuggerWrite("dialogs: " + answer.unavailable + "; the dialog answers cancel\n");
        return false;
    }
    const std::vector<std::string> argv = zenity ? ZenityArguments(tool, request) : KdialogArguments(tool, request);
    std::string output;
    int status = -1;
    if (!RunProgram(argv, output, status)) {
        answer.unavailable = tool + " cannot be run";
        DebuggerWrite("dialogs: " + answer.unavailable + "; the dialog answers cancel\n");
        return false;
    }
    if (status != 0) return false;  // cancelled (or the tool failed)
    // Only the one line end printed after the path is removed, since a file name may itself end in
    // a newline.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty()) return false;
    std::string engine;
    // The engine's paths are cp932, so a choice that cannot be written in it is answered as a
    // cancel.
    if (!files::ToEnginePath(output, engine)) {
        DebuggerWrite("dialogs: the chosen path has no cp932 form: " + output + "\n");
        return false;
    }
    answer.path = engine;
    answer.filterIndex = 0;
    if (request.kind != Kind::Folder && !request.filters.empty()) {
        // The output holds only a path, so the filter is worked out from the name: the first one
        // in the request's order that matches, or the starting one if none does. With "*.png" and
        // "*.jpg", choosing b.jpg gives 2.
        answer.filterIndex = request.filterIndex;
        const std::string name = NamePart(engine);
        for (size_t i = 0; i < request.filters.size(); ++i) {
            if (MatchesFilter(name, request.filters[i].pattern)) {
                answer.filterIndex = static_cast<int>(i) + 1;
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& patterns) {
    const std::vector<std::string> chars = Characters(name);
    for (const std::string& p : SplitPatterns(patterns)) {
        // "*.*" is taken before the glob so that it also accepts names without a dot.
        if (p == "*.*" || Glob(chars, Characters(p))) return true;
    }
    return false;
}

bool Show(const Request& request, Answer& answer) {
    std::optional<Queued> scripted;
    {
        // The lock covers only the queue and the record: a type-change callback may then queue
        // answers itself, and an open dialog does not block other threads.
        std::lock_guard lk(g_dialogLock);
        if (g_recording) g_shown.push_back(request);
        if (!g_answers.empty()) {
            scripted = std::move(g_answers.front());
            g_answers.pop_front();
        }
    }
    if (scripted && !scripted->unavailable.empty()) {
        answer.unavailable = scripted->unavailable;
        return false;
    }
    // Comes before the backend test, so scripted answers work on a headless backend too.
    if (scripted) return ScriptedShow(request, scripted->answer, answer);
    if (CurrentBackend() == Backend::Headless) return false;
    return DesktopShow(request, answer);
}

void PushScriptedAnswer(ScriptedAnswer answer) {
    std::lock_guard lk(g_dialogLock);
    // Nothing turns recording off again, so from here on g_shown grows until it is taken or
    // cleared.
    g_recording = true;
    g_answers.push_back({std::move(answer), {}});
}

void PushScriptedNoDialog(std::string why) {
    std::lock_guard lk(g_dialogLock);
    g_recording = true;
    // An empty reason is replaced because Show would otherwise take the entry for an ordinary
    // scripted answer.
    g_answers.push_back({{}, why.empty() ? std::string("no dialog") : std::move(why)});
}

void ClearScriptedAnswers() {
    std::lock_guard lk(g_dialogLock);
    g_recording = true;
    g_answers.clear();
    g_shown.clear();
}

std::vector<Request> TakeShownRequests() {
    std::lock_guard lk(g_dialogLock);
    g_recording = true;
    std::vector<Request> out;
    // The swap empties the record, so the next call returns only requests shown after this one.
    out.swap(g_shown);
    return out;
}

}  // namespace platform::dialogs
