// The machine descriptions read from outside text: the kernel's memory table and a locale name.
// Any text is read without fault; an accepted memory table gives whole kibibytes, and a country
// code is digits or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/win32only/systeminfo.h"
#include "platform/machine.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint64_t total = 1, available = 3;
    if (platform::machine::ParseMeminfo(text, total, available)) {
        Check(total % 1024 == 0 && available % 1024 == 0);
    } else {
        Check(total == 1 && available == 3);
    }
    const std::string code = win32only::CountryCodeOfLocale(std::string(text));
    Check(code.size() <= 3);
    for (char c : code) Check(c >= '0' && c <= '9');
    return 0;
}
