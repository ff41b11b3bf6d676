/*
 * Prints the runner's built-in library tables as declaration text and checks a parsed program's
 * library declarations against such tables. Functions are matched by position, so printing keeps
 * the table's order and checking compares entry i with row i. Both directions share the signature
 * text, which serves as the printed declaration and as the hint in a diagnostic. A table stores
 * parameters as one string, which is split into bare types before they are compared.
 */
#include "tools/okbasm/declarations.h"

#include <string_view>

#include "libraries/enginelibs/builtintables.h"
#include "tools/okbasm/internal.h"

namespace okbasm {

namespace {

// Counts the whole line, with the leading ";" and the spaces.
constexpr size_t kCommentWidth = 100;

// Wraps text greedily into ";" lines appended to out. Runs of spaces shrink to one, and empty text
// adds nothing.
void AppendComment(std::string& out, std::string_view text) {
    std::string line = ";";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        if (!word.empty()) {
            // With 95 characters on the line, a word of 5 would make 101 with its space, so it
            // starts a new line. The first test lets a word longer than the width stand alone
            // instead of leaving a bare ";" before it.
            if (line.size() > 1 && line.size() + 1 + word.size() > kCommentWidth) {
                out += line + "\n";
                line = ";";
            }
            line += " ";
            line += word;
        }
        pos = end + 1;
    }
    if (line.size() > 1) out += line + "\n";
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool IsAny(std::string_view type) { return type == "any"; }

std::string Signature(const vormelvm::SHllFunctionDecl& row) {
    return std::string(row.result) + " " + std::string(row.name) + "(" + std::string(row.params) + ")";
}

}  // namespace

std::span<const vormelvm::SHllLibraryTable* const> BuiltinTables() { return enginelibs::kBuiltinTables; }

std::string PrintDeclaration(const vormelvm::SHllLibraryTable& table) {
    std::string out;
    std::string heading =
        "The " + std::string(table.name) + " library; its functions are called by their position in this list.";
    if (!table.comment.empty()) heading += " " + std::string(table.comment);
    AppendComment(out, heading);
    AppendComment(out,
                  "Written by okbasm --declarations from the runner's function table of the library: change "
                  "the table, not this file.");
    out += ".library " + std::string(table.name) + "\n";
    for (const vormelvm::SHllFunctionDecl& row : table.functions) out += "    .hllfunc " + Signature(row) + "\n";
    return out;
}

// Splits a parameter list at its outer commas and drops the names: "int a, array<int> b" gives
// "int" and "array<int>". A blank list gives no types, not one empty type.
std::vector<std::string> ParameterTypes(std::string_view params) {
    std::vector<std::string> types;
    if (Trim(params).empty()) return types;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= params.size(); ++i) {
        // An imaginary comma after the end closes the last parameter by the same path as the
        // others.
        const char c = i < params.size() ? params[i] : ',';
        if (c == '(' || c == '<' || c == '[') ++depth;
        if (c == ')' || c == '>' || c == ']') --depth;
        // Commas inside brackets belong to the type and do not split it.
        if (c != ',' || depth > 0) continue;
        std::string_view param = Trim(params.substr(start, i - start));
        start = i + 1;
        // The last word is the parameter's name when something stands before it.
        const size_t space = param.rfind(' ');
        if (space != std::string_view::npos) {
            const std::string_view last = param.substr(space + 1);
            // A last word that is a basic type or holds type punctuation is part of the type, so
            // "ref int" stays whole while "ref int x" loses its "x".
            const bool name = !last.empty() && last.find_first_of("()<>[]?&") == std::string_view::npos &&
                              last != "int" && last != "float" && last != "string" && last != "bool";
            if (name) param = Trim(param.substr(0, space));
        }
        types.emplace_back(param);
    }
    return types;
}

// Reports at most one difference per library, because one inserted or missing function shifts all
// later positions and would make each of them look wrong. Libraries without a table are skipped,
// and declaring fewer functions than the table is accepted.
std::vector<SDiagnostic> CheckDeclarations(const SProgram& program,
                                           std::span<const vormelvm::SHllLibraryTable* const> tables) {
    std::vector<SDiagnostic> out;
    CTypeNames names(program);
    for (const SHllLibrary& library : program.libraries) {
        const vormelvm::SHllLibraryTable* table = nullptr;
        for (const vormelvm::SHllLibraryTable* t : tables)
            if (t->name == library.name) table = t;
        if (!table) continue;
        for (size_t i = 0; i < library.functions.size(); ++i) {
            const SHllFunction& fn = library.functions[i];
            const std::string where = library.name + "." + fn.name + " (function " + std::to_string(i) + "): ";
            // Must come before the row is read, since i may lie past the end of the table.
            if (i >= table->Count()) {
                out.push_back({fn.line, where + "the runner's " + library.name + " has only " +
                                            std::to_string(table->Count()) + " functions"});
                break;
            }
            const vormelvm::SHllFunctionDecl& row = table->functions[i];
            const std::string runner = "; the runner has " + Signature(row);
            if (fn.name != row.name) {
                out.push_back({fn.line, where + "the name differs" + runner});
                break;
            }
            // "any" in the table accepts whatever type the program declares.
            if (!IsAny(row.result) && !TypeTextMeans(row.result, names, fn.returnType)) {
                out.push_back({fn.line, where + "the result type differs" + runner});
                break;
            }
            const std::vector<std::string> types = ParameterTypes(row.params);
            // Equal counts are what make it safe to index fn.arguments with k below.
            if (types.size() != fn.arguments.size()) {
                out.push_back({fn.line, where + std::to_string(fn.arguments.size()) + " arguments declared, " +
                                            std::to_string(types.size()) + " in the runner's table" + runner});
                break;
            }
            // Stops at the first argument that does not fit; k equal to the count means all of
            // them match. The message adds 1, so arguments are numbered from 1.
            size_t k = 0;
            while (k < types.size() && (IsAny(types[k]) || TypeTextMeans(types[k], names, fn.arguments[k].type))) ++k;
            if (k < types.size()) {
                out.push_back({fn.line, where + "argument " + std::to_string(k + 1) + " is " + types[k] +
                                            " in the runner's table" + runner});
                break;
            }
        }
    }
    return out;
}

}  // namespace okbasm
