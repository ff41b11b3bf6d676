// The watch language's token tree. The parser (expression.h) reads a text into tokens; each
// token owns its operands, inserts the next token read into the tree by binding levels (a smaller
// priority binds tighter), and evaluates to a CTokenResult against a paused machine.
#pragma once

#include <cstdint>
#include <string>

#include "debug/dpanalysis/tokenresult.h"
#include "foundation/common/formatconstants.h"

namespace dpanalysis {

// Levels a token tree may have above its leaves: texts come from the tool, and a deeper tree
// would exhaust the stack when it is parsed, evaluated or deleted.
constexpr int32_t kMaxTokenDepth = formatconst::kWatchMaxTokenDepth;

class IToken {
public:
    // Inserts next into the tree rooted here; returns the new root, or null after deleting this
    // tree and next.
    virtual IToken* Attach(IToken* next) = 0;
    virtual int GetPriority() const = 0;
    virtual ~IToken() = default;
    virtual void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const = 0;

    // Levels of the tree rooted here (a leaf has 0).
    int32_t Levels() const { return m_levels; }

protected:
    int32_t m_levels = 0;
};

using UnaryOp = CTokenResult (CTokenResult::*)() const;
using BinaryOp = CTokenResult (CTokenResult::*)(const CTokenResult&) const;

// Tokens without operand slots: literals, names, NULL and parenthesised trees.
class COperandToken : public IToken {
public:
    IToken* Attach(IToken* next) override;
    int GetPriority() const override { return 0; }
};

template <class T>
class CValueLiteralToken final : public COperandToken {
public:
    explicit CValueLiteralToken(T value) : m_value(std::move(value)) {}
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
    const T& Value() const { return m_value; }

private:
    T m_value;
};

class CNullToken final : public COperandToken {
public:
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

class CVariableToken final : public COperandToken {
public:
    explicit CVariableToken(std::string name) : m_name(std::move(name)) {}
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

class CParenthesisToken final : public COperandToken {
public:
    explicit CParenthesisToken(IToken* inner);
    ~CParenthesisToken() override;
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;

private:
    IToken* m_inner;
};

// Tokens with one operand slot: unary operators and casts.
class CPrefixToken : public IToken {
public:
    ~CPrefixToken() override;
    IToken* Attach(IToken* next) override;

protected:
    void Update();
    IToken* m_operand = nullptr;
};

template <UnaryOp Op, int Priority>
class CUnaryOperatorToken final : public CPrefixToken {
public:
    int GetPriority() const override { return Priority; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

// Casts by the type code they make: 10 int, 11 float, 12 string, 47 bool.
template <int Code>
class CCastToken final : public CPrefixToken {
public:
    int GetPriority() const override { return 2; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

// Tokens with a left and a right slot (for the conditional: the condition and the when-false part).
class CInfixToken : public IToken {
public:
    ~CInfixToken() override;
    IToken* Attach(IToken* next) override;

protected:
    virtual void Update();
    IToken* m_left = nullptr;
    IToken* m_right = nullptr;
};

template <BinaryOp Op, int Priority>
class CBinaryOperatorToken final : public CInfixToken {
public:
    int GetPriority() const override { return Priority; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

// "%": the remainder of ints, or the string formatting operator.
class CModulusToken final : public CInfixToken {
public:
    int GetPriority() const override { return 4; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

// "===" (Same 1) and "!==" (Same 0).
template <int Same>
class CRefCompareToken final : public CInfixToken {
public:
    int GetPriority() const override { return 8; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

class CDotOperatorToken final : public CInfixToken {
public:
    int GetPriority() const override { return 2; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;
};

class CConditionalToken final : public CInfixToken {
public:
    explicit CConditionalToken(IToken* whenTrue);
    ~CConditionalToken() override;
    int GetPriority() const override { return 14; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;

private:
    void Update() override;
    IToken* m_whenTrue;
};

class CArraySubscriptToken final : public IToken {
public:
    explicit CArraySubscriptToken(IToken* index);
    ~CArraySubscriptToken() override;
    IToken* Attach(IToken* next) override;
    int GetPriority() const override { return 2; }
    void Evaluate(CTokenResult& out, const SVMInterfaces& vm) const override;

private:
    void Update();
    IToken* m_array = nullptr;
    IToken* m_index;
};

}  // namespace dpanalysis
