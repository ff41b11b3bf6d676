// Builds small compiled-script files in memory (functions, structs and globals only) so that page
// tests and the heap-image fuzz target can load a code model without fixtures on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"

namespace minis {

struct SVar {
    std::string name;
    vormelvm::CObjType type;
};

struct SFunc {
    std::string name;
    std::vector<SVar> variables;  // parameters first
    int32_t parameterWords = 0;
    bool flag = false;
};

struct SStruct {
    std::string name;
    std::vector<SVar> members;
};

struct SScript {
    std::vector<SFunc> functions;
    std::vector<SStruct> structs;
    std::vector<SVar> globals;
};

inline void WriteType(fileimage::CFileImageMaker& m, const vormelvm::CObjType& t) {
    m.WriteInt32(t.GetCode());
    m.WriteInt32(t.GetNumber());
    m.WriteInt32(static_cast<int32_t>(t.GetSubTypes().size()));
    for (const auto& sub : t.GetSubTypes()) WriteType(m, sub);
}

inline void WriteVariable(fileimage::CFileImageMaker& m, const SVar& v) {
    m.WriteString(v.name);
    m.WriteString(v.name);
    WriteType(m, v.type);
    m.WriteInt32(0);  // no default
}

// The whole file: header and zlib body (VERS, FUNC, STRT, GLOB chunks).
inline std::vector<uint8_t> BuildFile(const SScript& s) {
    fileimage::CFileImageMaker body;
    body.WriteText("VERS");
    body.WriteInt32(static_cast<int32_t>(vormelvm::kCodeFormatVersion));
    if (!s.functions.empty()) {
        body.WriteText("FUNC");
        body.WriteInt32(static_cast<int32_t>(s.functions.size()));
        for (const SFunc& f : s.functions) {
            body.WriteInt32(0);  // address
            body.WriteString(f.name);
            WriteType(body, vormelvm::CObjType(vormelvm::kTypeVoid));
            body.WriteInt32(f.parameterWords);
            body.WriteInt32(static_cast<int32_t>(f.variables.size()));
            body.WriteInt32(f.flag ? 1 : 0);
            body.WriteInt32(0);  // crc
            for (const SVar& v : f.variables) WriteVariable(body, v);
        }
    }
    if (!s.structs.empty()) {
        body.WriteText("STRT");
        body.WriteInt32(static_cast<int32_t>(s.structs.size()));
        for (const SStruct& st : s.structs) {
            body.WriteString(st.name);
            body.WriteInt32(0);   // pairs
            body.WriteInt32(-1);  // constructor
            body.WriteInt32(-1);  // destructor
            body.WriteInt32(static_cast<int32_t>(st.members.size()));
            for (const SVar& v : st.members) WriteVariable(body, v);
        }
    }
    if (!s.globals.empty()) {
        body.WriteText("GLOB");
        body.WriteInt32(static_cast<int32_t>(s.globals.size()));
        for (const SVar& g : s.globals) {
            body.WriteString(g.name);
            body.WriteString(g.name);
            WriteType(body, g.type);
            body.WriteInt32(-1);  // group
        }
    }
    const std::vector<uint8_t>& raw = body.GetData();
    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    IMemory* packed = compressor->Compress(raw.data(), static_cast<uint32_t>(raw.size()));
    fileimage::CFileImageMaker file;
    file.WriteText("OK2");
    file.WriteByte(0);
    file.WriteInt32(0);
    file.WriteInt32(static_cast<int32_t>(raw.size()));
    if (packed) {
        file.WriteInt32(packed->GetSize());
        file.WriteBytes(packed->GetData(), packed->GetSize());
        packed->Release();
    }
    return file.TakeData();
}

inline bool Load(vormelvm::CCodeModel& model, const SScript& s) {
    const std::vector<uint8_t> bytes = BuildFile(s);
    return model.LoadFromMemory(bytes.data(), bytes.size(), "mini.okb");
}

inline vormelvm::CObjType Type(int32_t code) { return vormelvm::CObjType(code, -1); }
inline vormelvm::CObjType Type(int32_t code, const vormelvm::CObjType& sub) {
    return vormelvm::CObjType(code, -1, {sub});
}

// The script the page tests and the fuzz target share:
//   functions 0 "main"(), 1 "f"(int, string) with locals, 2 "g"() whose flag is set (its
//   delegate entries capture the current local page), 3 "h"(ref int) with an optional local;
//   globals gi int, gs string, gd delegate, gf float, gr ref int (two words), gS struct S;
//   struct 0 "S" { int x; }.
inline SScript PageTestScript() {
    using namespace vormelvm;
    SScript s;
    s.functions.push_back({"main", {}, 0, false});
    s.functions.push_back(
        {"f",
         {{"a", Type(kTypeInt)}, {"s", Type(kTypeString)}, {"d", Type(kTypeDelegate)}, {"t", Type(kTypeString)}},
         2,
         false});
    s.functions.push_back({"g", {{"x", Type(kTypeInt)}}, 0, true});
    s.functions.push_back({"h",
                           {{"r", Type(kTypeRefInt)},
                            {"", Type(kTypeVoid)},
                            {"o", Type(kTypeOptional, Type(kTypeString))},
                            {"", Type(kTypeVoid)}},
                           2,
                           false});
    s.structs.push_back({"S", {{"x", Type(kTypeInt)}}});
    s.globals = {{"gi", Type(kTypeInt)},          {"gs", Type(kTypeString)}, {"gd", Type(kTypeDelegate)},
                 {"gf", Type(kTypeFloat)},        {"gr", Type(kTypeRefInt)}, {"", Type(kTypeVoid)},
                 {"gS", CObjType(kTypeStruct, 0)}};
    return s;
}

}  // namespace minis
