// The main window's debug plug-ins: the ten slots and their failures, reopening the tools that
// were open (ShowDPSetting.sav), the broadcast of private messages through the window procedure,
// the popup menu and its commands, and the interface query reaching the log sink. Tools are
// in-process stand-ins on the other end of a link.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "debug/plugins/dplogviewer.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/toollink.h"
#include "platform/window.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

namespace pw = platform::window;
using mainwindow::CDebugPluginList;
using mainwindow::CShowDPSetting;

std::vector<std::string> g_errors;
std::vector<std::string> g_started;                         // the tools started, argv[0]
std::vector<std::unique_ptr<platform::CToolLink>> g_tools;  // their ends

class DebugPluginHostTest : public testsupport::TempDirTest {
protected:
    DebugPluginHostTest() : TempDirTest("dphost") {
        g_errors.clear();
        g_started.clear();
        g_tools.clear();
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view t) { g_errors.emplace_back(t); };
        usernotice::SetDialogForms(&forms);
        platform::SetToolStartHook([](const std::vector<std::string>& argv, std::unique_ptr<platform::CToolLink> tool) {
            g_started.push_back(argv.at(0));
            EXPECT_EQ(argv.back(), "--link-fd=3");
            g_tools.push_back(std::move(tool));
            return true;
        });
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~DebugPluginHostTest() override {
        std::filesystem::current_path(m_cwd);
        platform::SetToolStartHook(nullptr);
        platform::CloseEveryToolLink();
        g_tools.clear();
        usernotice::SetDialogForms(nullptr);
        savedata::SetSaveFolder("");
    }
    // Opens the plug-in of the slot, whose tool then announces itself with `message` through the
    // main window's pump.
    static void Announce(CDebugPluginList& list, int32_t slot, uint32_t message) {
        ASSERT_TRUE(list.OpenPlugin(slot));
        ASSERT_FALSE(g_tools.empty());
        ASSERT_TRUE(g_tools.back()->Post(message, 0, 0, {}));
        bool delivered = false;
        for (int i = 0; i < 2000 && !delivered; ++i) {
            platform::WaitForToolLinks(std::chrono::milliseconds(5));
            platform::PollToolLinks([&](uint64_t id, const platform::SToolFrame& f) {
                list.BroadcastMessage(0, f.message, 0, static_cast<std::intptr_t>(id));
                delivered = true;
            });
        }
        ASSERT_TRUE(delivered);
    }

    std::filesystem::path m_cwd;
};

TEST_F(DebugPluginHostTest, TenSlotsHoldTheBuiltInsAndRefuseAnEleventh) {
    CDebugPluginList list;
    ASSERT_TRUE(list.LoadBuiltInPlugins(0));
    EXPECT_EQ(list.GetMenuNames(),
              (std::vector<std::string>{common::Cp932("デバッガ(&D)"), common::Cp932("パーツ(&P)"),
                                        common::Cp932("ログビューア(&L)"), common::Cp932("サウンド(&S)")}));
    // An unknown name takes its slot and leaves it empty.
    EXPECT_FALSE(list.LoadPlugin("DPMystery", 0));
    EXPECT_EQ(g_errors, (std::vector<std::string>{common::Cp932("【 DPMystery 】不明なデバッグプラグインです")}));
    EXPECT_EQ(list.GetMenuName(4), "");
    EXPECT_FALSE(list.OpenPlugin(4));
    for (int i = 5; i < 10; ++i) EXPECT_TRUE(list.LoadPlugin("DPSound", 0));
    g_errors.clear();
    EXPECT_FALSE(list.LoadPlugin("DPSound", 0));
    EXPECT_EQ(g_errors,
              (std::vector<std::string>{common::Cp932("10個以上のデバッグプラグインＤＬＬは読み込めません")}));
    EXPECT_EQ(list.GetMenuNames().size(), 10u);
    EXPECT_EQ(list.GetMenuName(10), "");
    EXPECT_EQ(list.GetMenuName(-1), "");
}

// Only the interface query may come from another thread (the threads tests run it there); a debug
// build stops at any other call made there.
TEST(DebugPluginListDeathTest, MainThreadCallsFromAnotherThreadStopADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CDebugPluginList list;
    const auto onAnotherThread = [](const std::function<void()>& call) { std::thread(call).join(); };
    EXPECT_DEBUG_DEATH(onAnotherThread([&] { list.GetMenuNames(); }), "m_owner");
    EXPECT_DEBUG_DEATH(onAnotherThread([&] { list.CloseEveryPlugin(); }), "m_owner");
}

TEST_F(DebugPluginHostTest, OpenPluginsStartsOnlyClosedToolsOfValidSlots) {
    CDebugPluginList list;
    ASSERT_TRUE(list.LoadBuiltInPlugins(0));
    list.LoadPlugin("DPMystery", 0);  // slot 4, empty
    Announce(list, 2, 0x600);         // the log viewer is open
    EXPECT_EQ(list.GetOpenPluginIndices(), (std::vector<int32_t>{2}));
    list.OpenPlugins({-1, 10, 4, 2, 3, 5});
    EXPECT_EQ(g_started, (std::vector<std::string>{"DP/DPLogViewer.exe", "DP/DPSound.exe"}));
    // A second Open while open starts nothing; a tool that went away closes its plug-in.
    EXPECT_TRUE(list.OpenPlugin(2));
    EXPECT_EQ(g_started.size(), 2u);
    g_tools.clear();
    platform::PollToolLinks([](uint64_t, const platform::SToolFrame&) {});
    EXPECT_TRUE(list.GetOpenPluginIndices().empty());
}

TEST_F(DebugPluginHostTest, ShowDPSettingRoundTripsAndIgnoresOtherVersions) {
    CShowDPSetting setting;
    EXPECT_TRUE(setting.Load());  // no file: nothing to reopen
    setting.SetShownPlugins({2, 3});
    ASSERT_TRUE(setting.Save());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(savedata::ReadSaveFile("ShowDPSetting.sav", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'S', 'D', 'P', 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    CShowDPSetting again;
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.GetShownPlugins(), (std::vector<int32_t>{2, 3}));

    for (const auto& [magic, version] : std::vector<std::pair<std::string, int32_t>>{{"SDP", 2}, {"SDQ", 1}}) {
        fileimage::CFileImageMaker out;
        out.WriteString(magic);
        out.WriteInt32(version);
        out.WriteInt32(1);
        out.WriteInt32(2);
        ASSERT_TRUE(savedata::WriteSaveFile("ShowDPSetting.sav", out.GetData()));
        CShowDPSetting other;
        EXPECT_FALSE(other.Load());
        EXPECT_TRUE(other.GetShownPlugins().empty());
    }
    // A count far beyond the file reads what is there and stops; nothing of it is taken.
    fileimage::CFileImageMaker lying;
    lying.WriteString("SDP");
    lying.WriteInt32(1);
    lying.WriteInt32(0x7FFFFFFF);
    lying.WriteInt32(3);
    ASSERT_TRUE(savedata::WriteSaveFile("ShowDPSetting.sav", lying.GetData()));
    CShowDPSetting partial;
    EXPECT_FALSE(partial.Load());
    EXPECT_TRUE(partial.GetShownPlugins().empty());
    // Each refused file was told once, and kept aside under a name of its own by the write that
    // replaced it.
    const std::string name = "ShowDPSetting.sav";
    EXPECT_EQ(g_errors, (std::vector<std::string>{savedata::RefusedText(name, name + ".bak"),
                                                  savedata::RefusedText(name, name + ".bak2"),
                                                  savedata::RefusedText(name, name + ".bak3")}));
    EXPECT_EQ(std::filesystem::file_size(N("save/ShowDPSetting.sav.bak")), 16u);
    EXPECT_EQ(std::filesystem::file_size(N("save/ShowDPSetting.sav.bak2")), 16u);
    EXPECT_FALSE(std::filesystem::exists(N("save/ShowDPSetting.sav.bak3"))) << "no write came after the third";
}

TEST_F(DebugPluginHostTest, TheLogSinkIsOfferedOnlyWhileTheToolIsAFile) {
    CDebugPluginList list;
    ASSERT_TRUE(list.LoadBuiltInPlugins(0));
    EXPECT_EQ(list.QueryInterface(iid::IOutputLog), nullptr);
    std::filesystem::create_directories(N("DP/DPLogViewer.exe"));
    EXPECT_EQ(list.QueryInterface(iid::IOutputLog), nullptr);
    std::filesystem::remove(N("DP/DPLogViewer.exe"));
    std::ofstream(N("DP/DPLogViewer.exe")) << "tool";
    auto* sink = static_cast<IOutputLog*>(list.QueryInterface(iid::IOutputLog));
    ASSERT_NE(sink, nullptr);
    // A holder keeps the sink after the tool is gone.
    common::CInterfacePtr<IOutputLog> held(sink, true);
    std::filesystem::remove(N("DP/DPLogViewer.exe"));
    EXPECT_EQ(list.QueryInterface(iid::IOutputLog), nullptr);
    held->WriteDefault("still here");
    EXPECT_EQ(list.QueryInterface(iid::IWinMsg), nullptr);
}

// Without the log viewer's program the trace asks for the sink once, not at every line; a reload of
// the plug-ins, or opening the log viewer, makes the next line ask again.
TEST_F(DebugPluginHostTest, TheTraceAsksForTheLogSinkAgainWhenALogViewerMayAnswer) {
    CDebugPluginList list;
    testing_shell::FakeMainSystem mainSystem;
    mainSystem.Forward([&](const common::GUID& iid) { return list.QueryInterface(iid); });
    testing_shell::ShellStateGuard guard;
    mainsystem::SetMainSystem(&mainSystem);
    const auto heard = [&](const std::string& line) {
        auto* sink = static_cast<dplogviewer::CDPLog*>(static_cast<IOutputLog*>(list.QueryInterface(iid::IOutputLog)));
        return sink && sink->Channels().at(0).text.find(line) != std::string::npos;
    };

    ASSERT_TRUE(list.LoadBuiltInPlugins(0));
    const auto asked = [&] { return mainSystem.QueriesFor(iid::IOutputLog); };
    const int before = asked();
    for (int i = 0; i < 20; ++i) common::TraceOutputLine("nobody");
    EXPECT_EQ(asked(), before + 1);
    std::filesystem::create_directories(N("DP"));
    std::ofstream(N("DP/DPLogViewer.exe")) << "tool";
    common::TraceOutputLine("unasked");
    EXPECT_EQ(asked(), before + 1);
    ASSERT_TRUE(list.LoadBuiltInPlugins(0));
    common::TraceOutputLine("reloaded");
    EXPECT_TRUE(heard("reloaded"));
    EXPECT_FALSE(heard("unasked"));

    // The sink let go (as at a restart), the program gone for a line, then back and opened.
    outputlog::ReleaseOutputLog();
    std::filesystem::remove(N("DP/DPLogViewer.exe"));
    common::TraceOutputLine("gone");
    const int gone = asked();
    std::ofstream(N("DP/DPLogViewer.exe")) << "tool";
    common::TraceOutputLine("back");
    EXPECT_EQ(asked(), gone);
    EXPECT_TRUE(list.OpenPlugin(2));
    common::TraceOutputLine("opened");
    EXPECT_TRUE(heard("opened"));
    EXPECT_FALSE(heard("back"));
}

// Through the window: a tool's frames become window messages (announces carrying the link's id),
// private messages the window does not handle reach the plug-ins, 0x7FFF and anything below the
// private range never do, and the popup's commands open the tools.
TEST_F(DebugPluginHostTest, TheWindowDeliversToolFramesAndMenuCommands) {
    platform::SetBackend(platform::Backend::Headless);
    pw::headless::Reset();
    testing_shell::FakeMainSystem mainSystem;
    testing_shell::FakeVormidIni ini;
    mainSystem.Answer(iid::IVormidIni, static_cast<IVormidIni*>(&ini));
    auto* window = new mainwindow::CMainWindow();
    ASSERT_TRUE(window->Create(&mainSystem));
    window->LoadDebugPlugins(true, false);

    // The popup with the four items.
    const pw::MenuHandle bar = pw::GetMenu(window->GetHWND());
    pw::MenuItem popup;
    bool found = false;
    for (int32_t i = 0; i < pw::GetMenuItemCount(bar); ++i)
        if (pw::GetMenuItem(bar, static_cast<uint32_t>(i), true, popup) &&
            popup.text == common::Cp932("デバッグプラグイン(&P)"))
            found = true;
    ASSERT_TRUE(found);
    EXPECT_EQ(pw::GetMenuItemCount(popup.subMenu), 4);
    pw::MenuItem item;
    ASSERT_TRUE(pw::GetMenuItem(popup.subMenu, 3, true, item));
    EXPECT_EQ(item.id, 40123u);

    pw::SendMessage(window->GetHWND(), pw::win::WM_COMMAND, 40122, 0);
    ASSERT_EQ(g_started, (std::vector<std::string>{"DP/DPLogViewer.exe"}));
    platform::CToolLink& tool = *g_tools.at(0);
    // Hostile numbers first: a close request and the end-of-game message must not arrive.
    ASSERT_TRUE(tool.Post(pw::win::WM_CLOSE, 0, 0, {}));
    ASSERT_TRUE(tool.Post(0x7FFF, 0, 0, {}));
    ASSERT_TRUE(tool.Post(0x600, 0, 12345, {}));
    for (int i = 0; i < 200 && window->DebugPlugins().GetOpenPluginIndices().empty(); ++i) {
        window->PumpToolLinks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(window->DebugPlugins().GetOpenPluginIndices(), (std::vector<int32_t>{2}));
    EXPECT_TRUE(window->IsRunning());
    EXPECT_NE(pw::GetMenu(window->GetHWND()), 0u);

    // The tool's request, answered with the log while the tool acknowledges.
    std::atomic<bool> answered{false};
    std::thread answer([&] {
        platform::SToolFrame f;
        ASSERT_TRUE(tool.Receive(f, std::chrono::seconds(10)));
        EXPECT_EQ(f.message, 0x602u);
        EXPECT_GT(f.payload.size(), 8u);
        tool.Post(platform::kToolAckMessage, 0, 0, {});
        answered = true;
    });
    ASSERT_TRUE(tool.Post(0x602, 0, 0, {}));
    for (int i = 0; i < 400 && !answered; ++i) {
        window->PumpToolLinks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    answer.join();

    // Shutdown stores the open set and closes the tool, which hears 0x601.
    std::thread closing([&] {
        platform::SToolFrame f;
        ASSERT_TRUE(tool.Receive(f, std::chrono::seconds(10)));
        EXPECT_EQ(f.message, 0x601u);
        tool.Post(platform::kToolAckMessage, 0, 0, {});
    });
    window->UnloadDebugPlugins();
    closing.join();
    CShowDPSetting stored;
    EXPECT_TRUE(stored.Load());
    EXPECT_EQ(stored.GetShownPlugins(), (std::vector<int32_t>{2}));
    window->Release();
    pw::headless::Reset();
}

}  // namespace
