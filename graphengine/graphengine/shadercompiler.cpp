/*
 * Compiles shader text by asking an already loaded library for its compiler object, and copies the
 * result into a vector. Each call looks up the module, the export and the compiler afresh, so no
 * state is kept between calls.
 */
#include "graphengine/graphengine/shadercompiler.h"

#include <cstring>

#include "foundation/common/interfaceptr.h"
#include "foundation/win32only/processservices.h"
#include "platform/dynlib.h"

namespace graphengine {

bool IsShaderCompilerLoaded() {
    win32only::CGetDLL module;
    return module.Get(kShaderCompilerModule) != nullptr;
}

std::vector<uint8_t> CompileShader(const std::vector<uint8_t>& source, const std::string& entry,
                                   const std::string& profile, std::string* error) {
    if (source.empty()) return {};
    win32only::CGetDLL module;
    void* handle = module.Get(kShaderCompilerModule);
    if (!handle) return {};
    auto create =
        reinterpret_cast<CreateShaderCompilerFunc>(platform::FindSharedObjectSymbol(handle, kShaderCompilerExport));
    if (!create) return {};
    common::CInterfacePtr<IShaderCompiler> compiler;
    // Attach takes over the reference the export hands out, which is released when this function
    // returns.
    compiler.Attach(create(&kShaderCompilerIID));
    if (!compiler.Get()) return {};
    IMemory* code = nullptr;
    IMemory* errors = nullptr;
    const bool ok = compiler->Compile(source.data(), static_cast<uint32_t>(source.size()), entry.c_str(),
                                      profile.c_str(), kShaderCompileFlags, &code, &errors);
    // Both results are put in holders before any test, so they are released on each path below,
    // whether or not the compile succeeded. `out` is a copy and outlives them.
    common::CInterfacePtr<IMemory> codeHolder, errorHolder;
    codeHolder.Attach(code);
    errorHolder.Attach(errors);
    std::vector<uint8_t> out;
    // A compile that reports success but yields no bytes counts as a failure and goes on to the
    // error text.
    if (ok && code && code->GetSize() > 0 && code->GetData()) {
        out.assign(code->GetData(), code->GetData() + code->GetSize());
        return out;
    }
    if (error && errors && errors->GetSize() > 0 && errors->GetData()) {
        // The text ends at its NUL, or at the end of the buffer when it has none.
        const auto* text = reinterpret_cast<const char*>(errors->GetData());
        *error = std::string(text, strnlen(text, static_cast<size_t>(errors->GetSize())));
    }
    return out;
}

}  // namespace graphengine
