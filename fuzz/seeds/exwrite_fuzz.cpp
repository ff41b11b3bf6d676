// Seeds for exwrite_fuzz: text documents (selector 0), binary bodies (selector 1) and builder
// operation codes (selector 2).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/exbin/exbin.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::vector<std::string> texts = {
        "I = -7\r\nF = 0.25\r\nS = \"q\\\"b\\\\n\"\r\nA = [1, 2.5, \"s\"]\r\n",
        "T (key string id, int n, float f) {\r\n\"a\", 1, 1.5\r\n}\r\nU (key int id);\r\n@P (int a) {\r\n1\r\n}\r\n",
        "R * x = 1 * b ** c = \"v\" ** arr = [1, 2] ** tab (int a) {\r\n3\r\n}\r\n* \"sp ace\" * \"int\" = 2\r\n",
        "A = 5\r\ndb * x = 6\r\n\"\" = 1\r\n",
        // Floats %f would change: a small one, one with more digits than six decimals, a large one.
        "F = 0.0000001\r\nG = 0.00000474404533\r\nH = 526000000000.0\r\nZ = -0.0\r\nT (float f) {\r\n0.1\r\n}\r\n",
    };
    int n = 0;
    for (const std::string& t : texts) seedwriter::Write(dir, "seed" + std::to_string(n++), std::string(1, '\0') + t);

    exbin::SValue table;
    table.type = 4;
    table.columns = {{1, "id", 0, 1, {}}, {3, "name", 0, 0, {}}};
    table.rows = {{exbin::Int(1), exbin::String("one")}, {exbin::Int(2), exbin::String("two")}};
    exbin::SNode root;
    root.children.push_back({"size", exbin::Node(exbin::Int(3))});
    root.children.push_back({"list", exbin::Node(exbin::Array({exbin::Float(1.5f), exbin::String("x")}))});
    const std::vector<uint8_t> body = exbin::BuildBody({{"T", table, {}},
                                                        {"R", exbin::Tree(root), {}},
                                                        {"S", exbin::String("a\rb"), {}},
                                                        {"E", exbin::Array({}), {}}});
    std::vector<uint8_t> binary = {1, 4, 0, 0, 0};
    binary.insert(binary.end(), body.begin(), body.end());
    seedwriter::Write(dir, "seed" + std::to_string(n++), binary);

    const std::vector<uint8_t> ops = {2, 0, 0, 0, 5,  3, 1, 1, 2, 5,  2, 1, 0, 1, 8, 2, 1, 0, 3, 8,
                                      2, 1, 0, 4, 10, 2, 1, 0, 9, 12, 1, 0, 1, 1, 1, 2, 2, 1, 3};
    seedwriter::Write(dir, "seed" + std::to_string(n++), ops);
    // A node loses its value to a child made under it; then a branch is removed and one moved.
    const std::vector<uint8_t> reshape = {2, 0,  1, 0, 1, 5, 0, 2,  0, 1, 0, 5, 0, 1, 0, 6,
                                          7, 11, 2, 0, 1, 0, 0, 12, 1, 0, 6, 0, 1, 1, 1};
    seedwriter::Write(dir, "seed" + std::to_string(n++), reshape);
    return 0;
}
