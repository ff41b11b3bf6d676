// Screenshots through the main window on the headless device: a generated picture on screen, the
// BMP bytes of captures of the view or a part of it (clipped, or the whole view when the
// rectangle misses it), and the player's command with its two remembered files, including the
// fallbacks when they are missing, damaged or point at a folder that is gone.
#include "shell/mainwindow/screenshot.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/guids.h"
#include "graphengine/quabbit/spriteengine.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/cgpack/cgpack.h"

namespace {

namespace pw = platform::window;
namespace dlg = platform::dialogs;
using mainwindow::CMainWindow;
using mainwindow::CScreenshotFolderPath;
namespace shot = mainwindow::screenshot;

// The size of the view and of the test picture alike, so the picture covers the view exactly and
// every captured pixel has a known value.
constexpr int32_t kW = 1280, kH = 720;

// Answers only the user folder with a real path. The pointer it returns belongs to root and holds
// until root changes, so the fixture fills root before the window is created.
class UserFolder final : public IVormexPath {
public:
    std::string root;
    const char* GetGameFolder() override { return ""; }
    const char* GetRootFolder() override { return ""; }
    const char* GetUserFolder() override { return root.c_str(); }
};

// The copy allows offsets that are not multiples of four, as in a BMP header (2, 10, 18). It takes
// the host's byte order, which matches the file on a little-endian machine. at + 4 must lie within
// the string.
uint32_t LE32(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Builds a whole headless window with a sprite engine and one picture queued to be drawn, and
// takes it apart again for each test. Captures are compared with the in-memory copy of that
// picture.
class ScreenshotTest : public testsupport::TempDirTest {
protected:
    ScreenshotTest() : TempDirTest("shot") {
        // The backend is chosen and its scripted state cleared first, before anything opens a
        // window or a dialog.
        platform::SetBackend(platform::Backend::Headless);
        pw::headless::Reset();
        dlg::ClearScriptedAnswers();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("save"));
        // The screenshot folder has to exist, because the command proposes it as the default and
        // the test without a dialog saves into it.
        std::filesystem::create_directories(N("user/Screenshot"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        user.root = E(N("user")) + "\\";
        ini.gameName = "Game";
        // Both answers are registered before Create, which is handed this system. The casts pick
        // the interface part of each fake, whose address can differ from that of the object.
        shellSystem.Answer(iid::IVormidIni, static_cast<IVormidIni*>(&ini));
        shellSystem.Answer(iid::IVormexPath, static_cast<IVormexPath*>(&user));

        // The surface factory and the graph come before the window, and the destructor releases
        // them after it in the opposite order.
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        window = new CMainWindow();
        EXPECT_TRUE(window->Create(&shellSystem));
        engine.Attach(static_cast<IGraphEngine*>(window->QueryInterface(&iid::IGraphEngine)));
        EXPECT_TRUE(engine.IsValid());
        // The sprite system needs its window, timer and graph filled in before it is made the main
        // system, and that must happen before the sprite engine is created and initialised.
        spriteSystem.window = window;
        spriteSystem.timer = &timer;
        spriteSystem.graph = engine.Get();
        mainsystem::SetMainSystem(&spriteSystem);
        EXPECT_TRUE(quabbit::CreateSpriteEngine());
        EXPECT_TRUE(quabbit::InitSpriteEngine());

        // The picture is kept beside the surface made from it, so the expected pixels come from
        // memory and not from the drawing being tested.
        picture = cgpack::MakeTestImage(kW, kH, true, false, 7);
        surface.Attach(cgpack::MakeSurface(picture));
        quabbit::QueueSpriteDraw(spritetest::Place(surface.Get(), 0, 0, kW, kH));
    }
    // Goes from the user to the used: the sprite engine first, while its main system is still set,
    // then the references to engine and surface, then the window, and last the graph and factory.
    // The global settings are put back for the next test.
    ~ScreenshotTest() override {
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        engine.Reset();
        surface.Reset();
        window->Release();
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
        dlg::ClearScriptedAnswers();
        pw::headless::Reset();
        savedata::SetSaveFolder("");
        platform::files::SetSpecialFolderRoot(std::nullopt);
    }

    // The BMP must be the writer's layout of the picture's rectangle, byte for byte.
    void ExpectBMPOf(const std::string& bytes, int32_t left, int32_t top, int32_t w, int32_t h) {
        // Rounds a row up to a multiple of four bytes. A width of 1279 has 3837 bytes of pixels
        // and gives 3840; a width of 1 has 3 and gives 4; 1280 is already even at 3840.
        const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
        // ASSERT, because the loops below read through raw pointers and would run off a file that
        // is too short. 54 is the 14-byte file header plus the 40-byte info header. A failure
        // leaves this helper only, not the test that called it.
        ASSERT_EQ(bytes.size(), 54 + rowBytes * h);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(LE32(bytes, 2), bytes.size());
        EXPECT_EQ(LE32(bytes, 10), 54u);
        EXPECT_EQ(LE32(bytes, 18), static_cast<uint32_t>(w));
        // A positive height means that the rows are stored from the bottom up, which the loop
        // below relies on.
        EXPECT_EQ(LE32(bytes, 22), static_cast<uint32_t>(h));
        EXPECT_EQ(LE32(bytes, 34), rowBytes * h);
        // Differences are counted and checked once. A full frame has 1280 * 720 * 3, or 2764800,
        // colour bytes, too many for an expectation on each.
        int wrong = 0;
        for (int32_t row = 0; row < h; ++row) {
            const char* stored = bytes.data() + 54 + rowBytes * row;
            const int32_t y = top + h - 1 - row;  // bottom-up
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = picture.Pixel(left + x, y);
                // The file stores blue, green, red and the picture red, green, blue, hence 2 - c.
                // The cast is needed because char may be signed, and 0xFF would then compare as -1
                // against 255.
                for (int c = 0; c < 3; ++c) wrong += static_cast<uint8_t>(stored[x * 3 + c]) != p[2 - c];
            }
            // The bytes that fill a row up to four must be zero, so no stray memory ends up in the
            // file.
            for (size_t pad = static_cast<size_t>(w) * 3; pad < rowBytes; ++pad) wrong += stored[pad] != 0;
        }
        EXPECT_EQ(wrong, 0);
    }

    std::string Remembered(const char* name) {
        std::vector<uint8_t> bytes;
        // Returned as a string with its NUL bytes kept, so expected values need an explicit length
        // too.
        savedata::ReadSaveFile(name, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    void Remember(const char* name, const std::vector<uint8_t>& bytes) {
        // A failed ASSERT ends only this helper; the test goes on, marked as failed.
        ASSERT_TRUE(savedata::WriteSaveFile(name, bytes));
    }

    // Members are destroyed in reverse order, so the guard, declared first, goes last, and clock
    // outlives the scoped object that refers to it.
    testing_shell::ShellStateGuard guard;
    testing_shell::NoticeRecorder notices;
    platform::VirtualClock clock{1000};
    platform::ScopedClock scoped{clock};
    testing_shell::FakeVormidIni ini;
    UserFolder user;
    testing_shell::FakeMainSystem shellSystem;
    spritetest::FakeTimer timer;
    spritetest::FakeMainSystem spriteSystem;
    CMainWindow* window = nullptr;
    common::CInterfacePtr<IGraphEngine> engine;
    cgpack::Image picture;
    common::CInterfacePtr<ISurface> surface;
};

TEST_F(ScreenshotTest, CapturesAreTheRectangleClippedToTheViewOrTheWholeView) {
    // The clipped sizes follow from the edges: -10 + 100 leaves 90, 1280 - 1200 leaves 80 of 200,
    // and 720 - 700 leaves 20 of 50. In the last two cases the overlap is empty, since -50 + 50
    // only reaches 0.
    const struct {
        int32_t x, y, w, h;
        int32_t left, top, width, height;  // what the file holds
    } cases[] = {
        {0, 0, kW, kH, 0, 0, kW, kH},
        {0, 0, 1279, kH, 0, 0, 1279, kH},         // rows of 3840 bytes, 3837 of them pixels
        {-10, -10, 100, 100, 0, 0, 90, 90},       // from the view's corner
        {1200, 700, 200, 50, 1200, 700, 80, 20},  // cut at the right and bottom edges
        {5, 3, 1, 1, 5, 3, 1, 1},                 // one pixel, three bytes of padding
        {kW, 0, 10, 10, 0, 0, kW, kH},            // beside the view: the whole view
        {-50, -50, 50, 50, 0, 0, kW, kH},         // touching the corner only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        const std::string path = E(N("shot.bmp"));
        // Every case writes to the same file. The full frame comes first, so a smaller capture
        // that failed to cut the old file to length would miss the size check.
        ASSERT_TRUE(window->SaveScreenshot(path.c_str(), c.x, c.y, c.w, c.h));
        ExpectBMPOf(Slurp(N("shot.bmp")), c.left, c.top, c.width, c.height);
    }
    // Captures made by script say nothing to the player; only the command does.
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
}

TEST_F(ScreenshotTest, EmptyRectanglesAndUnknownTypesWriteNothing) {
    const std::string path = E(N("none.bmp"));
    // Zero width, negative height, a null path and an unknown type are each refused by themselves,
    // the other arguments being valid.
    EXPECT_FALSE(window->SaveScreenshot(path.c_str(), 0, 0, 0, 10));
    EXPECT_FALSE(window->SaveScreenshot(path.c_str(), 0, 0, 10, -1));
    EXPECT_FALSE(window->SaveScreenshot(nullptr, 0, 0, 10, 10));
    EXPECT_FALSE(window->SaveViewImage(path, 2, 0, 0, 10, 10));
    // One look at the end is enough, because the calls that have a path share this one.
    EXPECT_FALSE(std::filesystem::exists(N("none.bmp")));
}

TEST_F(ScreenshotTest, TheRememberedFilesReadOnlyWhenWhole) {
    // Puts a file together from its parts, so that each can be wrong alone. WriteBytes takes four
    // bytes from a three-letter literal, the fourth being its closing NUL, so the magic must have
    // exactly three letters.
    auto file = [](const char* magic, int32_t version, const std::vector<uint8_t>& rest) {
        fileimage::CFileImageMaker out;
        out.WriteBytes(magic, 4);
        out.WriteInt32(version);
        std::vector<uint8_t> bytes = out.TakeData();
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    // The int32 values 1, 2 and -1 as they lie in the file, lowest byte first.
    const std::vector<uint8_t> one{1, 0, 0, 0}, two{2, 0, 0, 0}, minusOne{0xFF, 0xFF, 0xFF, 0xFF};
    // type is what LoadSaveType must return in the end, which is BMP for each file that does not
    // read.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reads;
        int32_t type;
    } types[] = {
        {"JPEG", file("SST", 0, one), true, shot::kTypeJPEG},
        {"BMP", shot::SerializeSaveType(shot::kTypeBMP), true, shot::kTypeBMP},
        {"empty", {}, false, shot::kTypeBMP},
        {"type 2", file("SST", 0, two), false, shot::kTypeBMP},
        {"type -1", file("SST", 0, minusOne), false, shot::kTypeBMP},
        {"version 1", file("SST", 1, one), false, shot::kTypeBMP},
        {"folder magic", file("SSF", 0, one), false, shot::kTypeBMP},
        {"no type", file("SST", 0, {}), false, shot::kTypeBMP},
        {"short type", file("SST", 0, {1, 0}), false, shot::kTypeBMP},
    };
    for (const auto& c : types) {
        SCOPED_TRACE(c.what);
        // -7 is no type at all, so a parse that answers true without setting the value shows up.
        // After a refusal the value is not checked.
        int32_t type = -7;
        EXPECT_EQ(shot::ParseSaveType(c.bytes, type), c.reads);
        if (c.reads) {
            EXPECT_EQ(type, c.type);
        }
        // The same bytes once more through the disk: where the parse fails, the load has no error
        // to return and falls back to BMP.
        Remember(shot::kSaveTypeFileName, c.bytes);
        EXPECT_EQ(shot::LoadSaveType(), c.type);
    }
    const std::vector<uint8_t> text{'C', ':', '\\', 's', 0};
    // A folder is text up to a closing NUL. The single NUL is therefore a valid empty folder,
    // while text without one counts as damaged.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reads;
    } folders[] = {
        {"whole", file("SSF", 0, text), true},
        {"empty folder", file("SSF", 0, {0}), true},
        {"empty", {}, false},
        {"no NUL", file("SSF", 0, {'C', ':'}), false},
        {"version 1", file("SSF", 1, text), false},
        {"type magic", file("SST", 0, text), false},
    };
    for (const auto& c : folders) {
        SCOPED_TRACE(c.what);
        Remember(CScreenshotFolderPath::kFileName, c.bytes);
        CScreenshotFolderPath remembered;
        // A value set beforehand shows that a failed load leaves the member as it was.
        remembered.folder = "before";
        EXPECT_EQ(remembered.Load(), c.reads);
        // The expected text is the file without its 8 bytes of magic and version and without the
        // closing NUL. The conditional evaluates this only for files that read, so the empty one
        // is not indexed.
        EXPECT_EQ(remembered.folder, c.reads ? std::string(c.bytes.begin() + 8, c.bytes.end() - 1) : "before");
    }
    // Without a save folder nothing is read: BMP.
    Remember(shot::kSaveTypeFileName, file("SST", 0, one));
    // The file just stored is a valid JPEG choice, so BMP can only come from the missing save
    // folder.
    savedata::SetSaveFolder("");
    EXPECT_EQ(shot::LoadSaveType(), shot::kTypeBMP);
    CScreenshotFolderPath none;
    EXPECT_FALSE(none.Load());
}

// The proposed name holds the game's title only where title and time stamp make one file name:
// a title with separators or dots proposed a file in another folder, a long one a name the save
// could not make.
TEST(ScreenshotName, TheTitleIsLeftOutWhereItWouldMakeNoSingleName) {
    platform::SLocalDateTime now{};
    now.year = 2024;
    now.month = 1;
    now.day = 2;
    now.hour = 3;
    now.minute = 4;
    now.second = 5;
    // Stamp and extension take 20 bytes, so a title of 235 makes a name of 255 and still fits,
    // while 236 makes 256 and is dropped. A dropped title leaves the name starting with the
    // underscore.
    const std::pair<std::string, std::string> cases[] = {
        {"Game", "Game_20240102_030405.bmp"},
        {"\x95\x5C", "\x95\x5C_20240102_030405.bmp"},  // 表: its 0x5C ends the character
        {"", "_20240102_030405.bmp"},
        {"..\\..\\x", "_20240102_030405.bmp"},
        {"a/b", "_20240102_030405.bmp"},
        {std::string(235, 'x'), std::string(235, 'x') + "_20240102_030405.bmp"},  // 255 bytes
        {std::string(236, 'x'), "_20240102_030405.bmp"},
        {"A\x85\x40", "_20240102_030405.bmp"},
    };
    for (const auto& [title, name] : cases) {
        SCOPED_TRACE(title);
        // The folder is passed without a closing backslash and the function puts one in.
        EXPECT_EQ(shot::ProposedScreenshotName("\\s", title, now, "bmp"), "\\s\\" + name);
    }
}

TEST_F(ScreenshotTest, TheCommandOpensWhereItSavedLastAndFallsBackWhenThatIsGone) {
    // Ends in a backslash while pictures does not, which is why the name checks below look at 5
    // characters after the one and 6 after the other.
    const std::string defaultFolder = user.root + "Screenshot\\";
    std::filesystem::create_directories(N("pictures"));
    const std::string pictures = E(N("pictures"));

    // First time: nothing remembered, BMP in the default folder.
    dlg::PushScriptedAnswer({true, pictures + "\\one.jpg", 2, {}});
    window->ScreenshotCommand();
    std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    // One request each time means the list was emptied by the last take, so the checks look at
    // this command's dialog.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, dlg::Kind::SaveImage);
    EXPECT_EQ(shown[0].initialFolder, defaultFolder);
    // The filter index counts from 1, so 1 is filters[0], the BMP pattern.
    EXPECT_EQ(shown[0].filterIndex, 1);
    ASSERT_EQ(shown[0].filters.size(), 2u);
    EXPECT_EQ(shown[0].filters[0].pattern, "*.bmp");
    EXPECT_EQ(shown[0].filters[1].pattern, "*.jpg");
    // Only the start and the end of the name are compared; the time stamp between them depends on
    // when the test runs.
    EXPECT_EQ(shown[0].fileName.substr(0, defaultFolder.size() + 5), defaultFolder + "Game_");
    EXPECT_EQ(shown[0].fileName.substr(shown[0].fileName.size() - 4), ".bmp");
    ASSERT_TRUE(std::filesystem::exists(N("pictures/one.jpg")));
    // FF D8 is the marker every JPEG file begins with.
    EXPECT_EQ(Slurp(N("pictures/one.jpg")).substr(0, 2), "\xFF\xD8");
    // Twelve bytes: the magic with its NUL, version 0 and type 1. The length is given because the
    // text would otherwise end at its first NUL.
    EXPECT_EQ(Remembered(shot::kSaveTypeFileName), std::string(std::string_view("SST\0\0\0\0\0\1\0\0\0", 12)));
    EXPECT_EQ(Remembered(CScreenshotFolderPath::kFileName),
              std::string("SSF", 4) + std::string(4, '\0') + pictures + std::string(1, '\0'));
    ASSERT_EQ(testing_shell::NoticeRecorder::Lines().size(), 1u);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines()[0], "M:" + common::Cp932("スクリーンショットを保存しました\n【 ") +
                                                             N("pictures/one.jpg").string() + common::Cp932(" 】"));

    // Second time: the remembered folder and JPEG; the player cancels, nothing changes.
    dlg::PushScriptedAnswer({false, "", 0, {}});
    window->ScreenshotCommand();
    shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    // Both files written by the first command are used here: the folder for the place, the type
    // for filter 2 and the .jpg ending.
    EXPECT_EQ(shown[0].initialFolder, pictures);
    EXPECT_EQ(shown[0].filterIndex, 2);
    EXPECT_EQ(shown[0].fileName.substr(0, pictures.size() + 6), pictures + "\\Game_");
    EXPECT_EQ(shown[0].fileName.substr(shown[0].fileName.size() - 4), ".jpg");

    // The remembered folder is gone, the type file is damaged: the default folder and BMP.
    std::filesystem::remove_all(N("pictures"));
    // Magic and version are right and only the type, 9, is unknown. The folder file is intact but
    // names a folder that no longer exists, so each fallback has a cause of its own.
    Remember(shot::kSaveTypeFileName, {'S', 'S', 'T', 0, 0, 0, 0, 0, 9, 0, 0, 0});
    dlg::PushScriptedAnswer({false, "", 0, {}});
    window->ScreenshotCommand();
    shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initialFolder, defaultFolder);
    EXPECT_EQ(shown[0].filterIndex, 1);

    // A failed write is told to the player and remembers nothing.
    const std::string before = Remembered(CScreenshotFolderPath::kFileName);
    // The dialog is accepted, but the folder of the chosen path does not exist, so the write
    // itself fails.
    dlg::PushScriptedAnswer({true, E(N("missing/two.bmp")), 1, {}});
    window->ScreenshotCommand();
    // Looks at the last line only, as earlier commands have left theirs in the recorder.
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines().back(),
              "E:" + common::Cp932("スクリーンショットの保存に失敗しました"));
    EXPECT_EQ(Remembered(CScreenshotFolderPath::kFileName), before);
}

// A disk too full for the picture: the script's capture of the whole frame, the player's command
// (BMP and JPEG) and the save thumbnail each answer false with the reason traced, and leave the
// 10 x 10 picture that was there whole, with no part of the new one beside it.
TEST_F(ScreenshotTest, OnAFullDiskTheOldPictureStaysWholeAndNoFragmentIsLeft) {
    // Each writer is wrapped to answer whether it wrote. The lambdas refer to the fixture and are
    // called only inside this test.
    const struct {
        const char* what;
        const char* name;
        std::function<bool(const std::string& path)> write;
    } cases[] = {
        {"the script's capture", "shot.bmp",
         [&](const std::string& path) { return window->SaveScreenshot(path.c_str(), 0, 0, kW, kH); }},
        {"a JPEG", "shot.jpg",
         [&](const std::string& path) { return window->SaveViewImage(path, shot::kTypeJPEG, 0, 0, kW, kH); }},
        {"the player's command", "command.bmp",
         [&](const std::string& path) {
             dlg::PushScriptedAnswer({true, path, 1, {}});
             window->ScreenshotCommand();
             // The command returns nothing, so its outcome is read from the last notice: "M:" in
             // front for a saved picture, "E:" for a failure.
             return testing_shell::NoticeRecorder::Lines().back().rfind("M:", 0) == 0;
         }},
        {"a save thumbnail", "thumb.qnt",
         [&](const std::string& path) { return quabbit::SaveSurfaceQNT(path, surface.Get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = E(N(c.name));
        // The old file is a small BMP under every name, whatever the extension, since only its
        // bytes matter. It is written before the fault is set.
        ASSERT_TRUE(window->SaveScreenshot(path.c_str(), 0, 0, 10, 10));
        const std::string old = Slurp(N(c.name));
        // A row of ten pixels is 30 bytes, filled up to 32, so the file has 54 + 320, or 374.
        ASSERT_EQ(old.size(), 54u + 32 * 10);
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        // The limit is past the headers and well short of the picture, so the write breaks off
        // midway. It is lifted right after the call, before the next case writes its old picture.
        platform::files::SetWriteFaultForTests(1000);  // far less than a frame
        const bool written = c.write(path);
        platform::files::SetWriteFaultForTests(-1);
        // The capture points at a string local to this pass of the loop, so it must be taken off
        // before the pass ends.
        platform::SetDebuggerCapture(nullptr);
        EXPECT_FALSE(written);
        EXPECT_TRUE(Slurp(N(c.name)) == old);
        std::vector<std::string> beside;
        for (const auto& e : std::filesystem::directory_iterator(root_))
            if (e.is_regular_file()) beside.push_back(e.path().filename().string());
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, std::vector<std::string>{c.name});
        EXPECT_NE(trace.find(" not written: No space left on device"), std::string::npos) << trace;
        // Removed so that the next case again finds a single file in the folder.
        std::filesystem::remove(N(c.name));
    }
    // The thumbnail case ran after the command and the last line is still the command's failure,
    // so it put no other message behind it.
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines().back(),
              "E:" + common::Cp932("スクリーンショットの保存に失敗しました"));
}

// A desktop without a file dialog (neither zenity nor kdialog): the screenshot goes where the
// dialog would have proposed, in the screenshot folder, and the player is told why the first time
// only. (The command did nothing and said nothing.) Two in one second take the next free name.
TEST_F(ScreenshotTest, WithoutAFileDialogTheCommandSavesInTheScreenshotFolderAndSaysWhyOnce) {
    const std::string why = "neither zenity nor kdialog is on PATH";
    // Sorted because a directory is listed in no fixed order. The plain name comes before the
    // numbered one, as '.' sorts before '_'.
    auto shots = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(N("user/Screenshot")))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    platform::SLocalDateTime now;
    now.year = 2026;
    now.month = 3;
    now.day = 4;
    now.hour = 5;
    now.minute = 6;
    now.second = 7;
    // Stops the wall clock, so both screenshots get the same stamp and the second has to find
    // another name.
    platform::SetLocalDateTimeForTests(now);
    for (int i = 0; i < 2; ++i) {
        dlg::PushScriptedNoDialog(why);
        window->ScreenshotCommand();
    }
    const std::vector<std::filesystem::path> saved = shots();
    ASSERT_EQ(saved.size(), 2u);
    const std::string first = saved[0].filename().string(), second = saved[1].filename().string();
    platform::SetLocalDateTimeForTests(std::nullopt);
    EXPECT_EQ(first, "Game_20260304_050607.bmp");
    EXPECT_EQ(second, "Game_20260304_050607_2.bmp");
    ExpectBMPOf(Slurp(saved[0]), 0, 0, kW, kH);
    // A reference to the recorder's own list, so the count at the end also covers the cancelled
    // command.
    const std::vector<std::string>& lines = testing_shell::NoticeRecorder::Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string savedLine = common::Cp932("スクリーンショットを保存しました\n【 ");
    EXPECT_NE(lines[0].find(why), std::string::npos);
    // The first line carries the reason and the saved path together. The second is compared whole,
    // which shows that the reason is not repeated.
    EXPECT_NE(lines[0].find(savedLine + saved[0].string()), std::string::npos);
    EXPECT_EQ(lines[1], "M:" + savedLine + saved[1].string() + common::Cp932(" 】"));
    // A cancelled dialog still saves nothing.
    dlg::PushScriptedAnswer({false, "", 0, {}});
    window->ScreenshotCommand();
    // Cancelling is an answer, unlike having no dialog, so the fallback folder gets no third file.
    EXPECT_EQ(shots().size(), 2u);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
