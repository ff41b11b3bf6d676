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

TEST(WavgenNotes, RefusesBadTunes) {
    for (const char* tune : {"", "   ", "A4", "A4:", ":100", "H4:100", "A9:100", "A4:0", "A4:60001", "A4:1x", "A#:100",
                             "A44:100", "a4:100", "A4:100 B4", "A4:-5"}) {
        std::vector<wavgen::SNote> notes;
        EXPECT_FALSE(wavgen::ParseNotes(tune, 44100, notes)) << '"' << tune << '"';
    }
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
