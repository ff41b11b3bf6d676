// Shared set-up of the code-model tests: console output captured with console mode on, and
// loading a built file from memory.
#pragma once

#include <string>
#include <vector>

#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "tests/vm/okbbuilder.h"
#include "vm/codemodel.h"

namespace vmtest {

// Console mode on (notices print and never wait) and the console captured for the guard's life.
class ConsoleGuard {
public:
    ConsoleGuard() {
        platform::SetConsoleCapture(&console);
        mainsystem::SetConsoleMode(true);
    }
    ~ConsoleGuard() {
        mainsystem::SetConsoleMode(false);
        platform::SetConsoleCapture(nullptr);
    }
    ConsoleGuard(const ConsoleGuard&) = delete;
    ConsoleGuard& operator=(const ConsoleGuard&) = delete;

    std::string console;  // UTF-8
};

inline bool LoadBytes(vormelvm::CCodeModel& model, const std::vector<uint8_t>& file,
                      const std::string& name = "test.okb") {
    return model.LoadFromMemory(file.data(), file.size(), name);
}

inline bool LoadBody(vormelvm::CCodeModel& model, const okbtest::COkbBody& body) {
    return LoadBytes(model, okbtest::PackOkb(body));
}

}  // namespace vmtest
