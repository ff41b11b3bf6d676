/*
 * Cuts a command line into key and value items and reads numbers out of text. Cut moves one
 * position through the line, with QuoteEnd and WordEnd finding where each value stops; both step
 * over a two-byte Shift-JIS character as a whole. Each error leaves the loop with the position
 * still inside the line, and that alone tells Cut a malformed line from a finished one. ScanHex
 * and ScanUnsigned differ only in the base they give Scan.
 */
#include "shell/mainsystem/cmdline.h"

#include "foundation/common/sjis.h"

namespace mainsystem {
namespace {

// The end of a quoted text starting after its opening quote, or npos when it never closes.
std::size_t QuoteEnd(std::string_view line, std::size_t pos) {
    while (pos < line.size() && line[pos] != '"')
        pos += common::IsSJISLeadByte(static_cast<unsigned char>(line[pos])) ? 2 : 1;
    // A lead byte as the last byte moves pos one past the size, which is why this tests with "<"
    // and not for equality.
    return pos < line.size() ? pos : std::string_view::npos;
}

// Running out of line is a normal end here, unlike in QuoteEnd. A quote inside a word is ordinary
// text.
std::size_t WordEnd(std::string_view line, std::size_t pos) {
    while (pos < line.size() && line[pos] != ' ')
        pos += common::IsSJISLeadByte(static_cast<unsigned char>(line[pos])) ? 2 : 1;
    return pos < line.size() ? pos : line.size();
}

// On false, value is left untouched, so a caller's default survives.
bool Scan(const std::string& text, uint32_t base, uint32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // The prefix is skipped only if a hex digit follows: "0x1F" gives 31, while "0xg" reads its
    // "0", stops at the "x" and gives 0.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2]) >= 0)
        i += 2;
    if (i >= text.size() || digit(text[i]) < 0) return false;
    uint32_t v = 0;
    // Stops at the first non-digit without failing, so "12ab" in base 10 gives 12. The sum wraps
    // at 32 bits: "4294967297" gives 1.
    for (; i < text.size() && digit(text[i]) >= 0; ++i) v = v * base + static_cast<uint32_t>(digit(text[i]));
    // Negation wraps as well: "-1" gives 4294967295.
    value = negative ? 0u - v : v;
    return true;
}

}  // namespace

bool CCmdLineCutter::Cut(std::string_view line) {
    m_items.clear();
    std::size_t pos = 0;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == ' ') {
            ++pos;
            continue;
        }
        SItem item;
        if (c == '"') {
            const std::size_t end = QuoteEnd(line, pos + 1);
            if (end == std::string_view::npos) break;
            item.value = line.substr(pos + 1, end - pos - 1);
            // No blank is needed after the closing quote, so "a"b makes two items, a and b.
            pos = end + 1;
        } else if (c == '-' || c == '/') {
            // The letter and "=" must both be there.
            if (pos + 2 >= line.size() || line[pos + 2] != '=') break;
            item.key = std::string(1, line[pos + 1]);
            pos += 3;
            if (pos < line.size() && line[pos] == '"') {
                const std::size_t end = QuoteEnd(line, pos + 1);
                if (end == std::string_view::npos) break;
                item.value = line.substr(pos + 1, end - pos - 1);
                pos = end + 1;
            } else {
                // With "-a=" at the line's end or before a blank, end equals pos and the item is
                // kept with an empty value.
                const std::size_t end = WordEnd(line, pos);
                item.value = line.substr(pos, end - pos);
                pos = end;
            }
        } else {
            const std::size_t end = WordEnd(line, pos);
            item.value = line.substr(pos, end - pos);
            pos = end;
        }
        m_items.push_back(std::move(item));
    }
    // Only a break leaves pos short of the end; the items cut before it are dropped too.
    if (pos < line.size()) {
        m_items.clear();
        return false;
    }
    return true;
}

bool ScanHex(const std::string& text, uint32_t& value) { return Scan(text, 16, value); }
bool ScanUnsigned(const std::string& text, uint32_t& value) { return Scan(text, 10, value); }

}  // namespace mainsystem
