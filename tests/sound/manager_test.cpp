// The channel table, multi-channel sets and the sound files (archives, time maps, debug folders,
// loop points).
#include <filesystem>

#include "sound/data/soundfiles.h"
#include "tests/sound/soundfixture.h"

namespace {

using soundtest::DcWav;
using soundtest::SoundTest;

// Counts how often the line stands in the text. Each search starts one character after the last
// hit; starting at the hit itself would find it again for ever.
int Occurrences(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// Table source for the time maps: one row per sound with its group and loop points. "BGM01" is in
// group 4 and loops from 100 to 900, and "Loop" is in group 1 and loops from 10 to 20.
const char* kSoundInfo =
    "SoundInfo (key string name, int group, int start, int end)\n"
    "{\n \"BGM01\", 4, 100, 900\n \"Loop\", 1, 10, 20\n}\n";

// Starts the engine with a short sound of 500 ms and a long one of 2000 ms. The tests reach the
// channel table and the sets through Channels(), and move time on with Advance so that guards,
// fades and ends of sounds can be checked.
class ChannelSets : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Archive({{"tick.wav", DcWav(500)}, {"long.wav", DcWav(2000)}});
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    // Channels of set `set` in the status list.
    int SetChannels(int32_t set) {
        // The status list is a snapshot, so it is collected anew before it is counted. Entries
        // from the channel table are skipped, since a handle may have the same number as a set.
        fenno::CollectSoundStatus();
        int n = 0;
        for (const auto& s : fenno::GetSoundStatusList()) n += (!s.fromTable && s.number == set) ? 1 : 0;
        return n;
    }
};

TEST_F(ChannelSets, FindFreeNumber) {
    auto& table = Channels()->Table();
    // The upper end is excluded: 5 to 5 holds no number, and 0 stands for none found.
    EXPECT_EQ(table.FindFreeNumber(5, 5), 0);
    ASSERT_TRUE(table.GetOrCreateChannel(1, fenno::kChannelWhole));
    ASSERT_TRUE(table.GetOrCreateChannel(2, fenno::kChannelWhole));
    EXPECT_EQ(table.FindFreeNumber(1, 4), 3);
    ASSERT_TRUE(table.GetOrCreateChannel(3, fenno::kChannelWhole));
    // With 1, 2 and 3 taken nothing is left below 4, and 4 itself is not offered.
    EXPECT_EQ(table.FindFreeNumber(1, 4), 0);
    // A range whose end lies before its start is treated as empty.
    EXPECT_EQ(table.FindFreeNumber(4, 2), 0);
}

TEST_F(ChannelSets, AHandleFirstMadeBySetLoopCountStaysStreaming) {
    // Setting a loop count on an unused handle creates its channel, as a streaming one. The load
    // below asks for a whole sound, but the channel keeps its kind, and with it the defaults of a
    // stream: group 1 and endless play, which replaces the count of 3.
    ASSERT_TRUE(Engine()->SetLoopCount(7, 3));
    ASSERT_TRUE(Channels()->LoadChannel(7, "tick", "", false));
    EXPECT_EQ(Channels()->Table().Find(7)->GetKind(), fenno::kChannelStreaming);
    EXPECT_EQ(Channels()->GetGroup(7), 1);      // the default of a stream
    EXPECT_EQ(Channels()->GetLoopCount(7), 0);  // a load makes a stream endless
}

TEST_F(ChannelSets, ReplayGuardWithDuplicates) {
    // Set 5 has a guard of 50 ms and allows the same sound to overlap itself. The plays fall at 0,
    // 10 and 60 ms, and the one at 10 is refused.
    ASSERT_TRUE(Channels()->Sets().ConfigureSet(5, 50, true));
    ASSERT_TRUE(Channels()->PlayByNameInSet(5, "tick", ""));
    Advance(10);
    EXPECT_FALSE(Channels()->PlayByNameInSet(5, "tick", ""));  // still within the guard
    EXPECT_EQ(SetChannels(5), 1);
    Advance(50);
    EXPECT_TRUE(Channels()->PlayByNameInSet(5, "tick", ""));
    EXPECT_EQ(SetChannels(5), 2);
    EXPECT_TRUE(Channels()->Sets().IsSetPlaying(5));
    // The two clicks end at 500 and 560 ms, so at 660 ms both are over and the set is silent.
    Advance(600);
    EXPECT_FALSE(Channels()->Sets().IsSetPlaying(5));
    EXPECT_TRUE(Channels()->PlayByNameInSet(5, "tick", ""));  // both finished ones go back
    EXPECT_EQ(SetChannels(5), 1);
}

TEST_F(ChannelSets, WithoutDuplicatesTheSameChannelRestarts) {
    // No guard time and no duplicates: playing the sound again takes the channel it already has
    // and starts it from the beginning.
    ASSERT_TRUE(Channels()->Sets().ConfigureSet(6, 0, false));
    ASSERT_TRUE(Channels()->PlayByNameInSet(6, "long", ""));
    Advance(300);
    fenno::CollectSoundStatus();
    ASSERT_EQ(fenno::GetSoundStatusList().size(), 1u);
    // The small allowance covers the steps in which time and position advance.
    EXPECT_GE(fenno::GetSoundStatusList()[0].position, 290);
    ASSERT_TRUE(Channels()->PlayByNameInSet(6, "long", ""));
    Advance(20);
    fenno::CollectSoundStatus();
    // Still one entry. A second channel would mean the sound had been doubled instead of
    // restarted.
    ASSERT_EQ(fenno::GetSoundStatusList().size(), 1u);
    EXPECT_LE(fenno::GetSoundStatusList()[0].position, 30);
    EXPECT_TRUE(fenno::GetSoundStatusList()[0].playing);
}

TEST_F(ChannelSets, ReleasingSetsAndTheStatusOrder) {
    // Releasing a set that was never used reports failure. Playing a sound in it below creates it
    // without any configuration.
    EXPECT_FALSE(Channels()->Sets().ReleaseSet(9));
    ASSERT_TRUE(Channels()->PlayByNameInSet(9, "long", ""));
    ASSERT_TRUE(Channels()->LoadChannel(4, "tick", "", true));
    fenno::CollectSoundStatus();
    ASSERT_EQ(fenno::GetSoundStatusList().size(), 2u);
    // Handles from the table come before the channels of sets, although the set's channel was made
    // first here.
    EXPECT_TRUE(fenno::GetSoundStatusList()[0].fromTable);
    EXPECT_EQ(fenno::GetSoundStatusList()[0].number, 4);
    EXPECT_EQ(fenno::GetSoundStatusList()[1].number, 9);
    EXPECT_TRUE(Channels()->Sets().ReleaseSet(9));
    // Releasing gives back the channels of the set but keeps the set itself, so its number stays
    // in use.
    EXPECT_TRUE(Channels()->Sets().HasSet(9));
    EXPECT_FALSE(Channels()->Sets().IsSetPlaying(9));
    EXPECT_EQ(SetChannels(9), 0);
}

TEST_F(ChannelSets, PlayLeavesARunningFadeAlone) {
    // The fade starts on a loaded sound that is not playing yet. Play must neither jump to the end
    // of the fade nor set the volume back.
    ASSERT_TRUE(Channels()->LoadChannel(1, "long", "", false));
    ASSERT_TRUE(Channels()->Fade(1, 100, 0.0f, false, 0));
    Advance(50);
    const float during = VolumeOf(1);
    ASSERT_TRUE(Channels()->Play(1));
    EXPECT_EQ(VolumeOf(1), during);
    EXPECT_TRUE(Channels()->IsFading(1));
}

// A factory that makes no buffer.
class CNoBuffers final : public common::SuicideRefCounter<fenno::ISoundBufferFactory> {
public:
    fenno::ISoundBuffer* CreateBuffer(bool) override { return nullptr; }
};

TEST(ChannelTable, AFactoryWithoutBuffersLeavesTheHandleFree) {
    // The pool is declared before the table, which keeps a pointer to it, and so is destroyed
    // after it.
    fenno::CSoundChannelPool pool;
    common::CInterfacePtr<fenno::ISoundBufferFactory> factory(new CNoBuffers);
    ASSERT_TRUE(pool.SetFactory(factory.Get(), nullptr, {}));
    fenno::CSoundChannelTable table(&pool);
    EXPECT_EQ(table.GetOrCreateChannel(1, fenno::kChannelWhole), nullptr);
    EXPECT_EQ(table.Find(1), nullptr);
    // The failed creation must leave no entry behind, or the handle would count as taken without
    // having a channel.
    EXPECT_EQ(table.FindFreeNumber(1, 3), 1);
}

// ---- sound files

class SoundLookup : public SoundTest {
protected:
    static std::string First(const std::string& rel) { return "DebugData/01_First/Sound/" + rel; }
    static std::string Last(const std::string& rel) { return "DebugData/02_Last/Sound/" + rel; }
    fenno::CSoundFiles& Files() { return Channels()->Files(); }
};

TEST_F(SoundLookup, FirstFolderOverridesTheArchiveAndLastOnlyFills) {
    // Each name covers one case: "door" is in the archive and the first folder, "bell" in the
    // archive and the last folder, "gong" in the last folder alone. The lengths differ, so the
    // length tells which file was taken.
    Archive({{"door.wav", DcWav(1000)}, {"bell.wav", DcWav(1000)}});
    Put(First("door.wav"), DcWav(500));
    Put(Last("bell.wav"), DcWav(300));
    Put(Last("gong.wav"), DcWav(200));
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Files().GetSoundLength("door"), 500);
    EXPECT_EQ(Files().GetSoundLength("bell"), 1000);
    EXPECT_EQ(Files().GetSoundLength("gong"), 200);
    EXPECT_EQ(Files().GetSoundLength("none"), 0);
    EXPECT_TRUE(Files().SoundExists("gong"));
    EXPECT_FALSE(Files().SoundExists("none"));
    // The debug file's loop: its whole length in frames.
    EXPECT_EQ(Files().GetSoundLoopStart("door"), 0);
    // 500 ms at 44100 Hz are 22050 frames. Loop points are counted in frames, whereas
    // GetSoundLength gives milliseconds.
    EXPECT_EQ(Files().GetSoundLoopEnd("door"), 22050);
}

TEST_F(SoundLookup, WithoutDebugModeTheFoldersAreNotRead) {
    Put(First("door.wav"), DcWav(500));
    ASSERT_NO_FATAL_FAILURE(Start(false));
    EXPECT_FALSE(Files().SoundExists("door"));
}

TEST_F(SoundLookup, GroupsFromNumberedFolders) {
    // The number of the top folder is the group, also for a file in a folder further down. A file
    // outside a numbered folder has group -1, meaning none.
    Put(First("3/se/knock.wav"), DcWav(100));
    Put(First("plain.wav"), DcWav(100));
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Files().GetSoundGroup("knock"), 3);
    EXPECT_EQ(Files().GetSoundGroup("plain"), -1);
    ASSERT_TRUE(Channels()->LoadChannel(1, "plain", "", false));
    // Without a group from the files the channel takes its own default, 2 for a whole sound.
    // "knock" keeps group 3 even as a stream.
    EXPECT_EQ(Channels()->GetGroup(1), 2);
    ASSERT_TRUE(Channels()->LoadChannel(2, "knock", "", true));
    EXPECT_EQ(Channels()->GetGroup(2), 3);
}

TEST_F(SoundLookup, SoundInfoIsCaseBlindButDebugFilesAreNot) {
    Archive({{"bgm01.wav", DcWav(100)}, TimeMap("timemap_main", kSoundInfo)});
    // Differs from the archive's "bgm01.wav" in case alone. "Bgm01" matches no debug file and goes
    // on to the info table, while "BGM01" hits the debug file exactly, and its 100 ms make 4410
    // frames.
    Put(First("BGM01.wav"), DcWav(100));
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Files().GetSoundGroup("Bgm01"), 4);  // the info row "BGM01"
    EXPECT_EQ(Files().GetSoundLoopStart("Bgm01"), 100);
    EXPECT_EQ(Files().GetSoundGroup("BGM01"), -1);  // the debug file, which has no group
    EXPECT_EQ(Files().GetSoundLoopEnd("BGM01"), 4410);
}

TEST_F(SoundLookup, ARowWithoutLoopCellsHasNoLoopPoints) {
    // Two time maps with different columns are read side by side. The columns absent from the
    // first give -1 for its row and do not affect the rows of the second.
    Archive({{"a.wav", DcWav(100)},
             TimeMap("timemap_a", "SoundInfo (key string name, int group)\n{\n \"Plain\", 1\n}\n"),
             TimeMap("timemap_b", kSoundInfo)});
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Files().GetSoundGroup("plain"), 1);
    EXPECT_EQ(Files().GetSoundLoopStart("plain"), -1);
    EXPECT_EQ(Files().GetSoundLoopEnd("plain"), -1);
    EXPECT_EQ(Files().GetSoundLoopStart("loop"), 10);
    EXPECT_EQ(Files().GetSoundLoopEnd("loop"), 20);
}

TEST_F(SoundLookup, TimeMapsMustHoldSoundInfo) {
    Archive({{"timemap_x", soundtest::EXImage("Other = 1\n")}});
    MakeHost();
    // Init is called directly because a failure is what is expected here. A time map without the
    // SoundInfo table stops the start.
    EXPECT_FALSE(Engine()->Init());
}

TEST_F(SoundLookup, AnArchiveThatCannotBeReadFailsTheStart) {
    Put("codeVoice.zpk", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'});
    MakeHost();
    EXPECT_FALSE(Engine()->Init());
    ASSERT_FALSE(soundtest::Notices().empty());
    // The notice names the file and is in code page 932, so the expected text is converted before
    // the comparison.
    EXPECT_EQ(soundtest::Notices().back(), common::Cp932("ZPKファイル【 codeVoice.zpk 】の読み込みに失敗しました"));
}

// Sounds of both archives are found under one set of names, without saying which archive holds
// them.
TEST_F(SoundLookup, VoiceArchiveAddsToTheSoundArchive) {
    Archive({{"se.wav", DcWav(100)}});
    Archive({{"line.wav", DcWav(2000)}}, "codeVoice.zpk");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Files().GetSoundLength("se"), 100);
    EXPECT_EQ(Files().GetSoundLength("line"), 2000);
}

// Neither archive is required: one a game does not ship is traced at the start in debug mode only;
// otherwise once, when a sound the game asks for is in no file. Paths are the player's own.
TEST_F(SoundLookup, AMissingArchiveIsToldInDebugModeOrWhenASoundIsNotFound) {
    // The last three numbers say how often the trace must hold the path of the sound archive, the
    // path of the voice archive, and the full line about "bgm".
    struct SCase {
        const char* what;
        bool debug;
        bool soundArchive;
        std::vector<const char*> asked;
        int toldSound, toldVoice, toldAsked;
    };
    const SCase cases[] = {
        {"no archive, nothing asked", false, false, {}, 0, 0, 0},
        {"no voices, a sound that is there", false, true, {"se"}, 0, 0, 0},
        {"no archive, two sounds asked", false, false, {"bgm", "bell"}, 1, 1, 1},
        {"debug mode", true, false, {}, 1, 1, 0},
    };
    const std::string sound = root_.string() + "/codeSound.zpk", voice = root_.string() + "/codeVoice.zpk";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so an archive written by an earlier case has to go. Removing
        // a file that is not there is no error.
        std::filesystem::remove(N("codeSound.zpk"));
        if (c.soundArchive) Archive({{"se.wav", DcWav(100)}});
        // Cleared before the start, since the messages of debug mode are written during it.
        m_guard.debugger.clear();
        ASSERT_NO_FATAL_FAILURE(Start(c.debug));
        for (const char* name : c.asked) Files().LoadSoundData(name);
        const std::string& traced = m_guard.debugger;
        auto count = [&](const std::string& text) {
            int n = 0;
            for (size_t at = traced.find(text); at != std::string::npos; at = traced.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count(sound), c.toldSound) << traced;
        EXPECT_EQ(count(voice), c.toldVoice) << traced;
        EXPECT_EQ(
            count("sound: the game asked for \"bgm\", which no file holds (not found: " + sound + ", " + voice + ")"),
            c.toldAsked)
            << traced;
        // The paths are expected with forward slashes throughout, as they were joined above.
        EXPECT_EQ(traced.find('\\'), std::string::npos) << traced;
    }
}

// A sound that is found but cannot be played is named with the reason once, in the trace always
// and on the console in debug mode; a later load of it says nothing more.
TEST_F(SoundLookup, ASoundThatCannotBePlayedIsNamedWithTheReason) {
    std::vector<uint8_t> floatFmt = wavgen::FmtBody(2, 32, 44100);
    // The format tag is the first field of the chunk, low byte first, so changing this byte turns
    // a PCM header into one with tag 3. The rest stays that of 2 channels and 32 bits.
    floatFmt[0] = 3;  // IEEE float samples
    std::vector<uint8_t> longFmt = floatFmt;
    // Two more bytes make the chunk 18 long instead of 16, which must lead to its own explanation.
    longFmt.insert(longFmt.end(), {0, 0});  // with the extension size, as most writers of floats do
    const std::vector<uint8_t> samples(64, 0);
    std::vector<uint8_t> mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    mp3.resize(256, 0);
    // Valid Ogg data whose rate of 48000 Hz is the sole reason to refuse it.
    const std::vector<uint8_t> ogg48 = wavgen::MakeOgg({wavgen::Wave::Sine, 2, 16, 48000, 4800});
    ASSERT_FALSE(ogg48.empty());
    Archive({{"float.wav", wavgen::BuildRiff({{"fmt ", floatFmt, {}}, {"data", samples, {}}})},
             {"floatext.wav", wavgen::BuildRiff({{"fmt ", longFmt, {}}, {"data", samples, {}}})},
             {"music.mp3", mp3},
             {"high.ogg", ogg48}});
    struct SCase {
        const char* name;
        bool streaming;
        std::string why;
    };
    const SCase cases[] = {
        {"float", false, "WAV of format tag 3 (not PCM), 32 bits, 2 channels, 44100 Hz"},
        {"floatext", false,
         "WAV (format tag 3 (not PCM), 32 bits, 2 channels, 44100 Hz) whose \"fmt \" chunk has 18 bytes (only the "
         "16-byte PCM form is read)"},
        {"music", true, "MP3 data, which is not taken"},
        {"high", true, "Ogg Vorbis of 2 channels, 48000 Hz"},
    };
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "release");
        m_guard.debugger.clear();
        m_guard.console.clear();
        // A new start for each mode, so a sound named in the first round is named again in the
        // second.
        ASSERT_NO_FATAL_FAILURE(Start(debug));
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(Channels()->LoadChannel(1, c.name, "", c.streaming));
            // The second load, on another handle, must fail as well but stay silent: the counts
            // below allow a single line per sound.
            EXPECT_FALSE(Channels()->LoadChannel(2, c.name, "", c.streaming));
            const std::string line = "sound: \"" + std::string(c.name) + "\" cannot be played: " + c.why +
                                     " (taken: PCM WAV of 8 or 16 bits and Ogg Vorbis, 1 or 2 channels, 22050 or "
                                     "44100 Hz)\n";
            const auto count = [&](const std::string& text) { return Occurrences(text, line); };
            EXPECT_EQ(count(m_guard.debugger), 1) << m_guard.debugger;
            // The trace gets the line in both modes, the console in debug mode alone.
            EXPECT_EQ(count(m_guard.console), debug ? 1 : 0) << m_guard.console;
        }
    }
}

// A name no file holds (a misspelt name) plays nothing and is named once, whichever way it is
// asked for: a channel's load, a sound played by name in a set (a part's click sound).
TEST_F(SoundLookup, AMisspeltNameIsNamedOnce) {
    Archive({{"chime.wav", DcWav(100)}});
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "release");
        m_guard.debugger.clear();
        m_guard.console.clear();
        ASSERT_NO_FATAL_FAILURE(Start(debug));
        // The same wrong name is asked for as a whole sound and as a stream, and the other twice
        // through a set. In each case one line must come out, not one per attempt.
        EXPECT_FALSE(Channels()->LoadChannel(1, "chme", "", false));
        EXPECT_FALSE(Channels()->LoadChannel(2, "chme", "", true));
        EXPECT_FALSE(Channels()->Play(1));
        EXPECT_FALSE(Channels()->PlayByNameInSet(3, "clik", ""));
        EXPECT_FALSE(Channels()->PlayByNameInSet(3, "clik", ""));
        // The correctly spelt sound loads and must leave no trace, which the last check of the
        // loop looks for.
        EXPECT_TRUE(Channels()->LoadChannel(4, "chime", "", false));
        for (const char* name : {"chme", "clik"}) {
            const std::string line = std::string("sound: no sound is named \"") + name + "\": nothing plays\n";
            const auto count = [&](const std::string& text) { return Occurrences(text, line); };
            EXPECT_EQ(count(m_guard.debugger), 1) << m_guard.debugger;
            EXPECT_EQ(count(m_guard.console), debug ? 1 : 0) << m_guard.console;
        }
        EXPECT_EQ(m_guard.debugger.find("chime"), std::string::npos) << m_guard.debugger;
    }
}

TEST_F(SoundLookup, ALinkBackUpTheTreeIsNotEntered) {
    Put(First("a/one.wav"), DcWav(100));
    std::error_code ec;
    // The link "up" leads back to the folder that contains it. Following it would reach one.wav a
    // second time and report a duplicate, or never end, so the absence of the duplicate message
    // shows that it was not entered.
    std::filesystem::create_directory_symlink(N(First("")), N(First("a/up")), ec);
    // Without the link the test would prove nothing, so a failure to create it is an error.
    ASSERT_FALSE(ec);
    m_guard.debugger.clear();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_TRUE(Files().SoundExists("one"));
    EXPECT_EQ(m_guard.debugger.find("重複"), std::string::npos);
}

TEST_F(SoundLookup, DuplicatesKeepTheFirstFileAndAreTraced) {
    // Both files have the name "dup" once their folders are dropped. The one higher up, 100 ms
    // long, is kept, and the trace names the clash.
    Put(First("dup.wav"), DcWav(100));
    Put(First("sub/dup.wav"), DcWav(300));
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(Files().GetSoundLength("dup"), 100);
    EXPECT_NE(m_guard.debugger.find("デバッグサウンドフォルダ内で重複が発生しています【dup】"), std::string::npos);
}

// ---- loop points of the files themselves

struct SLoopCase {
    const char* what;
    std::vector<wavgen::SChunk> chunks;
    int32_t start, end;
};

TEST(LoopPoints, ChunkOrdersAndDamagedFormats) {
    using wavgen::FmtBody;
    using wavgen::SmplBody;
    // 1000 frames of 2 channels with 2 bytes each, so 4000 bytes.
    const std::vector<uint8_t> pcm = wavgen::MakePcm({wavgen::Wave::DC, 2, 16, 44100, 1000});  // 4000 bytes
    std::vector<uint8_t> shortSmpl = SmplBody(5, 50);
    // A smpl chunk has a 36-byte header and then 24 bytes per loop. Cut to 40 bytes, the loop
    // record is incomplete, and the whole sound must be used instead of 5 to 50.
    shortSmpl.resize(40);
    auto C = [](const char* id, std::vector<uint8_t> body) {
        return wavgen::SChunk{id, std::move(body), std::nullopt};
    };
    const SLoopCase cases[] = {
        {"smpl before data",
         {C("fmt ", FmtBody(2, 16, 44100)), C("smpl", SmplBody(100, 700)), C("data", pcm)},
         100,
         700},
        {"smpl after data",
         {C("fmt ", FmtBody(2, 16, 44100)), C("data", pcm), C("smpl", SmplBody(100, 700))},
         100,
         700},
        {"no smpl", {C("fmt ", FmtBody(2, 16, 44100)), C("data", pcm)}, 0, 1000},
        {"short smpl ignored", {C("fmt ", FmtBody(2, 16, 44100)), C("smpl", shortSmpl), C("data", pcm)}, 0, 1000},
        {"data before fmt", {C("data", pcm), C("fmt ", FmtBody(1, 8, 22050))}, 0, 4000},
        {"no channels", {C("fmt ", FmtBody(0, 16, 44100)), C("data", pcm)}, 0, 0},
        {"four bits", {C("fmt ", FmtBody(2, 4, 44100)), C("data", pcm)}, 0, 0},
        {"no fmt", {C("data", pcm)}, 0, 0},
    };
    for (const SLoopCase& c : cases) {
        const std::vector<uint8_t> file = wavgen::BuildRiff(c.chunks);
        // Starting at -5 shows up a case in which the function leaves an argument unwritten.
        int32_t start = -5, end = -5;
        fenno::ReadLoopPointsFromMemory(file.data(), file.size(), start, end);
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
    const std::vector<uint8_t> ogg = wavgen::MakeOgg({wavgen::Wave::Sine, 2, 16, 44100, 11025});
    int32_t start = -5, end = -5;
    fenno::ReadLoopPointsFromMemory(ogg.data(), ogg.size(), start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 11025);
    // A RIFF header with no chunk behind it. Start and end still hold 0 and 11025 from the Ogg
    // file, so a sum of 0 shows that they were reset.
    const uint8_t junk[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    fenno::ReadLoopPointsFromMemory(junk, sizeof junk, start, end);
    EXPECT_EQ(start + end, 0);
}

}  // namespace
