// FileDialog and Clipboard as a script calls them: the dialogs' owner, filters from two string
// arrays, buffer limits, the chosen path written into the script's own string; the clipboard's
// text in and out.
#include "libraries/filedialog/filedialog.h"

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "libraries/clipboard/clipboard.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/savelibs.h"
#include "tests/support/shell_fakes.h"

namespace {

namespace dlg = platform::dialogs;
using namespace filedialog;
using dispatchrun::Args;
using vormelvm::CHLLArg;

// Calls the dialog and clipboard libraries through their Dispatch functions with hand-built script
// arguments, then compares the result, the script's string and what reached the platform layer. No
// real dialog opens: a test queues a scripted answer, the call consumes it, and TakeShownRequests
// tells what would have been shown. The dialogs get their owner from the main system, so the
// fixture installs a fake one that hands out the fake window. The clipboard tests clear the
// platform clipboard before and after, and create the component in between.
class CFakeWindow final : public testing_shell::FakeMainWindow {
public:
    CFakeWindow() : FakeMainWindow(0x5150) {}
};

class FileDialogTest : public savelibs::CSaveLibTest {
protected:
    FileDialogTest() : CSaveLibTest("filedialog") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        // Kept so that TearDown can put it back. The fake system is a member of this fixture, and
        // a process-wide pointer to it would dangle once the fixture is gone.
        m_previous = mainsystem::GetMainSystem();
        main.Answer(iid::IMainWindow, static_cast<IMainWindow*>(&window));
        mainsystem::SetMainSystem(&main);
        // The answers are held outside the fixture, so ones left by an earlier test would
        // otherwise be used here.
        dlg::ClearScriptedAnswers();
    }
    void TearDown() override {
        dlg::ClearScriptedAnswers();
        mainsystem::SetMainSystem(m_previous);
        CSaveLibTest::TearDown();
    }

    // A by-value array argument: the record owns a reference of its own.
    CHLLArg Strings(const std::vector<std::string>& texts) {
        const int32_t page = arrays.Strings(texts);
        vm.Vm().GetPageHeap().AddPageRef(page);
        // The argument record takes its value from the machine's stack, so the page has to be
        // pushed right before the record is built.
        vm.Vm().Stack().PushBack(page);
        return CHLLArg(arrayfixture::ArrayType(vormelvm::CObjType(vormelvm::kTypeString)), vm.Vm().Stack());
    }
    // Passes the five arguments in the library's order: the script's string by reference, the
    // title, the start folder, then descriptions and patterns. The page parameter receives the
    // page of that string, so the caller can read it after the call has written it or left it
    // alone.
    int Open(uint32_t f, const std::string& initial, int32_t& page, const std::string& folder,
             const std::vector<std::string>& descriptions, const std::vector<std::string>& patterns,
             const std::string& title = "") {
        vormelvm::CHLLValue v = Call(&Dispatch, f,
                                     Args(RefString(initial, page), vm.String(title), vm.String(folder),
                                          Strings(descriptions), Strings(patterns)));
        return BoolOf(v);
    }

    testing_shell::FakeMainSystem main;
    CFakeWindow window;
    arrayfixture::CArrays arrays{vm};

private:
    IMainSystem* m_previous = nullptr;
};

TEST_F(FileDialogTest, OpenAndSaveDialogs) {
    // Two kinds of failure are kept apart: a cancelled dialog has result 0 with shown true, while
    // input refused beforehand has result 0 with shown false. In both the script's string must
    // stay as it was.
    struct SCase {
        const char* what;
        uint32_t function;
        std::string initial, folder;
        std::vector<std::string> descriptions, patterns;
        bool queued;  // an OK answer waits for the dialog
        int result;
        bool shown;
        std::string text;  // the script's string afterwards
    };
    const std::string ten = "abcdefghij";
    const std::vector<std::string> one = {"Text"}, onePattern = {"*.txt"};
    // The limits leave room for a terminator: a folder of 259 bytes passes and 260 fails, a name
    // of 511 passes and 512 fails. A folder of 259 bytes plus a backslash also passes, because the
    // backslash is removed before the length counts. The last case has five pairs of 200 and 3
    // bytes, 1015 bytes of text before any separators, which is more than the filter buffer takes.
    const SCase cases[] = {
        {"OK writes the chosen path", kShowOpenFileDialog, "old.txt", "", one, onePattern, true, 1, true, "chosen.txt"},
        {"cancel leaves the string", kShowOpenFileDialog, "old.txt", "", one, onePattern, false, 0, true, "old.txt"},
        {"arrays of different lengths", kShowOpenFileDialog, "", "", {"a", "b"}, onePattern, true, 0, false, ""},
        {"two empty arrays", kShowSaveFileDialog, "", "", {}, {}, true, 1, true, "chosen.txt"},
        {"folder of 259 bytes", kShowOpenFileDialog, "", std::string(259, 'f'), {}, {}, true, 1, true, "chosen.txt"},
        {"folder of 260 bytes", kShowOpenFileDialog, "", std::string(260, 'f'), {}, {}, true, 0, false, ""},
        {"260 bytes with its backslash",
         kShowOpenFileDialog,
         "",
         std::string(259, 'f') + "\\",
         {},
         {},
         true,
         1,
         true,
         "chosen.txt"},
        {"name of 511 bytes", kShowSaveFileDialog, std::string(511, 'n'), "", {}, {}, true, 1, true, "chosen.txt"},
        {"name of 512 bytes",
         kShowSaveFileDialog,
         std::string(512, 'n'),
         "",
         {},
         {},
         true,
         0,
         false,
         std::string(512, 'n')},
        {"filters beyond the buffer", kShowOpenFileDialog, "", "", std::vector<std::string>(5, std::string(200, 'd')),
         std::vector<std::string>(5, "*.x"), true, 0, false, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused call shows no dialog and leaves its answer in the queue, where the next case
        // would pick it up.
        dlg::ClearScriptedAnswers();
        dlg::PushScriptedAnswer({c.queued, "chosen.txt", 0, {}});
        int32_t page = -1;
        EXPECT_EQ(Open(c.function, c.initial, page, c.folder, c.descriptions, c.patterns), c.result);
        EXPECT_EQ(StringAt(page), c.text);
        const std::vector<dlg::Request> shown = dlg::TakeShownRequests();
        // An ASSERT is needed for the count of requests, since a surplus or missing one would make
        // the filter check below meaningless.
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
        // Two empty arrays are valid input and give a dialog without filters, not a refusal.
        for (const dlg::Request& r : shown) EXPECT_EQ(r.filters.size(), c.descriptions.size());
    }

    // What the dialog was given.
    dlg::PushScriptedAnswer({true, "x", 0, {}});
    int32_t page = -1;
    ASSERT_EQ(Open(kShowSaveFileDialog, "pre.txt", page, "start\\", {ten, ten, ten}, {"*.a", "*.b", "*.c"}, "Title"),
              1);
    const std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, dlg::Kind::Save);
    EXPECT_TRUE(shown[0].confirmOverwrite);
    // The window handle that CFakeWindow was constructed with, reached through the main system.
    EXPECT_EQ(shown[0].owner, 0x5150u);
    EXPECT_EQ(shown[0].title, "Title");
    // The call passed the folder with a trailing backslash; the dialog gets it without one.
    EXPECT_EQ(shown[0].initialFolder, "start");
    EXPECT_EQ(shown[0].fileName, "pre.txt");
    ASSERT_EQ(shown[0].filters.size(), 3u);
    // The middle pair shows that descriptions and patterns are joined by index.
    EXPECT_EQ(shown[0].filters[1].description, ten);
    EXPECT_EQ(shown[0].filters[1].pattern, "*.b");
}

TEST_F(FileDialogTest, TheChosenPathGoesIntoTheScriptsOwnString) {
    int32_t page = -1;
    CHLLArg ref = RefString("before", page);
    const int32_t refPage = page;
    // The first two bytes are one Shift-JIS character whose second byte, 0x5C, equals a backslash;
    // a real separator follows it. The path has to arrive in the script's string byte for byte.
    dlg::PushScriptedAnswer({true, "\x95\x5C\\after.txt", 0, {}});
    vormelvm::CHLLValue v = Call(&Dispatch, kShowOpenFileDialog,
                                 Args(std::move(ref), vm.String(""), vm.String(""), Strings({}), Strings({})));
    EXPECT_EQ(BoolOf(v), 1);
    EXPECT_EQ(StringAt(refPage), "\x95\x5C\\after.txt");
}

TEST_F(FileDialogTest, FolderDialog) {
    // The argument order differs from the file dialogs: display text, title, then the string by
    // reference, which holds the start folder going in and the chosen folder coming out. Each call
    // makes a new string and updates page.
    auto folder = [&](const std::string& display, const std::string& initial, int32_t& page) {
        return BoolOf(
            Call(&Dispatch, kShowFolderDialog, Args(vm.String(display), vm.String("pick"), RefString(initial, page))));
    };
    int32_t page = -1;
    dlg::PushScriptedAnswer({true, "picked", 0, {}});
    EXPECT_EQ(folder("display", "start", page), 1);
    EXPECT_EQ(StringAt(page), "picked");
    std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, dlg::Kind::Folder);
    // The start folder travels in the request's fileName field.
    EXPECT_EQ(shown[0].fileName, "start");
    EXPECT_EQ(shown[0].title, "pick");

    EXPECT_EQ(folder(std::string(260, 'd'), "start", page), 0);  // the display text does not fit
    EXPECT_EQ(StringAt(page), "start");
    EXPECT_TRUE(dlg::TakeShownRequests().empty());
    dlg::ClearScriptedAnswers();
    EXPECT_EQ(folder("", "start", page), 0);  // headless: cancel
    EXPECT_EQ(StringAt(page), "start");
}

TEST_F(FileDialogTest, WithoutAMainWindowNoDialogIsShown) {
    // With an OK answer waiting, a call that did reach a dialog would return 1 and leave a request
    // behind, so the zeros below cannot come from a cancelled dialog.
    dlg::PushScriptedAnswer({true, "chosen", 0, {}});
    int32_t page = -1;
    window.hwnd = 0;  // a window object without a window
    EXPECT_EQ(Open(kShowOpenFileDialog, "", page, "", {}, {}), 0);
    EXPECT_EQ(BoolOf(Call(&Dispatch, kShowFolderDialog, Args(vm.String(""), vm.String(""), RefString("", page)))), 0);
    // This system was given no window to answer with, so the lookup itself finds nothing, unlike
    // the case above where the window exists but its handle is 0.
    testing_shell::FakeMainSystem withoutWindow;
    mainsystem::SetMainSystem(&withoutWindow);
    EXPECT_EQ(Open(kShowSaveFileDialog, "", page, "", {}, {}), 0);
    // Covers having no main system, and also drops the pointer to the local fake before it goes
    // out of scope.
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(Open(kShowSaveFileDialog, "", page, "", {}, {}), 0);
    EXPECT_TRUE(dlg::TakeShownRequests().empty());
    EXPECT_EQ(Call(&Dispatch, 3, {}).type, vormelvm::kTypeUnset);
}

// ---- Clipboard ---------------------------------------------------------------------------

class ClipboardTest : public savelibs::CSaveLibTest {
protected:
    ClipboardTest() : CSaveLibTest("clipboard") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        platform::clipboard::ClearForTests();
        ASSERT_TRUE(clipboard::CreateClipboard());
    }
    void TearDown() override {
        clipboard::ReleaseClipboard();
        platform::clipboard::ClearForTests();
        CSaveLibTest::TearDown();
    }
    std::string Get() { return vm.Text(Call(&clipboard::Dispatch, clipboard::kGetClipboardText, {})); }
    void Set(const std::string& text) {
        // Setting returns nothing, so a script cannot tell success from failure; the tests have to
        // read the text back.
        EXPECT_EQ(Call(&clipboard::Dispatch, clipboard::kSetClipboardText, Args(vm.String(text))).type,
                  vormelvm::kTypeVoid);
    }
};

TEST_F(ClipboardTest, TextRoundTripAndNothingElse) {
    EXPECT_EQ(Get(), "");                                                       // empty clipboard
    const std::string text = "\x83\x65\x83\x4C\x83\x58\x83\x67 text \x95\x5C";  // テキスト text 表
    Set(text);
    EXPECT_EQ(Get(), text);
    // The C++ accessor must give the same bytes as the script's call.
    EXPECT_EQ(clipboard::GetClipboardText(), text);
    // Content that is not text reads as an empty string, just like an empty clipboard.
    platform::clipboard::PutNonTextForTests();
    EXPECT_EQ(Get(), "");
    Set("");
    EXPECT_EQ(Get(), "");
    EXPECT_EQ(Call(&clipboard::Dispatch, 2, {}).type, vormelvm::kTypeUnset);

    // Without the component nothing reaches the clipboard.
    Set("kept");
    // TearDown releases the component again, so a second release must do no harm.
    clipboard::ReleaseClipboard();
    Set("lost");
    EXPECT_EQ(Get(), "");
    // Get gives an empty string without the component whatever the clipboard holds, so the
    // platform layer is asked directly: the old text is still there and the second one did not
    // arrive.
    std::string raw;
    ASSERT_TRUE(platform::clipboard::GetText(raw));
    EXPECT_EQ(raw, "kept");
}

}  // namespace
