// A game folder for the sound engine's tests: a headless host on a virtual clock, the archive
// factory, the main EX reader list made from EX text written here in UTF-8, the capture device
// with stepped threads, and helpers that write sound files, archives and debug folders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfactory.h"
#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/savedata/savedata.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/engine/soundengine.h"
#include "sound/output/directsound.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/soundcheck/utf8ex.h"
#include "tools/wavgen/wavgen.h"
#include "tools/zpkpack/zpkpack.h"

namespace soundtest {

// The binary image of EX text given in UTF-8.
inline std::vector<uint8_t> EXImage(const std::string& utf8) {
    std::vector<uint8_t> image;
    std::string error;
    if (!soundcheck::EXImageFromUtf8(utf8, image, error)) ADD_FAILURE() << "EX text does not parse: " << error;
    return image;
}

// Groups 0..7 at full volume; 7 answers to voice group 2. Internal levels left at their defaults.
inline const char* kGroupTable =
    "Ｅ＿サウンドグループ設定 (key int 番号, float デフォルトボリューム, int 対応音声グループ番号 = -1)\n"
    "{\n 0, 1.0\n 1, 1.0\n 2, 1.0\n 3, 1.0\n 4, 1.0\n 5, 1.0\n 6, 1.0\n 7, 1.0, 2\n}\n";

inline common::CInterfacePtr<IEXReaderList>& MainList() {
    static common::CInterfacePtr<IEXReaderList> list;
    return list;
}
inline common::CInterfacePtr<IEXReaderList> MainListSource() { return MainList(); }

inline std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
}
inline void RecordNotice(std::string_view text) { Notices().emplace_back(text); }

// A 16-bit stereo 44.1 kHz DC sound of `ms` milliseconds.
inline std::vector<uint8_t> DcWav(uint32_t ms, std::optional<std::pair<uint32_t, uint32_t>> loop = {}) {
    return wavgen::MakeWav({wavgen::Wave::DC, 2, 16, 44100, 44100 * ms / 1000}, loop);
}

class SoundTest : public testsupport::TempDirTest {
protected:
    SoundTest() : TempDirTest("sound") {}

    void SetUp() override {
        Notices().clear();
        usernotice::SDialogForms forms;
        forms.error = &RecordNotice;
        usernotice::SetDialogForms(&forms);
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
        zpkfactory::CreateZPKFactory();
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), m_game));
        savedata::SetSaveFolder(m_game + "\\Save\\");
        std::filesystem::create_directories(N("Save"));
        SetEX(kGroupTable);
    }

    void TearDown() override {
        fenno::DestroySoundEngine();
        m_host.reset();
        zpkfactory::DestroyZPKFactory();
        MainList().Reset();
        fenno::SetOutputSettings({});
        savedata::SetSaveFolder("");
    }

    // The main EX file's text (UTF-8); takes effect at the next start.
    void SetEX(const std::string& utf8) {
        std::vector<uint8_t> image = EXImage(utf8);
        MainList() = exfile::CreateEXReaderList();
        auto reader = exfile::CreateEXReaderFromBinary(reinterpret_cast<const char*>(image.data()),
                                                       static_cast<int32_t>(image.size()));
        ASSERT_TRUE(reader.IsValid());
        MainList()->AddBack(reader.Get());
    }

    void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
        Touch(rel, std::string(bytes.begin(), bytes.end()));
    }
    // codeSound.zpk (or Voice) from entries.
    void Archive(const std::vector<zpkpack::SEntry>& entries, const std::string& file = "codeSound.zpk") {
        std::string error;
        ASSERT_TRUE(zpkpack::WriteArchive(N(file).string(), entries, zpkpack::SOptions(), &error)) << error;
    }
    // A "timemap_" entry holding a SoundInfo table given as EX text rows.
    static zpkpack::SEntry TimeMap(const std::string& name, const std::string& table) { return {name, EXImage(table)}; }

    // Makes the host (withholding the GUIDs given) and a new engine; does not start it.
    void MakeHost(bool debug = false, std::vector<common::GUID> withheld = {}) {
        fenno::DestroySoundEngine();
        m_host.reset();
        testing_shell::SHostSettings settings;
        settings.gameFolder = m_game;
        settings.saveFolder = m_game + "\\";
        settings.debugMode = debug;
        settings.answerTimer = true;
        settings.answerWindow = true;
        m_host = std::make_unique<testing_shell::FakeHost>(settings);
        m_host->Install();
        // Like the main system, each answer is a new reference for the caller.
        m_host->Answer(iid::IEXReaderList, [] { return static_cast<void*>(MainListSource().Detach()); });
        for (const auto& g : withheld) m_host->Withhold(g);
        fenno::CreateSoundEngine();
    }
    // Host and engine, started.
    void Start(bool debug = false) {
        MakeHost(debug);
        ASSERT_TRUE(Engine()->Init());
        Device()->GetCapture()->SetRecording(true);
    }

    fenno::CFennoSoundEngine* Engine() { return fenno::GetSoundEngine(); }
    fenno::CSoundChannelManager* Channels() { return Engine()->GetChannelManager(); }
    fenno::CDirectSound* Device() { return dynamic_cast<fenno::CDirectSound*>(Engine()->GetBufferFactory()); }
    void Advance(uint32_t ms) { Device()->Advance(m_clock, ms); }
    fenno::ISoundBuffer* Buffer(int32_t handle) {
        fenno::CSoundChannel* c = Channels()->Table().Find(handle);
        return c ? c->GetBuffer() : nullptr;
    }
    float VolumeOf(int32_t handle) {
        fenno::ISoundBuffer* b = Buffer(handle);
        return b ? b->GetVolume() : -1.0f;
    }
    // The left samples captured since the last call.
    std::vector<int16_t> TakeLeft() {
        std::vector<int16_t> all = Device()->GetCapture()->TakeSamples(), left;
        for (size_t i = 0; i < all.size(); i += 2) left.push_back(all[i]);
        return left;
    }

    platform::VirtualClock m_clock{5000};
    platform::ScopedClock m_scoped{m_clock};
    testing_shell::ShellStateGuard m_guard;
    std::string m_game;
    std::unique_ptr<testing_shell::FakeHost> m_host;
};

}  // namespace soundtest
