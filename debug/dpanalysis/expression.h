// A watch or condition expression: a C-like text over the script's variables (operators with
// the usual binding levels, four casts, member and element access, a conditional, reference
// identity compares, literals; no assignment, no calls), read into a token tree and evaluated
// against the paused machine each time it is asked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "debug/dpanalysis/tokenresult.h"
#include "debug/dpanalysis/tokens.h"

namespace dpanalysis {

class CExpression {
public:
    CExpression() = default;
    ~CExpression();
    CExpression(const CExpression&) = delete;
    CExpression& operator=(const CExpression&) = delete;

    // Drops the tree held so far and reads the text; false (and no tree) when the text does not
    // read to its end, or is empty or blank.
    bool Parse(std::string_view text);
    // The value's text; false (out untouched) without a tree or when the value is not valid.
    bool EvaluateToString(std::string& out, const SVMInterfaces& vm) const;
    // False without a tree or for a value that is not valid; numbers are true when not 0 (NaN
    // included); any other valid value is true.
    bool EvaluateToBool(const SVMInterfaces& vm) const;
    // The value itself (not valid without a tree).
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const;
    bool HasTree() const { return m_root != nullptr; }

private:
    IToken* m_root = nullptr;
};

// The parser's readers. Each works on the remaining text and returns the characters it consumed
// (0 on failure, with a null token). The bracketed forms may report one character more than was
// left when their closer is missing at the very end of the text.
//
// operandMode is the parser's mode flag: readers that leave it as it came switch the mode, a
// prefix (unary operator, cast) or a subscript flips it so that the mode stays.
size_t ParseTokens(IToken*& tree, std::string_view text, char terminator, int32_t nesting = 0);
size_t ReadOperandToken(IToken*& token, bool& operandMode, std::string_view text, int32_t nesting = 0);
size_t ReadOperatorToken(IToken*& token, bool& operandMode, std::string_view text, int32_t nesting = 0);
size_t ReadCharLiteral(IToken*& token, std::string_view text);
size_t ReadStringLiteral(IToken*& token, std::string_view text);
size_t ReadNumberLiteral(IToken*& token, std::string_view text);
size_t ReadEscape(char& out, std::string_view text);
bool IsDelimiter(char c);

}  // namespace dpanalysis
