// Seeds for debugfile_fuzz: okbasm's debug-information files of a small script with an include,
// structs, variables of every kind and named values, at every version, as bodies (first byte the
// version's pick) and two as whole files (first byte 0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/okbasm/okbasm.h"

namespace {

const std::map<std::string, std::string> kFiles = {
    {"main.s",
     ".main main\n.global int count\n.global array<array<string>> table\n.named int LIMIT = 3\n"
     ".named float RATE = 0.5\n.named string NAME = \"n\"\n.named bool FLAG = false\n"
     ".struct Point\n    .member int x\n    .member float y\n"
     ".function void main\n    .local ref int r\n    .debugconst string S = \"s\"\n"
     "    FunctionStart main\n    Push 1\n\n    Pop\n    Return\n    FunctionEnd main\n"
     ".include \"lib.s\"\n"},
    {"lib.s",
     ".function int Point@Get\n    .param Point p\n    .param array<int> a\n    FunctionStart Point@Get\n"
     "    Push 0\n    Return\n    FunctionEnd Point@Get\n"},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    okbasm::SExpandedSource source;
    std::string error;
    const okbasm::FileReader read = [](const std::string& path, std::string& text) {
        const auto it = kFiles.find(path);
        // A path outside the map is reported as unreadable, so a misspelt include stops the
        // generator instead of yielding an empty file.
        if (it == kFiles.end()) return false;
        text = it->second;
        return true;
    };
    if (!okbasm::ExpandIncludes("main.s", read, source, error)) seedwriter::Fail(error);
    okbasm::SProgram program;
    okbasm::SDebugInfo debug;
    std::vector<okbasm::SDiagnostic> errors;
    // The debug records are an optional output of the parser; BuildDebugBody below needs them
    // along with the program.
    if (!okbasm::ParseProgram(source.text, program, errors, &debug)) seedwriter::Fail("the seed script");
    for (int32_t version = okbasm::kMinDebugVersion; version <= okbasm::kMaxDebugVersion; ++version) {
        std::vector<uint8_t> body;
        if (!okbasm::BuildDebugBody(program, source, debug, version, body, error)) seedwriter::Fail(error);
        // The first byte picks the version: version 3 gives 5, version 4 gives 6 and version 7
        // gives 9. It stays clear of 0, which marks a whole file.
        std::vector<uint8_t> seed{static_cast<uint8_t>(5 + (version - 3))};
        seed.insert(seed.end(), body.begin(), body.end());
        seedwriter::Write(dir, "body-v" + std::to_string(version), seed);
        // Two versions are also packed as complete files, from the same body as the seed just
        // written.
        if (version == 4 || version == 7) {
            std::vector<uint8_t> whole{0};
            const std::vector<uint8_t> file = okbasm::PackDebugFile(version, body, 0x12345678);
            whole.insert(whole.end(), file.begin(), file.end());
            seedwriter::Write(dir, "file-v" + std::to_string(version), whole);
        }
    }
    return 0;
}
