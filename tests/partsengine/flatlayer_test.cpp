// Graphic layers of a playing flat: what binds to what, keys that show and hide an item, nested
// keys and placement chains, stop-motion sequences, atlas rectangles and CG pairs, nested
// timelines and their bounds, hit tests and texture suspension.
#include "tests/partsengine/flatplayfixture.h"

namespace {

using namespace flatplay;
using partsengine::CFlatImageInstance;
using partsengine::CFlatTimeLineInstance;
using partsengine::kFlatMaxLayerInstances;
using partsengine::kFlatMaxNesting;
using Names = std::vector<std::string>;

// Plays small flats built in memory and checks what their graphic layers show, hide, nest and hit.
// A test fills an SFlatBuild with library items and main timeline layers and calls Play().
// Frame(0) then works on the current frame and Frame(34) moves on by one, both giving the names of
// the queued images in queue order. Layer(i) opens up a main timeline layer, and NestedTimeLine()
// leads from there into timelines shown inside it. CG replacements are set in the shared `pairs`
// and are followed by a refresh call on the player.
class FlatLayer : public FlatPlayFixture {};
// The same fixture under a second name, which groups the tests on image sequences, atlas
// rectangles and CG pairs.
class FlatLayerImage : public FlatPlayFixture {};

// A graphic layer keyed in every frame at x = x0 + step * frame, y.
flatpack::SLayer Moving(const std::string& name, const std::string& item, int32_t length, float x0, float step,
                        float y) {
    // Keyed gives each frame a key, which is why index 0 can be written below without a check.
    // With x0 10 and step 5 the key of frame 2 lies at x 20.
    flatpack::SLayer l = Keyed(name, item, 0, length);
    for (size_t f = 0; f < l.frames.size(); ++f) {
        l.frames[f][0].x = x0 + step * static_cast<float>(f);
        l.frames[f][0].y = y;
    }
    return l;
}

// Long enough for every test here.
flatpack::SLayer Clock(int32_t end) { return SoundLayer("clock", "", 0, end + 1, {}); }

// Wraps the layers as a library item that a graphic layer can show by name. The item is written in
// the version 15 layout.
flatpack::SItem SubTimeline(const std::string& name, std::vector<flatpack::SLayer> layers) {
    flatpack::STimeline t;
    t.layers = std::move(layers);
    return flatpack::TimelineItem(name, t, 15);
}

TEST_F(FlatLayer, AnEmptyOrUnknownItemShowsNothing) {
    SFlatBuild b;
    // One layer has no item name and the other a name the library lacks. Neither is an error: the
    // flat plays and the layers bind nothing.
    b.main.layers = {Keyed("E", "", 0, 5), Keyed("U", "nope.png", 0, 5)};
    Play(b);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(Layer(i).ShowsImage() || Layer(i).ShowsTimeLine() || Layer(i).ShowsEmitter()) << i;
        EXPECT_EQ(Layer(i).Image(), nullptr);
    }
    EXPECT_EQ(Frame(0), Names{});
    EXPECT_EQ(Frame(34), Names{});
    EXPECT_FALSE(player->HasDisplayElement());
}

TEST_F(FlatLayer, AnEmitterLayerBindsAnEmitterThatLivesWhileTheLayerHasKeys) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    flatpack::SEmitter e;
    e.particleName = "a.png";
    e.particleTotal = 3;
    e.lifetime = 2;
    b.items.push_back(flatpack::EmitterItem("sparks", e, 15));
    // The emitter layer has keys in frames 0 to 2. The clock layer ends at frame 5 and keeps the
    // timeline running, so that frame 3 can be reached.
    b.main.layers = {Keyed("P", "sparks", 0, 3), Clock(5)};
    Play(b);
    EXPECT_TRUE(Layer(0).ShowsEmitter());
    // The emitter is made when the layer is bound, before the first frame is worked.
    ASSERT_NE(Layer(0).Emitter(), nullptr);
    Frame(0);
    EXPECT_TRUE(player->HasDisplayElement());
    Frames(3);
    EXPECT_EQ(Current(), 3);
    // Gone in the first frame without a key, not merely hidden, so a pointer taken earlier must
    // not be kept.
    EXPECT_EQ(Layer(0).Emitter(), nullptr);
    EXPECT_EQ(Frame(0), Names{});
}

TEST_F(FlatLayer, FramesOutsideTheLayerHideItsImage) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    // The layer covers frames 10 to 10 + 5 - 1 = 14. The clock runs to 20, so frame 15 is past the
    // layer but still inside the timeline.
    b.main.layers = {Keyed("A", "a.png", 10, 5), Clock(20)};
    Play(b);
    Frame(0);
    // The last frame before the layer: nothing shows here, and the next step to frame 10 shows the
    // image at once.
    player->Seek(9);
    EXPECT_EQ(Frame(0), Names{});
    EXPECT_EQ(Frame(34), Names{"a.png"});
    EXPECT_EQ(Current(), 10);
    // The layer's last frame still shows; one step later, at 15, the image is gone.
    player->Seek(14);
    EXPECT_EQ(Frame(0), Names{"a.png"});
    EXPECT_EQ(Frame(34), Names{});
    EXPECT_EQ(Current(), 15);
}

TEST_F(FlatLayer, DisablingHidesTheImageAndEnablingShowsItAtItsCurrentKey) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    b.main.layers = {Moving("A", "a.png", 10, 10, 5, 10)};
    Play(b);
    EXPECT_EQ(Frame(0), Names{"a.png"});
    player->SetLayerEnabled("A", false);
    EXPECT_FALSE(player->IsLayerEnabled("A"));
    // Hidden, but time goes on: this step still moves the timeline to frame 1.
    EXPECT_EQ(Frame(34), Names{});
    player->SetLayerEnabled("A", true);
    EXPECT_EQ(Frame(34), Names{"a.png"});
    ASSERT_EQ(Current(), 2);
    // At frame 2 the key puts the image at 10 + 2 * 5 = 20, so x 21 is inside it. The point at x
    // 11 would hit only if the image had stayed at the key of frame 0.
    EXPECT_TRUE(player->HitTest(21, 11, false));
    EXPECT_FALSE(player->HitTest(11, 11, false));
}

TEST_F(FlatLayer, FirstLayersAreQueuedLast) {
    SFlatBuild b;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        b.items.push_back(Image(name));
        b.main.layers.push_back(Keyed(name, name, 0, 3));
    }
    Play(b);
    // The queue runs against the layer order, so the first layer goes in after the others. Code
    // that adds layers must keep to this order or the stacking turns round.
    EXPECT_EQ(Frame(0), (Names{"c.png", "b.png", "a.png"}));
}

TEST_F(FlatLayer, KeysOfOneFrameNestEachInsideTheOneBefore) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    // One frame holding two keys, which work as nested placements of a single image, not as two
    // images.
    flatpack::SLayer l = flattest::GraphicLayer("A", "a.png", 0, 1);
    flatpack::SGraphicKey outer, inner;
    outer.x = 10;
    outer.scaleX = outer.scaleY = 2;
    inner.x = 5;
    inner.y = 4;
    l.frames = {{outer, inner}};
    b.main.layers = {l};
    Play(b);
    Frame(0);
    // 4 x 4 doubled, at 10 + 2 * 5, 0 + 2 * 4.
    EXPECT_TRUE(player->HitTest(20, 8, false));
    // The doubled image covers x 20 to 27 and y 8 to 15, so this is the last point inside. 28 is
    // already outside.
    EXPECT_TRUE(player->HitTest(27, 15, false));
    EXPECT_FALSE(player->HitTest(19, 8, false));
    EXPECT_FALSE(player->HitTest(28, 15, false));
    // 10 + 5 and 0 + 4 is where the image would begin if the outer scale did not apply to the
    // inner position.
    EXPECT_FALSE(player->HitTest(15, 4, false));

    // The part's own chain moves the whole flat.
    component.chain = {At(1, 2)};
    // The changed chain is picked up when a frame is worked, even with no time passing. The corner
    // moves from 20, 8 to 21, 10.
    Frame(0);
    EXPECT_TRUE(player->HitTest(21, 10, false));
    EXPECT_FALSE(player->HitTest(20, 9, false));
}

TEST_F(FlatLayer, PlacementChainsRunFromTheInnermostKeyToTheTopPart) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    flatpack::SLayer inner = flattest::GraphicLayer("I", "a.png", 0, 3);
    flatpack::SGraphicKey k1, k2;
    k1.x = 1;
    k2.x = 2;
    k2.flipLeftRight = true;
    // Gives both keys to each of the three frames, with k2 nested inside k1.
    inner.frames.assign(3, {k1, k2});
    b.items.push_back(SubTimeline("sub", {inner}));
    flatpack::SGraphicKey outer;
    outer.x = 3;
    outer.rotationZ = 45;
    b.main.layers = {Keyed("N", "sub", 0, 3, outer)};
    Play(b);
    component.chain = {At(100, 0), At(200, 0)};
    Frame(0);
    CFlatTimeLineInstance* nested = Layer(0).NestedTimeLine();
    ASSERT_NE(nested, nullptr);
    std::vector<partsengine::STransformEntry> chain;
    nested->GraphicLayers().at(0)->CollectPlacementChain(chain);
    // Two keys of the inner layer, one of the outer layer and two entries from the part: 2 + 1 + 2
    // = 5.
    ASSERT_EQ(chain.size(), 5u);
    // Within a frame the last key comes first because it is the innermost: 2, then 1, then the
    // outer layer's 3, then the part's chain in its own order.
    const float xs[] = {2, 1, 3, 100, 200};
    for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i].x, xs[i]) << i;
    // Flips and rotation stay with the entry they were set on and are not merged into a neighbour.
    EXPECT_TRUE(chain[0].flipLeftRight);
    EXPECT_EQ(chain[2].rotationZ, 45.0f);
    // A layer outside its frames adds no keys of its own.
    chain.clear();
    // Frame 7 is past the layer's three frames, so just the part's own two entries are left.
    Layer(0).Update(7, true, false, player->GetDrawState(), false);
    Layer(0).CollectPlacementChain(chain);
    EXPECT_EQ(chain.size(), 2u);
}

TEST_F(FlatLayer, ANestedTimelineStartsAgainAfterAGapInItsKeys) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    b.items.push_back(SubTimeline("sub", {Keyed("I", "a.png", 0, 10)}));
    flatpack::SLayer n = Keyed("N", "sub", 0, 8);
    // Removes the keys of frame 3 only, which leaves a gap between two keyed runs of the same
    // layer.
    n.frames[3].clear();
    b.main.layers = {n};
    Play(b);
    EXPECT_NE(Layer(0).NestedTimeLine(), nullptr);  // made when bound
    // The nested frame for each main frame, with -1 for no nested timeline. After the gap a new
    // one starts at 0, so main frame 7 shows nested frame 7 - 4 = 3 and not 7.
    const int32_t expected[] = {0, 1, 2, -1, 0, 1, 2, 3};
    for (int32_t f = 0; f < 8; ++f) {
        const Names queued = Frame(f == 0 ? 0 : 34);
        ASSERT_EQ(Current(), f);
        const CFlatTimeLineInstance* nested = Layer(0).NestedTimeLine();
        EXPECT_EQ(nested ? nested->GetCurrentFrame() : -1, expected[f]) << f;
        EXPECT_EQ(queued, expected[f] < 0 ? Names{} : Names{"a.png"}) << f;
    }
}

TEST_F(FlatLayer, TimelinesNeverNestInThemselvesNorWithoutBound) {
    SFlatBuild b;
    // "self" contains itself directly, while "ping" and "pong" contain each other, so a check
    // against the immediate parent alone would miss the second case.
    b.items.push_back(SubTimeline("self", {Keyed("S", "self", 0, 3)}));
    b.items.push_back(SubTimeline("ping", {Keyed("P", "pong", 0, 3)}));
    b.items.push_back(SubTimeline("pong", {Keyed("Q", "ping", 0, 3)}));
    b.main.layers = {Keyed("A", "self", 0, 3), Keyed("B", "ping", 0, 3)};
    Play(b);
    Frames(3);
    const CFlatTimeLineInstance* self = Layer(0).NestedTimeLine();
    ASSERT_NE(self, nullptr);
    // The first level is allowed; the layer inside it that asks for "self" again binds nothing.
    EXPECT_EQ(self->GraphicLayers().at(0)->NestedTimeLine(), nullptr);
    const CFlatTimeLineInstance* ping = Layer(1).NestedTimeLine();
    ASSERT_NE(ping, nullptr);
    const CFlatTimeLineInstance* pong = ping->GraphicLayers().at(0)->NestedTimeLine();
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->GraphicLayers().at(0)->NestedTimeLine(), nullptr);
    EXPECT_TRUE(Traced(flattest::J("【フラット】タイムライン【self】は入れ子にできません")));
    int refusals = 0;
    // Adds 1 for each trace line with the refusal text: one comes from the layer inside "self",
    // one from the layer inside "pong".
    for (const auto& line : Traces()) refusals += line.find(flattest::J("入れ子にできません")) != std::string::npos;
    EXPECT_EQ(refusals, 2);  // once per refusing layer, not once per frame

    // A chain of distinct timelines stops at the nesting depth.
    SFlatBuild deep;
    // Each timeline shows the next one. The last asks for "d41", which does not exist, so the
    // chain is finite even before the bound applies.
    for (int d = 0; d <= 40; ++d)
        deep.items.push_back(SubTimeline("d" + std::to_string(d), {Keyed("L", "d" + std::to_string(d + 1), 0, 1)}));
    deep.main.layers = {Keyed("L", "d0", 0, 1)};
    player->Clear();
    Play(deep);
    int32_t depth = 0;
    // Follows the first layer downwards until a layer has no nested timeline, which leaves depth
    // at that of the innermost one.
    for (const CFlatTimeLineInstance* t = Layer(0).NestedTimeLine(); t; t = t->GraphicLayers().at(0)->NestedTimeLine())
        depth = t->Depth();
    EXPECT_EQ(depth, kFlatMaxNesting);

    // Ten timelines of ten layers of the next: ten billion layers unbounded.
    SFlatBuild wide;
    for (int d = 0; d < 10; ++d) {
        std::vector<flatpack::SLayer> layers;
        // The ten layers of t9 name "leaf", which the library lacks; the other timelines point to
        // the next one down.
        for (int i = 0; i < 10; ++i) layers.push_back(Keyed("L", d == 9 ? "leaf" : "t" + std::to_string(d + 1), 0, 1));
        wide.items.push_back(SubTimeline("t" + std::to_string(d), layers));
    }
    wide.main.layers = {Keyed("L", "t0", 0, 1)};
    player->Clear();
    EXPECT_EQ(player->LiveLayerCount(), 0);
    Play(wide);
    EXPECT_LE(player->LiveLayerCount(), kFlatMaxLayerInstances);
    // The limit must cut off the excess and not reject the flat as a whole, so the count has to
    // come within 20 of the maximum.
    EXPECT_GT(player->LiveLayerCount(), kFlatMaxLayerInstances - 20);
    player->Clear();
    // Clearing gives back the layers counted for nested timelines too. Any left over would eat
    // into the limit of the next flat played.
    EXPECT_EQ(player->LiveLayerCount(), 0);
}

TEST_F(FlatLayer, AHiddenImageIsNotHit) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    // The image stands at 10, 10 for a single frame, and the clock keeps the timeline going after
    // that.
    b.main.layers = {Moving("A", "a.png", 1, 10, 0, 10), Clock(5)};
    Play(b);
    Frame(0);
    EXPECT_TRUE(player->HitTest(11, 11, false));
    EXPECT_TRUE(player->HitTest(11, 11, true));
    Frame(34);
    // The same point as before, one frame later: the hit test goes by what is shown now, not by
    // where the image last was.
    EXPECT_FALSE(player->HitTest(11, 11, false));
}

TEST_F(FlatLayer, TextureSuspensionReachesEveryElement) {
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    b.items.push_back(SubTimeline("sub", {Keyed("I", "a.png", 0, 3)}));
    b.main.layers = {Keyed("A", "a.png", 0, 3), Keyed("N", "sub", 0, 3)};
    // Looks the elements up afresh on each call, one from a main layer and one from inside a
    // nested timeline.
    const auto elements = [&] {
        std::vector<partsengine::CSpriteSurface*> out;
        out.push_back(&Layer(0).Image()->Element(0));
        out.push_back(&Layer(1).NestedTimeLine()->GraphicLayers().at(0)->Image()->Element(0));
        return out;
    };
    // Suspended before the flat plays, so the elements made afterwards must take over the state on
    // creation.
    player->SuspendTextures();
    Play(b);
    for (auto* e : elements()) {
        EXPECT_TRUE(e->IsTextureSuspended());
        // The flag on the engine's own sprite must agree with the wrapper's.
        EXPECT_EQ(e->EngineSprite()->m_textureSuspended, 1);
    }
    player->ResumeTextures();
    for (auto* e : elements()) {
        EXPECT_FALSE(e->IsTextureSuspended());
        EXPECT_EQ(e->EngineSprite()->m_textureSuspended, 0);
    }
    // This time the elements already exist, so the call has to reach down to them, including the
    // nested one.
    player->SuspendTextures();
    for (auto* e : elements()) EXPECT_TRUE(e->IsTextureSuspended());
}

// ---- Images

TEST_F(FlatLayerImage, StopMotionSequences) {
    SFlatBuild b;
    // The sequences are a base name plus _01, _02 and so on. "c" has no base image, and "t" has
    // just two images.
    for (const char* name : {"m.png", "m_01.png", "m_02.png", "p.png", "p_01.png", "p_02.png", "p_03.png", "t.png",
                             "t_01.png", "c_01.png", "c_02.png"})
        b.items.push_back(Image(name));
    const FlatDataPtr flat = Build(b);
    // The step is frame / framesPerImage. Mode 0 stops at the last image: 100 / 2 = 50 gives
    // element 2. Mode 1 loops: 7 / 2 = 3 gives 3 % 3 = 0. Mode 2 runs back and forth, so four
    // images repeat after 6 steps. Mode 3 stays on element 0. The other modes listed loop, with
    // 1000 % 3 = 1. With two images mode 0 alternates as well instead of stopping.
    const struct {
        const char* name;
        int32_t framesPerImage, mode;
        std::vector<int32_t> frames, elements;
    } cases[] = {
        {"m.png", 2, 0, {0, 1, 2, 3, 4, 5, 100}, {0, 0, 1, 1, 2, 2, 2}},
        {"m.png", 2, 1, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 2, 2, 0, 0}},
        {"p.png", 1, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 2, 1, 0, 1}},
        {"t.png", 1, 0, {0, 1, 2, 3}, {0, 1, 0, 1}},
        {"t.png", 1, 1, {0, 1, 2, 3}, {0, 1, 0, 1}},
        {"t.png", 1, 2, {0, 1, 2, 3}, {0, 1, 0, 1}},
        {"t.png", 1, 7, {0, 1, 2, 3}, {0, 1, 0, 1}},
        {"t.png", 1, 3, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"m.png", 1, 7, {0, 1, 2, 3, 4, 5, 1000}, {0, 1, 2, 0, 1, 2, 1}},
        {"m.png", 1, -4, {0, 1, 2, 3}, {0, 1, 2, 0}},
        {"c.png", 1, 1, {0, 1, 2}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        // Used on its own, without a layer or a player, so the choice of element is tested apart
        // from playback.
        CFlatImageInstance image(&pairs);
        image.Load(c.framesPerImage, c.mode, flat, c.name);
        std::vector<int32_t> got;
        for (int32_t f : c.frames) got.push_back(image.SelectElement(f));
        EXPECT_EQ(got, c.elements) << c.name << " mode " << c.mode;
    }
    CFlatImageInstance missing(&pairs);
    missing.Load(1, 1, flat, "c.png");
    // A missing base image is left out without leaving a gap, so element 0 is c_01.png.
    ASSERT_EQ(missing.ElementCount(), 2u);
    EXPECT_EQ(missing.ElementName(0), "c_01.png");
    CFlatImageInstance none(&pairs);
    none.Load(0, 1, flat, "m.png");  // no frames per image: no elements
    // -1 means there is nothing to show, and a caller must check for it before using the result as
    // an index.
    EXPECT_EQ(none.SelectElement(0), -1);
    CFlatImageInstance single(&pairs);
    single.Load(0, 3, flat, "absent.png");  // one element even for nothing
    EXPECT_EQ(single.ElementCount(), 1u);
}

TEST_F(FlatLayerImage, AStopMotionLayerShowsItsSequence) {
    SFlatBuild b;
    for (const char* name : {"m.png", "m_01.png", "m_02.png"}) b.items.push_back(Image(name));
    b.items.push_back(flatpack::StopMotionItem("walk", flatpack::SStopMotion{"m.png", 2, 0}));
    // Three images of two frames each fill frames 0 to 5, while the layer has keys up to frame 7.
    // Mode 0 then holds the last image.
    b.main.layers = {Keyed("W", "walk", 0, 8)};
    Play(b);
    ASSERT_NE(Layer(0).Image(), nullptr);
    EXPECT_EQ(Layer(0).Image()->ElementCount(), 3u);
    const Names shown[] = {{"m.png"}, {"m.png"}, {"m_01.png"}, {"m_01.png"}, {"m_02.png"}, {"m_02.png"}, {"m_02.png"}};
    for (size_t f = 0; f < std::size(shown); ++f) EXPECT_EQ(Frame(f == 0 ? 0 : 34), shown[f]) << f;
}

TEST_F(FlatLayerImage, AtlasRectanglesFollowWhatIsShown) {
    AddCG("cg", partstest::Picture(16, 16));
    StartCGManager();
    SFlatBuild b;
    // The sprite is a 32 x 32 area at x 64 of a 128 x 32 atlas, so the atlas origin and the sprite
    // origin cannot be confused.
    b.atlases.push_back(flatpack::SAtlas{cgtest::QNT(Solid(128, 32, 0, 0, 200)), {{"star", 64, 0, 32, 32}}, {}});
    flatpack::SGraphicKey areaKey;
    areaKey.areaX = areaKey.areaY = 4;
    areaKey.areaWidth = areaKey.areaHeight = 8;
    b.main.layers = {Keyed("K0", "star", 0, 20), Keyed("K1", "star", 0, 20, areaKey)};
    const FlatDataPtr flat = Play(b);
    // Reads the corners actually given to the engine sprite, in pixels of the source surface.
    const auto source = [&](size_t layer) {
        const float* t = Layer(layer).Image()->Element(0).EngineSprite()->m_textureCoordinates;
        return std::vector<float>{t[0], t[1], t[6], t[7]};  // top-left and bottom-right
    };
    const auto surface = [&](size_t layer) { return Layer(layer).Image()->Element(0).GetEngineSurface().Get(); };

    Frame(0);
    EXPECT_EQ(source(0), (std::vector<float>{64, 0, 96, 32}));
    // The key's area counts from the sprite's corner, not the atlas's: 64 + 4 = 68 across and 68 +
    // 8 = 76 at the far side.
    EXPECT_EQ(source(1), (std::vector<float>{68, 4, 76, 12}));
    EXPECT_EQ(surface(0), flat->GetImage("star").Get());

    // A pair's CG that loads is shown whole.
    pairs.SetCGPair("star", "cg");
    EXPECT_TRUE(pairs.HasCGPair("star"));
    EXPECT_EQ(pairs.GetCGPair("star"), "cg");
    int32_t w = 0, h = 0;
    pairs.GetCGPairSize("star", w, h);
    EXPECT_EQ(w, 16);
    // Setting a pair only stores it. The refresh by name makes the layers that show that name take
    // up the new image.
    player->RefreshImageName("star");
    Frame(34);
    EXPECT_EQ(surface(0), pairs.GetCGPairSurface("star").Get());
    // The rectangle belongs to the flat's atlas. Kept for the 16 x 16 CG it would point to x 64,
    // outside the picture.
    EXPECT_FALSE(Layer(0).Image()->ElementAtlasRect(0));
    EXPECT_EQ(source(0), (std::vector<float>{0, 0, 16, 16}));
    // The key's area still applies, now counted from the corner of the CG: 4 to 4 + 8 = 12.
    EXPECT_EQ(source(1), (std::vector<float>{4, 4, 12, 12}));

    // One that does not load leaves the flat's own sprite, through its rectangle.
    pairs.SetCGPair("star", "missing");
    EXPECT_TRUE(pairs.HasCGPair("star"));
    // Set to values no picture has, to show that the size getter leaves its outputs alone when the
    // CG does not load.
    w = h = -1;
    pairs.GetCGPairSize("star", w, h);
    EXPECT_EQ(w, -1);
    player->RefreshImageName("star");
    Frame(34);
    EXPECT_EQ(surface(0), flat->GetImage("star").Get());
    EXPECT_EQ(source(0), (std::vector<float>{64, 0, 96, 32}));

    // Removing the pair brings back the flat's sprite.
    pairs.SetCGPair("star", "cg");
    player->RefreshImageName("star");
    EXPECT_TRUE(pairs.RemoveCGPair("star"));
    // The second removal finds nothing and says so, which lets a caller tell whether there was a
    // pair.
    EXPECT_FALSE(pairs.RemoveCGPair("star"));
    // Removal also needs a refresh before the layers return to the flat's sprite and its
    // rectangle.
    player->RefreshImageName("star");
    Frame(34);
    EXPECT_EQ(surface(0), flat->GetImage("star").Get());
    EXPECT_EQ(source(1), (std::vector<float>{68, 4, 76, 12}));
}

TEST_F(FlatLayerImage, CGPairsReplaceImagesAndClearingRestoresThem) {
    AddCG("cg", partstest::Picture(16, 16));
    StartCGManager();
    SFlatBuild b;
    b.items.push_back(Image("a.png"));
    b.items.push_back(Image("b.png"));
    b.main.layers = {Keyed("A", "a.png", 0, 9), Keyed("B", "b.png", 0, 9)};
    const FlatDataPtr flat = Play(b);
    // Fetches the surface anew on each call, because a refresh may put another one in its place.
    const auto surface = [&](size_t layer) { return Layer(layer).Image()->Element(0).GetEngineSurface().Get(); };
    Frame(0);
    pairs.SetCGPair("a.png", "cg");
    pairs.SetCGPair("nope.png", "cg");  // stored, shows nowhere
    player->RefreshImageName("a.png");
    player->RefreshImageName("nope.png");
    // Queued images go by their name in the flat, so the replaced one is still reported as a.png.
    EXPECT_EQ(Frame(34), (Names{"b.png", "a.png"}));
    EXPECT_EQ(surface(0), pairs.GetCGPairSurface("a.png").Get());
    // A pair changes only the image it names; the other layer keeps the flat's surface.
    EXPECT_EQ(surface(1), flat->GetImage("b.png").Get());
    EXPECT_EQ(pairs.GetCGPair("nope.png"), "cg");
    pairs.ClearCGPairs();
    // Refreshes without a name, since clearing may have removed pairs for several images at once.
    player->RefreshImageNames();
    Frame(34);
    EXPECT_EQ(surface(0), flat->GetImage("a.png").Get());
    // With no pair stored the getter answers an empty string.
    EXPECT_EQ(pairs.GetCGPair("a.png"), "");
}

}  // namespace
