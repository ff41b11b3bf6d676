// A streamed sound keeps time under every sink the program may play into, whether the game pumps
// its window or sleeps: played, sought to 0 right after it starts, sought to its end, looped.
// Sinks: the capture stepped with the buffer threads on a virtual clock (--pcm-out); the
// in-memory sink of a headless run on the real clock; the same where SDL opens no device; SDL's
// dummy driver and its disk driver (a device whose thread pulls in real time, writing to a file).
// Every row runs on a machine without a sound card. Times are checked against the clock the sink
// follows with wide margins: a sound must not end early, must end, and its position must follow.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "platform/clock.h"
#include "sound/data/sounddatawav.h"
#include "sound/output/directsound.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/wavgen/wavgen.h"

namespace {

using common::CInterfacePtr;
using fenno::ISoundBuffer;

class ClockTimer final : public ITimer {
public:
    int32_t GetTime() override { return static_cast<int32_t>(platform::GetMilliseconds()); }
};

enum class Sink { Stepped, InMemory, NoDevice, SdlDummy, SdlDisk };
enum class Wait { Pumps, Sleeps };

struct SRow {
    Sink sink;
    Wait wait;
    const char* name;
};

void PrintTo(const SRow& row, std::ostream* os) { *os << row.name; }

// One streamed sound of the table, sampled after every wait.
struct SCase {
    const char* name;
    int32_t loopCount;
    bool seekToZero;      // right after Play
    int32_t seekToEndAt;  // ms after Play, or -1
    int32_t endsAt;       // where it should end, ms after Play
};
struct SRun {
    SCase c;
    CInterfacePtr<ISoundBuffer> buffer;
    std::optional<int32_t> ended;  // ms after Play when it was first seen stopped
    int32_t lastPosition = 0;
    bool wrapped = false;
};

class StreamTime : public testsupport::TempDirTest, public ::testing::WithParamInterface<SRow> {
protected:
    StreamTime() : TempDirTest("streamtime") {}

    void SetUp() override {
        m_main.Answer(iid::ITimer, static_cast<ITimer*>(&m_timer));
        m_main.Answer(iid::IMainWindow, static_cast<IMainWindow*>(&m_window));
        mainsystem::SetMainSystem(&m_main);
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        if (driver) m_driverBefore = driver;
        const SRow row = GetParam();
        if (row.sink == Sink::Stepped) m_scoped.emplace(m_clock);
        switch (row.sink) {
        case Sink::NoDevice: setenv("SDL_AUDIODRIVER", "tamsel-no-such-driver", 1); break;
        case Sink::SdlDummy: setenv("SDL_AUDIODRIVER", "dummy", 1); break;
        case Sink::SdlDisk:
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", N("disk.raw").c_str(), 1);
            break;
        default: break;
        }
        const bool device = row.sink == Sink::NoDevice || row.sink == Sink::SdlDummy || row.sink == Sink::SdlDisk;
        fenno::SetOutputSettings(
            {device ? fenno::ds::SinkKind::Device : fenno::ds::SinkKind::Capture, 10, row.sink == Sink::Stepped});
        m_factory = fenno::CreateSoundBufferFactory();
    }
    void TearDown() override {
        m_factory.Reset();
        fenno::SetOutputSettings({});
        if (m_driverBefore)
            setenv("SDL_AUDIODRIVER", m_driverBefore->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    fenno::CDirectSound* Factory() { return static_cast<fenno::CDirectSound*>(m_factory.Get()); }
    uint32_t Now() { return platform::GetMilliseconds(); }

    // What the game does between two looks: a frame of its window, or a sleep.
    void Wait(uint32_t ms) {
        if (GetParam().sink == Sink::Stepped) {
            // As the --pcm-out clock's sleep moves the capture, or as the window's pump steps it.
            if (GetParam().wait == Wait::Sleeps) {
                Factory()->Advance(m_clock, ms);
            } else {
                m_clock.Advance(ms);
                Factory()->Pump();
            }
            return;
        }
        platform::Sleep(ms);
        if (GetParam().wait == Wait::Pumps) Factory()->Pump();
    }

    platform::VirtualClock m_clock{7000};
    std::optional<platform::ScopedClock> m_scoped;
    testing_shell::ShellStateGuard m_guard;
    testing_shell::FakeMainSystem m_main;
    ClockTimer m_timer;
    testing_shell::FakeMainWindow m_window;
    CInterfacePtr<fenno::ISoundBufferFactory> m_factory;
    std::optional<std::string> m_driverBefore;
};

TEST_P(StreamTime, AStreamedSecondPlaysSeeksAndLoopsInTime) {
    const SRow row = GetParam();
    ASSERT_NE(Factory(), nullptr);
    ASSERT_TRUE(Factory()->HasDevice());
    // The row's sink is the one asked for: a capture only when stepped, the device's reason
    // traced only where SDL has no device.
    EXPECT_EQ(Factory()->GetCapture() != nullptr, row.sink == Sink::Stepped);
    EXPECT_EQ(m_guard.debugger.find("audio device: ") != std::string::npos, row.sink == Sink::NoDevice)
        << m_guard.debugger;
    // Real time gives way to a busy machine: a sound may end or move late, never early.
    const bool stepped = row.sink == Sink::Stepped;
    const int32_t early = stepped ? 30 : 60;
    const int32_t late = stepped ? 40 : 3000;

    const std::vector<uint8_t> wav = wavgen::MakeWav({wavgen::Wave::Sine, 2, 16, 44100, 44100});
    const SCase table[] = {{"play", 1, false, -1, 1000},
                           {"seek to 0 right after play", 1, true, -1, 1000},
                           {"seek to the end", 1, false, 300, 300},
                           {"two passes", 2, false, -1, 2000}};
    std::vector<SRun> cases;
    for (const SCase& c : table) cases.push_back({c, {}, {}, 0, false});
    std::vector<CInterfacePtr<ISoundData>> data;
    std::vector<CInterfacePtr<IWaveFormat>> formats;
    for (SRun& c : cases) {
        data.emplace_back(new fenno::CSoundDataWav);
        formats.emplace_back(new fenno::CWaveFormat);
        ASSERT_TRUE(data.back()->LoadMemory(wav.data(), static_cast<uint32_t>(wav.size())));
        ASSERT_TRUE(data.back()->GetFormat(formats.back().Get()));
        c.buffer.Attach(m_factory->CreateBuffer(true));
        ASSERT_TRUE(c.buffer->SetData(data.back().Get(), formats.back().Get()));
        ASSERT_TRUE(c.buffer->SetLoopCount(c.c.loopCount));
    }
    const uint32_t start = Now();
    for (SRun& c : cases) {
        ASSERT_TRUE(c.buffer->Play());
        if (c.c.seekToZero) {
            EXPECT_TRUE(c.buffer->Seek(0)) << c.c.name;
        }
    }
    // Each reading is taken between two clock readings, so that a test thread kept waiting by a
    // busy machine cannot make a sound look early.
    const auto since = [&] { return static_cast<int32_t>(Now() - start); };
    for (int look = 0; look < 600; ++look) {
        Wait(20);
        bool allEnded = true;
        for (SRun& c : cases) {
            if (c.ended) continue;
            if (c.c.seekToEndAt >= 0 && since() >= c.c.seekToEndAt) {
                // The end of the last pass: stopped at once, as after playing out.
                c.c.endsAt = since();
                EXPECT_TRUE(c.buffer->Seek(1000)) << c.c.name;
                EXPECT_FALSE(c.buffer->IsPlaying()) << c.c.name;
                c.c.seekToEndAt = -1;
            }
            const int32_t before = since();
            const bool playing = c.buffer->IsPlaying();
            const int32_t position = c.buffer->GetPosition();
            const int32_t after = since();
            if (!playing) {
                c.ended = after;
                EXPECT_EQ(position, 0) << c.c.name;
                continue;
            }
            allEnded = false;
            // Never ahead of the clock, nor far behind it (in the pass the sound is in: the
            // second once its position went back).
            if (position < c.lastPosition) c.wrapped = true;
            const int32_t pass = c.wrapped ? 1000 : 0;
            EXPECT_GE(after - pass - position, -early) << c.c.name << " at " << after << ": " << position;
            EXPECT_LE(before - pass - position, late) << c.c.name << " at " << before << ": " << position;
            c.lastPosition = position;
        }
        if (allEnded) break;
    }
    for (const SRun& c : cases) {
        SCOPED_TRACE(c.c.name);
        ASSERT_TRUE(c.ended.has_value()) << "still playing";
        EXPECT_GE(*c.ended, c.c.endsAt - early);
        EXPECT_LE(*c.ended, c.c.endsAt + late);
    }
    EXPECT_TRUE(cases[3].wrapped) << "the second pass starts again from 0";
}

INSTANTIATE_TEST_SUITE_P(Sinks, StreamTime,
                         ::testing::Values(SRow{Sink::Stepped, Wait::Pumps, "SteppedCapturePumped"},
                                           SRow{Sink::Stepped, Wait::Sleeps, "SteppedCaptureSleeping"},
                                           SRow{Sink::InMemory, Wait::Pumps, "InMemoryPumped"},
                                           SRow{Sink::InMemory, Wait::Sleeps, "InMemorySleeping"},
                                           SRow{Sink::NoDevice, Wait::Pumps, "NoDevicePumped"},
                                           SRow{Sink::NoDevice, Wait::Sleeps, "NoDeviceSleeping"},
                                           SRow{Sink::SdlDummy, Wait::Pumps, "SdlDummyPumped"},
                                           SRow{Sink::SdlDummy, Wait::Sleeps, "SdlDummySleeping"},
                                           SRow{Sink::SdlDisk, Wait::Pumps, "SdlDiskPumped"},
                                           SRow{Sink::SdlDisk, Wait::Sleeps, "SdlDiskSleeping"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
