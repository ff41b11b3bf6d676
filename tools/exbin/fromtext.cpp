/*
 * Converts definitions parsed from EX text into the entries that exbin.h's writer takes, and runs
 * the -t command. RunTextMode checks the arguments, EntriesFromTextFile screens the encoding and
 * parses the file into a factory, and EntriesFromFactory turns that into sorted entries.
 * FromDefinition does the conversion, calling FromRow and FromNode, which call it back for nested
 * values. A failure at any depth travels up as false with the reason in error, and no image is
 * written.
 */
#include "tools/exbin/fromtext.h"

#include <algorithm>
#include <cstdio>

#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "foundation/common/codepage.h"
#include "foundation/filesystem/filesystem.h"
#include "platform/files.h"

namespace exbin {

namespace {

bool FromDefinition(exfile::CDefineData& def, SValue& out, std::string& error);

// Serves array elements and table rows alike. Values are appended, so a failure part way leaves
// the earlier ones in out.
bool FromRow(exfile::CDefineDataArray& row, std::vector<SValue>& out, std::string& error) {
    for (int32_t i = 0; i < row.GetCount(); ++i) {
        SValue v;
        if (!FromDefinition(*row.GetElement(i), v, error)) return false;
        out.push_back(std::move(v));
    }
    return true;
}

bool FromNode(exfile::CDefineDataTree& node, SNode& out, std::string& error) {
    exfile::CDefineData* value = node.GetValue();
    // A value object without a type counts as no value here, giving a node with hasValue 0.
    // Passing it to FromDefinition would fail the whole conversion instead.
    if (value && value->GetType() != exfile::kTypeNone) {
        SValue v;
        if (!FromDefinition(*value, v, error)) return false;
        out = Node(std::move(v));
    } else {
        out = Node();
    }
    // Children are added only after out has been assigned above, as that assignment replaces the
    // whole node.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        exfile::CDefineDataTree* child = node.GetChild(i);
        SNode::SChild c;
        c.name = child->GetName();
        if (!FromNode(*child, c.node, error)) return false;
        out.children.push_back(std::move(c));
    }
    return true;
}

bool FromDefinition(exfile::CDefineData& def, SValue& out, std::string& error) {
    switch (def.GetType()) {
    case exfile::kTypeInt: out = Int(def.GetIntValue()); return true;
    case exfile::kTypeFloat: out = Float(def.GetFloatValue()); return true;
    case exfile::kTypeString: out = String(def.GetString(std::string())); return true;
    case exfile::kTypeArray: {
        out = SValue();
        // The parser's constant is stored directly, so kTypeArray and kTypeTable must equal the
        // codes 5 and 4 that AppendValue switches on.
        out.type = exfile::kTypeArray;
        if (exfile::CDefineDataArray* array = def.GetArray()) return FromRow(*array, out.elements, error);
        return true;
    }
    case exfile::kTypeTable: {
        out = SValue();
        out.type = exfile::kTypeTable;
        exfile::CDefineDataTable* table = def.GetTable();
        // Without a table object the value stays an empty table: no columns, no rows, and all its
        // counts are written as 0.
        if (!table) return true;
        const exfile::CFormatDataList& columns = table->GetFormats();
        for (int32_t c = 0; c < columns.GetCount(); ++c) {
            const exfile::CFormatData* f = columns.GetAt(c);
            SValue::SColumn column;
            column.type = f->type;
            column.name = f->GetName();
            // AppendValue treats only an exact 1 as set, so both flags are brought to 0 or 1.
            column.key = f->key ? 1 : 0;
            column.hasDefault = f->hasDefault ? 1 : 0;
            if (f->hasDefault) {
                switch (f->type) {
                case exfile::kTypeInt: column.defaultValue.push_back(Int(f->GetIntDefault())); break;
                case exfile::kTypeFloat: column.defaultValue.push_back(Float(f->GetFloatDefault())); break;
                case exfile::kTypeString: column.defaultValue.push_back(String(f->GetDefaultString())); break;
                // Only scalar defaults are carried over. Leaving the flag at 1 would make
                // AppendValue write a blank default of the column's type.
                default: column.hasDefault = 0; break;
                }
            }
            out.columns.push_back(std::move(column));
        }
        for (int32_t r = 0; r < table->GetRowCount(); ++r) {
            std::vector<SValue> row;
            if (!FromRow(*table->GetRow(r), row, error)) return false;
            // The image holds a single cell count for all rows, so rows of 3 and 2 cells cannot
            // both be described. Each row is compared with the first, not with the number of
            // columns.
            if (!out.rows.empty() && row.size() != out.rows.front().size()) {
                error = "table " + def.GetName() + ": rows of unequal length";
                return false;
            }
            out.rows.push_back(std::move(row));
        }
        return true;
    }
    case exfile::kTypeTree: {
        SNode root;
        if (exfile::CDefineDataTree* tree = def.GetTree()) {
            if (!FromNode(*tree, root, error)) return false;
        }
        out = Tree(std::move(root));
        // The root node has no SChild to hold a name, so the definition's own name goes into
        // treeName.
        out.treeName = def.GetName();
        return true;
    }
    // Reached by untyped array elements and table cells; untyped top-level definitions are skipped
    // earlier, in EntriesFromFactory.
    default: error = "a value without a type in " + def.GetName(); return false;
    }
}

// The first line (1-based) that was saved as UTF-8, by the start-up ini's own rule; 0 for none.
size_t FirstUtf8Line(const std::vector<uint8_t>& bytes) {
    size_t line = 1;
    for (size_t from = 0; from < bytes.size(); ++line) {
        size_t to = from;
        while (to < bytes.size() && bytes[to] != '\n') ++to;
        if (common::IsSavedAsUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from)))
            return line;
        // Steps over the newline. When the last line has none, from passes the end and the loop
        // stops; a final newline adds no empty extra line.
        from = to + 1;
    }
    return 0;
}

}  // namespace

bool EntriesFromFactory(exfile::CDefineDataFactory& factory, std::vector<SEntry>& entries, std::string& error) {
    entries.clear();
    for (const auto& [masked, def] : factory.Definitions()) {
        if (def->GetType() == exfile::kTypeNone) continue;
        SEntry e;
        e.name = def->GetName();
        if (!FromDefinition(*def, e.value, error)) return false;
        entries.push_back(std::move(e));
    }
    // Sorting by name makes the order in the image independent of the order in which the factory
    // lists its definitions.
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) { return a.name < b.name; });
    return true;
}

bool EntriesFromTextFile(const std::string& nativePath, std::vector<SEntry>& entries, std::string& error) {
    std::string path;
    if (!platform::files::ToEnginePath(nativePath, path)) {
        error = "cannot name " + nativePath;
        return false;
    }
    // Names and texts saved as UTF-8 would be written as they stand, and the runner would never
    // find them (a main EX file's save prefix is then lost without a word).
    std::vector<uint8_t> bytes;
    // A failed read is not reported here; control goes on to Analyse with the same path.
    if (filesystem::ReadWholeFile(path, bytes)) {
        if (const size_t line = FirstUtf8Line(bytes)) {
            error = "line " + std::to_string(line) +
                    " is UTF-8 text: save the file as cp932 (Shift-JIS), or convert it with exbin -c";
            return false;
        }
    }
    exfile::CDefineDataFactory factory;
    std::string log;
    exfile::CEXTextAnalyser parser(&log);
    if (!parser.Analyse(path, factory, nullptr)) {
        // The parser's log is cp932, while the message is handed on as UTF-8.
        common::ConvertSjisToUtf8(error, log);
        return false;
    }
    return EntriesFromFactory(factory, entries, error);
}

int RunTextMode(int argc, char** argv) {
    std::string source, output;
    // Takes the arguments in pairs, so -t and -o may come in either order. An unknown option
    // clears both paths and pushes i past the end, which leads to the usage text below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "-t")
            source = argv[i + 1];
        else if (arg == "-o")
            output = argv[i + 1];
        else
            source.clear(), output.clear(), i = argc;
    }
    if (source.empty() || output.empty() || argc != 5) {
        std::fputs("usage: exbin -t SOURCE.txtex -o FILE.ex\n  writes the EX text SOURCE (cp932) as a binary image\n",
                   stderr);
        return 2;
    }
    // From here on a failure returns 1; 2 is kept for a bad command line, as main.cpp's usage text
    // promises.
    std::vector<SEntry> entries;
    std::string error;
    if (!EntriesFromTextFile(source, entries, error)) {
        std::fprintf(stderr, "exbin: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    if (!WriteImage(output, entries, {}, &error)) {
        std::fprintf(stderr, "exbin: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace exbin
