// Golden frames of every distinct transition kind, composed by the sprite engine on the headless
// device from two generated pictures (tests/graphengine/transitionfixture.h), and the script's
// path through the QuabbitSpriteEngine library. A hash that moves is a change to review (look at
// the frames), never one to re-record blindly.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/math/shortrand.h"
#include "graphengine/quabbit/script/quabbitlib.h"
#include "tests/graphengine/builderfixture.h"
#include "tests/graphengine/transitionfixture.h"
#include "tests/support/buildpaths.h"
#include "vm/pages/pageheap.h"

namespace {

using graphtest::Fnv1a;

constexpr float kSteps[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

struct Golden {
    int32_t kind;
    const char* what;
    uint64_t hash[5];  // at kSteps
    bool startsAsB;    // the frame at 0 shows B's plain frame
    bool endsAsA;      // the frame at 1 shows A's plain frame
};

// One row per distinct kind (class and parameters).
const Golden kGolden[] = {
    {1,
     "cross-fade",
     {7488836639795441155ull, 15109214997384904807ull, 9080578746360540019ull, 1813558891877378191ull,
      17818916940678663971ull},
     true,
     true},
    {7,
     "blind top to bottom",
     {7635960922313803465ull, 12123322906138884637ull, 15943249835059457537ull, 10045449564533042063ull,
      17818916940678663971ull},
     false,
     true},
    {8,
     "blind left to right",
     {1120968511732461507ull, 11465612961179309395ull, 1760259241293829795ull, 17867566823577844583ull,
      17818916940678663971ull},
     false,
     true},
    {9,
     "blind both",
     {667928807458441196ull, 2313987657366244897ull, 10292221849529392498ull, 6908943733693419699ull,
      17818916940678663971ull},
     false,
     true},
    {12,
     "soft wipe top to bottom",
     {9600601033878010051ull, 11517075366424450900ull, 15996500122749682929ull, 3574726282111840461ull,
      17818916940678663971ull},
     true,
     true},
    {13,
     "soft wipe bottom to top",
     {9600601033878010051ull, 5692858376165823786ull, 8417566167990499885ull, 12286701924476744389ull,
      17818916940678663971ull},
     true,
     true},
    {14,
     "five-point star opens A",
     {9600601033878010051ull, 5321165367709907207ull, 2433419174915115937ull, 11007604911600640363ull,
      17818916940678663971ull},
     true,
     true},
    {15,
     "five-point star closes on B",
     {9600601033878010051ull, 14088699988548127727ull, 13869189554827659117ull, 16438091179194403743ull,
      17818916940678663971ull},
     true,
     true},
    {16,
     "six-point star opens A",
     {9600601033878010051ull, 16545422273074549367ull, 15031937413902013539ull, 9846331958150240952ull,
      17818916940678663971ull},
     true,
     true},
    {17,
     "six-point star closes on B",
     {9600601033878010051ull, 9554342366985335556ull, 4272567222112042015ull, 9496259100130744915ull,
      17818916940678663971ull},
     true,
     true},
    {20,
     "spin, B shrinks, negative",
     {9600601033878010051ull, 2760381366319662649ull, 3965319599700392714ull, 4872224089470866595ull,
      17818916940678663971ull},
     true,
     true},
    {21,
     "spin, A grows, negative",
     {9600601033878010051ull, 16313887939761134247ull, 3675388841048861828ull, 5583243118680159803ull,
      17818916940678663971ull},
     true,
     true},
    {22,
     "spin, B shrinks, positive",
     {9600601033878010051ull, 8033020339082334621ull, 3965319599700392714ull, 5564775518339146907ull,
      17818916940678663971ull},
     true,
     true},
    {23,
     "spin, A grows, positive",
     {9600601033878010051ull, 10977863806758752455ull, 3675388841048861828ull, 13405859562892623467ull,
      17818916940678663971ull},
     true,
     true},
    {39,
     "wavy fade 0.5 rolling",
     {7488836639795441155ull, 8125860869951386556ull, 12146120334259826455ull, 582097107402616104ull,
      17818916940678663971ull},
     true,
     true},
    {43,
     "push from the left",
     {9600601033878010051ull, 13397222193793020407ull, 2294572280447107063ull, 3199637030841879235ull,
      17818916940678663971ull},
     true,
     true},
    {44,
     "push from the right",
     {9600601033878010051ull, 16428343454363070023ull, 15764182894718959063ull, 10432031647897363315ull,
      17818916940678663971ull},
     true,
     true},
    {45,
     "soft wipe left to right",
     {9600601033878010051ull, 11409328002011481744ull, 6666573277623687782ull, 17838236625539634825ull,
      17818916940678663971ull},
     true,
     true},
    {46,
     "soft wipe right to left",
     {9600601033878010051ull, 6763537362926593648ull, 5908024095780937439ull, 13815537970597670681ull,
      17818916940678663971ull},
     true,
     true},
    {48,
     "zoom-out fade",
     {9600601033878010051ull, 7367028237461675699ull, 11644599537083138612ull, 16365720140690579459ull,
      4243758748002737347ull},
     true,
     true},
    {54,
     "wavy fade 0.25 rolling",
     {7488836639795441155ull, 15079576716961606567ull, 2269039319452434557ull, 9481152506521836871ull,
      17818916940678663971ull},
     true,
     true},
    {55,
     "wavy fade 0.125 rolling",
     {7488836639795441155ull, 8572175739904741934ull, 11287038016769606637ull, 8852012934662868392ull,
      17818916940678663971ull},
     true,
     true},
    {56,
     "wavy fade 0.0625 rolling",
     {7488836639795441155ull, 10108372156721135621ull, 13491306578193629644ull, 661688289193229332ull,
      17818916940678663971ull},
     true,
     true},
    {57,
     "wavy fade 0.5",
     {7488836639795441155ull, 13586690768015963632ull, 8753330132418689899ull, 7430434226062912360ull,
      17818916940678663971ull},
     true,
     true},
    {58,
     "wavy fade 0.25",
     {7488836639795441155ull, 3380548782485601823ull, 10624256129413378537ull, 8691647255390674047ull,
      17818916940678663971ull},
     true,
     true},
    {59,
     "wavy fade 0.125",
     {7488836639795441155ull, 14107575881713325462ull, 11812487612112673849ull, 14824819999663267456ull,
      17818916940678663971ull},
     true,
     true},
    {60,
     "wavy fade 0.0625",
     {7488836639795441155ull, 15908215151742249409ull, 2830245138732590308ull, 11541656011988210564ull,
      17818916940678663971ull},
     true,
     true},
};

class TransitionFrameTest : public transitiontest::TransitionFixture {};

// The colours of two frames (the back buffer's alpha is never shown: blended draws leave their
// source alpha in it).
bool SameColours(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 3) != 0) return false;
    return true;
}

TEST_F(TransitionFrameTest, GoldenFramesOfEveryKind) {
    const std::vector<uint8_t> plainA = PlainFrame(pictureA.Get());
    const std::vector<uint8_t> plainB = PlainFrame(pictureB.Get());
    for (graphdevice::SimdLevel level : {graphdevice::SimdLevel::Scalar, graphdevice::DetectSimdLevel()}) {
        Control()->SetSimdLevel(level);
        for (const Golden& g : kGolden) {
            SCOPED_TRACE(std::string(g.what) + " (" + std::to_string(g.kind) + ")");
            ASSERT_TRUE(StartWithB(g.kind));
            for (int i = 0; i < 5; ++i) {
                const std::vector<uint8_t> frame = TransitionFrame(kSteps[i]);
                EXPECT_EQ(g.hash[i], Fnv1a(frame)) << "t = " << kSteps[i];
                if (i == 0 && g.startsAsB) {
                    EXPECT_TRUE(SameColours(frame, plainB)) << "t = 0 shows B";
                }
                if (i == 4 && g.endsAsA) {
                    EXPECT_TRUE(SameColours(frame, plainA)) << "t = 1 shows A";
                }
            }
            ASSERT_TRUE(quabbit::EndTransition());
        }
    }
}

// A scene whose top sprite is translucent (a message window) shows the same at either end of a
// transition as in its plain frame: the pictures are composed as the screen shows them, opaque.
TEST_F(TransitionFrameTest, TranslucentTopSpritesShowAsInThePlainFrame) {
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    common::CInterfacePtr<ISurface> redSurface(graphtest::SolidSurface(60, 40, red));
    common::CInterfacePtr<ISurface> blueSurface(graphtest::SolidSurface(60, 40, blue));
    auto overA = spritetest::Place(redSurface.Get(), 20, 30, W, H);
    auto overB = spritetest::Place(blueSurface.Get(), 70, 20, W, H);
    overA->m_alpha = 128;
    overB->m_alpha = 100;
    auto queue = [&](ISurface* picture, const std::shared_ptr<quabbit::CSprite>& over) {
        Queue(picture);
        quabbit::QueueSpriteDraw(over);
    };
    queue(pictureA.Get(), overA);
    ASSERT_TRUE(quabbit::UpdateFrame());
    const std::vector<uint8_t> plainA = DrawFrame();
    queue(pictureB.Get(), overB);
    ASSERT_TRUE(quabbit::UpdateFrame());
    const std::vector<uint8_t> plainB = DrawFrame();
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(std::string(g.what) + " (" + std::to_string(g.kind) + ")");
        queue(pictureB.Get(), overB);
        ASSERT_TRUE(quabbit::UpdateFrame());
        DrawFrame();
        ASSERT_TRUE(quabbit::BeginTransition(g.kind));
        for (float t : {0.0f, 1.0f}) {
            queue(pictureA.Get(), overA);
            ASSERT_TRUE(quabbit::DrawTransitionFrame(t));
            const std::vector<uint8_t> frame = DrawFrame();
            if (t == 0.0f && g.startsAsB) {
                EXPECT_TRUE(SameColours(frame, plainB)) << "t = 0 shows B";
            }
            if (t == 1.0f && g.endsAsA) {
                EXPECT_TRUE(SameColours(frame, plainA)) << "t = 1 shows A";
            }
        }
        ASSERT_TRUE(quabbit::EndTransition());
    }
}

// Midway frames show what each kind is about, pixel by pixel.
TEST_F(TransitionFrameTest, MidwayPixelsMatchTheKindsGeometry) {
    auto at = [](const std::vector<uint8_t>& f, int32_t x, int32_t y) {
        const uint8_t* p = f.data() + (static_cast<size_t>(y) * W + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> a = PlainFrame(pictureA.Get());
    const std::vector<uint8_t> b = PlainFrame(pictureB.Get());
    // Cross-fade at 0.5: A at alpha 127 over B, channel by channel.
    ASSERT_TRUE(StartWithB(1));
    auto f = TransitionFrame(0.5f);
    for (int c = 0; c < 3; ++c) {
        const int expected = (at(a, 100, 50)[c] * 127 + at(b, 100, 50)[c] * 128 + 127) / 255;
        EXPECT_NEAR(expected, at(f, 100, 50)[c], 1) << c;
    }
    ASSERT_TRUE(quabbit::EndTransition());
    // Soft wipe left to right at 0.9: s = int(414 * 0.9) = 372, c = 118: A in full left of 118,
    // then the band, cut by the right edge, from alpha 255 down to 255 - 42.
    ASSERT_TRUE(StartWithB(45));
    f = TransitionFrame(0.9f);
    EXPECT_EQ(at(a, 20, 40), at(f, 20, 40));
    EXPECT_EQ(at(a, 117, 40), at(f, 117, 40));
    EXPECT_NE(at(a, 159, 40), at(f, 159, 40));
    ASSERT_TRUE(quabbit::EndTransition());
    // Push from the left at 0.25: A squeezed into x < 40 (pixel 20 samples A's column 81.5, red
    // about 81.5 * 255 / 159), B squeezed into the rest (pixel 60 samples B's column 27.3, inside
    // one checker square).
    ASSERT_TRUE(StartWithB(43));
    f = TransitionFrame(0.25f);
    EXPECT_NEAR(131, at(f, 20, 10)[0], 1);
    EXPECT_EQ(at(a, 20, 10)[1], at(f, 20, 10)[1]);
    EXPECT_EQ(at(b, 27, 10), at(f, 60, 10));
    ASSERT_TRUE(quabbit::EndTransition());
    // A six-point star half grown: A at the centre, B in the corners.
    ASSERT_TRUE(StartWithB(16));
    f = TransitionFrame(0.5f);
    EXPECT_EQ(at(a, 80, 45), at(f, 80, 45));
    EXPECT_EQ(at(b, 0, 0), at(f, 0, 0));
    ASSERT_TRUE(quabbit::EndTransition());
}

// Anti-aliasing asked for: the software device offers no multisampling, so the targets keep one
// sample and the frame is the same.
TEST_F(TransitionFrameTest, AntiAliasingFollowsTheDevicesAnswer) {
    option.level = 2;
    ASSERT_TRUE(StartWithB(1));
    EXPECT_EQ(kGolden[0].hash[2], Fnv1a(TransitionFrame(0.5f)));
    ASSERT_TRUE(quabbit::EndTransition());
}

// ---- the 3-D kinds -------------------------------------------------------------------------------

// The 3-D kinds draw through the model programs, whose keys come from the game's shader archive:
// ours is the game's here (written before the engine first asks for its shader builder).
class ThreeDTransitionFrameTest : public TransitionFrameTest {
protected:
    ThreeDTransitionFrameTest() { std::filesystem::copy_file(TAMSEL_SHADER_SLK, folder.root / "Data" / "Shader.slk"); }
    static bool IsBlack(const std::vector<uint8_t>& f, int32_t x, int32_t y) {
        const uint8_t* p = f.data() + (static_cast<size_t>(y) * W + x) * 4;
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }

    buildertest::TempGameFolder folder;
};

// One row per 3-D kind; the shards of 34 come from math::ShortRand seeded with 1 before it begins.
// At 0.5 a turned card is edge-on: the cleared frame. By 0.75 every shard has passed the near
// plane and A shows alone.
const Golden kGolden3D[] = {
    {25,
     "turn about the vertical line",
     {9600601033878010051ull, 5814080316570460341ull, 4252679836385972099ull, 4305838219391833113ull,
      17818916940678663971ull},
     true,
     true},
    {26,
     "turn about the vertical line, reversed",
     {9600601033878010051ull, 10148124363609065384ull, 4252679836385972099ull, 4125988046531399018ull,
      17818916940678663971ull},
     true,
     true},
    {28,
     "turn about the horizontal line, reversed",
     {9600601033878010051ull, 2790946064616541126ull, 4252679836385972099ull, 15955115389508253452ull,
      17818916940678663971ull},
     true,
     true},
    {29,
     "turn about the horizontal line",
     {9600601033878010051ull, 14242465024257953826ull, 4252679836385972099ull, 4196040422463643222ull,
      17818916940678663971ull},
     true,
     true},
    {34,
     "explosion",
     {9600601033878010051ull, 15606505523817477355ull, 12383684381374100889ull, 17818916940678663971ull,
      17818916940678663971ull},
     true,
     true},
};

// Colours within one step per channel: the pictures are sampled linearly through a projection.
bool NearColours(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a[i + c] - b[i + c]) > 1) return false;
    return true;
}

TEST_F(ThreeDTransitionFrameTest, GoldenFramesOfThe3DKinds) {
    const std::vector<uint8_t> plainA = PlainFrame(pictureA.Get());
    const std::vector<uint8_t> plainB = PlainFrame(pictureB.Get());
    for (graphdevice::SimdLevel level : {graphdevice::SimdLevel::Scalar, graphdevice::DetectSimdLevel()}) {
        Control()->SetSimdLevel(level);
        for (const Golden& g : kGolden3D) {
            SCOPED_TRACE(std::string(g.what) + " (" + std::to_string(g.kind) + ")");
            math::SeedShortRand(1);
            ASSERT_TRUE(StartWithB(g.kind));
            for (int i = 0; i < 5; ++i) {
                const std::vector<uint8_t> frame = TransitionFrame(kSteps[i]);
                EXPECT_EQ(g.hash[i], Fnv1a(frame)) << "t = " << kSteps[i];
                if (i == 0 && g.startsAsB) {
                    EXPECT_TRUE(NearColours(frame, plainB)) << "t = 0 shows B";
                }
                if (i == 4 && g.endsAsA) {
                    EXPECT_TRUE(NearColours(frame, plainA)) << "t = 1 shows A";
                }
            }
            ASSERT_TRUE(quabbit::EndTransition());
        }
    }
}

// Edge-on at 0.5 the card is the cleared frame or one line of it (a column for a turn about the
// vertical line, a row for the horizontal one); reversed at 0.25 the card covers the mirror image
// of what the plain turn covers.
TEST_F(ThreeDTransitionFrameTest, TurnsAreEdgeOnAtHalfAndReversedTurnsMirror) {
    for (int32_t kind : {25, 26, 28, 29}) {
        SCOPED_TRACE(kind);
        const bool vertical = kind == 25 || kind == 26;
        ASSERT_TRUE(StartWithB(kind));
        const std::vector<uint8_t> f = TransitionFrame(0.5f);
        std::set<int32_t> lines;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (!IsBlack(f, x, y)) lines.insert(vertical ? x : y);
        EXPECT_LE(lines.size(), 1u);
        ASSERT_TRUE(quabbit::EndTransition());
    }
    auto covered = [&](int32_t kind) {
        EXPECT_TRUE(StartWithB(kind));
        const std::vector<uint8_t> f = TransitionFrame(0.25f);
        EXPECT_TRUE(quabbit::EndTransition());
        std::vector<bool> mask(static_cast<size_t>(W * H));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) mask[static_cast<size_t>(y * W + x)] = !IsBlack(f, x, y);
        return mask;
    };
    const std::vector<bool> plain = covered(25), reversed = covered(26);
    int32_t differ = 0, shown = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            shown += plain[static_cast<size_t>(y * W + x)] ? 1 : 0;
            differ += plain[static_cast<size_t>(y * W + x)] != reversed[static_cast<size_t>(y * W + W - 1 - x)];
        }
    EXPECT_GT(shown, W * H / 2);  // turned by 45 degrees the card still covers most of the view
    EXPECT_EQ(differ, 0);
}

// ---- the script's path -------------------------------------------------------------------------

vormelvm::CHLLArg Int(int32_t v) {
    vormelvm::CHLLArg a;
    a.type = vormelvm::CObjType(vormelvm::kTypeInt);
    a.value = v;
    return a;
}

vormelvm::CHLLArg Float(float v) {
    vormelvm::CHLLArg a;
    a.type = vormelvm::CObjType(vormelvm::kTypeFloat);
    std::memcpy(&a.value, &v, 4);
    return a;
}

// QuabbitSpriteEngine functions 2 (begin), 3 (frame at a progress) and 4 (end), as a script calls
// them, give the same frame as the golden one of kind 45.
TEST_F(TransitionFrameTest, ScriptBeginsDrawsAndEndsASoftWipe) {
    vormelvm::CPageHeap heap;
    vormelvm::SetValueHeap(&heap);
    auto call = [](uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        vormelvm::CHLLValue r;
        EXPECT_EQ(&r, quabbit::HLLDispatch(&r, function, args));
        return r;
    };
    auto one = [](vormelvm::CHLLArg a) {
        std::vector<vormelvm::CHLLArg> v;
        v.push_back(std::move(a));
        return v;
    };
    Queue(pictureB.Get());
    EXPECT_EQ(1, call(0, {}).value);  // the frame with B
    DrawFrame();
    EXPECT_EQ(1, call(2, one(Int(45))).value);
    Queue(pictureA.Get());
    EXPECT_EQ(1, call(3, one(Float(0.1f))).value);
    DrawFrame();
    Queue(pictureA.Get());
    EXPECT_EQ(1, call(3, one(Float(0.6f))).value);
    const std::vector<uint8_t> frame = DrawFrame();
    EXPECT_EQ(1, call(4, {}).value);
    EXPECT_FALSE(Transition()->IsRunning());
    EXPECT_EQ(0, call(4, {}).value);
    vormelvm::SetValueHeap(nullptr);

    // The same frame made directly.
    ASSERT_TRUE(StartWithB(45));
    EXPECT_TRUE(frame == TransitionFrame(0.6f));
    ASSERT_TRUE(quabbit::EndTransition());
    EXPECT_EQ(14303543571346308150ull, Fnv1a(frame));
}

}  // namespace
