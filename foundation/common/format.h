// printf-style formatting into a std::string, safe for any argument list.
//
// The conversions are "diouxXfeEgGcspn%". Each argument is packed into a tagged value first, so
// a conversion never reads an argument of a type it does not expect and never reads past the
// last one:
//   - Arguments are used from left to right. When the next conversion has a '*', the next two
//     arguments go to it as (width or precision, value); otherwise one argument goes to it.
//   - A conversion left without an argument is written as it stands ("a=%d b=%d" with one
//     int gives "a=1 b=%d"); arguments left over when the text runs out are ignored.
//   - "%%" before the last used conversion gives one '%'; after it, the rest of the text is
//     copied unchanged, so a trailing "%%" stays two characters.
//   - Size prefixes (h, hh, l, ll, I64, ...) are accepted; the argument's own type decides the
//     width of the value: an int given to %x prints its 32 bits, h and hh cut to 16 and 8 bits.
//   - A value whose type does not fit the conversion is converted, never reinterpreted: a
//     number given to %s prints as decimal text (floats as with %f), a float given to %d is
//     truncated, an int given to %f is widened; a text given to a numeric conversion or to
//     %c is written as text. A null text prints "(null)". %p prints "0x" and lowercase hex.
//   - %n consumes its argument and writes nothing (and never stores anything).
//   - A conversion that cannot be understood (unknown characters before the conversion
//     letter, a '*' without its argument, a text given as a '*' width) is written as it
//     stands and consumes its argument(s).
//   - One conversion yields at most 12287 characters, cut at its first NUL (%c of 0 is empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace common {
namespace format_detail {

enum class Kind : uint8_t { Int32, UInt32, Int64, UInt64, Double, Text, Pointer };

struct Arg {
    Kind kind = Kind::Int32;
    int64_t i = 0;               // Int32, Int64
    uint64_t u = 0;              // UInt32, UInt64, Pointer
    double d = 0.0;              // Double
    const char* text = nullptr;  // Text; null for a null pointer
    std::size_t length = 0;
};

template <class>
inline constexpr bool kUnsupported = false;

template <class T>
Arg MakeArg(const T& v) {
    using U = std::remove_cv_t<T>;
    Arg a;
    if constexpr (std::is_same_v<U, bool>) {
        a.kind = Kind::Int32;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<U>) {
        return MakeArg(static_cast<std::underlying_type_t<U>>(v));
    } else if constexpr (std::is_integral_v<U>) {
        // Narrow types promote to int as in a C argument list.
        if constexpr (sizeof(U) < sizeof(int32_t) || (sizeof(U) == 4 && std::is_signed_v<U>)) {
            a.kind = Kind::Int32;
            a.i = static_cast<int32_t>(v);
        } else if constexpr (sizeof(U) == 4) {
            a.kind = Kind::UInt32;
            a.u = static_cast<uint32_t>(v);
        } else if constexpr (std::is_signed_v<U>) {
            a.kind = Kind::Int64;
            a.i = static_cast<int64_t>(v);
        } else {
            a.kind = Kind::UInt64;
            a.u = static_cast<uint64_t>(v);
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = Kind::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_null_pointer_v<U>) {
        a.kind = Kind::Text;  // a null text: "(null)" for %s, 0x0 for %p
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        a.kind = Kind::Text;
        a.text = v;
        a.length = v ? std::char_traits<char>::length(v) : 0;
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        const std::string_view s(v);
        a.kind = Kind::Text;
        a.text = s.data() ? s.data() : "";
        a.length = s.size();
    } else if constexpr (std::is_pointer_v<U>) {
        a.kind = Kind::Pointer;
        a.u = reinterpret_cast<uintptr_t>(static_cast<const volatile void*>(v));
    } else {
        static_assert(kUnsupported<U>, "FormatString takes numbers, enums, texts and pointers");
    }
    return a;
}

std::string Format(std::string_view format, const Arg* args, std::size_t count);

}  // namespace format_detail

template <class... Args>
std::string FormatString(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format_detail::Format(format, nullptr, 0);
    } else {
        const format_detail::Arg packed[] = {format_detail::MakeArg(args)...};
        return format_detail::Format(format, packed, sizeof...(Args));
    }
}

// A null format text formats as an empty one.
template <class... Args>
std::string FormatString(const char* format, const Args&... args) {
    return FormatString<Args...>(format ? std::string_view(format) : std::string_view(), args...);
}

}  // namespace common
