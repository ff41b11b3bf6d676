// The save-data service over a temporary save folder.
#include "libraries/savedata/savedata.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class SaveDataTest : public testsupport::TempDirTest {
protected:
    SaveDataTest() : TempDirTest("savedata") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        savedata::SetSaveFolder(folder + "\\");
        service_ = savedata::CreateSaveData();
    }
    void TearDown() override {
        platform::files::SetWriteFaultForTests(-1);
        savedata::SetSaveFolder("");
    }

    common::CInterfacePtr<ISaveData> service_;
};

TEST_F(SaveDataTest, SaveLoadExistsDelete) {
    ISaveData* s = service_.Get();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Exists("Volume.sav"));
    EXPECT_TRUE(s->Save("Volume.sav", B("volume bytes")));
    EXPECT_TRUE(s->Exists("volume.SAV"));
    Bytes got;
    EXPECT_TRUE(s->Load("Volume.sav", got));
    EXPECT_EQ(got, B("volume bytes"));

    EXPECT_TRUE(s->Save("Volume.sav", B("v2")));  // replaces, shorter
    EXPECT_TRUE(s->Load("Volume.sav", got));
    EXPECT_EQ(got, B("v2"));

    EXPECT_TRUE(s->Save("Empty.sav", {}));
    EXPECT_EQ(fs::file_size(N("Empty.sav")), 0u);
    got = B("stale");
    EXPECT_TRUE(s->Load("Empty.sav", got));
    EXPECT_TRUE(got.empty());

    fs::create_directories(N("Slots"));
    EXPECT_TRUE(s->Save("Slots\\01.sav", B("slot")));
    EXPECT_EQ(Slurp(N("Slots/01.sav")), "slot");
    EXPECT_FALSE(s->Save("NoSuchFolder\\01.sav", B("slot")));
    EXPECT_FALSE(s->Load("missing.sav", got));

    EXPECT_TRUE(s->Delete("VOLUME.sav"));
    EXPECT_FALSE(fs::exists(N("Volume.sav")));
    EXPECT_TRUE(s->Delete("Volume.sav"));  // missing: nothing to do
    EXPECT_FALSE(s->Exists("Slots"));
    EXPECT_TRUE(s->Delete("Slots"));  // a folder is no save file
    EXPECT_TRUE(fs::exists(N("Slots/01.sav")));

    // Nothing but the saves themselves is left in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Empty.sav", "Slots"}));
}

TEST_F(SaveDataTest, FreeFunctionsShareTheService) {
    EXPECT_TRUE(savedata::WriteSaveFile("g.sav", B("gd")));
    EXPECT_TRUE(savedata::SaveFileExists("g.sav"));
    Bytes got;
    EXPECT_TRUE(service_->Load("g.sav", got));
    EXPECT_EQ(got, B("gd"));
    EXPECT_TRUE(savedata::ReadSaveFile("G.SAV", got));
    EXPECT_TRUE(savedata::DeleteSaveFile("g.sav"));
    EXPECT_FALSE(service_->Exists("g.sav"));
}

// A bounded load takes a file of its bound and refuses a larger one before reading any of it: a
// settings file of a few bytes grown to gigabytes must not be held whole.
TEST_F(SaveDataTest, ABoundedLoadRefusesALargerFileUnread) {
    ISaveData* s = service_.Get();
    ASSERT_TRUE(s->Save("Small.sav", B("12345678")));
    Bytes got = B("kept");
    EXPECT_TRUE(s->LoadAtMost("Small.sav", got, 8));
    EXPECT_EQ(got, B("12345678"));
    got = B("kept");
    const uint64_t reads = platform::files::ReadCallsForTests();
    EXPECT_FALSE(s->LoadAtMost("Small.sav", got, 7));
    EXPECT_FALSE(savedata::ReadSaveFile("Small.sav", got, 7));
    EXPECT_EQ(platform::files::ReadCallsForTests(), reads);
    EXPECT_EQ(got, B("kept"));
}

TEST_F(SaveDataTest, WithoutASaveFolderNothingHappens) {
    savedata::SetSaveFolder("");
    EXPECT_FALSE(savedata::IsSaveFolderSet());
    Bytes got;
    EXPECT_FALSE(service_->Save("a.sav", B("x")));
    EXPECT_FALSE(service_->Load("a.sav", got));
    EXPECT_FALSE(service_->Exists("a.sav"));
    EXPECT_TRUE(service_->Delete("a.sav"));
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(SaveDataTest, FailedSaveKeepsThePreviousSave) {
    ASSERT_TRUE(service_->Save("Save01.sav", B("the player's progress")));
    const Bytes bigger(4096, 0xAB);

    // The write breaks off halfway through, as a full disk or a crash would leave it.
    platform::files::SetWriteFaultForTests(1000);
    EXPECT_FALSE(service_->Save("Save01.sav", bigger));
    platform::files::SetWriteFaultForTests(-1);

    Bytes got;
    ASSERT_TRUE(service_->Load("Save01.sav", got));
    EXPECT_EQ(got, B("the player's progress"));
    for (const auto& e : fs::directory_iterator(root_)) EXPECT_EQ(e.path().filename(), "Save01.sav");

    // A half-written temporary left by a crash does not disturb the next save, nor it.
    const std::string left = "Save01.sav.tamsel-tmp-" + std::to_string(getpid()) + "-0";
    std::ofstream(N(left), std::ios::binary) << "half";
    EXPECT_TRUE(service_->Save("Save01.sav", bigger));
    ASSERT_TRUE(service_->Load("Save01.sav", got));
    EXPECT_EQ(got, bigger);
    EXPECT_EQ(Slurp(N(left)), "half");
    for (const auto& e : fs::directory_iterator(root_))
        EXPECT_TRUE(e.path().filename() == "Save01.sav" || e.path().filename() == left) << e.path();
}

// A save that fails traces its file and the system's reason: the owners' notices ("セーブファイル【
// name 】\nの保存に失敗しました") say neither why nor, five in a row on a quit, which failure was which.
TEST_F(SaveDataTest, AFailedSaveTracesTheSystemsReason) {
    fs::create_directories(N("Taken.sav"));
    std::ofstream(N("Taken.sav/inside"), std::ios::binary) << "x";
    const struct {
        const char* name;
        int64_t writeBudget;  // the write fault hook: bytes that still go through
        int error;
    } cases[] = {
        {"NoSuchFolder\\01.sav", -1, ENOENT},  // the folder is gone
        {"Taken.sav", -1, EISDIR},             // a folder stands where the file goes
        {"Full.sav", 2, ENOSPC},               // the disk fills halfway
    };
    for (const auto& c : cases) {
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        platform::files::SetWriteFaultForTests(c.writeBudget);
        EXPECT_FALSE(service_->Save(c.name, B("bytes")));
        platform::files::SetWriteFaultForTests(-1);
        platform::SetDebuggerCapture(nullptr);
        EXPECT_EQ(trace, std::string("save file ") + c.name + " not written: " + std::strerror(c.error) + "\n");
    }
    // The player's case, where permissions count (not for root): a read-only save folder.
    if (geteuid() != 0) {
        fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        EXPECT_FALSE(service_->Save("demo_MsgSkip.msk", B("marks")));
        platform::SetDebuggerCapture(nullptr);
        fs::permissions(root_, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(trace, std::string("save file demo_MsgSkip.msk not written: ") + std::strerror(EACCES) + "\n");
    }
}

// A write that fails where the file already holds the very bytes it would give lost nothing (a
// read-only folder holding an earlier run's unchanged files): it answers true, so no notice names
// it as not written. A file that differs still fails, and keeps its bytes.
TEST_F(SaveDataTest, AFailedWriteOfWhatTheFileHoldsAlreadyLosesNothing) {
    ASSERT_TRUE(service_->Save("Same.sav", B("kept")));
    std::string trace;
    platform::SetDebuggerCapture(&trace);
    platform::files::SetWriteFaultForTests(0);
    EXPECT_TRUE(service_->Save("Same.sav", B("kept")));
    EXPECT_FALSE(service_->Save("Same.sav", B("kepT")));
    EXPECT_FALSE(service_->Save("Same.sav", B("kept, and more")));
    EXPECT_FALSE(service_->Save("New.sav", B("kept")));
    platform::files::SetWriteFaultForTests(-1);
    platform::SetDebuggerCapture(nullptr);
    Bytes got;
    ASSERT_TRUE(service_->Load("Same.sav", got));
    EXPECT_EQ(got, B("kept"));
    EXPECT_NE(trace.find("save file Same.sav left as it was, holding what would be written"), std::string::npos)
        << trace;
}

TEST(SaveDataObject, CountedAndOwnedByItsPointer) {
    auto p = savedata::CreateSaveData();
    ASSERT_TRUE(p.IsValid());
    auto* counted = static_cast<savedata::CSaveData*>(p.Get());
    EXPECT_EQ(counted->RefCount(), 1);
    common::CInterfacePtr<ISaveData> second = p;
    EXPECT_EQ(counted->RefCount(), 2);
    second.Reset();
    EXPECT_EQ(counted->RefCount(), 1);
}

}  // namespace
