#include "foundation/common/codepage.h"

#include <algorithm>
#include <cstddef>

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

std::string ShowableCp932(std::string_view cp932) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out, utf8;
    for (std::size_t i = 0; i < cp932.size();) {
        const auto b = static_cast<uint8_t>(cp932[i]);
        // A byte the table does not read alone starts a pair; a pair it has no character for is
        // shown by its first byte, and the second is looked at again.
        const bool single = b <= 0x7E || (b >= 0xA1 && b <= 0xDF);
        const std::size_t n = single || i + 1 == cp932.size() ? 1 : 2;
        const std::string_view piece = cp932.substr(i, n);
        if (b >= 0x20 && platform::cp932::ToUtf8(piece, utf8)) {
            out += piece;
            i += n;
            continue;
        }
        out += '<';
        out += kHex[b >> 4];
        out += kHex[b & 15];
        out += '>';
        ++i;
    }
    return out;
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

namespace {

// The length of the longest character when the text is well-formed UTF-8 (no overlong forms,
// surrogates or code points past U+10FFFF); 0 when it is not.
std::size_t LongestUtf8Sequence(std::string_view text) {
    std::size_t longest = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const std::size_t n = b < 0x80                   ? 1
                              : (b >= 0xC2 && b <= 0xDF) ? 2
                              : (b >= 0xE0 && b <= 0xEF) ? 3
                              : (b >= 0xF0 && b <= 0xF4) ? 4
                                                         : 0;
        if (n == 0 || i + n > text.size()) return 0;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return 0;
        const auto second = static_cast<uint8_t>(n > 1 ? text[i + 1] : 0);
        if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) || (b == 0xF0 && second < 0x90) ||
            (b == 0xF4 && second > 0x8F))
            return 0;
        longest = std::max(longest, n);
        i += n;
    }
    return longest;
}

}  // namespace

// Text that reads both ways (UTF-8 星空 reads in cp932 as 譏溽ｩｺ) is told apart by what the cp932
// reading of UTF-8 looks like: its continuation bytes 0xA1-0xBF stand alone as half-width
// katakana wherever the pairs fall out of step, and its trail bytes are never ASCII. Two-byte
// sequences alone look like pairs of half-width katakana (ﾃｽ is C3 BD) and pass. Real cp932 that
// happens to form UTF-8 nearly always has an ASCII trail byte (驟雨 is E9 85 89 4A) and, where it
// has none (螢咲く is E5A3 8DE7 82AD), no half-width katakana beside its kanji.
bool IsSavedAsUtf8(std::string_view text) {
    const std::size_t longest = LongestUtf8Sequence(text);
    if (longest < 2) return false;
    std::string converted;
    if (!ConvertSjisToUtf8(converted, std::string(text))) return true;
    if (longest < 3) return false;
    bool halfWidthKana = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
            halfWidthKana = halfWidthKana || b >= 0xA1;
            ++i;
            continue;
        }
        // Valid cp932: every other byte leads a pair.
        if (i + 1 >= text.size() || static_cast<uint8_t>(text[i + 1]) < 0x80) return false;
        i += 2;
    }
    return halfWidthKana;
}

}  // namespace common
