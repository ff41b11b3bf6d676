// A canonical description of EX data as the reader interfaces show it, so that two sources can
// be compared by what every engine would read.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/values.h"

namespace exdump {

// cp932 text as UTF-8, for readable expectations.
inline std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

inline std::string Cell(int32_t type, int32_t i, float f, const std::string& s) {
    switch (type) {
    case 1: return "i" + std::to_string(i);
    case 2: return common::FormatString("f%.9g", f);
    case 3: return "s'" + s + "'";
    default: return "t" + std::to_string(type);
    }
}

inline std::string Array(IEXArrayReader* a) {
    std::string out = "[";
    common::CStringWrapper s;
    for (int32_t i = 0; i < a->GetCount(); ++i) {
        a->GetString(&s, i, "");
        out += Cell(a->GetType(i), a->GetInt(i, 0), a->GetFloat(i, 0), s.Text()) + ",";
    }
    return out + "]";
}

// keyRows: each cell also shows the rows its value finds as an int and as a string key (a table
// made by the builder has no key index, so a comparison with one read from text leaves them out).
inline std::string Table(IEXTableReader* t, bool keyRows = true) {
    std::string out = "(" + std::to_string(t->GetColumnCount()) + "){";
    common::CStringWrapper s;
    for (int32_t r = 0; r < t->GetRowCount(); ++r) {
        for (int32_t c = 0; c < t->GetColumnCount(); ++c) {
            t->GetString(&s, r, c, "");
            out += Cell(t->GetType(r, c), t->GetInt(r, c, 0), t->GetFloat(r, c, 0), s.Text());
            if (keyRows)
                out += "#" + std::to_string(t->FindIntKeyRow(t->GetInt(r, c, 0))) + "/" +
                       std::to_string(t->FindStringKeyRow(s.Text().c_str()));
            out += ",";
        }
        out += ";";
    }
    return out + "}";
}

// Reads one named entry of a tree face (a set or a node).
inline std::string Tree(IEXTreeReader* tree, bool sorted, bool keyRows);

inline std::string Entry(IEXTreeReader* tree, const std::string& name, bool quoteDots, bool keyRows) {
    const std::string key = quoteDots ? "\"" + name + "\"" : name;
    const int32_t type = tree->GetType(key.c_str());
    common::CStringWrapper s;
    tree->GetString(&s, key.c_str(), "");
    std::string out = name + "=";
    if (type == 4 && tree->GetTable(name.c_str())) return out + Table(tree->GetTable(name.c_str()), keyRows);
    if (type == 5 && tree->GetArray(name.c_str())) return out + Array(tree->GetArray(name.c_str()));
    return out + Cell(type, tree->GetInt(key.c_str(), 0), tree->GetFloat(key.c_str(), 0), s.Text());
}

inline std::string Tree(IEXTreeReader* tree, bool sorted, bool keyRows) {
    std::vector<std::string> parts;
    common::CStringWrapper s;
    for (int32_t i = 0; i < tree->CountValues(); ++i)
        if (tree->GetValueName(&s, i)) parts.push_back(Entry(tree, s.Text(), !sorted, keyRows));
    for (int32_t i = 0; i < tree->CountTrees(); ++i)
        if (tree->GetTreeName(&s, i)) {
            IEXTreeReader* child = tree->GetTree(s.Text().c_str());
            parts.push_back(s.Text() + "{" + (child ? Tree(child, false, keyRows) : "?") + "}");
        }
    if (sorted) std::sort(parts.begin(), parts.end());
    std::string out;
    for (const auto& p : parts) out += p + "\n";
    return out;
}

// A whole definition set; top-level names sorted (their order is the hash map's).
inline std::string Set(IEXTreeReader* set, bool keyRows = true) { return set ? Tree(set, true, keyRows) : "<null>"; }

}  // namespace exdump
