/*
 * Turns typed values into the bytes of a binary image, and text into typed values. BuildImage
 * drives the writing: BuildBody lays the entries end to end, with AppendValue recursing through
 * tables, arrays and trees, then BuildImageFromBody has PackBody compress and scramble the body
 * and wraps it in a HEAD and a DATA section. Counts and sizes come from the containers unless an
 * optional override is set; an override changes the written number only, not the bytes around it.
 * The writers accept malformed models, so a caller that wants them refused runs CheckEntries
 * before WriteImage.
 */
#include "tools/exbin/exbin.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "foundation/common/formatconstants.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/common/toolfile.h"

namespace exbin {

namespace {

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    // Shifting an unsigned copy puts the low byte first whatever the host's byte order: 258
    // becomes 02 01 00 00.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

void PutFloat(std::vector<uint8_t>& out, float v) { PutInt(out, std::bit_cast<int32_t>(v)); }

// A byte count, then the bytes with no terminator, so NULs inside the text survive and an empty
// string still takes 4 bytes.
void PutString(std::vector<uint8_t>& out, const std::string& s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void AppendNode(std::vector<uint8_t>& out, const SNode& node);

// A value preceded by its type code and a size counting the value's bytes (never 0).
void AppendTypedSized(std::vector<uint8_t>& out, const SValue& v, const std::string* nameField) {
    std::vector<uint8_t> body;
    if (nameField) PutString(body, *nameField);
    AppendValue(body, v);
    PutInt(out, v.type);
    // Only a type code outside 1..6 with no name field leaves the body empty, as even an empty
    // string writes its length. The 4 is then written although no bytes follow.
    PutInt(out, body.empty() ? 4 : static_cast<int32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Goes depth first: flag, optional value, child count, then each child's name and subtree. A
// childless node holding Int(7) gives flag 1, type 1, size 8, an empty name's length 0, the 7 and
// a child count of 0; the size is 8 because it counts the name's length field as well as the int.
void AppendNode(std::vector<uint8_t>& out, const SNode& node) {
    PutInt(out, node.hasValue);
    if (node.hasValue == 1) {
        const SValue empty;
        const std::string noName;
        AppendTypedSized(out, node.value.empty() ? empty : node.value[0], &noName);
    }
    PutInt(out, node.childCount.value_or(static_cast<int32_t>(node.children.size())));
    for (const auto& c : node.children) {
        PutString(out, c.name);
        AppendNode(out, c.node);
    }
}

}  // namespace

SValue Int(int32_t v) {
    SValue r;
    r.type = 1;
    r.i = v;
    return r;
}
SValue Float(float v) {
    SValue r;
    r.type = 2;
    r.f = v;
    return r;
}
SValue String(const std::string& v) {
    SValue r;
    r.type = 3;
    r.s = v;
    return r;
}
SValue Array(std::vector<SValue> elements) {
    SValue r;
    r.type = 5;
    r.elements = std::move(elements);
    return r;
}
// SValue and SNode contain each other, so each holds the other through a vector of 0 or 1 elements
// instead of directly.
SValue Tree(SNode root) {
    SValue r;
    r.type = 6;
    r.root.push_back(std::move(root));
    return r;
}
SNode Node() { return SNode{}; }
SNode Node(SValue value) {
    SNode n;
    n.hasValue = 1;
    n.value.push_back(std::move(value));
    return n;
}

// Appends to out without clearing it, and is re-entered for column defaults, cells, array elements
// and node values. The type code is left to the caller because entries, cells and columns each
// place it differently.
void AppendValue(std::vector<uint8_t>& out, const SValue& v) {
    switch (v.type) {
    case 1: PutInt(out, v.i); break;
    case 2: PutFloat(out, v.f); break;
    case 3: PutString(out, v.s); break;
    case 4: {
        PutInt(out, v.columnCount.value_or(static_cast<int32_t>(v.columns.size())));
        for (const auto& c : v.columns) {
            PutInt(out, c.type);
            PutString(out, c.name);
            PutInt(out, c.hasDefault);
            PutInt(out, c.key);
            if (c.hasDefault == 1) {
                SValue d;
                // No type code is written in front of a default, as the column's type stands for
                // it. A missing default becomes a zero or empty value of that type, so the bytes
                // still match the flag.
                d.type = c.type;
                AppendValue(out, c.defaultValue.empty() ? d : c.defaultValue[0]);
            }
        }
        PutInt(out, v.rowCount.value_or(static_cast<int32_t>(v.rows.size())));
        // One width is written for the whole table, taken from the first row, so rows of other
        // lengths would not match it. CheckTable and FromDefinition refuse such tables.
        PutInt(out, v.cellsPerRow.value_or(v.rows.empty() ? 0 : static_cast<int32_t>(v.rows[0].size())));
        for (const auto& row : v.rows) {
            for (const auto& cell : row) {
                // Cells carry a type code but, unlike array elements, no size.
                PutInt(out, cell.type);
                AppendValue(out, cell);
            }
        }
        break;
    }
    case 5:
        PutInt(out, v.elementCount.value_or(static_cast<int32_t>(v.elements.size())));
        for (const auto& e : v.elements) AppendTypedSized(out, e, nullptr);
        break;
    case 6:
        PutString(out, v.treeName);
        AppendNode(out, v.root.empty() ? SNode{} : v.root[0]);
        break;
    default: break;
    }
}

std::vector<uint8_t> BuildBody(const std::vector<SEntry>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries) {
        std::vector<uint8_t> body;
        PutString(body, e.name);
        AppendValue(body, e.value);
        PutInt(out, e.value.type);
        // Covers the name's length field, the name and the value, but not the type and size
        // fields: an int named hp gives 4 + 2 + 4 = 10, and its entry takes 18 bytes in all.
        PutInt(out, e.size.value_or(static_cast<int32_t>(body.size())));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// Rotation leaves the number of set bits unchanged, so popcount picks the same table slot before
// and after, and UnscrambleBytes can find the amount to rotate back. The count runs from 0 to 8,
// so the table must have nine entries.
void ScrambleBytes(std::vector<uint8_t>& bytes) {
    for (auto& b : bytes) b = std::rotl(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

void UnscrambleBytes(std::vector<uint8_t>& bytes) {
    for (auto& b : bytes) b = std::rotr(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

std::vector<uint8_t> PackBody(const std::vector<uint8_t>& body) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (deflater.IsNull()) return {};
    common::CInterfacePtr<IMemory> m(deflater->Compress(body.data(), static_cast<uint32_t>(body.size())));
    if (m.IsNull()) return {};
    const auto* p = static_cast<const uint8_t*>(m->GetData());
    std::vector<uint8_t> packed(p, p + m->GetSize());
    // Scrambling follows compression, so undoing it takes UnscrambleBytes first and inflation
    // second.
    ScrambleBytes(packed);
    return packed;
}

std::vector<uint8_t> BuildImageFromBody(const std::vector<uint8_t>& body, int32_t entryCount,
                                        const SImageOptions& options) {
    std::vector<uint8_t> packed = PackBody(body);
    std::string magic = options.headerMagic;
    // Forces exactly four bytes, padding with NULs or cutting, so that the version sits at payload
    // offset 4 and the entry count at 8.
    magic.resize(4, '\0');
    std::vector<uint8_t> payload(magic.begin(), magic.end());
    PutInt(payload, options.version);
    PutInt(payload, entryCount);
    payload.insert(payload.end(), options.headerExtra.begin(), options.headerExtra.end());

    // With no headerExtra the payload is 12 bytes and the packed data starts at offset 32: 8 for
    // HEAD and its size, 12 of payload, 4 for DATA and 8 for the two lengths.
    std::vector<uint8_t> out = {'H', 'E', 'A', 'D'};
    PutInt(out, static_cast<int32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    const char data[4] = {'D', 'A', 'T', 'A'};
    out.insert(out.end(), data, data + 4);
    PutInt(out, options.packedLength.value_or(static_cast<int32_t>(packed.size())));
    PutInt(out, options.unpackedLength.value_or(static_cast<int32_t>(body.size())));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<uint8_t> BuildImage(const std::vector<SEntry>& entries, const SImageOptions& options) {
    return BuildImageFromBody(BuildBody(entries), options.entryCount.value_or(static_cast<int32_t>(entries.size())),
                              options);
}

bool WriteImage(const std::string& path, const std::vector<SEntry>& entries, const SImageOptions& options,
                std::string* error) {
    return toolfile::WriteWhole(path, BuildImage(entries, options), error);
}

bool ParseInt32(std::string_view text, int32_t& out, std::string& error) {
    const std::string t(text);
    errno = 0;
    char* end = nullptr;
    // The base is chosen here rather than by strtoll, so 010 is ten and not octal. A bare 0x is
    // tried as decimal, stops at the x and is refused, as is -0x1.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const long long v = std::strtoll(t.c_str(), &end, hex ? 16 : 10);
    // strtoll skips leading white space, hence the separate test of the first character. A
    // character left at end means trailing text or no number at all.
    if (t.empty() || *end || std::isspace(static_cast<unsigned char>(t[0]))) {
        error = "'" + t + "' is not an integer";
        return false;
    }
    const long long low = hex ? 0 : INT32_MIN;
    const long long high = hex ? static_cast<long long>(UINT32_MAX) : INT32_MAX;
    if (errno == ERANGE || v < low || v > high) {
        error = "'" + t + "' is outside the int range (" + (hex ? "0x0..0xFFFFFFFF" : "-2147483648..2147483647") + ")";
        return false;
    }
    // Going through uint32_t keeps the bit pattern: 0xFFFFFFFF becomes -1, while decimal
    // 4294967295 has been refused above.
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool ParseFloat32(std::string_view text, float& out, std::string& error) {
    const std::string t(text);
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (t.empty() || *end || std::isspace(static_cast<unsigned char>(t[0]))) {
        error = "'" + t + "' is not a number";
        return false;
    }
    // ERANGE can mean overflow or underflow, and the size of the result tells them apart: 1e39 is
    // refused, while 1e-50 is kept as a value at or near zero.
    if (errno == ERANGE && std::fabs(v) > 1.0f) {
        error = "'" + t + "' is outside the float range";
        return false;
    }
    // The words inf and nan parse without ERANGE, so they are caught here.
    if (!std::isfinite(v)) {
        error = "'" + t + "' is not a finite number";
        return false;
    }
    out = v;
    return true;
}

bool ParseScalar(int32_t type, std::string_view text, SValue& out, std::string& error) {
    switch (type) {
    case 1: {
        int32_t v = 0;
        if (!ParseInt32(text, v, error)) return false;
        out = Int(v);
        return true;
    }
    case 2: {
        float v = 0.0f;
        if (!ParseFloat32(text, v, error)) return false;
        out = Float(v);
        return true;
    }
    case 3: out = String(std::string(text)); return true;
    default: error = "no scalar type " + std::to_string(type); return false;
    }
}

int32_t ScalarTypeCode(std::string_view word) {
    if (word == "int") return 1;
    if (word == "float") return 2;
    if (word == "string") return 3;
    return 0;
}

// Empty items count: "a,,b" gives three and "a," gives two. A backslash before any other
// character, or at the very end, stays in the item as it is.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    std::string item;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
            item += text[++i];
        } else if (text[i] == ',') {
            items.push_back(std::move(item));
            item.clear();
        } else {
            item += text[i];
        }
    }
    items.push_back(std::move(item));
    return items;
}

namespace {

// The prefix keeps an int key 1 (i1) apart from a string key "1" (s1) in the one set.
std::string KeyText(const SValue& v) { return v.type == 1 ? "i" + std::to_string(v.i) : "s" + v.s; }

bool CheckTable(const SEntry& entry, std::string& error) {
    const SValue& table = entry.value;
    std::set<std::string> names;
    int32_t key = -1;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const SValue::SColumn& column = table.columns[c];
        if (column.name.empty()) {
            error = entry.name + ": a column without a name";
            return false;
        }
        if (!names.insert(column.name).second) {
            error = entry.name + ": the column " + column.name + " is given twice";
            return false;
        }
        if (column.key != 1) continue;
        if (key >= 0) {
            error = entry.name + ": more than one key column";
            return false;
        }
        if (column.type != 1 && column.type != 3) {
            error = entry.name + ": the key column " + column.name + " must be int or string";
            return false;
        }
        key = static_cast<int32_t>(c);
    }
    std::set<std::string> keys;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        // Must come before the key lookup below, which indexes the row by the key's column number.
        if (table.rows[r].size() != table.columns.size()) {
            error = entry.name + ": row " + std::to_string(r + 1) + " has " + std::to_string(table.rows[r].size()) +
                    " values for " + std::to_string(table.columns.size()) + " columns";
            return false;
        }
        if (key >= 0 && !keys.insert(KeyText(table.rows[r][static_cast<size_t>(key)])).second) {
            error = entry.name + ": row " + std::to_string(r + 1) + " repeats a key of an earlier row";
            return false;
        }
    }
    return true;
}

}  // namespace

bool CheckEntries(const std::vector<SEntry>& entries, std::string& error) {
    std::set<std::string> names;
    for (const SEntry& entry : entries) {
        if (entry.name.empty()) {
            error = "an entry without a name";
            return false;
        }
        if (!names.insert(entry.name).second) {
            error = "the name " + entry.name + " is given twice";
            return false;
        }
        if (entry.value.type == 4 && !CheckTable(entry, error)) return false;
    }
    return true;
}

}  // namespace exbin
