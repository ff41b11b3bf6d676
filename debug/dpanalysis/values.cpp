// The value model: makers, type groups, conversions and the operations expressions use.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "debug/dpanalysis/tokenresult.h"
#include "foundation/common/format.h"

namespace dpanalysis {

namespace {

// Stands in for a float that ToInt cannot hold, and is the one dividend whose quotient by -1
// overflows.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

enum class ECase { kString, kFloat, kInt, kNone };

// Which case an operation takes, tested in order: two strings (when the operation has a string
// case), a float with a number (when it has a float case), two int-likes; else none.
ECase Classify(const CTokenResult& a, const CTokenResult& b, bool stringCase, bool floatCase) {
    // A string pairs only with another string. With a number on the other side no test below
    // matches, so "1" + 1 comes out invalid instead of being converted.
    if (stringCase && a.IsString() && b.IsString()) return ECase::kString;
    // One float is enough to pull the other side into float arithmetic. Bool codes count as
    // int-like, so true + 1.5 takes this case and gives 2.5.
    if (floatCase && ((a.IsFloat() && (b.IsInt() || b.IsFloat())) || (b.IsFloat() && a.IsInt()))) return ECase::kFloat;
    if (a.IsInt() && b.IsInt()) return ECase::kInt;
    return ECase::kNone;
}

CTokenResult Int(int32_t v) {
    CTokenResult r;
    r.MakeInt(v);
    return r;
}
CTokenResult Float(float v) {
    CTokenResult r;
    r.MakeFloat(v);
    return r;
}
CTokenResult Bool(bool v) {
    CTokenResult r;
    r.MakeBool(v);
    return r;
}
CTokenResult Invalid() { return CTokenResult(); }

// Wrapping 32-bit arithmetic without signed overflow.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Unsigned byte order, then the shorter first.
int CompareBytes(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    // The memcmp is skipped when either string is empty, and the sizes alone then decide. Only the
    // sign of the result has meaning, so callers compare it with 0.
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c;
    if (a.size() == b.size()) return 0;
    // Reached when one string is the start of the other: "ab" against "abc" agrees over two bytes,
    // and 2 < 3 gives -1.
    return a.size() < b.size() ? -1 : 1;
}

enum class ECompare { kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };

// One table of operators serves ints, floats and the sign from CompareBytes held against 0. With a
// NaN on either side, every operator but kNotEqual gives false.
template <class T>
bool Holds(ECompare op, const T& a, const T& b) {
    switch (op) {
    case ECompare::kLess: return a < b;
    case ECompare::kLessEqual: return a <= b;
    case ECompare::kGreater: return a > b;
    case ECompare::kGreaterEqual: return a >= b;
    case ECompare::kEqual: return a == b;
    case ECompare::kNotEqual: return a != b;
    }
    return false;
}

// Strings are first boiled down to a sign, so "b" > "a" becomes a positive number > 0. A float
// with an int is compared as two floats, which rounds large ints: 16777217 equals 16777216.0 here.
CTokenResult Compare(const CTokenResult& a, const CTokenResult& b, ECompare op) {
    switch (Classify(a, b, true, true)) {
    case ECase::kString: return Bool(Holds(op, CompareBytes(a.stringValue, b.stringValue), 0));
    case ECase::kFloat: return Bool(Holds(op, a.ToFloat(), b.ToFloat()));
    case ECase::kInt: return Bool(Holds(op, a.ToInt(), b.ToInt()));
    case ECase::kNone: break;
    }
    return Invalid();
}

// The int-only operations (remainder, shifts, bit operations).
template <class Op>
CTokenResult IntOnly(const CTokenResult& a, const CTokenResult& b, Op op) {
    // With both optional cases switched off, strings and floats fall to kNone and end invalid. The
    // op therefore sees plain int32 values only; bools reach it as 0 or 1, and what it gives back
    // is an int.
    if (Classify(a, b, false, false) != ECase::kInt) return Invalid();
    return op(a.ToInt(), b.ToInt());
}

}  // namespace

// ---- makers

void CTokenResult::MakeInvalid() {
    // Every maker starts from this full wipe, so no child, page, index or text of a former value
    // survives into the new one. The kind and the name go too, so a caller that wants them has to
    // set them after the maker has run.
    kind = 0;
    type = SType();
    name.clear();
    page = -1;
    index = -1;
    intValue = 0;
    floatValue = 0.0f;
    stringValue.clear();
    children.clear();
    valid = false;
}

void CTokenResult::Reset() { MakeInvalid(); }

// Stays not valid on purpose: the type code alone marks the null literal, and RefCompare looks for
// that code before it looks at the valid flag.
void CTokenResult::MakeNull() {
    MakeInvalid();
    type.code = kNullLiteral;
}

// The type and value must be set after the wipe, which would otherwise clear them; the other
// makers keep the same order.
void CTokenResult::MakeInt(int32_t value) {
    MakeInvalid();
    type.code = kComputedInt;
    intValue = value;
    valid = true;
}

void CTokenResult::MakeFloat(float value) {
    MakeInvalid();
    type.code = kComputedFloat;
    floatValue = value;
    valid = true;
}

// The text is taken by value, so passing this object's own stringValue works: the copy exists
// before MakeInvalid clears the member.
void CTokenResult::MakeString(std::string text) {
    MakeInvalid();
    type.code = kComputedString;
    stringValue = std::move(text);
    valid = true;
}

// A bool lives in intValue as 0 or 1, which lets ToInt and the int operations read it with no case
// of its own.
void CTokenResult::MakeBool(bool value) {
    MakeInvalid();
    type.code = kComputedBool;
    intValue = value ? 1 : 0;
    valid = true;
}

// Unlike MakeInvalid, this leaves the kind, type, name and valid flag as they were, so the
// variable keeps its identity while its contents go.
void CTokenResult::ClearValue() {
    page = -1;
    index = -1;
    intValue = 0;
    floatValue = 0.0f;
    stringValue.clear();
    children.clear();
}

// ---- groups

bool CTokenResult::IsBool() const { return type.code == 47 || type.code == 48 || type.code == 51; }

// The default branch lets the bool codes in, so true + true is the int 2. Code that must tell the
// two apart has to test IsBool first, as ToString does.
bool CTokenResult::IsInt() const {
    switch (type.code) {
    case 2:
    case 10:
    case 18:
    case 91:
    case 92:
    case 93: return true;
    default: return IsBool();
    }
}

bool CTokenResult::IsFloat() const { return type.code == 3 || type.code == 11 || type.code == 19; }

bool CTokenResult::IsString() const { return type.code == 4 || type.code == 12 || type.code == 20; }

// This group overlaps the value groups: code 18 is both int-like and a reference, so such a value
// can be added as a number and also be given to RefCompare.
bool CTokenResult::IsReference() const {
    switch (type.code) {
    case 18:
    case 19:
    case 20:
    case 21:
    case 51:
    case 67:
    case 80:
    case 87:
    case 89:
    case 93: return true;
    default: return false;
    }
}

// ---- conversions

int32_t CTokenResult::ToInt() const {
    if (IsInt()) return intValue;
    if (IsFloat()) {
        // Outside the int range (and NaN) gives the int minimum, as the machine's conversion does.
        if (!(floatValue >= -2147483648.0f && floatValue < 2147483648.0f)) return kIntMin;
        // The cast drops the fraction towards zero, so -2.7 gives -2; the range test above is what
        // keeps it defined.
        return static_cast<int32_t>(floatValue);
    }
    if (IsString()) {
        // As a "%d" scan: blanks, a sign, digits; no digit reads nothing and gives 0.
        const char* start = stringValue.c_str();
        char* end = nullptr;
        const long long v = std::strtoll(start, &end, 10);
        if (end == start) return 0;
        // Only the low 32 bits are kept, so "4294967297" gives 1. Past 64 bits strtoll stops at
        // its largest value, whose low half is all ones, so a very long run of digits gives -1.
        return Wrap(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
    }
    return 0;
}

float CTokenResult::ToFloat() const {
    if (IsInt()) return static_cast<float>(intValue);
    if (IsFloat()) return floatValue;
    if (IsString()) {
        const char* start = stringValue.c_str();
        char* end = nullptr;
        // A leading number is enough: "1.5abc" gives 1.5, and text that does not start with a
        // number gives 0.
        const float v = std::strtof(start, &end);
        return end == start ? 0.0f : v;
    }
    return 0.0f;
}

std::string CTokenResult::ToString() const {
    // Must come before the int test, which also accepts bools and would print 1 instead of "true".
    if (IsBool()) return intValue ? "true" : "false";
    if (IsInt()) return common::FormatString("%d", intValue);
    // The "%f" form has six decimals, so 1.5 becomes "1.500000".
    if (IsFloat()) return common::FormatString("%f", static_cast<double>(floatValue));
    if (IsString()) return stringValue;
    return {};
}

// ---- binary operations

CTokenResult CTokenResult::Add(const CTokenResult& b) const {
    // Of the arithmetic operations only this one has a string case, which joins the two texts.
    switch (Classify(*this, b, true, true)) {
    case ECase::kString: {
        CTokenResult r;
        r.MakeString(stringValue + b.stringValue);
        return r;
    }
    case ECase::kFloat: return Float(ToFloat() + b.ToFloat());
    // Adding as unsigned makes overflow wrap: 2147483647 + 1 gives -2147483648. A signed addition
    // would be undefined there.
    case ECase::kInt: return Int(Wrap(static_cast<uint32_t>(ToInt()) + static_cast<uint32_t>(b.ToInt())));
    case ECase::kNone: break;
    }
    return Invalid();
}

CTokenResult CTokenResult::Subtract(const CTokenResult& b) const {
    switch (Classify(*this, b, false, true)) {
    case ECase::kFloat: return Float(ToFloat() - b.ToFloat());
    case ECase::kInt: return Int(Wrap(static_cast<uint32_t>(ToInt()) - static_cast<uint32_t>(b.ToInt())));
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Multiply(const CTokenResult& b) const {
    switch (Classify(*this, b, false, true)) {
    case ECase::kFloat: return Float(ToFloat() * b.ToFloat());
    // The low 32 bits of a product are the same for signed and unsigned factors, so negatives come
    // out right and 65536 * 65536 wraps to 0.
    case ECase::kInt: return Int(Wrap(static_cast<uint32_t>(ToInt()) * static_cast<uint32_t>(b.ToInt())));
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Divide(const CTokenResult& b) const {
    switch (Classify(*this, b, false, true)) {
    // A zero divisor is not refused here as it is for ints: the float division gives an infinity
    // or a NaN, and the result is still valid.
    case ECase::kFloat: return Float(ToFloat() / b.ToFloat());
    case ECase::kInt: {
        const int32_t x = ToInt(), y = b.ToInt();
        // A zero divisor has no quotient; the one overflowing quotient wraps to itself.
        if (y == 0) return Invalid();
        if (x == kIntMin && y == -1) return Int(kIntMin);
        // Rounds towards zero, so -7 / 2 is -3; Modulus matches it with a remainder of -1.
        return Int(x / y);
    }
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Modulus(const CTokenResult& b) const {
    return IntOnly(*this, b, [](int32_t x, int32_t y) {
        if (y == 0) return Invalid();
        if (y == -1) return Int(0);  // also for the int minimum, whose quotient overflows
        return Int(x % y);
    });
}

CTokenResult CTokenResult::LeftShift(const CTokenResult& b) const {
    // The count is cut to 0..31, because a shift by 32 or more is undefined in C++. A count of 33
    // shifts by 1, and a count of -1 shifts by 31. The unsigned cast keeps bits pushed through the
    // sign from being an overflow.
    return IntOnly(*this, b, [](int32_t x, int32_t y) { return Int(Wrap(static_cast<uint32_t>(x) << (y & 31))); });
}

CTokenResult CTokenResult::RightShift(const CTokenResult& b) const {
    // The sign bit is copied in from the left, so -8 >> 1 is -4.
    return IntOnly(*this, b, [](int32_t x, int32_t y) { return Int(x >> (y & 31)); });
}

CTokenResult CTokenResult::BitAnd(const CTokenResult& b) const {
    return IntOnly(*this, b, [](int32_t x, int32_t y) { return Int(x & y); });
}

// Takes two operands and gives their exclusive or: 6 with 3 gives 5. Flipping the bits of a single
// operand is Complement's work.
CTokenResult CTokenResult::BitNot(const CTokenResult& b) const {
    return IntOnly(*this, b, [](int32_t x, int32_t y) { return Int(x ^ y); });
}

CTokenResult CTokenResult::BitOr(const CTokenResult& b) const {
    return IntOnly(*this, b, [](int32_t x, int32_t y) { return Int(x | y); });
}

CTokenResult CTokenResult::Less(const CTokenResult& b) const { return Compare(*this, b, ECompare::kLess); }
CTokenResult CTokenResult::LessEqual(const CTokenResult& b) const { return Compare(*this, b, ECompare::kLessEqual); }
CTokenResult CTokenResult::Greater(const CTokenResult& b) const { return Compare(*this, b, ECompare::kGreater); }
CTokenResult CTokenResult::GreaterEqual(const CTokenResult& b) const {
    return Compare(*this, b, ECompare::kGreaterEqual);
}
CTokenResult CTokenResult::Equal(const CTokenResult& b) const { return Compare(*this, b, ECompare::kEqual); }
CTokenResult CTokenResult::NotEqual(const CTokenResult& b) const { return Compare(*this, b, ECompare::kNotEqual); }

// Both operands have been evaluated by the time they get here, so nothing is cut short: a zero on
// the left with a string on the right is invalid, not false.
CTokenResult CTokenResult::LogicalAnd(const CTokenResult& b) const {
    switch (Classify(*this, b, false, true)) {
    case ECase::kFloat: return Bool(ToFloat() != 0.0f && b.ToFloat() != 0.0f);  // NaN counts as non-zero
    case ECase::kInt: return Bool(ToInt() != 0 && b.ToInt() != 0);
    default: return Invalid();
    }
}

CTokenResult CTokenResult::LogicalOr(const CTokenResult& b) const {
    switch (Classify(*this, b, false, true)) {
    case ECase::kFloat: return Bool(ToFloat() != 0.0f || b.ToFloat() != 0.0f);
    case ECase::kInt: return Bool(ToInt() != 0 || b.ToInt() != 0);
    default: return Invalid();
    }
}

// ---- unary operations

CTokenResult CTokenResult::Plus() const {
    // Builds a fresh computed value, so the result has no name, page or index, and a reference
    // operand yields a plain number.
    if (IsFloat()) return Float(floatValue);
    if (IsInt()) return Int(ToInt());
    return Invalid();
}

CTokenResult CTokenResult::Negate() const {
    if (IsFloat()) return Float(-floatValue);
    // Subtracting from unsigned zero lets the int minimum wrap to itself, where a signed negation
    // would overflow.
    if (IsInt()) return Int(Wrap(0u - static_cast<uint32_t>(ToInt())));
    return Invalid();
}

CTokenResult CTokenResult::LogicalNot() const {
    // A NaN is not equal to zero, so its negation is false, in step with LogicalAnd; minus zero
    // counts as zero and gives true.
    if (IsFloat()) return Bool(floatValue == 0.0f);
    if (IsInt()) return Bool(ToInt() == 0);
    return Invalid();
}

CTokenResult CTokenResult::Complement() const {
    // A bool is flipped as an int, so true gives -2 and not false; LogicalNot is the one that
    // answers with a bool.
    if (IsInt()) return Int(~ToInt());
    return Invalid();
}

// The return value says whether the two can be compared at all; the answer itself goes into same,
// which is left untouched on false. A reference that is not valid counts as null here, so it
// matches the null literal.
bool CTokenResult::RefCompare(const CTokenResult& other, bool& same) const {
    if (!IsReference()) return false;
    if (other.type.code == kNullLiteral) {
        same = !valid;
    } else if (valid) {
        if (!other.valid) return false;
        // Both numbers must agree, since two places in one page differ only by index: (5, 0) and
        // (5, 1) are not the same.
        same = page == other.page && index == other.index;
    } else {
        same = !other.valid;
    }
    return true;
}

}  // namespace dpanalysis
