// Scenario text from hostile bytes: every function the text names is loaded and built; a built
// one is queried whole and must survive the round trip through the compiled form. The bytes are
// copied into a buffer of their own size, so a read past the end is caught.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "fuzz/sffuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> text(data, data + size);
    const char* begin = text.empty() ? nullptr : text.data();
    const std::vector<std::string> names = advengine::ListFunctionNamesInText(begin, text.size());
    advengine::CFunctionSyntax function;
    for (size_t i = 0; i < names.size() && i < 16; ++i) {
        if (!function.ParseFunctionText(begin, text.size(), names[i])) continue;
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
