/*
 * Converts whole strings between cp932 and UTF-8 through generated lookup tables. Each direction
 * is a scan loop handed to a shared helper, which sizes the output for the worst case, lets the
 * loop write through a bare pointer and trims the rest. Reading goes from code to table entry to
 * UTF-8 bytes; writing goes from a UTF-8 sequence straight to a code. Input without a mapping
 * becomes a replacement and turns the result false, but the scan still runs to the end.
 */
#include "platform/cp932.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/cp932_table.h"

namespace platform::cp932 {
namespace {

namespace t = table;

constexpr char kReplacement = '*';

// A lead byte not listed here, such as 0xC4, is scanned as the start of a three-byte sequence,
// which LookupUtf8ThreeByte then refuses.
bool IsTwoByteUtf8Lead(uint8_t b) { return b == 0xC2 || b == 0xC3 || b == 0xCE || b == 0xCF || b == 0xD0 || b == 0xD1; }

// The index of a single byte without the range search.
int SingleByteIndex(uint8_t b) {
    if (b >= 0x20 && b <= 0x7E) return b - 0x20;
    // Indexes go on from the 95 ASCII codes: 0xA1 gives 95 and 0xDF gives 157.
    if (b >= 0xA1 && b <= 0xDF) return 95 + (b - 0xA1);
    return -1;
}

// Converts into a buffer that does not alias the input.
template <typename Fn>
bool Convert(std::string_view in, std::string& out, std::size_t worstCase, Fn&& fn) {
    // std::less orders pointers into unrelated buffers, where a plain < has no specified result.
    const std::less<const char*> before;
    const bool aliases =
        !in.empty() && !before(in.data(), out.data()) && before(in.data(), out.data() + out.capacity());
    // Resizing the output would overwrite bytes still to be read, so the work goes to a fresh
    // string and the input stays intact until the move.
    if (aliases) {
        std::string tmp;
        bool ok = Convert(in, tmp, worstCase, fn);
        out = std::move(tmp);
        return ok;
    }
    out.clear();
    out.resize(worstCase);
    char* start = out.data();
    char* p = start;
    bool ok = fn(p);
    out.resize(static_cast<std::size_t>(p - start));
    return ok;
}

}  // namespace

int CodeIndex(uint16_t code) {
    if (code <= 0xFF) return SingleByteIndex(static_cast<uint8_t>(code));
    // Last range whose start is <= code.
    const uint16_t* bounds = t::kRangeBounds;
    // Range lo starts at or below the code throughout, and range hi, if there is one, starts above
    // it.
    std::size_t lo = 0, hi = t::kRangeCount;  // answer in [lo, hi)
    if (code < bounds[0]) return -1;
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (bounds[mid * 2] <= code)
            lo = mid;
        else
            hi = mid;
    }
    if (code > bounds[lo * 2 + 1]) return -1;
    return t::kRangeBase[lo] + (code - bounds[lo * 2]);
}

uint16_t LookupUtf8TwoByte(uint8_t lead, uint8_t cont) {
    if (lead < 0xC0 || lead > 0xDF || cont < 0x80 || cont > 0xBF) return 0;
    int row = t::kTwoByteRowOf[lead - 0xC0];
    return row < 0 ? 0 : t::kTwoByteRows[row][cont - 0x80];
}

uint16_t LookupUtf8ThreeByte(uint8_t first, uint8_t second, uint8_t third) {
    if (first < 0xE0 || first > 0xEF || second < 0x80 || second > 0xBF || third < 0x80 || third > 0xBF) return 0;
    // For E3 81 82 the slot is 3 << 6 | 1 = 193, and the column in its row is 2.
    uint16_t row = t::kThreeByteRowOf[(first & 0x0F) << 6 | (second & 0x3F)];
    return row == 0xFFFF ? 0 : t::kThreeByteRows[row][third - 0x80];
}

bool ToUtf8(std::string_view in, std::string& out) {
    // Every input byte yields at most three output bytes.
    return Convert(in, out, in.size() * 3, [in](char*& p) {
        const auto* s = reinterpret_cast<const uint8_t*>(in.data());
        const std::size_t n = in.size();
        bool ok = true;
        for (std::size_t i = 0; i < n;) {
            const uint8_t b = s[i];
            // 0x7F is left out: it has no single-byte index, so it goes the way of a lead byte.
            if (b < 0x7F) {
                *p++ = static_cast<char>(b);  // controls and ASCII are themselves
                ++i;
                continue;
            }
            int index = SingleByteIndex(b);
            if (index >= 0) {
                ++i;
            } else if (i + 1 >= n) {
                ++i;  // a lead byte with nothing after it
            } else {
                const uint8_t trail = s[i + 1];
                const int row = t::kPairRowOf[b];
                if (row >= 0 && trail >= 0x40 && trail <= 0xFC) {
                    const uint16_t v = t::kPairIndex[row][trail - 0x40];
                    if (v != 0xFFFF) index = v;
                }
                i += 2;
            }
            if (index < 0) {
                *p++ = kReplacement;
                ok = false;
                continue;
            }
            const uint8_t* u = t::kUtf8[index];
            *p++ = static_cast<char>(u[0]);
            if (u[1]) {
                *p++ = static_cast<char>(u[1]);
                if (u[2]) *p++ = static_cast<char>(u[2]);
            }
        }
        return ok;
    });
}

bool FromUtf8(std::string_view in, std::string& out) {
    // Every group of k input bytes yields at most k output bytes.
    return Convert(in, out, in.size(), [in](char*& p) {
        const auto* s = reinterpret_cast<const uint8_t*>(in.data());
        const std::size_t n = in.size();
        bool ok = true;
        for (std::size_t i = 0; i < n;) {
            const uint8_t b = s[i];
            if (b <= 0x7E) {
                *p++ = static_cast<char>(b);
                ++i;
                continue;
            }
            const std::size_t len = IsTwoByteUtf8Lead(b) ? 2 : 3;
            // E3 81 at the end gives two '*': E3 lacks its third byte, then 81 is itself taken as
            // a three-byte lead.
            if (n - i < len) {
                *p++ = kReplacement;  // cut-off sequence: replace this byte, go on with the next
                ok = false;
                ++i;
                continue;
            }
            const uint16_t code =
                len == 2 ? LookupUtf8TwoByte(b, s[i + 1]) : LookupUtf8ThreeByte(b, s[i + 1], s[i + 2]);
            i += len;
            // Zero can only mean no mapping, since a NUL byte was copied above.
            if (code == 0) {
                *p++ = kReplacement;
                ok = false;
            } else if (code > 0xFF) {
                *p++ = static_cast<char>(code >> 8);
                *p++ = static_cast<char>(code & 0xFF);
            } else {
                *p++ = static_cast<char>(code);
            }
        }
        return ok;
    });
}

}  // namespace platform::cp932
