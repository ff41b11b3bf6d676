#include "vm/valueformat.h"

#include <cstdio>
#include <cstring>

#include "foundation/common/sjis.h"

namespace vormelvm {

namespace {

// One formatted value must fit this work buffer (NUL included); otherwise the conversion text
// itself stands in the result.
constexpr size_t kWorkBufferSize = 0x3000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result ends at its first NUL.
std::string CutAtNul(std::string text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// What the value formatter did with the conversion character.
enum class EConversion { kDone, kNotMine };

// The scan shared by the three operators. `convert` gets the output, the conversion text (the
// '%', flags, width and precision) and the conversion character, and either appends the value
// (kDone) or declines the character (kNotMine). `star` handles a conversion with a '*'.
template <class Convert, class Star>
std::string FormatFirst(std::string_view format, Convert convert, Star star) {
    // The format is a C text: its first NUL ends it.
    const size_t nul = format.find('\0');
    const size_t length = nul == std::string_view::npos ? format.size() : nul;
    std::string out;
    out.reserve(length + 16);
    size_t i = 0;
    while (i < length) {
        const char c = format[i];
        if (common::IsSJISLeadByte(static_cast<unsigned char>(c))) {
            // A double-byte character is copied whole: its trail byte never starts a conversion.
            out += c;
            if (i + 1 < length) out += format[i + 1];
            i += 2;
            continue;
        }
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < length && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t position = i + 1;
        ParseFormatSpec(format, position, length);
        const std::string_view conversion = format.substr(i, position - i);
        if (conversion.find('*') != std::string_view::npos) {
            star(out, conversion, position, length);
            return CutAtNul(std::move(out));
        }
        const char which = position < length ? format[position] : '\0';
        if (convert(out, conversion, which) == EConversion::kNotMine) {
            // Not a conversion of this kind: the '%' stays as text and the scan goes on after it,
            // so a later '%' can still be the conversion.
            out += '%';
            ++i;
            continue;
        }
        out.append(format.substr(position + 1, length - position - 1));
        return CutAtNul(std::move(out));
    }
    return CutAtNul(std::move(out));
}

// The star rule of the float and string formatters: the value is not used.
void KeepStar(std::string& out, std::string_view conversion, std::string_view format, size_t position, size_t length) {
    out.append(conversion);
    out.append(format.substr(position, length - position));
}

// Formats one value with the C library into the work buffer; on failure (an error, or a result
// that would not fit) the conversion text with its character is appended instead.
template <class T>
void AppendFormatted(std::string& out, std::string_view conversion, char which, T value, bool fullWidth) {
    // The conversion text holds only '%', one sign flag, digits and '.', so the C format built
    // from it takes exactly the one argument given.
    std::string cFormat(conversion);
    cFormat += which;
    char work[kWorkBufferSize];
    const int written = std::snprintf(work, sizeof work, cFormat.c_str(), value);
    if (written < 0 || static_cast<size_t>(written) >= sizeof work) {
        out += cFormat;
        return;
    }
    const std::string_view text(work, static_cast<size_t>(written));
    if (fullWidth) {
        out += ToFullWidthDigits(text);
    } else {
        out.append(text);
    }
}

}  // namespace

void ParseFormatSpec(std::string_view format, size_t& position, size_t length) {
    if (length > format.size()) length = format.size();
    auto at = [&](size_t p) { return p < length ? format[p] : '\0'; };
    if (at(position) == '+' || at(position) == '-') ++position;
    if (at(position) == '*') {
        ++position;
    } else if (at(position) == '0' && at(position + 1) == '*') {
        position += 2;
    } else {
        while (IsDigit(at(position))) ++position;
    }
    if (at(position) == '.') {
        ++position;
        if (at(position) == '*') {
            ++position;
        } else {
            while (IsDigit(at(position))) ++position;
        }
    }
}

void SubstituteStar(std::string& output, std::string_view conversion, int32_t value, std::string_view format,
                    size_t position, size_t length) {
    const size_t star = conversion.find('*');
    if (star == std::string_view::npos) {
        output.append(conversion);
    } else {
        output.append(conversion.substr(0, star));
        output += std::to_string(value);
        output.append(conversion.substr(star + 1));
    }
    if (length > format.size()) length = format.size();
    if (position < length) output.append(format.substr(position, length - position));
}

std::string ToFullWidthDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        if (IsDigit(c)) {
            out += '\x82';
            out += static_cast<char>(0x4F + (c - '0'));
        } else if (c == ' ') {
            out += "\x81\x40";
        } else if (c == '-') {
            out += "\x81\x7C";
        } else if (c == '.') {
            out += "\x81\x44";
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatWithInt(std::string_view format, int32_t value) {
    auto convert = [value](std::string& out, std::string_view conversion, char which) {
        switch (which) {
        case 'd':
        case 'x':
        case 'X': AppendFormatted(out, conversion, which, static_cast<int>(value), false); return EConversion::kDone;
        case 'D': AppendFormatted(out, conversion, 'd', static_cast<int>(value), true); return EConversion::kDone;
        case 'b': out += value ? "true" : "false"; return EConversion::kDone;
        case 'c': {
            // One byte up to 255, else bits 8-15 then bits 0-7; a 0 byte ends the code.
            if (value <= 255) {
                const char b = static_cast<char>(value & 0xFF);
                if (b) out += b;
            } else {
                const char high = static_cast<char>((value >> 8) & 0xFF);
                const char low = static_cast<char>(value & 0xFF);
                if (high) {
                    out += high;
                    if (low) out += low;
                }
            }
            return EConversion::kDone;
        }
        default: return EConversion::kNotMine;
        }
    };
    auto star = [&format, value](std::string& out, std::string_view conversion, size_t position, size_t length) {
        SubstituteStar(out, conversion, value, format, position, length);
    };
    return FormatFirst(format, convert, star);
}

std::string FormatWithFloat(std::string_view format, float value) {
    auto convert = [value](std::string& out, std::string_view conversion, char which) {
        if (which == 'f' || which == 'F') {
            AppendFormatted(out, conversion, 'f', static_cast<double>(value), which == 'F');
            return EConversion::kDone;
        }
        return EConversion::kNotMine;
    };
    auto star = [&format](std::string& out, std::string_view conversion, size_t position, size_t length) {
        KeepStar(out, conversion, format, position, length);
    };
    return FormatFirst(format, convert, star);
}

std::string FormatWithString(std::string_view format, std::string_view value) {
    // The value is a C text: its first NUL ends it.
    const size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    auto convert = [value](std::string& out, std::string_view conversion, char which) {
        if (which != 's') return EConversion::kNotMine;
        if (value.size() >= kWorkBufferSize) {
            out.append(conversion);
            out += which;
            return EConversion::kDone;
        }
        const std::string text(value);
        AppendFormatted(out, conversion, 's', text.c_str(), false);
        return EConversion::kDone;
    };
    auto star = [&format](std::string& out, std::string_view conversion, size_t position, size_t length) {
        KeepStar(out, conversion, format, position, length);
    };
    return FormatFirst(format, convert, star);
}

}  // namespace vormelvm
