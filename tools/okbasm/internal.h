// Pieces shared between the parser, the printer and the disassembler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tools/okbasm/program.h"

namespace okbasm {

// The first position of each name in a table that only grows and whose entries keep their
// names: each lookup first catches up with the entries added since, so that a program of n
// declarations and n references costs about n, not n².
class CNameIndex {
public:
    template <class NameOf>
    int32_t Find(size_t size, const NameOf& nameOf, std::string_view name) {
        if (size < m_indexed) {  // another table: start again
            m_first.clear();
            m_indexed = 0;
        }
        for (; m_indexed < size; ++m_indexed) m_first.try_emplace(nameOf(m_indexed), static_cast<int32_t>(m_indexed));
        const auto it = m_first.find(std::string(name));
        return it == m_first.end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::string, int32_t> m_first;
    size_t m_indexed = 0;
};

// The struct, delegate and enum names of a program, for resolving many type texts against it.
class CTypeNames {
public:
    explicit CTypeNames(const SProgram& program) : m_program(program) {}
    int32_t Struct(std::string_view name);
    int32_t Delegate(std::string_view name);
    int32_t Enum(std::string_view name);

private:
    const SProgram& m_program;
    CNameIndex m_structs;
    CNameIndex m_delegates;
    CNameIndex m_enums;
};

// True when the type text parses, against the declarations of `program`, to exactly `type`.
bool TypeTextMeans(std::string_view typeText, const SProgram& program, const CObjType& type);
// The same against names gathered once, for callers that ask about many types.
bool TypeTextMeans(std::string_view typeText, CTypeNames& names, const CObjType& type);
// True when the type text parses against the declarations of `program`.
bool TypeTextParses(std::string_view typeText, const SProgram& program);

}  // namespace okbasm
