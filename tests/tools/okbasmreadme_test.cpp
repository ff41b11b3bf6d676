// The instruction table of tools/okbasm/README.md lists every instruction of the opcode table once,
// with its number and as many operands as the machine reads.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/buildpaths.h"
#include "vm/opcodes.h"

namespace {

// Splits one Markdown table row into cells without their outer spaces. The scan starts at 1 to
// pass the opening bar, and a cell is stored when its closing bar comes, so text after the last
// bar is dropped. The row "| 3 | x \| y |" gives "3" and "x | y".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            // A blank cell has no character to find and gives npos, which substr would reject by
            // throwing; it is stored as an empty string instead.
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

TEST(OkbasmReadme, InstructionTableMatchesTheOpcodeTable) {
    std::ifstream in(TAMSEL_OKBASM_README);
    ASSERT_TRUE(in) << TAMSEL_OKBASM_README;
    std::string line;
    bool inTable = false;
    std::map<std::string, std::pair<int, int>> listed;  // name -> number, operand count
    while (std::getline(in, line)) {
        if (line.rfind("| opcode | name | operands |", 0) == 0) {
            inTable = true;
            continue;
        }
        // Skips the text before the header row and the rule of dashes under it.
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        // The first line that is no row ends the table, so later tables in the file are not read.
        if (line.empty() || line[0] != '|') break;
        const std::vector<std::string> cells = Cells(line);
        ASSERT_EQ(cells.size(), 5u) << line;
        ASSERT_GE(cells[1].size(), 3u) << line;
        // Drops the first and last character, the code quotes around the name; the size check
        // above leaves at least one character between them.
        const std::string name = cells[1].substr(1, cells[1].size() - 2);
        // A dash means no operands; otherwise the count is one more than the commas, so "a, b"
        // gives 2.
        int operands = cells[2] == "–" ? 0 : 1;
        for (char c : cells[2]) operands += c == ',';
        EXPECT_TRUE(listed.emplace(name, std::make_pair(std::stoi(cells[0]), operands)).second) << name << " twice";
        EXPECT_FALSE(cells[3].empty() || cells[4].empty()) << line;
    }
    ASSERT_TRUE(inTable) << "no instruction table";
    for (const vormelvm::SOpcodeInfo& op : vormelvm::GetOpcodeTable()) {
        auto it = listed.find(op.name);
        if (it == listed.end()) {
            ADD_FAILURE() << op.name << " is missing";
            continue;
        }
        EXPECT_EQ(it->second.first, op.number) << op.name;
        EXPECT_EQ(it->second.second, op.operands) << op.name;
        // Matched names are taken out, so what is left after the loop stands in the README but not
        // in the opcode table.
        listed.erase(it);
    }
    for (const auto& [name, unused] : listed) ADD_FAILURE() << name << " is not an instruction";
}

}  // namespace
