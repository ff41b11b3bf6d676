// Binary EX images: what loads, what is refused and what the log says, with images written by
// the exbin tool (and raw bodies where the tool's model cannot express the fault).
#include "exfile/exbinary.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exdata.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/values.h"
#include "tests/support/buildpaths.h"
#include "tools/exbin/exbin.h"

namespace {

using exbin::SEntry;
using exbin::SValue;

// Builds binary EX images in memory, loads them through CEXBinaryAnalyser into a
// CDefineDataFactory, and compares the verdict, the exact log and the values left in the factory.
// Cases() lists the shapes and faults, and the parameterized test runs each of them through Load.
// An image comes from the exbin builder with some of its counts or lengths overridden, or from
// bytes put together with PutInt, PutString and RawEntry. The log matters as much as the verdict:
// it shows how far the reading got and in which order the nested parts gave up.
const std::string kData = "外部定義ファイル\nデータの読み込みに失敗しました。";
// Its second line names the header instead of the data, so a test can tell which stage refused the
// image.
const std::string kHeader = "外部定義ファイル\nヘッダの読み込みに失敗しました。";

// The analyser logs in cp932 while the expected texts here are UTF-8, so the log is converted
// before it is compared.
std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

// The line logged when reading fails inside an entry or node whose name is known. kData itself has
// no line end, so cases without a name add "\n" themselves.
std::string Named(const std::string& name) { return kData + "【" + name + "】\n"; }

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    // Lowest byte first: 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF. The shift is done on
    // the unsigned value, so a negative number needs no special case.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
}

// A length and then the bytes, with no terminator, so "c" takes five bytes and an empty string
// takes four.
void PutString(std::vector<uint8_t>& out, const std::string& s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// One raw entry: type, a size covering the rest, name field, value bytes.
std::vector<uint8_t> RawEntry(int32_t type, const std::string& name, const std::vector<uint8_t>& value) {
    // The part after the size field is built first because its length has to be written before it.
    // The name "s" with a four-byte value gives a rest of 5 + 4 = 9 bytes and an entry of 17.
    std::vector<uint8_t> rest;
    PutString(rest, name);
    rest.insert(rest.end(), value.begin(), value.end());
    std::vector<uint8_t> out;
    PutInt(out, type);
    PutInt(out, static_cast<int32_t>(rest.size()));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Leaves the row, column and cell counts unset. Cases that need a count that disagrees with the
// contents set it on the returned value.
SValue Table(std::vector<SValue::SColumn> columns, std::vector<std::vector<SValue>> rows) {
    SValue v;
    v.type = 4;
    v.columns = std::move(columns);
    v.rows = std::move(rows);
    return v;
}

// The key flag is stored as a number, 1 or 0, as the other flags of the builder's model are.
SValue::SColumn Column(int32_t type, const std::string& name, bool key = false) {
    SValue::SColumn c;
    c.type = type;
    c.name = name;
    c.key = key ? 1 : 0;
    return c;
}

std::string ReadString(exfile::CDefineDataFactory& f, const char* key) {
    common::CStringWrapper s;
    // The fallback differs from an empty string, so a value that was not found cannot pass for one
    // that was read as empty.
    f.GetString(&s, key, "<none>");
    return s.Text();
}

struct SLoad {
    bool ok;
    std::string log;  // UTF-8
};

// The caller owns the factory, so entries accepted before a failure can still be looked at. The
// analyser writes through the pointer to log, which is why the conversion waits until Analyse has
// returned.
SLoad Load(const std::vector<uint8_t>& image, exfile::CDefineDataFactory& factory) {
    std::string log;
    exfile::CEXBinaryAnalyser analyser(&log);
    const bool ok = analyser.Analyse(image.data(), image.size(), &factory);
    return {ok, Utf8(log)};
}

// One image with its expected outcome. The image is a function, so it is built when its test runs
// and not when the table is filled.
struct SCase {
    // Also becomes the test's name, where GoogleTest accepts only letters, digits and underscores
    // and needs each name to be unique.
    const char* name;
    std::function<std::vector<uint8_t>()> image;
    bool ok;
    std::string log;  // the exact log expected (UTF-8)
    // May be null when there is nothing to look at. It also runs after a refused load, to check
    // what was kept.
    std::function<void(exfile::CDefineDataFactory&)> check;
};

std::vector<SCase> Cases() {
    std::vector<SCase> cases;
    // With zero entries the body is not looked at: five bytes that form no entry, and a declared
    // length of 2147483647, still load as an empty set. HugeUnpackedLength shows the same length
    // refused once there is an entry to read.
    cases.push_back({"CountZeroIgnoresBody",
                     [] {
                         exbin::SImageOptions o;
                         o.unpackedLength = std::numeric_limits<int32_t>::max();
                         return exbin::BuildImageFromBody({1, 2, 3, 4, 5}, 0, o);
                     },
                     true, "", [](auto& f) { EXPECT_EQ(f.GetCount(), 0); }});
    // Four more header bytes than the reader needs must be skipped, or the body would be looked
    // for four bytes too early.
    cases.push_back({"SixteenBytePayload",
                     [] {
                         exbin::SImageOptions o;
                         o.headerExtra = {9, 9, 9, 9};
                         return exbin::BuildImage({{"a", exbin::Int(7)}}, o);
                     },
                     true, "", [](auto& f) { EXPECT_EQ(f.GetInt("a", 0), 7); }});
    cases.push_back({"StringWithNuls",
                     [] {
                         // The explicit length keeps the five zero bytes in the stored string;
                         // without it the constructor would stop at the first. On reading, the
                         // text ends there.
                         return exbin::BuildImage({{"s", exbin::String(std::string("abc\0\0\0\0\0", 8))}});
                     },
                     true, "", [](auto& f) { EXPECT_EQ(ReadString(f, "s"), "abc"); }});
    // The entry stays a float, type 2, and is converted on request. GetInt cuts 2.9 to 2 and does
    // not round it to 3.
    cases.push_back({"FloatTruncatesForInt",
                     [] {
                         return exbin::BuildImage({{"f", exbin::Float(2.9f)}});
                     },
                     true, "",
                     [](auto& f) {
                         EXPECT_EQ(f.GetType("f"), 2);
                         EXPECT_EQ(f.GetInt("f", 0), 2);
                         EXPECT_FLOAT_EQ(f.GetFloat("f", 0), 2.9f);
                     }});
    // Entries are added as they are read, so "ok" survives the failure of the entry after it.
    cases.push_back({"UnknownTypeSeven",
                     [] {
                         SValue v;
                         v.type = 7;
                         return exbin::BuildImage({{"ok", exbin::Int(1)}, {"bad", v}});
                     },
                     false, Named("bad"), [](auto& f) { EXPECT_EQ(f.GetInt("ok", 0), 1); }});
    // The first value stays and the second is refused. The log has only the message about the
    // duplicate, without the entry's name.
    cases.push_back({"DuplicateNames",
                     [] {
                         return exbin::BuildImage({{"x", exbin::Int(1)}, {"x", exbin::Int(2)}});
                     },
                     false, "定義名が重複しています\n", [](auto& f) { EXPECT_EQ(f.GetInt("x", 0), 1); }});
    // A name with a dot goes through the same check, with the same message.
    cases.push_back({"DuplicateDottedNames",
                     [] {
                         return exbin::BuildImage({{"a.b", exbin::Int(1)}, {"a.b", exbin::Int(2)}});
                     },
                     false, "定義名が重複しています\n", nullptr});
    cases.push_back({"RowsAbsentWithCellsPerRow",
                     [] {
                         SValue t = Table({Column(1, "id"), Column(3, "name")}, {});
                         t.rowCount = 0;
                         // Five cells do not fit the two columns, but with no rows there is
                         // nothing to compare, so the table loads with its columns.
                         t.cellsPerRow = 5;
                         return exbin::BuildImage({{"t", t}});
                     },
                     true, "",
                     [](auto& f) {
                         auto* t = f.GetTable("t");
                         ASSERT_NE(t, nullptr);
                         EXPECT_EQ(t->GetColumnCount(), 2);
                         EXPECT_EQ(t->GetRowCount(), 0);
                     }});
    cases.push_back({"NegativeColumnCountRowsFollow",
                     [] {
                         SValue t = Table({}, {{exbin::Int(4), exbin::String("x")}});
                         // A negative column count reads as none, and the rows follow at once. The
                         // row keeps both its cells although the table has no column for them, and
                         // a cell can still be read by position.
                         t.columnCount = -3;
                         return exbin::BuildImage({{"t", t}});
                     },
                     true, "",
                     [](auto& f) {
                         auto* t = f.GetTable("t");
                         ASSERT_NE(t, nullptr);
                         EXPECT_EQ(t->GetColumnCount(), 0);
                         EXPECT_EQ(t->GetRowCount(), 1);
                         EXPECT_EQ(t->GetInt(0, 0, 0), 4);
                     }});
    // A key column that cannot be indexed names itself and why.
    cases.push_back({"FloatKeyColumn",
                     [] {
                         return exbin::BuildImage({{"t", Table({Column(2, "k", true)}, {{exbin::Float(1)}})}});
                     },
                     false,
                     "２次元配列のkey【k】に【float】は使えません。keyの型は【int】か【string】です\n" + Named("t"),
                     nullptr});
    cases.push_back({"UntypedKeyColumn",
                     [] {
                         // Type 0 has its own message, asking for a type to be assigned, and is
                         // not reported as a wrong one.
                         return exbin::BuildImage({{"t", Table({Column(0, "k", true)}, {{exbin::Int(1)}})}});
                     },
                     false, "２次元配列のkey【k】に型を割り当ててください\n" + Named("t"), nullptr});
    cases.push_back(
        {"KeyColumnOfAnotherType",
         [] {
             // The table has no rows, so the refusal must come from the column itself. A type
             // without a name is shown by its number, 9.
             return exbin::BuildImage({{"t", Table({Column(9, "k", true)}, {})}});
         },
         false, "２次元配列のkey【k】の型【9】は使えません。keyの型は【int】か【string】です\n" + Named("t"), nullptr});
    cases.push_back(
        {"DuplicateKeys",
         [] {
             // The expected log has the complaint twice for one pair of equal keys, both times
             // with -1 for the line, before the entry's own line.
             return exbin::BuildImage({{"t", Table({Column(1, "k", true)}, {{exbin::Int(3)}, {exbin::Int(3)}})}});
         },
         false,
         "　  -1行目: テーブルのキー値が重複しています【値：3】\n"
         "　  -1行目: テーブルのキー値が重複しています【値：3】\n" +
             Named("t"),
         nullptr});
    cases.push_back({"HasValueTwoKeepsChildren",
                     [] {
                         exbin::SNode root;
                         // Only the flag 1 announces a value. With 2 the reader must go straight
                         // on to the children, or it would take their count for a value's type.
                         root.hasValue = 2;
                         root.value.push_back(exbin::Int(5));  // not written: the flag is not 1
                         root.children.push_back({"c", exbin::Node(exbin::Int(9))});
                         return exbin::BuildImage({{"tr", exbin::Tree(root)}});
                     },
                     true, "",
                     [](auto& f) {
                         EXPECT_EQ(f.GetType("tr"), 6);
                         EXPECT_EQ(f.GetInt("tr.c", 0), 9);
                         auto* tree = f.GetTree("tr");
                         ASSERT_NE(tree, nullptr);
                         // The one value counted is the child's; the root has none of its own.
                         EXPECT_EQ(tree->CountValues(), 1);
                     }});
    cases.push_back({"ArrayElementHoldsTree",
                     [] {
                         exbin::SNode root;
                         root.children.push_back({"leaf", exbin::Node(exbin::String("v"))});
                         return exbin::BuildImage({{"arr", exbin::Array({exbin::Int(1), exbin::Tree(root)})}});
                     },
                     true, "",
                     [](auto& f) {
                         // The cast reaches GetElement and GetType of the concrete array.
                         auto* a = dynamic_cast<exfile::CDefineDataArray*>(f.GetArray("arr"));
                         ASSERT_NE(a, nullptr);
                         ASSERT_EQ(a->GetCount(), 2);
                         // The element reports type 6, the same as a tree stored directly as an
                         // entry.
                         EXPECT_EQ(a->GetType(1), 6);
                         auto* tree = a->GetElement(1)->GetTree();
                         ASSERT_NE(tree, nullptr);
                         common::CStringWrapper s;
                         tree->GetString(&s, "leaf", "");
                         EXPECT_EQ(s.Text(), "v");
                     }});
    // The inner failure is logged first and the entry around it second, so the log reads from the
    // fault outwards.
    cases.push_back({"NodeValueFailureNamesNodeThenEntry",
                     [] {
                         SValue bad;
                         bad.type = 9;
                         exbin::SNode root;
                         root.children.push_back({"n1", exbin::Node(bad)});
                         return exbin::BuildImage({{"top", exbin::Tree(root)}});
                     },
                     false, Named("n1") + Named("top"), nullptr});
    cases.push_back({"NegativeCountsAreEmpty",
                     [] {
                         SValue arr = exbin::Array({});
                         // The counts -5, -1 and -3 must each read as zero. Taken as unsigned they
                         // would ask for billions of elements.
                         arr.elementCount = -5;
                         exbin::SNode root;
                         root.childCount = -1;
                         SValue t = Table({Column(1, "a")}, {});
                         t.rowCount = -3;
                         t.cellsPerRow = 1;
                         return exbin::BuildImage({{"arr", arr}, {"tr", exbin::Tree(root)}, {"t", t}});
                     },
                     true, "",
                     [](auto& f) {
                         EXPECT_EQ(f.GetArray("arr")->GetCount(), 0);
                         EXPECT_EQ(f.GetTree("tr")->CountTrees() + f.GetTree("tr")->CountValues(), 0);
                         EXPECT_EQ(f.GetTable("t")->GetRowCount(), 0);
                     }});
    cases.push_back({"TableDefaultOfTableType",
                     [] {
                         // A default must be a plain value: a column of type 4, a table, that
                         // claims to have one makes the whole table fail.
                         SValue::SColumn c = Column(4, "c");
                         c.hasDefault = 1;
                         return exbin::BuildImage({{"t", Table({c}, {})}});
                     },
                     false, Named("t"), nullptr});
    cases.push_back({"DuplicateColumn",
                     [] {
                         // The types differ, so the name alone makes the clash. Unlike the key
                         // faults above, the log gives no reason, only the entry.
                         return exbin::BuildImage({{"t", Table({Column(1, "c"), Column(3, "c")}, {})}});
                     },
                     false, Named("t"), nullptr});
    cases.push_back({"SecondKeyColumn",
                     [] {
                         // Both columns would be good keys alone, 1 and 3 being int and string;
                         // having two is the fault.
                         return exbin::BuildImage({{"t", Table({Column(1, "a", true), Column(3, "b", true)}, {})}});
                     },
                     false, Named("t"), nullptr});
    cases.push_back({"WrongMagic",
                     [] {
                         exbin::SImageOptions o;
                         // A wrong magic is refused in silence: an empty log with a false result
                         // means the data was not recognised as an image at all.
                         o.headerMagic = "EXTG";
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, "", nullptr});
    cases.push_back({"WrongVersion",
                     [] {
                         exbin::SImageOptions o;
                         // A version the reader does not know is also refused without a line in
                         // the log.
                         o.version = 2;
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, "", nullptr});
    cases.push_back({"EntrySizeZero",
                     [] {
                         SEntry e{"a", exbin::Int(1)};
                         // A size of zero fails with an empty log, whereas a size that is negative
                         // or runs past the end logs the data line.
                         e.size = 0;
                         return exbin::BuildImage({e});
                     },
                     false, "", nullptr});
    cases.push_back({"EntrySizePastEnd",
                     [] {
                         SEntry e{"a", exbin::Int(1)};
                         // The size is checked before the name is used, so the log line has no
                         // name in it.
                         e.size = 1000;
                         return exbin::BuildImage({e});
                     },
                     false, kData + "\n", nullptr});
    cases.push_back({"EntrySizeNegative",
                     [] {
                         SEntry e{"a", exbin::Int(1)};
                         // Checked as a signed number: compared with the bytes left as it is, -8
                         // would look small enough.
                         e.size = -8;
                         return exbin::BuildImage({e});
                     },
                     false, kData + "\n", nullptr});
    cases.push_back({"MoreEntriesThanBody",
                     [] {
                         exbin::SImageOptions o;
                         // One entry is there and two are announced. The first is kept; the search
                         // for the second finds the body used up.
                         o.entryCount = 2;
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, kData + "\n", [](auto& f) { EXPECT_EQ(f.GetInt("a", 0), 1); }});
    cases.push_back({"NegativeStringLength",
                     [] {
                         std::vector<uint8_t> v;
                         // Written by hand because the builder takes a string's length from its
                         // text. The name was read before the bad length, so the log can show it.
                         PutInt(v, -1);
                         return exbin::BuildImageFromBody(RawEntry(3, "s", v), 1);
                     },
                     false, Named("s"), nullptr});
    cases.push_back({"OversizedStringLength",
                     [] {
                         std::vector<uint8_t> v;
                         // Close to the largest int, so a check that adds it to the current
                         // position in 32 bits would overflow and might let it through.
                         PutInt(v, 0x7FFFFFF0);
                         return exbin::BuildImageFromBody(RawEntry(3, "s", v), 1);
                     },
                     false, Named("s"), nullptr});
    cases.push_back({"NegativeHeaderLength",
                     [] {
                         auto image = exbin::BuildImage({{"a", exbin::Int(1)}});
                         // Bytes 4 to 7, right after the magic, hold the header's length; filled
                         // with FF they read as -1. This is the case that logs the header line and
                         // not the data line.
                         std::memset(image.data() + 4, 0xFF, 4);
                         return image;
                     },
                     false, kHeader + "\n", nullptr});
    cases.push_back({"NegativePackedLength",
                     [] {
                         exbin::SImageOptions o;
                         // The packed length comes after the header has been accepted, so the
                         // failure counts as one of the data.
                         o.packedLength = -1;
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, kData + "\n", nullptr});
    cases.push_back({"PackedLengthPastEnd",
                     [] {
                         exbin::SImageOptions o;
                         // 1048576 bytes are promised and the image has far fewer, so the length
                         // must be compared with what is left before the stream is touched.
                         o.packedLength = 1 << 20;
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, kData + "\n", nullptr});
    cases.push_back({"NegativeUnpackedLength",
                     [] {
                         exbin::SImageOptions o;
                         // A negative length must be refused before it becomes the size of a
                         // buffer.
                         o.unpackedLength = -4;
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, kData + "\n", nullptr});
    // Refused before the buffer exists: nothing of 2 GiB is allocated.
    cases.push_back({"HugeUnpackedLength",
                     [] {
                         exbin::SImageOptions o;
                         o.unpackedLength = std::numeric_limits<int32_t>::max();
                         return exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                     },
                     false, kData + "\n", nullptr});
    // The inflate's own verdict is not asked: what it produced is read, entry by entry.
    cases.push_back({"DamagedChecksumStillReadsTheEntries",
                     [] {
                         auto image = exbin::BuildImage({{"a", exbin::Int(1)}});
                         image.back() ^= 0x55;  // breaks the checksum, not the data
                         return image;
                     },
                     true, "", [](auto& f) { EXPECT_EQ(f.Find("a")->ReadInt(0), 1); }});
    cases.push_back({"BodyThatDoesNotInflate",
                     [] {
                         auto image = exbin::BuildImage({{"a", exbin::Int(1)}});
                         image[32] ^= 0xFF;  // the stream's first byte: nothing inflates, the zeros fail
                         return image;
                     },
                     false, "", nullptr});
    // Bytes past what the stream yields read as zeros without being stored: a string whose
    // length reaches into them keeps the text before them.
    cases.push_back({"StringRunsIntoTheZeroTail",
                     [] {
                         std::vector<uint8_t> value;
                         PutInt(value, 100);
                         value.insert(value.end(), {'a', 'b', 'c'});
                         const std::vector<uint8_t> body = RawEntry(3, "s", value);
                         exbin::SImageOptions o;
                         // The body is 20 bytes: 8 for type and size, 5 for the name, 4 for the
                         // length and 3 of text. The string's 100 bytes start at offset 17 and end
                         // at 117, exactly the declared length, so 97 of them are zeros.
                         o.unpackedLength = static_cast<int32_t>(body.size()) + 97;
                         return exbin::BuildImageFromBody(body, 1, o);
                     },
                     true, "", [](auto& f) { EXPECT_EQ(ReadString(f, "s"), "abc"); }});
    cases.push_back({"BodyPastItsBound",
                     [] {
                         exbin::SImageOptions o;
                         // One byte over the limit, 67108865. The packed length is set to 67108,
                         // about a thousandth of that, since an image with few packed bytes fails
                         // as HugeUnpackedLength does, without the line about the limit.
                         o.unpackedLength = formatconst::kEXMaxBodyBytes + 1;
                         o.packedLength = formatconst::kEXMaxBodyBytes / 1000;
                         auto image = exbin::BuildImage({{"a", exbin::Int(1)}}, o);
                         // Pads the image with zeros so that the promised packed bytes are really
                         // there and the case does not fail as PackedLengthPastEnd does.
                         image.resize(image.size() + static_cast<size_t>(*o.packedLength), 0);
                         return image;
                     },
                     false, kData + "\n展開後のデータが大きすぎます【上限 67108864 バイト】\n", nullptr});
    const std::vector<exbin::SEntry> two = {{"a", exbin::Int(1)}, {"b", exbin::Int(2)}};
    // Measured with the builder, so the two lengths below stay right if the entry layout changes.
    // The lambdas take both by value because they run after this function has returned.
    const auto bodySize = static_cast<int32_t>(exbin::BuildBody(two).size());
    cases.push_back({"DeclaredLengthLongerThanTheBody",
                     [two, bodySize] {
                         exbin::SImageOptions o;
                         // The 64 bytes past the last entry are not an error: reading stops after
                         // the announced number of entries.
                         o.unpackedLength = bodySize + 64;
                         return exbin::BuildImage(two, o);
                     },
                     true, "", [](auto& f) { EXPECT_EQ(f.Find("b")->ReadInt(0), 2); }});
    cases.push_back({"DeclaredLengthCutsAnEntry",
                     [two, bodySize] {
                         exbin::SImageOptions o;
                         // Removes the last two bytes of the second entry, so its size reaches
                         // past the declared end. The log is the nameless line seen in
                         // EntrySizePastEnd.
                         o.unpackedLength = bodySize - 2;
                         return exbin::BuildImage(two, o);
                     },
                     false, kData + "\n", nullptr});
    cases.push_back({"HugeArrayCount",
                     [] {
                         SValue arr = exbin::Array({exbin::Int(1)});
                         // The one element is good, so the failure comes from the elements that
                         // are not there. The count must not be used to reserve room first.
                         arr.elementCount = std::numeric_limits<int32_t>::max();
                         return exbin::BuildImage({{"arr", arr}});
                     },
                     false, Named("arr"), nullptr});
    cases.push_back({"HugeChildCount",
                     [] {
                         exbin::SNode root;
                         // The same for a node: no child follows the count, and the first attempt
                         // to read one has to fail.
                         root.childCount = std::numeric_limits<int32_t>::max();
                         return exbin::BuildImage({{"tr", exbin::Tree(root)}});
                     },
                     false, Named("tr"), nullptr});
    cases.push_back({"HugeCountOfEmptyRows",
                     [] {
                         SValue t = Table({}, {});
                         // Rows without cells take no bytes, so running out of data cannot stop
                         // the loop. The count needs a limit of its own.
                         t.rowCount = std::numeric_limits<int32_t>::max();
                         t.cellsPerRow = 0;
                         return exbin::BuildImage({{"t", t}});
                     },
                     false, Named("t"), nullptr});
    cases.push_back({"FewEmptyRowsLoad",
                     [] {
                         SValue t = Table({}, {});
                         // The counterpart of the case above: rows without cells are allowed as
                         // such, and two of them load.
                         t.rowCount = 2;
                         t.cellsPerRow = 0;
                         return exbin::BuildImage({{"t", t}});
                     },
                     true, "", [](auto& f) { EXPECT_EQ(f.GetTable("t")->GetRowCount(), 2); }});
    cases.push_back({"HugeRowCountWithCells",
                     [] {
                         SValue t = Table({Column(1, "a")}, {{exbin::Int(1)}});
                         // Here each row needs bytes, and they end after the first row.
                         t.rowCount = std::numeric_limits<int32_t>::max();
                         return exbin::BuildImage({{"t", t}});
                     },
                     false, Named("t"), nullptr});
    // Nesting far past any real file: refused without exhausting the stack.
    cases.push_back({"DeepArrays",
                     [] {
                         // Each level adds 12 bytes, so the value is about 2.4 MB. The element
                         // size is 4 at each level although all the deeper levels lie inside it,
                         // so the refusal must not depend on that field.
                         std::vector<uint8_t> v;
                         for (int d = 0; d < 200000; ++d) {
                             PutInt(v, 1);  // count
                             PutInt(v, 5);  // element type
                             PutInt(v, 4);  // element size
                         }
                         // The innermost array is empty, which makes the data complete: depth is
                         // the only thing wrong with it.
                         PutInt(v, 0);
                         return exbin::BuildImageFromBody(RawEntry(5, "deep", v), 1);
                     },
                     false, Named("deep"), nullptr});
    cases.push_back({"DeepNodes",
                     [] {
                         // The same depth through tree nodes, at 13 bytes a level: two counts and
                         // the child's name.
                         std::vector<uint8_t> v;
                         PutString(v, "tree");
                         for (int d = 0; d < 200000; ++d) {
                             PutInt(v, 0);  // no value
                             PutInt(v, 1);  // one child
                             PutString(v, "c");
                         }
                         // The last node has neither value nor children, so here too only the
                         // depth is at fault.
                         PutInt(v, 0);
                         PutInt(v, 0);
                         return exbin::BuildImageFromBody(RawEntry(6, "deep", v), 1);
                     },
                     false, Named("deep"), nullptr});
    // A count past the bytes left is read as the format reads it, record by record: where the bytes
    // run out inside a tree node's value, the node's own line comes before the entry's.
    {
        // A tree (its name field, then a root node) whose root value is an int cut off.
        const auto cutTree = [](std::vector<uint8_t>& v) {
            PutString(v, "");
            PutInt(v, 1);  // has a value
            PutInt(v, 1);  // an int
            PutInt(v, 4);  // its size
            // The bytes end after this empty name, where the int's four bytes should follow. The
            // root's name is empty, so its log line shows empty brackets.
            PutString(v, "");
        };
        cases.push_back({"ArrayCountPastTheBytesLogsTheNode",
                         [cutTree] {
                             std::vector<uint8_t> v;
                             // A reader that compared 1000 with the bytes left would refuse the
                             // array at once and log only the entry. The expected log has the
                             // node's line first, so the first element must really be read.
                             PutInt(v, 1000);  // elements
                             PutInt(v, 6);     // the first a tree
                             PutInt(v, 4);
                             cutTree(v);
                             return exbin::BuildImageFromBody(RawEntry(5, "C", v), 1);
                         },
                         false, Named("") + Named("C"), nullptr});
        cases.push_back({"RowCountPastTheBytesLogsTheNode",
                         [cutTree] {
                             std::vector<uint8_t> v;
                             // The same order for a table: with no columns to read, the reader
                             // reaches the first cell, a tree, and fails inside it.
                             PutInt(v, 0);     // no columns
                             PutInt(v, 1000);  // rows
                             PutInt(v, 1);     // a cell each
                             PutInt(v, 6);     // the first a tree
                             cutTree(v);
                             return exbin::BuildImageFromBody(RawEntry(4, "C", v), 1);
                         },
                         false, Named("") + Named("C"), nullptr});
        cases.push_back({"ChildCountPastTheBytesLogsTheNode",
                         [] {
                             std::vector<uint8_t> v;
                             // The cut value belongs to the child x here, not to the root, so the
                             // first log line carries the child's name.
                             PutString(v, "");
                             PutInt(v, 0);     // the root has no value
                             PutInt(v, 1000);  // children
                             PutString(v, "x");
                             PutInt(v, 1);  // the first has an int value, cut off
                             PutInt(v, 1);
                             PutInt(v, 4);
                             PutString(v, "");
                             return exbin::BuildImageFromBody(RawEntry(6, "C", v), 1);
                         },
                         false, Named("x") + Named("C"), nullptr});
    }
    cases.push_back({"AllowedNesting",
                     [] {
                         SValue v = exbin::Int(42);
                         // Wraps the value in one more array on each pass, a hundred in all. This
                         // depth must load, so a limit on nesting has to lie above it and below
                         // the depth of DeepArrays.
                         for (int d = 0; d < 100; ++d) v = exbin::Array({v});
                         return exbin::BuildImage({{"n", v}});
                     },
                     true, "",
                     [](auto& f) {
                         exfile::CDefineData* d = f.Find("n");
                         // Takes the arrays off again one by one. The walk stops with null at the
                         // first level that is no array, which the assertion then reports instead
                         // of a crash.
                         for (int k = 0; k < 100 && d; ++k) d = d->GetArray() ? d->GetArray()->GetElement(0) : nullptr;
                         ASSERT_NE(d, nullptr);
                         EXPECT_EQ(d->ReadInt(0), 42);
                     }});
    return cases;
}

// Has no state of its own; it ties the list of cases to the test below.
class BinaryImage : public testing::TestWithParam<SCase> {};

TEST_P(BinaryImage, LoadsAsExpected) {
    const SCase& c = GetParam();
    exfile::CDefineDataFactory factory;
    const SLoad r = Load(c.image(), factory);
    EXPECT_EQ(r.ok, c.ok);
    // Compared after good loads as well: an accepted image must leave the log empty.
    EXPECT_EQ(r.log, c.log);
    // Runs whatever the verdict was, since some refused images must still leave their first
    // entries in the factory.
    if (c.check) c.check(factory);
}

// Names each test after its case instead of its position in the list, so adding a case does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, BinaryImage, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SCase>& i) { return std::string(i.param.name); });

TEST(BinaryImageTest, EveryKindRoundTrips) {
    SValue::SColumn name = Column(3, "name");
    // The flag and the value are set separately: the flag announces that a default follows, and
    // the vector holds it.
    name.hasDefault = 1;
    name.defaultValue.push_back(exbin::String("none"));
    SValue t = Table({Column(1, "id", true), name},
                     {{exbin::Int(10), exbin::String("ten")}, {exbin::Int(20), exbin::String("twenty")}});
    exbin::SNode root;
    root.children.push_back({"size", exbin::Node(exbin::Int(3))});
    exbin::SNode inner;
    // A name with a space, to check that a path can still reach it; it has to be quoted there, as
    // in tr.inner."x y".
    inner.children.push_back({"x y", exbin::Node(exbin::Float(1.5f))});
    root.children.push_back({"inner", inner});
    const auto image = exbin::BuildImage({{"i", exbin::Int(-5)},
                                          {"s", exbin::String("\x82\xa0")},
                                          {"t", t},
                                          {"a", exbin::Array({exbin::Int(1), exbin::String("b")})},
                                          {"tr", exbin::Tree(root)}});
    exfile::CDefineDataFactory f;
    ASSERT_TRUE(Load(image, f).ok);
    EXPECT_EQ(f.GetInt("i", 0), -5);
    // The two bytes must come back as they were stored, with no conversion of the character set on
    // the way.
    EXPECT_EQ(ReadString(f, "s"), "\x82\xa0");
    auto* table = f.GetTable("t");
    ASSERT_NE(table, nullptr);
    // Looks up the key value 20 and gives the row's position, so the index was built from the
    // column marked as key while loading.
    EXPECT_EQ(table->FindIntKeyRow(20), 1);
    common::CStringWrapper s;
    table->GetString(&s, 1, 1, "");
    EXPECT_EQ(s.Text(), "twenty");
    // The formats are reached through the concrete class. Index 1 is the column "name", the one
    // with the default.
    auto* formats = dynamic_cast<exfile::CDefineDataTable*>(table)->GetFormats().GetAt(1);
    EXPECT_TRUE(formats->hasDefault);
    EXPECT_EQ(formats->GetDefaultString(), "none");
    EXPECT_EQ(f.GetArray("a")->GetCount(), 2);
    EXPECT_EQ(f.GetInt("tr.size", 0), 3);
    EXPECT_FLOAT_EQ(f.GetFloat("tr.inner.\"x y\"", 0), 1.5f);
    // A node without a value of its own reports type 7. That code exists only in the loaded model:
    // UnknownTypeSeven shows that an image may not store it.
    EXPECT_EQ(f.GetType("tr.inner"), 7);
}

TEST(BinaryImageTest, WrittenFileLoads) {
    const std::filesystem::path dir = std::filesystem::path(TAMSEL_TEST_TMP) / "exbinary_written_file";
    // Clears what an earlier run left, so the test cannot pass by reading an old file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "codeEX.ex").string();
    std::string error;
    ASSERT_TRUE(exbin::WriteImage(path, {{"n", exbin::Int(12)}}, {}, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    exfile::CDefineDataFactory f;
    ASSERT_TRUE(Load(bytes, f).ok);
    EXPECT_EQ(f.GetInt("n", 0), 12);
    // The folder "missing" was not created, so the file cannot be opened. The writer has to return
    // false and fill in the error text.
    EXPECT_FALSE(exbin::WriteImage((dir / "missing" / "x.ex").string(), {}, {}, &error));
    EXPECT_FALSE(error.empty());
}

// Every element is an object of the model however few bytes stored it: a load makes at most
// kEXMaxValues of them (here the entry, its array and the elements).
TEST(BinaryImageTest, ValuesPastTheCapFail) {
    // The two sides of the limit, 1048576. The entry and its array count as two values, so 1048574
    // elements just fit and one more does not.
    for (const int32_t elements : {formatconst::kEXMaxValues - 2, formatconst::kEXMaxValues - 1}) {
        SCOPED_TRACE(elements);
        std::vector<uint8_t> value;
        PutInt(value, elements);
        // Each element is 12 bytes: type int, size 4 and the number. That makes about 12.6 MB,
        // well below the body's own limit of 67108864, so it is the number of values that decides.
        for (int32_t i = 0; i < elements; ++i) {
            PutInt(value, 1);
            PutInt(value, 4);
            PutInt(value, i);
        }
        exfile::CDefineDataFactory factory;
        const SLoad r = Load(exbin::BuildImageFromBody(RawEntry(5, "arr", value), 1), factory);
        if (elements == formatconst::kEXMaxValues - 2) {
            EXPECT_TRUE(r.ok) << r.log;
            EXPECT_EQ(factory.GetArray("arr")->GetCount(), elements);
        } else {
            EXPECT_FALSE(r.ok);
            // The entry's line comes first and the reason after it, the reverse of the order for
            // key columns.
            EXPECT_EQ(r.log, Named("arr") + "定義データが多すぎます【上限 1048576 個】\n");
        }
    }
}

TEST(BinaryImageTest, EmptyRangeFails) {
    exfile::CDefineDataFactory f;
    std::string log;
    exfile::CEXBinaryAnalyser analyser(&log);
    // No data at all must be refused before a byte is read through the null pointer.
    EXPECT_FALSE(analyser.Analyse(nullptr, 0, &f));
    const uint8_t one = 0;
    // The pointer is good this time, so the length of zero alone has to be enough for the refusal.
    EXPECT_FALSE(analyser.Analyse(&one, 0, &f));
}

TEST(BinaryImageTest, ScrambleRotatesByBitCountAndReverses) {
    std::vector<uint8_t> all(256);
    // Holds each byte value once, at the index of the same number. The counter is an int because a
    // byte could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
    std::vector<uint8_t> s = all;
    exbin::ScrambleBytes(s);
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        // Rotating a byte moves its bits without changing how many are set. Comparing by index
        // also checks that no byte changes its place.
        EXPECT_EQ(std::popcount(s[b]), std::popcount(all[b]));
        changed += s[b] != all[b];
    }
    // Not all bytes can change, since 0 and 255 look the same after a rotation. More than half is
    // enough to show that the scrambling does something.
    EXPECT_GT(changed, 128);
    // The builder scrambles and the loader's own code undoes it, so this ties the two together for
    // all 256 byte values.
    exfile::UnscrambleBytes(s);
    EXPECT_EQ(s, all);
}

}  // namespace
