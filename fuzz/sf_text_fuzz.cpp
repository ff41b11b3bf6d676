// Scenario text from hostile bytes: every function the text names is loaded (from the text read
// once, and the first of each name also by a search, which must agree) and built; a built
// one is queried whole and must survive the round trip through the compiled form. The bytes are
// copied into a buffer of their own size, so a read past the end is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "fuzz/sffuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> text(data, data + size);
    const char* begin = text.empty() ? nullptr : text.data();
    advengine::CFunctionText once(begin, text.size());
    const std::vector<std::string>& names = once.GetNames();
    sffuzz::Check(names == advengine::ListFunctionNamesInText(begin, text.size()));
    advengine::CFunctionSyntax function, searched;
    for (size_t i = 0; i < names.size() && i < 16; ++i) {
        const bool loaded = function.ParseFunctionText(once, i);
        // The first function of a name loads from the text read once as a search finds it.
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) ==
            names.begin() + static_cast<std::ptrdiff_t>(i)) {
            sffuzz::Check(searched.ParseFunctionText(begin, text.size(), names[i]) == loaded);
            const std::vector<advengine::CToken>& a = function.GetBody();
            const std::vector<advengine::CToken>& b = searched.GetBody();
            sffuzz::Check(a.size() == b.size() && function.GetAttributes() == searched.GetAttributes());
            for (size_t k = 0; k < a.size() && k < b.size(); ++k)
                sffuzz::Check(a[k].GetKind() == b[k].GetKind() && a[k].GetText() == b[k].GetText() &&
                              a[k].GetLine() == b[k].GetLine() && a[k].GetColumn() == b[k].GetColumn());
        }
        if (!loaded) continue;
        advengine::CToken token;
        std::string message;
        if (function.BuildLines(token, message))
            sffuzz::Exercise(function);
        else
            sffuzz::Check(!message.empty() && function.GetLineCount() == 0);
    }
    // The lexer alone, with positions, to the end.
    advengine::CTokenAnalyser analyser(begin, begin + text.size());
    for (;;) {
        const advengine::CToken t = analyser.NextToken();
        if (t.Is(advengine::kTokenEndOfText)) break;
        sffuzz::Check(t.GetLine() >= 1 && t.GetColumn() >= 1);
    }
    return 0;
}
