// docs/costs.md against the function tables: every library function has its row there, in its
// library's section and in the table's order; every call that grows names its bound, its figure,
// how a handed-over end reaches it and the hostile_counts rows that hold it; and the table of long
// calls in docs/formats.md agrees with it.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/enginelibs/builtintables.h"
#include "tests/support/buildpaths.h"

namespace {

// Reads the bytes unchanged, so a carriage return before a newline would stay on the line and
// Cells would no longer see a closing bar. A file that cannot be opened gives an empty string,
// which the tests then report as missing sections or calls.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path Source() { return testsupport::BuildPath("TAMSEL_SOURCE_DIR"); }

// A table row's cells, trimmed; empty when the line is no table row.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') return cells;
    std::string cell;
    // Starts past the opening bar and stores a cell at each closing one, so the line's last bar
    // flushes the last cell: "| a | b\|c |" gives "a" and "b|c".
    for (size_t i = 1; i < line.size(); ++i) {
        // "\|" is a bar inside a cell (a pattern's alternation), as Markdown tables write it.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += line[++i];
            continue;
        }
        if (line[i] != '|') {
            cell += line[i];
            continue;
        }
        // A blank cell has no first character to find; it is stored as an empty string because
        // substr at npos would throw. It must still be stored, since callers tell tables apart by
        // their number of cells.
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        cell.clear();
    }
    return cells;
}

// The names in backticks of a cell.
std::vector<std::string> Quoted(const std::string& cell) {
    std::vector<std::string> names;
    static const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
}

// One row of costs.md, its fields in column order, which CostRows relies on when it fills them by
// position. Only the function loses its backticks; the other cells stay as written, and the search
// in rows for a name with its backticks depends on that.
struct SRow {
    std::string function;
    std::string cost, grows, bound, at, end, rows;
};

// costs.md: library name -> its rows in order.
std::map<std::string, std::vector<SRow>> CostRows() {
    std::map<std::string, std::vector<SRow>> libraries;
    std::istringstream in(Slurp(Source() / "docs/costs.md"));
    std::string library;
    for (std::string line; std::getline(in, line);) {
        // The space after the two marks keeps deeper headings such as "### " from opening a
        // section.
        if (line.rfind("## ", 0) == 0) {
            const std::vector<std::string> names = Quoted(line);
            // A heading without exactly one quoted name leaves the library empty, so the rows
            // below it are skipped rather than added to the section before.
            library = names.size() == 1 ? names[0] : "";
            EXPECT_FALSE(library.empty()) << "a section that names no library: " << line;
            EXPECT_EQ(libraries.count(library), 0u) << library << " has two sections";
            // Makes the entry even when no row follows, so an empty section is reported by its
            // missing functions and not as a missing section.
            libraries[library];
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        // Heading and separator rows drop out here because their first cell quotes no name. A row
        // with a wrong number of cells is dropped just as silently and shows up later as a
        // function without a row.
        if (library.empty() || cells.size() != 7 || Quoted(cells[0]).size() != 1) continue;
        libraries[library].push_back({Quoted(cells[0])[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6]});
    }
    return libraries;
}

// The rows of the hostile_counts table, by name, from their sources.
std::set<std::string> HostileRows() {
    std::set<std::string> rows;
    // Matches the literal text Row{" and takes what follows up to the next quote, so a row written
    // with a space after the brace would not be found.
    static const std::regex row("Row\\{\"([^\"]+)\"");
    for (const auto& entry : std::filesystem::directory_iterator(Source() / "tests/hostile")) {
        const std::string text = Slurp(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it) rows.insert((*it)[1]);
    }
    return rows;
}

TEST(LibraryCosts, EveryFunctionHasItsRow) {
    const std::map<std::string, std::vector<SRow>> libraries = CostRows();
    const std::set<std::string> hostile = HostileRows();
    std::set<std::string> tables;
    for (const vormelvm::SHllLibraryTable* table : enginelibs::kBuiltinTables) {
        const std::string library(table->name);
        tables.insert(library);
        const auto it = libraries.find(library);
        if (it == libraries.end()) {
            ADD_FAILURE() << library << " has no section in docs/costs.md";
            continue;
        }
        // Both lists keep their order, the table's and the document's. The sets built from them
        // name the single functions missing on either side; the lists then catch what sets cannot,
        // such as B, A for A, B, or a function with two rows.
        std::vector<std::string> want, have;
        for (const vormelvm::SHllFunctionDecl& row : table->functions) want.emplace_back(row.name);
        for (const SRow& row : it->second) have.push_back(row.function);
        const std::set<std::string> wanted(want.begin(), want.end()), had(have.begin(), have.end());
        for (const std::string& f : want)
            EXPECT_TRUE(had.count(f)) << library << "." << f << " has no row in docs/costs.md";
        for (const std::string& f : have)
            EXPECT_TRUE(wanted.count(f)) << library << "." << f << " has a row but is no longer in the table";
        EXPECT_EQ(have, want) << library << ": the rows are not the table's functions in its order";

        for (const SRow& row : it->second) {
            const std::string call = library + "." + row.function;
            SCOPED_TRACE(call);
            EXPECT_TRUE(row.cost == "constant" || row.cost == "bounded" || row.cost == "grows") << row.cost;
            // A constant row needs no bound, figure or hostile_counts row, and none of its other
            // cells are checked.
            if (row.cost == "constant") continue;
            EXPECT_FALSE(row.bound.empty()) << "no bound";
            EXPECT_FALSE(row.at.empty()) << "no figure at the bound";
            EXPECT_FALSE(row.end.empty()) << "no word on the handed-over end";
            EXPECT_EQ(row.at.find("UNMEASURED"), std::string::npos) << "a figure not measured";
            // A bounded row may leave these two cells empty, but a hostile_counts name it does
            // give must still exist.
            if (row.cost == "grows") {
                EXPECT_FALSE(row.grows.empty()) << "grows with nothing";
                EXPECT_FALSE(Quoted(row.rows).empty()) << "grows without a hostile_counts row";
            }
            for (const std::string& name : Quoted(row.rows))
                EXPECT_TRUE(hostile.count(name)) << "no hostile_counts row " << name;
        }
    }
    // The other direction: a section whose library has left the function tables is reported here.
    for (const auto& [library, rows] : libraries)
        EXPECT_TRUE(tables.count(library)) << library << " has a section but no function table";
}

// Each library call of the table of long calls grows here too, held by the same rows.
TEST(LibraryCosts, TheTableOfLongCallsAgrees) {
    const std::map<std::string, std::vector<SRow>> libraries = CostRows();
    std::istringstream in(Slurp(Source() / "docs/formats.md"));
    bool inside = false;
    int calls = 0;
    for (std::string line; std::getline(in, line);) {
        // Decided anew at each section heading, so the table ends where the next section begins.
        if (line.rfind("## ", 0) == 0) inside = line == "## What a long library call costs";
        const std::vector<std::string> cells = Cells(line);
        if (!inside || cells.size() != 5 || Quoted(cells[0]).empty()) continue;
        // "Library `Function`, `Function` (...)": an instruction (no library word) has no row here.
        const std::string library = cells[0].substr(0, cells[0].find(' '));
        // The first word of an instruction's cell is itself in backticks, while a library's name
        // stands bare before its functions.
        if (library.find('`') != std::string::npos) continue;
        const auto it = libraries.find(library);
        // Stops the test instead of going on, because the iterator is dereferenced just below; the
        // row pointer is asserted for the same reason.
        ASSERT_NE(it, libraries.end()) << line;
        for (const std::string& function : Quoted(cells[0])) {
            ++calls;
            const SRow* row = nullptr;
            for (const SRow& r : it->second)
                if (r.function == function) row = &r;
            ASSERT_NE(row, nullptr) << library << "." << function << " of formats.md has no row in costs.md";
            // Accepts "bounded" as well as "grows"; only a constant cost contradicts the table of
            // long calls.
            EXPECT_NE(row->cost, "constant") << library << "." << function;
            // The backticks are part of the search, so a name cannot match inside a longer one.
            for (const std::string& name : Quoted(cells[4]))
                EXPECT_NE(row->rows.find("`" + name + "`"), std::string::npos)
                    << library << "." << function << ": costs.md does not name the row " << name;
        }
    }
    // If the heading or the column count changed, the loop would check nothing and pass; this
    // makes that a failure.
    EXPECT_GT(calls, 0) << "no library call found in the table of long calls";
}

}  // namespace
