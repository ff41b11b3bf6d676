// The script assembler's text side: include and macro expansion, then assembly. Any text must
// either assemble or be refused with diagnostics placed on lines that exist, without running
// away in time or memory; what assembles is read back by the runner's loader and must load,
// unless the text asks for a damaged file. The input is split at NUL bytes into "m.s" (the top
// file) and "a.s", "b.s", ... that includes can name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzzconsole.h"
#include "tools/okbasm/okbasm.h"
#include "vm/codemodel.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::map<std::string, std::string> files;
    std::string name = "m.s";
    std::string current;
    char next = 'a';
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            files[name] = current;
            current.clear();
            name = std::string(1, next++) + ".s";
            continue;
        }
        current += static_cast<char>(data[i]);
    }
    const okbasm::FileReader read = [&files](const std::string& path, std::string& text) {
        const auto it = files.find(path);
        if (it == files.end()) return false;
        text = it->second;
        return true;
    };
    okbasm::SExpandedSource source;
    std::string error;
    if (!okbasm::ExpandIncludes("m.s", read, source, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(source.lines.size() == static_cast<size_t>(std::count(source.text.begin(), source.text.end(), '\n')));
    std::vector<okbasm::SDiagnostic> diagnostics;
    okbasm::SProgram program;
    if (!okbasm::ParseProgram(source.text, program, diagnostics)) {
        Check(!diagnostics.empty());
        for (const okbasm::SDiagnostic& d : diagnostics)
            Check(d.line >= 0 && static_cast<size_t>(d.line) <= source.lines.size());
        return 0;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!okbasm::WriteProgram(program, bytes, why)) return 0;
    // What the text declares loads in the runner: whatever the runner would refuse is refused by
    // the assembler, with its line. Only a source that asks for a damaged envelope or raw chunks
    // may make a file the loader refuses, and reading that must still be safe.
    vormelvm::CCodeModel model;
    model.SetLibraryBinding(false);
    const bool loads = model.LoadFromMemory(bytes.data(), bytes.size(), "fuzz.okb");
    Check(loads || okbasm::AsksForDamagedFile(program));
    return 0;
}
