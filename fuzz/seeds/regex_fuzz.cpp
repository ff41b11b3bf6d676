// Seeds for regex_fuzz: pattern NUL subject NUL format, with groups, references, anchors,
// repetitions, Japanese and unmapped cp932 text, the replacement's $ forms, and patterns whose work
// only the time budget bounds.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    auto seed = [](const std::string& pattern, const std::string& subject, const std::string& format) {
        return pattern + std::string(1, '\0') + subject + std::string(1, '\0') + format;
    };
    const std::vector<std::string> seeds = {
        seed("(\\d+)-(\\d+)", "x12-34y", "$2-$1 $& $` $' $$ $9"),
        seed("a*", "baaac", "[$&]"),
        seed("^(a|aa)*$", std::string(30, 'a') + "b", ""),
        seed("\x82\xA0+", "x\x82\xA0\x82\xA0y", "<$&>"),
        seed(".", "\xF0\x40\xFF\xED\x40", "($&)"),
        seed("(x)?\\1y", "y xy xxy", "$1"),
        seed("[^]|[]", "ab", "-"),
        seed("\\u0041\\x41", "AA", "$0$10$01"),
        seed("(?<n>b)\\k<n>", "abba", "$'"),
        seed("(", "a", ""),
        seed("(?:(?:a|a){1,16})c|a", std::string(4000, 'a'), "x"),
        seed(".*x*(?:y|q)", std::string(20000, 'x') + "z", ""),
    };
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
