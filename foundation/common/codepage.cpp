#include "foundation/common/codepage.h"

#include "platform/cp932.h"

namespace common {
namespace {

// Callers hold these texts as C strings, so a NUL the conversion yields ends the text.
void CutAtNul(std::string& s) {
    const auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
}

}  // namespace

bool ConvertSjisToUtf8(std::string& out, const std::string& in) {
    const bool ok = platform::cp932::ToUtf8(in, out);
    CutAtNul(out);
    return ok;
}

std::string Cp932(std::string_view utf8) {
    std::string out;
    ConvertUtf8ToSjis(out, std::string(utf8));
    return out;
}

bool ConvertUtf8ToSjis(std::string& out, const std::string& in) {
    const bool ok = platform::cp932::FromUtf8(in, out);
    CutAtNul(out);
    return ok;
}

int GetSjisTableIndex(uint8_t lead, uint8_t trail) {
    return platform::cp932::CodeIndex(static_cast<uint16_t>(lead << 8 | trail));
}

uint16_t LookupUtf8TwoByte(uint8_t lead, uint8_t continuation) {
    return platform::cp932::LookupUtf8TwoByte(lead, continuation);
}

uint16_t LookupUtf8ThreeByte(uint8_t first, uint8_t second, uint8_t third) {
    return platform::cp932::LookupUtf8ThreeByte(first, second, third);
}

}  // namespace common
