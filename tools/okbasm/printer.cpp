// SProgram → text. Everything is printed in the form the parser reads back to the same program
// bytes: names only where they resolve back to the same number, labels only at instruction
// boundaries, the readable type form only where it parses back to the same type.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "tools/okbasm/internal.h"
#include "tools/okbasm/okbasm.h"
#include "tools/okbasm/operands.h"
#include "tools/okbasm/text.h"
#include "vm/opcodes.h"

namespace okbasm {

namespace {

using vormelvm::CObjType;

// The 64-bit parameter holds int32 and uint32 values unchanged, so the caller's cast decides the
// sign: the word 0xffffffff prints as 4294967295, or as -1 when first cast to int32_t.
std::string Dec(int64_t v) { return std::to_string(v); }

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

std::string FloatText(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) {
        for (int precision = 6; precision <= 9; ++precision) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
            const float back = std::strtof(buf, nullptr);
            uint32_t backBits;
            std::memcpy(&backBits, &back, 4);
            // Compared as bits, not as floats, so negative zero has to come back with its sign.
            if (backBits == bits) return buf;
        }
    }
    return "w:" + Hex(bits);
}

// A name or text is written at every reference only up to this length; a longer one is referred
// to by its number, so that a long name referred to everywhere cannot make the text quadratic.
constexpr size_t kMaxReferenceText = 4096;

// Each index must stay with one list, because Find notices a different list only when it is
// shorter than what was already indexed. The lambda spells out its reference return type; a
// deduced one would copy each name.
template <class T>
int32_t FirstByName(CNameIndex& index, const std::vector<T>& list, const std::string& name) {
    return index.Find(
        list.size(), [&list](size_t i) -> const std::string& { return list[i].name; }, name);
}

int32_t FirstIn(CNameIndex& index, const std::vector<std::string>& list, const std::string& s) {
    return index.Find(
        list.size(), [&list](size_t i) -> const std::string& { return list[i]; }, s);
}

// Name of entry n when the name leads back to n, else the number.
template <class T>
std::string Ref(CNameIndex& index, const std::vector<T>& list, int64_t n) {
    // The number comes from the program being printed and may be -1 or past the end, hence the
    // range test before indexing. With two entries named f at 3 and 7, a reference to 3 prints the
    // name and one to 7 prints 7, since the name leads to 3.
    if (n >= 0 && static_cast<size_t>(n) < list.size()) {
        const std::string& name = list[static_cast<size_t>(n)].name;
        if (name.size() <= kMaxReferenceText && FirstByName(index, list, name) == n) return text::Name(name);
    }
    return Dec(n);
}

// One stretch of the code bytes, of one of three kinds: info set means a whole instruction,
// undefinedOpcode of 0 or more a two-byte opcode that is not in the table, and neither means plain
// bytes.
struct SUnit {
    uint32_t offset = 0;
    uint32_t size = 0;
    const vormelvm::SOpcodeInfo* info = nullptr;  // an instruction
    int32_t undefinedOpcode = -1;                 // .op N
};

// Builds the text in m_out. Print first has Decode cut the code into units, then CollectLabels
// choose the addresses that get a label; both must come before any output, because switches are
// printed ahead of the code and already refer to labels. References are written by name where a
// lookup leads back to the same number, otherwise as numbers. An object serves one Print, since
// its members are only added to, and the program must outlive it.
class CPrinter {
public:
    explicit CPrinter(const SProgram& p) : m_p(p), m_checksums(FunctionChecksums(p)) {}
    std::string Print();

private:
    void Decode();
    void CollectLabels();
    bool FunctionsInline() const;
    std::string Label(int64_t address) const;
    std::string TypeText(const CObjType& t) const;
    std::optional<std::string> NiceType(const CObjType& t) const;
    std::string RawType(const CObjType& t) const;
    void Variables(const std::vector<SVariable>& vars, int32_t paramWords, bool members);
    void FunctionDecl(size_t index, bool withAddress);
    std::string Operand(EOperand kind, uint32_t v, uint32_t previous) const;
    void Instruction(const SUnit& u);
    // Reads a little-endian word. The caller must know that four bytes are there; for units with
    // info, Decode has checked it. The casts come before the shifts so that a top byte of 0x80 or
    // more does not shift into an int's sign bit.
    uint32_t Word(uint32_t at) const {
        return static_cast<uint32_t>(m_p.code[at]) | static_cast<uint32_t>(m_p.code[at + 1]) << 8 |
               static_cast<uint32_t>(m_p.code[at + 2]) << 16 | static_cast<uint32_t>(m_p.code[at + 3]) << 24;
    }
    void Out(const std::string& line) { m_out += line + "\n"; }

    const SProgram& m_p;
    // Parallel to the program's functions: the entry at i is compared with the stored checksum of
    // function i.
    const std::vector<uint32_t> m_checksums;
    // Lookups by name, made as the printer first needs them.
    mutable CTypeNames m_typeNames{m_p};
    // Mutable, like the other indexes, because Find adds entries during lookups made from const
    // methods.
    mutable CNameIndex m_functionNames;
    mutable CNameIndex m_structNames;
    mutable CNameIndex m_delegateNames;
    mutable CNameIndex m_libraryNames;
    // One index per library, since function numbers start again in each; sized at the first HLL
    // operand with a valid library.
    mutable std::vector<CNameIndex> m_libraryFunctionNames;
    // Shared by instruction operands and the cases of string switches, as both number the same
    // string list.
    mutable CNameIndex m_stringIndex;
    mutable CNameIndex m_messageIndex;
    mutable CNameIndex m_groupNames;
    std::string m_out;
    std::vector<SUnit> m_units;
    // Start offset of each unit plus the code size: the places where Print can put a label or a
    // declaration.
    std::set<uint32_t> m_boundaries;
    std::map<uint32_t, std::string> m_labels;
    std::vector<std::string> m_rawNames;
};

// Covers every code byte with exactly one unit, in order, so that printing the units loses
// nothing. Each unit has at least one byte, so the loop ends.
void CPrinter::Decode() {
    const auto size = static_cast<uint32_t>(m_p.code.size());
    uint32_t pos = 0;
    while (pos < size) {
        SUnit u;
        u.offset = pos;
        // A single byte left over cannot hold the 16-bit opcode.
        if (size - pos < 2) {
            u.size = size - pos;
        } else {
            const int32_t op = m_p.code[pos] | m_p.code[pos + 1] << 8;
            const vormelvm::SOpcodeInfo* info = vormelvm::FindOpcode(op);
            if (!info) {
                u.undefinedOpcode = op;
                u.size = 2;
            } else if (size - pos - 2 < 4u * static_cast<uint32_t>(info->operands)) {
                // An opcode with one operand takes 6 bytes; with 5 left, those 5 become the last
                // unit.
                u.size = size - pos;  // a truncated instruction: plain bytes
            } else {
                u.info = info;
                u.size = 2 + 4 * static_cast<uint32_t>(info->operands);
            }
        }
        m_boundaries.insert(pos);
        m_units.push_back(u);
        pos += u.size;
    }
    // The end counts as a boundary too, so a jump or a function placed just past the last
    // instruction can be written.
    m_boundaries.insert(size);
}

// Needs the boundaries from Decode. Print walks the code once with one cursor into the function
// list, so addresses may repeat but not fall, and each must lie on a unit start or the end.
// Addresses 0, 40, 20 give false, and then all functions are declared ahead of the code with at=.
bool CPrinter::FunctionsInline() const {
    uint32_t last = 0;
    for (const SFunction& f : m_p.functions) {
        if (f.address < last || !m_boundaries.count(f.address)) return false;
        last = f.address;
    }
    return true;
}

void CPrinter::CollectLabels() {
    // The 64-bit parameter keeps a negative address distinct from a large unsigned one, so -1 gets
    // no label. An address inside an instruction gets none either and stays a number. Several
    // references to one address store the same name again. At least four hex digits are used: 0x1c
    // gives L_001c and 0x12345 gives L_12345.
    auto want = [&](int64_t address) {
        if (address >= 0 && address <= UINT32_MAX && m_boundaries.count(static_cast<uint32_t>(address))) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "L_%04x", static_cast<uint32_t>(address));
            m_labels[static_cast<uint32_t>(address)] = buf;
        }
    };
    for (const SUnit& u : m_units) {
        if (!u.info) continue;
        for (int32_t k = 0; k < u.info->operands; ++k) {
            if (OperandKind(u.info->number, k) == EOperand::Address)
                want(Word(u.offset + 2 + 4 * static_cast<uint32_t>(k)));
        }
    }
    for (const SSwitch& s : m_p.switches) {
        want(s.defaultAddress);
        for (const auto& c : s.cases) want(c.second);
    }
    // Function addresses are spelled out only in the at= form; inline declarations take theirs
    // from where they stand.
    if (!FunctionsInline()) {
        for (const SFunction& f : m_p.functions) want(f.address);
    }
}

// Usable once CollectLabels has run. An address without a label is printed as a signed number, so
// the word 0xffffffff appears as -1.
std::string CPrinter::Label(int64_t address) const {
    if (address >= 0 && address <= UINT32_MAX) {
        auto it = m_labels.find(static_cast<uint32_t>(address));
        if (it != m_labels.end()) return it->second;
    }
    return Dec(static_cast<int32_t>(address));
}

// Proposes a readable form without proving it; TypeText checks it against the full type. That is
// why the plain cases can ignore the number and subtypes, and why a duplicate struct name needs no
// test here.
std::optional<std::string> CPrinter::NiceType(const CObjType& t) const {
    using namespace vormelvm;
    const auto& subs = t.GetSubTypes();
    const int32_t n = t.GetNumber();
    // A named type needs a number inside its own list and no subtypes. Anything else, or a name
    // over the length limit, gives no proposal and so leads to the raw form.
    auto decl = [&](int32_t code) -> std::optional<std::string> {
        if (!subs.empty() || n < 0) return std::nullopt;
        const auto i = static_cast<size_t>(n);
        const std::string* name = code == kTypeStruct && i < m_p.structs.size()       ? &m_p.structs[i].name
                                  : code == kTypeDelegate && i < m_p.delegates.size() ? &m_p.delegates[i].name
                                  : code == kTypeEnum && i < m_p.enums.size()         ? &m_p.enums[i]
                                                                                      : nullptr;
        if (!name || name->size() > kMaxReferenceText) return std::nullopt;
        return text::Name(*name);
    };
    switch (t.GetCode()) {
    case kTypeVoid: return std::string("void");
    case kTypeInt: return std::string("int");
    case kTypeFloat: return std::string("float");
    case kTypeString: return std::string("string");
    case kTypeBool: return std::string("bool");
    case kTypeRefInt: return std::string("ref int");
    case kTypeRefFloat: return std::string("ref float");
    case kTypeRefString: return std::string("ref string");
    case kTypeRefBool: return std::string("ref bool");
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeEnum: return decl(t.GetCode());
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeRefEnum: {
        // decl picks the list by the plain code, so the reference code is mapped back to it first.
        const int32_t base = t.GetCode() == kTypeRefStruct     ? kTypeStruct
                             : t.GetCode() == kTypeRefDelegate ? kTypeDelegate
                                                               : kTypeEnum;
        if (auto name = decl(base)) return "ref " + *name;
        return std::nullopt;
    }
    case kTypeArray:
        // The element goes through TypeText again, so a raw element can stand inside a readable
        // array. Any count other than one has no readable form.
        if (subs.size() == 1) return "array<" + TypeText(subs[0]) + ">";
        return std::nullopt;
    case kTypeRefArray:
        if (subs.size() == 1) return "ref array<" + TypeText(subs[0]) + ">";
        return std::nullopt;
    case kTypeOptional:
        if (subs.size() == 1) return TypeText(subs[0]) + "?";
        return std::nullopt;
    case kTypeRefOptional:
        if (subs.size() == 1) return "ref " + TypeText(subs[0]) + "?";
        return std::nullopt;
    case kTypeRef:
        if (subs.size() == 1) return TypeText(subs[0]) + "&";
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The form for types the readable words cannot express. The number is left out when it is -1 and
// no subtypes follow; with subtypes it must stay to hold its place. Code 10 alone gives type(10),
// with number 5 type(10, 5), and with number -1 and an int subtype type(10, -1, [int]).
std::string CPrinter::RawType(const CObjType& t) const {
    std::string s = "type(" + Dec(t.GetCode());
    if (t.GetNumber() != -1 || !t.GetSubTypes().empty()) s += ", " + Dec(t.GetNumber());
    if (!t.GetSubTypes().empty()) {
        s += ", [";
        for (size_t i = 0; i < t.GetSubTypes().size(); ++i) s += (i ? ", " : "") + TypeText(t.GetSubTypes()[i]);
        s += "]";
    }
    return s + ")";
}

std::string CPrinter::TypeText(const CObjType& t) const {
    // The proposal counts only if it parses back to this very type. A second struct with the name
    // of an earlier one fails here, because the name resolves to the first, and falls back to its
    // number.
    if (auto nice = NiceType(t); nice && TypeTextMeans(*nice, m_typeNames, t)) return *nice;
    return RawType(t);
}

// The first paramWords entries become .param and the rest .local: three variables with 2 give two
// .param lines and one .local. Callers pass 0 when the stored count does not fit the list.
void CPrinter::Variables(const std::vector<SVariable>& vars, int32_t paramWords, bool members) {
    for (size_t i = 0; i < vars.size(); ++i) {
        const SVariable& v = vars[i];
        std::string line = members ? ".member " : (static_cast<int64_t>(i) < paramWords ? ".param " : ".local ");
        line += TypeText(v.type) + " " + text::Name(v.name);
        const int32_t code = v.type.GetCode();
        // A value is written only if the flag is set and the type can carry one; the switch below
        // then picks the field by type.
        const bool valued = v.hasDefault != 0 && TypeCodeHasDefault(code);
        if (valued) {
            line += " = ";
            switch (code) {
            case vormelvm::kTypeFloat: line += FloatText(v.defaultFloatBits); break;
            case vormelvm::kTypeString: line += text::Quote(v.defaultString); break;
            case vormelvm::kTypeBool:
                // Numbers other than 0 and 1 are kept as they are, since true or false would lose
                // them.
                line += v.defaultInt == 0 ? "false" : v.defaultInt == 1 ? "true" : Dec(v.defaultInt);
                break;
            default: line += Dec(v.defaultInt); break;
            }
        }
        if (!v.secondName.empty()) line += " second=" + text::Name(v.secondName);
        // A printed value already implies a flag of 1. So flag 1 with a value adds nothing, flag 2
        // with a value adds hasdefault=2, and flag 1 on a type without a value adds hasdefault=1.
        if (v.hasDefault != 0 && (!valued || v.hasDefault != 1)) line += " hasdefault=" + Dec(v.hasDefault);
        Out("    " + line);
    }
}

void CPrinter::FunctionDecl(size_t index, bool withAddress) {
    const SFunction& f = m_p.functions[index];
    std::string line = ".function " + TypeText(f.returnType) + " " + text::Name(f.name);
    if (f.flag == 1)
        line += " flag";
    else if (f.flag != 0)
        line += " flag=" + Dec(f.flag);
    // Only a checksum other than the one okbasm computes needs writing down.
    if (f.crc != m_checksums[index]) line += " crc=" + Hex(f.crc);
    // Without params= the parameter words are the number of .param lines.
    const bool fits = f.parameterWords >= 0 && static_cast<size_t>(f.parameterWords) <= f.variables.size();
    // A count of 5 with two variables cannot be shown by .param lines, so it is written as
    // params=5 and both variables become .local.
    if (!fits) line += " params=" + Dec(f.parameterWords);
    if (withAddress) line += " at=" + Label(f.address);
    Out(line);
    Variables(f.variables, fits ? f.parameterWords : 0, false);
}

// The previous argument is the word of the operand before this one, or 0 for the first; only an
// HLL function number uses it, as its library.
std::string CPrinter::Operand(EOperand kind, uint32_t v, uint32_t previous) const {
    const auto n = static_cast<int64_t>(v);
    // Quotes the text only when its first occurrence is this entry. If entries 2 and 5 hold the
    // same text, operand 5 is written as 5, because the quoted text would lead to 2.
    auto listed = [&](CNameIndex& index, const std::vector<std::string>& list) {
        if (v < list.size() && list[v].size() <= kMaxReferenceText &&
            FirstIn(index, list, list[v]) == static_cast<int32_t>(v))
            return text::Quote(list[v]);
        return Dec(static_cast<int32_t>(v));
    };
    switch (kind) {
    case EOperand::Address: return Label(v);
    case EOperand::Function: return Ref(m_functionNames, m_p.functions, n);
    case EOperand::Struct: return Ref(m_structNames, m_p.structs, n);
    case EOperand::Delegate: return Ref(m_delegateNames, m_p.delegates, n);
    case EOperand::Library: return Ref(m_libraryNames, m_p.libraries, n);
    // Switches carry no names of their own; Print calls them sw0, sw1 and so on by position, so a
    // range check is enough.
    case EOperand::Switch: return v < m_p.switches.size() ? "sw" + Dec(v) : Dec(static_cast<int32_t>(v));
    case EOperand::HllFunction:
        // Without a valid library there is no list to name the function from, and the plain number
        // is written.
        if (previous < m_p.libraries.size()) {
            if (m_libraryFunctionNames.size() < m_p.libraries.size())
                m_libraryFunctionNames.resize(m_p.libraries.size());
            return Ref(m_libraryFunctionNames[previous], m_p.libraries[previous].functions, n);
        }
        break;
    case EOperand::String: return listed(m_stringIndex, m_p.strings);
    case EOperand::Message: return listed(m_messageIndex, m_p.messages);
    case EOperand::Int: break;
    }
    return Dec(static_cast<int32_t>(v));
}

void CPrinter::Instruction(const SUnit& u) {
    if (u.undefinedOpcode >= 0) {
        Out("    .op " + Dec(u.undefinedOpcode));
        return;
    }
    if (!u.info) {
        Out("    .data " + text::HexItem(m_p.code.data() + u.offset, u.size));
        return;
    }
    std::string line = std::string("    ") + u.info->name;
    uint32_t previous = 0;
    for (int32_t k = 0; k < u.info->operands; ++k) {
        // Operands follow the two opcode bytes in four-byte steps, so operand 1 of a unit at 0x10
        // is read from 0x16.
        const uint32_t v = Word(u.offset + 2 + 4 * static_cast<uint32_t>(k));
        line += (k ? ", " : " ") + Operand(OperandKind(u.info->number, k), v, previous);
        previous = v;
    }
    Out(line);
}

std::string CPrinter::Print() {
    Decode();
    CollectLabels();
    const bool inlineFunctions = FunctionsInline();

    // Names of raw chunks: unique and distinct from the standard tags.
    std::set<std::string> taken;
    for (size_t i = 0; i < m_p.rawChunks.size(); ++i) {
        std::string name = m_p.rawChunks[i].name;
        // A second chunk called x at position 1 becomes raw1, and raw1_ if that is taken as well.
        // A name equal to a standard tag would make the .order line ambiguous.
        if (name.empty() || taken.count(name) || FindChunkByTag(name)) name = "raw" + Dec(static_cast<int64_t>(i));
        while (taken.count(name) || FindChunkByTag(name)) name += "_";
        taken.insert(name);
        m_rawNames.push_back(name);
    }

    // Envelope and single values.
    if (!m_p.version)
        Out(".vers none");
    else if (*m_p.version != 14)
        Out(".vers " + Dec(*m_p.version));
    // Tests presence, not value, so a stored 0 is still written. The directives around it are
    // likewise left out when the program holds the default.
    if (m_p.gameVersion) Out(".gver " + Dec(*m_p.gameVersion));
    if (m_p.mainFunction) Out(".main " + Ref(m_functionNames, m_p.functions, *m_p.mainFunction));
    if (m_p.compression != ECompression::Default) Out(std::string(".compress ") + CompressionName(m_p.compression));
    const std::array<uint8_t, 4> defaultMagic{{'O', 'K', '2', 0}};
    if (m_p.magic != defaultMagic) {
        // The length is given because the magic can contain NUL bytes.
        Out(".magic " + text::Quote(std::string_view(reinterpret_cast<const char*>(m_p.magic.data()), 4)));
    }
    if (m_p.word4 != 0) Out(".word4 " + Dec(m_p.word4));
    if (m_p.unpackedSize) Out(".unpacked " + Dec(*m_p.unpackedSize));
    if (m_p.packedSize) Out(".packed " + Dec(*m_p.packedSize));
    if (!m_p.trailing.empty()) Out(".trailing " + text::HexItem(m_p.trailing.data(), m_p.trailing.size()));

    // Every entry is written in list order, duplicates included, because references elsewhere
    // count positions in these lists.
    for (const std::string& s : m_p.enums) Out(".enum " + text::Name(s));
    for (const std::string& s : m_p.objectGroups) Out(".objgroup " + text::Name(s));
    for (const std::string& s : m_p.strings) Out(".string " + text::Quote(s));
    for (const std::string& s : m_p.messages) Out(".message " + text::Quote(s));

    for (const SStruct& s : m_p.structs) {
        std::string line = ".struct " + text::Name(s.name);
        // -1 means no constructor, or below no destructor, and is left out.
        if (s.constructor != -1) line += " ctor=" + Ref(m_functionNames, m_p.functions, s.constructor);
        if (s.destructor != -1) line += " dtor=" + Ref(m_functionNames, m_p.functions, s.destructor);
        Out(line);
        for (const auto& [a, b] : s.pairs)
            Out("    .pair " + Dec(static_cast<int32_t>(a)) + " " + Dec(static_cast<int32_t>(b)));
        Variables(s.members, 0, true);
    }
    for (const SDelegate& d : m_p.delegates) {
        const bool fits = d.parameterWords >= 0 && static_cast<size_t>(d.parameterWords) <= d.variables.size();
        Out(".delegate " + TypeText(d.returnType) + " " + text::Name(d.name) +
            (fits ? "" : " params=" + Dec(d.parameterWords)));
        Variables(d.variables, fits ? d.parameterWords : 0, false);
    }
    for (const SGlobal& g : m_p.globals) {
        std::string line = ".global " + TypeText(g.type) + " " + text::Name(g.name);
        // For a global the second name is left out when it equals the first, whereas Variables
        // leaves it out when it is empty.
        if (g.secondName != g.name) line += " second=" + text::Name(g.secondName);
        if (g.group != -1) {
            const auto gi = static_cast<size_t>(g.group);
            if (g.group >= 0 && gi < m_p.objectGroups.size() &&
                FirstIn(m_groupNames, m_p.objectGroups, m_p.objectGroups[gi]) == g.group) {
                line += " group=" + text::Name(m_p.objectGroups[gi]);
            } else {
                line += " group=" + Dec(g.group);
            }
        }
        Out(line);
    }
    for (const SHllLibrary& lib : m_p.libraries) {
        Out(".library " + text::Name(lib.name));
        for (const SHllFunction& f : lib.functions) {
            std::string line = "    .hllfunc " + TypeText(f.returnType) + " " + text::Name(f.name) + "(";
            for (size_t i = 0; i < f.arguments.size(); ++i) {
                line += (i ? ", " : "") + TypeText(f.arguments[i].type);
                // An argument without a name is written as its type alone.
                if (!f.arguments[i].name.empty()) line += " " + text::Name(f.arguments[i].name);
            }
            Out(line + ")");
        }
    }
    for (size_t i = 0; i < m_p.switches.size(); ++i) {
        const SSwitch& s = m_p.switches[i];
        std::string line = ".switch sw" + Dec(static_cast<int64_t>(i)) + " " +
                           (s.caseType == 2   ? std::string("int")
                            : s.caseType == 4 ? std::string("string")
                                              : Dec(s.caseType));
        if (s.defaultAddress != -1) line += " default=" + Label(s.defaultAddress);
        Out(line);
        for (const auto& [value, address] : s.cases) {
            // In a string switch the value is an index into the string list, shown as the text
            // when that leads back to the same index; other values stay numbers.
            std::string v = Dec(value);
            if (s.caseType == 4 && value >= 0 && static_cast<size_t>(value) < m_p.strings.size() &&
                m_p.strings[static_cast<size_t>(value)].size() <= kMaxReferenceText &&
                FirstIn(m_stringIndex, m_p.strings, m_p.strings[static_cast<size_t>(value)]) == value) {
                v = text::Quote(m_p.strings[static_cast<size_t>(value)]);
            }
            Out("    .case " + v + " " + Label(address));
        }
    }

    // Code, with the function declarations at their addresses when they are in address order.
    if (!inlineFunctions) {
        // Written ahead of the code in list order, which the address order could not keep.
        for (size_t i = 0; i < m_p.functions.size(); ++i) FunctionDecl(i, true);
    }
    size_t nextFunction = 0;
    // Declares each function that starts at this offset, several in a row if they share it. The
    // test for equality misses none, since FunctionsInline has proved the addresses ascending and
    // on the offsets visited.
    auto declareUpTo = [&](uint32_t offset) {
        if (!inlineFunctions) return;
        while (nextFunction < m_p.functions.size() && m_p.functions[nextFunction].address == offset) {
            Out("");
            FunctionDecl(nextFunction++, false);
        }
    };
    for (const SUnit& u : m_units) {
        declareUpTo(u.offset);
        if (auto it = m_labels.find(u.offset); it != m_labels.end()) Out(it->second + ":");
        Instruction(u);
    }
    const auto end = static_cast<uint32_t>(m_p.code.size());
    // No unit starts at the end of the code, so functions and a label placed there, or any in a
    // program without code, need this extra step after the loop.
    declareUpTo(end);
    if (auto it = m_labels.find(end); it != m_labels.end()) Out(it->second + ":");

    for (size_t i = 0; i < m_p.rawChunks.size(); ++i) {
        const SRawChunk& r = m_p.rawChunks[i];
        // Uses the name settled at the start of Print, so that the .order line below refers to the
        // same chunk.
        std::string line = ".raw " + m_rawNames[i] + " " +
                           text::Quote(std::string_view(reinterpret_cast<const char*>(r.tag.data()), r.tag.size()));
        if (!r.data.empty()) line += " " + text::HexItem(r.data.data(), r.data.size());
        Out(line);
    }
    if (m_p.explicitOrder) {
        std::string line = ".order";
        for (const SChunkItem& item : m_p.order) {
            if (item.kind == EChunk::Raw) {
                line += " " + (item.raw >= 0 && static_cast<size_t>(item.raw) < m_rawNames.size()
                                   ? m_rawNames[static_cast<size_t>(item.raw)]
                                   : std::string("?"));
            } else {
                line += std::string(" ") + ChunkTag(item.kind);
            }
        }
        Out(line);
    }
    return m_out;
}

}  // namespace

// Makes a new printer for each call, because Print adds to its members and would repeat earlier
// output.
std::string PrintProgram(const SProgram& program) {
    CPrinter printer(program);
    return printer.Print();
}

}  // namespace okbasm
