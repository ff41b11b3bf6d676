// The output side: mixer arithmetic, the device, whole-sound and streaming buffers, heard
// through the in-memory capture with stepped threads on a virtual clock.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/data/sounddatawav.h"
#include "sound/output/bufferthread.h"
#include "sound/output/directsound.h"
#include "sound/output/mixer.h"
#include "tests/support/shell_fakes.h"
#include "tools/wavgen/wavgen.h"

namespace {

using common::CInterfacePtr;
using fenno::ISoundBuffer;

std::vector<std::string> g_notices;
void RecordNotice(std::string_view text) { g_notices.emplace_back(text); }

class ClockTimer final : public ITimer {
public:
    int32_t GetTime() override { return static_cast<int32_t>(platform::GetMilliseconds() - m_origin); }

private:
    uint32_t m_origin = platform::GetMilliseconds();
};

using FakeWindow = testing_shell::FakeMainWindow;

// One frame of 16-bit stereo left in `left`, right in `right` of the capture.
struct SFrame {
    int16_t left;
    int16_t right;
    bool operator==(const SFrame&) const = default;
};

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        g_notices.clear();
        usernotice::SDialogForms forms;
        forms.error = &RecordNotice;
        usernotice::SetDialogForms(&forms);
        m_main.Answer(iid::ITimer, static_cast<ITimer*>(&m_timer));
        m_main.Answer(iid::IMainWindow, static_cast<IMainWindow*>(&m_window));
        mainsystem::SetMainSystem(&m_main);
    }
    void TearDown() override { fenno::SetOutputSettings({}); }

    // A factory on the capture (or on no device), threads stepped.
    fenno::CDirectSound* Open(fenno::ds::SinkKind sink = fenno::ds::SinkKind::Capture) {
        fenno::SetOutputSettings({sink, 10, true});
        m_factory = fenno::CreateSoundBufferFactory();
        auto* factory = static_cast<fenno::CDirectSound*>(m_factory.Get());
        if (factory && factory->GetCapture()) factory->GetCapture()->SetRecording(true);
        return factory;
    }
    fenno::CDirectSound* Factory() { return static_cast<fenno::CDirectSound*>(m_factory.Get()); }

    CInterfacePtr<ISoundBuffer> Buffer(bool streaming) {
        return CInterfacePtr<ISoundBuffer>(m_factory->CreateBuffer(streaming));
    }

    struct SLoaded {
        CInterfacePtr<ISoundData> data;
        CInterfacePtr<IWaveFormat> format;
    };
    static SLoaded Load(const std::vector<uint8_t>& wav) {
        SLoaded l{CInterfacePtr<ISoundData>(new fenno::CSoundDataWav),
                  CInterfacePtr<IWaveFormat>(new fenno::CWaveFormat)};
        if (!l.data->LoadMemory(wav.data(), static_cast<uint32_t>(wav.size())) || !l.data->GetFormat(l.format.Get()))
            ADD_FAILURE() << "fixture does not load";
        return l;
    }

    void Advance(uint32_t ms) { Factory()->Advance(m_clock, ms); }

    std::vector<SFrame> Captured() {
        const auto& s = Factory()->GetCapture()->GetSamples();
        std::vector<SFrame> out(s.size() / 2);
        for (size_t i = 0; i < out.size(); ++i) out[i] = {s[2 * i], s[2 * i + 1]};
        return out;
    }

    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scoped{m_clock};
    testing_shell::ShellStateGuard m_guard;
    testing_shell::FakeMainSystem m_main;
    ClockTimer m_timer;
    FakeWindow m_window;
    CInterfacePtr<fenno::ISoundBufferFactory> m_factory;
};

// 16-bit stereo counter frames: left = n, right = n + 256.
SFrame Counter(uint32_t n) {
    return {static_cast<int16_t>(static_cast<uint16_t>(n)), static_cast<int16_t>(static_cast<uint16_t>(n + 0x100))};
}

// The expected frames of a 16-bit stereo 44100 Hz counter played from `from` to `to`.
void AppendCounter(std::vector<SFrame>& out, uint32_t from, uint32_t to) {
    for (uint32_t n = from; n < to; ++n) out.push_back(Counter(n));
}

const wavgen::SPcm kCounter100ms{wavgen::Wave::Counter, 2, 16, 44100, 4410};

TEST(Volume, HundredthsOfADecibel) {
    // Levels below 10^-5 stay at the buffer's lowest value: past it the buffer would refuse them.
    const struct {
        float volume;
        int32_t mB;
    } cases[] = {{1.0f, 0},       {2.0f, 0},       {0.5f, -602},    {0.1f, -2000},   {0.0f, -10000},
                 {-0.5f, -10000}, {1e-5f, -10000}, {5e-6f, -10000}, {1e-6f, -10000}, {1e-9f, -10000}};
    for (const auto& c : cases) EXPECT_EQ(fenno::VolumeToMillibels(c.volume), c.mB) << c.volume;
    EXPECT_EQ(fenno::VolumeToMillibels(std::numeric_limits<float>::quiet_NaN()), -10000);  // silence
    EXPECT_EQ(fenno::GainFromMillibels(0), 65536);
    EXPECT_EQ(fenno::GainFromMillibels(-602), 32770);  // 10^(-602/2000) in Q16
    EXPECT_EQ(fenno::GainFromMillibels(-2000), 6554);
    EXPECT_EQ(fenno::GainFromMillibels(-10000), 0);
}

TEST(Mixer, ConvertsDuplicatesDoublesAndSaturates) {
    // 8-bit mono at 22050 Hz: (u - 128) << 8 on both sides, each source frame followed by the
    // mean of it and the next; the last one held.
    const uint8_t u8[] = {128, 192, 0};
    fenno::SVoice v;
    v.data = u8;
    v.frames = 3;
    v.channels = 1;
    v.bits = 8;
    v.halfRate = true;
    std::vector<int32_t> acc(16, 0);
    EXPECT_TRUE(fenno::MixVoice(v, acc.data(), 8));
    const std::vector<int32_t> expected{0,      0,      8192,   8192,   16384, 16384, -8192, -8192,
                                        -32768, -32768, -32768, -32768, 0,     0,     0,     0};
    EXPECT_EQ(acc, expected);
    // A looping voice pairs its last frame with the first.
    v.position = 2;
    v.half = false;
    v.looping = true;
    std::fill(acc.begin(), acc.end(), 0);
    EXPECT_FALSE(fenno::MixVoice(v, acc.data(), 3));
    EXPECT_EQ(acc[2], (-32768 + 0) >> 1);
    EXPECT_EQ(acc[4], 0);
    // Two full-scale voices clamp once, after the sum; a gain halves.
    const int16_t loud[] = {30000, -30000};
    fenno::SVoice a;
    a.data = reinterpret_cast<const uint8_t*>(loud);
    a.frames = 1;
    fenno::SVoice b = a;
    b.gain = fenno::GainFromMillibels(-602);
    std::vector<int32_t> sum(2, 0);
    fenno::MixVoice(a, sum.data(), 1);
    fenno::MixVoice(b, sum.data(), 1);
    int16_t out[2];
    fenno::ClampToS16(sum.data(), out, 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(sum[0], 30000 + ((30000 * b.gain) >> 16));
}

TEST(CaptureSink, StepsFollowTheClock) {
    platform::VirtualClock clock(5);
    platform::ScopedClock scoped(clock);
    uint32_t frames = 0;
    int steps = 0;
    platform::audio::CaptureSink sink([&](int16_t*, uint32_t n) { frames += n; }, 10, [&] { ++steps; });
    sink.Advance(clock, 1005);
    EXPECT_EQ(frames, 44100u);
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(clock.Milliseconds(), 1010u);
    clock.Advance(25);  // RunDue catches up with a clock moved by someone else
    EXPECT_EQ(sink.RunDue(), 3u);
    EXPECT_EQ(frames, 44100u + 3 * 441);
    const auto wav = platform::audio::MakeWaveImage({1, -1, 2, -2});
    ASSERT_EQ(wav.size(), 44u + 8);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(wav[40], 8);
    EXPECT_EQ(wav[46], 0xFF);
}

TEST_F(Output, WholeBufferLoopCountsGiveThatManyCopies) {
    ASSERT_TRUE(Open());
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        Factory()->GetCapture()->TakeSamples();
        auto loaded = Load(wavgen::MakeWav(kCounter100ms));
        auto buffer = Buffer(false);
        ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
        EXPECT_EQ(buffer->GetLoopCount(), 1);
        EXPECT_EQ(buffer->GetLength(), 100);
        buffer->SetLoopCount(count);
        ASSERT_TRUE(buffer->Play());
        EXPECT_TRUE(buffer->IsPlaying());
        Advance(50);
        EXPECT_EQ(buffer->GetPosition(), 50);
        Advance(100 * count + 50);
        EXPECT_FALSE(buffer->IsPlaying());
        std::vector<SFrame> expected;
        for (int i = 0; i < count; ++i) AppendCounter(expected, 0, 4410);
        expected.resize(expected.size() + 4410, SFrame{0, 0});
        EXPECT_EQ(Captured(), expected);
    }
}

TEST_F(Output, WholeBufferEndlessLoopsUntilStopped) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    auto buffer = Buffer(false);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    buffer->SetLoopCount(0);
    ASSERT_TRUE(buffer->Play());
    Advance(1000);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(buffer->GetPosition(), 1000);  // not reduced by passes
    ASSERT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->IsPlaying());
    Advance(100);
    std::vector<SFrame> expected;
    for (int i = 0; i < 10; ++i) AppendCounter(expected, 0, 4410);
    expected.resize(expected.size() + 4410, SFrame{0, 0});
    EXPECT_EQ(Captured(), expected);
}

TEST_F(Output, WholeBufferPlayRulesAndSeek) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    auto buffer = Buffer(false);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    // A seek before Play starts the first pass there; the second starts at 0.
    ASSERT_TRUE(buffer->Seek(50));
    buffer->SetLoopCount(2);
    ASSERT_TRUE(buffer->Play());
    Advance(30);
    // Play while playing: true, no restart.
    EXPECT_TRUE(buffer->Play());
    Advance(220);
    EXPECT_FALSE(buffer->IsPlaying());
    // A second Play after the same SetData plays the loaded sound again.
    buffer->SetLoopCount(1);
    ASSERT_TRUE(buffer->Play());
    Advance(150);
    EXPECT_FALSE(buffer->IsPlaying());
    std::vector<SFrame> expected;
    AppendCounter(expected, 2205, 4410);
    AppendCounter(expected, 0, 4410);
    expected.resize(250 * 441 / 10, SFrame{0, 0});
    AppendCounter(expected, 0, 4410);
    expected.resize(400 * 441 / 10, SFrame{0, 0});
    EXPECT_EQ(Captured(), expected);
}

// A seek past 100 ms places the first pass only: the second pass of a 1 s sound plays whole.
TEST_F(Output, WholeBufferSeekPlacesOnlyTheFirstPass) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav({wavgen::Wave::Counter, 2, 16, 44100, 44100}));
    auto buffer = Buffer(false);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->Seek(500));
    buffer->SetLoopCount(2);
    ASSERT_TRUE(buffer->Play());
    Advance(1700);
    EXPECT_FALSE(buffer->IsPlaying());
    std::vector<SFrame> expected;
    AppendCounter(expected, 22050, 44100);
    AppendCounter(expected, 0, 44100);
    expected.resize(1700 * 441 / 10, SFrame{0, 0});
    EXPECT_EQ(Captured(), expected);
}

TEST_F(Output, WholeBufferRefusesFormatsItCannotPlay) {
    ASSERT_TRUE(Open());
    const wavgen::SPcm bad[] = {{wavgen::Wave::DC, 3, 16, 44100, 100},
                                {wavgen::Wave::DC, 2, 24, 44100, 100},
                                {wavgen::Wave::DC, 2, 16, 48000, 100}};
    for (const auto& pcm : bad) {
        auto loaded = Load(wavgen::MakeWav(pcm));
        EXPECT_FALSE(Buffer(false)->SetData(loaded.data.Get(), loaded.format.Get()));
        EXPECT_FALSE(Buffer(true)->SetData(loaded.data.Get(), loaded.format.Get()));
    }
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(Output, WholeBufferMixesEveryPlayableFormat) {
    // u8 mono at 22050 Hz next to s16 stereo at 44100 Hz at half volume: the mixer's rules.
    ASSERT_TRUE(Open());
    auto small = Load(wavgen::MakeWav({wavgen::Wave::Counter, 1, 8, 22050, 441}));
    auto loud = Load(wavgen::MakeWav({wavgen::Wave::DC, 2, 16, 44100, 882}));
    auto a = Buffer(false);
    auto b = Buffer(false);
    ASSERT_TRUE(a->SetData(small.data.Get(), small.format.Get()));
    ASSERT_TRUE(b->SetData(loud.data.Get(), loud.format.Get()));
    ASSERT_TRUE(b->SetVolume(0.5f));
    EXPECT_FLOAT_EQ(b->GetVolume(), 0.5f);
    ASSERT_TRUE(a->Play());
    ASSERT_TRUE(b->Play());
    Advance(30);
    const auto frames = Captured();
    ASSERT_EQ(frames.size(), 1323u);
    const int32_t dc = (16384 * fenno::GainFromMillibels(-602)) >> 16;
    for (uint32_t k = 0; k < 882; ++k) {
        const int32_t s0 = (static_cast<int32_t>(static_cast<uint8_t>(k / 2)) - 128) * 256;
        const int32_t s1 = (static_cast<int32_t>(static_cast<uint8_t>(std::min(k / 2 + 1, 440u))) - 128) * 256;
        const int32_t s = std::min((k % 2 == 0 ? s0 : (s0 + s1) >> 1) + dc, 32767);
        ASSERT_EQ(frames[k].left, s) << k;
        ASSERT_EQ(frames[k].right, s) << k;
    }
    EXPECT_EQ(frames[900], (SFrame{0, 0}));
}

const wavgen::SPcm kLongCounter{wavgen::Wave::Counter, 2, 16, 44100, 66150};  // 1.5 s

TEST_F(Output, StreamingLoopsBetweenItsPointsWithoutAGap) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    EXPECT_EQ(buffer->GetLoopCount(), 0);
    ASSERT_TRUE(buffer->SetLoopPoints(10000, 30000));
    ASSERT_TRUE(buffer->Play());
    EXPECT_EQ(buffer->GetLength(), 1500);
    Advance(3000);
    EXPECT_TRUE(buffer->IsPlaying());
    std::vector<SFrame> expected;
    AppendCounter(expected, 0, 30000);
    while (expected.size() < 3 * 44100) AppendCounter(expected, 10000, 30000);
    expected.resize(3 * 44100);
    EXPECT_EQ(Captured(), expected);
    // The position wraps back into the loop.
    const int32_t at = buffer->GetPosition();
    EXPECT_GE(at, 10000 * 1000 / 44100);
    EXPECT_LE(at, 30000 * 1000 / 44100 + 1);
    ASSERT_TRUE(buffer->Stop());
    EXPECT_EQ(buffer->GetLength(), 0);
}

TEST_F(Output, StreamingFiniteCountPlaysItsLastHalfThenEnds) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->SetLoopPoints(22050, 66150));
    ASSERT_TRUE(buffer->SetLoopCount(2));
    ASSERT_TRUE(buffer->Play());
    Advance(4000);
    EXPECT_FALSE(buffer->IsPlaying());
    std::vector<SFrame> expected;
    AppendCounter(expected, 0, 66150);
    AppendCounter(expected, 22050, 66150);  // 110250 frames: ends inside a half of the ring
    expected.resize(4 * 44100, SFrame{0, 0});
    const auto captured = Captured();
    EXPECT_EQ(captured, expected);
}

TEST_F(Output, StreamingRefusesEmptyLoopsAndSeeksPastTheEnd) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->SetLoopPoints(100, 100));
    ASSERT_TRUE(buffer->Play());
    Advance(100);
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_NE(m_guard.debugger.find("ループ位置エラー 400 ～ 400"), std::string::npos) << m_guard.debugger;
    const auto frames = Captured();
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const SFrame& f) { return f == SFrame{0, 0}; }));
    // Seeks: past the loop end false; to it (the end, where a sound that is not playing stays)
    // and inside true.
    ASSERT_TRUE(buffer->SetLoopPoints(0, 44100));
    EXPECT_TRUE(buffer->Seek(1000));
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_FALSE(buffer->Seek(1001));
    EXPECT_FALSE(buffer->Seek(-1));
    EXPECT_TRUE(buffer->Seek(999));
}

// An endless loop keeps its position: after every refill of the first half, also one that starts
// at the data's first byte (every third second of a 1.5 s loop).
TEST_F(Output, StreamingPositionsFollowAnEndlessLoop) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->Play());
    for (int32_t t = 100; t <= 6000; t += 100) {
        Advance(100);
        const int32_t lag = (t - buffer->GetPosition()) % 1500;
        EXPECT_TRUE(lag <= 20 || lag >= 1490) << t << ": " << buffer->GetPosition();
    }
}

// Played out to its end, a stream plays again from its start.
TEST_F(Output, AStreamThatPlayedOutPlaysAgain) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->SetLoopCount(1));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Factory()->GetCapture()->TakeSamples();
        ASSERT_TRUE(buffer->Play());
        Advance(1000);
        EXPECT_TRUE(buffer->IsPlaying());
        EXPECT_NEAR(buffer->GetPosition(), 1000, 20);
        Advance(600);
        EXPECT_FALSE(buffer->IsPlaying());
        std::vector<SFrame> expected;
        AppendCounter(expected, 0, 66150);
        expected.resize(1600 * 441 / 10, SFrame{0, 0});
        EXPECT_EQ(Captured(), expected);
    }
}

TEST_F(Output, StreamingSeekPauseAndResume) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->Play());
    Advance(200);
    EXPECT_EQ(buffer->GetPosition(), 200);
    // A seek continues from there: the data after the write cursor is the new place.
    ASSERT_TRUE(buffer->Seek(1000));
    Advance(10);
    Advance(100);
    const int32_t afterSeek = buffer->GetPosition();
    EXPECT_GE(afterSeek, 1090);
    EXPECT_LE(afterSeek, 1120);
    const auto frames = Captured();
    const SFrame last = frames.back();
    EXPECT_GE(static_cast<uint16_t>(last.left), static_cast<uint16_t>(44100 + 90 * 441 / 10 - 1000));
    // Pause: the position stands, nothing is heard, IsPlaying is false.
    ASSERT_TRUE(buffer->Pause());
    EXPECT_FALSE(buffer->Pause());
    EXPECT_TRUE(buffer->IsPaused());
    EXPECT_FALSE(buffer->IsPlaying());
    Advance(10);
    const int32_t paused = buffer->GetPosition();
    Factory()->GetCapture()->TakeSamples();
    Advance(500);
    EXPECT_EQ(buffer->GetPosition(), paused);
    const auto silent = Captured();
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](const SFrame& f) { return f == SFrame{0, 0}; }));
    ASSERT_TRUE(buffer->Resume());
    EXPECT_FALSE(buffer->Resume());
    Advance(100);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_GE(buffer->GetPosition(), paused + 90);
    EXPECT_LE(buffer->GetPosition(), paused + 110);
}

// The device plays what it already holds for its write lead before a seek's data is heard; the
// position stays at the place sought meanwhile (not the lead before it), so a time saved right
// after a seek, or a resumed movie's clock, is the time sought.
TEST_F(Output, AStreamStaysAtTheSeekUntilItIsHeard) {
    ASSERT_TRUE(Open());
    auto loaded = Load(wavgen::MakeWav(kLongCounter));
    auto buffer = Buffer(true);
    ASSERT_TRUE(buffer->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(buffer->Play());
    Advance(200);
    ASSERT_TRUE(buffer->Seek(1000));
    EXPECT_EQ(buffer->GetPosition(), 1000);
    for (int32_t ms = 1; ms <= 30; ++ms) {
        Advance(1);
        EXPECT_GE(buffer->GetPosition(), 1000) << ms;
        EXPECT_LE(buffer->GetPosition(), 1000 + ms) << ms;
    }
    Advance(100);
    EXPECT_NEAR(buffer->GetPosition(), 1120, 20);
}

TEST_F(Output, WithoutADeviceEverythingKeepsTimeSilently) {
    ASSERT_TRUE(Open(fenno::ds::SinkKind::Fail));
    EXPECT_FALSE(Factory()->HasDevice());
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_NE(g_notices[0].find(common::Cp932("DirectSoundの初期化に失敗しました")), std::string::npos);
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    auto whole = Buffer(false);
    ASSERT_TRUE(whole->SetData(loaded.data.Get(), loaded.format.Get()));
    EXPECT_TRUE(whole->Seek(10));
    whole->SetLoopCount(2);
    ASSERT_TRUE(whole->Play());
    Advance(60);
    EXPECT_EQ(whole->GetPosition(), 60);
    EXPECT_TRUE(whole->IsPlaying());
    Advance(200);
    EXPECT_FALSE(whole->IsPlaying());

    auto streamed = Load(wavgen::MakeWav(kLongCounter));
    auto stream = Buffer(true);
    ASSERT_TRUE(stream->SetData(streamed.data.Get(), streamed.format.Get()));
    ASSERT_TRUE(stream->SetLoopCount(1));
    ASSERT_TRUE(stream->Play());
    Advance(700);
    EXPECT_GE(stream->GetPosition(), 690);
    EXPECT_LE(stream->GetPosition(), 710);
    EXPECT_TRUE(stream->Seek(100));
    EXPECT_TRUE(stream->SetVolume(0.3f));
    Advance(3000);
    EXPECT_FALSE(stream->IsPlaying());  // a finite stream ends without a device too
    ASSERT_TRUE(stream->Play());
    EXPECT_TRUE(stream->Stop());
    EXPECT_TRUE(whole->Stop());
    EXPECT_EQ(g_notices.size(), 1u);
}

// No sound device (SDL opens none) is not the device layer failing: one trace line says why, no
// notice stops the start, and the sound is mixed into the in-memory sink, keeping time.
TEST_F(Output, WithoutASoundDeviceTheGameRunsSilently) {
    const char* const kDriver = "SDL_AUDIODRIVER";
    const char* before = std::getenv(kDriver);
    const std::string kept = before ? before : "";
    setenv(kDriver, "tamsel-no-such-driver", 1);
    fenno::CDirectSound* factory = Open(fenno::ds::SinkKind::Device);
    if (before)
        setenv(kDriver, kept.c_str(), 1);
    else
        unsetenv(kDriver);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasDevice());
    EXPECT_TRUE(g_notices.empty());
    const std::string& trace = m_guard.debugger;
    const size_t at = trace.find("audio device: ");
    ASSERT_NE(at, std::string::npos) << trace;
    EXPECT_EQ(trace.find("audio device: ", at + 1), std::string::npos) << trace;
    ASSERT_NE(factory->GetCapture(), nullptr);
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    auto whole = Buffer(false);
    ASSERT_TRUE(whole->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(whole->Play());
    Advance(60);
    EXPECT_EQ(whole->GetPosition(), 60);
    Advance(200);
    EXPECT_FALSE(whole->IsPlaying());
    std::vector<SFrame> expected;
    AppendCounter(expected, 0, 4410);
    const auto frames = Captured();
    ASSERT_GE(frames.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frames.begin()));
}

TEST_F(Output, DeviceLostNoticeShowsOnce) {
    ASSERT_TRUE(Open());
    fenno::ds::GetDeviceControl(Factory()->GetDevice())->SetLost(true);
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Buffer(false)->SetData(loaded.data.Get(), loaded.format.Get()));
        EXPECT_FALSE(Buffer(true)->SetData(loaded.data.Get(), loaded.format.Get()));
    }
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(
        g_notices[0],
        common::Cp932("DirectSoundのデバイスが消失しました\nサウンドカードが正しく動作していない可能性があります\n"));
}

// A mixed scene of several formats, pauses and seeks: the capture comes out byte for byte the
// same every time.
TEST_F(Output, CapturesAreTheSameOnEveryRun) {
    std::vector<std::vector<int16_t>> runs;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(Open());
        auto voice = Load(wavgen::MakeWav({wavgen::Wave::Sine, 1, 8, 22050, 5000}));
        auto effect = Load(wavgen::MakeWav({wavgen::Wave::Impulse, 2, 16, 44100, 3000}));
        auto music = Load(wavgen::MakeWav({wavgen::Wave::Sine, 2, 16, 44100, 30000}));
        auto a = Buffer(false);
        auto b = Buffer(false);
        auto c = Buffer(true);
        ASSERT_TRUE(a->SetData(voice.data.Get(), voice.format.Get()));
        ASSERT_TRUE(b->SetData(effect.data.Get(), effect.format.Get()));
        ASSERT_TRUE(c->SetData(music.data.Get(), music.format.Get()));
        c->SetVolume(0.7f);
        c->Play();
        Advance(120);
        a->SetLoopCount(3);
        a->Play();
        Advance(33);
        b->Play();
        c->Pause();
        Advance(240);
        c->Resume();
        c->Seek(300);
        Advance(900);
        a->Stop();
        Advance(200);
        runs.push_back(Factory()->GetCapture()->TakeSamples());
        m_factory.Reset();
    }
    EXPECT_EQ(runs[0].size(), 149u * 441 * 2);  // whole steps only
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST_F(Output, ThreadsOfTheirOwnStartAndStop) {
    fenno::SetOutputSettings({fenno::ds::SinkKind::Fail, 10, false});
    m_factory = fenno::CreateSoundBufferFactory();
    auto loaded = Load(wavgen::MakeWav(kCounter100ms));
    auto streamed = Load(wavgen::MakeWav(kCounter100ms));
    auto whole = Buffer(false);
    auto stream = Buffer(true);
    ASSERT_TRUE(whole->SetData(loaded.data.Get(), loaded.format.Get()));
    ASSERT_TRUE(stream->SetData(streamed.data.Get(), streamed.format.Get()));
    whole->SetLoopCount(0);
    ASSERT_TRUE(whole->Play());
    ASSERT_TRUE(stream->Play());
    EXPECT_TRUE(whole->IsPlaying());
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_TRUE(whole->Stop());
    EXPECT_TRUE(stream->Stop());
    EXPECT_FALSE(whole->IsPlaying());
    EXPECT_FALSE(stream->IsPlaying());
    // A pass ends on the timer: the thread sees the virtual time move (in small steps, since it
    // may start after the first ones).
    whole->SetLoopCount(1);
    ASSERT_TRUE(whole->Play());
    for (int i = 0; i < 5000 && whole->IsPlaying(); ++i) {
        m_clock.Advance(1);
        platform::SystemClock().Sleep(1);
    }
    EXPECT_FALSE(whole->IsPlaying());
    // Released while it loops: the buffer ends its thread instead of waiting for it for ever.
    whole->SetLoopCount(0);
    ASSERT_TRUE(whole->Play());
    whole.Reset();
}

// A streaming body asks for long waits: each wake of its thread costs a context switch.
TEST(BufferThread, AThreadOfItsOwnWaitsWhatItsBodyAsks) {
    struct SBody final : fenno::IBufferThreadBody {
        std::atomic<uint32_t> waited{0};
        bool Begin() override { return true; }
        bool Step(uint32_t waitMs, bool* woken) override {
            *woken = false;
            waited = waitMs;
            return false;
        }
        void End() override {}
        uint32_t GetPollMs() override { return 37; }
    } body;
    fenno::CBufferThread thread(nullptr);
    ASSERT_TRUE(thread.Start(&body));
    ASSERT_TRUE(thread.Wait(60000));
    EXPECT_EQ(body.waited.load(), 37u);
}

TEST_F(Output, HostileSizesAndLoopPointsAreSurvived) {
    ASSERT_TRUE(Open());
    // A header claiming 2 GiB of samples over four bytes: the data is cut to the bytes that are
    // there, so the buffer allocates for those alone.
    const auto lying =
        wavgen::BuildRiff({{"fmt ", wavgen::FmtBody(2, 16, 44100), {}}, {"data", {1, 2, 3, 4}, 0x7FFFFFF0}});
    auto loaded = Load(lying);
    EXPECT_EQ(loaded.data->GetSize(), 4u);
    EXPECT_TRUE(Buffer(false)->SetData(loaded.data.Get(), loaded.format.Get()));
    EXPECT_TRUE(g_notices.empty());
    // Loop points moved below the position while streaming: the next refill wraps to the new
    // start instead of reading a negative count.
    auto music = Load(wavgen::MakeWav(kLongCounter));
    auto stream = Buffer(true);
    ASSERT_TRUE(stream->SetData(music.data.Get(), music.format.Get()));
    ASSERT_TRUE(stream->Play());
    Advance(600);
    ASSERT_TRUE(stream->SetLoopPoints(1000, 5000));
    Factory()->GetCapture()->TakeSamples();
    Advance(2000);
    EXPECT_TRUE(stream->IsPlaying());
    const auto frames = Captured();
    const auto last = static_cast<uint16_t>(frames.back().left);
    EXPECT_GE(last, 1000);
    EXPECT_LT(last, 5000);
    // An empty range set while playing ends the stream rather than wrapping for ever.
    ASSERT_TRUE(stream->SetLoopPoints(3000, 3000));
    Advance(2000);
    EXPECT_FALSE(stream->IsPlaying());
}

}  // namespace
