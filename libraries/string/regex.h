// Regular expressions for the String library: ECMAScript-style patterns run by PCRE2 over
// code points, each call held to a time budget; no recursion on the machine's stack.
//
// Texts are cp932. Each character (one byte, or a lead byte and the byte after it) becomes one
// code point: its Unicode value when the code-page table has one, otherwise a private code
// U+F0000 + its code (lead << 8 | trail, or the single byte), so that no text is refused and
// every result converts back to the same bytes.
//
// PCRE2's step limit holds each start position on its own: a call that tries many positions
// could still take positions times that limit, and some work (a lookahead scanning a long run in
// a loop) is never counted at all. So every compiled pattern calls back before each of its items,
// and the call looks there for an end handed over and for the end of its own time budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stringlib::regex {

// The reversible conversion described above.
std::u32string ToCodePoints(std::string_view cp932);
std::string ToCp932(std::u32string_view codePoints);

// The most memory a thread keeps for the subjects (made code points) and match ranges of its
// next calls: a subject of 4 MiB of cp932, any larger one being freed after its call.
inline constexpr size_t kKeptBufferBytes = size_t{16} << 20;

// A buffer of T whose memory, once released, is kept as its thread's spare while it is at most
// kKeptBufferBytes, for the thread's next call to write into: a fresh buffer a call would cost
// its fresh pages every time (a megabyte subject's conversion more than its matching). Larger ones
// are freed, so a subject of the longest string pins nothing. What lies past Size() is unset.
template <typename T>
class CReusedBuffer {
public:
    CReusedBuffer() = default;
    ~CReusedBuffer() { Release(); }
    CReusedBuffer(CReusedBuffer&& other) noexcept { *this = std::move(other); }
    CReusedBuffer& operator=(CReusedBuffer&& other) noexcept;
    CReusedBuffer(const CReusedBuffer&) = delete;
    CReusedBuffer& operator=(const CReusedBuffer&) = delete;

    // Room for at least n, the first Size() kept.
    T* Reserve(size_t n);
    void Push(const T& value) {
        if (m_size == m_capacity) Reserve(m_size < 8 ? 16 : 2 * m_size);
        m_data[m_size++] = value;
    }
    void SetSize(size_t n) { m_size = n; }
    size_t Size() const { return m_size; }
    const T* Data() const { return m_data; }
    const T& operator[](size_t i) const { return m_data[i]; }
    // Hands the memory back (to the thread's spare, when it is kept).
    void Release();

private:
    T* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// One match: the text of each group (0 the whole match), "" for a group that took no part.
struct SMatch {
    std::vector<std::string> groups;
    std::vector<bool> matched;
};

// kTooLong: a replacement past the longest string, stopped once it passed it. kStopped: the call
// ran out of its time budget (kCallBudgetMs); `error` says so.
enum class EStatus { kNoMatch, kMatch, kError, kTooLong, kStopped };

// FindAll's matches: the converted subject and each match's range in it, each made cp932 text
// only when asked for, so that a caller can refuse a count before any text is made.
class CMatches {
public:
    // Matches found, past those kept when the count passed the most asked for.
    size_t Count() const { return m_count; }
    // Matches kept (at most the most asked for).
    size_t Kept() const { return m_ranges.Size(); }
    std::string Text(size_t i) const;
    // The same added to `out`.
    void AppendText(size_t i, std::string& out) const;

    struct SRange {
        uint32_t begin, end;
    };

private:
    friend class CRegex;
    CReusedBuffer<char32_t> m_subject;
    CReusedBuffer<SRange> m_ranges;
    size_t m_count = 0;
};

extern template class CReusedBuffer<char32_t>;
extern template class CReusedBuffer<CMatches::SRange>;

// The pattern compiled with ECMAScript-like options. A pattern that does not compile, and a
// match that runs out of its budget, give kError with the engine's description (ASCII).
class CRegex {
public:
    CRegex(std::string_view pattern, std::string& error);
    ~CRegex();
    CRegex(const CRegex&) = delete;
    CRegex& operator=(const CRegex&) = delete;
    bool IsValid() const { return m_code != nullptr; }

    // The first match anywhere (whole: the match must cover the whole subject).
    EStatus Find(std::string_view subject, bool whole, SMatch* match, std::string& error) const;
    // Every successive non-overlapping match, as the standard match iterator steps (after an
    // empty match the next one must not be empty at the same place). Past `most` matches the
    // rest are counted, not kept.
    EStatus FindAll(std::string_view subject, CMatches& matches, std::string& error, size_t most = SIZE_MAX) const;
    // The same, every match's text.
    EStatus FindAll(std::string_view subject, std::vector<std::string>& matches, std::string& error) const;
    // Every match replaced by the format: $& the match, $1..$99 the groups (two digits taken
    // when present; a group the pattern lacks gives nothing), $` the text between the previous
    // match and this one, $' the text after the match, $$ a dollar sign; any other $ stays.
    // A result longer than a string page holds gives kTooLong, `reached` the length where the
    // building stopped (one piece past the bound).
    EStatus Replace(std::string_view subject, std::string_view format, std::string& out, std::string& error,
                    size_t* reached = nullptr) const;

    // Steps one start position may take before the call is abandoned as too complex.
    static constexpr uint32_t kMatchLimit = 10'000'000;
    // Memory one match may use for its backtracking, in KiB: the JIT's stack, or the
    // interpreter's heap where that stack could not be made.
    static constexpr uint32_t kHeapLimitKiB = 512 * 1024;
    // Processor time one call (Find, FindAll or Replace) may spend matching, in all: past it the
    // call stops with kStopped within a few items of the pattern.
    static constexpr uint32_t kCallBudgetMs = 1000;
    // Tests and the fuzz target: the budget of the calls that follow (0: kCallBudgetMs again).
    static void SetCallBudgetMsForTests(uint32_t ms);

private:
    struct SState;
    std::u32string m_pattern;
    void* m_code = nullptr;               // pcre2_code_32
    mutable void* m_wholeCode = nullptr;  // the same anchored at both ends, made when first needed
};

}  // namespace stringlib::regex
