// Seeds for okbasm_fuzz: a program with a macro and an include, and a few texts it refuses (some
// of them for what the runner would refuse in the file they would make).
#include <string>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    using namespace std::string_literals;
    seedwriter::Write(dir, "macro-and-include",
                      ".main main\n.include \"a.s\"\n.macro Drop n, text\n    Push {n}\n    Pop\n"
                      "    NewString \"{text}\"\n    Pop\n.endm\n.function void main\n    Drop 1, \"one, two\"\n"
                      "    Drop f:1.5, x\n    Return\n"s +
                          '\0' + ".global int g\n");
    seedwriter::Write(dir, "nested", ".macro A x\nB {x}\n.endm\n.macro B y\nPush {y}\n.endm\nA 3\n");
    seedwriter::Write(dir, "no-endm", ".macro A\nPop\n");
    seedwriter::Write(dir, "cycle", ".include \"a.s\"\n"s + '\0' + ".include \"m.s\"\n");
    std::string deep = ".global ";
    for (int i = 0; i < 70; ++i) deep += "array<";
    deep += "int" + std::string(70, '>') + " g\n";
    seedwriter::Write(dir, "deep-type", deep);
    seedwriter::Write(dir, "nul-in-strings", ".string \"a\\0b\"\n.function void \"f\\x00g\"\nNewString \"c\\0\"\n");
    seedwriter::Write(dir, "string-case",
                      ".string \"a\"\n.switch s string\n.case 0 x\n.case 3 x\nx:\nStringSwitch s\n");
    return 0;
}
