/*
 * Builds small program images in memory with the COkbBody helper, loads them into a CCodeModel and
 * checks the resulting tables and lookups. The success tests cover lookups, repeated chunks,
 * switch tables and message restoring. A table of broken images then drives one parameterized test
 * that expects each load to fail with exact console text, or with no notice at all. The last tests
 * load through the game folder and check which model the process-wide lookups use. Console output
 * is read through a ConsoleGuard, and the game folder is process-wide state that its fixture puts
 * back.
 */
#include "vm/codemodel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/formatconstants.h"
#include "foundation/shellapi/processwide.h"
#include "tests/support/paramname.h"
#include "tests/support/tempdir.h"
#include "tests/vm/vmtestsupport.h"

using namespace vormelvm;
using okbtest::COkbBody;
using okbtest::IntFunc;
using okbtest::PackOkb;
using okbtest::T;
using okbtest::TFunc;
using okbtest::TN;
using okbtest::TVar;
using vmtest::LoadBody;
using vmtest::LoadBytes;

namespace {

// Functions at 4, 10, 20, 30, 40, 50 (the last one runs to the end of 80 code bytes).
COkbBody LookupProgram() {
    // Only the first two of the three variables are parameters, so the signature must come out as
    // "f(int, string)" and leave the float local out.
    TFunc f = IntFunc("f", 10);
    f.parameterWords = 2;
    f.variables = {TVar{"a", T(kTypeInt)}, TVar{"b", T(kTypeString)}, TVar{"local", T(kTypeFloat)}};
    // The two "dup" functions share a name and differ only in the parameter type, which makes the
    // name ambiguous while the signatures stay distinct.
    TFunc dupInt = IntFunc("dup", 20, 1);
    TFunc dupString = IntFunc("dup", 30, 1);
    dupString.variables[0].type = T(kTypeString);
    // A two-word parameter is followed by a void record; an unknown code prints as unknown_type.
    TFunc g = IntFunc("g", 40);
    // The three words are two for the ref int (its own record plus the void one) and one for x.
    // The signature therefore lists two parameters, "g(ref int, unknown_type)", and skips the void
    // record.
    g.parameterWords = 3;
    g.variables = {TVar{"r", T(kTypeRefInt)}, TVar{"", T(kTypeVoid)}, TVar{"x", T(kTypeFunction)}};
    TFunc ctor = IntFunc("0", 50);
    std::vector<uint8_t> code(80, 0);
    COkbBody body;
    // A function's number is its position in this list: main 0, f 1, the dups 2 and 3, g 4, "0" 5.
    // The tests below rely on these numbers, so a new function belongs at the end, and the
    // expected counts then change too.
    body.Vers().Code(code).Func({IntFunc("main", 4), f, dupInt, dupString, g, ctor}).Main(0);
    return body;
}

}  // namespace

TEST(CodeModel, LookupsByNumberNameSignatureAndAddress) {
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    ASSERT_TRUE(LoadBody(model, LookupProgram())) << guard.console;
    ASSERT_EQ(model.GetFunctions().size(), 6u);
    EXPECT_EQ(model.GetCodeSize(), 80u);
    EXPECT_EQ(model.GetMainFunction(), 0);
    EXPECT_EQ(model.GetGameVersion(), 100);

    ASSERT_NE(model.FindFunction("f"), nullptr);
    EXPECT_EQ(model.FindFunction("f")->number, 1);
    EXPECT_EQ(model.FindFunction("f")->signature, "f(int, string)");
    EXPECT_EQ(model.FindFunction("nothing"), nullptr);
    // Both sides of the valid range 0 to 5 are tried; a number outside it gives null.
    EXPECT_EQ(model.GetFunction(-1), nullptr);
    EXPECT_EQ(model.GetFunction(6), nullptr);

    // A name declared twice: not found by name, the first one by number, each by signature.
    EXPECT_EQ(model.FindFunction("dup"), nullptr);
    EXPECT_EQ(model.FindFunctionNumber("dup"), 2);
    // The free functions take no model and answer from the process-wide one, which is the local
    // model here because it was constructed last.
    EXPECT_EQ(FindFunctionNumber("dup"), 2);
    EXPECT_EQ(FindFunctionNumber("absent"), -1);
    struct SignatureCase {
        const char* signature;
        int32_t number;
    } signatures[] = {{"main()", 0},      {"f(int, string)", 1},           {"dup(int)", 2},
                      {"dup(string)", 3}, {"g(ref int, unknown_type)", 4}, {"0()", 5}};
    for (const auto& c : signatures) {
        int32_t number = -1;
        EXPECT_TRUE(model.FindFunctionBySignature(c.signature, number)) << c.signature;
        EXPECT_EQ(number, c.number) << c.signature;
    }
    // The odd start value shows that a failed lookup leaves the output alone. The text must match
    // exactly: without the space after the comma, "f(int,string)" is not found.
    int32_t number = 99;
    EXPECT_FALSE(model.FindFunctionBySignature("f(int,string)", number));
    EXPECT_EQ(number, 99);

    // A function covers the addresses from its own start up to the next function's start, so 9
    // still belongs to main (4) and 29 to the first dup (20). Addresses before the first function
    // have none. The last function has no upper bound in this lookup: 1 << 30 gives 5 although the
    // code is 80 bytes long.
    struct AddressCase {
        int32_t address;
        int32_t function;  // -1: none
    } addresses[] = {{0, -1}, {3, -1}, {4, 0},  {9, 0},       {10, 1}, {29, 2},
                     {30, 3}, {50, 5}, {79, 5}, {1 << 30, 5}, {-5, -1}};
    for (const auto& c : addresses) {
        const SFunctionInfo* found = model.FindFunctionAt(c.address);
        EXPECT_EQ(found ? found->number : -1, c.function) << c.address;
    }
}

TEST(CodeModel, FunctionTableRules) {
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    // Two functions at one address: the first keeps it. Equal signatures: the first keeps it.
    COkbBody body;
    body.Func({IntFunc("a", 8), IntFunc("b", 8), IntFunc("c", 16, 1), IntFunc("c", 24, 1)});
    ASSERT_TRUE(LoadBody(model, body)) << guard.console;
    // Address 12 lies between 8, shared by a and b, and 16, where c starts. The answer is number
    // 0, the first function declared at 8.
    EXPECT_EQ(model.FindFunctionAt(12)->number, 0);
    int32_t number = -1;
    ASSERT_TRUE(model.FindFunctionBySignature("c(int)", number));
    EXPECT_EQ(number, 2);
    // Losing the signature lookup to number 2 does not remove the later function; it stays in the
    // table under its number with its full signature.
    EXPECT_EQ(model.GetFunction(3)->signature, "c(int)");

    // A later FUNC with count 0 keeps the table; a later FUNC with records replaces it and its
    // lookups.
    CCodeModel second;
    COkbBody twice;
    // The two hand-written FUNC chunks carry the counts 0 and -3. A negative count is treated like
    // zero here: the load succeeds and the two earlier functions remain.
    twice.Func({IntFunc("a", 0), IntFunc("b", 4)}).Tag("FUNC").I32(0).Tag("FUNC").I32(-3);
    ASSERT_TRUE(LoadBody(second, twice));
    EXPECT_EQ(second.GetFunctions().size(), 2u);
    CCodeModel third;
    COkbBody replaced;
    replaced.Func({IntFunc("a", 0), IntFunc("b", 4)}).Func({IntFunc("z", 2)});
    ASSERT_TRUE(LoadBody(third, replaced));
    EXPECT_EQ(third.GetFunctions().size(), 1u);
    EXPECT_EQ(third.FindFunction("a"), nullptr);
    // The old "a" at address 0 would have covered address 1. Null here, and "z" at 3, show that
    // the address lookup was rebuilt along with the table.
    EXPECT_EQ(third.FindFunctionAt(1), nullptr);
    EXPECT_EQ(third.FindFunctionAt(3)->name, "z");
}

TEST(CodeModel, TablesOfEveryChunk) {
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    // Each entry gives the name, type and default flag, then the int, float and string values.
    // Bool and enum defaults are read back through defaultInt, as the checks on members 4 and 5
    // show.
    TVar withDefaults[] = {
        {"i", T(kTypeInt), true, -7},
        {"fl", T(kTypeFloat), true, 0, 2.5f},
        {"s", T(kTypeString), true, 0, 0, "text"},
        // A struct member with the flag set stores no value: the next record follows at once.
        {"st", TN(kTypeStruct, 0), true},
        {"b", T(kTypeBool), true, 1},
        {"e", TN(kTypeEnum, 0), true, 3},
        {"nodefault", T(kTypeInt), false},
    };
    // The 0 after the pairs is the constructor's function number, read back below as
    // found->constructor.
    okbtest::TStruct s{"S", {{1, 2}, {3, 4}}, 0, -1, {}};
    s.members.assign(std::begin(withDefaults), std::end(withDefaults));
    COkbBody body;
    body.Vers()
        .Gver(123)
        .Strt({s, okbtest::TStruct{"U", {}, -1, -1, {}}})
        .Delg({TFunc{0, "D", T(kTypeInt), 1, {TVar{"x", T(kTypeInt)}}, 0, 0}, TFunc{0, "D", T(kTypeVoid), 0, {}, 0, 0}})
        .Glob({{"g1", "save1", T(kTypeInt), -1}, {"g2", "save2", T(kTypeArray, {T(kTypeString)}), 1}})
        .Objg({"", "group", "group"})
        .Enum({"E0", "E1", "E1"})
        .Str0({"alpha", "", "gamma"})
        .Swi0({okbtest::TSwitch{2, -1, {{5, 100}, {6, 200}, {5, 300}}},
               okbtest::TSwitch{4, 40, {{0, 10}, {2, 20}, {1, 30}}}})
        .Hll0({okbtest::THll{"system", {okbtest::THllFunc{"Exit", T(0), {T(kTypeInt)}}}}, okbtest::THll{"Empty", {}}});
    ASSERT_TRUE(LoadBody(model, body)) << guard.console;

    EXPECT_EQ(model.GetGameVersion(), 123);
    ASSERT_EQ(model.GetStructs().size(), 2u);
    const SStructInfo* found = model.FindStruct("S");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(model.FindStructNumber("U"), 1);
    EXPECT_EQ(found->constructor, 0);
    EXPECT_EQ(found->pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}));
    ASSERT_EQ(found->members.size(), 7u);
    EXPECT_EQ(found->members[0].defaultInt, -7);
    EXPECT_EQ(found->members[1].defaultFloat, 2.5f);
    EXPECT_EQ(found->members[2].defaultString, "text");
    EXPECT_TRUE(found->members[3].hasDefault);
    // This also proves the record alignment: had the reader consumed a value for the struct member
    // before it, the bytes of "b" and of the members after it would be misread.
    EXPECT_EQ(found->members[4].defaultInt, 1);
    EXPECT_EQ(found->members[5].defaultInt, 3);
    EXPECT_EQ(found->members[6].name, "nodefault");
    EXPECT_FALSE(found->members[6].hasDefault);

    ASSERT_NE(model.GetDelegate(0), nullptr);
    EXPECT_EQ(model.GetDelegate(0)->name, "D");
    EXPECT_EQ(model.FindDelegateNumber("D"), 0);  // a repeated name finds the first declaration
    EXPECT_EQ(model.FindDelegateNumber("E"), -1);
    EXPECT_EQ(model.GetGlobals()[1].type.TypeName(), "array<string>");
    EXPECT_EQ(model.GetGlobals()[1].group, 1);
    // The lookup matches the second string of a GLOB record, "save2", and returns the position in
    // the list.
    EXPECT_EQ(CCodeModel::FindVariable(model.GetGlobals(), "save2"), 1);
    EXPECT_EQ(CCodeModel::FindVariable(model.GetGlobals(), ""), -1);
    EXPECT_EQ(model.FindObjectGroup("group"), 1);
    // Entry 0 of the group table is itself an empty name, yet searching for an empty name reports
    // -1 and not 0.
    EXPECT_EQ(model.FindObjectGroup(""), -1);
    // "E1" is listed at positions 1 and 2, and the first one wins.
    EXPECT_EQ(model.FindEnumNumber("E1"), 1);
    EXPECT_EQ(model.FindEnumNumber("E2"), -1);
    EXPECT_EQ(FindEnumNumber("E0"), 0);
    EXPECT_STREQ(model.GetString(2), "gamma");
    // An empty string that exists gives a valid pointer to "", while an index past the end gives
    // null. Callers can tell the two apart.
    EXPECT_STREQ(model.GetString(1), "");
    EXPECT_EQ(model.GetString(3), nullptr);

    int32_t address = 0;
    const SSwitchTable* ints = model.GetSwitchTable(0);
    ASSERT_NE(ints, nullptr);
    EXPECT_TRUE(ints->FindInt(5, address));
    EXPECT_EQ(address, 300);  // a repeated value keeps the later address
    // The integer table has -1 as its default address, so a value without a case makes the lookup
    // fail. Asking an integer table for a string fails as well, even though "alpha" is a known
    // string.
    EXPECT_FALSE(ints->FindInt(7, address));
    EXPECT_FALSE(ints->FindString("alpha", address));
    // In a string switch the case values are indices into the string table: {2, 20} means "gamma"
    // jumps to 20, and {1, 30} means the empty string jumps to 30. A text without a case takes the
    // default address 40, and the lookup still returns true.
    const SSwitchTable* strings = model.GetSwitchTable(1);
    ASSERT_TRUE(strings->FindString("gamma", address));
    EXPECT_EQ(address, 20);
    ASSERT_TRUE(strings->FindString("", address));
    EXPECT_EQ(address, 30);
    ASSERT_TRUE(strings->FindString("other", address));
    EXPECT_EQ(address, 40);
    EXPECT_EQ(model.GetSwitchTable(2), nullptr);

    // Libraries load unbound: null dispatchers, one trace line each.
    ASSERT_EQ(model.GetHllLibraries().size(), 2u);
    EXPECT_EQ(model.GetHllLibraries()[0].dispatcher, nullptr);
    ASSERT_NE(model.GetHllFunction(0, 0), nullptr);
    EXPECT_EQ(model.GetHllFunction(0, 0)->name, "Exit");
    EXPECT_EQ(model.GetHllFunction(0, 0)->argumentTypes.size(), 1u);
    EXPECT_EQ(model.GetHllFunction(0, 1), nullptr);
    // The second library has no functions, so even index 0 gives null there.
    EXPECT_EQ(model.GetHllFunction(1, 0), nullptr);
    EXPECT_EQ(model.GetHllFunction(-1, 0), nullptr);
    EXPECT_NE(guard.console.find("ライブラリ【 system 】は結合されていません\n"), std::string::npos) << guard.console;
    EXPECT_NE(guard.console.find("ライブラリ【 Empty 】は結合されていません\n"), std::string::npos);
}

TEST(CodeModel, RepeatedChunksWithCountZeroKeepTheirTables) {
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    COkbBody body;
    // Each of these four tables is filled and then followed by an empty chunk of the same kind,
    // which must leave the first content in place.
    body.Msg1({"hello"}).Msg1({}).Str0({"s"}).Str0({}).Enum({"E"}).Enum({}).Code({1, 2}).Code({});
    // STRT and GLOB are cleared by a later empty chunk; OBJG is resized to it.
    body.Strt({okbtest::TStruct{"S", {}, -1, -1, {}}}).Strt({});
    body.Glob({{"g", "g", T(kTypeInt), -1}}).Glob({});
    body.Objg({"a"}).Objg({});
    ASSERT_TRUE(LoadBody(model, body)) << guard.console;
    EXPECT_EQ(model.GetMessage(0), "hello");
    EXPECT_STREQ(model.GetString(0), "s");
    EXPECT_EQ(model.GetEnumNames().size(), 1u);
    EXPECT_EQ(model.GetCodeSize(), 2u);
    EXPECT_TRUE(model.GetStructs().empty());
    // The name lookup has to be emptied together with the table, or it would still give an entry
    // for a struct that is gone.
    EXPECT_EQ(model.FindStruct("S"), nullptr);
    EXPECT_TRUE(model.GetGlobals().empty());
    EXPECT_TRUE(model.GetObjectGroups().empty());
}

TEST(CodeModel, MessagesAreRestoredOnDemand) {
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    std::string longText;
    // The bytes run from 0x81 to 0xBC, all above ASCII, so sign extension or a text conversion
    // would show up. With 700 characters, the position passes 255 and starts again from 0 twice.
    for (int i = 0; i < 700; ++i) longText += static_cast<char>(0x81 + i % 60);  // wraps the position byte
    const std::string cp932 = "\x82\xA0\x82\xA2 ok";                             // "あい ok"
    COkbBody body;
    body.Msg1({"first", "", cp932, longText});
    ASSERT_TRUE(LoadBody(model, body)) << guard.console;
    ASSERT_EQ(model.GetMessages().size(), 4u);
    // Stored scrambled: byte i is text byte + i + the format's constant.
    EXPECT_EQ(static_cast<uint8_t>(model.GetMessages()[0][1]),
              static_cast<uint8_t>('i' + 1 + formatconst::kMessageScramble));
    EXPECT_EQ(model.GetMessage(0), "first");
    EXPECT_EQ(model.GetMessage(1), "");
    EXPECT_EQ(model.GetMessage(2), cp932);
    EXPECT_EQ(model.GetMessage(3), longText);
    // An index out of range gives an empty string, the same answer as for the empty message 1, so
    // the result alone does not tell whether a message exists.
    EXPECT_EQ(model.GetMessage(-1), "");
    EXPECT_EQ(model.GetMessage(4), "");
}

TEST(CodeModel, EmptyBodyAndBodyEndingAfterAChunkLoad) {
    vmtest::ConsoleGuard guard;
    {
        CCodeModel model;
        EXPECT_TRUE(LoadBody(model, COkbBody()));
    }
    {
        CCodeModel model;
        COkbBody body;
        body.Main(3);  // no VERS chunk: accepted
        EXPECT_TRUE(LoadBody(model, body));
        // The body has no functions at all, yet main number 3 is accepted and kept. Loading does
        // not check it against the function table, so a caller must look it up with GetFunction
        // and handle null.
        EXPECT_EQ(model.GetMainFunction(), 3);
    }
    EXPECT_EQ(guard.console.find("Error"), std::string::npos) << guard.console;
}

// ---- every load failure with its message -----------------------------------------------------

namespace {

// One broken image and its expected notice. The name becomes part of the gtest test name, so it
// must be unique and made of letters, digits and underscores.
struct FailureCase {
    std::string name;
    std::vector<uint8_t> file;
    std::string message;  // UTF-8; empty: the load fails without a message of its own
};

// Takes the image by value, so the caller's copy stays intact and many cases can start from the
// same one. The at() call throws if a patch would run past the end; it does not lengthen the file.
std::vector<uint8_t> Patch(std::vector<uint8_t> file, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) file.at(at++) = b;
    return file;
}

// Writes the value low byte first, so 10 becomes 0A 00 00 00.
std::vector<uint8_t> WithU32(std::vector<uint8_t> file, size_t at, uint32_t value) {
    return Patch(std::move(file), at,
                 {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)});
}

// Only "Many" gets the requested number of arguments; "Few" stays small, so a notice that listed
// it too would fail the exact text check. The count must not be negative, because it is converted
// to size_t.
okbtest::THll LibraryWithArguments(int32_t count) {
    okbtest::THllFunc f{"Many", T(0), {}};
    f.arguments.assign(static_cast<size_t>(count), T(kTypeInt));
    return okbtest::THll{"lib", {f, okbtest::THllFunc{"Few", T(0), {T(kTypeInt)}}}};
}

// Puts raw bytes after a valid VERS chunk, so a failure comes from those bytes and not from the
// version.
COkbBody Chunk(const std::string& raw) {
    COkbBody body;
    body.Vers().Raw(raw);
    return body;
}

std::vector<FailureCase> FailureCases() {
    const std::string readFailed = "OKBファイル【 test.okb 】\nの読み込みに失敗しました";
    const std::string oldVersion =
        "OKBファイル【 test.okb 】\nの解析に失敗しました\n旧バージョンのファイルの可能性があります";
    const std::string unpackFailed = "OKBファイル【 test.okb 】\nの展開に失敗しました";
    const std::string chunkFailed = "OKBファイル【 test.okb 】でチャンク解析に失敗しました";
    // The header cases patch copies of this valid image. The magic is at 0, a word that must be
    // zero at 4, the unpacked size at 8, the packed size at 12, and the packed stream starts at
    // 16. Fifteen bytes are thus one short of a header, and a packed size of size() - 15 claims
    // one byte more than the file holds.
    const std::vector<uint8_t> good = PackOkb(LookupProgram());

    // Damage is ordered roughly as the loader meets it: file size, header, unpacking, chunk tags,
    // then chunk content. The one, two and three trailing bytes matter because a tag needs four,
    // so none of them can be read as an unknown chunk.
    std::vector<FailureCase> cases = {
        {"Empty", {}, readFailed},
        {"FifteenBytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), readFailed},
        {"BadMagic", Patch(good, 2, {'3'}), oldVersion},
        {"NonZeroWordAt4", Patch(good, 5, {1}), oldVersion},
        {"PackedSizePastTheFile", WithU32(good, 12, static_cast<uint32_t>(good.size() - 15)), unpackFailed},
        {"PackedSizeHuge", WithU32(good, 12, 0xFFFFFFFFu), unpackFailed},
        {"CorruptStream", Patch(good, 16, {0x00, 0x00}), unpackFailed},
        {"ChecksumWrong", Patch(good, good.size() - 1, {static_cast<uint8_t>(good.back() ^ 0xFF)}), unpackFailed},
        {"UnpackedSizeTooSmall", WithU32(good, 8, 10), unpackFailed},
        {"UnpackedSizeTooLarge", WithU32(good, 8, 100000), unpackFailed},
        // More than deflate can ever produce from the packed bytes: refused before allocating.
        {"UnpackedSizeBeyondInflateRatio", WithU32(good, 8, 0xFFFFFFF0u), unpackFailed},
        {"TrailingByte", PackOkb(Chunk("X")), chunkFailed},
        {"TrailingTwoBytes", PackOkb(Chunk("XY")), chunkFailed},
        {"TrailingThreeBytes", PackOkb(Chunk("XYZ")), chunkFailed},
        {"Version13", PackOkb(LookupProgram().Vers(13)), "このOKBファイルのバージョン【 13 】は対応していません"},
        {"Version15First", PackOkb(COkbBody().Vers(15).Main(0)), "このOKBファイルのバージョン【 15 】は対応していません"},
        {"UnknownTag", PackOkb(Chunk("ABCD")),
         "OKBファイル【 test.okb 】の中に解析不能なチャンク【 ABCD 】が現れました"},
        {"LowercaseTag", PackOkb(Chunk("code")),
         "OKBファイル【 test.okb 】の中に解析不能なチャンク【 code 】が現れました"},
        // The notice's own line end joins the console's one.
        {"TwentySevenArguments", PackOkb(COkbBody().Hll0({LibraryWithArguments(27)})),
         "hll [lib] Function [Many] Over NumofParameter [27]"},
        {"SwitchCasePastStrings",
         PackOkb(COkbBody().Str0({"only"}).Swi0({okbtest::TSwitch{4, -1, {{0, 8}, {1, 16}}}})),
         "switchテーブル生成に失敗しました"},
        {"SwitchCaseNegative", PackOkb(COkbBody().Str0({"only"}).Swi0({okbtest::TSwitch{4, -1, {{-1, 8}}}})),
         "switchテーブル生成に失敗しました"},
        {"StringSwitchWithoutStrings", PackOkb(COkbBody().Swi0({okbtest::TSwitch{4, -1, {{0, 8}}}})),
         "switchテーブル生成に失敗しました"},
        // Short or malformed chunk content: false, no message of its own.
        {"ShortMain", PackOkb(Chunk("MAIN\x01")), ""},
        {"ShortVers", PackOkb(COkbBody().Tag("VERS").Raw("\x0e")), ""},
        {"MessageReservedWordSet", PackOkb(COkbBody().Tag("MSG1").U32(0).U32(1)), ""},
        {"MessageLongerThanBody", PackOkb(COkbBody().Tag("MSG1").U32(1).U32(0).U32(5).Raw("abc")), ""},
        {"FunctionRecordCut", PackOkb(COkbBody().Tag("FUNC").I32(1).U32(0).Str("f")), ""},
        {"StringWithoutNul", PackOkb(COkbBody().Tag("STR0").U32(1).Raw("abc")), ""},
        {"CodeLongerThanBody", PackOkb(COkbBody().Tag("CODE").U32(10).Raw("abc")), ""},
        {"NegativeVariableCount",
         PackOkb(COkbBody().Tag("FUNC").I32(1).U32(0).Str("f").Type(T(0)).I32(0).I32(-1).U32(0).U32(0)), ""},
        {"NegativeArgumentCount",
         PackOkb(COkbBody().Tag("HLL0").I32(1).Str("lib").I32(1).Str("f").Type(T(0)).I32(-1)), ""},
        {"NegativeCaseCount", PackOkb(COkbBody().Tag("SWI0").I32(1).I32(2).I32(-1).I32(-1)), ""},
        {"TypeNestedTooDeep", [] {
             COkbBody body;
             body.Tag("GLOB").I32(1).Str("g").Str("g");
             // Each pass opens an array type with exactly one sub type, so the next record lands
             // inside it. With the int at the centre this makes kMaxTypeNesting + 1 nested types.
             // The closing -1 is the global's group, which keeps the record complete apart from
             // its depth.
             for (int i = 0; i < kMaxTypeNesting; ++i) body.I32(kTypeArray).I32(-1).U32(1);
             body.Type(T(kTypeInt)).I32(-1);
             return PackOkb(body);
         }(), ""},
    };
    // Counts that the remaining bytes cannot hold are refused before anything is allocated.
    const struct {
        const char* name;
        const char* tag;
        std::vector<uint32_t> words;
    } counts[] = {
        {"HugeCodeSize", "CODE", {0xFFFFFFF0u}},
        {"HugeMessageCount", "MSG1", {0xFFFFFFFFu, 0}},
        {"HugeMessageLength", "MSG1", {1, 0, 0xFFFFFFFFu}},
        {"HugeFunctionCount", "FUNC", {0x7FFFFFFFu}},
        {"HugeDelegateCount", "DELG", {0, 0x7FFFFFFFu}},
        {"HugeStructCount", "STRT", {0x7FFFFFFFu}},
        {"HugeGlobalCount", "GLOB", {0x7FFFFFFFu}},
        {"HugeLibraryCount", "HLL0", {0x7FFFFFFFu}},
        {"HugeSwitchCount", "SWI0", {0x7FFFFFFFu}},
        {"HugeStringCount", "STR0", {0xFFFFFFFFu}},
        {"HugeObjectGroupCount", "OBJG", {0xFFFFFFFFu}},
        {"HugeEnumCount", "ENUM", {0xFFFFFFFFu}},
    };
    // Signed counts use 0x7FFFFFFF, the largest positive value, because a negative one takes
    // another path; in FUNC it merely means an empty chunk.
    for (const auto& c : counts) {
        COkbBody body;
        body.Tag(c.tag);
        for (uint32_t w : c.words) body.U32(w);
        // Eight more bytes follow the count, so the body does not simply end there. The load has
        // to fail because the count is larger than what remains.
        body.U32(0).U32(0);
        cases.push_back({c.name, PackOkb(body), ""});
    }
    // The same check for counts that sit inside a record. The fields before the count are well
    // formed, so the reader gets as far as the count under test.
    COkbBody pairs, members, functions, arguments, cases2, variables, subTypes;
    pairs.Tag("STRT").I32(1).Str("S").U32(0x7FFFFFFFu).U32(0);
    // The struct is valid up to its member count: name, no pairs, and -1 for both function
    // numbers. Without these fields the reader would take the huge value for something else.
    members.Tag("STRT").I32(1).Str("S").U32(0).I32(-1).I32(-1).I32(0x7FFFFFFF).U32(0);
    functions.Tag("HLL0").I32(1).Str("lib").I32(0x7FFFFFFF).U32(0);
    arguments.Tag("HLL0").I32(1).Str("lib").I32(1).Str("f").Type(T(0)).I32(0x7FFFFFFF).U32(0);
    cases2.Tag("SWI0").I32(1).I32(2).I32(-1).I32(0x7FFFFFFF).U32(0);
    variables.Tag("FUNC").I32(1).U32(0).Str("f").Type(T(0)).I32(0).I32(0x7FFFFFFF).U32(0).U32(0).U32(0);
    // The count here belongs to the array type inside the global's record, so it tests the type
    // reader and not the chunk's own loop.
    subTypes.Tag("GLOB").I32(1).Str("g").Str("g").I32(kTypeArray).I32(-1).U32(0xFFFFFFFFu).U32(0);
    cases.push_back({"HugePairCount", PackOkb(pairs), ""});
    cases.push_back({"HugeMemberCount", PackOkb(members), ""});
    cases.push_back({"HugeLibraryFunctionCount", PackOkb(functions), ""});
    cases.push_back({"HugeArgumentCount", PackOkb(arguments), ""});
    cases.push_back({"HugeCaseCount", PackOkb(cases2), ""});
    cases.push_back({"HugeVariableCount", PackOkb(variables), ""});
    cases.push_back({"HugeSubTypeCount", PackOkb(subTypes), ""});
    return cases;
}

// gtest finds this overload through the type's namespace. Without it, a failing case would be
// printed as a dump of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

}  // namespace

TEST_P(LoadFailure, FailsWithItsMessage) {
    const FailureCase& c = GetParam();
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    EXPECT_FALSE(LoadBytes(model, c.file));
    // In console mode each notice line is one trace line, one line on the console.
    const std::string begin = "usernotice::Error 出力開始\n";
    const std::string end = "\n.============== usernotice::Error 出力終了\n";
    if (c.message.empty()) {
        // An empty message means more than "not checked": the load must fail without raising an
        // error notice.
        EXPECT_EQ(guard.console.find("usernotice::Error"), std::string::npos) << guard.console;
    } else {
        // The whole notice text, exactly, between the marker lines.
        EXPECT_NE(guard.console.find(begin + c.message + end), std::string::npos) << guard.console;
        // The first and last occurrence of the opening marker are at the same place only if there
        // is exactly one.
        EXPECT_EQ(guard.console.find(begin), guard.console.rfind(begin)) << "one notice only";
    }
}

// The cases are built when gtest registers the parameterized tests, before a test body runs, so
// FailureCases must not depend on anything a test or fixture sets up.
INSTANTIATE_TEST_SUITE_P(CodeModel, LoadFailure, ::testing::ValuesIn(FailureCases()), testsupport::ByName{});

TEST(CodeModel, TwentySixLibraryArgumentsLoadAndEveryOverLimitFunctionIsListed) {
    vmtest::ConsoleGuard guard;
    {
        CCodeModel model;
        // Twenty-six arguments is the highest number that loads; the failure table has the 27 next
        // to it.
        ASSERT_TRUE(LoadBody(model, COkbBody().Hll0({LibraryWithArguments(26)}))) << guard.console;
        EXPECT_EQ(model.GetHllFunction(0, 0)->argumentTypes.size(), 26u);
    }
    CCodeModel model;
    okbtest::THll second = LibraryWithArguments(30);
    // A different name tells the two libraries apart in the notice. Both lines are expected in one
    // notice, in library order, so the check must go on after the first function over the limit.
    second.name = "other";
    EXPECT_FALSE(LoadBody(model, COkbBody().Hll0({LibraryWithArguments(27), second})));
    EXPECT_NE(guard.console.find("hll [lib] Function [Many] Over NumofParameter [27]\n"
                                 "hll [other] Function [Many] Over NumofParameter [30]\n.=============="),
              std::string::npos)
        << guard.console;
}

// ---- loading from the game folder ----------------------------------------------------------

class CodeModelFileTest : public testsupport::TempDirTest {
protected:
    CodeModelFileTest() : TempDirTest("codemodel") {}
    // The game folder is shared by the whole process, so the old value is saved before it is
    // pointed at the temporary directory. TearDown restores it; otherwise later tests would look
    // for files in this test's directory.
    void SetUp() override {
        saved_ = mainsystem::GameFolder();
        mainsystem::SetGameFolder(root_.string());
    }
    void TearDown() override { mainsystem::SetGameFolder(saved_); }
    std::string saved_;
};

TEST_F(CodeModelFileTest, LoadReadsTheGameFolderFile) {
    const std::vector<uint8_t> file = PackOkb(LookupProgram());
    // The string is built from the iterator range, which keeps the zero bytes of the packed image.
    // Building it from a plain char pointer would stop at the first one.
    Touch("code.okb", std::string(file.begin(), file.end()));
    vmtest::ConsoleGuard guard;
    CCodeModel model;
    ASSERT_TRUE(model.Load("code.okb")) << guard.console;
    EXPECT_EQ(model.GetFunctions().size(), 6u);

    CCodeModel missing;
    EXPECT_FALSE(missing.Load("absent.okb"));
    // The notice shows the name as it was passed to Load, without the folder in front of it.
    EXPECT_NE(guard.console.find("OKBファイル【 absent.okb 】\nの読み込みに失敗しました"), std::string::npos)
        << guard.console;
}

// A short-lived second model (a tool reading another file) must not leave the process-wide
// lookups pointing nowhere when it goes.
TEST(CodeModelRegistry, ShortLivedModelHandsThePointerBack) {
    vormelvm::CCodeModel main;
    ASSERT_EQ(vormelvm::GetCodeModel(), &main);
    {
        // Constructing a model makes it the current one, and destroying it brings back the one
        // before. The check after the block would fail if the destructor only cleared the pointer
        // or left it alone.
        vormelvm::CCodeModel temporary;
        EXPECT_EQ(vormelvm::GetCodeModel(), &temporary);
    }
    EXPECT_EQ(vormelvm::GetCodeModel(), &main);
}
