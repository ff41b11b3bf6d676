// A stand-in for the optional shader compiler library, loaded by the shader-builder tests under the
// name the builder looks for. It "compiles" a source by finding "program=<number>" in it and
// answering the bytecode of that native program; a source holding "#error" fails with an error
// text. What the last call was given is kept for the tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/common/memory.h"
#include "graphengine/graphengine/shadercompiler.h"

namespace {

struct LastCall {
    std::string source;  // every byte, the NUL at the end included
    std::string entry, profile;
    uint32_t flags = 0;
    int calls = 0;
};
LastCall g_last;

class FakeCompiler : public common::SuicideRefCounter<graphengine::IShaderCompiler> {
public:
    bool Compile(const void* source, uint32_t size, const char* entry, const char* profile, uint32_t flags,
                 IMemory** bytecode, IMemory** errors) override {
        g_last.source.assign(static_cast<const char*>(source), size);
        g_last.entry = entry ? entry : "";
        g_last.profile = profile ? profile : "";
        g_last.flags = flags;
        ++g_last.calls;
        if (g_last.source.find("#error") != std::string::npos) {
            static const char kText[] = "fake: error X3000 in source";
            *errors = new common::CIMemory(kText, sizeof(kText));
            return false;
        }
        const size_t at = g_last.source.find("program=");
        if (at == std::string::npos) return false;
        const auto id = static_cast<uint32_t>(std::strtoul(g_last.source.c_str() + at + 8, nullptr, 0));
        uint8_t code[8] = {'T', 'S', 'P', 'G'};
        for (int i = 0; i < 4; ++i) code[4 + i] = static_cast<uint8_t>(id >> (8 * i));
        *bytecode = new common::CIMemory(code, 8);
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) graphengine::IShaderCompiler* CreateInterface(
    const common::GUID* iid) {
    if (!iid || !common::IsSameGUID(*iid, graphengine::kShaderCompilerIID)) return nullptr;
    return new FakeCompiler();
}

extern "C" __attribute__((visibility("default"))) const void* FakeCompilerLastCall() { return &g_last; }
