// The compiled-script assembler and disassembler as a library, for the okbasm tool, tests,
// benchmarks and fuzz seed generators. The text format is described in tools/okbasm/README.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/okbasm/program.h"

namespace okbasm {

struct SDiagnostic {
    int32_t line = 0;  // 1-based source line; 0 when the message concerns no line
    std::string message;
};

// "name:line: message" lines, one per diagnostic.
std::string FormatDiagnostics(const std::vector<SDiagnostic>& diagnostics, std::string_view fileName);

// Settings that take precedence over the directives of the text (the tool's command-line options).
struct SAssembleOptions {
    std::optional<ECompression> compression;
    std::optional<std::array<uint8_t, 4>> magic;
    std::optional<uint32_t> word4;
    std::optional<uint32_t> unpackedSize;
    std::optional<uint32_t> packedSize;
    std::optional<std::vector<uint8_t>> trailing;
    // Some(nullopt) drops the VERS chunk, Some(n) writes n.
    std::optional<std::optional<uint32_t>> version;
};

// ---- `.include "path"` lines (paths relative to the including file's folder)
struct SSourceLine {
    std::string file;
    int32_t line = 0;
};
struct SExpandedSource {
    std::string text;                // what the assembler reads
    std::vector<SSourceLine> lines;  // where each of its lines came from
    std::vector<std::string> files;  // every file read, the top one first (for dependency lists)
};
// Loads a whole file; false when it cannot be read.
using FileReader = std::function<bool(const std::string& path, std::string& text)>;
// Reads `path` with every include expanded. False with "file:line: message" in `error` for a
// missing file, a malformed include line, a cycle or includes nested too deeply.
bool ExpandIncludes(const std::string& path, const FileReader& read, SExpandedSource& out, std::string& error);
// Diagnostics of the expanded text, placed at their original files and lines.
std::string FormatDiagnostics(const std::vector<SDiagnostic>& diagnostics, const SExpandedSource& source);

// Text → program. Every error found is collected; false when there is at least one.
bool ParseProgram(std::string_view text, SProgram& program, std::vector<SDiagnostic>& errors);

// Text → file bytes.
bool Assemble(std::string_view text, std::vector<uint8_t>& bytes, std::vector<SDiagnostic>& errors,
              const SAssembleOptions& options = {});

// The same with the errors as one text ("<input>:line: message" lines); throws nothing.
// Convenient for tests and generators: empty bytes and the text in `error` on failure.
std::vector<uint8_t> AssembleOrError(std::string_view text, std::string& error, const SAssembleOptions& options = {});

// Program → text that ParseProgram reads back into a program writing the same bytes.
std::string PrintProgram(const SProgram& program);

// File bytes → text. The file is loaded through vormelvm::CCodeModel::LoadFromMemory (so a file
// the runner refuses is refused here, with the loader's notice shown); chunks the code model
// cannot reproduce exactly are written as raw chunks, so that assembling the text gives the same
// bytes back. False with a reason in `error` when the file does not load.
bool Disassemble(const uint8_t* data, size_t size, std::string& text, std::string& error,
                 const std::string& nameForMessages = "input.okb");

// Applies the option overrides to a parsed program.
void ApplyOptions(SProgram& program, const SAssembleOptions& options);

}  // namespace okbasm
