// The watch language: tokens, their insertion into the tree, their evaluation, and the parser.
#include "debug/dpanalysis/expression.h"

#include <algorithm>
#include <cmath>

#include "vm/valueformat.h"

namespace dpanalysis {

namespace {

// A missing child counts as -1, so the Update methods, which add 1 to the highest child, give a
// node without children level 0.
int32_t LevelsOf(const IToken* token) { return token ? token->Levels() : -1; }

// The cast comes first because a plain char may be signed: byte 0x81 would then compare as -127
// and miss both ranges.
bool IsLeadByte(char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives each operand a result object of its own, so an operator can hold both sides before it
// writes to its out. For a null token the result stays as constructed.
CTokenResult Eval(const IToken* token, const SVMInterfaces& vm) {
    CTokenResult r;
    if (token) token->Evaluate(r, vm);
    return r;
}

}  // namespace

// ---- insertion

IToken* COperandToken::Attach(IToken* next) {
    // Attach joins next to the tree rooted here and returns the new root, which may be another
    // token. It takes over both tokens: on failure they are deleted and null comes back, so the
    // caller must not touch either afterwards. A larger priority number binds looser and goes on
    // top.
    if (GetPriority() < next->GetPriority()) return next->Attach(this);
    // An operand has no open place for a child, so a next token that does not go above it cannot
    // be joined at all.
    delete next;
    delete this;
    return nullptr;
}

// The bracketed text arrives as a finished tree and hangs here as one unit. In (1 + 2) * 3 the *
// therefore takes the whole sum as its left side, although + binds looser.
CParenthesisToken::CParenthesisToken(IToken* inner) : m_inner(inner) { m_levels = LevelsOf(inner) + 1; }
CParenthesisToken::~CParenthesisToken() { delete m_inner; }

CPrefixToken::~CPrefixToken() { delete m_operand; }

void CPrefixToken::Update() { m_levels = LevelsOf(m_operand) + 1; }

IToken* CPrefixToken::Attach(IToken* next) {
    // In "!a == b" the == (8) binds looser than the ! (3), so it goes above and takes the finished
    // prefix as its left side; the ! applies to a alone.
    if (GetPriority() < next->GetPriority()) return next->Attach(this);
    if (!m_operand) {
        m_operand = next;
    } else if (next->GetPriority() == GetPriority()) {
        return next->Attach(this);
    } else {
        // A tighter token belongs further down. The operand's Attach may return a different
        // subtree root, so the pointer has to be replaced. After a failure it holds null, which
        // keeps the destructor from deleting the operand a second time.
        m_operand = m_operand->Attach(next);
        if (!m_operand) {
            delete this;
            return nullptr;
        }
    }
    Update();
    return this;
}

CInfixToken::~CInfixToken() {
    delete m_left;
    delete m_right;
}

void CInfixToken::Update() { m_levels = std::max(LevelsOf(m_left), LevelsOf(m_right)) + 1; }

// With 1 + 2 * 3, the + (5) already holds 1 and 2 when the * (4) arrives. It passes the * to its
// right child, where the * takes 2 as its left side and becomes the new right child. The 3 then
// goes down the same way and fills the open side of the *.
IToken* CInfixToken::Attach(IToken* next) {
    if (GetPriority() < next->GetPriority()) return next->Attach(this);
    if (!m_left) {
        m_left = next;
    } else if (!m_right) {
        m_right = next;
    } else if (next->GetPriority() == GetPriority()) {
        // Equal priority groups to the left: in 8 - 3 - 2 the second - takes the first one whole
        // as its left side, which gives 3 and not 7.
        return next->Attach(this);
    } else {
        m_right = m_right->Attach(next);
        if (!m_right) {
            delete this;
            return nullptr;
        }
    }
    // Every level on the way back up refreshes its height from its children, because ParseTokens
    // looks only at the root's value to limit the tree.
    Update();
    return this;
}

// The middle branch is parsed before this token exists; the condition and the last branch are
// attached later as the infix's left and right sides.
CConditionalToken::CConditionalToken(IToken* whenTrue) : m_whenTrue(whenTrue) { Update(); }
CConditionalToken::~CConditionalToken() { delete m_whenTrue; }

void CConditionalToken::Update() {
    m_levels = std::max({LevelsOf(m_left), LevelsOf(m_right), LevelsOf(m_whenTrue)}) + 1;
}

CArraySubscriptToken::CArraySubscriptToken(IToken* index) : m_index(index) { Update(); }
CArraySubscriptToken::~CArraySubscriptToken() {
    delete m_array;
    delete m_index;
}

void CArraySubscriptToken::Update() { m_levels = std::max(LevelsOf(m_array), LevelsOf(m_index)) + 1; }

// The index is complete from the start, so only the array's place is open. In a[1][2] the second
// subscript has the same priority and takes the first one as its array, so a[1] is evaluated
// first.
IToken* CArraySubscriptToken::Attach(IToken* next) {
    if (GetPriority() < next->GetPriority()) return next->Attach(this);
    if (!m_array) {
        m_array = next;
        Update();
        return this;
    }
    if (next->GetPriority() == GetPriority()) return next->Attach(this);
    delete next;
    delete this;
    return nullptr;
}

// ---- evaluation

template <>
void CValueLiteralToken<int32_t>::Evaluate(CTokenResult& out, const SVMInterfaces&) const {
    out.MakeInt(m_value);
}
template <>
void CValueLiteralToken<float>::Evaluate(CTokenResult& out, const SVMInterfaces&) const {
    out.MakeFloat(m_value);
}
template <>
void CValueLiteralToken<bool>::Evaluate(CTokenResult& out, const SVMInterfaces&) const {
    out.MakeBool(m_value);
}
template <>
void CValueLiteralToken<std::string>::Evaluate(CTokenResult& out, const SVMInterfaces&) const {
    out.MakeString(m_value);
}

void CNullToken::Evaluate(CTokenResult& out, const SVMInterfaces&) const { out.MakeNull(); }

// The name is looked up at each evaluation and not while parsing, so one tree can be asked again
// after the machine has moved on.
void CVariableToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const { out.ResolveName(m_name, vm); }

// The whole result is handed on, with its name and children, so (a).b and (a)[0] find what they
// find without the brackets.
void CParenthesisToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const { out = Eval(m_inner, vm); }

template <UnaryOp Op, int Priority>
void CUnaryOperatorToken<Op, Priority>::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    // The operand is missing when the text ends right after the operator: "-" alone parses but has
    // no value.
    if (!m_operand) return out.MakeInvalid();
    out = (Eval(m_operand, vm).*Op)();
}

template <int Code>
void CCastToken<Code>::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_operand) return out.MakeInvalid();
    const CTokenResult v = Eval(m_operand, vm);
    // Each cast accepts a fixed set of kinds and leaves the rest not valid. The float cast turns
    // bools away, the string cast also takes strings, and the bool cast takes no floats: "int 0.5"
    // has a value, "bool 0.5" has none.
    if constexpr (Code == 10) {
        if (v.IsInt() || v.IsFloat()) return out.MakeInt(v.ToInt());
    } else if constexpr (Code == 11) {
        if (v.IsFloat() || (v.IsInt() && !v.IsBool())) return out.MakeFloat(v.ToFloat());
    } else if constexpr (Code == 12) {
        if (v.IsInt() || v.IsFloat() || v.IsString()) return out.MakeString(v.ToString());
    } else {
        if (v.IsInt()) return out.MakeBool(v.ToInt() != 0);
    }
    out.MakeInvalid();
}

template <BinaryOp Op, int Priority>
void CBinaryOperatorToken<Op, Priority>::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_left || !m_right) return out.MakeInvalid();
    // Both sides always, left first: there is no short circuit.
    const CTokenResult left = Eval(m_left, vm);
    const CTokenResult right = Eval(m_right, vm);
    out = (left.*Op)(right);
}

void CModulusToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_left || !m_right) return out.MakeInvalid();
    const CTokenResult left = Eval(m_left, vm);
    const CTokenResult right = Eval(m_right, vm);
    // The left side's kind decides what % means. 7 % 4 is a remainder, while "%d" % 7 hands the
    // text and the number to the formatter that fits the right side's kind.
    if (left.IsInt()) {
        out = left.Modulus(right);
    } else if (left.IsString() && right.IsInt()) {
        out.MakeString(vormelvm::FormatWithInt(left.stringValue, right.ToInt()));
    } else if (left.IsString() && right.IsFloat()) {
        out.MakeString(vormelvm::FormatWithFloat(left.stringValue, right.ToFloat()));
    } else if (left.IsString() && right.IsString()) {
        out.MakeString(vormelvm::FormatWithString(left.stringValue, right.stringValue));
    } else {
        out.MakeInvalid();
    }
}

template <int Same>
void CRefCompareToken<Same>::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_left || !m_right) return out.MakeInvalid();
    const CTokenResult left = Eval(m_left, vm);
    // Identity needs a reference on the left, and this is settled before the right side is
    // evaluated. A pair that RefCompare cannot compare is not valid, rather than unequal, so !==
    // does not turn true for it.
    if (!left.IsReference()) return out.MakeInvalid();
    const CTokenResult right = Eval(m_right, vm);
    bool same = false;
    if (!left.RefCompare(right, same)) return out.MakeInvalid();
    out.MakeBool(Same ? same : !same);
}

void CDotOperatorToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_left || !m_right) return out.MakeInvalid();
    CTokenResult left = Eval(m_left, vm);
    // Codes 13 and 21 are the ones CModel::GetTypeName prints with the type's own name, without
    // and with "ref". Their members are the result's children.
    if (left.type.code != 13 && left.type.code != 21) return out.MakeInvalid();
    // Only the right side's name counts, whether or not a variable of that name exists.
    const std::string member = Eval(m_right, vm).name;
    if (member.empty()) return out.MakeInvalid();
    for (CTokenResult& child : left.children) {
        // The first child with the name wins. The left result is a local that ends here, so the
        // child can be moved out instead of copied with everything below it.
        if (child.name == member) {
            out = std::move(child);
            return;
        }
    }
    out.MakeInvalid();
}

void CArraySubscriptToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_array || !m_index) return out.MakeInvalid();
    CTokenResult array = Eval(m_array, vm);
    const int32_t code = array.type.code;
    if (code != 78 && code != 79 && code != 80) return out.MakeInvalid();
    const CTokenResult index = Eval(m_index, vm);
    // Ints only: bools and enums are no index.
    const int32_t indexCode = index.type.code;
    if (indexCode != 2 && indexCode != 10 && indexCode != 18) return out.MakeInvalid();
    // The conversion to unsigned lets one comparison cover both ends: -1 becomes 4294967295 and
    // fails just like an index past the last element.
    const auto i = static_cast<uint32_t>(index.ToInt());
    if (i >= array.children.size()) return out.MakeInvalid();
    out = std::move(array.children[i]);
}

void CConditionalToken::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    if (!m_left || !m_whenTrue || !m_right) return out.MakeInvalid();
    const CTokenResult condition = Eval(m_left, vm);
    if (!condition.valid) return out.MakeInvalid();
    bool chosen = false;
    if (condition.IsInt()) {
        chosen = condition.ToInt() != 0;
    } else if (condition.IsFloat()) {
        chosen = condition.ToFloat() != 0.0f;  // NaN takes the true branch
    } else {
        // A condition must be a number here. CExpression::EvaluateToBool is wider and takes any
        // other valid value as true.
        return out.MakeInvalid();
    }
    // Only the chosen branch is evaluated, so "true ? 1 : x" yields 1 even where x has no value.
    out = Eval(chosen ? m_whenTrue : m_right, vm);
}

// ---- the expression

CExpression::~CExpression() { delete m_root; }

// Parsing checks the order of tokens but not that each operator got its operands. "1 +" gives a
// tree with an empty right side, which shows up later as a value that is not valid.
bool CExpression::Parse(std::string_view text) {
    delete m_root;
    m_root = nullptr;
    IToken* tree = nullptr;
    const size_t count = ParseTokens(tree, text, '\0');
    // A failed ParseTokens returns 0, and a NUL inside the text stops it early; both fall short of
    // the size. The test is < and not != because an unclosed "(1" reports 3 characters for 2 and
    // is accepted.
    if (count < text.size()) {
        delete tree;
        return false;
    }
    m_root = tree;
    return m_root != nullptr;
}

void CExpression::Evaluate(CTokenResult& out, const SVMInterfaces& vm) const {
    out.MakeInvalid();
    if (m_root) m_root->Evaluate(out, vm);
}

bool CExpression::EvaluateToString(std::string& out, const SVMInterfaces& vm) const {
    if (!m_root) return false;
    CTokenResult r;
    m_root->Evaluate(r, vm);
    if (!r.valid) return false;
    out = r.ToString();
    return true;
}

bool CExpression::EvaluateToBool(const SVMInterfaces& vm) const {
    if (!m_root) return false;
    CTokenResult r;
    m_root->Evaluate(r, vm);
    if (!r.valid) return false;
    if (r.IsInt()) return r.ToInt() != 0;
    if (r.IsFloat()) return r.ToFloat() != 0.0f;
    return true;
}

// ---- the parser

bool IsDelimiter(char c) {
    // These characters end a word or a number. ':' is not among them, so a name containing "::" is
    // read as one word.
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case '{':
    case '}':
    case '.':
    case ',':
    case ';':
    case '*':
    case '+':
    case '-':
    case '/':
    case '%':
    case '&':
    case '|':
    case '~':
    case '^':
    case '=': return true;
    default: return false;
    }
}

// The text starts at the backslash. The return value tells the caller how far to move: 2 for a
// known pair, 1 for the backslash alone.
size_t ReadEscape(char& out, std::string_view text) {
    if (text.size() >= 2) {
        switch (text[1]) {
        case '"': out = '"'; return 2;
        case '\'': out = '\''; return 2;
        case '\\': out = '\\'; return 2;
        case 'n': out = '\n'; return 2;
        case 'r': out = '\r'; return 2;
        case 't': out = '\t'; return 2;
        default: break;
        }
    }
    // Anything else is the backslash itself; what follows is read as it stands.
    out = '\\';
    return 1;
}

size_t ReadCharLiteral(IToken*& token, std::string_view text) {
    token = nullptr;
    if (text.size() < 3) return 0;
    if (text[1] == '\\') {
        char c = 0;
        const size_t n = ReadEscape(c, text.substr(1));
        // n characters follow the opening quote, so the closer must stand at n + 1. If it does
        // not, the plain form below gets its turn: '\'' yields 39, while '\' with nothing after it
        // falls through and yields 92, the backslash itself.
        if (n + 1 < text.size() && text[n + 1] == '\'') {
            token = new CValueLiteralToken<int32_t>(static_cast<uint8_t>(c));
            return n + 2;
        }
    }
    if (text[2] == '\'') {
        token = new CValueLiteralToken<int32_t>(static_cast<uint8_t>(text[1]));
        return 3;
    }
    // A double-byte character becomes one number with its first byte on top: bytes 0x82 0xA0 give
    // 0x82A0, or 33440.
    if (text.size() >= 4 && IsLeadByte(text[1]) && text[3] == '\'') {
        token = new CValueLiteralToken<int32_t>(static_cast<uint8_t>(text[1]) * 256 + static_cast<uint8_t>(text[2]));
        return 4;
    }
    return 0;
}

size_t ReadStringLiteral(IToken*& token, std::string_view text) {
    token = nullptr;
    if (text.size() < 2) return 0;
    std::string value;
    for (size_t i = 1; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            token = new CValueLiteralToken<std::string>(std::move(value));
            return i + 1;
        }
        // The escape is consumed as a pair, so the quote in \" joins the value and does not end
        // the literal.
        if (c == '\\' && i + 1 < text.size()) {
            char escaped = 0;
            i += ReadEscape(escaped, text.substr(i));
            value += escaped;
            continue;
        }
        value += c;
        ++i;
    }
    // The text ran out before a closing quote. No token has been made yet, so nothing needs
    // deleting.
    return 0;
}

size_t ReadNumberLiteral(IToken*& token, std::string_view text) {
    token = nullptr;
    const size_t size = text.size();
    auto atEnd = [&](size_t i) { return i >= size || IsDelimiter(text[i]); };
    if (size >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        size_t i = 2;
        for (; !atEnd(i); ++i) {
            const char c = text[i];
            uint32_t digit = 0;
            if (IsDigit(c)) {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return 0;
            }
            // Unsigned arithmetic wraps without undefined behaviour, and the cast below keeps the
            // bit pattern: 0xFFFFFFFF becomes -1.
            value = value * 16 + digit;
        }
        // "0x" without a digit is no number.
        if (i == 2) return 0;
        token = new CValueLiteralToken<int32_t>(static_cast<int32_t>(value));
        return i;
    }
    if (size >= 2 && text[0] == '0' && text[1] == 'b') {
        uint32_t value = 0;
        size_t i = 2;
        for (; !atEnd(i); ++i) {
            if (text[i] != '0' && text[i] != '1') return 0;
            value = value * 2 + static_cast<uint32_t>(text[i] - '0');
        }
        token = new CValueLiteralToken<int32_t>(static_cast<int32_t>(value));
        return i;
    }
    uint32_t value = 0;
    size_t i = 0;
    for (; !atEnd(i); ++i) {
        if (!IsDigit(text[i])) return 0;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    // '.' is a delimiter, so the loop above stops in front of it and the fraction can be read
    // here. After a hex or binary number the '.' is left for the operator reader.
    if (i < size && text[i] == '.') {
        uint32_t fraction = 0;
        int32_t count = 0;
        for (++i; !atEnd(i); ++i, ++count) {
            if (!IsDigit(text[i])) return 0;
            fraction = fraction * 10 + static_cast<uint32_t>(text[i] - '0');
        }
        // The digit count keeps the fraction's leading zeros: 1.05 reads as fraction 5 with count
        // 2, so 5 / 100 + 1. "1." has count 0 and gives 0 / 1 + 1, the float 1.0.
        const float f =
            static_cast<float>(static_cast<int32_t>(fraction)) / std::pow(10.0f, static_cast<float>(count)) +
            static_cast<float>(static_cast<int32_t>(value));
        token = new CValueLiteralToken<float>(f);
        return i;
    }
    token = new CValueLiteralToken<int32_t>(static_cast<int32_t>(value));
    return i;
}

namespace {

// A name or keyword: the first character always, then up to a delimiter; a double-byte
// character's second byte is never taken for a delimiter.
size_t ReadWord(IToken*& token, bool& operandMode, std::string_view text) {
    // Taking the first character unconditionally guarantees progress, so a word is at least one
    // character long.
    size_t i = 0;
    do {
        i += IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    } while (i < text.size() && !IsDelimiter(text[i]));
    const std::string word(text.substr(0, i));
    if (word == "true" || word == "false") {
        token = new CValueLiteralToken<bool>(word == "true");
    } else if (word == "NULL") {
        token = new CNullToken();
    } else if (word == "int") {
        token = new CCastToken<10>();
    } else if (word == "float") {
        token = new CCastToken<11>();
    } else if (word == "string") {
        token = new CCastToken<12>();
    } else if (word == "bool") {
        token = new CCastToken<47>();
    } else {
        token = new CVariableToken(word);
        return i;
    }
    // A cast is a prefix: the next token is its operand.
    if (dynamic_cast<CPrefixToken*>(token)) operandMode = !operandMode;
    return i;
}

}  // namespace

size_t ReadOperandToken(IToken*& token, bool& operandMode, std::string_view text, int32_t nesting) {
    token = nullptr;
    if (text.empty()) return 0;
    switch (text[0]) {
    case '!': token = new CUnaryOperatorToken<&CTokenResult::LogicalNot, 3>(); break;
    case '+': token = new CUnaryOperatorToken<&CTokenResult::Plus, 3>(); break;
    case '-': token = new CUnaryOperatorToken<&CTokenResult::Negate, 3>(); break;
    case '~': token = new CUnaryOperatorToken<&CTokenResult::Complement, 3>(); break;
    case '"': return ReadStringLiteral(token, text);
    case '\'': return ReadCharLiteral(token, text);
    case '(': {
        IToken* inner = nullptr;
        const size_t n = ParseTokens(inner, text.substr(1), ')', nesting + 1);
        // Empty or blank brackets come back without a tree and fail, as does any error inside
        // them.
        if (!inner || n == 0) {
            delete inner;
            return 0;
        }
        token = new CParenthesisToken(inner);
        // n covers the inside only; the 2 adds both brackets.
        return n + 2;
    }
    default:
        if (IsDigit(text[0])) return ReadNumberLiteral(token, text);
        return ReadWord(token, operandMode, text);
    }
    operandMode = !operandMode;  // a unary operator: its operand comes next
    return 1;
}

size_t ReadOperatorToken(IToken*& token, bool& operandMode, std::string_view text, int32_t nesting) {
    token = nullptr;
    if (text.empty()) return 0;
    // A NUL stands for a character past the end, so the longer operators can be tested below
    // without a length check each time.
    const char second = text.size() >= 2 ? text[1] : '\0';
    const char third = text.size() >= 3 ? text[2] : '\0';
    // The number in each template is the binding level, which Attach compares: * at 4 binds
    // tighter than + at 5, and || at 13 is the loosest of those given here.
    switch (text[0]) {
    case '.': token = new CDotOperatorToken(); return 1;
    case '+': token = new CBinaryOperatorToken<&CTokenResult::Add, 5>(); return 1;
    case '-': token = new CBinaryOperatorToken<&CTokenResult::Subtract, 5>(); return 1;
    case '*': token = new CBinaryOperatorToken<&CTokenResult::Multiply, 4>(); return 1;
    case '/': token = new CBinaryOperatorToken<&CTokenResult::Divide, 4>(); return 1;
    case '%': token = new CModulusToken(); return 1;
    case '^': token = new CBinaryOperatorToken<&CTokenResult::BitNot, 10>(); return 1;
    case '=':
        if (second != '=') return 0;
        // The longest form is tried first; otherwise === would be read as == followed by a stray
        // =. A single = is refused, so a text cannot assign.
        if (third == '=') {
            token = new CRefCompareToken<1>();
            return 3;
        }
        token = new CBinaryOperatorToken<&CTokenResult::Equal, 8>();
        return 2;
    case '!':
        if (second != '=') return 0;
        if (third == '=') {
            token = new CRefCompareToken<0>();
            return 3;
        }
        token = new CBinaryOperatorToken<&CTokenResult::NotEqual, 8>();
        return 2;
    case '<':
        if (second == '<') {
            token = new CBinaryOperatorToken<&CTokenResult::LeftShift, 6>();
            return 2;
        }
        if (second == '=') {
            token = new CBinaryOperatorToken<&CTokenResult::LessEqual, 7>();
            return 2;
        }
        token = new CBinaryOperatorToken<&CTokenResult::Less, 7>();
        return 1;
    case '>':
        if (second == '>') {
            token = new CBinaryOperatorToken<&CTokenResult::RightShift, 6>();
            return 2;
        }
        if (second == '=') {
            token = new CBinaryOperatorToken<&CTokenResult::GreaterEqual, 7>();
            return 2;
        }
        token = new CBinaryOperatorToken<&CTokenResult::Greater, 7>();
        return 1;
    case '&':
        if (second == '&') {
            token = new CBinaryOperatorToken<&CTokenResult::LogicalAnd, 12>();
            return 2;
        }
        token = new CBinaryOperatorToken<&CTokenResult::BitAnd, 9>();
        return 1;
    case '|':
        if (second == '|') {
            token = new CBinaryOperatorToken<&CTokenResult::LogicalOr, 13>();
            return 2;
        }
        token = new CBinaryOperatorToken<&CTokenResult::BitOr, 11>();
        return 1;
    case '[': {
        IToken* index = nullptr;
        const size_t n = ParseTokens(index, text.substr(1), ']', nesting + 1);
        if (!index || n == 0) {
            delete index;
            return 0;
        }
        token = new CArraySubscriptToken(index);
        operandMode = !operandMode;  // an operator may follow a subscript directly
        return n + 2;
    }
    case '?': {
        IToken* whenTrue = nullptr;
        // The middle branch is read as if ? and : were brackets. For "? 1 : 2" the inner parse
        // stops at the colon after 3 characters, and 5 are consumed; the 2 is then read as an
        // ordinary right operand.
        const size_t n = ParseTokens(whenTrue, text.substr(1), ':', nesting + 1);
        if (!whenTrue || n == 0) {
            delete whenTrue;
            return 0;
        }
        token = new CConditionalToken(whenTrue);
        return n + 2;
    }
    default: return 0;
    }
}

size_t ParseTokens(IToken*& tree, std::string_view text, char terminator, int32_t nesting) {
    tree = nullptr;
    // Brackets, subscripts and conditionals call back into this function, so their nesting is
    // limited before it can use up the stack.
    if (nesting > kMaxTokenDepth) return 0;
    IToken* root = nullptr;
    bool operandMode = true;
    size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        // The terminator is looked for only between tokens, so a ) inside a string literal does
        // not end the level. It is not counted in the result; the caller adds it.
        if (c == terminator) break;
        if (IsBlank(c)) {
            ++position;
            continue;
        }
        IToken* token = nullptr;
        bool flag = operandMode;
        const std::string_view rest = text.substr(position);
        const size_t n =
            operandMode ? ReadOperandToken(token, flag, rest, nesting) : ReadOperatorToken(token, flag, rest, nesting);
        // A reader that leaves the flag alone switches the mode: after "1" it is still true, so an
        // operator is due. After a unary - it has become false, so another operand is due. A
        // subscript turns false into true, and operators stay due.
        operandMode = !flag;
        position += n;
        if (!token) {
            delete root;
            return 0;
        }
        root = root ? root->Attach(token) : token;
        // A failed Attach has already deleted the tree and the token, so there is nothing left to
        // free here.
        if (!root) return 0;
        // Evaluation and deletion recurse down the tree, so its height is limited as well as the
        // nesting. A flat 1 + 1 + 1 counts too, since each further + puts the whole sum one level
        // lower.
        if (root->Levels() > kMaxTokenDepth) {
            delete root;
            return 0;
        }
    }
    tree = root;
    return position;
}

}  // namespace dpanalysis
