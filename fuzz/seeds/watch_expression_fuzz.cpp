// Seeds for watch_expression_fuzz: texts that reach every token, literal form and evaluation
// rule, a few with page words after a NUL.
#include <string>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string texts[] = {
        "1 + 2 * 3",
        "(n + 1) * -x",
        "10 - 4 - 3 << 1 >> 2",
        "n ? s : b ? 1.5 : 0x1F",
        "node.next.next.v + node.f",
        "a[2] + aa[1][0]",
        "a[-1] || a[true] && !a[5]",
        "r === NULL",
        "rf !== r",
        "int s + float n + string b + bool e",
        "\"%d items\" % n",
        "\"a\\tb\\q\" == 'A'",
        "'\\n' + '\x82\xa0'",
        "0b101 | 0x ^ ~12",
        "o + oo + ro + ref + refs",
        "d + bare + odd",
        "i + k + s",
        "c ? x : y ? u : v",
        "((((((1))))))",
        "a?b:c",
        std::string("node.v\0\x01\x00\x00\x00\xff\xff\xff\xff", 13),
    };
    // oo with its shared flag word at 2: an empty outer value.
    std::string flags = std::string("oo") + '\0' + std::string(14 * 4, '\0');
    flags[3 + 13 * 4] = 2;
    int i = 0;
    seedwriter::Write(dir, "flags", flags);
    for (const std::string& t : texts) seedwriter::Write(dir, "seed" + std::to_string(i++), t);
    return 0;
}
