// Seeds for exbin_fuzz: whole images (selector 0) of every value kind, and one raw body
// (selector 1).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/exbin/exbin.h"

// Builds one set of six named entries and writes it in two forms: a whole image behind selector 0
// and a bare body behind selector 1. An image without entries is the third seed. The table and the
// tree are put together by hand first, and the tree is used twice, as an entry and inside an
// array.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    using exbin::SValue;

    SValue table;
    table.type = 4;
    SValue::SColumn id;
    id.type = 1;
    id.name = "id";
    id.key = 1;
    SValue::SColumn name;
    name.type = 3;
    name.name = "name";
    name.hasDefault = 1;
    name.defaultValue.push_back(exbin::String("none"));
    table.columns = {id, name};
    // Cells follow the column order, so each row gives an int for id and then a string for name.
    table.rows = {{exbin::Int(1), exbin::String("one")}, {exbin::Int(2), exbin::String("two")}};

    exbin::SNode root;
    root.children.push_back({"size", exbin::Node(exbin::Int(3))});
    exbin::SNode inner;
    inner.children.push_back({"arr", exbin::Node(exbin::Array({exbin::Float(1.5f), exbin::String("x")}))});
    root.children.push_back({"inner", inner});

    const std::vector<exbin::SEntry> entries = {{"i", exbin::Int(7)},
                                                {"f", exbin::Float(2.5f)},
                                                {"s", exbin::String("text")},
                                                {"t", table},
                                                {"a", exbin::Array({exbin::Int(1), exbin::Tree(root)})},
                                                {"tr", exbin::Tree(root)}};
    auto withSelector = [](uint8_t selector, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> out{selector};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    seedwriter::Write(dir, "all_kinds", withSelector(0, exbin::BuildImage(entries)));
    seedwriter::Write(dir, "empty", withSelector(0, exbin::BuildImage({})));
    // Selector 1, then the entry count as a little-endian int32, here 1 6 0 0 0. Only the lowest
    // count byte is filled in, so this holds for up to 255 entries.
    std::vector<uint8_t> raw{1, static_cast<uint8_t>(entries.size()), 0, 0, 0};
    const auto body = exbin::BuildBody(entries);
    raw.insert(raw.end(), body.begin(), body.end());
    seedwriter::Write(dir, "raw_body", raw);
    return 0;
}
