#include "libraries/string/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include <pcre2.h>

#include "foundation/thread/fatalend.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "vm/pages/stringpage.h"

namespace stringlib::regex {

namespace {

constexpr char32_t kPrivateBase = 0xF0000;

// The clock is read at one callout in this many: between two callouts PCRE2 does at most one
// item's work (a scan of the subject at worst).
constexpr uint32_t kCalloutsPerLook = 16;
// Processor time this close to the budget counts as the budget spent (the wall clock is not
// waited for again for a sliver).
constexpr uint64_t kBudgetSlackNs = 1'000'000;
// Characters converted (either way) between two looks for a handed-over end.
constexpr size_t kBytesPerLook = size_t{1} << 20;
// A replacement's addition for one match at least this long (characters) is built outside the
// budget.
constexpr size_t kTimedAddition = 4096;

std::atomic<uint32_t> g_callBudgetMs{0};

uint32_t CallBudgetMs() {
    const uint32_t ms = g_callBudgetMs.load(std::memory_order_relaxed);
    return ms ? ms : CRegex::kCallBudgetMs;
}

// cp932 lead bytes, the user-defined and extension rows included, so that every two-byte code
// is one character here.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Code (single byte, or lead << 8 | trail) → Unicode, 0 where the table has nothing.
const std::vector<char32_t>& ForwardTable() {
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t(0x10000, 0);
        std::string utf8;
        for (uint32_t code = 0x80; code < 0x10000; ++code) {
            if (platform::cp932::CodeIndex(static_cast<uint16_t>(code)) < 0) continue;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            const std::string_view in = code <= 0xFF ? std::string_view(bytes + 1, 1) : std::string_view(bytes, 2);
            if (!platform::cp932::ToUtf8(in, utf8) || utf8.empty()) continue;
            const auto b0 = static_cast<uint8_t>(utf8[0]);
            char32_t cp = 0;
            if (utf8.size() == 2 && (b0 & 0xE0) == 0xC0)
                cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | (utf8[1] & 0x3F);
            else if (utf8.size() == 3 && (b0 & 0xF0) == 0xE0)
                cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | (static_cast<char32_t>(utf8[1] & 0x3F) << 6) |
                     (utf8[2] & 0x3F);
            t[code] = cp;
        }
        return t;
    }();
    return table;
}

void AppendCode(std::string& out, uint32_t code) {
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

using Code = pcre2_code_32;
using MatchData = pcre2_match_data_32;

std::string ErrorText(int code) {
    PCRE2_UCHAR32 buffer[256];
    const int n = pcre2_get_error_message(code, buffer, 256);
    std::string text;
    for (int i = 0; i < n; ++i) text += buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?';
    return text;
}

}  // namespace

namespace {

// Written through a pointer into room for one code point a byte (`out`); gives the number
// written. Every subject of every call comes through here.
size_t ConvertToCodePoints(std::string_view cp932, char32_t* const out) {
    const std::vector<char32_t>& table = ForwardTable();
    char32_t* to = out;
    const auto* from = reinterpret_cast<const uint8_t*>(cp932.data());
    const uint8_t* const end = from + cp932.size();
    // Converting the longest string takes a good part of a second (more where fresh pages are
    // slow): a handed-over end is taken between megabytes, as the sorts take theirs.
    const auto nextLook = [&end](const uint8_t* at) {
        return at + std::min(kBytesPerLook, static_cast<size_t>(end - at));
    };
    const uint8_t* look = nextLook(from);
    while (from < end) {
        if (from >= look) {
            look = nextLook(from);
            if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
        }
        const uint8_t b = *from++;
        if (b < 0x80) {
            *to++ = b;
            continue;
        }
        uint32_t code = b;
        if (IsLeadByte(b) && from < end) code = (code << 8) | *from++;
        const char32_t mapped = table[code];
        *to++ = mapped ? mapped : kPrivateBase + code;
    }
    return static_cast<size_t>(to - out);
}

// A thread's spare memory for its CReusedBuffer<T>s.
template <typename T>
struct SSpare {
    T* data = nullptr;
    size_t capacity = 0;
    ~SSpare() { delete[] data; }
};

template <typename T>
SSpare<T>& Spare() {
    static thread_local SSpare<T> spare;
    return spare;
}

// The larger of the spare and `data` is kept, when within kKeptBufferBytes.
template <typename T>
void GiveBack(T* data, size_t capacity) {
    if (!data) return;
    SSpare<T>& spare = Spare<T>();
    if (capacity <= kKeptBufferBytes / sizeof(T) && capacity > spare.capacity) {
        delete[] spare.data;
        spare.data = data;
        spare.capacity = capacity;
    } else {
        delete[] data;
    }
}

}  // namespace

std::u32string ToCodePoints(std::string_view cp932) {
    std::u32string out(cp932.size(), U'\0');
    out.resize(ConvertToCodePoints(cp932, out.data()));
    return out;
}

template <typename T>
CReusedBuffer<T>& CReusedBuffer<T>::operator=(CReusedBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

template <typename T>
T* CReusedBuffer<T>::Reserve(size_t n) {
    if (n <= m_capacity) return m_data;
    // Not filled: only the pages written are ever touched.
    SSpare<T>& spare = Spare<T>();
    T* data = nullptr;
    size_t capacity = 0;
    if (spare.capacity >= n) {
        data = std::exchange(spare.data, nullptr);
        capacity = std::exchange(spare.capacity, 0);
    } else {
        data = new T[n];
        capacity = n;
    }
    std::copy(m_data, m_data + m_size, data);
    GiveBack(m_data, m_capacity);
    m_data = data;
    m_capacity = capacity;
    return m_data;
}

template <typename T>
void CReusedBuffer<T>::Release() {
    GiveBack(m_data, m_capacity);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

template class CReusedBuffer<char32_t>;
template class CReusedBuffer<CMatches::SRange>;

namespace {

// A long text (a replacement's $' of the longest string) takes a handed-over end between
// megabytes, as converting the subject does.
void AppendCp932(std::string& out, std::u32string_view codePoints) {
    size_t untilLook = kBytesPerLook;
    for (const char32_t cp : codePoints) {
        if (--untilLook == 0) {
            untilLook = kBytesPerLook;
            if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= kPrivateBase && cp <= kPrivateBase + 0xFFFF) {
            AppendCode(out, cp - kPrivateBase);
        } else {
            uint16_t code = 0;
            if (cp < 0x800)
                code = platform::cp932::LookupUtf8TwoByte(static_cast<uint8_t>(0xC0 | (cp >> 6)),
                                                          static_cast<uint8_t>(0x80 | (cp & 0x3F)));
            else if (cp < 0x10000)
                code = platform::cp932::LookupUtf8ThreeByte(static_cast<uint8_t>(0xE0 | (cp >> 12)),
                                                            static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)),
                                                            static_cast<uint8_t>(0x80 | (cp & 0x3F)));
            // Only code points made by ToCodePoints come here, and every one has its code.
            AppendCode(out, code ? code : '?');
        }
    }
}

}  // namespace

std::string ToCp932(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    AppendCp932(out, codePoints);
    return out;
}

// One call's matching: the subject, its match data and a context with the step budget, a JIT
// stack for long subjects and the callout that watches the call.
struct CRegex::SState {
    const Code* code;
    CReusedBuffer<char32_t> buffer;  // the subject's code points
    std::u32string_view subject;
    MatchData* data = nullptr;
    pcre2_match_context_32* context = nullptr;
    pcre2_jit_stack_32* jitStack = nullptr;
    // The budget is the thread's processor time, read only once the wall clock has run out: a
    // thread that waited for a processor gets the rest, so a busy machine gives the same answers.
    // Reading it is a system call: a call reads its start at its first look, most calls never.
    std::chrono::steady_clock::time_point began, deadline, pausedAt;
    uint64_t startNs = 0, beforeStartNs = 0, pausedNs = 0;
    bool looked = false, processorTime = false;
    uint32_t budgetMs = 0;
    uint32_t untilLook = 1;
    bool overBudget = false;

    SState(const Code* c, std::string_view text) : code(c) {
        // At least one: PCRE2 is never handed a null subject.
        char32_t* const points = buffer.Reserve(std::max<size_t>(text.size(), 1));
        buffer.SetSize(ConvertToCodePoints(text, points));
        subject = std::u32string_view(points, buffer.Size());
        data = pcre2_match_data_create_from_pattern_32(code, nullptr);
        context = pcre2_match_context_create_32(nullptr);
        if (context) {
            pcre2_set_match_limit_32(context, kMatchLimit);
            pcre2_set_heap_limit_32(context, kHeapLimitKiB);
            pcre2_set_callout_32(context, &SState::BeforeItem, this);
            jitStack = pcre2_jit_stack_create_32(32 * 1024, size_t{kHeapLimitKiB} * 1024, nullptr);
            if (jitStack) pcre2_jit_stack_assign_32(context, nullptr, jitStack);
        }
        budgetMs = CallBudgetMs();
        began = std::chrono::steady_clock::now();
        deadline = began + std::chrono::milliseconds(budgetMs);
    }
    ~SState() {
        if (jitStack) pcre2_jit_stack_free_32(jitStack);
        if (context) pcre2_match_context_free_32(context);
        if (data) pcre2_match_data_free_32(data);
    }
    SState(const SState&) = delete;
    SState& operator=(const SState&) = delete;

    // Building a long replacement is not matching: its time (a long result's pages are slow to
    // come on some machines) is kept out of the budget.
    void Pause() { pausedAt = std::chrono::steady_clock::now(); }
    void Resume() {
        const auto paused = std::chrono::steady_clock::now() - pausedAt;
        deadline += paused;
        pausedNs += Nanoseconds(paused);
    }

    static uint64_t Nanoseconds(std::chrono::steady_clock::duration d) {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    }

    bool PastBudget() {
        const auto now = std::chrono::steady_clock::now();
        if (!looked) {
            // Until here the wall clock stands in for the processor time.
            looked = true;
            processorTime = platform::GetThreadProcessorNanoseconds(startNs);
            beforeStartNs = Nanoseconds(now - began);
        }
        if (now < deadline) return false;
        uint64_t ns = 0;
        if (!processorTime || !platform::GetThreadProcessorNanoseconds(ns)) return true;
        const uint64_t spent = ns - startNs + beforeStartNs, used = spent > pausedNs ? spent - pausedNs : 0;
        const uint64_t budget = uint64_t{budgetMs} * 1'000'000;
        if (used + kBudgetSlackNs >= budget) return true;
        deadline = now + std::chrono::nanoseconds(budget - used);
        return false;
    }

    // Before every item of the pattern (and at any callout it writes itself): an end handed over
    // is taken here, as the sorts take it, and past the budget the match is abandoned.
    static int BeforeItem(pcre2_callout_block_32*, void* self) {
        auto* state = static_cast<SState*>(self);
        if (--state->untilLook > 0) return 0;
        state->untilLook = kCalloutsPerLook;
        if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
        if (!state->PastBudget()) return 0;
        state->overBudget = true;
        return PCRE2_ERROR_CALLOUT;
    }

    // 1 match, 0 none, -1 error (text in `error`).
    int Match(size_t start, uint32_t options, std::string& error) {
        if (!data || !context) {
            error = "out of memory";
            return -1;
        }
        auto run = [&](uint32_t more) {
            return pcre2_match_32(code, reinterpret_cast<PCRE2_SPTR32>(subject.data()), subject.size(), start,
                                  options | more, data, context);
        };
        int rc = run(0);
        // The JIT keeps its backtracking on a stack of its own, as large as the interpreter's heap
        // limit (memory is taken as the stack grows). Where that stack could not be made, PCRE2's
        // small default one is used, and the interpreter, ten times slower, takes over what it
        // cannot hold.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !jitStack) rc = run(PCRE2_NO_JIT);
        if (rc >= 0) return 1;
        if (rc == PCRE2_ERROR_NOMATCH) return 0;
        error = overBudget ? "the call ran past its budget of " + std::to_string(budgetMs) + " ms of matching"
                           : ErrorText(rc);
        return -1;
    }
    // The status of a failed Match.
    EStatus Failure() const { return overBudget ? EStatus::kStopped : EStatus::kError; }
    size_t Begin(uint32_t group = 0) const { return pcre2_get_ovector_pointer_32(data)[2 * group]; }
    size_t End(uint32_t group = 0) const { return pcre2_get_ovector_pointer_32(data)[2 * group + 1]; }
    uint32_t Groups() const { return pcre2_get_ovector_count_32(data); }
    bool Matched(uint32_t group) const {
        return group < Groups() && pcre2_get_ovector_pointer_32(data)[2 * group] != PCRE2_UNSET;
    }
    std::u32string_view Text(size_t from, size_t to) const { return subject.substr(from, to - from); }

    // The next match at or after `start` as the standard iterator finds it: after an empty match
    // at `start` (lastWasEmpty), first a non-empty one anchored there, then the search goes on
    // one character further.
    int Next(size_t& start, bool lastWasEmpty, std::string& error) {
        if (lastWasEmpty) {
            const int rc = Match(start, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, error);
            if (rc != 0) return rc;
            if (start >= subject.size()) return 0;
            ++start;
        }
        return Match(start, 0, error);
    }
};

namespace {

// ECMAScript's rules where they differ from Perl's: $ only at the very end, \u and \x as
// ECMAScript writes them, empty classes [] and [^], a reference to a group that took no part
// matches the empty string; CR and LF end lines (for '.'). `extra`: compile-time anchoring.
// Compiled with a callout before every item: the step limit holds each start position on its own,
// and some work (an iterator made possessive scanning a long run, again for every step of a loop
// around it) is never counted, so only a look between items bounds a call.
Code* CompilePattern(const std::u32string& points, uint32_t extra, std::string& error) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context_32* context = pcre2_compile_context_create_32(nullptr);
    if (context) pcre2_set_newline_32(context, PCRE2_NEWLINE_ANYCRLF);
    Code* compiled = pcre2_compile_32(reinterpret_cast<PCRE2_SPTR32>(points.data()), points.size(),
                                      PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                          PCRE2_MATCH_UNSET_BACKREF | PCRE2_AUTO_CALLOUT | extra,
                                      &code, &offset, context);
    if (context) pcre2_compile_context_free_32(context);
    if (!compiled) {
        error = ErrorText(code) + " (at " + std::to_string(offset) + ")";
        return nullptr;
    }
    // Without the JIT (not built for this machine) the interpreter runs the same pattern.
    pcre2_jit_compile_32(compiled, PCRE2_JIT_COMPLETE);
    return compiled;
}

}  // namespace

void CRegex::SetCallBudgetMsForTests(uint32_t ms) { g_callBudgetMs.store(ms, std::memory_order_relaxed); }

std::string CMatches::Text(size_t i) const {
    std::string text;
    AppendText(i, text);
    return text;
}

void CMatches::AppendText(size_t i, std::string& out) const {
    const SRange range = m_ranges[i];
    AppendCp932(out, std::u32string_view(m_subject.Data() + range.begin, range.end - range.begin));
}

CRegex::CRegex(std::string_view pattern, std::string& error) : m_pattern(ToCodePoints(pattern)) {
    m_code = CompilePattern(m_pattern, 0, error);
}

CRegex::~CRegex() {
    if (m_code) pcre2_code_free_32(static_cast<Code*>(m_code));
    if (m_wholeCode) pcre2_code_free_32(static_cast<Code*>(m_wholeCode));
}

EStatus CRegex::Find(std::string_view subject, bool whole, SMatch* match, std::string& error) const {
    if (!m_code) return EStatus::kError;
    // A whole match runs a second compilation anchored at both ends, so that the JIT (which
    // takes no anchoring at match time) runs it too.
    if (whole && !m_wholeCode) {
        m_wholeCode = CompilePattern(m_pattern, PCRE2_ANCHORED | PCRE2_ENDANCHORED, error);
        if (!m_wholeCode) return EStatus::kError;
    }
    SState state(static_cast<const Code*>(whole ? m_wholeCode : m_code), subject);
    const int rc = state.Match(0, 0, error);
    if (rc < 0) return state.Failure();
    if (rc == 0) return EStatus::kNoMatch;
    if (match) {
        uint32_t captures = 0;
        pcre2_pattern_info_32(static_cast<const Code*>(m_code), PCRE2_INFO_CAPTURECOUNT, &captures);
        match->groups.assign(captures + 1, std::string());
        match->matched.assign(captures + 1, false);
        for (uint32_t g = 0; g <= captures; ++g) {
            if (!state.Matched(g)) continue;
            match->matched[g] = true;
            match->groups[g] = ToCp932(state.Text(state.Begin(g), state.End(g)));
        }
    }
    return EStatus::kMatch;
}

EStatus CRegex::FindAll(std::string_view subject, CMatches& matches, std::string& error, size_t most) const {
    // The buffers go back to the thread's spare, for this call to take again.
    matches.m_subject.Release();
    matches.m_ranges.SetSize(0);
    matches.m_count = 0;
    if (!m_code) return EStatus::kError;
    SState state(static_cast<const Code*>(m_code), subject);
    // Ranges are kept in 32 bits: a string page holds far fewer characters.
    if (state.subject.size() > UINT32_MAX) {
        error = "the subject is too long";
        return EStatus::kError;
    }
    size_t start = 0;
    bool lastWasEmpty = false;
    for (;;) {
        const int rc = state.Next(start, lastWasEmpty, error);
        if (rc < 0) {
            matches.m_ranges.SetSize(0);
            matches.m_count = 0;
            return state.Failure();
        }
        if (rc == 0) break;
        if (matches.m_count++ < most)
            matches.m_ranges.Push({static_cast<uint32_t>(state.Begin()), static_cast<uint32_t>(state.End())});
        start = state.End();
        lastWasEmpty = state.Begin() == state.End();
    }
    matches.m_subject = std::move(state.buffer);
    return matches.m_count == 0 ? EStatus::kNoMatch : EStatus::kMatch;
}

EStatus CRegex::FindAll(std::string_view subject, std::vector<std::string>& matches, std::string& error) const {
    matches.clear();
    CMatches found;
    const EStatus status = FindAll(subject, found, error);
    matches.reserve(found.Kept());
    for (size_t i = 0; i < found.Kept(); ++i) found.AppendText(i, matches.emplace_back());
    return status;
}

namespace {

// The format made pieces once, not read again for every match: runs of plain text (made cp932
// once), groups ($&, $1..$99), and the texts before and after the match ($`, $').
struct SFormatPiece {
    enum EKind { kText, kGroup, kBefore, kAfter } kind;
    std::string text;    // kText, as cp932
    uint32_t group = 0;  // kGroup
};

std::vector<SFormatPiece> FormatPieces(const std::u32string& fmt, uint32_t groups) {
    std::vector<SFormatPiece> pieces;
    std::u32string run;  // the plain text since the last item ("$$" made one dollar sign)
    const auto endRun = [&] {
        if (!run.empty()) pieces.push_back({SFormatPiece::kText, ToCp932(run), 0});
        run.clear();
    };
    const auto item = [&](SFormatPiece::EKind kind, uint32_t group) {
        endRun();
        pieces.push_back({kind, {}, group});
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != U'$' || i + 1 >= fmt.size()) {
            run += fmt[i];
            continue;
        }
        const char32_t c = fmt[i + 1];
        if (c == U'$') {
            run += U'$';
            ++i;
        } else if (c == U'&') {
            item(SFormatPiece::kGroup, 0);
            ++i;
        } else if (c == U'`') {
            item(SFormatPiece::kBefore, 0);
            ++i;
        } else if (c == U'\'') {
            item(SFormatPiece::kAfter, 0);
            ++i;
        } else if (c >= U'0' && c <= U'9') {
            uint32_t n = c - U'0';
            ++i;
            if (i + 1 < fmt.size() && fmt[i + 1] >= U'0' && fmt[i + 1] <= U'9') {
                n = n * 10 + (fmt[i + 1] - U'0');
                ++i;
            }
            // A group the pattern lacks gives nothing.
            if (n < groups) item(SFormatPiece::kGroup, n);
        } else {
            run += U'$';
        }
    }
    endRun();
    return pieces;
}

}  // namespace

EStatus CRegex::Replace(std::string_view subject, std::string_view format, std::string& out, std::string& error,
                        size_t* reached) const {
    out.clear();
    if (!m_code) return EStatus::kError;
    SState state(static_cast<const Code*>(m_code), subject);
    const std::vector<SFormatPiece> pieces = FormatPieces(ToCodePoints(format), state.Groups());
    // Built as cp932 piece by piece, so that its bound is checked in the bytes it will have.
    std::string result;
    const auto add = [&result](std::u32string_view piece) { AppendCp932(result, piece); };
    // Plain text whole while it fits; else a character at a time up to the one that passes the
    // bound, where the building stops.
    const auto addText = [&result](const std::string& text) {
        if (result.size() + text.size() <= vormelvm::kMaxStringBytes) {
            result += text;
            return;
        }
        const std::u32string points = ToCodePoints(text);
        for (size_t i = 0; i < points.size() && result.size() <= vormelvm::kMaxStringBytes; ++i)
            AppendCp932(result, std::u32string_view(points).substr(i, 1));
    };
    size_t start = 0, previousEnd = 0;
    bool lastWasEmpty = false, any = false;
    for (;;) {
        const int rc = state.Next(start, lastWasEmpty, error);
        if (rc < 0) return state.Failure();
        if (rc == 0) break;
        any = true;
        const size_t begin = state.Begin(), end = state.End();
        // What this match adds, in characters: a long addition (a long format, $` or $' of a
        // long subject) is timed apart and left out of the budget, its total being bounded by the
        // longest string; short ones are the budget's, a clock read each would cost more.
        size_t adds = begin - previousEnd;
        for (const SFormatPiece& piece : pieces) {
            if (piece.kind == SFormatPiece::kText) adds += piece.text.size();
            if (piece.kind == SFormatPiece::kGroup && state.Matched(piece.group))
                adds += state.End(piece.group) - state.Begin(piece.group);
            if (piece.kind == SFormatPiece::kBefore) adds += begin - previousEnd;
            if (piece.kind == SFormatPiece::kAfter) adds += state.subject.size() - end;
        }
        const bool timed = adds >= kTimedAddition;
        if (timed) state.Pause();
        add(state.Text(previousEnd, begin));
        for (const SFormatPiece& piece : pieces) {
            // One piece past the bound at most: $` and $' repeated could ask for the subject's
            // square, and a long format for its length times the matches.
            if (result.size() > vormelvm::kMaxStringBytes) break;
            switch (piece.kind) {
            case SFormatPiece::kText: addText(piece.text); break;
            case SFormatPiece::kGroup:
                if (state.Matched(piece.group)) add(state.Text(state.Begin(piece.group), state.End(piece.group)));
                break;
            case SFormatPiece::kBefore: add(state.Text(previousEnd, begin)); break;
            case SFormatPiece::kAfter: add(state.Text(end, state.subject.size())); break;
            }
        }
        if (result.size() > vormelvm::kMaxStringBytes) {
            if (reached) *reached = result.size();
            return EStatus::kTooLong;
        }
        if (timed) state.Resume();
        previousEnd = end;
        start = end;
        lastWasEmpty = begin == end;
    }
    add(state.Text(previousEnd, state.subject.size()));
    if (result.size() > vormelvm::kMaxStringBytes) {
        if (reached) *reached = result.size();
        return EStatus::kTooLong;
    }
    out = std::move(result);
    return any ? EStatus::kMatch : EStatus::kNoMatch;
}

}  // namespace stringlib::regex
