// The built-in debug plug-ins: the log sink (line breaks, channels, saves by name, writers on many
// threads), the log viewer's messages and payload, the sound inspector's group chains and status
// payload, and the parts inspector's flags and texts. Tools are stand-ins on the other end of a
// link: a thread, or the stand-in program started for real.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "debug/plugins/dplogviewer.h"
#include "debug/plugins/dpparts.h"
#include "debug/plugins/dpsound.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/savedata/savedata.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/guiscene.h"
#include "platform/toollink.h"
#include "tests/sound/soundfixture.h"
#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::chrono_literals;

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DebugPluginsTest : public testsupport::TempDirTest {
protected:
    DebugPluginsTest() : TempDirTest("dplugins") {
        std::filesystem::create_directories(N("save"));
        savedata::SetSaveFolder(E(N("save")) + "\\");
        // Started tools are the test's ends of their links.
        platform::SetToolStartHook([this](const std::vector<std::string>&, std::unique_ptr<platform::CToolLink> tool) {
            m_started.push_back(std::move(tool));
            return true;
        });
    }
    ~DebugPluginsTest() override {
        platform::SetToolStartHook(nullptr);
        platform::CloseEveryToolLink();
        savedata::SetSaveFolder("");
    }
    // Opens the plug-in; its tool (the end returned) announces itself with `message`.
    std::unique_ptr<platform::CToolLink> Attach(IPellamDebugPlugin& plugin, uint32_t message) {
        const size_t before = m_started.size();
        plugin.Open();
        EXPECT_EQ(m_started.size(), before + 1) << "the tool was not started";
        if (m_started.size() != before + 1) return nullptr;
        std::unique_ptr<platform::CToolLink> tool = std::move(m_started.back());
        m_started.pop_back();
        Tell({&plugin}, *tool, message);
        EXPECT_TRUE(plugin.IsOpen());
        return tool;
    }
    // The tool sends a frame, which the main window's pump hands to every plug-in given (an
    // announcement carrying the link's id), once it has arrived.
    static void Tell(const std::vector<IPellamDebugPlugin*>& plugins, platform::CToolLink& tool, uint32_t message,
                     int64_t lParam = 0) {
        ASSERT_TRUE(tool.Post(message, 0, lParam, {}));
        Pump(plugins);
    }
    static void Pump(const std::vector<IPellamDebugPlugin*>& plugins) {
        bool delivered = false;
        for (int i = 0; i < 2000 && !delivered; ++i) {
            platform::WaitForToolLinks(5ms);
            platform::PollToolLinks([&](uint64_t id, const platform::SToolFrame& f) {
                for (IPellamDebugPlugin* plugin : plugins)
                    plugin->OnMessage(0, f.message, static_cast<std::uintptr_t>(f.wParam),
                                      debugplugin::IsAnnounce(f.message) ? static_cast<std::intptr_t>(id)
                                                                         : static_cast<std::intptr_t>(f.lParam));
                delivered = true;
            });
        }
        EXPECT_TRUE(delivered) << "the frame never arrived";
    }
    // The tool's request, delivered while the tool acknowledges the one frame the plug-in answers
    // with; that frame.
    static platform::SToolFrame Request(IPellamDebugPlugin& plugin, platform::CToolLink& tool, uint32_t message,
                                        int64_t lParam = 0) {
        EXPECT_TRUE(tool.Post(message, 0, lParam, {}));
        return Answered(tool, [&] { Pump({&plugin}); });
    }
    // Runs `request` on the plug-in while the tool acknowledges one frame; that frame.
    static platform::SToolFrame Answered(platform::CToolLink& tool, const std::function<void()>& request) {
        platform::SToolFrame frame;
        std::thread t([&] {
            if (tool.Receive(frame, 10s)) tool.Post(platform::kToolAckMessage, 0, 0, {});
        });
        request();
        t.join();
        return frame;
    }

    std::vector<std::unique_ptr<platform::CToolLink>> m_started;
};

TEST(LogSinkTest, LineBreaksBecomeCrLf) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\r\rb", "a\rb"},
        {"a\rb", "a\rb"},
        {"\n\n", "\r\n\r\n"},
        // Two-byte characters are stepped over whole, a 0x5C trail byte included.
        {"\x83\x5C\n", "\x83\x5C\r\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dplogviewer::NormaliseLineBreaks(in), out) << in;
}

TEST_F(DebugPluginsTest, ChannelsKeepTheirTextsAndSaveByNameAtTheEnd) {
    auto* log = new dplogviewer::CDPLog;
    EXPECT_EQ(log->AddChannel("Emvo"), 0);
    EXPECT_EQ(log->AddChannel("same"), 1);
    EXPECT_EQ(log->AddChannel("same"), 2);
    log->WriteDefault("trace\n");
    log->Write(1, "one");
    log->Write(5, "nowhere");
    EXPECT_FALSE(log->AppendSaveName(5, "x"));
    EXPECT_TRUE(log->AppendSaveName(1, "first"));
    EXPECT_TRUE(log->AppendSaveName(1, ".txt"));
    EXPECT_TRUE(log->AppendSaveName(2, "empty.txt"));
    EXPECT_TRUE(log->AppendSaveName(0, "cleared.txt"));
    EXPECT_TRUE(log->ClearSaveName(0));
    const auto channels = log->Channels();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].text, "trace\r\n");
    EXPECT_EQ(channels[2].name, "same");
    EXPECT_EQ(log->MakeImage(),
              (std::vector<uint8_t>{3, 0,   0,   0,   'E', 'm', 'v', 'o', 0,   't', 'r', 'a', 'c', 'e', '\r', '\n',
                                    0, 's', 'a', 'm', 'e', 0,   'o', 'n', 'e', 0,   's', 'a', 'm', 'e', 0,    0}));
    EXPECT_TRUE(log->SaveToFile(0, "now.txt"));
    EXPECT_EQ(FileText(N("save/LOG/now.txt")), "trace\r\n");
    log->Release();
    EXPECT_EQ(FileText(N("save/LOG/first.txt")), "one");
    EXPECT_TRUE(std::filesystem::is_regular_file(N("save/LOG/empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(N("save/LOG/empty.txt")), 0u);
    EXPECT_FALSE(std::filesystem::exists(N("save/LOG/cleared.txt")));
}

TEST_F(DebugPluginsTest, WritersOnManyThreadsWhileTheMainThreadSaves) {
    common::CInterfacePtr<dplogviewer::CDPLog> log(new dplogviewer::CDPLog);
    log->AddChannel("Emvo");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) log->WriteDefault("line\n");
        });
    for (int i = 0; i < 20; ++i) {
        log->SaveToFile(0, "busy.txt");
        log->MakeImage();
    }
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(log->Channels()[0].text.size(), 4u * 500u * 6u);
}

TEST_F(DebugPluginsTest, TheLogViewerServesItsTool) {
    common::CInterfacePtr<dplogviewer::CDPLogViewer> viewer(new dplogviewer::CDPLogViewer(0));
    EXPECT_FALSE(viewer->IsOpen());
    std::unique_ptr<platform::CToolLink> tool = Attach(*viewer.Get(), 0x600);
    ASSERT_TRUE(tool);
    viewer->Log()->WriteDefault("hello\n");
    const platform::SToolFrame log = Request(*viewer.Get(), *tool, 0x602);
    EXPECT_EQ(log.message, 0x602u);
    // Length word, then the image.
    const std::vector<uint8_t> image = viewer->Log()->MakeImage();
    ASSERT_EQ(log.payload.size(), 4 + image.size());
    EXPECT_EQ(log.payload[0], image.size());
    EXPECT_EQ(std::vector<uint8_t>(log.payload.begin() + 4, log.payload.end()), image);

    Tell({viewer.Get()}, *tool, 0x603, 1);            // beyond the channels
    Tell({viewer.Get()}, *tool, 0x603, 0x100000000);  // would wrap onto channel 0
    EXPECT_EQ(viewer->Log()->Channels()[0].text, "hello\r\n");
    Tell({viewer.Get()}, *tool, 0x603, 0);
    EXPECT_EQ(viewer->Log()->Channels()[0].text, "");

    const platform::SToolFrame closed = Answered(*tool, [&] { EXPECT_TRUE(viewer->Close()); });
    EXPECT_EQ(closed.message, 0x601u);
    EXPECT_FALSE(viewer->IsOpen());
}

// A tool gone before it could acknowledge the answer is forgotten, as if it had said it closed.
TEST_F(DebugPluginsTest, ASilentToolIsForgotten) {
    common::CInterfacePtr<dpsound::CDPSound> sound(new dpsound::CDPSound(0));
    std::unique_ptr<platform::CToolLink> tool = Attach(*sound.Get(), 0x700);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->Post(0x702, 0, 0, {}));
    tool->Close();
    Pump({sound.Get()});
    EXPECT_FALSE(sound->IsOpen());
}

// Every tool's frames reach every plug-in, as the main window hands them on: each plug-in heeds its
// own tool's link only. Another tool, or a link no plug-in started, can neither take a channel
// over nor close or clear it, set flags or ask for data.
TEST_F(DebugPluginsTest, EachPluginHeedsOnlyItsOwnToolsLink) {
    common::CInterfacePtr<dplogviewer::CDPLogViewer> viewer(new dplogviewer::CDPLogViewer(0));
    common::CInterfacePtr<dpparts::CDPParts> parts(new dpparts::CDPParts(0));
    common::CInterfacePtr<dpsound::CDPSound> sound(new dpsound::CDPSound(0));
    const std::vector<IPellamDebugPlugin*> all = {viewer.Get(), parts.Get(), sound.Get()};
    std::unique_ptr<platform::CToolLink> logTool = Attach(*viewer.Get(), 0x600);
    std::unique_ptr<platform::CToolLink> soundTool = Attach(*sound.Get(), 0x700);
    ASSERT_TRUE(logTool && soundTool);
    std::unique_ptr<platform::CToolLink> runner, stranger;
    ASSERT_TRUE(platform::CToolLink::MakePair(runner, stranger));
    platform::KeepToolLink(std::move(runner));
    viewer->Log()->WriteDefault("kept\n");

    // The sound tool and a link no plug-in started speak the others' messages.
    struct SForeign {
        uint32_t message;
        int64_t lParam;
    };
    for (platform::CToolLink* other : {soundTool.get(), stranger.get()})
        for (const SForeign& f : {SForeign{0x500, 0}, SForeign{0x600, 0}, SForeign{0x700, 0}, SForeign{0x603, 0},
                                  SForeign{0x601, 0}, SForeign{0x503, 1}, SForeign{0x505, 1}, SForeign{0x602, 0}})
            Tell(all, *other, f.message, f.lParam);
    EXPECT_FALSE(parts->IsOpen());
    EXPECT_FALSE(parts->IsEventTextEnabled());
    EXPECT_FALSE(parts->IsEventTextDetailed());
    EXPECT_TRUE(sound->IsOpen());
    EXPECT_TRUE(viewer->IsOpen());
    EXPECT_EQ(viewer->Log()->Channels()[0].text, "kept\r\n");
    // Each still answers its own tool, on its own link.
    EXPECT_EQ(Request(*viewer.Get(), *logTool, 0x602).message, 0x602u);
    EXPECT_EQ(Request(*sound.Get(), *soundTool, 0x702).message, 0x702u);
    // A message that came from no link counts for nothing.
    viewer->OnMessage(0, 0x601, 0, 0);
    EXPECT_TRUE(viewer->IsOpen());
}

TEST(SoundInspectorTest, BaseGroupsFollowTheParentChain) {
    struct SCase {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> parents;  // group → parent; others have none
        int32_t group;
        std::vector<int32_t> chain;
        int32_t base;
    };
    const std::vector<SCase> cases = {
        {"7 under 3", {{7, 3}}, 7, {7, 3, 0}, 3},
        {"2 under 9", {{2, 9}}, 2, {2, 9, 0}, 2},
        {"a cycle", {{8, 9}, {9, 8}}, 8, {8, 9, 0}, 8},
        {"no settings", {}, 4, {4, 0}, 4},
        {"deep", {{20, 12}, {12, 5}, {5, 0}}, 20, {20, 12, 5, 0, 0}, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const dpsound::ParentLookup parentOf = [&](int32_t g, int32_t& parent) {
            for (const auto& [child, p] : c.parents)
                if (child == g) return parent = p, true;
            return false;
        };
        std::vector<int32_t> chain;
        EXPECT_EQ(dpsound::FindBaseGroup(c.group, c.parents.empty() ? nullptr : parentOf, chain), c.base);
        EXPECT_EQ(chain, c.chain);
    }
}

// The engine's own group settings: the root answers 0 as its parent, which is no missing parent,
// so every chain ends in one 0.
class SoundInspectorEngineTest : public soundtest::SoundTest {};

TEST_F(SoundInspectorEngineTest, ChainsOfTheEnginesGroupsEndInOneZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<uint8_t> wav = soundtest::DcWav(100);
    ASSERT_TRUE(Channels()->LoadChannelFromMemory(1, wav.data(), static_cast<uint32_t>(wav.size()), 7));
    ASSERT_TRUE(Channels()->LoadChannelFromMemory(2, wav.data(), static_cast<uint32_t>(wav.size()), 1));
    const std::vector<uint8_t> image = dpsound::MakeEngineStatusImage();
    fileimage::CFileImageAnalyser in(image);
    int32_t count = 0;
    ASSERT_TRUE(in.ReadInt32(count));
    std::map<int32_t, std::pair<int32_t, std::vector<int32_t>>> byHandle;  // base group, chain
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        int32_t handle = 0, base = 0, position = 0, counter = 0, length = 0;
        float volume = 0;
        ASSERT_TRUE(in.Skip(1) && in.ReadInt32(handle) && in.ReadString(name) && in.ReadInt32(base) && in.Skip(1) &&
                    in.ReadFloat(volume) && in.ReadInt32(position) && in.ReadInt32(counter) && in.ReadInt32(length));
        std::vector<int32_t> chain(static_cast<size_t>(length));
        for (int32_t& g : chain) ASSERT_TRUE(in.ReadInt32(g));
        byHandle[handle] = {base, chain};
    }
    // Group 7 answers to a voice group: it hangs below group 5.
    EXPECT_EQ(byHandle[1], (std::pair<int32_t, std::vector<int32_t>>{5, {7, 5, 0}}));
    EXPECT_EQ(byHandle[2], (std::pair<int32_t, std::vector<int32_t>>{1, {1, 0}}));
}

TEST(SoundInspectorTest, StatusPayloadLaysOutEachChannel) {
    EXPECT_EQ(dpsound::MakeStatusImage({}, nullptr), (std::vector<uint8_t>{0, 0, 0, 0}));
    fenno::SSoundChannelStatus s;
    s.fromTable = true;
    s.number = 3;
    s.name = "bgm";
    s.group = 1;
    s.playing = true;
    s.volume = 1.0f;
    s.position = 2;
    s.length = 9;
    EXPECT_EQ(dpsound::MakeStatusImage({s}, nullptr),
              (std::vector<uint8_t>{1,    0, 0, 0, 1, 3, 0, 0, 0, 'b', 'g', 'm', 0, 1, 0, 0, 0, 1, 0, 0, 0x80,
                                    0x3F, 2, 0, 0, 0, 9, 0, 0, 0, 2,   0,   0,   0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DebugPluginsTest, PartsFlagsAndTexts) {
    common::CInterfacePtr<dpparts::CDPParts> parts(new dpparts::CDPParts(0));
    std::unique_ptr<platform::CToolLink> tool = Attach(*parts.Get(), 0x500);
    ASSERT_TRUE(tool);
    for (const auto& [message, flag] : std::vector<std::pair<uint32_t, bool (dpparts::CDPParts::*)()>>{
             {0x503, &dpparts::CDPParts::IsEventTextEnabled}, {0x505, &dpparts::CDPParts::IsEventTextDetailed}}) {
        Tell({parts.Get()}, *tool, message, 2);
        EXPECT_TRUE(((*parts.Get()).*flag)());
        Tell({parts.Get()}, *tool, message, 0);
        EXPECT_FALSE(((*parts.Get()).*flag)());
    }
    const platform::SToolFrame empty = Answered(*tool, [&] { parts->SendText(""); });
    EXPECT_EQ(empty.message, 0x504u);
    EXPECT_EQ(empty.payload, std::vector<uint8_t>{0});
    const platform::SToolFrame text = Answered(*tool, [&] { parts->SendText("1 : a()\r\n"); });
    EXPECT_EQ(Bytes(text.payload), "1 : a()\r\n");
    Tell({parts.Get()}, *tool, 0x506);
    EXPECT_FALSE(parts->IsOpen());
}

// An announced parts tool is registered with the parts engine, which sends it each update's
// event listing while the tool asks for it; the tool's close drops the registration.
TEST_F(DebugPluginsTest, ThePartsEngineStreamsEventTextToTheRegisteredTool) {
    ASSERT_TRUE(partsengine::StartPartsEngine());
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    {
        common::CInterfacePtr<dpparts::CDPParts> parts(new dpparts::CDPParts(0));
        std::unique_ptr<platform::CToolLink> tool = Attach(*parts.Get(), 0x500);
        ASSERT_TRUE(tool);
        EXPECT_EQ(engine.GetDebugPlugin(), parts.Get());
        partsengine::CGUIMessage message;
        message.partsNumber = 5;
        message.tagA = 9;
        engine.GetMainScene().GetMessages().GetMainQueue().push_back(message);
        engine.SendEventTextToDebugPlugin();  // not asked for yet: nothing is sent
        Tell({parts.Get()}, *tool, 0x503, 1);
        Tell({parts.Get()}, *tool, 0x505, 1);
        const platform::SToolFrame listing = Answered(*tool, [&] { engine.SendEventTextToDebugPlugin(); });
        EXPECT_EQ(listing.message, 0x504u);
        EXPECT_EQ(Bytes(listing.payload), engine.GetMainScene().GetMessages().ToText(true));
        EXPECT_EQ(Bytes(listing.payload).substr(0, 22), "         5(         9)");
        Tell({parts.Get()}, *tool, 0x506);
        EXPECT_EQ(engine.GetDebugPlugin(), nullptr);
    }
    partsengine::DeletePartsEngine();
}

// The stand-in program, started for real as DP/DPLogViewer.exe from the working folder (whose
// names differ in case, as a game folder from Windows may), announces itself, asks for the log
// and writes what it got.
TEST_F(DebugPluginsTest, AStartedLogViewerReadsTheChannels) {
    platform::SetToolStartHook(nullptr);
    std::filesystem::create_directories(N("dp"));
    std::filesystem::copy_file(TAMSEL_FAKE_TOOL, N("dp/dplogviewer.EXE"));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    {
        common::CInterfacePtr<dplogviewer::CDPLogViewer> viewer(new dplogviewer::CDPLogViewer(0));
        viewer->Log()->WriteDefault("from the runner");
        EXPECT_TRUE(viewer->Open());
        for (int i = 0; i < 2000 && !std::filesystem::exists(N("received.bin")); ++i) {
            platform::PollToolLinks([&](uint64_t id, const platform::SToolFrame& f) {
                viewer->OnMessage(0, f.message, 0, f.message == 0x600 ? static_cast<std::intptr_t>(id) : f.lParam);
            });
            std::this_thread::sleep_for(5ms);
        }
        for (int i = 0; i < 400 && viewer->IsOpen(); ++i) {
            platform::PollToolLinks(
                [&](uint64_t, const platform::SToolFrame& f) { viewer->OnMessage(0, f.message, 0, 0); });
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_FALSE(viewer->IsOpen());
        const std::string got = FileText(N("received.bin"));
        EXPECT_NE(got.find("Emvo"), std::string::npos);
        EXPECT_NE(got.find("from the runner"), std::string::npos);
    }
    std::filesystem::current_path(cwd);
}

}  // namespace
