// The flat sprite: loading by name at once and on the flat engine's thread, the surface area, the
// sizes, speed and time, the name pairs, its save-image record and its activity text.
#include "partsengine/flat/flatsprite.h"

#include <array>
#include <string>
#include <vector>

#include "exfile/exloader.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/outputlog.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/projection.h"
#include "tests/cgmanager/managerfixture.h"
#include "tests/partsengine/activitytext.h"
#include "tests/partsengine/flatfixture.h"
#include "tests/partsengine/flatplayfixture.h"

namespace {

using namespace flattest;
using partsengine::CFlatSprite;
using partsengine::kPartsDataVersion;

// Flats of script layers only, 30 fps: "a" of 20 frames (64 x 48 as a part), "b" of 10 frames
// (32 x 16), "c" of 40 frames.
std::vector<uint8_t> Plain(int32_t frames, int32_t partWidth, int32_t partHeight) {
    flatpack::SHeader h = Header(15);
    h.partWidth = partWidth;
    h.partHeight = partHeight;
    flatpack::STimeline main;
    main.layers.push_back(flatplay::ScriptLayer("s", 0, frames, {}));
    return Flat({flatpack::HeaderChunk(h), flatpack::TimelineChunk(main)});
}

class FlatSprite : public FlatFixture {
protected:
    void SetUp() override {
        FlatFixture::SetUp();
        partsengine::CreateDefaultProjection(64, 48);
        m_sink = new cgtest::CTraceSink();
        outputlog::SetOutputLog(m_sink);
        m_sink->Release();
        WriteArchive({{"a", Plain(20, 64, 48)}, {"b", Plain(10, 32, 16)}, {"c", Plain(40, 8, 8)}});
        ASSERT_TRUE(engine.Initialize());
        sprite.Attach(new CFlatSprite(nullptr, &engine));
    }
    void TearDown() override {
        engine.WaitIdle();
        sprite.Reset();
        engine.Release();
        outputlog::ReleaseOutputLog();
        partsengine::ReleaseDefaultProjection();
        FlatFixture::TearDown();
    }

    // One frame as the parts layer runs it for a shown state.
    static void Frame(CFlatSprite& s, int32_t milliseconds = 34) {
        s.AdvanceTime(milliseconds);
        partsengine::CDrawState state;
        s.ApplyDrawState(state);
        s.ClearChanged();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame(*sprite.Get());
    }
    int32_t Current() const { return sprite->Player().GetCurrentFrame(); }
    std::vector<uint8_t> SaveOf(CFlatSprite& s) {
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(s.Save(out));
        return out.TakeData();
    }

    partsengine::CFlatEngine engine;
    common::CInterfacePtr<CFlatSprite> sprite;
    cgtest::CTraceSink* m_sink = nullptr;
};

TEST_F(FlatSprite, LoadingTheShownNameKeepsPlayingAndResetTimeRestarts) {
    ASSERT_TRUE(sprite->Load("a"));
    Frames(6);
    EXPECT_EQ(Current(), 5);
    EXPECT_TRUE(sprite->Load("a"));
    Frame(*sprite.Get());
    EXPECT_EQ(Current(), 6);
    sprite->ResetTime();
    Frame(*sprite.Get());
    EXPECT_EQ(Current(), 0);

    // A flat that does not load leaves the old one playing and says so.
    EXPECT_FALSE(sprite->Load("x"));
    EXPECT_EQ(m_sink->Lines(), std::vector<std::string>{J("【x】フラットファイルが読み込めませんでした\n")});
    EXPECT_EQ(sprite->GetFlatName(), "a");
    Frame(*sprite.Get());
    EXPECT_EQ(Current(), 1);

    // The empty name clears.
    EXPECT_TRUE(sprite->Load(""));
    EXPECT_EQ(sprite->GetFlatName(), "");
    EXPECT_FALSE(sprite->Player().Flat());
    EXPECT_EQ(sprite->GetWidth(), 0);
}

TEST_F(FlatSprite, AsynchronousLoadsLandOnlyTheLatestName) {
    // A missing flat: silent, nothing lands.
    ASSERT_TRUE(sprite->LoadAsync("x"));
    ASSERT_TRUE(engine.WaitIdle());
    Frame(*sprite.Get());
    EXPECT_EQ(sprite->GetFlatName(), "");
    EXPECT_TRUE(m_sink->Lines().empty());
    EXPECT_FALSE(sprite->IsLoadPending());  // nothing is loading any more

    // Two requests in a row: only the second lands, whichever job ends first.
    ASSERT_TRUE(sprite->LoadAsync("a"));
    ASSERT_TRUE(sprite->LoadAsync("b"));
    EXPECT_TRUE(sprite->IsLoadPending());
    ASSERT_TRUE(engine.WaitIdle());
    EXPECT_TRUE(sprite->IsLoadPending());  // landed, taken at the next frame
    Frame(*sprite.Get());
    EXPECT_EQ(sprite->GetFlatName(), "b");
    EXPECT_FALSE(sprite->IsLoadPending());

    // A result that arrived replaces a synchronous load made after it was asked for.
    ASSERT_TRUE(sprite->LoadAsync("c"));
    ASSERT_TRUE(engine.WaitIdle());
    ASSERT_TRUE(sprite->Load("a"));
    EXPECT_EQ(sprite->GetFlatName(), "a");
    Frame(*sprite.Get());
    EXPECT_EQ(sprite->GetFlatName(), "c");
    EXPECT_EQ(sprite->GetWidth(), 8);

    // Asking for the shown name again drops a job still under way.
    ASSERT_TRUE(sprite->LoadAsync("a"));
    ASSERT_TRUE(sprite->LoadAsync("c"));
    ASSERT_TRUE(engine.WaitIdle());
    Frame(*sprite.Get());
    EXPECT_EQ(sprite->GetFlatName(), "c");
}

// Without a flat engine no job can load the flat: the request answers false and nothing is left
// waiting for it, so the part does not seem to load for ever.
TEST_F(FlatSprite, ABackgroundLoadThatCannotStartLeavesNothingPending) {
    const common::CInterfacePtr<CFlatSprite> alone(new CFlatSprite(nullptr, nullptr), false);
    EXPECT_FALSE(alone->LoadAsync("a"));
    EXPECT_FALSE(alone->IsLoadPending());
    EXPECT_EQ(alone->GetPendingName(), "");
    EXPECT_EQ(alone->GetFlatName(), "");
}

TEST_F(FlatSprite, AreaSizesAndSpeed) {
    ASSERT_TRUE(sprite->Load("a"));
    sprite->SetSurfaceArea(1, 2, 3, 4);
    for (const auto& bad : std::vector<std::array<int32_t, 4>>{{0, 0, -1, 10}, {-1, 0, 5, 5}, {0, 0, 5, -5}}) {
        sprite->SetSurfaceArea(bad[0], bad[1], bad[2], bad[3]);
        EXPECT_EQ(sprite->GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    }
    // The size as a part, not the area's.
    EXPECT_EQ(sprite->GetWidth(), 64);
    EXPECT_EQ(sprite->GetHeight(), 48);
    EXPECT_EQ(sprite->GetFrameRate(), 30);
    EXPECT_EQ(sprite->GetViewWidth(), 1024);
    EXPECT_EQ(sprite->GetViewHeight(), 768);

    Frame(*sprite.Get());
    sprite->SetSpeed(2.0f);
    Frame(*sprite.Get(), 34);
    EXPECT_EQ(Current(), 2);
    sprite->SetSpeed(0.0f);
    Frame(*sprite.Get(), 1000);
    EXPECT_EQ(Current(), 2);
}

TEST_F(FlatSprite, PairsAreStoredWhetherOrNotTheFlatHasTheName) {
    ASSERT_TRUE(sprite->Load("a"));
    sprite->SetCGPair("nothing", "cg");
    EXPECT_EQ(sprite->GetCGPair("nothing"), "cg");
    EXPECT_FALSE(sprite->Pairs().GetCGPairSurface("nothing").IsValid());  // no such CG either
    sprite->SetSoundPair("se", "se.ogg");
    EXPECT_EQ(sprite->GetSoundPair("se"), "se.ogg");
    sprite->RemoveCGPair("nothing");
    sprite->ClearSoundPairs();
    EXPECT_EQ(sprite->GetCGPair("nothing"), "");
    EXPECT_EQ(sprite->GetSoundPair("se"), "");
}

TEST_F(FlatSprite, SaveImageRecordRoundTripsAndRestsBeforeTheEnd) {
    ASSERT_TRUE(sprite->Load("a"));
    sprite->SetSurfaceArea(4, 5, 6, 7);
    sprite->SetCGPair("img", "cg1");
    sprite->SetCGPair(J("画像"), "cg2");
    sprite->SetSoundPair("se", "se.ogg");
    sprite->SetSpeed(1.5f);
    const std::vector<uint8_t> record = SaveOf(*sprite.Get());

    common::CInterfacePtr<CFlatSprite> again(new CFlatSprite(nullptr, &engine));
    fileimage::CFileImageAnalyser in(record);
    ASSERT_TRUE(again->Load(kPartsDataVersion, in, false));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(again->GetFlatName(), "a");
    EXPECT_EQ(again->GetSurfaceArea(), common::CRect(4, 5, 6, 7));
    EXPECT_EQ(again->GetCGPair("img"), "cg1");
    EXPECT_EQ(again->GetSoundPair("se"), "se.ogg");
    EXPECT_EQ(again->GetSpeed(), 1.5f);
    EXPECT_EQ(SaveOf(*again.Get()), record);
    EXPECT_EQ(again->Player().GetCurrentFrame(), again->Player().GetEndFrame() - 1);
    EXPECT_TRUE(again->IsChanged());

    // A flat that no longer loads fails the record.
    fileimage::CFileImageMaker missing;
    missing.WriteString("gone");
    for (int i = 0; i < 6; ++i) missing.WriteInt32(0);
    missing.WriteFloat(1.0f);
    fileimage::CFileImageAnalyser missingIn(missing.GetData());
    EXPECT_FALSE(again->Load(kPartsDataVersion, missingIn, false));

    // Truncated records and pair counts past the bytes left fail without reading on.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        common::CInterfacePtr<CFlatSprite> part(new CFlatSprite(nullptr, &engine));
        fileimage::CFileImageAnalyser partIn(record.data(), cut);
        EXPECT_FALSE(part->Load(kPartsDataVersion, partIn, false)) << cut;
    }
    for (const int32_t count : {0x7FFFFFFF, 5}) {
        fileimage::CFileImageMaker huge;
        huge.WriteString("");
        for (int i = 0; i < 4; ++i) huge.WriteInt32(0);
        huge.WriteInt32(count);
        huge.WriteString("x");
        huge.WriteString("y");
        fileimage::CFileImageAnalyser hugeIn(huge.GetData());
        EXPECT_FALSE(again->Load(kPartsDataVersion, hugeIn, false)) << count;
    }
}

TEST_F(FlatSprite, ARestoreOverTheShownFlatFastForwardsFromTheFramesAlreadyStepped) {
    // "a" ends at 19. Ten frames stepped, then a seek; the restore walks on from the shown frame
    // only for the frames not yet stepped (up to 18), and a seek does not make them fewer.
    struct SCase {
        int32_t seek;  // -1: none
        int32_t rests;
    };
    for (const SCase c : {SCase{-1, 19}, SCase{2, 11}}) {
        SCOPED_TRACE(c.seek);
        common::CInterfacePtr<CFlatSprite> s(new CFlatSprite(nullptr, &engine));
        ASSERT_TRUE(s->Load("a"));
        Frame(*s.Get());
        for (int i = 0; i < 10; ++i) Frame(*s.Get());
        ASSERT_EQ(s->Player().GetCurrentFrame(), 10);
        if (c.seek >= 0) {
            s->Player().Seek(c.seek);
            Frame(*s.Get(), 0);
            ASSERT_EQ(s->Player().GetCurrentFrame(), c.seek);
        }
        const std::vector<uint8_t> record = SaveOf(*s.Get());
        fileimage::CFileImageAnalyser in(record);
        ASSERT_TRUE(s->Load(kPartsDataVersion, in, false));
        EXPECT_EQ(s->Player().GetCurrentFrame(), c.rests);
    }
}

TEST_F(FlatSprite, ActivityTextReadsBackEqual) {
    ASSERT_TRUE(sprite->Load("a"));
    sprite->SetSurfaceArea(1, 2, 3, 4);
    sprite->SetStartSeek(7);
    sprite->SetCGPair("b", "cg\"q");
    sprite->SetCGPair("a", "cg1");
    sprite->SetSoundPair("se", "se.ogg");
    sprite->SetSpeed(2.0f);
    std::string text;
    ASSERT_TRUE(sprite->WriteText("*\t", text));
    EXPECT_EQ(text, J("*\tフラット名 = \"a\"\r\n"
                      "*\tサーフェイスエリア = [1, 2, 3, 4]\r\n"
                      "*\t開始時シーク量 = 7\r\n"
                      "*\tＣＧ名ペアリスト\r\n"
                      "*\t*\tペア0 = [\"a\", \"cg1\"]\r\n"
                      "*\t*\tペア1 = [\"b\", \"cg\\\"q\"]\r\n"
                      "*\tサウンド名ペアリスト\r\n"
                      "*\t*\tペア0 = [\"se\", \"se.ogg\"]\r\n"
                      "*\tFPS = 2.000000\r\n"));

    std::string utf8;
    ASSERT_TRUE(common::ConvertSjisToUtf8(utf8, text));
    const partstest::CActivityText data("f\r\n" + utf8 + "g\r\n*\tフラット名 = \"b\"\r\n");
    common::CInterfacePtr<CFlatSprite> again(new CFlatSprite(nullptr, &engine));
    ASSERT_TRUE(again->LoadFromEX(kPartsDataVersion, data.Tree("f"), false));
    std::string back;
    ASSERT_TRUE(again->WriteText("*\t", back));
    EXPECT_EQ(back, text);
    // The start seek is sought at once.
    Frame(*again.Get());
    EXPECT_EQ(again->Player().GetCurrentFrame(), 7);

    // Without "FPS" the speed is 0: the flat does not advance.
    ASSERT_TRUE(again->LoadFromEX(kPartsDataVersion, data.Tree("g"), false));
    EXPECT_EQ(again->GetFlatName(), "b");
    EXPECT_EQ(again->GetSpeed(), 0.0f);
    EXPECT_EQ(again->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
    Frame(*again.Get());
    Frame(*again.Get(), 1000);
    EXPECT_EQ(again->Player().GetCurrentFrame(), 0);
}

TEST_F(FlatSprite, LowLevelPartsMakeItWithTheEngineOfTheirContext) {
    common::CInterfacePtr<partsengine::CLLParts> part(new partsengine::CLLParts(1, nullptr, nullptr, &engine, nullptr));
    partsengine::RegisterSpriteKind(partsengine::kKindFlat, nullptr);
    EXPECT_FALSE(part->EnsureSpriteKind(partsengine::kKindFlat, 1));
    ASSERT_TRUE(partsengine::RegisterFlatSpriteKind());
    const auto made = part->EnsureSpriteKindAndGet(partsengine::kKindFlat, 1);
    ASSERT_TRUE(made.IsValid());
    EXPECT_EQ(made->GetType(), partsengine::kKindFlat);
    auto* flat = static_cast<CFlatSprite*>(made.Get());
    ASSERT_TRUE(flat->Load("b"));
    EXPECT_EQ(part->GetStateSpriteType(1), partsengine::kKindFlat);
    EXPECT_EQ(flat->GetWidth(), 32);
    partsengine::RegisterSpriteKind(partsengine::kKindFlat, nullptr);
}

// The flat travels with its part: the states record of the parts save image and the part's
// activity text both bring back a flat sprite with its flat, area, pairs and speed.
TEST_F(FlatSprite, AFlatStateRoundTripsThroughThePartsRecordAndText) {
    ASSERT_TRUE(partsengine::RegisterFlatSpriteKind());
    common::CInterfacePtr<partsengine::CLLParts> part(new partsengine::CLLParts(1, nullptr, nullptr, &engine, nullptr));
    auto* flat = static_cast<CFlatSprite*>(part->EnsureSpriteKindAndGet(partsengine::kKindFlat, 2).Get());
    ASSERT_TRUE(flat && flat->Load("c"));
    flat->SetSurfaceArea(1, 2, 3, 4);
    flat->SetCGPair("img", "cg1");
    flat->SetSoundPair("se", "se.ogg");
    flat->SetSpeed(0.5f);
    const std::vector<uint8_t> stateRecord = SaveOf(*flat);

    fileimage::CFileImageMaker out;
    ASSERT_TRUE(part->SaveStates(out));
    common::CInterfacePtr<partsengine::CLLParts> back(new partsengine::CLLParts(2, nullptr, nullptr, &engine, nullptr));
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->LoadStates(kPartsDataVersion, in));
    ASSERT_EQ(back->GetStateSpriteType(2), partsengine::kKindFlat);
    EXPECT_EQ(SaveOf(*static_cast<CFlatSprite*>(back->GetStateSprite(2).Get())), stateRecord);

    std::string text;
    ASSERT_TRUE(part->DumpStates("", text));
    const auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(ex.IsValid());
    common::CInterfacePtr<partsengine::CLLParts> read(new partsengine::CLLParts(3, nullptr, nullptr, &engine, nullptr));
    ASSERT_TRUE(read->LoadStatesFromEX(kPartsDataVersion, 4, common::CEXTreeReader(GetEXTreeFace(ex.Get()))));
    ASSERT_EQ(read->GetStateSpriteType(2), partsengine::kKindFlat);
    EXPECT_EQ(SaveOf(*static_cast<CFlatSprite*>(read->GetStateSprite(2).Get())), stateRecord);
    std::string again;
    ASSERT_TRUE(read->DumpStates("", again));
    EXPECT_EQ(again, text);
    partsengine::RegisterSpriteKind(partsengine::kKindFlat, nullptr);
}

}  // namespace
