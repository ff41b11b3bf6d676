// The debug-information file of an assembled program (okbasm --debug-file): the layout the runner
// reads (debug/debugfile, docs/formats.md "Debug-information file"), at versions 3 to 7.
#include <algorithm>
#include <cstring>

#include "tools/okbasm/okbasm.h"
#include "tools/okbasm/text.h"

namespace okbasm {
namespace {

class CBodyWriter {
public:
    // The version is fixed for the writer's lifetime; WriteType and WriteFunction ask for it
    // through Version() to choose the layout of each record.
    explicit CBodyWriter(int32_t version) : m_version(version) {}

    // Appends the four bytes of v from lowest to highest whatever the host's byte order: 258
    // becomes 02 01 00 00. The cast to unsigned makes -1 come out as four FF bytes.
    void Int(int32_t v) {
        for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void Bits(uint32_t v) { Int(static_cast<int32_t>(v)); }
    // Ends the text with a zero byte and writes no length, so data that may hold any byte goes
    // through Bytes after a separate count.
    void String(const std::string& s) {
        m_out.insert(m_out.end(), s.begin(), s.end());
        m_out.push_back(0);
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }

    std::vector<uint8_t>& Out() { return m_out; }
    int32_t Version() const { return m_version; }

private:
    int32_t m_version;
    std::vector<uint8_t> m_out;
};

// The declaration name a numbered type code refers to; "" for other codes.
std::string DeclarationName(const SProgram& program, const CObjType& type) {
    const int32_t n = type.GetNumber();
    // A number that is negative or past the end of its list yields an empty name instead of an
    // out-of-range access.
    auto pick = [n](const auto& list, auto name) -> std::string {
        return n >= 0 && static_cast<size_t>(n) < list.size() ? name(list[static_cast<size_t>(n)]) : std::string();
    };
    if (vormelvm::IsStructCode(type.GetCode())) return pick(program.structs, [](const SStruct& s) { return s.name; });
    if (vormelvm::IsDelegateCode(type.GetCode()))
        return pick(program.delegates, [](const SDelegate& d) { return d.name; });
    if (vormelvm::IsEnumCode(type.GetCode())) return pick(program.enums, [](const std::string& e) { return e; });
    return std::string();
}

// Versions 5 and earlier keep no sub-types: an array stores how deep its arrays nest instead.
void WriteType(CBodyWriter& w, const SProgram& program, const CObjType& type) {
    w.Int(type.GetCode());
    // A negative depth is stored as 0.
    if (w.Version() <= 5) w.Int(std::max(type.ArrayDepth(), 0));
    w.String(DeclarationName(program, type));
    if (w.Version() >= 6) {
        w.Int(static_cast<int32_t>(type.GetSubTypes().size()));
        for (const CObjType& sub : type.GetSubTypes()) WriteType(w, program, sub);
    }
}

// The type as the runner's debugger prints it.
std::string TypeText(const SProgram& program, const CObjType& type) {
    using namespace vormelvm;
    switch (type.GetCode()) {
    case kTypeVoid: return "void";
    case kTypeInt: return "int";
    case kTypeFloat: return "float";
    case kTypeString: return "string";
    case kTypeBool: return "bool";
    case kTypeRefInt: return "ref int";
    case kTypeRefFloat: return "ref float";
    case kTypeRefString: return "ref string";
    case kTypeRefBool: return "ref bool";
    case kTypeStruct:
    case kTypeDelegate: return DeclarationName(program, type);
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeStructSlotRef: return "ref " + DeclarationName(program, type);
    case kTypeArray:
    case kTypeRefArray:
        return std::string(type.GetCode() == kTypeRefArray ? "ref " : "") + "array<" +
               (type.HasFirstSubType() ? TypeText(program, type.FirstSubType()) : "???") + ">";
    default: return "???";
    }
}

struct SPlace {
    std::string file;
    int32_t line = 0;  // from 0
};

// Takes the first count variables of f as its parameters, so parameters must stand before the
// locals in f.variables. Up to version 4 the return type and each parameter are separate records;
// later versions keep only the name and one readable text, such as "add(int a, int b)", without
// the return type. The place closes the record in both layouts.
void WriteFunction(CBodyWriter& w, const SProgram& program, const SFunction& f, int32_t params, const SPlace& place) {
    // The cap keeps the loops inside f.variables when more parameters are claimed than there are
    // variables.
    const int32_t count = std::min<int32_t>(params, static_cast<int32_t>(f.variables.size()));
    if (w.Version() <= 4) {
        w.Int(0);  // the word the reader skips
        w.String(f.name);
        WriteType(w, program, f.returnType);
        w.Int(count);
        for (int32_t i = 0; i < count; ++i) {
            const SVariable& v = f.variables[static_cast<size_t>(i)];
            WriteType(w, program, v.type);
            w.String(v.name);
            w.Int(0);  // flag: no trailing strings
        }
    } else {
        w.String(f.name);
        std::string signature = f.name + "(";
        for (int32_t i = 0; i < count; ++i) {
            const SVariable& v = f.variables[static_cast<size_t>(i)];
            if (i > 0) signature += ", ";
            signature += TypeText(program, v.type) + " " + v.name;
        }
        w.String(signature + ")");
    }
    w.String(place.file);
    w.Int(place.line);
}

}  // namespace

// Writes the body in a fixed order: line tables, file texts, functions, structs, named values
// (from version 7), then variables grouped by file. Returns false only when a source text cannot
// be converted, and then body is left as it was.
bool BuildDebugBody(const SProgram& program, const SExpandedSource& source, const SDebugInfo& debug, int32_t version,
                    std::vector<uint8_t>& body, std::string& error) {
    CBodyWriter w(version);
    const size_t files = source.sources.size();
    // Returns the number of files when no path matches; callers must compare the result with files
    // before using it as an index.
    auto fileIndex = [&](const std::string& path) {
        for (size_t i = 0; i < files; ++i)
            if (source.sources[i].path == path) return i;
        return files;
    };
    // A line of the text → its file and line there (from 0).
    auto placeOf = [&](int32_t textLine) -> std::pair<size_t, int32_t> {
        if (textLine < 1 || static_cast<size_t>(textLine) > source.lines.size()) return {files, 0};
        const SSourceLine& l = source.lines[static_cast<size_t>(textLine) - 1];
        return {fileIndex(l.file), l.line - 1};
    };

    // Texts and line tables: the first instruction of each line (a file included twice keeps the
    // offsets of its first inclusion).
    std::vector<std::string> texts(files);
    std::vector<std::vector<int32_t>> tables(files);
    for (size_t i = 0; i < files; ++i) {
        // All texts are converted before anything is written, since the sizes and bytes stored
        // below are those of the cp932 form.
        if (!text::ToCp932(source.sources[i].text, texts[i])) {
            error = source.sources[i].path + ": the text has characters without a cp932 form";
            return false;
        }
        // Lines as the include expander counts them: no line after a final line feed.
        int32_t lines = 0;
        const std::string& t = source.sources[i].text;
        // "a\nb" counts 2 lines and "a\n" counts 1: the empty rest after the final line feed has
        // end equal to both start and the size, so it is not counted. An empty text has no lines.
        for (size_t start = 0; start <= t.size();) {
            size_t end = t.find('\n', start);
            if (end == std::string::npos) end = t.size();
            if (end < t.size() || end > start) ++lines;
            start = end + 1;
        }
        // -1 marks a line without instructions, and also tells the loop below that the line has no
        // offset yet.
        tables[i].assign(static_cast<size_t>(lines), -1);
    }
    // Entry k belongs to text line k + 1; a negative offset means that no instruction starts
    // there.
    for (size_t k = 0; k < debug.lineOffsets.size(); ++k) {
        if (debug.lineOffsets[k] < 0) continue;
        const auto [file, line] = placeOf(static_cast<int32_t>(k) + 1);
        if (file >= files || line < 0 || static_cast<size_t>(line) >= tables[file].size()) continue;
        if (tables[file][static_cast<size_t>(line)] == -1)
            tables[file][static_cast<size_t>(line)] = debug.lineOffsets[k];
    }

    w.Int(static_cast<int32_t>(files));
    for (const std::vector<int32_t>& table : tables) {
        w.Int(static_cast<int32_t>(table.size()));
        for (int32_t o : table) w.Int(o);
    }
    // Up to version 4 the file count is repeated before the texts; later versions rely on the
    // count at the start of the body.
    if (version <= 4) w.Int(static_cast<int32_t>(files));
    for (size_t i = 0; i < files; ++i) {
        w.String(source.sources[i].path);
        w.Int(static_cast<int32_t>(texts[i].size()));
        w.Bytes(texts[i].data(), texts[i].size());
    }

    // Functions, index-parallel to the program's; their info text and number say where they are
    // declared.
    auto placeText = [&](int32_t textLine) {
        const auto [file, line] = placeOf(textLine);
        return SPlace{file < files ? source.sources[file].path : std::string(), line};
    };
    w.Int(static_cast<int32_t>(program.functions.size()));
    for (size_t f = 0; f < program.functions.size(); ++f) {
        const int32_t params = f < debug.functionParams.size() ? debug.functionParams[f] : 0;
        const int32_t line = f < debug.functionLines.size() ? debug.functionLines[f] : 0;
        WriteFunction(w, program, program.functions[f], params, placeText(line));
    }
    w.Int(static_cast<int32_t>(program.structs.size()));
    for (size_t s = 0; s < program.structs.size(); ++s) {
        const SStruct& st = program.structs[s];
        const SPlace place = placeText(s < debug.structLines.size() ? debug.structLines[s] : 0);
        w.String(st.name);
        w.String(place.file);
        w.Int(place.line);
        std::vector<size_t> methods;
        // Methods are found by name: rfind at position 0 tests only the prefix, and the "@" keeps
        // a struct "Foo" from taking "FooBar@Run". These functions are written a second time here,
        // besides their entry in the function list.
        for (size_t f = 0; f < program.functions.size(); ++f)
            if (program.functions[f].name.rfind(st.name + "@", 0) == 0) methods.push_back(f);
        w.Int(static_cast<int32_t>(methods.size()));
        for (size_t f : methods) {
            const int32_t params = f < debug.functionParams.size() ? debug.functionParams[f] : 0;
            const int32_t line = f < debug.functionLines.size() ? debug.functionLines[f] : 0;
            WriteFunction(w, program, program.functions[f], params, placeText(line));
        }
    }

    if (version >= 7) {
        // The four tables carry no type tag, so their order identifies them and an empty one must
        // still write its count of 0. Bool values take the integer branch below.
        for (int32_t type : {vormelvm::kTypeInt, vormelvm::kTypeFloat, vormelvm::kTypeString, vormelvm::kTypeBool}) {
            std::vector<const SNamedValue*> table;
            for (const SNamedValue& v : debug.named)
                if (v.type == type) table.push_back(&v);
            w.Int(static_cast<int32_t>(table.size()));
            for (const SNamedValue* v : table) {
                w.String(v->name);
                if (type == vormelvm::kTypeString)
                    w.String(v->stringValue);
                else if (type == vormelvm::kTypeFloat)
                    w.Bits(v->floatBits);
                else
                    w.Int(v->intValue);
            }
        }
    }

    // Variable sources of each file. Positions: A the line (from 0, as the line tables count),
    // B the name's first column plus one, C the line again, D one past its last column plus one.
    if (version <= 4) {
        w.Bytes("PDG2", 4);
        // The number of zero bytes equals the version: three at version 3, four at version 4.
        for (int32_t i = 0; i < version; ++i) w.Out().push_back(0);
        w.Int(static_cast<int32_t>(files));
    }
    for (size_t file = 0; file < files; ++file) {
        std::vector<std::pair<int32_t, const SDebugVariable*>> own;
        for (const SDebugVariable& v : debug.variables) {
            const auto [f, line] = placeOf(v.line);
            // A variable whose line maps to no file has f equal to files, matches no group and is
            // left out.
            if (f == file) own.emplace_back(line, &v);
        }
        w.Int(static_cast<int32_t>(own.size()));
        for (const auto& [line, v] : own) {
            w.Int(v->kind);
            w.String(v->name);
            w.Int(line);
            w.Int(v->column + 1);
            w.Int(line);
            w.Int(v->endColumn + 1);
            w.Int(v->index);
            WriteType(w, program, v->type);
            w.Int(v->function);
            if (version <= 4) w.Int(0);
            // All three value forms are written for every variable, whatever its kind or type, so
            // the record keeps the same fields.
            w.Int(v->intValue);
            w.Bits(v->floatBits);
            w.String(v->stringValue);
        }
    }
    // Moving empties the writer's buffer, so nothing may be written to w after this.
    body = std::move(w.Out());
    return true;
}

// Puts the header before the compressed body: magic, version, the key block up to version 4,
// packed size, unpacked size. The body must have been built for the same version, as nothing here
// checks it. From version 5 on the key is ignored.
std::vector<uint8_t> PackDebugFile(int32_t version, const std::vector<uint8_t>& body, uint32_t key,
                                   ECompression compression) {
    CBodyWriter w(version);
    w.Bytes("PDBG", 4);
    w.Int(version);
    if (version <= 4) {
        w.Bytes("KEYC", 4);
        w.Bits(key);
    }
    const std::vector<uint8_t> packed = CompressBody(body, compression);
    w.Int(static_cast<int32_t>(packed.size()));
    w.Int(static_cast<int32_t>(body.size()));
    w.Bytes(packed.data(), packed.size());
    return std::move(w.Out());
}

// Parses once and feeds the same program to both outputs. The options are applied before either
// writer runs, so the code and its debug information describe the same program. debugFile is set
// only on full success, while code may already be filled when building the debug body fails.
bool AssembleWithDebugFile(const SExpandedSource& source, const SAssembleOptions& options, int32_t debugVersion,
                           std::vector<uint8_t>& code, std::vector<uint8_t>& debugFile,
                           std::vector<SDiagnostic>& errors) {
    SProgram program;
    SDebugInfo debug;
    if (!ParseProgram(source.text, program, errors, &debug)) return false;
    ApplyOptions(program, options);
    std::string why;
    std::vector<uint8_t> body;
    if (!WriteProgram(program, code, why) || !BuildDebugBody(program, source, debug, debugVersion, body, why)) {
        errors.push_back({0, why});
        return false;
    }
    debugFile = PackDebugFile(debugVersion, body);
    return true;
}

}  // namespace okbasm
