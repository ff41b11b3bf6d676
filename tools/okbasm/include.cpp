// `.include "path"`: a line that names another source file is replaced by that file's lines, so
// that scripts can share declarations (a library's function list, the message callbacks every
// script provides) instead of repeating them.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/okbasm/okbasm.h"

namespace okbasm {

namespace {

// Deep enough for any sensible layout; a cycle is caught before this anyway.
constexpr int kMaxIncludeDepth = 16;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The quoted path of an include line, or false when the line is not one. `bad` is set when it is
// one but malformed.
bool IncludeTarget(std::string_view line, std::string& target, bool& bad) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    constexpr std::string_view kDirective = ".include";
    if (line.substr(i, kDirective.size()) != kDirective) return false;
    i += kDirective.size();
    if (i < line.size() && line[i] != ' ' && line[i] != '\t') return false;
    bad = true;
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos || line[i] != '"') return true;
    const size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos || close == i + 1) return true;
    const size_t rest = line.find_first_not_of(" \t\r", close + 1);
    if (rest != std::string_view::npos && line[rest] != ';') return true;
    target.assign(line.substr(i + 1, close - i - 1));
    bad = false;
    return true;
}

struct CExpander {
    const FileReader& read;
    std::string text;
    std::vector<SSourceLine> lines;
    std::vector<std::string> stack;
    std::vector<SSourceText> sources;
    std::string error;

    bool Expand(const std::string& path, const SSourceLine* from) {
        // Reported at the line that asked for the file (or the top file itself).
        auto fail = [&](const std::string& message, const SSourceLine* at) {
            error = at ? at->file + ":" + std::to_string(at->line) + ": " + message : path + ": " + message;
            return false;
        };
        if (std::find(stack.begin(), stack.end(), path) != stack.end())
            return fail("include cycle through " + path, from);
        if (static_cast<int>(stack.size()) >= kMaxIncludeDepth) return fail("includes nested too deeply", from);
        std::string source;
        if (!read(path, source)) return fail("cannot read " + path, from);
        if (std::none_of(sources.begin(), sources.end(), [&](const SSourceText& s) { return s.path == path; }))
            sources.push_back({path, source});
        stack.push_back(path);
        int32_t number = 0;
        size_t start = 0;
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) end = source.size();
            const std::string_view line(source.data() + start, end - start);
            ++number;
            const SSourceLine here{path, number};
            std::string target;
            bool bad = false;
            if (IncludeTarget(line, target, bad)) {
                if (bad) return fail(".include needs one quoted path", &here);
                const std::string resolved = target[0] == '/' ? target : FolderOf(path) + target;
                if (!Expand(resolved, &here)) return false;
            } else if (end < source.size() || !line.empty()) {
                text.append(line);
                text += '\n';
                lines.push_back(here);
            }
            start = end + 1;
        }
        stack.pop_back();
        return true;
    }
};

}  // namespace

bool ExpandIncludes(const std::string& path, const FileReader& read, SExpandedSource& out, std::string& error) {
    CExpander e{read, {}, {}, {}, {}, {}};
    if (!e.Expand(path, nullptr)) {
        error = e.error;
        return false;
    }
    out.text = std::move(e.text);
    out.lines = std::move(e.lines);
    out.sources = std::move(e.sources);
    out.files.clear();
    for (const SSourceLine& l : out.lines)
        if (std::find(out.files.begin(), out.files.end(), l.file) == out.files.end()) out.files.push_back(l.file);
    return true;
}

SExpandedSource SingleSource(const std::string& path, std::string_view text) {
    SExpandedSource out;
    const std::string whole(text);
    const FileReader read = [&](const std::string&, std::string& t) {
        t = whole;
        return true;
    };
    std::string error;
    ExpandIncludes(path, read, out, error);  // one file that names no other cannot fail
    return out;
}

std::string FormatDiagnostics(const std::vector<SDiagnostic>& diagnostics, const SExpandedSource& source) {
    std::string out;
    for (const SDiagnostic& d : diagnostics) {
        if (d.line > 0 && static_cast<size_t>(d.line) <= source.lines.size()) {
            const SSourceLine& l = source.lines[d.line - 1];
            out += l.file + ":" + std::to_string(l.line);
        } else {
            out += source.files.empty() ? std::string("<input>") : source.files.front();
        }
        out += ": " + d.message + "\n";
    }
    return out;
}

}  // namespace okbasm
