/*
 * Turns the tokens of a function body into line objects and carries those objects through the
 * compiled bit form. ParseLine offers the tokens to the line kinds in a fixed order, while
 * ReadLine picks the kind from a stored code. Either way the texts end up as index lists, which
 * decode properly only with the character map they belong to. Each Read takes its fields in
 * exactly the order the matching Write puts them, so the two must change together. Call arguments
 * keep their written text, sign and type code; a getter converts them on demand, looking variables
 * up in the debug file before the script's globals.
 */
#include "adv/advengine/linesyntax.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/common/codepage.h"
#include "foundation/common/saturate.h"
#include "foundation/shellapi/services.h"
#include "vm/api/scriptlookup.h"

namespace advengine {
namespace {

// The machine's type codes of globals.
constexpr int32_t kGlobalInt = 10;
constexpr int32_t kGlobalFloat = 11;
constexpr int32_t kGlobalString = 12;
constexpr int32_t kGlobalBool = 47;

// Messages are rare: each is converted where it is reported.
std::string Message(const char* utf8) { return common::Cp932(utf8); }

// The literals are UTF-8 and pass through Message before they reach an error string, because the
// parsers report cp932.
const char kUnsupported[] =
    "非対応の書式です。対応している書式は「メッセージ【'～～'】／ブロック【{}】／if【if(関数()){}】／関数呼び出し【関数();】」です。";
const char kBadValue[] =
    "値に使える書式は「数値／実数値／変数名／文字列／true／false」です。「数値／実数値／変数名」の先頭にマイナスが使用できます。";
const char kNoParenAfterName[] = "関数名の後に(が存在しませんでした。";
const char kNoCommaOrParen[] = "関数呼び出しの引数の後がカンマでも)でもありませんでした。";
const char kNoSemicolon[] = "関数呼び出しの末尾にセミコロンが存在しませんでした。";
const char kIFNoParen[] = "ifの後に(が存在しませんでした。";
const char kIFNoName[] = "if条件に関数名が存在しませんでした。";
const char kIFNoFunctionParen[] = "if条件の関数の後に(が存在しませんでした。";
const char kIFNoFunctionClose[] = "if条件の関数の後に)が存在しませんでした。";
const char kIFOnlyEquals[] = "if条件は==のみ有効です。";
const char kIFOnlyNumber[] = "if条件は関数の戻り値と数値の比較のみ有効です。";
const char kIFNoClose[] = "if条件の後に)が存在しませんでした。";

// "%d": blanks, an optional sign, at least one digit. Wide enough that a sign applied after it
// still reaches both int32 ends before the value is held there.
bool ScanWide(const std::string& text, int64_t& out) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Nothing is written to out before this check, so a lone sign or an empty text leaves the
    // caller's value as it was.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at 4294967296 in every round keeps the next multiplication by ten far
        // inside int64, however many digits follow. "99999999999" ends as 4294967296, and with a
        // minus as -4294967296, which still saturates to the lowest int32.
        if (value > int64_t{1} << 32) value = int64_t{1} << 32;
    }
    out = negative ? -value : value;
    return true;
}

// "%d"; a value beyond int32 is held at its end.
bool ScanInt(const std::string& text, int32_t& out) {
    int64_t value = 0;
    if (!ScanWide(text, value)) return false;
    out = common::SaturateInt32(value);
    return true;
}

// "%f".
bool ScanFloat(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof moves end only when it has read a number, which is how an unreadable text is told
    // from a real zero. Characters after the number are ignored.
    const float value = std::strtof(begin, &end);
    if (end == begin) return false;
    out = value;
    return true;
}

// Toward zero; beyond the int32 range held at its end, NaN 0.
int32_t Truncate(float f) {
    if (std::isnan(f)) return 0;
    // The constant rounds to 2147483648.0f as a float, so the largest value that passes is
    // 2147483520. Both bounds must be tested before the cast, since converting a float outside the
    // int32 range is undefined.
    if (f >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

// The constant true lets a Write chain several lists with &&.
bool WriteList(fileimage::CFileImageBitMaker& maker, const CharIndexList& list) {
    WriteCharIndexList(maker, list);
    return true;
}

bool ReadBit(fileimage::CFileImageBitAnalyser& reader, bool& out) { return reader.ReadBool(out); }

}  // namespace

std::string UnsupportedLineMessage() { return Message(kUnsupported); }
std::string BadValueMessage() { return Message(kBadValue); }

// ---- values

bool CValueSyntax::Parse(CTokenList& list, CCharMap& map) {
    // A string is tested before the minus, so a sign is accepted only in front of a word or a
    // number; «-"a"» consumes both tokens and fails. Since a failure can leave tokens consumed and
    // m_negative changed, callers wrap this in a mark and throw the value away.
    const CToken* token = &list.Next();
    if (token->Is(kTokenString)) {
        m_negative = false;
        m_type = kValueString;
        m_text = map.Encode(token->GetText(), true);
        return true;
    }
    m_negative = token->Is(kTokenMinus);
    if (m_negative) token = &list.Next();
    if (token->Is(kTokenWord)) {
        const std::string& t = token->GetText();
        // Only the exact lower-case words are truth values; "True" becomes a variable name.
        m_type = t == "true" || t == "false" ? kValueBool : kValueVariable;
    } else if (token->Is(kTokenNumber)) {
        m_type = kValueInt;
    } else if (token->Is(kTokenReal)) {
        m_type = kValueFloat;
    } else {
        return false;
    }
    m_text = map.Encode(token->GetText(), true);
    return true;
}

// The mark is closed on both ways out, by Commit or by Restore, so it nests inside the mark the
// call parser already holds.
bool CValueSyntax::ParseOrReport(CTokenList& list, CCharMap& map, std::string& error) {
    list.Mark();
    if (Parse(list, map)) {
        list.Commit();
        return true;
    }
    error += BadValueMessage();
    list.Restore();
    return false;
}

std::string CValueSyntax::GetText(const CCharMap& map) const {
    return m_negative ? "-" + map.Decode(m_text) : map.Decode(m_text);
}

int32_t CValueSyntax::GetValueType(const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const {
    // Literals answer with their stored code; only variables need the map and the two sources.
    if (m_type != kValueVariable) return m_type;
    const std::string name = map.Decode(m_text);
    if (debugFile) {
        if (debugFile->HasNamedInt(name.c_str())) return kValueInt;
        if (debugFile->HasNamedFloat(name.c_str())) return kValueFloat;
        if (debugFile->HasNamedString(name.c_str())) return kValueString;
        if (debugFile->HasNamedBool(name.c_str())) return kValueBool;
    }
    if (script) {
        switch (script->GetGlobalType(name)) {
        case kGlobalInt: return kValueInt;
        case kGlobalFloat: return kValueFloat;
        case kGlobalString: return kValueString;
        case kGlobalBool: return kValueBool;
        // A global of another type code is treated like a name that was not found.
        default: break;
        }
    }
    return kValueNone;
}

bool CValueSyntax::GetInt(int32_t& out, const CCharMap& map, IDebugFile* debugFile,
                          vormelvm::IScriptLookup* script) const {
    // The sign is 64 bits wide so that products are formed in int64 and saturated afterwards:
    // negating -2147483648 gives 2147483648, which is held at 2147483647 instead of overflowing.
    const int64_t s = m_negative ? -1 : 1;
    const std::string text = map.Decode(m_text);
    switch (m_type) {
    case kValueInt: {
        int64_t v = 0;
        if (!ScanWide(text, v)) return false;
        // The sign is applied before the value is held, so a negative value with text "2147483648"
        // reaches -2147483648 exactly. Scanning straight to int32 would have stopped at
        // -2147483647.
        out = common::SaturateInt32(v * s);
        return true;
    }
    case kValueFloat: {
        float f = 0;
        if (!ScanFloat(text, f)) return false;
        out = Truncate(f * static_cast<float>(s));
        return true;
    }
    // The sign counts here too: a negated "true" gives -1.
    case kValueBool: out = common::SaturateInt32((text == "true" ? 1 : 0) * s); return true;
    // The first source that has the name in a numeric or truth form decides. A name the debug file
    // holds only as a string falls through to the script, and a string is never converted to a
    // number.
    case kValueVariable: {
        const char* name = text.c_str();
        if (debugFile) {
            if (debugFile->HasNamedInt(name)) {
                out = common::SaturateInt32(debugFile->GetNamedInt(name) * s);
                return true;
            }
            if (debugFile->HasNamedFloat(name)) {
                out = common::SaturateInt32(Truncate(debugFile->GetNamedFloat(name)) * s);
                return true;
            }
            if (debugFile->HasNamedBool(name)) {
                out = common::SaturateInt32((debugFile->GetNamedBool(name) ? 1 : 0) * s);
                return true;
            }
        }
        if (script) {
            int32_t i = 0;
            float f = 0;
            bool b = false;
            if (script->GetGlobalInt(text, i)) {
                out = common::SaturateInt32(i * s);
                return true;
            }
            if (script->GetGlobalFloat(text, f)) {
                out = Truncate(f * static_cast<float>(s));
                return true;
            }
            if (script->GetGlobalBool(text, b)) {
                out = common::SaturateInt32((b ? 1 : 0) * s);
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

// Truth values do not convert to float, neither as literals nor as variables, unlike in GetInt.
bool CValueSyntax::GetFloat(float& out, const CCharMap& map, IDebugFile* debugFile,
                            vormelvm::IScriptLookup* script) const {
    const float s = m_negative ? -1.0f : 1.0f;
    const std::string text = map.Decode(m_text);
    switch (m_type) {
    case kValueInt: {
        int32_t v = 0;
        if (!ScanInt(text, v)) return false;
        out = static_cast<float>(v) * s;
        return true;
    }
    case kValueFloat: {
        float f = 0;
        if (!ScanFloat(text, f)) return false;
        out = f * s;
        return true;
    }
    case kValueVariable: {
        const char* name = text.c_str();
        if (debugFile) {
            if (debugFile->HasNamedInt(name)) {
                out = static_cast<float>(debugFile->GetNamedInt(name)) * s;
                return true;
            }
            if (debugFile->HasNamedFloat(name)) {
                out = debugFile->GetNamedFloat(name) * s;
                return true;
            }
        }
        if (script) {
            float f = 0;
            int32_t i = 0;
            if (script->GetGlobalFloat(text, f)) {
                out = f * s;
                return true;
            }
            if (script->GetGlobalInt(text, i)) {
                out = static_cast<float>(i) * s;
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

// The sign is not looked at, because negating a number does not change whether it is zero; a
// negated "true" is therefore still true.
bool CValueSyntax::GetBool(bool& out, const CCharMap& map, IDebugFile* debugFile,
                           vormelvm::IScriptLookup* script) const {
    const std::string text = map.Decode(m_text);
    switch (m_type) {
    case kValueInt: {
        int32_t v = 0;
        if (!ScanInt(text, v)) return false;
        out = v != 0;
        return true;
    }
    case kValueFloat: {
        float f = 0;
        if (!ScanFloat(text, f)) return false;
        out = f != 0.0f;
        return true;
    }
    case kValueBool: out = text == "true"; return true;
    case kValueVariable: {
        const char* name = text.c_str();
        if (debugFile) {
            if (debugFile->HasNamedInt(name)) {
                out = debugFile->GetNamedInt(name) != 0;
                return true;
            }
            if (debugFile->HasNamedFloat(name)) {
                out = debugFile->GetNamedFloat(name) != 0.0f;
                return true;
            }
            if (debugFile->HasNamedBool(name)) {
                out = debugFile->GetNamedBool(name);
                return true;
            }
        }
        if (script) {
            bool b = false;
            int32_t i = 0;
            float f = 0;
            if (script->GetGlobalBool(text, b)) {
                out = b;
                return true;
            }
            if (script->GetGlobalInt(text, i)) {
                out = i != 0;
                return true;
            }
            if (script->GetGlobalFloat(text, f)) {
                out = f != 0.0f;
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

// Numbers and truth values are not turned into text; only a string literal or a string variable
// answers. A minus in front of a variable has no effect here.
bool CValueSyntax::GetString(std::string& out, const CCharMap& map, IDebugFile* debugFile,
                             vormelvm::IScriptLookup* script) const {
    std::string text = map.Decode(m_text);
    if (m_type == kValueString) {
        out = std::move(text);
        return true;
    }
    if (m_type != kValueVariable) return false;
    if (debugFile && debugFile->HasNamedString(text.c_str())) {
        const char* value = debugFile->GetNamedString(text.c_str());
        // A null from the debug file must not reach std::string, so it becomes an empty text and
        // still counts as found.
        out = value ? value : "";
        return true;
    }
    return script && script->GetGlobalString(text, out);
}

// ---- lines

bool CMessageSyntax::Parse(CTokenList& list, CCharMap& map) {
    // Peeking first means a token of another kind is left in place, so no mark is needed. The
    // reference is still used after Next, so tokens must stay put while the cursor moves.
    const CToken& token = list.Peek();
    if (!token.Is(kTokenMessage)) return false;
    list.Next();
    SetStart(token);
    // The quotes are put back for display only; m_message keeps the bare text.
    m_display = map.Encode("'" + token.GetText() + "'", true);
    m_message = map.Encode(token.GetText(), true);
    return true;
}

bool CMessageSyntax::Write(fileimage::CFileImageBitMaker& maker) {
    return WriteList(maker, m_display) && WriteList(maker, m_message);
}

bool CMessageSyntax::Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    return advengine::ReadCharIndexList(reader, m_display, cache) &&
           advengine::ReadCharIndexList(reader, m_message, cache);
}

bool CBlockSyntax::Parse(CTokenList& list, CCharMap& map) {
    const CToken& token = list.Peek();
    if (!token.Is(kTokenOpenBrace) && !token.Is(kTokenCloseBrace)) return false;
    list.Next();
    SetStart(token);
    m_open = token.Is(kTokenOpenBrace);
    m_display = map.Encode(m_open ? "{" : "}", true);
    return true;
}

// The direction is stored as a bit of its own although the kind in front of the record already
// tells the braces apart.
bool CBlockSyntax::Write(fileimage::CFileImageBitMaker& maker) {
    WriteList(maker, m_display);
    maker.WriteBool(m_open);
    return true;
}

// The bit read here, not the kind code ReadLine saw, decides what GetKind answers afterwards.
bool CBlockSyntax::Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    return advengine::ReadCharIndexList(reader, m_display, cache) && ReadBit(reader, m_open);
}

// Returning false with no message means "not a condition" and lets ParseLine go on to the call;
// returning false with a message ends the attempts. The cursor is back at the keyword in both
// cases.
bool CIFSyntax::Parse(CTokenList& list, CCharMap& map, std::string& error) {
    list.Mark();
    const CToken& keyword = list.Next();
    // Just these two spellings count. "If" is left for the call parser, which takes it as a
    // function name.
    if (!keyword.IsWord("if") && !keyword.IsWord("IF")) {
        list.Restore();
        return false;
    }
    auto fail = [&](const char* message) {
        error += Message(message);
        list.Restore();
        return false;
    };
    if (!list.Next().Is(kTokenOpenParen)) return fail(kIFNoParen);
    const CToken& name = list.Next();
    if (!name.Is(kTokenWord)) return fail(kIFNoName);
    if (!list.Next().Is(kTokenOpenParen)) return fail(kIFNoFunctionParen);
    std::string argument;
    const CToken& maybeArgument = list.Next();
    // The argument is optional and must be a string. Another token is put back so that the check
    // for the closing parenthesis sees it.
    if (maybeArgument.Is(kTokenString))
        argument = maybeArgument.GetText();
    else
        list.Unget();
    if (!list.Next().Is(kTokenCloseParen)) return fail(kIFNoFunctionClose);
    if (!list.Next().Is(kTokenEquals)) return fail(kIFOnlyEquals);
    // The comparison arrives as two separate "=" tokens, so both are checked, with the same
    // message for either.
    if (!list.Next().Is(kTokenEquals)) return fail(kIFOnlyEquals);
    const CToken& number = list.Next();
    // Only a plain number token fits: a minus token in front of it, or a real number, is refused.
    if (!number.Is(kTokenNumber)) return fail(kIFOnlyNumber);
    if (!list.Next().Is(kTokenCloseParen)) return fail(kIFNoClose);
    // Members and the character map are touched only from here on, so a condition that fails
    // halfway adds nothing to the map.
    list.Commit();

    SetStart(keyword);
    m_lowerCase = keyword.GetText() == "if";
    int32_t value = 0;
    // A number beyond int32 is held at its end for m_value, while the display text keeps the
    // digits as written.
    ScanInt(number.GetText(), value);
    m_value = value;
    // Spacing is normalised and no quotes are added around the argument. With name Check, argument
    // a and number 3 the text becomes "if (Check(a) == 3)".
    m_display =
        map.Encode(keyword.GetText() + " (" + name.GetText() + "(" + argument + ") == " + number.GetText() + ")", true);
    m_name = map.Encode(name.GetText(), true);
    m_argument = map.Encode(argument, true);
    return true;
}

bool CIFSyntax::Write(fileimage::CFileImageBitMaker& maker) {
    WriteList(maker, m_display);
    WriteList(maker, m_name);
    WriteList(maker, m_argument);
    maker.WriteInt32(m_value);
    maker.WriteBool(m_lowerCase);
    return true;
}

bool CIFSyntax::Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    return advengine::ReadCharIndexList(reader, m_display, cache) &&
           advengine::ReadCharIndexList(reader, m_name, cache) &&
           advengine::ReadCharIndexList(reader, m_argument, cache) && reader.ReadInt32(m_value) &&
           ReadBit(reader, m_lowerCase);
}

// Arguments are collected in a local list and handed to Build only once the semicolon is found, so
// a failed parse leaves the line's own members unchanged.
bool CFunctionCallSyntax::Parse(CTokenList& list, CCharMap& map, std::string& error) {
    list.Mark();
    const CToken& name = list.Next();
    if (!name.Is(kTokenWord)) {
        list.Restore();
        return false;
    }
    std::vector<CValueSyntax> arguments;
    // A name directly followed by a semicolon is accepted as a call without arguments: «Func;» is
    // displayed as "Func();".
    if (!list.Next().Is(kTokenSemicolon)) {
        list.Unget();
        if (!ParseArguments(list, map, error, arguments)) {
            list.Restore();
            return false;
        }
        if (!list.Next().Is(kTokenSemicolon)) {
            error += Message(kNoSemicolon);
            list.Restore();
            return false;
        }
    }
    list.Commit();
    Build(name, std::move(arguments), map);
    return true;
}

// Reads from the opening to the closing parenthesis. On failure the cursor stays where it stopped,
// and Parse restores its own mark. Running out of tokens also returns true, which leaves the
// search for the semicolon to Parse.
bool CFunctionCallSyntax::ParseArguments(CTokenList& list, CCharMap& map, std::string& error,
                                         std::vector<CValueSyntax>& arguments) {
    if (!list.Next().Is(kTokenOpenParen)) {
        error += Message(kNoParenAfterName);
        return false;
    }
    const CToken& first = list.Next();
    if (first.Is(kTokenCloseParen)) return true;
    // A leading comma means the first argument is empty. The comma is put back because the loop
    // expects to consume it: «(, 5)» gives an empty argument and then 5.
    const bool emptyFirst = first.Is(kTokenComma);
    if (emptyFirst) arguments.emplace_back();
    list.Unget();
    if (!emptyFirst) {
        CValueSyntax value;
        // Only the first argument reports a bad value. A later one becomes empty, and the unread
        // token then fails the comma check: in «(1, -"a")» the message is the one about the
        // missing comma or parenthesis.
        if (!value.ParseOrReport(list, map, error)) return false;
        arguments.push_back(std::move(value));
    }
    while (!list.IsEnd()) {
        const CToken& t = list.Next();
        if (t.Is(kTokenCloseParen)) return true;
        if (!t.Is(kTokenComma)) {
            error += Message(kNoCommaOrParen);
            return false;
        }
        // The mark is needed because Parse may already have consumed the next comma or ")". For
        // «(1, , 2)» it swallows the second comma and fails; going back lets the loop read that
        // comma again, giving 1, empty, 2. Likewise «(1,)» has two arguments.
        list.Mark();
        CValueSyntax value;
        if (value.Parse(list, map)) {
            list.Commit();
            arguments.push_back(std::move(value));
        } else {
            // Nothing usable after a comma is an empty argument.
            list.Restore();
            arguments.emplace_back();
        }
    }
    return true;
}

// The display text is rebuilt from the arguments rather than copied from the source, so spacing is
// uniform, an empty argument leaves a gap as in "Func(1, , 2);", and strings appear without added
// quotes. The arguments are moved into the line last, since the loop still reads them.
void CFunctionCallSyntax::Build(const CToken& name, std::vector<CValueSyntax> arguments, CCharMap& map) {
    SetStart(name);
    m_name = map.Encode(name.GetText(), true);
    std::string display = name.GetText() + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) display += ", ";
        display += arguments[i].GetText(map);
    }
    display += ");";
    m_display = map.Encode(display, true);
    m_arguments = std::move(arguments);
}

bool CFunctionCallSyntax::Write(fileimage::CFileImageBitMaker& maker) {
    WriteList(maker, m_display);
    WriteList(maker, m_name);
    maker.WriteInt32(static_cast<int32_t>(m_arguments.size()));
    for (const CValueSyntax& value : m_arguments) {
        maker.WriteBool(value.IsNegative());
        WriteList(maker, value.GetTextList());
        // The stored code is written, not the resolved type, so a variable stays a name and is
        // looked up when its value is asked for. Five bits hold the codes 0 to 5.
        maker.WriteBits(static_cast<uint8_t>(value.GetStoredType() & 0x1F), 5);
    }
    return true;
}

// Arguments are appended without clearing, so this expects a new line object, as ReadLine gives
// it. A count of zero or less yields a call without arguments.
bool CFunctionCallSyntax::Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    int32_t count = 0;
    if (!advengine::ReadCharIndexList(reader, m_display, cache) ||
        !advengine::ReadCharIndexList(reader, m_name, cache) || !reader.ReadInt32(count))
        return false;
    // The count is only trusted as far as the records are there: each one is read before it is
    // kept.
    for (int32_t i = 0; i < count; ++i) {
        bool negative = false;
        CharIndexList text;
        uint8_t type = 0;
        if (!ReadBit(reader, negative) || !advengine::ReadCharIndexList(reader, text, cache) ||
            !reader.ReadBits(type, 5))
            return false;
        // Five bits allow codes up to 31. One above 5 is kept as it is, and the value getters then
        // answer false for it.
        m_arguments.emplace_back(negative, std::move(text), type);
    }
    return true;
}

// The error must be empty on entry: otherwise only the message form is tried and the old text is
// left standing. Each candidate is either attached to the holder or released, so it never has two
// owners and the holder keeps its former content on failure.
bool ParseLine(LineHolder& holder, CTokenList& list, CCharMap& map, std::string& error) {
    {
        auto* message = new CMessageSyntax();
        if (message->Parse(list, map)) {
            holder.Attach(message);
            return true;
        }
        message->Release();
    }
    if (error.empty()) {
        auto* block = new CBlockSyntax();
        if (block->Parse(list, map)) {
            holder.Attach(block);
            return true;
        }
        block->Release();
    }
    // Conditions must come before calls, because "if" is a word and the call parser accepts any
    // word as a name. A malformed condition sets the error, which skips the call and keeps the
    // more fitting message.
    if (error.empty()) {
        auto* condition = new CIFSyntax();
        if (condition->Parse(list, map, error)) {
            holder.Attach(condition);
            return true;
        }
        condition->Release();
    }
    if (error.empty()) {
        auto* call = new CFunctionCallSyntax();
        if (call->Parse(list, map, error)) {
            holder.Attach(call);
            return true;
        }
        call->Release();
    }
    // This general message is used only when no form recognised the first token; a more exact one
    // is not overwritten.
    if (error.empty()) error = UnsupportedLineMessage();
    return false;
}

bool ReadLine(LineHolder& holder, fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    uint8_t kind = 0;
    if (!reader.ReadBits(kind, 5)) return false;
    ILineSyntax* line = nullptr;
    switch (kind) {
    case kLineCall: line = new CFunctionCallSyntax(); break;
    case kLineMessage: line = new CMessageSyntax(); break;
    case kLineCondition: line = new CIFSyntax(); break;
    case kLineOpenBrace:
    case kLineCloseBrace: line = new CBlockSyntax(); break;
    // An unknown kind has no known record length, so nothing after it could be located; reading
    // stops before the holder is touched.
    default: return false;
    }
    // The line is attached before its record is read, so Reset is enough to let go of a half-read
    // one.
    holder.Attach(line);
    if (line->Read(reader, cache)) return true;
    holder.Reset();
    return false;
}

// The pointer leads into the line's own argument list and is good only while that line lives and
// its arguments stay unchanged.
const CValueSyntax* GetArgument(ILineSyntax* line, int32_t j) {
    auto* call = dynamic_cast<CFunctionCallSyntax*>(line);
    // A null line needs no test of its own, since dynamic_cast of a null pointer gives null. The
    // negative test comes before the cast to size_t.
    if (!call || j < 0 || static_cast<size_t>(j) >= call->GetArguments().size()) return nullptr;
    return &call->GetArguments()[static_cast<size_t>(j)];
}

int32_t GetArgCount(ILineSyntax* line) {
    auto* call = dynamic_cast<CFunctionCallSyntax*>(line);
    return call ? static_cast<int32_t>(call->GetArguments().size()) : 0;
}

int32_t GetArgType(ILineSyntax* line, int32_t j, const CCharMap& map, IDebugFile* debugFile,
                   vormelvm::IScriptLookup* script) {
    const CValueSyntax* value = GetArgument(line, j);
    // The 0 equals kValueNone, so an index outside the arguments looks the same as an empty
    // argument or an unresolved variable; GetArgCount tells them apart.
    return value ? value->GetValueType(map, debugFile, script) : 0;
}

// 0 can also be the number a condition compares with, so a caller that must tell the two apart has
// to check the line's kind first.
int32_t GetIFValue(ILineSyntax* line) {
    auto* condition = dynamic_cast<CIFSyntax*>(line);
    return condition ? condition->GetValue() : 0;
}

bool GetIFLowerCase(ILineSyntax* line) {
    auto* condition = dynamic_cast<CIFSyntax*>(line);
    return condition && condition->IsLowerCase();
}

}  // namespace advengine
