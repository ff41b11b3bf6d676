#include "exfile/exwriter.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"

namespace exfile {

namespace {

constexpr const char* kLineEnd = "\r\n";

bool IsLead(uint8_t b) { return common::IsSJISLeadByte(b); }

// Bytes that stand inside a bare name: letters, "_", digits (not first), single-byte katakana
// and two-byte characters other than the full-width space.
bool IsBareName(const std::string& name) {
    if (name.empty()) return false;
    if (name == "const" || name == "int" || name == "string" || name == "float" || name == "key" || name == "true" ||
        name == "false")
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        if (IsLead(b)) {
            if (i + 1 >= name.size()) return false;
            if (b == 0x81 && static_cast<uint8_t>(name[i + 1]) == 0x40) return false;
            ++i;
            continue;
        }
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
        const bool digit = b >= '0' && b <= '9';
        const bool katakana = b >= 0xA1 && b <= 0xDF;
        if (!(letter || katakana || (digit && i > 0))) return false;
    }
    return true;
}

// Quote, backslash and line feed escaped as the lexer reads them; two-byte characters whole.
bool Escape(const std::string& text, std::string& out) {
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (IsLead(b)) {
            // Half a character before the closing quote would swallow the quote.
            if (i + 1 >= text.size()) return false;
            out += text[i];
            out += text[++i];
            continue;
        }
        switch (b) {
        case '\r': return false;  // no escape reads back as a carriage return
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += static_cast<char>(b); break;
        }
    }
    out += '"';
    return true;
}

// The shortest decimal text that reads back as the same float. The lexer takes digits with at most
// one dot and no exponent, so the form is fixed-point (up to 39 integer digits, or 45 zeros after
// the point for the smallest denormal), always with a dot: without one the text is an int. A
// minus sign is read as negation, which keeps -0.0.
bool FloatText(float value, std::string& out) {
    if (!std::isfinite(value)) return false;
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return false;
    out.assign(buffer, r.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    return true;
}

bool IsDecibelName(const std::string& name) {
    return name.size() == 2 && (name[0] == 'd' || name[0] == 'D') && (name[1] == 'b' || name[1] == 'B');
}

class CWriter {
public:
    std::string text;
    std::string why;

    bool Definition(CDefineData& def, bool guardNumbers) {
        const int32_t type = def.GetType();
        if (def.IsExtend() && (type == kTypeTable || type == kTypeTree)) text += '@';
        std::string name;
        if (!QuoteName(def.GetName(), name)) return Refuse("a definition name cannot be written");
        text += name;
        if (!Body(def, guardNumbers)) return false;
        text += kLineEnd;
        return true;
    }

private:
    bool Refuse(const char* reason) {
        if (why.empty()) why = reason;
        return false;
    }

    bool Body(CDefineData& def, bool guardNumbers) {
        switch (def.GetType()) {
        case kTypeNone: return true;
        case kTypeTable: return Table(def);
        case kTypeTree: return Tree(def, guardNumbers);
        default:
            text += " = ";
            if (!Value(def, true, guardNumbers)) return false;
            text += kLineEnd;
            return true;
        }
    }

    bool Number(const std::string& digits, bool guard) {
        // A number followed by a definition named "db" would read it as a decibel mark; an
        // expression takes no mark.
        text += guard ? "(" + digits + ")" : digits;
        return true;
    }

    bool Value(CDefineData& def, bool arrays, bool guardNumbers) {
        switch (def.GetType()) {
        case kTypeInt: return Number(std::to_string(def.GetIntValue()), guardNumbers);
        case kTypeFloat: {
            std::string digits;
            if (!FloatText(def.GetFloatValue(), digits)) return Refuse("a float is not a number or infinite");
            return Number(digits, guardNumbers);
        }
        case kTypeString: {
            if (!Escape(def.GetString(std::string()), text)) return Refuse("a string cannot be written");
            return true;
        }
        case kTypeArray: {
            if (!arrays) return Refuse("an array inside an array or table");
            CDefineDataArray* array = def.GetArray();
            if (!array || array->GetCount() == 0) return Refuse("an empty array");
            text += '[';
            if (!Values(*array)) return false;
            text += ']';
            return true;
        }
        default: return Refuse("a value of this type cannot stand in an array or table");
        }
    }

    bool Values(CDefineDataArray& values) {
        for (int32_t i = 0; i < values.GetCount(); ++i) {
            if (i > 0) text += ", ";
            if (!Value(*values.GetElement(i), false, false)) return false;
        }
        return true;
    }

    // The reader turns a number into its column's number type: an int in a float column would
    // read back as a float, a float in an int column as a truncated int.
    bool NumbersFitColumns(CDefineDataArray& row, const CFormatDataList& columns) {
        for (int32_t c = 0; c < row.GetCount() && c < columns.GetCount(); ++c) {
            const int32_t cell = row.GetType(c);
            const int32_t column = columns.GetAt(c)->type;
            const bool numbers =
                (cell == kTypeInt || cell == kTypeFloat) && (column == kTypeInt || column == kTypeFloat);
            if (numbers && cell != column) return Refuse("a number in a column of the other number type");
        }
        return true;
    }

    bool Table(CDefineData& def) {
        CDefineDataTable* table = def.GetTable();
        if (!table || table->GetFormats().GetCount() == 0) return Refuse("a table without columns");
        const CFormatDataList& columns = table->GetFormats();
        text += '(';
        for (int32_t c = 0; c < columns.GetCount(); ++c) {
            const CFormatData* column = columns.GetAt(c);
            if (c > 0) text += ", ";
            if (column->key) text += "key ";
            switch (column->type) {
            case kTypeInt: text += "int "; break;
            case kTypeFloat: text += "float "; break;
            case kTypeString: text += "string "; break;
            default: return Refuse("an untyped column");  // no text form: "const" is a constant
            }
            std::string name;
            if (!QuoteName(column->GetName(), name)) return Refuse("a column name cannot be written");
            text += name;
        }
        text += ')';
        text += kLineEnd;
        if (table->GetRowCount() == 0) {
            text += ';';  // a column list followed by anything but "{" is a table without rows
        } else {
            text += '{';
            text += kLineEnd;
            for (int32_t r = 0; r < table->GetRowCount(); ++r) {
                text += '\t';
                if (!NumbersFitColumns(*table->GetRow(r), columns)) return false;
                if (!Values(*table->GetRow(r))) return false;
                text += ';';
                text += kLineEnd;
            }
            text += '}';
        }
        text += kLineEnd;
        return true;
    }

    bool Tree(CDefineData& def, bool guardNumbers) {
        CDefineDataTree* root = def.GetTree();
        if (!root || root->GetChildCount() == 0) return Refuse("a tree without nodes");
        // The root's own value is not reachable through any key and has no text form.
        return Children(*root, std::string(), guardNumbers);
    }

    bool Children(CDefineDataTree& node, const std::string& prefix, bool guardNumbers) {
        text += kLineEnd;
        const std::string childPrefix = "*\t" + prefix;
        for (int32_t i = 0; i < node.GetChildCount(); ++i) {
            if (!Node(*node.GetChild(i), childPrefix, guardNumbers)) return false;
        }
        return true;
    }

    bool Node(CDefineDataTree& node, const std::string& prefix, bool guardNumbers) {
        std::string name;
        if (!QuoteName(node.GetName(), name)) return Refuse("a node name cannot be written");
        text += prefix;
        text += name;
        CDefineData* value = node.GetValue();
        // A value that holds nothing is written as a plain node, so the next line stays apart.
        if (!value || value->GetType() == kTypeNone) return Children(node, prefix, guardNumbers);
        if (node.GetChildCount() > 0) return Refuse("a node holds both a value and nodes");
        if (value->GetType() == kTypeTree) return Refuse("a tree as the value of a node");
        return Body(*value, guardNumbers);
    }
};

}  // namespace

bool QuoteName(const std::string& name, std::string& out) {
    if (IsBareName(name)) {
        out = name;
        return true;
    }
    std::string quoted;
    if (!Escape(name, quoted)) return false;
    out = std::move(quoted);
    return true;
}

bool QuoteString(const std::string& text, std::string& out) {
    std::string quoted;
    if (!Escape(text, quoted)) return false;
    out = std::move(quoted);
    return true;
}

bool WriteEXText(CDefineDataFactory& factory, std::string& out, std::string* why) {
    // Values, arrays, tables, trees; definitions holding nothing are not written.
    std::vector<CDefineData*> order;
    for (int32_t group : {0, 1, 2, 3}) {
        for (const auto& [masked, def] : factory.Definitions()) {
            const int32_t type = def->GetType();
            const int32_t of = (type == kTypeInt || type == kTypeFloat || type == kTypeString) ? 0
                               : type == kTypeArray                                            ? 1
                               : type == kTypeTable                                            ? 2
                               : type == kTypeTree                                             ? 3
                                                                                               : -1;
            if (of == group) order.push_back(def.get());
        }
    }
    CWriter writer;
    for (size_t i = 0; i < order.size(); ++i) {
        const bool guard = i + 1 < order.size() && IsDecibelName(order[i + 1]->GetName());
        if (!writer.Definition(*order[i], guard)) {
            if (why) *why = writer.why;
            return false;
        }
    }
    // What the checks above do not cover (cells that do not fit their column, duplicate keys,
    // a name twice among siblings, a dotted definition name) the parser refuses: a text it cannot
    // load is never handed out.
    CDefineDataFactory check;
    std::string log;
    CEXTextAnalyser parser(&log);
    if (!parser.AnalyseMemory(writer.text.data(), writer.text.size(), check, nullptr)) {
        if (why) *why = "the text would not load: " + log;
        return false;
    }
    out = std::move(writer.text);
    return true;
}

bool GetEXText(CDefineDataFactory& factory, IString* out) {
    std::string text;
    if (!WriteEXText(factory, text)) return false;
    if (text.find('\0') != std::string::npos) return false;
    if (out) out->SetString(text.c_str());
    return true;
}

bool SaveEXText(CDefineDataFactory& factory, const char* path) {
    std::string text;
    if (!path || !WriteEXText(factory, text)) return false;
    if (text.size() > UINT32_MAX) return false;
    return filesystem::WriteWholeFileSafely(path, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace exfile
