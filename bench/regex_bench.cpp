// The String library's RegexFindAll (CRegex::FindAll) on a megabyte of a game's cp932 text beside
// PCRE2 called directly on the same subject and pattern: the 32-bit library with its JIT, the same
// compile options but the callouts, the usual loop over matches with each match copied out. PCRE2
// reads no cp932, so the yardstick first makes the subject code points as ours does (the one
// conversion that keeps every byte); BM_Pcre2FindAllOnCodePoints leaves that out, PCRE2's matching
// alone. What ours adds: a callout before every item of the pattern (the budget and the end are
// looked for there), the budget's bookkeeping, and each match made cp932 again.
// Patterns: 0 the speakers' names in brackets, 1 runs of digits, 2 ASCII words, 3 a pair of letters
// that is rare (few attempts: the cost is the skipping between them, which the JIT does with wide
// loads only for a pattern without callouts).
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "bench/xorshift.h"
#include "libraries/string/regex.h"

namespace {

constexpr size_t kTextCharacters = 1 << 20;

// Lines of dialogue: 【name】「words, some numbers and ASCII」.
const std::string& Text() {
    static const std::string text = [] {
        benchdata::XorShift32 rng{0x2E6E7A5Bu};
        std::u32string t;
        while (t.size() < kTextCharacters) {
            t += U"【";
            for (uint32_t n = 1 + rng() % 4; n > 0; --n) t += static_cast<char32_t>(0x30A2 + rng() % 80);  // katakana
            t += U"】「";
            for (uint32_t n = 20 + rng() % 40; n > 0; --n) {
                const uint32_t r = rng() % 16;
                if (r < 10)
                    t += static_cast<char32_t>(0x3042 + rng() % 80);  // hiragana
                else if (r < 13)
                    t += static_cast<char32_t>('a' + rng() % 26);
                else if (r == 13)
                    t += static_cast<char32_t>('0' + rng() % 10);
                else if (r == 14)
                    t += U' ';
                else
                    t += U"、";
            }
            t += U"」\n";
        }
        return stringlib::regex::ToCp932(t);
    }();
    return text;
}

const char32_t* const kPatterns[] = {U"【[^】]+】", U"\\d+", U"[a-z]+", U"qz"};

std::string Pattern(int64_t i) { return stringlib::regex::ToCp932(kPatterns[i]); }

void BM_RegexFindAll(benchmark::State& state) {
    const std::string& text = Text();
    std::string error;
    const stringlib::regex::CRegex regex(Pattern(state.range(0)), error);
    if (!regex.IsValid()) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> matches;
        if (regex.FindAll(text, matches, error) == stringlib::regex::EStatus::kError)
            state.SkipWithError(error.c_str());
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexFindAll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Yardstick: PCRE2 itself, the same matches in the same order; `convert`: the subject made code
// points in the loop.
void Pcre2FindAll(benchmark::State& state, bool convert) {
    const std::string& text = Text();
    std::u32string subject = stringlib::regex::ToCodePoints(text);
    const std::u32string pattern = stringlib::regex::ToCodePoints(Pattern(state.range(0)));
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context_32* compileContext = pcre2_compile_context_create_32(nullptr);
    pcre2_set_newline_32(compileContext, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code_32* compiled =
        pcre2_compile_32(reinterpret_cast<PCRE2_SPTR32>(pattern.data()), pattern.size(),
                         PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF,
                         &code, &offset, compileContext);
    pcre2_compile_context_free_32(compileContext);
    if (!compiled) {
        state.SkipWithError("pattern not compiled");
        return;
    }
    pcre2_jit_compile_32(compiled, PCRE2_JIT_COMPLETE);
    pcre2_match_data_32* data = pcre2_match_data_create_from_pattern_32(compiled, nullptr);
    size_t found = 0;
    for (auto _ : state) {
        if (convert) subject = stringlib::regex::ToCodePoints(text);
        const auto* s = reinterpret_cast<PCRE2_SPTR32>(subject.data());
        std::vector<std::u32string> matches;
        size_t start = 0;
        uint32_t options = 0;
        for (;;) {
            const int rc = pcre2_match_32(compiled, s, subject.size(), start, options, data, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH && options != 0 && start < subject.size()) {
                ++start;  // after an empty match: on one character, unanchored
                options = 0;
                continue;
            }
            if (rc < 0) break;
            const PCRE2_SIZE* range = pcre2_get_ovector_pointer_32(data);
            matches.emplace_back(subject, range[0], range[1] - range[0]);
            start = range[1];
            options = range[0] == range[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        }
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    pcre2_match_data_free_32(data);
    pcre2_code_free_32(compiled);
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Pcre2FindAllYardstick(benchmark::State& state) { Pcre2FindAll(state, true); }
BENCHMARK(BM_Pcre2FindAllYardstick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Pcre2FindAllOnCodePoints(benchmark::State& state) { Pcre2FindAll(state, false); }
BENCHMARK(BM_Pcre2FindAllOnCodePoints)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ---- At the longest string: what one call costs when its budget stops it

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
double StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024.0;
    return 0.0;
}

// 64 MiB of x's. 0: a search that rescans the rest of the x's for every x it gives back (hours
// without the budget); 1: every "x" found, the count kept as RegexFindAll keeps it (64 M matches,
// past the array's 16,777,215); 2: every "x" replaced by "y"; 3: a whole match of `(.*)x*(?:y|q)`,
// the search's work from one position. Counters: stopped (1 when the budget ended the call), the peak
// resident bytes over those before the call, the subject included.
void BM_RegexAtTheLongestString(benchmark::State& state) {
    const std::string subject(64u << 20, 'x');
    std::string error;
    const char* const patterns[] = {".*x*(?:y|q)", "x", "x", "(.*)x*(?:y|q)"};
    const stringlib::regex::CRegex regex(patterns[state.range(0)], error);
    stringlib::regex::EStatus status = stringlib::regex::EStatus::kNoMatch;
    double peak = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = StatusBytes("VmRSS") - static_cast<double>(subject.size());
        if (state.range(0) == 0 || state.range(0) == 3) {
            stringlib::regex::SMatch match;
            status = regex.Find(subject, state.range(0) == 3, &match, error);
        } else if (state.range(0) == 1) {
            stringlib::regex::CMatches matches;
            status = regex.FindAll(subject, matches, error, 16'777'215);
        } else {
            std::string out;
            status = regex.Replace(subject, "y", out, error);
        }
        peak = StatusBytes("VmHWM") - before;
    }
    state.counters["stopped"] = status == stringlib::regex::EStatus::kStopped ? 1 : 0;
    state.counters["peak_MB"] = peak / 1048576.0;
}
BENCHMARK(BM_RegexAtTheLongestString)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
