/*
 * Evaluates a tokenised arithmetic expression in two passes. Convert sends each token through
 * Push, which reorders them into postfix form with an operator stack, and Calculate then runs the
 * postfix list over a stack of values. Calculate answers false until a Convert has succeeded, and
 * it changes no member, so one conversion can be evaluated repeatedly. Every value carries both an
 * int and a float form, which lets operators mix the two kinds.
 */
#include "exfile/exexpression.h"

#include <cmath>
#include <cstdlib>

namespace exfile {

namespace {

// Keeps the low 32 bits, so int arithmetic done in 64 bits wraps around: 2147483647 + 1 gives
// -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A higher number binds tighter. The bitwise or falls to the default 0, below the other binary
// operators named here.
int32_t Precedence(const SToken& t) {
    switch (t.kind) {
    case kTokUnary: return 6;
    case kTokStar:
    case kTokSlash:
    case kTokPercent: return 5;
    case kTokPlus:
    case kTokMinus: return 4;
    case kTokShiftLeft:
    case kTokShiftRight: return 3;
    case kTokAmpersand: return 2;
    case kTokCaret: return 1;
    default: return 0;
    }
}

}  // namespace

SNumericValue SNumericValue::Int(int32_t v) {
    SNumericValue n;
    n.kind = kInt;
    n.i = v;
    // Filled for ints too, since mixed arithmetic reads f without looking at the kind. Large
    // values round: 16777217 becomes 16777216.
    n.f = static_cast<float>(v);
    return n;
}

SNumericValue SNumericValue::Float(float v) {
    SNumericValue n;
    n.kind = kFloat;
    n.f = v;
    n.i = TruncateToInt(v);
    return n;
}

int32_t TruncateToInt(float value) {
    // The lower bound is the next float below -2147483648, so that value itself still converts.
    // Written as a negated range so that NaN, which fails both comparisons, also gives INT32_MIN
    // instead of reaching the cast.
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// An empty text or a lone sign passes as well; ValueFromText checks for a digit itself.
bool IsIntegerText(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool IsFloatText(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    int dots = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '.')
            ++dots;
        else if (text[i] < '0' || text[i] > '9')
            return false;
    }
    // Exactly one dot is required, and exponents or suffixes are refused: "5." and ".5" pass,
    // "1e5" does not.
    return dots == 1;
}

SNumericValue ValueFromText(const std::string& text) {
    if (IsIntegerText(text)) {
        size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
        const bool negative = !text.empty() && text[0] == '-';
        if (i < text.size()) {
            uint32_t v = 0;
            // Unsigned, so long numbers wrap modulo 2^32: "4294967295" reads as -1, and
            // "-2147483648" comes out exact.
            for (; i < text.size(); ++i) v = v * 10u + static_cast<uint32_t>(text[i] - '0');
            if (negative) v = 0u - v;
            return SNumericValue::Int(static_cast<int32_t>(v));
        }
    }
    if (IsFloatText(text)) {
        // A lone dot (with or without a sign) holds no digits and reads as nothing.
        bool digit = false;
        for (char c : text) digit = digit || (c >= '0' && c <= '9');
        if (digit) {
            return SNumericValue::Float(std::strtof(text.c_str(), nullptr));
        }
    }
    if (text == "true") return SNumericValue::Int(1);
    if (text == "false") return SNumericValue::Int(0);
    return SNumericValue();
}

bool CReversePolishNotation::Convert(const std::vector<SToken>& tokens) {
    m_output.clear();
    m_stack.clear();
    // With no number or closing parenthesis before it, a leading minus counts as unary.
    m_previous = kTokEnd;
    m_converted = false;
    for (const SToken& t : tokens) {
        if (t.kind == kTokEnd) return false;
        Push(t);
    }
    while (!m_stack.empty()) {
        m_output.push_back(std::move(m_stack.back()));
        m_stack.pop_back();
    }
    m_converted = true;
    return true;
}

void CReversePolishNotation::Push(const SToken& token) {
    const int32_t previous = m_previous;
    m_previous = token.kind;
    switch (token.kind) {
    case kTokLess:
    case kTokGreater: {
        // Two in a row make a shift; a single one vanishes.
        if (previous != token.kind) return;
        SToken shift = token;
        shift.kind = token.kind == kTokLess ? kTokShiftLeft : kTokShiftRight;
        shift.text = token.kind == kTokLess ? "<<" : ">>";
        PushOperator(shift);
        return;
    }
    case kTokPlus:
    case kTokMinus:
    case kTokTilde:
    case kTokKeyword:
        // Without an operand on the left this is a prefix operator. It is stacked without popping
        // anything, because its operand has not reached the output yet; "- -2" therefore applies
        // the inner minus first. A prefix plus is dropped.
        if (previous != kTokNumber && previous != kTokCloseParen) {
            if (token.kind == kTokPlus) return;
            SToken unary = token;
            unary.kind = kTokUnary;
            m_stack.push_back(std::move(unary));
            return;
        }
        PushOperator(token);
        return;
    case kTokNumber: m_output.push_back(token); return;
    case kTokOpenParen: m_stack.push_back(token); return;
    case kTokCloseParen:
        while (!m_stack.empty()) {
            SToken top = std::move(m_stack.back());
            m_stack.pop_back();
            // The opening parenthesis is discarded here, so grouping survives only as the order of
            // the output.
            if (top.kind == kTokOpenParen) return;
            m_output.push_back(std::move(top));
        }
        return;
    default: PushOperator(token); return;
    }
}

void CReversePolishNotation::PushOperator(const SToken& token) {
    const int32_t own = Precedence(token);
    // Popping equal precedence makes operators group from the left: 10 - 4 - 3 becomes 10 4 - 3 -
    // and gives 3. The parenthesis test is needed because an opening parenthesis also has
    // precedence 0 and a bitwise or would pop it.
    while (!m_stack.empty() && m_stack.back().kind != kTokOpenParen && Precedence(m_stack.back()) >= own) {
        m_output.push_back(std::move(m_stack.back()));
        m_stack.pop_back();
    }
    m_stack.push_back(token);
}

bool CReversePolishNotation::Calculate(SNumericValue& out) const {
    if (!m_converted) return false;
    std::vector<SNumericValue> values;
    for (const SToken& t : m_output) {
        if (t.kind == kTokNumber) {
            values.push_back(ValueFromText(t.text));
            continue;
        }
        if (t.kind == kTokUnary) {
            if (values.empty()) continue;
            SNumericValue& v = values.back();
            if (t.text == "-") {
                if (v.kind == SNumericValue::kInt)
                    v = SNumericValue::Int(Wrap(-static_cast<int64_t>(v.i)));
                else if (v.kind == SNumericValue::kFloat)
                    v = SNumericValue::Float(-v.f);
            } else if (t.text == "~") {
                // Works on the truncated int form, so ~2.7 gives -3.
                v = SNumericValue::Int(~v.i);
            } else if (t.text == "int") {
                v = SNumericValue::Int(v.i);
            } else if (t.text == "float") {
                v = SNumericValue::Float(v.f);
            }
            continue;
        }
        if (values.size() < 2) return false;
        // The right operand was pushed last and comes off first.
        SNumericValue b = values.back();
        values.pop_back();
        SNumericValue a = values.back();
        values.pop_back();
        // Invalid operands count as the int 0.
        if (a.kind == SNumericValue::kInvalid) a = SNumericValue::Int(0);
        if (b.kind == SNumericValue::kInvalid) b = SNumericValue::Int(0);
        const bool isFloat = a.kind == SNumericValue::kFloat || b.kind == SNumericValue::kFloat;
        switch (t.kind) {
        case kTokStar:
            values.push_back(isFloat ? SNumericValue::Float(a.f * b.f)
                                     : SNumericValue::Int(Wrap(static_cast<int64_t>(a.i) * b.i)));
            break;
        case kTokPlus:
            values.push_back(isFloat ? SNumericValue::Float(a.f + b.f)
                                     : SNumericValue::Int(Wrap(static_cast<int64_t>(a.i) + b.i)));
            break;
        case kTokMinus:
            values.push_back(isFloat ? SNumericValue::Float(a.f - b.f)
                                     : SNumericValue::Int(Wrap(static_cast<int64_t>(a.i) - b.i)));
            break;
        case kTokSlash:
            // Both forms are tested because 0.5 truncates to 0 yet is a valid divisor.
            if (b.i == 0 && b.f == 0.0f) return false;
            if (isFloat)
                values.push_back(SNumericValue::Float(a.f / b.f));
            else  // computed wide: INT32_MIN / -1 wraps instead of trapping
                values.push_back(SNumericValue::Int(Wrap(static_cast<int64_t>(a.i) / b.i)));
            break;
        case kTokPercent:
            // Remainder uses the int forms even for floats: 7.9 % 2.5 is 7 % 2 = 1, and a divisor
            // of 0.5 fails as zero.
            if (b.i == 0) return false;
            values.push_back(SNumericValue::Int(Wrap(static_cast<int64_t>(a.i) % b.i)));
            break;
        case kTokShiftLeft:
            // The count is taken modulo 32, so 33 shifts by 1. Shifting as unsigned keeps negative
            // operands well defined.
            values.push_back(SNumericValue::Int(static_cast<int32_t>(static_cast<uint32_t>(a.i) << (b.i & 31))));
            break;
        case kTokShiftRight: values.push_back(SNumericValue::Int(a.i >> (b.i & 31))); break;
        case kTokAmpersand: values.push_back(SNumericValue::Int(a.i & b.i)); break;
        case kTokBar: values.push_back(SNumericValue::Int(a.i | b.i)); break;
        case kTokCaret: values.push_back(SNumericValue::Int(a.i ^ b.i)); break;
        default: break;  // not an operator: both operands are dropped
        }
    }
    // Leftover values mean an operator was missing, as in "3 4"; an empty expression fails here
    // too. On every false return, out is left untouched.
    if (values.size() != 1) return false;
    out = values.front();
    return true;
}

}  // namespace exfile
