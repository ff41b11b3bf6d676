// The main system's small services: the path roots by save-folder mode, the version string, the
// script variables, the timer, the keep-alive list and the component supplier.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/decodecg/decodecg.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/gui/guiengine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/mainsystem/components.h"
#include "shell/mainsystem/smallservices.h"
#include "shell/mainsystem/vormexpath.h"
#include "tests/support/tempdir.h"

namespace {

// Lays out the setting file byte by byte: four magic bytes, then `zero` and `mode` as 32-bit
// values, low byte first. Mode 2 thus becomes 02 00 00 00. The two fields end at byte 12, which is
// the default size.
std::vector<uint8_t> Setting(const char* magic, uint32_t zero, uint32_t mode, size_t size = 12) {
    std::vector<uint8_t> b(magic, magic + 4);
    for (uint32_t v : {zero, mode})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // Cuts or pads to the asked size: 11 drops the top byte of `mode`, while 40 adds 28 bytes of
    // 0xEE after it. Both ends of the length check are reached this way.
    b.resize(size, 0xEE);
    return b;
}

// The special-folder root and the game folder are process-wide, so the constructor points both
// into the test's temporary folder and the destructor takes them back. Without that, a later test
// would resolve its paths against a folder of this one.
class PathRoots : public testsupport::TempDirTest {
protected:
    PathRoots() : TempDirTest("roots") {
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("game"));
        mainsystem::SetGameFolder(E(N("game")));
    }
    ~PathRoots() override {
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
    }
    void WriteSetting(const std::vector<uint8_t>& bytes) {
        Touch("game/InstallInfo/SaveFolderSetting.ini", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(PathRoots, TheSettingChoosesTheUserRoot) {
    const std::string documents = E(N("home/Documents")) + "\\Quillmere\\";
    const std::string appData = E(N("home/AppData")) + "\\Quillmere\\";
    const std::string game = E(N("game")) + "\\";
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: no file
        std::string gameName;
        std::string userRoot;
    };
    // Only a file of at least 12 bytes with the magic SFSF and a zero second field is obeyed; an
    // unknown mode or a failed check ends at the documents folder. Mode 2 gives the game folder
    // itself, without the game's name below it. The rejected files mostly carry mode 2, so obeying
    // one by mistake would show as the game folder.
    const Case cases[] = {
        {"no file", {}, "G", documents + "G\\"},
        {"mode 0", Setting("SFSF", 0, 0), "G", documents + "G\\"},
        {"mode 1", Setting("SFSF", 0, 1), "G", appData + "G\\"},
        {"mode 2", Setting("SFSF", 0, 2, 40), "G", game},
        {"mode 3", Setting("SFSF", 0, 3), "G", documents + "G\\"},
        {"second field", Setting("SFSF", 1, 2), "G", documents + "G\\"},
        {"magic", Setting("SFSX", 0, 2), "G", documents + "G\\"},
        {"short", Setting("SFSF", 0, 2, 11), "G", documents + "G\\"},
        {"empty game name", {}, "", documents},
    };
    for (const Case& c : cases) {
        // Each case starts without a setting; otherwise the file of the case before would still
        // answer for the "empty game name" case.
        std::filesystem::remove_all(N("game/InstallInfo"));
        if (!c.file.empty()) WriteSetting(c.file);
        mainsystem::CVormexPath paths;
        EXPECT_TRUE(paths.Set(c.gameName));
        EXPECT_EQ(std::string(paths.GetUserFolder()), c.userRoot) << c.name;
        EXPECT_EQ(std::string(paths.GetGameFolder()), game) << c.name;
        EXPECT_EQ(std::string(paths.GetRootFolder()), game) << c.name;
    }
    // A folder of the setting's name is no setting.
    std::filesystem::remove_all(N("game/InstallInfo"));
    std::filesystem::create_directories(N("game/InstallInfo/SaveFolderSetting.ini"));
    mainsystem::CSaveFolderSetting setting;
    setting.Read();
    EXPECT_EQ(setting.GetMode(), 0);
}

// The number is in hundredths, with two digits kept after the point: 123 gives 1.23 and 5 gives
// 0.05. A non-empty Version.txt goes before the number and is returned unchanged, its line end
// included.
TEST_F(PathRoots, VersionStringFromTheFileOrTheNumber) {
    EXPECT_EQ(mainsystem::MakeVersionString(100), "1.00");
    EXPECT_EQ(mainsystem::MakeVersionString(123), "1.23");
    EXPECT_EQ(mainsystem::MakeVersionString(5), "0.05");
    Touch("game/Version.txt", "");
    EXPECT_EQ(mainsystem::MakeVersionString(123), "1.23");  // an empty file counts as none
    Touch("game/Version.txt", "2.1 beta\n");
    EXPECT_EQ(mainsystem::MakeVersionString(123), "2.1 beta\n");
    // Shown whole, so read up to 64 KiB only: past that the number stands in for it.
    const std::string longest(64u << 10, 'v');
    Touch("game/Version.txt", longest);
    EXPECT_EQ(mainsystem::MakeVersionString(123), longest);
    Touch("game/Version.txt", longest + "v");
    EXPECT_EQ(mainsystem::MakeVersionString(123), "1.23");
}

TEST(SystemVariable, TwoIndependentTables) {
    mainsystem::CSystemVariable v;
    EXPECT_STREQ(v.GetVariable("a"), "");
    EXPECT_FALSE(v.IsVariable("a"));  // reading does not insert
    EXPECT_EQ(v.GetVariableCount(), 0);
    v.SetVariable("a", "1");
    v.SetVariable("b", "2");
    // Setting a name again replaces its value, so three calls leave two entries.
    v.SetVariable("a", "3");
    EXPECT_EQ(v.GetVariableCount(), 2);
    EXPECT_STREQ(v.GetVariable("a"), "3");
    std::vector<std::string> values = {v.GetVariableAt(0), v.GetVariableAt(1)};
    // Sorted first, so the test doesn't depend on the order in which the index walks the table.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"2", "3"}));
    // Valid indexes run from 0 to count - 1; with two entries, -1 and 2 both answer with an empty
    // string, not null.
    EXPECT_STREQ(v.GetVariableAt(-1), "");
    EXPECT_STREQ(v.GetVariableAt(2), "");
    EXPECT_FALSE(v.IsVariable2("a"));
    v.SetVariable2("a", "x");
    EXPECT_STREQ(v.GetVariable2("a"), "x");
    EXPECT_STREQ(v.GetVariable("a"), "3");
    v.DeleteVariable("a");
    v.DeleteVariable("missing");
    EXPECT_EQ(v.GetVariableCount(), 1);
    EXPECT_EQ(v.GetVariableCount2(), 1);
    v.DeleteVariable2("a");
    EXPECT_STREQ(v.GetVariableAt2(0), "");
}

TEST(Timer, CountsFromTheLastReset) {
    // Adding 0x300 to 0xFFFFFF00 wraps to 0x200 in 32 bits. Unsigned subtraction of the start
    // still gives 0x300, where a plain comparison of the two readings would see time run
    // backwards.
    platform::VirtualClock clock(0xFFFFFF00u);  // wraps while the timer runs
    // Installed before the timer is built, because the timer counts from its construction until
    // the first Reset.
    platform::ScopedClock installed(clock);
    mainsystem::CTimer timer;
    EXPECT_EQ(timer.GetTime(), 0);
    clock.Advance(0x300);
    EXPECT_EQ(timer.GetTime(), 0x300);
    timer.Reset();
    EXPECT_EQ(timer.GetTime(), 0);
    clock.Advance(7);
    EXPECT_EQ(timer.GetTime(), 7);
}

// Reports its own destruction through a flag of the caller's, which must outlive the object. The
// test can then see the moment the last reference goes without touching freed memory.
class Counted : public common::SuicideRefCounter<IInterface> {
public:
    explicit Counted(bool* gone) : m_gone(gone) {}
    ~Counted() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST(SetCallback, KeepsItsOwnReferenceUntilCleared) {
    bool gone = false;
    auto* object = new Counted(&gone);
    mainsystem::CSetCallback callbacks;
    callbacks.SetCallback(object);
    object->Release();  // the registrant's reference
    EXPECT_FALSE(gone);
    EXPECT_EQ(callbacks.GetCount(), 1u);
    // The list holds the last reference by now, so clearing it destroys the object and `object`
    // dangles from here on.
    callbacks.Clear();
    EXPECT_TRUE(gone);
    EXPECT_EQ(callbacks.GetCount(), 0u);
}

TEST(ComponentSupplier, HandsOutNewReferencesAndFreshObjects) {
    common::CInterfacePtr<IComponentSupplier> supplier;
    supplier.Attach(new mainsystem::CComponentSupplier());
    IInterface* a = supplier->GetComponent(&iid::component::ZlibCompressorBest);
    IInterface* b = supplier->GetComponent(&iid::component::ZlibCompressorBest);
    ASSERT_NE(a, nullptr);
    // Both objects are still alive here, so different addresses prove two separate compressors;
    // after a release the address could be reused.
    EXPECT_NE(a, b);
    // A count of 0 shows that the caller held the only reference and the supplier kept none.
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(b->Release(), 0);
    IInterface* d = supplier->GetComponent(&iid::component::ZlibDecompressor);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Release(), 0);
    EXPECT_EQ(supplier->GetComponent(&iid::component::PartsEngine), nullptr);
    EXPECT_EQ(supplier->GetComponent(&iid::IVM), nullptr);
    EXPECT_EQ(supplier->GetComponent(&iid::component::DecodeCG), nullptr);  // before it exists
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    IInterface* decoder = supplier->GetComponent(&iid::component::DecodeCG2);
    ASSERT_NE(decoder, nullptr);
    // Both ids lead to the one shared decoder, and this second request takes a reference of its
    // own. That is why two releases follow before the decoder is let go.
    EXPECT_EQ(decoder, supplier->GetComponent(&iid::component::DecodeCG));
    decoder->Release();
    decoder->Release();
    decodecg::ReleaseDecodeCG();
    EXPECT_EQ(supplier->GetMainSystem(), mainsystem::GetMainSystem());
}

TEST(ComponentSupplier, AnswersThePartsEngineWithItsDrawPluginManager) {
    common::CInterfacePtr<IComponentSupplier> supplier;
    supplier.Attach(new mainsystem::CComponentSupplier());
    EXPECT_EQ(supplier->GetComponent(&iid::component::PartsEngine), nullptr);  // before the start
    ASSERT_TRUE(partsengine::StartPartsEngine());
    IInterface* manager = supplier->GetComponent(&iid::component::PartsEngine);
    EXPECT_EQ(manager, static_cast<IInterface*>(&partsengine::GetGUIEngine()->GetDrawPluginManager()));
    // The manager lives in the engine: references are not counted.
    EXPECT_EQ(manager->Release(), 1);
    // The manager goes with its engine, so `manager` must not be used after this; the supplier
    // answers null again.
    partsengine::DeletePartsEngine();
    EXPECT_EQ(supplier->GetComponent(&iid::component::PartsEngine), nullptr);
}

}  // namespace
