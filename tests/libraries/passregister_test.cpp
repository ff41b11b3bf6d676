// PassRegister: slots load on first use, save at most once per 10000 ms of the main system's
// timer, and write one last time at teardown; a damaged file is told, kept aside by the slot's
// first save, and the slot starts empty.
#include "libraries/passregister/passregister.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "libraries/packedsave/packedsave.h"
#include "platform/files.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using namespace passregister;
using dispatchrun::Args;
using savelibs::Bytes;

class CFakeMainSystem final : public IMainSystem, public ITimer {
public:
    void* QueryInterface(const common::GUID* iid) override {
        return hasTimer && common::IsSameGUID(*iid, iid::ITimer) ? static_cast<ITimer*>(this) : nullptr;
    }
    const char* GetVersionString() override { return ""; }
    void ClearCallbacks() override {}
    void RequestRestart() override {}
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }
    int32_t GetTime() override { return now; }

    int32_t now = 0;
    bool hasTimer = true;
};

class PassRegisterTest : public savelibs::CSaveLibTest {
protected:
    PassRegisterTest() : CSaveLibTest("psr") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        m_previous = mainsystem::GetMainSystem();
        mainsystem::SetMainSystem(&main);
        ASSERT_TRUE(CreatePassRegister());
        ASSERT_TRUE(RegisterPassRegisterLibrary());
    }
    void TearDown() override {
        ReleasePassRegister();
        mainsystem::SetMainSystem(m_previous);
        CSaveLibTest::TearDown();
    }
    int Do(uint32_t f, std::vector<vormelvm::CHLLArg> args) { return BoolOf(Call(&Dispatch, f, std::move(args))); }
    int SetFile(int32_t slot, const std::string& name) {
        return Do(kSetRegisterFile, Args(vm.Int(slot), vm.String(name)));
    }
    int AddInt(int32_t slot, int32_t v) { return Do(kAddRegisterInt, Args(vm.Int(slot), vm.Int(v))); }
    bool Exists(const std::string& name) { return std::filesystem::exists(N(name)); }

    // The unpacked data of a file, or empty when it is not a valid one.
    Bytes DataOf(const std::string& name) {
        Bytes data;
        return packedsave::Unpack(ReadFile(name), "PSR", data) == packedsave::EUnpack::kData ? data : Bytes{};
    }
    static Bytes Sets(const std::vector<int32_t>& ints, const std::vector<std::string>& strings) {
        fileimage::CFileImageMaker m;
        m.WriteInt32(static_cast<int32_t>(ints.size()));
        for (int32_t v : ints) m.WriteInt32(v);
        m.WriteInt32(static_cast<int32_t>(strings.size()));
        for (const std::string& s : strings) m.WriteString(s);
        return m.TakeData();
    }

    CFakeMainSystem main;

private:
    IMainSystem* m_previous = nullptr;
};

TEST_F(PassRegisterTest, ChangesWithinTenSecondsOfTheLoadWaitForTeardown) {
    main.now = 50000;
    ASSERT_EQ(SetFile(1, "pass.dat"), 1);
    EXPECT_EQ(AddInt(1, 10), 1);  // loads at 50000
    main.now = 52000;
    EXPECT_EQ(AddInt(1, 20), 1);
    EXPECT_FALSE(Exists("pass.dat"));
    ASSERT_TRUE(GetSlot(1)->IsDirty());
    ReleasePassRegister();
    EXPECT_EQ(DataOf("pass.dat"), Sets({10, 20}, {}));
}

TEST_F(PassRegisterTest, PendingChangeIsSavedOnceTheIntervalHasPassed) {
    main.now = 50000;
    ASSERT_EQ(SetFile(1, "pass.dat"), 1);
    ASSERT_EQ(AddInt(1, 10), 1);
    main.now = 59999;
    ASSERT_EQ(AddInt(1, 10), 1);  // already there: no change, and not yet due
    EXPECT_FALSE(Exists("pass.dat"));
    main.now = 60000;
    ASSERT_EQ(AddInt(1, 10), 1);  // still no change, but the pending one is now due
    EXPECT_EQ(DataOf("pass.dat"), Sets({10}, {}));
    EXPECT_FALSE(GetSlot(1)->IsDirty());
    // Removing, clearing and string members.
    main.now = 70000;
    ASSERT_EQ(Do(kAddRegisterString, Args(vm.Int(1), vm.String("\x82\xA0"))), 1);
    main.now = 80000;
    ASSERT_EQ(Do(kAddRegisterString, Args(vm.Int(1), vm.String("zz"))), 1);
    EXPECT_EQ(DataOf("pass.dat"), Sets({10}, {"zz", "\x82\xA0"}));  // unsigned byte order
    EXPECT_EQ(Do(kHasRegisterString, Args(vm.Int(1), vm.String("zz"))), 1);
    EXPECT_EQ(Do(kHasRegisterInt, Args(vm.Int(1), vm.Int(11))), 0);
    main.now = 90000;
    ASSERT_EQ(Do(kRemoveRegisterString, Args(vm.Int(1), vm.String("zz"))), 1);
    EXPECT_EQ(DataOf("pass.dat"), Sets({10}, {"\x82\xA0"}));
    main.now = 100000;
    ASSERT_EQ(Do(kClearRegister, Args(vm.Int(1))), 1);
    EXPECT_EQ(DataOf("pass.dat"), Sets({}, {}));
}

TEST_F(PassRegisterTest, SecondSessionReadsTheFile) {
    ASSERT_EQ(SetFile(3, "reg\\three.dat"), 1);     // a sub-folder that does not exist...
    std::filesystem::create_directories(N("reg"));  // ...until now
    ASSERT_EQ(AddInt(3, -5), 1);                    // loaded at 0: the first change saves at once
    ASSERT_EQ(Do(kAddRegisterString, Args(vm.Int(3), vm.String("a"))), 1);
    ReleasePassRegister();
    ASSERT_TRUE(CreatePassRegister());
    ASSERT_EQ(SetFile(3, "reg\\three.dat"), 1);
    EXPECT_EQ(Do(kHasRegisterInt, Args(vm.Int(3), vm.Int(-5))), 1);
    EXPECT_EQ(Do(kHasRegisterString, Args(vm.Int(3), vm.String("a"))), 1);
    EXPECT_TRUE(notices.empty()) << notices;
}

TEST_F(PassRegisterTest, RefusedCalls) {
    // No file name: the notice, and the slot exists but stays unloaded.
    EXPECT_EQ(AddInt(7, 1), 0);
    EXPECT_TRUE(NoticeShown("ファイル名が登録されていない状態で機能が呼び出されました")) << notices;
    ASSERT_NE(GetSlot(7), nullptr);
    EXPECT_FALSE(GetSlot(7)->IsLoaded());
    // A main system without a timer.
    main.hasTimer = false;
    ASSERT_EQ(SetFile(8, "t.dat"), 1);
    EXPECT_EQ(AddInt(8, 1), 0);
    EXPECT_EQ(Call(&Dispatch, 8, Args(vm.Int(0))).type, vormelvm::kTypeUnset);
    ReleasePassRegister();
    EXPECT_EQ(SetFile(1, "x"), 0);  // no store
    EXPECT_FALSE(Exists("t.dat"));  // slots that never loaded write nothing
}

TEST_F(PassRegisterTest, TeardownWritesEveryLoadedSlotChangedOrNot) {
    WriteFile("kept.dat", [&] {
        Bytes image;
        EXPECT_TRUE(packedsave::Pack("PSR", Sets({4}, {}), image));
        return image;
    }());
    ASSERT_EQ(SetFile(2, "kept.dat"), 1);
    ASSERT_EQ(Do(kHasRegisterInt, Args(vm.Int(2), vm.Int(4))), 1);
    std::filesystem::remove(N("kept.dat"));
    ReleasePassRegister();
    EXPECT_EQ(DataOf("kept.dat"), Sets({4}, {}));
}

// Many changed registers at an end (or the teardown): each file written whole, the save folder
// synced once for all of them rather than once a file; one that cannot be written is told, the
// others are written all the same.
TEST_F(PassRegisterTest, TheEndWritesManyRegistersWithOneFolderSync) {
    constexpr int kSlots = 50;
    main.now = 1000;
    for (int i = 0; i < kSlots; ++i) {
        ASSERT_EQ(SetFile(i, "pass" + std::to_string(i) + ".dat"), 1);
        ASSERT_EQ(AddInt(i, i), 1);  // within the interval: waits for the end
    }
    // A folder in the way of one of them.
    std::filesystem::create_directories(N("pass7.dat"));
    std::vector<std::string> steps;
    const auto folderSyncs = [&] { return std::count(steps.begin(), steps.end(), "sync folder"); };
    platform::files::SetWriterStepsForTests(&steps);
    EXPECT_FALSE(endstore::SaveAll());
    EXPECT_EQ(folderSyncs(), 1);
    EXPECT_TRUE(NoticeShown("セーブファイル【 pass7.dat 】\nの保存に失敗しました")) << notices;
    for (int i = 0; i < kSlots; ++i)
        if (i != 7) ASSERT_EQ(DataOf("pass" + std::to_string(i) + ".dat"), Sets({i}, {})) << i;
    EXPECT_FALSE(GetSlot(1)->IsDirty());
    EXPECT_TRUE(GetSlot(7)->IsDirty());

    std::filesystem::remove(N("pass7.dat"));
    steps.clear();
    ReleasePassRegister();
    platform::files::SetWriterStepsForTests(nullptr);
    EXPECT_EQ(folderSyncs(), 1);
    EXPECT_EQ(DataOf("pass7.dat"), Sets({7}, {}));
}

TEST_F(PassRegisterTest, FailedSaveShowsTheNoticeAndRetriesAfterTheInterval) {
    ASSERT_EQ(SetFile(1, "p.dat"), 1);
    main.now = 1000;
    ASSERT_EQ(AddInt(1, 1), 1);  // loaded at 1000: not due
    main.now = 11000;
    platform::files::SetWriteFaultForTests(0);
    EXPECT_EQ(AddInt(1, 2), 0);
    platform::files::SetWriteFaultForTests(-1);
    EXPECT_TRUE(NoticeShown("セーブファイル【 p.dat 】\nの保存に失敗しました")) << notices;
    EXPECT_TRUE(GetSlot(1)->IsDirty());
    EXPECT_FALSE(Exists("p.dat"));
    main.now = 12000;
    EXPECT_EQ(AddInt(1, 3), 1);  // the failed attempt counts as the last save
    EXPECT_FALSE(Exists("p.dat"));
    main.now = 21000;
    EXPECT_EQ(AddInt(1, 3), 1);
    EXPECT_EQ(DataOf("p.dat"), Sets({1, 2, 3}, {}));
}

TEST_F(PassRegisterTest, ADamagedFileIsKeptAsideAndTheSlotStartsEmpty) {
    const auto image = [](const std::string& tag, int32_t version, const Bytes& data) {
        Bytes packed;
        EXPECT_TRUE(packedsave::Pack(tag.c_str(), data, packed));
        packed[4] = static_cast<uint8_t>(version);
        return packed;
    };
    fileimage::CFileImageMaker shortInts;
    shortInts.WriteInt32(3), shortInts.WriteInt32(1), shortInts.WriteInt32(2);
    fileimage::CFileImageMaker noStringCount;
    noStringCount.WriteInt32(1), noStringCount.WriteInt32(1);
    fileimage::CFileImageMaker openString;
    openString.WriteInt32(0), openString.WriteInt32(2), openString.WriteString("a"), openString.WriteText("b");
    // One int and as many strings as a register holds, every one of them there.
    fileimage::CFileImageMaker tooMany;
    tooMany.WriteInt32(1), tooMany.WriteInt32(1), tooMany.WriteInt32(static_cast<int32_t>(kMaxMarks));
    const Bytes nuls(static_cast<size_t>(kMaxMarks), 0);
    tooMany.WriteBytes(nuls.data(), static_cast<int32_t>(nuls.size()));
    Bytes tooShort = image("PSR", 0, Sets({1}, {}));
    tooShort.resize(tooShort.size() - 2);
    struct SCase {
        const char* what;
        Bytes file;
    };
    const SCase cases[] = {
        {"version 1", image("PSR", 1, Sets({1}, {}))},
        {"foreign tag", image("CSD", 0, Sets({1}, {}))},
        {"three ints promised, two given", image("PSR", 0, shortInts.GetData())},
        {"string count missing", image("PSR", 0, noStringCount.GetData())},
        {"string without NUL", image("PSR", 0, openString.GetData())},
        {"more marks than a register holds", image("PSR", 0, tooMany.GetData())},
        {"truncated stream", tooShort},
        {"header only", Bytes{'P', 'S', 'R', 0, 0, 0}},
    };
    // Each refused file is kept beside those kept before.
    int copies = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CreatePassRegister());
        WriteFile("bad.dat", c.file);
        notices.clear();
        ++copies;
        const std::string copy = "bad.dat.bak" + (copies > 1 ? std::to_string(copies) : std::string());
        ASSERT_EQ(SetFile(1, "bad.dat"), 1);
        EXPECT_EQ(Do(kHasRegisterInt, Args(vm.Int(1), vm.Int(1))), 0) << "nothing half read";
        EXPECT_EQ(AddInt(1, 2), 1);
        EXPECT_TRUE(GetSlot(1)->IsLoaded());
        EXPECT_TRUE(
            NoticeShown("セーブファイル【 bad.dat 】\nの読み込みに失敗しました\nこのファイルは次の保存の前に【 " +
                        copy + " 】として残します"))
            << notices;
        ReleasePassRegister();  // the slot's save kept the file aside first
        EXPECT_EQ(ReadFile(copy), c.file);
        EXPECT_EQ(DataOf("bad.dat"), Sets({2}, {}));
        const std::string told = "の読み込みに失敗しました";
        EXPECT_EQ(notices.find(told), notices.rfind(told)) << "told once: " << notices;
    }
}

// A register holds kMaxMarks marks, as many as a file may name: a full one takes no new mark
// (so it never saves a file that would not load) but keeps answering and removing.
TEST_F(PassRegisterTest, AFullRegisterTakesNoNewMark) {
    std::vector<int32_t> ints(static_cast<size_t>(kMaxMarks));
    for (size_t i = 0; i < ints.size(); ++i) ints[i] = static_cast<int32_t>(i);
    Bytes full;
    ASSERT_TRUE(packedsave::Pack("PSR", Sets(ints, {}), full));
    WriteFile("full.dat", full);
    main.now = 50000;  // no save until the teardown's
    ASSERT_EQ(SetFile(1, "full.dat"), 1);
    EXPECT_EQ(Do(kHasRegisterInt, Args(vm.Int(1), vm.Int(7))), 1);
    EXPECT_EQ(AddInt(1, -1), 0);
    EXPECT_EQ(Do(kAddRegisterString, Args(vm.Int(1), vm.String("s"))), 0);
    EXPECT_EQ(Do(kHasRegisterInt, Args(vm.Int(1), vm.Int(-1))), 0);
    EXPECT_EQ(AddInt(1, 7), 1);  // held already
    ASSERT_EQ(Do(kRemoveRegisterInt, Args(vm.Int(1), vm.Int(7))), 1);
    EXPECT_EQ(AddInt(1, -1), 1);
    EXPECT_TRUE(notices.empty()) << notices;
}

}  // namespace
