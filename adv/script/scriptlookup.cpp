/*
 * Answers the engine's script queries by forwarding each one to the machine's free function of the
 * same name. GetMachineLookup hands out a single adapter, which stores nothing, so an answer is
 * fetched from the machine at each call.
 */
#include "adv/script/scriptlookup.h"

#include "foundation/common/values.h"
#include "vm/vm.h"

namespace advengine {
namespace {

class CMachineLookup final : public vormelvm::IScriptLookup {
public:
    int32_t GetGlobalType(std::string_view name) override { return vormelvm::GetGlobalType(name); }
    bool GetGlobalInt(std::string_view name, int32_t& out) override { return vormelvm::GetGlobalInt(name, &out); }
    bool GetGlobalFloat(std::string_view name, float& out) override { return vormelvm::GetGlobalFloat(name, &out); }
    bool GetGlobalBool(std::string_view name, bool& out) override { return vormelvm::GetGlobalBool(name, &out); }
    bool GetGlobalString(std::string_view name, std::string& out) override {
        // The machine fills a wrapper, not a std::string; `out` is assigned only after success, so
        // a failed lookup leaves it as it was.
        common::CStringWrapper text;
        if (!vormelvm::GetGlobalString(name, &text)) return false;
        out = text.Text();
        return true;
    }
    bool GetFunctionArgTypes(std::string_view name, std::vector<int32_t>& types) override {
        return vormelvm::GetFunctionArgTypes(name, &types);
    }
    bool GetFunctionArgDefaultInt(std::string_view name, int32_t index, int32_t& out) override {
        // The default getters take the output pointer first, while the global getters above take
        // it last.
        return vormelvm::GetFunctionArgDefaultInt(&out, name, index);
    }
    bool GetFunctionArgDefaultFloat(std::string_view name, int32_t index, float& out) override {
        return vormelvm::GetFunctionArgDefaultFloat(&out, name, index);
    }
    bool GetFunctionArgDefaultBool(std::string_view name, int32_t index, bool& out) override {
        return vormelvm::GetFunctionArgDefaultBool(&out, name, index);
    }
    bool GetFunctionArgDefaultString(std::string_view name, int32_t index, std::string& out) override {
        return vormelvm::GetFunctionArgDefaultString(&out, name, index);
    }
};

}  // namespace

vormelvm::IScriptLookup* GetMachineLookup() {
    // Built on the first call and kept until the process ends; callers share it and must not
    // delete it.
    static CMachineLookup lookup;
    return &lookup;
}

}  // namespace advengine
