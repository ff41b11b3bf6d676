// Every store file the runner reads back, each given files its load refuses (a later build's
// version, an entry of a kind this build does not know, past the store's bounds, cut short): the
// player is told once, and after every way the store is written (each end's walk, its own saves,
// the start's delete, the teardown) the refused bytes are still on disk, at the name or kept aside
// as "<name>.bak" (or numbered, beside earlier copies). What the store writes in their place loads
// again without a word.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/msgskip/msgskip.h"
#include "adv/tessick/loglist.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/processwide.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/packedsave/packedsave.h"
#include "libraries/passregister/passregister.h"
#include "libraries/savedata/savedata.h"
#include "shell/input/mousecursor.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/windowsetting.h"
#include "sound/volume/volume.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_shell::NoticeRecorder;
// Called after the load and after each way of writing, named.
using Kept = std::function<void(const char* after)>;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so only
// compile in void functions. If packing fails, the test is marked failed but still goes on with
// whatever image holds.
Bytes Packed(const char* tag, const Bytes& data) {
    Bytes image;
    EXPECT_TRUE(packedsave::Pack(tag, data, image));
    return image;
}

// The int32 at `at` replaced.
Bytes With32(Bytes bytes, size_t at, int32_t value) {
    // Copies four bytes in the host's order and needs no alignment. The caller must keep at + 4
    // within the image, as nothing here checks it.
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

// Takes the image by value, so the caller's good one stays whole for the other cases. by must not
// exceed the size: the subtraction is unsigned and would wrap to a huge length.
Bytes Cut(Bytes bytes, size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// A settings file grown past the bound of its kind, its own bytes first.
Bytes PastTheSettingsBound(Bytes bytes) {
    // One byte over the bound is the smallest file that is too large. The resize fills up with
    // zeros behind the good bytes, so the header still reads as a valid one and the size is what
    // is wrong.
    bytes.resize(savedata::kMaxSettingFileBytes + 1);
    return bytes;
}

// One refused file: what names the case in failure traces, bytes is the whole content put on disk.
struct SRefused {
    const char* what;
    Bytes bytes;
};

// One kind of store with its bad files. The tests lean on two rules: run reports "the load" under
// exactly that label once it has loaded, and refused holds at least two different images, of which
// the last is the cut one.
struct SStore {
    const char* file;  // in the save folder
    std::vector<SRefused> refused;
    // Loads the file as the runner does, then writes it every way the runner does.
    std::function<void(const Kept& kept)> run;
};

commonsystemdata::CProperty Int(int32_t value, int32_t type = commonsystemdata::kTypeInt) {
    commonsystemdata::CProperty p;
    p.type = type;
    p.intValue = value;
    return p;
}

// Builds the table all three tests loop over. The good images come mostly from the stores' own
// serializers, so each bad one differs from a loadable file in the one respect its label names.
// saveFolder must end in a backslash, which the last entry strips.
std::vector<SStore> Stores(const std::string& saveFolder) {
    std::vector<SStore> stores;
    {
        // The source of two cases below: With32 and Cut each take a copy, so one changes only the
        // int32 at offset 4 and the other only the length.
        const Bytes good = Packed("CSD", commonsystemdata::BuildEntries({{"a", Int(1)}, {"b", Int(2)}}));
        // An entry of a type a later build added, after a good one.
        fileimage::CFileImageMaker later;
        // Hand-written entry list: a count of 2, then a name and two int32s for each entry. The
        // first entry is ordinary, so the refusal has to come from the second, after part of the
        // file has already been read.
        later.WriteInt32(2), later.WriteString("a"), later.WriteInt32(1), later.WriteInt32(1);
        later.WriteString("new"), later.WriteInt32(5), later.WriteInt32(7);
        fileimage::CFileImageMaker over;
        // The count says one entry more than the maximum, but only one entry follows. The
        // announced number alone has to be enough for a refusal.
        over.WriteInt32(commonsystemdata::kMaxEntries + 1), over.WriteString("a"), over.WriteInt32(1),
            over.WriteInt32(1);
        stores.push_back({commonsystemdata::kFileName,
                          {{"a later build's version", With32(good, 4, 1)},
                           {"an entry of a type a later build added", Packed("CSD", later.GetData())},
                           {"more entries than a store holds", Packed("CSD", over.GetData())},
                           {"cut short", Cut(good, 3)}},
                          [](const Kept& kept) {
                              // The first end comes before any change and the second after the
                              // store's own save, so the refused bytes are looked for both when
                              // the store is untouched and when it has something new to write.
                              commonsystemdata::CCommonSystemData store;
                              store.Load();
                              kept("the load");
                              endstore::SaveAll();
                              kept("an end");
                              store.SetInt("set", 1);
                              store.Save();
                              kept("a save");
                              endstore::SaveAll();
                              kept("a second end");
                          }});
    }
    {
        const Bytes good = Packed("PSR", passregister::BuildSets({1, 2}, {"a"}));
        fileimage::CFileImageMaker over;
        // Only a count one past the limit, with no marks behind it.
        over.WriteInt32(static_cast<int32_t>(passregister::kMaxMarks + 1));
        stores.push_back({"register.dat",
                          {{"a later build's version", With32(good, 4, 1)},
                           {"more marks than a register holds", Packed("PSR", over.GetData())},
                           {"cut short", Cut(good, 3)}},
                          [](const Kept& kept) {
                              // Held by pointer so that the teardown can happen inside the run,
                              // with a check after it. The slot pointer comes from the register
                              // and must not be used once store is reset.
                              auto store = std::make_unique<passregister::CPassRegister>();
                              passregister::CPassRegisterSlot* slot = store->GetSlot(0);
                              // The slot gets its file name before EnsureLoaded, which has no
                              // other way here to learn which file to read.
                              slot->SetFileName("register.dat");
                              slot->EnsureLoaded();
                              kept("the load");
                              // 9 is not among the marks 1 and 2 of the good image, so this is a
                              // real change to the register.
                              slot->AddInt(9);
                              kept("a change");
                              endstore::SaveAll();
                              kept("an end");
                              store.reset();
                              kept("the teardown");
                          }});
    }
    {
        // Declared outside the inner block so that the image outlives the store it was taken from;
        // that store is gone before any run creates its own on the same name.
        Bytes good;
        {
            msgskip::CMsgSkip store;
            // The "t_" given here and in the run is the front of the file name t_MsgSkip.msk,
            // under which the bad images are put on disk.
            store.Init(16, "t_");
            store.SetRead(3);
            store.RecordMark("m", 1, 2);
            good = store.MakeImage();
        }
        msgskip::CMsgSkip other;
        // Set up for 64 messages where the run below uses 16. Its image is whole and well formed,
        // and is refused only because it does not fit the smaller game.
        other.Init(64, "");
        stores.push_back({"t_MsgSkip.msk",
                          {{"a later build's version", With32(good, 4, 1)},
                           {"more flag bytes than the game's messages", other.MakeImage()},
                           {"cut short", Cut(good, 3)}},
                          [](const Kept& kept) {
                              msgskip::CMsgSkip store;
                              // Init does the loading too, which is why "the load" is reported
                              // straight after it with no separate call.
                              store.Init(16, "t_");
                              kept("the load");
                              endstore::SaveAll();
                              kept("an end");
                              store.Save();
                              kept("a save");
                          }});
    }
    {
        // The later version is 3 for this file, 9 for the window setting and 2 for the ShowDP
        // setting, while the other versioned stores use 1. The number has to be one that the
        // store's own loader does not take.
        const Bytes good = suvo::SerializeMouseCursorSetting({true, false, true});
        stores.push_back({suvo::CMouseCursor::kFileName,
                          {{"a later build's version", With32(good, 4, 3)},
                           {"larger than a settings file", PastTheSettingsBound(good)},
                           {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              suvo::CMouseCursor cursor(savedata::CreateSaveData());
                              cursor.Load();
                              kept("the load");
                              endstore::SaveAll();
                              kept("an end");
                              cursor.Save();
                              kept("a save");
                          }});
    }
    {
        // This object only makes the good image. The setting inside the run is a separate one,
        // since the lambda captures nothing, and sees these values only through the file.
        mainwindow::CWindowSetting setting;
        setting.filterMode = 2;
        setting.width = 800;
        const Bytes good = setting.Serialize();
        stores.push_back({mainwindow::CWindowSetting::kFileName,
                          {{"a later build's version", With32(good, 4, 9)},
                           {"larger than a settings file", PastTheSettingsBound(good)},
                           {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              mainwindow::CWindowSetting setting;
                              setting.Load();
                              kept("the load");
                              // The delete falls between load and save, so at this point the
                              // refused bytes may not simply vanish with the file: they must
                              // already be aside or still stand under the name.
                              setting.Delete();
                              kept("the start's delete");
                              setting.Save();
                              kept("the close");
                          }});
    }
    {
        // The only good image spelled out byte by byte. This store has no later-version case, just
        // the size bound and the cut.
        const Bytes good{0, 2, 40, 1, 0, 70, 0, 0};
        stores.push_back({fenno::CSoundVolumeManager::kSaveName,
                          {{"larger than a settings file", PastTheSettingsBound(good)}, {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              fenno::CSoundVolumeManager volumes;
                              // The group count is set before Load, so the file is read against
                              // two groups.
                              volumes.SetGroupCount(2);
                              volumes.Load();
                              kept("the load");
                              volumes.Save();
                              kept("the end's save");
                          }});
    }
    {
        // Offset 4 is again the int32 that the version case replaces.
        const Bytes good = mainwindow::CShowDPSetting::MakeImage({1, 2});
        stores.push_back({mainwindow::CShowDPSetting::kFileName,
                          {{"a later build's version", With32(good, 4, 2)},
                           {"larger than a settings file", PastTheSettingsBound(good)},
                           {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              mainwindow::CShowDPSetting setting;
                              setting.Load();
                              kept("the load");
                              setting.Save();
                              kept("the end's save");
                          }});
    }
    {
        const Bytes good = mainwindow::CScreenshotFolderPath::Serialize("shots");
        stores.push_back({mainwindow::CScreenshotFolderPath::kFileName,
                          {{"a later build's version", With32(good, 4, 1)},
                           {"larger than a settings file", PastTheSettingsBound(good)},
                           {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              mainwindow::CScreenshotFolderPath remembered;
                              remembered.Load();
                              kept("the load");
                              // A folder other than the "shots" of the good image, so the save has
                              // something new to write over the refused file.
                              remembered.folder = "pictures";
                              remembered.Save();
                              kept("a screenshot");
                          }});
    }
    {
        namespace shot = mainwindow::screenshot;
        // The type is the int32 at offset 8, behind the one at 4 that the version case changes.
        // The value 2 is no type this build knows, though the file is otherwise whole.
        const Bytes good = shot::SerializeSaveType(shot::kTypeJPEG);
        stores.push_back({shot::kSaveTypeFileName,
                          {{"a later build's version", With32(good, 4, 1)},
                           {"a type a later build added", With32(good, 8, 2)},
                           {"larger than a settings file", PastTheSettingsBound(good)},
                           {"cut short", Cut(good, 1)}},
                          [](const Kept& kept) {
                              // Load and save are free functions here, with no store object
                              // between them that could carry the refusal from one to the other.
                              shot::LoadSaveType();
                              kept("the load");
                              shot::SaveSaveType(shot::kTypeBMP);
                              kept("a screenshot");
                          }});
    }
    {
        // The second case puts 0x7FFFFFF0, which is 2147483632, at offset 8. That leaves 15 up to
        // the int32 maximum, so adding the width of 300 gives a right edge of 2147483932, out of
        // range.
        const Bytes good = tessick::MakeLogWindowPlacementImage({10, 20, 300, 200});
        // These functions are handed their folder on each call, without the closing backslash. The
        // lambda copies the string because it is run after this function has returned.
        const std::string folder = saveFolder.substr(0, saveFolder.size() - 1);
        stores.push_back({tessick::kLogWindowPlacementFile,
                          {{"a later build's version", With32(good, 4, 1)},
                           {"a right edge past the int32 range", With32(good, 8, 0x7FFFFFF0)},
                           {"cut short", Cut(good, 1)}},
                          [folder](const Kept& kept) {
                              tessick::SLogWindowPlacement placement;
                              // The return value is not looked at: after a refusal, placement is
                              // saved with whatever it then holds, as happens when a window
                              // closes.
                              tessick::LoadLogWindowPlacement(folder, placement);
                              kept("the load");
                              tessick::SaveLogWindowPlacement(folder, placement);
                              kept("the window going");
                          }});
    }
    return stores;
}

// Gives each test a temporary folder with a save folder in it. The tests set the save folder
// themselves for each case, and the destructor clears it so that later tests do not write into a
// removed directory.
class RefusedStoreTest : public testsupport::TempDirTest {
protected:
    RefusedStoreTest() : TempDirTest("refused") {
        mainsystem::SetMainSystem(nullptr);
        std::filesystem::create_directories(N("save"));
        // The closing backslash belongs to the form SetSaveFolder is given, and Stores counts on
        // it.
        m_folder = E(N("save")) + "\\";
    }
    ~RefusedStoreTest() override { savedata::SetSaveFolder(""); }

    void Put(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the store finds the whole file. An existing file is replaced. The save folder must
        // already exist.
        std::ofstream(N("save/" + name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read(const std::string& name) {
        // Goes through a string, then turns each char into a uint8_t, so the result compares
        // directly with the images.
        const std::string s = Slurp(N("save/" + name));
        return Bytes(s.begin(), s.end());
    }
    // Counts lines and not occurrences: the name of the kept copy begins with the file's name, so
    // one notice can hold it twice and still counts as 1.
    size_t Told(const std::string& name) const {
        size_t n = 0;
        for (const std::string& line : NoticeRecorder::Lines())
            if (line.find(name) != std::string::npos) ++n;
        return n;
    }

    testing_shell::ShellStateGuard m_guard;
    NoticeRecorder m_notices;
    std::string m_folder;
};

TEST_F(RefusedStoreTest, ARefusedFileIsToldOnceAndKeptThroughEveryWrite) {
    // The table is built once, before the loop body first sets the save folder.
    for (const SStore& store : Stores(m_folder)) {
        for (const SRefused& refused : store.refused) {
            SCOPED_TRACE(std::string(store.file) + ", " + refused.what);
            // Each case starts from an empty folder. A copy left by the case before would push the
            // next one to a numbered name, and the reads of the plain ".bak" would see the wrong
            // bytes.
            std::filesystem::remove_all(N("save"));
            std::filesystem::create_directories(N("save"));
            // Setting the folder also makes the library forget earlier refusals, so it is done for
            // each case, before the file is loaded.
            savedata::SetSaveFolder(m_folder);
            NoticeRecorder::Lines().clear();
            Put(store.file, refused.bytes);
            const std::string aside = std::string(store.file) + savedata::kRefusedSuffix;

            store.run([&](const char* after) {
                // Either name will do while the run is under way, because the file may stay in
                // place until something is written over it.
                EXPECT_TRUE(Read(store.file) == refused.bytes || Read(aside) == refused.bytes)
                    << "the refused bytes are gone after " << after;
            });
            // Once the run is over only the copy counts: every run has written by then, so the
            // name itself belongs to the new file.
            EXPECT_EQ(Read(aside), refused.bytes);
            EXPECT_EQ(Told(store.file), 1u) << "told once";
            const std::vector<std::string>& told = NoticeRecorder::Lines();
            // The emptiness test comes first so that told[0] is not read when nothing was
            // recorded; the message below guards itself in the same way. find is used because a
            // recorded line can hold more than the text.
            EXPECT_TRUE(!told.empty() && told[0].find(savedata::RefusedText(store.file, aside)) != std::string::npos)
                << (told.empty() ? "nothing told" : told[0]);

            // The file written in its place loads without a word, and the copy stays the refused one.
            store.run([](const char*) {});
            // The lines were not cleared between the runs, so the 1 is still the first notice. A
            // complaint about the newly written file would make it 2.
            EXPECT_EQ(Told(store.file), 1u);
            EXPECT_EQ(Read(aside), refused.bytes);
        }
    }
}

// No name is left for the copy (one stands at the last number): nothing is written over the
// refused file. A name the notice gave that was taken after the load (a folder) gives way to the
// next free one: the refused file is kept all the same, and the store written.
TEST_F(RefusedStoreTest, WhereTheCopyCannotBeMadeTheFileIsNotWrittenOver) {
    for (const SStore& store : Stores(m_folder)) {
        SCOPED_TRACE(store.file);
        const std::string file = store.file;
        // The cut file stands for all refusals here: the last case of each store is one, and what
        // matters is the copy, not the reason.
        const Bytes& refused = store.refused.back().bytes;
        std::filesystem::remove_all(N("save"));
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(m_folder);
        // A one-byte file at the highest number a copy can have leaves no number after it for a
        // new one.
        Put(file + savedata::kRefusedSuffix + std::to_string(savedata::kLastCopyNumber), {'x'});
        Put(file, refused);
        // Unlike in the test above, only the original name is accepted after each step, since no
        // copy can be made.
        store.run([&](const char* after) { EXPECT_EQ(Read(file), refused) << "after " << after; });

        // A fresh folder removes the file at the last number, and setting the save folder again
        // forgets the refusal from the first half.
        std::filesystem::remove_all(N("save"));
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(m_folder);
        Put(file, refused);
        store.run([&](const char* after) {
            // Acts only on the report of the load, when the notice has been given but nothing
            // written yet. The label is wrapped in a std::string because comparing two char
            // pointers would compare addresses.
            if (std::string(after) == "the load")
                std::filesystem::create_directories(N("save/" + file + savedata::kRefusedSuffix));
        });
        // The folder occupies ".bak", so the copy goes to the next name, ".bak2".
        EXPECT_EQ(Read(file + savedata::kRefusedSuffix + "2"), refused);
    }
}

// Each refusal keeps its file under a name of its own beside the copies kept before (one run of
// the game after another, each refusing the file the other wrote), and the notice names that
// copy. Past the bound the oldest copy goes, and the notice says so.
TEST_F(RefusedStoreTest, EachRefusalKeepsItsOwnCopyAndTheOldestGoesPastTheBound) {
    for (const SStore& store : Stores(m_folder)) {
        SCOPED_TRACE(store.file);
        std::filesystem::remove_all(N("save"));
        std::filesystem::create_directories(N("save"));
        const std::string file = store.file;
        // The first copy has no number: copy(1) ends in ".bak", copy(2) in ".bak2", copy(11) in
        // ".bak11".
        const auto copy = [&](int n) { return file + savedata::kRefusedSuffix + (n == 1 ? "" : std::to_string(n)); };
        // Plays one run of the game that meets a bad file and returns its first notice. With no
        // notice it returns an empty string, so the caller's find fails instead of reading past
        // the end.
        const auto refuse = [&](const Bytes& bytes) {
            // A later run: the refusals of the one before are forgotten.
            savedata::SetSaveFolder(m_folder);
            NoticeRecorder::Lines().clear();
            // Replaces the good file that the previous run left under this name; the copies beside
            // it stay.
            Put(file, bytes);
            store.run([](const char*) {});
            return NoticeRecorder::Lines().empty() ? std::string() : NoticeRecorder::Lines()[0];
        };
        // Two different images, so that the copies can be told apart by content.
        const Bytes& first = store.refused.front().bytes;
        const Bytes& second = store.refused.back().bytes;
        EXPECT_NE(refuse(first).find(savedata::RefusedText(file, copy(1))), std::string::npos);
        EXPECT_NE(refuse(second).find(savedata::RefusedText(file, copy(2))), std::string::npos);
        EXPECT_EQ(Read(copy(1)), first) << "the first copy was replaced";
        EXPECT_EQ(Read(copy(2)), second);

        // Eight more copies make ten: the next refusal keeps its own and drops the lowest number.
        for (int n = 3; n <= savedata::kKeptCopies; ++n) Put(copy(n), {static_cast<uint8_t>(n)});
        const int next = savedata::kKeptCopies + 1;
        // With 10 copies kept the new one is number 11, and the notice must also name copy 1 as
        // the one that went.
        EXPECT_NE(refuse(first).find(savedata::RefusedText(file, copy(next), copy(1))), std::string::npos);
        EXPECT_EQ(Read(copy(next)), first);
        EXPECT_FALSE(std::filesystem::exists(N("save/" + copy(1)))) << "the oldest copy stays past the bound";
        // Only the lowest number may go; the second copy still holds the bytes of the second
        // refusal.
        EXPECT_EQ(Read(copy(2)), second);
        int kept = 0;
        // rfind with position 0 matches only at the start of the name, so the store's own file,
        // which lacks the suffix, is not counted. What remains is 2 to 11, ten files.
        for (const auto& entry : std::filesystem::directory_iterator(N("save")))
            if (entry.path().filename().string().rfind(file + savedata::kRefusedSuffix, 0) == 0) ++kept;
        EXPECT_EQ(kept, savedata::kKeptCopies);
    }
}

}  // namespace
