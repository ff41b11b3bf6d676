/*
 * Turns a cp932 byte buffer into tokens in one forward pass. Init must come first: it sets the
 * buffer and builds the table of line starts, and as the bytes are not copied they have to outlive
 * Tokenize. Tokenize asks Next for one token at a time and keeps the brace depth, which decides
 * whether a line feed is blank space or a token. Next skips comments and blanks, then picks a
 * scanner by the first byte. The scanners share m_pos and move it past what they take; a kTokError
 * token ends the run.
 */
#include "exfile/extokenizer.h"

#include <algorithm>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"

namespace exfile {

namespace {

// The cp932 full-width space is the pair 0x81 0x40. The length test keeps a last lone byte from
// being read past.
bool IsFullWidthSpace(const uint8_t* p, size_t left) { return left >= 2 && p[0] == 0x81 && p[1] == 0x40; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(uint8_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// kTokError here means "no punctuation", not a lexical error: Next goes on to try a number or a
// word. A byte with a case here must also be a delimiter in IsDelimiterAt, or words would swallow
// it.
int32_t SinglePunctuation(uint8_t c) {
    switch (c) {
    case ';': return kTokSemicolon;
    case ',': return kTokComma;
    case '(': return kTokOpenParen;
    case ')': return kTokCloseParen;
    case '{': return kTokOpenBrace;
    case '}': return kTokCloseBrace;
    case '[': return kTokOpenBracket;
    case ']': return kTokCloseBracket;
    case '=': return kTokEquals;
    case '*': return kTokStar;
    case '/': return kTokSlash;
    case '+': return kTokPlus;
    case '-': return kTokMinus;
    case '<': return kTokLess;
    case '>': return kTokGreater;
    case '%': return kTokPercent;
    case '&': return kTokAmpersand;
    case '|': return kTokBar;
    case '^': return kTokCaret;
    case '~': return kTokTilde;
    case '@': return kTokAt;
    default: return kTokError;
    }
}

}  // namespace

// Text and source start out equal. Later stages may overwrite the text, as when an Emvo name
// becomes its value, while messages go on quoting the source.
SToken MakeToken(int32_t kind, const std::string& text, int32_t line) {
    SToken t;
    t.text = text;
    t.source = text;
    t.kind = kind;
    t.line = line;
    return t;
}

void AppendLog(std::string& log, const std::string& message) {
    log += message;
    log += '\n';
}

void AppendLogAtToken(std::string& log, const std::string& message, const SToken* token) {
    if (!token) {
        AppendLog(log, message);
        return;
    }
    static const std::string format = common::Cp932("\u3000%4d行目: 【%s】%s");
    AppendLog(log, common::FormatString(format, token->line, token->source, message));
}

void CTokenizer::Init(const char* begin, const char* end) {
    m_data = reinterpret_cast<const uint8_t*>(begin);
    // A null begin, or an end not past it, gives an empty buffer, for which Tokenize returns true
    // without tokens.
    m_size = (begin && end > begin) ? static_cast<size_t>(end - begin) : 0;
    m_pos = 0;
    m_lineStarts.assign(1, 0);
    for (size_t i = 0; i < m_size; ++i)
        if (m_data[i] == '\n') m_lineStarts.push_back(i + 1);
}

void CTokenizer::Log(const std::string& line) {
    if (m_log) *m_log += line + "\n";
}

void CTokenizer::LogAtLine(int32_t line, const std::string& message) {
    // The line as parser messages give it, so an author finds the fault in the file.
    static const std::string format = common::Cp932("\u3000%4d行目: ");
    Log(common::FormatString(format, line) + message);
}

SToken CTokenizer::Error() { return MakeToken(kTokError, std::string(), LineAt(m_pos)); }

int32_t CTokenizer::LineAt(size_t pos) const {
    if (pos >= m_size) return -1;
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return static_cast<int32_t>(after - m_lineStarts.begin());
}

bool CTokenizer::Tokenize(std::vector<SToken>& out, size_t maxTokens) {
    out.clear();
    int32_t depth = 0;
    for (;;) {
        SToken t = Next(depth);
        if (t.kind == kTokError) return false;
        if (t.kind == kTokEnd) return true;
        // Tested before the push, so exactly maxTokens tokens still pass. The end token is not
        // stored and does not count.
        if (out.size() >= maxTokens) {
            Log(common::Cp932(common::FormatString("【字句解析エラー】トークンが多すぎます【上限 %d トークン】",
                                                   formatconst::kEXMaxTokens)));
            return false;
        }
        // The depth changes only after the brace is lexed, so the line feed right after "{"
        // already becomes kTokLineBreak. Surplus closing braces make it negative, which SkipWhite
        // treats like zero.
        if (t.kind == kTokOpenBrace) ++depth;
        if (t.kind == kTokCloseBrace) --depth;
        out.push_back(std::move(t));
    }
}

// pos must be the start of a character, since trail bytes such as 0x5B and 0x7C equal "[" and "|".
// The end of the buffer counts as a delimiter, which is what stops ScanWord there. "#" and "." are
// not delimiters: "#define" is one word, and "a.b" reaches Word whole to be refused.
bool CTokenizer::IsDelimiterAt(size_t pos) const {
    if (pos >= m_size) return true;
    if (IsFullWidthSpace(m_data + pos, m_size - pos)) return true;
    switch (m_data[pos]) {
    case ' ':
    case '"':
    case '\'':
    case '\r':
    case '\n':
    case '\t':
    case '(':
    case ')':
    case ',':
    case ';':
    case '[':
    case ']':
    case '{':
    case '}':
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '%':
    case '&':
    case '|':
    case '~':
    case '^':
    case '=':
    case '@': return true;
    default: return false;
    }
}

int CTokenizer::SkipComment() {
    if (m_pos >= m_size) return 0;
    const uint8_t c = m_data[m_pos];
    const uint8_t next = m_pos + 1 < m_size ? m_data[m_pos + 1] : 0;
    // A full stop opens a comment only at the very start of a line or after a zero byte; an
    // indented one does not.
    const bool lineComment = (c == '#' && next == '#') || (c == '/' && next == '/') ||
                             (c == '.' && (m_pos == 0 || m_data[m_pos - 1] == '\n' || m_data[m_pos - 1] == 0));
    if (lineComment) {
        // Up to the line feed, which stays: inside braces it still ends the row, so a comment
        // after a row's trailing comma does not join the next line to it. No cp932 trail byte is
        // a line feed, so one after a lead byte (UTF-8 text, a cut character) ends the comment too.
        const void* feed = std::memchr(m_data + m_pos, '\n', m_size - m_pos);
        m_pos = feed ? static_cast<size_t>(static_cast<const uint8_t*>(feed) - m_data) : m_size;
        return 1;
    }
    if (c == '/' && next == '*') {
        const size_t open = m_pos;
        int32_t depth = 1;
        size_t i = m_pos + 2;
        while (i < m_size) {
            const uint8_t b = m_data[i];
            if (common::IsSJISLeadByte(b)) {
                i += 2;
                continue;
            }
            const uint8_t after = i + 1 < m_size ? m_data[i + 1] : 0;
            if (b == '/' && after == '*') {
                ++depth;
                i += 2;
            } else if (b == '*' && after == '/') {
                i += 2;
                if (--depth == 0) {
                    m_pos = i;
                    return 1;
                }
            } else {
                ++i;
            }
        }
        Log(common::Cp932("【字句解析エラー】(") + std::to_string(LineAt(open)) +
            common::Cp932("): /* で開始されたコメントアウトが閉じられずにファイル終端に到達しました。"));
        m_pos = m_size;
        return -1;
    }
    return 0;
}

// A line feed is blank only outside braces; inside, it is left for Next to turn into a token.
bool CTokenizer::SkipWhite(int32_t depth) {
    const size_t start = m_pos;
    while (m_pos < m_size) {
        const uint8_t c = m_data[m_pos];
        if (c == '\t' || c == '\r' || c == ' ' || (c == '\n' && depth <= 0)) {
            ++m_pos;
        } else if (IsFullWidthSpace(m_data + m_pos, m_size - m_pos)) {
            m_pos += 2;
        } else {
            break;
        }
    }
    return m_pos != start;
}

SToken CTokenizer::Next(int32_t depth) {
    // Comments and blanks may alternate, so this repeats until a round finds neither. A "/" that
    // opens a comment is thus gone before the punctuation test.
    for (;;) {
        const int comment = SkipComment();
        if (comment < 0) return Error();
        const bool white = SkipWhite(depth);
        if (comment == 0 && !white) break;
    }
    const int32_t line = LineAt(m_pos);
    if (m_pos >= m_size) return MakeToken(kTokEnd, std::string(), line);
    const uint8_t c = m_data[m_pos];
    if (common::IsSJISLeadByte(c)) return Word(line);
    if (c == '\n') {
        ++m_pos;
        return MakeToken(kTokLineBreak, ";", line);
    }
    if (c == '"') return String(line);
    if (c == ':') return Emvo(line);
    const int32_t punct = SinglePunctuation(c);
    if (punct != kTokError) {
        ++m_pos;
        return MakeToken(punct, std::string(1, static_cast<char>(c)), line);
    }
    if (IsDigit(c)) return Number(line);
    // A delimiter that is not punctuation, such as a single quote, also lands here; ScanWord then
    // takes nothing and Word reports an empty name.
    return Word(line);
}

std::string CTokenizer::ScanWord() {
    const size_t start = m_pos;
    while (!IsDelimiterAt(m_pos)) {
        m_pos += common::IsSJISLeadByte(m_data[m_pos]) ? 2 : 1;
        // A lead byte that ends the buffer steps one too far; without this the length below would
        // run past the data.
        if (m_pos > m_size) m_pos = m_size;
    }
    return std::string(reinterpret_cast<const char*>(m_data + start), m_pos - start);
}

SToken CTokenizer::Word(int32_t line) {
    const size_t start = m_pos;
    const std::string word = ScanWord();
    if (word.empty()) {
        LogAtLine(line, common::Cp932("【字句解析エラー】定義名が空です"));
        return Error();
    }
    // Only a single-byte full stop counts; a trail byte is never 0x2E, but walk pairs anyway.
    for (size_t i = 0; i < word.size();) {
        const auto b = static_cast<uint8_t>(word[i]);
        if (common::IsSJISLeadByte(b)) {
            i += 2;
            continue;
        }
        if (b == '.') {
            LogAtLine(line, common::Cp932("【字句解析エラー】定義名にドット「.」は使えません。【") + word +
                                common::Cp932("】"));
            m_pos = start;
            return Error();
        }
        ++i;
    }
    int32_t kind = kTokIdentifier;
    // The match is case-sensitive. true and false become number tokens, which CheckNumbers later
    // accepts by name.
    if (word == "const" || word == "int" || word == "string" || word == "float" || word == "key") {
        kind = kTokKeyword;
    } else if (word == "#EX" || word == "#define" || word == "#include" || word == "#gamename" || word == "#EOF") {
        kind = kTokDirective;
    } else if (word == "true" || word == "false") {
        kind = kTokNumber;
    }
    return MakeToken(kind, word, line);
}

SToken CTokenizer::String(int32_t line) {
    ++m_pos;  // the opening quote
    std::string text;
    while (m_pos < m_size) {
        const uint8_t c = m_data[m_pos];
        // The pair is copied whole before the quote and escape tests, because a trail byte can be
        // 0x5C, the backslash, as in 0x95 0x5C.
        if (common::IsSJISLeadByte(c)) {
            text += static_cast<char>(c);
            if (m_pos + 1 < m_size) text += static_cast<char>(m_data[m_pos + 1]);
            m_pos += 2;
            continue;
        }
        if (c == '"') {
            ++m_pos;
            return MakeToken(kTokString, text, line);
        }
        if (c == '\r' || c == '\n') {
            LogAtLine(line,
                      common::Cp932("【字句解析エラー】文字列中に改行が行われました。【") + text + common::Cp932("】"));
            return Error();
        }
        if (c == '\\') {
            if (m_pos + 1 >= m_size) {
                text += '\\';
                ++m_pos;
                continue;
            }
            const uint8_t e = m_data[m_pos + 1];
            if (e == 'n') {
                text += '\n';
                m_pos += 2;
            } else if (e == '"' || e == '\\') {
                text += static_cast<char>(e);
                m_pos += 2;
            } else {
                // An unknown escape keeps its backslash, so "\t" stays two characters. An escaped
                // lead byte takes its trail byte along, which could otherwise be read as another
                // escape.
                text += '\\';
                text += static_cast<char>(e);
                m_pos += 2;
                if (common::IsSJISLeadByte(e) && m_pos < m_size) text += static_cast<char>(m_data[m_pos++]);
            }
            continue;
        }
        text += static_cast<char>(c);
        ++m_pos;
    }
    if (m_pos > m_size) m_pos = m_size;
    return MakeToken(kTokString, text, line);  // the end of the buffer closes the string
}

SToken CTokenizer::Emvo(int32_t line) {
    ++m_pos;
    // After a single ":" only that byte is used up and the text is empty. "::" at the very end
    // gives the same token, but "::" before a delimiter is an error.
    if (m_pos >= m_size || m_data[m_pos] != ':') return MakeToken(kTokEmvo, std::string(), line);
    ++m_pos;
    if (m_pos >= m_size) return MakeToken(kTokEmvo, std::string(), line);
    const std::string name = ScanWord();
    if (name.empty()) {
        LogAtLine(line, common::Cp932("【字句解析エラー】Emvo定数名が空です"));
        return Error();
    }
    return MakeToken(kTokEmvo, name, line);
}

SToken CTokenizer::Number(int32_t line) {
    const size_t start = m_pos;
    if (m_pos + 1 < m_size && m_data[m_pos + 1] == 'x') {
        m_pos += 2;
        const size_t digits = m_pos;
        while (m_pos < m_size && IsHexDigit(m_data[m_pos])) ++m_pos;
        if (m_pos == digits) return MakeToken(kTokNumber, "0", line);
        // More than eight significant digits do not fit in 32 bits: refused, not cut.
        size_t first = digits;
        while (first < m_pos && m_data[first] == '0') ++first;
        // Leading zeros do not count: 0x000000001F has two significant digits and passes.
        if (m_pos - first > 8) {
            LogAtLine(line, common::Cp932("【字句解析エラー】16進数は0x00000000～0xFFFFFFFFの範囲で記述して下さい"));
            return Error();
        }
        uint32_t value = 0;
        for (size_t i = first; i < m_pos; ++i) {
            const uint8_t h = m_data[i];
            // Setting bit 0x20 folds upper case onto lower: "F" becomes "f", and 'f' - 'a' + 10 is
            // 15.
            const uint32_t d = IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10;
            value = value * 16 + d;
        }
        // The 32 bits are read as signed, so 0xFFFFFFFF gives the text "-1". A decimal number
        // never carries its sign; there the minus is a token of its own.
        return MakeToken(kTokNumber, std::to_string(static_cast<int32_t>(value)), line);
    }
    bool dot = false;
    while (m_pos < m_size) {
        const uint8_t c = m_data[m_pos];
        if (IsDigit(c)) {
            ++m_pos;
        } else if (c == '.' && !dot) {
            // A second dot ends the number: "1.2.3" gives 1.2, and the remaining ".3" goes to
            // Word, which refuses it.
            dot = true;
            ++m_pos;
        } else {
            break;
        }
    }
    const std::string text(reinterpret_cast<const char*>(m_data + start), m_pos - start);
    // The suffix is consumed but not stored: "1.5f" gives "1.5". Without a dot, "1f" is the number
    // 1 followed by the word f.
    if (dot && m_pos < m_size && m_data[m_pos] == 'f' && IsDelimiterAt(m_pos + 1)) ++m_pos;
    return MakeToken(kTokNumber, text, line);
}

}  // namespace exfile
