/*
 * Parses EX definition text by recursive descent and builds the result in the caller's definition
 * factory. Both entry points go through LoadAndParse, which resets the value budget and loads the
 * tokens; Stages then runs the include, number and constant passes before ParseDefinitions reads
 * one statement after another. The token after a definition's name selects the assignment, table
 * or tree parser. The parsers share the cursor of the token list: each is entered with the cursor
 * on its opening token and leaves it, on success, on the last token it used, so the caller moves
 * on with one Next. A false result ends the load, and what was built up to then stays in the
 * factory.
 */
#include "exfile/extext.h"

#include <cmath>
#include <new>

#include "exfile/exdata.h"
#include "exfile/extokenlist.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"

namespace exfile {

namespace {

// Used to match the decibel suffix in whatever case it is written (dB, DB, db). The arithmetic is
// on ASCII letters alone, so the locale plays no part.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Tokens of one parenthesised expression, constant uses replaced.
constexpr int32_t kMaxExpressionTokens = 1 << 16;

// A quoted string serves as a name just like a bare identifier. Null gives false, so the end of
// the list can be passed in directly.
bool IsName(const SToken* t) { return t && (t->kind == kTokIdentifier || t->kind == kTokString); }

// A single-byte full stop; two-byte characters are stepped over whole.
bool HasDot(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '.') return true;
        // A lead byte takes the byte after it along. A lead byte at the very end of the text
        // simply ends the loop.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) ++i;
    }
    return false;
}

}  // namespace

// The literals here are UTF-8 while the log is kept in code page 932, hence the conversion.
// Callers pass a null token where the input ended and there is no place to point to.
void CEXTextAnalyser::Log(const char* utf8Message, const SToken* at) {
    if (m_log) AppendLogAtToken(*m_log, common::Cp932(utf8Message), at);
}

// A level equal to the cap still passes. The parsers call this before creating the nested object,
// so nothing is built beyond the cap.
bool CEXTextAnalyser::CheckLevel(int32_t level, const SToken* at) {
    if (level <= formatconst::kEXMaxNesting) return true;
    if (m_log) {
        AppendLogAtToken(
            *m_log,
            common::Cp932(common::FormatString("定義の入れ子が深すぎます【上限 %d 段】", formatconst::kEXMaxNesting)),
            at);
    }
    return false;
}

bool CEXTextAnalyser::Stages(CTokenList& list, CDefineDataFactory& factory, IDebugFile* debugFile, bool includes) {
    std::vector<std::string> visited;
    if (includes && !list.ExpandIncludes(visited)) return false;
    // Includes have to be expanded before this, so that the tokens they bring in go through the
    // same number and constant stages. The grammar runs last and therefore sees constants already
    // replaced; ParseValueRule recognises a replaced token by its text differing from its source.
    if (!list.CheckNumbers() || !list.ExpandConstants() || !list.ResolveEmvoConstants(debugFile)) return false;
    return ParseDefinitions(list, factory);
}

bool CEXTextAnalyser::Make(const SToken* at) {
    // Read before Take, because a failing Take is what uses up the budget: only the call that
    // crosses the cap finds it not yet exhausted and writes the line. Make counts and creates
    // nothing, so callers must call it before they create the object.
    const bool first = !m_budget.Exhausted();
    if (m_budget.Take()) return true;
    if (first && m_log) {
        AppendLogAtToken(
            *m_log,
            common::Cp932(common::FormatString("定義データが多すぎます【上限 %d 個】", formatconst::kEXMaxValues)), at);
    }
    return false;
}

bool CEXTextAnalyser::LoadAndParse(CTokenList& list, const std::string* path, const char* data, size_t size,
                                   CDefineDataFactory& factory, IDebugFile* debugFile) {
    // Each load starts with a full budget, so one analyser can be used for several loads.
    m_budget = CValueBudget();
    try {
        // A null path means the bytes in data and size are the input. The same test decides below
        // whether includes are expanded, since there is no folder to resolve them against without
        // a path.
        if (path ? !list.Load(*path) : !list.LoadMemory(data, size)) return false;
        return Stages(list, factory, debugFile, path != nullptr);
    } catch (const std::bad_alloc&) {
        Log("メモリが足りないため読み込めませんでした。", nullptr);
        return false;
    }
}

bool CEXTextAnalyser::Analyse(const std::string& path, CDefineDataFactory& factory, IDebugFile* debugFile) {
    CTokenList list(m_log);
    return LoadAndParse(list, &path, nullptr, 0, factory, debugFile);
}

bool CEXTextAnalyser::AnalyseMemory(const char* data, size_t size, CDefineDataFactory& factory, IDebugFile* debugFile) {
    CTokenList list(m_log);
    return LoadAndParse(list, nullptr, data, size, factory, debugFile);
}

bool CEXTextAnalyser::ParseDefinitions(CTokenList& list, CDefineDataFactory& factory) {
    // The earlier stages walk the same list and may leave the cursor elsewhere.
    list.Rewind();
    while (SToken* t = list.GetCurrent()) {
        if (t->kind == kTokDirective) {
            // This directive is followed by an operand, which is skipped with it; other directives
            // are passed over as a single token.
            if (t->text == "#gamename") list.Next();
            list.Next();
            continue;
        }
        bool extend = false;
        if (t->kind == kTokAt) {
            extend = true;
            t = list.Next();
            if (!t) {
                Log("定義データは 必ず定義名から記述してください", nullptr);
                return false;
            }
        }
        if (!IsName(t)) {
            Log("定義データは 必ず定義名から記述してください", t);
            return false;
        }
        // Copied, because the cursor moves on through the whole body while the name is still
        // needed for the messages after it.
        const SToken name = *t;
        if (HasDot(name.text)) {
            Log("定義名にはドット【.】を含めないでください", &name);
            return false;
        }
        const SToken* after = list.Next();
        if (!after) {
            Log("定義名の後が書かれていません", &name);
            return false;
        }
        // Tested before the factory is touched, so a misplaced @ creates no definition.
        if (extend && after->kind != kTokStar && after->kind != kTokOpenParen) {
            Log("@属性を付加できるのはツリー定義と２次元配列定義のみです", &name);
            return false;
        }
        if (const CDefineData* existing = factory.FindName(name.text)) {
            // What counts is the flag of the earlier part, not that of the new one. A tree given
            // as @a and then as plain a is accepted, but SetExtend below stores the newer flag, so
            // a third a is refused as a duplicate. For tables ParseTable is stricter and wants the
            // @ on the later part as well.
            if (!existing->IsExtend()) {
                Log("定義名が重複しています", &name);
                return false;
            }
            const bool sameKind = (existing->GetType() == kTypeTree && after->kind == kTokStar) ||
                                  (existing->GetType() == kTypeTable && after->kind == kTokOpenParen);
            if (!sameKind) {
                Log("@属性の同名定義がありますが定義タイプが異なっています", &name);
                return false;
            }
        }
        // Charged for each statement, also when GetOrCreate returns the definition an earlier part
        // made.
        if (!Make(&name)) return false;
        CDefineData* definition = factory.GetOrCreate(name.text, after->line);
        definition->SetExtend(extend);
        switch (after->kind) {
        case kTokEquals:
            if (!ParseAssignment(list, definition, 1)) {
                Log("定義の解析に失敗しました", &name);
                return false;
            }
            break;
        case kTokOpenParen:
            if (!ParseTable(list, definition, extend, 1)) {
                Log("２次元配列定義の解析に失敗しました", &name);
                return false;
            }
            break;
        case kTokStar:
            if (!ParseTree(list, definition, extend)) {
                Log("ツリー定義の解析に失敗しました", &name);
                return false;
            }
            break;
        default: Log("定義名の後は【=】【(】【*】のみ有効です", &name); return false;
        }
        // The body parsers stop on their last token, so this step reaches the start of the next
        // statement.
        list.Next();
    }
    return true;
}

// Entered on the equals sign. An opening bracket leads to an array; otherwise a single value is
// stored with no declared type, so its own kind decides between int and float.
bool CEXTextAnalyser::ParseAssignment(CTokenList& list, CDefineData* definition, int32_t level) {
    const SToken* t = list.Next();
    if (!t) {
        Log("ファイルが=で終了しています", nullptr);
        return false;
    }
    if (t->kind == kTokOpenBracket) return ParseArray(list, definition, level);
    SParsed value;
    return ParseValueRule(list, EVariant::kValue, value) && Store(definition, value, kTypeNone);
}

bool CEXTextAnalyser::ParseArray(CTokenList& list, CDefineData* definition, int32_t level) {
    // Copied so that errors found much later can still point to the opening bracket.
    const SToken open = *list.GetCurrent();
    if (!CheckLevel(level + 1, &open) || !Make(&open)) return false;
    CDefineDataArray* array = definition->GetOrCreateArray();
    // The type is set only once there is an element, so [] is refused and the definition is not
    // marked as an array.
    auto close = [&]() {
        if (array->GetCount() > 0) {
            definition->SetType(kTypeArray);
            return true;
        }
        Log("配列にデータが記入されていません", &open);
        return false;
    };
    for (;;) {
        const SToken* t = list.Next();
        if (!t) {
            Log("配列定義が不正です", &open);
            return false;
        }
        // This test also runs after a comma, so [1,2,] is accepted and gives two elements. Its
        // cost in the budget is three: one for the array and one for each element.
        if (t->kind == kTokCloseBracket) return close();
        if (!Make(t)) return false;
        CDefineData* element = array->AddElement(t->line);
        SParsed value;
        if (!ParseValueRule(list, EVariant::kArrayElement, value) || !Store(element, value, kTypeNone)) return false;
        t = list.Next();
        if (!t) {
            Log("配列定義が不正です", &open);
            return false;
        }
        if (t->kind == kTokCloseBracket) return close();
        if (t->kind == kTokComma) continue;
        Log("配列定義の最後は]で終わらせてください", &open);
        return false;
    }
}

// Reads an optional sign, an optional int or float conversion, then a number or a parenthesised
// expression; a string is taken as it stands. The variant only selects the message for a token
// that can't start a value.
bool CEXTextAnalyser::ParseValueRule(CTokenList& list, EVariant variant, SParsed& out) {
    const SToken* t = list.GetCurrent();
    if (!t) return false;
    // Only the first token is looked at, so a constant that follows a sign or a conversion leaves
    // no variable name.
    if (t->text != t->source) out.variable = t->source;
    if (t->kind == kTokString) {
        out.isString = true;
        out.text = t->text;
        return true;
    }
    bool negative = false;
    if (t->kind == kTokPlus || t->kind == kTokMinus) {
        negative = t->kind == kTokMinus;
        t = list.Next();
        if (!t) {
            Log("符号のみは定義できません", nullptr);
            return false;
        }
    }
    std::string conversion;
    if (t->kind == kTokKeyword) {
        if (t->text == "string" || t->text == "key") {
            Log("【string】【key】への明示的型変換は行えません", t);
            return false;
        }
        const SToken keyword = *t;
        conversion = t->text;
        t = list.Next();
        if (!t) {
            list.Back();
            Log("型のみは定義できません", &keyword);
            return false;
        }
    }
    SNumericValue v;
    bool decibel = false;
    if (t->kind == kTokNumber) {
        v = ValueFromText(t->text);
        if (v.kind == SNumericValue::kInvalid) {
            Log("【int】【float】への型変換が行えませんでした", t);
            return false;
        }
        // Peeked first, so the token is consumed only if it is the suffix; otherwise it stays for
        // the caller, which expects a separator there. The suffix is recognised after a plain
        // number, not after an expression.
        if (const SToken* next = list.PeekNext(); next && LowerAscii(next->text) == "db") {
            list.Next();
            decibel = true;
        }
    } else if (t->kind == kTokOpenParen) {
        const SToken open = *t;
        bool ranOut = false;
        if (!CalculateExpression(list, v, ranOut)) {
            // When the tokens ran out there is no current token to point to, so the message names
            // the opening parenthesis instead.
            if (ranOut)
                Log("式の構文が正しくありません", &open);
            else
                Log("式の計算に失敗しました", list.GetCurrent());
            return false;
        }
    } else {
        switch (variant) {
        case EVariant::kValue: Log("定義の右辺が不正です", t); break;
        case EVariant::kArrayElement: Log("配列にデータが記入されていません", t); break;
        case EVariant::kFormatDefault: Log("初期値は【数値】【文字列】【式】のみ有効です", t); break;
        case EVariant::kCell: Log("２次元配列のデータとして扱えない型です", t); break;
        }
        return false;
    }
    if (v.kind != SNumericValue::kInvalid) {
        // The order is sign, conversion, decibels. The int case is negated in unsigned arithmetic,
        // because negating the smallest int32_t directly would overflow; it comes out unchanged.
        if (negative)
            v = v.kind == SNumericValue::kFloat
                    ? SNumericValue::Float(-v.f)
                    : SNumericValue::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(v.i)));
        if (conversion == "int") v = SNumericValue::Int(v.i);
        if (conversion == "float") v = SNumericValue::Float(v.f);
        if (decibel) {
            // A level in decibels as an amplitude factor.
            const float x = v.f;
            // The sign must be applied by now: -20 dB gives 10^(-20 * 0.05) = 0.1, whereas an
            // unsigned 20 would be capped at 1. Zero and above give 1, -100 and below give 0. The
            // result is a float even if an int conversion was written.
            v = SNumericValue::Float(x >= 0.0f ? 1.0f : x <= -100.0f ? 0.0f : std::pow(10.0f, x * 0.05f));
        }
    }
    out.number = v;
    return true;
}

// Collects the tokens from the opening parenthesis to its match, both included, and leaves the
// cursor on the match. For (1+(2*3)) the depth runs 1, 2, 1, 0 and the loop stops at 0. ranOut is
// set only when the list ends first.
bool CEXTextAnalyser::CalculateExpression(CTokenList& list, SNumericValue& out, bool& ranOut) {
    std::vector<SToken> tokens;
    int32_t depth = 0;
    for (const SToken* t = list.GetCurrent();; t = list.Next()) {
        if (!t) {
            ranOut = true;
            return false;
        }
        // An expression is copied and converted whole: a real one is a few dozen tokens.
        if (tokens.size() >= static_cast<size_t>(kMaxExpressionTokens)) {
            // The size is tested before the push, so 65536 tokens fit and the next one is refused.
            // ranOut stays false here, so the caller adds its calculation message after this one.
            if (m_log) {
                AppendLogAtToken(
                    *m_log,
                    common::Cp932(common::FormatString("式が長すぎます【上限 %d トークン】", kMaxExpressionTokens)), t);
            }
            return false;
        }
        tokens.push_back(*t);
        if (t->kind == kTokOpenParen) ++depth;
        if (t->kind == kTokCloseParen && --depth == 0) break;
    }
    CReversePolishNotation rpn;
    return rpn.Convert(tokens) && rpn.Calculate(out);
}

// A declared int or float decides which field is written: 3 in a float column goes in through v.f,
// 2.5 in an int column through v.i. With another declared type the value's own kind decides.
// Strings are stored without looking at the declared type, so ParseRows has to reject them
// beforehand.
bool CEXTextAnalyser::Store(CDefineData* target, const SParsed& value, int32_t declaredType) {
    if (!value.variable.empty()) target->SetVariableName(value.variable);
    if (value.isString) {
        target->SetStringValue(value.text);
        return true;
    }
    const SNumericValue& v = value.number;
    if (v.kind == SNumericValue::kInvalid) return false;
    if (declaredType == kTypeInt || (declaredType != kTypeFloat && v.kind == SNumericValue::kInt))
        target->SetIntValue(v.i);
    else
        target->SetFloatValueTyped(v.f);
    return true;
}

// Makes the same choice as Store, but also settles the column's type, which cells without a value
// later take over. A string default makes it a string column whatever was declared.
bool CEXTextAnalyser::StoreDefault(CFormatData* column, const SParsed& value, int32_t declaredType) {
    if (!value.variable.empty()) column->SetVariableName(value.variable);
    if (value.isString) {
        column->type = kTypeString;
        column->SetDefaultString(value.text);
        return true;
    }
    const SNumericValue& v = value.number;
    if (v.kind == SNumericValue::kInvalid) return false;
    if (declaredType == kTypeInt || (declaredType != kTypeFloat && v.kind == SNumericValue::kInt)) {
        column->type = kTypeInt;
        column->SetIntDefault(v.i);
    } else {
        column->type = kTypeFloat;
        column->SetFloatDefault(v.f);
    }
    return true;
}

bool CEXTextAnalyser::ParseTree(CTokenList& list, CDefineData* definition, bool extend) {
    if (!Make(list.GetCurrent())) return false;
    definition->SetType(kTypeTree);
    if (!extend) return ParseTreeNodes(list, definition->GetOrCreateTree());
    // A partial tree is read on its own, then merged into what the earlier parts built.
    CDefineDataTree part(definition->GetName());
    // Reading into a separate tree limits the duplicate name check in ParseTreeNodes to this part.
    // Names shared with earlier parts are left to Merge.
    if (!ParseTreeNodes(list, &part)) return false;
    std::string mergeLog;
    if (!definition->GetOrCreateTree()->Merge(&part, mergeLog)) {
        if (m_log) {
            // The format is converted before it is filled in, because the definition name is
            // already in the token text's encoding and must not be converted again.
            AppendLog(*m_log, mergeLog + common::FormatString(common::Cp932("ツリー定義【%s】のマージに失敗しました"),
                                                              definition->GetName()));
        }
        return false;
    }
    return true;
}

// The number of stars gives a node's depth. With *A **B **C *D, A goes under the root and B, one
// deeper, under A; C has the same depth as B and takes B's parent; D goes from C to its parent A
// and one step further up to the root.
bool CEXTextAnalyser::ParseTreeNodes(CTokenList& list, CDefineDataTree* root) {
    const SToken* t = list.GetCurrent();
    if (!t || t->kind != kTokStar) return true;
    int32_t previousDepth = 0;
    CDefineDataTree* current = root;
    for (;;) {
        int32_t depth = 0;
        while (t && t->kind == kTokStar) {
            ++depth;
            t = list.Next();
        }
        if (!t) {
            Log("ツリー定義の階層計算に失敗しました", nullptr);
            return false;
        }
        if (depth > previousDepth + 1) {
            Log("ツリー定義は一度に２階層以上深く設定できません", t);
            return false;
        }
        if (!IsName(t)) {
            Log("ツリー定義のノードは 必ず【定義名】【文字列】にしてください", t);
            return false;
        }
        CDefineDataTree* parent = current;
        if (depth == previousDepth + 1) {
            // A node holds either a value or children. The value is read straight after the node's
            // name, so it is already in place when a deeper node arrives and this test is enough.
            if (current->GetValue()) {
                Log("ツリー定義のノードは定義データを宣言することができません", t);
                return false;
            }
        } else {
            parent = current->GetParent();
            for (int32_t up = previousDepth - depth; up > 0 && parent; --up) parent = parent->GetParent();
            if (!parent) return false;
        }
        // A node with one star is checked as level 3, its value as level 4 and an array in that
        // value as level 5.
        if (!CheckLevel(depth + 2, t)) return false;
        // Looked up without its quotes, although AddChild below receives the text with them.
        if (parent->FindChild(StripKeyQuotes(t->text))) {
            Log("ツリー定義のノードは、同階層で同じ名前を使用することができません。", t);
            return false;
        }
        if (!Make(t)) return false;
        current = parent->AddChild(t->text);
        previousDepth = depth;
        const SToken* next = list.Next();
        if (next && (next->kind == kTokEquals || next->kind == kTokOpenParen)) {
            // Copied, because parsing the value moves the cursor and the mark is still needed for
            // its kind and for the messages.
            const SToken mark = *next;
            if (!CheckLevel(depth + 3, &mark) || !Make(&mark)) return false;
            CDefineData* value = current->GetOrCreateValue(mark.line);
            if (mark.kind == kTokEquals) {
                if (!ParseAssignment(list, value, depth + 3)) {
                    Log("右辺の取得に失敗しました", &mark);
                    return false;
                }
            } else if (!ParseTable(list, value, false, depth + 3)) {
                Log("２次元配列定義の解析に失敗しました", &mark);
                return false;
            }
            next = list.Next();
        }
        if (next && next->kind == kTokStar) {
            t = next;
            continue;
        }
        list.Back();  // onto the tree's last token
        return true;
    }
}

bool CEXTextAnalyser::ParseTable(CTokenList& list, CDefineData* definition, bool extend, int32_t level) {
    const SToken open = *list.GetCurrent();
    if (!CheckLevel(level + 1, &open) || !Make(&open)) return false;
    definition->SetType(kTypeTable);
    CDefineDataTable* table = definition->GetOrCreateTable();
    // Columns already present mean that an earlier part of the same table was read.
    const bool hasColumns = table->GetFormats().GetCount() > 0;
    if (hasColumns && !extend) {
        Log("パーシャルでない２次元配列が重複しています", nullptr);
        return false;
    }
    if (hasColumns) {
        // The later part's columns go into a scratch list and are only compared, so a mismatch
        // leaves the table's own format as it was. Rows from all parts thus share one format.
        CFormatDataList columns;
        if (!ParseFormat(list, columns)) return false;
        if (!columns.Equals(table->GetFormats())) {
            Log("パーシャル２次元配列のフォーマットが一致していません", nullptr);
            return false;
        }
    } else if (!ParseFormat(list, table->GetFormats())) {
        return false;
    }
    if (!ParseRows(list, table)) return false;
    std::string keyLog;
    // Built after the rows, and again for each further part, so the index also covers rows that
    // earlier parts added. Its log text is passed on before the result is returned, on success and
    // failure alike.
    const bool indexed = table->BuildKeyIndex(keyLog);
    if (m_log) *m_log += keyLog;
    return indexed;
}

// Entered on the opening parenthesis and left on the closing one. A column is a type, with key
// before it for the key column, then a name and perhaps a default. A keyword must follow each
// comma, so a trailing comma is refused here, unlike in arrays.
bool CEXTextAnalyser::ParseFormat(CTokenList& list, CFormatDataList& columns) {
    for (;;) {
        const SToken* t = list.Next();
        if (!t) {
            Log("フォーマットの構文解析中にファイル終端に到達しました", nullptr);
            return false;
        }
        if (t->kind != kTokKeyword) {
            Log("フォーマットの宣言が不正です", t);
            return false;
        }
        const bool key = t->text == "key";
        if (key) {
            t = list.Next();
            if (!t) {
                Log("２次元配列のkeyに型を割り当ててください", nullptr);
                return false;
            }
        }
        const int32_t declared = t->text == "int"      ? kTypeInt
                                 : t->text == "float"  ? kTypeFloat
                                 : t->text == "string" ? kTypeString
                                                       : kTypeNone;
        t = list.Next();
        if (!t) {
            Log("フォーマットに定義名がありませんでした", nullptr);
            return false;
        }
        if (!IsName(t)) {
            Log("フォーマット名がありませんでした", t);
            return false;
        }
        if (columns.Contains(t->text)) {
            Log("２次元配列のフォーマット名が重複しています", t);
            return false;
        }
        if (key && columns.HasKey()) {
            Log("２次元配列のフォーマットに２つ目のキーが出現しました", t);
            return false;
        }
        // Only int and string keys are indexed; the table would fail after its rows with no
        // word of which column or why.
        if (key && declared == kTypeFloat) {
            Log("２次元配列のkeyに【float】は使えません。keyの型は【int】か【string】です", t);
            return false;
        }
        if (key && declared == kTypeNone) {
            Log("２次元配列のkeyに型を割り当ててください", t);
            return false;
        }
        if (!Make(t)) return false;
        CFormatData* column = columns.Add(t->text);
        column->key = key;
        t = list.Next();
        if (!t) {
            Log("フォーマット名の後は初期値か区切り【,】のみ有効です", nullptr);
            return false;
        }
        if (t->kind == kTokComma || t->kind == kTokCloseParen) {
            // Without a default the declared type is final; with one, StoreDefault sets the type.
            column->type = declared;
            if (t->kind == kTokCloseParen) break;
            continue;
        }
        if (t->kind != kTokEquals) {
            Log("フォーマットの宣言が不正です", t);
            return false;
        }
        column->hasDefault = true;
        if (key) {
            Log("キーに初期値を与えることはできません", t);
            return false;
        }
        if (!list.Next()) {
            Log("初期値がありません", nullptr);
            return false;
        }
        SParsed value;
        if (!ParseValueRule(list, EVariant::kFormatDefault, value) || !StoreDefault(column, value, declared))
            return false;
        t = list.Next();
        if (!t) {
            Log("フォーマット定義の構文が正しくありません【,】【)】のみ有効です", nullptr);
            return false;
        }
        if (t->kind == kTokCloseParen) break;
        if (t->kind == kTokComma) continue;
        Log("フォーマット定義の構文が正しくありません【,】【)】のみ有効です", t);
        return false;
    }
    // At least one column must need a value in each row. A key can't have a default, so a table
    // with a key column passes this test by itself.
    bool allDefaults = true;
    for (int32_t c = 0; c < columns.GetCount(); ++c) allDefaults = allDefaults && columns.GetAt(c)->hasDefault;
    if (allDefaults) {
        Log("テーブル定義のフォーマット全てにデフォルト値を設定することはできません", list.GetCurrent());
        return false;
    }
    return true;
}

namespace {

// Copies the type and all three value fields, so the filled cell carries the same data as the
// column's default.
void FillDefault(CDefineData* cell, const CFormatData* column) {
    cell->SetType(column->type);
    cell->SetInt(column->GetIntDefault());
    cell->SetFloat(column->GetFloatDefault());
    cell->SetString(column->GetDefaultString());
}

bool EndsRow(const SToken* t) { return t->kind == kTokSemicolon || t->kind == kTokLineBreak; }

}  // namespace

// Entered on the closing parenthesis of the format. With columns a, b=5 and c=7, the row "1,,3"
// gives 1, 5, 3, and a row with just "1" gives 1, 5, 7.
bool CEXTextAnalyser::ParseRows(CTokenList& list, CDefineDataTable* table) {
    const SToken* t = list.Next();
    if (!t) {
        Log("テーブル定義のデータがありませんでした", nullptr);
        return false;
    }
    if (t->kind != kTokOpenBrace) return true;  // no rows: that token ends the statement
    const CFormatDataList& columns = table->GetFormats();
    auto leftOut = [&](int32_t column, const SToken* at) {
        if (m_log) {
            AppendLogAtToken(*m_log,
                             common::FormatString(common::Cp932("%d列目が省略されていますが、デフォルト値が設定されてい"
                                                                "ません。値／デフォルト値を設定してください。"),
                                                  column),
                             at);
        }
    };
    // Starts after the rows already there, so a further part of a partial table appends its rows.
    int32_t rowIndex = table->GetRowCount();
    int32_t lastRowLine = -1;
    for (;;) {
        for (;;) {
            const SToken* next = list.PeekNext();
            if (!next) {
                Log("テーブル定義が途中で終了しています", nullptr);
                return false;
            }
            // Empty lines, semicolons and opening braces before a row are skipped. Peeking leaves
            // the cursor just before the first cell, where the Next in the column loop expects it.
            if (!EndsRow(next) && next->kind != kTokOpenBrace) break;
            list.Next();
        }
        const SToken* first = list.PeekNext();
        // Catches surplus values: with two columns, "1, 2, 3" completes a row at 2 and would begin
        // the next one with 3 on the same line. Two rows separated by a semicolon on one line are
        // refused in the same way.
        if (first->line == lastRowLine) {
            Log("指定されたフォーマット数以上の値が１行に記述されています。テーブル定義は１行に１フォーマット列単位で記述"
                "して下さい。",
                first);
            return false;
        }
        lastRowLine = first->line;
        CDefineDataArray* row = nullptr;
        bool rowEnded = false;
        for (int32_t c = 0; c < columns.GetCount(); ++c) {
            const CFormatData* column = columns.GetAt(c);
            // The row is over, so the remaining columns take their defaults without reading
            // tokens. The first column always reads a token and creates the row before rowEnded
            // can be set, so row is not null here.
            if (rowEnded) {
                if (!column->hasDefault) {
                    leftOut(c + 1, list.GetCurrent());
                    return false;
                }
                if (!Make(list.GetCurrent())) return false;
                FillDefault(row->AddElement(list.GetCurrent() ? list.GetCurrent()->line : -1), column);
                continue;
            }
            t = list.Next();
            if (!t) {
                Log("テーブル定義が途中で終了しています", nullptr);
                return false;
            }
            if (t->kind == kTokCloseBrace) {
                // The count includes rows from earlier parts, so empty braces are an error only
                // while the table has no rows at all.
                if (table->GetRowCount() > 0) return true;
                Log("テーブル定義のデータがありませんでした", t);
                return false;
            }
            row = table->GetRow(rowIndex);
            // The row is created with its first cell, so a closing brace in that place leaves no
            // empty row behind. A row of two cells costs three from the budget.
            if (!row) {
                if (!Make(t)) return false;
                row = table->AddRow();
            }
            if (!Make(t)) return false;
            CDefineData* cell = row->AddElement(t->line);
            // A separator where a value should be means an omitted cell. The token stays in t, so
            // the separator handling below treats it just as it would after a written value.
            if (t->kind == kTokComma || EndsRow(t)) {
                if (!column->hasDefault) {
                    leftOut(c + 1, t);
                    return false;
                }
                FillDefault(cell, column);
            } else {
                if (t->kind == kTokString && column->type != kTypeString) {
                    Log("stringにstring以外の型を代入しようとしています", t);
                    return false;
                }
                SParsed value;
                if (!ParseValueRule(list, EVariant::kCell, value) || !Store(cell, value, column->type)) return false;
                t = list.Next();
                if (!t) {
                    Log("テーブル定義の構文が正しくありません", nullptr);
                    return false;
                }
            }
            if (t->kind == kTokComma) {
                const SToken* next = list.Next();
                if (!next) {
                    Log("テーブル定義が途中で終了しています", nullptr);
                    return false;
                }
                // A comma before the end of the row counts as the end, so "1," and "1" fill the
                // same defaults. Otherwise the cursor steps back so that the next column reads
                // this token itself.
                if (EndsRow(next))
                    rowEnded = true;
                else
                    list.Back();
            } else if (EndsRow(t)) {
                rowEnded = true;
            } else {
                Log("テーブル定義の構文が正しくありません", t);
                return false;
            }
        }
        ++rowIndex;
    }
}

}  // namespace exfile
