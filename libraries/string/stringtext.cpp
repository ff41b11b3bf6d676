// The String library's text operations on plain cp932 text.
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "foundation/common/sjis.h"
#include "libraries/string/stringlib.h"
#include "vm/pages/stringpage.h"

namespace stringlib::text {

namespace {

constexpr uint8_t Byte(std::string_view text, size_t pos) { return static_cast<uint8_t>(text[pos]); }

// One or two bytes as a set member: the byte, or lead * 256 + trail.
uint32_t CharCode(std::string_view text, size_t pos) {
    return CharBytes(text, pos) == 2 ? (Byte(text, pos) << 8) | Byte(text, pos + 1) : Byte(text, pos);
}

std::unordered_set<uint32_t> MakeSet(std::string_view chars) {
    std::unordered_set<uint32_t> set;
    for (size_t pos = 0; pos < chars.size(); pos += CharBytes(chars, pos)) set.insert(CharCode(chars, pos));
    return set;
}

const std::unordered_set<uint32_t>& DefaultTrimSet() {
    static const std::unordered_set<uint32_t> set{' ', '\f', '\n', '\r', '\t', '\v', 0x8140};
    return set;
}

// Lead-byte table for the hot walks.
struct SLeadTable {
    uint8_t lead[256] = {};
    constexpr SLeadTable() {
        for (int b = 0; b < 256; ++b) lead[b] = common::IsSJISLeadByte(static_cast<unsigned char>(b)) ? 1 : 0;
    }
};
constexpr SLeadTable kLead;

// Every occurrence of a needle, overlapping ones included, in one left-to-right pass of O(n + m)
// comparisons and no memory beyond the needle (the two-way search: the needle cut at its critical
// factorisation, the right part matched first, and for a periodic needle the matched period kept
// in memory). A skipping search meets a text of "aaa…" and a needle of "baa…a" in n × m
// comparisons: minutes for a few megabytes.
class CTwoWay {
public:
    explicit CTwoWay(std::string_view needle) : m_x(needle), m_m(static_cast<int64_t>(needle.size())) {
        int64_t p = 1, q = 1;
        const int64_t i = MaximalSuffix(false, p), j = MaximalSuffix(true, q);
        m_ell = i > j ? i : j;
        m_per = i > j ? p : q;
        m_periodic =
            m_ell + 1 + m_per <= m_m && m_x.substr(0, static_cast<size_t>(m_ell + 1)) ==
                                            m_x.substr(static_cast<size_t>(m_per), static_cast<size_t>(m_ell + 1));
        if (!m_periodic) m_per = std::max(m_ell + 1, m_m - m_ell - 1) + 1;
    }

    // The first occurrence at or after `from` in `y`, npos when none. Calls on one text go
    // forward and the pass never jumps: occurrences before `from` are passed over as the pass
    // meets them, so that the period it has matched stays in memory and the whole text costs one
    // pass, whatever the callers skip.
    size_t Next(std::string_view y, size_t from) {
        for (;;) {
            const size_t found = Scan(y);
            if (found == std::string_view::npos || found >= from) return found;
        }
    }

private:
    // The pass on to its next occurrence.
    size_t Scan(std::string_view y) {
        const auto n = static_cast<int64_t>(y.size());
        while (m_j <= n - m_m) {
            const int64_t j = m_j;
            if (m_periodic) {
                int64_t i = std::max(m_ell, m_memory) + 1;
                while (i < m_m && At(i) == Text(y, i + j)) ++i;
                if (i < m_m) {
                    m_j += i - m_ell;
                    m_memory = -1;
                    continue;
                }
                i = m_ell;
                while (i > m_memory && At(i) == Text(y, i + j)) --i;
                const bool match = i <= m_memory;
                m_j += m_per;
                m_memory = m_m - m_per - 1;
                if (match) return static_cast<size_t>(j);
            } else {
                int64_t i = m_ell + 1;
                while (i < m_m && At(i) == Text(y, i + j)) ++i;
                if (i < m_m) {
                    m_j += i - m_ell;
                    continue;
                }
                i = m_ell;
                while (i >= 0 && At(i) == Text(y, i + j)) --i;
                m_j += m_per;
                if (i < 0) return static_cast<size_t>(j);
            }
        }
        return std::string_view::npos;
    }
    uint8_t At(int64_t i) const { return static_cast<uint8_t>(m_x[static_cast<size_t>(i)]); }
    static uint8_t Text(std::string_view y, int64_t i) { return static_cast<uint8_t>(y[static_cast<size_t>(i)]); }
    // The start (less one) of the needle's largest suffix by the byte order, or by its reverse,
    // and that suffix's period.
    int64_t MaximalSuffix(bool reversed, int64_t& period) const {
        int64_t ms = -1, j = 0, k = 1;
        period = 1;
        while (j + k < m_m) {
            const uint8_t a = At(j + k), b = At(ms + k);
            if (reversed ? a > b : a < b) {
                j += k;
                k = 1;
                period = j - ms;
            } else if (a == b) {
                if (k != period) {
                    ++k;
                } else {
                    j += period;
                    k = 1;
                }
            } else {
                ms = j;
                j = ms + 1;
                k = period = 1;
            }
        }
        return ms;
    }

    std::string_view m_x;
    int64_t m_m;
    int64_t m_ell = 0;
    int64_t m_per = 1;
    bool m_periodic = false;
    int64_t m_j = 0;
    int64_t m_memory = -1;
};

// Occurrences of a non-empty needle that start on a character: the byte search, then only
// matches that begin on a second byte are thrown away, and the character index is counted up to
// each match. Calls go forward through the text.
class CCharAlignedSearch {
public:
    CCharAlignedSearch(std::string_view text, std::string_view needle)
        : m_text(text), m_needle(needle), m_searcher(needle) {}

    // The next occurrence at or after the character that starts at `byte` (character index
    // `index`); both are moved onto it. False when there is none.
    bool Next(size_t& byte, int32_t& index) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(m_text.data());
        for (;;) {
            const size_t found = Find(byte);
            if (found == std::string_view::npos) return false;
            // Count the characters up to `found` in one pass over the bytes: the only state
            // carried from byte to byte is whether the next one is a second byte, so the loads
            // do not wait on each other.
            // Integer arithmetic, not branches: random text would mispredict them.
            uint32_t second = 0;
            uint32_t count = 0;
            for (size_t i = byte; i < found; ++i) {
                const uint32_t starts = second ^ 1u;
                count += starts;
                second = starts & kLead.lead[p[i]];
            }
            index += static_cast<int32_t>(count);
            if (!second) {
                byte = found;
                return true;
            }
            byte = found + 1;  // the match began on a second byte; the next character follows it
        }
    }

private:
    size_t Find(size_t from) {
        if (from >= m_text.size()) return std::string_view::npos;
        // Short needles: the library's memchr-driven find (at most three comparisons a byte).
        if (m_needle.size() < kTwoWayMin) return m_text.find(m_needle, from);
        return m_searcher.Next(m_text, from);
    }

    static constexpr size_t kTwoWayMin = 4;
    std::string_view m_text;
    std::string_view m_needle;
    CTwoWay m_searcher;
};

// The bytes of fill a padding to `width` puts beside a text of `length` bytes.
int64_t FillBytes(int32_t width, size_t length, int32_t fill) {
    const int64_t shortfall = static_cast<int64_t>(width) - static_cast<int64_t>(length);
    if (shortfall <= 0 || (fill & 0xFF) == 0) return 0;
    return ((fill >> 8) & 0xFF) != 0 ? shortfall / 2 * 2 : shortfall;
}

std::string MakeFill(int32_t width, size_t length, int32_t fill) {
    const int64_t bytes = FillBytes(width, length, fill);
    std::string out;
    if (bytes == 0) return out;
    const uint8_t low = static_cast<uint8_t>(fill & 0xFF);
    const uint8_t high = static_cast<uint8_t>((fill >> 8) & 0xFF);
    if (high != 0) {
        out.reserve(static_cast<size_t>(bytes));
        for (int64_t i = 0; i < bytes / 2; ++i) {
            out.push_back(static_cast<char>(high));
            out.push_back(static_cast<char>(low));
        }
    } else {
        out.assign(static_cast<size_t>(bytes), static_cast<char>(low));
    }
    return out;
}

}  // namespace

size_t CharBytes(std::string_view text, size_t pos) {
    return common::IsSJISLeadByte(Byte(text, pos)) && pos + 1 < text.size() ? 2 : 1;
}

int32_t CountChars(std::string_view text) {
    int32_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharBytes(text, pos)) ++count;
    return count;
}

std::string ToHalfWidthNumber(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = CharBytes(text, pos);
        if (n == 2 && Byte(text, pos) == 0x82 && Byte(text, pos + 1) >= 0x4F && Byte(text, pos + 1) <= 0x58)
            out.push_back(static_cast<char>(Byte(text, pos + 1) - 31));
        else if (n == 2 && Byte(text, pos) == 0x81 && Byte(text, pos + 1) == 0x44)
            out.push_back('.');
        else
            out.append(text.substr(pos, n));
        pos += n;
    }
    return out;
}

int32_t ParseInt(std::string_view text) {
    int value = 0;
    return common::StringToInt(ToHalfWidthNumber(text), value) ? value : 0;
}

float ParseFloat(std::string_view text) {
    const std::string number = ToHalfWidthNumber(text);
    char* end = nullptr;
    const float value = std::strtof(number.c_str(), &end);
    return end == number.c_str() ? 0.0f : value;
}

int64_t Walk(std::string_view text, size_t pos, int64_t n) {
    int64_t walked = 0;
    for (int64_t skipped = 0;; ++skipped) {
        const size_t at = pos + static_cast<size_t>(walked);
        if (at >= text.size()) return -1;
        if (skipped == n) return walked;
        walked += static_cast<int64_t>(CharBytes(text, at));
    }
}

std::string AppendCharCode(std::string_view text, int32_t code) {
    std::string out(text);
    if (code < 256) {
        if ((code & 0xFF) != 0) out.push_back(static_cast<char>(code & 0xFF));
        return out;
    }
    const char high = static_cast<char>((code >> 8) & 0xFF);
    const char low = static_cast<char>(code & 0xFF);
    if (high == 0) return out;  // the first byte already ends the text
    out.push_back(high);
    if (low != 0) out.push_back(low);
    return out;
}

std::string RemoveLastChar(std::string_view text) {
    size_t last = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharBytes(text, pos)) last = pos;
    return std::string(text.substr(0, last));
}

std::string EraseChars(std::string_view text, int32_t index, int32_t count) {
    const int64_t start = Walk(text, 0, index);
    if (start < 0) return std::string(text);
    const int64_t length = Walk(text, static_cast<size_t>(start), count);
    std::string out(text);
    if (length < 0)
        out.erase(static_cast<size_t>(start));
    else
        out.erase(static_cast<size_t>(start), static_cast<size_t>(length));
    return out;
}

std::string InsertText(std::string_view text, int32_t index, std::string_view insert) {
    size_t at = 0;
    if (index > 0) {
        const int64_t walked = Walk(text, 0, index);
        at = walked < 0 ? text.size() : static_cast<size_t>(walked);
    }
    std::string out;
    out.reserve(text.size() + insert.size());
    out.append(text.substr(0, at)).append(insert).append(text.substr(at));
    return out;
}

int32_t FindFirst(std::string_view text, std::string_view needle) {
    if (needle.empty()) return text.empty() ? -1 : 0;
    size_t byte = 0;
    int32_t index = 0;
    return CCharAlignedSearch(text, needle).Next(byte, index) ? index : -1;
}

int32_t FindLast(std::string_view text, std::string_view needle) {
    if (needle.empty()) return CountChars(text) - 1;
    size_t byte = 0;
    int32_t index = 0;
    int32_t last = -1;
    CCharAlignedSearch search(text, needle);
    while (byte < text.size() && search.Next(byte, index)) {
        last = index;
        byte += CharBytes(text, byte);  // candidates are every character start, overlaps included
        ++index;
    }
    return last;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    return suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement, std::string& out) {
    out.clear();
    // An empty search text matches nowhere here: the walk of the original would never advance.
    if (search.empty()) {
        out.assign(text);
        return true;
    }
    size_t copied = 0;
    size_t byte = 0;
    int32_t index = 0;
    CCharAlignedSearch occurrences(text, search);
    while (byte < text.size() && occurrences.Next(byte, index)) {
        // What is built so far and the rest of the text, which the result keeps at least.
        if (out.size() + (byte - copied) + replacement.size() + (text.size() - byte - search.size()) >
            vormelvm::kMaxStringBytes) {
            out.clear();
            return false;
        }
        out.append(text.substr(copied, byte - copied)).append(replacement);
        byte += search.size();
        copied = byte;
        // The match may end inside a two-byte character only if the search text itself ends in
        // a lead byte; the next candidate is then that character's second byte, as the byte
        // walk of the original would have it.
    }
    out.append(text.substr(copied));
    return true;
}

int64_t ReplacedLength(std::string_view text, std::string_view search, std::string_view replacement) {
    if (search.empty()) return static_cast<int64_t>(text.size());
    int64_t matches = 0;
    size_t byte = 0;
    int32_t index = 0;
    CCharAlignedSearch occurrences(text, search);
    while (byte < text.size() && occurrences.Next(byte, index)) {
        ++matches;
        byte += search.size();
    }
    return static_cast<int64_t>(text.size()) +
           matches * (static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(search.size()));
}

std::string Substring(std::string_view text, int32_t index, int32_t count) {
    const int64_t first = index < 0 ? 0 : index;
    const int64_t n = count < 1 ? 0 : count;
    if (n == 0) return std::string();
    size_t pos = 0;
    int64_t chars = 0;
    for (; pos < text.size() && chars < first; ++chars) pos += CharBytes(text, pos);
    if (pos >= text.size()) return std::string();
    const size_t begin = pos;
    for (chars = 0; pos < text.size() && chars < n; ++chars) pos += CharBytes(text, pos);
    return std::string(text.substr(begin, pos - begin));
}

int64_t PaddedLength(std::string_view text, int32_t width, int32_t fill) {
    return static_cast<int64_t>(text.size()) + FillBytes(width, text.size(), fill);
}

std::string PadLeft(std::string_view text, int32_t width, int32_t fill) {
    return MakeFill(width, text.size(), fill).append(text);
}

std::string PadRight(std::string_view text, int32_t width, int32_t fill) {
    return std::string(text).append(MakeFill(width, text.size(), fill));
}

namespace {

std::string ChangeCase(std::string_view text, bool toUpper) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        const size_t n = CharBytes(out, pos);
        const uint8_t b = Byte(out, pos);
        if (n == 1) {
            if (toUpper && b >= 'a' && b <= 'z') out[pos] = static_cast<char>(b - 32);
            if (!toUpper && b >= 'A' && b <= 'Z') out[pos] = static_cast<char>(b + 32);
        } else if (b == 0x82) {
            const uint8_t t = Byte(out, pos + 1);
            // Ａ-Ｚ are 0x8260-0x8279, ａ-ｚ 0x8281-0x829A.
            if (toUpper && t >= 0x81 && t <= 0x9A) out[pos + 1] = static_cast<char>(t - 0x21);
            if (!toUpper && t >= 0x60 && t <= 0x79) out[pos + 1] = static_cast<char>(t + 0x21);
        }
        pos += n;
    }
    return out;
}

}  // namespace

std::string ToLower(std::string_view text) { return ChangeCase(text, false); }
std::string ToUpper(std::string_view text) { return ChangeCase(text, true); }

std::string Trim(std::string_view text, const std::string_view* set, bool start, bool end) {
    std::unordered_set<uint32_t> own;
    if (set) own = MakeSet(*set);
    const std::unordered_set<uint32_t>& members = set ? own : DefaultTrimSet();
    if (members.empty()) return std::string(text);
    size_t begin = text.size();  // the first character outside the set
    size_t stop = 0;             // just after the last character outside the set
    bool seen = false;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = CharBytes(text, pos);
        if (!members.count(CharCode(text, pos))) {
            if (!seen) begin = pos;
            seen = true;
            stop = pos + n;
        }
        pos += n;
    }
    if (!seen) return std::string();
    const size_t from = start ? begin : 0;
    const size_t to = end ? stop : text.size();
    return std::string(text.substr(from, to - from));
}

namespace {

// The pieces of a split in order, each handed to `piece` as a view into the text.
template <class Piece>
void ForEachPiece(std::string_view text, std::string_view separators, bool keepSeparators, Piece piece) {
    const std::unordered_set<uint32_t> set = MakeSet(separators);
    // One-byte separators by table: the split walks each of up to 64 MiB characters, and it walks
    // them twice (the pieces are counted before they are made).
    bool single[256] = {};
    for (const uint32_t code : set)
        if (code < 256) single[code] = true;
    size_t tokenStart = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t n = CharBytes(text, pos);
        if (n == 1 ? !single[Byte(text, pos)] : !set.count(CharCode(text, pos))) {
            pos += n;
            continue;
        }
        if (pos > tokenStart) piece(text.substr(tokenStart, pos - tokenStart));
        if (keepSeparators) piece(text.substr(pos, n));
        pos += n;
        tokenStart = pos;
    }
    if (pos > tokenStart) piece(text.substr(tokenStart, pos - tokenStart));
}

}  // namespace

std::vector<std::string_view> Split(std::string_view text, std::string_view separators, bool keepSeparators) {
    std::vector<std::string_view> parts;
    ForEachPiece(text, separators, keepSeparators, [&parts](std::string_view part) { parts.push_back(part); });
    return parts;
}

int64_t CountPieces(std::string_view text, std::string_view separators, bool keepSeparators) {
    int64_t count = 0;
    ForEachPiece(text, separators, keepSeparators, [&count](std::string_view) { ++count; });
    return count;
}

}  // namespace stringlib::text
