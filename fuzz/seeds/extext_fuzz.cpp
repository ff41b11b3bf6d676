// Seeds for extext_fuzz: sources using every construct, and a few that fail at each stage.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes each source text as its own numbered seed, without a selector byte. The early ones go
// through values, constants, tables, trees, expressions and comments; later ones repeat a name,
// give a row too many cells or leave a string and a comment open.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Double-byte names are spelled as byte escapes, so the encoding of this source can't alter
    // them. In the D0 to D2 chain each define doubles the one before: 1, 2, 4.
    const std::vector<std::string> seeds = {
        "A = 5\r\nB = -1.5f\r\nC = \"text\\n\"\r\nD = [1, 2.5, \"x\",]\r\nE = 0xFF\r\nF = -6 dB\r\n",
        "const int K0 = 1, K1, K2\r\n#define N = (K2 * 3 + 1)\r\n#define S = \"s\"\r\nX = N\r\nY = S\r\nZ = int 2.9\r\n",
        "T (key int id, string name = \"none\", float f = 0.5)\r\n{\r\n\t1, \"a\"\r\n\t2, , 1.5\r\n}\r\n",
        "@P (int a) {\r\n1\r\n}\r\n@P (int a) {\r\n2\r\n}\r\nU (int a);\r\n",
        "R * a = 1 * b ** c = [1, 2] ** d (int x) {\r\n4\r\n} * \"e.f\" = \"g\"\r\n@Q * x = 1\r\n@Q * y = 2\r\n",
        "V = (1 + 2 * 3 << 2 | ~0 & 7 ^ 1 % 3 - -4 / 2)\r\nW = (float 1 / 2)\r\nE = ::I\r\nG = ::S\r\nH = ::Both\r\n",
        "/* block /* nested */ */ ## line\r\n// line\r\n.dot line\r\n#gamename G\r\n#EX\r\nA = 1\r\n#EOF\r\n",
        "\x96\xBC\x91\x4F = \"\x93\xFA\x96\x7B\"\r\n\x96\xBC\x91\x4F\x82\xD0 * \x8E\x71 = 1\r\n",
        "A = 5\r\nA = 6\r\n",
        "T (int a, int b) {\r\n1, 2, 3\r\n}\r\n",
        "T * a *** b\r\n",
        "#define D0 = (1)\r\n#define D1 = (D0 + D0)\r\n#define D2 = (D1 + D1)\r\nX = D2\r\n",
        "A = \"unclosed\r\nB = 'x'\r\n/* open",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed" + std::to_string(i), seeds[i]);
    return 0;
}
