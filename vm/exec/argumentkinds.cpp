#include "vm/exec/argumentkinds.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"

namespace vormelvm {
namespace {

// The binding kind of a type code: codes that bind alike share one; -1 for a code no parameter
// binds (void, the library-only kinds, unknown codes).
int32_t KindOfCode(int32_t code) {
    switch (code) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: return kTypeInt;
    case kTypeRefInt:
    case kTypeRefBool:
    case kTypeRefEnum: return kTypeRefInt;
    case kTypeFloat:
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray:
    case kTypeRefFloat:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeRefArray:
    case kTypeRef:
    case kTypeRefOptional:
    case kTypeStructSlotRef: return code;
    default: return -1;
    }
}

// A declared type's kind: a generic reference is the fixed reference of its target (a reference to
// a generic reference stays generic).
int32_t KindOfType(const CObjType& type) {
    return KindOfCode(type.GetCode() == kTypeRef ? type.RefKind() : type.GetCode());
}

bool IsTwoWordReference(int32_t kind) {
    return kind == kTypeRefInt || kind == kTypeRefFloat || kind == kTypeRef || kind == kTypeRefOptional ||
           kind == kTypeStructSlotRef;
}

// Does a value of `passed` kind bind into a parameter of `declared` kind? A generic reference
// value carries no target kind: it fits any reference of its two words.
bool KindsFit(int32_t passed, int32_t declared) {
    if (passed < 0 || declared < 0) return false;
    if (passed == kTypeRef || declared == kTypeRef) return IsTwoWordReference(passed) && IsTwoWordReference(declared);
    return passed == declared;
}

bool ValueFits(const CHLLValue& value, const CObjType& declared, int32_t depth = 0) {
    if (depth > kMaxTypeNesting) return false;
    const bool optional = declared.GetCode() == kTypeOptional;
    if (optional != (value.type == kTypeOptional)) return false;
    if (optional) {
        // An empty optional has no kind inside; its width is checked with the words.
        return !value.inner || ValueFits(*value.inner, declared.FirstSubType(), depth + 1);
    }
    return KindsFit(KindOfCode(value.type), KindOfType(declared));
}

bool TypesFit(const CObjType& passed, const CObjType& declared, int32_t depth = 0) {
    if (depth > kMaxTypeNesting) return false;
    const bool optional = declared.GetCode() == kTypeOptional;
    if (optional != (passed.GetCode() == kTypeOptional)) return false;
    if (optional) return TypesFit(passed.FirstSubType(), declared.FirstSubType(), depth + 1);
    return KindsFit(KindOfType(passed), KindOfType(declared));
}

// The parameter at word `word` takes `width` words: its own declared width is that, and the words
// after its first are the fillers a multi-word parameter declares.
bool ParameterSpans(const SFunctionInfo& function, int32_t word, int32_t width) {
    const auto& variables = function.variables;
    if (width < 1 || word + width > function.parameterWords || static_cast<size_t>(word + width) > variables.size())
        return false;
    if (variables[static_cast<size_t>(word)].type.SlotCount() != width) return false;
    for (int32_t k = 1; k < width; ++k)
        if (variables[static_cast<size_t>(word + k)].type.GetCode() != kTypeVoid) return false;
    return true;
}

// The words a value lays out on the stack (CHLLValue::AppendWords); -1 for one that has none.
int32_t WordsOf(const CHLLValue& value, int32_t depth = 0) {
    if (value.type == kTypeOptional) {
        if (!value.inner) return value.index + 1;
        if (depth > kMaxTypeNesting) return -1;
        const int32_t inner = WordsOf(*value.inner, depth + 1);
        return inner < 0 ? -1 : inner + (value.inner->type != kTypeOptional ? 1 : 0);
    }
    if (IsImmediateType(value.type)) return 1;
    if (IsIndexedRefType(value.type)) return 2;
    if (IsPageHoldingType(value.type)) return 1;
    return value.type == kTypeVoid ? 0 : -1;
}

int32_t DeclaredCodeAt(const SFunctionInfo& function, int32_t word) {
    return word >= 0 && static_cast<size_t>(word) < function.variables.size()
               ? function.variables[static_cast<size_t>(word)].type.GetCode()
               : kTypeUnset;
}

SArgumentMismatch CountMismatch(const SFunctionInfo& function, int32_t passedWords) {
    SArgumentMismatch m;
    m.countDiffers = true;
    m.passed = passedWords;
    m.declared = function.parameterWords;
    return m;
}

}  // namespace

std::optional<SArgumentMismatch> FindArgumentMismatch(const SFunctionInfo& function,
                                                      const std::vector<CHLLValue>& args) {
    // Every native call passes here: the words are counted, not laid out. A value without words
    // of its own (void, or one that cannot be laid out) counts as one word of no kind.
    const auto span = [](const CHLLValue& value) {
        const int32_t n = value.type == kTypeVoid ? -1 : WordsOf(value);
        return n < 1 ? 1 : n;
    };
    int32_t passedWords = 0;
    for (const CHLLValue& value : args) passedWords += span(value);
    int32_t word = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        SArgumentMismatch m;
        m.parameter = static_cast<int32_t>(i) + 1;
        m.word = word;
        m.passed = args[i].type;
        m.declared = DeclaredCodeAt(function, word);
        if (word >= function.parameterWords) return CountMismatch(function, passedWords);
        if (args[i].type == kTypeVoid || !ValueFits(args[i], function.variables[static_cast<size_t>(word)].type) ||
            !ParameterSpans(function, word, span(args[i])))
            return m;
        word += span(args[i]);
    }
    if (passedWords != function.parameterWords) return CountMismatch(function, passedWords);
    return std::nullopt;
}

std::optional<SArgumentMismatch> FindParameterMismatch(const SFunctionInfo& function, const SFunctionInfo& passedAs) {
    const int32_t n = passedAs.parameterWords;
    if (function.parameterWords != n) return CountMismatch(function, n);
    int32_t parameter = 1;
    for (int32_t word = 0; word < n; ++parameter) {
        SArgumentMismatch m;
        m.parameter = parameter;
        m.word = word;
        m.passed = DeclaredCodeAt(passedAs, word);
        m.declared = DeclaredCodeAt(function, word);
        if (static_cast<size_t>(word) >= passedAs.variables.size() ||
            static_cast<size_t>(word) >= function.variables.size())
            return m;
        const CObjType& passed = passedAs.variables[static_cast<size_t>(word)].type;
        const int32_t width = passed.SlotCount();
        if (!ParameterSpans(passedAs, word, width) ||
            !TypesFit(passed, function.variables[static_cast<size_t>(word)].type) ||
            !ParameterSpans(function, word, width))
            return m;
        word += width;
    }
    return std::nullopt;
}

std::string DescribeMismatch(const SFunctionInfo& function, const SArgumentMismatch& m) {
    if (m.countDiffers)
        return common::FormatString(common::Cp932("\n引数の数が一致しません\n渡された数 = %d, 宣言された数 = %d"),
                                    m.passed, m.declared);
    const std::string name = m.word >= 0 && static_cast<size_t>(m.word) < function.variables.size()
                                 ? function.variables[static_cast<size_t>(m.word)].name
                                 : std::string();
    return common::FormatString(
        common::Cp932("\n第%d引数の型が一致しません\n引数名 = %s\n渡された型 = %d, 宣言された型 = %d"), m.parameter,
        name, m.passed, m.declared);
}

}  // namespace vormelvm
