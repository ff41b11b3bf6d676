// Stand-ins for the two sources scenario variables are read from, and the helpers the scenario
// tests share.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/advengine/functionsyntax.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/services.h"
#include "vm/api/scriptlookup.h"

namespace advtest {

// Answers debug-file and script-lookup queries from maps that a test fills directly, so scenario
// variables can come from two sources without a compiled script. The first fake asks by C string,
// in pairs of a presence check and a getter; the second reports a type number and copies values
// out through a bool-returning getter. The helpers below then drive a function object: text is
// converted to cp932 and parsed, next its lines are built, and messages come back as UTF-8 for
// comparison. The two fakes share no data, so a name set in one is unknown to the other.
class CFakeDebugFile final : public IDebugFile {
public:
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
    // The presence check keeps operator[] from inserting a zero for a missing name, which would
    // make HasNamedInt true from then on. A result of 0 can mean a stored 0 or a missing name.
    int32_t GetNamedInt(const char* name) override { return HasNamedInt(name) ? ints[name] : 0; }
    bool HasNamedFloat(const char* name) override { return floats.count(name) != 0; }
    float GetNamedFloat(const char* name) override { return HasNamedFloat(name) ? floats[name] : 0.0f; }
    bool HasNamedString(const char* name) override { return strings.count(name) != 0; }
    const char* GetNamedString(const char* name) override {
        // The pointer refers to the map's own string, so it is valid only until that entry is
        // changed or erased.
        return HasNamedString(name) ? strings[name].c_str() : nullptr;
    }
    bool HasNamedBool(const char* name) override { return bools.count(name) != 0; }
    bool GetNamedBool(const char* name) override { return HasNamedBool(name) && bools[name]; }

    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
};

// Globals only; the function queries answer "none".
class CFakeLookup final : public vormelvm::IScriptLookup {
public:
    // The maps are tried in this order, so a name in both `ints` and `strings` reports 10,
    // although GetGlobalString would still find it.
    int32_t GetGlobalType(std::string_view name) override {
        const std::string n(name);
        if (ints.count(n)) return 10;
        if (floats.count(n)) return 11;
        if (strings.count(n)) return 12;
        if (bools.count(n)) return 47;
        // A name in `others` has a type, 79, but no getter here reads its value; the mapped int is
        // ignored.
        return others.count(n) ? 79 : -1;
    }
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
    std::map<std::string, int> others;

private:
    // Leaves `out` untouched on a miss. The view is copied to a std::string because the map's
    // default comparison cannot look up a string_view.
    template <typename T>
    static bool Get(const std::map<std::string, T>& m, std::string_view name, T& out) {
        const auto it = m.find(std::string(name));
        if (it == m.end()) return false;
        out = it->second;
        return true;
    }
};

// The text (UTF-8 in the test, cp932 for the parser) loaded as function `name`, from a buffer of
// exactly its size.
inline bool Load(advengine::CFunctionSyntax& f, const std::string& utf8, const std::string& name = "A") {
    const std::string text = common::Cp932(utf8);
    // No terminator follows the text, and the buffer is gone once this function returns, so the
    // parsed function must not keep pointers into it.
    const std::vector<char> bytes(text.begin(), text.end());
    return f.ParseFunctionText(bytes.data(), bytes.size(), common::Cp932(name));
}

// Loaded and built; the build's error message (UTF-8) is empty on success.
inline std::string Build(advengine::CFunctionSyntax& f, const std::string& utf8,
                         advengine::CToken* errorToken = nullptr) {
    if (!Load(f, utf8)) return "not loaded";
    advengine::CToken token;
    std::string message;
    // `errorToken` is written only when the build itself fails; after success or a failed load it
    // keeps the caller's value.
    if (f.BuildLines(token, message)) return "";
    if (errorToken) *errorToken = token;
    std::string utf8Message;
    common::ConvertSjisToUtf8(utf8Message, message);
    // An empty string means success to the caller, so a failure with an empty message needs a text
    // of its own.
    return utf8Message.empty() ? "failed without a message" : utf8Message;
}

inline std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

}  // namespace advtest
