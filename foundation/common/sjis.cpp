/*
 * Cuts and joins cp932 paths, lowers and replaces text without splitting two-byte characters, and
 * converts numbers to and from decimal text. The path functions run a PathScan, one forward pass
 * that records byte offsets, and then cut the string at one of them or append to it; the larger
 * ones chain the smaller. The text functions apply the same lead-byte test while they copy. No
 * state survives a call, and arguments are left unmodified.
 */
#include "foundation/common/sjis.h"

#include <climits>
#include <cstdio>

namespace common {
namespace {

constexpr std::size_t npos = std::string::npos;

// One walk over the characters of a path: where the last backslash, the last full stop after
// it, and the last character start.
struct PathScan {
    std::size_t lastBackslash = npos;
    std::size_t lastDot = npos;
    std::size_t lastChar = npos;

    // Offsets are byte positions, and npos means not found. An empty string leaves all three at
    // npos.
    explicit PathScan(const std::string& s) {
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n;) {
            lastChar = i;
            const auto b = static_cast<unsigned char>(s[i]);
            // For the bytes 0x83 0x5C the walk jumps past the 0x5C, which would otherwise be taken
            // for a backslash.
            if (IsSJISLeadByte(b)) {
                i += 2;  // a cut-off lead byte at the end just ends the walk
                continue;
            }
            if (b == '\\') {
                lastBackslash = i;
                // A full stop in a directory name is no extension: "a.b\c" ends with lastDot at
                // npos.
                lastDot = npos;
            } else if (b == '.') {
                lastDot = i;
            }
            ++i;
        }
    }

    // Compares character starts, not the last byte, because a final 0x5C may be the second half of
    // a two-byte character.
    bool EndsWithBackslash() const { return lastChar != npos && lastChar == lastBackslash; }
};

bool IsFormatSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The search text must not be empty, or the match branch would never advance; ReplaceStrings
// filters that case out.
std::string ReplaceOne(const std::string& text, const std::string& search, const std::string& replacement) {
    std::string result;
    result.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        if (n - i >= search.size() && text.compare(i, search.size(), search) == 0) {
            result += replacement;
            i += search.size();
            continue;
        }
        result += text[i];
        // Copies the second byte along with the first, so the next comparison starts on a
        // character boundary.
        if (IsSJISLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n) {
            result += text[i + 1];
            i += 2;
        } else {
            ++i;
        }
    }
    return result;
}

}  // namespace

std::string GetDirectoryWithBackslash(const std::string& path) {
    const PathScan scan(path);
    return scan.lastBackslash == npos ? std::string() : path.substr(0, scan.lastBackslash + 1);
}

std::string RemoveBackslash(const std::string& path) {
    const PathScan scan(path);
    return scan.EndsWithBackslash() ? path.substr(0, path.size() - 1) : path;
}

// "dir\sub\x.txt" becomes "dir\sub\" and then "dir\sub".
std::string GetDirectory(const std::string& path) { return RemoveBackslash(GetDirectoryWithBackslash(path)); }

std::string AddBackslash(const std::string& path) {
    const PathScan scan(path);
    return scan.EndsWithBackslash() ? path : path + '\\';
}

std::string GetFileName(const std::string& path) {
    const PathScan scan(path);
    return scan.lastBackslash == npos ? path : path.substr(scan.lastBackslash + 1);
}

std::string RemoveExtension(const std::string& path) {
    const PathScan scan(path);
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".txt" gives an empty string.
    return scan.lastDot == npos ? path : path.substr(0, scan.lastDot);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return RemoveExtension(path) + extension;
}

std::string GetExtensionLower(const std::string& path) {
    const PathScan scan(path);
    return scan.lastDot == npos ? std::string() : ToLowerSJIS(path.substr(scan.lastDot + 1));
}

std::string ToLowerSJIS(const std::string& text) {
    std::string out = text;
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (IsSJISLeadByte(b)) {
            i += 2;  // both bytes stay; a cut-off lead byte stays as it is
            continue;
        }
        if (b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + 0x20);
        ++i;
    }
    return out;
}

bool StringToInt(const std::string& text, int& out) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsFormatSpace(text[i])) ++i;
    bool negative = false;
    // The comparison reads the sign and the increment then steps past it. Only one sign is
    // accepted, so "+-5" fails at the digit test below.
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n || text[i] < '0' || text[i] > '9') return false;
    // Accumulate towards the sign's side so that INT_MIN fits; clamp past the limits.
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once value passes 2147483648 further digits are consumed but not added. The largest
        // value reached is 21474836489, which fits in long long and still lies beyond the int
        // range, so the clamp below sees it.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    if (negative) {
        value = -value;
        out = value < INT_MIN ? INT_MIN : static_cast<int>(value);
    } else {
        out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    return true;
}

std::string IntToString(int value) {
    // The longest text, "-2147483648", needs 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

std::string FloatToString(float value) {
    // "%f" of the largest float needs 46 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
    return buf;
}

std::string ReplaceStrings(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string result = text;
    // Order matters: the pairs (a, b) and (b, c) turn "a" into "c", while the reverse order gives
    // "b".
    for (const auto& [search, replacement] : pairs) {
        if (search.empty()) continue;  // would match everywhere without advancing
        result = ReplaceOne(result, search, replacement);
    }
    return result;
}

}  // namespace common
