// A small writer of compiled-script files for tests, fuzz seeds and benchmarks: it appends the
// body's words, strings and chunks by hand and packs them behind the file header, so that
// malformed files are as easy to make as good ones.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/formatconstants.h"
#include "foundation/wembly/zlibcodec.h"

namespace okbtest {

// A type is a tree: subs holds the nested types, and COkbBody::Type writes a node before its
// children. Since every constructor argument has a default and the constructor is not explicit, a
// plain number converts to a type with number -1 and no children.
struct TType {
    TType(int32_t c = 0, int32_t n = -1, std::vector<TType> s = {}) : code(c), number(n), subs(std::move(s)) {}
    int32_t code;
    int32_t number;
    std::vector<TType> subs;
};
inline TType T(int32_t code, std::vector<TType> subs = {}) { return TType{code, -1, std::move(subs)}; }
inline TType TN(int32_t code, int32_t number, std::vector<TType> subs = {}) {
    return TType{code, number, std::move(subs)};
}

// Only the default that fits type.code reaches the file, and only when hasDefault is set; the
// other default fields are ignored. Setting defaultFloat on an int variable therefore changes
// nothing.
struct TVar {
    TVar() = default;
    TVar(std::string n, TType t, bool withDefault = false, int32_t i = 0, float f = 0.0f, std::string str = {},
         std::string second = {})
        : name(std::move(n)),
          type(std::move(t)),
          hasDefault(withDefault),
          defaultInt(i),
          defaultFloat(f),
          defaultString(std::move(str)),
          secondName(std::move(second)) {}
    std::string name;
    TType type;
    bool hasDefault = false;
    int32_t defaultInt = 0;
    float defaultFloat = 0.0f;
    std::string defaultString;
    std::string secondName;
};

// parameterWords is written as given and is not derived from variables, so a test can make the two
// disagree. A delegate record leaves out address, flag and crc.
struct TFunc {
    uint32_t address = 0;
    std::string name;
    TType returnType{0};
    int32_t parameterWords = 0;
    std::vector<TVar> variables;
    uint32_t flag = 0;
    uint32_t crc = 0;
};

struct TStruct {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    int32_t constructor = -1;
    int32_t destructor = -1;
    std::vector<TVar> members;
};

struct THllFunc {
    std::string name;
    TType returnType{0};
    std::vector<TType> arguments;
};

struct THll {
    std::string name;
    std::vector<THllFunc> functions;
};

// Each case is a pair of value and address, written in this order after the type, the default
// address and the count.
struct TSwitch {
    int32_t caseType = 2;
    int32_t defaultAddress = -1;
    std::vector<std::pair<int32_t, int32_t>> cases;
};

struct TGlobal {
    std::string name;
    std::string secondName;
    TType type;
    int32_t group = -1;
};

// Functions with `parameters` int parameters named p0.. at the given address.
inline TFunc IntFunc(std::string name, uint32_t address, int32_t parameters = 0) {
    TFunc f;
    f.name = std::move(name);
    f.address = address;
    f.parameterWords = parameters;
    // IntFunc("f", 0, 2) gets the variables p0 and p1 and parameterWords 2. A negative count adds
    // no variables but is still stored in parameterWords.
    for (int32_t i = 0; i < parameters; ++i) f.variables.push_back(TVar{"p" + std::to_string(i), T(10)});
    return f;
}

// Appends to bytes in call order and returns itself, so calls chain. Nothing checks chunk order,
// repeated chunks or whether indexes and addresses make sense; a test that needs a good file must
// keep those rules itself. Counts and sizes come from the containers, so a wrong count has to be
// written by hand with Tag and U32.
class COkbBody {
public:
    COkbBody& U32(uint32_t v) {
        // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    COkbBody& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    COkbBody& F32(float v) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the value, so 1.0f is stored as the word
        // 0x3F800000 and NaN payloads can be written too.
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // The text and its NUL.
    COkbBody& Str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    COkbBody& Raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    COkbBody& Raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // Takes exactly four characters and no NUL, so tag must point to at least four readable bytes.
    COkbBody& Tag(const char* tag) { return Raw(std::string(tag, 4)); }

    COkbBody& Type(const TType& t) {
        // Code, number and child count come first, then the children in the same form. A type
        // without children takes 12 bytes; one with a single plain child takes 24.
        I32(t.code).I32(t.number).U32(static_cast<uint32_t>(t.subs.size()));
        for (const TType& sub : t.subs) Type(sub);
        return *this;
    }
    COkbBody& Var(const TVar& v) {
        Str(v.name).Str(v.secondName).Type(v.type).U32(v.hasDefault ? 1 : 0);
        // The flag word is written in either case, and a value follows only if it is 1. For a type
        // code outside the switch the flag stays 1 with nothing after it.
        if (!v.hasDefault) return *this;
        switch (v.type.code) {
        case 10:
        case 47:
        case 92: return I32(v.defaultInt);
        case 11: return F32(v.defaultFloat);
        case 12: return Str(v.defaultString);
        default: return *this;
        }
    }
    COkbBody& FuncRecord(const TFunc& f, bool isDelegate) {
        // Delegates share this layout except for the address in front and the flag and crc before
        // the variables. The variable count must precede those two words, and the variables come
        // last.
        if (!isDelegate) U32(f.address);
        Str(f.name).Type(f.returnType).I32(f.parameterWords).I32(static_cast<int32_t>(f.variables.size()));
        if (!isDelegate) U32(f.flag).U32(f.crc);
        for (const TVar& v : f.variables) Var(v);
        return *this;
    }

    // ---- whole chunks
    COkbBody& Vers(uint32_t v = 14) { return Tag("VERS").U32(v); }
    COkbBody& Main(uint32_t v) { return Tag("MAIN").U32(v); }
    COkbBody& Gver(uint32_t v) { return Tag("GVER").U32(v); }
    COkbBody& Code(const std::vector<uint8_t>& code) {
        return Tag("CODE").U32(static_cast<uint32_t>(code.size())).Raw(code);
    }
    // Messages given as plain text; stored scrambled.
    COkbBody& Msg1(const std::vector<std::string>& messages) {
        // The word after the count is always zero here.
        Tag("MSG1").U32(static_cast<uint32_t>(messages.size())).U32(0);
        for (const std::string& m : messages) {
            U32(static_cast<uint32_t>(m.size()));
            for (size_t i = 0; i < m.size(); ++i) {
                // Each byte is shifted by its index within the message plus a constant, wrapping
                // at 256. The index starts again at 0 for every message, and the length word in
                // front takes the place of a closing NUL.
                bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(m[i]) + i + formatconst::kMessageScramble));
            }
        }
        return *this;
    }
    COkbBody& Func(const std::vector<TFunc>& functions) {
        Tag("FUNC").I32(static_cast<int32_t>(functions.size()));
        for (const TFunc& f : functions) FuncRecord(f, false);
        return *this;
    }
    COkbBody& Delg(const std::vector<TFunc>& delegates) {
        // Unlike FUNC, a zero word stands between the tag and the count.
        Tag("DELG").U32(0).I32(static_cast<int32_t>(delegates.size()));
        for (const TFunc& f : delegates) FuncRecord(f, true);
        return *this;
    }
    COkbBody& Strt(const std::vector<TStruct>& structs) {
        Tag("STRT").I32(static_cast<int32_t>(structs.size()));
        for (const TStruct& s : structs) {
            Str(s.name).U32(static_cast<uint32_t>(s.pairs.size()));
            for (auto [a, b] : s.pairs) U32(a).U32(b);
            I32(s.constructor).I32(s.destructor).I32(static_cast<int32_t>(s.members.size()));
            for (const TVar& v : s.members) Var(v);
        }
        return *this;
    }
    COkbBody& Glob(const std::vector<TGlobal>& globals) {
        Tag("GLOB").I32(static_cast<int32_t>(globals.size()));
        for (const TGlobal& g : globals) Str(g.name).Str(g.secondName).Type(g.type).I32(g.group);
        return *this;
    }
    COkbBody& Hll0(const std::vector<THll>& libraries) {
        Tag("HLL0").I32(static_cast<int32_t>(libraries.size()));
        for (const THll& l : libraries) {
            Str(l.name).I32(static_cast<int32_t>(l.functions.size()));
            for (const THllFunc& f : l.functions) {
                Str(f.name).Type(f.returnType).I32(static_cast<int32_t>(f.arguments.size()));
                // Restarts for each function, so the arguments are named a0, a1 and so on within
                // it.
                int n = 0;
                for (const TType& a : f.arguments) Str("a" + std::to_string(n++)).Type(a);
            }
        }
        return *this;
    }
    COkbBody& Swi0(const std::vector<TSwitch>& tables) {
        Tag("SWI0").I32(static_cast<int32_t>(tables.size()));
        for (const TSwitch& t : tables) {
            I32(t.caseType).I32(t.defaultAddress).I32(static_cast<int32_t>(t.cases.size()));
            for (auto [v, a] : t.cases) I32(v).I32(a);
        }
        return *this;
    }
    COkbBody& Names(const char* tag, const std::vector<std::string>& names) {
        Tag(tag).U32(static_cast<uint32_t>(names.size()));
        for (const std::string& n : names) Str(n);
        return *this;
    }
    COkbBody& Str0(const std::vector<std::string>& strings) { return Names("STR0", strings); }
    COkbBody& Objg(const std::vector<std::string>& names) { return Names("OBJG", names); }
    COkbBody& Enum(const std::vector<std::string>& names) { return Names("ENUM", names); }

    std::vector<uint8_t> bytes;
};

// Instruction bytes: a 16-bit opcode and 32-bit operands.
class CCodeBytes {
public:
    CCodeBytes& Op(uint16_t opcode, std::initializer_list<int32_t> operands = {}) {
        // Low byte first, then the operands in the same order, so an instruction with one operand
        // takes 6 bytes. The operand count is not compared with what the opcode expects, which
        // lets tests build broken code.
        bytes.push_back(static_cast<uint8_t>(opcode));
        bytes.push_back(static_cast<uint8_t>(opcode >> 8));
        for (int32_t v : operands) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    // The offset at which the next Op will start; take it before that call to get the address of
    // the instruction.
    uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
    std::vector<uint8_t> bytes;
};

// The whole file: "OK2", a NUL, the zero word, the unpacked and packed sizes and the packed body.
inline std::vector<uint8_t> PackOkb(const std::vector<uint8_t>& body) {
    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    common::CInterfacePtr<IMemory> packed(compressor->Compress(body.data(), static_cast<uint32_t>(body.size())));
    if (packed.IsNull()) throw std::runtime_error("zlib compression failed");
    const uint8_t* data = packed->GetData();
    const uint32_t size = static_cast<uint32_t>(packed->GetSize());
    COkbBody file;
    // The explicit length 4 keeps the NUL; without it the string would end after "OK2" and every
    // later header field would move by one byte. The header is 16 bytes: magic, zero word,
    // unpacked size, packed size.
    file.Raw(std::string("OK2\0", 4)).U32(0).U32(static_cast<uint32_t>(body.size())).U32(size);
    file.bytes.insert(file.bytes.end(), data, data + size);
    return file.bytes;
}
inline std::vector<uint8_t> PackOkb(const COkbBody& body) { return PackOkb(body.bytes); }

}  // namespace okbtest
