// The WAV of a --pcm-out run, written as the sound comes: memory held to a buffer, every end of the
// list leaves it whole, a game that never started leaves an earlier file as it was, the format's
// bound and a failed write.
#include "shell/mainsystem/soundcapture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/endstores.h"
#include "platform/audio.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

namespace {

using mainsystem::CCaptureFile;
using mainsystem::kCaptureBufferBytes;

constexpr size_t kStepSamples = 441 * 2;  // one 10 ms capture step

// Samples that differ from step to step, so a lost or doubled step shows.
std::vector<int16_t> Step(int n) {
    std::vector<int16_t> s(kStepSamples);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(n * 31 + static_cast<int>(i) * 7 - 20000);
    return s;
}

// The file is a WAV header whose sizes are the file's, followed by exactly `samples`.
void ExpectWave(const std::string& bytes, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> want = platform::audio::MakeWaveImage(samples);
    ASSERT_EQ(bytes.size(), want.size());
    EXPECT_TRUE(bytes == std::string(want.begin(), want.end()));
}

class CaptureFileTest : public testsupport::TempDirTest {
protected:
    CaptureFileTest() : TempDirTest("capturefile") { platform::SetConsoleCapture(&m_console); }
    ~CaptureFileTest() override {
        platform::SetConsoleCapture(nullptr);
        platform::files::SetWriteFaultForTests(-1);
    }

    std::unique_ptr<CCaptureFile> Make(uint32_t maxDataBytes = platform::audio::kMaxWaveDataBytes) {
        return std::make_unique<CCaptureFile>("okbrun", "x.wav", E(N("x.wav")), maxDataBytes);
    }
    std::filesystem::path Part(const CCaptureFile& file) const { return file.PartPath(); }
    // What is in the folder besides the earlier target.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
        return names;
    }

    std::string m_console;
};

TEST_F(CaptureFileTest, GoesToTheFileAsItComesHoldingNoMoreThanItsBuffer) {
    auto file = Make();
    file->Open();
    file->MarkStarted();
    std::vector<int16_t> all;
    const int steps = static_cast<int>(10 * kCaptureBufferBytes / (kStepSamples * 2));
    for (int n = 0; n < steps; ++n) {
        const std::vector<int16_t> s = Step(n);
        file->Append(s.data(), s.size());
        all.insert(all.end(), s.begin(), s.end());
        ASSERT_EQ(file->DataBytes(), all.size() * 2);
        const uint64_t onDisk = std::filesystem::file_size(Part(*file));
        ASSERT_GE(onDisk + kCaptureBufferBytes, platform::audio::kWaveHeaderBytes + file->DataBytes()) << "step " << n;
    }
    EXPECT_FALSE(std::filesystem::exists(N("x.wav"))) << "in place before the run ended";
    ASSERT_TRUE(file->Close()) << file->LastError();
    ExpectWave(Slurp(N("x.wav")), all);
    EXPECT_EQ(Left(), std::vector<std::string>{"x.wav"});
}

// The forced ends never come back to the program's own end: their walk of the list completes the
// file, as often as it comes, and a later end takes what was played since.
TEST_F(CaptureFileTest, EveryWalkOfTheEndListLeavesItWhole) {
    auto file = Make();
    file->Open();
    file->MarkStarted();
    std::vector<int16_t> all = Step(1);
    file->Append(all.data(), all.size());
    EXPECT_TRUE(endstore::SaveAll());
    ExpectWave(Slurp(N("x.wav")), all);
    const std::vector<int16_t> more = Step(2);
    file->Append(more.data(), more.size());
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_TRUE(endstore::SaveAll());
    ExpectWave(Slurp(N("x.wav")), all);
    ASSERT_TRUE(file->Close());
    ExpectWave(Slurp(N("x.wav")), all);
    file.reset();
    EXPECT_EQ(Left(), std::vector<std::string>{"x.wav"});
}

// The WAV goes over the target only once its bytes are on the disk, and what an end completed is
// synced again by the next one: a power cut after the rename leaves a whole file, never an empty
// one under the target's name.
TEST_F(CaptureFileTest, TheFileIsSyncedBeforeItGoesInPlace) {
    auto file = Make();
    file->Open();
    file->MarkStarted();
    const std::string temporary = Part(*file).filename().string();
    std::vector<int16_t> all = Step(1);
    file->Append(all.data(), all.size());
    std::vector<std::string> steps;
    platform::files::SetWriterStepsForTests(&steps);
    EXPECT_TRUE(endstore::SaveAll());
    const std::vector<int16_t> more = Step(2);
    file->Append(more.data(), more.size());
    ASSERT_TRUE(file->Close());
    platform::files::SetWriterStepsForTests(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"sync " + temporary, "rename " + temporary + " x.wav", "sync folder",
                                               "sync x.wav"}));
    all.insert(all.end(), more.begin(), more.end());
    ExpectWave(Slurp(N("x.wav")), all);
}

// A game that never started (refused, or its start failed; an end during the start among them)
// writes nothing: the file an earlier run left stays, and nothing is left beside it.
TEST_F(CaptureFileTest, AGameThatNeverStartedLeavesTheEarlierFile) {
    for (const char* how : {"end list", "discard", "dropped"}) {
        SCOPED_TRACE(how);
        Touch("x.wav", "earlier");
        auto file = Make();
        file->Open();
        const std::vector<int16_t> s = Step(0);
        file->Append(s.data(), s.size());
        if (std::string(how) == "end list") {
            EXPECT_TRUE(endstore::SaveAll());
        } else if (std::string(how) == "discard") {
            file->Discard();
        }
        file.reset();
        EXPECT_EQ(Slurp(N("x.wav")), "earlier");
        EXPECT_EQ(Left(), std::vector<std::string>{"x.wav"});
    }
}

// A WAV says its sizes in 32 bits: what fits is kept, whole frames, and the rest of the run is not,
// with one line; the file stays a valid WAV.
TEST_F(CaptureFileTest, StopsWhereTheFormatCanSayNoMore) {
    const uint32_t bound = 2 * kStepSamples * 2 + 1000;  // two steps and 250 frames
    auto file = Make(bound);
    file->Open();
    file->MarkStarted();
    std::vector<int16_t> all;
    for (int n = 0; n < 5; ++n) {
        const std::vector<int16_t> s = Step(n);
        file->Append(s.data(), s.size());
        all.insert(all.end(), s.begin(), s.end());
    }
    all.resize(bound / 2);
    ASSERT_TRUE(file->Close());
    ExpectWave(Slurp(N("x.wav")), all);
    EXPECT_EQ(m_console,
              "okbrun: x.wav: the WAV holds the most sound the format can say (4 GiB, 6 h 45 min); the rest of the run "
              "is not kept\n");
}

// A disk that fills up: the write is told with the system's reason and the earlier file stays.
TEST_F(CaptureFileTest, AFailedWriteLeavesTheEarlierFile) {
    Touch("x.wav", "earlier");
    auto file = Make();
    file->Open();
    file->MarkStarted();
    platform::files::SetWriteFaultForTests(static_cast<int64_t>(kCaptureBufferBytes / 2));
    for (int n = 0; n < 400; ++n) {
        const std::vector<int16_t> s = Step(n);
        file->Append(s.data(), s.size());
    }
    EXPECT_FALSE(endstore::SaveAll());
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(file->LastError(), "No space left on device");
    file.reset();
    EXPECT_EQ(Slurp(N("x.wav")), "earlier");
    EXPECT_EQ(Left(), std::vector<std::string>{"x.wav"});
}

}  // namespace
