#include "shell/startup/inifile.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/console.h"
#include "platform/cp932.h"

namespace startup {
namespace {

constexpr std::size_t kMaxTokenLength = formatconst::kIniTokenBufferSize - 1;

bool IsBlank(uint8_t b) { return b <= 0x20 || b == 0x7F; }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

bool IsCWhiteSpace(uint8_t b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// "%d" as the scanner of the C library reads it: white space, an optional sign, at least one
// digit, the rest ignored. Values beyond int32 stop at its ends instead of being undefined.
bool ReadInt(const std::string& token, int32_t& value) {
    std::size_t i = 0;
    while (i < token.size() && IsCWhiteSpace(static_cast<uint8_t>(token[i]))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
    if (i >= token.size() || !IsDigit(static_cast<uint8_t>(token[i]))) return false;
    long long v = 0;
    for (; i < token.size() && IsDigit(static_cast<uint8_t>(token[i])); ++i)
        v = std::min<long long>(v * 10 + (token[i] - '0'), static_cast<long long>(INT32_MAX) + 1);
    if (negative) v = -v;
    value = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// The include chain compares names as the game folder would: case-insensitive, either slash.
std::string ChainKey(const std::string& name) {
    std::string key = common::ToLowerSJIS(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

}  // namespace

// One file's tokens and grammar.
class CIniFile::CParser {
public:
    CParser(CIniFile& ini, const std::string& fileName, const std::vector<uint8_t>& data, int32_t depth)
        : m_ini(ini), m_fileName(fileName), m_data(data), m_depth(depth) {}

    bool Parse() {
        for (;;) {
            std::string key;
            if (!Scan(key)) {
                if (!m_error) return true;
                return Fail(common::Cp932("【 %s 】の解析に失敗しました"));
            }
            // A bad byte or an unclosed string anywhere is a failed parse; a token out of place
            // (a missing "=", a number that is none, a failed list) is an error of the entry.
            if (!Entry(key))
                return Fail(common::Cp932(m_error ? "【 %s 】の解析に失敗しました" : "【 %s 】解析エラー"));
        }
    }

private:
    bool Fail(const std::string& format) {
        std::string text = common::FormatString(format, m_fileName);
        if (!m_reason.empty()) text += "\n" + m_reason;
        usernotice::Error(text);
        return false;
    }

    // One token; false at the end of the data (m_error clear) or on a bad byte (m_error set).
    bool Scan(std::string& token) {
        m_error = false;
        token.clear();
        for (;;) {
            while (m_pos < m_data.size() && IsBlank(m_data[m_pos])) ++m_pos;
            if (m_pos >= m_data.size()) return false;
            const bool semicolon = m_data[m_pos] == ';';
            const bool slashes = m_data[m_pos] == '/' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '/';
            if (!semicolon && !slashes) break;
            while (m_pos < m_data.size() && m_data[m_pos] != '\n')
                m_pos += common::IsCp932LeadByte(m_data[m_pos]) ? 2 : 1;
        }
        const uint8_t first = m_data[m_pos];
        std::size_t end = m_pos + 1;
        if (first == '"') {
            if (IsUtf8Value(m_pos + 1)) return Bad();
            while (end < m_data.size() && m_data[end] != '"') end += common::IsCp932LeadByte(m_data[end]) ? 2 : 1;
            if (end >= m_data.size()) return Bad();
            return Take(m_pos + 1, end, end + 1, token);
        }
        if (first == ',' || first == '=' || first == '[' || first == ']' || first == '{' || first == '}')
            return Take(m_pos, end, end, token);
        if (first == '-' || IsDigit(first)) {
            bool dot = false;
            while (end < m_data.size() && (IsDigit(m_data[end]) || (m_data[end] == '.' && !dot))) {
                dot = dot || m_data[end] == '.';
                ++end;
            }
            return Take(m_pos, end, end, token);
        }
        if (IsLetter(first)) {
            while (end < m_data.size() && (IsLetter(m_data[end]) || IsDigit(m_data[end]))) ++end;
            return Take(m_pos, end, end, token);
        }
        // Any other byte is bad. So an unquoted name with a dot (LoadDLL = { a.dll }) gives the
        // parse-failure message, not the entry error: the word stops before the dot, and the dot
        // is then scanned as a token of its own, which fails with the error flag set. File names
        // (and values with spaces or Japanese text) must be quoted.
        return Bad();
    }

    // A quoted value saved as UTF-8 reads as broken or garbled cp932 (and may even swallow its
    // closing quote); taken as it stands, a game name would fail every save path made from it, or
    // name a save folder that the mended file no longer finds. It fails the parse instead, and the
    // notice names the line and the encoding the file needs.
    bool IsUtf8Value(std::size_t from) {
        std::size_t to = from;
        while (to < m_data.size() && m_data[to] != '"' && m_data[to] != '\n') ++to;
        if (!common::IsSavedAsUtf8(std::string_view(reinterpret_cast<const char*>(m_data.data()) + from, to - from)))
            return false;
        m_reason = Where(from) + ": the quoted value is UTF-8 text: save the file as cp932 (Shift-JIS)";
        return true;
    }

    // "file:line" of a byte of the data.
    std::string Where(std::size_t at) const {
        const auto line = 1 + std::count(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        return m_fileName + ":" + std::to_string(line);
    }

    bool Take(std::size_t from, std::size_t to, std::size_t next, std::string& token) {
        // The scanner's token buffer: a longer token would overrun it.
        if (to - from > kMaxTokenLength) {
            m_reason = Where(from) + ": a word or value of " + std::to_string(to - from) + " bytes, more than the " +
                       std::to_string(kMaxTokenLength) + " one may have";
            return Bad();
        }
        token.assign(reinterpret_cast<const char*>(m_data.data()) + from, to - from);
        m_pos = next;
        return true;
    }

    bool Bad() {
        m_error = true;
        return false;
    }

    // Scans one token; when it is not `text` the cursor goes back.
    bool Expect(std::string_view text) {
        const std::size_t at = m_pos;
        std::string token;
        if (Scan(token) && token == text) return true;
        m_pos = at;
        return false;
    }

    bool Value(std::string& value) { return Expect("=") && Scan(value); }

    bool IntValue(int32_t& value) {
        std::string token;
        return Value(token) && ReadInt(token, value);
    }

    bool Entry(const std::string& key) {
        std::string value;
        if (key == "IniFileVersion") return IntValue(m_ini.m_iniFileVersion);
        if (key == "ViewWidth") return IntValue(m_ini.m_viewWidth);
        if (key == "ViewHeight") return IntValue(m_ini.m_viewHeight);
        if (key == "SubViewWidth") return IntValue(m_ini.m_subViewWidth);
        if (key == "SubViewHeight") return IntValue(m_ini.m_subViewHeight);
        for (auto [name, target] : {std::pair{"GameName", &m_ini.m_gameName},
                                    {"RegName", &m_ini.m_regName},
                                    {"CodeName", &m_ini.m_codeName},
                                    {"BootName", &m_ini.m_bootName},
                                    {"DLL", &m_ini.m_dllFolder},
                                    {"SaveFolder", &m_ini.m_saveFolder}}) {
            if (key != name) continue;
            if (!Value(value)) return false;
            *target = value;
            return true;
        }
        if (key == "UseJoypad") {
            if (!Value(value)) return false;
            m_ini.m_useJoypad = value == "true";
            return true;
        }
        if (key == "LoadDLL") return Expect("=") && Expect("{") && LoadDLLList();
        if (key == "VolumeValancer") {
            if (!Expect("[") || !Scan(value) || !Expect("]") || !Value(value)) return false;
            if (Expect(",")) return Scan(value);
            return true;
        }
        for (const char* ignored :
             {"MainVM", "UseCD", "MsgSkipName", "ShowSoundSettingMenu", "MainSurfaceBpp", "DefaultVolumeRate"})
            if (key == ignored) return Value(value);
        // An unknown key consumes only itself; parsing goes on with the next token, up to a bound:
        // each is a notice to close, and a file of nothing but stray words must not ask for a
        // click per word.
        if (++m_ini.m_unknownKeys > formatconst::kIniUnknownKeyLimit) {
            m_reason = m_fileName + ": more than " + std::to_string(formatconst::kIniUnknownKeyLimit) + " unknown keys";
            return false;
        }
        usernotice::Error(
            common::FormatString(common::Cp932("ＩＮＩファイルに解析不能な記号【 %s 】が見つかりました"), key));
        return true;
    }

    bool LoadDLLList() {
        for (;;) {
            std::string item;
            if (!Scan(item)) return !m_error;
            if (item == "}") return true;
            const std::string extension = common::GetExtensionLower(item);
            if (extension == "inc") {
                if (!m_ini.LoadNested(item, m_depth + 1)) return false;
            } else if (extension == "inn") {
                if (m_ini.m_source.exists(item) && !m_ini.LoadNested(item, m_depth + 1)) return false;
            } else {
                m_ini.m_loadDLL.push_back(item);
            }
            std::string next;
            if (!Scan(next)) return !m_error;
            if (next == "}") return true;
            if (next == ",") continue;
            usernotice::Error(common::FormatString(
                common::Cp932("ＩＮＩファイル【 %s 】\n【 %s 】の後に【 , 】がありません"), m_fileName, next));
            return false;
        }
    }

    CIniFile& m_ini;
    const std::string& m_fileName;
    const std::vector<uint8_t>& m_data;
    const int32_t m_depth;
    std::size_t m_pos = 0;
    bool m_error = false;
    std::string m_reason;  // said after the failure notice, when known
};

CIniFile::CIniFile() {
    // Sized before it is read: a file past the bound is never held at all.
    m_source.read = [this](const std::string& name, std::vector<uint8_t>& bytes) {
        const std::string path = filesystem::MakeFullPath(name);
        if (filesystem::GetFileSizeByName(path) > formatconst::kIniLoadByteLimit) {
            m_readTooLarge = true;
            return false;
        }
        if (filesystem::ReadWholeFile(path, bytes, formatconst::kIniLoadByteLimit)) return true;
        m_readFailure = filesystem::WhyNotOpened(path) + ": " + filesystem::ShownPath(path);
        return false;
    };
    m_source.exists = [](const std::string& name) { return filesystem::FileExists(name); };
}

CIniFile::SFileSource CIniFile::MemorySource(const std::map<std::string, std::vector<uint8_t>>& files) {
    return {[&files](const std::string& name, std::vector<uint8_t>& bytes) {
                auto it = files.find(name);
                if (it == files.end()) return false;
                bytes = it->second;
                return true;
            },
            [&files](const std::string& name) { return files.count(name) != 0; }};
}

const char* CIniFile::GetLoadDLL(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_loadDLL.size())) return nullptr;
    return m_loadDLL[static_cast<std::size_t>(index)].c_str();
}

bool CIniFile::Load(const std::string& fileName) {
    m_filesRead = 0;
    m_bytesRead = 0;
    m_unknownKeys = 0;
    return LoadNested(fileName, 0);
}

bool CIniFile::LoadNested(const std::string& fileName, int32_t depth) {
    // A file that includes itself, directly or through others, would never end.
    const std::string key = ChainKey(fileName);
    if (depth >= formatconst::kIniIncludeDepthLimit || m_filesRead >= formatconst::kIniIncludeFileLimit ||
        std::find(m_loading.begin(), m_loading.end(), key) != m_loading.end())
        return usernotice::Error(common::FormatString(common::Cp932("【 %s 】解析エラー"), fileName));
    std::vector<uint8_t> data;
    m_readTooLarge = false;
    m_readFailure.clear();
    const bool read = m_source.read(fileName, data);
    if (read) m_bytesRead += data.size();
    if (m_readTooLarge || m_bytesRead > formatconst::kIniLoadByteLimit)
        return usernotice::Error(common::FormatString(common::Cp932("【 %s 】の読み込みに失敗しました"), fileName) +
                                 "\n" + fileName + ": more than the " + std::to_string(formatconst::kIniLoadByteLimit) +
                                 " bytes a start-up ini may hold with its includes");
    if (!read) {
        // The notice names the file as the ini gives it; where it was looked for goes to standard
        // error and the trace, so that a misspelt or misplaced file is found.
        if (!m_readFailure.empty()) {
            common::TraceOutputLine(m_readFailure);
            std::string utf8;
            if (!platform::cp932::ToUtf8(m_readFailure, utf8)) utf8 = m_readFailure;
            platform::ErrorWrite("tamsel: " + utf8 + "\n");
        }
        return usernotice::Error(common::FormatString(common::Cp932("【 %s 】の読み込みに失敗しました"), fileName));
    }
    ++m_filesRead;
    m_loading.push_back(key);
    const bool parsed = CParser(*this, fileName, data, depth).Parse();
    m_loading.pop_back();
    return parsed;
}

}  // namespace startup
