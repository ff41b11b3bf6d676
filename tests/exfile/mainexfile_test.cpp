// The main EX file's start-up load, the handle table and the MainEXFile library.
#include "exfile/mainexfile.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/script/mainexfilelib.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "libraries/enginelibs/enginelibs.h"
#include "platform/console.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tools/exbin/exbin.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"

namespace {

namespace fs = std::filesystem;
using dispatchrun::Args;

// One object answers for the three interfaces the start-up load is handed through a single
// IMainSystem pointer. The fixture holds it as a plain member, so it outlives each load made in a
// test.
class CFakeMainSystem final : public IMainSystem, public testing_shell::FakeVormidIni, public IDebugMode {
public:
    // This name decides the file the load looks for: the extension is dropped and EX.ex is added,
    // so the tests write their main file as gameEX.ex.
    CFakeMainSystem() { codeName = "game.okb"; }
    void* QueryInterface(const common::GUID* iid) override {
        // The cast has to come before the conversion to void*. With several bases each interface
        // sits at its own address in the object, and a bare this would hand the caller the wrong
        // virtual table.
        if (common::IsSameGUID(*iid, iid::IVormidIni2)) return static_cast<IVormidIni2*>(this);
        if (common::IsSameGUID(*iid, iid::IDebugMode)) return static_cast<IDebugMode*>(this);
        return nullptr;
    }
    const char* GetVersionString() override { return ""; }
    void ClearCallbacks() override {}
    void RequestRestart() override {}
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }
    bool IsDebugMode() override { return debug; }

    // Off unless a test turns it on before calling LoadMainEXFile.
    bool debug = false;
};

exbin::SEntry Entry(const std::string& name, exbin::SValue value) { return {name, std::move(value), {}}; }

// Two columns and two rows: (10, "ten") and (20, "twenty"). The id column is marked as key, which
// lets a lookup of 20 find row 1, and the label column holds strings, so an access with row and
// column swapped meets a value of the wrong type.
exbin::SValue Table() {
    exbin::SValue t;
    t.type = 4;
    exbin::SValue::SColumn id;
    id.type = 1;
    id.name = "id";
    id.key = 1;
    exbin::SValue::SColumn label;
    label.type = 3;
    label.name = "label";
    t.columns = {id, label};
    t.rows = {{exbin::Int(10), exbin::String("ten")}, {exbin::Int(20), exbin::String("twenty")}};
    return t;
}

// Gives each test its own folder and a newly created main EX file. The handle table, the main list
// and the game folder belong to the process rather than to this object, so what SetUp puts in
// place TearDown has to take away again.
class MainEXFileTest : public ::testing::Test {
protected:
    // The folder is named after the running test and emptied first, so files left by an earlier
    // run cannot answer a load. It becomes the game folder because the tests then load by bare
    // names such as one.ex.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(TAMSEL_TEST_TMP) / "mainexfile" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_oldFolder = mainsystem::GameFolder();
        mainsystem::SetGameFolder(m_dir.string());
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(enginelibs::RegisterEngineLibraries());
    }
    void TearDown() override {
        mainexfile::DestroyMainEXFile();
        mainsystem::SetGameFolder(m_oldFolder);
    }
    // The ASSERT leaves this helper, not the test that called it: a failed write is recorded as a
    // failure, but the test goes on without the file.
    void Write(const std::string& name, const std::vector<exbin::SEntry>& entries) {
        std::string error;
        ASSERT_TRUE(exbin::WriteImage((m_dir / name).string(), entries, {}, &error)) << error;
    }
    // Goes through Dispatch by function number, so the tests cover the argument order as well as
    // the result. In the reading functions the handle comes last, after the default value if there
    // is one.
    vormelvm::CHLLValue Call(uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        vormelvm::CHLLValue result;
        mainexfile::Dispatch(&result, function, args);
        return result;
    }
    // A result of another type becomes -9999, a number no test expects. It stays distinct from -1,
    // which the tests use both as a default and as the answer for failure.
    int32_t IntOf(const vormelvm::CHLLValue& v) { return v.type == vormelvm::kTypeInt ? v.value : -9999; }

    fs::path m_dir;
    std::string m_oldFolder;
    CFakeMainSystem m_main;
    dispatchrun::CInstalledMachine m_vm;
};

// No gameEX.ex is written here, yet the load succeeds and leaves a valid list under handle 0.
// Reads then give back the caller's default, 42, both through the interface and through the script
// function.
TEST_F(MainEXFileTest, MissingMainFileStartsWithAnEmptyList) {
    EXPECT_EQ(mainexfile::MainEXFilePath("\\games\\g\\", "game.okb"), "\\games\\g\\gameEX.ex");
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(GetEXTreeFace(list.Get())->GetInt("Anything", 42), 42);
    EXPECT_EQ(IntOf(Call(15, Args(m_vm.String("Anything"), m_vm.Int(42), m_vm.Int(0)))), 42);
    EXPECT_TRUE(mainexfile::GetReader(0).IsValid());
}

TEST_F(MainEXFileTest, DebugStartWithoutTextFoldersStarts) {
    // Has to be set before the load, which asks the main system for it.
    m_main.debug = true;
    fs::create_directories(m_dir / "DebugData" / "01_First" / "EX");  // present but no text files
    Write("gameEX.ex", {Entry("X", exbin::Int(7))});
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    // The default is 0, so 7 can only come from gameEX.ex: the debug folder without text files
    // neither stops the start nor hides the binary file.
    EXPECT_EQ(GetEXTreeFace(mainexfile::GetEXReaderList().Get())->GetInt("X", 0), 7);
}

TEST_F(MainEXFileTest, BrokenMainFileFailsTheStart) {
    std::vector<uint8_t> image = exbin::BuildImage({Entry("X", exbin::Int(7))});
    // Four bytes short, the image ends before its data does. Unlike a missing file, which starts
    // with an empty list, a file that is present but unreadable must fail the load.
    image.resize(image.size() - 4);
    std::FILE* f = std::fopen((m_dir / "gameEX.ex").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    ::testing::internal::CaptureStdout();
    std::string failed;
    EXPECT_FALSE(mainexfile::LoadMainEXFile(&m_main, &failed));
    ::testing::internal::GetCapturedStdout();
    // Named as the player finds it, for the start's notice.
    EXPECT_EQ(failed, (m_dir / "gameEX.ex").string());
}

// Covers the reading functions against one table and one array, all through handle 0, the main
// list. A wrong name, kind or handle must give the default or a fixed answer.
TEST_F(MainEXFileTest, LibraryReadsByHandle) {
    Write("gameEX.ex", {Entry("X", exbin::Int(7)), Entry("T", Table()),
                        Entry("A", exbin::Array({exbin::Int(1), exbin::Int(2), exbin::Int(3)}))});
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    struct SCase {
        uint32_t function;
        int32_t expected;
        const char* what;
    };
    auto s = [&](const char* t) { return m_vm.String(t); };
    auto i = [&](int32_t v) { return m_vm.Int(v); };
    EXPECT_EQ(IntOf(Call(15, Args(s("X"), i(-1), i(0)))), 7);
    EXPECT_EQ(IntOf(Call(15, Args(s("X"), i(-1), i(99)))), -1) << "a handle that holds nothing";
    // The table has two rows and two columns, so functions 7 and 8 both answer 2 for it. The array
    // tells them apart: 8 counts its three elements, while 7 answers 0.
    EXPECT_EQ(IntOf(Call(8, Args(s("T"), i(0)))), 2) << "table: columns";
    EXPECT_EQ(IntOf(Call(8, Args(s("A"), i(0)))), 3) << "array: elements";
    EXPECT_EQ(IntOf(Call(7, Args(s("T"), i(0)))), 2);
    EXPECT_EQ(IntOf(Call(7, Args(s("A"), i(0)))), 0) << "no table";
    EXPECT_EQ(IntOf(Call(24, Args(s("A"), i(20), i(0)))), -1) << "no table";
    // Looks for the key 20 and answers the row's index, not the key: 10 is in row 0 and 20 in row
    // 1.
    EXPECT_EQ(IntOf(Call(24, Args(s("T"), i(20), i(0)))), 1);
    EXPECT_EQ(IntOf(Call(24, Args(s("T"), i(20), i(99)))), -1) << "no reader";
    EXPECT_EQ(IntOf(Call(26, Args(s("T"), s("label"), i(0)))), 1);
    EXPECT_EQ(IntOf(Call(9, Args(s("T"), i(0)))), 4);
    // Indexes start at 0, so index 2 of {1, 2, 3} is 3. The -1 after it is the default.
    EXPECT_EQ(IntOf(Call(18, Args(s("A"), i(2), i(-1), i(0)))), 3);
    // Row first, then column: row 1, column 0 is 20. Swapped, the same numbers would name row 0,
    // column 1, the string "ten".
    EXPECT_EQ(IntOf(Call(21, Args(s("T"), i(1), i(0), i(-1), i(0)))), 20);
    EXPECT_EQ(m_vm.Text(Call(23, Args(s("T"), i(0), i(1), s("d"), i(0)))), "ten");
    EXPECT_EQ(m_vm.Text(Call(17, Args(s("Nope"), s("dflt"), i(0)))), "dflt");
    EXPECT_EQ(Call(33, Args()).type, -1) << "outside 0..32";
    EXPECT_EQ(Call(5, Args(i(-1))).type, vormelvm::kTypeBool) << "no array: false";
    EXPECT_EQ(Call(5, Args(i(-1))).value, 0);
}

// Follows handles and front files through one run, saves the state, and restores it into a second
// run.
TEST_F(MainEXFileTest, HandlesAddFrontAndStateImage) {
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    Write("one.ex", {Entry("V", exbin::Int(1))});
    Write("front.ex", {Entry("F", exbin::Int(5))});
    auto s = [&](const char* t) { return m_vm.String(t); };
    auto i = [&](int32_t v) { return m_vm.Int(v); };

    // Loading the same file twice gives two separate handles, so releasing h1 below must leave h2
    // readable.
    const int32_t h1 = IntOf(Call(1, Args(s("one.ex"))));
    const int32_t h2 = IntOf(Call(1, Args(s("one.ex"))));
    EXPECT_GE(h1, 2);
    EXPECT_NE(h1, h2);
    Call(2, Args(i(h1)));
    EXPECT_EQ(IntOf(Call(15, Args(s("V"), i(-1), i(h1)))), -1);
    EXPECT_EQ(IntOf(Call(15, Args(s("V"), i(-1), i(h2)))), 1);
    EXPECT_EQ(IntOf(Call(1, Args(s("missing.ex")))), -1);

    // Function 3: the .ex beside a .txt name goes in front; again with the same name replaces it.
    const std::string frontName = (m_dir / "front.txt").string();
    common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    auto* listTree = GetEXTreeFace(list.Get());
    // Taken before front.ex is added. That file holds one value, so adding it twice must raise the
    // count by one; a second copy left in the list would raise it by two.
    const int32_t before = listTree->CountValues();
    ASSERT_TRUE(mainexfile::AddBinaryFileFront(frontName));
    ASSERT_TRUE(mainexfile::AddBinaryFileFront(frontName));
    EXPECT_EQ(listTree->CountValues(), before + 1);
    EXPECT_EQ(IntOf(Call(15, Args(s("F"), i(-1), i(0)))), 5);
    EXPECT_FALSE(mainexfile::AddBinaryFileFront((m_dir / "absent.txt").string()));

    std::vector<uint8_t> image;
    ASSERT_TRUE(mainexfile::SaveStateBytes(image));

    // A fresh run restores the same front file and handle; the restored handle is reserved.
    mainexfile::CreateMainEXFile();
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    // Creating the main EX file anew replaced the list, so the interface taken in the first run no
    // longer stands for the current one.
    list = mainexfile::GetEXReaderList();
    ASSERT_TRUE(mainexfile::LoadStateBytes(image.data(), image.size()));
    EXPECT_EQ(IntOf(Call(15, Args(s("V"), i(-1), i(h2)))), 1);
    EXPECT_EQ(IntOf(Call(15, Args(s("F"), i(-1), i(0)))), 5);
    // Handles are given out from 2 up. If h1 was 2 and h2 was 3, a counter that ignored the
    // restored handle would give 3 again on its second load, so four loads are enough to notice
    // it.
    for (int n = 0; n < 4; ++n) EXPECT_NE(IntOf(Call(1, Args(s("one.ex")))), h2);

    // Truncated images fail; negative counts read nothing.
    EXPECT_FALSE(mainexfile::LoadStateBytes(image.data(), image.size() - 1));
    // Three little-endian int32 counts: -1, -1 and -2. They stand where the image keeps the
    // lengths of its two front file lists and of its handle pairs, so each list is taken as empty
    // and the load succeeds.
    const std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(mainexfile::LoadStateBytes(negative.data(), negative.size()));
}

// Random states (handles given out, binary and text front files, again and in any order): a fresh
// run restores every handle to its file and the same front files, and saves the same bytes.
TEST_F(MainEXFileTest, RandomStatesRestoreTheSameAndSaveAgainTheSame) {
    constexpr int kFiles = 6;
    for (int k = 0; k < kFiles; ++k) {
        // S is in both kinds: whichever front was put in last answers it.
        Write("f" + std::to_string(k) + ".ex",
              {Entry("V", exbin::Int(k)), Entry("F", exbin::Int(k)), Entry("S", exbin::Int(k))});
        // For k = 3 the text gives T = 3 and S = 103, while f3.ex gives S = 3. The value of S
        // therefore names both the file and the kind that lies in front.
        const std::string text = "T = " + std::to_string(k) + "\r\nS = " + std::to_string(100 + k) + "\r\n";
        std::FILE* f = std::fopen((m_dir / ("t" + std::to_string(k) + ".txt")).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The fixed seed makes every run draw the same states, so the round number printed with a
    // failure is enough to repeat it.
    std::mt19937 random(133);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
        std::map<int32_t, int> handles;  // handle → the file's number
        // The count is drawn once, in the loop's start, and runs from 0 to 11, so rounds without
        // any handle occur too.
        for (int n = static_cast<int>(random() % 12); n > 0; --n) {
            const int k = static_cast<int>(random() % kFiles);
            const int32_t handle = mainexfile::LoadEXFile("f" + std::to_string(k) + ".ex");
            ASSERT_GE(handle, 2);
            handles[handle] = k;
        }
        for (int n = static_cast<int>(random() % 5); n > 0; --n) {
            const std::string k = std::to_string(random() % kFiles);
            if (random() % 2)
                ASSERT_TRUE(mainexfile::AddBinaryFileFront((m_dir / ("f" + k + ".txt")).string()));
            else
                ASSERT_TRUE(mainexfile::AddTextFileFront((m_dir / ("t" + k + ".txt")).string()));
        }
        IEXTreeReader* list = GetEXTreeFace(mainexfile::GetEXReaderList().Get());
        // File numbers are 0 to 5 and S is 0 to 5 or 100 to 105, so -1 is free to mean that no
        // front file of that kind was put in. The restored run must show that absence as well.
        const int32_t front = list->GetInt("F", -1), frontText = list->GetInt("T", -1), both = list->GetInt("S", -1);
        std::vector<uint8_t> image;
        ASSERT_TRUE(mainexfile::SaveStateBytes(image));

        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
        // As the script's array holds it: up to the next whole word and one more.
        std::vector<uint8_t> words = image;
        // Rounds down to whole words and adds one: 10 bytes become 12, and 12 become 16. The load
        // has to accept these zero bytes after the image's end.
        words.resize(image.size() / 4 * 4 + 4, 0);
        std::string why;
        ASSERT_TRUE(mainexfile::LoadStateBytes(words.data(), words.size(), &why)) << why;
        for (const auto& [handle, k] : handles)
            EXPECT_EQ(GetEXTreeFace(mainexfile::GetReader(handle).Get())->GetInt("V", -1), k) << handle;
        // Fetched again because the pointer above belongs to the list of the run that was saved.
        list = GetEXTreeFace(mainexfile::GetEXReaderList().Get());
        EXPECT_EQ(list->GetInt("F", -1), front);
        EXPECT_EQ(list->GetInt("T", -1), frontText);
        EXPECT_EQ(list->GetInt("S", -1), both);
        std::vector<uint8_t> again;
        ASSERT_TRUE(mainexfile::SaveStateBytes(again));
        EXPECT_TRUE(again == image);
    }
}

// A state image is outside bytes: naming one file under many handles, or one front file many
// times, reads the file once. A front name repeated still ends where its last mention puts it.
TEST_F(MainEXFileTest, AStateNamingAFileOftenReadsItOnce) {
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    Write("one.ex", {Entry("V", exbin::Int(1))});
    Write("a.ex", {Entry("F", exbin::Int(1))});
    Write("b.ex", {Entry("F", exbin::Int(2))});
    fileimage::CFileImageMaker image;
    // The image is written by hand in its saved order: a count and the binary front names, the
    // count of a second list, empty here, then a count and pairs of handle and file name.
    image.WriteInt32(3);
    for (const char* name : {"a.txt", "b.txt", "a.txt"}) image.WriteString((m_dir / name).string());
    image.WriteInt32(0);
    image.WriteInt32(3);
    for (int32_t handle : {5, 6, 7}) {
        image.WriteInt32(handle);
        image.WriteString("one.ex");
    }
    const std::vector<uint8_t> bytes = image.TakeData();
    ASSERT_TRUE(mainexfile::LoadStateBytes(bytes.data(), bytes.size()));
    // The same address under handles 5 and 7 shows that one reader is shared, not that two were
    // read with equal contents.
    EXPECT_EQ(mainexfile::GetReader(5).Get(), mainexfile::GetReader(7).Get());
    EXPECT_EQ(GetEXTreeFace(mainexfile::GetReader(6).Get())->GetInt("V", 0), 1);
    // The names come as a, b, a. The last mention puts a.ex in front, so F is 1; keeping a at its
    // first place would let b.ex answer 2.
    EXPECT_EQ(GetEXTreeFace(mainexfile::GetEXReaderList().Get())->GetInt("F", 0), 1);
}

// A restored pair names a handle LoadEXFile gave a script (2 and up). 0 would replace the main
// list every engine reads, 1 the 3-D archive: refused with the reason, and a refused image
// changes nothing, not even the entries before the bad one.
TEST_F(MainEXFileTest, AStateRestoresOnlyHandlesGivenToScripts) {
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    Write("one.ex", {Entry("V", exbin::Int(1))});
    Write("front.ex", {Entry("F", exbin::Int(5))});
    Write("archive.ex", {Entry("A", exbin::Int(3))});
    // Seven characters with the line end, the length passed along with it below.
    const std::string text = "V = 7\r\n";
    struct SCase {
        int32_t handle;
        bool restored;
        const char* reason;  // part of the reason when refused
    };
    const std::vector<SCase> cases = {
        {0, false, "handle 0 (one.ex) was never given to a script: it is the main list"},
        {1, false, "handle 1 (one.ex) was never given to a script: it is the 3-D archive"},
        {-1, false, "handle -1 (one.ex) was never given to a script"},
        {INT32_MIN, false, "handle -2147483648 (one.ex) was never given to a script"},
        {2, true, ""},
        {77, true, ""},
        {INT32_MAX, true, ""},
    };
    for (const SCase& c : cases) {
        // A fresh run for each case, since a restored one leaves its handles and front file
        // behind.
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
        // LoadMainEXFile puts nothing the test can rely on under the archive handle, so a reader
        // is set by hand. Replacing or clearing it then shows as a changed address.
        mainexfile::SetReader(mainexfile::kArchiveHandle, exfile::CreateEXReaderFromText(text.data(), 7));
        // Both pointers are kept for their addresses and compared, not read through, so a replaced
        // reader gives a failed check instead of an access to a released object.
        const IEXReader* mainList = mainexfile::GetReader(mainexfile::kMainListHandle).Get();
        const IEXReader* archive = mainexfile::GetReader(mainexfile::kArchiveHandle).Get();
        ASSERT_NE(mainList, nullptr);
        // A good front file and a good pair come first: a refusal must not keep them.
        fileimage::CFileImageMaker image;
        image.WriteInt32(1);
        image.WriteString((m_dir / "front.txt").string());
        image.WriteInt32(0);
        image.WriteInt32(2);
        image.WriteInt32(5);
        image.WriteString("archive.ex");
        // The pair under test comes last, after entries that are valid by themselves. Code that
        // applied entries while still reading would already have put in front.ex and handle 5 by
        // the time it met this one.
        image.WriteInt32(c.handle);
        image.WriteString("one.ex");
        const std::vector<uint8_t> bytes = image.TakeData();
        std::string why;
        EXPECT_EQ(mainexfile::LoadStateBytes(bytes.data(), bytes.size(), &why), c.restored) << c.handle;
        IEXTreeReader* list = GetEXTreeFace(mainexfile::GetEXReaderList().Get());
        EXPECT_EQ(mainexfile::GetReader(mainexfile::kMainListHandle).Get(), mainList) << c.handle;
        // Handle 1 is left out because this pair names the archive itself; as a refused case it is
        // checked in the branch below.
        if (c.handle != mainexfile::kArchiveHandle)
            EXPECT_EQ(mainexfile::GetReader(mainexfile::kArchiveHandle).Get(), archive) << c.handle;
        if (c.restored) {
            EXPECT_EQ(why, "") << c.handle;
            EXPECT_EQ(GetEXTreeFace(mainexfile::GetReader(c.handle).Get())->GetInt("V", 0), 1) << c.handle;
            EXPECT_EQ(GetEXTreeFace(mainexfile::GetReader(5).Get())->GetInt("A", 0), 3) << c.handle;
            EXPECT_EQ(list->GetInt("F", 0), 5) << c.handle;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            EXPECT_EQ(mainexfile::GetReader(mainexfile::kArchiveHandle).Get(), archive) << c.handle;
            EXPECT_TRUE(mainexfile::GetReader(5).IsNull()) << c.handle;
            EXPECT_EQ(list->GetInt("F", 0), 0) << c.handle;
            // V is in one.ex and in the archive's text but not in the main list, so finding it
            // here would mean that one of them had been put into the list.
            EXPECT_FALSE(list->Exists("V")) << c.handle;
        }
    }
}

// A refused restore of the library's array answers false and traces why; nothing is shown.
TEST_F(MainEXFileTest, ARefusedStateIsTracedWithItsReason) {
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&m_main));
    Write("one.ex", {Entry("V", exbin::Int(1))});
    fileimage::CFileImageMaker image;
    // Two empty front lists, then one pair: handle 0 with one.ex.
    image.WriteInt32(0);
    image.WriteInt32(0);
    image.WriteInt32(1);
    image.WriteInt32(0);
    image.WriteString("one.ex");
    const std::vector<uint8_t> bytes = image.TakeData();
    vormelvm::CPageHeap& heap = m_vm.Vm().GetPageHeap();
    vormelvm::IVMArray* array = heap.GetArrayPage(heap.NewArrayPage(vormelvm::CObjType(vormelvm::kTypeInt)));
    ASSERT_NE(array, nullptr);
    // The size a script's array has after a save, one element more than the whole words: 23 bytes
    // would take 6 elements, which is 24 bytes.
    ASSERT_TRUE(array->Allocate(static_cast<int32_t>(bytes.size() / 4 + 1)));
    std::memcpy(array->GetElementAddress(0), bytes.data(), bytes.size());
    std::string out;
    // Console mode and the capture are process-wide, and the capture points at the local string
    // above. The check between is an EXPECT so that a failure still reaches the lines that undo
    // both.
    mainsystem::SetConsoleMode(true);
    platform::SetConsoleCapture(&out);
    EXPECT_FALSE(mainexfile::LoadState(array));
    platform::SetConsoleCapture(nullptr);
    mainsystem::SetConsoleMode(false);
    EXPECT_NE(out.find("MainEXFile: state not restored: handle 0 (one.ex) was never given to a script"),
              std::string::npos)
        << out;
    // Had the pair been applied, one.ex would have become the main list and V would read 1.
    EXPECT_EQ(GetEXTreeFace(mainexfile::GetEXReaderList().Get())->GetInt("V", -1), -1);
}

// Readers registered from code and files loaded by a script draw on the same handles, so both ways
// are tried after a release.
TEST_F(MainEXFileTest, RegisteredReadersGetNewHandlesNeverGivenAgain) {
    auto s = [&](const char* t) { return m_vm.String(t); };
    auto i = [&](int32_t v) { return m_vm.Int(v); };
    const std::string text = "V = 7\r\n";
    const int32_t h1 = mainexfile::RegisterReader(exfile::CreateEXReaderFromText(text.data(), 7));
    const int32_t h2 = mainexfile::RegisterReader(exfile::CreateEXReaderFromText(text.data(), 7));
    EXPECT_GE(h1, 2);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(IntOf(Call(15, Args(s("V"), i(-1), i(h1)))), 7);
    // An empty reader gets no handle; the answer is -1, the same as for a file that cannot be
    // loaded.
    EXPECT_EQ(mainexfile::RegisterReader({}), -1);
    // A released handle is gone for good: a later reader or file never takes it over.
    mainexfile::ReleaseReader(h1);
    EXPECT_EQ(IntOf(Call(15, Args(s("V"), i(-1), i(h1)))), -1);
    Write("one.ex", {Entry("V", exbin::Int(1))});
    // Alternates the two ways of getting a handle, six new ones in all, so a released number kept
    // for reuse by either would turn up.
    for (int n = 0; n < 3; ++n) {
        EXPECT_NE(mainexfile::RegisterReader(exfile::CreateEXReaderFromText(text.data(), 7)), h1);
        EXPECT_NE(IntOf(Call(1, Args(s("one.ex")))), h1);
    }
}

}  // namespace
