// What both scenario fuzz targets do with a function they could read: every query, the value
// getters over stand-in variable sources, and the round trip through the compiled form, which
// must give back the same lines and attributes.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "foundation/fileimage/fileimage.h"
#include "tests/adv/advstandins.h"

namespace sffuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Every query of a built function, and the compiled round trip.
inline void Exercise(advengine::CFunctionSyntax& f) {
    using namespace advengine;
    static advtest::CFakeDebugFile debug = [] {
        advtest::CFakeDebugFile d;
        d.ints["a"] = -2147483647 - 1;
        d.floats["x"] = 3e38f;
        d.strings["s"] = "text";
        d.bools["flag"] = true;
        return d;
    }();
    static advtest::CFakeLookup lookup = [] {
        advtest::CFakeLookup l;
        l.ints["g"] = -2147483647 - 1;
        l.floats["f"] = -3e38f;
        l.strings["t"] = "t";
        l.bools["b"] = true;
        return l;
    }();
    const CCharMap& map = f.GetCharMap();
    const int32_t count = f.GetLineCount();
    for (int32_t i = -1; i <= count && i < 512; ++i) {
        f.GetLineKind(i);
        f.GetLineText(i);
        f.GetMessageText(i);
        f.GetCallFunctionName(i);
        f.GetIFFunctionName(i);
        f.GetIFArgument(i);
        ILineSyntax* line = f.GetLine(i);
        GetIFValue(line);
        GetIFLowerCase(line);
        for (int32_t j = -1; j <= GetArgCount(line) && j < 64; ++j) {
            for (IDebugFile* d : {static_cast<IDebugFile*>(&debug), static_cast<IDebugFile*>(nullptr)}) {
                GetArgType(line, j, map, d, &lookup);
                if (const CValueSyntax* v = GetArgument(line, j)) {
                    int32_t n = 0;
                    float x = 0;
                    bool b = false;
                    std::string s;
                    v->GetInt(n, map, d, &lookup);
                    v->GetFloat(x, map, d, &lookup);
                    v->GetBool(b, map, d, &lookup);
                    v->GetString(s, map, d, &lookup);
                    v->GetText(map);
                }
            }
        }
    }
    for (const auto& [key, value] : f.GetAttributes()) f.GetAttribute(map.Decode(key));
    f.HasLowerCaseIF();

    std::vector<uint8_t> entry;
    if (!f.WriteCompiled(entry)) return;
    CFunctionSyntax again;
    fileimage::CFileImageBitAnalyser reader(entry);
    Check(again.ReadCompiled(reader));
    Check(again.GetLineCount() == count);
    for (int32_t i = 0; i < count; ++i) {
        Check(again.GetLineKind(i) == f.GetLineKind(i));
        Check(again.GetLineText(i) == f.GetLineText(i));
        Check(again.GetMessageText(i) == f.GetMessageText(i));
        Check(GetArgCount(again.GetLine(i)) == GetArgCount(f.GetLine(i)));
    }
    // The writer stores the lists and the table as they are, so the maps come back equal.
    Check(again.GetAttributes() == f.GetAttributes());
    Check(again.GetCharMap().GetTable() == map.GetTable());
}

}  // namespace sffuzz
