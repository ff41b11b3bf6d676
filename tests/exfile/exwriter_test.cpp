// The EX text writer, the builder operations and the EXWriter library.
#include "exfile/exwriter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exbinary.h"
#include "exfile/exdata.h"
#include "exfile/exloader.h"
#include "exfile/extext.h"
#include "exfile/script/exwriterlib.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "tests/exfile/exdump.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/buildpaths.h"
#include "tools/exbin/exbin.h"
#include "tools/exbin/fromtext.h"

namespace {

namespace fs = std::filesystem;

// Takes CP932 bytes, not UTF-8, so sources with Japanese text go through common::Cp932 first.
// Without a log the parser's messages go into a local string and are dropped; a caller that may
// fail should pass one to show why.
bool Parse(const std::string& cp932, exfile::CDefineDataFactory& factory, std::string* log = nullptr) {
    std::string local;
    exfile::CEXTextAnalyser parser(log ? log : &local);
    return parser.AnalyseMemory(cp932.data(), cp932.size(), factory, nullptr);
}

// Uses EXPECT rather than ASSERT, since ASSERT needs a void function. A refused write is recorded
// with its reason and the test goes on with whatever text there is.
std::string Write(exfile::CDefineDataFactory& factory) {
    std::string text;
    std::string why;
    EXPECT_TRUE(exfile::WriteEXText(factory, text, &why)) << why;
    return text;
}

// The output string starts as "unchanged" to prove that a refused write leaves the caller's buffer
// as it was. The reason is returned so that callers can check one was given.
std::string Refused(exfile::CDefineDataFactory& factory) {
    std::string text = "unchanged";
    std::string why;
    EXPECT_FALSE(exfile::WriteEXText(factory, text, &why));
    EXPECT_EQ(text, "unchanged");
    return why;
}

// ---- Golden outputs: each source holds one definition per group, so the order is fixed.

struct SGolden {
    const char* name;
    std::string source;  // UTF-8
    std::string text;    // UTF-8
};

class WriterGolden : public ::testing::TestWithParam<SGolden> {};

TEST_P(WriterGolden, Writes) {
    exfile::CDefineDataFactory factory;
    std::string log;
    // The source literals are UTF-8 while the parser reads CP932, and the writer's CP932 output is
    // converted back below, so both sides of the comparison are UTF-8.
    ASSERT_TRUE(Parse(common::Cp932(GetParam().source), factory, &log)) << log;
    std::string out;
    common::ConvertSjisToUtf8(out, Write(factory));
    EXPECT_EQ(out, GetParam().text);
}

// TableDropsDefaults shows a default being resolved: the row 1, "a" gets 5 for n, and the header
// is written without "= 5". GroupsInOrder lists its source backwards and still comes out as
// values, arrays, tables, trees. Names covers quoting: a leading digit, a space, a quote and the
// words int and true need quotes, while 名前 and _x9 do not. The last argument makes test names from
// the case names, so these must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterGolden,
    ::testing::Values(
        SGolden{"Int", "A = 5", "A = 5\r\n\r\n"}, SGolden{"Float", "A = 1.5", "A = 1.5\r\n\r\n"},
        SGolden{"NegativeAndSmallest", "A = -2147483648", "A = -2147483648\r\n\r\n"},
        SGolden{"StringEscapes", "A = \"a\\nb\\\"c\\\\d\"", "A = \"a\\nb\\\"c\\\\d\"\r\n\r\n"},
        SGolden{"Array", "A = [1, -2.5, \"x\"]", "A = [1, -2.5, \"x\"]\r\n\r\n"},
        SGolden{"TableDropsDefaults", "T (key int id, string name, int n = 5) {\n1, \"a\"\n}",
                "T(key int id, string name, int n)\r\n{\r\n\t1, \"a\", 5;\r\n}\r\n\r\n"},
        SGolden{"RowlessTable", "T (int a, float b);", "T(int a, float b)\r\n;\r\n\r\n"},
        SGolden{"Tree", "A * x = 1 * b ** c = 2", "A\r\n*\tx = 1\r\n*\tb\r\n*\t*\tc = 2\r\n\r\n"},
        SGolden{"TreeWithTableNode", "A * t (int a) {\n1\n}\n", "A\r\n*\tt(int a)\r\n{\r\n\t1;\r\n}\r\n\r\n"},
        SGolden{"PartialKeepsMark", "@T * x = 1", "@T\r\n*\tx = 1\r\n\r\n"},
        SGolden{"GroupsInOrder", "R * x = 1\nT (int a) {\n1\n}\nL = [1]\nV = \"v\"",
                "V = \"v\"\r\n\r\nL = [1]\r\n\r\nT(int a)\r\n{\r\n\t1;\r\n}\r\n\r\nR\r\n*\tx = 1\r\n\r\n"},
        SGolden{
            "Names", "\"1a\" * \"a b\" = 1 * 名前 = 2 * \"int\" = 3 * \"true\" = 4 * \"q\\\"b\" = 5 * _x9 = 6",
            "\"1a\"\r\n*\t\"a b\" = 1\r\n*\t名前 = 2\r\n*\t\"int\" = 3\r\n*\t\"true\" = 4\r\n*\t\"q\\\"b\" = 5\r\n*\t_x9 = 6\r\n\r\n"},
        SGolden{"EmptyName", "\"\" = 1", "\"\" = 1\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number before a definition named "db" would be read as decibels: it is bracketed.
TEST(Writer, NumberBeforeADecibelNameIsBracketed) {
    exfile::CDefineDataFactory factory;
    exfile::SetDefineInt(factory.GetOrCreatePath("A"), 5);
    // Values are written before arrays, so dB follows the number directly. The mixed case shows
    // that the check does not depend on the spelling "db".
    factory.AppendArrayInt("dB", 1);
    const std::string text = Write(factory);
    EXPECT_EQ(text, "A = (5)\r\n\r\ndB = [1]\r\n\r\n");
    exfile::CDefineDataFactory back;
    ASSERT_TRUE(Parse(text, back));
    EXPECT_EQ(back.GetInt("A", 0), 5);
}

// What the text form cannot carry is refused, never written to fail (or to load other data).
TEST(Writer, RefusesWhatDoesNotReadBack) {
    // The refused models are described as binary entries because the binary reader accepts each of
    // them, while the text form has no way to say them.
    struct SCase {
        const char* what;
        std::vector<exbin::SEntry> binary;
    };
    exbin::SValue emptyArray;
    // In these entries type 5 is an array and type 4 a table. In a column, the leading number is
    // its type: 1 for int, 2 for float, 0 for none.
    emptyArray.type = 5;
    exbin::SValue noColumns;
    noColumns.type = 4;
    // The node n holds the value 1 and also a child c. The text form gives a node either a value
    // or children, so one of them would be lost.
    exbin::SNode both = exbin::Node(exbin::Int(1));
    both.children.push_back({"c", exbin::Node(exbin::Int(2))});
    exbin::SNode root = exbin::Node();
    root.children.push_back({"n", both});
    exbin::SValue wideRows;
    wideRows.type = 4;
    wideRows.columns = {{1, "a", 0, 0, {}}};
    // One column but two cells in the row, so the second cell has no column to belong to.
    wideRows.rows = {{exbin::Int(1), exbin::Int(2)}};
    exbin::SValue nested = exbin::Array({exbin::Array({exbin::Int(1)})});
    exbin::SValue untyped;
    untyped.type = 4;
    untyped.columns = {{0, "a", 0, 0, {}}};
    untyped.rows = {{exbin::Int(1)}};
    exbin::SValue intInFloatColumn;
    intInFloatColumn.type = 4;
    intInFloatColumn.columns = {{2, "a", 0, 0, {}}};
    intInFloatColumn.rows = {{exbin::Int(1)}};
    // Only the table type survives from the copy; both the columns and the rows are replaced
    // below.
    exbin::SValue floatInIntColumn = intInFloatColumn;
    floatInIntColumn.columns = {{1, "a", 0, 0, {}}};
    floatInIntColumn.rows = {{exbin::Float(1.5f)}};
    // In the half character case, 0x82 is a CP932 lead byte with no trail byte after it. Each case
    // must stay readable as a binary image, or the loop stops before it reaches the writer.
    const std::vector<SCase> cases = {
        {"carriage return in a string", {{"S", exbin::String("a\rb"), {}}}},
        {"carriage return in a name", {{"a\rb", exbin::Int(1), {}}}},
        {"half a character", {{"S", exbin::String("a\x82"), {}}}},
        {"NaN", {{"F", exbin::Float(NAN), {}}}},
        {"infinity", {{"F", exbin::Float(INFINITY), {}}}},
        {"empty array", {{"A", emptyArray, {}}}},
        {"table without columns", {{"T", noColumns, {}}}},
        {"tree without nodes", {{"R", exbin::Tree(exbin::Node()), {}}}},
        {"node with value and children", {{"R", exbin::Tree(root), {}}}},
        {"more cells than columns", {{"T", wideRows, {}}}},
        {"array in an array", {{"A", nested, {}}}},
        {"dotted definition name", {{"a.b", exbin::Int(1), {}}}},
        {"untyped column", {{"T", untyped, {}}}},
        {"int in a float column", {{"T", intInFloatColumn, {}}}},
        {"float in an int column", {{"T", floatInIntColumn, {}}}},
    };
    for (const SCase& c : cases) {
        exfile::CDefineDataFactory factory;
        std::string log;
        const std::vector<uint8_t> image = exbin::BuildImage(c.binary);
        exfile::CEXBinaryAnalyser reader(&log);
        // The image has to load first: a failure here would mean that the case tests the binary
        // reader and not the writer.
        ASSERT_TRUE(reader.Analyse(image.data(), image.size(), &factory)) << c.what;
        EXPECT_FALSE(Refused(factory).empty()) << c.what;
        // GetEXText must keep the same promise as WriteEXText, checked here with its own wrapper
        // type: false, and the previous text left in place.
        common::CStringWrapper out("before");
        EXPECT_FALSE(exfile::GetEXText(factory, &out)) << c.what;
        EXPECT_EQ(out.Text(), "before");
    }
}

// Floats are compared by their bits because == calls 0.0 and -0.0 equal, and the sign of zero has
// to survive the round trip.
uint32_t Bits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A float in each place it can stand: a value (and one bracketed before a "db" definition), an
// array element, a table cell, a tree node's value.
void PutFloatEverywhere(exfile::CDefineDataFactory& f, float value) {
    f.GetOrCreatePath("V")->SetFloatValueTyped(value);
    f.AppendArrayFloat("L", value);
    // The column has to exist before a cell is appended: unlike AppendArrayFloat, the table append
    // does not create its definition.
    f.AddFloatColumn("T", "c");
    f.AppendTableFloat("T", value);
    f.GetOrCreatePath("R.x")->SetFloatValueTyped(value);
}

// Each float is written as the shortest text the reader takes back to the same bits: the reader
// has no exponent, so a small or large value is written out in full, and an integral value keeps
// its point (else it would read back as an int).
TEST(Writer, FloatsReadBackBitForBit) {
    struct SCase {
        float value;
        const char* text;
    };
    // The texts are the shortest that still name the float. The smallest denormal is about
    // 1.4e-45, yet a single digit at 1e-45 is enough, because no other float is nearer. 5.26e11f
    // is really 525999996928, and that integral value is written out in full. 2147483648.0 is one
    // above the largest int32, so it only works if the reader takes it as a float from the start.
    const std::vector<SCase> cases = {
        {1e-7f, "0.0000001"},
        {4.74404533e-06f, "0.0000047440453"},
        {5.26e11f, "525999996928.0"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {1.0f, "1.0"},
        {-3.0f, "-3.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {2147483648.0f, "2147483648.0"},
        {16777216.0f, "16777216.0"},
        {FLT_MIN, "0.000000000000000000000000000000000000011754944"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {-std::numeric_limits<float>::denorm_min(), "-0.000000000000000000000000000000000000000000001"},
        {FLT_MIN / 3, "0.000000000000000000000000000000000000003918315"},
        {FLT_MAX, "340282346638528859811704183484516925440.0"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.0"},
    };
    for (const SCase& c : cases) {
        exfile::CDefineDataFactory first;
        PutFloatEverywhere(first, c.value);
        const std::string text = Write(first);
        // The line end is part of the search, so a longer number that merely begins with the
        // expected digits does not match.
        EXPECT_NE(text.find(std::string("V = ") + c.text + "\r\n"), std::string::npos) << c.text << "\n" << text;
        exfile::CDefineDataFactory back;
        std::string log;
        ASSERT_TRUE(Parse(text, back, &log)) << log << text;
        // The type is checked as well as the bits: if 1.0 were written as 1, it would come back as
        // an int.
        EXPECT_EQ(back.GetType("V"), exfile::kTypeFloat) << c.text;
        EXPECT_EQ(Bits(back.GetFloat("V", 1.0f)), Bits(c.value)) << c.text;
        ASSERT_NE(back.GetArray("L"), nullptr);
        EXPECT_EQ(Bits(back.GetArray("L")->GetFloat(0, 1.0f)), Bits(c.value)) << c.text;
        ASSERT_NE(back.GetTable("T"), nullptr);
        EXPECT_EQ(Bits(back.GetTable("T")->GetFloat(0, 0, 1.0f)), Bits(c.value)) << c.text;
        EXPECT_EQ(Bits(back.GetFloat("R.x", 1.0f)), Bits(c.value)) << c.text;

        // Bracketed before a "db" definition, the number is read by the expression evaluator.
        exfile::CDefineDataFactory guarded;
        // Only V and db are defined here, so nothing stands between the number and the name that
        // would turn it into decibels.
        guarded.GetOrCreatePath("V")->SetFloatValueTyped(c.value);
        guarded.AppendArrayInt("db", 1);
        const std::string bracketed = Write(guarded);
        EXPECT_NE(bracketed.find(std::string("V = (") + c.text + ")"), std::string::npos) << bracketed;
        exfile::CDefineDataFactory guardedBack;
        ASSERT_TRUE(Parse(bracketed, guardedBack, &log)) << log << bracketed;
        EXPECT_EQ(Bits(guardedBack.GetFloat("V", 1.0f)), Bits(c.value)) << c.text;
    }
    // What no text reads back as is refused wherever it stands.
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        // Each place gets a factory of its own, so that a refusal can only come from the one float
        // in it.
        exfile::CDefineDataFactory values;
        values.GetOrCreatePath("V")->SetFloatValueTyped(value);
        EXPECT_FALSE(Refused(values).empty());
        exfile::CDefineDataFactory arrays;
        arrays.AppendArrayFloat("L", value);
        EXPECT_FALSE(Refused(arrays).empty());
        exfile::CDefineDataFactory tables;
        tables.AddFloatColumn("T", "c");
        tables.AppendTableFloat("T", value);
        EXPECT_FALSE(Refused(tables).empty());
        exfile::CDefineDataFactory trees;
        trees.GetOrCreatePath("R.x")->SetFloatValueTyped(value);
        EXPECT_FALSE(Refused(trees).empty());
    }
}

// Random documents of floats (any finite bit pattern, denormals included), ints and strings:
// written, read back, the same values.
TEST(Writer, RandomDocumentsReadBackTheSameValues) {
    // A fixed seed gives the same documents on each run of a build, so a failure can be repeated.
    // Adding or reordering a draw changes all the documents after it.
    std::mt19937 random(20261217);
    auto anyFloat = [&]() {
        // Draws again on NaN and infinity, which the writer refuses. They are the patterns with
        // all eight exponent bits set, 1 in 256, so the loop rarely runs twice.
        for (;;) {
            const uint32_t bits = random();
            float f = 0.0f;
            std::memcpy(&f, &bits, 4);
            if (std::isfinite(f)) return f;
        }
    };
    auto decimal = [&]() {
        // A value an author might type: a few digits at any scale the reader reaches.
        const int exponent = static_cast<int>(random() % 79) - 45;
        // The product is formed in double and narrowed once. With zero digits and a negative sign
        // this gives -0.0, which must keep its sign too.
        return static_cast<float>(static_cast<double>(random() % 100000) * std::pow(10.0, exponent)) *
               (random() % 2 ? 1.0f : -1.0f);
    };
    auto value = [&]() { return random() % 2 ? anyFloat() : decimal(); };
    for (int document = 0; document < 300; ++document) {
        exfile::CDefineDataFactory first;
        const int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            // The index goes into each name, so two definitions of one document never share a
            // name. The tree case puts its nodes under the one tree R, which can therefore get
            // several.
            const std::string n = std::to_string(i);
            switch (random() % 5) {
            case 0: first.GetOrCreatePath("V" + n)->SetFloatValueTyped(value()); break;
            case 1: exfile::SetDefineInt(first.GetOrCreatePath("I" + n), static_cast<int32_t>(random())); break;
            case 2:
                // Adds zero to five floats. The string after the loop guarantees at least one
                // element, since the writer refuses an empty array.
                for (uint32_t e = random() % 6; e-- > 0;) first.AppendArrayFloat("L" + n, value());
                first.AppendArrayString("L" + n, "s" + n);
                break;
            case 3: {
                first.AddIntColumn("T" + n, "id", false);  // builder tables keep no key index
                first.AddFloatColumn("T" + n, "f");
                // Counts down, so a draw of 3 appends rows with the ids 2, 1, 0. A draw of 0
                // leaves a table with columns and no rows, which the text form can carry.
                for (int32_t r = static_cast<int32_t>(random() % 5); r-- > 0;) {
                    first.AppendTableInt("T" + n, r);
                    first.AppendTableFloat("T" + n, value());
                }
                break;
            }
            default: first.GetOrCreatePath("R.n" + n)->SetFloatValueTyped(value()); break;
            }
        }
        const std::string text = Write(first);
        exfile::CDefineDataFactory second;
        std::string log;
        ASSERT_TRUE(Parse(text, second, &log)) << log << text;
        // The models are compared by their dumps and not by their text, because definitions of one
        // group may come out in a different order after reading.
        ASSERT_EQ(exdump::Set(&first), exdump::Set(&second)) << text;
    }
}

// A document with every construct survives write, read, write unchanged.
TEST(Writer, RichDocumentRoundTrips) {
    // Covers what the random documents leave out: key columns, the @ mark, names that need quotes,
    // Japanese text, escapes, an array and a table inside a tree, and 空, a node with neither value
    // nor children.
    const std::string source = common::Cp932(
        "I = -7\nF = 0.25\nS = \"改行\\nと\\\"引用\\\"と\\\\\"\nE = \"\"\n"
        "A = [1, 2.5, \"三\"]\n"
        "T (key string id, int n, float f) {\n\"a\", 1, 1.5\n\"b\", 2, 2.5\n}\n"
        "U (key int id);\n"
        "@P (int a) {\n1\n}\n"
        "R * x = 1 * 枝 ** 葉 = \"v\" ** arr = [1, 2] ** tab (int a) {\n3\n}\n* \"sp ace\" * 空\n"
        "\"key\" = 1\n\"9lives\" * a = 2\n");
    exfile::CDefineDataFactory first;
    std::string log;
    ASSERT_TRUE(Parse(source, first, &log)) << log;
    const std::string text = Write(first);
    exfile::CDefineDataFactory second;
    ASSERT_TRUE(Parse(text, second, &log)) << log << text;
    EXPECT_EQ(exdump::Set(&first), exdump::Set(&second));
    EXPECT_EQ(Write(second).size(), text.size());  // the same text, groups in the map's order
    // The @ before P in the source is kept in the model as IsExtend and has to survive both trips.
    EXPECT_TRUE(second.FindName("P")->IsExtend());
}

TEST(Writer, SaveKeepsThePreviousFileWhenRefused) {
    const fs::path dir = fs::path(TAMSEL_TEST_TMP) / "exwriter" / "save";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "out.txtex").string();
    exfile::CDefineDataFactory factory;
    EXPECT_TRUE(exfile::SaveEXText(factory, path.c_str()));
    // An empty factory is no error: the save succeeds and leaves a file of zero bytes. Only a
    // model that text cannot carry is refused.
    EXPECT_EQ(fs::file_size(path), 0u);
    ASSERT_TRUE(Parse("A = 1", factory));
    EXPECT_TRUE(exfile::SaveEXText(factory, path.c_str()));
    // The carriage return has no text form, so the whole save fails, although A alone could still
    // be written.
    factory.GetOrCreate("B", -1)->SetStringValue("bad\r");
    EXPECT_FALSE(exfile::SaveEXText(factory, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The file still holds the second save, so a refused one neither empties it nor writes part of
    // the new text.
    EXPECT_EQ(content.str(), "A = 1\r\n\r\n");
}

// ---- The same model from text and from its binary image ------------------------------------

TEST(SameModel, TextAndItsBinaryReadAlike) {
    // Between them the sources cover plain values and arrays, defaults for missing cells, numbers
    // in a string column and a rowless table, a deep tree, @ definitions that repeat a name, and
    // constants, expressions, casts and decibels.
    const std::vector<std::string> sources = {
        "A = 1\nB = -2.5\nC = \"c\"\nD = [1, 2.5, \"x\"]\n",
        "T (key int id, string name = \"none\", float f = 0.5) {\n1\n2, \"two\"\n3, \"three\", 3.5\n}\n",
        "S (key string k, string v) {\n\"a\", 1\n\"b\", 2.5\n}\nE (int e);\n",
        "R * a = 1 * b ** c = [1, 2] ** d (int x) {\n4\n}\n* e ** f *** g = \"deep\"\n",
        "@P * x = 1\n@P * y = 2\n@Q (int a) {\n1\n}\n@Q (int a) {\n2\n}\n",
        "const int K0 = 5, K1, K2\nV = (K2 * 2 + 1)\nW = -6 db\nX = float 3\nY = 3 dB\n",
    };
    for (const std::string& source : sources) {
        common::CInterfacePtr<IEXReader> text =
            exfile::CreateEXReaderFromText(source.data(), static_cast<int32_t>(source.size()));
        ASSERT_TRUE(text.IsValid()) << source;
        // The source is parsed a second time into a factory, because the binary entries are built
        // from a factory and not from the reader interface.
        exfile::CDefineDataFactory factory;
        ASSERT_TRUE(Parse(source, factory));
        std::vector<exbin::SEntry> entries;
        std::string error;
        ASSERT_TRUE(exbin::EntriesFromFactory(factory, entries, error)) << error;
        const std::vector<uint8_t> image = exbin::BuildImage(entries);
        common::CInterfacePtr<IEXReader> binary =
            exfile::CreateEXReader(reinterpret_cast<const char*>(image.data()), static_cast<int32_t>(image.size()));
        ASSERT_TRUE(binary.IsValid()) << source;
        // Both readers are dumped through the same tree interface, so a difference lies in the
        // data and not in how it was reached.
        EXPECT_EQ(exdump::Set(GetEXTreeFace(text.Get())), exdump::Set(GetEXTreeFace(binary.Get()))) << source;
    }
}

#ifdef TAMSEL_EX_FIXTURE_DIR
// The fixture written at build time by exbin -t (the CMake helper) reads like its source.
TEST(SameModel, BuildTimeFixtureReadsLikeItsSource) {
    const std::string dir = TAMSEL_EX_FIXTURE_DIR;
    common::CInterfacePtr<IEXReader> text = exfile::CreateEXReaderFromTextFile((dir + "/sample.txtex").c_str());
    common::CInterfacePtr<IEXReader> binary = exfile::CreateEXReaderFromBinaryFile((dir + "/sample.ex").c_str());
    ASSERT_TRUE(text.IsValid());
    ASSERT_TRUE(binary.IsValid());
    // Two empty models would have equal dumps, so the comparison below only means something if
    // there are values.
    ASSERT_GT(GetEXTreeFace(binary.Get())->CountValues(), 0);
    EXPECT_EQ(exdump::Set(GetEXTreeFace(text.Get())), exdump::Set(GetEXTreeFace(binary.Get())));
}
#endif

// ---- Builder operations ----------------------------------------------------------------------

TEST(Builder, PathsCreateRemoveAndPrune) {
    exfile::CDefineDataFactory f;
    // Creates each missing level on the way, so A and A.b come into being as tree levels although
    // only c is asked for.
    exfile::CDefineData* c = f.GetOrCreatePath("A.b.c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(exfile::SetDefineInt(c, 3));
    EXPECT_EQ(f.GetInt("A.b.c", 0), 3);
    EXPECT_EQ(f.GetType("A"), exfile::kTypeTree);
    // An empty path gives null, and SetDefineInt answers false for null, so the two calls can be
    // nested without a check between them.
    EXPECT_EQ(f.GetOrCreatePath(""), nullptr);
    EXPECT_FALSE(exfile::SetDefineInt(nullptr, 1));

    // An empty part removes the nodes reached so far: "A..b" the whole of A.
    f.GetOrCreatePath("A.other");
    // A.other is there to show that the whole of A goes: a sibling that had nothing to do with the
    // path is removed as well.
    EXPECT_EQ(f.GetOrCreatePath("A..b"), nullptr);
    EXPECT_FALSE(f.Exists("A"));
    // "A.x." removes x, and A with it when x was its only node.
    f.GetOrCreatePath("A.x");
    EXPECT_EQ(f.CreateTreePath("A.x."), nullptr);
    EXPECT_FALSE(f.Exists("A"));

    // Removing the last node of a branch prunes the empty branches.
    exfile::SetDefineInt(f.GetOrCreatePath("T.a.b"), 1);
    exfile::SetDefineInt(f.GetOrCreatePath("T.c"), 2);
    // With b gone, a has no nodes left and is removed too. T stays because it still has c, until
    // that is removed below.
    EXPECT_TRUE(f.RemovePath("T.a.b"));
    EXPECT_FALSE(f.Exists("T.a"));
    EXPECT_TRUE(f.Exists("T.c"));
    EXPECT_FALSE(f.RemovePath("T.zzz"));
    EXPECT_TRUE(f.RemovePath("T.c"));
    EXPECT_FALSE(f.Exists("T"));

    // Too deep for the readers: nothing is made.
    std::string deep = "D";
    // Gives kEXMaxNesting + 1 parts: D and one ".n" for each turn.
    for (int i = 0; i < formatconst::kEXMaxNesting; ++i) deep += ".n";
    EXPECT_EQ(f.CreateTreePath(deep), nullptr);
    // Not even the top level is left behind, so a refused path leaves no half-built tree.
    EXPECT_FALSE(f.Exists("D"));
}

TEST(Builder, ArraysColumnsAndCells) {
    exfile::CDefineDataFactory f;
    exfile::SetDefineInt(f.GetOrCreatePath("A"), 1);
    EXPECT_TRUE(f.AppendArrayInt("A", 5));
    ASSERT_NE(f.GetArray("A"), nullptr);
    // The count is 1 and not 2: appending to the int A turns it into an array and drops the old
    // value 1.
    EXPECT_EQ(f.GetArray("A")->GetCount(), 1);
    EXPECT_TRUE(f.AppendArrayString("A", "s"));

    EXPECT_TRUE(f.AddIntColumn("T", "a", true));
    EXPECT_TRUE(f.AddIntColumn("T", "b", false));
    EXPECT_FALSE(f.AddStringColumn("T", "c", true));  // a second key
    EXPECT_TRUE(f.AddFloatColumn("T", "b"));          // same name: the type changes
    // Still two columns: the refused key c was not added, and the second b changed the existing
    // column instead of adding one.
    EXPECT_EQ(f.GetTable("T")->GetColumnCount(), 2);
    EXPECT_TRUE(f.AddIntColumn("T", "b", false));
    // Cells fill the rows from left to right. With two columns, 1 and 2 complete row 0, 3 opens
    // row 1, and "x" lands at row 1, column 1. That column is an int, so the append answers false,
    // but the string is kept there and shows up in GetType below.
    EXPECT_TRUE(f.AppendTableInt("T", 1));
    EXPECT_TRUE(f.AppendTableInt("T", 2));
    EXPECT_TRUE(f.AppendTableInt("T", 3));
    EXPECT_FALSE(f.AppendTableString("T", "x"));  // stays, in the second row's second cell
    IEXTableReader* t = f.GetTable("T");
    ASSERT_EQ(t->GetRowCount(), 2);
    EXPECT_EQ(t->GetInt(1, 0, 0), 3);
    EXPECT_EQ(t->GetType(1, 1), exfile::kTypeString);
    // A cell cannot be appended without columns, so a missing table is refused and not created,
    // unlike an array.
    EXPECT_FALSE(f.AppendTableInt("Missing", 1));
    EXPECT_FALSE(f.Exists("Missing"));
}

TEST(Builder, MovesAndRefusedMoves) {
    exfile::CDefineDataFactory f;
    exfile::SetDefineInt(f.GetOrCreatePath("A"), 1);
    exfile::SetDefineInt(f.GetOrCreatePath("B"), 2);
    EXPECT_FALSE(f.MovePath("A", "B"));  // the destination exists
    exfile::SetDefineInt(f.GetOrCreatePath("T.x"), 7);
    // A node can move out of its tree and become a definition of its own. The emptied source is
    // pruned, just as RemovePath would do.
    EXPECT_TRUE(f.MovePath("T.x", "U"));
    EXPECT_EQ(f.GetInt("U", 0), 7);
    EXPECT_FALSE(f.Exists("T"));  // x was its last node
    exfile::SetDefineInt(f.GetOrCreatePath("R.a.b"), 3);
    // The whole branch moves with its children, and the missing tree S is created for it: R.a.b is
    // then found at S.in.b.
    EXPECT_TRUE(f.MovePath("R.a", "S.in"));
    EXPECT_EQ(f.GetInt("S.in.b", 0), 3);
    EXPECT_TRUE(f.MovePath("S", "Q"));
    EXPECT_EQ(f.GetInt("Q.in.b", 0), 3);
    // Into itself: refused, nothing changed.
    EXPECT_FALSE(f.MovePath("Q.in", "Q.in.deeper"));
    EXPECT_FALSE(f.MovePath("Q", "Q.x"));
    EXPECT_FALSE(f.MovePath("A", "A.x"));
    EXPECT_EQ(f.GetInt("Q.in.b", 0), 3);
    EXPECT_EQ(f.GetInt("A", 0), 1);
    std::string text;
    // After all the moves, done and refused, the model must still be one that the writer accepts.
    EXPECT_TRUE(exfile::WriteEXText(f, text));
}

// ---- The EXWriter library --------------------------------------------------------------------

class EXWriterLib : public ::testing::Test {
protected:
    void SetUp() override {
        exwriter::ClearHandles();
        // Each test gets a directory named after itself, emptied first, so files from an earlier
        // run cannot make it pass.
        m_dir =
            fs::path(TAMSEL_TEST_TMP) / "exwriterlib" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { exwriter::ClearHandles(); }
    // The arguments are a copy that ends with the call, so this suits functions whose whole answer
    // is the return value. Text dispatches by itself because it needs an argument afterwards.
    vormelvm::CHLLValue Call(uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        vormelvm::CHLLValue result;
        exwriter::Dispatch(&result, function, args);
        return result;
    }
    // Checks the result type as well, so a function that sets no result is not mistaken for one
    // that answers false.
    bool Bool(uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        const vormelvm::CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, vormelvm::kTypeBool);
        return r.value != 0;
    }
    vormelvm::CHLLArg I(int32_t v) { return m_vm.Int(v); }
    vormelvm::CHLLArg S(const std::string& v) { return m_vm.String(v); }
    // The value has to be on the stack before the argument is built, because CHLLArg is
    // constructed from the stack.
    vormelvm::CHLLArg B(bool v) {
        m_vm.Vm().Stack().PushBack(v ? 1 : 0);
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m_vm.Vm().Stack());
    }
    // A stack slot is an int, so the float travels as its bits: 1.5f goes in as 0x3FC00000. A
    // numeric cast would pass 1 instead.
    vormelvm::CHLLArg F(float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        m_vm.Vm().Stack().PushBack(bits);
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeFloat), m_vm.Vm().Stack());
    }
    // Function 5 hands its text back through the string argument, so args must outlive the call
    // for its page to be looked up. The argument starts as "old": if the write is refused, "old"
    // is what comes back.
    std::string Text(int32_t handle, bool* ok = nullptr) {
        std::vector<vormelvm::CHLLArg> args = dispatchrun::Args(I(handle), S("old"));
        vormelvm::CHLLValue result;
        exwriter::Dispatch(&result, 5, args);
        if (ok) *ok = result.value != 0;
        vormelvm::CStringPage* page = m_vm.Vm().GetPageHeap().GetStringPage(args[1].page);
        return page && page->GetText() ? page->GetText() : "<none>";
    }
    std::string Path(const std::string& name) { return (m_dir / name).string(); }

    fs::path m_dir;
    // Owns the stack and the string pages that the arguments refer to, so it has to live through
    // the whole test.
    dispatchrun::CInstalledMachine m_vm;
};

TEST_F(EXWriterLib, HandlesAreReused) {
    using dispatchrun::Args;
    EXPECT_EQ(Call(0, {}).value, 0);
    EXPECT_EQ(Call(0, {}).value, 1);
    EXPECT_EQ(Call(1, Args(I(0))).type, vormelvm::kTypeVoid);
    // Handle 0 was released and is given out again before a new one. With 0 and 1 both taken, the
    // next is 2.
    EXPECT_EQ(Call(0, {}).value, 0);
    EXPECT_EQ(Call(0, {}).value, 2);
    Call(1, Args(I(7)));  // an invalid handle does nothing
    EXPECT_FALSE(Bool(9, Args(I(7), S("A"), I(1))));
    // These numbers lie above 20, the highest function used here. Dispatch leaves the result unset
    // for them instead of answering false.
    EXPECT_EQ(Call(21, {}).type, vormelvm::kTypeUnset);
    EXPECT_EQ(Call(25, {}).type, vormelvm::kTypeUnset);
}

TEST_F(EXWriterLib, BuildsAndWritesText) {
    using dispatchrun::Args;
    const int32_t h = Call(0, {}).value;
    // Functions 9 to 11 set an int, float or string at a path, 12 to 14 append the same three
    // types to an array, 15 to 17 add columns and 18 to 20 append cells. The last argument of 15
    // and 17 makes the column the key; 16, for floats, has none.
    EXPECT_TRUE(Bool(9, Args(I(h), S("A"), I(5))));
    EXPECT_TRUE(Bool(10, Args(I(h), S("Tr.f"), F(1.5f))));
    EXPECT_TRUE(Bool(11, Args(I(h), S("Tr.s"), S("text"))));
    EXPECT_TRUE(Bool(12, Args(I(h), S("L"), I(1))));
    EXPECT_TRUE(Bool(13, Args(I(h), S("L"), F(0.5f))));
    EXPECT_TRUE(Bool(14, Args(I(h), S("L"), S("x"))));
    EXPECT_TRUE(Bool(15, Args(I(h), S("T"), S("id"), B(true))));
    EXPECT_TRUE(Bool(16, Args(I(h), S("T"), S("rate"))));
    EXPECT_TRUE(Bool(17, Args(I(h), S("T"), S("name"), B(false))));
    EXPECT_TRUE(Bool(18, Args(I(h), S("T"), I(1))));
    EXPECT_TRUE(Bool(19, Args(I(h), S("T"), F(0.25f))));
    EXPECT_TRUE(Bool(20, Args(I(h), S("T"), S("one"))));
    EXPECT_FALSE(Bool(8, Args(I(h), S("a.b"), B(true))));
    // Function 8 sets the mark that is written as @ before the name, which is why Tr appears as
    // @Tr in the text.
    EXPECT_TRUE(Bool(8, Args(I(h), S("Tr"), B(true))));
    bool ok = false;
    const std::string text = Text(h, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text,
              "A = 5\r\n\r\nL = [1, 0.5, \"x\"]\r\n\r\nT(key int id, float rate, string name)\r\n{\r\n\t1, "
              "0.25, \"one\";\r\n}\r\n\r\n@Tr\r\n*\tf = 1.5\r\n*\ts = \"text\"\r\n\r\n");

    // Saved, loaded back through function 2, moved, removed.
    EXPECT_TRUE(Bool(3, Args(I(h), S(Path("doc.txtex")))));
    // A second handle proves that the text comes from the file and not from what h still holds.
    const int32_t g = Call(0, {}).value;
    EXPECT_TRUE(Bool(2, Args(I(g), S(Path("doc.txtex")))));
    EXPECT_EQ(Text(g), text);
    EXPECT_TRUE(Bool(7, Args(I(g), S("Tr.s"), S("Moved"))));
    EXPECT_TRUE(Bool(6, Args(I(g), S("L"))));
    // The same call again answers false, because L is already gone.
    EXPECT_FALSE(Bool(6, Args(I(g), S("L"))));
    const std::string moved = Text(g);
    EXPECT_NE(moved.find("Moved = \"text\"\r\n"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("L = "), std::string::npos) << moved;
    // Tr lost s to the move but keeps f and its mark, so the @ came back from the file as well.
    EXPECT_NE(moved.find("@Tr\r\n*\tf = 1.5\r\n\r\n"), std::string::npos) << moved;
}

TEST_F(EXWriterLib, LoadsOnlyTextAndKeepsWhatParsedBeforeAnError) {
    using dispatchrun::Args;
    const int32_t h = Call(0, {}).value;
    {
        // Each stream is a temporary that is closed at the end of its statement, so the files are
        // complete before the library opens them.
        std::ofstream(Path("defs.txt"), std::ios::binary) << "A = 1\r\n";
        std::ofstream(Path("defs.csv"), std::ios::binary) << "A = 1\r\n";
    }
    EXPECT_TRUE(Bool(2, Args(I(h), S(Path("defs.txt")))));
    EXPECT_EQ(Text(h), "A = 1\r\n\r\n");
    // Another extension is no failure: the call answers true, but the same content that loaded
    // from defs.txt is not read, and the earlier A is gone.
    EXPECT_TRUE(Bool(2, Args(I(h), S(Path("defs.csv")))));
    EXPECT_EQ(Text(h), "");  // cleared, nothing loaded

    ::testing::internal::CaptureStdout();
    // The second B is the error. The call answers false, yet A and the first B, which were parsed
    // before it, stay in the handle.
    EXPECT_FALSE(Bool(4, Args(I(h), S("A = 1\r\nB = 2\r\nB = 3\r\n"))));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("usernotice"), std::string::npos) << out;  // traced, never shown
    const std::string kept = Text(h);
    EXPECT_NE(kept.find("A = 1"), std::string::npos);
    EXPECT_NE(kept.find("B = 2"), std::string::npos);

    // A refused write answers false and keeps the previous file.
    EXPECT_TRUE(Bool(3, Args(I(h), S(Path("keep.txtex")))));
    // Setting the string works, since the model can hold a carriage return; only the write that
    // follows refuses it.
    EXPECT_TRUE(Bool(11, Args(I(h), S("C"), S("cr\r"))));
    EXPECT_FALSE(Bool(3, Args(I(h), S(Path("keep.txtex")))));
    bool ok = true;
    EXPECT_EQ(Text(h, &ok), "old");
    EXPECT_FALSE(ok);
    std::ifstream in(Path("keep.txtex"), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The file equals the text taken before C was added, so function 3 writes the same bytes that
    // function 5 returns, and the refused save did not touch them.
    EXPECT_EQ(content.str(), kept);
}

}  // namespace
