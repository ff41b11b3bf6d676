// The script assembler's inputs: a compiled script to disassemble, and assembly text.
#include <string>

#include "tests/hostile/hostile.h"
#include "tools/okbasm/okbasm.h"

namespace hostile {
namespace {

Bytes Le(uint32_t v) {
    Bytes b;
    Put32(b, v);
    return b;
}

void Append(Bytes& to, std::initializer_list<Bytes> parts) {
    for (const Bytes& p : parts) to.insert(to.end(), p.begin(), p.end());
}

// 50,000 functions, then 100,000 function chunks of no records (each leaves the table as it was):
// every one of them used to serialize the whole table again to compare.
Bytes ManyRepeatedChunks() {
    constexpr uint32_t kFunctions = 50'000;
    constexpr uint32_t kEmptyChunks = 100'000;
    Bytes body{'V', 'E', 'R', 'S'};
    Append(body, {Le(14), Bytes{'F', 'U', 'N', 'C'}, Le(kFunctions)});
    for (uint32_t i = 0; i < kFunctions; ++i) {
        Bytes name;
        PutText(name, "function_" + std::to_string(i));
        // address, name, return type (void), parameter words, variables, flag, CRC
        Append(body, {Le(0), name, Le(0), Le(0xFFFFFFFFu), Le(0), Le(0), Le(0), Le(0), Le(0)});
    }
    for (uint32_t i = 0; i < kEmptyChunks; ++i) Append(body, {Bytes{'F', 'U', 'N', 'C'}, Le(0)});
    const Bytes packed = Deflate(body);
    Bytes file{'O', 'K', '2', 0};
    Append(file, {Le(0), Le(static_cast<uint32_t>(body.size())), Le(static_cast<uint32_t>(packed.size())), packed});
    return file;
}

Outcome Disassemble(const Bytes& file, const std::string&) {
    std::string text, error;
    return okbasm::Disassemble(file.data(), file.size(), text, error, "code.okb") ? Outcome::kLoaded
                                                                                  : Outcome::kRefused;
}

// 200,000 string constants, each named by an instruction: each used to be looked for among all
// the ones before it.
Bytes ManyStrings() {
    std::string text = ".main main\n.function void main at=body\n    FunctionStart main\nbody:\n";
    for (int i = 0; i < 200'000; ++i)
        text += "    NewString \"a_string_constant_" + std::to_string(1'000'000 + i) + "\"\n";
    text += "    FunctionEnd main\n";
    return Bytes(text.begin(), text.end());
}

Outcome Assemble(const Bytes& file, const std::string&) {
    std::string error;
    const std::vector<uint8_t> bytes = okbasm::AssembleOrError(std::string(file.begin(), file.end()), error);
    return bytes.empty() ? Outcome::kRefused : Outcome::kLoaded;
}

// A global whose type nests `levels` arrays around an int.
Bytes NestedArrays(int levels) {
    std::string text = ".global ";
    text.reserve(16 + 7 * static_cast<size_t>(levels));
    for (int i = 0; i < levels; ++i) text += "array<";
    text += "int";
    text.append(static_cast<size_t>(levels), '>');
    text += " g\n";
    return Bytes(text.begin(), text.end());
}

// 30,000 arrays deep in 210 KB: the type's parser used to recurse once a level, off the stack.
Bytes TypeDeeperThanAStack() { return NestedArrays(30'000); }
// 64 arrays around an int are 65 type records, one more than the runner reads: it used to be
// written all the same.
Bytes TypeOneLevelPastTheRunner() { return NestedArrays(64); }
// A string constant, a function name and an instruction's string with a NUL inside: the file
// ends each at the NUL, so the runner misread or refused what was written.
Bytes NulInsideStrings() {
    const std::string text = ".string \"left\\0right\"\n.function void \"f\\x00g\"\n    NewString \"a\\0b\"\n    Pop\n";
    return Bytes(text.begin(), text.end());
}

HOSTILE_ROWS(Row{"okbasm/disassembly-of-repeated-chunks", ManyRepeatedChunks, Disassemble, Row::Expect::kLoaded},
             Row{"okbasm/assembly-of-many-strings", ManyStrings, Assemble, Row::Expect::kLoaded},
             Row{"okbasm/type-nested-deeper-than-a-stack", TypeDeeperThanAStack, Assemble, Row::Expect::kRefused},
             Row{"okbasm/type-nested-past-the-runner", TypeOneLevelPastTheRunner, Assemble, Row::Expect::kRefused},
             Row{"okbasm/nul-inside-strings", NulInsideStrings, Assemble, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
