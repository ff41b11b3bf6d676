// Typed values of EX text numbers and the constant-expression evaluator (infix tokens to
// postfix, then evaluated). 32-bit int arithmetic wraps; nothing here traps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/extokenizer.h"

namespace exfile {

// Both numeric fields are always filled: an int carries its float conversion, a float its value
// truncated toward zero.
struct SNumericValue {
    enum EKind : int32_t { kInvalid = 0, kInt = 1, kFloat = 2 };
    int32_t kind = kInvalid;
    int32_t i = 0;
    float f = 0.0f;

    static SNumericValue Int(int32_t v);
    static SNumericValue Float(float v);
};

// A float truncated toward zero as the 32-bit conversion instruction does: NaN and values out of
// the int range give INT32_MIN.
int32_t TruncateToInt(float value);

// An optional sign, then only digits (an empty text and a sign alone pass).
bool IsIntegerText(const std::string& text);
// An optional sign, then digits and exactly one dot.
bool IsFloatText(const std::string& text);
// Integer text as int (a digit string past 32 bits keeps its low 32 bits), else float text as
// float, else "true" 1 and "false" 0; anything else the invalid value.
SNumericValue ValueFromText(const std::string& text);

class CReversePolishNotation {
public:
    CReversePolishNotation() = default;
    virtual ~CReversePolishNotation() = default;

    // False only for an end-of-input token.
    bool Convert(const std::vector<SToken>& tokens);
    // False unless converted, on division by zero, or when the postfix leaves not exactly one
    // value.
    bool Calculate(SNumericValue& out) const;

private:
    void Push(const SToken& token);
    void PushOperator(const SToken& token);

    std::vector<SToken> m_output;
    std::vector<SToken> m_stack;
    int32_t m_previous = kTokEnd;
    bool m_converted = false;
};

}  // namespace exfile
