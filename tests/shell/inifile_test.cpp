// The start-up ini reader, one table of files and what they give: values, notices, success.
#include "shell/startup/inifile.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/support/paramname.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

using testing_shell::NoticeRecorder;

// One row of the table, filled by position: a field put in the middle would shift the values of
// the rows below. The trailing fields default to what a reader reports when the ini sets none of
// them, so a row is written out only as far as the last field it changes.
struct IniCase {
    const char* name;
    std::map<std::string, std::string> files;  // UTF-8 texts, turned into cp932; "TamselStart.ini" is loaded
    // What Load returns. Unknown keys alone raise notices and still load, so a row may have
    // notices and be true.
    bool ok;
    // Compared whole and in order, so a missing, extra or swapped notice fails the row.
    std::vector<std::string> notices;  // UTF-8
    std::string gameName = "";         // UTF-8
    // The names in the order they are read, with the names from an include standing where the
    // include was listed.
    std::vector<std::string> loadDLL = {};
    std::string codeName = "code.okb";
    int32_t iniFileVersion = 1;
};

// One byte more than the longest token allowed, 12271. It has to stand above the table, whose rows
// are built from it when the program starts.
const std::string kTooLong(12272, 'a');

const IniCase kCases[] = {
    {"Empty", {{"TamselStart.ini", ""}}, true, {}},
    {"QuotedJapaneseGameName", {{"TamselStart.ini", "GameName = \"ゲーム 1.0\"\n"}}, true, {}, "ゲーム 1.0"},
    {"UnquotedJapaneseFails",
     {{"TamselStart.ini", "GameName = ゲーム\n"}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました"}},
    {"JapaneseWhereAKeyGoesFails",
     {{"TamselStart.ini", "ゲーム\n"}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました"}},
    {"CommentsAfterValues",
     {{"TamselStart.ini", "GameName=\"A\" ; first\nCodeName = \"x.okb\" // second\n// GameName = \"B\"\n"}},
     true,
     {},
     "A",
     {},
     "x.okb"},
    {"SecondLineWins", {{"TamselStart.ini", "GameName=\"A\" GameName=\"B\""}}, true, {}, "B"},
    {"LoadDLLWithInclude",
     {{"TamselStart.ini", "LoadDLL = { \"a.dll\", \"more.inc\" }"}, {"more.inc", "LoadDLL = { \"b.dll\" }"}},
     true,
     {},
     "",
     {"a.dll", "b.dll"}},
    {"EmptyList", {{"TamselStart.ini", "LoadDLL = { }"}}, true, {}},
    {"ListMayEndAtTheEndOfTheFile", {{"TamselStart.ini", "LoadDLL = { \"a.dll\""}}, true, {}, "", {"a.dll"}},
    {"UnquotedDLLNameWithADotFails",
     {{"TamselStart.ini", "LoadDLL = { a.dll }"}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました"},
     "",
     {"a"}},
    {"MissingComma",
     {{"TamselStart.ini", "LoadDLL = { \"a.dll\" \"b.dll\" }"}},
     false,
     {"E:ＩＮＩファイル【 TamselStart.ini 】\n【 b.dll 】の後に【 , 】がありません",
      "E:【 TamselStart.ini 】解析エラー"},
     "",
     {"a.dll"}},
    {"MissingInnIsSkipped", {{"TamselStart.ini", "LoadDLL = { \"opt.inn\", \"a.dll\" }"}}, true, {}, "", {"a.dll"}},
    {"PresentInnIsRead",
     {{"TamselStart.ini", "LoadDLL = { \"opt.INN\" }"}, {"opt.INN", "GameName = \"from-inn\""}},
     true,
     {},
     "from-inn"},
    {"MissingIncFails",
     {{"TamselStart.ini", "LoadDLL = { \"gone.inc\" }"}},
     false,
     {"E:【 gone.inc 】の読み込みに失敗しました", "E:【 TamselStart.ini 】解析エラー"}},
    {"SelfIncludeIsRefused",
     {{"TamselStart.ini", "LoadDLL = { \"TAMSELSTART.ini.inc\" }"},
      {"TAMSELSTART.ini.inc", "LoadDLL = { \"tamselstart.INI.inc\" }"}},
     false,
     {"E:【 tamselstart.INI.inc 】解析エラー", "E:【 TAMSELSTART.ini.inc 】解析エラー",
      "E:【 TamselStart.ini 】解析エラー"}},
    {"IncludeCycleIsRefused",
     {{"TamselStart.ini", "LoadDLL = { \"a.inc\" }"},
      {"a.inc", "LoadDLL = { \"b.inc\" }"},
      {"b.inc", "LoadDLL = { \"a.inc\" }"}},
     false,
     {"E:【 a.inc 】解析エラー", "E:【 b.inc 】解析エラー", "E:【 a.inc 】解析エラー",
      "E:【 TamselStart.ini 】解析エラー"}},
    {"IncludesThatFanOutStop",
     {{"TamselStart.ini", "LoadDLL = { \"a.inc\", \"a.inc\" }"},
      {"a.inc", "LoadDLL = { \"b.inc\", \"b.inc\" }"},
      {"b.inc", "LoadDLL = { \"c.inc\", \"c.inc\" }"},
      {"c.inc", std::string(300, ' ')}},
     true,
     {}},
    {"IncludeErrorNamesBothFiles",
     {{"TamselStart.ini", "LoadDLL = { \"bad.inc\" }"}, {"bad.inc", "GameName ="}},
     false,
     {"E:【 bad.inc 】解析エラー", "E:【 TamselStart.ini 】解析エラー"}},
    {"UnknownKeyWarnsForEachToken",
     {{"TamselStart.ini", "Colour = 3 GameName = \"G\""}},
     true,
     {"E:ＩＮＩファイルに解析不能な記号【 Colour 】が見つかりました",
      "E:ＩＮＩファイルに解析不能な記号【 = 】が見つかりました",
      "E:ＩＮＩファイルに解析不能な記号【 3 】が見つかりました"},
     "G"},
    {"IgnoredKeysAreParsed",
     {{"TamselStart.ini",
       "VolumeValancer[ \"BGM\" ] = 80, 3 VolumeValancer [1] = 2 MainVM = x UseCD = 0 MsgSkipName = \"m\" "
       "ShowSoundSettingMenu = true MainSurfaceBpp = 32 DefaultVolumeRate = 1.5 GameName = \"G\""}},
     true,
     {},
     "G"},
    {"NumberThatIsNoNumberFails",
     {{"TamselStart.ini", "ViewWidth = abc"}},
     false,
     {"E:【 TamselStart.ini 】解析エラー"}},
    // Numbers are read as "%d" reads them: white space first, a sign, digits, the rest ignored;
    // beyond the int range they stop at its ends.
    {"NumberAfterSpaces", {{"TamselStart.ini", "IniFileVersion = \" 2\""}}, true, {}, "", {}, "code.okb", 2},
    {"NumberAfterWhiteSpace",
     {{"TamselStart.ini", "IniFileVersion = \"\t\r\n\v\f-3\""}},
     true,
     {},
     "",
     {},
     "code.okb",
     -3},
    {"NumberWithPlus", {{"TamselStart.ini", "IniFileVersion = \" +4\""}}, true, {}, "", {}, "code.okb", 4},
    {"NumberWithATail", {{"TamselStart.ini", "IniFileVersion = \"5 six\""}}, true, {}, "", {}, "code.okb", 5},
    {"DecimalNumberKeepsItsWholePart", {{"TamselStart.ini", "IniFileVersion = 6.9"}}, true, {}, "", {}, "code.okb", 6},
    {"NumberAboveTheRangeStopsAtItsTop",
     {{"TamselStart.ini", "IniFileVersion = 99999999999999999999"}},
     true,
     {},
     "",
     {},
     "code.okb",
     2147483647},
    {"NumberBelowTheRangeStopsAtItsBottom",
     {{"TamselStart.ini", "IniFileVersion = -2147483649"}},
     true,
     {},
     "",
     {},
     "code.okb",
     -2147483647 - 1},
    {"SpacesWithoutANumberFail",
     {{"TamselStart.ini", "IniFileVersion = \"  \""}},
     false,
     {"E:【 TamselStart.ini 】解析エラー"}},
    {"SpaceBetweenSignAndDigitsFails",
     {{"TamselStart.ini", "IniFileVersion = \"- 7\""}},
     false,
     {"E:【 TamselStart.ini 】解析エラー"}},
    {"FullWidthSpaceIsNoWhiteSpace",
     {{"TamselStart.ini", "IniFileVersion = \"　8\""}},
     false,
     {"E:【 TamselStart.ini 】解析エラー"}},
    {"MissingEqualsFails", {{"TamselStart.ini", "GameName \"G\""}}, false, {"E:【 TamselStart.ini 】解析エラー"}},
    {"UnclosedStringFails",
     {{"TamselStart.ini", "GameName = \"open"}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました"}},
    {"UnderscoreFails",
     {{"TamselStart.ini", "Game_Name = 1"}},
     false,
     {"E:ＩＮＩファイルに解析不能な記号【 Game 】が見つかりました", "E:【 TamselStart.ini 】の解析に失敗しました"}},
    {"LongestTokenFits",
     {{"TamselStart.ini", "GameName = \"" + std::string(12271, 'a') + "\""}},
     true,
     {},
     std::string(12271, 'a')},
    {"TokenLongerThanTheBufferFails",
     {{"TamselStart.ini", "GameName = \"" + kTooLong + "\""}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました\nTamselStart.ini:1: a word or value of 12272 bytes, more than the "
      "12271 one may have"}},
    {"AWordLongerThanTheBufferFailsOnItsLine",
     {{"TamselStart.ini", "GameName = \"A\"\n\n" + kTooLong + " = 1"}},
     false,
     {"E:【 TamselStart.ini 】の解析に失敗しました\nTamselStart.ini:3: a word or value of 12272 bytes, more than the "
      "12271 one may have"},
     "A"},
    {"MissingFile", {}, false, {"E:【 TamselStart.ini 】の読み込みに失敗しました"}},
};

// Carries no state; a row reaches the test through GetParam.
class IniFile : public ::testing::TestWithParam<IniCase> {};

// Loads a row's files from memory and compares the result, the notices and the four values, for
// failing rows too: what was read before the error stays, as the name "A" does when a later line
// holds a word that is too long.
TEST_P(IniFile, ParsesAsTheTableSays) {
    const IniCase& c = GetParam();
    testing_shell::ShellStateGuard guard;
    NoticeRecorder notices;
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& [name, text] : c.files) {
        // The table is written in UTF-8 but the reader takes cp932 bytes, so the texts are
        // converted here; the file names are plain ASCII and need no conversion.
        const std::string bytes = common::Cp932(text);
        files[name].assign(bytes.begin(), bytes.end());
    }
    startup::CIniFile ini;
    ini.SetFileSource(startup::CIniFile::MemorySource(files));
    EXPECT_EQ(ini.Load("TamselStart.ini"), c.ok);
    std::vector<std::string> expected;
    // The expected notices are converted as well, because the recorder returns them in cp932.
    for (const std::string& n : c.notices) expected.push_back(common::Cp932(n));
    EXPECT_EQ(NoticeRecorder::Lines(), expected);
    EXPECT_EQ(std::string(ini.GetGameName()), common::Cp932(c.gameName));
    EXPECT_EQ(ini.GetLoadDLLList(), c.loadDLL);
    EXPECT_EQ(std::string(ini.GetCodeName()), c.codeName);
    EXPECT_EQ(ini.GetIniFileVersion(), c.iniFileVersion);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, IniFile, ::testing::ValuesIn(kCases), testsupport::ByName());

// No file here includes itself, directly or through another, so the refusal of cycles cannot stop
// the load; only a limit on the number of reads can.
TEST(IniFileIncludes, RepeatedIncludesCannotFanOutWithoutBound) {
    testing_shell::ShellStateGuard guard;
    NoticeRecorder notices;
    // Each level includes the next twice: 2^12 reads without a bound.
    int reads = 0;
    startup::CIniFile ini;
    ini.SetFileSource({[&](const std::string& name, std::vector<uint8_t>& bytes) {
                           ++reads;
                           // The start-up ini is level 0. For "f3.inc" the text after the first
                           // letter is "3.inc", and stoi stops at the dot, giving 3.
                           const int level = name == "TamselStart.ini" ? 0 : std::stoi(name.substr(1));
                           const std::string next = "\"f" + std::to_string(level + 1) + ".inc\"";
                           // Level 12 is an empty file, so the tree is finite: without a limit the
                           // load would end with success after thousands of reads, and the checks
                           // below would fail instead of hanging.
                           const std::string text = level < 12 ? "LoadDLL = { " + next + ", " + next + " }" : "";
                           bytes.assign(text.begin(), text.end());
                           return true;
                       },
                       [](const std::string&) { return true; }});
    // Reaching the limit fails the whole load; the remaining includes are not quietly left out.
    EXPECT_FALSE(ini.Load("TamselStart.ini"));
    EXPECT_LE(reads, 256);
    // Stops here when there is no notice, since back() on an empty list is undefined.
    ASSERT_FALSE(NoticeRecorder::Lines().empty());
    // The start-up ini is the outermost file, so its notice comes last. How many come before it
    // depends on the depth at which the limit struck, and is left open.
    EXPECT_EQ(NoticeRecorder::Lines().back(), common::Cp932("E:【 TamselStart.ini 】解析エラー"));
}

TEST(IniFileValues, KeysDefaultsAndConstantViewSizes) {
    testing_shell::ShellStateGuard guard;
    NoticeRecorder notices;
    // Keys need no line of their own: white space is enough to part one setting from the next,
    // with or without spaces around the equals sign.
    const std::string text =
        "IniFileVersion = 3 ViewWidth = 1920 ViewHeight = -5 SubViewWidth=640 SubViewHeight=480 RegName = \"R\" "
        "BootName = \"Boot\" DLL = \"Plug\" SaveFolder = \"Saves\" UseJoypad = TRUE";
    startup::CIniFile ini;
    // Answers with the same text whatever name is asked for, which works only because the text has
    // no include.
    ini.SetFileSource({[&](const std::string&, std::vector<uint8_t>& bytes) {
                           bytes.assign(text.begin(), text.end());
                           return true;
                       },
                       [](const std::string&) { return true; }});
    // Never loaded, so it shows the values a reader starts with.
    startup::CIniFile defaults;
    EXPECT_EQ(defaults.GetBootName(), "VormidMutex");
    EXPECT_STREQ(defaults.GetDLLFolder(), "DLL");
    EXPECT_STREQ(defaults.GetSaveFolder(), "SaveData");
    EXPECT_STREQ(defaults.GetCodeName(), "code.okb");
    EXPECT_EQ(defaults.GetIniFileVersion(), 1);

    // The values below mean nothing after a failed load, so the test ends here in that case.
    ASSERT_TRUE(ini.Load("TamselStart.ini"));
    EXPECT_EQ(ini.GetIniFileVersion(), 3);
    // The stored sizes are the ini's numbers as written, with no range check: even -5 is kept.
    EXPECT_EQ(ini.GetStoredViewWidth(), 1920);
    EXPECT_EQ(ini.GetStoredViewHeight(), -5);
    EXPECT_EQ(ini.GetStoredSubViewWidth(), 640);
    // The sizes handed to the rest of the program are fixed at 1280 by 720, for the view and the
    // sub view alike, whatever the ini says.
    EXPECT_EQ(ini.GetViewWidth(), 1280);
    EXPECT_EQ(ini.GetViewHeight(), 720);
    EXPECT_EQ(ini.GetSubViewWidth(), 1280);
    EXPECT_EQ(ini.GetSubViewHeight(), 720);
    EXPECT_STREQ(ini.GetRegName(), "R");
    EXPECT_EQ(ini.GetBootName(), "Boot");
    EXPECT_STREQ(ini.GetDLLFolder(), "Plug");
    EXPECT_STREQ(ini.GetSaveFolder(), "Saves");
    EXPECT_FALSE(ini.IsUseJoypad());  // only "true" in lower case
    // The text has no LoadDLL, so index 0 is already past the end; that and a negative index both
    // give null.
    EXPECT_EQ(ini.GetLoadDLL(0), nullptr);
    EXPECT_EQ(ini.GetLoadDLL(-1), nullptr);
    EXPECT_TRUE(NoticeRecorder::Lines().empty());
}

}  // namespace

namespace {

// The start-up ini of files given as their raw bytes, loaded from memory.
bool LoadRawIni(const std::map<std::string, std::string>& raw) {
    std::map<std::string, std::vector<uint8_t>> files;
    // The bytes go in unconverted, unlike in the table test, so a case can hold text that is not
    // valid cp932.
    for (const auto& [name, text] : raw) files[name].assign(text.begin(), text.end());
    startup::CIniFile ini;
    ini.SetFileSource(startup::CIniFile::MemorySource(files));
    return ini.Load("TamselStart.ini");
}

// A load reads at most a mebibyte, includes counted, and reports at most 32 unknown keys: past
// either it is refused, so no ini is held whole however large, nor asks for a click per word.
TEST(IniFileBounds, BytesAndUnknownKeysPastTheirBoundsAreRefused) {
    const std::string unknown = "E:" + common::Cp932("ＩＮＩファイルに解析不能な記号【 x 】が見つかりました");
    const std::string parseError = "E:" + common::Cp932("【 TamselStart.ini 】解析エラー");
    const std::string tooLarge = " bytes a start-up ini may hold with its includes";
    // Makes n unknown words, two bytes each: 33 of them are 66 bytes, so the byte limit plays no
    // part in those cases.
    auto words = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "x ";
        return text;
    };
    // These 21 bytes count towards the total. The include case adds a file of 1048576 - 21 + 1 =
    // 1048556 bytes, which would fit by itself but brings the sum to 1048577, one too many.
    const std::string include = "LoadDLL = { \"a.inc\" }";
    struct SCase {
        const char* name;
        std::map<std::string, std::string> files;  // raw bytes
        bool ok;
        std::vector<std::string> notices;
    };
    // Both limits are tried from both sides: exactly 1048576 bytes and exactly 32 unknown words
    // still load, one more is refused. The blanks in the byte cases give no tokens, so nothing but
    // the size can fail them.
    const std::vector<SCase> cases = {
        {"AtTheByteBound", {{"TamselStart.ini", std::string(1u << 20, ' ')}}, true, {}},
        {"PastTheByteBound",
         {{"TamselStart.ini", std::string((1u << 20) + 1, ' ')}},
         false,
         {"E:" + common::Cp932("【 TamselStart.ini 】の読み込みに失敗しました") +
          "\nTamselStart.ini: more than the 1048576" + tooLarge}},
        {"IncludePastTheByteBound",
         {{"TamselStart.ini", include}, {"a.inc", std::string((1u << 20) - include.size() + 1, ' ')}},
         false,
         {"E:" + common::Cp932("【 a.inc 】の読み込みに失敗しました") + "\na.inc: more than the 1048576" + tooLarge,
          parseError}},
        {"AtTheUnknownKeyBound", {{"TamselStart.ini", words(32)}}, true, std::vector<std::string>(32, unknown)},
        {"PastTheUnknownKeyBound",
         {{"TamselStart.ini", words(33)}},
         false,
         [&] {
             // The 33rd word gets no notice of its own; the parse error that names the limit takes
             // its place.
             std::vector<std::string> n(32, unknown);
             n.push_back(parseError + "\nTamselStart.ini: more than 32 unknown keys");
             return n;
         }()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the notices of one case are not counted in the next.
        testing_shell::ShellStateGuard guard;
        NoticeRecorder notices;
        EXPECT_EQ(LoadRawIni(c.files), c.ok);
        EXPECT_EQ(NoticeRecorder::Lines(), c.notices);
    }
}

// A quoted value saved as UTF-8 ("ゲーム": its bytes are no cp932 text) fails the parse, and the
// notice names the file's line and the encoding it needs: taken as it stood, the name would fail
// every save path made from it. Valid cp932 and plain ASCII load as before.
TEST(IniFileEncoding, Utf8InAQuotedValueFailsWithItsLine) {
    const std::string utf8 = "\"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\"";
    // Follows the file name and line number in the notice.
    const std::string reason = ": the quoted value is UTF-8 text: save the file as cp932 (Shift-JIS)";
    struct SCase {
        std::map<std::string, std::string> files;  // raw bytes
        bool ok;
        std::vector<std::string> notices;
    };
    const std::vector<SCase> cases = {
        {{{"TamselStart.ini", "BootName = \"B\"\nGameName = " + utf8 + "\n"}},
         false,
         {"E:" + common::Cp932("【 TamselStart.ini 】の解析に失敗しました") + "\nTamselStart.ini:2" + reason}},
        {{{"TamselStart.ini", "LoadDLL = { \"a.dll\",\n \"more.inc\" }"}, {"more.inc", "\n\nRegName = " + utf8}},
         false,
         {"E:" + common::Cp932("【 more.inc 】の解析に失敗しました") + "\nmore.inc:3" + reason,
          "E:" + common::Cp932("【 TamselStart.ini 】解析エラー")}},
        {{{"TamselStart.ini", "GameName = \"" + common::Cp932("ゲーム") + "\"\n"}}, true, {}},
        {{{"TamselStart.ini", "GameName = \"Game\"\n"}}, true, {}},
    };
    for (const SCase& c : cases) {
        testing_shell::ShellStateGuard guard;
        NoticeRecorder notices;
        // The map is sorted and a capital T comes before a small m, so the first entry printed on
        // failure is the start-up ini.
        EXPECT_EQ(LoadRawIni(c.files), c.ok) << c.files.begin()->second;
        EXPECT_EQ(NoticeRecorder::Lines(), c.notices);
    }
}

// Real strings in both encodings. Saved as cp932 each loads as it stands; saved as UTF-8 most are
// refused, also where those bytes happen to read as cp932 too (星空 would read as 譏溽ｩｺ). The
// cp932 rows include what a looser rule would catch: 驟雨 and 譚ア are well-formed UTF-8 in cp932
// (E9 85 89 4A, E6 9D 83 41), so are 螢咲く and its kin with no ASCII trail byte at all (E5A3
// 8DE7 82AD), and half-width katakana pairs (ﾃｽ: C3 BD) are two-byte UTF-8. A refused real game
// is worse than UTF-8 that reads as odd cp932: the UTF-8 rows that read as cp932 without a
// half-width katakana load as cp932.
TEST(IniFileEncoding, RealStringsLoadAsCp932AndAreRefusedAsUtf8) {
    struct SCase {
        const char* text;  // UTF-8
        // False for a row whose UTF-8 bytes load as if they were cp932; the cp932 form of a row
        // has to load whatever this says.
        bool utf8Refused = true;
    };
    // An example of a row marked false: ああ is E3 81 82 E3 81 82 in UTF-8, which also splits into
    // the cp932 pairs E381, 82E3 and 8182. No half-width katakana appears among them, so the
    // reader has no ground to refuse it.
    const SCase cases[] = {
        {"星空"},
        {"雫"},
        {"ああ", false},
        {"Melody♪"},
        {"東京Night"},
        {"ひだまりの庭"},
        {"Natsu no Niwa 夏の庭 2"},
        {"驟雨", false},
        {"瘴気の森"},
        {"譚ア", false},
        {"螢ノ光"},
        {"黎明"},
        {"カタカナ"},
        {"ＡＢＣゲーム"},
        {"第２章"},
        {"ﾃｽ"},
        {"ﾃｽﾄ"},
        {"ｹﾞｰﾑ"},
        {"螢咲く"},
        {"螢花咲く"},
        {"螢夜月"},
        {"迸るン"},
        // Only two-byte sequences: pairs of half-width katakana look the same, so it reads as cp932.
        {"Café", false},
    };
    // Tries a string in both encodings, cp932 first, with a new reader and recorder for each load.
    for (const SCase& c : cases) {
        std::string cp932;
        // False where cp932 lacks a character, as with the é of Café; such a row is tried as UTF-8
        // only.
        const bool hasCp932 = common::ConvertUtf8ToSjis(cp932, c.text);
        const std::string utf8 = c.text;
        for (const bool asUtf8 : {false, true}) {
            if (!asUtf8 && !hasCp932) continue;
            const std::string& value = asUtf8 ? utf8 : cp932;
            testing_shell::ShellStateGuard guard;
            NoticeRecorder notices;
            const std::string text = "GameName = \"" + value + "\"\n";
            std::map<std::string, std::vector<uint8_t>> files{{"TamselStart.ini", {text.begin(), text.end()}}};
            startup::CIniFile ini;
            ini.SetFileSource(startup::CIniFile::MemorySource(files));
            // Only the UTF-8 form may be refused. A refused cp932 form would mean that a real game
            // no longer starts.
            const bool refused = asUtf8 && c.utf8Refused;
            EXPECT_EQ(ini.Load("TamselStart.ini"), !refused) << c.text << (asUtf8 ? " as UTF-8" : " as cp932");
            if (refused) {
                const std::vector<std::string> lines = NoticeRecorder::Lines();
                // Exactly one notice, and it must give the encoding as the reason, so a parse that
                // fails for some other cause does not pass. The size is tested first, which keeps
                // lines[0] from being read on an empty list.
                EXPECT_TRUE(lines.size() == 1 && lines[0].find(": the quoted value is UTF-8 text") != std::string::npos)
                    << c.text;
                // A refused value has no name to compare.
                continue;
            }
            // The name comes back byte for byte, also for UTF-8 that was taken as cp932: the
            // reader converts nothing.
            EXPECT_EQ(std::string(ini.GetGameName()), value) << c.text;
            EXPECT_TRUE(NoticeRecorder::Lines().empty()) << c.text;
        }
    }
}

// A file the start looks for in vain, the start-up ini misspelt or an include missing, keeps its
// notice; standard error and the trace say where it was looked for.
class IniFileOnDisk : public testsupport::TempDirTest {
protected:
    IniFileOnDisk() : TempDirTest("inifile") {
        // Read before the next line replaces it, so that the destructor can put it back; the game
        // folder is shared by the whole process and would otherwise leak into later tests.
        m_folder = mainsystem::GameFolder();
        mainsystem::SetGameFolder(E(root_));
    }
    ~IniFileOnDisk() override { mainsystem::SetGameFolder(m_folder); }
    std::string m_folder;
};

TEST_F(IniFileOnDisk, AFileNotFoundIsNamedWithItsPath) {
    struct SCase {
        const char* what;
        std::map<std::string, std::string> files;  // a file, or a folder where the text is empty
        // The file whose reading fails, which is the include where the start-up ini itself is
        // found.
        const char* missing;
        const char* cause;
    };
    const SCase cases[] = {
        {"misspelt start-up ini", {{"TamselStrat.ini", "GameName = \"G\""}}, "TamselStart.ini", "not found"},
        {"missing include", {{"TamselStart.ini", "LoadDLL = { \"gone.inc\" }"}}, "gone.inc", "not found"},
        {"a folder of the ini's name", {{"TamselStart.ini", ""}}, "TamselStart.ini", "a folder, not a file"},
    };
    // The cases share one folder and run in order, from files on the disk.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last case left. The third case needs a folder named TamselStart.ini,
        // which could not be made while the second case's file of that name is there.
        std::filesystem::remove_all(root_);
        for (const auto& [name, text] : c.files) {
            if (text.empty())
                std::filesystem::create_directories(N(name));
            else
                Touch(name, text);
        }
        testing_shell::ShellStateGuard guard;
        NoticeRecorder notices;
        // Gets no file source, so it reads from the disk, in the game folder the fixture has set.
        startup::CIniFile ini;
        testing::internal::CaptureStderr();
        // A plain expectation, since leaving the test here would skip the next call and leave
        // standard error captured.
        EXPECT_FALSE(ini.Load("TamselStart.ini"));
        const std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(NoticeRecorder::Lines().empty());
        // Only the first notice is compared: a missing include is followed by a second one for the
        // file that listed it.
        EXPECT_EQ(NoticeRecorder::Lines()[0],
                  "E:" + common::Cp932("【 " + std::string(c.missing) + " 】の読み込みに失敗しました"));
        // The cause and the full path, which the notice itself does not give.
        const std::string where = std::string(c.cause) + ": " + N(c.missing).string();
        // Compared whole, so standard error must hold this one line and nothing else.
        EXPECT_EQ(stderrText, "tamsel: " + where + "\n");
        // The trace is only searched, as other lines may stand around this one and it may carry
        // another prefix.
        EXPECT_NE(guard.debugger.find(where + "\n"), std::string::npos) << guard.debugger;
    }
}

}  // namespace

// A character of the rows from 0xF0 whose second byte could start a character (匇 0xFA 0x8A)
// ends a quoted value or a comment where the system reads it to end.
TEST(IniFileEncoding, CharactersOfTheRowsFromF0EndWhereTheyEnd) {
    // In cp932 0x8A and 0x81 can also be first bytes. Taken so, 0x8A would pair with the line end
    // and draw the GameName line into the comment, or pair with the closing quote and leave the
    // value open; 0x81 would do the same to BootName.
    const std::string text =
        "; \xFA\x8A\n"
        "GameName = \"\xFA\x8A\"\n"
        "BootName = \"\xF0\x81\"\n";
    testing_shell::ShellStateGuard guard;
    NoticeRecorder notices;
    std::map<std::string, std::vector<uint8_t>> files{{"TamselStart.ini", {text.begin(), text.end()}}};
    startup::CIniFile ini;
    ini.SetFileSource(startup::CIniFile::MemorySource(files));
    ASSERT_TRUE(ini.Load("TamselStart.ini"));
    // The right bytes here also show that the comment ended at its own line, or GameName would not
    // have been read at all.
    EXPECT_EQ(std::string(ini.GetGameName()), "\xFA\x8A");
    EXPECT_EQ(std::string(ini.GetBootName()), "\xF0\x81");
    EXPECT_TRUE(NoticeRecorder::Lines().empty());
}
