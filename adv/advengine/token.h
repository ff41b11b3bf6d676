// The lexical layer of scenario text: tokens with their line and column, the analyser that reads
// them one at a time from a cp932 byte range (blanks and comments skipped), and the cursor with
// backtracking marks that the line parser walks over a function's stored body tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace advengine {

// Token kinds; the numbers are the system's own.
enum ETokenKind : int32_t {
    kTokenEndOfText = -3,
    kTokenNone = 0,  // the default token, and the end token of a token list
    kTokenWord = 1,
    kTokenNumber = 2,
    kTokenReal = 3,     // digits with one "." (a trailing "f" is dropped)
    kTokenString = 4,   // in double quotes, quotes removed
    kTokenMessage = 5,  // in single quotes, quotes removed
    kTokenOpenParen = 6,
    kTokenCloseParen = 7,
    kTokenComma = 8,
    kTokenDot = 9,
    kTokenSemicolon = 12,
    kTokenOpenBracket = 13,
    kTokenCloseBracket = 14,
    kTokenOpenBrace = 15,
    kTokenCloseBrace = 16,
    kTokenMinus = 18,
    kTokenEquals = 28,  // one "="; "==" is two tokens
};

class CToken {
public:
    CToken() = default;
    // Line and column 0: the analyser sets them after reading the token.
    CToken(int32_t kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    virtual ~CToken() = default;
    CToken(const CToken&) = default;
    CToken(CToken&&) = default;
    CToken& operator=(const CToken&) = default;
    CToken& operator=(CToken&&) = default;

    static CToken EndOfText() { return CToken(kTokenEndOfText, std::string()); }

    int32_t GetKind() const { return m_kind; }
    const std::string& GetText() const { return m_text; }
    // 1-based line of the first byte; -1 when the position lies outside the text.
    int32_t GetLine() const { return m_line; }
    // 1-based column of the first byte, in characters (a double-byte character counts once).
    int32_t GetColumn() const { return m_column; }
    void SetPosition(int32_t line, int32_t column) {
        m_line = line;
        m_column = column;
    }
    bool Is(int32_t kind) const { return m_kind == kind; }
    bool IsWord(const char* text) const { return m_kind == kTokenWord && m_text == text; }

private:
    int32_t m_kind = kTokenNone;
    std::string m_text;
    int32_t m_line = 0;
    int32_t m_column = 0;
};

// Reads tokens from [begin, end) without owning the bytes, which must outlive it. The analyser
// never reads at or beyond the end: every look at a following byte finds nothing there.
class CTokenAnalyser {
public:
    CTokenAnalyser(const char* begin, const char* end);
    virtual ~CTokenAnalyser() = default;

    // The next token, consumed. At the end: the end-of-text token, again and again.
    CToken NextToken();
    // As NextToken, but for callers that only look at kinds and word texts while skipping: the
    // token's position is not worked out and a string's text is not kept.
    CToken SkipToken();
    // True when only blanks and comments are left; consumes nothing.
    bool IsEnd();
    // Puts the last token read, with the blanks and comments before it, back in front.
    void Unget() { m_cursor = m_tokenStart; }

    // The position stack.
    void PushPosition() { m_positions.push_back(m_cursor); }
    void DropPosition() {
        if (!m_positions.empty()) m_positions.pop_back();
    }
    void RestorePosition() {
        if (m_positions.empty()) return;
        m_cursor = m_positions.back();
        m_positions.pop_back();
    }

    // Where the next read starts, and a jump back or forward to such a place (one this analyser
    // reached earlier); the position stack is dropped. Positions come out as from a fresh read.
    const char* GetCursor() const { return m_cursor; }
    void Seek(const char* at) {
        m_cursor = m_tokenStart = at;
        m_positions.clear();
    }

    // Line and column of a byte of the range (an offset equal to the length gives line -1).
    void PositionOf(const char* at, int32_t& line, int32_t& column);

private:
    void SkipBlanksAndComments();
    // Skips one comment at the cursor; false when none starts there.
    bool SkipComment();
    void SkipToLineEnd();
    CToken ReadToken(bool keepStrings);
    CToken ReadWord();
    CToken ReadNumber();
    CToken ReadString(char quote, int32_t kind, bool keep);
    bool IsLeadAt(const char* p) const;

    const char* m_tokenStart;
    const char* m_cursor;
    const char* m_begin;
    const char* m_end;
    std::vector<const char*> m_positions;
    // Offsets of the first byte of every line: line n (1-based) starts at m_lineStarts[n - 1].
    std::vector<uint32_t> m_lineStarts;
    // The last position worked out: tokens come mostly in order, so the next one usually lies on
    // the same line, after it, and its column is counted on from there.
    size_t m_lastLine = 0;  // index into m_lineStarts
    const char* m_lastAt = nullptr;
    int32_t m_lastColumn = 1;
};

// A cursor with marks over a vector of tokens that it does not own.
class CTokenList {
public:
    CTokenList(const CToken* first, const CToken* end) : m_cursor(first), m_first(first), m_end(end) {}
    virtual ~CTokenList() = default;

    // The token at the cursor, which then moves on; at the end the kind-0 end token, the cursor
    // staying.
    const CToken& Next() {
        if (m_cursor >= m_end) return m_endToken;
        return *m_cursor++;
    }
    // Back one token, unless at the first.
    void Unget() {
        if (m_cursor > m_first) --m_cursor;
    }
    bool IsEnd() const { return m_cursor >= m_end; }
    // The token at the cursor without moving (the end token at the end).
    const CToken& Peek() const { return m_cursor >= m_end ? m_endToken : *m_cursor; }

    void Mark() { m_marks.push_back(m_cursor); }
    void Commit() {
        if (!m_marks.empty()) m_marks.pop_back();
    }
    void Restore() {
        if (m_marks.empty()) return;
        m_cursor = m_marks.back();
        m_marks.pop_back();
    }

private:
    CToken m_endToken;
    const CToken* m_cursor;
    const CToken* m_first;
    const CToken* m_end;
    std::vector<const CToken*> m_marks;
};

}  // namespace advengine
