#include "foundation/common/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace common {
namespace format_detail {
namespace {

constexpr std::string_view kConversions = "diouxXfeEgGcspn%";
// One conversion is produced in a buffer of this size, so it yields at most one byte less.
constexpr std::size_t kConversionBuffer = 0x3000;
constexpr int kMaxField = static_cast<int>(kConversionBuffer) - 1;

bool IsConversion(char c) { return kConversions.find(c) != std::string_view::npos; }

// Whether the next conversion after the cursor takes a '*' argument. A literal "%%" is
// stepped over, so it cannot hide the '*' of the conversion that follows it.
bool HasStarInNextSpec(std::string_view f, std::size_t cursor) {
    for (std::size_t p = f.find('%', cursor); p != std::string_view::npos; p = f.find('%', p)) {
        if (p + 1 >= f.size()) return false;
        if (f[p + 1] == '%') {
            p += 2;
            continue;
        }
        for (std::size_t j = p + 1; j < f.size(); ++j) {
            if (f[j] == '*') return true;
            if (IsConversion(f[j])) return false;
        }
        return false;
    }
    return false;
}

struct Spec {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    bool widthStar = false, precisionStar = false;
    int shortBits = 0;  // 16 for h, 8 for hh, 0 otherwise
    char conversion = 0;
};

int ReadNumber(std::string_view s, std::size_t& i) {
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (v <= kMaxField) v = v * 10 + (s[i] - '0');
        ++i;
    }
    return v > kMaxField ? kMaxField : v;
}

// Parses one collected spec ("%" ... conversion letter). False when it is not a conversion
// this formatter understands; the caller then writes it as it stands.
bool ParseSpec(std::string_view s, Spec& spec) {
    if (s.size() < 2 || s[0] != '%') return false;
    const char conv = s.back();
    if (!IsConversion(conv) || conv == '%') return false;
    const std::string_view body = s.substr(1, s.size() - 2);
    std::size_t i = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '-')
            spec.minus = true;
        else if (c == '+')
            spec.plus = true;
        else if (c == ' ')
            spec.space = true;
        else if (c == '#')
            spec.hash = true;
        else if (c == '0')
            spec.zero = true;
        else
            break;
    }
    if (i < body.size() && body[i] == '*') {
        spec.widthStar = true;
        ++i;
    } else if (i < body.size() && body[i] >= '1' && body[i] <= '9') {
        spec.width = ReadNumber(body, i);
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        if (i < body.size() && body[i] == '*') {
            spec.precisionStar = true;
            ++i;
        } else {
            spec.precision = ReadNumber(body, i);
        }
    }
    while (i < body.size()) {
        const std::string_view rest = body.substr(i);
        if (rest.starts_with("I64") || rest.starts_with("I32")) {
            i += 3;
        } else if (rest.starts_with("hh")) {
            spec.shortBits = 8;
            i += 2;
        } else if (rest[0] == 'h') {
            spec.shortBits = 16;
            ++i;
        } else if (std::string_view("lLIjztqw").find(rest[0]) != std::string_view::npos) {
            ++i;
        } else {
            return false;
        }
    }
    spec.conversion = conv;
    return true;
}

// The flags, width and precision of the conversion, back as printf text (after the '%').
std::string FlagsWidthPrecision(const Spec& spec, bool withPrecision) {
    std::string f;
    if (spec.minus) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.hash) f += '#';
    if (spec.zero) f += '0';
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (withPrecision && spec.precision >= 0) f += '.' + std::to_string(spec.precision);
    return f;
}

// Runs the C library's bounded output with a format this file built for exactly this value.
template <class V>
std::string RunSnprintf(const std::string& fmt, V value) {
    char buffer[kConversionBuffer];
    buffer[0] = '\0';
    const int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
    if (n < 0) return {};
    buffer[kConversionBuffer - 1] = '\0';
    return std::string(buffer);  // up to the first NUL, as the conversion's text
}

// Texts are padded here rather than by the C library, so a NUL in the middle, a '0' flag or
// a null pointer cannot change the result between C libraries.
std::string PadText(std::string_view text, const Spec& spec, bool usePrecision) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (usePrecision && spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
        text = text.substr(0, spec.precision);
    if (text.size() > static_cast<std::size_t>(kMaxField)) text = text.substr(0, kMaxField);
    std::string out;
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (!spec.minus) out.append(pad, ' ');
    out.append(text);
    if (spec.minus) out.append(pad, ' ');
    return out;
}

int64_t SaturatingTruncate(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// The value as the bits a C argument of the argument's own size would carry.
struct Bits {
    uint64_t value;
    int bits;  // 32 or 64
};

Bits IntegerBits(const Arg& a) {
    switch (a.kind) {
    case Kind::Int32: return {static_cast<uint64_t>(a.i), 32};
    case Kind::UInt32: return {a.u, 32};
    case Kind::Int64: return {static_cast<uint64_t>(a.i), 64};
    case Kind::UInt64:
    case Kind::Pointer: return {a.u, 64};
    case Kind::Double: return {static_cast<uint64_t>(SaturatingTruncate(a.d)), 64};
    case Kind::Text: break;
    }
    return {0, 64};
}

std::string TextOf(const Arg& a) {
    switch (a.kind) {
    case Kind::Text: return a.text ? std::string(a.text, a.length) : std::string("(null)");
    case Kind::Int32:
    case Kind::Int64: return std::to_string(a.i);
    case Kind::UInt32:
    case Kind::UInt64: return std::to_string(a.u);
    case Kind::Double: return RunSnprintf("%f", a.d);
    case Kind::Pointer: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(a.u));
        return buf;
    }
    }
    return {};
}

std::string FormatInteger(const Spec& spec, const Arg& a) {
    const Bits b = IntegerBits(a);
    const char conv = spec.conversion;
    if (conv == 'c') {
        // Only '-' and the width mean something to %c; other flags are undefined for it in C.
        Spec c;
        c.minus = spec.minus;
        c.width = spec.width;
        return RunSnprintf("%" + FlagsWidthPrecision(c, false) + 'c',
                           static_cast<int>(static_cast<unsigned char>(b.value)));
    }
    Spec clean = spec;
    if (conv != 'o' && conv != 'x' && conv != 'X') clean.hash = false;  // '#' is undefined for d, i, u
    const std::string head = "%" + FlagsWidthPrecision(clean, true);
    const bool isSigned = conv == 'd' || conv == 'i';
    const int bits = spec.shortBits ? spec.shortBits : b.bits;
    if (isSigned) {
        long long v;
        if (bits == 8)
            v = static_cast<int8_t>(b.value);
        else if (bits == 16)
            v = static_cast<int16_t>(b.value);
        else if (bits == 32)
            v = static_cast<int32_t>(b.value);
        else
            v = static_cast<int64_t>(b.value);
        return RunSnprintf(head + "ll" + conv, v);
    }
    unsigned long long v;
    if (bits == 8)
        v = static_cast<uint8_t>(b.value);
    else if (bits == 16)
        v = static_cast<uint16_t>(b.value);
    else if (bits == 32)
        v = static_cast<uint32_t>(b.value);
    else
        v = b.value;
    return RunSnprintf(head + "ll" + conv, v);
}

std::string FormatFloat(const Spec& spec, const Arg& a) {
    double v = 0.0;
    switch (a.kind) {
    case Kind::Double: v = a.d; break;
    case Kind::Int32:
    case Kind::Int64: v = static_cast<double>(a.i); break;
    case Kind::UInt32:
    case Kind::UInt64:
    case Kind::Pointer: v = static_cast<double>(a.u); break;
    case Kind::Text: break;
    }
    return RunSnprintf("%" + FlagsWidthPrecision(spec, true) + spec.conversion, v);
}

std::string FormatValue(const Spec& spec, const Arg& a) {
    switch (spec.conversion) {
    case 'n': return {};
    case 's': return PadText(TextOf(a), spec, true);
    case 'p': {
        Arg p;
        p.kind = Kind::Pointer;
        if (a.kind == Kind::Text) {
            p.u = reinterpret_cast<uintptr_t>(a.text);
        } else {
            const Bits b = IntegerBits(a);
            p.u = b.bits == 32 ? static_cast<uint32_t>(b.value) : b.value;
        }
        return PadText(TextOf(p), spec, false);
    }
    default: break;
    }
    if (a.kind == Kind::Text) return PadText(TextOf(a), spec, false);
    if (std::string_view("feEgG").find(spec.conversion) != std::string_view::npos) return FormatFloat(spec, a);
    return FormatInteger(spec, a);
}

// A '*' argument as an int; false when it is not a number.
bool StarValue(const Arg& a, int& out) {
    if (a.kind == Kind::Text || a.kind == Kind::Pointer) return false;
    int64_t v;
    switch (a.kind) {
    case Kind::Double: v = SaturatingTruncate(a.d); break;
    case Kind::Int32: v = static_cast<int32_t>(a.i); break;
    case Kind::Int64: v = a.i; break;
    case Kind::UInt32: v = static_cast<int64_t>(static_cast<uint32_t>(a.u)); break;
    default: v = a.u > static_cast<uint64_t>(kMaxField) ? kMaxField : static_cast<int64_t>(a.u); break;
    }
    if (v > kMaxField) v = kMaxField;
    if (v < -kMaxField) v = -kMaxField;
    out = static_cast<int>(v);
    return true;
}

// One conversion with its one or two arguments; the conversion as written when it cannot be done.
std::string FormatSpec(std::string_view specText, const Arg* args, std::size_t count) {
    Spec spec;
    if (!ParseSpec(specText, spec)) return std::string(specText);
    const int stars = (spec.widthStar ? 1 : 0) + (spec.precisionStar ? 1 : 0);
    if (stars != static_cast<int>(count) - 1) return std::string(specText);
    if (stars == 1) {
        int n = 0;
        if (!StarValue(args[0], n)) return std::string(specText);
        if (spec.widthStar) {
            if (n < 0) {  // a negative width means left-justified, as in C
                spec.minus = true;
                n = -n;
            }
            spec.width = n;
        } else {
            spec.precision = n < 0 ? -1 : n;  // a negative precision counts as none
        }
    }
    return FormatValue(spec, args[count - 1]);
}

// One format step: copies literal text (a "%%" as one '%') up to the next conversion and
// formats it with the step's arguments. False when the text ran out first.
bool FormatNextSpec(std::string_view f, std::size_t& cursor, std::string& out, const Arg* args, std::size_t count) {
    for (;;) {
        const std::size_t p = f.find('%', cursor);
        if (p == std::string_view::npos) {
            out.append(f.substr(cursor));
            cursor = f.size();
            return false;
        }
        out.append(f.substr(cursor, p - cursor));
        std::size_t end = p + 1;
        while (end < f.size() && !IsConversion(f[end])) ++end;
        end = end < f.size() ? end + 1 : f.size();
        const std::string_view specText = f.substr(p, end - p);
        cursor = end;
        if (specText == "%%") {
            out += '%';
            continue;
        }
        out.append(FormatSpec(specText, args, count));
        return true;
    }
}

}  // namespace

std::string Format(std::string_view format, const Arg* args, std::size_t count) {
    std::string out;
    std::size_t cursor = 0;
    std::size_t i = 0;
    while (i < count) {
        const std::size_t take = (count - i >= 2 && HasStarInNextSpec(format, cursor)) ? 2 : 1;
        if (!FormatNextSpec(format, cursor, out, args + i, take)) break;
        i += take;
    }
    out.append(format.substr(cursor));
    return out;
}

}  // namespace format_detail

}  // namespace common
