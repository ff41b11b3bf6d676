// Starting programs from an argument vector, and the file dialogs: scripted answers on either
// backend, and the desktop tool (a stand-in "zenity" on PATH that records its arguments).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/backend.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/tempdir.h"

namespace {

namespace dlg = platform::dialogs;

// The backend and PATH as a test sets them, put back afterwards.
class ProcessTest : public testsupport::TempDirTest {
protected:
    ProcessTest() : TempDirTest("process") {}
    // Scripted answers sit in a queue outside the fixture, so it is emptied before each test as
    // well as after: an answer left behind would be taken by the next Show.
    void SetUp() override {
        // An unset PATH leaves m_path without a value, which is not the same as a PATH set to an
        // empty string. TearDown relies on that difference.
        if (const char* p = std::getenv("PATH")) m_path = p;
        dlg::ClearScriptedAnswers();
    }
    // Runs even when an ASSERT leaves the test early, so tests may change PATH, the backend and
    // the hook without putting them back themselves.
    void TearDown() override {
        if (m_path)
            setenv("PATH", m_path->c_str(), 1);
        else
            unsetenv("PATH");
        platform::SetBackend(platform::Backend::Headless);
        // The hook of the StartProgram test holds a reference to a vector local to that test, so
        // it must not outlive the test body.
        platform::SetStartProgramHook(nullptr);
        dlg::ClearScriptedAnswers();
    }
    // An executable shell script in the test folder.
    std::string Script(const std::string& name, const std::string& body) {
        const std::filesystem::path p = N(name);
        // The stream is a temporary, closed at the end of this statement. Linux refuses to execute
        // a file that is still open for writing, so a named stream kept open here would make the
        // script fail to start.
        std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << body;
        chmod(p.c_str(), 0755);
        return p.string();
    }
    // Gives a path in the test folder the form in which dialogs take and return paths. It checks
    // with EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    std::string Engine(const std::string& rel) {
        std::string e;
        EXPECT_TRUE(platform::files::ToEnginePath(N(rel).string(), e));
        return e;
    }

    std::optional<std::string> m_path;
};

TEST_F(ProcessTest, ArgumentsArriveAsGivenWithoutAShell) {
    // Brackets round each argument show where one ends and the next begins, and make an empty
    // argument visible as []. The exit code 3 cannot be confused with plain success.
    const std::string echo = Script("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\nexit 3\n");
    const std::string marker = N("marker").string();
    std::string out;
    int status = 0;
    // A shell anywhere on the way would split "a b", run the touch and so create the marker, or
    // treat ;ls as a second command.
    ASSERT_TRUE(platform::RunProgram({echo, "a b", "$(touch " + marker + ")", ";ls", "-x", ""}, out, status));
    EXPECT_EQ(out, "[a b][$(touch " + marker + ")][;ls][-x][]");
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(std::filesystem::exists(marker));

    EXPECT_FALSE(platform::RunProgram({N("missing").string()}, out, status));
    EXPECT_FALSE(platform::RunProgram({}, out, status));
    // The explicit length 3 keeps the NUL inside the string. Program arguments are C strings, so
    // this one would arrive cut to "a"; it is refused instead.
    EXPECT_FALSE(platform::RunProgram({echo, std::string("a\0b", 3)}, out, status));
    // Output past the limit is read and dropped, so the program still ends.
    const std::string chatty = Script("chatty.sh", "head -c 200000 /dev/zero\n");
    // 200000 bytes are more than a Linux pipe holds by default (65536), so a reader that merely
    // stopped after 1000 would leave head blocked on its write.
    ASSERT_TRUE(platform::RunProgram({chatty}, out, status, 1000));
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(status, 0);
}

TEST_F(ProcessTest, FindsProgramsOnPath) {
    Script("tool-a", "exit 0\n");
    std::ofstream(N("not-executable"), std::ios::binary) << "x";
    // The first folder does not exist, so the search has to carry on to the second entry to find
    // tool-a.
    setenv("PATH", ("/nonexistent:" + root_.string()).c_str(), 1);
    std::string found;
    ASSERT_TRUE(platform::FindProgram("tool-a", found));
    EXPECT_EQ(found, N("tool-a").string());
    EXPECT_FALSE(platform::FindProgram("not-executable", found));
    EXPECT_FALSE(platform::FindProgram("missing", found));
    EXPECT_FALSE(platform::FindProgram("/bin/sh", found));  // a name, not a path
}

TEST_F(ProcessTest, StartProgramIsRecordedByTheHookAndRefusedHeadless) {
    std::vector<std::vector<std::string>> started;
    // The hook takes the place of the real start, which is why the call below succeeds without the
    // real backend.
    platform::SetStartProgramHook([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    EXPECT_TRUE(platform::StartProgram({"xdg-open", "/x y"}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "/x y"}));

    platform::SetStartProgramHook(nullptr);
    const std::string touch = Script("touch.sh", "touch \"$1\"\n");
    const std::string made = N("made").string();
    EXPECT_FALSE(platform::StartProgram({touch, made}));  // headless: nothing starts
    // Gives a program started by mistake time to create its file; checked at once, the absence
    // would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(made));

    platform::SetBackend(platform::Backend::Real);
    ASSERT_TRUE(platform::StartProgram({touch, made}));
    // The script may still be running when StartProgram returns, so the file is polled for, at
    // most 500 times 10 ms, or five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(made); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(platform::StartProgram({N("missing").string()}));
}

TEST_F(ProcessTest, ScriptedAnswersComeFirstAndHeadlessCancels) {
    dlg::Request request;
    request.title = "t";
    request.filters = {{"Text", "*.txt"}, {"All", "*.*"}};
    request.filterIndex = 2;
    dlg::Answer answer;
    EXPECT_FALSE(dlg::Show(request, answer));  // headless, nothing queued: cancel

    // The third field is the filter index. 0 leaves the choice to the request, so this answer
    // comes back with 2, while the next one brings its own 1.
    dlg::PushScriptedAnswer({true, "a\\b.txt", 0, {}});
    dlg::PushScriptedAnswer({true, "c.txt", 1, {}});
    dlg::PushScriptedAnswer({false, "ignored", 0, {}});
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.path, "a\\b.txt");
    EXPECT_EQ(answer.filterIndex, 2);  // the one it opened with
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.filterIndex, 1);
    EXPECT_FALSE(dlg::Show(request, answer));
    const std::vector<dlg::Request> shown = dlg::TakeShownRequests();
    // One request from the headless cancel and three from the scripted answers: cancelled dialogs
    // are recorded too. Taking the list empties it.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].title, "t");
    EXPECT_TRUE(dlg::TakeShownRequests().empty());

    // On the real backend too, a queued answer is taken before any tool is looked for.
    platform::SetBackend(platform::Backend::Real);
    // The test folder holds no dialog tool, so a true result can only come from the queue.
    setenv("PATH", root_.c_str(), 1);
    dlg::PushScriptedAnswer({true, "d.txt", 0, {}});
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.path, "d.txt");
}

TEST_F(ProcessTest, FilterPatterns) {
    // Matching ignores case, patterns are separated by semicolons with blanks round them dropped,
    // and *.* also takes a name without a dot. In the \x95\x5C case two bytes form one character
    // whose second byte equals a backslash, and a single ? must take both. An empty pattern list
    // matches nothing.
    struct SCase {
        const char* name;
        const char* patterns;
        bool match;
    } const cases[] = {
        {"shot.bmp", "*.bmp", true},
        {"SHOT.BMP", "*.bmp", true},
        {"shot.jpg", "*.bmp", false},
        {"shot.jpeg", "*.jpg;*.jpeg", true},
        {"shot.jpeg", " *.jpg ; *.jpeg ", true},
        {"noext", "*.*", true},
        {"a.b", "?.?", true},
        {"ab.b", "?.?", false},
        {"\x95\x5C.txt", "?.txt", true},
        {"x.txt", "", false},
        {"x.bmp.txt", "*.bmp", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.patterns);
        EXPECT_EQ(dlg::MatchesFilter(c.name, c.patterns), c.match);
    }
}

TEST_F(ProcessTest, DesktopToolIsRunAndItsAnswerRead) {
    platform::SetBackend(platform::Backend::Real);
    const std::string record = N("argv.txt").string();
    const std::string answerFile = N("answer.txt").string();
    // Shell built-ins only: PATH holds nothing but the test folder.
    Script("zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\nread -r line < '" +
                         answerFile + "'\nprintf '%s\\n' \"$line\"\nread -r status < '" + answerFile +
                         ".status'\nexit $status\n");
    setenv("PATH", root_.c_str(), 1);
    // The status is written without a newline. The script's read then reports end of file but
    // still fills the variable, so exit gets the right number.
    auto answerWith = [&](const std::string& path, int status) {
        std::ofstream(answerFile, std::ios::binary) << path << "\n";
        std::ofstream(answerFile + ".status", std::ios::binary) << status;
    };
    // The script truncates its record on each run, so this gives the arguments of the latest call
    // only, one per line.
    auto recorded = [&] {
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    std::filesystem::create_directories(N("start"));

    dlg::Request request;
    request.kind = dlg::Kind::Save;
    request.title = "\x95\xDB\x91\xB6";  // 保存
    request.initialFolder = Engine("start");
    request.fileName = "shot.bmp";
    request.filters = {{"BMP", "*.bmp"}, {"JPEG", "*.jpg;*.jpeg"}};
    request.filterIndex = 2;
    request.confirmOverwrite = true;
    dlg::Answer answer;

    answerWith(N("start/out.JPEG").string(), 0);
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.path, Engine("start/out.JPEG"));
    EXPECT_EQ(answer.filterIndex, 2);  // matched by its pattern
    const std::vector<std::string> argv = recorded();
    // The title goes out as UTF-8 and the folder as a host path. Filter 2, the one the request
    // opens with, is listed first, and its semicolons become spaces.
    const std::vector<std::string> expected = {"--file-selection",
                                               "--title=\xE4\xBF\x9D\xE5\xAD\x98",
                                               "--save",
                                               "--confirm-overwrite",
                                               "--filename=" + N("start").string() + "/shot.bmp",
                                               "--file-filter=JPEG | *.jpg *.jpeg",
                                               "--file-filter=BMP | *.bmp"};
    EXPECT_EQ(argv, expected);

    // The returned index counts in the order of request.filters, not in the order given to the
    // tool: BMP was passed second but is filter 1.
    answerWith(N("start/out.bmp").string(), 0);
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.filterIndex, 1);
    answerWith(N("start/out.png").string(), 0);
    ASSERT_TRUE(dlg::Show(request, answer));
    EXPECT_EQ(answer.filterIndex, 2);  // no pattern matches: the one it opened with
    // The path is still printed, but the exit status 1 decides: the answer counts as a cancel.
    answerWith(N("start/out.bmp").string(), 1);
    EXPECT_FALSE(dlg::Show(request, answer));  // the player cancelled

    dlg::Request folder;
    folder.kind = dlg::Kind::Folder;
    // For a folder dialog fileName holds the folder to start in. It reaches the tool with a slash
    // added at the end.
    folder.fileName = Engine("start");
    answerWith(N("start").string(), 0);
    ASSERT_TRUE(dlg::Show(folder, answer));
    EXPECT_EQ(answer.path, Engine("start"));
    EXPECT_EQ(answer.filterIndex, 0);
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{"--file-selection", "--directory", "--filename=" + N("start").string() + "/"}));

    // Stays empty through the cancel above as well, which lets a caller tell a player's refusal
    // from a missing tool.
    EXPECT_EQ(answer.unavailable, "");

    // Neither tool on PATH: cancel, and the answer says no dialog could be shown (the caller may
    // go on without one).
    std::filesystem::remove(N("zenity"));
    answerWith(N("start").string(), 0);
    dlg::Answer none;
    EXPECT_FALSE(dlg::Show(folder, none));
    EXPECT_EQ(none.unavailable, "neither zenity nor kdialog is on PATH");
}

}  // namespace
