// The EX text lexer: cp932 bytes to tokens with line numbers. It never decodes characters; it
// only steps over two-byte characters whole, so a trail byte is never taken for punctuation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/formatconstants.h"

namespace exfile {

// Token kinds. The numbers are internal; the parser and the expression evaluator use the names.
enum ETokenKind : int32_t {
    kTokError = 0,
    kTokEnd = 1,
    kTokKeyword = 2,    // const int string float key
    kTokDirective = 3,  // #EX #define #include #gamename #EOF
    kTokSemicolon = 4,
    kTokComma = 5,
    kTokOpenParen = 6,
    kTokCloseParen = 7,
    kTokOpenBrace = 8,
    kTokCloseBrace = 9,
    kTokOpenBracket = 10,
    kTokCloseBracket = 11,
    kTokEquals = 12,
    kTokStar = 13,
    kTokSlash = 14,
    kTokPlus = 15,
    kTokMinus = 16,
    kTokNumber = 17,  // decimal digits (one dot at most), hex as signed decimal, true, false
    kTokString = 18,  // the content, escapes resolved
    kTokIdentifier = 19,
    kTokLess = 20,
    kTokGreater = 21,
    kTokUnary = 22,       // made by the expression evaluator only
    kTokShiftLeft = 23,   // made by the expression evaluator only
    kTokShiftRight = 24,  // made by the expression evaluator only
    kTokPercent = 25,
    kTokAmpersand = 26,
    kTokBar = 27,
    kTokCaret = 28,
    kTokTilde = 29,
    kTokAt = 30,
    kTokEmvo = 31,       // "::name" (text: the name), or a lone ":" (empty text)
    kTokLineBreak = 32,  // a line feed inside braces; text ";"
};

struct SToken {
    std::string text;    // the value text; later stages may replace it
    std::string source;  // the text as lexed; messages quote it
    int32_t kind = kTokError;
    int32_t line = 0;  // 1-based; -1 outside the line table; 0 for tokens made by later stages
};

SToken MakeToken(int32_t kind, const std::string& text, int32_t line);

// The analysis error log, one line per message (cp932): the message alone; at a token
// "　%4d行目: 【source】message" (the message alone for a null token).
void AppendLog(std::string& log, const std::string& message);
void AppendLogAtToken(std::string& log, const std::string& message, const SToken* token);

class CTokenizer {
public:
    // Messages go to the log, one line each.
    explicit CTokenizer(std::string* log) : m_log(log) {}

    void Init(const char* begin, const char* end);
    // Every token of the buffer in order. False at the first lexical error (the tokens before it
    // stay in the vector; the caller discards them), or with a log line once more than
    // `maxTokens` tokens have been made (a token costs far more than the byte it may come from).
    bool Tokenize(std::vector<SToken>& out, size_t maxTokens = formatconst::kEXMaxTokens);

private:
    SToken Next(int32_t depth);
    // 1: skipped a comment, 0: none here, -1: an unclosed block comment (logged).
    int SkipComment();
    bool SkipWhite(int32_t depth);
    SToken Word(int32_t line);
    SToken String(int32_t line);
    SToken Emvo(int32_t line);
    SToken Number(int32_t line);
    // Scans a word from m_pos: up to the first delimiter, two-byte characters whole.
    std::string ScanWord();
    bool IsDelimiterAt(size_t pos) const;
    int32_t LineAt(size_t pos) const;
    void Log(const std::string& line);
    // A lexical error with the parser's line prefix ("　   3行目: ").
    void LogAtLine(int32_t line, const std::string& message);
    SToken Error();

    std::string* m_log;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    // Where each line starts; a position's line is found by a binary search.
    std::vector<size_t> m_lineStarts;
};

}  // namespace exfile
