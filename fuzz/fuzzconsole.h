#pragma once
// For targets that run scripts: a check that stops the run, and the console in its captured form,
// so that notices and trace lines land in a string a target clears after every input.
#include <cstdlib>
#include <string>

#include "foundation/shellapi/processwide.h"
#include "platform/console.h"

namespace fuzzsupport {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline std::string& Console() {
    static std::string* console = [] {
        auto* text = new std::string();
        platform::SetConsoleCapture(text);
        mainsystem::SetConsoleMode(true);
        return text;
    }();
    return *console;
}

}  // namespace fuzzsupport
