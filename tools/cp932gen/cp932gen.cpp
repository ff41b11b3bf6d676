// Writes the cp932 <-> UTF-8 tables as a C++ source file.
//
// The mapping is taken from the C library's "CP932" converter. The character set has one code
// per character: for characters with several codes the JIS X 0208 code wins, then the NEC row-13
// code (0x87xx), then the IBM extension (0xFA..0xFC); that is also the code the converter writes
// for the character, which is checked. The other codes of such characters (the NEC-selected IBM
// extensions 0xED/0xEE among them) are read as the kept code's character but never written.
// The user-defined rows 0xF0..0xF9 read as the private-use characters U+E000..U+E757 in order
// and are written back from them; they convert both ways but stay outside the indexed set. The
// result is checked against the known shape of the table so that a different converter cannot
// slip a different table into the build.
//
// usage: cp932gen <output.cpp>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <iconv.h>

#include "platform/cp932_table.h"
#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"

namespace {

// The table's shape; the sizes shared with the runtime come from its header.
constexpr std::size_t kExpectedCodes = platform::cp932::table::kCodeCount;
// Maximal runs of consecutive codes. (A code's index is the count of kept codes below it, so
// how the runs are cut does not change any index.)
constexpr std::size_t kExpectedRanges = platform::cp932::table::kRangeCount;
constexpr std::size_t kExpectedPairRows = platform::cp932::table::kPairRowCount;
constexpr std::size_t kExpectedTwoByteSeqs = 122;
constexpr std::size_t kExpectedThreeByteRows = platform::cp932::table::kThreeByteRowCount;
constexpr std::size_t kExpectedThreeByteSeqs = 7267 + platform::cp932::table::kUserDefinedCount;
// Codes read as another code's character: the NEC row-13 and IBM duplicates and the
// NEC-selected rows.
constexpr std::size_t kExpectedReadOnlyCodes = 9 + 15 + 374;

[[noreturn]] void Fail(const std::string& msg) {
    std::fprintf(stderr, "cp932gen: %s\n", msg.c_str());
    std::exit(1);
}

// Converts one cp932 code (1 or 2 bytes) to a code point; 0 when it has none.
char32_t Decode(iconv_t cd, uint16_t code) {
    unsigned char in[2];
    size_t inLen = 0;
    if (code > 0xFF) in[inLen++] = static_cast<unsigned char>(code >> 8);
    in[inLen++] = static_cast<unsigned char>(code & 0xFF);
    unsigned char out[16];
    char* ip = reinterpret_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    size_t il = inLen, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
    if (sizeof out - ol != 4) return 0;  // exactly one character
    return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 | static_cast<char32_t>(out[2]) << 16 |
           static_cast<char32_t>(out[3]) << 24;
}

// The code the converter writes for one character; 0 when it has none.
uint16_t Encode(iconv_t cd, char32_t c) {
    unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
    unsigned char out[8];
    char* ip = reinterpret_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    size_t il = sizeof in, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
    const size_t n = sizeof out - ol;
    if (n == 1) return out[0];
    if (n == 2) return static_cast<uint16_t>(out[0] << 8 | out[1]);
    return 0;
}

bool IsUserDefined(uint16_t code) { return (code >> 8) >= 0xF0 && (code >> 8) <= 0xF9; }

// Preference among codes of one character; lower wins. -1: never kept.
int Rank(uint16_t code) {
    if (code <= 0xFF) return 0;
    unsigned lead = code >> 8;
    if (lead == 0x87) return 2;
    if (lead == 0xED || lead == 0xEE) return -1;
    if (lead >= 0xF0 && lead <= 0xF9) return -1;
    if (lead >= 0xFA) return 3;
    return 1;
}

std::array<uint8_t, 3> Utf8(char32_t c) {
    if (c < 0x80) return {static_cast<uint8_t>(c), 0, 0};
    if (c < 0x800) return {static_cast<uint8_t>(0xC0 | c >> 6), static_cast<uint8_t>(0x80 | (c & 0x3F)), 0};
    if (c >= 0x10000) Fail("code point above the BMP in cp932");
    return {static_cast<uint8_t>(0xE0 | c >> 12), static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<uint8_t>(0x80 | (c & 0x3F))};
}

bool InList(uint16_t code) {
    static const uint16_t kDropped[][2] = {
        {0x8790, 0x8792}, {0x8795, 0x8797}, {0x879A, 0x879C}, {0xFA4A, 0xFA54}, {0xFA58, 0xFA5B}};
    for (auto& r : kDropped)
        if (code >= r[0] && code <= r[1]) return true;
    return false;
}

}  // namespace

static int Run(int argc, char** argv) {
    static const toolcli::CTool tool("cp932gen",
                                     "usage: cp932gen OUTPUT.cpp\n"
                                     "       cp932gen --help | --version\n"
                                     "Writes the cp932 <-> Unicode tables (from the C library's iconv) as C++.\n"
                                     "Exit status: 0 written; 1 failed; 2 bad command line.\n");
    int status = 0;
    if (tool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc != 2) return tool.BadCommandLine("expected one output file");
    iconv_t cd = iconv_open("UCS-4LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        Fail(
            "the C library's iconv has no \"CP932\" converter; install the glibc gconv modules "
            "(e.g. the libc6 gconv files) to build the code-page tables");

    // Candidate codes in ascending order.
    std::vector<uint16_t> candidates;
    for (unsigned b = 0x20; b <= 0x7E; ++b) candidates.push_back(static_cast<uint16_t>(b));
    for (unsigned b = 0xA1; b <= 0xDF; ++b) candidates.push_back(static_cast<uint16_t>(b));
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            candidates.push_back(static_cast<uint16_t>(lead << 8 | trail));
        }
    }

    std::map<uint16_t, char32_t> decoded;   // codes that compete for a character
    std::map<uint16_t, char32_t> readOnly;  // the NEC-selected rows
    std::vector<uint16_t> userDefined;      // ascending
    std::map<char32_t, uint16_t> best;      // character -> kept code
    for (uint16_t code : candidates) {
        char32_t c = Decode(cd, code);
        if (c == 0) continue;
        if (IsUserDefined(code)) {
            // In order from U+E000, 188 codes a row.
            if (c != 0xE000 + userDefined.size()) Fail("user-defined code out of the private-use order");
            userDefined.push_back(code);
            continue;
        }
        int rank = Rank(code);
        if (rank < 0) {
            readOnly[code] = c;
            continue;
        }
        decoded[code] = c;
        auto it = best.find(c);
        if (it == best.end() || Rank(it->second) > rank) best[c] = code;
    }
    iconv_close(cd);
    if (userDefined.size() != platform::cp932::table::kUserDefinedCount)
        Fail("expected " + std::to_string(platform::cp932::table::kUserDefinedCount) + " user-defined codes, got " +
             std::to_string(userDefined.size()));

    // Single-byte codes must be themselves where ASCII; the kana must be U+FF61..U+FF9F.
    for (unsigned b = 0x20; b <= 0x7E; ++b)
        if (decoded[static_cast<uint16_t>(b)] != b) Fail("ASCII byte does not map to itself");
    for (unsigned b = 0xA1; b <= 0xDF; ++b)
        if (decoded[static_cast<uint16_t>(b)] != 0xFF61 + (b - 0xA1)) Fail("half-width katakana mismatch");

    std::vector<uint16_t> kept;  // ascending
    for (auto& [code, c] : decoded) {
        bool keep = best[c] == code;
        if (code > 0xFF && keep == InList(code)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "code 0x%04X: duplicate handling differs from the expected table", code);
            Fail(buf);
        }
        if (keep) {
            kept.push_back(code);
        } else {
            readOnly[code] = c;
        }
    }
    if (kept.size() != kExpectedCodes)
        Fail("expected " + std::to_string(kExpectedCodes) + " codes, got " + std::to_string(kept.size()));

    // Each NEC-selected code is an IBM extension's character again (the same set in another
    // order); every read-only code reads as a kept code's character.
    for (auto& [code, c] : readOnly) {
        auto it = best.find(c);
        if (it == best.end()) Fail("a duplicate code whose character has no kept code");
        if (code >> 8 == 0xED || code >> 8 == 0xEE) {
            bool ibm = false;
            for (auto& [other, oc] : decoded) ibm = ibm || (oc == c && other >> 8 >= 0xFA);
            if (!ibm) Fail("an NEC-selected code without its IBM extension");
        }
    }
    if (readOnly.size() != kExpectedReadOnlyCodes)
        Fail("expected " + std::to_string(kExpectedReadOnlyCodes) + " read-only codes, got " +
             std::to_string(readOnly.size()));

    // The kept code of every character is the one the converter writes for it.
    {
        iconv_t enc = iconv_open("CP932", "UCS-4LE");
        if (enc == reinterpret_cast<iconv_t>(-1)) Fail("the C library's iconv cannot write \"CP932\"");
        for (auto& [c, code] : best)
            if (Encode(enc, c) != code) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "U+%04X: the converter writes another code than 0x%04X",
                              static_cast<unsigned>(c), code);
                Fail(buf);
            }
        for (std::size_t i = 0; i < userDefined.size(); ++i)
            if (Encode(enc, static_cast<char32_t>(0xE000 + i)) != userDefined[i])
                Fail("user-defined code not written back");
        iconv_close(enc);
    }

    // Ranges of consecutive kept codes.
    std::vector<std::pair<uint16_t, uint16_t>> ranges;
    for (uint16_t code : kept) {
        if (!ranges.empty() && ranges.back().second + 1 == code)
            ranges.back().second = code;
        else
            ranges.emplace_back(code, code);
    }
    if (ranges.size() != kExpectedRanges)
        Fail("expected " + std::to_string(kExpectedRanges) + " ranges, got " + std::to_string(ranges.size()));

    // Reverse rows.
    std::map<uint8_t, std::array<uint16_t, 64>> two;
    std::map<uint16_t, std::array<uint16_t, 64>> three;  // (first << 8 | second)
    std::size_t twoSeqs = 0, threeSeqs = 0;
    std::vector<std::pair<uint16_t, char32_t>> written;  // what converts both ways
    for (uint16_t code : kept) written.emplace_back(code, decoded[code]);
    for (std::size_t i = 0; i < userDefined.size(); ++i)
        written.emplace_back(userDefined[i], static_cast<char32_t>(0xE000 + i));
    for (auto [code, c] : written) {
        auto u = Utf8(c);
        if (c < 0x80) continue;  // ASCII is copied, never looked up
        if (c < 0x800) {
            auto& row = two.try_emplace(u[0]).first->second;
            if (row[u[1] - 0x80]) Fail("reverse collision");
            row[u[1] - 0x80] = code;
            ++twoSeqs;
        } else {
            auto& row = three.try_emplace(static_cast<uint16_t>(u[0] << 8 | u[1])).first->second;
            if (row[u[2] - 0x80]) Fail("reverse collision");
            row[u[2] - 0x80] = code;
            ++threeSeqs;
        }
    }
    const uint8_t kTwoLeads[] = {0xC2, 0xC3, 0xCE, 0xCF, 0xD0, 0xD1};
    static_assert(std::size(kTwoLeads) == platform::cp932::table::kTwoByteRowCount);
    if (two.size() != std::size(kTwoLeads)) Fail("unexpected set of two-byte UTF-8 lead bytes");
    for (uint8_t l : kTwoLeads)
        if (!two.count(l)) Fail("unexpected set of two-byte UTF-8 lead bytes");
    if (twoSeqs != kExpectedTwoByteSeqs || three.size() != kExpectedThreeByteRows ||
        threeSeqs != kExpectedThreeByteSeqs)
        Fail("reverse table shape differs: " + std::to_string(twoSeqs) + " two-byte sequences, " +
             std::to_string(three.size()) + " three-byte rows, " + std::to_string(threeSeqs) + " three-byte sequences");

    // Text written with the JIS forms of a few symbols (the wave dash of "0〜3", the em dash, the
    // double bar, the minus sign, the cent, pound and not signs) has no cp932 code under the
    // converter's own forms; each such form is read as the code its cp932 form has. The other
    // direction keeps the converter's forms.
    const std::pair<char32_t, uint16_t> kAliases[] = {{0x301C, 0x8160}, {0x2014, 0x815C}, {0x2016, 0x8161},
                                                      {0x2212, 0x817C}, {0x00A2, 0x8191}, {0x00A3, 0x8192},
                                                      {0x00AC, 0x81CA}};
    for (const auto& [c, code] : kAliases) {
        const auto u = Utf8(c);
        if (c < 0x800) {
            auto row = two.find(u[0]);
            if (row != two.end() && !row->second[u[1] - 0x80]) row->second[u[1] - 0x80] = code;
        } else {
            auto row = three.find(static_cast<uint16_t>(u[0] << 8 | u[1]));
            if (row != three.end() && !row->second[u[2] - 0x80]) row->second[u[2] - 0x80] = code;
        }
    }

    // Emit into a temporary file and rename, so an interrupted run leaves no half table.
    std::string tmp = std::string(argv[1]) + ".tmp";
    errno = 0;
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) Fail(toolfile::CannotWrite(tmp, errno));
    std::fprintf(f, "// Generated by tools/cp932gen from the C library's CP932 converter. Do not edit.\n");
    std::fprintf(f, "#include \"platform/cp932_table.h\"\n\nnamespace platform::cp932::table {\n\n");

    std::fprintf(f, "const uint16_t kRangeBounds[kRangeCount * 2] = {\n");
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::fprintf(f, "  0x%04X, 0x%04X,\n", ranges[i].first, ranges[i].second);
    std::fprintf(f, "};\n\n");

    std::fprintf(f, "const uint16_t kRangeBase[kRangeCount] = {\n");
    std::size_t base = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::fprintf(f, "%s%zu,%s", i % 12 == 0 ? "  " : " ", base, i % 12 == 11 ? "\n" : "");
        base += ranges[i].second - ranges[i].first + 1u;
    }
    std::fprintf(f, "\n};\n\n");

    std::fprintf(f, "const uint8_t kUtf8[kCodeCount + kUserDefinedCount][3] = {\n");
    for (std::size_t i = 0; i < written.size(); ++i) {
        auto u = Utf8(written[i].second);
        std::fprintf(f, "%s{0x%02X,0x%02X,0x%02X},%s", i % 6 == 0 ? "  " : " ", u[0], u[1], u[2],
                     i % 6 == 5 ? "\n" : "");
    }
    std::fprintf(f, "\n};\n\n");

    // Direct index of two-byte codes: a row per lead byte that has codes, trail 0x40..0xFC.
    {
        std::map<unsigned, std::array<uint16_t, 189>> pairRows;
        std::map<uint16_t, std::size_t> indexOf;
        for (std::size_t i = 0; i < written.size(); ++i) indexOf[written[i].first] = i;
        for (auto& [code, c] : readOnly) indexOf[code] = indexOf.at(best.at(c));
        for (auto [code, i] : indexOf) {
            if (code <= 0xFF) continue;
            auto [it, fresh] = pairRows.try_emplace(code >> 8);
            auto& row = it->second;
            if (fresh) row.fill(0xFFFF);
            row[(code & 0xFF) - 0x40] = static_cast<uint16_t>(i);
        }
        if (pairRows.size() != kExpectedPairRows)
            Fail("expected " + std::to_string(kExpectedPairRows) + " lead bytes, got " +
                 std::to_string(pairRows.size()));
        std::fprintf(f, "const int8_t kPairRowOf[256] = {");
        int n = 0;
        for (unsigned l = 0; l < 256; ++l)
            std::fprintf(f, "%s%d,", l % 16 == 0 ? "\n  " : " ", pairRows.count(l) ? n++ : -1);
        std::fprintf(f, "\n};\n\n");
        std::fprintf(f, "const uint16_t kPairIndex[kPairRowCount][189] = {\n");
        for (auto& [l, row] : pairRows) {
            std::fprintf(f, "  { // 0x%02X", l);
            for (int i = 0; i < 189; ++i) std::fprintf(f, "%s0x%04X,", i % 8 == 0 ? "\n    " : " ", row[i]);
            std::fprintf(f, "\n  },\n");
        }
        std::fprintf(f, "};\n\n");
    }

    // Two-byte rows: index by lead byte 0xC0..0xDF.
    std::fprintf(f, "const int8_t kTwoByteRowOf[32] = {");
    {
        int n = 0;
        for (unsigned l = 0xC0; l <= 0xDF; ++l) {
            auto it = two.find(static_cast<uint8_t>(l));
            std::fprintf(f, "%s%d,", l % 16 == 0 ? "\n  " : " ", it == two.end() ? -1 : n++);
        }
    }
    std::fprintf(f, "\n};\n\n");
    std::fprintf(f, "const uint16_t kTwoByteRows[kTwoByteRowCount][64] = {\n");
    for (auto& [l, row] : two) {
        std::fprintf(f, "  { // 0x%02X", l);
        for (int i = 0; i < 64; ++i) std::fprintf(f, "%s0x%04X,", i % 8 == 0 ? "\n    " : " ", row[i]);
        std::fprintf(f, "\n  },\n");
    }
    std::fprintf(f, "};\n\n");

    // Three-byte rows: index by (first & 0x0F) << 6 | (second & 0x3F) for first 0xE0..0xEF and
    // second 0x80..0xBF; 0xFFFF means no row.
    std::vector<uint16_t> rowOf(16 * 64, 0xFFFF);
    {
        uint16_t n = 0;
        for (auto& [key, row] : three) {
            unsigned first = key >> 8, second = key & 0xFF;
            if (first < 0xE0 || first > 0xEF || second < 0x80 || second > 0xBF) Fail("bad three-byte row key");
            rowOf[(first & 0x0F) << 6 | (second & 0x3F)] = n++;
        }
    }
    std::fprintf(f, "const uint16_t kThreeByteRowOf[16 * 64] = {");
    for (std::size_t i = 0; i < rowOf.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 8 == 0 ? "\n  " : " ", rowOf[i]);
    std::fprintf(f, "\n};\n\n");
    std::fprintf(f, "const uint16_t kThreeByteRows[kThreeByteRowCount][64] = {\n");
    for (auto& [key, row] : three) {
        std::fprintf(f, "  { // 0x%02X 0x%02X", key >> 8, key & 0xFF);
        for (int i = 0; i < 64; ++i) std::fprintf(f, "%s0x%04X,", i % 8 == 0 ? "\n    " : " ", row[i]);
        std::fprintf(f, "\n  },\n");
    }
    std::fprintf(f, "};\n\n}  // namespace platform::cp932::table\n");

    // A write that failed on the way leaves the stream's error flag; closing flushes the rest.
    errno = 0;
    const bool streamOk = !std::ferror(f);
    if (std::fclose(f) != 0 || !streamOk) {
        const int error = errno;
        std::remove(tmp.c_str());
        Fail(toolfile::CannotWrite(tmp, error));
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        const int error = errno;
        std::remove(tmp.c_str());
        Fail("cannot move " + tmp + " to " + argv[1] + ": " + toolfile::SystemReason(error));
    }
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("cp932gen", [&] { return Run(argc, argv); });
}
