/*
 * Checks how a CFunctionSyntax is filled, either from script text or from a compiled entry. The
 * text tests load a function by name or by index, then look at its tokens, attributes and built
 * lines, and at the limits on their number. The compiled tests write a built function and read it
 * back, or put an entry together by hand to reach forms and damage the writer would not give. The
 * helpers stack up for this: HandBody makes a body, Entry compresses it and sets a header before
 * it, and Read hands the result to ReadCompiled. The order is load, build, write, since a function
 * that was not built can't be written.
 */
#include "adv/advengine/functionsyntax.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/memory.h"
#include "foundation/wembly/zlibcodec.h"
#include "tests/adv/advfakes.h"
#include "tests/support/tempdir.h"

namespace {

using namespace advengine;
using advtest::Build;
using advtest::Load;

// Compresses a body into the stream that follows an entry's header. The bytes are copied into the
// vector before the interface pointer lets go of the compressor's memory.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& body) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    common::CInterfacePtr<IMemory> m(deflater->Compress(body.data(), static_cast<uint32_t>(body.size())));
    return {m->GetData(), m->GetData() + m->GetSize()};
}

// Lies outside the int32 range, so every int32 value, negative ones included, can still be passed
// as a deliberately wrong size.
constexpr int64_t kRight = INT64_MIN;

// An entry around a body, with the header's fields as given (kRight: the right value).
std::vector<uint8_t> Entry(const std::vector<uint8_t>& body, const char* tag = "SF  ", int32_t version = 1,
                           int64_t packedSize = kRight, int64_t unpackedSize = kRight) {
    // Compressed first because the header in front of the stream has to state the packed size.
    const std::vector<uint8_t> packed = Deflate(body);
    fileimage::CFileImageMaker m;
    m.WriteText(tag);
    m.WriteInt32(version);
    m.WriteInt32(packedSize == kRight ? static_cast<int32_t>(packed.size()) : static_cast<int32_t>(packedSize));
    m.WriteInt32(unpackedSize == kRight ? static_cast<int32_t>(body.size()) : static_cast<int32_t>(unpackedSize));
    m.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    return m.TakeData();
}

// Reads into the caller's object, so that a test can reuse one object and see whether anything of
// an earlier entry stays behind.
bool Read(CFunctionSyntax& f, const std::vector<uint8_t>& entry) {
    fileimage::CFileImageBitAnalyser reader(entry.data(), entry.size());
    return f.ReadCompiled(reader);
}

// Goes from text to a compiled entry. A failure is recorded but doesn't stop the test, so the
// caller may then get an entry that is empty or incomplete.
std::vector<uint8_t> Compile(const std::string& utf8) {
    CFunctionSyntax f;
    EXPECT_EQ(Build(f, utf8), "");
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(f.WriteCompiled(out, &error)) << error;
    return out;
}

// A body written field by field: attributes (key, value) over the table's characters, then the
// line records made by `lines`.
template <typename Lines>
std::vector<uint8_t> HandBody(const std::vector<std::pair<std::string, std::string>>& attributes, int32_t lineCount,
                              Lines lines) {
    // Starts empty and grows with each Encode call that passes true. A code is a position in this
    // table, so the order of the calls decides the codes.
    std::vector<char> table;
    fileimage::CFileImageBitMaker m;
    m.WriteBits(0x2A, 6);
    // The count has five bits, so a hand-made body can state at most 31 attributes.
    m.WriteBits(static_cast<uint8_t>(attributes.size()), 5);
    for (const auto& [k, v] : attributes) {
        m.WriteBits(1, 1);
        charindex::WriteCharIndexList(m, charindex::Encode(table, k, true));
        charindex::WriteCharIndexList(m, charindex::Encode(table, v, true));
    }
    // Called only to add the characters that the line records use; the codes it returns are
    // dropped. It has to run before the table is written on the next line.
    charindex::Encode(table, "{}'ab", true);
    charindex::WriteCharTable(m, table);
    m.WriteInt32(lineCount);
    // The table is already in the output here, so the callback may use only characters it holds:
    // those of the attributes and "{}'ab". That is why the callbacks encode with false.
    lines(m, table);
    return m.TakeData();
}

TEST(AdvFunctions, FindsTheFunctionByName) {
    CFunctionSyntax f;
    ASSERT_TRUE(Load(f, "void A { 'x' } void B { 'y' }", "B"));
    CToken token;
    std::string message;
    ASSERT_TRUE(f.BuildLines(token, message));
    ASSERT_EQ(f.GetLineCount(), 1);
    EXPECT_EQ(f.GetLineText(0), "'y'");
    EXPECT_FALSE(Load(f, "void A { 'x' } void B { 'y' }", "b")) << "names are case-sensitive";
    EXPECT_FALSE(Load(f, "", "A"));
    EXPECT_FALSE(Load(f, "void A", "A")) << "no body";
    EXPECT_TRUE(Load(f, "void A {", "A")) << "a body may run to the end";

    // `names` is what the listing returns, `found` must load and `missing` must not. The two can
    // differ: a last "void C" without a body is listed but doesn't load. Text that is no function
    // ends the listing, so the B after "junk" is neither listed nor found.
    const struct {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::string> found, missing;
    } cases[] = {
        {"void A { 'x' } void B { 'y' }", {"A", "B"}, {"A", "B"}, {}},
        {"int A { }", {}, {}, {"A"}},
        {"void A {} junk void B {}", {"A"}, {"A"}, {"B"}},
        {"void A { { } } void A { } void C", {"A", "A", "C"}, {"A"}, {"C"}},
        {"// lead\nvoid A() [\"k\", \"v\"] {}\n/* */ void B(int x) {}", {"A", "B"}, {"A", "B"}, {}},
    };
    for (const auto& c : cases) {
        const std::string text = common::Cp932(c.text);
        EXPECT_EQ(ListFunctionNamesInText(text.data(), text.size()), c.names) << c.text;
        for (const std::string& name : c.found) EXPECT_TRUE(Load(f, c.text, name)) << c.text << " " << name;
        for (const std::string& name : c.missing) EXPECT_FALSE(Load(f, c.text, name)) << c.text << " " << name;
    }
}

// What a load gives: every body token with its place, the attributes, then the built lines with
// theirs (or the build's error and where it stands).
std::string Loaded(CFunctionSyntax& f) {
    // Runs BuildLines as its last step, and lines are built once per load, so call this once after
    // each load. After a failed load it shows whatever the object still holds, which lets two
    // failures be compared as well.
    std::string out;
    for (const CToken& t : f.GetBody())
        out += std::to_string(t.GetKind()) + ":" + t.GetText() + "@" + std::to_string(t.GetLine()) + "," +
               std::to_string(t.GetColumn()) + " ";
    for (const auto& [key, value] : f.GetAttributes())
        out += "[" + f.GetCharMap().Decode(key) + "=" + f.GetCharMap().Decode(value) + "] ";
    CToken token;
    std::string message;
    if (!f.BuildLines(token, message))
        return out + "error@" + std::to_string(token.GetLine()) + "," + std::to_string(token.GetColumn());
    for (int32_t i = 0; i < f.GetLineCount(); ++i)
        out += "|" + f.GetLineText(i) + "@" + std::to_string(f.GetLineNumber(i)) + "," +
               std::to_string(f.GetLineColumn(i));
    return out;
}

TEST(AdvFunctions, TextReadOnceLoadsEachFunctionAsASearchByNameDoes) {
    const char* texts[] = {
        ("void A { 'x' }\nvoid B ['k', 'v'] [\"k\", \"v\"] {\n  '全角　の文'\n\tF();\n}\n"
         "// note\n/* void X {} */\n.dot line\nvoid 関数 [[\"鍵\", \"値\"] {\n 'ア' G(1, \"い\");\n}"),
        "void A { { 'a' } }\r\nvoid A { 'second' }\r\nvoid C {\r\n 'runs to the end'",
        "void A { 'x' } void B",
        "void A { 'x' }\nvoid B { 'unclosed\n F( }\nvoid C { 'c' }",
        "void A { 'x' } junk void B { 'y' }",
        "",
    };
    for (const char* utf8 : texts) {
        const std::string cp932 = common::Cp932(utf8);
        // A vector holds the text's bytes alone, without the NUL that a std::string keeps after
        // its last character.
        const std::vector<char> bytes(cp932.begin(), cp932.end());
        CFunctionText text(bytes.data(), bytes.size());
        const std::vector<std::string>& names = text.GetNames();
        // Fatal, because the loop below uses an index into this list as the function's index in
        // the text.
        ASSERT_EQ(names, ListFunctionNamesInText(bytes.data(), bytes.size())) << utf8;
        // Last to first, so that every load goes back over the text.
        for (size_t i = names.size(); i-- > 0;) {
            // New objects for every function, so nothing from the previous load can make the two
            // results agree.
            CFunctionSyntax once, searched;
            const bool loaded = once.ParseFunctionText(text, i);
            // std::find gives the first place of the name, so any other index means a repeated
            // name. In the second text the names are A, A, C: for i = 1 the find gives 0, and the
            // function is handled here.
            if (std::find(names.begin(), names.end(), names[i]) - names.begin() != static_cast<ptrdiff_t>(i)) {
                // A later function of a repeated name is its own, not the first one.
                ASSERT_TRUE(loaded) << utf8;
                ASSERT_TRUE(searched.ParseFunctionText(bytes.data(), bytes.size(), names[i]));
                // The search by name stops at the first A, which holds 'a', while index 1 holds
                // 'second'; equal results would mean the index was ignored.
                EXPECT_NE(Loaded(once), Loaded(searched)) << utf8;
                continue;
            }
            // The two ways must also agree on failure, as for the last "void B" without a body,
            // where neither loads.
            EXPECT_EQ(loaded, searched.ParseFunctionText(bytes.data(), bytes.size(), names[i])) << utf8 << " " << i;
            EXPECT_EQ(Loaded(once), Loaded(searched)) << utf8 << " " << i;
        }
        CFunctionSyntax f;
        // One past the last index. For the empty text this is index 0, so that case is covered
        // too.
        EXPECT_FALSE(f.ParseFunctionText(text, names.size())) << utf8;
        EXPECT_TRUE(f.GetBody().empty());
    }
}

TEST(AdvFunctions, TheFileEndsWhereItsLastByteIs) {
    // The final byte is read: a call or a message may end the file without a line break.
    for (const char* text : {"void A { F();", "void A { 'a'", "void A { F(); }"}) {
        CFunctionSyntax f;
        ASSERT_EQ(Build(f, text), "") << text;
        EXPECT_EQ(f.GetLineCount(), 1) << text;
    }
}

TEST(AdvFunctions, Attributes) {
    CFunctionSyntax f;
    ASSERT_TRUE(Load(f, "void A ['k', 'v'] {}"));
    EXPECT_TRUE(f.GetAttributes().empty()) << "single quotes make no attribute";
    // Four bracket groups leave two attributes: the two "k" groups share one key, and ["bad"] has
    // no value and so makes none.
    ASSERT_TRUE(Load(f, "void A [\"k\", \"v\"] [\"k\", \"w\"] [\"ab\", \"z\"] [ \"bad\" ] {}"));
    EXPECT_EQ(f.GetAttributes().size(), 2u);
    EXPECT_EQ(f.GetAttribute("k"), "w") << "in text the later value wins";
    // A character the function never used drops out of the key.
    EXPECT_EQ(f.GetAttribute("aQb"), "z");
    EXPECT_EQ(f.GetAttribute("missing"), "");
    // A "[" that starts no attribute is skipped and the header read on after it.
    ASSERT_TRUE(Load(f, "void A [[\"k\", \"v\"] {}"));
    EXPECT_EQ(f.GetAttribute("k"), "v");
}

TEST(AdvFunctions, LowerCaseIF) {
    for (const auto& [text, expected] :
         {std::pair{"void A { if(F()==1) {} }", true}, std::pair{"void A { IF(F()==1) {} }", false}}) {
        CFunctionSyntax f;
        ASSERT_TRUE(Load(f, text));
        // Asked on both sides of the build, since the answer has to be the same whether or not the
        // lines exist yet.
        EXPECT_EQ(f.HasLowerCaseIF(), expected) << "before the build: " << text;
        ASSERT_EQ(Build(f, text), "");
        EXPECT_EQ(f.HasLowerCaseIF(), expected) << "after the build: " << text;
    }
}

TEST(AdvFunctions, BodiesAndAttributesStopAtTheirBounds) {
    // A body of braces, and a semicolon: one token each, so the count is exact.
    auto braces = [](size_t pairs, const std::string& middle) {
        // The outer pair is the function's own and isn't counted. With 1 << 19 pairs the body has
        // 524,288 opening and as many closing braces, which is 1,048,576 tokens; the semicolon
        // adds the one that is too many.
        return "void A {" + std::string(pairs, '{') + middle + std::string(pairs, '}') + "}";
    };
    auto attributes = [](int n) {
        std::string text = "void A ";
        // Each key is a different number, so no two attributes merge and the count stays exactly
        // n.
        for (int i = 0; i < n; ++i) text += "[\"" + std::to_string(i) + "\", \"v\"]";
        return text + " {}";
    };
    const struct {
        const char* what;
        std::string text;
        bool loaded;
    } cases[] = {
        {"a body of 1,048,576 tokens", braces(1 << 19, ""), true},
        {"one token more", braces(1 << 19, ";"), false},
        {"4096 attributes", attributes(4096), true},
        {"4097", attributes(4097), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFunctionSyntax f;
        EXPECT_EQ(f.ParseFunctionText(c.text, "A"), c.loaded);
        // Checks the attributes and the body together, because the limit on either one must clear
        // both.
        if (!c.loaded) {
            EXPECT_TRUE(f.GetAttributes().empty() && f.GetBody().empty()) << "a refusal leaves nothing";
        }
    }
}

// Gives each file test a temporary directory to create its scripts in.
class AdvFunctionFiles : public testsupport::TempDirTest {
protected:
    AdvFunctionFiles() : TempDirTest("advfunctions") {}
};

TEST_F(AdvFunctionFiles, LoadFromFileKeepsThePath) {
    // The file is written in code page 932, so the names asked for and the names listed below are
    // converted in the same way.
    Touch("s.txt", common::Cp932("void 始め { 'x' }\nvoid B {}"));
    const std::string path = E(N("s.txt"));
    CFunctionSyntax f;
    ASSERT_TRUE(f.LoadFromFile(path, common::Cp932("始め")));
    EXPECT_EQ(f.GetSourcePath(), path);
    // The file exists but has no C. The path kept by the successful load before must be gone
    // afterwards, as the next check shows.
    EXPECT_FALSE(f.LoadFromFile(path, "C"));
    EXPECT_EQ(f.GetSourcePath(), "");
    EXPECT_EQ(ListFunctionNames(path), (std::vector<std::string>{common::Cp932("始め"), "B"}));
    EXPECT_TRUE(ListFunctionNames(E(N("missing.txt"))).empty());
    // A file that can't be found is an ordinary failure: the load returns false, and the listing
    // above gives an empty list.
    EXPECT_FALSE(f.LoadFromFile(E(N("missing.txt")), "B"));
}

TEST_F(AdvFunctionFiles, FilesAbove32MiBAreRefusedUnread) {
    for (const auto& [size, loaded] :
         {std::pair{uint64_t{32} << 20, true}, std::pair{(uint64_t{32} << 20) + 1, false}}) {
        Touch("s.txt", "void A { 'x' }\n");
        // Growing a file this way fills it with zero bytes, so the function stands at the front
        // and padding brings the size to the exact limit, 33,554,432 bytes, or one byte over it.
        std::filesystem::resize_file(N("s.txt"), size);
        CFunctionSyntax f;
        EXPECT_EQ(f.LoadFromFile(E(N("s.txt")), "A"), loaded) << size;
        // The padding adds no names: at the limit the listing gives just A, and one byte more
        // gives an empty list.
        EXPECT_EQ(ListFunctionNames(E(N("s.txt"))).size(), loaded ? 1u : 0u) << size;
    }
}

TEST(AdvCompiled, EveryFunctionReadsBackAsWritten) {
    const std::string text =
        "void A() [\"k\", \"v\"] [\"画面\", \"背景\"] {\n 'こんにちは' F(30, -x, \"s\", , 1.5, true);\n"
        " if(C(\"x\")==1){ 'a' } IF(D()==0) {} }";
    // Stays alive as the reference that each line read back is compared with.
    CFunctionSyntax source;
    ASSERT_EQ(Build(source, text), "");
    std::vector<uint8_t> entry;
    ASSERT_TRUE(source.WriteCompiled(entry));
    CFunctionSyntax read;
    ASSERT_TRUE(Read(read, entry));
    // Reading gives finished lines at once; BuildLines is not called on this object.
    EXPECT_TRUE(read.IsBuilt());
    // Fatal, as the loop below uses the same index for both functions.
    ASSERT_EQ(read.GetLineCount(), source.GetLineCount());
    for (int32_t i = 0; i < read.GetLineCount(); ++i) {
        EXPECT_EQ(read.GetLineKind(i), source.GetLineKind(i)) << i;
        EXPECT_EQ(read.GetLineText(i), source.GetLineText(i)) << i;
        EXPECT_EQ(read.GetMessageText(i), source.GetMessageText(i)) << i;
        EXPECT_EQ(read.GetCallFunctionName(i), source.GetCallFunctionName(i)) << i;
        EXPECT_EQ(read.GetIFArgument(i), source.GetIFArgument(i)) << i;
        EXPECT_EQ(GetIFValue(read.GetLine(i)), GetIFValue(source.GetLine(i))) << i;
        EXPECT_EQ(GetIFLowerCase(read.GetLine(i)), GetIFLowerCase(source.GetLine(i))) << i;
        // Positions in the source text are not part of an entry, so lines read back report 0 for
        // both line and column.
        EXPECT_EQ(read.GetLineNumber(i), 0) << i;
        EXPECT_EQ(read.GetLineColumn(i), 0) << i;
        ASSERT_EQ(GetArgCount(read.GetLine(i)), GetArgCount(source.GetLine(i))) << i;
        for (int32_t j = 0; j < GetArgCount(read.GetLine(i)); ++j) {
            // Each argument is decoded with its own function's map, because its codes are
            // positions in that map's table and mean nothing with another one.
            EXPECT_EQ(GetArgument(read.GetLine(i), j)->GetText(read.GetCharMap()),
                      GetArgument(source.GetLine(i), j)->GetText(source.GetCharMap()));
            EXPECT_EQ(GetArgument(read.GetLine(i), j)->GetStoredType(),
                      GetArgument(source.GetLine(i), j)->GetStoredType());
        }
    }
    EXPECT_EQ(read.GetAttribute("k"), "v");
    EXPECT_EQ(read.GetAttribute(common::Cp932("画面")), common::Cp932("背景"));
    EXPECT_TRUE(read.HasLowerCaseIF());

    // The same reader object reads the next entry from scratch.
    ASSERT_TRUE(Read(read, Compile("void A { 'z' }")));
    // The earlier function had more lines and a "k" attribute, so a line count of 1 and an empty
    // "k" show that none of it was kept.
    EXPECT_EQ(read.GetLineCount(), 1);
    EXPECT_EQ(read.GetAttribute("k"), "");
}

TEST(AdvCompiled, AttributeCount) {
    std::string text = "void A ";
    // Makes the keys k0 to k30, each different, which is exactly the 31 that fit in the entry's
    // five-bit count.
    for (int i = 0; i < 31; ++i) text += "[\"k" + std::to_string(i) + "\", \"" + std::to_string(i) + "\"] ";
    CFunctionSyntax read;
    ASSERT_TRUE(Read(read, Compile(text + "{}")));
    EXPECT_EQ(read.GetAttributes().size(), 31u);
    EXPECT_EQ(read.GetAttribute("k30"), "30");

    CFunctionSyntax tooMany;
    // The text form takes a thirty-second attribute without complaint, as its own limit is 4096.
    // Only writing the entry refuses it.
    ASSERT_EQ(Build(tooMany, text + "[\"k31\", \"x\"] {}"), "");
    std::vector<uint8_t> entry;
    std::string error;
    EXPECT_FALSE(tooMany.WriteCompiled(entry, &error)) << "5 bits hold 31 attributes";
    EXPECT_NE(error, "");
    CFunctionSyntax unbuilt;
    // Loaded but not built: there are no lines to write yet, so writing has to fail.
    ASSERT_TRUE(Load(unbuilt, "void A {}"));
    EXPECT_FALSE(unbuilt.WriteCompiled(entry));
}

TEST(AdvCompiled, HandWrittenRecords) {
    // A repeated key keeps its first value; a kind-4 record with its open bit clear is a
    // closing brace.
    const auto body = HandBody({{"k", "first"}, {"k", "second"}}, 2, [](fileimage::CFileImageBitMaker& m, auto& table) {
        // Each record starts with one bit, then its kind in five bits, then its display text; what
        // follows depends on the kind.
        m.WriteBits(1, 1);
        m.WriteBits(4, 5);
        charindex::WriteCharIndexList(m, charindex::Encode(table, "}", false));
        // The open bit. Clear, it makes the line read as kLineCloseBrace and not as the stored
        // kind 4.
        m.WriteBool(false);
        m.WriteBits(0, 1);
        m.WriteBits(2, 5);
        // A message stores two texts: the display text with its quotes, then the message itself
        // without them.
        charindex::WriteCharIndexList(m, charindex::Encode(table, "'ab'", false));
        charindex::WriteCharIndexList(m, charindex::Encode(table, "ab", false));
    });
    CFunctionSyntax f;
    ASSERT_TRUE(Read(f, Entry(body)));
    // The opposite of the text form, where a later value for the same key replaces the earlier
    // one.
    EXPECT_EQ(f.GetAttribute("k"), "first");
    ASSERT_EQ(f.GetLineCount(), 2);
    EXPECT_EQ(f.GetLineKind(0), kLineCloseBrace);
    EXPECT_EQ(f.GetLineText(0), "}");
    EXPECT_EQ(f.GetMessageText(1), "ab");

    // No lines for a count of 0 or less.
    ASSERT_TRUE(Read(f, Entry(HandBody({}, -3, [](auto&, auto&) {}))));
    EXPECT_EQ(f.GetLineCount(), 0);
}

TEST(AdvCompiled, DamagedEntriesFailWithoutACrash) {
    const std::vector<uint8_t> good = Compile("void A [\"k\", \"v\"] { 'Hello.' F(30, x); if(C(\"x\")==1){ 'a' } }");
    CFunctionSyntax f;
    // Shows that the whole entry reads, so the failures below come from the cuts.
    ASSERT_TRUE(Read(f, good));

    // Every cut of the entry.
    for (size_t n = 0; n < good.size(); ++n) {
        // Runs from an empty entry up to one that lacks only its last byte.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Read(f, cut)) << n;
    }
    // Every cut of the body, in an intact stream.
    fileimage::CFileImageAnalyser header(good);
    // Takes the unpacked size from the header, low byte first. Three of its four bytes are enough,
    // as this body is far below 16 MiB.
    std::vector<uint8_t> body(static_cast<size_t>(good[12] | good[13] << 8 | good[14] << 16));
    auto inflater = wembly::CreateZlibDecompressor();
    // The stream starts at byte 16, after the four-character tag and three int32 fields.
    ASSERT_TRUE(inflater->Decompress(body.data(), static_cast<uint32_t>(body.size()), good.data() + 16,
                                     static_cast<uint32_t>(good.size() - 16)));
    // Packing the untouched body again must still give a readable entry; otherwise the cuts below
    // would fail for the wrong reason.
    ASSERT_TRUE(Read(f, Entry(body)));
    for (size_t n = 0; n < body.size(); ++n) {
        const std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
        // The header and the stream match the shortened body, so the refusal has to come from
        // reading the body itself.
        EXPECT_FALSE(Read(f, Entry(cut))) << n;
        // The object held a built function before the first cut, and a failed read must not leave
        // it looking built.
        EXPECT_FALSE(f.IsBuilt()) << n;
    }

    // The stream's true length without the 16-byte header, from which the cases below work out
    // sizes that are wrong.
    const int64_t packed = static_cast<int64_t>(good.size()) - 16;
    // In the case names P is the packed and U the unpacked size in the header. Deflate yields at
    // most about 1032 bytes for each byte it reads, so a U of P * 1032 + 65 can't be true and can
    // be refused from the header alone.
    const struct {
        const char* name;
        std::vector<uint8_t> entry;
    } cases[] = {
        {"version 2", Entry(body, "SF  ", 2)},
        {"version 0", Entry(body, "SF  ", 0)},
        {"bad tag", Entry(body, "SF 2")},
        {"tag with a NUL", Entry(body, "SF\0 ")},
        {"U the stream does not fill", Entry(body, "SF  ", 1, kRight, static_cast<int64_t>(body.size()) + 1)},
        {"U short of the stream", Entry(body, "SF  ", 1, kRight, static_cast<int64_t>(body.size()) - 1)},
        {"U beyond what P can hold", Entry(body, "SF  ", 1, kRight, packed * 1032 + 65)},
        {"U at the int32 limit", Entry(body, "SF  ", 1, kRight, 0x7FFFFFFF)},
        {"negative U", Entry(body, "SF  ", 1, kRight, -1 - 0x7FFFFFFFll)},
        {"negative P", Entry(body, "SF  ", 1, -5)},
        {"P beyond the entry", Entry(body, "SF  ", 1, packed + 1)},
        {"P of zero", Entry(body, "SF  ", 1, 0)},
        {"kind 0", Entry(HandBody({}, 1,
                                  [](fileimage::CFileImageBitMaker& m, auto&) {
                                      m.WriteBits(0, 1);
                                      // Kinds start at 1, so 0 names no line.
                                      m.WriteBits(0, 5);
                                      m.WriteInt32(0);
                                  }))},
        {"kind 6", Entry(HandBody({}, 1,
                                  [](fileimage::CFileImageBitMaker& m, auto&) {
                                      m.WriteBits(0, 1);
                                      // Five bits can hold values up to 31, so the reader must
                                      // refuse a kind past 5 itself.
                                      m.WriteBits(6, 5);
                                      m.WriteInt32(0);
                                  }))},
        {"more arguments than records",
         Entry(HandBody({}, 1,
                        [](fileimage::CFileImageBitMaker& m, auto& table) {
                            m.WriteBits(0, 1);
                            m.WriteBits(1, 5);
                            charindex::WriteCharIndexList(m, charindex::Encode(table, "a", false));
                            charindex::WriteCharIndexList(m, charindex::Encode(table, "a", false));
                            // States 2,147,483,647 arguments with none behind the count. The read
                            // has to fail on the missing data and not take the count at its word.
                            m.WriteInt32(0x7FFFFFFF);
                        }))},
    };
    for (const auto& c : cases) EXPECT_FALSE(Read(f, c.entry)) << c.name;

    // A damaged stream.
    std::vector<uint8_t> flipped = good;
    // Half the size plus 8 lies past the 16-byte header and before the end for any entry longer
    // than 16 bytes, so the changed byte is always in the stream.
    flipped[good.size() / 2 + 8] ^= 0x55;
    EXPECT_FALSE(Read(f, flipped));
    std::vector<uint8_t> badAdler = good;
    // A zlib stream ends with its Adler-32 checksum. Here the data still unpacks in full, and only
    // the checksum shows the damage.
    badAdler.back() ^= 1;
    EXPECT_FALSE(Read(f, badAdler));
}

}  // namespace
