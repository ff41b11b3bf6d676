// wavgen's tunes: note names to pitches and lengths, the tunes it refuses, and the sound of one.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/wavgen/wavgen.h"

namespace {

TEST(WavgenNotes, NamesGivePitchesAndLengths) {
    const struct {
        const char* tune;
        double hz;
        uint32_t frames;
    } cases[] = {
        {"A4:1000", 440.0, 44100}, {"C4:10", 261.626, 441}, {"C#4:10", 277.183, 441},
        {"Db4:10", 277.183, 441},  {"B3:10", 246.942, 441}, {"A0:10", 27.5, 441},
        {"C8:10", 4186.009, 441},  {"R:500", 0.0, 22050},   {"  E5:1  ", 659.255, 44},
    };
    for (const auto& c : cases) {
        std::vector<wavgen::SNote> notes;
        ASSERT_TRUE(wavgen::ParseNotes(c.tune, 44100, notes)) << c.tune;
        ASSERT_EQ(notes.size(), 1u) << c.tune;
        EXPECT_NEAR(notes[0].hz, c.hz, 0.001) << c.tune;
        EXPECT_EQ(notes[0].frames, c.frames) << c.tune;
    }
}

// Each refusal names the note by its place and text, and says what is wrong with it.
TEST(WavgenNotes, RefusesBadTunesNamingTheNote) {
    const char kName[] =
        "is no note: a letter A..G, an optional # or b, an octave 0..8 (A4 is 440 Hz), or R for a rest";
    const char kForm[] = "a note is NAME:MS, as C4:250 or R:100";
    const struct {
        const char* tune;
        std::string error;
    } cases[] = {
        {"", std::string("the tune has no notes (") + kForm + ")"},
        {"   ", std::string("the tune has no notes (") + kForm + ")"},
        {"A4", std::string("note 1, \"A4\": no length (") + kForm + ")"},
        {"C4:100 C4", std::string("note 2, \"C4\": no length (") + kForm + ")"},
        {"A4:", std::string("note 1, \"A4:\": no length after the ':' (") + kForm + ")"},
        {":100", std::string("note 1, \":100\": no name before the ':' (") + kForm + ")"},
        {"H4:100", std::string("note 1, \"H4:100\": the name H4 ") + kName},
        {"A9:100", std::string("note 1, \"A9:100\": the name A9 ") + kName},
        {"A#:100", std::string("note 1, \"A#:100\": the name A# ") + kName},
        {"A44:100", std::string("note 1, \"A44:100\": the name A44 ") + kName},
        {"c4:100", "note 1, \"c4:100\": the name c4 is no note: the letter is a capital (C4)"},
        {"bb3:100", "note 1, \"bb3:100\": the name bb3 is no note: the letter is a capital (Bb3)"},
        {"r:100", "note 1, \"r:100\": the name r is no note: the letter is a capital (R)"},
        {"h4:100", std::string("note 1, \"h4:100\": the name h4 ") + kName},
        {"A4:0", "note 1, \"A4:0\": the length 0 is not from 1 to 60000 ms"},
        {"A4:60001", "note 1, \"A4:60001\": the length 60001 is not from 1 to 60000 ms"},
        {"A4:1x", "note 1, \"A4:1x\": the length 1x is no whole number of ms from 1 to 60000"},
        {"A4:-5", "note 1, \"A4:-5\": the length -5 is no whole number of ms from 1 to 60000"},
    };
    for (const auto& c : cases) {
        std::vector<wavgen::SNote> notes;
        std::string error;
        EXPECT_FALSE(wavgen::ParseNotes(c.tune, 44100, notes, &error)) << '"' << c.tune << '"';
        EXPECT_EQ(error, c.error) << '"' << c.tune << '"';
    }
}

// The notes together are the file's length: as long as --frames allows is taken, a frame more is
// refused naming the note that passes it (the sum used to wrap and write a short file).
TEST(WavgenNotes, TunesAreAtMostTheLongestFile) {
    // At 1000 Hz a millisecond is a frame.
    std::string tune;
    for (uint32_t i = 0; i < wavgen::kMaxFrames / 60000; ++i) tune += "A4:60000 ";
    tune += "R:" + std::to_string(wavgen::kMaxFrames % 60000);
    std::vector<wavgen::SNote> notes;
    std::string error;
    ASSERT_TRUE(wavgen::ParseNotes(tune, 1000, notes, &error)) << error;
    uint64_t frames = 0;
    for (const wavgen::SNote& note : notes) frames += note.frames;
    EXPECT_EQ(frames, wavgen::kMaxFrames);
    EXPECT_FALSE(wavgen::ParseNotes(tune + " C4:1", 1000, notes, &error));
    EXPECT_EQ(error, "note " + std::to_string(wavgen::kMaxFrames / 60000 + 2) +
                         ", \"C4:1\": the tune passes 100000000 frames (100000 s at 1000 Hz)");
}

// A tune sounds in its notes, is silent in its rests, and starts and ends each note at 0 so
// that a loop of it does not click.
TEST(WavgenNotes, NotesSoundAndRestsAreSilent) {
    wavgen::SPcm pcm;
    pcm.wave = wavgen::Wave::Notes;
    pcm.channels = 1;
    ASSERT_TRUE(wavgen::ParseNotes("A4:100 R:100 A5:100", pcm.rate, pcm.notes));
    pcm.frames = 13230;
    const std::vector<uint8_t> bytes = wavgen::MakePcm(pcm);
    ASSERT_EQ(bytes.size(), 13230u * 2);
    auto level = [&](uint32_t frame) { return std::abs(int16_t(bytes[frame * 2] | bytes[frame * 2 + 1] << 8)); };
    int peakNote = 0, peakRest = 0;
    for (uint32_t f = 0; f < 4410; ++f) peakNote = std::max(peakNote, level(f));
    for (uint32_t f = 4410; f < 8820; ++f) peakRest = std::max(peakRest, level(f));
    EXPECT_GT(peakNote, 6000);
    EXPECT_EQ(peakRest, 0);
    EXPECT_EQ(level(0), 0);
    EXPECT_LT(level(4409), 200);
    EXPECT_LT(level(8820), 200);
}

}  // namespace
