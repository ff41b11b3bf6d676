// The CommonSystemData store: typed values locked per name, the packed file, damaged files, and
// a failed load never leaving a value that would make every later save fail.
#include "libraries/commonsystemdata/commonsystemdata.h"

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "libraries/packedsave/packedsave.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using namespace commonsystemdata;
using dispatchrun::Args;
using savelibs::Bytes;

// Gives each test a live store and the library registered, with helpers for both ways in: Store()
// calls the class directly, Do() goes through Dispatch as a script's call would. WriteData and
// Header put hand-made files in front of Load, WriteData with a proper packed wrapper and Header
// with freely chosen header fields.
class CommonSystemDataTest : public savelibs::CSaveLibTest {
protected:
    CommonSystemDataTest() : CSaveLibTest("csd") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        ASSERT_TRUE(CreateCommonSystemData());
        ASSERT_TRUE(RegisterCommonSystemDataLibrary());
    }
    // The store goes before the base class cleans up. A test may have released it already, as the
    // first one does, so this can be a second release in a row.
    void TearDown() override {
        ReleaseCommonSystemData();
        CSaveLibTest::TearDown();
    }
    // Valid only while a store exists. Tests call CreateCommonSystemData again midway to start
    // empty, so fetch the store anew each time instead of holding the reference.
    CCommonSystemData& Store() { return *GetCommonSystemData(); }
    int Do(uint32_t f, std::vector<vormelvm::CHLLArg> args) { return BoolOf(Call(&Dispatch, f, std::move(args))); }

    // A file around hand-made unpacked data.
    void WriteData(const Bytes& data) {
        Bytes image;
        // A failed ASSERT returns from this helper only, not from the test that called it. The
        // file is then left unwritten and the test carries on.
        ASSERT_TRUE(packedsave::Pack("CSD", data, image));
        WriteFile(kFileName, image);
    }
    // Header fields by hand, then the given tail.
    static Bytes Header(const std::string& tag, int32_t version, uint32_t unpacked, uint32_t packed,
                        const Bytes& tail = {}) {
        // The tag with its NUL and three 32-bit fields make a 16-byte header for a three-letter
        // tag: tag at 0, version at 4, unpacked size at 8, packed size at 12. The tail follows
        // unchecked, so it may disagree with the sizes.
        fileimage::CFileImageMaker m;
        m.WriteString(tag);
        m.WriteInt32(version);
        // The cast keeps the four bytes as they are, so an outsized value such as 0xFFFFFFF0
        // reaches the file intact.
        m.WriteInt32(static_cast<int32_t>(unpacked));
        m.WriteInt32(static_cast<int32_t>(packed));
        m.WriteBytes(tail.data(), static_cast<int32_t>(tail.size()));
        return m.TakeData();
    }
};

TEST_F(CommonSystemDataTest, TypesLockPerNameThroughTheLibrary) {
    // The first set fixes the type of "n" as int. The float and string sets that follow are
    // refused, and the refusals must not disturb the int.
    EXPECT_EQ(Do(kSetCommonInt, Args(vm.String("n"), vm.Int(5))), 1);
    EXPECT_EQ(Do(kSetCommonFloat, Args(vm.String("n"), Float(2.5f))), 0);
    EXPECT_EQ(Do(kSetCommonString, Args(vm.String("n"), vm.String("x"))), 0);
    EXPECT_EQ(Do(kSetCommonInt, Args(vm.String("n"), vm.Int(6))), 1);  // same type replaces
    EXPECT_EQ(Do(kGetCommonInt, Args(vm.String("n"), RefInt())), 1);
    EXPECT_EQ(vm.Global(0), 6);

    EXPECT_EQ(Do(kSetCommonBool, Args(vm.String("flag"), Bool(true))), 1);
    EXPECT_EQ(Do(kSetCommonFloat, Args(vm.String("rate"), Float(1.5f))), 1);
    // The text holds bytes above 0x7F, which have to come back unchanged at the end of this test.
    EXPECT_EQ(Do(kSetCommonString, Args(vm.String("who"), vm.String("\x82\xA0z"))), 1);

    struct SGet {
        const char* what;
        uint32_t function;
        const char* name;
        int expected;
    };
    // Filled in by RefString with the page its reference points at, so StringAt can look at that
    // page after the call.
    int32_t page = -1;
    const SGet gets[] = {
        {"string of a bool", kGetCommonString, "flag", 0},
        {"int of a float", kGetCommonInt, "rate", 0},
        {"bool of an int", kGetCommonBool, "n", 0},
        {"missing name", kGetCommonFloat, "none", 0},
    };
    // The earlier read left 6 here. A fresh value shows whether a refused int read writes to its
    // reference.
    vm.SetGlobal(0, 77);
    for (const SGet& g : gets) {
        SCOPED_TRACE(g.what);
        // The reference matches the function called, not the stored type, so the mismatch under
        // test is between the function and the entry. Only the first row makes a string reference,
        // so page still names the "keep" string after the loop.
        auto ref = g.function == kGetCommonString ? RefString("keep", page)
                   : g.function == kGetCommonInt  ? RefInt()
                   : g.function == kGetCommonBool ? RefBool()
                                                  : RefFloat();
        EXPECT_EQ(Do(g.function, Args(vm.String(g.name), std::move(ref))), g.expected);
    }
    EXPECT_EQ(StringAt(page), "keep");  // a refused read leaves the ref alone
    EXPECT_EQ(vm.Global(0), 77);

    EXPECT_EQ(Do(kGetCommonBool, Args(vm.String("flag"), RefBool())), 1);
    EXPECT_EQ(vm.Global(2), 1);
    EXPECT_EQ(Do(kGetCommonFloat, Args(vm.String("rate"), RefFloat())), 1);
    EXPECT_EQ(GlobalFloat(), 1.5f);
    EXPECT_EQ(Do(kGetCommonString, Args(vm.String("who"), RefString("", page))), 1);
    EXPECT_EQ(StringAt(page), "\x82\xA0z");

    // A function number outside the library gives an unset result instead of 0, which is why this
    // looks at the type and does not go through Do.
    EXPECT_EQ(Call(&Dispatch, 9, {}).type, vormelvm::kTypeUnset);
    // Dispatch must also answer when the store is gone: the calls below give 0, where those with a
    // store gave 1.
    ReleaseCommonSystemData();
    EXPECT_EQ(Do(kSetCommonInt, Args(vm.String("n"), vm.Int(1))), 0);  // no store
    EXPECT_EQ(Do(kLoadCommonSystemData, {}), 0);
}

TEST_F(CommonSystemDataTest, SavesAndLoadsEveryType) {
    // Set in the order i, f, s, b, which is not name order, so the byte comparison below also
    // proves that the file is sorted by name.
    ASSERT_TRUE(Store().SetInt("i", -3));
    ASSERT_TRUE(Store().SetFloat("f", 0.25f));
    ASSERT_TRUE(Store().SetString("s", "text"));
    ASSERT_TRUE(Store().SetBool("b", true));
    ASSERT_TRUE(Store().Save());

    const Bytes image = ReadFile(kFileName);
    // Stops the test before the iterator arithmetic below could run past a short file.
    ASSERT_GE(image.size(), 16u);
    // The tag with its NUL, then version 0 as four bytes.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{'C', 'S', 'D', 0, 0, 0, 0, 0}));
    Bytes data;
    ASSERT_EQ(packedsave::Unpack(image, "CSD", data), packedsave::EUnpack::kData);
    // In name order: b, f, i, s.
    fileimage::CFileImageMaker expected;
    // Unpacked data is the entry count, then name, type number and value for each entry. The types
    // are 1 int, 2 float, 3 string and 4 bool, and a bool's value takes a full 32-bit word.
    expected.WriteInt32(4);
    expected.WriteString("b"), expected.WriteInt32(4), expected.WriteInt32(1);
    expected.WriteString("f"), expected.WriteInt32(2), expected.WriteFloat(0.25f);
    expected.WriteString("i"), expected.WriteInt32(1), expected.WriteInt32(-3);
    expected.WriteString("s"), expected.WriteInt32(3), expected.WriteString("text");
    EXPECT_EQ(data, expected.GetData());

    // Swaps in an empty store, so whatever is read after the load can only have come from the
    // file.
    ASSERT_TRUE(CreateCommonSystemData());
    EXPECT_EQ(Do(kLoadCommonSystemData, {}), 1);
    int32_t i = 0;
    float f = 0;
    std::string s;
    bool b = false;
    EXPECT_TRUE(Store().GetInt("i", i) && i == -3);
    EXPECT_TRUE(Store().GetFloat("f", f) && f == 0.25f);
    EXPECT_TRUE(Store().GetString("s", s) && s == "text");
    EXPECT_TRUE(Store().GetBool("b", b) && b);
    EXPECT_TRUE(notices.empty()) << notices;
}

TEST_F(CommonSystemDataTest, EmptyStoreSavesACountOfZero) {
    ASSERT_TRUE(Store().Save());
    const Bytes image = ReadFile(kFileName);
    ASSERT_GE(image.size(), 16u);
    // Byte 8 is the low byte of the unpacked size, after the four-byte tag and the four-byte
    // version. The size is little-endian, so 4 reads as 4, 0, 0, 0.
    EXPECT_EQ(image[8], 4);  // unpacked size 4: the count alone
    EXPECT_EQ(image[9] | image[10] | image[11], 0);
    ASSERT_TRUE(CreateCommonSystemData());
    EXPECT_TRUE(Store().Load());
    EXPECT_TRUE(Store().GetTable().empty());
}

// A missing file is no error: Load answers true and leaves the table alone, as on a first start.
TEST_F(CommonSystemDataTest, LoadWithoutAFileKeepsTheValues) {
    ASSERT_TRUE(Store().SetInt("kept", 1));
    EXPECT_TRUE(Store().Load());
    int32_t v = 0;
    EXPECT_TRUE(Store().GetInt("kept", v));
    EXPECT_EQ(v, 1);
}

TEST_F(CommonSystemDataTest, DamagedFilesAreRefused) {
    Bytes good;
    {
        fileimage::CFileImageMaker m;
        m.WriteInt32(1), m.WriteString("x"), m.WriteInt32(1), m.WriteInt32(9);
        ASSERT_TRUE(packedsave::Pack("CSD", m.GetData(), good));
    }
    // The header still states the full packed size, so the stream ends three bytes before it
    // should.
    Bytes truncated(good.begin(), good.end() - 3);
    Bytes flipped = good;
    flipped[flipped.size() - 1] ^= 0x55;  // the stream's checksum
    struct SCase {
        const char* what;
        Bytes image;
        bool result;  // what Load answers; the read notice is shown when false
    };
    // A size of 0 in either field counts as a file with nothing to load and succeeds, while a file
    // of no bytes at all lacks its header and fails. The short header stops at 14 of its 16 bytes,
    // and the oversized packed size claims 100 bytes where 3 follow.
    const SCase cases[] = {
        {"version 1", Header("CSD", 1, 4, 4, {0, 0, 0, 0}), false},
        {"wrong tag", Header("PSR", 0, 4, 4, {0, 0, 0, 0}), false},
        {"tag without NUL", Bytes{'C', 'S', 'D'}, false},
        {"short header", Bytes(good.begin(), good.begin() + 14), false},
        {"packed size past the end", Header("CSD", 0, 4, 100, {1, 2, 3}), false},
        {"truncated stream", truncated, false},
        {"broken checksum", flipped, false},
        {"outsized unpacked size", Header("CSD", 0, 0xFFFFFFF0u, 8, Bytes(8, 0)), false},
        {"unpacked size 0", Header("CSD", 0, 0, 8, Bytes(8, 0)), true},
        {"packed size 0", Header("CSD", 0, 4, 0), true},
        {"empty file", Bytes{}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        savedata::SetSaveFolder(savedata::GetSaveFolder());  // forgets the last case's refusal
        ASSERT_TRUE(CreateCommonSystemData());
        // Set before the load so that every row, accepted or refused, can show that Load left
        // existing values in place.
        ASSERT_TRUE(Store().SetInt("earlier", 5));
        WriteFile(kFileName, c.image);
        notices.clear();
        EXPECT_EQ(Store().Load(), c.result);
        int32_t v = 0;
        EXPECT_TRUE(Store().GetInt("earlier", v)) << "the table stays as it was";
        // Ties the notice to the result in both directions: shown when Load fails, absent when it
        // succeeds.
        EXPECT_EQ(NoticeShown("セーブファイル【 CommonSystemData.sav 】\nの読み込みに失敗しました"), !c.result)
            << notices;
    }
}

// A file with a faulty entry is refused whole: the table keeps nothing of it (no value the script
// could not set again, none half read), the player is told, the save keeps the file aside and
// later saves succeed.
TEST_F(CommonSystemDataTest, AFaultyEntryRefusesTheFileAndLaterSavesSucceed) {
    struct SCase {
        const char* what;
        Bytes tail;  // after the good entry "a" = 1
    };
    const SCase cases[] = {
        {"unknown type",
         [] {
             fileimage::CFileImageMaker m;
             m.WriteString("bad"), m.WriteInt32(9), m.WriteInt32(0);
             return m.TakeData();
         }()},
        {"type 0",
         [] {
             fileimage::CFileImageMaker m;
             m.WriteString("bad"), m.WriteInt32(0);
             return m.TakeData();
         }()},
        {"value missing",
         [] {
             fileimage::CFileImageMaker m;
             // An int value needs four bytes and only one is there.
             m.WriteString("bad"), m.WriteInt32(1), m.WriteByte(7);
             return m.TakeData();
         }()},
        {"type missing",
         [] {
             fileimage::CFileImageMaker m;
             m.WriteString("bad"), m.WriteByte(1);
             return m.TakeData();
         }()},
        {"string without NUL",
         [] {
             fileimage::CFileImageMaker m;
             // WriteText adds no terminator, unlike WriteString, so the string runs to the end of
             // the data.
             m.WriteString("bad"), m.WriteInt32(3), m.WriteText("abc");
             return m.TakeData();
         }()},
    };
    // Each refused file is kept beside those kept before.
    int copies = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fileimage::CFileImageMaker data;
        data.WriteInt32(3);  // claims more entries than are whole
        data.WriteString("a"), data.WriteInt32(1), data.WriteInt32(1);
        data.WriteBytes(c.tail.data(), static_cast<int32_t>(c.tail.size()));
        WriteData(data.GetData());
        // Taken before Load and Save, because the save below replaces this file and the copy set
        // aside must match these bytes.
        const Bytes refused = ReadFile(kFileName);
        ASSERT_TRUE(CreateCommonSystemData());
        notices.clear();
        EXPECT_FALSE(Store().Load());
        EXPECT_TRUE(NoticeShown("セーブファイル【 CommonSystemData.sav 】\nの読み込みに失敗しました")) << notices;
        EXPECT_TRUE(Store().GetTable().empty());
        // Would be refused if the load had left "bad" behind as an int, since a name keeps its
        // first type.
        EXPECT_TRUE(Store().SetString("bad", "now a string"));
        ASSERT_TRUE(Store().Save());
        ++copies;
        // The first copy is named .bak with no number, the second .bak2, and so on up to .bak5 for
        // the fifth case.
        EXPECT_EQ(ReadFile(std::string(kFileName) + ".bak" + (copies > 1 ? std::to_string(copies) : "")), refused);
        ASSERT_TRUE(CreateCommonSystemData());
        ASSERT_TRUE(Store().Load());
        std::string s;
        EXPECT_TRUE(Store().GetString("bad", s) && s == "now a string");
        // Only "bad" may come back. A second entry would mean that "a" from the refused file had
        // slipped into the save.
        EXPECT_EQ(Store().GetTable().size(), 1u);
    }
}

TEST_F(CommonSystemDataTest, UntypedEntriesAreNotWrittenAndTheCountMatches) {
    // Filled by hand, as the point is entries whose type is none of the four that can be stored.
    std::map<std::string, CProperty> table;
    table["x"].type = kTypeInt;
    table["x"].intValue = 3;
    table["zero"].type = kTypeNotSet;
    table["odd"].type = 7;
    const Bytes data = BuildEntries(table);
    std::map<std::string, CProperty> back;
    ASSERT_TRUE(ParseEntries(data, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back["x"].intValue, 3);
    // Reads the count itself: 1, not the table's 3. A count that included the skipped entries
    // would promise data that is not there, and such a file is refused whole.
    fileimage::CFileImageAnalyser r(data);
    int32_t count = 0;
    ASSERT_TRUE(r.ReadInt32(count));
    EXPECT_EQ(count, 1);
}

TEST_F(CommonSystemDataTest, SaveFailureShowsTheWriteNoticeAndKeepsTheOldFile) {
    ASSERT_TRUE(Store().SetInt("v", 1));
    ASSERT_TRUE(Store().Save());
    const Bytes before = ReadFile(kFileName);
    ASSERT_TRUE(Store().SetInt("v", 2));
    // The fault setting outlives the call, so it is switched off with -1 right after the save. The
    // check between them is an EXPECT, which lets the test go on to that reset even when it fails.
    platform::files::SetWriteFaultForTests(5);
    EXPECT_FALSE(Store().Save());
    platform::files::SetWriteFaultForTests(-1);
    EXPECT_TRUE(NoticeShown("セーブファイル【 CommonSystemData.sav 】\nの保存に失敗しました")) << notices;
    EXPECT_EQ(ReadFile(kFileName), before);
}

// A count above kMaxEntries is refused before any entry is read, even when the entries present
// are whole.
TEST_F(CommonSystemDataTest, ACountAboveTheBoundLoadsNoEntry) {
    // The smallest count that is refused and the largest an int32_t can hold.
    for (const int32_t count : {kMaxEntries + 1, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        fileimage::CFileImageMaker data;
        data.WriteInt32(count);
        data.WriteString("a"), data.WriteInt32(1), data.WriteInt32(1);
        WriteData(data.GetData());
        ASSERT_TRUE(CreateCommonSystemData());
        EXPECT_FALSE(Store().Load());
        EXPECT_TRUE(Store().GetTable().empty());
    }
}

// What a store saves loads again: a full store takes no new name (a file of more entries would
// load none), and a table too large to read back fails its save with the notice, keeping the
// last good file.
TEST_F(CommonSystemDataTest, WhatAStoreSavesLoadsAgain) {
    for (int32_t i = 0; i < kMaxEntries; ++i) ASSERT_TRUE(Store().SetInt("n" + std::to_string(i), i));
    EXPECT_FALSE(Store().SetInt("one more", 1));
    // A full store still replaces the value of a name it already has.
    EXPECT_TRUE(Store().SetInt("n7", 70));
    ASSERT_TRUE(Store().Save());
    ASSERT_TRUE(CreateCommonSystemData());
    ASSERT_TRUE(Store().Load());
    EXPECT_EQ(Store().GetTable().size(), static_cast<size_t>(kMaxEntries));
    int32_t value = 0;
    EXPECT_TRUE(Store().GetInt("n7", value));
    EXPECT_EQ(value, 70);

    // The full store would refuse the new name "v", so this half starts from an empty one.
    ASSERT_TRUE(CreateCommonSystemData());
    ASSERT_TRUE(Store().SetInt("v", 1));
    ASSERT_TRUE(Store().Save());
    const Bytes before = ReadFile(kFileName);
    // The string alone fills the unpacked limit, so the count, names and types push the data over
    // it. The set itself succeeds; the save is what refuses.
    ASSERT_TRUE(Store().SetString("long", std::string(packedsave::kMaxUnpackedBytes, 'x')));
    EXPECT_FALSE(Store().Save());
    EXPECT_TRUE(NoticeShown("セーブファイル【 CommonSystemData.sav 】\nの保存に失敗しました")) << notices;
    EXPECT_EQ(ReadFile(kFileName), before);
}

}  // namespace
