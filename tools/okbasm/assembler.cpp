// Text → SProgram. One pass over the lines fills the tables and the code bytes with placeholder
// operands; names (labels, functions, types, strings ...) are resolved afterwards, so everything
// may be used before it is declared.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "tools/okbasm/internal.h"
#include "tools/okbasm/okbasm.h"
#include "tools/okbasm/operands.h"
#include "tools/okbasm/text.h"
#include "vm/codemodel.h"
#include "vm/opcodes.h"

namespace okbasm {

namespace {

using vormelvm::CObjType;

// Typed covers prefixed literals such as b:255, f:1.5 or x:0a0b. The lexer makes each one a single
// token, so the ':' in it cannot be mistaken for the one that ends a label.
enum class ETok { Ident, Number, String, Punct, Typed };

// Steps that run after the last line must hold a copy of a token, not a reference: m_toks is
// replaced with each line.
struct SToken {
    ETok type = ETok::Ident;
    std::string text;  // Ident, String, Typed 't': cp932 bytes; Number, other Typed: as written
    char punct = 0;
    char prefix = 0;   // Typed: b h w f x t
    size_t start = 0;  // byte offsets in the line's text
    size_t end = 0;
};

// Thrown by Fail() and caught in CAssembler::Run() around a single line or deferred step, so an
// error ends that line or step only and the rest of the text is still checked. It carries no line
// number; the catcher adds it. ParseTypeText() turns it into false.
struct SLineError {
    std::string message;
};

// [[noreturn]] lets functions such as WordOf() end in Fail() without a return value after it.
[[noreturn]] void Fail(std::string message) { throw SLineError{std::move(message)}; }

std::string Describe(const SToken& t) {
    switch (t.type) {
    case ETok::Punct: return std::string("'") + t.punct + "'";
    case ETok::String: return "string " + text::Quote(t.text);
    case ETok::Typed: return std::string("'") + t.prefix + ":" + t.text + "'";
    default: return "'" + t.text + "'";
    }
}

// ---- lexer

// Reads a quoted literal starting at s[i] == '"'; plain runs are converted to cp932, escapes
// are raw bytes.
std::string LexString(std::string_view s, size_t& i) {
    // On return i stands just past the closing quote. Text gathers in run and is converted as a
    // whole, since a character may take several bytes and cannot be converted one byte at a time;
    // bytes from \0 and \x go straight to out.
    ++i;
    std::string out, run;
    // Must run before a raw byte is appended, or the text ahead of the escape would land behind
    // it. In ab\x82\xA0 the run "ab" is converted first, then the bytes 0x82 and 0xA0 follow
    // unconverted.
    auto flush = [&] {
        if (run.empty()) return;
        std::string converted;
        if (!text::ToCp932(run, converted)) Fail("text " + text::Quote(run) + " has no cp932 form (use \\x escapes)");
        out += converted;
        run.clear();
    };
    while (true) {
        if (i >= s.size()) Fail("unterminated string literal");
        const char c = s[i++];
        if (c == '"') break;
        if (c != '\\') {
            run += c;
            continue;
        }
        if (i >= s.size()) Fail("unterminated string literal");
        const char e = s[i++];
        switch (e) {
        case '\\': run += '\\'; break;
        case '"': run += '"'; break;
        case 'n': run += '\n'; break;
        case 't': run += '\t'; break;
        case 'r': run += '\r'; break;
        case '0':
            flush();
            out += '\0';
            break;
        case 'x': {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            // i stands on the first digit. Exactly two are read: \x412 is the byte 0x41 followed
            // by the text 2.
            if (i + 1 >= s.size() + 0 || i + 2 > s.size() || hex(s[i]) < 0 || hex(s[i + 1]) < 0) {
                Fail("\\x needs two hex digits");
            }
            flush();
            out += static_cast<char>(hex(s[i]) * 16 + hex(s[i + 1]));
            i += 2;
            break;
        }
        default: Fail(std::string("unknown escape \\") + e);
        }
    }
    flush();
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Takes letters, digits, '.' and '_' without judging them, so 12abc is one token that the parser
// refuses as a whole instead of a number followed by a name. A sign inside belongs to an exponent:
// 1e-5 is one token, but 0x1e-5 is cut after 0x1e because e is a digit there. The caller makes
// sure that s[i] exists.
std::string LexNumberText(std::string_view s, size_t& i) {
    const size_t start = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    const bool hex = i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
    while (i < s.size()) {
        const char c = s[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') {
            ++i;
        } else if ((c == '+' || c == '-') && !hex && i > start && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
            ++i;
        } else {
            break;
        }
    }
    return std::string(s.substr(start, i - start));
}

// Splits one line into tokens; ';' outside a string starts a comment. String literals are taken
// whole by LexString(), so a ';' inside quotes is text.
std::vector<SToken> Lex(std::string_view s) {
    std::vector<SToken> out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        if (c == ';') break;
        SToken t;
        t.start = i;
        if (c == '"') {
            t.type = ETok::String;
            t.text = LexString(s, i);
        } else if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < s.size() &&
                                  (IsDigit(s[i + 1]) || (c != '.' && s[i + 1] == '.')))) {
            // Numbers are tried before names because '.' starts both: .5 is a number, .local a
            // directive. A sign counts only right before a digit or a '.', as in -3 or -.5.
            t.type = ETok::Number;
            t.text = LexNumberText(s, i);
        } else if (text::IsIdentStart(static_cast<unsigned char>(c)) || c == '.') {
            const size_t start = i;
            ++i;
            while (i < s.size() && text::IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
            std::string word(s.substr(start, i - start));
            // A typed literal such as f:1.5 or x:0a0b (never the first token: that is a label).
            static constexpr std::string_view kPrefixes = "bhwfxt";
            if (!out.empty() && word.size() == 1 && kPrefixes.find(word[0]) != std::string_view::npos &&
                i + 1 < s.size() && s[i] == ':' && !IsSpace(s[i + 1])) {
                // Skips the ':'. The condition has made sure that a character other than a space
                // follows it, so s[i] below exists.
                ++i;
                t.type = ETok::Typed;
                t.prefix = word[0];
                if (t.prefix == 't') {
                    if (s[i] != '"') Fail("t: needs a string literal");
                    t.text = LexString(s, i);
                } else if (t.prefix == 'x') {
                    const size_t hs = i;
                    while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
                    t.text = std::string(s.substr(hs, i - hs));
                } else {
                    t.text = LexNumberText(s, i);
                }
            } else {
                t.type = ETok::Ident;
                if (!text::ToCp932(word, t.text)) Fail("name '" + word + "' has no cp932 form");
            }
        } else if (std::string_view("<>()[],=&?:").find(c) != std::string_view::npos) {
            t.type = ETok::Punct;
            t.punct = c;
            ++i;
        } else {
            Fail(std::string("unexpected character '") + c + "'");
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    return out;
}

// ---- numbers

bool ParseInteger(const std::string& s, int64_t& value) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v > (1ull << 33)) return false;
    value = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// A 32-bit word from -2^31 .. 2^32-1.
uint32_t ParseWordText(const std::string& s) {
    // Accepts the signed and the unsigned spelling of a word: -1 and 4294967295 both give
    // 0xFFFFFFFF.
    int64_t v = 0;
    if (!ParseInteger(s, v) || v < INT32_MIN || v > UINT32_MAX) Fail("'" + s + "' is not a 32-bit integer");
    return static_cast<uint32_t>(v);
}

// The whole text must be used up, so 1.5x fails. The bits are copied with memcpy, as reading a
// float through an integer pointer is undefined; 1.5 gives 0x3FC00000. A value too large for a
// float becomes infinity without an error.
uint32_t ParseFloatBits(const std::string& s) {
    if (s.empty()) Fail("missing float value");
    char* end = nullptr;
    const float f = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size()) Fail("'" + s + "' is not a float");
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A word operand or option: an integer, f:float or w:word.
uint32_t WordOf(const SToken& t) {
    // A plain number must be an integer: 1.5 is refused here and has to be written f:1.5.
    if (t.type == ETok::Number) return ParseWordText(t.text);
    if (t.type == ETok::Typed && t.prefix == 'w') return ParseWordText(t.text);
    if (t.type == ETok::Typed && t.prefix == 'f') return ParseFloatBits(t.text);
    Fail("expected a number, found " + Describe(t));
}

// A quoted string also serves as a name, which gives access to names that are keywords or contain
// characters the lexer would not take in a bare one.
bool IsNameToken(const SToken& t) { return t.type == ETok::Ident || t.type == ETok::String; }

// The file ends every name and string constant at a NUL: one inside would cut the text there and
// shift every field after it, so the runner would misread or refuse the file.
const std::string& WithoutNul(const std::string& text, const std::string& what) {
    // Hands back its own argument so that the check can stand inside an expression; the reference
    // lasts only as long as text does.
    if (text.find('\0') != std::string::npos)
        Fail("a NUL (\\0) inside " + what + " " + text::Quote(text) + ": the file ends it at the first NUL");
    return text;
}

// ---- types as written

struct STypeExpr {
    // Which fields count depends on kind: Keyword uses code; Named uses name; Raw uses code,
    // number and subs; the others keep their single inner type in subs[0].
    enum EKind { Keyword, Named, Ref, Array, Optional, GenericRef, Raw } kind = Keyword;
    int32_t code = -1;
    int32_t number = -1;
    std::string name;
    std::vector<STypeExpr> subs;
    int32_t levels = 1;  // type records from this one down to its deepest sub-type
};

// A deferred resolution step, run after all lines are read.
struct SDeferred {
    int32_t line;
    std::function<void()> run;
};

// Reading a line adds entries and code bytes to m_prog and queues steps that later fill in
// whatever depends on a name. After the last line Run() works off m_typeSteps, then m_deferred,
// then the final checks. Steps hold indices into m_prog, not pointers or references, because its
// vectors may reallocate while later lines add to them. An object handles one source: Run() moves
// m_prog out at the end.
class CAssembler {
public:
    explicit CAssembler(SDebugInfo* debug = nullptr) : m_debug(debug) {}
    bool Run(std::string_view source, SProgram& out, std::vector<SDiagnostic>& errors);

    // Parses and resolves a lone type against a finished program's names (the printer's check).
    static bool ParseTypeText(std::string_view text, CTypeNames& names, CObjType& out);

private:
    enum class EContext { None, Function, Delegate, Struct, Library, Switch };
    enum class EOwner { Function, Delegate, Struct };

    // token cursor
    bool AtEnd() const { return m_pos >= m_toks.size(); }
    const SToken& Peek() const {
        if (AtEnd()) Fail("unexpected end of line");
        return m_toks[m_pos];
    }
    // The reference points into m_toks and lasts until the next line is lexed; copy the token to
    // keep it longer.
    const SToken& Next() {
        const SToken& t = Peek();
        ++m_pos;
        return t;
    }
    bool PeekPunct(char c) const { return !AtEnd() && m_toks[m_pos].type == ETok::Punct && m_toks[m_pos].punct == c; }
    bool TakePunct(char c) {
        if (!PeekPunct(c)) return false;
        ++m_pos;
        return true;
    }
    void ExpectPunct(char c) {
        // Peek() is called only while a token is left; at the end of the line it would throw its
        // own message and hide this one.
        if (!TakePunct(c)) Fail(std::string("expected '") + c + "'" + (AtEnd() ? "" : ", found " + Describe(Peek())));
    }
    void ExpectEnd() {
        if (!AtEnd()) Fail("unexpected " + Describe(Peek()));
    }
    const SToken& TakeNameToken(const char* what) {
        const SToken& t = Next();
        if (!IsNameToken(t)) Fail(std::string("expected ") + what + ", found " + Describe(t));
        WithoutNul(t.text, what);
        return t;
    }
    std::string TakeName(const char* what) { return TakeNameToken(what).text; }
    uint32_t TakeWord() { return WordOf(Next()); }
    int32_t TakeInt() { return static_cast<int32_t>(TakeWord()); }

    // key[=value] options after a declaration; `allowed` lists the keys, `bare` the ones that
    // may stand without a value.
    std::map<std::string, SToken> TakeOptions(std::initializer_list<const char*> allowed,
                                              std::initializer_list<const char*> bare = {});

    // `depth`: the type records above this one. A file's types nest at most kMaxTypeNesting
    // records deep (the runner refuses deeper ones), and the text is refused at that depth,
    // before its recursion could go on.
    STypeExpr ParseType(int32_t depth = 0);
    // Needs finished name tables: it is called from type steps, after the last line, or from
    // ParseTypeText() with the names of a finished program.
    CObjType ResolveType(const STypeExpr& e);

    void Line(std::string_view line);
    void Directive(const std::string& name);
    void Instruction(const std::string& mnemonic);
    void Variable(EOwner owner, size_t index, bool isParam);
    // .debugconst and .named: a typed value after "=".
    void DebugConstant();
    void NamedValue();
    // A variable source of the declaration whose name is `name` on this line.
    SDebugVariable& AddDebugVariable(int32_t kind, const SToken& name, int32_t index, int32_t function);
    void Items(std::function<std::vector<uint8_t>&()> buffer);

    // Records the current line with the step, so that a failure found after the last line is still
    // reported where the name was written.
    void Defer(std::function<void()> f) { m_deferred.push_back({m_line, std::move(f)}); }
    // Type steps run before every plain step, whichever was queued first.
    void DeferType(std::function<void()> f) { m_typeSteps.push_back({m_line, std::move(f)}); }

    // resolution helpers (deferred steps)
    uint32_t LabelAddress(const SToken& t);
    int32_t FunctionRef(const SToken& t, bool allowNone);
    uint32_t StringIndex(const std::string& text);
    uint32_t MessageIndex(const std::string& text);
    uint32_t Operand(EOperand kind, const SToken& t, uint32_t previous);
    std::vector<SVariable>& Vars(EOwner owner, size_t index);
    template <class T>
    static int32_t FirstByName(CNameIndex& index, const std::vector<T>& list, std::string_view name) {
        return index.Find(
            list.size(), [&list](size_t i) -> const std::string& { return list[i].name; }, name);
    }
    static int32_t FirstInList(CNameIndex& index, const std::vector<std::string>& list, std::string_view name) {
        return index.Find(
            list.size(), [&list](size_t i) -> const std::string& { return list[i]; }, name);
    }

    SProgram m_prog;
    // Names of the program's tables by first position; types resolve through m_typeNames (this
    // program's own, or a finished one's for ParseTypeText).
    CTypeNames m_ownTypeNames{m_prog};
    // Points at the object's own member, so a copied or moved CAssembler would still refer to the
    // names of the one it came from.
    CTypeNames* m_typeNames = &m_ownTypeNames;
    CNameIndex m_functionNames;
    CNameIndex m_structNames;
    CNameIndex m_delegateNames;
    CNameIndex m_libraryNames;
    // One index per library, in step with m_prog.libraries; Operand() sizes it at first use, when
    // no more libraries can be added.
    std::vector<CNameIndex> m_libraryFunctionNames;
    CNameIndex m_stringIndex;
    CNameIndex m_messageIndex;
    CNameIndex m_groupNames;
    std::vector<SDiagnostic> m_errors;
    // Null when no debug info is wanted. AddDebugVariable() and FinishDebugInfo() use it without a
    // test, so their callers test it first.
    SDebugInfo* m_debug = nullptr;
    std::string_view m_lineText;
    int32_t m_line = 0;
    std::vector<SToken> m_toks;
    size_t m_pos = 0;

    // Set by enter() in Directive() and kept until another directive opens a context.
    // Instructions, labels and directives such as .global leave it alone, so a .local may still
    // follow code of its .function.
    EContext m_context = EContext::None;
    size_t m_contextIndex = 0;
    bool m_sawLocal = false;
    std::vector<bool> m_functionParamsExplicit;
    std::vector<bool> m_crcGiven;  // per function: `crc=` written, else okbasm's checksum
    struct SNumberedString {
        int32_t line;
        uint32_t index;
    };
    std::vector<SNumberedString> m_numberedStrings;  // `NewString N`, checked against the table
    std::vector<bool> m_delegateParamsExplicit;

    struct SLabel {
        uint32_t address;
        int32_t line;
    };
    std::map<std::string, SLabel> m_labels;
    std::map<std::string, size_t> m_switchNames;
    std::vector<std::vector<int32_t>> m_caseLines;  // per switch table, the line of each case
    std::map<std::string, size_t> m_rawNames;
    std::vector<SDeferred> m_typeSteps;
    std::vector<SDeferred> m_deferred;

    // Where the type of debug variable i comes from, filled in once everything is resolved.
    struct SDebugSource {
        EOwner owner;
        // When set, index counts in m_prog.globals, and owner and ownerIndex have no meaning.
        bool global;
        size_t ownerIndex;
        size_t index;
    };
    std::vector<std::pair<size_t, SDebugSource>> m_debugSources;
    void FinishDebugInfo();
    // What the runner refuses in a file whose layout is sound: a library function of more
    // arguments than it passes, a case of a string table or a `NewString` naming a string
    // constant that is not there.
    void CheckRunnerBounds();
};

std::map<std::string, SToken> CAssembler::TakeOptions(std::initializer_list<const char*> allowed,
                                                      std::initializer_list<const char*> bare) {
    // Options may come in any order, each at most once. The values stay tokens because their
    // meaning depends on the option; a bare one is given the number 1, so "flag" equals "flag=1".
    // The loop runs to the end of the line, so nothing else can follow the options.
    std::map<std::string, SToken> opts;
    while (!AtEnd()) {
        const SToken& key = Next();
        if (key.type != ETok::Ident) Fail("unexpected " + Describe(key));
        bool known = false;
        for (const char* a : allowed) known = known || key.text == a;
        if (!known) Fail("unknown option '" + key.text + "'");
        if (opts.count(key.text)) Fail("option '" + key.text + "' given twice");
        if (TakePunct('=')) {
            opts[key.text] = Next();
        } else {
            bool isBare = false;
            for (const char* b : bare) isBare = isBare || key.text == b;
            if (!isBare) Fail("option '" + key.text + "' needs '=' and a value");
            SToken one;
            one.type = ETok::Number;
            one.text = "1";
            opts[key.text] = one;
        }
    }
    return opts;
}

STypeExpr CAssembler::ParseType(int32_t depth) {
    const auto tooDeep = [] {
        Fail("the type nests deeper than " + std::to_string(vormelvm::kMaxTypeNesting) +
             " levels, the most the runner reads");
    };
    // For array<array<int>> the nested calls get depth 0, 1 and 2, and their levels come back as
    // 3, 2 and 1. Checking on entry stops the recursion itself, however long the text is.
    if (depth >= vormelvm::kMaxTypeNesting) tooDeep();
    const SToken& t = Next();
    STypeExpr e;
    if (t.type == ETok::Ident && t.text == "ref") {
        // "ref" folds into the record of what follows; a second one never applies.
        if (!AtEnd() && Peek().type == ETok::Ident && Peek().text == "ref")
            Fail("'ref' does not apply to this type (use type(...))");
        // Takes the same depth and the same levels as the type behind it, because ResolveType()
        // turns the pair into one record. The inner call also consumes any & or ? suffix, so "ref
        // int?" is a ref to an optional int.
        e.kind = STypeExpr::Ref;
        e.subs.push_back(ParseType(depth));
        e.levels = e.subs[0].levels;
        return e;
    }
    if (t.type == ETok::String) {
        // Quoting passes over the keywords: "int" in quotes means a struct, delegate or enum of
        // that name.
        e.kind = STypeExpr::Named;
        e.name = t.text;
    } else if (t.type != ETok::Ident) {
        Fail("expected a type, found " + Describe(t));
    } else if (t.text == "int" || t.text == "float" || t.text == "string" || t.text == "bool" || t.text == "void") {
        e.kind = STypeExpr::Keyword;
        e.code = t.text == "int"      ? vormelvm::kTypeInt
                 : t.text == "float"  ? vormelvm::kTypeFloat
                 : t.text == "string" ? vormelvm::kTypeString
                 : t.text == "bool"   ? vormelvm::kTypeBool
                                      : vormelvm::kTypeVoid;
    } else if (t.text == "array") {
        ExpectPunct('<');
        e.kind = STypeExpr::Array;
        e.subs.push_back(ParseType(depth + 1));
        e.levels = 1 + e.subs[0].levels;
        ExpectPunct('>');
    } else if (t.text == "type" && PeekPunct('(')) {
        ExpectPunct('(');
        // Form: type(code), type(code, number) or type(code, number, [subs]); number stays -1 when
        // left out. levels takes the deepest of the sub-types, as they sit side by side: with subs
        // of 1 and 3 levels the result is 4.
        e.kind = STypeExpr::Raw;
        e.code = TakeInt();
        if (TakePunct(',')) {
            e.number = TakeInt();
            if (TakePunct(',')) {
                ExpectPunct('[');
                if (!TakePunct(']')) {
                    do {
                        e.subs.push_back(ParseType(depth + 1));
                        e.levels = std::max(e.levels, 1 + e.subs.back().levels);
                    } while (TakePunct(','));
                    ExpectPunct(']');
                }
            }
        }
        ExpectPunct(')');
    } else if (text::IsReserved(t.text)) {
        Fail("'" + t.text + "' is not a type");
    } else {
        e.kind = STypeExpr::Named;
        e.name = t.text;
    }
    // Suffixes apply from left to right, each becoming the outer record: int?& is a generic ref to
    // an optional int.
    while (PeekPunct('&') || PeekPunct('?')) {
        // Each wraps what came before in one more record.
        if (depth + e.levels >= vormelvm::kMaxTypeNesting) tooDeep();
        // Wrapping pushes the deepest record from depth + levels - 1 to depth + levels, which is
        // the number just tested.
        STypeExpr wrap;
        wrap.kind = Next().punct == '&' ? STypeExpr::GenericRef : STypeExpr::Optional;
        wrap.levels = e.levels + 1;
        wrap.subs.push_back(std::move(e));
        e = std::move(wrap);
    }
    return e;
}

CObjType CAssembler::ResolveType(const STypeExpr& e) {
    using namespace vormelvm;
    switch (e.kind) {
    case STypeExpr::Keyword: return CObjType(e.code, -1);
    case STypeExpr::Named: {
        const int32_t s = m_typeNames->Struct(e.name);
        const int32_t d = m_typeNames->Delegate(e.name);
        const int32_t n = m_typeNames->Enum(e.name);
        // Structs, delegates and enums have separate tables, so one name may stand in several.
        // Such a name is refused rather than settled by order, since each choice would give a
        // different type.
        const int found = (s >= 0) + (d >= 0) + (n >= 0);
        if (found == 0) Fail("unknown type " + text::Quote(e.name));
        if (found > 1) Fail("type name " + text::Quote(e.name) + " is ambiguous (use type(...))");
        if (s >= 0) return CObjType(kTypeStruct, s);
        if (d >= 0) return CObjType(kTypeDelegate, d);
        return CObjType(kTypeEnum, n);
    }
    case STypeExpr::Array: return CObjType(kTypeArray, -1, {ResolveType(e.subs[0])});
    case STypeExpr::Optional: return CObjType(kTypeOptional, -1, {ResolveType(e.subs[0])});
    case STypeExpr::GenericRef: return CObjType::MakeRefType(ResolveType(e.subs[0]));
    case STypeExpr::Ref: {
        const CObjType t = ResolveType(e.subs[0]);
        // A ref has its own type code, so the inner record is rewritten, not wrapped: a ref to
        // struct 3 becomes kTypeRefStruct with number 3. plain, and the tests for number -1, turn
        // down raw types that carry fields the rewritten record would lose.
        const bool plain = t.GetSubTypes().empty();
        switch (t.GetCode()) {
        case kTypeInt:
        case kTypeFloat:
        case kTypeString:
        case kTypeBool:
            if (plain && t.GetNumber() == -1) {
                const int32_t code = t.GetCode() == kTypeInt      ? kTypeRefInt
                                     : t.GetCode() == kTypeFloat  ? kTypeRefFloat
                                     : t.GetCode() == kTypeString ? kTypeRefString
                                                                  : kTypeRefBool;
                return CObjType(code, -1);
            }
            break;
        case kTypeStruct:
            if (plain) return CObjType(kTypeRefStruct, t.GetNumber());
            break;
        case kTypeDelegate:
            if (plain) return CObjType(kTypeRefDelegate, t.GetNumber());
            break;
        case kTypeEnum:
            if (plain) return CObjType(kTypeRefEnum, t.GetNumber());
            break;
        case kTypeArray:
            if (t.GetNumber() == -1) return CObjType(kTypeRefArray, -1, t.GetSubTypes());
            break;
        case kTypeOptional:
            if (t.GetNumber() == -1) return CObjType(kTypeRefOptional, -1, t.GetSubTypes());
            break;
        default: break;
        }
        Fail("'ref' does not apply to this type (use type(...))");
    }
    case STypeExpr::Raw: {
        // Sub-types may be names and are resolved like any other type; code and number are passed
        // on as written, with no check against the program's tables.
        std::vector<CObjType> subs;
        for (const STypeExpr& s : e.subs) subs.push_back(ResolveType(s));
        return CObjType(e.code, e.number, std::move(subs));
    }
    }
    return CObjType();
}

// The reference lasts only until the owner's table or its own list grows, so deferred steps call
// Vars() anew instead of keeping it.
std::vector<SVariable>& CAssembler::Vars(EOwner owner, size_t index) {
    switch (owner) {
    case EOwner::Function: return m_prog.functions[index].variables;
    case EOwner::Delegate: return m_prog.delegates[index].variables;
    case EOwner::Struct: return m_prog.structs[index].members;
    }
    return m_prog.functions[index].variables;
}

uint32_t CAssembler::LabelAddress(const SToken& t) {
    // A number is taken as the address itself and is not compared with the labels or the code
    // size.
    if (t.type != ETok::Ident) return WordOf(t);
    auto it = m_labels.find(t.text);
    if (it == m_labels.end()) Fail("undefined label '" + t.text + "'");
    return it->second.address;
}

int32_t CAssembler::FunctionRef(const SToken& t, bool allowNone) {
    if (!IsNameToken(t)) return static_cast<int32_t>(WordOf(t));
    // Only the bare word means no function; "none" in quotes looks for a function of that name.
    if (allowNone && t.type == ETok::Ident && t.text == "none") return -1;
    const int32_t f = FirstByName(m_functionNames, m_prog.functions, t.text);
    if (f < 0) Fail("unknown function " + text::Quote(t.text));
    return f;
}

uint32_t CAssembler::StringIndex(const std::string& s) {
    WithoutNul(s, "a string constant");
    // Called from deferred steps only, so strings first met as operands or cases are appended
    // behind every .string entry, and the numbers of those stay as declared. An equal string is
    // reused.
    int32_t i = FirstInList(m_stringIndex, m_prog.strings, s);
    if (i < 0) {
        i = static_cast<int32_t>(m_prog.strings.size());
        m_prog.strings.push_back(s);
    }
    return static_cast<uint32_t>(i);
}

uint32_t CAssembler::MessageIndex(const std::string& s) {
    int32_t i = FirstInList(m_messageIndex, m_prog.messages, s);
    if (i < 0) {
        i = static_cast<int32_t>(m_prog.messages.size());
        m_prog.messages.push_back(s);
    }
    return static_cast<uint32_t>(i);
}

uint32_t CAssembler::Operand(EOperand kind, const SToken& t, uint32_t previous) {
    // Such a token is a literal word and fits every operand kind, so an index may also be written
    // as a number, without a check here that it exists.
    if (t.type != ETok::Ident && t.type != ETok::String) return WordOf(t);
    auto need = [&](int32_t index, const char* what) -> uint32_t {
        if (index < 0) Fail(std::string("unknown ") + what + " " + text::Quote(t.text));
        return static_cast<uint32_t>(index);
    };
    switch (kind) {
    case EOperand::Address:
        // break leads to the Fail() at the end: a quoted string is no label, just as a bare word
        // is no string further down.
        if (t.type != ETok::Ident) break;
        return LabelAddress(t);
    case EOperand::Function: return static_cast<uint32_t>(FunctionRef(t, false));
    case EOperand::Struct: return need(FirstByName(m_structNames, m_prog.structs, t.text), "struct");
    case EOperand::Delegate: return need(FirstByName(m_delegateNames, m_prog.delegates, t.text), "delegate type");
    case EOperand::Library: return need(FirstByName(m_libraryNames, m_prog.libraries, t.text), "library");
    case EOperand::Switch: {
        auto it = m_switchNames.find(t.text);
        if (it == m_switchNames.end()) Fail("unknown switch table " + text::Quote(t.text));
        return static_cast<uint32_t>(it->second);
    }
    case EOperand::HllFunction: {
        // previous is the value of the operand before, here the library's index. It has to be
        // resolved first because function names are looked up within one library.
        if (previous >= m_prog.libraries.size()) Fail("library function named without a declared library");
        if (m_libraryFunctionNames.size() < m_prog.libraries.size())
            m_libraryFunctionNames.resize(m_prog.libraries.size());
        return need(FirstByName(m_libraryFunctionNames[previous], m_prog.libraries[previous].functions, t.text),
                    "library function");
    }
    case EOperand::String:
        if (t.type != ETok::String) break;
        return StringIndex(t.text);
    case EOperand::Message:
        if (t.type != ETok::String) break;
        return MessageIndex(t.text);
    case EOperand::Int: break;
    }
    Fail("operand " + Describe(t) + " does not fit here");
}

// Appends data items to a buffer. The buffer comes as a function, not as a reference, because it
// may sit in a vector element that moves when more raw chunks are added; the step queued for a
// label calls it again when it runs.
void CAssembler::Items(std::function<std::vector<uint8_t>&()> buffer) {
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    auto put32 = [&](uint32_t v) {
        auto& b = buffer();
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    while (!AtEnd()) {
        const SToken& t = Next();
        if (t.type == ETok::Punct && t.punct == ',') continue;
        switch (t.type) {
        case ETok::Number: put32(ParseWordText(t.text)); break;
        case ETok::String: {
            auto& b = buffer();
            // A plain string gets a closing NUL; t:"..." below stores the same bytes without one.
            b.insert(b.end(), t.text.begin(), t.text.end());
            b.push_back(0);
            break;
        }
        case ETok::Ident: {
            // Reserves four bytes for the label's address and remembers their position, as the
            // label may be defined further down.
            const size_t at = buffer().size();
            put32(0);
            SToken label = t;
            Defer([this, label, at, buffer] {
                const uint32_t v = LabelAddress(label);
                for (int k = 0; k < 4; ++k) buffer()[at + k] = static_cast<uint8_t>(v >> (8 * k));
            });
            break;
        }
        case ETok::Typed: {
            auto& b = buffer();
            if (t.prefix == 'b' || t.prefix == 'h') {
                int64_t v = 0;
                // The range spans the signed and unsigned spellings, and the casts keep the low
                // bits: b:-1 is FF, h:-2 is FE FF.
                const int64_t lo = t.prefix == 'b' ? -128 : -32768;
                const int64_t hi = t.prefix == 'b' ? 255 : 65535;
                if (!ParseInteger(t.text, v) || v < lo || v > hi)
                    Fail("'" + t.text + "' does not fit " + t.prefix + ":");
                b.push_back(static_cast<uint8_t>(v));
                if (t.prefix == 'h') b.push_back(static_cast<uint8_t>(v >> 8));
            } else if (t.prefix == 'x') {
                if (t.text.size() % 2 != 0) Fail("x: needs an even number of hex digits");
                for (size_t k = 0; k < t.text.size(); k += 2) {
                    b.push_back(static_cast<uint8_t>(std::stoul(t.text.substr(k, 2), nullptr, 16)));
                }
            } else if (t.prefix == 't') {
                b.insert(b.end(), t.text.begin(), t.text.end());
            } else {
                put32(WordOf(t));
            }
            break;
        }
        case ETok::Punct: Fail("unexpected " + Describe(t));
        }
    }
}

// Adds one variable to a function, delegate or struct. The entry goes in at once, so its index is
// fixed by the order of the lines; type and default value wait for a type step, since the type may
// name something declared later.
void CAssembler::Variable(EOwner owner, size_t index, bool isParam) {
    // Keeps the parameters together at the front of the owner's variable list.
    if (isParam && m_sawLocal) Fail("'.param' after '.local'");
    STypeExpr type = ParseType();
    SVariable v;
    const SToken nameToken = TakeNameToken("a variable name");
    v.name = nameToken.text;
    std::optional<SToken> value;
    std::optional<SToken> second, hasDefault;
    while (!AtEnd()) {
        if (TakePunct('=')) {
            if (value) Fail("default value given twice");
            value = Next();
            continue;
        }
        const SToken& key = Next();
        if (key.type != ETok::Ident || (key.text != "second" && key.text != "hasdefault")) {
            Fail("unexpected " + Describe(key));
        }
        ExpectPunct('=');
        (key.text == "second" ? second : hasDefault) = Next();
    }
    if (second) {
        if (!IsNameToken(*second)) Fail("second= needs a name");
        v.secondName = WithoutNul(second->text, "a second name");
    }
    if (hasDefault) v.hasDefault = WordOf(*hasDefault);
    std::vector<SVariable>& vars = Vars(owner, index);
    const size_t vi = vars.size();
    vars.push_back(std::move(v));
    if (m_debug && owner != EOwner::Delegate) {
        const bool member = owner == EOwner::Struct;
        // Kind 1 is a function's variable and 3 a struct's member; .global uses 0 and .debugconst
        // 2. Delegates get no debug entry.
        AddDebugVariable(member ? 3 : 1, nameToken, static_cast<int32_t>(vi),
                         member ? -1 : static_cast<int32_t>(index));
        m_debugSources.push_back({m_debug->variables.size() - 1, {owner, false, index, vi}});
        if (isParam && owner == EOwner::Function) ++m_debug->functionParams[index];
    }
    const bool explicitHas = hasDefault.has_value();
    DeferType([this, owner, index, vi, type, value, explicitHas] {
        SVariable& var = Vars(owner, index)[vi];
        var.type = ResolveType(type);
        if (!value) return;
        // A value switches hasDefault on unless hasdefault= was written; hasdefault=0 with a value
        // stores the value and keeps the flag at 0.
        if (!explicitHas) var.hasDefault = 1;
        const SToken& t = *value;
        // How the value is read depends on the resolved type, which is why it could not be done
        // while reading the line.
        switch (var.type.GetCode()) {
        case vormelvm::kTypeInt:
        case vormelvm::kTypeEnum: var.defaultInt = static_cast<int32_t>(WordOf(t)); break;
        case vormelvm::kTypeBool:
            if (t.type == ETok::Ident && (t.text == "true" || t.text == "false")) {
                var.defaultInt = t.text == "true" ? 1 : 0;
            } else {
                var.defaultInt = static_cast<int32_t>(WordOf(t));
            }
            break;
        case vormelvm::kTypeFloat:
            // A plain number is a float here: 1 gives 0x3F800000. With w: the bits are given
            // directly, so w:1 gives 0x00000001.
            var.defaultFloatBits = t.type == ETok::Number ? ParseFloatBits(t.text) : WordOf(t);
            break;
        case vormelvm::kTypeString:
            if (t.type != ETok::String) Fail("a string default needs a string literal");
            var.defaultString = WithoutNul(t.text, "a default value");
            break;
        default: Fail("this type stores no default value (use hasdefault=N)");
        }
    });
    if (owner == EOwner::Function || owner == EOwner::Delegate) {
        if (!isParam) m_sawLocal = true;
        if (isParam) {
            // Counts one word per .param, whatever its type, unless params= has fixed the number.
            if (owner == EOwner::Function && !m_functionParamsExplicit[index]) ++m_prog.functions[index].parameterWords;
            if (owner == EOwner::Delegate && !m_delegateParamsExplicit[index]) ++m_prog.delegates[index].parameterWords;
        }
    }
}

// A value of a type's code: int, enum and bool (true/false or a number) as an int, float as its
// bits, string as a literal.
void ParseTypedValue(int32_t code, const SToken& t, int32_t& intValue, uint32_t& floatBits, std::string& text) {
    // Only the output that belongs to the code is written; the caller's others keep their values.
    switch (code) {
    case vormelvm::kTypeInt:
    case vormelvm::kTypeEnum: intValue = static_cast<int32_t>(WordOf(t)); break;
    case vormelvm::kTypeBool:
        if (t.type == ETok::Ident && (t.text == "true" || t.text == "false"))
            intValue = t.text == "true" ? 1 : 0;
        else
            intValue = static_cast<int32_t>(WordOf(t));
        break;
    case vormelvm::kTypeFloat: floatBits = t.type == ETok::Number ? ParseFloatBits(t.text) : WordOf(t); break;
    case vormelvm::kTypeString:
        if (t.type != ETok::String) Fail("a string value needs a string literal");
        text = WithoutNul(t.text, "a string value");
        break;
    default: Fail("this type has no value of its own");
    }
}

// Needs m_debug, so callers test it first. The reference returned lasts until the next variable is
// added. In ".local int x" the name starts at column 11, counted from 0.
SDebugVariable& CAssembler::AddDebugVariable(int32_t kind, const SToken& name, int32_t index, int32_t function) {
    SDebugVariable v;
    v.kind = kind;
    v.name = name.text;
    v.index = index;
    v.function = function;
    v.line = m_line;
    // Columns count bytes of the cp932 line, as the debug file stores the text.
    std::string prefix;
    text::ToCp932(m_lineText.substr(0, name.start), prefix);
    v.column = static_cast<int32_t>(prefix.size());
    text::ToCp932(m_lineText.substr(0, name.end), prefix);
    v.endColumn = static_cast<int32_t>(prefix.size());
    m_debug->variables.push_back(std::move(v));
    return m_debug->variables.back();
}

void CAssembler::DebugConstant() {
    STypeExpr type = ParseType();
    const SToken nameToken = TakeNameToken("a constant name");
    std::optional<SToken> value;
    if (TakePunct('=')) value = Next();
    ExpectEnd();
    // Tested only now, so that a badly written line is an error with and without debug info.
    if (!m_debug) return;
    const int32_t function = m_context == EContext::Function ? static_cast<int32_t>(m_contextIndex) : -1;
    AddDebugVariable(2, nameToken, -1, function);
    // The step keeps the position, not the reference just returned, as later variables may move
    // the list.
    const size_t k = m_debug->variables.size() - 1;
    DeferType([this, k, type, value] {
        SDebugVariable& v = m_debug->variables[k];
        v.type = ResolveType(type);
        if (value) ParseTypedValue(v.type.GetCode(), *value, v.intValue, v.floatBits, v.stringValue);
    });
}

void CAssembler::NamedValue() {
    const SToken& kind = Next();
    SNamedValue v;
    if (kind.type == ETok::Ident && kind.text == "int")
        v.type = vormelvm::kTypeInt;
    else if (kind.type == ETok::Ident && kind.text == "float")
        v.type = vormelvm::kTypeFloat;
    else if (kind.type == ETok::Ident && kind.text == "string")
        v.type = vormelvm::kTypeString;
    else if (kind.type == ETok::Ident && kind.text == "bool")
        v.type = vormelvm::kTypeBool;
    else
        Fail("a named value is int, float, string or bool");
    v.name = TakeName("a name");
    ExpectPunct('=');
    // Can be read at once: the four types are keywords and need no name lookup.
    ParseTypedValue(v.type, Next(), v.intValue, v.floatBits, v.stringValue);
    ExpectEnd();
    // Any non-zero number counts as true and is stored as 1.
    if (v.type == vormelvm::kTypeBool) v.intValue = v.intValue != 0 ? 1 : 0;
    if (m_debug) m_debug->named.push_back(std::move(v));
}

// Copies types from the finished tables into the debug variables, so it may run only after the
// type steps have succeeded. Constants are not in m_debugSources; their own step sets the type.
void CAssembler::FinishDebugInfo() {
    for (const auto& [k, source] : m_debugSources) {
        SDebugVariable& v = m_debug->variables[k];
        v.type = source.global ? m_prog.globals[source.index].type
                               : Vars(source.owner, source.ownerIndex)[source.index].type;
        if (source.owner != EOwner::Struct || source.global) continue;
        // A member is read through the this page of a method's frame: the struct's first.
        const std::string prefix = m_prog.structs[source.ownerIndex].name + "@";
        v.function = -1;
        for (size_t f = 0; f < m_prog.functions.size(); ++f) {
            // rfind with position 0 tests for a prefix: the first function in table order whose
            // name starts with the struct's name and '@' is taken, and -1 stays when there is
            // none.
            if (m_prog.functions[f].name.rfind(prefix, 0) == 0) {
                v.function = static_cast<int32_t>(f);
                break;
            }
        }
    }
}

void CAssembler::CheckRunnerBounds() {
    // With .order, only the tables it lists are in the file.
    const auto written = [this](EChunk kind) {
        if (!m_prog.explicitOrder) return true;
        return std::find(m_prog.order.begin(), m_prog.order.end(), SChunkItem{kind, -1}) != m_prog.order.end();
    };
    if (written(EChunk::Library)) {
        for (const SHllLibrary& library : m_prog.libraries) {
            for (const SHllFunction& f : library.functions) {
                if (f.arguments.size() <= static_cast<size_t>(vormelvm::kMaxHllArguments)) continue;
                m_errors.push_back(
                    {f.line, "a library function takes at most " + std::to_string(vormelvm::kMaxHllArguments) +
                                 " arguments in the runner (" + std::to_string(f.arguments.size()) + " given)"});
            }
        }
    }
    // The final number, as StringIndex() has added its strings by now. It is 0 when .order leaves
    // the string table out, and then every string number is reported. With 3 strings, 2 passes and
    // 3 does not.
    const size_t strings = written(EChunk::String) ? m_prog.strings.size() : 0;
    // The runner stops the script at such an instruction ("存在しない文字列データです").
    for (const SNumberedString& s : m_numberedStrings) {
        if (s.index < strings) continue;
        m_errors.push_back({s.line, "NewString names string constant " + std::to_string(s.index) +
                                        ", and the file holds " + std::to_string(strings) + " (numbered from 0)"});
    }
    if (!written(EChunk::Switch)) return;
    for (size_t si = 0; si < m_prog.switches.size(); ++si) {
        const SSwitch& table = m_prog.switches[si];
        // Other tables hold plain values in their cases, not string numbers.
        if (table.caseType != vormelvm::SSwitchTable::kStringCases) continue;
        for (size_t ci = 0; ci < table.cases.size(); ++ci) {
            const int32_t value = table.cases[ci].first;
            if (value >= 0 && static_cast<size_t>(value) < strings) continue;
            m_errors.push_back({m_caseLines[si][ci], "the case names string constant " + std::to_string(value) +
                                                         " of a string table, and the file holds " +
                                                         std::to_string(strings) + " (numbered from 0)"});
        }
    }
}

// Encodes a mnemonic as a 16-bit opcode and 4 bytes per operand, low byte first. With 20 bytes of
// code so far, a two-operand instruction puts its opcode at 20 and its operands at 22 and 26, and
// the next one starts at 30. The operands are 0 until the queued step writes them.
void CAssembler::Instruction(const std::string& mnemonic) {
    const vormelvm::SOpcodeInfo* info = vormelvm::FindOpcodeByName(mnemonic);
    if (!info) Fail("unknown mnemonic '" + mnemonic + "'");
    std::vector<SToken> operands;
    while (!AtEnd()) {
        if (!operands.empty()) TakePunct(',');
        const SToken& t = Next();
        if (t.type == ETok::Punct) Fail("unexpected " + Describe(t));
        operands.push_back(t);
    }
    // Checked before a byte is written, so a refused instruction leaves the code as it was.
    if (static_cast<int32_t>(operands.size()) != info->operands) {
        Fail("'" + mnemonic + "' takes " + std::to_string(info->operands) + " operand" +
             (info->operands == 1 ? "" : "s") + ", " + std::to_string(operands.size()) + " given");
    }
    auto& code = m_prog.code;
    // m_line counts from 1, and Line() has already added the entry for it.
    if (m_debug) m_debug->lineOffsets[static_cast<size_t>(m_line - 1)] = static_cast<int32_t>(code.size());
    const size_t at = code.size() + 2;
    code.push_back(static_cast<uint8_t>(info->number));
    code.push_back(static_cast<uint8_t>(info->number >> 8));
    code.resize(code.size() + 4 * operands.size(), 0);
    const int32_t opcode = info->number;
    // at is an offset from the start of m_prog.code, not a pointer, so it stays right when the
    // vector moves.
    Defer([this, opcode, operands, at, line = m_line] {
        uint32_t previous = 0;
        for (size_t k = 0; k < operands.size(); ++k) {
            const uint32_t v = Operand(OperandKind(opcode, static_cast<int32_t>(k)), operands[k], previous);
            // An index given as a number may lie outside the string table, whose size is not final
            // yet, so CheckRunnerBounds() looks at it later. A literal needs no such check,
            // because StringIndex() has just found or added it.
            if (opcode == vormelvm::op::NewString && operands[k].type != ETok::String)
                m_numberedStrings.push_back({line, v});
            for (int b = 0; b < 4; ++b) m_prog.code[at + 4 * k + b] = static_cast<uint8_t>(v >> (8 * b));
            previous = v;
        }
    });
}

// Each branch takes its own arguments, and the ExpectEnd() after the chain refuses what is left
// over. Branches that open a block call enter(), which decides where following .param, .local,
// .member, .hllfunc and .case lines go.
void CAssembler::Directive(const std::string& d) {
    auto enter = [&](EContext c, size_t index) {
        m_context = c;
        m_contextIndex = index;
        m_sawLocal = false;
    };
    if (d == ".vers") {
        const SToken& t = Next();
        if (t.type == ETok::Ident && t.text == "none")
            m_prog.version.reset();
        else
            m_prog.version = WordOf(t);
    } else if (d == ".gver") {
        m_prog.gameVersion = TakeWord();
    } else if (d == ".main") {
        SToken t = Next();
        // 0 stands until the step has looked the function up, since it may be declared later.
        m_prog.mainFunction = 0;
        Defer([this, t] { m_prog.mainFunction = static_cast<uint32_t>(FunctionRef(t, false)); });
    } else if (d == ".string") {
        const SToken& t = Next();
        if (t.type != ETok::String) Fail("expected a string literal");
        // Appended even if an equal string exists, so the entries are numbered in the order of the
        // .string lines.
        m_prog.strings.push_back(WithoutNul(t.text, "a string constant"));
    } else if (d == ".message") {
        const SToken& t = Next();
        if (t.type != ETok::String) Fail("expected a string literal");
        m_prog.messages.push_back(t.text);
    } else if (d == ".enum") {
        m_prog.enums.push_back(TakeName("an enum name"));
    } else if (d == ".objgroup") {
        m_prog.objectGroups.push_back(TakeName("an object-group name"));
    } else if (d == ".global") {
        STypeExpr type = ParseType();
        SGlobal g;
        const SToken nameToken = TakeNameToken("a global name");
        g.name = nameToken.text;
        // The second name repeats the first unless second= gives another.
        g.secondName = g.name;
        auto opts = TakeOptions({"second", "group"});
        if (opts.count("second")) {
            if (!IsNameToken(opts["second"])) Fail("second= needs a name");
            g.secondName = WithoutNul(opts["second"].text, "a second name");
        }
        const size_t gi = m_prog.globals.size();
        m_prog.globals.push_back(std::move(g));
        DeferType([this, gi, type] { m_prog.globals[gi].type = ResolveType(type); });
        if (m_debug) {
            AddDebugVariable(0, nameToken, static_cast<int32_t>(gi), -1);
            m_debugSources.push_back({m_debug->variables.size() - 1, {EOwner::Function, true, 0, gi}});
        }
        if (opts.count("group")) {
            SToken t = opts["group"];
            Defer([this, gi, t] {
                if (IsNameToken(t)) {
                    const int32_t gr = FirstInList(m_groupNames, m_prog.objectGroups, t.text);
                    if (gr < 0) Fail("unknown object group " + text::Quote(t.text));
                    m_prog.globals[gi].group = gr;
                } else {
                    m_prog.globals[gi].group = static_cast<int32_t>(WordOf(t));
                }
            });
        }
    } else if (d == ".function") {
        STypeExpr type = ParseType();
        SFunction f;
        f.name = TakeName("a function name");
        // A function starts at the end of the code written so far, so the directive has to stand
        // before its first instruction, unless at= names another address.
        f.address = static_cast<uint32_t>(m_prog.code.size());
        auto opts = TakeOptions({"flag", "crc", "at", "params"}, {"flag"});
        if (opts.count("flag")) f.flag = WordOf(opts["flag"]);
        if (opts.count("crc")) f.crc = WordOf(opts["crc"]);
        const bool explicitParams = opts.count("params") != 0;
        if (explicitParams) f.parameterWords = static_cast<int32_t>(WordOf(opts["params"]));
        const size_t fi = m_prog.functions.size();
        m_prog.functions.push_back(std::move(f));
        // The two lists run parallel to m_prog.functions; a function added without an entry in
        // each would shift the meaning of the later ones.
        m_functionParamsExplicit.push_back(explicitParams);
        m_crcGiven.push_back(opts.count("crc") != 0);
        if (m_debug) {
            m_debug->functionLines.push_back(m_line);
            m_debug->functionParams.push_back(0);
        }
        DeferType([this, fi, type] { m_prog.functions[fi].returnType = ResolveType(type); });
        if (opts.count("at")) {
            SToken t = opts["at"];
            Defer([this, fi, t] { m_prog.functions[fi].address = LabelAddress(t); });
        }
        enter(EContext::Function, fi);
    } else if (d == ".delegate") {
        STypeExpr type = ParseType();
        SDelegate dl;
        dl.name = TakeName("a delegate name");
        auto opts = TakeOptions({"params"});
        const bool explicitParams = opts.count("params") != 0;
        if (explicitParams) dl.parameterWords = static_cast<int32_t>(WordOf(opts["params"]));
        const size_t di = m_prog.delegates.size();
        m_prog.delegates.push_back(std::move(dl));
        m_delegateParamsExplicit.push_back(explicitParams);
        DeferType([this, di, type] { m_prog.delegates[di].returnType = ResolveType(type); });
        enter(EContext::Delegate, di);
    } else if (d == ".param" || d == ".local") {
        if (m_context == EContext::Function)
            Variable(EOwner::Function, m_contextIndex, d == ".param");
        else if (m_context == EContext::Delegate)
            Variable(EOwner::Delegate, m_contextIndex, d == ".param");
        else
            Fail("'" + d + "' outside a .function or .delegate");
    } else if (d == ".struct") {
        SStruct s;
        s.name = TakeName("a struct name");
        auto opts = TakeOptions({"ctor", "dtor"});
        const size_t si = m_prog.structs.size();
        m_prog.structs.push_back(std::move(s));
        if (m_debug) m_debug->structLines.push_back(m_line);
        for (const char* key : {"ctor", "dtor"}) {
            if (!opts.count(key)) continue;
            SToken t = opts[key];
            // The two keys differ in their first letter, which picks the field the step fills. The
            // word none is allowed for both and gives -1.
            const bool ctor = key[0] == 'c';
            Defer([this, si, t, ctor] {
                (ctor ? m_prog.structs[si].constructor : m_prog.structs[si].destructor) = FunctionRef(t, true);
            });
        }
        enter(EContext::Struct, si);
    } else if (d == ".member") {
        if (m_context != EContext::Struct) Fail("'.member' outside a .struct");
        Variable(EOwner::Struct, m_contextIndex, false);
    } else if (d == ".pair") {
        if (m_context != EContext::Struct) Fail("'.pair' outside a .struct");
        const uint32_t a = TakeWord();
        TakePunct(',');
        const uint32_t b = TakeWord();
        m_prog.structs[m_contextIndex].pairs.emplace_back(a, b);
    } else if (d == ".library") {
        SHllLibrary lib;
        lib.name = TakeName("a library name");
        m_prog.libraries.push_back(std::move(lib));
        enter(EContext::Library, m_prog.libraries.size() - 1);
    } else if (d == ".hllfunc") {
        if (m_context != EContext::Library) Fail("'.hllfunc' outside a .library");
        STypeExpr ret = ParseType();
        SHllFunction f;
        f.line = m_line;
        f.name = TakeName("a function name");
        ExpectPunct('(');
        std::vector<STypeExpr> argTypes;
        if (!TakePunct(')')) {
            do {
                argTypes.push_back(ParseType());
                SHllArgument a;
                // Argument names are optional: (int a, float) has a named and an unnamed one.
                if (!AtEnd() && IsNameToken(Peek())) a.name = WithoutNul(Next().text, "an argument name");
                f.arguments.push_back(std::move(a));
            } while (TakePunct(','));
            ExpectPunct(')');
        }
        const size_t li = m_contextIndex;
        const size_t fi = m_prog.libraries[li].functions.size();
        m_prog.libraries[li].functions.push_back(std::move(f));
        // argTypes has one entry for each argument, in the same order, so position k pairs type
        // and argument.
        DeferType([this, li, fi, ret, argTypes] {
            SHllFunction& fn = m_prog.libraries[li].functions[fi];
            fn.returnType = ResolveType(ret);
            for (size_t k = 0; k < argTypes.size(); ++k) fn.arguments[k].type = ResolveType(argTypes[k]);
        });
    } else if (d == ".switch") {
        const std::string name = TakeName("a switch-table name");
        // Instructions find a table by its name, and a second entry would replace the first in
        // m_switchNames.
        if (m_switchNames.count(name)) Fail("switch table " + text::Quote(name) + " declared twice");
        SSwitch s;
        const SToken& kind = Next();
        if (kind.type == ETok::Ident && kind.text == "int")
            s.caseType = 2;
        else if (kind.type == ETok::Ident && kind.text == "string")
            s.caseType = 4;
        else if (kind.type == ETok::Number)
            s.caseType = static_cast<int32_t>(WordOf(kind));
        else
            Fail("expected int, string or a case-type number");
        auto opts = TakeOptions({"default"});
        const size_t si = m_prog.switches.size();
        m_prog.switches.push_back(std::move(s));
        // One list of lines per table, so that CheckRunnerBounds() can report a case on its own
        // line.
        m_caseLines.emplace_back();
        m_switchNames[name] = si;
        if (opts.count("default")) {
            SToken t = opts["default"];
            Defer([this, si, t] {
                m_prog.switches[si].defaultAddress =
                    (t.type == ETok::Ident && t.text == "none") ? -1 : static_cast<int32_t>(LabelAddress(t));
            });
        }
        enter(EContext::Switch, si);
    } else if (d == ".case") {
        if (m_context != EContext::Switch) Fail("'.case' outside a .switch");
        SToken value = Next();
        TakePunct(',');
        SToken target = Next();
        ExpectEnd();
        if (value.type != ETok::String) WordOf(value);  // report a bad number on this line now
        const size_t si = m_contextIndex;
        const size_t ci = m_prog.switches[si].cases.size();
        // Holds the place so that cases keep the order they were written in; the value may be a
        // string and the target a label, and both are known only later.
        m_prog.switches[si].cases.emplace_back(0, 0);
        m_caseLines[si].push_back(m_line);
        Defer([this, si, ci, value, target] {
            auto& c = m_prog.switches[si].cases[ci];
            c.first = static_cast<int32_t>(value.type == ETok::String ? StringIndex(value.text) : WordOf(value));
            c.second = static_cast<int32_t>(LabelAddress(target));
        });
    } else if (d == ".debugconst") {
        DebugConstant();
    } else if (d == ".named") {
        NamedValue();
    } else if (d == ".data") {
        Items([this]() -> std::vector<uint8_t>& { return m_prog.code; });
    } else if (d == ".op") {
        // Writes an opcode by number, without asking for a known one or the right operand count:
        // .op 5 7 gives 05 00 07 00 00 00.
        const uint32_t op = TakeWord();
        if (op > 0xFFFF) Fail("an opcode is 16 bits");
        if (m_debug) m_debug->lineOffsets[static_cast<size_t>(m_line - 1)] = static_cast<int32_t>(m_prog.code.size());
        m_prog.code.push_back(static_cast<uint8_t>(op));
        m_prog.code.push_back(static_cast<uint8_t>(op >> 8));
        Items([this]() -> std::vector<uint8_t>& { return m_prog.code; });
    } else if (d == ".raw") {
        SRawChunk raw;
        raw.name = TakeName("a raw-chunk name");
        if (m_rawNames.count(raw.name)) Fail("raw chunk " + text::Quote(raw.name) + " declared twice");
        const SToken& tag = Next();
        if (!IsNameToken(tag)) Fail("expected the chunk tag");
        raw.tag.assign(tag.text.begin(), tag.text.end());
        const size_t ri = m_prog.rawChunks.size();
        // The name serves .order, which uses it to place the chunk.
        m_rawNames[raw.name] = ri;
        m_prog.rawChunks.push_back(std::move(raw));
        Items([this, ri]() -> std::vector<uint8_t>& { return m_prog.rawChunks[ri].data; });
    } else if (d == ".order") {
        m_prog.explicitOrder = true;
        std::vector<SToken> items;
        while (!AtEnd()) {
            const SToken& t = Next();
            if (t.type == ETok::Punct && t.punct == ',') continue;
            if (!IsNameToken(t)) Fail("unexpected " + Describe(t));
            items.push_back(t);
        }
        // Several .order lines add up: each makes room behind the entries already there and fills
        // it later, as the raw chunks it names may follow.
        const size_t first = m_prog.order.size();
        m_prog.order.resize(first + items.size());
        Defer([this, items, first] {
            for (size_t k = 0; k < items.size(); ++k) {
                // A raw chunk's name is tried first, so it wins over a chunk tag spelled the same.
                auto it = m_rawNames.find(items[k].text);
                if (it != m_rawNames.end()) {
                    m_prog.order[first + k] = {EChunk::Raw, static_cast<int32_t>(it->second)};
                } else if (auto kind = FindChunkByTag(items[k].text)) {
                    m_prog.order[first + k] = {*kind, -1};
                } else {
                    Fail("unknown chunk " + text::Quote(items[k].text));
                }
            }
        });
    } else if (d == ".compress") {
        const std::string mode = TakeName("a compression mode");
        auto m = FindCompression(mode);
        if (!m) Fail("unknown compression '" + mode + "' (default, fast, best, stored, none)");
        m_prog.compression = *m;
    } else if (d == ".magic") {
        const SToken& t = Next();
        if (t.type != ETok::String || t.text.size() > 4) Fail("expected a string literal of at most 4 bytes");
        // Shorter text is filled up with zeros: "AB" gives 41 42 00 00.
        m_prog.magic = {0, 0, 0, 0};
        std::memcpy(m_prog.magic.data(), t.text.data(), t.text.size());
    } else if (d == ".word4") {
        m_prog.word4 = TakeWord();
    } else if (d == ".unpacked") {
        m_prog.unpackedSize = TakeWord();
    } else if (d == ".packed") {
        m_prog.packedSize = TakeWord();
    } else if (d == ".trailing") {
        Items([this]() -> std::vector<uint8_t>& { return m_prog.trailing; });
    } else {
        Fail("unknown directive '" + d + "'");
    }
    ExpectEnd();
}

// Handles an optional label, then one directive or mnemonic; the leading '.' tells the two apart.
void CAssembler::Line(std::string_view line) {
    m_lineText = line;
    // Added before anything can fail, so the list has one entry per line even where the line is
    // bad. -1 stays for lines that hold no instruction or .op.
    if (m_debug) m_debug->lineOffsets.push_back(-1);
    m_toks = Lex(line);
    m_pos = 0;
    if (m_toks.size() >= 2 && m_toks[0].type == ETok::Ident && m_toks[1].type == ETok::Punct &&
        m_toks[1].punct == ':') {
        const std::string& name = m_toks[0].text;
        if (name[0] == '.' || text::IsReserved(name)) Fail("'" + name + "' cannot be a label");
        // The address is the size of the code so far, that is, the offset of the next byte
        // written. emplace() keeps the first definition when the name exists.
        auto [it, fresh] = m_labels.emplace(name, SLabel{static_cast<uint32_t>(m_prog.code.size()), m_line});
        if (!fresh) Fail("label '" + name + "' already defined on line " + std::to_string(it->second.line));
        m_pos = 2;
    }
    if (AtEnd()) return;
    const SToken& head = Next();
    if (head.type != ETok::Ident) Fail("expected a mnemonic or directive, found " + Describe(head));
    if (head.text[0] == '.')
        Directive(head.text);
    else
        Instruction(head.text);
}

bool CAssembler::Run(std::string_view source, SProgram& out, std::vector<SDiagnostic>& errors) {
    size_t start = 0;
    // With <= the text after the last newline is a line of its own, even if empty: one word and a
    // newline count as two lines, and an empty source as one.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        ++m_line;
        try {
            Line(source.substr(start, end - start));
        } catch (const SLineError& e) {
            m_errors.push_back({m_line, e.message});
        }
        start = end + 1;
    }
    // Runs even when lines have failed, so that further errors are reported in the same run. A
    // step must not queue another: that could reallocate the list being walked.
    for (auto* steps : {&m_typeSteps, &m_deferred}) {
        for (SDeferred& step : *steps) {
            try {
                step.run();
            } catch (const SLineError& e) {
                m_errors.push_back({step.line, e.message});
            }
        }
    }
    // What the runner refuses in a well-formed file, unless the text asks for a damaged one (for
    // tests of the loader). Cases whose own steps failed hold no value yet.
    if (m_errors.empty() && !AsksForDamagedFile(m_prog)) CheckRunnerBounds();
    if (m_prog.explicitOrder) {
        for (size_t i = 0; i < m_prog.rawChunks.size(); ++i) {
            bool used = false;
            for (const SChunkItem& item : m_prog.order)
                used = used || (item.kind == EChunk::Raw && item.raw == static_cast<int32_t>(i));
            if (!used)
                m_errors.push_back({0, "raw chunk " + text::Quote(m_prog.rawChunks[i].name) + " is not in .order"});
        }
    }
    if (m_prog.code.size() > UINT32_MAX) m_errors.push_back({0, "code too large"});
    if (m_errors.empty()) {
        // Waits until all steps have succeeded, as before that the code still holds placeholder
        // operands. A crc= value stays as written.
        const std::vector<uint32_t> sums = FunctionChecksums(m_prog);
        for (size_t i = 0; i < m_prog.functions.size(); ++i)
            if (!m_crcGiven[i]) m_prog.functions[i].crc = sums[i];
    }
    if (m_debug && m_errors.empty()) FinishDebugInfo();
    std::stable_sort(m_errors.begin(), m_errors.end(),
                     [](const SDiagnostic& a, const SDiagnostic& b) { return a.line < b.line; });
    errors.insert(errors.end(), m_errors.begin(), m_errors.end());
    // Moved out on failure as well, so the caller must look at the result before using the
    // program.
    out = std::move(m_prog);
    return m_errors.empty();
}

// Borrows the parser without running a program: a fresh assembler gets the type as its only line,
// and names stands in for its own tables. On false, out is unchanged.
bool CAssembler::ParseTypeText(std::string_view typeText, CTypeNames& names, CObjType& out) {
    CAssembler a;
    a.m_typeNames = &names;
    try {
        a.m_toks = Lex(typeText);
        a.m_pos = 0;
        STypeExpr e = a.ParseType();
        a.ExpectEnd();
        out = a.ResolveType(e);
        return true;
    } catch (const SLineError&) {
        return false;
    }
}

}  // namespace

// Gives the position of the first struct with that name, negative if there is none; ResolveType()
// relies on that to count matches.
int32_t CTypeNames::Struct(std::string_view name) {
    return m_structs.Find(
        m_program.structs.size(), [this](size_t i) -> const std::string& { return m_program.structs[i].name; }, name);
}

int32_t CTypeNames::Delegate(std::string_view name) {
    return m_delegates.Find(
        m_program.delegates.size(), [this](size_t i) -> const std::string& { return m_program.delegates[i].name; },
        name);
}

int32_t CTypeNames::Enum(std::string_view name) {
    return m_enums.Find(
        m_program.enums.size(), [this](size_t i) -> const std::string& { return m_program.enums[i]; }, name);
}

bool TypeTextMeans(std::string_view typeText, CTypeNames& names, const CObjType& type) {
    CObjType parsed;
    // Text that does not parse or names an unknown type counts as a mismatch, not as an error.
    return CAssembler::ParseTypeText(typeText, names, parsed) && parsed.Equals(type);
}

bool TypeTextMeans(std::string_view typeText, const SProgram& program, const CObjType& type) {
    // Starts with new name indexes on each call; for many checks against one program, keep a
    // CTypeNames and use the overload above.
    CTypeNames names(program);
    return TypeTextMeans(typeText, names, type);
}

bool TypeTextParses(std::string_view typeText, const SProgram& program) {
    CTypeNames names(program);
    CObjType parsed;
    return CAssembler::ParseTypeText(typeText, names, parsed);
}

std::string FormatDiagnostics(const std::vector<SDiagnostic>& diagnostics, std::string_view fileName) {
    std::string out;
    for (const SDiagnostic& d : diagnostics) {
        out += fileName;
        if (d.line > 0) out += ":" + std::to_string(d.line);
        out += ": " + d.message + "\n";
    }
    return out;
}

bool ParseProgram(std::string_view source, SProgram& program, std::vector<SDiagnostic>& errors, SDebugInfo* debug) {
    // Cleared first, so that nothing of an earlier run is left in it.
    if (debug) *debug = SDebugInfo();
    CAssembler a(debug);
    return a.Run(source, program, errors);
}

// Only options that are set replace what the text has chosen. Must run after ParseProgram(), which
// fills the program anew, and before WriteProgram().
void ApplyOptions(SProgram& p, const SAssembleOptions& o) {
    if (o.compression) p.compression = *o.compression;
    if (o.magic) p.magic = *o.magic;
    if (o.word4) p.word4 = *o.word4;
    if (o.unpackedSize) p.unpackedSize = *o.unpackedSize;
    if (o.packedSize) p.packedSize = *o.packedSize;
    if (o.trailing) p.trailing = *o.trailing;
    if (o.version) p.version = *o.version;
}

// bytes is meant for use only on true. errors is added to, not cleared; a failure of
// WriteProgram() has no line of its own and is stored with 0.
bool Assemble(std::string_view source, std::vector<uint8_t>& bytes, std::vector<SDiagnostic>& errors,
              const SAssembleOptions& options) {
    SProgram program;
    if (!ParseProgram(source, program, errors)) return false;
    ApplyOptions(program, options);
    std::string why;
    if (!WriteProgram(program, bytes, why)) {
        errors.push_back({0, why});
        return false;
    }
    return true;
}

// On failure gives no bytes and puts the formatted messages in error; on success error is emptied,
// so nothing of an earlier call stays in it.
std::vector<uint8_t> AssembleOrError(std::string_view source, std::string& error, const SAssembleOptions& options) {
    std::vector<uint8_t> bytes;
    std::vector<SDiagnostic> errors;
    if (!Assemble(source, bytes, errors, options)) {
        error = FormatDiagnostics(errors, "<input>");
        return {};
    }
    error.clear();
    return bytes;
}

}  // namespace okbasm
