// The GUI engine over the main window of the input fixture (headless window, virtual clock): parts
// with rectangle detections in the main scene's default layer, frames driven by event scripts in
// okbrun's --events syntax (one pump and one UpdateGUIEngine per frame), and each frame's messages
// as the message list prints them. Golden message lists live in tests/partsengine/golden/; run
// with TAMSEL_UPDATE_GOLDEN=1 to write them afresh (then read every line before keeping it).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/zpkfactory.h"
#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/partsound.h"
#include "sound/engine/soundengine.h"
#include "sound/output/directsound.h"
#include "tests/shell/inputfixture.h"
#include "tests/support/buildpaths.h"
#include "tools/wavgen/wavgen.h"
#include "tools/zpkpack/zpkpack.h"

namespace guiinputtest {

using namespace partsengine;
namespace pw = platform::window;
using Kind = pw::headless::Event::Kind;

// The input fixture's system, answering the main window as the program's main system does (the
// parts read the window scale and view size through it).
class CGUIHost final : public IMainSystem {
public:
    explicit CGUIHost(inputtest::InputHost& host) : m_host(host) {}
    void* QueryInterface(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, iid::IMainWindow) && m_host.window)
            return static_cast<IMainWindow*>(m_host.window);
        if (common::IsSameGUID(*iid, iid::IVormidIni2)) return static_cast<IVormidIni2*>(&m_host.ini);
        if (common::IsSameGUID(*iid, iid::ISetCallback)) return static_cast<ISetCallback*>(&m_callbacks);
        // Handed out with a reference of the caller's own.
        if (common::IsSameGUID(*iid, iid::IEXReaderList)) return mainexfile::GetEXReaderList().Detach();
        return m_host.QueryInterface(iid);
    }
    const char* GetVersionString() override { return m_host.GetVersionString(); }
    void ClearCallbacks() override {}
    void RequestRestart() override {}
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }

    // What the engines registered, released when the test ends.
    class CCallbacks final : public ISetCallback {
    public:
        void SetCallback(IInterface* object) override {
            if (object) held.emplace_back(object, true);
        }
        std::vector<common::CInterfacePtr<IInterface>> held;
    };

private:
    inputtest::InputHost& m_host;
    CCallbacks m_callbacks;

public:
    void ClearHeldCallbacks() { m_callbacks.held.clear(); }
};

class GUIInputTest : public inputtest::InputWindowTest {
protected:
    GUIInputTest() { mainexfile::CreateMainEXFile(); }
    ~GUIInputTest() override {
        DeletePartsEngine();
        if (m_sound) {
            fenno::DestroySoundEngine();
            zpkfactory::DestroyZPKFactory();
            fenno::SetOutputSettings({});
        }
        m_guiHost.ClearHeldCallbacks();
        mainexfile::DestroyMainEXFile();
    }

    CGUIHost m_guiHost{host};
    bool m_sound = false;

    // The main EX file's text (UTF-8); read when the engine starts.
    void EX(const std::string& utf8) {
        const std::string text = common::Cp932(utf8);
        const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_FALSE(reader.IsNull());
        ASSERT_TRUE(mainexfile::GetEXReaderList()->AddBack(reader.Get()));
    }

    // The window (at the scale), active, and the GUI engine started.
    void Start(float scale = 1.0f) {
        Make();
        mainsystem::SetMainSystem(&m_guiHost);
        if (scale != 1.0f) {
            ASSERT_TRUE(window->SetScale(scale));
        }
        Push(pw::headless::PlainEvent(Kind::Activate));
        Pump();
        ASSERT_TRUE(StartPartsEngine());
    }

    // The sound engine on the capture device, with the game's sound archive holding the sounds
    // (wavgen WAVs) and the part sound sets made as the GUI engine's start makes them.
    void StartSound(const std::vector<std::string>& names) {
        m_sound = true;
        EX("Ｅ＿サウンドグループ設定 (key int 番号, float デフォルトボリューム, int 対応音声グループ番号 = -1)\n"
           "{\n 0, 1.0\n 1, 1.0\n 2, 1.0\n 3, 1.0\n}\n");
        std::vector<zpkpack::SEntry> entries;
        for (const auto& name : names)
            entries.push_back({name + ".wav", wavgen::MakeWav({wavgen::Wave::DC, 2, 16, 44100, 44100}, {})});
        std::string error;
        ASSERT_TRUE(zpkpack::WriteArchive(N("game/codeSound.zpk").string(), entries, zpkpack::SOptions(), &error))
            << error;
        mainsystem::SetGameFolder(host.gameFolder);
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
        zpkfactory::CreateZPKFactory();
        fenno::CreateSoundEngine();
        ASSERT_TRUE(fenno::GetSoundEngine()->Init());
        CreatePartsSoundGroups();
    }
    // Whether a part sound plays; then every part sound is silenced.
    bool TakePartSound() {
        const bool playing = fenno::GetSoundEngine()->GetChannelManager()->Sets().IsSetPlaying(kPartSoundSet);
        StopPartsSounds();
        return playing;
    }

    CGUIEngine& Engine() { return *GetGUIEngine(); }
    CGUIControllerStack& Stack() { return Engine().GetMainScene().GetControllerStack(); }
    CGUIController& Layer() { return *Stack().GetCurrentOrTopController(); }
    CGUIInputController& Input() { return Layer().GetInputController(); }
    CGUIMessageList& Messages() { return Engine().GetMainScene().GetMessages(); }
    int32_t Auxiliary() { return Layer().GetAuxiliaryPart()->GetPartsNumber(); }

    // A part with a w × h rectangle detection at (x, y) (view coordinates) in each of its looks,
    // Z as given.
    std::shared_ptr<CGUIComponent> RectPart(int32_t number, float x, float y, int32_t w, int32_t h, bool clicks,
                                            int32_t z = 0) {
        const auto part = Engine().GetOrCreateComponent(number);
        for (int32_t state = kStateNormal; state < kStateCount; ++state)
            EXPECT_TRUE(part->GetPartsView()->SetRectangleDetection(w, h, state));
        part->SetPosition(x, y);
        part->GetModel().clickAllowed = clicks;
        part->GetModel().z = z;
        return part;
    }
    CPartsController& Controller(int32_t number) {
        return *Engine().FindComponent(number)->GetPartsView()->GetPartsController();
    }

    // The look the part was asked to show (1 normal, 2 on cursor, 3 pressed).
    int32_t Look(int32_t number) {
        return Engine().FindComponent(number)->GetPartsView()->GetLLParts()->GetShownState();
    }

    // One frame without input (the parts' draw states made), then input starts.
    void OpenInput() {
        UpdateGUIEngine(0, 0, true, 1.0f, 1.0f);
        Messages().Clear();
        Stack().OpenInputSession();
    }

    // One frame: the clock moves, the window pumps once, the engine runs; the frame's messages
    // (LF-ended lines), which are then taken from the list.
    std::string Frame(int32_t ms = 16) {
        clock.Advance(static_cast<uint32_t>(ms));
        window->PumpMessages();
        UpdateGUIEngine(ms, ms, true, 1.0f, 1.0f);
        std::string text = Messages().ToText(false), lf;
        Messages().Clear();
        for (char c : text)
            if (c != '\r') lf += c;
        return lf;
    }

    // The script's steps, one frame each (a step ends at each "wait"; the script ends with one).
    std::vector<std::string> Run(const std::string& script, int32_t ms = 16) {
        pw::headless::EventScript parsed;
        std::string error;
        EXPECT_TRUE(pw::headless::ParseEventScript(script, parsed, error)) << error;
        int32_t frames = 0;
        for (auto& e : parsed.events) {
            frames += e.kind == Kind::WaitIdle;
            Push(std::move(e));
        }
        std::vector<std::string> out;
        for (int32_t i = 0; i < frames; ++i) out.push_back(Frame(ms));
        return out;
    }

    static std::string Joined(const std::vector<std::string>& frames) {
        std::string text;
        for (size_t i = 0; i < frames.size(); ++i) text += "-- frame " + std::to_string(i + 1) + "\n" + frames[i];
        return text;
    }

    // The frames against tests/partsengine/golden/<name>.txt.
    static void ExpectGolden(const std::string& name, const std::vector<std::string>& frames) {
        // Not __FILE__: the build names sources relative to its own folder, and tests run elsewhere.
        const std::filesystem::path path = std::filesystem::path(TAMSEL_GUIINPUT_GOLDEN) / (name + ".txt");
        const std::string text = Joined(frames);
        if (std::getenv("TAMSEL_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "no golden file " << path;
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(text, golden.str()) << "golden " << name;
    }

    // The number of lines of the text holding every piece.
    static int32_t Count(const std::string& text, const std::vector<std::string>& pieces) {
        int32_t n = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            bool all = true;
            for (const auto& p : pieces) all = all && line.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
    // A message line's start: the part number as the list prints it.
    static std::string From(int32_t number) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%10d : ", number);
        return buffer;
    }
};

}  // namespace guiinputtest
