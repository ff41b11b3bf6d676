// Filtered sound data: filter sets read from the main EX list, PCM in and out of the chain
// (8 and 16 bits, mono made stereo), tails through whole and streamed reads, and golden outputs
// of sets compiled from EX text at build time.
#include "sound/data/soundfiltered.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/shellapi/guids.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/data/filterfactory.h"
#include "sound/data/sounddatawav.h"
#include "sound/filters/delays.h"
#include "sound/filters/dynamics.h"
#include "sound/output/directsound.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tools/wavgen/wavgen.h"

namespace {

using common::CInterfacePtr;
using fenno::CSoundDataFiltered;

// ---- fixtures

struct SSound {
    // Kept beside its format because CSoundDataFiltered takes both, and may change the format
    // object in place when it makes the sound stereo.
    CInterfacePtr<ISoundData> data;
    CInterfacePtr<IWaveFormat> format;
};

SSound Load(const std::vector<uint8_t>& wav) {
    SSound s{CInterfacePtr<ISoundData>(new fenno::CSoundDataWav), CInterfacePtr<IWaveFormat>(new fenno::CWaveFormat)};
    // ADD_FAILURE records the failure without leaving the function, as the ASSERT macros cannot be
    // used where a value is returned. The pair is handed back even then, so a test goes on with an
    // unloaded sound.
    if (!s.data->LoadMemory(wav.data(), static_cast<uint32_t>(wav.size())) || !s.data->GetFormat(s.format.Get()))
        ADD_FAILURE() << "fixture does not load";
    return s;
}

// A WAV of the given sample bytes.
std::vector<uint8_t> RawWav(int channels, int bits, const std::vector<uint8_t>& pcm) {
    // The bytes are stored as given, which lets a test choose exact sample values or a depth such
    // as 24 bits that the filter code refuses.
    return wavgen::BuildRiff({{"fmt ", wavgen::FmtBody(channels, bits, 44100), {}}, {"data", pcm, {}}});
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s));
        // The cast to uint16_t makes the shift work on plain bits: -300 is 0xFED4 and is stored as
        // 0xD4, 0xFE.
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
    // An odd last byte is dropped by the division.
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// Everything the data delivers, in reads of `step` bytes.
std::vector<uint8_t> ReadAll(ISoundData* data, uint32_t step) {
    std::vector<uint8_t> out, buffer(step);
    uint32_t got = 0;
    // Stops on a successful read of zero bytes as well, so a reader that does not report its end
    // by false cannot hang the test.
    while (data->Read(buffer.data(), step, &got) && got > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    return out;
}

// FNV-1a in 64 bits: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// result depends on the order of the bytes, so swapped samples change it too.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Brings the parser's log into UTF-8 so that a failure message can be read on the console.
std::string exdumpUtf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

// The main EX list holding one source of EX text (UTF-8 here, cp932 when loaded).
class FilterSets : public ::testing::Test {
protected:
    // The main EX list is global, so it is made anew for each test and destroyed after it; sets of
    // one test cannot be found by the next.
    void SetUp() override { mainexfile::CreateMainEXFile(); }
    void TearDown() override { mainexfile::DestroyMainEXFile(); }

    void AddText(const std::string& utf8) {
        const std::string text = common::Cp932(utf8);
        auto* reader = new exfile::CEXReader;
        // Holds the reader while it loads, so that it is released if the assertion below returns
        // early.
        CInterfacePtr<IEXReader> held(reader);
        // A failed ASSERT leaves just this helper, not the calling test, which then carries on
        // without the set.
        ASSERT_TRUE(reader->LoadText(text.data(), static_cast<int32_t>(text.size()), nullptr))
            << exdumpUtf8(reader->GetAnalyser().GetLog());
        mainexfile::GetEXReaderList()->AddBack(reader);
    }
    void AddBinaryFile(const std::string& path) {
        CInterfacePtr<IEXReader> reader = exfile::CreateEXReaderFromBinaryFile(path.c_str());
        ASSERT_TRUE(reader.IsValid()) << path;
        mainexfile::GetEXReaderList()->AddBack(reader.Get());
    }
};

// 4410 frames are a tenth of a second, 8820 bytes of mono.
const wavgen::SPcm kMonoSine{wavgen::Wave::Sine, 1, 16, 44100, 4410};

// ---- chains from the definition data

TEST_F(FilterSets, ReverbMakesAMonoSoundStereoWithItsTail) {
    // The number of leading stars gives the depth of an entry: the set, its filter, the filter's
    // values, and below `reverb` a chain of its own with one comb filter. The times are in
    // milliseconds.
    AddText(
        "Ｅ＿音声加工\n"
        "*\t洞窟\n"
        "*\t*\t残響\n"
        "*\t*\t*\t種類 = \"リバーブ\"\n"
        "*\t*\t*\tpreDelay = 5\n"
        "*\t*\t*\treverbSignalRatio = 0.5\n"
        "*\t*\t*\treverb\n"
        "*\t*\t*\t*\tc\n"
        "*\t*\t*\t*\t*\t種類 = \"コムフィルタ\"\n"
        "*\t*\t*\t*\t*\tdelayTime = 10\n"
        "*\t*\t*\t*\t*\tfeedbackRatio = 0.5\n");
    SSound s = Load(wavgen::MakeWav(kMonoSine));
    // Set names are looked up in cp932, the encoding the text is loaded in, so a name outside
    // ASCII has to be converted first.
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), common::Cp932("洞窟")));
    auto* f = static_cast<CSoundDataFiltered*>(filtered.Get());
    // The reverb gives two sides, so a mono source has to be widened before it runs.
    EXPECT_TRUE(f->IsUpmixing());
    // The shared format, the one the channel gives its buffer, is now stereo.
    EXPECT_EQ(s.format->GetChannels(), 2);
    EXPECT_EQ(s.format->GetBlockAlign(), 4);
    EXPECT_EQ(s.format->GetAvgBytesPerSec(), 176400);
    EXPECT_EQ(s.format->GetBitsPerSample(), 16);
    // Tail: the comb's 7 × 441 frames plus the pre-delay of 220.
    const uint32_t tail = 7 * 441 + 220;
    // The source's 8820 bytes double to 17640 through the upmix, and the tail adds 3307 × 4 =
    // 13228, 30868 in all.
    ASSERT_EQ(filtered->GetSize(), 2 * 4410 * 2 + tail * 4);

    std::vector<uint8_t> out(filtered->GetSize());
    uint32_t got = 0;
    ASSERT_TRUE(filtered->Read(out.data(), static_cast<uint32_t>(out.size()), &got));
    ASSERT_EQ(got, out.size());
    // The position counts bytes as delivered, in stereo and with the tail, not bytes of the
    // source.
    EXPECT_EQ(filtered->GetPosition(), static_cast<int32_t>(out.size()));
    const std::vector<int16_t> pcm = Samples16(out);
    std::vector<uint8_t> sourceBytes = wavgen::MakePcm(kMonoSine);
    const std::vector<int16_t> dry = Samples16(sourceBytes);
    for (size_t i = 0; i < pcm.size() / 2; ++i) ASSERT_EQ(pcm[2 * i], pcm[2 * i + 1]) << i;
    // Before the pre-delay only half of the dry signal; the tail still rings after the source.
    for (size_t i = 0; i < 220; ++i) ASSERT_EQ(pcm[2 * i], static_cast<int16_t>(dry[i] * 0.5f)) << i;
    int16_t late = 0;
    // These frames start one comb delay after the last source frame, so whatever sounds here comes
    // from the reverb.
    for (size_t i = 4410 + 441; i < 4410 + 882; ++i) late = std::max<int16_t>(late, pcm[2 * i]);
    EXPECT_GT(late, 1000);
    EXPECT_FALSE(filtered->Read(out.data(), 400, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(FilterSets, EntriesOfUnknownOrEmptyKindAreSkipped) {
    // Stars inside a line open a deeper entry on the same line. Four entries stand in the first
    // set: an empty kind, an unknown kind, no kind at all and a gain.
    AddText(
        "Ｅ＿音声加工\n"
        "*\tセット\n"
        "*\t*\t空 *** 種類 = \"\"\n"
        "*\t*\t謎 *** 種類 = \"謎のフィルタ\"\n"
        "*\t*\t無し *** ratio = 3.0\n"
        "*\t*\t倍 *** 種類 = \"ゲイン\" *** ratio = 2.0\n"
        "*\tnested\n"
        "*\t*\tp *** 種類 = \"ピッチ\" *** ratio = 1.0 *** pitchShift **** g ***** 種類 = \"ゲイン\" ***** ratio = 3.0\n");
    fenno::CWaveFormat format;
    format.SetSamplesPerSec(44100);
    format.SetBitsPerSample(16);
    // Just the gain is left. An entry that cannot be built is passed over without stopping the
    // ones after it.
    EXPECT_EQ(fenno::BuildNamedFilterChain(common::Cp932("セット"), &format).size(), 1u);
    EXPECT_TRUE(fenno::BuildNamedFilterChain("missing", &format).empty());
    // Without a format the times of a set cannot be turned into frames; the result is an empty
    // chain.
    EXPECT_TRUE(fenno::BuildNamedFilterChain(common::Cp932("セット"), nullptr).empty());

    SSound s = Load(RawWav(1, 16, Pcm16({1000, -300, 0})));
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), common::Cp932("セット")));
    EXPECT_EQ(static_cast<CSoundDataFiltered*>(filtered.Get())->GetChainLength(), 1u);
    // Each sample is doubled once. The ratio of 3.0 belongs to the entry without a kind and must
    // have no effect.
    EXPECT_EQ(Samples16(ReadAll(filtered.Get(), 100)), (std::vector<int16_t>{2000, -600, 0}));

    // A sub-chain is built like a set: the pitch's copy goes through its own gain.
    SSound n = Load(RawWav(1, 16, Pcm16({100, -7})));
    CInterfacePtr<ISoundData> nested(new CSoundDataFiltered(n.data.Get(), n.format.Get(), "nested"));
    // The pitch ratio of 1.0 leaves the samples alone, so the factor of 3 can come only from the
    // gain below `pitchShift`: 100 gives 300 and -7 gives -21.
    EXPECT_EQ(Samples16(ReadAll(nested.Get(), 100)), (std::vector<int16_t>{300, -21}));
    // No set of that name: the sound passes unchanged.
    SSound p = Load(RawWav(1, 16, Pcm16({5, 6})));
    CInterfacePtr<ISoundData> plain(new CSoundDataFiltered(p.data.Get(), p.format.Get(), "missing"));
    EXPECT_EQ(Samples16(ReadAll(plain.Get(), 100)), (std::vector<int16_t>{5, 6}));
}

TEST_F(FilterSets, SubChainsNestUpToTheLimit) {
    // n nested pitch entries of ratio 1, the innermost holding a gain of 2: the gain applies
    // while it is no deeper than the nesting limit.
    for (int levels : {formatconst::kSoundFilterMaxNesting, formatconst::kSoundFilterMaxNesting + 1}) {
        // Both rounds name their set "deep", so the second needs a new list; otherwise the set of
        // the first round could be found instead.
        mainexfile::CreateMainEXFile();
        std::string text = "Ｅ＿音声加工\n*\tdeep\n";
        // The prefix of the current depth. It grows by two levels per round of the inner loop, one
        // for the pitch entry and one for its `pitchShift` list.
        std::string stars = "*\t*\t";
        for (int i = 0; i < levels; ++i) {
            text += stars + "p\n";
            text += stars + "*\t種類 = \"ピッチ\"\n" + stars + "*\tratio = 1.0\n" + stars + "*\tpitchShift\n";
            stars += "*\t*\t";
        }
        // The gain goes below the last `pitchShift`, at a nesting depth equal to `levels`.
        text += stars + "g\n" + stars + "*\t種類 = \"ゲイン\"\n" + stars + "*\tratio = 2.0\n";
        AddText(text);
        SSound s = Load(RawWav(1, 16, Pcm16({100})));
        CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), "deep"));
        // One level too deep, the gain is left out while the pitch entries around it stay, so the
        // sample comes through as 100 instead of 200.
        const int16_t expected = levels <= formatconst::kSoundFilterMaxNesting ? 200 : 100;
        EXPECT_EQ(Samples16(ReadAll(filtered.Get(), 100)), std::vector<int16_t>{expected}) << levels;
    }
}

// Every sample passes each filter of a set: a set makes at most kSoundFilterMaxFilters, its
// sub-chains' included, and the ones past that are left out.
TEST_F(FilterSets, ASetMakesABoundedNumberOfFilters) {
    std::string text = "Ｅ＿音声加工\n*\tmany\n";
    // 44 entries more than the limit allows, each valid on its own, so that nothing but the limit
    // can shorten the chain.
    for (int i = 0; i < formatconst::kSoundFilterMaxFilters + 44; ++i)
        text += "*\t*\tg" + std::to_string(i) + " *** 種類 = \"ゲイン\" *** ratio = 1.0\n";
    AddText(text);
    fenno::CWaveFormat format;
    format.SetSamplesPerSec(44100);
    format.SetBitsPerSample(16);
    EXPECT_EQ(fenno::BuildNamedFilterChain("many", &format).size(),
              static_cast<size_t>(formatconst::kSoundFilterMaxFilters));
}

TEST_F(FilterSets, PitchTakesItsClipRatioFromTheFirstClipEntry) {
    // The clip chain would silence the copy; it runs only when its first entry's ratio is not 1.
    const std::string copyOnly = "*\t*\tp *** 種類 = \"ピッチ\" *** ratio = 1.0 *** clip\n";
    AddText("Ｅ＿音声加工\n*\tone\n" + copyOnly +
            "*\t*\t*\t*\ta ***** 種類 = \"ゲイン\" ***** ratio = 1.0\n"
            "*\t*\t*\t*\tb ***** 種類 = \"ゲイン\" ***** ratio = 0.0\n"
            "*\thalf\n" +
            copyOnly +
            "*\t*\t*\t*\ta ***** 種類 = \"ゲイン\" ***** ratio = 0.5\n"
            "*\t*\t*\t*\tb ***** 種類 = \"ゲイン\" ***** ratio = 0.0\n");
    // In "one" the first clip entry has ratio 1.0, so the chain is not run and the zero gain
    // behind it does not matter: 500 stays. In "half" the ratio is 0.5, the chain runs and the
    // zero gain gives 0.
    for (const auto& [set, expected] : {std::pair<const char*, int16_t>{"one", 500}, {"half", 0}}) {
        SSound s = Load(RawWav(1, 16, Pcm16({500})));
        CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), set));
        EXPECT_EQ(Samples16(ReadAll(filtered.Get(), 100)), std::vector<int16_t>{expected}) << set;
    }
}

TEST_F(FilterSets, HostileParametersAreCut) {
    // One bad value per filter: a delay of 100000000 ms, a negative delay, a multi-tap delay
    // without taps, a stretch of ratio 0 whose fade is wider than its window, and a low-pass
    // without any values.
    std::string text =
        "Ｅ＿音声加工\n"
        "*\tbig\n"
        "*\t*\tc *** 種類 = \"コムフィルタ\" *** delayTime = 100000000 *** feedbackRatio = 0.5\n"
        "*\t*\tn *** 種類 = \"コムフィルタ\" *** delayTime = -50 *** feedbackRatio = 0.5\n"
        "*\t*\tt *** 種類 = \"マルチタップディレイ\" *** inputRatio = 1.0\n"
        "*\t*\tw *** 種類 = \"タイムストレッチ\" *** ratio = 0.0 *** windowWidth = 10 *** fadeWidth = 20\n"
        "*\t*\tq *** 種類 = \"ローパスフィルタ\"\n"
        "*\tmany\n";
    // Ten five-second all-passes: the set's delay budget takes the first four.
    for (int i = 0; i < 10; ++i)
        text += "*\t*\ta" + std::to_string(i) + " *** 種類 = \"オールパスフィルタ\" *** delayTime = 6000 *** a = 0.5\n";
    AddText(text);

    fenno::CWaveFormat format;
    format.SetChannels(1);
    format.SetSamplesPerSec(44100);
    format.SetBitsPerSample(16);
    const fenno::FilterChain big = fenno::BuildNamedFilterChain("big", &format);
    // Bad values are corrected and the filter is kept, unlike an unknown kind, which drops the
    // entry.
    ASSERT_EQ(big.size(), 5u);
    const int32_t maxDelay = formatconst::kSoundFilterMaxDelayFrames;
    // The delay is cut to the limit first and the tail is worked out from the cut value, so 7 ×
    // the delay stays a sensible length.
    EXPECT_EQ(big[0]->GetTailLength(1), 7 * maxDelay);
    EXPECT_EQ(big[1]->GetTailLength(1), 0);  // a negative delay is none
    EXPECT_EQ(big[2]->GetTailLength(1), 0);  // no taps: only the input ratio
    // The limit applies to the delays of a set added together as well as to each one, so six of
    // the ten entries are left out.
    EXPECT_EQ(fenno::BuildNamedFilterChain("many", &format).size(), 4u);

    // With no sample rate every delay is 0 frames.
    format.SetSamplesPerSec(0);
    // Even the oversized delay gives 0 × 7 frames of tail, as milliseconds cannot be turned into
    // frames without a rate.
    EXPECT_EQ(fenno::BuildNamedFilterChain("big", &format)[0]->GetTailLength(1), 0);

    // The whole set runs over a sound without leaving its bounds.
    SSound s = Load(wavgen::MakeWav(kMonoSine));
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), "big"));
    // The multi-tap delay in the set works on two sides, which is enough to widen the whole sound.
    EXPECT_TRUE(static_cast<CSoundDataFiltered*>(filtered.Get())->IsUpmixing());
    std::vector<uint8_t> out = ReadAll(filtered.Get(), 44100 * 4);
    // The size announced before reading and the bytes really delivered must agree, since buffers
    // are sized by the first.
    EXPECT_EQ(out.size(), filtered->GetSize());
}

// ---- PCM in and out

TEST(FilteredPcm, EightBitSilenceStaysSilenceAndLevelsSaturate) {
    // With no filter the samples still go through the conversion to float and back, and must
    // return bit for bit.
    const fenno::FilterChain none;
    SSound s = Load(RawWav(1, 8, {0x80, 0x00, 0xFF, 0x81}));
    CInterfacePtr<ISoundData> plain(new CSoundDataFiltered(s.data.Get(), s.format.Get(), none));
    EXPECT_EQ(ReadAll(plain.Get(), 10), (std::vector<uint8_t>{0x80, 0x00, 0xFF, 0x81}));

    SSound g = Load(RawWav(1, 8, {0x80, 0x00, 0xFF, 0x90}));
    fenno::FilterChain gain{CInterfacePtr<fenno::IFilterProcess>(new fenno::CGainProcess(2.0f))};
    CInterfacePtr<ISoundData> loud(new CSoundDataFiltered(g.data.Get(), g.format.Get(), gain));
    // 8-bit samples are centred on 0x80. Doubled, 0x90 is 16 above the centre and becomes 32
    // above, 0xA0; 0x00 and 0xFF would leave the range and stay at its ends; 0x80 stays silent.
    EXPECT_EQ(ReadAll(loud.Get(), 10), (std::vector<uint8_t>{0x80, 0x00, 0xFF, 0xA0}));

    // 16-bit peaks past the range stay peaks rather than wrapping into clicks.
    SSound w = Load(RawWav(2, 16, Pcm16({20000, -20000, 100, -32768})));
    CInterfacePtr<ISoundData> wide(new CSoundDataFiltered(w.data.Get(), w.format.Get(), gain));
    // 40000 is held at 32767 and -40000 at -32768, while 100 is simply doubled to 200.
    EXPECT_EQ(Samples16(ReadAll(wide.Get(), 100)), (std::vector<int16_t>{32767, -32768, 200, -32768}));

    // A chain that gives no number gives silence.
    SSound n = Load(RawWav(1, 16, Pcm16({1234})));
    // Converting a NaN to an integer is undefined in C++, and a NaN fails ordinary range
    // comparisons, so the output step has to deal with it before the cast.
    fenno::FilterChain nan{
        CInterfacePtr<fenno::IFilterProcess>(new fenno::CGainProcess(std::numeric_limits<float>::quiet_NaN()))};
    CInterfacePtr<ISoundData> none16(new CSoundDataFiltered(n.data.Get(), n.format.Get(), nan));
    EXPECT_EQ(Samples16(ReadAll(none16.Get(), 100)), std::vector<int16_t>{0});
}

// Leaves the right side shorter than the left, as a broken sub-chain might.
class CShortRight final : public common::SuicideRefCounter<fenno::IFilterProcess> {
public:
    // Leaves the samples as they are; the test below uses a stereo source, which goes through
    // ProcessStereo.
    void ProcessMono(std::vector<float>&, int32_t) override {}
    void ProcessStereo(std::vector<float>&, std::vector<float>& right, int32_t) override {
        // Four frames leave two samples on the right while the left keeps its four.
        right.resize(right.size() / 2);
    }
};

TEST(FilteredPcm, SidesOfUnequalLengthNeverReadOrWritePastTheRead) {
    SSound s = Load(RawWav(2, 16, Pcm16({1, 2, 3, 4, 5, 6, 7, 8})));
    fenno::FilterChain chain{CInterfacePtr<fenno::IFilterProcess>(new CShortRight)};
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), chain));
    std::vector<uint8_t> out(32, 0xEE);
    uint32_t got = 0;
    ASSERT_TRUE(filtered->Read(out.data(), 16, &got));
    ASSERT_EQ(got, 16u);
    out.resize(16);
    // The left side gives 1, 3, 5, 7 and the right just 2 and 4; the missing right samples are
    // filled with silence and the read keeps its full 16 bytes.
    EXPECT_EQ(Samples16(out), (std::vector<int16_t>{1, 2, 3, 4, 5, 0, 7, 0}));

    // A block align that disagrees with the samples cannot make a read overrun either.
    SSound m = Load(RawWav(1, 16, Pcm16({9, 9, 9, 9, 9, 9})));
    // The true frame is 2 bytes, so sizes worked out from this value would disagree with the
    // samples.
    m.format->SetBlockAlign(1);
    fenno::FilterChain comb{CInterfacePtr<fenno::IFilterProcess>(new fenno::CCombFilterProcess(2, 1.0f, 0.5f))};
    CInterfacePtr<ISoundData> odd(new CSoundDataFiltered(m.data.Get(), m.format.Get(), comb));
    std::vector<uint8_t> guarded(64, 0xEE);
    ASSERT_TRUE(odd->Read(guarded.data(), 7, &got));
    // 7 bytes hold three whole 16-bit samples, so 6 are delivered; half a sample is not written.
    EXPECT_EQ(got, 6u);
    for (size_t i = 7; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xEE) << i;
}

TEST(FilteredPcm, UpmixHalvesSeeksAndDoublesPositions) {
    SSound s = Load(RawWav(1, 16, Pcm16({10, 20, 30, 40})));
    // With a tap of delay 0 on each side the input comes out unchanged on both, so the values
    // below show the widening and nothing else.
    fenno::FilterChain taps{CInterfacePtr<fenno::IFilterProcess>(
        new fenno::CMultiTapDelayProcess(std::vector<int32_t>{0}, std::vector<int32_t>{0}, 1.0f, 0.0f))};
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), taps));
    // 4 mono samples are 8 bytes and become 16 in stereo; this chain has no tail.
    EXPECT_EQ(filtered->GetSize(), 16u);
    // Callers seek in delivered bytes: 8 of them are two stereo frames, which is byte 4 of the
    // mono source and the sample 30.
    ASSERT_TRUE(filtered->Seek(8));
    EXPECT_EQ(filtered->GetPosition(), 8);
    EXPECT_EQ(Samples16(ReadAll(filtered.Get(), 100)), (std::vector<int16_t>{30, 30, 40, 40}));
    EXPECT_EQ(filtered->GetPosition(), 16);
    fenno::CWaveFormat copy;
    ASSERT_TRUE(filtered->GetFormat(&copy));
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_EQ(copy.GetBlockAlign(), 4);
    EXPECT_TRUE(filtered->IsOpen());
    // The wrapper takes its source in the constructor and refuses to load one itself.
    EXPECT_FALSE(filtered->LoadMemory("x", 1));
    EXPECT_FALSE(filtered->LoadFile("x", 0, 0));
    // After Reset every query has to answer as for a closed sound, without needing the source any
    // more.
    EXPECT_TRUE(filtered->Reset());
    EXPECT_FALSE(filtered->IsOpen());
    EXPECT_EQ(filtered->GetPosition(), -1);
    EXPECT_EQ(filtered->GetSize(), 0u);
    EXPECT_FALSE(filtered->Seek(0));
    EXPECT_FALSE(filtered->GetFormat(&copy));
    uint32_t got = 7;
    EXPECT_FALSE(filtered->Read(&copy, 4, &got));
    EXPECT_EQ(got, 0u);

    // Formats other than 1 or 2 channels of 8 or 16 bits are never read.
    std::vector<uint8_t> pcm24(12, 1);
    // The WAV reader accepts 24 bits, so the refusal has to come from the filtered sound.
    SSound t = Load(RawWav(1, 24, pcm24));
    CInterfacePtr<ISoundData> odd(new CSoundDataFiltered(t.data.Get(), t.format.Get(), fenno::FilterChain{}));
    std::vector<uint8_t> out(12);
    EXPECT_FALSE(odd->Read(out.data(), 12, &got));
}

TEST(FilteredPcm, StreamedReadsEndWithTheTailAndRestartAfterASeek) {
    // A comb's tail in blocks of 1000 bytes: the same bytes as one whole read, the position
    // reaching the size, and nothing after it.
    const wavgen::SPcm pcm{wavgen::Wave::Impulse, 1, 16, 44100, 300};
    // Builds a new comb for each sound. The process carries its delay line from read to read, so a
    // shared one would let the echoes of the first sound run into the second.
    const auto comb = [] {
        return fenno::FilterChain{CInterfacePtr<fenno::IFilterProcess>(new fenno::CCombFilterProcess(100, 1.0f, 0.5f))};
    };
    SSound whole = Load(wavgen::MakeWav(pcm));
    CInterfacePtr<ISoundData> a(new CSoundDataFiltered(whole.data.Get(), whole.format.Get(), comb()));
    const uint32_t size = a->GetSize();
    // 7 repeats of 100 frames follow the 300 of the source: 1000 frames of 2 bytes.
    ASSERT_EQ(size, (300u + 700u) * 2);
    std::vector<uint8_t> one(size);
    uint32_t got = 0;
    ASSERT_TRUE(a->Read(one.data(), size, &got));
    ASSERT_EQ(got, size);

    SSound streamed = Load(wavgen::MakeWav(pcm));
    CInterfacePtr<ISoundData> b(new CSoundDataFiltered(streamed.data.Get(), streamed.format.Get(), comb()));
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> buffer(1000);
    while (b->GetPosition() < static_cast<int32_t>(size)) {
        // Asking for no more than what is left lets the loop demand full reads. The first block of
        // 500 frames already crosses from the source into the tail at frame 300.
        const uint32_t want = std::min<uint32_t>(1000, size - static_cast<uint32_t>(b->GetPosition()));
        ASSERT_TRUE(b->Read(buffer.data(), want, &got));
        ASSERT_EQ(got, want);
        blocks.insert(blocks.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(blocks, one);
    EXPECT_FALSE(b->Read(buffer.data(), 1000, &got));
    // The sound has been read to its end, so the seek must also bring the tail back; otherwise the
    // second pass would be shorter than the size.
    ASSERT_TRUE(b->Seek(0));
    EXPECT_EQ(b->GetPosition(), 0);
    EXPECT_EQ(ReadAll(b.Get(), 1000).size(), size);
}

// ---- through the output

class ITimerClock final : public ITimer {
public:
    // Takes the time from the platform clock, so it follows the virtual clock the fixture installs
    // and moves just when a test advances it.
    int32_t GetTime() override { return static_cast<int32_t>(platform::GetMilliseconds()); }
};

using FakeWindow = testing_shell::FakeMainWindow;

class FilteredOutput : public ::testing::Test {
protected:
    void SetUp() override {
        m_main.Answer(iid::ITimer, static_cast<ITimer*>(&m_timer));
        m_main.Answer(iid::IMainWindow, static_cast<IMainWindow*>(&m_window));
        // The main system with its timer and window is put in place before the factory is created,
        // so the output finds them from the start.
        mainsystem::SetMainSystem(&m_main);
        // Selects the sink that keeps the samples in memory; it has to be set before the factory
        // is made.
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
        m_factory = fenno::CreateSoundBufferFactory();
        ASSERT_TRUE(m_factory.IsValid());
        Factory()->GetCapture()->SetRecording(true);
    }
    // The output settings are global and outlast the fixture, so the defaults are put back for
    // later tests.
    void TearDown() override { fenno::SetOutputSettings({}); }
    // The cast holds as long as CreateSoundBufferFactory returns a CDirectSound, whose capture the
    // tests need.
    fenno::CDirectSound* Factory() { return static_cast<fenno::CDirectSound*>(m_factory.Get()); }
    std::vector<int16_t> Captured() { return Factory()->GetCapture()->GetSamples(); }

    // Members are destroyed in reverse order: the factory below goes first, while the timer, the
    // window and the clock it may use still exist. The clock must also come before the scope that
    // refers to it.
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scoped{m_clock};
    testing_shell::ShellStateGuard m_guard;
    testing_shell::FakeMainSystem m_main;
    ITimerClock m_timer;
    FakeWindow m_window;
    CInterfacePtr<fenno::ISoundBufferFactory> m_factory;
};

TEST_F(FilteredOutput, UpmixedWholeSoundsPlayOnBothSidesAndStreamedTailsLoop) {
    // Mono 8-bit through a multi-tap delay: the whole-sound buffer takes the format made
    // stereo and plays the same samples on both sides.
    const wavgen::SPcm mono8{wavgen::Wave::Sine, 1, 8, 44100, 4410};
    SSound s = Load(wavgen::MakeWav(mono8));
    fenno::FilterChain taps{CInterfacePtr<fenno::IFilterProcess>(
        new fenno::CMultiTapDelayProcess(std::vector<int32_t>{0}, std::vector<int32_t>{0}, 1.0f, 0.0f))};
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), taps));
    // The argument chooses the kind of buffer: false for a sound held whole, true for a streamed
    // one.
    CInterfacePtr<fenno::ISoundBuffer> whole(m_factory->CreateBuffer(false));
    // The format was already made stereo by the constructor of the filtered sound. Had it been
    // passed on as mono, the buffer would not match the data.
    ASSERT_TRUE(whole->SetData(filtered.Get(), s.format.Get()));
    ASSERT_TRUE(whole->Play());
    Factory()->Advance(m_clock, 200);
    const std::vector<int16_t> heard = Captured();
    // The capture is interleaved, so 4410 frames are 8820 samples; the check also keeps the loop
    // below within the vector.
    ASSERT_GE(heard.size(), 2u * 4410);
    int16_t peak = 0;
    for (size_t i = 0; i < 4410; ++i) {
        ASSERT_EQ(heard[2 * i], heard[2 * i + 1]) << i;
        peak = std::max(peak, heard[2 * i]);
    }
    // Equal sides alone would also hold for silence, so a real level is asked for as well.
    EXPECT_GT(peak, 8000);
    ASSERT_TRUE(whole->Stop());

    // A streamed sound whose comb adds a second of tail plays it, loops back to its start for
    // the second pass, and stops after that one.
    (void)Factory()->GetCapture()->TakeSamples();
    const wavgen::SPcm impulse{wavgen::Wave::Impulse, 2, 16, 44100, 22050};
    SSound t = Load(wavgen::MakeWav(impulse));
    // 7 × 6300 = 44100 frames, a tail of exactly one second after half a second of source.
    fenno::FilterChain comb{CInterfacePtr<fenno::IFilterProcess>(new fenno::CCombFilterProcess(6300, 1.0f, 0.5f))};
    CInterfacePtr<ISoundData> echo(new CSoundDataFiltered(t.data.Get(), t.format.Get(), comb));
    EXPECT_EQ(echo->GetSize(), (22050u + 7 * 6300) * 4);
    CInterfacePtr<fenno::ISoundBuffer> stream(m_factory->CreateBuffer(true));
    ASSERT_TRUE(stream->SetData(echo.Get(), t.format.Get()));
    ASSERT_TRUE(stream->SetLoopCount(2));
    ASSERT_TRUE(stream->Play());
    // One pass lasts 1.5 s, so after 2 s the second is under way, and after 4 s both passes, 3 s
    // in all, are over.
    Factory()->Advance(m_clock, 2000);
    EXPECT_TRUE(stream->IsPlaying());
    Factory()->Advance(m_clock, 2000);
    EXPECT_FALSE(stream->IsPlaying());
    const std::vector<int16_t> echoes = Captured();
    const size_t pass = 22050 + 7 * 6300;
    ASSERT_GT(echoes.size(), 2 * (pass + 6300));
    EXPECT_EQ(echoes[0], 32767);
    // Frame n has its left sample at 2 × n. The first echo is 32767 × 0.5 cut to 16383, and the
    // sixth, below, is 32767 ÷ 64 cut to 511.
    EXPECT_EQ(echoes[2 * 6300], 16383);
    EXPECT_EQ(echoes[2 * 6 * 6300], 511);
    // The second pass begins on the frame right after the tail, at full level: the loop neither
    // cuts the tail short nor leaves a gap.
    EXPECT_EQ(echoes[2 * pass], 32767);
    EXPECT_EQ(echoes[2 * (pass + 6300)], 16383);
}

// ---- golden outputs of sets written as EX text

std::string Fixture(const char* name) { return std::string(TAMSEL_SOUND_FIXTURES) + "/" + name; }

TEST_F(FilterSets, GoldenOutputsOfTheFixtureSets) {
    AddBinaryFile(Fixture("filters.ex"));
    // Each case fixes the size in bytes, tail included, and the hash of the whole output. A change
    // to the arithmetic of a filter these sets use can show up here even if it is too small to
    // hear.
    struct {
        const char* set;
        wavgen::SPcm pcm;
        uint32_t size;
        uint64_t hash;
    } const cases[] = {
        {"combLowPass", {wavgen::Wave::Sine, 1, 16, 44100, 22050}, (22050 + 7 * 441) * 2, 0x72c2bb67235a3154},
        {"cave", {wavgen::Wave::Sine, 1, 16, 44100, 22050}, (22050 + 13 * 2072 + 882) * 4, 0x2ee780fdd0c4b144},
        {"radio", {wavgen::Wave::Sine, 2, 16, 44100, 22050}, 22050 * 4, 0x1ade2ef762ce5d5b},
        {"slowDown", {wavgen::Wave::Counter, 1, 8, 22050, 11025}, 11025 * 2, 0x63669e97fb62f7d7},
    };
    for (const auto& c : cases) {
        SSound s = Load(wavgen::MakeWav(c.pcm));
        CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(s.data.Get(), s.format.Get(), c.set));
        std::vector<uint8_t> out(filtered->GetSize());
        uint32_t got = 0;
        // The whole output is fetched in one read, into a buffer sized by GetSize, so a wrong tail
        // length shows up before the hash is compared.
        ASSERT_TRUE(filtered->Read(out.data(), static_cast<uint32_t>(out.size()), &got)) << c.set;
        ASSERT_EQ(got, out.size()) << c.set;
        EXPECT_EQ(out.size(), c.size) << c.set;
        // On a mismatch the new hash is printed in hex, the form used in the table, so an intended
        // change of output can be carried over.
        EXPECT_EQ(Fnv1a(out), c.hash) << c.set << std::hex << " 0x" << Fnv1a(out);
    }
}

}  // namespace
