// cp932 <-> UTF-8: any input converts without fault, and what a conversion produces is always
// fully convertible and survives the trip back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/common/codepage.h"
#include "platform/cp932.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The UTF-8 of the characters the converter reads as another character's cp932 code.
bool HasAliasedForm(std::string_view utf8) {
    static constexpr std::string_view kForms[] = {"\u301C", "\u2014", "\u2016", "\u2212", "\u00A2", "\u00A3", "\u00AC"};
    for (std::string_view form : kForms)
        if (utf8.find(form) != std::string_view::npos) return true;
    return false;
}

// Whether the cp932 text has a code that reads as another code's character (the NEC-selected
// rows, the NEC row-13 and IBM duplicates): those come back as that character's own code.
bool HasReadOnlyCode(std::string_view cp932) {
    for (std::size_t i = 0; i < cp932.size();) {
        const auto b = static_cast<uint8_t>(cp932[i]);
        if (b < 0x7F || (b >= 0xA1 && b <= 0xDF) || i + 1 >= cp932.size()) {
            ++i;
            continue;
        }
        const auto code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(cp932[i + 1]));
        std::string one;
        if ((b < 0xF0 || b > 0xF9) && platform::cp932::CodeIndex(code) < 0 &&
            platform::cp932::ToUtf8(cp932.substr(i, 2), one))
            return true;
        i += 2;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    using platform::cp932::FromUtf8;
    using platform::cp932::ToUtf8;

    // Read as cp932.
    std::string utf8, cp932;
    const bool toOk = ToUtf8(in, utf8);
    Check(utf8.size() <= size * 3);
    Check(FromUtf8(utf8, cp932));  // output is only mapped characters, ASCII and '*'
    if (toOk) Check(HasReadOnlyCode(in) ? cp932.size() == in.size() : cp932 == in);
    std::string utf8Again;
    Check(ToUtf8(cp932, utf8Again) && utf8Again == utf8);

    // Read as UTF-8.
    std::string sjis, back;
    const bool fromOk = FromUtf8(in, sjis);
    Check(sjis.size() <= size);
    Check(ToUtf8(sjis, back));
    // A few JIS forms (wave dash, em dash, double bar, minus, cent, pound, not sign) are read as
    // the code of their cp932 form, which reads back as that form: exact only without them.
    if (fromOk && !HasAliasedForm(in)) Check(back == in);
    std::string sjisAgain;
    Check(FromUtf8(back, sjisAgain) && sjisAgain == sjis);

    // The C-string wrappers agree with the platform converters up to the first NUL.
    const std::string text(in);
    std::string wrapped;
    Check(common::ConvertSjisToUtf8(wrapped, text) == toOk);
    Check(wrapped == utf8.substr(0, utf8.find('\0')));
    Check(common::ConvertUtf8ToSjis(wrapped, text) == fromOk);
    Check(wrapped == sjis.substr(0, sjis.find('\0')));
    return 0;
}
