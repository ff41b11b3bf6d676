// `.include "path"`: a line that names another source file is replaced by that file's lines, so
// that scripts can share declarations (a library's function list, the message callbacks every
// script provides) instead of repeating them. `.macro` blocks do the same for code a script
// repeats with small changes (a widget made ten times, a value printed for every slot).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tools/okbasm/okbasm.h"
#include "vm/opcodes.h"

namespace okbasm {

namespace {

// Deep enough for any sensible layout; a cycle is caught before this anyway.
constexpr int kMaxIncludeDepth = 16;
// Macros may use macros; a macro that (through others) uses itself is caught here.
constexpr int kMaxMacroDepth = 16;
// Uses that multiply at each level could otherwise make an endless text out of a few lines.
constexpr size_t kMaxExpandedLines = 1'000'000;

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

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.'; }

// The line without its comment (a ';' outside string literals) and surrounding blanks.
std::string_view CodePart(std::string_view line) {
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ';') {
            end = i;
            break;
        }
    }
    line = line.substr(0, end);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// The leading name of a code part and the text after it.
std::string_view FirstWord(std::string_view code, std::string_view& rest) {
    size_t i = 0;
    while (i < code.size() && code[i] != ' ' && code[i] != '\t') ++i;
    rest = code.substr(i);
    const size_t more = rest.find_first_not_of(" \t");
    rest = more == std::string_view::npos ? std::string_view() : rest.substr(more);
    return code.substr(0, i);
}

// Comma-separated arguments; commas inside string literals do not split. False for an empty one.
bool SplitArguments(std::string_view text, std::vector<std::string>& out) {
    out.clear();
    if (text.empty()) return true;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            const char c = text[i];
            if (quoted && c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') quoted = !quoted;
            if (quoted || c != ',') continue;
        }
        std::string_view arg = text.substr(start, i - start);
        const size_t first = arg.find_first_not_of(" \t");
        if (first == std::string_view::npos) return false;
        arg = arg.substr(first, arg.find_last_not_of(" \t") - first + 1);
        out.emplace_back(arg);
        start = i + 1;
    }
    return true;
}

struct SMacro {
    std::vector<std::string> params;
    std::vector<std::string> body;
    SSourceLine defined;
};

// Each `{param}` of a body line replaced by its argument; other braces stay as written.
std::string Substitute(const std::string& line, const SMacro& macro, const std::vector<std::string>& args) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '{') {
            const size_t close = line.find('}', i + 1);
            if (close != std::string::npos) {
                const std::string name = line.substr(i + 1, close - i - 1);
                const auto it = std::find(macro.params.begin(), macro.params.end(), name);
                if (it != macro.params.end()) {
                    out += args[static_cast<size_t>(it - macro.params.begin())];
                    i = close + 1;
                    continue;
                }
            }
        }
        out += line[i++];
    }
    return out;
}

struct CExpander {
    const FileReader& read;
    std::string text;
    std::vector<SSourceLine> lines;
    std::vector<std::string> stack;
    std::vector<SSourceText> sources;
    std::string error;
    std::map<std::string, SMacro, std::less<>> macros;
    SMacro* recording = nullptr;  // the macro whose body is being read
    std::string recordingName;

    bool Fail(const std::string& message, const SSourceLine& at) {
        error = at.file + ":" + std::to_string(at.line) + ": " + message;
        return false;
    }

    // A `.macro` line starts a definition; `.endm` ends it; a line naming a macro is replaced by
    // its body. Every other line is kept. Lines a macro gives take the place of the line that used
    // it, so diagnostics and the debug-information file point at the use.
    bool Take(std::string_view line, const SSourceLine& here, const SSourceLine& origin, int depth) {
        const std::string_view code = CodePart(line);
        std::string_view rest;
        const std::string_view head = FirstWord(code, rest);
        if (recording) {
            if (head == ".endm") {
                if (!rest.empty()) return Fail(".endm takes nothing", here);
                recording = nullptr;
                return true;
            }
            if (head == ".macro") return Fail(".macro inside the body of macro " + recordingName, here);
            recording->body.emplace_back(line);
            return true;
        }
        if (head == ".macro") {
            std::string_view params;
            const std::string_view name = FirstWord(rest, params);
            if (name.empty() || !IsNameStart(name[0]) ||
                !std::all_of(name.begin(), name.end(), [](char c) { return IsNameChar(c); }))
                return Fail(".macro needs a name", here);
            if (name[0] == '.' || vormelvm::FindOpcodeByName(name))
                return Fail("macro " + std::string(name) + " would hide an instruction", here);
            if (macros.count(name)) return Fail("macro " + std::string(name) + " defined twice", here);
            SMacro macro;
            macro.defined = here;
            std::vector<std::string> names;
            if (!SplitArguments(params, names)) return Fail("macro " + std::string(name) + ": empty parameter", here);
            for (const std::string& p : names) {
                if (!IsNameStart(p[0]) || !std::all_of(p.begin(), p.end(), [](char c) { return IsNameChar(c); }) ||
                    std::count(names.begin(), names.end(), p) > 1)
                    return Fail("macro " + std::string(name) + ": bad parameter '" + p + "'", here);
            }
            macro.params = std::move(names);
            recordingName = std::string(name);
            recording = &macros.emplace(recordingName, std::move(macro)).first->second;
            return true;
        }
        if (head == ".endm") return Fail(".endm without .macro", here);
        const auto it = head.empty() ? macros.end() : macros.find(head);
        if (it == macros.end()) {
            if (lines.size() >= kMaxExpandedLines) return Fail("the expanded source is too large", here);
            text.append(line);
            text += '\n';
            lines.push_back(origin);
            return true;
        }
        if (depth >= kMaxMacroDepth) return Fail("macros nested too deeply (" + it->first + ")", here);
        std::vector<std::string> args;
        if (!SplitArguments(rest, args)) return Fail("macro " + it->first + ": empty argument", here);
        if (args.size() != it->second.params.size())
            return Fail("macro " + it->first + " takes " + std::to_string(it->second.params.size()) +
                            " arguments, given " + std::to_string(args.size()),
                        here);
        for (const std::string& body : it->second.body)
            if (!Take(Substitute(body, it->second, args), here, origin, depth + 1)) return false;
        return true;
    }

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
                if (!Take(line, here, here, 0)) return false;
            }
            start = end + 1;
        }
        stack.pop_back();
        if (stack.empty() && recording) return Fail("macro " + recordingName + " has no .endm", recording->defined);
        return true;
    }
};

}  // namespace

bool ExpandIncludes(const std::string& path, const FileReader& read, SExpandedSource& out, std::string& error) {
    CExpander e{read, {}, {}, {}, {}, {}, {}, nullptr, {}};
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
