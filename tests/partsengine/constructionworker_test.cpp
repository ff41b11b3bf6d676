// The construction worker and sprite: the cache (sharing, lazy purging, no duplicates), the
// stand-in surface of a build on the worker's thread (held at a gated job), the sprite's step
// operations, builds, records and activity keys, golden frames of a list in every writing mode
// built at once and on the worker, and blended shapes sharing a list's scratch surface.
#include <cinttypes>
#include <cstdio>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/thread/fatalend.h"
#include "foundation/thread/workerthread.h"
#include "partsengine/construction/constructionsteps.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/llparts.h"
#include "tests/partsengine/constructionfixture.h"

namespace {

using namespace partsengine;
using partstest::At;
using partstest::Create;
using partstest::Fill;
using partstest::Pixels;
using partstest::Rgba;
using partstest::Step;

CConstructionProcessList List(std::vector<CConstructionProcess> steps) {
    CConstructionProcessList list;
    list.steps = std::move(steps);
    return list;
}

// A copy step whose CG the fixture does not register. It can be put in any list, and fails when it
// is run.
CConstructionProcess MissingCG() {
    CConstructionProcess s;
    s.SetCopyCG("missing", 0, 0, 5, 5, 0, 0, 5, 5, 1);
    return s;
}

// Adds a gate to the construction fixture: Hold parks the worker's thread so that a test can look
// at work still waiting, and Open lets it go on. The sprites made here use the fixture's worker
// and so share its cache.
class ConstructionWorkerTest : public partstest::ConstructionFixture {
protected:
    void SetUp() override {
        ConstructionFixture::SetUp();
        AddCG("ramp", partstest::Picture(40, 40));
        StartCGManager();
    }
    void TearDown() override {
        // Opened first, because a test that ended early may have left the worker's thread waiting
        // at the gate, and the base teardown could then wait for it forever.
        Open();
        ConstructionFixture::TearDown();
    }
    // Holds the worker's thread at a job until Open.
    void Hold() {
        ASSERT_TRUE(m_worker->Start());
        // A promise can be fulfilled once, so every Hold needs a new one.
        m_gate = std::promise<void>();
        // The job holds its own copy of the shared future, so the state it waits on stays alive
        // independently of this function.
        std::shared_future<void> gate = m_gate.get_future().share();
        m_held = true;
        m_worker->Push(new thread::CWorkerThread([gate] { gate.wait(); }));
    }
    void Open() {
        // The flag makes a second call harmless: setting a promise twice throws, and a test that
        // opens the gate itself is followed by the call in TearDown.
        if (m_held) m_gate.set_value();
        m_held = false;
    }
    common::CInterfacePtr<CConstructionSprite> Sprite() {
        return common::CInterfacePtr<CConstructionSprite>(new CConstructionSprite(m_worker.get()));
    }

    std::promise<void> m_gate;
    bool m_held = false;
};

// Equal lists are matched by content, not identity. The picture of a failed build is cached too,
// and failed reports this call's build alone: the second call finds the picture and runs no step,
// so it returns false.
TEST_F(ConstructionWorkerTest, EqualListsShareOneSurface) {
    const auto list = List({Create(6, 6), Fill(0, 0, 3, 3, 9, 9, 9), MissingCG()});
    bool failed = false;
    auto first = m_worker->Construct(list, failed);
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(failed);
    auto second = m_worker->Construct(list, failed);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_FALSE(failed);
    EXPECT_EQ(m_worker->CacheSize(), 1u);

    // A list differing in one float of the text property is another picture.
    auto other = list;
    // A fill draws no text, yet this field still takes part in the comparison. A field left out of
    // it could make two different pictures share one surface.
    other.steps[1].textProperty.weight = 0.5f;
    auto third = m_worker->Construct(other, failed);
    EXPECT_NE(third.Get(), first.Get());
}

// A global counter, since the handler is installed as a plain function pointer and can carry no
// state of its own.
int g_buildEnds = 0;
void CountBuildEnd(const fatalend::SEscape&) { ++g_buildEnds; }

// A build of a long list runs while the machine's loop waits for it: an end handed over meanwhile
// is taken between its steps (steps that draw without the shape rasteriser here).
TEST_F(ConstructionWorkerTest, AnEndHandedOverIsTakenBetweenSteps) {
    const auto list = List({Create(6, 6), Fill(0, 0, 3, 3, 9, 9, 9)});
    g_buildEnds = 0;
    fatalend::InstallEnd(&CountBuildEnd);
    // The request comes from another thread, and the join makes sure that it is pending before the
    // build starts.
    std::thread([] { fatalend::RequestEnd(6); }).join();
    bool failed = false;
    const auto built = m_worker->Construct(list, failed);
    // Read before the clean-up call below, which would otherwise count an end that the build
    // itself had missed.
    const int taken = g_buildEnds;
    fatalend::EndIfHandedOver();  // one the build did not take, so that no backstop ends the test
    fatalend::InstallEnd(nullptr);
    // The handler merely counts and returns, so the build goes on to a full surface after taking
    // the end.
    EXPECT_TRUE(built.IsValid());
    EXPECT_EQ(taken, 1);
}

// An entry lives as long as someone outside holds its surface, and after that until the next
// insert. Purging thus happens on insert and not on lookup, which lets a picture that was just
// released be picked up again.
TEST_F(ConstructionWorkerTest, EntriesGoAtTheNextInsertOnceOnlyTheCacheHoldsThem) {
    const auto a = List({Create(4, 4)});
    const auto b = List({Create(5, 5)});
    bool failed = false;
    // The returned reference dies at the end of this statement, leaving the cache as the sole
    // holder. The bare pointer serves for comparison and is not followed.
    ISurface* built = m_worker->Construct(a, failed).Get();  // released at once
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(m_worker->CacheSize(), 1u);
    // A lookup does not purge: the same object comes back.
    EXPECT_EQ(m_worker->FindCachedSurface(a).Get(), built);
    EXPECT_EQ(m_worker->CacheSize(), 1u);
    // Inserting b drops a, so the size stays at 1 and does not grow to 2. Keeping the reference
    // protects b from the insert that follows.
    auto kept = m_worker->Construct(b, failed);
    EXPECT_EQ(m_worker->CacheSize(), 1u);
    EXPECT_TRUE(m_worker->FindCachedSurface(a).IsNull());
    EXPECT_EQ(m_worker->FindCachedSurface(b).Get(), kept.Get());

    // An equal list inserted again is no new entry and keeps the first surface.
    common::CInterfacePtr<ISurface> twin(surfacefactory::NewSurface(5, 5, true, true));
    // The twin has the size of b's picture but is another object, so the pointer check below shows
    // which of the two the cache kept.
    m_worker->AddCachedSurface(twin, b);
    EXPECT_EQ(m_worker->CacheSize(), 1u);
    EXPECT_EQ(m_worker->FindCachedSurface(b).Get(), kept.Get());
}

TEST_F(ConstructionWorkerTest, StandInIsEmptyUntilItsJobRan) {
    // Without the gate the worker might finish before the checks, and the empty state could not be
    // seen reliably.
    Hold();
    auto proxy = m_worker->StartConstruction(List({Create(7, 3), Fill(0, 0, 7, 3, 1, 2, 3)}));
    auto nothing = m_worker->StartConstruction(List({Fill(0, 0, 7, 3, 1, 2, 3)}));
    ASSERT_TRUE(proxy.IsValid());
    EXPECT_TRUE(graph::IsForwardSurface(proxy.Get()));
    EXPECT_TRUE(m_worker->IsBusy());
    EXPECT_EQ(proxy->GetWidth(), 0);
    EXPECT_EQ(proxy->GetHeight(), 0);
    EXPECT_EQ(proxy->GetPixelAddress(0, 0), nullptr);
    EXPECT_FALSE(proxy->HasColour());
    Open();
    ASSERT_TRUE(m_worker->WaitIdle());
    EXPECT_FALSE(m_worker->IsBusy());
    EXPECT_EQ(proxy->GetWidth(), 7);
    EXPECT_EQ(proxy->GetHeight(), 3);
    EXPECT_EQ(At(proxy.Get(), 6, 2), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(nothing->GetWidth(), 0);
    EXPECT_FALSE(nothing->HasAlpha());

    // The same list at once finds the worker's picture.
    bool failed = true;
    auto again = m_worker->Construct(List({Create(7, 3), Fill(0, 0, 7, 3, 1, 2, 3)}), failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(again->GetPixelAddress(0, 0), proxy->GetPixelAddress(0, 0));
}

TEST_F(ConstructionWorkerTest, SpriteStepOperations) {
    auto s = Sprite();
    EXPECT_EQ(s->GetType(), kKindConstruction);
    ASSERT_TRUE(s->SetCreateSurface(100, 30));
    ASSERT_TRUE(s->AddFillStep(10, 10, 20, 20, 255, 0, 0, 7));
    CConstructionProcess fill;
    s->GetProcess(fill, 1);
    EXPECT_EQ(fill.command, kStepFill);
    // The position 10, 10 given to AddFillStep is not kept: the step reads back at 0, 0 while its
    // size stays 20 x 20. The red pixel at (19, 19) further down relies on this.
    EXPECT_EQ(fill.x, 0);
    EXPECT_EQ(fill.y, 0);
    EXPECT_EQ(fill.w, 20);
    // An index past the end gives an empty step, not an error.
    s->GetProcess(fill, 2);
    EXPECT_EQ(fill.command, kStepNone);
    // The sprite's own call looks for the CG at once and adds nothing when it is missing.
    // AddProcess below takes the step unchecked, and the failure then shows in Build.
    EXPECT_FALSE(s->AddCopyCGStep("missing", 0, 0, 5, 5, 0, 0, 5, 5, 2));
    EXPECT_EQ(s->Processes().steps.size(), 2u);
    s->AddProcess(MissingCG());
    // A false result still leaves a sprite with what was drawn before the failing step, here the
    // red square on the 100 x 30 surface.
    EXPECT_FALSE(s->Build());
    ASSERT_TRUE(s->HasEngineSprite());
    auto shown = s->Bridge().GetEngineSurface();
    EXPECT_EQ(s->GetWidth(), 100);
    EXPECT_EQ(s->GetHeight(), 30);
    EXPECT_EQ(At(shown.Get(), 19, 19), (Rgba{255, 0, 0, 255}));

    // An empty list keeps the picture.
    s->ClearProcesses();
    s->ClearChanged();
    // Building an empty list succeeds without doing anything: the old surface stays and the sprite
    // is not marked as changed.
    EXPECT_TRUE(s->Build());
    EXPECT_FALSE(s->IsChanged());
    EXPECT_EQ(s->Bridge().GetEngineSurface().Get(), shown.Get());
    EXPECT_FALSE(s->SetCreateCGSurface("missing"));
    EXPECT_TRUE(s->Processes().steps.empty());
    EXPECT_TRUE(s->Build());
    EXPECT_EQ(s->Bridge().GetEngineSurface().Get(), shown.Get());

    // The source position 5 and the interpolation 2 are not stored as given: they read back as 0
    // and 1.
    ASSERT_TRUE(s->AddCopyCGStep("ramp", 3, 3, 10, 10, 5, 5, 40, 40, 2));
    s->GetProcess(fill, 0);
    EXPECT_EQ(fill.cgName, "ramp");
    EXPECT_EQ(fill.srcX, 0);
    EXPECT_EQ(fill.interpolation, 1);
    ASSERT_TRUE(s->AddDrawLineWithAlphaStep(1, 2, 3, 4, 5, 6, 7, 8));
    s->GetProcess(fill, 1);
    // The stored alpha is 255 although none of the arguments has that value.
    EXPECT_EQ(fill.colour1.a, 255);
    EXPECT_EQ(fill.lineWidth, 1);

    s->SetSurfaceArea(2, 3, 10, 5);
    EXPECT_EQ(s->GetWidth(), 10);
    // A negative value leaves the earlier area in force.
    s->SetSurfaceArea(-1, 0, 1, 1);
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(2, 3, 10, 5));
}

// The list mixes steps that store different data: a vertex list, a text with its style, and
// colours with alpha. Both ways of saving must give back an equal list and the same area.
TEST_F(ConstructionWorkerTest, RecordAndActivityRoundTrip) {
    auto s = Sprite();
    ASSERT_TRUE(s->SetCreateSurface(20, 10));
    ASSERT_TRUE(s->AddGradientStep(0, 0, 20, 10, 0, 0, 0, 255, 128, 0, 0));
    CConstructionProcess poly = Step(ShapeCommand(kShapeFillPolygon, kStepAlphaBlend));
    poly.coordinates = {0, 0, 19, 0, 10, 9};
    poly.colour1 = {10, 20, 30, 128};
    s->AddProcess(poly);
    CConstructionProcess text;
    text.SetDrawText(1, 1, "ab", partstest::PackStyle(8), 1, 0);
    s->AddProcess(text);
    s->SetSurfaceArea(1, 1, 5, 5);
    ASSERT_TRUE(s->Build());

    fileimage::CFileImageMaker out;
    ASSERT_TRUE(s->Save(out));
    auto loaded = Sprite();
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(loaded->Load(kPartsDataVersion, in, false));
    // Nothing may remain, or whatever follows this record in a larger file would be read from the
    // wrong place.
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_TRUE(loaded->Processes().IsEqual(s->Processes()));
    EXPECT_EQ(loaded->GetSurfaceArea(), common::CRect(1, 1, 5, 5));
    EXPECT_EQ(loaded->Bridge().GetEngineSurface().Get(), s->Bridge().GetEngineSurface().Get());  // cached

    // Cut short: false, and nothing built.
    auto cut = Sprite();
    std::vector<uint8_t> bytes = out.GetData();
    // Cutting off 20 bytes ends the record before its last values, so Load has to notice that it
    // ran out of data.
    bytes.resize(bytes.size() - 20);
    fileimage::CFileImageAnalyser shortIn(bytes);
    EXPECT_FALSE(cut->Load(kPartsDataVersion, shortIn, false));
    EXPECT_FALSE(cut->HasEngineSprite());

    std::string text2 = "state\r\n";
    ASSERT_TRUE(s->WriteText("*\t", text2));
    // The first 7 characters are the state line with its line break. The next 14 are the marker
    // and tab, five two-byte characters and another line break.
    EXPECT_EQ(text2.substr(7, 14), "*\t" + common::Cp932("手順リスト") + "\r\n");
    auto ex = exfile::CreateEXReaderFromText(text2.data(), static_cast<int32_t>(text2.size()));
    auto fromEX = Sprite();
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(fromEX->LoadFromEX(kPartsDataVersion, common::CEXTreeReader(root->GetTree("state")), false));
    EXPECT_TRUE(fromEX->Processes().IsEqual(s->Processes()));
    EXPECT_EQ(fromEX->GetSurfaceArea(), common::CRect(1, 1, 5, 5));
    EXPECT_TRUE(fromEX->HasEngineSprite());

    // An area with a negative value is ignored; none at all is (0, 0, 0, 0).
    const std::string negative = common::Cp932("state\r\n*\tサーフェイスエリア = [10, 10, -1, 20]\r\n");
    auto negEX = exfile::CreateEXReaderFromText(negative.data(), static_cast<int32_t>(negative.size()));
    ASSERT_TRUE(fromEX->LoadFromEX(45, common::CEXTreeReader(GetEXTreeFace(negEX.Get())->GetTree("state")), false));
    EXPECT_EQ(fromEX->GetSurfaceArea(), common::CRect(1, 1, 5, 5));
    // Loading replaces the list: with no step list in the text the sprite ends up with none, while
    // the ignored area keeps its former value.
    EXPECT_TRUE(fromEX->Processes().steps.empty());
    ASSERT_TRUE(fromEX->LoadFromEX(45, common::CEXTreeReader(nullptr), false));
    EXPECT_EQ(fromEX->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
}

TEST_F(ConstructionWorkerTest, LowLevelPartMakesKind24WithTheEnginesWorker) {
    ASSERT_TRUE(RegisterConstructionSpriteKind());
    common::CInterfacePtr<CLLParts> part(new CLLParts(1, nullptr, nullptr, nullptr, m_worker.get()));
    auto sprite = part->EnsureSpriteKindAndGet(kKindConstruction, kStateNormal);
    ASSERT_TRUE(sprite.IsValid());
    EXPECT_EQ(sprite->GetType(), kKindConstruction);
    auto* construction = static_cast<CConstructionSprite*>(sprite.Get());
    ASSERT_TRUE(construction->SetCreateSurface(3, 3));
    EXPECT_TRUE(construction->Build());
    EXPECT_EQ(part->GetStateSpriteWidth(kStateNormal), 3);
    // The registration outlasts the part, so it is taken back here to keep other tests from seeing
    // it.
    RegisterSpriteKind(kKindConstruction, nullptr);
}

TEST_F(ConstructionWorkerTest, BlendedShapesOfOneListDrawAsOnFreshScratchSurfaces) {
    // Overlapping blended shapes of every kind, thin and wide: a list's run keeps one scratch
    // surface for them, and nothing an earlier shape drew may show through a later one.
    std::vector<CConstructionProcess> steps = {Create(64, 48)};
    // A small generator with a fixed start value gives the same shapes on every run, so a failure
    // can be repeated. Unsigned arithmetic wraps without overflow, and the low 8 bits are dropped
    // before the remainder brings the number into 0 to n - 1.
    uint32_t seed = 7;
    const auto next = [&seed](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int32_t i = 0; i < 3 * kShapeCount; ++i) {
        CConstructionProcess s = Step(ShapeCommand(i % kShapeCount, i % 2 ? kStepBlend : kStepAlphaBlend));
        s.x = next(60), s.y = next(44), s.x2 = next(64), s.y2 = next(48);
        // The lower bounds keep shapes from being degenerate: sides and radii are at least 2 and
        // the sweep at least 1 degree. About a quarter of the shapes draw an angle at random; the
        // rest stay unrotated.
        s.w = 2 + next(40), s.h = 2 + next(30), s.radiusX = 2 + next(24), s.radiusY = 2 + next(20);
        s.arcStart = next(360), s.arcSweep = 1 + next(359), s.angle = next(4) ? 0 : next(360);
        s.lineWidth = 1 + next(6), s.endRounding = next(2), s.cornerRounding = next(2);
        // Values in braces are evaluated from left to right, and so are the assignments joined by
        // commas above, so the random sequence does not depend on the compiler.
        s.coordinates = {next(64), next(48), next(64), next(48), next(64), next(48)};
        s.colour1 = {next(256), next(256), next(256), 60 + next(196)};
        steps.push_back(s);
    }
    // The reference picture comes from running each step by a call of its own, outside a list's
    // run and its shared scratch surface.
    CSpriteSurface alone;
    size_t ran = 0;
    for (const auto& s : steps) {
        // A random shape may miss the target and fail. The list is cut to the steps before it,
        // because a list's run would stop there too, and the check above half the steps keeps the
        // test from passing on almost nothing.
        if (!RunConstructionStep(alone, s)) break;
        ++ran;
    }
    EXPECT_GT(ran, steps.size() / 2);
    steps.resize(ran);
    bool failed = true;
    const auto built = m_worker->Construct(List(steps), failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Pixels(built.Get()), Pixels(alone.GetEngineSurface().Get()));
}

std::string Hex(uint64_t v) {
    // Sixteen hexadecimal digits and the closing zero.
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

TEST_F(ConstructionWorkerTest, GoldenFramesMatchAtOnceAndOnTheWorker) {
    // A surface, a gradient, text, a CG part, and one shape of each writing mode.
    std::vector<CConstructionProcess> steps = {Create(60, 44)};
    CConstructionProcess gradient;
    gradient.SetGradient(0, 0, 60, 44, 0, 0, 80, 80, 0, 0, true);
    steps.push_back(gradient);
    CConstructionProcess copy;
    copy.SetCopyCG("ramp", 40, 24, 16, 16, 0, 0, 40, 40, 1);
    copy.command = kStepCopyCGPartScaled;
    steps.push_back(copy);
    CConstructionProcess text;
    text.SetDrawText(2, 2, "ab\x81\x5C\x81\x5C", partstest::PackStyle(8), 1, 0);
    steps.push_back(text);
    // Indexed by writing mode, so each mode is shown by a shape of its own.
    const int32_t shapes[kStepModeCount] = {kShapeLine, kShapeFillEllipse, kShapeCircle, kShapeFillSector, kShapeRect};
    for (int32_t mode = 0; mode < kStepModeCount; ++mode) {
        CConstructionProcess s = Step(ShapeCommand(shapes[mode], mode));
        // Each mode moves 8 pixels to the right, from x 10 on, so neighbouring shapes can overlap
        // and the blending modes meet more than the background.
        s.x = 10 + 8 * mode, s.y = 16, s.x2 = 50, s.y2 = 40, s.w = 12, s.h = 10;
        s.radiusX = 7, s.radiusY = 4, s.arcStart = 30, s.arcSweep = 200, s.angle = 15, s.lineWidth = 3;
        s.colour1 = {240, 200 - 30 * mode, 40 * mode, 160};
        steps.push_back(s);
    }

    auto now = Sprite();
    for (const auto& s : steps) now->AddProcess(s);
    ASSERT_TRUE(now->Build());
    auto drawnNow = Pixels(now->Bridge().GetEngineSurface().Get());

    // The worker builds into a fresh cache of its own, so nothing is shared with the first build.
    CConstructionWorker worker;
    // The worker is declared before the sprite, so it is destroyed after it and the sprite's
    // pointer stays valid for as long as the sprite lives.
    common::CInterfacePtr<CConstructionSprite> later(new CConstructionSprite(&worker));
    for (const auto& s : steps) later->AddProcess(s);
    ASSERT_TRUE(later->BuildAsync());
    ASSERT_TRUE(worker.WaitIdle());
    EXPECT_EQ(Pixels(later->Bridge().GetEngineSurface().Get()), drawnNow);

    // Draws one sprite alone into a frame. The list is cleared before Update enters the sprite, or
    // the second frame would also contain the first sprite.
    auto frame = [&](CConstructionSprite& sprite) {
        CDrawState state;
        state.Offset(2, 2);
        sprite.ApplyDrawState(state);
        quabbit::ClearFrameList();
        sprite.Update();
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    };
    const auto a = frame(*now.Get());
    const auto b = frame(*later.Get());
    // The two frames are compared before the stored hash. If they agree and the hash differs, the
    // drawing itself has changed, not the way it was built.
    EXPECT_EQ(a, b);
    EXPECT_EQ(Hex(graphtest::Fnv1a(a)), Hex(0x3fd12e2ba472e8e9ull));
}

}  // namespace
