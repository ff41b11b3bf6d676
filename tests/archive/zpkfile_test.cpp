/*
 * Checks CZPKFile, which reads named entries out of one or several version 2 and 3 archives,
 * against small archive images written to a temporary game folder. Single situations are rows of
 * kEdgeCases: EdgeParams pairs a row with each version it lists, and the ZpkEdge body writes the
 * files, opens them in order, compares answer and trace, then runs the row's own check. The later
 * tests compare the two versions, cross the size bounds, rewrite files between opens and load from
 * several threads. The last one needs no files and tests the rules that turn a name into its
 * lookup key.
 */
#include "archive/zpkfile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/sjis.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/processwide.h"
#include "tests/archive/zpkfixtures.h"
#include "tests/support/paramname.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

using namespace zpktest;
using zpkfactory::CZPKFile;
using zpkpack::SEntry;

// Trace texts (UTF-8, as the debugger capture receives them); the archive name follows.
constexpr const char kMsgOpen[] = "ZPKファイルのオープンに失敗しました。【";
// This text has no full stop before the bracket, unlike the other three; the traces are compared
// byte for byte.
constexpr const char kMsgVersion[] = "ZPKファイルのバージョン確認に失敗しました【";
constexpr const char kMsgHeader[] = "ZPKファイルのヘッダ解析に失敗しました。【";
constexpr const char kMsgInfo[] = "ZPKファイルのファイルインフォ解析に失敗しました。【";

// A maxSize of 0 asks for the whole entry. nullopt means Load gave null, which an empty entry must
// not do.
std::optional<std::string> LoadText(CZPKFile& zpk, const char* name, uint32_t maxSize = 0) {
    common::CInterfacePtr<IMemory> m(zpk.Load(name, maxSize));
    if (m.IsNull()) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(m->GetData()), static_cast<size_t>(m->GetSize()));
}

std::string EntryName(CZPKFile& zpk, int32_t i) {
    // The wrapper starts with a text no archive here holds, so an expected "" proves that a bad
    // index overwrote it instead of leaving it alone.
    common::CStringWrapper s("unchanged");
    zpk.GetEntryName(&s, i);
    return s.GetString();
}

std::string FoundName(CZPKFile& zpk, int32_t i) {
    // Pre-filled for the same reason as in EntryName.
    common::CStringWrapper s("unchanged");
    zpk.GetFoundName(&s, i);
    return s.GetString();
}

// The game folder is a fresh temp folder; archives are written there by name.
class ZpkTest : public testsupport::TempDirTest {
protected:
    // The old folder is saved before the body replaces it, and the destructor restores it for
    // whatever runs next in the process.
    ZpkTest() : TempDirTest("zpk"), saved_(mainsystem::GameFolder()) { mainsystem::SetGameFolder(root_.string()); }
    ~ZpkTest() override { mainsystem::SetGameFolder(saved_); }

public:
    using TempDirTest::N;

    // Written beside and renamed into place, as an update lands: a rewrite is a file of its own
    // whatever the clock's grain.
    void Put(const std::string& file, const std::vector<uint8_t>& bytes) const {
        // The unnamed stream closes at the end of this statement, so all bytes are written before
        // the rename moves the file.
        std::ofstream(N(file + ".new"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The rename replaces a file already at that name, which is what lets tests call Put twice
        // for one archive.
        std::filesystem::rename(N(file + ".new"), N(file));
    }

protected:
    testing_shell::ShellStateGuard trace_;

private:
    std::string saved_;
};

// ---- The edge cases, one table ------------------------------------------------------------

struct EdgeCase {
    const char* name;
    // The row runs once for each version listed, as a test of its own.
    std::vector<int> versions;
    // Writes the files (for the given version) and returns the paths to open, in order.
    std::vector<std::string> (*setup)(ZpkTest& t, int version);
    bool lastOpen;               // what the last Open answers (the ones before must succeed)
    const char* message;         // trace text expected (archive name appended), or null for none
    // The name as traced has its extension replaced but keeps folder and case: opening
    // "sub\missing.png" reports "sub\missing.zpk".
    const char* messageArchive;  // the archive name inside 【】
    // May be null when the open's answer and its trace are all there is to check.
    void (*check)(CZPKFile& zpk, ZpkTest& t);
};

// GoogleTest finds this by argument type and prints the row's name in failures; without it a row
// would show as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ZpkEdge : public ZpkTest, public ::testing::WithParamInterface<std::pair<EdgeCase, int>> {
public:
    using ZpkTest::Put;
};

// Rows cast their ZpkTest to ZpkEdge before calling this. That holds because setup is called only
// from the ZpkEdge test body, which passes itself.
std::vector<std::string> One(ZpkEdge& t, const std::string& file, const std::vector<uint8_t>& bytes) {
    t.Put(file, bytes);
    return {file};
}

const std::vector<uint8_t> k120 = [] {
    std::vector<uint8_t> v(120);
    // Multiplying by an odd number gives 120 different bytes (85 gives 255, 86 wraps to 2), so a
    // load that starts or stops at the wrong place cannot look right.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 3);
    return v;
}();

const EdgeCase kEdgeCases[] = {
    {"NamesMatchBlindToCaseExtensionAndSlash",
     {2, 3},
     [](ZpkTest& t, int v) {
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    Pack(v, {{"bg\\title.png", Bytes("TITLE")}, {"BG/Other.Bmp", Bytes("O")}}));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         // Four spellings of one entry, the third with an extension the archive never had.
         for (const char* n : {"BG/Title.PNG", "bg\\title", "bg\\title.bmp", "Bg/TITLE"}) {
             EXPECT_TRUE(z.Exists(n)) << n;
             EXPECT_EQ(LoadText(z, n), "TITLE") << n;
         }
         EXPECT_EQ(LoadText(z, "bg\\other.png"), "O");
         // One letter short of a stored name: a lookup needs the whole key, not a beginning of it.
         EXPECT_FALSE(z.Exists("bg\\titl"));
         EXPECT_FALSE(z.Exists(nullptr));
         // The folder is part of the key, so the bare file name finds nothing.
         EXPECT_EQ(LoadText(z, "title"), std::nullopt);
     }},
    {"NamesAreHandedOutInKeyForm",
     {2, 3},
     [](ZpkTest& t, int v) {
         // ア\表.PNG: 0x41 after a lead byte is no letter, 0x5C after one is no backslash.
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    Pack(v, {{"BG/Title.PNG", Bytes("T")}, {"\x83\x41/\x95\x5C.PNG", Bytes("K")}}));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_EQ(z.GetCount(), 2);
         EXPECT_EQ(EntryName(z, 0), "bg\\title");
         EXPECT_EQ(EntryName(z, 1), "\x83\x41\\\x95\x5C");
         EXPECT_EQ(EntryName(z, 2), "");
         EXPECT_EQ(EntryName(z, -1), "");
         // A null target: the call only has to return.
         z.GetEntryName(nullptr, 0);
         EXPECT_EQ(LoadText(z, "\x83\x41\\\x95\x5C"), "K");
         // 0x61 is 0x41 plus 0x20, what lower-casing without regard to lead bytes would make of
         // the trail byte. It belongs to another character, so the entry must not be found under
         // it.
         EXPECT_FALSE(z.Exists("\x83\x61\\\x95\x5C"));
     }},
    {"SizeZeroEntriesLoadAsEmptyBuffers",
     {2, 3},
     [](ZpkTest& t, int v) {
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", Pack(v, {{"a", {}}, {"b", Bytes("xyz")}, {"atend", {}}}));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         // An empty string, not nullopt: the entry is there and loads as a buffer of no bytes.
         EXPECT_EQ(LoadText(z, "a"), "");
         EXPECT_EQ(LoadText(z, "atend"), "") << "an empty entry at the very end of the file";
         EXPECT_EQ(LoadText(z, "b"), "xyz");
     }},
    {"MaxSizeCutsButNeverExtends",
     {2, 3},
     [](ZpkTest& t, int v) {
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", Pack(v, {{"e.qnt", k120}}));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         const std::string all(k120.begin(), k120.end());
         // The limit of 200 is above the 120 bytes stored, so the entry comes back at its own
         // length.
         EXPECT_EQ(LoadText(z, "e", 200), all);
         EXPECT_EQ(LoadText(z, "e", 0), all);
         EXPECT_EQ(LoadText(z, "e", 50), all.substr(0, 50));
         common::CInterfacePtr<IMemory> m(z.Load("e"));
         EXPECT_EQ(m->GetSize(), 120);
     }},
    {"EntryPastTheEndOfItsFileLoadsAsNull",
     {2, 3},
     [](ZpkTest& t, int v) {
         auto bytes = Pack(v, {{"first", Bytes("1234")}, {"last", Bytes("abcdef")}});
         // Drops the final "f": the table still promises six bytes for "last", and five are in the
         // file.
         bytes.pop_back();
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", bytes);
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         // The table lies before the data and is intact, so the name is known although the full
         // load fails.
         EXPECT_TRUE(z.Exists("last"));
         EXPECT_EQ(LoadText(z, "last"), std::nullopt);
         EXPECT_EQ(LoadText(z, "last", 5), "abcde") << "the part inside the file still loads";
         EXPECT_EQ(LoadText(z, "first"), "1234");
     }},
    {"OffsetThatWrapsPast4GiBIsNotReadFromTheStart",
     {2},
     [](ZpkTest& t, int) {
         // data offset 0xFFFFFF00 + stored 0x100 wraps to 0 in 32 bits: the header would come back.
         fileimage::CFileImageMaker table;
         PutV2Record(table, "wrap", 0x100, 8);
         // Here offset and data start add up to 0x1FFFFFEF0, more than 32 bits hold, and past the
         // file whether or not the sum is cut.
         PutV2Record(table, "far", 0xFFFFFFF0u, 0x20);
         SV2Layout l;
         l.count = 2;
         l.dataOffset = 0xFFFFFF00u;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("payload")));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_TRUE(z.Exists("wrap"));
         EXPECT_EQ(LoadText(z, "wrap"), std::nullopt);
         EXPECT_EQ(LoadText(z, "far"), std::nullopt);
     }},
    {"OffsetThatWrapsPast4GiBIsNotReadFromTheStartV3",
     {3},
     [](ZpkTest& t, int) {
         // 0xFFFFFFF8 is -8 in 32 bits, so adding it to the start of the data would point 8 bytes
         // before that, into the header. "ok" at offset 0 shows that the same file reads normally.
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    RawV3({{"wrap", 0xFFFFFFF8u, 4}, {"ok", 0, 3}}, 2, Bytes("abc")));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_EQ(LoadText(z, "wrap"), std::nullopt);
         EXPECT_EQ(LoadText(z, "ok"), "abc");
     }},
    {"SameNameInTwoFilesFirstWinsAndIsListedTwice",
     {2, 3},
     [](ZpkTest& t, int v) {
         auto& e = static_cast<ZpkEdge&>(t);
         e.Put("a.zpk", Pack(v, {{"x.png", Bytes("A")}, {"y", Bytes("Y")}}));
         e.Put("b.zpk", Pack(5 - v, {{"X.bmp", Bytes("B")}, {"z", Bytes("Z")}}));  // the other version
         // The first path has no extension and the second has one; both must reach the files
         // written above.
         return std::vector<std::string>{"a", "b.zpk"};
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_EQ(LoadText(z, "x"), "A");
         EXPECT_EQ(LoadText(z, "z"), "Z");
         // Four entries are listed but "x" is in both files, so three names count.
         EXPECT_EQ(z.GetCount(), 3);
         EXPECT_EQ(EntryName(z, 0), "x");
         // The list runs a's x and y, then b's x and z. Position 3 still answers although GetCount
         // is 3, so the count is not the length of the list.
         EXPECT_EQ(EntryName(z, 2), "x");
         EXPECT_EQ(EntryName(z, 3), "z");
         // Searches cover the first GetCount positions of the name list only.
         EXPECT_EQ(z.FindPrefix(""), 3);
         // Positions 0 to 2 hold x, y and x. The "z" at position 3 lies outside the search, which
         // is why the third hit is the second "x".
         EXPECT_EQ(FoundName(z, 2), "x");
     }},
    {"SamePathTwiceReadsTheFileOnce",
     {2, 3},
     [](ZpkTest& t, int v) {
         static_cast<ZpkEdge&>(t).Put("cg.zpk", Pack(v, {{"a", Bytes("A")}}));
         // One path only: the second open is made by the check, after it has removed the file.
         return std::vector<std::string>{"cg"};
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest& t) {
         // With the file gone, an open that had to read it again could not succeed.
         std::filesystem::remove(t.N("cg.zpk"));
         EXPECT_TRUE(z.Open("cg")) << "the file is not read again";
         EXPECT_EQ(z.GetCount(), 1);
         EXPECT_EQ(EntryName(z, 1), "") << "nothing added twice";
         EXPECT_EQ(LoadText(z, "a"), std::nullopt) << "entries are read from the file at each load";
     }},
    {"TableBrokenAfterKEntriesKeepsThem",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "e0", 0, 1);
         PutV2Record(table, "e1", 1, 1);
         PutV2Record(table, "e2", 2, 1);
         table.WriteInt32(4);  // half a record
         SV2Layout l;
         // The header promises five entries and the table holds three and a piece, so reading runs
         // out inside the fourth.
         l.count = 5;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("abc")));
     },
     false,
     kMsgInfo,
     "cg.zpk",
     [](CZPKFile& z, ZpkTest&) {
         // The open answered false, yet the three entries read before the break stay listed and
         // load.
         EXPECT_EQ(z.GetCount(), 3);
         EXPECT_EQ(LoadText(z, "e2"), "c");
     }},
    {"TableBrokenAfterKEntriesKeepsThemV3",
     {3},
     [](ZpkTest& t, int) {
         // The 5 is the stated number of entries, against three that are really given.
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    RawV3({{"e0", 0, 1}, {"e1", 1, 1}, {"e2", 2, 1}}, 5, Bytes("abc")));
     },
     false,
     kMsgInfo,
     "cg.zpk",
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_EQ(z.GetCount(), 3);
         EXPECT_EQ(LoadText(z, "e1"), "b");
     }},
    {"NameLongerThanItsFieldBreaksTheTable",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "good", 0, 1);
         // The last argument, 4, is less than the 8 letters of the name. The row expects reading
         // to end at this record and "good" before it to stay.
         PutV2Record(table, "longname", 0, 1, 4);
         SV2Layout l;
         l.count = 2;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("a")));
     },
     false,
     kMsgInfo,
     "cg.zpk",
     [](CZPKFile& z, ZpkTest&) { EXPECT_EQ(z.GetCount(), 1); }},
    {"FileUnder20Bytes",
     {2, 3},
     [](ZpkTest& t, int) {
         // The literal spells 4 letters, two 4-byte fields and 7 letters, 19 bytes in all, so the
         // file cannot reach 20. It fails at the version check although its mark is right.
         return One(static_cast<ZpkEdge&>(t), "tiny.zpk", Bytes("ZPKH\x01\0\0\0\x03\0\0\0abcdefg"));
     },
     false,
     kMsgVersion,
     "tiny.zpk",
     [](CZPKFile& z, ZpkTest&) { EXPECT_EQ(z.GetCount(), 0); }},
    {"WrongMagic",
     {2},
     [](ZpkTest& t, int) {
         auto bytes = Pack(2, {{"a", Bytes("A")}});
         // Spoils the last letter of the four-letter mark "ZPKH" and leaves the rest of the
         // archive valid.
         bytes[3] = 'X';
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", bytes);
     },
     false,
     kMsgVersion,
     "cg.zpk",
     nullptr},
    {"MissingFile",
     {2},
     [](ZpkTest&, int) { return std::vector<std::string>{"sub\\missing.png"}; },
     false,
     kMsgOpen,
     "sub\\missing.zpk",
     nullptr},
    {"BlockSizeBelowItsHeader",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "a", 0, 1);
         SV2Layout l;
         l.count = 1;
         l.blockSize = 8;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("a")));
     },
     false,
     kMsgHeader,
     "cg.zpk",
     nullptr},
    {"BlockSizeBeyondTheFile",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "a", 0, 1);
         SV2Layout l;
         l.count = 1;
         // Adding 16 or more to this in 32 bits wraps to a small number, so a limit test made on
         // such a sum would let it through.
         l.blockSize = 0xFFFFFFF0;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("a")));
     },
     false,
     kMsgHeader,
     "cg.zpk",
     nullptr},
    {"TableSizeNoStreamCanInflateTo",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "a", 0, 1);
         SV2Layout l;
         l.count = 1;
         l.tableSize = 0x7FFFFFF0;  // refused before a buffer of that size is made
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("a")));
     },
     false,
     kMsgHeader,
     "cg.zpk",
     nullptr},
    {"TableSizeThatDoesNotMatchTheStream",
     {2},
     [](ZpkTest& t, int) {
         fileimage::CFileImageMaker table;
         PutV2Record(table, "a", 0, 1);
         SV2Layout l;
         l.count = 1;
         // One more than the stream really unpacks to: a stream that ends early counts as a broken
         // header, not as a shorter table.
         l.tableSize = table.GetSize() + 1;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", RawV2(table.GetData(), l, Bytes("a")));
     },
     false,
     kMsgHeader,
     "cg.zpk",
     nullptr},
    {"Version3HeaderLengthZero",
     {3},
     [](ZpkTest& t, int) {
         // The length is given because the text is full of zero bytes. At 22 bytes the file is
         // past the 20-byte minimum, so the zero in bytes 4 to 7, the header length, is what
         // fails.
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    Bytes(std::string("ZPKH\0\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\0", 22)));
     },
     false,
     kMsgInfo,
     "cg.zpk",
     nullptr},
    {"Version3HeaderLengthBeyondTheFile",
     {3},
     [](ZpkTest& t, int) {
         auto bytes = Pack(3, {{"a", Bytes("A")}});
         // Bytes 4 to 7 hold the header length, lowest byte first. 0x7F in the top one makes it at
         // least 0x7F000000, over two billion, and still positive as a signed number.
         bytes[7] = 0x7F;
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", bytes);
     },
     false,
     kMsgInfo,
     "cg.zpk",
     nullptr},
    {"Version3CountsBeyondTheData",
     {3},
     [](ZpkTest& t, int) {
         fileimage::CFileImageBitMaker h;
         h.WriteInt32(3);
         // A single bit, after which the values no longer start on byte boundaries; hence the bit
         // writer for this part and the plain one for the file around it.
         h.WriteBits(1, 1);
         // The largest signed 32-bit value, in a header of a few bytes. The open has to fail on
         // the missing data, not trust the count.
         h.WriteInt32(0x7FFFFFFF);  // character map count
         h.WriteInt32(0);
         fileimage::CFileImageMaker f;
         f.WriteText("ZPKH");
         // The length is taken from the finished header, so it is correct and only the count
         // inside is wrong.
         f.WriteInt32(static_cast<int32_t>(h.GetSize()));
         f.WriteBytes(h.GetData().data(), static_cast<int32_t>(h.GetSize()));
         f.WriteInt32(0);
         return One(static_cast<ZpkEdge&>(t), "cg.zpk", f.TakeData());
     },
     false,
     kMsgInfo,
     "cg.zpk",
     nullptr},
    {"Searches",
     {2, 3},
     [](ZpkTest& t, int v) {
         // The entries are empty because only their names matter here. In key form they are
         // bg\title, bg\back, ev\bgm and sys\logo, in that order.
         return One(static_cast<ZpkEdge&>(t), "cg.zpk",
                    Pack(v, {{"bg\\title.png", {}}, {"BG\\back.png", {}}, {"ev/bgm.ogg", {}}, {"sys\\logo.png", {}}}));
     },
     true,
     nullptr,
     nullptr,
     [](CZPKFile& z, ZpkTest&) {
         EXPECT_EQ(z.FindContaining("BG"), 3) << "anywhere in the name, compared in key form";
         // Hits keep the order of the name list, so the one from "ev" comes third.
         EXPECT_EQ(FoundName(z, 2), "ev\\bgm");
         // The slash in the search text is turned like those in names, which leaves out "ev\bgm".
         EXPECT_EQ(z.FindPrefix("bg/"), 2);
         EXPECT_EQ(FoundName(z, 0), "bg\\title");
         EXPECT_EQ(FoundName(z, 1), "bg\\back");
         // The extension goes from the search text too; compared as written, "logo.png" could end
         // no key.
         EXPECT_EQ(z.FindSuffix("logo.png"), 1);
         EXPECT_EQ(FoundName(z, 0), "sys\\logo");
         // Longer than every name, so the place where a suffix would begin lies before the start
         // of the name.
         EXPECT_EQ(z.FindSuffix("a_name_longer_than_any_in_the_archive"), 0);
         EXPECT_EQ(FoundName(z, 0), "") << "a search clears the found list";
         // The empty text starts every name, so this search lists the whole archive.
         EXPECT_EQ(z.FindPrefix(""), 4);
         EXPECT_EQ(z.GetFoundCount(), 4);
         EXPECT_EQ(FoundName(z, 4), "");
         EXPECT_EQ(FoundName(z, -1), "");
         z.GetFoundName(nullptr, 0);
     }},
};

std::vector<std::pair<EdgeCase, int>> EdgeParams() {
    std::vector<std::pair<EdgeCase, int>> out;
    // Rows are copied into the pairs, so a parameter does not point back into the table.
    for (const EdgeCase& c : kEdgeCases)
        for (int v : c.versions) out.emplace_back(c, v);
    return out;
}

TEST_P(ZpkEdge, Case) {
    const auto& [c, version] = GetParam();
    // Needs at least one path back, since the last one is taken with back() below.
    const std::vector<std::string> paths = c.setup(*this, version);
    common::CInterfacePtr<CZPKFile> zpk(new CZPKFile());
    // Opens all but the last path. With a single path the loop does nothing, and that path's
    // answer is compared with the row's.
    for (size_t i = 0; i + 1 < paths.size(); ++i) ASSERT_TRUE(zpk->Open(paths[i])) << paths[i];
    EXPECT_EQ(zpk->Open(paths.back()), c.lastOpen);
    if (c.message) {
        const std::string first = std::string(c.message) + c.messageArchive + "】\n";
        // Only the beginning is compared exactly; the text after it holds a full path and differs
        // between runs.
        EXPECT_EQ(trace_.debugger.substr(0, first.size()), first);
        // The line after the system's names the file and the cause.
        EXPECT_NE(trace_.debugger.find("zpk: ", first.size()), std::string::npos) << trace_.debugger;
    } else
        EXPECT_EQ(trace_.debugger, "");
    // Runs after the trace was compared, because a check may open archives again and add to it.
    if (c.check) c.check(*zpk.Get(), *this);
}

INSTANTIATE_TEST_SUITE_P(Archive, ZpkEdge, ::testing::ValuesIn(EdgeParams()),
                         [](const ::testing::TestParamInfo<std::pair<EdgeCase, int>>& info) {
                             // Names must differ within a suite, so the version is appended:
                             // "Searches" gives one name with _v2 and one with _v3.
                             return testsupport::TestName(std::string(info.param.first.name) + "_v" +
                                                          std::to_string(info.param.second));
                         });

// An archive that does not open is traced with what is wrong with it. Every such archive (an
// all-zero file of 5 GiB among them) was told as "not found".
TEST_F(ZpkTest, AnArchiveThatDoesNotOpenIsToldWhy) {
    std::filesystem::create_directories(N("folder.zpk"));
    // An empty file first, because resize_file works only on one that exists.
    std::ofstream(N("huge.zpk")).close();
    // 5 times 2^30 is 5368709120, above the limit of 2^32 - 2. The shift is done in 64 bits since
    // the result does not fit in 32.
    std::filesystem::resize_file(N("huge.zpk"), uint64_t{5} << 30);  // zeros that take no disk
    // 4096 bytes are well past the minimum size, so the missing mark is the one cause left to
    // tell.
    Put("zeros.zpk", std::vector<uint8_t>(4096, 0));
    const std::pair<std::string, std::string> cases[] = {
        {"gone", "not found"},
        {"folder", "a folder, not a file"},
        {"huge", "5368709120 bytes, more than the 4294967294 a file read here may have"},
        {"zeros", "not a ZPK archive of version 2 or 3 (no ZPKH header)"},
    };
    for (const auto& [name, cause] : cases) {
        SCOPED_TRACE(name);
        // The capture is shared by all rounds; cleared, it can only match what this open wrote.
        trace_.debugger.clear();
        common::CInterfacePtr<CZPKFile> zpk(new CZPKFile());
        EXPECT_FALSE(zpk->Open(name));
        EXPECT_NE(trace_.debugger.find("zpk: " + N(name + ".zpk").string() + ": " + cause + "\n"), std::string::npos)
            << trace_.debugger;
    }
}

// ---- Version 3 against version 2 ---------------------------------------------------------

std::vector<SEntry> MixedContent() {
    // ConcurrentLoadsShareOneObject repeats the name and size formulas below, so they change
    // together. Entry 7 is "bg\7.png" with 7 * 37 = 259 bytes, entry 9 is "ev/Ev9.png" with 333 %
    // 300 = 33, and entry 10 is "bg\10.QNT" with none because 10 divides by 5.
    std::vector<SEntry> e;
    for (int i = 0; i < 700; ++i) {
        std::string name = (i % 3 ? "bg\\" : "ev/Ev") + std::to_string(i) + (i % 2 ? ".png" : ".QNT");
        std::vector<uint8_t> data(static_cast<size_t>(i % 5 == 0 ? 0 : (i * 37) % 300));
        // The bytes depend on the entry's number as well as the position, so neighbours do not
        // hold the same data.
        for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k + i);
        e.push_back({name, data});
    }
    e.push_back({"\x83\x5C\x83\x74\x83\x67/\x95\x5C\x8E\xA6.bmp", Bytes("sjis")});  // ソフト/表示
    // Entry 1 is "bg\1.png", which has the same key; the earlier one must win inside a single
    // archive as it does between two.
    e.push_back({"BG\\1.jpg", Bytes("duplicate of bg\\1")});
    return e;
}

TEST_F(ZpkTest, Version3ReadsExactlyLikeVersion2) {
    const auto content = MixedContent();
    Put("v2.zpk", Pack(2, content));
    Put("v3.zpk", Pack(3, content));
    common::CInterfacePtr<CZPKFile> a(new CZPKFile()), b(new CZPKFile());
    ASSERT_TRUE(a->Open("v2.zpk"));
    ASSERT_TRUE(b->Open("v3.zpk"));
    EXPECT_EQ(trace_.debugger, "");
    ASSERT_EQ(a->GetCount(), b->GetCount());
    // 702 entries were packed, and the repeated "bg\1" takes one off the count.
    EXPECT_EQ(a->GetCount(), static_cast<int32_t>(content.size()) - 1);
    // Goes through all 702 list positions and one past them, where both objects must answer with
    // an empty name.
    for (int32_t i = 0; i <= static_cast<int32_t>(content.size()); ++i) {
        const std::string name = EntryName(*a.Get(), i);
        ASSERT_EQ(name, EntryName(*b.Get(), i)) << i;
        if (name.empty()) continue;
        ASSERT_EQ(LoadText(*a.Get(), name.c_str()), LoadText(*b.Get(), name.c_str())) << name;
        // The same entry cut to 7 bytes, so a limited load is compared too, on entries shorter and
        // longer than that.
        ASSERT_EQ(LoadText(*a.Get(), name.c_str(), 7), LoadText(*b.Get(), name.c_str(), 7)) << name;
    }
    EXPECT_EQ(LoadText(*b.Get(), "\x83\x5C\x83\x74\x83\x67\\\x95\x5C\x8E\xA6"), "sjis");
    EXPECT_EQ(LoadText(*b.Get(), "bg\\1"), LoadText(*a.Get(), "bg\\1.png"));
    EXPECT_NE(LoadText(*b.Get(), "bg\\1"), "duplicate of bg\\1");
    for (const char* text : {"bg", "ev\\ev1", "9", ""}) {
        EXPECT_EQ(a->FindContaining(text), b->FindContaining(text)) << text;
        EXPECT_EQ(a->FindSuffix(text), b->FindSuffix(text)) << text;
        // Both found lists hold the hits of the FindSuffix call just above, which replaced those
        // of FindContaining.
        for (int32_t i = 0; i < a->GetFoundCount(); ++i) ASSERT_EQ(FoundName(*a.Get(), i), FoundName(*b.Get(), i));
    }
}

// Every entry costs a name, a record and an index node whatever it took in the table, and the
// table unpacks before it is read: an archive past either sane bound is refused, and the trace
// says which.
TEST_F(ZpkTest, CountsAndTablesPastTheirBoundsAreRefused) {
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* cause;
    };
    fileimage::CFileImageMaker record;
    PutV2Record(record, "a", 0, 1);
    SV2Layout many;
    // The table holds one record; the stated count of 2^20 + 1 is what goes over the bound.
    many.count = (1u << 20) + 1;
    zpkpack::SV2Header large;
    large.count = 1;
    // 64 MiB and one byte, 67108865, the smallest size that must be refused.
    large.tableSize = (64 << 20) + 1;
    std::vector<uint8_t> padded = Deflate(record.GetData());
    // Deflate expands at most about 1032 times. 67108865 over 70000 is about 959, so the size is
    // possible for such a stream and the fixed bound has to refuse it.
    padded.resize(70'000, 0);  // long enough for the stated size to be a plausible stream
    fileimage::CFileImageBitMaker v3;
    v3.WriteBits(0, 1);
    // The same count as the version 2 case, but here it sits inside the packed table, so it is
    // seen only after unpacking.
    v3.WriteInt32((1 << 20) + 1);
    const std::vector<uint8_t> v3Table = Deflate(v3.GetData());
    fileimage::CFileImageBitMaker h;
    h.WriteInt32(3);
    h.WriteBits(1, 1);
    h.WriteInt32(0);  // no characters
    // The packed size comes first, then the unpacked one, and both are true: nothing but the count
    // is wrong.
    h.WriteInt32(static_cast<int32_t>(v3Table.size()));
    h.WriteInt32(static_cast<int32_t>(v3.GetSize()));
    h.WriteBytes(v3Table.data(), static_cast<int32_t>(v3Table.size()));
    fileimage::CFileImageMaker v3File;
    v3File.WriteText("ZPKH");
    v3File.WriteInt32(static_cast<int32_t>(h.GetSize()));
    v3File.WriteBytes(h.GetData().data(), static_cast<int32_t>(h.GetSize()));
    const SCase cases[] = {
        {"v2count", RawV2(record.GetData(), many, Bytes("a")), "1048577 entries, more than the 1048576"},
        {"v2table", zpkpack::WrapVersion2Table(padded, large), "unpacks to 67108865 bytes, more than the 67108864"},
        {"v3count", v3File.TakeData(), "1048577 entries, more than the 1048576"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        trace_.debugger.clear();
        Put(std::string(c.name) + ".zpk", c.bytes);
        common::CInterfacePtr<CZPKFile> zpk(new CZPKFile());
        EXPECT_FALSE(zpk->Open(c.name));
        EXPECT_NE(trace_.debugger.find(c.cause), std::string::npos) << trace_.debugger;
        // Refusal comes before any entry is taken over, unlike a table that breaks halfway.
        EXPECT_EQ(zpk->GetCount(), 0);
    }
}

TEST_F(ZpkTest, ArchiveFlagFollowsTheLastHeaderRead) {
    zpkpack::SOptions off;
    off.archiveFlag = false;
    for (int v : {2, 3}) {
        off.version = v;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(zpkpack::BuildArchive({{"a", Bytes("A")}}, off, bytes));
        Put("off.zpk", bytes);
        Put("on.zpk", Pack(v, {{"b", Bytes("B")}}));
        common::CInterfacePtr<CZPKFile> z(new CZPKFile());
        // With nothing opened yet the flag is set, so the false below must come from the file.
        EXPECT_TRUE(z->GetArchiveFlag());
        ASSERT_TRUE(z->Open("off"));
        EXPECT_FALSE(z->GetArchiveFlag()) << v;
        ASSERT_TRUE(z->Open("on"));
        // The flag belongs to the object, not to a file: the second open changes it although "off"
        // is still open too.
        EXPECT_TRUE(z->GetArchiveFlag()) << v;
    }
}

// ---- Re-opening a rewritten file ---------------------------------------------------------

// The same path opened again after the file was written anew: every read answers from the new
// file, whatever the two layouts and versions. A rewrite that no longer reads whole takes nothing
// away: the names the first open found stay.
struct SRewriteCase {
    const char* name;
    std::vector<SEntry> before;
    std::vector<SEntry> after;  // empty: the file is no archive any more
    // Counts only for the same version before and after, since other versions make other bytes of
    // the same entries.
    bool unchanged = false;     // the same entries: a re-open in the same version changes nothing
};

TEST_F(ZpkTest, ARewrittenFileIsReadAfreshWhenOpenedAgain) {
    const std::vector<SEntry> abc = {{"a", Bytes("AAAA")}, {"b", Bytes("BB")}, {"c.png", Bytes("C")}};
    const SRewriteCase cases[] = {
        {"fewer longer entries in another order", abc, {{"c", Bytes("c, now longer")}, {"a", Bytes("a2")}}},
        {"more entries, the old ones moved",
         abc,
         {{"z", Bytes("first")}, {"a", Bytes("AAAA")}, {"b", Bytes("")}, {"c", Bytes("CC")}, {"d", Bytes("D")}}},
        {"the same names at other sizes", abc, {{"a", Bytes("A")}, {"b", Bytes("BBBBBB")}, {"c", Bytes("CCC")}}},
        {"the same file again", abc, abc, true},
        {"no archive any more", abc, {}},
    };
    for (const SRewriteCase& c : cases)
        for (const auto& [before, after] : {std::pair{2, 2}, {3, 3}, {2, 3}, {3, 2}}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(before) + " then " +
                         std::to_string(after));
            // A new file and a new object for each pair, so the generation below starts from 0.
            Put("cg.zpk", Pack(before, c.before));
            common::CInterfacePtr<CZPKFile> z(new CZPKFile());
            ASSERT_TRUE(z->Open("cg"));
            ASSERT_EQ(LoadText(*z.Get(), "a"), "AAAA");
            // The text is 41 bytes, over the minimum size, so it is refused for its content.
            Put("cg.zpk", c.after.empty() ? Bytes("no archive, only text that is long enough") : Pack(after, c.after));
            // True even when the new file is no archive: the path is already open and what was
            // read from it stays.
            EXPECT_TRUE(z->Open("cg"));
            // The generation moves only when new entries are taken over. The same entries in
            // versions 2 and 2 leave it at 0, in 2 and 3 they move it to 1.
            EXPECT_EQ(z->GetGeneration(), (c.unchanged && before == after) || c.after.empty() ? 0u : 1u);

            // Names: the new file's, or the first open's where the new file does not read.
            const std::vector<SEntry>& names = c.after.empty() ? c.before : c.after;
            EXPECT_EQ(z->GetCount(), static_cast<int32_t>(names.size()));
            for (size_t i = 0; i <= names.size(); ++i)
                EXPECT_EQ(EntryName(*z.Get(), static_cast<int32_t>(i)),
                          i < names.size() ? zpkfactory::MakeEntryKey(names[i].name) : "");
            // Every name used in any case, so names that went away are tried as well as those that
            // came.
            for (const char* name : {"a", "b", "c", "d", "z"}) {
                // Data is expected from the new file alone. When that is no archive the old names
                // still exist, but loading them gives null.
                std::optional<std::string> want;
                for (const SEntry& e : c.after)
                    if (zpkfactory::MakeEntryKey(e.name) == name) want = std::string(e.data.begin(), e.data.end());
                // A name exists when the list in force has it, which for an unreadable new file is
                // the old list.
                bool found = want.has_value();
                for (const SEntry& e : names) found = found || zpkfactory::MakeEntryKey(e.name) == name;
                EXPECT_EQ(z->Exists(name), found) << name;
                EXPECT_EQ(LoadText(*z.Get(), name), want) << name;
                EXPECT_EQ(LoadText(*z.Get(), name, 2), want ? std::optional(want->substr(0, 2)) : std::nullopt) << name;
            }
            EXPECT_EQ(z->FindPrefix(""), static_cast<int32_t>(names.size()));
        }
}

// A repeat open of a file that did not change is answered from what the first open read: the
// file is looked at (identity, size, time), not read. Bytes changed under the same stamp are not
// seen, and take nothing away.
TEST_F(ZpkTest, AnUnchangedFileIsNotReadAgain) {
    Put("cg.zpk", Pack(3, {{"a", Bytes("AAAA")}, {"b", Bytes("BB")}}));
    common::CInterfacePtr<CZPKFile> z(new CZPKFile());
    ASSERT_TRUE(z->Open("cg"));
    const auto when = std::filesystem::last_write_time(N("cg.zpk"));
    const auto size = std::filesystem::file_size(N("cg.zpk"));
    {
        // Opened for reading and writing, so the file is overwritten in place: it is not emptied
        // or replaced, and its identity and size stay.
        std::fstream f(N("cg.zpk"), std::ios::in | std::ios::out | std::ios::binary);
        f.write(std::string(size, 'x').data(), static_cast<std::streamsize>(size));
    }
    // Set after the block above has closed the stream, because a late flush would move the time
    // again.
    std::filesystem::last_write_time(N("cg.zpk"), when);
    EXPECT_TRUE(z->Open("cg"));
    // All bytes are now "x", so an open that read them would fail to find an archive; the names
    // below come from the first read.
    EXPECT_EQ(z->GetGeneration(), 0u);
    EXPECT_EQ(z->GetCount(), 2);
    EXPECT_TRUE(z->Exists("a"));
    EXPECT_TRUE(z->Exists("b"));
}

// A name found in two files comes from the earlier one, also after either file is rewritten.
TEST_F(ZpkTest, ARewrittenFileKeepsItsPlaceInTheOpenOrder) {
    Put("one.zpk", Pack(3, {{"x", Bytes("x1")}, {"only1", Bytes("1")}}));
    Put("two.zpk", Pack(2, {{"x", Bytes("x2")}, {"y", Bytes("y2")}}));
    common::CInterfacePtr<CZPKFile> z(new CZPKFile());
    ASSERT_TRUE(z->Open("one"));
    ASSERT_TRUE(z->Open("two"));
    EXPECT_EQ(LoadText(*z.Get(), "x"), "x1");

    Put("one.zpk", Pack(3, {{"only1", Bytes("new 1")}}));
    ASSERT_TRUE(z->Open("one"));
    // "one" no longer has x, so the entry in "two", hidden until now, answers.
    EXPECT_EQ(LoadText(*z.Get(), "x"), "x2") << "the later file's entry shows once the earlier one lost it";
    EXPECT_EQ(LoadText(*z.Get(), "only1"), "new 1");
    // Now only1 from the first file and x and y from the second. The rewritten file keeps the
    // first positions in the list.
    EXPECT_EQ(z->GetCount(), 3);
    EXPECT_EQ(EntryName(*z.Get(), 0), "only1");
    EXPECT_EQ(EntryName(*z.Get(), 1), "x");

    Put("one.zpk", Pack(2, {{"y", Bytes("y from one")}, {"x", Bytes("x from one")}}));
    ASSERT_TRUE(z->Open("one"));
    EXPECT_EQ(LoadText(*z.Get(), "x"), "x from one");
    EXPECT_EQ(LoadText(*z.Get(), "y"), "y from one");
    // Four entries but two names, as both files now hold x and y.
    EXPECT_EQ(z->GetCount(), 2);
    // The first file fills positions 0 and 1 with y and x, so the second file's pair follows at 2
    // and 3 in its own order.
    EXPECT_EQ(EntryName(*z.Get(), 2), "x");
    EXPECT_EQ(EntryName(*z.Get(), 3), "y");
}

// Loads run on the CG manager's job thread beside the main thread.
TEST_F(ZpkTest, ConcurrentLoadsShareOneObject) {
    Put("cg.zpk", Pack(3, MixedContent()));
    common::CInterfacePtr<CZPKFile> z(new CZPKFile());
    ASSERT_TRUE(z->Open("cg"));
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes t, t + 4, t + 8 and so on, so the four together load each of the 700
            // entries once.
            for (int i = t; i < 700; i += 4) {
                // The same name as in MixedContent but in key form and without extension:
                // "ev/Ev9.png" is asked for as "ev\ev9".
                const std::string name = (i % 3 ? "bg\\" : "ev\\ev") + std::to_string(i);
                common::CInterfacePtr<IMemory> m(z->Load(name.c_str()));
                const int expect = i % 5 == 0 ? 0 : (i * 37) % 300;
                // Threads only count what went wrong; the one assertion is made after they have
                // joined.
                if (m.IsNull() || m->GetSize() != expect || !z->Exists(name.c_str())) ++bad;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad, 0);
}

// The CG manager's job thread loads while the main thread opens more files into the same object
// or opens a rewritten one again: the lists and the index it reads are replaced meanwhile. The
// files the loaders read never change, so every byte they get can be checked.
TEST_F(ZpkTest, OpensBesideLoadersNeverDisturbTheirReads) {
    std::vector<SEntry> first;
    for (int i = 0; i < 40; ++i)
        first.push_back({"one\\e" + std::to_string(i), std::vector<uint8_t>(i + 1, uint8_t(i))});
    Put("one.zpk", Pack(3, first));
    Put("two.zpk", Pack(2, {{"x", Bytes("x")}}));
    common::CInterfacePtr<CZPKFile> z(new CZPKFile());
    ASSERT_TRUE(z->Open("one"));
    ASSERT_TRUE(z->Open("two"));

    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&, t] {
            // A loader goes on until the main thread is done and 300 reads were made by all
            // together, so reads happen even if the opens finish first. Steps of 7 through 40
            // entries share no factor with 40 and reach every one: 0, 7, 14, 21, 28, 35, 2 and so
            // on.
            for (int i = t; !done.load() || reads.load() < 300; i = (i + 7) % 40) {
                const std::string name = "one\\e" + std::to_string(i);
                common::CInterfacePtr<IMemory> m(z->Load(name.c_str()));
                // The null test comes first and stops the rest, which uses the buffer.
                const bool ok = !m.IsNull() && m->GetSize() == i + 1 &&
                                std::all_of(m->GetData(), m->GetData() + m->GetSize(),
                                            [i](uint8_t b) { return b == uint8_t(i); }) &&
                                z->Exists(name.c_str()) && z->GetCount() > 0;
                if (!ok) ++bad;
                ++reads;
            }
        });
    for (int round = 0; round < 40; ++round) {
        // Another layout each round: the second file's entries grow and shrink in place.
        std::vector<SEntry> two;
        // The number of entries jumps about: 1 in round 0, then 14, 27 and 10. There is always at
        // least one.
        for (int k = 0; k <= (round * 13) % 30; ++k)
            two.push_back({"two\\" + std::to_string(round) + "_" + std::to_string(k), Bytes("t")});
        // Odd rounds write version 2 and even ones version 3, so each re-open also changes the
        // format.
        Put("two.zpk", Pack(round % 2 ? 2 : 3, two));
        EXPECT_TRUE(z->Open("two"));
        // Rounds 0, 8, 16, 24 and 32 add a further file, so the list of open archives grows under
        // the loaders too.
        if (round % 8 == 0) {
            const std::string extra = "extra" + std::to_string(round);
            Put(extra + ".zpk", Pack(3, {{extra, Bytes("e")}}));
            EXPECT_TRUE(z->Open(extra));
        }
        EXPECT_GE(z->FindPrefix("two\\"), 1);
    }
    // Must come before the joins: the loaders do not leave their loop until it is set.
    done = true;
    for (auto& th : loaders) th.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GE(z->GetGeneration(), 39u) << "every changed re-open moves the generation";
}

TEST(ZpkKey, KeyRules) {
    struct Case {
        const char* in;
        const char* key;
    };
    const Case cases[] = {
        {"BG/Title.PNG", "bg\\title"},
        {"a.b\\c", "a.b\\c"},  // a dot before the last backslash is no extension
        {"a.b/c", "a"},        // a slash does not separate when the extension goes
        {"x.tar.gz", "x.tar"},
        {"\x83\x41.PNG", "\x83\x41"},  // a trail byte that looks like 'A' stays
        {"\x95\x5C/\x95\x5C", "\x95\x5C\\\x95\x5C"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zpkfactory::MakeEntryKey(c.in), c.key) << c.in;
    // The same as the three steps one after another, on random bytes rich in the special ones.
    uint32_t state = 12345;
    // The dot and the backslash are each in here twice, once as a character and once as a number,
    // so they turn up twice as often as the rest.
    const char pool[] = {'A', 'z', '.', '/', '\\', '\x81', '\x9F', '\xE0', '\x2E', '\x5C', 'Q', '\xF0'};
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        // Gives 0 to 8 characters, so the empty name is tried as well.
        for (int k = static_cast<int>(state % 9); k > 0; --k) {
            state = state * 1103515245u + 12345u;
            // Takes the bits from 16 up, since the low bits of a generator of this kind repeat
            // after short periods.
            s += pool[(state >> 16) % sizeof pool];
        }
        // One more step outside the inner loop. Without it a state that gives length 0 would never
        // change, and the remaining rounds would all test the empty name.
        state = state * 1103515245u + 12345u;
        // The extension goes before slashes are turned, and the order shows: "a.b/c" becomes "a",
        // while turning first would make "a.b\c" and keep it whole.
        std::string slow = common::ToLowerSJIS(common::RemoveExtension(s));
        for (size_t i = 0; i < slow.size(); ++i) {
            // Steps over the byte after a lead byte, so a slash in that place is left as it is. A
            // lead byte at the very end just ends the loop.
            if (common::IsSJISLeadByte(static_cast<unsigned char>(slow[i])))
                ++i;
            else if (slow[i] == '/')
                slow[i] = '\\';
        }
        ASSERT_EQ(zpkfactory::MakeEntryKey(s), slow) << testing::PrintToString(s);
    }
    // Only the extension is replaced: folder, backslash and case stay, unlike in an entry key.
    EXPECT_EQ(zpkfactory::MakeArchiveName("sub\\Sound.dat"), "sub\\Sound.zpk");
    EXPECT_EQ(zpkfactory::MakeArchiveName("codeCG"), "codeCG.zpk");
}

}  // namespace
