// The prepared file dialogs: the filter buffer, the buffers' limits, the save-image dialog's
// extension that follows the chosen type, and the clipboard wrapper.
#include "foundation/win32only/filedialogs.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/win32only/clipboard.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"

namespace {

namespace dlg = platform::dialogs;
using win32only::COpenFileDlg;
using win32only::CSaveFileNameDlg;

// The scripted answers, the recorded requests and the clipboard live outside the dialog objects,
// so they outlast a test. Clearing them around each one keeps a leftover answer from being served
// to the next dialog.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { dlg::ClearScriptedAnswers(); }
    void TearDown() override {
        dlg::ClearScriptedAnswers();
        platform::clipboard::ClearForTests();
    }
};

// A text takes its length plus one NUL: 11 bytes here, 22 for a pair and 66 for three pairs. Byte
// 66 is then the empty text that ends the list.
TEST_F(FileDialogsTest, FiltersArePackedPairsEndingInAnEmptyText) {
    COpenFileDlg dialog;
    const std::string ten = "0123456789";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dialog.AddFilter(ten, ten));
    EXPECT_EQ(dialog.GetFilterLength(), 66u);
    EXPECT_EQ(dialog.GetFilterBuffer()[66], '\0');
    // The first text fills bytes 0 to 9 with its NUL at 10, so the pattern starts at 11 and ends
    // with the NUL at 21.
    EXPECT_EQ(std::string(dialog.GetFilterBuffer().data() + 11), ten);
    EXPECT_EQ(dialog.GetFilterBuffer()[21], '\0');

    // The pairs reach the dialog in order; an empty pair list shows no filters.
    dlg::PushScriptedAnswer({false, "", 0, {}});
    // A scripted refusal makes the run fail, yet the request is still recorded and can be
    // inspected.
    EXPECT_FALSE(dialog.Run());
    std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].filters.size(), 3u);
    EXPECT_EQ(shown[0].filters[2].pattern, ten);
    EXPECT_EQ(shown[0].kind, dlg::Kind::Open);
}

TEST_F(FileDialogsTest, AFilterThatDoesNotFitIsRefusedWhole) {
    COpenFileDlg dialog;
    const std::string text(254, 'x');  // a pair takes 510 bytes
    ASSERT_TRUE(dialog.AddFilter(text, text));
    ASSERT_TRUE(dialog.AddFilter(text, text));
    EXPECT_EQ(dialog.GetFilterLength(), 1020u);
    EXPECT_FALSE(dialog.AddFilter("a", "b"));  // 4 bytes would leave no closing NUL
    // A refused pair must not move the length: a description stored without its pattern would
    // shift the pairing of whatever is added next.
    EXPECT_EQ(dialog.GetFilterLength(), 1020u);
    EXPECT_TRUE(dialog.AddFilter("", ""));  // 2 bytes and the closing NUL fit exactly
    EXPECT_EQ(dialog.GetFilterLength(), 1022u);
    EXPECT_EQ(dialog.GetFilterBuffer()[1023], '\0');
}

// Each limit leaves one byte for the NUL: 511 characters for the open dialog's name, and 259 for
// the folder and for the folder dialog's title.
TEST_F(FileDialogsTest, TextsThatDoNotFitTheirBuffersAreRefused) {
    COpenFileDlg open;
    EXPECT_TRUE(open.SetFileName(std::string(511, 'n')));
    EXPECT_FALSE(open.SetFileName(std::string(512, 'n')));
    EXPECT_TRUE(open.SetInitialFolder(std::string(259, 'f')));
    EXPECT_FALSE(open.SetInitialFolder(std::string(260, 'f')));
    CSaveFileNameDlg image;
    EXPECT_FALSE(image.SetFileName(std::string(260, 'n')));

    // An answer longer than the file-name buffer fails the dialog, as the desktop call does.
    dlg::PushScriptedAnswer({true, std::string(512, 'p'), 0, {}});
    EXPECT_FALSE(open.Run());
    dlg::PushScriptedAnswer({true, std::string(511, 'p'), 0, {}});
    EXPECT_TRUE(open.Run());
    EXPECT_EQ(open.GetFileName().size(), 511u);

    std::string folder = "unchanged";
    dlg::PushScriptedAnswer({true, "chosen", 0, {}});
    // The overlong title is refused before a dialog is shown, so the answer "chosen" stays queued
    // and serves the next call that gets that far.
    EXPECT_FALSE(win32only::SelectFolder(folder, 1, std::string(260, 'd'), "", ""));
    EXPECT_TRUE(dlg::TakeShownRequests().size() == 2u);  // the two file dialogs only
    EXPECT_TRUE(win32only::SelectFolder(folder, 1, std::string(259, 'd'), "title", "start"));
    EXPECT_EQ(folder, "chosen");
    const std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, dlg::Kind::Folder);
    EXPECT_EQ(shown[0].fileName, "start");
    EXPECT_EQ(shown[0].title, "title");
    dlg::PushScriptedAnswer({true, std::string(260, 'c'), 0, {}});
    EXPECT_FALSE(win32only::SelectFolder(folder, 1, "", "", ""));
    // The 260-character answer failed the call, and the caller's string keeps the earlier choice.
    EXPECT_EQ(folder, "chosen");
}

TEST_F(FileDialogsTest, SaveImageNameFollowsTheChosenType) {
    struct SCase {
        const char* typed;
        // The types picked one after the other while the dialog is open. Each pick rewrites the
        // extension, so {2, 1} ends as .bmp; with no pick the typed name stays as it is, even if
        // it does not match filter 1. Type 3 has no filter here, and the extension is dropped.
        std::vector<int> types;
        const char* result;
        int filter;
    } const cases[] = {
        {"shot.jpg", {}, "shot.jpg", 1},
        {"shot.jpg", {2}, "shot.jpg", 2},
        {"shot.jpg", {2, 1}, "shot.bmp", 1},
        {"shot", {2}, "shot.jpg", 2},
        {"a.b.jpg", {1}, "a.b.bmp", 1},
        {"shot.jpg", {3}, "shot", 3},
        {"dir.x\\shot.jpg", {1}, "dir.x\\shot.bmp", 1},
        {"\x95\x5C.jpg", {1}, "\x95\x5C.bmp", 1},  // 表: its second byte is no separator
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CSaveFileNameDlg dialog;
        ASSERT_TRUE(dialog.AddFilter("BMP", "*.bmp"));
        ASSERT_TRUE(dialog.AddFilter("JPEG", "*.jpg"));
        dlg::PushScriptedAnswer({true, c.typed, 0, c.types});
        ASSERT_TRUE(dialog.Run());
        EXPECT_EQ(dialog.GetFileName(), c.result);
        EXPECT_EQ(dialog.GetFilterIndex(), c.filter);
    }
    // Called directly with a full path, this step returns the bare name; through Run, the dir.x
    // row above keeps its folder.
    EXPECT_EQ(CSaveFileNameDlg::OnTypeChange("C:\\x\\shot.jpg", 1), "shot.bmp");
}

TEST_F(FileDialogsTest, ClipboardTextRoundTrip) {
    win32only::CClipboard clipboard;
    platform::clipboard::ClearForTests();
    EXPECT_EQ(clipboard.GetText(), "");
    const std::string text = "\x82\xA0\x82\xA2 abc \x95\x5C";  // あい abc 表
    clipboard.SetText(text);
    EXPECT_EQ(clipboard.GetText(), text);
    // The explicit length of 8 puts the NUL and the text behind it into the string. Reading back
    // stops at that NUL.
    clipboard.SetText(std::string("cut\0here", 8));
    EXPECT_EQ(clipboard.GetText(), "cut");
    clipboard.SetText("");
    // Starts non-empty, so a call that reports success without writing the output would show.
    std::string raw = "x";
    EXPECT_TRUE(platform::clipboard::GetText(raw));  // an empty text is still text
    EXPECT_EQ(raw, "");
    platform::clipboard::PutNonTextForTests();
    // Through the wrapper, content that is not text gives the same result as an empty text.
    EXPECT_EQ(clipboard.GetText(), "");
}

}  // namespace
