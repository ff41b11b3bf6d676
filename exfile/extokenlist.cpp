/*
 * Takes one text through the stages between lexer and parser, working in place on a linked list of
 * tokens. Load or LoadMemory fills the list, ExpandIncludes splices in other files through nested
 * lists, and ExpandConstants removes definitions and copies their values over the uses.
 * ResolveEmvoConstants turns Emvo names into values, including those that constants brought in, so
 * it belongs after the expansion. A stage that has edited the list successfully puts the cursor
 * back on the first token, as the old position may have been erased. Failures return false.
 */
#include "exfile/extokenlist.h"

#include <algorithm>

#include "exfile/exexpression.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/services.h"
#include "platform/files.h"

namespace exfile {

namespace {

bool IsPlainFile(const std::string& path) {
    const platform::files::Kind kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

// Words are tested by kind as well as text: a string literal "const" or "#define" is a value.
bool IsConstKeyword(const SToken& t) { return t.kind == kTokKeyword && t.text == "const"; }
bool IsDefineDirective(const SToken& t) { return t.kind == kTokDirective && t.text == "#define"; }

// The path up to and including its last separator: a backslash, or a slash as engine paths also
// allow; two-byte characters are stepped over whole.
std::string FolderOf(const std::string& path) {
    // Stays 0 when the path has no separator; the folder is then empty and an include name is used
    // as written.
    size_t end = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<uint8_t>(path[i]);
        if (common::IsSJISLeadByte(b)) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/') end = i + 1;
    }
    return path.substr(0, end);
}

SToken Made(int32_t kind, const std::string& text) { return MakeToken(kind, text, 0); }

}  // namespace

void CTokenList::LogAt(const std::string& utf8Message, const SToken* token) {
    if (m_log) AppendLogAtToken(*m_log, common::Cp932(utf8Message), token);
}

SToken* CTokenList::Next() {
    if (m_cursor != m_tokens.end()) ++m_cursor;
    return GetCurrent();
}

SToken* CTokenList::Back() {
    if (m_cursor != m_tokens.begin()) --m_cursor;
    return GetCurrent();
}

SToken* CTokenList::PeekNext() {
    if (m_cursor == m_tokens.end()) return nullptr;
    auto next = std::next(m_cursor);
    return next == m_tokens.end() ? nullptr : &*next;
}

bool CTokenList::Load(const std::string& path) {
    // The path is set and the old tokens are dropped before reading, so a failed read leaves an
    // empty list that still knows its path.
    m_path = path;
    m_tokens.clear();
    m_cursor = m_tokens.end();
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadWholeFile(path, bytes, formatconst::kEXMaxTextFileBytes)) {
        if (m_log)
            AppendLog(*m_log, common::FormatString(common::Cp932("外部定義ファイル【%s】の読み込みに失敗しました。"),
                                                   filesystem::ShownPath(path)));
        return false;
    }
    return LoadMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool CTokenList::LoadMemory(const char* data, size_t size) {
    m_tokens.clear();
    m_cursor = m_tokens.end();
    if (!data || size == 0) return true;
    CTokenizer tokenizer(m_log);
    tokenizer.Init(data, data + size);
    // Lexed into a local vector first, so the tokens before a lexical error do not reach the list.
    std::vector<SToken> tokens;
    if (!tokenizer.Tokenize(tokens, m_maxTokens)) return false;
    m_tokens.assign(std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
    m_cursor = m_tokens.begin();
    return true;
}

// Replaces each "#include" and its file name by that file's tokens. visited is shared by the whole
// recursion and paths are not taken out again, so it bars cycles and also a second include of a
// path it already holds. A list without a path, as from LoadMemory alone, keeps its directives.
bool CTokenList::ExpandIncludes(std::vector<std::string>& visited) {
    if (m_path.empty() || m_tokens.empty()) return true;
    visited.push_back(m_path);
    for (Cursor it = m_tokens.begin(); it != m_tokens.end();) {
        if (!(it->kind == kTokDirective && it->text == "#include")) {
            ++it;
            continue;
        }
        const Cursor name = std::next(it);
        if (name == m_tokens.end() || name->kind != kTokString) {
            LogAt("#includの次は 必ず文字列を記述してください", name == m_tokens.end() ? nullptr : &*name);
            return false;
        }
        // Names are relative to the file that holds the directive, not to the outermost one.
        const std::string path = FolderOf(m_path) + name->text;
        if (!IsPlainFile(path)) {
            LogAt("#includに指定されたファイルが存在しません", &*name);
            return false;
        }
        if (std::find(visited.begin(), visited.end(), path) != visited.end()) {
            LogAt("#includの再帰宣言が検出されました", &*name);
            return false;
        }
        if (visited.size() >= static_cast<size_t>(formatconst::kEXMaxIncludeFiles)) {
            LogAt(common::FormatString("#includのファイルが多すぎます【上限 %d 個】", formatconst::kEXMaxIncludeFiles),
                  &*name);
            return false;
        }
        // With a cap of 100 and 40 tokens here, the file may bring 100 - 38 = 62, so the joined
        // list stays within 100.
        CTokenList nested(m_log);
        // The directive and its name leave the list: the rest of the budget goes to the file.
        nested.m_maxTokens = m_maxTokens - (m_tokens.size() - 2);
        if (!nested.Load(path) || !nested.ExpandIncludes(visited)) {
            LogAt("#includの反映に失敗しました", &*name);
            return false;
        }
        // erase returns the token behind the name, and splice moves the file's nodes in front of
        // it without copying. The messages above still point at the name token, so it may go only
        // now.
        const Cursor after = m_tokens.erase(it, std::next(name));
        m_tokens.splice(after, nested.m_tokens);
        it = after;  // the spliced tokens were expanded by the nested list
    }
    m_cursor = m_tokens.begin();
    return true;
}

// Runs through to the end, so each bad number gets its own message.
bool CTokenList::CheckNumbers() {
    bool ok = true;
    for (const SToken& t : m_tokens) {
        if (t.kind != kTokNumber) continue;
        if (IsFloatText(t.text) || IsIntegerText(t.text) || t.text == "true" || t.text == "false") continue;
        LogAt("数字トークンを数値に変換できませんでした", &t);
        ok = false;
    }
    return ok;
}

bool CTokenList::ExpandConstants() {
    Constants constants;
    // Replacement runs even when collecting failed, so one load shows the messages of both steps.
    const bool collected = CollectConstants(constants);
    const bool replaced = ReplaceConstants(constants);
    m_cursor = m_tokens.begin();
    return collected && replaced;
}

// Takes the well-formed definitions out of the list and stores their values. From "const int A =
// 1, B;" it removes const, then "int A = 1", then ", B;", with B worked out from A as 2. While a
// value is read, only names defined before it are known.
bool CTokenList::CollectConstants(Constants& constants) {
    bool ok = true;
    size_t held = 0;
    Cursor it = m_tokens.begin();
    while (it != m_tokens.end()) {
        bool isDefine = false;
        if (IsConstKeyword(*it)) {
            it = m_tokens.erase(it);
            if (it == m_tokens.end() || (it->text != "int" && it->text != "float" && it->text != "string")) {
                LogAt("constの記述が不正です 必ずconstの次は[int/float/string]のいずれかを記述してください",
                      it == m_tokens.end() ? nullptr : &*it);
                ok = false;
                if (it != m_tokens.end()) ++it;
                continue;
            }
        } else if (IsDefineDirective(*it)) {
            isDefine = true;
        } else {
            ++it;
            continue;
        }
        // A copy, because ParseConstant erases this token with the first definition while later
        // names in the list still need the type.
        const SToken head = *it;
        std::vector<SToken> previous;
        bool hasPrevious = false;
        Cursor cursor = it;
        for (;;) {
            // The token before a name: first the type or directive, then each comma. A failed
            // ParseConstant erases nothing, so start stays valid and the scan can resume behind
            // it.
            const Cursor start = cursor;
            std::string name;
            std::vector<SToken> value;
            if (!ParseConstant(constants, cursor, head, isDefine, hasPrevious ? &previous : nullptr, name, value)) {
                LogAt("#define/constの記述が不正です 必ず 【#define/const xxx 名前 = 式】の形にしてください", &head);
                ok = false;
                cursor = std::next(start);
                break;
            }
            // The first definition of a name stands. All values together are held to the cap of
            // what their uses may add: many short constants naming one long one would otherwise
            // each copy it.
            if (constants.emplace(name, value).second) {
                held += value.size();
                if (held > static_cast<size_t>(formatconst::kEXMaxExpandedTokens)) {
                    LogAt(common::FormatString("定数の展開結果が大きすぎます【上限 %d トークン】",
                                               formatconst::kEXMaxExpandedTokens),
                          &head);
                    return false;
                }
            }
            // A repeated name still moves the count on: the next bare name continues from the
            // value written here, not from the one in the table.
            previous = std::move(value);
            hasPrevious = true;
            if (cursor == m_tokens.end() || cursor->kind != kTokComma) break;
        }
        it = cursor;
    }
    return ok;
}

// Reads one name with its optional value; cursor must stand on the token before the name. List and
// cursor change only in the erase at the end, so a false return leaves both as they were.
bool CTokenList::ParseConstant(Constants& constants, Cursor& cursor, const SToken& head, bool isDefine,
                               const std::vector<SToken>* previous, std::string& name, std::vector<SToken>& value) {
    const Cursor nameIt = std::next(cursor);
    if (nameIt == m_tokens.end() || nameIt->kind != kTokIdentifier) return false;
    name = nameIt->text;
    Cursor last = nameIt;
    const Cursor after = std::next(nameIt);
    if (after != m_tokens.end() && after->kind == kTokEquals) {
        last = std::next(after);
        if (!ParseConstantValue(constants, last, head, isDefine, value)) return false;
    } else {
        if (!isDefine && head.text == "string") {
            LogAt("const stringには必ず定義内容を記述してください", &*nameIt);
            return false;
        }
        ParseConstantDefault(head, isDefine, previous, value);
    }
    Cursor following = std::next(last);
    // A semicolon goes with the definition. A comma stays, which tells CollectConstants that
    // another name follows.
    if (following != m_tokens.end() && following->kind == kTokSemicolon) ++following;
    cursor = m_tokens.erase(cursor, following);
    return true;
}

// Appends the stored value in place of a name. Stored values contain no identifiers, because each
// one was replaced here when the value was read, so references cannot form a cycle.
bool CTokenList::AppendConstantUse(Constants& constants, const SToken& use, std::vector<SToken>& value) {
    const auto found = constants.find(use.text);
    if (found == constants.end()) {
        LogAt("定義されていない定数名が現れました", &use);
        return false;
    }
    // Values can double with each definition, as in B = (A + A), C = (B + B), so the size is
    // tested before copying.
    if (value.size() + found->second.size() > static_cast<size_t>(formatconst::kEXMaxConstantTokens)) {
        LogAt(
            common::FormatString("定数の展開結果が大きすぎます【上限 %d トークン】", formatconst::kEXMaxConstantTokens),
            &use);
        return false;
    }
    value.insert(value.end(), found->second.begin(), found->second.end());
    return true;
}

// Stores a value as type, "(", optional sign, optional keyword, operand, ")". "const float F = -2"
// becomes float ( - 2 ) and "#define N = -2" becomes ( - 2 ); the parentheses keep it one operand
// wherever it is used. A string is stored alone. On success v is left on the last token of the
// value, from which ParseConstant erases onwards.
bool CTokenList::ParseConstantValue(Constants& constants, Cursor& v, const SToken& head, bool isDefine,
                                    std::vector<SToken>& value) {
    if (v == m_tokens.end()) return false;
    const bool stringType = !isDefine && head.text == "string";
    if (v->kind == kTokString) {
        if (!isDefine && !stringType) {
            LogAt("#define/const string以外で文字列を定義することはできません", &*v);
            return false;
        }
        value.push_back(*v);
        return true;
    }
    if (stringType) {
        LogAt("const stringに文字列以外を定義することはできません", &*v);
        return false;
    }
    if (!isDefine) value.push_back(head);
    value.push_back(Made(kTokOpenParen, "("));
    if (v->kind == kTokPlus || v->kind == kTokMinus) {
        value.push_back(*v);
        if (++v == m_tokens.end()) return false;
    }
    if (v->kind == kTokKeyword) {
        value.push_back(*v);
        if (++v == m_tokens.end()) return false;
    }
    switch (v->kind) {
    case kTokNumber: value.push_back(*v); break;
    case kTokIdentifier:
        if (!AppendConstantUse(constants, *v, value)) return false;
        break;
    // Copies up to the matching parenthesis, replacing names on the way: in "((A) + 1)" the depth
    // goes 1, 2, 1, 0. Running out of tokens first is a failure.
    case kTokOpenParen: {
        int32_t depth = 0;
        for (;;) {
            if (v->kind == kTokIdentifier) {
                if (!AppendConstantUse(constants, *v, value)) return false;
            } else {
                value.push_back(*v);
                if (value.size() > static_cast<size_t>(formatconst::kEXMaxConstantTokens)) {
                    LogAt(common::FormatString("定数の展開結果が大きすぎます【上限 %d トークン】",
                                               formatconst::kEXMaxConstantTokens),
                          &*v);
                    return false;
                }
            }
            if (v->kind == kTokOpenParen) ++depth;
            if (v->kind == kTokCloseParen && --depth == 0) break;
            if (++v == m_tokens.end()) return false;
        }
        break;
    }
    // An Emvo constant also ends here unless it stands inside parentheses.
    default: return false;
    }
    value.push_back(Made(kTokCloseParen, ")"));
    return true;
}

// Gives a name without "=" its value. The first one gets 0, so "const int A, B, C" stores int ( 0
// ), ( 1 ) and ( 2 ).
void CTokenList::ParseConstantDefault(const SToken& head, bool isDefine, const std::vector<SToken>* previous,
                                      std::vector<SToken>& value) {
    if (!previous) {
        if (!isDefine) value.push_back(head);
        value.push_back(Made(kTokOpenParen, "("));
        value.push_back(Made(kTokNumber, "0"));
        value.push_back(Made(kTokCloseParen, ")"));
        return;
    }
    // The previous value plus one. When that is already a plain int (no Emvo constant waiting),
    // it is written as the number itself: a long list "const int A, B, C, ..." stays small
    // instead of nesting every earlier value.
    bool plain = true;
    for (const SToken& t : *previous) plain = plain && t.kind != kTokEmvo;
    if (plain) {
        std::vector<SToken> sum;
        sum.push_back(Made(kTokOpenParen, "("));
        sum.insert(sum.end(), previous->begin(), previous->end());
        sum.push_back(Made(kTokPlus, "+"));
        sum.push_back(Made(kTokNumber, "1"));
        sum.push_back(Made(kTokCloseParen, ")"));
        CReversePolishNotation rpn;
        SNumericValue result;
        if (rpn.Convert(sum) && rpn.Calculate(result) && result.kind == SNumericValue::kInt) {
            value.push_back(Made(kTokOpenParen, "("));
            value.push_back(Made(kTokNumber, std::to_string(result.i)));
            value.push_back(Made(kTokCloseParen, ")"));
            return;
        }
        // Without an int result the sum is kept as an expression, for example ( float ( 0 ) + 1 ).
        value = std::move(sum);
        return;
    }
    value.push_back(Made(kTokOpenParen, "("));
    value.insert(value.end(), previous->begin(), previous->end());
    value.push_back(Made(kTokPlus, "+"));
    value.push_back(Made(kTokNumber, "1"));
    value.push_back(Made(kTokCloseParen, ")"));
}

// Puts the value in place of each identifier that names a constant; other identifiers stay. One
// pass is enough, because stored values hold no identifiers.
bool CTokenList::ReplaceConstants(const Constants& constants) {
    if (constants.empty()) return true;
    size_t added = 0;
    for (Cursor it = m_tokens.begin(); it != m_tokens.end();) {
        if (it->kind != kTokIdentifier) {
            ++it;
            continue;
        }
        const auto found = constants.find(it->text);
        if (found == constants.end()) {
            ++it;
            continue;
        }
        // Two limits apply: added sums all inserted values, and the next test bounds the list
        // itself. There the name makes room, so a five-token value adds only four.
        added += found->second.size();
        if (added > static_cast<size_t>(formatconst::kEXMaxExpandedTokens)) {
            LogAt(common::FormatString("定数の展開結果が大きすぎます【上限 %d トークン】",
                                       formatconst::kEXMaxExpandedTokens),
                  &*it);
            return false;
        }
        if (m_tokens.size() - 1 + found->second.size() > m_maxTokens) {
            LogAt(common::FormatString("トークンが多すぎます【上限 %d トークン】", formatconst::kEXMaxTokens), &*it);
            return false;
        }
        const int32_t line = it->line;
        for (const SToken& t : found->second) {
            SToken copy = t;
            // Messages about a copy then name the line of the use, while its source is still the
            // text from the definition.
            copy.line = line;
            m_tokens.insert(it, std::move(copy));
        }
        it = m_tokens.erase(it);  // the copies are not examined again
    }
    return true;
}

// Swaps each Emvo token for the debug file's value, asking for int, float, bool and string in that
// order, so the first match decides. Only text and kind change: source keeps the name for
// messages.
bool CTokenList::ResolveEmvoConstants(IDebugFile* debugFile) {
    m_cursor = m_tokens.begin();
    if (!debugFile) return true;
    bool ok = true;
    for (SToken& t : m_tokens) {
        if (t.kind != kTokEmvo) continue;
        const char* name = t.text.c_str();
        if (debugFile->HasNamedInt(name)) {
            t.text = std::to_string(debugFile->GetNamedInt(name));
            t.kind = kTokNumber;
        } else if (debugFile->HasNamedFloat(name)) {
            t.text = common::FormatString("%f", debugFile->GetNamedFloat(name));
            t.kind = kTokNumber;
        } else if (debugFile->HasNamedBool(name)) {
            t.text = debugFile->GetNamedBool(name) ? "1" : "0";
            t.kind = kTokNumber;
        } else if (debugFile->HasNamedString(name)) {
            const char* text = debugFile->GetNamedString(name);
            t.text = text ? text : "";
            t.kind = kTokString;
        } else {
            LogAt("Emvo定数が存在しませんでした。", &t);
            // The zero stands in so that the loop can go on and report further missing names; the
            // result is still false.
            t.text = "0";
            t.kind = kTokNumber;
            ok = false;
        }
    }
    return ok;
}

}  // namespace exfile
