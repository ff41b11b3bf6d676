// What both scenario fuzz targets do with a function they could read: every query, the value
// getters over stand-in variable sources, and the round trip through the compiled form, which
// must give back the same lines and attributes.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/services.h"
#include "vm/api/scriptlookup.h"

namespace sffuzz {

// Knows the names "a", "x", "flag", "s".
class CDebugFile final : public IDebugFile {
public:
    // Sets both outputs to -1, so no code position maps to a source line.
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
    bool HasNamedInt(const char* name) override { return std::string(name) == "a"; }
    // The lowest int32_t, written as a difference because 2147483648 does not fit an int. Negating
    // it or subtracting 1 overflows, which puts the evaluator's integer arithmetic to the test.
    int32_t GetNamedInt(const char*) override { return -2147483647 - 1; }
    bool HasNamedFloat(const char* name) override { return std::string(name) == "x"; }
    // Close to the largest float, about 3.4e38: doubling it gives infinity, and it is far outside
    // the range of an int32_t.
    float GetNamedFloat(const char*) override { return 3e38f; }
    bool HasNamedString(const char* name) override { return std::string(name) == "s"; }
    const char* GetNamedString(const char*) override { return "text"; }
    bool HasNamedBool(const char* name) override { return std::string(name) == "flag"; }
    bool GetNamedBool(const char*) override { return true; }
};

// Stands in for the script's globals. Its names g, f, t and b differ from those the debug file
// knows, so a name is answered by one source at most.
class CLookup final : public vormelvm::IScriptLookup {
public:
    // Each code here has a getter below that answers for the same name: 10 int, 11 float, 12
    // string, 47 bool. A name added here needs its getter extended too, or its type and value
    // disagree.
    int32_t GetGlobalType(std::string_view name) override {
        if (name == "g") return 10;
        if (name == "f") return 11;
        if (name == "t") return 12;
        return name == "b" ? 47 : -1;
    }
    bool GetGlobalInt(std::string_view name, int32_t& out) override {
        // The comma expression assigns only when the name matches and then yields true; for other
        // names out keeps its old value.
        return name == "g" && (out = -2147483647 - 1, true);
    }
    bool GetGlobalFloat(std::string_view name, float& out) override { return name == "f" && (out = -3e38f, true); }
    bool GetGlobalBool(std::string_view name, bool& out) override { return name == "b" && (out = true, true); }
    bool GetGlobalString(std::string_view name, std::string& out) override { return name == "t" && (out = "t", true); }
    bool GetFunctionArgTypes(std::string_view, std::vector<int32_t>&) override { return false; }
    bool GetFunctionArgDefaultInt(std::string_view, int32_t, int32_t&) override { return false; }
    bool GetFunctionArgDefaultFloat(std::string_view, int32_t, float&) override { return false; }
    bool GetFunctionArgDefaultBool(std::string_view, int32_t, bool&) override { return false; }
    bool GetFunctionArgDefaultString(std::string_view, int32_t, std::string&) override { return false; }
};

// Calls abort rather than assert, so the check also holds in builds with NDEBUG, and the fuzzer
// sees a failure as a crash.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Every query of a built function, and the compiled round trip.
inline void Exercise(advengine::CFunctionSyntax& f) {
    using namespace advengine;
    static CDebugFile debug;
    static CLookup lookup;
    const CCharMap& map = f.GetCharMap();
    const int32_t count = f.GetLineCount();
    // Starts one before the first line and ends one past the last, so the queries also meet bad
    // indices: with 3 lines, i runs from -1 to 3. The cap of 512 bounds the time spent on a huge
    // function.
    for (int32_t i = -1; i <= count && i < 512; ++i) {
        f.GetLineKind(i);
        f.GetLineText(i);
        f.GetMessageText(i);
        f.GetCallFunctionName(i);
        f.GetIFFunctionName(i);
        f.GetIFArgument(i);
        // For i of -1 or count there is no such line, so the helpers below must cope with whatever
        // GetLine returns then.
        ILineSyntax* line = f.GetLine(i);
        GetIFValue(line);
        GetIFLowerCase(line);
        // Arguments get the same treatment as lines, one index too low and one too high, with j
        // stopping at 63.
        for (int32_t j = -1; j <= GetArgCount(line) && j < 64; ++j) {
            // Each query runs with the debug file and again with a null pointer, so the getters
            // must also work without one.
            for (IDebugFile* d : {static_cast<IDebugFile*>(&debug), static_cast<IDebugFile*>(nullptr)}) {
                GetArgType(line, j, map, d, &lookup);
                if (const CValueSyntax* v = GetArgument(line, j)) {
                    int32_t n = 0;
                    float x = 0;
                    bool b = false;
                    std::string s;
                    // Every getter is tried on every value, whatever its kind. The results are
                    // dropped, since this part looks only for faults.
                    v->GetInt(n, map, d, &lookup);
                    v->GetFloat(x, map, d, &lookup);
                    v->GetBool(b, map, d, &lookup);
                    v->GetString(s, map, d, &lookup);
                    v->GetText(map);
                }
            }
        }
    }
    // The stored keys are in the character map's encoded form, so each is decoded before the
    // lookup by name.
    for (const auto& [key, value] : f.GetAttributes()) f.GetAttribute(map.Decode(key));
    f.HasLowerCaseIF();

    std::vector<uint8_t> entry;
    // A function the writer refuses is not a failure; it just has no round trip to check.
    if (!f.WriteCompiled(entry)) return;
    CFunctionSyntax again;
    fileimage::CFileImageBitAnalyser reader(entry);
    Check(again.ReadCompiled(reader));
    // Compared before the loop, so that each index below is a real line in both functions.
    Check(again.GetLineCount() == count);
    // Has no cap of 512, unlike the queries above: the round trip must hold for every line.
    for (int32_t i = 0; i < count; ++i) {
        Check(again.GetLineKind(i) == f.GetLineKind(i));
        Check(again.GetLineText(i) == f.GetLineText(i));
        Check(again.GetMessageText(i) == f.GetMessageText(i));
        Check(GetArgCount(again.GetLine(i)) == GetArgCount(f.GetLine(i)));
    }
    // The writer stores the lists and the table as they are, so the maps come back equal.
    Check(again.GetAttributes() == f.GetAttributes());
    // Here map still refers to the table inside f, so f must not be read or built anew before this
    // point.
    Check(again.GetCharMap().GetTable() == map.GetTable());
}

}  // namespace sffuzz
