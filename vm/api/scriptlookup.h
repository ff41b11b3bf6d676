// What an engine may ask the loaded script by name, without including the machine: the type and
// value of a global, the parameter types of a function and their defaults. The machine's side is
// filled in by a script-library target (the ADV engine's in adv/script/); tests fill in fakes.
// Names are cp932 and compared exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vormelvm {

class IScriptLookup {
public:
    // The global's type code (10 int, 11 float, 12 string, 47 bool, or another code), -1 when
    // there is no global of that name.
    virtual int32_t GetGlobalType(std::string_view name) = 0;
    // True when the global exists and is of that type; out is untouched otherwise.
    virtual bool GetGlobalInt(std::string_view name, int32_t& out) = 0;
    virtual bool GetGlobalFloat(std::string_view name, float& out) = 0;
    virtual bool GetGlobalBool(std::string_view name, bool& out) = 0;
    virtual bool GetGlobalString(std::string_view name, std::string& out) = 0;
    // One type code per parameter, as the machine lists them; false when no function has the
    // name.
    virtual bool GetFunctionArgTypes(std::string_view name, std::vector<int32_t>& types) = 0;
    // The default of parameter `index` when it has one of exactly that type; out untouched
    // otherwise.
    virtual bool GetFunctionArgDefaultInt(std::string_view name, int32_t index, int32_t& out) = 0;
    virtual bool GetFunctionArgDefaultFloat(std::string_view name, int32_t index, float& out) = 0;
    virtual bool GetFunctionArgDefaultBool(std::string_view name, int32_t index, bool& out) = 0;
    virtual bool GetFunctionArgDefaultString(std::string_view name, int32_t index, std::string& out) = 0;

protected:
    ~IScriptLookup() = default;
};

}  // namespace vormelvm
