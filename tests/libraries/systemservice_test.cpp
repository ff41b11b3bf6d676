// The SystemService library as a script calls it: each function forwarding to its service, the
// fallbacks when the services cannot be bound, the message queue the window fills, the two
// variable tables, the manual, date and time, the machine's description and the graphics
// engine's figures. Every write goes through a reference the declaration gives, and only there.
#include "libraries/systemservice/systemservice.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/win32only/systeminfo.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "shell/mainsystem/smallservices.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/stringpage.h"

namespace {

using namespace systemservice;
using common::Cp932;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using Log = std::vector<std::string>;

// Globals 0-3 are ints the references point at.
constexpr const char* kScript =
    ".main main\n.global int a\n.global int b\n.global int c\n.global int d\n.function void main\n EndOfFile\n";
// The sentinel lets a test tell a reference that was left alone from one that was given 0. SetUp
// puts it into globals 0-3, and no answer of the fakes equals it.
constexpr int32_t kUntouched = -777;

// Short decimal text, so that the expected strings stay readable. to_string gives six decimals:
// 0.75 becomes "0.750000" and then "0.75". Anything finer than the sixth decimal is lost.
std::string F(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    // The zero loop cannot pass the point, so zeros of the whole part survive: 10 goes from
    // "10.000000" to "10." and ends here as "10".
    if (s.back() == '.') s.pop_back();
    return s;
}

// The window: every slot the library forwards to writes one line.
class CWindow final : public testing_shell::FakeMainWindow {
public:
    explicit CWindow(Log& log) : m_log(log) {}
    bool IsFullScreen() override { return Note("IsFullScreen", true); }
    bool LeaveFullScreen() override { return Note("LeaveFullScreen", true); }
    bool EnterFullScreen() override { return Note("EnterFullScreen", true); }
    bool ResetWindowPlacement() override { return Note("ResetWindowPlacement", true); }
    bool Redraw() override { return Note("Redraw", true); }
    // The four sizes and the two position values below all differ, so a function wired to the
    // wrong slot fails on its result as well as on its log line.
    int32_t GetScaledWidth() override { return Note("GetScaledWidth", 960); }
    int32_t GetScaledHeight() override { return Note("GetScaledHeight", 540); }
    int32_t GetViewWidth() override { return Note("GetViewWidth", 1280); }
    int32_t GetViewHeight() override { return Note("GetViewHeight", 720); }
    bool SetScale(float s) override { return Note("SetScale(" + F(s) + ")", true); }
    float GetScale() override { return Note("GetScale", scale); }
    bool SetViewSize(int32_t w, int32_t h) override { return Note(Two("SetViewSize", w, h), true); }
    bool SetWindowPosition(int32_t x, int32_t y) override { return Note(Two("SetWindowPosition", x, y), true); }
    int32_t GetWindowX() override { return Note("GetWindowX", 11); }
    int32_t GetWindowY() override { return Note("GetWindowY", 22); }
    bool SetFreeResize(bool on) override { return Note(std::string("SetFreeResize(") + (on ? "1)" : "0)"), true); }
    bool IsFreeResize() override { return Note("IsFreeResize", true); }
    bool SaveScreenshot(const char* path, int32_t x, int32_t y, int32_t w, int32_t h) override {
        return Note("SaveScreenshot(" + std::string(path) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                        std::to_string(w) + "," + std::to_string(h) + ")",
                    true);
    }
    bool SetResizable(bool on) override { return Note(std::string("SetResizable(") + (on ? "1)" : "0)"), true); }
    // False on purpose of contrast: the library's fallback for this question is true, so the two
    // answers cannot be confused.
    bool IsResizable() override { return Note("IsResizable", false); }

    // Tests change this to drive the coordinate conversion. The starting 0.5 also differs from the
    // fallback scale of 1.
    float scale = 0.5f;

private:
    // Logs the line and hands the answer back, so each override stays a single expression. T
    // follows the answer, which keeps bool, int and float slots from being converted on the way.
    template <class T>
    T Note(const std::string& line, T answer) {
        m_log.push_back(line);
        return answer;
    }
    static std::string Two(const char* name, int32_t a, int32_t b) {
        return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
    }
    Log& m_log;
};

// Knows option 0 alone, whose value reads as 3. Set writes its log line before answering, so a
// refused change can still be seen to have reached the service.
class CDXOption final : public IDXOption {
public:
    explicit CDXOption(Log& log) : m_log(log) {}
    bool Set(int32_t id, int32_t value) override {
        m_log.push_back("DX.Set(" + std::to_string(id) + "," + std::to_string(value) + ")");
        return setResult;
    }
    bool Get(int32_t id, int32_t* value) override {
        m_log.push_back("DX.Get(" + std::to_string(id) + ")");
        // A refused read leaves *value as the caller had it; the caller must look at the result
        // before using the value.
        if (id != 0) return false;
        *value = 3;
        return true;
    }
    // Turned off by the forwarding test to show that a failed change comes back to the script as
    // false.
    bool setResult = true;

private:
    Log& m_log;
};

// Numbers 0..last answer base + number.
template <class I>
class CSettings final : public I {
public:
    // With last 4 and base 10 the window settings accept 0 to 4 and number 3 reads as 13; with
    // last 2 and base 20 cursor number 1 reads as 21. The separate bases show which service
    // answered.
    CSettings(Log& log, const char* name, int32_t last, int32_t base)
        : m_log(log), m_name(name), m_last(last), m_base(base) {}
    bool Set(int32_t number, int32_t value) override {
        m_log.push_back(m_name + ".Set(" + std::to_string(number) + "," + std::to_string(value) + ")");
        // Just the number is checked. The value goes into the log and is not stored, so a later
        // Get still answers base + number.
        return number >= 0 && number <= m_last;
    }
    bool Get(int32_t number, int32_t* value) override {
        m_log.push_back(m_name + ".Get(" + std::to_string(number) + ")");
        if (number < 0 || number > m_last) return false;
        *value = m_base + number;
        return true;
    }

private:
    Log& m_log;
    std::string m_name;
    int32_t m_last, m_base;
};

// Set logs the flag it is given. IsActive writes no line, so a call to it would not show in a log
// comparison.
class CScreensaver final : public IDisableScreensaver {
public:
    explicit CScreensaver(Log& log) : m_log(log) {}
    void Set(bool on) override { m_log.push_back(std::string("Screensaver.Set(") + (on ? "1)" : "0)")); }
    bool IsActive() override { return false; }

private:
    Log& m_log;
};

// Records what it was asked to open.
class COpener final : public IOpenWeb {
public:
    // The two ways of opening log under different names, so a manual opened as a web address would
    // fail the comparison with "OpenFile(...)".
    explicit COpener(Log& log) : m_log(log) {}
    void OpenURL(const char* address) override { m_log.push_back(std::string("OpenURL(") + address + ")"); }
    void OpenFile(const char* path) override { m_log.push_back(std::string("OpenFile(") + path + ")"); }

private:
    Log& m_log;
};

// Drives the library through Dispatch and checks three things: the result as text, the calls the
// fakes logged, and the globals or string pages behind the references. The host, the graphics
// implementation and the library's object are process-wide, so SetUp installs them for each test
// and TearDown takes them down again.
class SystemServiceTest : public testsupport::TempDirTest {
protected:
    // Members are built in the order of their declaration, not of this list. The base comes first,
    // so root_ is ready for Settings, and log is declared ahead of the fakes that bind a reference
    // to it.
    SystemServiceTest()
        : TempDirTest("systemservice"),
          window(log),
          dx(log),
          windowSetting(log, "Window", 4, 10),
          cursor(log, "Cursor", 2, 20),
          screensaver(log),
          opener(log),
          host(Settings(root_)) {}

    // Static because it runs while the host member is still being built. The debug-mode test calls
    // it again to make hosts that differ in that one flag.
    static testing_shell::SHostSettings Settings(const std::filesystem::path& game) {
        testing_shell::SHostSettings s;
        std::string folder;
        platform::files::ToEnginePath(game.string(), folder);
        s.gameFolder = folder;
        s.gameName = Cp932("ゲーム");
        return s;
    }

    // The script is loaded before the globals are filled, since it declares them, and the host has
    // its answers and version before it is installed and the library's object is made.
    void SetUp() override {
        ASSERT_TRUE(vm.Load(kScript));
        graph::CreateGraphImplement();
        AnswerServices(host);
        host.SetVersion(123);
        host.Install();
        // Success here says that the object exists, not that its services were found: Withhold
        // expects the same success with a service missing.
        ASSERT_TRUE(CreateApp());
        for (int i = 0; i < 4; ++i) vm.SetGlobal(i, kUntouched);
    }
    // The fixed date and the processor stub would otherwise stay in force for later tests in this
    // process. They are cleared whether or not the test set them.
    void TearDown() override {
        DestroyApp();
        graph::ReleaseGraphImplement();
        platform::SetLocalDateTimeForTests(std::nullopt);
        win32only::SetCpuidForTests(nullptr);
    }

    // The window's services and the variable tables, as the host's answers.
    void AnswerServices(testing_shell::FakeHost& to) {
        // Each answer points at a member of the fixture, so a second host given these answers
        // shares the same fakes and the same log.
        to.Answer(iid::IDXOption, [this] { return static_cast<IDXOption*>(&dx); });
        to.Answer(iid::IWindowSetting, [this] { return static_cast<IWindowSetting*>(&windowSetting); });
        to.Answer(iid::IMouseCursorConfig, [this] { return static_cast<IMouseCursorConfig*>(&cursor); });
        to.Answer(iid::IDisableScreensaver, [this] { return static_cast<IDisableScreensaver*>(&screensaver); });
        to.Answer(iid::IMainWindow, [this] { return static_cast<IMainWindow*>(&window); });
        to.Answer(iid::IOpenWeb, [this] { return static_cast<IOpenWeb*>(&opener); });
        to.Answer(iid::ISystemVariable, [this] { return static_cast<ISystemVariable*>(&variables); });
    }

    // The result starts out fresh, so a function number the library does not handle leaves its
    // type unset, which Show turns into "invalid".
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        Dispatch(&result, function, args);
        return result;
    }
    // The result as text: "i:5", "b:1", "f:0.5", "s:text", "v", or "invalid".
    std::string Show(const CHLLValue& v) {
        // The prefix makes one string comparison check the type along with the value: an int 0 is
        // "i:0" and cannot pass for a false, "b:0".
        switch (v.type) {
        case vormelvm::kTypeInt: return "i:" + std::to_string(v.value);
        case vormelvm::kTypeBool: return std::string("b:") + (v.value ? "1" : "0");
        // A float travels as its bit pattern in the integer field, so it is reinterpreted, not
        // converted: 0.5 is held as 0x3F000000.
        case vormelvm::kTypeFloat: return "f:" + F(std::bit_cast<float>(v.value));
        case vormelvm::kTypeString: return "s:" + vm.Text(v);
        case vormelvm::kTypeVoid: return "v";
        default: return "invalid";
        }
    }
    std::string Run(uint32_t function, std::vector<CHLLArg> args = {}) { return Show(Call(function, std::move(args))); }

    // The stack holds 32-bit integers, so the float goes on as its bits and the type given to the
    // argument says how to read them. Push and construction sit in one helper, which keeps them
    // paired in whatever order the calls inside Args(...) are evaluated.
    CHLLArg Float(float f) {
        vm.Vm().Stack().PushBack(std::bit_cast<int32_t>(f));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeFloat), vm.Vm().Stack());
    }
    CHLLArg Bool(bool b) {
        vm.Vm().Stack().PushBack(b ? 1 : 0);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), vm.Vm().Stack());
    }
    CHLLArg RefInt(int32_t global) { return vm.RefGlobalInt(global); }
    // A reference to a string page holding `initial`; its page number goes to `page`.
    CHLLArg RefString(const std::string& initial, int32_t& page) {
        // The entry in m_strings keeps the page alive after the call, so StringAt can read what
        // the library wrote. Each call makes a new page, so a page number from an earlier call
        // still names the earlier string.
        m_strings.emplace_back();
        m_strings.back().InitString(initial);
        page = m_strings.back().page;
        vm.Vm().Stack().PushBack(page);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), vm.Vm().Stack());
    }
    // A string passed by value whose page outlives the call (so that it can be read after).
    CHLLArg StringValue(const std::string& text, int32_t& page) {
        m_strings.emplace_back();
        m_strings.back().InitString(text);
        page = m_strings.back().page;
        // A value argument goes through PushToStack, whereas a reference is just the page number
        // pushed as an integer.
        EXPECT_TRUE(m_strings.back().PushToStack(vm.Vm().Stack()));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeString), vm.Vm().Stack());
    }
    std::string StringAt(int32_t page) {
        vormelvm::CStringPage* p = vm.Vm().GetPageHeap().GetStringPage(page);
        return p && p->GetText() ? p->GetText() : "<none>";
    }

    // Binding fails from then on: the service is withheld and a fresh object has to bind anew.
    void Withhold(const common::GUID& iid) {
        host.Withhold(iid);
        ASSERT_TRUE(CreateApp());
    }

    testing_shell::ShellStateGuard guard;
    // Must stay ahead of the fakes below: they take a reference to it when they are built and are
    // destroyed before it.
    Log log;
    CWindow window;
    CDXOption dx;
    CSettings<IWindowSetting> windowSetting;
    CSettings<IMouseCursorConfig> cursor;
    CScreensaver screensaver;
    COpener opener;
    mainsystem::CSystemVariable variables;
    testing_shell::FakeHost host;
    dispatchrun::CInstalledMachine vm;

private:
    // Declared last and so destroyed first, while vm, whose heap holds these pages, still exists.
    // A list never moves its entries as it grows.
    std::list<CHLLValue> m_strings;
};

// ---- forwarding

TEST_F(SystemServiceTest, EachFunctionForwardsToItsServiceSlot) {
    // The arguments are a function and not a ready list because building them pushes onto the
    // machine's stack. Running it just before the call keeps one case's arguments from mixing with
    // another's. An empty calls list means that no fake may log anything.
    struct SCase {
        uint32_t function;
        std::function<std::vector<CHLLArg>()> args;
        const char* result;
        Log calls;
    };
    auto none = [] { return std::vector<CHLLArg>{}; };
    const SCase cases[] = {
        {kGetGameVersion, none, "i:123", {}},
        {kIsFullScreen, none, "b:1", {"IsFullScreen"}},
        {kChangeToWindowed, none, "b:1", {"LeaveFullScreen"}},
        {kChangeToFullScreen, none, "b:1", {"EnterFullScreen"}},
        {kRestoreWindow, none, "b:1", {"ResetWindowPlacement"}},
        {kRedrawWindow, none, "b:1", {"Redraw"}},
        {kSaveScreenRect,
         [this] { return Args(vm.String("shot.bmp"), vm.Int(-10), vm.Int(5), vm.Int(100), vm.Int(0)); },
         "b:1",
         {"SaveScreenshot(shot.bmp,-10,5,100,0)"}},
        {kGetWindowWidth, none, "i:960", {"GetScaledWidth"}},
        {kGetWindowHeight, none, "i:540", {"GetScaledHeight"}},
        {kGetViewWidth, none, "i:1280", {"GetViewWidth"}},
        {kGetViewHeight, none, "i:720", {"GetViewHeight"}},
        {kSetWindowScale, [this] { return Args(Float(0.75f)); }, "v", {"SetScale(0.75)"}},
        {kGetWindowScale, none, "f:0.5", {"GetScale"}},
        {kSetViewSize, [this] { return Args(vm.Int(640), vm.Int(360)); }, "v", {"SetViewSize(640,360)"}},
        {kSetWindowPosition, [this] { return Args(vm.Int(-5), vm.Int(7)); }, "v", {"SetWindowPosition(-5,7)"}},
        {kGetWindowX, none, "i:11", {"GetWindowX"}},
        {kGetWindowY, none, "i:22", {"GetWindowY"}},
        {kSetViewFollowsWindow, [this] { return Args(Bool(true)); }, "v", {"SetFreeResize(1)"}},
        {kGetViewFollowsWindow, none, "b:1", {"IsFreeResize"}},
        {kSetWindowResizable, [this] { return Args(Bool(false)); }, "v", {"SetResizable(0)"}},
        {kIsWindowResizable, none, "b:0", {"IsResizable"}},
        {kSetAntialiasLevel, [this] { return Args(vm.Int(2)); }, "b:1", {"DX.Set(0,2)"}},
        {kGetAntialiasLevel, none, "i:3", {"DX.Get(0)"}},
        {kSetWindowSetting, [this] { return Args(vm.Int(4), vm.Int(1)); }, "b:1", {"Window.Set(4,1)"}},
        {kSetWindowSetting, [this] { return Args(vm.Int(5), vm.Int(1)); }, "b:0", {"Window.Set(5,1)"}},
        {kSetMouseCursorSetting, [this] { return Args(vm.Int(2), vm.Int(1)); }, "b:1", {"Cursor.Set(2,1)"}},
        {kKeepScreensaverOff, none, "v", {"Screensaver.Set(1)"}},
        {kWasRestarted, none, "b:0", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("function " + std::to_string(c.function));
        log.clear();
        EXPECT_EQ(Run(c.function, c.args()), c.result);
        // The whole log is compared, so an extra call to a service fails the case just as a
        // missing one does.
        EXPECT_EQ(log, c.calls);
    }
    EXPECT_EQ(Run(kGetGameName), "s:" + Cp932("ゲーム"));
    EXPECT_EQ(Run(kGetGameFolder), "s:" + std::string(host.GetGameFolder()));
    EXPECT_EQ(std::string(host.GetGameFolder()).back(), '\\');
    dx.setResult = false;  // the view could not be rebuilt
    EXPECT_EQ(Run(kSetAntialiasLevel, Args(vm.Int(4))), "b:0");
    // Has to follow the table, which expects kWasRestarted to be false while no restart has been
    // asked for.
    host.RequestRestart();
    EXPECT_EQ(Run(kWasRestarted), "b:1");
    EXPECT_EQ(Run(kFunctionCount), "invalid");
    EXPECT_EQ(Run(1000), "invalid");
}

TEST_F(SystemServiceTest, SettingsComeBackThroughTheReferenceOnly) {
    EXPECT_EQ(Run(kGetWindowSetting, Args(vm.Int(3), RefInt(0))), "b:1");
    // Base 10 plus number 3. The cursor read below gives 20 + 1 = 21.
    EXPECT_EQ(vm.Global(0), 13);
    EXPECT_EQ(Run(kGetMouseCursorSetting, Args(vm.Int(1), RefInt(1))), "b:1");
    EXPECT_EQ(vm.Global(1), 21);
    // An unknown number: false, nothing stored.
    EXPECT_EQ(Run(kGetWindowSetting, Args(vm.Int(9), RefInt(2))), "b:0");
    // 3 is a valid window setting, whose last number is 4, but lies past the cursor's last number
    // 2, so the refusal must come from the cursor service.
    EXPECT_EQ(Run(kGetMouseCursorSetting, Args(vm.Int(3), RefInt(2))), "b:0");
    EXPECT_EQ(vm.Global(2), kUntouched);
    // A value where the declaration should have a reference: answered, nothing written.
    EXPECT_EQ(Run(kGetWindowSetting, Args(vm.Int(3), vm.Int(0))), "b:1");
    EXPECT_EQ(Run(kGetMouseCursorSetting, Args(vm.Int(1), vm.Int(0))), "b:1");
    // Globals 0 and 1 were written by the successful reads above, so just 2 and 3 can show a stray
    // write.
    for (int i = 2; i < 4; ++i) EXPECT_EQ(vm.Global(i), kUntouched);
}

// ---- fallbacks

TEST_F(SystemServiceTest, WithoutItsServicesEachFunctionGivesItsFallbackAndCallsNothing) {
    struct SFallback {
        uint32_t function;
        const char* result;
    };
    // Not every fallback is zero or false. The scale is 1, the window counts as resizable, the
    // game as restarted, and the four settings functions report success. The two that read a
    // setting do so without writing to the reference.
    const SFallback fallbacks[] = {
        {kGetGameVersion, "i:0"},
        {kGetGameName, "s:"},
        {kIsFullScreen, "b:0"},
        {kChangeToWindowed, "b:0"},
        {kChangeToFullScreen, "b:0"},
        {kRestoreWindow, "b:0"},
        {kRedrawWindow, "b:0"},
        {kCaptureScreen, "b:0"},
        {kCaptureScreenReduced, "b:0"},
        {kSaveScreenRect, "b:0"},
        {kGetWindowWidth, "i:0"},
        {kGetWindowHeight, "i:0"},
        {kGetViewWidth, "i:0"},
        {kGetViewHeight, "i:0"},
        {kGetWindowScale, "f:1"},
        {kGetWindowX, "i:0"},
        {kGetWindowY, "i:0"},
        {kGetViewFollowsWindow, "b:0"},
        {kIsWindowResizable, "b:1"},
        {kSetAntialiasLevel, "b:0"},
        {kGetAntialiasLevel, "i:0"},
        {kSetWindowSetting, "b:1"},
        {kGetWindowSetting, "b:1"},
        {kSetMouseCursorSetting, "b:1"},
        {kGetMouseCursorSetting, "b:1"},
        {kGetGameFolder, "s:"},
        {kWasRestarted, "b:1"},
        {kExistsSystemVariable, "b:0"},
        {kGetSystemVariable, "s:"},
        {kGetSystemVariableCount, "i:0"},
        {kGetSystemVariableAt2, "s:"},
        {kExistsManual, "b:0"},
        {kHasMessage, "b:0"},
        {kPopMessage, "b:0"},
        {kPopMessageText, "b:0"},
        {kGetScriptTakesCloseRequests, "b:0"},
        {kSetSystemVariable, "v"},
        {kSetSystemVariable2, "v"},
        {kSetWindowScale, "v"},
        {kSetViewSize, "v"},
        {kSetWindowPosition, "v"},
        {kKeepScreensaverOff, "v"},
        {kOpenManual, "v"},
        {kSetScriptTakesCloseRequests, "v"},
    };
    // The manual exists on disk, so the false from kExistsManual below comes from the missing
    // services and not from a missing file.
    Touch("Manual/index.html");
    // No main system at all; then each service missing in turn (the first and the last asked
    // for, the window, and the process-wide surface operations).
    const std::vector<std::function<void()>> breakages = {
        [] { mainsystem::SetMainSystem(nullptr); },
        [this] { Withhold(iid::IGameVersion); },
        [] {
            graph::ReleaseGraphImplement();
            ASSERT_TRUE(CreateApp());
        },
        [this] { Withhold(iid::IMainWindow); },
        [this] { Withhold(iid::ISystemVariable); },
    };
    for (std::size_t b = 0; b < breakages.size(); ++b) {
        SCOPED_TRACE("breakage " + std::to_string(b));
        breakages[b]();
        for (const SFallback& f : fallbacks) {
            SCOPED_TRACE("function " + std::to_string(f.function));
            log.clear();
            // Every argument a reference to global 0 or a text: whatever is declared, nothing
            // may be written.
            int32_t page = -1;
            // kPopMessageText gets a string reference so that its argument has the right kind and
            // would be written if the call went through. The other functions receive int
            // references even where they take texts; the fallback must come before any use of
            // them.
            EXPECT_EQ(Run(f.function, Args(f.function == kPopMessageText ? RefString("keep", page) : RefInt(0),
                                           RefInt(1), vm.String("v"))),
                      f.result);
            EXPECT_EQ(log, Log{});
            // page stays -1 unless RefString ran, so the text is checked for kPopMessageText
            // alone.
            if (page >= 0) {
                EXPECT_EQ(StringAt(page), "keep");
            }
            EXPECT_EQ(vm.Global(0), kUntouched);
            EXPECT_EQ(vm.Global(1), kUntouched);
        }
        // The setters answer "v" whether or not they store anything, so the counts are what shows
        // that nothing reached the tables.
        EXPECT_EQ(variables.GetVariableCount(), 0);
        EXPECT_EQ(variables.GetVariableCount2(), 0);
        // The window pushes nothing either.
        ASSERT_NE(GetApp(), nullptr);
        // The object exists in every round but is not ready. It has to refuse pushes, or messages
        // would pile up that the script's pop functions, now on their fallbacks, could not take.
        EXPECT_FALSE(GetApp()->PushMessage(1));
        EXPECT_FALSE(GetApp()->PushMessageText("t"));
        EXPECT_FALSE(GetApp()->IsReady());
        // Puts back the main system and the graphics implementation, which some rounds removed, so
        // that the next round's CreateApp finds them again.
        mainsystem::SetMainSystem(&host);
        graph::CreateGraphImplement();
    }
}

TEST_F(SystemServiceTest, FunctionsWithoutServicesStillWorkWhenBindingFails) {
    Withhold(iid::IMainWindow);
    platform::SetLocalDateTimeForTests(platform::SLocalDateTime{2024, 3, 5, 2, 9, 7, 2});
    EXPECT_EQ(Run(kReturnZero), "i:0");
    EXPECT_EQ(Run(kIgnoreInt, Args(vm.Int(5))), "v");
    EXPECT_EQ(Run(kIgnoreBool, Args(Bool(true))), "v");
    EXPECT_EQ(Run(kIgnoreBool2, Args(Bool(false))), "v");
    EXPECT_EQ(Run(kGetDate, Args(RefInt(0), RefInt(1), RefInt(2), RefInt(3))), "v");
    EXPECT_EQ(vm.Global(0), 2024);
    // The text depends on the machine, so the type and the fact that it is not empty are all that
    // can be checked. The memory figure below is checked by type alone for the same reason.
    EXPECT_EQ(Run(kGetOSName).substr(0, 2), "s:");
    EXPECT_NE(Run(kGetOSName), "s:");
    EXPECT_EQ(Run(kGetProcessMemoryMB).substr(0, 2), "i:");
    EXPECT_EQ(Run(kGetGraphicsMemoryUse), "i:0");  // no engine
    EXPECT_EQ(Run(kGetTextureHighlight), "b:0");
    EXPECT_EQ(log, Log{});
}

// ---- the message queue

TEST_F(SystemServiceTest, MessagesLeaveTheQueueInOrderAsIntsOrTexts) {
    CApp& app = *GetApp();
    int32_t page = -1;
    EXPECT_EQ(Run(kHasMessage), "b:0");
    // Empty: false, the reference keeps its value.
    EXPECT_EQ(Run(kPopMessage, Args(RefInt(0))), "b:0");
    EXPECT_EQ(Run(kPopMessageText, Args(RefString("keep", page))), "b:0");
    EXPECT_EQ(vm.Global(0), kUntouched);
    EXPECT_EQ(StringAt(page), "keep");

    // Five items for five pops: 9 is read as an int, 2 as text, the first text as text, "b.txt" as
    // an int, and 7 through a plain value. Each pop takes exactly one item, whether or not its
    // kind fits.
    ASSERT_TRUE(app.PushMessage(9));
    ASSERT_TRUE(app.PushMessage(2));
    ASSERT_TRUE(app.PushMessageText(Cp932("\\ゲーム\\a.txt")));
    ASSERT_TRUE(app.PushMessageText("b.txt"));
    ASSERT_TRUE(app.PushMessage(7));
    EXPECT_EQ(Run(kHasMessage), "b:1");
    EXPECT_EQ(Run(kPopMessage, Args(RefInt(0))), "b:1");
    EXPECT_EQ(vm.Global(0), 9);
    // An int item read as text: empty text, and it is gone.
    EXPECT_EQ(Run(kPopMessageText, Args(RefString("x", page))), "b:1");
    EXPECT_EQ(StringAt(page), "");
    EXPECT_EQ(Run(kPopMessageText, Args(RefString("x", page))), "b:1");
    EXPECT_EQ(StringAt(page), Cp932("\\ゲーム\\a.txt"));
    // A text item read as an int: 0, and it is gone.
    EXPECT_EQ(Run(kPopMessage, Args(RefInt(1))), "b:1");
    // The 0 is really stored: the global held the sentinel before, so a skipped write would show
    // as -777.
    EXPECT_EQ(vm.Global(1), 0);
    // Passed by value: nothing written, the item is still taken so that a draining loop ends.
    EXPECT_EQ(Run(kPopMessage, Args(vm.Int(0))), "b:1");
    EXPECT_EQ(Run(kHasMessage), "b:0");
    ASSERT_TRUE(app.PushMessageText("t"));
    int32_t valuePage = -1;
    EXPECT_EQ(Run(kPopMessageText, Args(StringValue("kept", valuePage))), "b:1");
    // The page passed by value still holds its old text although the item left the queue, so the
    // library looks at the argument's kind before it writes.
    EXPECT_EQ(StringAt(valuePage), "kept");
    EXPECT_EQ(Run(kHasMessage), "b:0");
}

TEST_F(SystemServiceTest, CloseRequestsQueueOnlyWhileTheScriptTakesThem) {
    CApp& app = *GetApp();
    EXPECT_EQ(Run(kGetScriptTakesCloseRequests), "b:0");
    // False tells the window that nothing was queued and that closing is still its own job. True
    // hands that decision over to the script.
    EXPECT_FALSE(app.PushCloseRequest());  // the window asks and closes as usual
    EXPECT_EQ(Run(kHasMessage), "b:0");
    EXPECT_EQ(Run(kSetScriptTakesCloseRequests, Args(Bool(true))), "v");
    EXPECT_EQ(Run(kGetScriptTakesCloseRequests), "b:1");
    EXPECT_TRUE(app.PushCloseRequest());  // the window neither asks nor closes
    EXPECT_EQ(Run(kPopMessage, Args(RefInt(0))), "b:1");
    // A close request is an ordinary int item, so the script meets it in the same pop loop as
    // other messages.
    EXPECT_EQ(vm.Global(0), kMessageCloseRequest);
    EXPECT_EQ(Run(kSetScriptTakesCloseRequests, Args(Bool(false))), "v");
    EXPECT_FALSE(app.PushCloseRequest());
    EXPECT_EQ(Run(kHasMessage), "b:0");
}

TEST_F(SystemServiceTest, DebugMessagesArriveOnlyInDebugMode) {
    // One debug message is a run of queue items: the kind, then its ints, then its texts. A script
    // has to pop them in that order and with the matching function, because a pop of the wrong
    // kind loses the item.
    struct SGroup {
        int32_t kind;
        std::vector<int32_t> ints;
        std::vector<std::string> texts;
    };
    // Dropped files carry their number ahead of the names, here 2 and then two texts, so a script
    // knows how many texts to pop. The reload message is its kind alone.
    const SGroup groups[] = {
        {kMessageReload, {}, {}},
        {kMessageSnapshotSave, {}, {"save.qsv"}},
        {kMessageSnapshotLoad, {}, {"load.qsv"}},
        {kMessageUser, {0x8A01, 5, 6}, {"user text"}},
        {kMessageDroppedFiles, {2}, {"a.png", "b.png"}},
    };
    for (bool debug : {false, true}) {
        testing_shell::SHostSettings settings = Settings(root_);
        settings.debugMode = debug;
        testing_shell::FakeHost debugHost(settings);
        AnswerServices(debugHost);
        debugHost.Install();
        // Makes a new library object for this round's host, so the debug flag seen is this host's
        // and the queue starts empty.
        ASSERT_TRUE(CreateApp());
        CApp& app = *GetApp();
        for (const SGroup& g : groups) {
            SCOPED_TRACE(std::to_string(g.kind) + (debug ? " debug" : " release"));
            EXPECT_EQ(app.PushDebugMessage(g.kind, g.ints, g.texts), debug);
            if (!debug) {
                // A refused message must leave nothing at all, not even its kind, or the script
                // would wait for a payload that never comes.
                EXPECT_FALSE(app.HasMessage());
                continue;
            }
            int32_t value = -1;
            ASSERT_TRUE(app.PopMessage(&value));
            EXPECT_EQ(value, g.kind);
            for (int32_t expected : g.ints) {
                ASSERT_TRUE(app.PopMessage(&value));
                EXPECT_EQ(value, expected);
            }
            for (const std::string& expected : g.texts) {
                std::string text;
                ASSERT_TRUE(app.PopMessageText(&text));
                EXPECT_EQ(text, expected);
            }
            EXPECT_FALSE(app.HasMessage());
        }
        // Kind 7 is the close request's alone; other kinds are not the window's to push.
        EXPECT_FALSE(app.PushDebugMessage(kMessageCloseRequest, {}, {}));
        EXPECT_FALSE(app.PushDebugMessage(3, {}, {}));
        EXPECT_FALSE(app.HasMessage());
        // debugHost ends with this pass of the loop, so the process-wide pointer has to go back to
        // the fixture's host before then.
        mainsystem::SetMainSystem(&host);
    }
}

TEST_F(SystemServiceTest, ANewObjectStartsWithAnEmptyQueueAndTheFlagClear) {
    // Leaves one message and a set flag behind, so the empty queue and clear flag found later
    // prove that neither survives the old object.
    ASSERT_TRUE(GetApp()->PushMessage(4));
    EXPECT_EQ(Run(kSetScriptTakesCloseRequests, Args(Bool(true))), "v");
    // What the registry does at a restart.
    DestroyApp();
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(Run(kHasMessage), "b:0");  // no object: the fallback
    ASSERT_TRUE(CreateApp());
    EXPECT_EQ(Run(kHasMessage), "b:0");
    EXPECT_EQ(Run(kGetScriptTakesCloseRequests), "b:0");
}

// ---- system variables

TEST_F(SystemServiceTest, TheTwoVariableTablesAreIndependent) {
    // The same name goes into both tables with different values; "other" goes into the second
    // alone. The first table then holds one entry and the second two.
    EXPECT_EQ(Run(kSetSystemVariable, Args(vm.String("name"), vm.String("one"))), "v");
    EXPECT_EQ(Run(kSetSystemVariable2, Args(vm.String("name"), vm.String("two"))), "v");
    EXPECT_EQ(Run(kSetSystemVariable2, Args(vm.String("other"), vm.String("x"))), "v");
    EXPECT_EQ(Run(kGetSystemVariable, Args(vm.String("name"))), "s:one");
    EXPECT_EQ(Run(kGetSystemVariable2, Args(vm.String("name"))), "s:two");
    EXPECT_EQ(Run(kExistsSystemVariable, Args(vm.String("other"))), "b:0");
    EXPECT_EQ(Run(kExistsSystemVariable2, Args(vm.String("other"))), "b:1");
    EXPECT_EQ(Run(kGetSystemVariableCount), "i:1");
    EXPECT_EQ(Run(kGetSystemVariableCount2), "i:2");
    EXPECT_EQ(Run(kGetSystemVariableAt, Args(vm.Int(0))), "s:one");
    // Indexes count from 0, so with one entry 1 is the first past the end. The second table holds
    // two, so there it is 2. Outside reads give an empty text, not an invalid result.
    for (int32_t outside : {-1, 1}) EXPECT_EQ(Run(kGetSystemVariableAt, Args(vm.Int(outside))), "s:");
    for (int32_t outside : {-1, 2}) EXPECT_EQ(Run(kGetSystemVariableAt2, Args(vm.Int(outside))), "s:");
    // Deleting an absent name changes nothing; the same name in the other table stays.
    EXPECT_EQ(Run(kDeleteSystemVariable, Args(vm.String("absent"))), "v");
    EXPECT_EQ(Run(kGetSystemVariableCount), "i:1");
    EXPECT_EQ(Run(kDeleteSystemVariable, Args(vm.String("name"))), "v");
    EXPECT_EQ(Run(kExistsSystemVariable, Args(vm.String("name"))), "b:0");
    EXPECT_EQ(Run(kGetSystemVariable, Args(vm.String("name"))), "s:");
    // Deleting "name" from the first table must not touch its namesake here. Removing "other" then
    // brings this table from two entries to one.
    EXPECT_EQ(Run(kGetSystemVariable2, Args(vm.String("name"))), "s:two");
    EXPECT_EQ(Run(kDeleteSystemVariable2, Args(vm.String("other"))), "v");
    EXPECT_EQ(Run(kGetSystemVariableCount2), "i:1");
}

// ---- the manual

TEST_F(SystemServiceTest, TheManualIsIndexHtmlInTheManualFolder) {
    // The game folder already ends in a backslash, so the rest is appended without one. The path
    // is in the engine's form, which is how the library hands it to the opener.
    const std::string path = host.GetGameFolder() + std::string("Manual\\index.html");
    // Missing: nothing to open.
    EXPECT_EQ(Run(kExistsManual), "b:0");
    EXPECT_EQ(Run(kOpenManual), "v");
    // A folder of that name is no manual.
    std::filesystem::create_directories(N("Manual/index.html"));
    EXPECT_EQ(Run(kExistsManual), "b:0");
    EXPECT_EQ(Run(kOpenManual), "v");
    EXPECT_EQ(log, Log{});
    // The folder has to go first, as a file of the same name cannot be created beside it.
    std::filesystem::remove(N("Manual/index.html"));
    Touch("Manual/index.html", "<html></html>");
    EXPECT_EQ(Run(kExistsManual), "b:1");
    EXPECT_EQ(Run(kOpenManual), "v");
    // Exactly one line: the two earlier kOpenManual calls, with nothing there and with a folder in
    // the way, opened nothing.
    EXPECT_EQ(log, Log{"OpenFile(" + path + ")"});
    // The folder's name matches as a Windows folder would, without regard to case.
    std::filesystem::rename(N("Manual"), N("MANUAL"));
    // On a file system that tells case apart, the path as spelled in the library's name for it no
    // longer exists, so the lookup has to compare the names itself.
    EXPECT_EQ(Run(kExistsManual), "b:1");
}

// ---- date and time

TEST_F(SystemServiceTest, DateAndTimeComeFromTheWallClock) {
    // The first four fields come back through kGetDate and the last three through kGetTime. The
    // fourth is the weekday: 5 March 2024 is a Tuesday, which is 2 when Sunday is 0.
    platform::SetLocalDateTimeForTests(platform::SLocalDateTime{2024, 3, 5, 2, 9, 7, 2});
    EXPECT_EQ(Run(kGetDate, Args(RefInt(0), RefInt(1), RefInt(2), RefInt(3))), "v");
    EXPECT_EQ((std::vector<int32_t>{vm.Global(0), vm.Global(1), vm.Global(2), vm.Global(3)}),
              (std::vector<int32_t>{2024, 3, 5, 2}));
    EXPECT_EQ(Run(kGetTime, Args(RefInt(0), RefInt(1), RefInt(2))), "v");
    EXPECT_EQ((std::vector<int32_t>{vm.Global(0), vm.Global(1), vm.Global(2)}), (std::vector<int32_t>{9, 7, 2}));
    // Values where references belong: those are skipped, the references still written.
    for (int i = 0; i < 4; ++i) vm.SetGlobal(i, kUntouched);
    EXPECT_EQ(Run(kGetDate, Args(vm.Int(0), RefInt(1), vm.Int(0), vm.Int(0))), "v");
    EXPECT_EQ(Run(kGetTime, Args(vm.Int(0), vm.Int(0), RefInt(2))), "v");
    // Global 1 has the month 3 from kGetDate and global 2 the second 2 from kGetTime. Each
    // reference is judged by itself, unlike the processor and memory functions, where one plain
    // value stops all writes.
    EXPECT_EQ((std::vector<int32_t>{vm.Global(0), vm.Global(1), vm.Global(2), vm.Global(3)}),
              (std::vector<int32_t>{kUntouched, 3, 2, kUntouched}));
}

// ---- the machine

// A processor with a vendor, leaf 1, no leaf 7 and no brand leaves.
bool SmallProcessor(uint32_t leaf, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
    switch (leaf) {
    case 0:
        // For leaf 0 this register gives the highest standard leaf. With 1 there, leaf 7 is not on
        // offer.
        a = 1;
        // The vendor text is spread over b, d and c in that order, which is why d is set before c.
        // Each register holds four characters, lowest byte first: 0x47 is the "G".
        b = 0x756E6547;  // "GenuineIntel"
        d = 0x49656E69;
        c = 0x6C65746E;
        return true;
    case 1:
        // Comes back unchanged as the second figure of kGetProcessorInfo.
        a = 0x000306A9;
        // Bits 23, 25 and 26 announce MMX, SSE and SSE2; bit 0 of c, set below, announces SSE3.
        // Together they give the four flags the test expects.
        d = (1u << 23) | (1u << 25) | (1u << 26);
        c = 1u;
        return true;
    // The highest extended leaf. The brand text lives in leaves 0x80000002 to 0x80000004, so with
    // this answer the brand has to come back empty.
    case 0x80000000u: a = 0x80000001u; return true;
    default: return true;
    }
}

TEST_F(SystemServiceTest, ProcessorAndMemoryAreWrittenOnlyWhenEveryArgumentIsAReference) {
    win32only::SetCpuidForTests(&SmallProcessor);
    int32_t vendor = -1, brand = -1;
    EXPECT_EQ(Run(kGetProcessorInfo, Args(RefString("v", vendor), RefInt(0), RefInt(1), RefString("b", brand))), "v");
    EXPECT_EQ(StringAt(vendor), "GenuineIntel");
    EXPECT_EQ(vm.Global(0), 0x000306A9);
    EXPECT_EQ(vm.Global(1), win32only::kCpuMMX | win32only::kCpuSSE | win32only::kCpuSSE2 | win32only::kCpuSSE3);
    EXPECT_EQ(StringAt(brand), "");

    for (int i = 0; i < 4; ++i) vm.SetGlobal(i, kUntouched);
    // Three of the four arguments are proper references, yet nothing may be written: the function
    // writes all of its figures or none.
    EXPECT_EQ(Run(kGetProcessorInfo, Args(RefString("v", vendor), RefInt(0), vm.Int(0), RefString("b", brand))), "v");
    EXPECT_EQ(Run(kGetProcessorInfo, Args(vm.String("v"), RefInt(0), RefInt(1), RefString("b", brand))), "v");
    // RefString gave each refused call new pages. vendor names the page of the first refused call
    // and brand that of the second, so each shows its own starting text.
    EXPECT_EQ(StringAt(vendor), "v");
    EXPECT_EQ(StringAt(brand), "b");
    EXPECT_EQ(vm.Global(0), kUntouched);
    EXPECT_EQ(vm.Global(1), kUntouched);

    EXPECT_EQ(Run(kGetMemoryInfo, Args(RefInt(0), vm.Int(0))), "v");
    EXPECT_EQ(Run(kGetMemoryInfo, Args(vm.Int(0), RefInt(1))), "v");
    EXPECT_EQ(vm.Global(0), kUntouched);
    EXPECT_EQ(vm.Global(1), kUntouched);
    EXPECT_EQ(Run(kGetMemoryInfo, Args(RefInt(0), RefInt(1))), "v");
    // The figures depend on the machine, so their relation is checked instead: the first is
    // positive and the second lies between 0 and the first.
    EXPECT_GT(vm.Global(0), 0);
    EXPECT_GE(vm.Global(1), 0);
    EXPECT_LE(vm.Global(1), vm.Global(0));
}

TEST_F(SystemServiceTest, MachineTextsOnTheHeadlessBackend) {
    EXPECT_EQ(Run(kGetDisplayModeText), "s:1920 x 1080 (32bpp)");
#if defined(__x86_64__)
    EXPECT_EQ(Run(kGetOSName), "s:" + Cp932("不明：：64："));
#endif
    // Compared with the main system's own token, since this test has no fixed text to expect for
    // it.
    EXPECT_EQ(Run(kGetStartupToken), "s:" + mainsystem::StartupToken());
}

// ---- the graphics engine

TEST_F(SystemServiceTest, GraphicsFiguresAskTheEngineEachTimeAndLetItGo) {
    graphdevice::CMemoryPresentTarget target;
    CDXOption option(log);
    // Reference counted, so the test gives it up with Release at the end and does not delete it.
    auto* engine = new graphengined3d11::CGraphEngine({64, 48}, {64, 48}, &target, 0, &option, false);
    ASSERT_TRUE(engine->Create());
    // Gives the engine something that takes video memory, so that the figure compared below is not
    // 0 and cannot be mistaken for the answer without an engine.
    IRenderTexture* renderTarget = engine->CreateRenderTarget();
    ASSERT_TRUE(renderTarget->Create(32, 32, 0, 1, 0, 0));
    int queries = 0;
    // Each answer carries a reference for the caller.
    host.Answer(iid::IGraphEngine, [&] {
        ++queries;
        // This reference belongs to whoever asked. The library has to release it after each call,
        // which the count compared with before confirms.
        engine->AddRef();
        return static_cast<IGraphEngine*>(engine);
    });
    const int32_t before = engine->RefCount();
    EXPECT_GT(engine->GetVideoMemorySize(), 0);
    EXPECT_EQ(Run(kGetGraphicsMemoryUse), "i:" + std::to_string(engine->GetVideoMemorySize()));
    EXPECT_EQ(Run(kGetTextureHighlight), "b:0");
    EXPECT_EQ(Run(kSetTextureHighlight, Args(Bool(true))), "v");
    EXPECT_TRUE(engine->GetMipmapDebug());
    EXPECT_EQ(Run(kGetTextureHighlight), "b:1");
    // One query for each of the four calls: memory use, highlight read, highlight set, highlight
    // read. A pointer kept between calls would give fewer.
    EXPECT_EQ(queries, 4);
    EXPECT_EQ(engine->RefCount(), before);
    renderTarget->Release();
    engine->Release();
}

// ---- operations for the parts engine

TEST_F(SystemServiceTest, WindowCoordinatesBecomeViewCoordinates) {
    // View coordinates are window coordinates divided by the scale: 101 / 0.5 = 202 and -3 / 0.5 =
    // -6.
    window.scale = 0.5f;
    EXPECT_EQ(ToViewCoordinate(101), 202);
    EXPECT_EQ(ToViewCoordinate(-3), -6);
    EXPECT_FLOAT_EQ(ToViewCoordinateF(1.5f), 3.0f);
    window.scale = 0.3f;
    EXPECT_EQ(ToViewCoordinate(10), 33);  // 33.33 truncated
    // -33.33 is cut toward zero to -33. Rounding down would give -34 and make the two sides of the
    // origin uneven.
    EXPECT_EQ(ToViewCoordinate(-10), -33);
    window.scale = 1.0f;
    EXPECT_EQ(ToViewCoordinate(77), 77);
    // Scales the window never gives leave coordinates as they are; a far coordinate is held to
    // what an int holds.
    for (float odd : {0.0f, -1.0f, NAN, INFINITY}) {
        // Dividing by 0 would give infinity, by NaN another NaN, and by infinity 0 for every
        // point, so such scales are passed over and 5 stays 5.
        window.scale = odd;
        EXPECT_EQ(ToViewCoordinate(5), 5);
        EXPECT_FLOAT_EQ(ToViewCoordinateF(5.0f), 5.0f);
    }
    window.scale = 0.1f;
    // 2000000000 / 0.1 is about 20000000000, far past 2147483647. Converting such a float to an
    // int is undefined in C++, so the limit has to be applied before the conversion.
    EXPECT_EQ(ToViewCoordinate(2000000000), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ToViewCoordinate(-2000000000), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(GetViewWidth(), 1280);
    EXPECT_EQ(GetViewHeight(), 720);
    DestroyApp();
    // Without the library's object there is no window to ask: coordinates pass through as they are
    // and the view size is 0.
    EXPECT_EQ(ToViewCoordinate(9), 9);
    EXPECT_FLOAT_EQ(ToViewCoordinateF(9.5f), 9.5f);
    EXPECT_EQ(GetViewWidth(), 0);
    EXPECT_EQ(GetViewHeight(), 0);
}

// ---- screen captures

// The current frame at 1280 x 720 through the sprite engine: a picture red on the left half, blue
// on the right, with one green pixel in the top-left corner.
class SystemServiceCaptureTest : public SystemServiceTest {
protected:
    // The order matters: the base installs the host, the surface factory is there before a surface
    // is asked for, and the timer and graphics engine are answerable before the sprite engine is
    // created and initialised.
    void SetUp() override {
        SystemServiceTest::SetUp();
        surfacefactory::CreateSurfaceFactory();
        engine = new graphengined3d11::CGraphEngine({1280, 720}, {1280, 720}, &target, 0, &option, false);
        host.Answer(iid::ITimer, [this] { return static_cast<ITimer*>(&timer); });
        host.Answer(iid::IGraphEngine, [this] {
            engine->AddRef();
            return static_cast<IGraphEngine*>(engine);
        });
        ASSERT_TRUE(quabbit::CreateSpriteEngine());
        ASSERT_TRUE(quabbit::InitSpriteEngine());
        picture.Attach(surfacefactory::NewSurface(1280, 720, true, true));
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) {
                uint8_t* p = picture->GetPixelAddress(x, y);
                // The bytes of a pixel are red, green, blue and alpha, while a captured element is
                // 0xAARRGGBB. The red half is therefore written as 255, 0, 0, 255 and expected as
                // 0xFFFF0000.
                p[0] = x < 640 ? 255 : 0;
                p[1] = x == 0 && y == 0 ? 255 : 0;
                p[2] = x < 640 ? 0 : 255;
                p[3] = 255;
                // Takes the red back out of the corner pixel, which lies in the red half.
                // Otherwise it would be 255, 255, 0 and read as 0xFFFFFF00 instead of pure green.
                if (x == 0 && y == 0) p[0] = 0;
            }
        quabbit::QueueSpriteDraw(spritetest::Place(picture.Get(), 0, 0, 1280, 720));
        CHLLValue value;
        // Three elements to begin with, so a capture has to resize the array to hold its pixels,
        // and a refused first capture would show in the count.
        value.InitIntArray({7, 8, 9});
        arrayPage = value.page;
        value.page = -1;  // the test keeps the reference
        // With no page number and no string or array type, value has nothing to let go of at the
        // end of this function, and the array stays alive for the test.
        value.type = vormelvm::kTypeVoid;
    }
    void TearDown() override {
        // First to go, because the queued draw refers to the picture and the sprite engine works
        // on the graphics engine released below. One test has already deleted it by this point, so
        // this also runs with none left.
        quabbit::DeleteSpriteEngine();
        picture.Reset();
        // Gives back the reference that came with new. The references handed out by the host's
        // answer belong to those who asked.
        engine->Release();
        surfacefactory::ReleaseSurfaceFactory();
        SystemServiceTest::TearDown();
    }

    CHLLArg ArrayArg() {
        // An array reference is its page number on the stack; the type built below adds that the
        // elements are ints.
        vm.Vm().Stack().PushBack(arrayPage);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefArray, -1, {vormelvm::CObjType(vormelvm::kTypeInt)}),
                       vm.Vm().Stack());
    }
    vormelvm::CArrayPage* Array() { return vm.Vm().GetPageHeap().GetArrayPage(arrayPage); }
    // Elements are signed, and a colour with full alpha is negative as an int. The cast lets it be
    // compared with literals such as 0xFF00FF00u.
    uint32_t At(int32_t index) { return static_cast<uint32_t>(*Array()->GetIntAddress(index)); }

    graphdevice::CMemoryPresentTarget target;
    spritetest::NoAntiAliasOption option;
    spritetest::FakeTimer timer;
    graphengined3d11::CGraphEngine* engine = nullptr;
    common::CInterfacePtr<ISurface> picture;
    int32_t arrayPage = -1;
};

TEST_F(SystemServiceCaptureTest, TheWholeViewOnePixelPerElementAsARGB) {
    EXPECT_EQ(Run(kCaptureScreen, Args(ArrayArg())), "b:1");
    ASSERT_EQ(Array()->GetCount(), 1280 * 720);
    EXPECT_EQ(At(0), 0xFF00FF00u);
    EXPECT_EQ(At(1), 0xFFFF0000u);
    // Columns 639 and 640 are the two sides of the colour edge, so a picture shifted by a single
    // pixel would fail here or on the next line.
    EXPECT_EQ(At(639), 0xFFFF0000u);
    EXPECT_EQ(At(640), 0xFF0000FFu);
    EXPECT_EQ(At(1280), 0xFFFF0000u);  // the second row follows the first without a gap
    EXPECT_EQ(At(1280 * 720 - 1), 0xFF0000FFu);
}

TEST_F(SystemServiceCaptureTest, ReducedByAPowerOfTwoOnly) {
    EXPECT_EQ(Run(kCaptureScreenReduced, Args(ArrayArg(), vm.Int(2))), "b:1");
    // Both sides are divided, so 1280 x 720 becomes 640 x 360 and the array holds 230400 elements,
    // a quarter of the full view.
    ASSERT_EQ(Array()->GetCount(), 640 * 360);
    // Row 10, columns 10 and 630 of the reduced picture, about 20 and 1260 in the full one. Both
    // are far from the colour edge at column 320 and from the green corner, so blending of
    // neighbouring pixels cannot change them.
    EXPECT_EQ(At(640 * 10 + 10), 0xFFFF0000u);
    EXPECT_EQ(At(640 * 10 + 630), 0xFF0000FFu);
    // Any other divisor, and a capture without a frame to draw, leave the array as it was.
    const uint32_t kept = At(5);
    // 3 and 6 are not powers of two, though 6 is even; 0 and -2 are not positive. The divisor has
    // to be refused before the array is resized, as the unchanged count shows.
    for (int32_t divisor : {3, 0, -2, 6}) {
        EXPECT_EQ(Run(kCaptureScreenReduced, Args(ArrayArg(), vm.Int(divisor))), "b:0") << divisor;
        EXPECT_EQ(Array()->GetCount(), 640 * 360);
        EXPECT_EQ(At(5), kept);
    }
    quabbit::DeleteSpriteEngine();
    EXPECT_EQ(Run(kCaptureScreen, Args(ArrayArg())), "b:0");
    // A full capture would have made this 921600 elements. The count of the reduced one shows that
    // the failure was found before the array was touched.
    EXPECT_EQ(Array()->GetCount(), 640 * 360);
}

}  // namespace
