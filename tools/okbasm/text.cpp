/*
 * Turns stored cp932 bytes into UTF-8 source text that reads back as the same bytes, and converts
 * source text the other way. Quote and Name walk their input one cp932 character at a time and
 * share a round-trip test that decides whether a character may appear as itself. When it may not,
 * Quote falls back to byte escapes, while Name gives up on the bare form and hands the whole
 * string to Quote.
 */
#include "tools/okbasm/text.h"

#include <cstdio>

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"

namespace okbasm::text {

namespace {

// The UTF-8 form of one cp932 character when it converts back to the same bytes.
bool CharToUtf8(std::string_view ch, std::string& utf8) {
    // Decoding alone is not enough: cp932 gives some characters more than one code, and the
    // duplicate would come back as different bytes.
    if (!common::ConvertSjisToUtf8(utf8, std::string(ch))) return false;
    std::string back;
    return common::ConvertUtf8ToSjis(back, utf8) && back == ch;
}

void AppendEscape(std::string& out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

// A lead byte at the very end has no partner and counts as one byte, so callers never step past
// the string.
size_t CharLength(std::string_view s, size_t i) {
    return common::IsSJISLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

}  // namespace

bool ToCp932(std::string_view utf8, std::string& out) {
    out.clear();
    if (utf8.empty()) return true;
    return common::ConvertUtf8ToSjis(out, std::string(utf8));
}

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Stepping by whole characters keeps a trail byte from being taken for ASCII: in 95 5C the
        // second byte equals a backslash but belongs to the character.
        const size_t n = CharLength(s, i);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    std::string utf8;
                    if (CharToUtf8(s.substr(i, 1), utf8))
                        out += utf8;
                    else
                        AppendEscape(out, c);
                } else {
                    AppendEscape(out, c);
                }
            }
        } else {
            std::string utf8;
            if (CharToUtf8(s.substr(i, n), utf8)) {
                out += utf8;
            } else {
                for (size_t k = 0; k < n; ++k) AppendEscape(out, static_cast<unsigned char>(s[i + k]));
            }
        }
        i += n;
    }
    out += '"';
    return out;
}

bool IsIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '$' || c >= 0x80;
}

bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }

bool IsReserved(std::string_view w) {
    static constexpr std::string_view kWords[] = {"int",   "float", "string", "bool", "void", "ref",
                                                  "array", "type",  "none",   "true", "false"};
    for (std::string_view k : kWords) {
        if (w == k) return true;
    }
    return false;
}

std::string Name(std::string_view s) {
    if (s.empty() || IsReserved(s)) return Quote(s);
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = CharLength(s, i);
        if (c < 0x80) {
            // Digits and dots are allowed after the first character, so a.b stays bare and 2nd is
            // quoted.
            if (!(i == 0 ? IsIdentStart(c) : IsIdentChar(c))) return Quote(s);
            out += static_cast<char>(c);
        } else {
            std::string utf8;
            if (!CharToUtf8(s.substr(i, n), utf8)) return Quote(s);
            out += utf8;
        }
        i += n;
    }
    return out;
}

std::string HexItem(const uint8_t* data, size_t size) {
    std::string out = "x:";
    char buf[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        out += buf;
    }
    return out;
}

}  // namespace okbasm::text
