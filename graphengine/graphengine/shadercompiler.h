// Compiling shader source through the optional compiler library "ShaderCompiler.dll". The library
// is only used when something else has already loaded it into the process: it is looked up by
// name among the loaded modules and never loaded here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/memory.h"

namespace graphengine {

inline constexpr char kShaderCompilerModule[] = "ShaderCompiler.dll";
inline constexpr char kShaderCompilerExport[] = "CreateInterface";
// The interface "CreateInterface" is asked for: {4771726A-3488-4FD4-80D9-C9E32CAD6293}.
inline constexpr common::GUID kShaderCompilerIID = {
    0x4771726A, 0x3488, 0x4FD4, {0x80, 0xD9, 0xC9, 0xE3, 0x2C, 0xAD, 0x62, 0x93}};
// Strict and optimising (level 3): the flags every compile passes.
inline constexpr uint32_t kShaderCompileFlags = 0x8800;

// The library's compiler, one reference for the caller of "CreateInterface".
class IShaderCompiler : public IInterface {
public:
    // On success the bytecode (one reference for the caller); on failure, when there are any, the
    // errors as a NUL-ended text (likewise).
    virtual bool Compile(const void* source, uint32_t size, const char* entry, const char* profile, uint32_t flags,
                         IMemory** bytecode, IMemory** errors) = 0;

protected:
    ~IShaderCompiler() = default;
};
// The export: the compiler for that interface id, or null.
using CreateShaderCompilerFunc = IShaderCompiler* (*)(const common::GUID* iid);

// True when the library is loaded into the process.
bool IsShaderCompilerLoaded();

// The bytecode of `source` (entry and profile as the compiler names them), or empty: for an empty
// source, without the library, its export or its compiler, or when the compile fails; the
// compiler's error text, when it gives one, goes to `error`.
std::vector<uint8_t> CompileShader(const std::vector<uint8_t>& source, const std::string& entry,
                                   const std::string& profile, std::string* error);

}  // namespace graphengine
