// The helpers the scenario tests share, and the stand-ins of advstandins.h.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/advengine/functionsyntax.h"
#include "foundation/common/codepage.h"
#include "tests/adv/advstandins.h"

namespace advtest {

// The text (UTF-8 in the test, cp932 for the parser) loaded as function `name`, from a buffer of
// exactly its size.
inline bool Load(advengine::CFunctionSyntax& f, const std::string& utf8, const std::string& name = "A") {
    const std::string text = common::Cp932(utf8);
    const std::vector<char> bytes(text.begin(), text.end());
    return f.ParseFunctionText(bytes.data(), bytes.size(), common::Cp932(name));
}

// Loaded and built; the build's error message (UTF-8) is empty on success.
inline std::string Build(advengine::CFunctionSyntax& f, const std::string& utf8,
                         advengine::CToken* errorToken = nullptr) {
    if (!Load(f, utf8)) return "not loaded";
    advengine::CToken token;
    std::string message;
    if (f.BuildLines(token, message)) return "";
    if (errorToken) *errorToken = token;
    std::string utf8Message;
    common::ConvertSjisToUtf8(utf8Message, message);
    return utf8Message.empty() ? "failed without a message" : utf8Message;
}

inline std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

}  // namespace advtest
