// The OVEK file: its head (magic, header block, versions, the optional thumbnail chunk, the sound
// chunk), the time index and its lookups, picture chunks in file order, seeks that skip to
// pictures needing nothing before them, and damaged files: every cut and every bad count fails.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "movie/decoder.h"
#include "tests/movie/moviefixture.h"

namespace {

using movietest::Describe;
using movietest::FlatIPicture;

// Flat pictures of every type (their macroblocks intra), in the file order given.
std::string Pictures(const std::vector<std::pair<char, uint32_t>>& list) {
    std::string text;
    for (const auto& [type, time] : list) {
        if (type == 'I') {
            text += FlatIPicture(time);
        } else {
            text += std::string("picture ") + type + " time=" + std::to_string(time) + "\nmb 1\n";
            for (int i = 0; i < 6; ++i) text += "block\n";
        }
    }
    return text;
}

class FileTest : public movietest::MovieTest {};

TEST_F(FileTest, VersionsThreeAndFiveOpenAndFourIsTraced) {
    for (const uint32_t version : {3u, 4u, 5u}) {
        SCOPED_TRACE(version);
        m_guard.debugger.clear();
        const std::string path = Write("v.ovk", Describe("ovek width=16 height=16 version=" + std::to_string(version) +
                                                         " length=40\n" + FlatIPicture(0)));
        bool opened = false;
        const std::vector<int32_t> stamps = DecodeAll(path, &opened);
        EXPECT_EQ(opened, version != 4);
        EXPECT_EQ(stamps.size(), version != 4 ? 1u : 0u);
        const std::string trace = "OVEK バージョン3, 5 以外のファイルはサポートしていません【version=4】\n";
        EXPECT_EQ(m_guard.debugger, version == 4 ? trace : "");
    }
}

TEST_F(FileTest, HeadChunksThumbnailSkippedSoundRequired) {
    ovek::COvekDecoder decoder;
    // A thumbnail chunk is passed over whole.
    ovekpack::SMovieFile movie = Describe("ovek width=16 height=16\nthumbnail 37\nsound-bytes 5\n" + FlatIPicture(40));
    ASSERT_TRUE(decoder.Open(Write("t.ovk", movie)));
    EXPECT_EQ(decoder.Sound(), std::vector<uint8_t>(5, 0x5A));
    ovek::CPicture picture;
    picture.Prepare(16, 16);
    int32_t stamp = 0;
    EXPECT_TRUE(decoder.DecodeNextPicture(picture, stamp));
    EXPECT_EQ(stamp, 40);
    // A sound chunk of size 0: no sound, and no word about it.
    ASSERT_TRUE(decoder.Open(Write("s0.ovk", Describe("ovek width=16 height=16\n" + FlatIPicture(0)))));
    EXPECT_TRUE(decoder.Sound().empty());
    EXPECT_EQ(m_guard.debugger, "");
    // No sound chunk: a picture tag right after the head.
    EXPECT_FALSE(decoder.Open(Write("ns.ovk", Describe("ovek width=16 height=16\nno-sound\n" + FlatIPicture(0)))));
    EXPECT_FALSE(decoder.IsOpen());
    // Not an OVEK file at all.
    EXPECT_FALSE(decoder.Open(Write("x.ovk", std::vector<uint8_t>{'O', 'V', 'E', 'X', 0, 0, 0, 0})));
}

TEST_F(FileTest, IndexKeepsTheFirstOfEqualTimesAndBothLookups) {
    ovekpack::SMovieFile movie = Describe("ovek width=16 height=16\nindex 100 0\nindex 200 1\nindex 100 1\n" +
                                          Pictures({{'I', 100}, {'I', 200}}));
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("i.ovk", movie)));
    const std::vector<uint32_t> at = ovekpack::ChunkOffsets(movie);
    const ovek::SOvekHeader& h = decoder.Header();
    ASSERT_EQ(h.index.size(), 2u);
    EXPECT_EQ(h.index.at(100), at[0]);
    struct Case {
        uint32_t t, before, after;
    };
    for (const Case c : {Case{150, at[0], at[1]}, Case{50, at[0], at[0]}, Case{250, at[1], at[1]},
                         Case{100, at[0], at[0]}, Case{200, at[1], at[1]}}) {
        EXPECT_EQ(h.FindOffsetAtOrBefore(c.t), c.before) << c.t;
        EXPECT_EQ(h.FindOffsetAtOrAfter(c.t), c.after) << c.t;
    }
    const ovek::SOvekHeader empty;
    EXPECT_EQ(empty.FindOffsetAtOrBefore(5), 0u);
    EXPECT_EQ(empty.FindOffsetAtOrAfter(5), 0u);
}

TEST_F(FileTest, ASeekSkipsToTheNextIThenBPicturesUntilTheNextReference) {
    // Decoding order of two groups: references before the B pictures between them.
    const std::vector<std::pair<char, uint32_t>> order = {{'I', 0},    {'P', 300},  {'B', 100}, {'B', 200}, {'P', 600},
                                                          {'B', 400},  {'B', 500},  {'I', 900}, {'B', 700}, {'B', 800},
                                                          {'P', 1200}, {'B', 1000}, {'B', 1100}};
    const ovekpack::SMovieFile movie = Describe("ovek width=16 height=16\n" + Pictures(order));
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("g.ovk", movie)));
    decoder.RequestSeek(ovekpack::ChunkOffsets(movie)[1]);  // the P picture at 300
    std::vector<int32_t> stamps;
    std::vector<bool> ready;
    for (int i = 0; i < 10; ++i) {
        ovek::CPicture* p = Free();
        p->Prepare(16, 16);
        int32_t stamp = 0;
        if (!decoder.DecodeNextPicture(*p, stamp)) break;
        stamps.push_back(stamp);
        ready.push_back(p->displayReady.load());
    }
    EXPECT_EQ(stamps, (std::vector<int32_t>{900, 1200, 1000, 1100}));
    EXPECT_EQ(ready, (std::vector<bool>{true, true, true, true}));
    // Without a seek every chunk comes out in file order.
    EXPECT_EQ(DecodeAll(Write("g2.ovk", movie)).size(), order.size());
}

// The chunks a seek skips count against the caller's budget, and an interrupt gives up between
// two of them: neither a stop nor a thread being ended waits for a long run of skipped chunks.
// Either leaves the decoder where it was, to go on from there.
TEST_F(FileTest, SkippingKeepsToTheBudgetAndGivesUpWhenInterrupted) {
    const ovekpack::SMovieFile movie =
        Describe("ovek width=16 height=16\n" + Pictures({{'I', 0}, {'P', 300}, {'B', 100}, {'P', 600}, {'I', 900}}));
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("budget.ovk", movie)));
    ovek::CPicture p;
    p.Prepare(16, 16);
    int32_t stamp = -1;
    decoder.RequestSeek(ovekpack::ChunkOffsets(movie)[1]);
    uint32_t chunks = 3;  // the three chunks before the I picture
    EXPECT_FALSE(decoder.DecodeNextPicture(p, stamp, &chunks));
    EXPECT_EQ(chunks, 0u);
    chunks = 1;
    EXPECT_TRUE(decoder.DecodeNextPicture(p, stamp, &chunks));
    EXPECT_EQ(stamp, 900);
    EXPECT_EQ(chunks, 0u);

    decoder.RequestSeek(ovekpack::ChunkOffsets(movie)[1]);
    decoder.Interrupt(true);
    EXPECT_FALSE(decoder.DecodeNextPicture(p, stamp));
    decoder.Interrupt(false);
    EXPECT_TRUE(decoder.DecodeNextPicture(p, stamp));
    EXPECT_EQ(stamp, 900);
}

// A seek drops the decoder's references: the newest one gets no B pictures from this pass and is
// ready to be shown. A player that had it in its queue would otherwise never pass it: a movie
// started before its start, whose first frames ask for a seek to the start, could stay on its
// first picture.
TEST_F(FileTest, ASeekLeavesTheNewestReferenceReadyToShow) {
    const ovekpack::SMovieFile movie =
        Describe("ovek width=16 height=16\n" + Pictures({{'I', 0}, {'I', 40}, {'I', 80}}));
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("seek-ready.ovk", movie)));
    ovek::CPicture first, second, again;
    for (ovek::CPicture* p : {&first, &second, &again}) p->Prepare(16, 16);
    int32_t stamp = 0;
    ASSERT_TRUE(decoder.DecodeNextPicture(first, stamp));
    ASSERT_TRUE(decoder.DecodeNextPicture(second, stamp));
    EXPECT_TRUE(first.displayReady.load());
    EXPECT_FALSE(second.displayReady.load());
    decoder.RequestSeek(ovekpack::ChunkOffsets(movie)[0]);
    ASSERT_TRUE(decoder.DecodeNextPicture(again, stamp));
    EXPECT_EQ(stamp, 0);
    EXPECT_TRUE(second.displayReady.load());
}

TEST_F(FileTest, BadTagsAndChunksPastTheEndEndDecoding) {
    // A tag with the right last three bytes but another first one.
    ovekpack::SMovieFile tagged = Describe("ovek width=16 height=16\n" + FlatIPicture(0) + FlatIPicture(40));
    tagged.chunks[1].tag = "XPIC";
    EXPECT_EQ(DecodeAll(Write("tag.ovk", tagged)), std::vector<int32_t>{0});
    // A chunk whose size runs past the file: refused before anything is read for it.
    ovekpack::SMovieFile long_ = Describe("ovek width=16 height=16\n" + FlatIPicture(0) + FlatIPicture(40));
    long_.chunks[1].sizeField = 0x7FFFFFF0u;
    EXPECT_EQ(DecodeAll(Write("long.ovk", long_)), std::vector<int32_t>{0});
    // A seek that skips a chunk ending the file ends decoding too.
    const ovekpack::SMovieFile tail = Describe("ovek width=16 height=16\n" + Pictures({{'I', 0}, {'P', 40}}));
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("tail.ovk", tail)));
    decoder.RequestSeek(ovekpack::ChunkOffsets(tail)[1]);
    ovek::CPicture p;
    p.Prepare(16, 16);
    int32_t stamp = 0;
    EXPECT_FALSE(decoder.DecodeNextPicture(p, stamp));
}

TEST_F(FileTest, EveryCutAndBadCountFails) {
    const ovekpack::SMovieFile movie =
        Describe("ovek width=16 height=16 length=80\nindex 0 0\nindex 40 1\nthumbnail 3\nsound-bytes 4\n" +
                 Pictures({{'I', 0}, {'I', 40}}));
    const std::vector<uint8_t> whole = ovekpack::WriteMovie(movie);
    const std::vector<uint32_t> at = ovekpack::ChunkOffsets(movie);
    ASSERT_EQ(DecodeAll(Write("whole.ovk", whole)).size(), 2u);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        bool opened = false;
        const std::vector<int32_t> stamps = DecodeAll(
            Write("cut.ovk", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut))),
            &opened);
        // The head ends where the first chunk begins; a cut chunk is not delivered.
        EXPECT_EQ(opened, cut >= at[0]) << cut;
        EXPECT_EQ(stamps.size(), cut >= whole.size() ? 2u : (cut >= at[1] ? 1u : 0u)) << cut;
    }
    struct Damage {
        const char* name;
        void (*apply)(ovekpack::SMovieFile&);
    };
    const Damage damages[] = {
        {"index count past the block", [](ovekpack::SMovieFile& m) { m.indexCountField = 3; }},
        {"index count of 2^29", [](ovekpack::SMovieFile& m) { m.indexCountField = 1u << 29; }},
        {"header block past the file", [](ovekpack::SMovieFile& m) { m.headerSizeField = 0x10000000u; }},
        {"header block below 144 bytes",
         [](ovekpack::SMovieFile& m) {
             m.index.clear();
             m.headerSizeField = 140;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ovekpack::SMovieFile damaged = movie;
        d.apply(damaged);
        bool opened = true;
        DecodeAll(Write("bad.ovk", damaged), &opened);
        EXPECT_FALSE(opened);
    }
}

// A side above 4096, or more than 2048 x 2048 pixels once the sides are rounded up to 16, is
// refused at the open, before any picture buffer grows to it (30 of them at 4096 x 4096 would
// take 1.4 GiB).
TEST_F(FileTest, PicturesAboveTheSizeLimitsAreRefusedWithATraceLine) {
    struct SCase {
        int32_t width, height;
        const char* trace;  // empty: opens
    };
    const SCase cases[] = {
        {4097, 16, "OVEK 幅と高さが4096を超えるファイルはサポートしていません【width=4097, height=16】\n"},
        {4096, 4096, "OVEK 画素数が4194304を超えるファイルはサポートしていません【width=4096, height=4096】\n"},
        {2050, 2048, "OVEK 画素数が4194304を超えるファイルはサポートしていません【width=2050, height=2048】\n"},
        {2048, 2048, ""},
        {4096, 1024, ""},
        {1920, 1080, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        m_guard.debugger.clear();
        ovek::COvekDecoder decoder;
        const std::string size = "width=" + std::to_string(c.width) + " height=" + std::to_string(c.height);
        EXPECT_EQ(decoder.Open(Write("big.ovk", Describe("ovek " + size + "\n"))), *c.trace == '\0');
        EXPECT_EQ(m_guard.debugger, c.trace);
    }
}

// Every index entry becomes a node of the ordered index: an index past a million entries is
// refused at the open with a trace line, one at the bound opens.
TEST_F(FileTest, IndexesPastTheBoundAreRefusedWithATraceLine) {
    for (const uint32_t entries : {uint32_t{1} << 20, (uint32_t{1} << 20) + 1}) {
        SCOPED_TRACE(entries);
        m_guard.debugger.clear();
        ovekpack::SMovieFile movie = Describe("ovek width=16 height=16\n" + FlatIPicture(0));
        movie.index.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) movie.index[i] = {i, 0};
        ovek::COvekDecoder decoder;
        const bool fits = entries == uint32_t{1} << 20;
        EXPECT_EQ(decoder.Open(Write("index.ovk", movie)), fits);
        EXPECT_EQ(m_guard.debugger,
                  fits ? "" : "OVEK 索引が1048576項目を超えるファイルはサポートしていません【count=1048577】\n");
    }
}

}  // namespace
