// Stand-ins for the two sources scenario variables are read from: the debug file's named
// constants and the script's globals, each a map the caller fills.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shellapi/services.h"
#include "vm/api/scriptlookup.h"

namespace advtest {

// Answers constant queries from four public maps, one for each value type, which a test fills
// directly. The queries about source positions, structures, functions and files behave as for a
// debug file with nothing in it: counts of 0, null pointers and false.
class CFakeDebugFile final : public IDebugFile {
public:
    // An unknown position is -1 for both the file and the line.
    void FindSourcePosition(int32_t& file, int32_t& line, int32_t) override { file = line = -1; }
    bool GetLineCodeOffset(int32_t, int32_t, int32_t&) override { return false; }
    int32_t GetStructCount() override { return 0; }
    const IDebugFileStruct* GetStruct(uint32_t) override { return nullptr; }
    int32_t GetFunctionCount() override { return 0; }
    const IDebugFileFunction* FindFunction(const char*) override { return nullptr; }
    const IDebugFileFunction* GetFunction(uint32_t) override { return nullptr; }
    int32_t GetFileCount() override { return 0; }
    const char* GetFileName(uint32_t) override { return nullptr; }
    IMemory* GetSourceText(uint32_t) override { return nullptr; }
    int32_t GetVarSourceCount(uint32_t) override { return 0; }
    const IDebugFileVarSource* GetVarSource(int32_t, uint32_t) override { return nullptr; }
    bool HasNamedInt(const char* name) override { return ints.count(name) != 0; }
    // The lookup goes through HasNamedInt first because operator[] on a map inserts a missing key.
    // Without the check, asking for an unknown name would make that name exist from then on.
    int32_t GetNamedInt(const char* name) override { return HasNamedInt(name) ? ints[name] : 0; }
    bool HasNamedFloat(const char* name) override { return floats.count(name) != 0; }
    float GetNamedFloat(const char* name) override { return HasNamedFloat(name) ? floats[name] : 0.0f; }
    bool HasNamedString(const char* name) override { return strings.count(name) != 0; }
    const char* GetNamedString(const char* name) override {
        // The pointer leads into the string held by the map, so it lasts only until that entry is
        // changed or erased. A missing name gives null, not an empty string.
        return HasNamedString(name) ? strings[name].c_str() : nullptr;
    }
    bool HasNamedBool(const char* name) override { return bools.count(name) != 0; }
    // False stands both for a missing name and for a constant that is false; HasNamedBool tells
    // the two apart.
    bool GetNamedBool(const char* name) override { return HasNamedBool(name) && bools[name]; }

    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
};

// Globals only; the function queries answer "none".
class CFakeLookup final : public vormelvm::IScriptLookup {
public:
    // Gives a fixed code for the map that holds the name, or -1 when none does. The maps are tried
    // in order, so a name put in both ints and strings answers 10.
    int32_t GetGlobalType(std::string_view name) override {
        const std::string n(name);
        if (ints.count(n)) return 10;
        if (floats.count(n)) return 11;
        if (strings.count(n)) return 12;
        if (bools.count(n)) return 47;
        return others.count(n) ? 79 : -1;
    }
    // No getter converts: a name held in floats gives false here, even though GetGlobalType knows
    // it.
    bool GetGlobalInt(std::string_view name, int32_t& out) override { return Get(ints, name, out); }
    bool GetGlobalFloat(std::string_view name, float& out) override { return Get(floats, name, out); }
    bool GetGlobalBool(std::string_view name, bool& out) override { return Get(bools, name, out); }
    bool GetGlobalString(std::string_view name, std::string& out) override { return Get(strings, name, out); }
    bool GetFunctionArgTypes(std::string_view, std::vector<int32_t>&) override { return false; }
    bool GetFunctionArgDefaultInt(std::string_view, int32_t, int32_t&) override { return false; }
    bool GetFunctionArgDefaultFloat(std::string_view, int32_t, float&) override { return false; }
    bool GetFunctionArgDefaultBool(std::string_view, int32_t, bool&) override { return false; }
    bool GetFunctionArgDefaultString(std::string_view, int32_t, std::string&) override { return false; }

    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
    // Names that exist with a type outside the four above. Only the keys count: GetGlobalType
    // answers 79 for them, and no getter reads the mapped number.
    std::map<std::string, int> others;

private:
    // Copies the view into a std::string because a map with the default ordering can't be searched
    // by string_view. On a miss `out` keeps its old value.
    template <typename T>
    static bool Get(const std::map<std::string, T>& m, std::string_view name, T& out) {
        const auto it = m.find(std::string(name));
        if (it == m.end()) return false;
        out = it->second;
        return true;
    }
};

}  // namespace advtest
