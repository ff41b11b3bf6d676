// Checks the build's layers against the table in docs/architecture.md: every #include of engine
// code points at its own target or at one its target links (directly or through others), every
// target links exactly what its row says, the table has no cycle, and engine code outside
// platform/ makes no OS call.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace layercheck {

struct SRow {
    std::string target;                // e.g. "vm"; the CMake target is tamsel_<target>
    std::vector<std::string> folders;  // relative, ending in '/', e.g. "vm/"
    std::vector<std::string> links;    // targets of the table
    bool osCalls = false;              // "os" in the row's last column: may call the OS
};

struct STable {
    std::vector<SRow> rows;
    const SRow* Find(const std::string& target) const;
    // The row whose folder is the longest prefix of a repository-relative path; null for none.
    const SRow* Owner(const std::string& path) const;
    // The targets a target reaches through its links, itself included.
    std::vector<std::string> Reach(const std::string& target) const;
};

// Reads the table that follows the line "<!-- layers -->" in a Markdown text: rows of
// | `target` | `folder/`, ... | `link`, ... | os-or-empty |. Errors (unknown link, duplicate target
// or folder, a cycle, no table) go to `errors`; false then.
bool ParseTable(const std::string& markdown, STable& table, std::vector<std::string>& errors);

// Every #include "..." in .cpp/.h/.inc/.cc files below the table's folders of the tree at `root`.
// An include resolves next to the including file first, then from the root. Violations: the
// included file belongs to a target the including one does not reach, or to a repository folder
// outside the table (tools/, tests/, bench/, fuzz/).
std::vector<std::string> CheckIncludes(const std::string& root, const STable& table);

// `links`: lines "tamsel_<target> dep;dep;..." as CMake wrote them. Each target of the table must
// appear, and its tamsel_ dependencies must equal its row's links.
std::vector<std::string> CheckLinks(const std::string& linksText, const STable& table);

// C library and C++ library calls that reach the OS (files, environment, console, processes,
// modules, sleeping) in engine code: every table folder whose row is not marked "os".
std::vector<std::string> CheckOsCalls(const std::string& root, const STable& table);

}  // namespace layercheck
