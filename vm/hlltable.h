// The function table of a built-in script library: one list per library that is the single source
// of its dispatcher's function numbers and of the declaration a script includes
// (tools/okbasm/include/<library>.s, which okbasm writes from the table and checks scripts
// against). A script still binds the library by name and calls by position; the names here serve
// trace lines, okbasm and the declaration files only.
//
// A library's table lives in a header of its own, `<library in lower case>table.h`, that includes
// nothing but this file, so that okbasm can read every table without linking the engines:
//
//   #define TAMSEL_HASHMAP_FUNCTIONS(F)  (each line but the last ends in a backslash)
//       F("int", HashMapCreate, "")
//       F("bool", HashMapInsert, "int handle, string key, int value")
//   namespace hashmap {
//   enum EFunction : uint32_t { TAMSEL_HASHMAP_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
//   inline constexpr vormelvm::SHllFunctionDecl kFunctions[] = {TAMSEL_HASHMAP_FUNCTIONS(TAMSEL_HLL_ROW)};
//   inline constexpr vormelvm::SHllLibraryTable kLibrary{"HashMap", "hashmap", kFunctions, "comment"};
//   }
//
// Each row is F(result type, name, parameters), types as okbasm writes them; "any" stands for a
// type the script chooses (the Array library's arrays). The enum gives the dispatcher k<name> for
// each row in order; the dispatcher is registered with hllbinder::RegisterBuiltinLibrary, which
// checks the number against the table before the dispatcher sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#define TAMSEL_HLL_ENUM(result, name, params) k##name,
#define TAMSEL_HLL_ROW(result, name, params) {result, #name, params},

namespace vormelvm {

class CHLLValue;

struct SHllFunctionDecl {
    std::string_view result;  // okbasm type text ("void", "ref int", "array<string>", "any")
    std::string_view name;
    std::string_view params;  // "TYPE NAME, TYPE NAME"; empty for none
};

struct SHllLibraryTable {
    std::string_view name;      // the library name a script declares
    std::string_view fileStem;  // tools/okbasm/include/<fileStem>.s; empty: no include file (the
                                // script's own types appear in the declaration)
    std::span<const SHllFunctionDecl> functions;
    std::string_view comment;  // more lines for the include file's heading, "" for none

    constexpr uint32_t Count() const { return static_cast<uint32_t>(functions.size()); }
};

// True when `declaration` reads "RESULT NAME(PARAMS)" exactly as the row: a dispatcher that keeps
// rows of its own (declaration text beside the code that runs it) checks them against its table
// at compile time, so that the two cannot drift.
constexpr bool DeclarationMatches(const SHllFunctionDecl& row, std::string_view declaration) {
    for (std::string_view part :
         {row.result, std::string_view(" "), row.name, std::string_view("("), row.params, std::string_view(")")}) {
        if (declaration.substr(0, part.size()) != part) return false;
        declaration.remove_prefix(part.size());
    }
    return declaration.empty();
}

// True when the rows' declarations are exactly the table's, in order.
template <class Rows>
constexpr bool RowsMatch(const SHllLibraryTable& table, const Rows& rows) {
    if (std::size(rows) != table.Count()) return false;
    for (size_t i = 0; i < std::size(rows); ++i)
        if (!DeclarationMatches(table.functions[i], rows[i].declaration)) return false;
    return true;
}

// A function number past the library's table: the trace line "no function <n> in <library>";
// the result is left invalid, so that the call instruction reports its failed call.
CHLLValue* HllNoFunction(const SHllLibraryTable& table, uint32_t function, CHLLValue* result);

}  // namespace vormelvm
