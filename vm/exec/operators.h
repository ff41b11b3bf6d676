// The arithmetic of the int and float instructions as small callables, shared by the operator
// handlers and the compound assignments so that `a / b` and `x /= v` cannot disagree. The
// dispatch loop's inline int operators follow the same rules (the operator tests run both).
//
// Int arithmetic is 32-bit two's complement and wraps; nothing here traps:
//   - division and remainder by 0 give 0;
//   - INT_MIN / -1 gives INT_MIN (the wrapped quotient) and INT_MIN % -1 gives 0;
//   - shift counts use their low five bits, right shifts fill with the sign.
// Float arithmetic is single precision; a zero divisor (either sign) gives +0.0, a NaN divisor
// divides. Comparisons follow IEEE: with a NaN only "not equal" is true.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vormelvm::ops {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

inline int32_t FloatBits(float f) {
    int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
inline float BitsFloat(int32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// ---- int, one operand
struct IntNegate {
    int32_t operator()(int32_t a) const { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
};
struct IntLogicalNot {
    int32_t operator()(int32_t a) const { return a == 0 ? 1 : 0; }
};
struct IntBitNot {
    int32_t operator()(int32_t a) const { return ~a; }
};
struct IntToBool {
    int32_t operator()(int32_t a) const { return a != 0 ? 1 : 0; }
};

// ---- int, two operands (a the deeper word, b the top)
struct IntPlus {
    int32_t operator()(int32_t a, int32_t b) const {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
};
struct IntMinus {
    int32_t operator()(int32_t a, int32_t b) const {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }
};
struct IntMultiplies {
    int32_t operator()(int32_t a, int32_t b) const {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    }
};
struct IntDivides {
    int32_t operator()(int32_t a, int32_t b) const {
        if (b == 0) return 0;
        if (b == -1) return IntNegate{}(a);  // INT_MIN / -1 would trap
        return a / b;
    }
};
struct IntModulus {
    int32_t operator()(int32_t a, int32_t b) const {
        if (b == 0 || b == -1) return 0;  // INT_MIN % -1 would trap; x % -1 is 0 anyway
        return a % b;
    }
};
struct IntBitAnd {
    int32_t operator()(int32_t a, int32_t b) const { return a & b; }
};
struct IntBitOr {
    int32_t operator()(int32_t a, int32_t b) const { return a | b; }
};
struct IntBitXor {
    int32_t operator()(int32_t a, int32_t b) const { return a ^ b; }
};
struct IntLeftShift {
    int32_t operator()(int32_t a, int32_t b) const {
        return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(b) & 31u));
    }
};
struct IntRightShift {
    int32_t operator()(int32_t a, int32_t b) const { return a >> (static_cast<uint32_t>(b) & 31u); }
};
struct IntLess {
    int32_t operator()(int32_t a, int32_t b) const { return a < b; }
};
struct IntGreater {
    int32_t operator()(int32_t a, int32_t b) const { return a > b; }
};
struct IntLessEqual {
    int32_t operator()(int32_t a, int32_t b) const { return a <= b; }
};
struct IntGreaterEqual {
    int32_t operator()(int32_t a, int32_t b) const { return a >= b; }
};
struct IntNotEqualTo {
    int32_t operator()(int32_t a, int32_t b) const { return a != b; }
};
struct IntEqualTo {
    int32_t operator()(int32_t a, int32_t b) const { return a == b; }
};

// ---- conversions
struct FloatToInt {
    // Truncation toward zero; NaN and values outside the int range give INT_MIN.
    int32_t operator()(float f) const {
        // Both bounds are exact floats; the test is false for a NaN.
        if (!(f >= -2147483648.0f && f < 2147483648.0f)) return kIntMin;
        return static_cast<int32_t>(f);
    }
};
struct IntToFloat {
    float operator()(int32_t i) const { return static_cast<float>(i); }  // nearest, ties to even
};

// ---- float
struct FloatNegate {
    // Flips the sign bit: 0.0 gives -0.0, a NaN stays a NaN.
    float operator()(float a) const { return BitsFloat(FloatBits(a) ^ kIntMin); }
};
struct FloatPlus {
    float operator()(float a, float b) const { return a + b; }
};
struct FloatMinus {
    float operator()(float a, float b) const { return a - b; }
};
struct FloatMultiplies {
    float operator()(float a, float b) const { return a * b; }
};
struct FloatDivides {
    float operator()(float a, float b) const { return b == 0.0f ? 0.0f : a / b; }
};
struct FloatLess {
    int32_t operator()(float a, float b) const { return a < b; }
};
struct FloatGreater {
    int32_t operator()(float a, float b) const { return a > b; }
};
struct FloatLessEqual {
    int32_t operator()(float a, float b) const { return a <= b; }
};
struct FloatGreaterEqual {
    int32_t operator()(float a, float b) const { return a >= b; }
};
struct FloatNotEqualTo {
    int32_t operator()(float a, float b) const { return a != b; }
};
struct FloatEqualTo {
    int32_t operator()(float a, float b) const { return a == b; }
};

}  // namespace vormelvm::ops
