/*
 * Splits a cp932 byte range into tokens on demand. NextToken and SkipToken share one path:
 * remember the cursor in m_tokenStart, pass over blanks and comments, then let ReadToken choose a
 * reader from the first byte. The readers move m_cursor past what they take, and Unget can go back
 * one read because m_tokenStart holds a single place. NextToken also turns the token's place into
 * line and column, using the table of line starts built by the constructor and a cache of the last
 * position. Double-byte characters are stepped over whole, since a second byte can have the value
 * of an ASCII sign such as a bracket or backslash.
 */
#include "adv/advengine/token.h"

#include <algorithm>
#include <cstring>

#include "foundation/common/sjis.h"

namespace advengine {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// kTokenNone is 0, so ReadToken can use the result directly as its test for a one-byte token.
int32_t OneByteKind(char c) {
    switch (c) {
    case '(': return kTokenOpenParen;
    case ')': return kTokenCloseParen;
    case ',': return kTokenComma;
    case '.': return kTokenDot;
    case ';': return kTokenSemicolon;
    case '[': return kTokenOpenBracket;
    case ']': return kTokenCloseBracket;
    case '{': return kTokenOpenBrace;
    case '}': return kTokenCloseBrace;
    case '-': return kTokenMinus;
    case '=': return kTokenEquals;
    default: return kTokenNone;
    }
}

// The bytes that end a word. "=" is not among them: "a=b" is one word, while "a =b" gives "a", "="
// and "b". "-" is, so "a-b" gives three tokens.
bool IsOneByteDelimiter(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '.':
    case ';':
    case '[':
    case ']':
    case '{':
    case '}':
    case '-':
    case '/': return true;
    default: return false;
    }
}

}  // namespace

CTokenAnalyser::CTokenAnalyser(const char* begin, const char* end)
    : m_tokenStart(begin), m_cursor(begin), m_begin(begin), m_end(end < begin ? begin : end) {
    // Sized once: a text of line feeds alone costs four bytes a byte, not twice that.
    m_lineStarts.reserve(static_cast<size_t>(std::count(m_begin, m_end, '\n')) + 1);
    m_lineStarts.push_back(0);
    for (const char* p = m_begin; p < m_end;) {
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(m_end - p));
        if (!lf) break;
        p = static_cast<const char*>(lf) + 1;
        m_lineStarts.push_back(static_cast<uint32_t>(p - m_begin));
    }
    m_lastAt = m_begin;
}

// Checks the bound itself, so callers may ask about m_end.
bool CTokenAnalyser::IsLeadAt(const char* p) const {
    return p < m_end && common::IsSJISLeadByte(static_cast<unsigned char>(*p));
}

// The line comes from the table of starts; the column is counted character by character, from the
// line start or from the last position worked out.
void CTokenAnalyser::PositionOf(const char* at, int32_t& line, int32_t& column) {
    const auto offset = static_cast<size_t>(at - m_begin);
    const size_t length = static_cast<size_t>(m_end - m_begin);
    // The line whose start is the last one at or before the offset.
    size_t index = m_lastLine;
    const bool sameLine =
        m_lineStarts[index] <= offset && (index + 1 >= m_lineStarts.size() || offset < m_lineStarts[index + 1]);
    if (!sameLine) {
        index = static_cast<size_t>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) -
                                    m_lineStarts.begin()) -
                1;
    }
    line = offset < length ? static_cast<int32_t>(index) + 1 : -1;

    const char* p = m_begin + m_lineStarts[index];
    int32_t count = 0;
    // Counting can resume from the cached place only when it is not past the target; after an
    // Unget or Seek backwards the count begins again at the line start.
    if (sameLine && m_lastAt <= at && m_lastAt >= p) {
        p = m_lastAt;
        count = m_lastColumn - 1;
    }
    while (p < at) {
        // A lead byte that is the last byte of the range counts as one character of one byte, so p
        // does not pass m_end.
        p += IsLeadAt(p) && p + 1 < m_end ? 2 : 1;
        ++count;
    }
    column = count + 1;
    m_lastLine = index;
    m_lastAt = p;
    m_lastColumn = column;
}

// Takes the line feed too, which leaves the cursor at a line start, where SkipComment can
// recognise a "." comment.
void CTokenAnalyser::SkipToLineEnd() {
    while (m_cursor < m_end) {
        if (IsLeadAt(m_cursor)) {
            m_cursor = std::min(m_cursor + 2, m_end);
            continue;
        }
        if (*m_cursor++ == '\n') return;
    }
}

bool CTokenAnalyser::SkipComment() {
    if (m_cursor >= m_end) return false;
    const char c = *m_cursor;
    const bool hasNext = m_cursor + 1 < m_end;
    // Both bytes must be the same sign: "//" and "##" start a comment, "/#" does not.
    if ((c == '/' || c == '#') && hasNext && m_cursor[1] == c) {
        SkipToLineEnd();
        return true;
    }
    // A "." opens a comment only as the first byte of the text or right after a line feed or NUL.
    // After an indent it is an ordinary dot token. Testing m_begin first keeps m_cursor[-1] inside
    // the range.
    if (c == '.' && (m_cursor == m_begin || m_cursor[-1] == '\n' || m_cursor[-1] == '\0')) {
        SkipToLineEnd();
        return true;
    }
    if (c == '/' && hasNext && m_cursor[1] == '*') {
        m_cursor += 2;
        int32_t depth = 1;
        while (m_cursor < m_end) {
            if (IsLeadAt(m_cursor)) {
                m_cursor = std::min(m_cursor + 2, m_end);
            } else if (m_cursor + 1 < m_end && m_cursor[0] == '/' && m_cursor[1] == '*') {
                ++depth;
                m_cursor += 2;
            } else if (m_cursor + 1 < m_end && m_cursor[0] == '*' && m_cursor[1] == '/') {
                m_cursor += 2;
                if (--depth == 0) break;
            } else {
                ++m_cursor;
            }
        }
        return true;
    }
    return false;
}

// Each pass takes at most one comment and then a run of blanks, and the loop ends when a pass
// moves nothing. That handles comments and blanks in any alternation.
void CTokenAnalyser::SkipBlanksAndComments() {
    while (m_cursor < m_end) {
        const char* before = m_cursor;
        SkipComment();
        while (m_cursor < m_end) {
            if (IsBlank(*m_cursor)) {
                ++m_cursor;
            } else if (static_cast<unsigned char>(*m_cursor) == 0x81 && m_cursor + 1 < m_end && m_cursor[1] == 0x40) {
                m_cursor += 2;
            } else {
                break;
            }
        }
        if (m_cursor == before) break;
    }
}

CToken CTokenAnalyser::NextToken() {
    // Set before the blanks are skipped, so that Unget puts them back as well.
    m_tokenStart = m_cursor;
    SkipBlanksAndComments();
    int32_t line = 0, column = 0;
    // Worked out before ReadToken moves the cursor off the token's first byte. At the end of the
    // text the offset equals the length, so the end token gets line -1.
    PositionOf(m_cursor, line, column);
    CToken token = ReadToken(true);
    token.SetPosition(line, column);
    return token;
}

CToken CTokenAnalyser::SkipToken() {
    m_tokenStart = m_cursor;
    SkipBlanksAndComments();
    return ReadToken(false);
}

// The trial read overwrites m_tokenStart, so a later Unget no longer reaches the token read before
// this call.
bool CTokenAnalyser::IsEnd() {
    const bool end = SkipToken().Is(kTokenEndOfText);
    Unget();
    return end;
}

// Short of the end, each branch must consume at least one byte. ReadWord stops at once on a
// delimiter, so a sign added to IsOneByteDelimiter needs its own branch here or in OneByteKind, or
// the reader would return empty words without moving.
CToken CTokenAnalyser::ReadToken(bool keepStrings) {
    if (m_cursor >= m_end) return CToken::EndOfText();
    const char c = *m_cursor;
    if (IsLeadAt(m_cursor)) return ReadWord();
    if (c == '"') return ReadString('"', kTokenString, keepStrings);
    if (c == '\'') return ReadString('\'', kTokenMessage, keepStrings);
    if (const int32_t kind = OneByteKind(c)) {
        ++m_cursor;
        return CToken(kind, std::string(1, c));
    }
    if (c >= '0' && c <= '9') return ReadNumber();
    if (c == '/') {
        // A slash that starts no comment is a word of its own, so that the reader always moves
        // on and the parser reports it where it stands.
        ++m_cursor;
        return CToken(kTokenWord, "/");
    }
    return ReadWord();
}

CToken CTokenAnalyser::ReadWord() {
    const char* start = m_cursor;
    bool padded = false;
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        if (IsOneByteDelimiter(c)) break;
        if (IsLeadAt(m_cursor)) {
            if (m_cursor + 1 >= m_end) {
                // A lead byte without its second byte reads a zero second byte.
                m_cursor = m_end;
                padded = true;
                break;
            }
            if (static_cast<unsigned char>(c) == 0x81 && m_cursor[1] == 0x40) break;  // full-width space
            m_cursor += 2;
            continue;
        }
        ++m_cursor;
    }
    std::string text(start, static_cast<size_t>(m_cursor - start));
    if (padded) text.push_back('\0');
    return CToken(kTokenWord, std::move(text));
}

// Takes digits and at most one dot: "1.2.3" reads as the real "1.2", a dot and the number "3". No
// sign is taken, so "-5" is a minus token and then a number.
CToken CTokenAnalyser::ReadNumber() {
    const char* start = m_cursor;
    bool dot = false;
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        if (c >= '0' && c <= '9') {
            ++m_cursor;
        } else if (c == '.' && !dot) {
            dot = true;
            ++m_cursor;
        } else {
            break;
        }
    }
    std::string text(start, static_cast<size_t>(m_cursor - start));
    if (!dot) return CToken(kTokenNumber, std::move(text));
    // A trailing "f" belongs to the real when a word could not go on after it.
    if (m_cursor < m_end && *m_cursor == 'f') {
        const char* after = m_cursor + 1;
        // "1.5f," gives the real "1.5" with the "f" dropped, but "1.5fx" gives "1.5" and then the
        // word "fx".
        const bool delimited = after >= m_end || IsOneByteDelimiter(*after) ||
                               (static_cast<unsigned char>(*after) == 0x81 && after + 1 < m_end && after[1] == 0x40);
        if (delimited) ++m_cursor;
    }
    return CToken(kTokenReal, std::move(text));
}

// Ends at the closing quote, a line end or the end of the text; an unclosed string still yields
// its token. With keep false the cursor takes the same path and only the text stays empty.
CToken CTokenAnalyser::ReadString(char quote, int32_t kind, bool keep) {
    ++m_cursor;
    std::string text;
    auto copy = [&](const char* p, size_t n) {
        if (keep) text.append(p, n);
    };
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        // Must come before the quote and backslash tests: a second byte may be 0x5C, which would
        // otherwise be taken for an escape.
        if (IsLeadAt(m_cursor)) {
            if (m_cursor + 1 < m_end) {
                copy(m_cursor, 2);
                m_cursor += 2;
            } else {
                copy(m_cursor, 1);
                copy("", 1);
                m_cursor = m_end;
            }
            continue;
        }
        // The line end is not consumed; the next read skips it as a blank.
        if (c == '\r' || c == '\n') break;
        if (c == quote) {
            ++m_cursor;
            break;
        }
        if (c == '\\') {
            if (m_cursor + 1 >= m_end) {
                copy(m_cursor, 1);
                m_cursor = m_end;
                break;
            }
            const char next = m_cursor[1];
            // An escaped quote loses its backslash and does not end the string. A doubled
            // backslash is taken as a pair below, so a quote right after it does close the string.
            if (next == quote) {
                copy(&quote, 1);
                m_cursor += 2;
                continue;
            }
            // Any other escape stays for the consumer: both bytes, a double-byte character whole.
            copy(m_cursor, 2);
            m_cursor += 2;
            if (common::IsSJISLeadByte(static_cast<unsigned char>(next))) {
                if (m_cursor < m_end) {
                    copy(m_cursor, 1);
                    ++m_cursor;
                } else {
                    copy("", 1);
                }
            }
            continue;
        }
        copy(m_cursor, 1);
        ++m_cursor;
    }
    return CToken(kind, keep ? std::move(text) : std::string());
}

}  // namespace advengine
