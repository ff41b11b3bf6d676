// The flat player: frames from elapsed time, catching up with images only for the last frame,
// seeks, pauses, restarts and fast-forward, script keys (jumps, loops, stops, labels), sound keys
// and sound pairs, the flat's camera and the part tree placed again in it, and golden frames.
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/partsengine/flatplayfixture.h"

namespace {

using namespace flatplay;
using partsengine::CProjection;
using partsengine::kFlatMaxStepFrames;
using Names = std::vector<std::string>;

class FlatPlayer : public FlatPlayFixture {};

// Layer "S" plays library sound "s" at the frames given; the flat ends at `end`.
SFlatBuild WithSound(int32_t end, std::vector<int32_t> soundFrames) {
    SFlatBuild b;
    b.items.push_back(flatpack::SoundItem("s", flattest::Wav(100)));
    b.main.layers.push_back(SoundLayer("S", "s", 0, end + 1, std::move(soundFrames)));
    return b;
}

TEST_F(FlatPlayer, DueFramesAdvanceWithImagesOnlyForTheLast) {
    SFlatBuild b = WithSound(4, {1, 2, 3, 4});
    for (int f = 0; f < 4; ++f) {
        const std::string image = "f" + std::to_string(f) + ".png";
        b.items.push_back(Image(image));
        b.main.layers.push_back(Keyed("L" + std::to_string(f), image, f, 1));
    }
    Play(b);
    // The first step shows frame 0 whatever time was reported: time waits for the restart.
    EXPECT_EQ(Frame(500), Names{"f0.png"});
    EXPECT_EQ(player->GetElapsed(), 0);
    EXPECT_EQ(Current(), 0);

    // 100 ms at 30 fps: three frames; 1 and 2 run their keys, only 3 shows its image.
    EXPECT_EQ(Frame(100), Names{"f3.png"});
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(sounds.played, (Names{"s", "s", "s"}));
    for (int f = 1; f <= 2; ++f) EXPECT_EQ(Layer(static_cast<size_t>(f)).Image()->Element(0).IsShown(), false) << f;

    // Without flow keys the timeline rests on its end; the end frame's key fires once.
    Frames(10);
    EXPECT_EQ(Current(), 4);
    EXPECT_TRUE(player->IsAtEnd());
    EXPECT_EQ(sounds.played.size(), 4u);
}

TEST_F(FlatPlayer, AFlatOfNoFramesPerSecondNeverAdvances) {
    SFlatBuild b = WithSound(4, {});
    b.header.fps = 0;
    Play(b);
    Frame(16);
    for (int i = 0; i < 5; ++i) Frame(1000);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(player->GetSteppedFrames(), 0);
}

TEST_F(FlatPlayer, TimeAccumulatesInSixtyFourBitsAndAStepStaysBounded) {
    Play(WithSound(4, {}));
    Frame(0);
    // A speed that is not finite counts as 0.
    pairs.SetSpeed(std::numeric_limits<float>::quiet_NaN());
    player->AdvanceTime(1000);
    EXPECT_EQ(player->GetElapsed(), 0);
    // Each report saturates to the int32 range; their sum does not wrap.
    pairs.SetSpeed(1e30f);
    for (int i = 0; i < 40; ++i) player->AdvanceTime(1000);
    EXPECT_EQ(player->GetElapsed(), 40 * int64_t{INT32_MAX});
    // The due frames saturate; one step walks at most its bound of frames.
    CDrawState state;
    player->ApplyDrawState(state);
    player->Step();
    EXPECT_EQ(player->GetSteppedFrames(), INT32_MAX);
    EXPECT_EQ(Current(), 4);

    // Time running backwards advances exactly one frame per step.
    player->Clear();
    Play(WithSound(4, {}));
    Frame(0);
    pairs.SetSpeed(-1.0f);
    Frame(34);
    EXPECT_EQ(Current(), 1);
    Frame(100);
    EXPECT_EQ(Current(), 2);
}

TEST_F(FlatPlayer, AStepCatchesUpAtMostItsBoundOfFrames) {
    // A loop of five frames whose every frame plays: a day of waiting cannot hang one step.
    SFlatBuild b = WithSound(4, {0, 1, 2, 3, 4});
    b.main.layers.push_back(ScriptLayer("J", 0, 5, {Jump(4, 0)}));
    Play(b);
    Frame(0);
    sounds.played.clear();
    Frame(24 * 60 * 60 * 1000);
    EXPECT_EQ(sounds.played.size(), static_cast<size_t>(kFlatMaxStepFrames) + 1);

    // The same loop beside a wide tree of nested timelines (eight of eight of eight of an image,
    // keyed in every frame): the frames one step walks shrink as the layers it updates grow.
    for (const auto& [name, inner] : {std::pair{"t1", "t2"}, {"t2", "t3"}, {"t3", "leaf.png"}}) {
        flatpack::STimeline t;
        for (int i = 0; i < 8; ++i) t.layers.push_back(Keyed("L" + std::to_string(i), inner, 0, 5));
        b.items.push_back(flatpack::TimelineItem(name, t, 15));
    }
    b.items.push_back(Image("leaf.png"));
    b.main.layers.push_back(Keyed("W", "t1", 0, 5));
    player->Clear();
    Play(b);
    Frame(0);
    const int32_t live = player->LiveLayerCount();
    ASSERT_GE(live, 8 + 64 + 512);
    sounds.played.clear();
    Frame(24 * 60 * 60 * 1000);
    EXPECT_EQ(sounds.played.size(), static_cast<size_t>(partsengine::kFlatMaxStepLayerFrames / live) + 1);
}

TEST_F(FlatPlayer, SeeksWalkForwardAndJumpBackward) {
    SFlatBuild b = WithSound(9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    b.items.push_back(Image("a.png"));
    b.items.push_back(Image("b.png"));
    b.main.layers.push_back(Keyed("A", "a.png", 0, 10));
    b.main.layers.push_back(Keyed("B", "b.png", 1, 1));
    Play(b);
    Frame(0);
    sounds.played.clear();

    // Past the end: reported as asked until the step, which rests on the end, playing only the
    // keys of the frame it lands on.
    ASSERT_TRUE(player->Seek(100));
    EXPECT_EQ(Current(), 100);
    Frame(0);
    EXPECT_EQ(Current(), 9);
    EXPECT_TRUE(player->IsAtEnd());
    EXPECT_EQ(sounds.played, Names{"s"});

    // Backward: reported at once and shown at the next step.
    ASSERT_TRUE(player->Seek(1));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Frame(0), (Names{"b.png", "a.png"}));
    EXPECT_EQ(Current(), 1);

    // To the current frame: re-applied, not advanced, though a frame became due.
    Frame(34);
    ASSERT_EQ(Current(), 2);
    player->Seek(2);
    Frame(34);
    EXPECT_EQ(Current(), 2);
    Frame(34);
    EXPECT_EQ(Current(), 3);

    // A forward seek right after a restart lands on its frame (the restart's first advance only
    // shows the frame it starts on).
    player->Start();
    player->Seek(5);
    Frame(0);
    EXPECT_EQ(Current(), 5);

    // A backward seek replaces a forward one still waiting, and so does a restart.
    player->Seek(8);
    player->Seek(2);
    Frame(0);
    EXPECT_EQ(Current(), 2);
    player->Seek(8);
    player->Start();
    Frame(0);
    EXPECT_EQ(Current(), 0);

    // The time already spent in the current frame does not carry over a seek, forward or
    // backward: the frame after the target comes a whole frame time (33 ms) after the seek.
    for (const int32_t target : {6, 1}) {
        SCOPED_TRACE(target);
        Frame(30);
        player->Seek(target);
        Frame(0);
        ASSERT_EQ(Current(), target);
        Frame(10);
        EXPECT_EQ(Current(), target);
        Frame(24);
        EXPECT_EQ(Current(), target + 1);
    }

    ASSERT_TRUE(player->SeekToEnd());
    Frame(0);
    EXPECT_EQ(Current(), 9);
}

TEST_F(FlatPlayer, AnySeekLiftsAStop) {
    SFlatBuild b = WithSound(9, {});
    b.main.layers.push_back(ScriptLayer("C", 0, 10, {Stop(2, true)}));
    Play(b);
    Frame(0);
    Frames(5);
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(player->Root()->IsStopped());
    player->Seek(5);
    Frame(0);
    EXPECT_EQ(Current(), 5);
    Frames(1);
    EXPECT_EQ(Current(), 6);
    // Back over the stop key: it stops again when reached.
    player->Seek(1);
    Frame(0);
    Frames(4);
    EXPECT_EQ(Current(), 2);
    player->Seek(0);
    EXPECT_FALSE(player->Root()->IsStopped());
}

TEST_F(FlatPlayer, ResumingContinuesWithoutCatchingUp) {
    Play(WithSound(9, {}));
    Frame(0);
    Frames(2);
    ASSERT_EQ(Current(), 2);
    player->Pause();
    EXPECT_TRUE(player->IsPaused());
    Frames(10);
    EXPECT_EQ(Current(), 2);
    player->Resume();
    Frame(34);
    EXPECT_EQ(Current(), 3);
}

TEST_F(FlatPlayer, LongSeeksAndFastForwardsReplayOnlyTheirLastFrames) {
    // 200001 frames from a few bytes: a sound layer needs no data per frame.
    Play(WithSound(200000, {0}));
    Frame(0);
    player->Seek(150000);
    Frame(0);
    EXPECT_EQ(Current(), 150000);
    player->Start();
    player->FastForward();
    EXPECT_EQ(Current(), 199999);
}

TEST_F(FlatPlayer, FastForwardRestsSilentlyBeforeTheEnd) {
    Play(WithSound(9, {0, 5, 9}), flattest::Wav(50));
    player->FastForward();
    EXPECT_EQ(Current(), 8);
    EXPECT_FALSE(player->IsAtEnd());
    EXPECT_TRUE(sounds.played.empty());
    Frame(0);
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(sounds.played, Names{"s"});

    // A flat of one frame rests on it.
    player->Clear();
    Play(WithSound(0, {}));
    player->FastForward();
    EXPECT_EQ(Current(), 0);
}

TEST_F(FlatPlayer, WithoutAFlatOrAMainTimeline) {
    EXPECT_TRUE(player->IsAtEnd());
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(player->GetEndFrame(), -1);
    EXPECT_FALSE(player->Seek(3));
    EXPECT_FALSE(player->SeekToEnd());
    EXPECT_EQ(player->FindLabelFrame("x"), 0);
    EXPECT_FALSE(player->SeekToLabel("x"));
    EXPECT_FALSE(player->SetData(nullptr));
    std::string text = "old";
    player->GetDebugText(text);
    EXPECT_EQ(text, "");
    Frame(34);  // nothing to step

    SFlatBuild b;
    b.withMain = false;
    EXPECT_FALSE(player->SetData(Build(b)));
    EXPECT_FALSE(player->IsAtEnd());
    EXPECT_EQ(player->GetEndFrame(), -1);
    Frame(34);
    EXPECT_EQ(Current(), 0);
}

TEST_F(FlatPlayer, LabelsAreFoundAndSoughtOnlyWhenTheyExist) {
    SFlatBuild b = WithSound(9, {});
    b.main.layers.push_back(ScriptLayer("C", 0, 10, {Stop(7, false, "here")}));
    const FlatDataPtr flat = Play(b);
    EXPECT_TRUE(player->SetData(flat));  // the same flat: nothing changes
    Frame(0);
    Frames(2);
    EXPECT_EQ(player->FindLabelFrame("here"), 7);
    EXPECT_EQ(player->FindLabelFrame("nope"), -1);
    EXPECT_FALSE(player->SeekToLabel("nope"));
    EXPECT_FALSE(player->IsSeekPending());
    EXPECT_TRUE(player->SeekToLabel("here"));
    Frame(0);
    EXPECT_EQ(Current(), 7);
    // A label without the stop flag does not stop.
    Frames(1);
    EXPECT_EQ(Current(), 8);
}

// ---- Script keys

TEST_F(FlatPlayer, JumpsThatFormACycleEndTheAdvanceWithoutUpdatingLayers) {
    SFlatBuild b = WithSound(12, {});
    b.items.push_back(Image("p.png"));
    b.main.layers.push_back(Keyed("P5", "p.png", 5, 1));
    b.main.layers.push_back(Keyed("P9", "p.png", 9, 1));
    b.main.layers.push_back(ScriptLayer("J", 0, 13, {Jump(5, 9), Jump(9, 5)}));
    Play(b);
    Frame(0);
    Frames(4);
    ASSERT_EQ(Current(), 4);
    EXPECT_EQ(Frame(34), Names{});
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(Layer(0).GetCurrentFrame(), 4);
    EXPECT_EQ(Layer(1).GetCurrentFrame(), 4);
    Frame(34);
    EXPECT_EQ(Current(), 10);
}

TEST_F(FlatPlayer, AJumpToZeroAtTheEndLoopsAndFrameZeroPlaysAgain) {
    SFlatBuild b = WithSound(4, {});
    b.items.push_back(Image("z.png"));
    b.main.layers.push_back(Keyed("Z", "z.png", 0, 1));
    b.main.layers.push_back(ScriptLayer("J", 0, 5, {Jump(4, 0)}));
    Play(b, flattest::Wav(50));
    EXPECT_EQ(Frame(0), Names{"z.png"});
    EXPECT_EQ(sounds.played, Names{"effect"});
    Frames(3);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(Frame(34), Names{"z.png"});
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(sounds.played, (Names{"effect", "effect"}));
}

TEST_F(FlatPlayer, StopKeysSilenceTheirFrameAndLabelsOnlyLabel) {
    const struct {
        bool flag;
        int32_t rest;
        size_t sounds;
    } cases[] = {{true, 2, 0}, {false, 6, 3}};
    for (const auto& c : cases) {
        SFlatBuild b = WithSound(9, {2, 3, 4});
        b.main.layers.push_back(ScriptLayer("C", 0, 10, {Stop(2, c.flag, "mark")}));
        player->Clear();
        sounds.played.clear();
        Play(b);
        Frame(0);
        Frames(6);
        EXPECT_EQ(Current(), c.rest) << c.flag;
        EXPECT_EQ(player->Root()->IsStopped(), c.flag);
        EXPECT_EQ(sounds.played.size(), c.sounds) << c.flag;
    }
}

TEST_F(FlatPlayer, OfTwoJumpsOnOneFrameTheLaterLayerWins) {
    SFlatBuild b = WithSound(9, {});
    b.main.layers.push_back(ScriptLayer("J1", 0, 10, {Jump(2, 7)}));
    b.main.layers.push_back(ScriptLayer("J2", 0, 10, {Jump(2, 5)}));
    Play(b);
    Frame(0);
    Frames(2);
    EXPECT_EQ(Current(), 5);
}

TEST_F(FlatPlayer, DisabledScriptAndSoundLayersDoNothing) {
    SFlatBuild b = WithSound(9, {1, 2, 3});
    b.main.layers.push_back(ScriptLayer("J", 0, 10, {Jump(2, 7)}));
    Play(b);
    player->SetLayerEnabled("J", false);
    player->SetLayerEnabled("S", false);
    EXPECT_FALSE(player->IsLayerEnabled("J"));
    EXPECT_FALSE(player->IsLayerEnabled("S"));
    EXPECT_FALSE(player->IsLayerEnabled("nope"));
    Frame(0);
    Frames(3);
    EXPECT_EQ(Current(), 3);
    EXPECT_TRUE(sounds.played.empty());
    player->SetLayerEnabled("S", true);
    EXPECT_TRUE(player->IsLayerEnabled("S"));
    Frames(1);
    EXPECT_TRUE(sounds.played.empty());  // no key at 4
}

TEST_F(FlatPlayer, ApplyShowsAJumpTargetWhileTheCurrentFrameKeepsItsNumber) {
    SFlatBuild b = WithSound(4, {});
    b.items.push_back(Image("z.png"));
    b.main.layers.push_back(Keyed("Z", "z.png", 0, 1));
    b.main.layers.push_back(ScriptLayer("J", 0, 5, {Jump(4, 0)}));
    Play(b);
    Frame(0);
    Frames(1);
    ASSERT_TRUE(player->SeekToEnd());
    player->Pause();
    EXPECT_EQ(Frame(34), Names{"z.png"});
    EXPECT_EQ(Current(), 4);
}

// ---- Sounds

TEST_F(FlatPlayer, TheSoundEffectPlaysOnceAtStartAndAgainOnRestart) {
    SFlatBuild b = WithSound(4, {});
    b.header.fps = 0;  // resting on frame 0
    Play(b, flattest::Wav(50));
    Frame(0);
    EXPECT_EQ(sounds.played, Names{"effect"});
    Frames(3);
    player->Pause();
    Frames(3);
    player->Resume();
    Frames(3);
    EXPECT_EQ(sounds.played, Names{"effect"});
    EXPECT_TRUE(player->Start());
    Frame(0);
    EXPECT_EQ(sounds.played, (Names{"effect", "effect"}));
}

TEST_F(FlatPlayer, AHiddenFlatConsumesItsKeysSilently) {
    Play(WithSound(9, {0, 1, 2, 3}), flattest::Wav(50));
    Frame(0, false);
    Frame(34, false);
    Frame(34, false);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(Current(), 2);
    Frame(0);  // shown again on a key already consumed
    EXPECT_TRUE(sounds.played.empty());
    Frame(34);
    EXPECT_EQ(sounds.played, Names{"s"});
}

TEST_F(FlatPlayer, WithoutASoundEffectTheRootSoundLayerPlaysNothing) {
    Play(WithSound(4, {}));
    const auto& layers = player->Root()->SoundLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1]->Layer()->name, flattest::J("ルートサウンドレイヤ"));
    EXPECT_TRUE(layers[1]->Sound().IsNull());
    Frame(0);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(FlatPlayer, SoundPairsReplaceTheSoundOfTheirNameAtOnceAndRemovingRestoresIt) {
    SFlatBuild b = WithSound(20, {});
    b.items.push_back(flatpack::SoundItem("t", flattest::Wav(120)));
    std::vector<int32_t> every;
    for (int32_t f = 0; f <= 20; ++f) every.push_back(f);
    b.main.layers[0].soundFrames = every;
    b.main.layers.push_back(SoundLayer("T", "t", 0, 21, every));
    b.main.layers.push_back(SoundLayer("U", "u", 0, 21, every));  // no such sound in the flat
    Play(b);
    pairs.SetSoundPair("u", "u.wav");  // stored, but the flat has no "u" to replace
    player->RefreshSoundName("u");
    Frame(0);
    EXPECT_EQ(sounds.played, (Names{"s", "t"}));

    pairs.SetSoundPair("s", "x.wav");
    player->RefreshSoundName("s");
    sounds.played.clear();
    Frames(1);
    EXPECT_EQ(sounds.played, (Names{"file:x.wav", "t"}));
    EXPECT_EQ(pairs.GetSoundPair("s"), "x.wav");

    EXPECT_TRUE(pairs.RemoveSoundPair("s"));
    player->RefreshSoundName("s");
    sounds.played.clear();
    Frames(1);
    EXPECT_EQ(sounds.played, (Names{"s", "t"}));

    pairs.SetSoundPair("t", "y.wav");
    player->RefreshSoundNames();
    pairs.ClearSoundPairs();
    player->RefreshSoundNames();
    sounds.played.clear();
    Frames(1);
    EXPECT_EQ(sounds.played, (Names{"s", "t"}));
    EXPECT_EQ(pairs.GetSoundPair("t"), "");
}

// ---- Camera

TEST_F(FlatPlayer, TheCameraComesFromTheHeader) {
    EXPECT_EQ(player->GetCamera().Width(), 1024);
    EXPECT_EQ(player->GetCamera().Height(), 768);
    EXPECT_FLOAT_EQ(player->GetCamera().FieldOfView(), 30.0f);

    SFlatBuild b;
    b.header.viewWidth = 1024;
    b.header.viewHeight = 768;
    b.header.cameraDistance = 2.0f;
    b.header.viewWidthMetres = 2.0f;
    Play(b);
    const CProjection expected(1024, 768, static_cast<float>(2.0 * std::atan2(1.0, 2.0) * 57.2957763671875));
    const CProjection& camera = player->GetCamera();
    EXPECT_EQ(camera.Width(), 1024);
    EXPECT_EQ(camera.Height(), 768);
    EXPECT_NEAR(camera.FieldOfView(), expected.FieldOfView(), 1e-5);
    EXPECT_NEAR(camera.FieldOfView(), 53.1301f, 1e-4);

    // A header without a camera or a view still plays (nothing sensible to see).
    SFlatBuild flatCamera;
    flatCamera.header.viewWidth = flatCamera.header.viewHeight = 0;
    flatCamera.header.cameraDistance = flatCamera.header.viewWidthMetres = 0.0f;
    flatCamera.items.push_back(Image("a.png"));
    flatCamera.main.layers = {Keyed("A", "a.png", 0, 3)};
    Play(flatCamera);
    Frame(0);
    Frame(34);
    player->HitTest(1, 1, true);
    EXPECT_EQ(Current(), 1);
}

TEST_F(FlatPlayer, ThePartTreeIsPlacedAgainUnderTheFlatCamera) {
    Play(SFlatBuild());
    component.chain = {At(5, 6), At(10, 20)};  // the part, then its parent
    component.chain[0].rotationZ = 30.0f;
    CDrawState state;
    state.alpha = 128;
    player->ApplyDrawState(state);
    EXPECT_EQ(component.requests, 1);
    const CDrawState& placed = player->GetDrawState();
    ASSERT_TRUE(placed.projection);
    EXPECT_TRUE(placed.projection->IsEquivalent(player->GetCamera()));
    EXPECT_EQ(placed.alpha, 128);
    partsengine::CPartsTransform expected;
    expected.ApplyPlacement(10, 20, player->GetCamera(), 1, 1, 0, 0, 0, 0, 0, false, false);
    expected.ApplyPlacement(5, 6, player->GetCamera(), 1, 1, 0, 0, 30, 0, 0, false, false);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(placed.transform.matrix.m[r][c], expected.matrix.m[r][c]) << r << c;
    EXPECT_TRUE(placed.transform.rotated);

    // A state already under an equivalent camera keeps its placement; the chain is not asked.
    CDrawState under;
    under.projection = std::make_shared<CProjection>(player->GetCamera());
    under.transform.Translate(7, 7, player->GetCamera());
    player->ApplyDrawState(under);
    EXPECT_EQ(component.requests, 1);
    EXPECT_EQ(player->GetDrawState().transform.matrix.m[3][0], under.transform.matrix.m[3][0]);
    EXPECT_EQ(player->GetDrawState().projection, under.projection);
}

// ---- Golden frames

std::string Hex(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

TEST_F(FlatPlayer, GoldenFramesOfThreeImagesAndAnAtlasSprite) {
    SFlatBuild b;
    b.items.push_back(flatpack::ImageItem("r.png", cgtest::QNT(Solid(8, 8, 255, 0, 0)), 0, 15));
    b.items.push_back(flatpack::ImageItem("g.png", cgtest::QNT(Solid(6, 6, 0, 255, 0)), 0, 15));
    b.items.push_back(flatpack::ImageItem("b.png", cgtest::QNT(Solid(10, 4, 0, 0, 255)), 0, 15));
    cgpack::Image sheet = Solid(16, 8, 255, 255, 0);  // yellow left half, cyan right half
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 8; x < 16; ++x) sheet.Pixel(x, y)[0] = 0, sheet.Pixel(x, y)[2] = 255;
    b.atlases.push_back(flatpack::SAtlas{cgtest::QNT(sheet), {{"cyan", 8, 0, 8, 8}}, {}});
    flatpack::SLayer r = flattest::GraphicLayer("R", "r.png", 0, 11);
    flatpack::SLayer g = flattest::GraphicLayer("G", "g.png", 0, 11);
    flatpack::SLayer a = flattest::GraphicLayer("A", "cyan", 0, 11);
    for (int f = 0; f <= 10; ++f) {
        flatpack::SGraphicKey k;
        k.x = static_cast<float>(2 + f * 2);
        k.y = 2;
        r.frames.push_back({k});
        k.x = 20;
        k.y = static_cast<float>(4 + f);
        g.frames.push_back({k});
        k.x = static_cast<float>(50 - f);
        k.y = 30;
        k.alpha = f == 10 ? 128 : 255;
        a.frames.push_back({k});
    }
    flatpack::SLayer blue = Keyed("B", "b.png", 0, 6);
    for (auto& frame : blue.frames) frame[0].x = 30, frame[0].y = 36;
    b.main.layers = {r, g, blue, a};
    Play(b);
    component.chain = {At(1, 1)};

    std::vector<std::pair<std::string, uint64_t>> hashes;
    const auto draw = [&](const char* name) {
        EXPECT_TRUE(quabbit::UpdateFrame());
        const std::vector<uint8_t> frame = DrawFrame();
        hashes.emplace_back(name, graphtest::Fnv1a(frame));
        return frame;
    };
    const auto rgb = [&](const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = Pixel(frame, x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    using Rgb = std::array<int, 3>;

    EXPECT_EQ(Frame(0), (Names{"cyan", "b.png", "g.png", "r.png"}));
    auto frame = draw("frame 0");
    EXPECT_EQ(rgb(frame, 3, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb(frame, 2, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgb(frame, 21, 5), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgb(frame, 31, 37), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgb(frame, 51, 31), (Rgb{0, 255, 255}));
    EXPECT_EQ(rgb(frame, 59, 31), (Rgb{0, 0, 0}));

    player->Seek(5);
    Frame(0);
    frame = draw("frame 5");
    EXPECT_EQ(rgb(frame, 13, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb(frame, 21, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgb(frame, 31, 37), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgb(frame, 46, 31), (Rgb{0, 255, 255}));

    player->Seek(10);
    EXPECT_EQ(Frame(0), (Names{"cyan", "g.png", "r.png"}));
    frame = draw("frame 10");
    EXPECT_EQ(rgb(frame, 23, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb(frame, 31, 37), (Rgb{0, 0, 0}));
    const Rgb halfCyan = rgb(frame, 41, 31);
    EXPECT_EQ(halfCyan[0], 0);
    EXPECT_NEAR(halfCyan[1], 128, 2);

    const std::pair<const char*, uint64_t> golden[] = {
        {"frame 0", 0xca718b697045bbd3ull},
        {"frame 5", 0x897a1a1f8b7acbd3ull},
        {"frame 10", 0xc68c1a2eaee2b4e3ull},
    };
    ASSERT_EQ(hashes.size(), std::size(golden));
    for (size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(hashes[i].first, golden[i].first);
        EXPECT_EQ(Hex(hashes[i].second), Hex(golden[i].second)) << hashes[i].first;
    }
}

}  // namespace
