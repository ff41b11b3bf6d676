// okbasm: assembles the compiled-script text format into a .okb file, or disassembles one.
//   okbasm [options] input.s -o output.okb [--debug-file FILE [--debug-version 3..7]]
//   okbasm -d input.okb [-o output.s]
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/okbasm/declarations.h"
#include "tools/okbasm/okbasm.h"

namespace {

// Nothing ties this text to the option loop in Run, so a new option needs both a branch there and
// a line here. Callers can test the exit statuses promised at the end, so each new failure path
// has to fit one of them.
constexpr char kUsage[] =
    "usage: okbasm [options] input.s -o output.okb\n"
    "       okbasm -d input.okb [-o output.s]\n"
    "       okbasm --declarations DIR\n"
    "       okbasm --help | --version\n"
    "options (they override the directives of the source):\n"
    "  --compress default|fast|best|stored|none\n"
    "  --magic TEXT        the 4 header bytes (shorter texts are padded with NUL)\n"
    "  --word4 N           the header word at offset 4\n"
    "  --unpacked N        the declared unpacked size\n"
    "  --packed N          the declared packed size\n"
    "  --trailing HEX      bytes after the packed stream\n"
    "  --vers N|none       the VERS chunk\n"
    "  --depfile FILE      also write a make-style list of the files read\n"
    "  --strict            refuse (exit 1) a declaration of a built-in library that differs from the\n"
    "                      runner's function table; without it each difference is a warning\n"
    "  --debug-file FILE   also write the debug-information file the runner reads beside the\n"
    "                      script (<code stem>.DebugA): one source per file read, line tables,\n"
    "                      functions, structs, variable sources and .named values\n"
    "  --debug-version N   its layout version, 3 to 7 (default 7)\n"
    "--declarations DIR writes the declaration include of every built-in library with one\n"
    "(DIR/<library>.s, as in tools/okbasm/include) from the runner's function tables.\n"
    "Every file is read back with the runner's own reader before it is written; one the runner\n"
    "would refuse is not written, unless the source asks for a damaged file on purpose (.magic,\n"
    ".word4, .unpacked, .packed, .vers other than 14, .compress none, .raw, or their options).\n"
    "Exit status: 0 done; 1 the input could not be read or assembled (each error with its line),\n"
    "  the file made would not load in the runner, a declaration differs with --strict, (-d) the\n"
    "  file does not load, or a file could not be written; 2 bad command line.\n";

const toolcli::CTool kTool("okbasm", kUsage);

// The whole string has to be one number. Base 0 takes decimal, 0x hex and leading-0 octal, so
// "010" gives 8. The range joins int32 and uint32: "-1" and "0xffffffff" both give the word
// 0xffffffff, while "4294967296" is refused. On failure v keeps its value.
bool ParseNumber(const char* s, uint32_t& v) {
    char* end = nullptr;
    const long long n = std::strtoll(s, &end, 0);
    // An empty string needs its own test, because strtoll then leaves end at the terminating NUL,
    // which looks like a complete parse. A number too large for long long comes back as its limit
    // and fails the range test, so errno need not be read.
    if (!*s || *end || n < INT32_MIN || n > static_cast<long long>(UINT32_MAX)) return false;
    v = static_cast<uint32_t>(n);
    return true;
}

// Two digits make one byte, so "0aff" appends 0x0a and 0xff, and an odd length is refused. An
// empty string succeeds and appends nothing. Bytes before a bad pair stay in out, so a caller has
// to drop it on false.
bool ParseHex(const char* s, std::vector<uint8_t>& out) {
    const size_t n = std::strlen(s);
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {s[i], s[i + 1], 0};
        char* end = nullptr;
        const unsigned long b = std::strtoul(pair, &end, 16);
        if (*end) return false;
        out.push_back(static_cast<uint8_t>(b));
    }
    return true;
}

}  // namespace

// Reads the arguments first, then takes one of three routes: writing declarations, disassembling
// or assembling. When assembling, the script and debug bytes are built and checked in memory
// before the first output file is written, so a source that fails leaves existing files as they
// were.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    bool disassemble = false;
    bool strict = false;
    std::string input, output, depfile, declarations, debugFile;
    int32_t debugVersion = 0;
    okbasm::SAssembleOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advancing i makes the loop pass over the value, so "--word4 -1" does not read -1 as an
        // option. A missing value ends the process here, since the lambda returns a string and
        // cannot hand a status back to Run.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) std::exit(kTool.BadCommandLine(arg + " needs a value"));
            return argv[++i];
        };
        // Exits the process, so code after a call may rely on the value: *mode, for one, is read
        // straight after the test that mode holds something.
        auto bad = [&](const char* v) {
            std::exit(kTool.BadCommandLine("bad value '" + std::string(v) + "' for " + arg));
        };
        uint32_t n = 0;
        if (arg == "-d") {
            disassemble = true;
        } else if (arg == "-o") {
            output = value();
        } else if (arg == "--strict") {
            strict = true;
        } else if (arg == "--declarations") {
            declarations = value();
        } else if (arg == "--depfile") {
            depfile = value();
        } else if (arg == "--debug-file") {
            debugFile = value();
        } else if (arg == "--debug-version") {
            const char* v = value();
            if (!ParseNumber(v, n) || static_cast<int32_t>(n) < okbasm::kMinDebugVersion ||
                static_cast<int32_t>(n) > okbasm::kMaxDebugVersion)
                bad(v);
            debugVersion = static_cast<int32_t>(n);
        } else if (arg == "--compress") {
            const char* v = value();
            auto mode = okbasm::FindCompression(v);
            if (!mode) bad(v);
            options.compression = *mode;
        } else if (arg == "--magic") {
            const char* v = value();
            // The array below starts zeroed, so a short text such as "OK" becomes 'O', 'K', 0, 0;
            // more than 4 bytes would overrun it.
            if (std::strlen(v) > 4) bad(v);
            std::array<uint8_t, 4> magic{};
            std::memcpy(magic.data(), v, std::strlen(v));
            options.magic = magic;
        } else if (arg == "--word4" || arg == "--unpacked" || arg == "--packed") {
            const char* v = value();
            // The conditional below yields the chosen field itself, not a copy, so the assignment
            // lands in options.
            if (!ParseNumber(v, n)) bad(v);
            (arg == "--word4" ? options.word4 : arg == "--unpacked" ? options.unpackedSize : options.packedSize) = n;
        } else if (arg == "--trailing") {
            const char* v = value();
            std::vector<uint8_t> bytes;
            if (!ParseHex(v, bytes)) bad(v);
            options.trailing = bytes;
        } else if (arg == "--vers") {
            const char* v = value();
            // "none" fills the outer optional with an empty inner one. Assigning std::nullopt
            // instead would clear the outer one and mean no override at all.
            if (std::strcmp(v, "none") == 0)
                options.version = std::optional<uint32_t>();
            else if (ParseNumber(v, n))
                options.version = std::optional<uint32_t>(n);
            else
                bad(v);
        } else if (!arg.empty() && arg[0] == '-') {
            return kTool.BadCommandLine("unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return kTool.BadCommandLine("more than one input");
        }
    }
    // Settled before the checks for an input and an output, which would otherwise refuse this mode
    // for having neither.
    if (!declarations.empty()) {
        if (!input.empty()) return kTool.BadCommandLine("--declarations takes no input file");
        for (const vormelvm::SHllLibraryTable* table : okbasm::BuiltinTables()) {
            // A table without a stem gives no file name to write to.
            if (table->fileStem.empty()) continue;
            const std::string path = declarations + "/" + std::string(table->fileStem) + ".s";
            const std::string text = okbasm::PrintDeclaration(*table);
            std::string why;
            if (!toolfile::WriteWhole(path, text, &why)) return kTool.Fail(why);
        }
        return 0;
    }
    if (input.empty()) return kTool.BadCommandLine("no input file");
    if (!disassemble && output.empty()) return kTool.BadCommandLine("no output file (-o)");
    // 0 stands for "not given"; it cannot clash with a real choice, since the lowest accepted
    // version is 3.
    if (debugVersion != 0 && debugFile.empty()) return kTool.BadCommandLine("--debug-version needs --debug-file");
    if (disassemble && !debugFile.empty()) return kTool.BadCommandLine("--debug-file is for assembling");

    if (disassemble) {
        std::vector<uint8_t> in;
        std::string why;
        if (!toolfile::ReadWhole(input, in, &why)) return kTool.Fail(why);
        std::string text, error;
        if (!okbasm::Disassemble(in.data(), in.size(), text, error, input)) {
            return kTool.Fail(input + ": " + error);
        }
        if (output.empty()) {
            // Written by size, so a NUL byte in the text would not cut it short.
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        if (!toolfile::WriteWhole(output, text, &why)) return kTool.Fail(why);
        return 0;
    }

    okbasm::SExpandedSource source;
    std::string includeError;
    // The reason for a failed read is not fetched here; ExpandIncludes reports a false result as
    // its own "file:line: message" text.
    const okbasm::FileReader reader = [](const std::string& path, std::string& text) {
        return toolfile::ReadWhole(path, text);
    };
    if (!okbasm::ExpandIncludes(input, reader, source, includeError)) {
        std::fprintf(stderr, "%s\n", includeError.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes, debugBytes;
    std::vector<okbasm::SDiagnostic> errors;
    okbasm::SProgram program;
    okbasm::SDebugInfo debug;
    if (!okbasm::ParseProgram(source.text, program, errors, debugFile.empty() ? nullptr : &debug)) {
        const std::string text = okbasm::FormatDiagnostics(errors, source);
        std::fputs(text.c_str(), stderr);
        return 1;
    }
    // Compared and printed in both modes, while the strict flag decides the prefix and whether a
    // difference stops the run before a file is written.
    std::vector<okbasm::SDiagnostic> differences = okbasm::CheckDeclarations(program, okbasm::BuiltinTables());
    for (okbasm::SDiagnostic& d : differences) d.message = (strict ? "error: " : "warning: ") + d.message;
    std::fputs(okbasm::FormatDiagnostics(differences, source).c_str(), stderr);
    if (strict && !differences.empty()) return 1;
    // The options have to be in the program before AsksForDamagedFile looks at it. Otherwise a
    // --magic from the command line would not count as asking for a damaged file, and RunnerLoads
    // could refuse the result.
    okbasm::ApplyOptions(program, options);
    std::string why;
    if (!okbasm::WriteProgram(program, bytes, why) ||
        (!okbasm::AsksForDamagedFile(program) && !okbasm::RunnerLoads(bytes, why))) {
        std::fputs(okbasm::FormatDiagnostics({{0, why}}, source).c_str(), stderr);
        return 1;
    }
    if (!debugFile.empty()) {
        std::vector<uint8_t> body;
        const int32_t version = debugVersion ? debugVersion : okbasm::kMaxDebugVersion;
        if (!okbasm::BuildDebugBody(program, source, debug, version, body, why)) {
            std::fputs(okbasm::FormatDiagnostics({{0, why}}, source).c_str(), stderr);
            return 1;
        }
        debugBytes = okbasm::PackDebugFile(version, body);
        // Unlike the script, the debug file is read back even when the program asks for a damaged
        // one.
        if (!okbasm::RunnerLoadsDebugFile(debugBytes, why)) {
            std::fputs(okbasm::FormatDiagnostics({{0, why}}, source).c_str(), stderr);
            return 1;
        }
    }
    if (!depfile.empty()) {
        // Make syntax: spaces in names are escaped.
        auto escape = [](const std::string& name) {
            std::string out;
            for (char c : name) {
                if (c == ' ' || c == '#') out += '\\';
                out += c;
            }
            return out;
        };
        // One rule with the output as target and every file read as a prerequisite, so a changed
        // include rebuilds the script.
        std::string deps = escape(output) + ":";
        for (const std::string& file : source.files) deps += " " + escape(file);
        deps += "\n";
        if (!toolfile::WriteWhole(depfile, deps, &why)) return kTool.Fail(why);
    }
    // Reached after all checks have passed; what can still fail from here on is the writing
    // itself.
    if (!toolfile::WriteWhole(output, bytes, &why)) return kTool.Fail(why);
    if (!debugFile.empty() && !toolfile::WriteWhole(debugFile, debugBytes, &why)) return kTool.Fail(why);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("okbasm", [&] { return Run(argc, argv); });
}
