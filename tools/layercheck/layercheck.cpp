/*
 * Compares the source tree and the build's link list with a layer table written in Markdown.
 * ParseTable() fills an STable and checks it for duplicates, unknown links and cycles; the three
 * Check functions then take that table and return one text per violation, or an empty list.
 * CheckIncludes() and CheckOsCalls() walk the table's folders on disk and find the row of each
 * file by its folder, while CheckLinks() works on text alone. What a target may include comes from
 * Reach(), which follows links through other targets, but its own links must match its row
 * exactly.
 */
#include "tools/layercheck/layercheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layercheck {
namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// "`a`, `b`" or "—" → {a, b}.
std::vector<std::string> Names(const std::string& cell) {
    // Takes the text between each pair of backticks and skips whatever stands outside them, so
    // commas and a dash need no handling. A backtick without a partner ends the scan.
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = cell.find('`', pos)) != std::string::npos) {
        const size_t end = cell.find('`', pos + 1);
        if (end == std::string::npos) break;
        out.push_back(cell.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return out;
}

// Gives no cells for a line that is not framed by '|' on both sides, which is how ParseTable()
// tells where the table ends. "| a | b | |" gives "a", "b" and "". The blank in the last cell
// matters: std::getline yields nothing after a final '|', so "| a | b ||" has only 2 cells.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') return cells;
    t = t.substr(1, t.size() - 2);
    std::stringstream in(t);
    std::string cell;
    while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
    return cells;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".inc" || ext == ".cc";
}

// Repository-relative path with '/' separators.
std::string Relative(const fs::path& root, const fs::path& p) {
    // Purely textual: normalising folds "vm/../text/a.h" into "text/a.h" without touching the
    // disk, so the result can be compared with the table's folder prefixes.
    return fs::path(p).lexically_normal().lexically_relative(root).generic_string();
}

// Every source file of the table's folders, repository-relative, sorted.
std::vector<std::string> SourcesOf(const std::string& root, const STable& table) {
    // The set drops files reached twice, as when one row lists "vm/" and another "vm/sub/", and
    // sorts the rest, so violations do not depend on the order in which the disk lists files.
    std::set<std::string> files;
    for (const SRow& row : table.rows)
        for (const std::string& folder : row.folders) {
            const fs::path dir = fs::path(root) / folder;
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) continue;
            for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file() && IsSource(it->path())) files.insert(Relative(root, it->path()));
        }
    return {files.begin(), files.end()};
}

// First path parts that engine code must not include from. CheckIncludes() reports only these for
// paths no row owns; other unowned includes pass without a message.
const std::set<std::string> kOutsideFolders = {"tools", "tests", "bench", "fuzz"};

}  // namespace

const SRow* STable::Find(const std::string& target) const {
    for (const SRow& row : rows)
        if (row.target == target) return &row;
    return nullptr;
}

// Compares the path with each folder as plain text, which works because folders end in '/': "vm/"
// does not match "vmtools/a.h". The longest match wins, so with rows for "vm/" and "vm/sub/" the
// file "vm/sub/x.cpp" belongs to the second. The pointer goes into rows and lasts only until rows
// changes.
const SRow* STable::Owner(const std::string& path) const {
    const SRow* best = nullptr;
    size_t bestLength = 0;
    for (const SRow& row : rows)
        for (const std::string& folder : row.folders)
            if (path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength) {
                best = &row;
                bestLength = folder.size();
            }
    return best;
}

// Depth-first walk; seen both collects the result and stops a second visit, so it ends even on a
// table with a cycle, which ParseTable() relies on when it looks for one. A name without a row is
// still listed but leads nowhere.
std::vector<std::string> STable::Reach(const std::string& target) const {
    std::set<std::string> seen;
    std::function<void(const std::string&)> visit = [&](const std::string& t) {
        if (!seen.insert(t).second) return;
        if (const SRow* row = Find(t))
            for (const std::string& link : row->links) visit(link);
    };
    visit(target);
    return {seen.begin(), seen.end()};
}

// Goes on after a bad row to collect further errors, so a false return can leave rows in table.
// errors is only appended to and the result is errors.empty(), so pass in an empty list.
bool ParseTable(const std::string& markdown, STable& table, std::vector<std::string>& errors) {
    table.rows.clear();
    const size_t marker = markdown.find("<!-- layers -->");
    if (marker == std::string::npos) {
        errors.push_back("no \"<!-- layers -->\" table");
        return false;
    }
    std::stringstream in(markdown.substr(marker));
    std::string line;
    std::getline(in, line);  // the marker
    bool started = false;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = Cells(line);
        if (cells.empty()) {
            // Text between the marker and the table is skipped; after the first row, the first
            // line that is no row ends the table.
            if (started) break;
            continue;
        }
        started = true;
        if (cells.size() < 3) {
            errors.push_back("short table row: " + line);
            continue;
        }
        const std::vector<std::string> target = Names(cells[0]);
        if (target.size() != 1) continue;  // the heading and the separator line
        SRow row;
        row.target = target[0];
        row.folders = Names(cells[1]);
        row.links = Names(cells[2]);
        row.osCalls = cells.size() > 3 && cells[3] == "os";
        for (const std::string& folder : row.folders)
            if (folder.empty() || folder.back() != '/')
                errors.push_back(row.target + ": folder without '/': " + folder);
        table.rows.push_back(row);
    }
    std::set<std::string> targets, folders;
    for (const SRow& row : table.rows) {
        if (!targets.insert(row.target).second) errors.push_back("target listed twice: " + row.target);
        for (const std::string& folder : row.folders)
            if (!folders.insert(folder).second) errors.push_back("folder listed twice: " + folder);
    }
    for (const SRow& row : table.rows)
        for (const std::string& link : row.links)
            if (!targets.count(link)) errors.push_back(row.target + " links an unknown target: " + link);
    // A cycle: some target reaches itself through its links.
    for (const SRow& row : table.rows)
        for (const std::string& link : row.links) {
            // Starts from the link, not the row, because Reach() lists its own start. With a -> b
            // and b -> a, Reach(b) is {a, b} and holds a. A row that merely leads into a cycle is
            // not reported, and break leaves one message per row.
            const std::vector<std::string> reach = table.Reach(link);
            if (std::find(reach.begin(), reach.end(), row.target) != reach.end()) {
                errors.push_back("cycle: " + row.target + " -> " + link + " -> ... -> " + row.target);
                break;
            }
        }
    if (table.rows.empty()) errors.push_back("the layer table has no rows");
    return errors.empty();
}

std::vector<std::string> CheckIncludes(const std::string& root, const STable& table) {
    std::vector<std::string> out;
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const std::string& file : SourcesOf(root, table)) {
        const SRow* owner = table.Owner(file);
        if (!owner) continue;
        const std::vector<std::string> reach = table.Reach(owner->target);
        std::stringstream in(ReadFile(fs::path(root) / file));
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (line.find("include") == std::string::npos || !std::regex_search(line, m, kInclude)) continue;
            const std::string name = m[1].str();
            // Next to the including file first, as the compiler looks.
            std::string included;
            const fs::path beside = (fs::path(root) / file).parent_path() / name;
            std::error_code ec;
            if (fs::exists(beside, ec))
                included = Relative(root, beside);
            else
                included = fs::path(name).lexically_normal().generic_string();
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const SRow* target = table.Owner(included);
            if (!target) {
                const std::string first = included.substr(0, included.find('/'));
                if (kOutsideFolders.count(first))
                    out.push_back(where + "includes \"" + name + "\", outside the layers (" + first + "/)");
                continue;
            }
            if (std::find(reach.begin(), reach.end(), target->target) == reach.end())
                out.push_back(where + "includes \"" + name + "\" of target " + target->target + ", which " +
                              owner->target + " does not link");
        }
    }
    return out;
}

// Reads "tamsel_vm tamsel_base;m" as actual["vm"] = {"base"}: the 7 characters of tamsel_ are cut
// off and other libraries are ignored. Then it compares both ways, so an extra link, a missing
// link, an unbuilt row and an unlisted target each get a message.
std::vector<std::string> CheckLinks(const std::string& linksText, const STable& table) {
    std::vector<std::string> out;
    std::map<std::string, std::set<std::string>> actual;
    std::stringstream in(linksText);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        const size_t space = line.find(' ');
        std::string name = line.substr(0, space);
        if (name.rfind("tamsel_", 0) != 0) continue;
        name = name.substr(7);
        // operator[] makes the entry before the dependencies are looked at, so a target that links
        // nothing still counts as built.
        std::set<std::string>& deps = actual[name];
        if (space == std::string::npos) continue;
        std::stringstream list(line.substr(space + 1));
        std::string dep;
        while (std::getline(list, dep, ';')) {
            dep = Trim(dep);
            if (dep.rfind("tamsel_", 0) == 0) deps.insert(dep.substr(7));
        }
    }
    for (const SRow& row : table.rows) {
        auto it = actual.find(row.target);
        if (it == actual.end()) {
            out.push_back("tamsel_" + row.target + ": in the table but not built");
            continue;
        }
        const std::set<std::string> wanted(row.links.begin(), row.links.end());
        for (const std::string& dep : it->second)
            if (!wanted.count(dep)) out.push_back("tamsel_" + row.target + " links tamsel_" + dep + ", not in its row");
        for (const std::string& dep : wanted)
            if (!it->second.count(dep)) out.push_back("tamsel_" + row.target + " does not link tamsel_" + dep);
    }
    for (const auto& [name, deps] : actual)
        if (!table.Find(name)) out.push_back("tamsel_" + name + ": built but not in the table");
    return out;
}

std::vector<std::string> CheckOsCalls(const std::string& root, const STable& table) {
    std::vector<std::string> out;
    // The leading class wants a call to stand on its own: snprintf( and file.rename( do not match,
    // while a bare rename( does. The std:: names match wherever they appear, with or without a
    // call.
    static const std::regex kCall(
        R"re((^|[^A-Za-z0-9_.>:])(fopen|freopen|getenv|setenv|printf|puts|fputs|fprintf|system|popen|opendir|unlink|rename|mkdir|rmdir|dlopen|dlsym|dlclose|usleep|nanosleep)\s*\(|std::cout|std::cerr|std::ifstream|std::ofstream|std::fstream|std::filesystem::|std::this_thread::sleep_)re");
    for (const std::string& file : SourcesOf(root, table)) {
        const SRow* owner = table.Owner(file);
        if (!owner || owner->osCalls) continue;
        std::stringstream in(ReadFile(fs::path(root) / file));
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Comments may name the calls they avoid.
            const size_t comment = line.find("//");
            const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
            // The regular expression only for lines that name one of the calls (it is slow unoptimised).
            static const char* const kWords[] = {"fopen",  "getenv", "setenv",  "printf",         "puts",
                                                 "system", "popen",  "opendir", "unlink",         "rename",
                                                 "mkdir",  "rmdir",  "dlopen",  "dlsym",          "dlclose",
                                                 "sleep",  "std::c", "fstream", "std::filesystem"};
            // A line that holds none of kWords never reaches kCall, so a call added there needs a
            // word here too. Some words serve several calls: "puts" also finds fputs, and "sleep"
            // finds usleep and nanosleep.
            if (std::none_of(std::begin(kWords), std::end(kWords),
                             [&](const char* w) { return code.find(w) != std::string::npos; }))
                continue;
            if (std::regex_search(code, kCall))
                out.push_back(file + ":" + std::to_string(number) + ": OS call outside platform/: " + Trim(line));
        }
    }
    return out;
}

}  // namespace layercheck
