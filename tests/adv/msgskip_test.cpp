// Message skip: read flags most significant bit first, named marks, "MsgSkip.msk" written and
// read byte for byte, refused files kept beside it, and the MsgSkip library's numbers.
#include "adv/msgskip/msgskip.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/msgskiplib.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/savedata/savedata.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using msgskip::CMsgSkip;
using savelibs::Bytes;

// A file written field by field, as the format lays it out.
struct SFile {
    // Nothing is checked when the image is made, so a test can change one field and get a file
    // that is wrong in just that place.
    std::string tag = "MSK";
    int32_t version = 0;
    // Text the store does not use itself but must write back as it was read.
    std::string carried;
    int32_t count = 0;
    std::optional<int32_t> flagBytes;  // default: the size of flags
    Bytes flags;
    // Name, stamp and mark. A list rather than a map, so that a file can hold the same name twice
    // and in a chosen order.
    std::vector<std::tuple<std::string, int32_t, int32_t>> marks;
    size_t cut = 0;  // bytes dropped from the end

    // Lays out the tag, version, carried text, message count, flag size, flags, mark count and
    // marks, which is the order the store reads.
    Bytes Image() const {
        fileimage::CFileImageMaker m;
        std::string field = tag;
        // The tag field is four bytes wide, so "MSK" gets one NUL behind it.
        field.resize(4, '\0');
        m.WriteText(field);
        m.WriteInt32(version);
        m.WriteString(carried);
        m.WriteInt32(count);
        // Changes only the number written. The bytes after it are still those of flags, so a size
        // of 1000 can stand before three bytes.
        m.WriteInt32(flagBytes.value_or(static_cast<int32_t>(flags.size())));
        m.WriteBytes(flags.data(), static_cast<int32_t>(flags.size()));
        m.WriteInt32(static_cast<int32_t>(marks.size()));
        for (const auto& [name, stamp, mark] : marks) {
            m.WriteString(name);
            m.WriteInt32(stamp);
            m.WriteInt32(mark);
        }
        Bytes bytes = m.TakeData();
        // cut must not exceed the size of the image: the subtraction is unsigned and would wrap to
        // a huge size.
        bytes.resize(bytes.size() - cut);
        return bytes;
    }
};

// Copies the marks into plain pairs that a test can compare as a whole with its expected map.
std::map<std::string, std::pair<int32_t, int32_t>> Marks(const CMsgSkip& store) {
    std::map<std::string, std::pair<int32_t, int32_t>> out;
    for (const auto& [name, mark] : store.GetMarks()) out[name] = {mark.stamp, mark.mark};
    return out;
}

// A save folder that answers as told, for the failures a real folder rarely shows.
class CFailingSaveData : public common::SuicideRefCounter<ISaveData> {
public:
    bool loads = true, saves = true;
    bool Save(const std::string&, const std::vector<uint8_t>&) override { return saves; }
    // Fills the buffer even when it reports failure, so a store that ignored the answer would go
    // on to parse these three bytes.
    bool Load(const std::string&, std::vector<uint8_t>& bytes) override {
        bytes = {1, 2, 3};
        return loads;
    }
    // Says the file is there, so the failed load counts as an unreadable file and not as a first
    // start.
    bool Exists(const std::string&) override { return true; }
    bool Delete(const std::string&) override { return true; }
};

class MsgSkipTest : public savelibs::CSaveLibTest {
protected:
    MsgSkipTest() : CSaveLibTest("msk") {}
    // The store goes before the base class takes down the save folder. Most tests here never
    // create the shared store, so deleting must also work without one.
    void TearDown() override {
        msgskip::DeleteMsgSkip();
        CSaveLibTest::TearDown();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(N(name)); }
    vormelvm::CHLLValue Lib(uint32_t function, std::vector<vormelvm::CHLLArg> args = {}) {
        return Call(&msgskip::DispatchMsgSkip, function, std::move(args));
    }
    // Calls one of the two mark functions and checks its type: only kHasMark gives an int. The
    // returned value means nothing after kRecordMark.
    int32_t Answer(uint32_t function, const std::string& name, int32_t stamp, int32_t mark) {
        vormelvm::CHLLValue r = Lib(function, dispatchrun::Args(vm.String(name), vm.Int(stamp), vm.Int(mark)));
        EXPECT_EQ(r.type, function == msgskip::kHasMark ? vormelvm::kTypeInt : vormelvm::kTypeVoid);
        return r.value;
    }
};

TEST_F(MsgSkipTest, ReadFlagsHoldTheFirstMessageInTheHighestBit) {
    struct SCase {
        const char* what;
        int32_t count;
        std::vector<int32_t> marked;
        Bytes flags;
    };
    // Message n is in byte n / 8 under the mask 0x80 >> (n % 8). Message 9 gives byte 1 and 0x80
    // >> 1 = 0x40. The size is the count rounded up to whole bytes, so 8 messages need one byte
    // and 9 need two.
    const SCase cases[] = {
        {"count 10: two bytes, 9 is bit 6 of byte 1", 10, {9}, {0x00, 0x40}},
        {"0 is the top bit; 10 and -1 are outside", 10, {0, 10, -1}, {0x80, 0x00}},
        {"a whole byte", 8, {7}, {0x01}},
        {"one past a byte", 9, {8}, {0x00, 0x80}},
        {"count 0", 0, {0, 1}, {}},
        {"a negative count is none", -3, {0}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgSkip store;
        ASSERT_TRUE(store.Init(c.count, ""));
        for (int32_t n : c.marked) store.SetRead(n);
        EXPECT_EQ(store.GetReadFlags(), c.flags);
        // Starts below zero and runs past the count, so numbers outside are asked for as well.
        // With a count of -3 it still asks for -1, 0 and 1.
        for (int32_t n = -1; n <= std::max(c.count, 0) + 1; ++n) {
            // The list also holds numbers that SetRead has to ignore, so being listed is not
            // enough: 10 is listed for a count of 10 but is never read.
            const bool marked = std::find(c.marked.begin(), c.marked.end(), n) != c.marked.end();
            EXPECT_EQ(store.IsRead(n), marked && n >= 0 && n < c.count) << n;
        }
    }
    EXPECT_FALSE(Exists("MsgSkip.msk")) << "nothing saved yet";
}

TEST_F(MsgSkipTest, NothingIsReadRecordedOrWrittenBeforeSetUpOrWithoutMessages) {
    CMsgSkip store;
    store.SetRead(0);
    store.RecordMark("a", 1, 5);
    EXPECT_FALSE(store.IsRead(0));
    EXPECT_FALSE(store.HasMark("a", 1, 5));
    // Having nothing to write counts as success, not as a failure.
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(std::filesystem::is_empty(root_)) << "no file before set-up";

    ASSERT_TRUE(store.Init(10, ""));
    EXPECT_TRUE(store.GetMarks().empty()) << "the mark before set-up was ignored";
    // Twenty messages would need three flag bytes and the name would start with "other_". Two
    // bytes and the plain name show that the first set-up stands.
    ASSERT_TRUE(store.Init(20, "other_")) << "a second set-up does nothing";
    EXPECT_EQ(store.GetReadFlags().size(), 2u);
    EXPECT_EQ(store.GetSaveName(), "MsgSkip.msk");

    CMsgSkip none;
    ASSERT_TRUE(none.Init(0, "z_"));
    none.RecordMark("a", 1, 1);
    EXPECT_TRUE(none.Save());
    EXPECT_FALSE(Exists("z_MsgSkip.msk")) << "a game without messages writes no file";
}

TEST_F(MsgSkipTest, TheSaveWritesEveryFieldInOrderBehindThePrefix) {
    SFile carried;
    carried.carried = "kept";
    carried.count = 10;
    carried.flags = {0x00, 0x00};
    // Must be in place before Init, because set-up is what loads the file and with it the carried
    // text.
    WriteFile("t_MsgSkip.msk", carried.Image());

    CMsgSkip store;
    ASSERT_TRUE(store.Init(10, "t_"));
    store.SetRead(3);
    store.SetRead(9);
    // Recorded in the order b, a, but the file below has them sorted by name, so the bytes do not
    // depend on the order of recording.
    store.RecordMark("b", 2, 7);
    store.RecordMark("a", 1, 5);
    ASSERT_TRUE(store.Save());

    fileimage::CFileImageMaker expected;
    expected.WriteText(std::string("MSK\0", 4));
    expected.WriteInt32(0);
    expected.WriteString("kept");  // the carried text goes back unchanged
    expected.WriteInt32(10);
    expected.WriteInt32(2);
    // 0x80 >> 3 is 0x10 in the first byte. Message 9 is the second bit of the next byte, 0x40.
    expected.WriteByte(0x10);  // message 3
    expected.WriteByte(0x40);  // message 9
    expected.WriteInt32(2);
    expected.WriteString("a");
    expected.WriteInt32(1);
    expected.WriteInt32(5);
    expected.WriteString("b");
    expected.WriteInt32(2);
    expected.WriteInt32(7);
    EXPECT_EQ(ReadFile("t_MsgSkip.msk"), expected.GetData());
    // The old file was accepted, so overwriting it loses nothing and no copy is made.
    EXPECT_FALSE(Exists("t_MsgSkip.msk.bak"));

    CMsgSkip again;
    ASSERT_TRUE(again.Init(10, "t_"));
    EXPECT_TRUE(again.IsRead(3));
    EXPECT_TRUE(again.IsRead(9));
    EXPECT_FALSE(again.IsRead(4));
    EXPECT_TRUE(again.HasMark("a", 1, 5));
    EXPECT_TRUE(again.HasMark("b", 2, 7));
}

// Each case loads one file into a fresh store, compares what was taken, and then saves twice to
// see whether the file was kept aside, and only once.
TEST_F(MsgSkipTest, LoadingTakesWhatFitsAndKeepsARefusedFileBesideTheNewOne) {
    struct SCase {
        const char* what;
        SFile file;
        int32_t count;  // the game's
        Bytes flags;    // after the load
        std::map<std::string, std::pair<int32_t, int32_t>> marks;
        bool keptAside;  // .bak2 written by the save, beside the older .bak
    };
    auto file = [](int32_t count, Bytes flags) {
        SFile f;
        f.count = count;
        f.flags = std::move(flags);
        f.carried = "kept";
        return f;
    };
    // Takes the file by value and returns the changed copy, so twenty stays good for the next
    // case.
    auto with = [](SFile f, auto change) {
        change(f);
        return f;
    };
    // Twenty messages need three bytes of flags.
    const SFile twenty = file(20, {0xAA, 0xBB, 0xCC});
    // A game of 30 messages has four flag bytes, so a file with three fills the first ones and
    // leaves the last at 0. A refusal before the flags leaves them all at 0, while one among the
    // marks keeps the flags already taken.
    const SCase cases[] = {
        {"fewer messages than the game: the first bytes", twenty, 30, {0xAA, 0xBB, 0xCC, 0x00}, {}, false},
        {"the same count", twenty, 20, {0xAA, 0xBB, 0xCC}, {}, false},
        {"more flag bytes than the game has: refused", file(30, {1, 2, 3, 4}), 20, {0, 0, 0}, {}, true},
        {"version 1: refused", with(twenty, [](SFile& f) { f.version = 1; }), 30, {0, 0, 0, 0}, {}, true},
        {"another tag: refused", with(twenty, [](SFile& f) { f.tag = "MSX"; }), 30, {0, 0, 0, 0}, {}, true},
        {"B short of its own count: copied short",
         with(file(20, {0xAA, 0xBB}), [](SFile&) {}),
         30,
         {0xAA, 0xBB, 0x00, 0x00},
         {},
         false},
        {"negative count: refused", with(twenty, [](SFile& f) { f.count = -1; }), 30, {0, 0, 0, 0}, {}, true},
        {"negative B: refused", with(twenty, [](SFile& f) { f.flagBytes = -1; }), 30, {0, 0, 0, 0}, {}, true},
        {"B of 0: refused", with(twenty, [](SFile& f) { f.flagBytes = 0; }), 30, {0, 0, 0, 0}, {}, true},
        {"B past the end: refused", with(twenty, [](SFile& f) { f.flagBytes = 1000; }), 30, {0, 0, 0, 0}, {}, true},
        {"the first mark of a name wins",
         with(twenty,
              [](SFile& f) {
                  // While loading, the second "a" is dropped although its stamp differs.
                  // RecordMark behaves otherwise: there a new stamp replaces the old entry.
                  f.marks = {{"a", 1, 5}, {"b", 3, 1}, {"a", 2, 7}};
              }),
         30,
         {0xAA, 0xBB, 0xCC, 0x00},
         {{"a", {1, 5}}, {"b", {3, 1}}},
         false},
        {"more marks than a store holds: refused before any is read",
         with(twenty,
              [](SFile& f) {
                  // The loop includes kMaxMarks itself, which makes one mark more than is allowed.
                  for (int32_t i = 0; i <= msgskip::kMaxMarks; ++i) f.marks.emplace_back(std::to_string(i), 1, 1);
              }),
         30,
         {0xAA, 0xBB, 0xCC, 0x00},
         {},
         true},
        {"a mark cut short ends the load, the marks before it kept",
         with(twenty,
              [](SFile& f) {
                  f.marks = {{"a", 1, 5}, {"b", 2, 6}};
                  // The mark "b" takes ten bytes: two for the name with its NUL and four for each
                  // number. Dropping six leaves half of its stamp, so the mark cannot be read.
                  f.cut = 6;
              }),
         30,
         {0xAA, 0xBB, 0xCC, 0x00},
         {{"a", {1, 5}}},
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts in an empty folder, or a copy kept by the case before would be taken
        // for one of its own.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        const Bytes original = c.file.Image();
        WriteFile("t_MsgSkip.msk", original);
        // With this name taken, a refused file has to go to .bak2, and the older copy must not be
        // overwritten.
        WriteFile("t_MsgSkip.msk.bak", {'o', 'l', 'd'});
        notices.clear();

        CMsgSkip store;
        ASSERT_TRUE(store.Init(c.count, "t_"));
        EXPECT_EQ(store.GetReadFlags(), c.flags);
        EXPECT_EQ(Marks(store), c.marks);
        EXPECT_EQ(
            notices.find("このファイルは次の保存の前に【 t_MsgSkip.msk.bak2 】として残します") != std::string::npos,
            c.keptAside)
            << "a refusal is told, once: " << notices;

        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadFile("t_MsgSkip.msk.bak"), (Bytes{'o', 'l', 'd'})) << "the older copy stays";
        EXPECT_EQ(Exists("t_MsgSkip.msk.bak2"), c.keptAside);
        if (c.keptAside) EXPECT_EQ(ReadFile("t_MsgSkip.msk.bak2"), original);
        EXPECT_EQ(ReadFile("t_MsgSkip.msk"), store.MakeImage());
        // The file now on disk is the store's own. A second copy would replace the refused
        // original in .bak2 or appear as .bak3.
        ASSERT_TRUE(store.Save());
        if (c.keptAside) EXPECT_EQ(ReadFile("t_MsgSkip.msk.bak2"), original) << "copied once, by the first save";
        EXPECT_FALSE(Exists("t_MsgSkip.msk.bak3")) << "copied once, by the first save";
    }
}

TEST_F(MsgSkipTest, AFullStoreTakesNoNewNameAndWhatItSavesLoadsAgain) {
    CMsgSkip store;
    ASSERT_TRUE(store.Init(8, "t_"));
    // Fills the store with the names "0" up to one below kMaxMarks. A file with exactly this many
    // marks must load again, while one more is refused.
    for (int32_t i = 0; i < msgskip::kMaxMarks; ++i) store.RecordMark(std::to_string(i), 1, 1);
    // Dropped without any sign to the caller.
    store.RecordMark("new", 1, 1);
    store.RecordMark("0", 1, 9);
    EXPECT_FALSE(store.HasMark("new", 1, 1));
    EXPECT_TRUE(store.HasMark("0", 1, 9)) << "names held still take marks";
    ASSERT_TRUE(store.Save());
    CMsgSkip again;
    ASSERT_TRUE(again.Init(8, "t_"));
    EXPECT_EQ(again.GetMarks().size(), static_cast<size_t>(msgskip::kMaxMarks));
    EXPECT_TRUE(again.HasMark("0", 1, 9));
}

TEST_F(MsgSkipTest, TheMarksKeepWithinTheirBytesSoWhatASaveWritesLoadsAgain) {
    // Names of a mebibyte less the mark's own nine bytes: sixteen fill the budget, less the
    // carried text's NUL.
    const std::string longName(size_t{1} << 20, 'n');
    // Cutting 11 letters and adding two digits leaves a mebibyte less nine, so each mark takes one
    // mebibyte with its NUL and two numbers. The two digits keep the names apart for i below 100.
    auto name = [&](int i) { return longName.substr(11) + std::to_string(i % 10) + std::to_string(i / 10); };
    CMsgSkip store;
    ASSERT_TRUE(store.Init(8, "t_"));
    // Fifteen marks fit. The sixteenth would reach the budget exactly but for the one byte of the
    // empty carried text, so it and the seventeenth are dropped.
    for (int i = 0; i < 17; ++i) store.RecordMark(name(i), 1, i);
    EXPECT_EQ(store.GetMarks().size(), 15u) << "the sixteenth passes the budget by the NUL";
    // Needs only 5 + 9 = 14 bytes of what is left, so one refused name does not close the store to
    // others.
    store.RecordMark("short", 2, 1);
    EXPECT_TRUE(store.HasMark("short", 2, 1)) << "a shorter name still fits";
    // The name is already counted, so changing its numbers adds no bytes.
    store.RecordMark(name(0), 3, 4);
    EXPECT_TRUE(store.HasMark(name(0), 3, 4)) << "names held still take marks";
    ASSERT_TRUE(store.Save());
    EXPECT_LE(ReadFile("t_MsgSkip.msk").size(), msgskip::MaxFileBytes(8));

    CMsgSkip again;
    ASSERT_TRUE(again.Init(8, "t_"));
    EXPECT_EQ(again.GetMarks().size(), store.GetMarks().size());
    EXPECT_EQ(again.MakeImage(), store.MakeImage());

    // A file of another writer holding more, within the file bound of a game with a mebibyte of
    // flags, is refused where it passes and kept aside.
    SFile over;
    over.count = 8;
    over.flags = {0x80};
    for (int i = 0; i < 16; ++i) over.marks.emplace_back(name(i), 1, i);
    WriteFile("u_MsgSkip.msk", over.Image());
    CMsgSkip refused;
    // So many messages need a mebibyte of flags, which raises the largest file size accepted. The
    // file is therefore read, and it is the marks' own budget that stops it at the sixteenth.
    ASSERT_TRUE(refused.Init(8 << 20, "u_"));
    EXPECT_EQ(refused.GetMarks().size(), 15u);
    ASSERT_TRUE(refused.Save());
    // No older copy exists under this prefix, so the plain .bak name is used.
    EXPECT_EQ(ReadFile("u_MsgSkip.msk.bak"), over.Image());
}

// A file past the bound is refused unread; it is kept aside all the same, as the refused file at the
// bound is.
TEST_F(MsgSkipTest, AFileLargerThanTheStoreWritesIsToldAndKeptAsideUnread) {
    // Zeros: a file of no kind, one byte past the bound of a store of 80 messages.
    const uint32_t bound = msgskip::MaxFileBytes(80);
    // Twenty bytes for the tag and four numbers, ten for the flags of 80 messages, and the budget
    // shared by the carried text and the marks.
    EXPECT_EQ(bound, 20u + 10u + msgskip::kMaxTextBytes);
    // At the bound the file is read and refused for its tag. One byte more and it is refused for
    // its size. The notice and the copy must be the same in both cases.
    for (const uint32_t size : {bound, bound + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        WriteFile("t_MsgSkip.msk", {});
        std::filesystem::resize_file(N("t_MsgSkip.msk"), size);
        notices.clear();
        CMsgSkip store;
        ASSERT_TRUE(store.Init(80, "t_"));
        EXPECT_TRUE(
            NoticeShown("セーブファイル【 t_MsgSkip.msk 】\nの読み込みに失敗しました\nこのファイルは次の保存の前に【 "
                        "t_MsgSkip.msk.bak 】として残します"))
            << notices;
        ASSERT_TRUE(store.Save());
        ASSERT_TRUE(Exists("t_MsgSkip.msk.bak"));
        EXPECT_EQ(std::filesystem::file_size(N("t_MsgSkip.msk.bak")), size);
        EXPECT_EQ(ReadFile("t_MsgSkip.msk"), store.MakeImage());
    }
}

TEST_F(MsgSkipTest, FilesThatCannotBeReadOrWrittenShowTheSaveNotices) {
    const std::string readFailed = "セーブファイル【 t_MsgSkip.msk 】\nの読み込みに失敗しました";
    const std::string writeFailed = "セーブファイル【 t_MsgSkip.msk 】\nの保存に失敗しました";
    {
        WriteFile("t_MsgSkip.msk", {});
        CMsgSkip store;
        ASSERT_TRUE(store.Init(10, "t_"));
        EXPECT_TRUE(NoticeShown(readFailed)) << "an empty file: " << notices;
        EXPECT_EQ(store.GetReadFlags(), (Bytes{0, 0}));
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(Exists("t_MsgSkip.msk.bak")) << "nothing was read, nothing to keep";
    }
    {
        notices.clear();
        common::CInterfacePtr<CFailingSaveData> folder(new CFailingSaveData);
        folder->loads = false;
        folder->saves = false;
        CMsgSkip store(common::CInterfacePtr<ISaveData>(folder.Get(), true));
        // Set-up succeeds although the load failed: the player gets a notice and the game goes on
        // with nothing marked as read.
        ASSERT_TRUE(store.Init(10, "t_"));
        EXPECT_TRUE(NoticeShown(readFailed)) << "an unreadable file: " << notices;
        store.SetRead(1);
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(NoticeShown(writeFailed)) << notices;
        EXPECT_TRUE(store.IsRead(1)) << "the state stays after a failed write";
    }
    {
        // The copy of a refused file cannot be made (no name is left): the file stays as it is.
        notices.clear();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        // The plain .bak name is still free, yet no copy can be made: the highest number already
        // taken is what counts.
        WriteFile("t_MsgSkip.msk.bak" + std::to_string(savedata::kLastCopyNumber), {'x'});
        // A later run: the refusal above, never kept aside, is forgotten.
        savedata::SetSaveFolder(savedata::GetSaveFolder());
        SFile other;
        other.version = 3;
        const Bytes original = other.Image();
        WriteFile("t_MsgSkip.msk", original);
        CMsgSkip store;
        ASSERT_TRUE(store.Init(10, "t_"));
        // The save gives up instead of overwriting a file that it could not copy first, so the
        // refused file stays whole.
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(NoticeShown(writeFailed)) << notices;
        EXPECT_EQ(ReadFile("t_MsgSkip.msk"), original);
    }
}

TEST_F(MsgSkipTest, TheLibraryMarksAndAsksByNumber) {
    // Creating the component does not set it up. Marks recorded before Init are ignored, as the
    // first question shows.
    ASSERT_TRUE(msgskip::CreateMsgSkip());
    Answer(msgskip::kRecordMark, "a", 1, 5);
    EXPECT_EQ(Answer(msgskip::kHasMark, "a", 1, 5), 0) << "before set-up";
    ASSERT_TRUE(msgskip::GetMsgSkip()->Init(10, ""));

    Answer(msgskip::kRecordMark, "a", 1, 5);
    // A smaller mark under the same stamp changes nothing: 5 stays. Under the new stamp 2 further
    // down, the smaller 3 is taken, and the entry for stamp 1 is gone.
    Answer(msgskip::kRecordMark, "a", 1, 3);
    EXPECT_EQ(Answer(msgskip::kHasMark, "a", 1, 5), 1) << "the same stamp keeps the larger mark";
    Answer(msgskip::kRecordMark, "a", 2, 3);
    EXPECT_EQ(Answer(msgskip::kHasMark, "a", 2, 3), 1) << "another stamp replaces both";
    EXPECT_EQ(Answer(msgskip::kHasMark, "a", 2, 4), 0);
    EXPECT_EQ(Answer(msgskip::kHasMark, "a", 1, 3), 0);
    EXPECT_EQ(Answer(msgskip::kHasMark, "b", 2, 3), 0);

    EXPECT_EQ(Lib(msgskip::kSetRead, dispatchrun::Args(vm.Int(3))).type, vormelvm::kTypeVoid);
    const vormelvm::CHLLValue read = Lib(msgskip::kIsRead, dispatchrun::Args(vm.Int(3)));
    EXPECT_EQ(read.type, vormelvm::kTypeInt);
    EXPECT_EQ(read.value, 1);
    EXPECT_EQ(Lib(msgskip::kIsRead, dispatchrun::Args(vm.Int(4))).value, 0);
    for (uint32_t unknown : {4u, 0xFFFFFFFFu}) EXPECT_EQ(Lib(unknown).type, vormelvm::kTypeUnset) << unknown;

    // Without the component the function still answers with an int, so a script that asks gets 0
    // and not an unset value.
    msgskip::DeleteMsgSkip();
    const vormelvm::CHLLValue without = Lib(msgskip::kIsRead, dispatchrun::Args(vm.Int(3)));
    EXPECT_EQ(without.type, vormelvm::kTypeInt);
    EXPECT_EQ(without.value, 0);
}

}  // namespace
