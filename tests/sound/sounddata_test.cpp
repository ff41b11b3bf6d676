// Sound data: WAV chunk walking (from memory and from a file), Ogg Vorbis decoding, detection
// and the byte/millisecond conversions.
#include "sound/data/sounddata.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/data/sounddataogg.h"
#include "sound/data/sounddatawav.h"
#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"
#include "tools/wavgen/wavgen.h"

namespace {

using common::CInterfacePtr;
using wavgen::SChunk;

std::string Fixture(const char* name) { return std::string(TAMSEL_SOUND_FIXTURES) + "/" + name; }

// Ties the concrete class to a counted ISoundData pointer at once, so the tests reach the object
// only through the interface and it is released when the pointer goes.
template <class T>
CInterfacePtr<ISoundData> Make() {
    return CInterfacePtr<ISoundData>(new T);
}

// Ends on a failed read or on a successful one of zero bytes; without the second exit a reader
// that keeps returning true would loop forever. Just the first `got` bytes are kept, since a read
// may be short: 400 bytes in steps of 7 cannot come out even.
std::vector<uint8_t> ReadAll(ISoundData* data, uint32_t step = 1000) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(step);
    uint32_t got = 0;
    while (data->Read(buffer.data(), step, &got)) {
        if (got == 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

class SoundFiles : public testsupport::TempDirTest {
protected:
    SoundFiles() : TempDirTest("sound") {}
    std::string P(const char* name) const { return N(name).string(); }
    // The iterator pair converts each char to uint8_t modulo 256, so bytes above 0x7F keep their
    // bit pattern even where char is signed.
    static std::vector<uint8_t> FileBytes(const std::string& path) {
        const std::string s = Slurp(path);
        return {s.begin(), s.end()};
    }
};

CInterfacePtr<IWaveFormat> NewFormat() { return CInterfacePtr<IWaveFormat>(new fenno::CWaveFormat); }

// 100 frames of 2 channels at 16 bits make 400 bytes, the size that the memory and file loads
// below must report.
const wavgen::SPcm kCounter{wavgen::Wave::Counter, 2, 16, 44100, 100};

TEST(WaveFormat, ConversionsFollowTheFrameAndRate) {
    fenno::CWaveFormat f;
    f.SetChannels(2);
    f.SetBitsPerSample(16);
    f.SetBlockAlign(4);
    f.SetSamplesPerSec(44100);
    // 176400 bytes ÷ 4 are 44100 frames, one second at this rate.
    EXPECT_EQ(fenno::MsFromBytes(&f, 176400), 1000u);
    // The single byte counts as one started frame, and 1 × 1000 ÷ 44100 is cut to 0 ms.
    EXPECT_EQ(fenno::MsFromBytes(&f, 1), 0u);
    // The rounding up to a frame matters here: 44 frames would give 0.998 ms and so 0, while 45
    // give 1.02 and so 1.
    EXPECT_EQ(fenno::MsFromBytes(&f, 177), 1u);  // 45 frames (the last one partial)
    EXPECT_EQ(fenno::BytesFromMs(&f, 1000), 176400u);
    EXPECT_EQ(fenno::BytesFromMs(&f, 1), 176u);  // 44 whole frames
    // No rate: 44100 is assumed; no average rate: the frame conversion.
    f.SetSamplesPerSec(0);
    EXPECT_EQ(fenno::BytesFromMs(&f, 1000), 176400u);
    // The average rate has not been set yet, so the fast variant has to fall back to counting
    // frames.
    EXPECT_EQ(fenno::MsFromBytesFast(&f, 176400), 1000u);
    // This rate deliberately contradicts the frame data: 500 bytes at 1000 per second are 500 ms,
    // while 125 frames at the assumed 44100 would give 2.
    f.SetAvgBytesPerSec(1000);
    EXPECT_EQ(fenno::MsFromBytesFast(&f, 500), 500u);
    // The frame size: block align, else bits × channels ÷ 8, else 4.
    f.SetBlockAlign(0);
    EXPECT_EQ(fenno::GetFrameSize(&f), 4u);
    f.SetChannels(1);
    f.SetBitsPerSample(8);
    EXPECT_EQ(fenno::GetFrameSize(&f), 1u);
    f.SetBitsPerSample(4);
    // 4 bits × 1 channel ÷ 8 is 0 in whole numbers, and a frame of 0 bytes could not be divided
    // by, so the fallback of 4 applies.
    EXPECT_EQ(fenno::GetFrameSize(&f), 4u);
}

TEST(SoundDataDetect, NeedsTwelveBytes) {
    // The literal holds exactly 12 characters before its terminator, so the two lengths below sit
    // on either side of the limit with the same bytes.
    const char ogg[] = "OggS........";
    EXPECT_EQ(fenno::DetectSoundDataType(ogg, 11), -1);
    EXPECT_EQ(fenno::DetectSoundDataType(ogg, 12), 1);
    const char wav[] = "RIFFxxxxWAVE";
    EXPECT_EQ(fenno::DetectSoundDataType(wav, 12), 0);
    // RIFF is a container for other formats too, so the form name at offset 8 has to match as
    // well.
    const char riff[] = "RIFFxxxxAVI ";
    EXPECT_EQ(fenno::DetectSoundDataType(riff, 12), -1);
    EXPECT_EQ(fenno::DetectSoundDataType(nullptr, 100), -1);
    // Recognised, but 12 bytes are too few to load.
    auto format = NewFormat();
    // A type that is recognised does not promise a sound: when the load fails the caller gets a
    // null pointer and must test for it.
    EXPECT_TRUE(fenno::CreateSoundDataFromMemory(wav, 12, format.Get()).IsNull());
}

TEST_F(SoundFiles, WavFromMemoryAndFromFileGiveTheSamePcmAndFormat) {
    const auto wav = wavgen::MakeWav(kCounter, std::make_pair(10u, 90u));
    auto format = NewFormat();
    auto fromMemory = fenno::CreateSoundDataFromMemory(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
    ASSERT_TRUE(fromMemory.IsValid());
    EXPECT_EQ(format->GetFormatTag(), 1);
    EXPECT_EQ(format->GetChannels(), 2);
    EXPECT_EQ(format->GetSamplesPerSec(), 44100);
    EXPECT_EQ(format->GetAvgBytesPerSec(), 176400);
    EXPECT_EQ(format->GetBlockAlign(), 4);
    EXPECT_EQ(format->GetBitsPerSample(), 16);
    EXPECT_EQ(fromMemory->GetSize(), 400u);
    EXPECT_EQ(fromMemory->GetPosition(), 0);
    const auto pcm = wavgen::MakePcm(kCounter);
    // Steps of 7 bytes cut through both samples and 4-byte frames, so a read must be able to stop
    // and resume at any byte.
    EXPECT_EQ(ReadAll(fromMemory.Get(), 7), pcm);
    // Preset to a value that no outcome here gives, so the 0 below shows that a failing read
    // writes the count.
    uint32_t got = 99;
    char b[4];
    EXPECT_FALSE(fromMemory->Read(b, 4, &got));
    EXPECT_EQ(got, 0u);

    const std::string path = P("memory-file.wav");
    ASSERT_TRUE(wavgen::WriteFile(path, wav));
    auto fromFile = Make<fenno::CSoundDataWav>();
    ASSERT_TRUE(fromFile->LoadFile(path.c_str(), 0, 0xFFFFFFFFu));
    EXPECT_EQ(fromFile->GetSize(), 400u);
    // Byte 200 is the start of frame 50, and what follows must equal the second half of the
    // generated PCM.
    ASSERT_TRUE(fromFile->Seek(200));
    EXPECT_EQ(fromFile->GetPosition(), 200);
    EXPECT_EQ(ReadAll(fromFile.Get(), 64), std::vector<uint8_t>(pcm.begin() + 200, pcm.end()));
    EXPECT_FALSE(fromFile->Seek(400));  // at the end
    // Reset closes the sound: from here the position is -1 and no format is given, which tells a
    // closed sound from one standing at 0.
    ASSERT_TRUE(fromFile->Reset());
    EXPECT_FALSE(fromFile->IsOpen());
    EXPECT_EQ(fromFile->GetPosition(), -1);
    EXPECT_FALSE(fromFile->GetFormat(format.Get()));
}

// Each case is loaded from memory and from a file; both must agree.
struct SWavCase {
    // Shown in the trace of a failure, and also compared in WavChunkWalk to pick out one special
    // case.
    const char* name;
    // The third member of a chunk states a size for its header that differs from the body; left
    // empty, the header agrees with the body.
    std::vector<SChunk> chunks;
    bool loads;
    // Also checked when the load fails, where it is 0: a failed load must not leave a size behind.
    uint32_t dataSize;
};

std::vector<SWavCase> WavCases() {
    // One channel of 8 bits, so a frame is one byte and the five data bytes are five whole frames.
    const auto fmt = wavgen::FmtBody(1, 8, 22050);
    const std::vector<uint8_t> data{1, 2, 3, 4, 5};
    std::vector<uint8_t> fmt18 = fmt;
    // The added bytes are zero, so the longer body alone is what makes this chunk unacceptable.
    fmt18.resize(18);
    return {
        {"plain", {{"fmt ", fmt, {}}, {"data", data, {}}}, true, 5},
        {"data first, fmt never read", {{"data", data, {}}, {"fmt ", fmt, {}}}, true, 5},
        {"odd chunk without pad", {{"fmt ", fmt, {}}, {"LIST", {9, 9, 9}, {}}, {"data", data, {}}}, true, 5},
        {"smpl before data", {{"fmt ", fmt, {}}, {"smpl", wavgen::SmplBody(1, 4), {}}, {"data", data, {}}}, true, 5},
        {"fmt of 18 bytes", {{"fmt ", fmt18, {}}, {"data", data, {}}}, false, 0},
        {"fmt cut short", {{"fmt ", {1, 0, 1, 0}, 16}}, false, 0},
        {"no data chunk", {{"fmt ", fmt, {}}, {"LIST", {1, 2, 3, 4}, {}}}, false, 0},
        {"negative chunk size", {{"fmt ", fmt, {}}, {"LIST", {1, 2, 3, 4}, -12}, {"data", data, {}}}, false, 0},
        {"skipped chunk past the end", {{"fmt ", fmt, {}}, {"LIST", {1, 2}, 0x7FFFFFF0}, {"data", data, {}}}, false, 0},
        {"data header cut", {{"fmt ", fmt, {}}, {"da", {}, {}}}, false, 0},
    };
}

TEST_F(SoundFiles, WavChunkWalk) {
    // One path serves all cases; the reader of a round is released at the end of the loop body,
    // before the next round writes the file again.
    const std::string path = P("walk.wav");
    for (const auto& c : WavCases()) {
        SCOPED_TRACE(c.name);
        auto bytes = wavgen::BuildRiff(c.chunks);
        // The cut is tied to the case by its name, so renaming the entry in WavCases would
        // silently drop it.
        if (std::string(c.name) == "data header cut") bytes.resize(bytes.size() - 4);  // "da" + 2 size bytes
        auto memory = Make<fenno::CSoundDataWav>();
        EXPECT_EQ(memory->LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), c.loads);
        EXPECT_EQ(memory->IsOpen(), c.loads);
        EXPECT_EQ(memory->GetSize(), c.dataSize);
        ASSERT_TRUE(wavgen::WriteFile(path, bytes));
        auto file = Make<fenno::CSoundDataWav>();
        EXPECT_EQ(file->LoadFile(path.c_str(), 0, 0xFFFFFFFFu), c.loads);
        EXPECT_EQ(file->GetSize(), c.dataSize);
        if (c.loads) {
            EXPECT_EQ(ReadAll(memory.Get()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
            EXPECT_EQ(ReadAll(file.Get()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        }
    }
}

TEST(SoundDataWav, ShortImagesFail) {
    auto data = Make<fenno::CSoundDataWav>();
    const std::vector<uint8_t> twelve{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // A complete RIFF header with no chunk after it gives no data to play, so it fails.
    EXPECT_FALSE(data->LoadMemory(twelve.data(), 12));
    auto fifteen = twelve;
    fifteen.insert(fifteen.end(), {'d', 'a', 't'});
    // Three bytes of a chunk id are fewer than the 8 bytes of a chunk header; the walk must notice
    // this before it reads the size field.
    EXPECT_FALSE(data->LoadMemory(fifteen.data(), 15));
    EXPECT_FALSE(data->LoadMemory(nullptr, 20));
    EXPECT_FALSE(data->LoadFile("/no/such/file.wav", 0, 0xFFFFFFFFu));
}

// A "data" size beyond the bytes is cut to them, from memory and from a file alike: every user
// sizes a buffer by GetSize, and a few stored bytes must not ask for a quarter of a gigabyte.
TEST_F(SoundFiles, DataSizeBeyondTheBytesIsCutToThem) {
    const std::vector<uint8_t> body{10, 20, 30, 40};
    // The header claims 268435455 bytes while four are stored.
    const auto bytes = wavgen::BuildRiff({{"fmt ", wavgen::FmtBody(1, 8, 22050), {}}, {"data", body, 0x0FFFFFFF}});
    const std::string path = P("cut.wav");
    ASSERT_TRUE(wavgen::WriteFile(path, bytes));
    auto memory = Make<fenno::CSoundDataWav>();
    ASSERT_TRUE(memory->LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    auto file = Make<fenno::CSoundDataWav>();
    ASSERT_TRUE(file->LoadFile(path.c_str(), 0, 0xFFFFFFFFu));
    for (ISoundData* data : {memory.Get(), file.Get()}) {
        EXPECT_EQ(data->GetSize(), 4u);
        EXPECT_EQ(ReadAll(data), body);
        // Position 4 would lie well inside the claimed size, so the refusal shows that seeking
        // uses the cut size too.
        EXPECT_FALSE(data->Seek(4));
    }
}

TEST_F(SoundFiles, OggDecodesSeeksAndEnds) {
    auto format = NewFormat();
    std::vector<uint8_t> ogg;
    {
        auto memory = Make<fenno::CSoundDataOgg>();
        ASSERT_TRUE(memory->LoadFile(Fixture("sine_stereo_44k.ogg").c_str(), 0, 0xFFFFFFFFu));
        // The format is copied into an object that outlives this block, so the checks below do not
        // depend on the decoder still being there.
        ASSERT_TRUE(memory->GetFormat(format.Get()));
    }
    EXPECT_EQ(format->GetFormatTag(), 1);
    EXPECT_EQ(format->GetChannels(), 2);
    EXPECT_EQ(format->GetSamplesPerSec(), 44100);
    EXPECT_EQ(format->GetBlockAlign(), 4);
    EXPECT_EQ(format->GetAvgBytesPerSec(), 176400);
    EXPECT_EQ(format->GetBitsPerSample(), 16);

    auto data = Make<fenno::CSoundDataOgg>();
    ASSERT_TRUE(data->LoadFile(Fixture("sine_stereo_44k.ogg").c_str(), 0, 0xFFFFFFFFu));
    // One second: 44100 frames of 2 channels with 2 bytes each, 176400 bytes, known before
    // anything is read.
    EXPECT_EQ(data->GetSize(), 44100u * 4);
    const auto all = ReadAll(data.Get(), 3000);
    ASSERT_EQ(all.size(), 44100u * 4);
    // The decoded sine stays near its level: a peak near 16384 and no silence in the middle.
    int peak = 0;
    // Joins the low and high byte and casts to int16_t to get the sign back. The absolute value is
    // taken as int, so -32768 does not overflow. Steps of 2 bytes visit both channels.
    for (size_t i = 0; i + 1 < all.size(); i += 2) peak = std::max(peak, std::abs(int16_t(all[i] | all[i + 1] << 8)));
    // Vorbis is lossy, so the level is held between bounds instead of being compared with exact
    // samples.
    EXPECT_GT(peak, 14000);
    EXPECT_LT(peak, 19000);
    uint32_t got = 5;
    uint8_t b[16];
    EXPECT_FALSE(data->Read(b, 16, &got));
    EXPECT_EQ(got, 0u);
    // Back to the start: the same bytes again; to the middle: the same bytes as there.
    ASSERT_TRUE(data->Seek(0));
    EXPECT_EQ(ReadAll(data.Get(), 4096), all);
    // 88200 ÷ 4 is frame 22050, the middle of the sound.
    ASSERT_TRUE(data->Seek(88200));
    EXPECT_EQ(data->GetPosition(), 88200);
    EXPECT_EQ(ReadAll(data.Get(), 1000), std::vector<uint8_t>(all.begin() + 88200, all.end()));
    // Part of a file, by offset and size.
    const auto file = FileBytes(Fixture("sine_stereo_44k.ogg"));
    ASSERT_FALSE(file.empty());
    std::vector<uint8_t> padded = file;
    // 100 foreign bytes in front make the load fail unless it really starts at the given offset.
    padded.insert(padded.begin(), 100, 0xAB);
    const std::string path = P("offset.ogg");
    ASSERT_TRUE(wavgen::WriteFile(path, padded));
    auto part = Make<fenno::CSoundDataOgg>();
    EXPECT_TRUE(part->LoadFile(path.c_str(), 100, static_cast<uint32_t>(file.size())));
    // 0xFFFFFFFF stands for everything from the offset to the end of the file. The object is
    // already loaded at this point, so the new load must replace the old one.
    EXPECT_TRUE(part->LoadFile(path.c_str(), 100, 0xFFFFFFFFu));
    EXPECT_EQ(ReadAll(part.Get(), 5000), all);
    // One byte more than the file holds is refused, not cut, and the sound loaded before is closed
    // with it.
    EXPECT_FALSE(part->LoadFile(path.c_str(), 100, static_cast<uint32_t>(file.size()) + 1));
    EXPECT_FALSE(part->IsOpen());
}

TEST_F(SoundFiles, OggBrokenStreamsFailOrEndCleanly) {
    auto file = FileBytes(Fixture("sine_mono_22k.ogg"));
    ASSERT_FALSE(file.empty());
    auto data = Make<fenno::CSoundDataOgg>();
    EXPECT_FALSE(data->LoadMemory(file.data(), 11));
    EXPECT_FALSE(data->LoadMemory(nullptr, 0));
    // Cut inside the audio pages: the open may succeed (the length comes from the last page
    // found), and reading ends with false rather than looping on empty reads.
    const uint32_t cut = static_cast<uint32_t>(file.size() * 2 / 3);
    if (data->LoadMemory(file.data(), cut)) {
        const auto pcm = ReadAll(data.Get(), 4096);
        // A cut stream may deliver less than the size it announced but not more, since users size
        // their buffers by GetSize.
        EXPECT_LE(pcm.size(), data->GetSize());
    }
    // Not Ogg at all.
    const std::vector<uint8_t> junk(200, 'O');
    // The object may still hold the cut stream from above; a failed load must leave it closed and
    // empty.
    EXPECT_FALSE(data->LoadMemory(junk.data(), static_cast<uint32_t>(junk.size())));
    EXPECT_FALSE(data->IsOpen());
    EXPECT_EQ(data->GetSize(), 0u);
}

TEST(SoundDataOgg, StreamLengthsWithoutA32BitByteCountAreRefused) {
    // The decoder's total is an error code when negative; taken as it is, it would claim a size
    // of billions of bytes.
    struct SCase {
        // Samples per channel, so the byte count is samples × channels × 2.
        int64_t samples;
        int channels;
        long rate;
        bool ok;
        uint32_t bytes;
    };
    // The limit is the signed 32-bit range: 536870911 stereo frames are 2147483644 bytes and pass,
    // one frame more is 2147483648 and does not. No samples at all is a valid empty stream, but
    // zero channels or a zero rate is refused.
    const SCase cases[] = {
        {44100, 2, 44100, true, 176400},
        {0, 1, 22050, true, 0},
        {-131, 2, 44100, false, 0},  // OV_EINVAL
        {-1, 1, 22050, false, 0},
        {0x7FFFFFFF / 4, 2, 44100, true, 0x7FFFFFFF / 4 * 4},
        {0x7FFFFFFF / 4 + 1, 2, 44100, false, 0},
        {int64_t{1} << 40, 1, 44100, false, 0},
        {100, 0, 44100, false, 0},
        {100, 2, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        uint32_t bytes = 0;
        EXPECT_EQ(fenno::OggPcmBytes(c.samples, c.channels, c.rate, &bytes), c.ok);
        // After a refusal the output value is not checked, so callers must go by the returned
        // bool.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

}  // namespace
