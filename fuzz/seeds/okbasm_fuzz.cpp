// Seeds for okbasm_fuzz: a program with a macro and an include, and a few texts it refuses.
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
    return 0;
}
