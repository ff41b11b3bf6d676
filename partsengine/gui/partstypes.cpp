/*
 * Turns part kind numbers into their Japanese type names and back, and helps to write parts as
 * text. Both lookups go through one table, where a name's position is its kind number. The line
 * writer escapes nothing, so a value that needs it goes through the escape function before it
 * becomes part of a line.
 */
#include "partsengine/gui/partstypes.h"

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"

namespace partsengine {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::string>& GetPartsTypeNames() {
    static const std::vector<std::string> names = [] {
        // The order is the mapping: 0 is ボタン, 2 is 縦スクロールバー. With fewer names than kPartsKindCount
        // the last entries would be null pointers.
        const char* utf8[kPartsKindCount] = {"ボタン",
                                             "チェックボックス",
                                             "縦スクロールバー",
                                             "横スクロールバー",
                                             "テキストボックス",
                                             "リストボックス",
                                             "コンボボックス",
                                             "マルチラインテキストボックス",
                                             "レイアウトボックス",
                                             "ラジオボタンボックス",
                                             "メッセージウィンドウ",
                                             "スピンボックス",
                                             "パネル",
                                             "フォーム",
                                             "フォームグループ",
                                             "ユーザコンポーネント",
                                             "低レベルパーツ",
                                             "ＣＧパーツ",
                                             "ループＣＧパーツ",
                                             "テキストパーツ",
                                             "横ゲージパーツ",
                                             "縦ゲージパーツ",
                                             "数字パーツ",
                                             "矩形パーツ",
                                             "構築パーツ",
                                             "ＣＧ判定パーツ",
                                             "フラットパーツ",
                                             "３Ｄレイヤパーツ",
                                             "ムービーパーツ"};
        std::vector<std::string> out;
        for (const char* name : utf8) out.push_back(common::Cp932(name));
        return out;
    }();
    return names;
}

std::string GetPartsTypeName(int32_t kind) {
    if (kind < 0 || kind >= kPartsKindCount) return std::string();
    return GetPartsTypeNames()[static_cast<size_t>(kind)];
}

// Compares bytes exactly, so the name must come in the table's code page, not in UTF-8.
int32_t FindPartsKind(const std::string& typeName) {
    const auto& names = GetPartsTypeNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == typeName) return static_cast<int32_t>(i);
    // One past the last kind means not found; GetPartsTypeName turns it into an empty string.
    return kPartsKindCount;
}

// The prefix goes in once per call: a line break inside the line starts a row without it.
void CTextLineWriter::WriteLine(const std::string& line) {
    m_output->append(*m_prefix);
    m_output->append(line);
    m_output->append("\r\n");
}

// Backslash, line feed and quote become two characters each: A, CR, LF, B comes out as A\nB, four
// characters on one line.
std::string EscapeTextValue(const std::string& text) {
    // A carriage return is dropped: the EX text reader refuses a line break inside a string.
    return common::ReplaceStrings(text, {{"\r", ""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\"", "\\\""}});
}

}  // namespace partsengine
