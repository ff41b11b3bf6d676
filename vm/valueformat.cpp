#include "vm/valueformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "foundation/common/sjis.h"
#include "vm/pages/stringpage.h"

namespace vormelvm {

namespace {

// The C library formats one value into this work buffer (NUL included); a value it cannot format
// there leaves the conversion text itself in the result.
constexpr size_t kWorkBufferSize = 0x3000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result ends at its first NUL.
void CutAtNul(std::string& text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
}

// What the value formatter did with the conversion character.
enum class EConversion { kDone, kNotMine, kTooLong };

// What a conversion may add: the bytes left under the longest string once the text before it and
// the format after it are counted. A conversion that would pass it sets `wouldBe` to the whole
// result's length and builds nothing.
struct SRoom {
    uint64_t bytes = 0;
    uint64_t around = 0;  // the output before the conversion and the format after it
    int64_t wouldBe = 0;

    bool Takes(uint64_t length) {
        if (length <= bytes) return true;
        wouldBe = static_cast<int64_t>(std::min<uint64_t>(around + length, INT64_MAX));
        return false;
    }
};

// The scan shared by the three operators. `convert` gets the output, the conversion text (the
// '%', flags, width and precision), the conversion character and the room, and either appends
// the value (kDone), declines the character (kNotMine) or refuses a result past the longest
// string (kTooLong). `star` handles a conversion with a '*'. A result past the longest string is
// "" with *tooLong set to its length.
template <class Convert, class Star>
std::string FormatFirst(std::string_view format, int64_t* tooLong, Convert convert, Star star) {
    if (tooLong) *tooLong = 0;
    // The format is a C text: its first NUL ends it.
    const size_t nul = format.find('\0');
    const size_t length = nul == std::string_view::npos ? format.size() : nul;
    std::string out;
    out.reserve(std::min<size_t>(length, kMaxStringBytes) + 16);
    size_t i = 0;
    auto finish = [tooLong](std::string text) {
        CutAtNul(text);
        if (text.size() <= kMaxStringBytes) return text;
        if (tooLong) *tooLong = static_cast<int64_t>(text.size());
        return std::string();
    };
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
            return finish(std::move(out));
        }
        const char which = position < length ? format[position] : '\0';
        const uint64_t rest = position < length ? length - position - 1 : 0;
        SRoom room;
        room.around = out.size() + rest;
        room.bytes = room.around >= kMaxStringBytes ? 0 : kMaxStringBytes - room.around;
        const EConversion done = convert(out, conversion, which, room);
        if (done == EConversion::kTooLong) {
            if (tooLong) *tooLong = room.wouldBe;
            return std::string();
        }
        if (done == EConversion::kNotMine) {
            // Not a conversion of this kind: the '%' stays as text and the scan goes on after it,
            // so a later '%' can still be the conversion.
            out += '%';
            ++i;
            continue;
        }
        if (position < length) out.append(format.substr(position + 1, length - position - 1));
        return finish(std::move(out));
    }
    return finish(std::move(out));
}

// The star rule of the float and string formatters: the value is not used.
void KeepStar(std::string& out, std::string_view conversion, std::string_view format, size_t position, size_t length) {
    out.append(conversion);
    out.append(format.substr(position, length - position));
}

// A conversion's flags, width and precision, read from its text ('%', one sign flag, digits and
// '.'); numbers too large for any string saturate.
struct SSpec {
    bool left = false;  // '-'
    bool plus = false;  // '+'
    bool zero = false;  // the width begins with '0'
    uint64_t width = 0;
    bool hasPrecision = false;
    uint64_t precision = 0;
};

SSpec ReadSpec(std::string_view conversion) {
    constexpr uint64_t kSaturated = uint64_t{1} << 40;
    SSpec spec;
    size_t p = 1;  // after the '%'
    auto number = [&] {
        uint64_t n = 0;
        for (; p < conversion.size() && IsDigit(conversion[p]); ++p)
            n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(conversion[p] - '0'), kSaturated);
        return n;
    };
    if (p < conversion.size() && (conversion[p] == '+' || conversion[p] == '-')) {
        (conversion[p] == '+' ? spec.plus : spec.left) = true;
        ++p;
    }
    if (p < conversion.size() && conversion[p] == '0') spec.zero = true;
    spec.width = number();
    if (p < conversion.size() && conversion[p] == '.') {
        ++p;
        spec.hasPrecision = true;
        spec.precision = number();
    }
    return spec;
}

// Widths and precisions up to this are formatted by the C library into the work buffer whole.
constexpr uint64_t kSmallCount = 0x2F00;
// A float's decimal expansion ends within this many places (a double's within 1074): more
// places are zeros.
constexpr uint64_t kExactPlaces = 1100;

bool Widens(char c) { return IsDigit(c) || c == ' ' || c == '-' || c == '.'; }

// Formats one value. Widths and precisions that fit the work buffer go through the C library as
// they stand; larger ones are laid out here (the library would walk every padding byte only to
// find that the result does not fit): the value itself is formatted without them, and the
// zeros and spaces they add are counted first, built only when the result fits the room.
template <class T>
EConversion AppendFormatted(std::string& out, std::string_view conversion, char which, T value, bool fullWidth,
                            SRoom& room) {
    const SSpec spec = ReadSpec(conversion);
    const bool isString = which == 's';
    const bool isFloat = which == 'f';
    std::string cFormat;
    if (spec.width <= kSmallCount && spec.precision <= kSmallCount) {
        // The conversion text holds only '%', one sign flag, digits and '.', so the C format
        // built from it takes exactly the one argument given.
        cFormat.assign(conversion);
    } else {
        // A precision past what the work buffer holds is formatted to where the buffer ends (a
        // float's expansion ends before that, a string is shorter); the zeros it adds follow.
        cFormat = spec.plus ? "%+" : "%";
        if (spec.hasPrecision)
            cFormat += "." + std::to_string(std::min(spec.precision, isFloat    ? kExactPlaces
                                                                     : isString ? kWorkBufferSize - 1
                                                                                : kSmallCount));
    }
    cFormat += which;
    char work[kWorkBufferSize];
    const int written = std::snprintf(work, sizeof work, cFormat.c_str(), value);
    if (written < 0 || static_cast<size_t>(written) >= sizeof work) {
        out += std::string(conversion) + which;
        return EConversion::kDone;
    }
    std::string_view core(work, static_cast<size_t>(written));
    uint64_t innerZeros = 0;  // after the sign
    uint64_t trailingZeros = 0;
    uint64_t spaces = 0;
    if (spec.width > kSmallCount || spec.precision > kSmallCount) {
        bool finite = true;
        if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(value);
        const size_t signBytes = !isString && !core.empty() && (core[0] == '-' || core[0] == '+') ? 1 : 0;
        if (spec.hasPrecision && !isFloat && !isString) {
            // At least that many digits.
            const uint64_t digits = core.size() - signBytes;
            if (spec.precision > digits) innerZeros = spec.precision - digits;
        } else if (spec.hasPrecision && isFloat && finite && spec.precision > kExactPlaces) {
            trailingZeros = spec.precision - kExactPlaces;
        }
        const uint64_t laid = core.size() + innerZeros + trailingZeros;
        if (spec.width > laid) {
            // Zeros pad after the sign, unless the value is left-justified, a string, not a
            // number, or an integer given a precision (as the C library pads).
            const bool zeros = spec.zero && !spec.left && !isString && finite && (isFloat || !spec.hasPrecision);
            (zeros ? innerZeros : spaces) += spec.width - laid;
        }
        uint64_t length = core.size() + innerZeros + trailingZeros + spaces;
        if (fullWidth) {
            uint64_t widened = innerZeros + trailingZeros + spaces;
            for (const char c : core) widened += Widens(c) ? 1 : 0;
            length += widened;
        }
        if (!room.Takes(length)) return EConversion::kTooLong;
        std::string text;
        text.reserve(static_cast<size_t>(core.size() + innerZeros + trailingZeros + spaces));
        if (!spec.left) text.append(static_cast<size_t>(spaces), ' ');
        text.append(core.substr(0, signBytes));
        text.append(static_cast<size_t>(innerZeros), '0');
        text.append(core.substr(signBytes));
        text.append(static_cast<size_t>(trailingZeros), '0');
        if (spec.left) text.append(static_cast<size_t>(spaces), ' ');
        out += fullWidth ? ToFullWidthDigits(text) : text;
        return EConversion::kDone;
    }
    if (fullWidth) {
        const std::string text = ToFullWidthDigits(core);
        if (!room.Takes(text.size())) return EConversion::kTooLong;
        out += text;
    } else {
        if (!room.Takes(core.size())) return EConversion::kTooLong;
        out.append(core);
    }
    return EConversion::kDone;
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

std::string FormatWithInt(std::string_view format, int32_t value, int64_t* tooLong) {
    auto convert = [value](std::string& out, std::string_view conversion, char which, SRoom& room) {
        switch (which) {
        case 'd':
        case 'x':
        case 'X': return AppendFormatted(out, conversion, which, static_cast<int>(value), false, room);
        case 'D': return AppendFormatted(out, conversion, 'd', static_cast<int>(value), true, room);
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
    return FormatFirst(format, tooLong, convert, star);
}

std::string FormatWithFloat(std::string_view format, float value, int64_t* tooLong) {
    auto convert = [value](std::string& out, std::string_view conversion, char which, SRoom& room) {
        if (which == 'f' || which == 'F')
            return AppendFormatted(out, conversion, 'f', static_cast<double>(value), which == 'F', room);
        return EConversion::kNotMine;
    };
    auto star = [&format](std::string& out, std::string_view conversion, size_t position, size_t length) {
        KeepStar(out, conversion, format, position, length);
    };
    return FormatFirst(format, tooLong, convert, star);
}

std::string FormatWithString(std::string_view format, std::string_view value, int64_t* tooLong) {
    // The value is a C text: its first NUL ends it.
    const size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    auto convert = [value](std::string& out, std::string_view conversion, char which, SRoom& room) {
        if (which != 's') return EConversion::kNotMine;
        if (value.size() >= kWorkBufferSize) {
            out.append(conversion);
            out += which;
            return EConversion::kDone;
        }
        const std::string text(value);
        return AppendFormatted(out, conversion, 's', text.c_str(), false, room);
    };
    auto star = [&format](std::string& out, std::string_view conversion, size_t position, size_t length) {
        KeepStar(out, conversion, format, position, length);
    };
    return FormatFirst(format, tooLong, convert, star);
}

}  // namespace vormelvm
