// Each built-in library's function table is what the runner registers and what okbasm knows, and
// tools/okbasm/include holds exactly the declarations written from the tables.
#include "tools/okbasm/declarations.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "tests/support/buildpaths.h"
#include "tools/okbasm/internal.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every built-in name gets its library and table in the runner: no name is left to answer only
// with failed calls.
TEST(RunnerDeclarations, EveryBuiltinLibraryRegistersTheTableOkbasmKnows) {
    ASSERT_TRUE(enginelibs::RegisterEngineLibraries());
    std::set<const vormelvm::SHllLibraryTable*> known(okbasm::BuiltinTables().begin(), okbasm::BuiltinTables().end());
    for (const char* name : hllbinder::kBuiltinLibraryNames) {
        const vormelvm::SHllLibraryTable* table = hllbinder::BuiltinTable(name);
        EXPECT_NE(table, nullptr) << name << ": not registered with its table";
        if (table) {
            EXPECT_TRUE(known.count(table)) << name << ": missing from libraries/enginelibs/builtintables.h";
        }
    }
    EXPECT_EQ(known.size(), static_cast<size_t>(hllbinder::kBuiltinLibraryCount))
        << "builtintables.h lists a table nobody registers";
    hllbinder::ResetBuiltinDispatchers();
}

TEST(RunnerDeclarations, IncludeFilesAreWrittenFromTheTables) {
    const std::filesystem::path dir = TAMSEL_OKBASM_INCLUDE_DIR;
    std::set<std::string> expected{"callbacks.s", "macros.s"};  // not libraries
    for (const vormelvm::SHllLibraryTable* table : okbasm::BuiltinTables()) {
        if (table->fileStem.empty()) continue;
        const std::string file = std::string(table->fileStem) + ".s";
        expected.insert(file);
        EXPECT_EQ(ReadText(dir / file), okbasm::PrintDeclaration(*table))
            << file << " differs from the " << table->name << " table: run okbasm --declarations tools/okbasm/include";
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_TRUE(expected.count(entry.path().filename().string())) << entry.path() << " has no table";
}

// Every row's types are ones okbasm reads (or "any"), and names are unique within a library (a
// script's CallHll resolves the first of equal names).
TEST(RunnerDeclarations, TableRowsAreWellFormed) {
    const okbasm::SProgram empty;
    for (const vormelvm::SHllLibraryTable* table : okbasm::BuiltinTables()) {
        std::set<std::string_view> names;
        for (const vormelvm::SHllFunctionDecl& row : table->functions) {
            EXPECT_TRUE(names.insert(row.name).second) << table->name << "." << row.name << " twice";
            EXPECT_TRUE(row.result == "any" || okbasm::TypeTextParses(row.result, empty)) << row.name;
            for (const std::string& type : okbasm::ParameterTypes(row.params))
                EXPECT_TRUE(type == "any" || okbasm::TypeTextParses(type, empty))
                    << table->name << "." << row.name << ": " << type;
        }
    }
}

}  // namespace
