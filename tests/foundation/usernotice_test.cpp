#include "foundation/shellapi/usernotice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/vmerrordialog.h"
#include "tests/support/shell_fakes.h"

namespace {

using testing_shell::FakeMainSystem;
using testing_shell::FakeOutputLog;
using testing_shell::ShellStateGuard;

// "ファイルがありません" in cp932, and in UTF-8 as the console must show it.
const std::string kMessageCp932 = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
const std::string kMessageUtf8 = "ファイルがありません";

struct NoticeCase {
    const char* name;
    int (*show)(const std::string&);
    int result;
    std::vector<std::string> lines;  // UTF-8, between which the text sits
};

const NoticeCase kCases[] = {
    {"Error",
     [](const std::string& t) { return usernotice::Error(t) ? 1 : 0; },
     0,
     {".============== usernotice::Error 出力開始", "@", ".============== usernotice::Error 出力終了"}},
    {"ErrorOkCancel",
     [](const std::string& t) { return usernotice::ErrorOkCancel(t); },
     usernotice::kIDOK,
     {".============== usernotice::ErrorOkCancel 出力開始", "@", ".============== 強制的にIDOKを返します",
      ".============== usernotice::ErrorOkCancel 出力終了"}},
    {"ShowMessage",
     [](const std::string& t) {
         usernotice::ShowMessage(t);
         return -1;
     },
     -1,
     {".============== usernotice::ShowMessage 出力開始", "@", ".============== usernotice::ShowMessage 出力終了"}},
};

// Each notice line is one trace line ending in "\n": the debugger gets it as it is, the console as
// one line (docs/formats.md, "Code pages": no empty line after each).
std::string Expected(const NoticeCase& c, const std::string& text, const char* lineEnd) {
    std::string out;
    for (const std::string& l : c.lines) out += (l == "@" ? text : l) + lineEnd;
    return out;
}

TEST(UserNotice, ConsoleModeFramesTheTextInTheTraceAsUtf8) {
    for (const NoticeCase& c : kCases) {
        ShellStateGuard guard;
        FakeMainSystem mainSystem;
        auto* log = new FakeOutputLog;
        mainSystem.Answer(iid::IOutputLog, static_cast<IOutputLog*>(log));
        mainsystem::SetMainSystem(&mainSystem);
        mainsystem::SetConsoleMode(true);

        EXPECT_EQ(c.show(kMessageCp932), c.result) << c.name;
        EXPECT_EQ(guard.console, Expected(c, kMessageUtf8, "\n")) << c.name;
        EXPECT_EQ(guard.debugger, Expected(c, kMessageUtf8, "\n")) << c.name;
        // The other trace targets get the cp932 text itself.
        const std::vector<std::string> logged = log->Lines();
        ASSERT_EQ(logged.size(), c.lines.size()) << c.name;
        EXPECT_EQ(logged[1], kMessageCp932 + "\n") << c.name;

        outputlog::ReleaseOutputLog();
        log->Release();
    }
}

// Without console mode and without dialog forms installed, the same framed text goes to the
// console only, never to the trace's other targets.
TEST(UserNotice, WithoutConsoleModeTheNoticeStillReachesTheConsole) {
    for (const NoticeCase& c : kCases) {
        ShellStateGuard guard;
        EXPECT_EQ(c.show(kMessageCp932), c.result) << c.name;
        EXPECT_EQ(guard.console, Expected(c, kMessageUtf8, "\n")) << c.name;
        EXPECT_EQ(guard.debugger, "") << c.name;
    }
}

// The program's dialog forms show notices and answer for the player; console mode still wins, so a
// run with switch C never blocks on a box.
std::vector<std::string> g_shown;
usernotice::SDialogForms RecordingForms() {
    usernotice::SDialogForms forms;
    forms.error = [](std::string_view t) { g_shown.push_back("error:" + std::string(t)); };
    forms.errorOkCancel = [](std::string_view t) {
        g_shown.push_back("ask:" + std::string(t));
        return usernotice::kIDCANCEL;
    };
    forms.showMessage = [](std::string_view t) { g_shown.push_back("message:" + std::string(t)); };
    return forms;
}

TEST(UserNotice, InstalledDialogFormsShowNoticesOutsideConsoleMode) {
    ShellStateGuard guard;
    g_shown.clear();
    const usernotice::SDialogForms forms = RecordingForms();
    usernotice::SetDialogForms(&forms);
    EXPECT_FALSE(usernotice::Error("e"));
    EXPECT_EQ(usernotice::ErrorOkCancel("q"), usernotice::kIDCANCEL);
    usernotice::ShowMessage("m");
    EXPECT_EQ(g_shown, (std::vector<std::string>{"error:e", "ask:q", "message:m"}));
    EXPECT_EQ(guard.console, "");

    g_shown.clear();
    mainsystem::SetConsoleMode(true);
    EXPECT_EQ(usernotice::ErrorOkCancel("q"), usernotice::kIDOK);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_NE(guard.console.find("ErrorOkCancel"), std::string::npos);
}

// The VM error dialog's console form: one framed trace text holding the message, the heading
// and the call stack, so that a reader can tell a VM error from any other output.
TEST(UserNotice, VMErrorDialogConsoleFormFramesMessageAndCallStack) {
    ShellStateGuard guard;
    FakeMainSystem mainSystem;
    mainsystem::SetMainSystem(&mainSystem);
    mainsystem::SetConsoleMode(true);
    usernotice::CVMErrorDialog dialog(kMessageCp932, false);
    EXPECT_EQ(dialog.Open(0, 0, {"main", "S::S"}), 1);
    EXPECT_FALSE(dialog.IsDoNotShowAgainChecked());
    EXPECT_EQ(guard.debugger, ".============== CVMErrorDialog::Open 出力開始\n" + kMessageUtf8 +
                                  "\n\n関数呼び出しスタック:\nmain\nS::S\n\n"
                                  ".============== CVMErrorDialog::Open 出力終了\n");
    EXPECT_NE(guard.console.find("CVMErrorDialog::Open 出力開始"), std::string::npos);
}

TEST(UserNotice, NullTextShowsAnEmptyText) {
    ShellStateGuard guard;
    EXPECT_FALSE(usernotice::Error(static_cast<const char*>(nullptr)));
    EXPECT_EQ(usernotice::ErrorOkCancel(static_cast<const char*>(nullptr)), usernotice::kIDOK);
    usernotice::ShowMessage(static_cast<const char*>(nullptr));
    EXPECT_NE(guard.console.find("usernotice::Error 出力開始\n\n.============== usernotice::Error 出力終了"),
              std::string::npos);
}

}  // namespace
