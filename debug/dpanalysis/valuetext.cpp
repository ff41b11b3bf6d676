// The text the debugger tool shows for a variable (cp932): kind, type, name and the value, with
// structs and arrays laid out over several lines.
#include <algorithm>

#include "debug/dpanalysis/tokenresult.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/api/objtype.h"

namespace dpanalysis {

namespace {

// The kind words, half-width katakana in cp932.
const std::string& KindText(int32_t kind) {
    // Built once, on the first call, and handed out by reference. A kind outside 0..3 gets the
    // empty text instead of an index past the array.
    static const std::string kTexts[] = {common::Cp932("ｸﾞﾛｰﾊﾞﾙ"), common::Cp932("ﾛｰｶﾙ"), "const",
                                         common::Cp932("ﾒﾝﾊﾞ")};
    static const std::string kNone;
    return kind >= 0 && kind < 4 ? kTexts[kind] : kNone;
}

std::string Or(const std::string& name, const char* fallback) { return name.empty() ? fallback : name; }

// A negative count is raised to 0 first; cast straight to size_t it would ask for an enormous
// string.
std::string Blanks(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

}  // namespace

// Names are built from the inside out through First(), so code 79 over 79 over 10 reads
// "array<array<int>>". The recursion ends at a type with no sub-type. A type's own name wins over
// the general word, which is used only when the name is empty.
std::string CTokenResult::SType::GetName() const {
    // A type that needs a sub-type and has none names it "???".
    const std::string sub = First() ? First()->GetName() : "???";
    switch (code) {
    case 0: return "void";
    case 2:
    case 10: return "int";
    case 3:
    case 11: return "float";
    case 4:
    case 12: return "string";
    case 47:
    case 48: return "bool";
    case 5:
    case 13:
    case 100:
    case 101: return Or(name, "struct");
    case 18: return "ref int";
    case 19: return "ref float";
    case 20: return "ref string";
    case 51: return "ref bool";
    case 21: return "ref " + Or(name, "struct");
    case 63:
    case 64: return Or(name, "delegate");
    case 67: return "ref " + Or(name, "delegate");
    case 78:
    case 79: return "array<" + sub + ">";
    case 80: return "ref array<" + sub + ">";
    case 82:
    case 99: return sub + "&";
    case 85:
    case 86: return sub + "?";
    case 87: return "ref " + sub + "?";
    case 89: return "ref " + Or(name, "interface");
    case 91:
    case 92: return Or(name, "enum");
    case 93: return "ref " + Or(name, "enum");
    default: return "???";
    }
}

std::string CTokenResult::Describe() const {
    // With a limit of 1 and a start at depth 0, two levels of structs or arrays are laid out and a
    // third shows as "{...}".
    return KindText(kind) + " " + type.GetName() + " " + name + " = " + ValueText(1, 0);
}

// Works in two steps: the first switch writes where a reference points, the second appends the
// value. Code 18 at page 3, index 1 with value 42 gives "Pointer(3, 1) -> 42", while code 10 gives
// just "42".
std::string CTokenResult::ValueText(int32_t limit, int32_t depth) const {
    if (!valid) return "?";
    std::string out;
    switch (type.code) {
    case 18:
    case 19:
    case 51:
    case 87:
    case 93: out = common::FormatString("Pointer(%d, %d) -> ", page, index); break;
    case 20:
    case 21:
    case 67:
    case 80:
    case 89: out = common::FormatString("Pointer(%d) -> ", page); break;
    case 82: {
        const SType* target = type.First();
        // The index is printed only when it is part of the address; a one-slot reference, or one
        // whose target has this type code, is told by its page alone.
        if ((target && target->code == vormelvm::kTypeRefTarget) || type.GetSlotCount() == 1) {
            out = common::FormatString("Pointer(%d) -> ", page);
        } else {
            out = common::FormatString("Pointer(%d, %d) -> ", page, index);
        }
        break;
    }
    default: break;
    }
    switch (type.code) {
    case 2:
    case 10:
    case 18:
    case 91:
    case 92:
    case 93: out += common::FormatString("%d", intValue); break;
    case 47:
    case 48:
    case 51: out += intValue != 0 ? "true" : "false"; break;
    case 3:
    case 11:
    case 19: out += common::FormatString("%f", static_cast<double>(floatValue)); break;
    case 4:
    case 12:
    case 20: out += "\"" + stringValue + "\""; break;
    case 5:
    case 13:
    case 21:
    case 89:
    // The depth test cuts off deep nesting, and with it any structure that leads back to itself.
    case 100: out += depth > limit ? "{...}" : StructText(children, limit, depth); break;
    case 79:
    case 80: out += depth > limit ? "{...}" : ArrayText(children, limit, depth); break;
    case 63:
    // A negative number is shown as empty brackets.
    case 67: out += intValue < 0 ? std::string("[]") : common::FormatString("[%d]", intValue); break;
    case 86:
    case 87:
        // The content is printed at the same depth, so wrapping a struct in an optional does not
        // use up a level of the limit.
        out += children.empty() ? std::string("None()") : "Some(" + children[0].ValueText(limit, depth) + ")";
        break;
    case 82:
    case 99: out += children.empty() ? std::string("?") : children[0].ValueText(limit, depth); break;
    default: out += "?"; break;
    }
    return out;
}

std::string StructText(const std::vector<CTokenResult>& children, int32_t limit, int32_t depth) {
    if (children.empty()) return "{ }";
    size_t width = 0;
    // A first pass finds the longest "type name" pair, the 1 being the blank between them, so that
    // the colons line up. With "int a" and "string bc" the width is 9, and the first is padded by
    // 4.
    for (const CTokenResult& c : children) width = std::max(width, c.type.GetName().size() + 1 + c.name.size());
    std::string out = "{\n";
    for (const CTokenResult& c : children) {
        const std::string key = c.type.GetName() + " " + c.name;
        out += Blanks(depth * 4) + key + Blanks(static_cast<int32_t>(width - key.size())) + " : " +
               c.ValueText(limit, depth + 1) + "\n";
    }
    // The closing brace sits one step left of the members; at depth 0 both start at the margin.
    if (depth > 0) out += Blanks(depth * 4 - 4);
    return out + "}";
}

std::string ArrayText(const std::vector<CTokenResult>& children, int32_t limit, int32_t depth) {
    if (children.empty()) return "{ }";
    std::vector<std::string> texts;
    texts.reserve(children.size());
    size_t maxlen = 0;
    for (const CTokenResult& c : children) {
        // The elements are turned into text before any is laid out, because the padding depends on
        // the longest one.
        texts.push_back(c.ValueText(limit, depth + 1));
        maxlen = std::max(maxlen, texts.back().size());
    }
    const std::string indent = Blanks(depth * 4 + 4);
    std::string out = "{\n" + indent;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Pads each element to the longest plus one blank: with "1" and "100" the first gets three
        // blanks after its comma and the second gets one.
        out += texts[i] + "," + Blanks(static_cast<int32_t>(maxlen - texts[i].size() + 1));
        // Ten elements to a row: the break follows indexes 9, 19 and so on.
        if (i % 10 == 9) out += "\n" + indent;
    }
    return out + "\n" + Blanks(depth * 4) + "}";
}

}  // namespace dpanalysis
