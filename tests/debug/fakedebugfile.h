// A debug-information file made of tables: file names and texts, variable sources, structs with
// methods, functions, and a line table (code offset → file and line) for positions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/memory.h"
#include "foundation/shellapi/services.h"
#include "tests/debug/fakemachine.h"

namespace fakedebugfile {

// Answers the IDebugFile interfaces from tables that a test fills in directly, with no file
// parsed. CDebugFile owns the tables, and its getters check the index and hand out pointers into
// them, so a table must not grow or be replaced while a caller still holds such a pointer. Source
// positions go both ways through the single map `lines`: by key from code offset to place, and by
// a scan from place to code offset. Lookups by name, for functions and for named values alike,
// find nothing.
class CFunction final : public IDebugFileFunction {
public:
    CFunction(std::string name, std::string info, int32_t number)
        : m_name(std::move(name)), m_info(std::move(info)), m_number(number) {}
    const char* GetName() const override { return m_name.c_str(); }
    const char* GetSignature() const override { return "unused()"; }
    const char* GetInfoText() const override { return m_info.c_str(); }
    int32_t GetInfoNumber() const override { return m_number; }

private:
    std::string m_name, m_info;
    int32_t m_number;
};

class CStruct final : public IDebugFileStruct {
public:
    CStruct(std::string name, std::string info, int32_t number, std::vector<CFunction> methods)
        : m_name(std::move(name)), m_info(std::move(info)), m_number(number), m_methods(std::move(methods)) {}
    const char* GetName() const override { return m_name.c_str(); }
    const char* GetInfoText() const override { return m_info.c_str(); }
    int32_t GetInfoNumber() const override { return m_number; }
    int32_t GetMethodCount() const override { return static_cast<int32_t>(m_methods.size()); }
    const IDebugFileFunction* GetMethod(int32_t i) const override {
        // The sign is tested before the cast, so a negative i gives null and does not turn into a
        // huge index.
        return i >= 0 && i < GetMethodCount() ? &m_methods[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::string m_name, m_info;
    int32_t m_number;
    std::vector<CFunction> m_methods;
};

// The getters return these fields as they stand, whatever the kind, so a test sets just the fields
// that its kind of variable needs. `function` starts at -1 because 0 is a usable function number.
struct SVarSource final : public IDebugFileVarSource {
    int32_t kind = 0;
    fakemachine::Type type;
    std::string name;
    int32_t a = 0, b = 0, c = 0, d = 0, index = 0, function = -1, intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    int32_t GetKind() const override { return kind; }
    const IDebugFileObjType* GetType() const override { return type.get(); }
    const char* GetName() const override { return name.c_str(); }
    int32_t GetPositionA() const override { return a; }
    int32_t GetPositionB() const override { return b; }
    int32_t GetPositionC() const override { return c; }
    int32_t GetPositionD() const override { return d; }
    int32_t GetIndex() const override { return index; }
    int32_t GetFunctionNumber() const override { return function; }
    int32_t GetIntValue() const override { return intValue; }
    float GetFloatValue() const override { return floatValue; }
    const char* GetStringValue() const override { return stringValue.c_str(); }
};

struct SFile {
    std::string name;
    fakemachine::CMemory text;  // with its 0 byte; empty: none stored
    std::vector<SVarSource> vars;
};

class CDebugFile final : public IDebugFile {
public:
    void FindSourcePosition(int32_t& file, int32_t& line, int32_t codeOffset) override {
        // The offset must match an entry exactly. With entries at 0 and 8, offset 4 gives -1 for
        // both file and line, not the place of the entry before it.
        auto it = lines.find(codeOffset);
        file = it == lines.end() ? -1 : it->second.first;
        line = it == lines.end() ? -1 : it->second.second;
    }
    bool GetLineCodeOffset(int32_t file, int32_t line, int32_t& codeOffset) override {
        // The map runs in rising offset order, so a line with several entries gives its lowest
        // offset: 4 and 12 both at (0, 7) give 4. When no entry matches, codeOffset keeps the
        // caller's value.
        for (const auto& [offset, place] : lines)
            if (place == std::make_pair(file, line)) {
                codeOffset = offset;
                return true;
            }
        return false;
    }
    int32_t GetStructCount() override { return static_cast<int32_t>(structs.size()); }
    // The index is unsigned, so a negative number converted by the caller becomes a large one and
    // fails this single comparison.
    const IDebugFileStruct* GetStruct(uint32_t i) override { return i < structs.size() ? &structs[i] : nullptr; }
    int32_t GetFunctionCount() override { return static_cast<int32_t>(functions.size()); }
    const IDebugFileFunction* FindFunction(const char*) override { return nullptr; }
    const IDebugFileFunction* GetFunction(uint32_t i) override {
        return i < functions.size() ? &functions[i] : nullptr;
    }
    int32_t GetFileCount() override { return static_cast<int32_t>(files.size()); }
    const char* GetFileName(uint32_t i) override { return i < files.size() ? files[i].name.c_str() : nullptr; }
    IMemory* GetSourceText(uint32_t i) override {
        // Null means either no such file or no text stored. A stored empty text still has its 0
        // byte, so its size is 1 and it is handed out.
        return i < files.size() && !files[i].text.bytes.empty() ? &files[i].text : nullptr;
    }
    int32_t GetVarSourceCount(uint32_t f) override {
        // missingVars is added for a file that exists, so the count can exceed what GetVarSource
        // delivers: 2 variables and missingVars 1 give a count of 3, and index 2 then gives null.
        // A caller that loops to the count has to cope with that null.
        return f < files.size() ? static_cast<int32_t>(files[f].vars.size()) + missingVars : 0;
    }
    const IDebugFileVarSource* GetVarSource(int32_t f, uint32_t i) override {
        // Here the file number is signed, unlike in GetVarSourceCount, so it needs its own test
        // below zero before the cast.
        if (f < 0 || static_cast<size_t>(f) >= files.size()) return nullptr;
        const auto& vars = files[static_cast<size_t>(f)].vars;
        return i < vars.size() ? &vars[i] : nullptr;
    }
    bool HasNamedInt(const char*) override { return false; }
    int32_t GetNamedInt(const char*) override { return 0; }
    bool HasNamedFloat(const char*) override { return false; }
    float GetNamedFloat(const char*) override { return 0; }
    bool HasNamedString(const char*) override { return false; }
    const char* GetNamedString(const char*) override { return nullptr; }
    bool HasNamedBool(const char*) override { return false; }
    bool GetNamedBool(const char*) override { return false; }

    std::vector<SFile> files;
    std::vector<CStruct> structs;
    std::vector<CFunction> functions;
    std::map<int32_t, std::pair<int32_t, int32_t>> lines;  // code offset → (file, line)
    int32_t missingVars = 0;                               // counted but not there
};

}  // namespace fakedebugfile
