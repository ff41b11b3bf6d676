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

// ---- `.include "path"` lines (paths relative to the including file's folder) and `.macro` blocks
struct SSourceLine {
    std::string file;
    int32_t line = 0;
};
struct SSourceText {
    std::string path;
    std::string text;  // as read (UTF-8)
};
struct SExpandedSource {
    std::string text;                  // what the assembler reads
    std::vector<SSourceLine> lines;    // where each of its lines came from
    std::vector<std::string> files;    // every file read, the top one first (for dependency lists)
    std::vector<SSourceText> sources;  // every file read once, in the order first read
};
// Loads a whole file; false when it cannot be read.
using FileReader = std::function<bool(const std::string& path, std::string& text)>;
// Reads `path` with every include and macro expanded. False with "file:line: message" in `error`
// for a missing file, a malformed include line, a cycle or includes nested too deeply, and for a
// malformed macro (see README.md).
bool ExpandIncludes(const std::string& path, const FileReader& read, SExpandedSource& out, std::string& error);
// Diagnostics of the expanded text, placed at their original files and lines.
std::string FormatDiagnostics(const std::vector<SDiagnostic>& diagnostics, const SExpandedSource& source);

// What the debug-information file needs of the text beside the program: lines (of the text the
// assembler reads, 1-based) with their instruction, declarations with their places.
struct SDebugVariable {
    int32_t kind = 0;  // 0 global, 1 parameter or local, 2 constant (.debugconst), 3 struct member
    std::string name;  // cp932
    CObjType type{vormelvm::kTypeVoid, -1};
    int32_t index = -1;     // slot in the global, local or struct page; -1 for constants
    int32_t function = -1;  // locals: their function; members: the struct's first method; constants:
                            // the function they are declared in
    int32_t line = 0;       // of the text
    int32_t column = 0;     // of the name's first byte in the line's cp932 text, from 0
    int32_t endColumn = 0;  // one past the name's last byte
    int32_t intValue = 0;   // int, bool and enum constants
    uint32_t floatBits = 0;
    std::string stringValue;
};
struct SNamedValue {
    int32_t type = vormelvm::kTypeInt;  // 10, 11, 12 or 47
    std::string name;
    int32_t intValue = 0;  // int, and bool as 1 or 0
    uint32_t floatBits = 0;
    std::string stringValue;
};
struct SDebugInfo {
    std::vector<int32_t> lineOffsets;     // per line: the code offset of its instruction, or -1
    std::vector<int32_t> functionLines;   // per function: the line of its .function
    std::vector<int32_t> functionParams;  // per function: the number of its .param records
    std::vector<int32_t> structLines;     // per struct: the line of its .struct
    std::vector<SDebugVariable> variables;
    std::vector<SNamedValue> named;
};

// Text → program. Every error found is collected; false when there is at least one. With
// `debug`, also what the debug-information file describes.
bool ParseProgram(std::string_view text, SProgram& program, std::vector<SDiagnostic>& errors,
                  SDebugInfo* debug = nullptr);

// ---- The debug-information file (`okbasm --debug-file`), versions 3 to 7
constexpr int32_t kMinDebugVersion = 3;
constexpr int32_t kMaxDebugVersion = 7;
// The unpacked body: one source per file of `source` (its text as cp932) with its line table,
// the functions index-parallel to the program's, the structs with their methods (functions named
// "Struct@..."), the named values (version 7) and the variable sources of every file. False with
// a reason when a file's text has no cp932 form.
bool BuildDebugBody(const SProgram& program, const SExpandedSource& source, const SDebugInfo& debug, int32_t version,
                    std::vector<uint8_t>& body, std::string& error);
// Header and zlib stream around a body ("KEYC" and `key` in versions 3 and 4).
std::vector<uint8_t> PackDebugFile(int32_t version, const std::vector<uint8_t>& body, uint32_t key = 0,
                                   ECompression compression = ECompression::Best);
// The program and its debug-information file from an expanded source.
bool AssembleWithDebugFile(const SExpandedSource& source, const SAssembleOptions& options, int32_t debugVersion,
                           std::vector<uint8_t>& code, std::vector<uint8_t>& debugFile,
                           std::vector<SDiagnostic>& errors);
// A source of one text under a file name, as ExpandIncludes gives it for a file without includes.
SExpandedSource SingleSource(const std::string& path, std::string_view text);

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

// ---- Reading back what is written, as the runner reads it
// True when the program asks on purpose for a file the runner may refuse (tests of its loader):
// another magic or header word, header sizes of its own, another format version, a body left
// unpacked, or raw chunks.
bool AsksForDamagedFile(const SProgram& program);
// Loads the file with the runner's loader (libraries left unbound); false with the reason when
// the runner would refuse it.
bool RunnerLoads(const std::vector<uint8_t>& file, std::string& why);
// The same for a debug-information file, with the runner's reader of it.
bool RunnerLoadsDebugFile(const std::vector<uint8_t>& file, std::string& why);

}  // namespace okbasm
