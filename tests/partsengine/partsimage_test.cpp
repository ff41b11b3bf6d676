// The parts save image: the container in the script's int words (raw and packed, and what a
// damaged or hostile header is refused with), the version gates against images written by
// tools/partsimage from the layout, and the engine's full, selected and tree images.
#include "partsengine/gui/partsimage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/comboboxview.h"
#include "partsengine/widgets/radiobox.h"
#include "tests/partsengine/guifixture.h"
#include "tests/partsengine/intarray.h"
#include "tools/partsimage/partsimage.h"
#include "vm/api/objtype.h"
#include "vm/api/vmarray.h"

namespace {

using namespace partsengine;
using Bytes = std::vector<uint8_t>;

Bytes Sequence(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// Where two images first differ (the shorter one's size when one is a prefix); npos when equal.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return std::string::npos;
    return static_cast<size_t>(ia - a.begin());
}

// ---- The container

TEST(PartsImageContainer, RawAndPackedWords) {
    const struct {
        size_t size;
        bool packed;
        size_t words;  // 0: whatever the stream needs
    } cases[] = {{1001, false, 252}, {10, false, 4}, {4, false, 2}, {1001, true, 0}, {10, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.packed ? " packed" : " raw"));
        const Bytes image = Sequence(c.size);
        std::vector<int32_t> words;
        ASSERT_TRUE(PackImageWords(image, c.packed, words));
        if (c.words) {
            EXPECT_EQ(words.size(), c.words);
        }
        EXPECT_EQ(words[0], c.packed ? static_cast<int32_t>(c.size) : 0);
        if (!c.packed) {
            // Bytes four to a word, little-endian; the padding of the last word is zero.
            Bytes stored((words.size() - 1) * 4);
            std::memcpy(stored.data(), words.data() + 1, stored.size());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), stored.begin()));
            EXPECT_TRUE(std::all_of(stored.begin() + static_cast<std::ptrdiff_t>(c.size), stored.end(),
                                    [](uint8_t b) { return b == 0; }));
        } else {
            // A zlib stream (header 0x78) at the default level.
            EXPECT_EQ(words[1] & 0xFF, 0x78);
            EXPECT_EQ((words[1] >> 8) & 0xFF, 0x9C);
        }
        Bytes back;
        ASSERT_TRUE(UnpackImageWords(words.data(), words.size(), back));
        // A raw image reads back with its padding: reading ends with the last record.
        EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
        EXPECT_EQ(back.size(), c.packed ? c.size : (words.size() - 1) * 4);
    }
    std::vector<int32_t> none;
    EXPECT_TRUE(PackImageWords({}, true, none));
    EXPECT_TRUE(none.empty());
}

TEST(PartsImageContainer, RefusedHeaders) {
    std::vector<int32_t> packed;
    ASSERT_TRUE(PackImageWords(Sequence(100), true, packed));
    const auto with = [&](int32_t first) {
        auto w = packed;
        w[0] = first;
        return w;
    };
    std::vector<int32_t> twelve(4, 0);
    twelve[0] = 1000000000;
    const struct {
        const char* name;
        std::vector<int32_t> words;
    } cases[] = {
        {"no element", {}},
        {"one element", {0}},
        {"negative size", with(-1)},
        {"a size twelve bytes could never inflate to", twelve},
        {"a size short of the stream", with(99)},
        {"a size past the stream", with(101)},
        {"a damaged stream",
         [&] {
             auto w = packed;
             w[2] ^= 0x00FF0000;
             return w;
         }()},
    };
    for (const auto& c : cases) {
        Bytes out{1, 2, 3};
        EXPECT_FALSE(UnpackImageWords(c.words.data(), c.words.size(), out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    Bytes out;
    EXPECT_FALSE(UnpackImageWords(nullptr, 3, out));
}

using partstest::CIntArray;

TEST(PartsImageContainer, ScriptArrays) {
    const Bytes image = Sequence(10);
    CIntArray array;
    array.words = {7, 7, 7, 7, 7, 7};
    ASSERT_TRUE(StoreImageInScriptArray(image, &array));
    EXPECT_EQ(array.words.size(), 4u);
    EXPECT_EQ(array.words[0], 0);
    Bytes back;
    ASSERT_TRUE(ReadImageFromScriptArray(&array, back));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));

    ASSERT_TRUE(StorePackedImageInScriptArray(image, &array));
    EXPECT_EQ(array.words[0], 10);
    const auto packed = array.words;
    ASSERT_TRUE(ReadImageFromScriptArray(&array, back));
    EXPECT_EQ(back, image);
    // Reading leaves the array as it was.
    EXPECT_EQ(array.words, packed);

    // A refused resize fails the store and leaves the array as it was; an empty image is stored
    // without touching it.
    array.refuseResize = true;
    EXPECT_FALSE(StoreImageInScriptArray(image, &array));
    EXPECT_EQ(array.words, packed);
    EXPECT_TRUE(StorePackedImageInScriptArray({}, &array));
    EXPECT_EQ(array.words, packed);
    EXPECT_FALSE(StoreImageInScriptArray(image, nullptr));
    EXPECT_FALSE(ReadImageFromScriptArray(nullptr, back));
    array.words = {0};
    EXPECT_FALSE(ReadImageFromScriptArray(&array, back));
}

// ---- Images through the engine

constexpr int32_t kBaseAuxiliary = 900, kBaseRoot = 901, kLayerAuxiliary = 902, kLayerRoot = 903;

// Two parts under a stacked layer (11 under 10), a message in each queue and two used numbers.
struct SImageSource {
    partsimage::SScene scene;
    partsimage::SNumbers numbers{{5, 7}, {3}};
};

SImageSource Source() {
    SImageSource s;
    partsimage::SScene& scene = s.scene;
    scene.inputEnabled = false;
    scene.clickSound = "click";
    const auto part = [](int32_t number, int32_t parent, std::vector<int32_t> children) {
        partsimage::SPart p;
        p.number = number;
        p.model.parent = parent;
        p.model.children = std::move(children);
        return p;
    };
    scene.parts = {part(10, kLayerRoot, {11}),   part(11, 10, {}),
                   part(kBaseAuxiliary, 0, {}),  part(kBaseRoot, 0, {}),
                   part(kLayerAuxiliary, 0, {}), part(kLayerRoot, 0, {10})};
    scene.parts[0].model.tagA = 4;
    scene.parts[0].model.tagB = 6;
    scene.parts[0].model.originMode = 5;
    scene.parts[0].model.sounds[2] = "over";
    scene.parts[0].model.x = 12.5f;
    scene.parts[1].model.updateLock = 2;
    // A layer's auxiliary part is its background: it takes clicks and its state 1 is a rectangle
    // detection over the view.
    for (size_t i : {2, 4}) {
        scene.parts[i].model.clickAllowed = true;
        scene.parts[i].stateFallback = true;
        scene.parts[i].states[1].kind = 23;
        scene.parts[i].states[1].rectangleMode = true;
    }
    scene.currentRoot = kLayerRoot;
    scene.base = {kBaseAuxiliary, kBaseRoot};
    scene.layers = {{kLayerAuxiliary, kLayerRoot}};
    partsimage::SMessage m;
    m.part = 10;
    m.tagA = 4;
    m.tagB = 6;
    m.type = 3;
    m.variables = {{1, 42, 0, false, ""}, {4, 0, 0, false, "text"}};
    scene.messages = {m};
    m.part = 11;
    scene.deferred = {m};
    // Activities without a file (added empty or given as text): an empty one, then one with
    // detached names and end keys.
    partsimage::SActivity empty;
    empty.name = "menu";
    partsimage::SActivity activity;
    activity.name = "panel";
    activity.parts = {{"eleven", 11}, {"ten", 10}};
    activity.detached = {"gone"};
    activity.endKeys = {13, 27};
    scene.activities = {empty, activity};
    return s;
}

Bytes FullImage(const SImageSource& s, int32_t version) { return partsimage::FullImage(s.scene, s.numbers, version); }

class PartsImageTest : public guitest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        AddCG("tiny", partstest::Picture(3, 2));
        AddCG("wide", partstest::Picture(6, 4, 40));
        // A check box's looks.
        AddCG(common::Cp932("cb／通常"), partstest::Picture(3, 2));
        AddCG(common::Cp932("cb／オン"), partstest::Picture(6, 4));
        AddCG(common::Cp932("cb／ダウン"), partstest::Picture(5, 5));
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
    }
    void TearDown() override {
        DeletePartsEngine();
        WidgetFixture::TearDown();
    }
    CGUIEngine& E() { return *GetGUIEngine(); }
    CGUIScene& Main() { return E().GetMainScene(); }
    CGUIModel& Model(int32_t number) { return Main().FindComponent(number)->GetModel(); }
    PartsImageReport Report() {
        return [this](const std::string& text) { reported.push_back(text); };
    }
    Bytes SaveFull() {
        Bytes image;
        EXPECT_TRUE(BuildPartsImage(E(), false, image));
        return image;
    }

    std::vector<std::string> reported;
};

TEST_F(PartsImageTest, VersionGates) {
    SImageSource source = Source();
    {
        // The view's size, as the fresh engine's background shows it.
        const auto& background = Main().GetControllerStack().GetBaseController()->GetAuxiliaryPart();
        float corners[8];
        background->GetPartsViewIfAny()->GetRectangleDetectionCorners(corners, 1);
        for (size_t i : {2, 4}) std::copy(corners, corners + 8, source.scene.parts[i].states[1].corners.begin());
    }
    const struct {
        int32_t version;
        bool loads;
        const char* message;
    } cases[] = {
        {33, false, "バージョン３４未満のパーツデータはロードすることが出来ません"},
        {46, false, "バージョン４５より新しいパーツデータはロードすることが出来ません"},
        {34, true, nullptr},
        {37, true, nullptr},
        {38, true, nullptr},
        {39, true, nullptr},
        {40, true, nullptr},
        {41, true, nullptr},
        {45, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        reported.clear();
        E().GetScriptNumbers() = common::CIDManager(CGUIEngine::kFirstScriptNumber, CGUIEngine::kScriptNumberCount);
        E().GetScriptNumbers().Reserve(99);
        Main().GetOrCreateComponent(77);
        const Bytes image = FullImage(source, c.version);
        EXPECT_EQ(LoadPartsImageBytes(E(), image, Report()), c.loads);
        if (!c.loads) {
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0], common::Cp932(c.message));
            // Refused before anything changed.
            EXPECT_TRUE(Main().Exists(77));
            continue;
        }
        EXPECT_TRUE(reported.empty());
        EXPECT_FALSE(Main().Exists(77));
        EXPECT_EQ(Model(11).parent, 10);
        EXPECT_EQ(Model(10).tagA, 4);
        EXPECT_EQ(Model(10).originMode, 5);  // an int32 before 39, a byte from it
        EXPECT_EQ(Model(11).updateLock, 2);
        EXPECT_EQ(Model(10).soundNames[2], "over");  // fields after the narrow ones still line up
        EXPECT_FLOAT_EQ(Model(10).x, 12.5f);
        // Tag B from 41 on.
        EXPECT_EQ(Model(10).tagB, c.version >= 41 ? 6 : -1);
        // The input-enabled byte from 38 on; before, input is enabled.
        EXPECT_EQ(Main().GetControllerStack().IsInputEnabled(), c.version < 38);
        EXPECT_EQ(Main().GetControllerStack().GetLayerClickSound(), "click");
        EXPECT_EQ(Main().GetControllerStack().GetLayerCount(), 1u);
        // One message in each queue, the deferred one after.
        const std::string messages = Main().GetMessagesText(false);
        EXPECT_LT(messages.find("10"), messages.find("11"));
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 2) << messages;
        EXPECT_NE(messages.find("text"), std::string::npos);
        // Activities in their order, from their records alone.
        CActivityTable& activities = Main().GetActivities();
        ASSERT_EQ(activities.GetCount(), 2);
        ASSERT_NE(activities.Find("menu"), nullptr);
        const CActivityData* panel = activities.Find("panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetPartsNumber("eleven"), 11);
        EXPECT_TRUE(panel->IsDetached("gone"));
        EXPECT_EQ(panel->GetEndKeys(), (std::set<int32_t>{13, 27}));
        // The allocator from 40 on; older images leave it as it was.
        const auto& used = E().GetScriptNumbers().GetUsed();
        EXPECT_EQ(used, c.version >= 40 ? std::vector<int32_t>({5, 7}) : std::vector<int32_t>({99}));
        if (c.version == 45) {
            EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
        }  // byte for byte
    }
}

// A stack saved without stacked layers (every part gone with its layer) loads back as it was, and
// the next part made still finds a layer.
TEST_F(PartsImageTest, AStackWithoutLayersLoadsBackEndToEnd) {
    SImageSource source = Source();
    {
        const auto& background = Main().GetControllerStack().GetBaseController()->GetAuxiliaryPart();
        float corners[8];
        background->GetPartsViewIfAny()->GetRectangleDetectionCorners(corners, 1);
        std::copy(corners, corners + 8, source.scene.parts[2].states[1].corners.begin());
    }
    source.scene.parts = {source.scene.parts[2], source.scene.parts[3]};
    source.scene.layers.clear();
    source.scene.currentRoot = 0;
    source.scene.messages.clear();
    source.scene.deferred.clear();
    source.scene.activities.clear();
    const Bytes image = FullImage(source, 45);
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_EQ(Main().GetControllerStack().GetLayerCount(), 0u);
    EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
    Main().GetOrCreateComponent(5);
    EXPECT_EQ(Main().GetControllerStack().GetLayerCount(), 1u);
    EXPECT_NE(Model(5).parent, 0);
}

// Parts nest as deep as the bound and no deeper: a deeper chain fails the load before the links are
// rebuilt (each relink walks the chain above its part).
TEST_F(PartsImageTest, PartsNestAsDeepAsTheBoundAndNoDeeper) {
    for (int32_t depth : {kMaxPartsNesting, kMaxPartsNesting + 1}) {
        SCOPED_TRACE(depth);
        partsimage::SScene scene;
        // Under the base layer's root (depth 0): part 1 at depth 1, part n at depth n.
        for (int32_t n = 1; n <= depth; ++n) {
            partsimage::SPart p;
            p.number = n;
            p.model.parent = n == 1 ? kBaseRoot : n - 1;
            if (n < depth) p.model.children = {n + 1};
            scene.parts.push_back(p);
        }
        for (int32_t n : {kBaseAuxiliary, kBaseRoot}) {
            partsimage::SPart p;
            p.number = n;
            if (n == kBaseRoot) p.model.children = {1};
            scene.parts.push_back(p);
        }
        scene.base = {kBaseAuxiliary, kBaseRoot};
        const Bytes image = partsimage::FullImage(scene, {}, 45);
        EXPECT_EQ(LoadPartsImageBytes(E(), image, Report()), depth == kMaxPartsNesting);
    }
}

// Through a script array: a save the array refuses leaves it and the remembered largest size as
// they were; a good one raises that size to the image's.
TEST_F(PartsImageTest, SavesIntoScriptArrays) {
    ASSERT_TRUE(LoadPartsImageBytes(E(), FullImage(Source(), 45), Report()));
    const size_t size = SaveFull().size();
    CIntArray array;
    array.words = {1, 2};
    array.refuseResize = true;
    EXPECT_FALSE(SavePartsImage(E(), &array, true));
    EXPECT_FALSE(SaveSelectedPartsImage(E(), &array));
    EXPECT_EQ(array.words, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(E().GetLargestImageSize(), 0);
    array.refuseResize = false;
    ASSERT_TRUE(SavePartsImage(E(), &array, false));
    EXPECT_EQ(E().GetLargestImageSize(), static_cast<int32_t>(size));
    EXPECT_EQ(array.words.size(), (size + 3) / 4 + 1);
    ASSERT_TRUE(LoadPartsImage(E(), &array, Report()));
    EXPECT_EQ(Model(10).tagA, 4);
}

TEST_F(PartsImageTest, FullImageRoundTripsThroughPackedWords) {
    const SImageSource source = Source();
    ASSERT_TRUE(LoadPartsImageBytes(E(), FullImage(source, 45), Report()));
    const Bytes saved = SaveFull();
    std::vector<int32_t> words;
    ASSERT_TRUE(PackImageWords(saved, true, words));
    E().GetScriptNumbers().Allocate();
    Main().GetOrCreateComponent(50);
    Bytes image;
    ASSERT_TRUE(UnpackImageWords(words.data(), words.size(), image));
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_FALSE(Main().Exists(50));
    // The pool continues from where it was saved.
    EXPECT_EQ(E().AllocateScriptPartNumber(), 1);
    EXPECT_EQ(E().AllocateScriptPartNumber(), 2);
    // The second list is only kept: 3 is free.
    EXPECT_EQ(E().AllocateScriptPartNumber(), 3);
    EXPECT_EQ(E().AllocateScriptPartNumber(), 4);
    EXPECT_EQ(E().AllocateScriptPartNumber(), 6);
}

// The old scene goes at once when nothing keeps its parts; a part held outside, a focused part or
// a child list naming a part that is gone must not leave a trace in the loaded scene either.
TEST_F(PartsImageTest, AnImageLoadsAlikeIntoAnEmptyTheSameAndADifferentScene) {
    const Bytes image = FullImage(Source(), 45);
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    const Bytes fresh = SaveFull();
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_EQ(SaveFull(), fresh);
    const struct {
        bool hold, focus, stale;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hold << c.focus << c.stale);
        // A tree under the current layer: 20 with 21 to 24, 21 with 25; 11 moves under 24.
        for (int32_t child = 21; child <= 24; ++child)
            ASSERT_TRUE(Main().GetOrCreateComponent(20)->GetRelation().AddChild(child));
        ASSERT_TRUE(Main().GetOrCreateComponent(21)->GetRelation().AddChild(25));
        ASSERT_TRUE(Main().GetOrCreateComponent(24)->GetRelation().AddChild(11));
        for (int32_t number : {20, 22, 25})
            ASSERT_TRUE(Main().FindComponent(number)->GetPartsView()->SetCG("tiny", 0, kStateNormal));
        std::shared_ptr<CGUIComponent> held = c.hold ? Main().FindComponent(21) : nullptr;
        if (c.focus) Main().FindComponent(22)->GetPartsView()->SetFocus(true);
        if (c.stale) Model(20).children.push_back(99);
        ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
        EXPECT_EQ(SaveFull(), fresh);
        EXPECT_FALSE(Main().Exists(20));
        if (held) {
            EXPECT_FALSE(Main().Exists(held->GetPartsNumber()));
        }
    }
    EXPECT_TRUE(reported.empty());
}

// What a load leaves does not depend on the scene it meets: into a live scene that matches the
// image, differs from it in one part, or has been drawn, focused and suspended, it ends as a load
// into a fresh engine: the same image saved again, the same frame drawn and the same answers to
// what a script can ask of the parts and layers.
TEST_F(PartsImageTest, ALoadEndsAsAFreshLoadWhateverLiveSceneItMeets) {
    const auto view = [&](int32_t number) { return Main().GetOrCreateComponent(number)->GetPartsView(); };
    // 10 under the base layer's root with 11 and 12 under it, 13 a gauge, 20 in a layer of its own.
    int32_t layerRoot = 0;
    const auto build = [&] {
        ASSERT_TRUE(view(10)->SetCG("tiny", 0, kStateNormal));
        Main().FindComponent(10)->SetPosition(4.0f, 3.0f);
        ASSERT_TRUE(view(11)->SetCG("wide", 0, kStateNormal));
        ASSERT_TRUE(view(11)->SetCG("tiny", 1, kStateOnCursor));
        ASSERT_TRUE(view(11)->SetCGArea(1, 0, 2, 2, kStateNormal));
        Main().FindComponent(11)->SetPosition(2.0f, 20.0f);
        ASSERT_TRUE(view(12)->SetCG("tiny", 2, kStateNormal));
        ASSERT_TRUE(Main().FindComponent(10)->GetRelation().AddChild(11));
        ASSERT_TRUE(Main().FindComponent(10)->GetRelation().AddChild(12));
        ASSERT_TRUE(view(13)->SetGaugeCG(false, "wide", kStateNormal));
        ASSERT_TRUE(view(13)->SetGaugeRate(false, 1.0f, 2.0f, kStateNormal));
        Main().FindComponent(13)->SetPosition(30.0f, 8.0f);
        CGUIControllerStack& stack = Main().GetControllerStack();
        layerRoot = stack.GetRegistry().AllocateSystemNumber();
        ASSERT_TRUE(stack.PushController(stack.GetRegistry().AllocateSystemNumber(), layerRoot, -1));
        ASSERT_TRUE(view(20)->SetCG("wide", 0, kStateNormal));
        Main().FindComponent(20)->SetPosition(40.0f, 30.0f);
    };
    const auto frame = [&] {
        quabbit::ClearFrameList();
        UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    };
    const auto answers = [&] {
        std::string out;
        CGUIControllerStack& stack = Main().GetControllerStack();
        out += "layers " + std::to_string(stack.GetLayerCount()) + "\n";
        Main().ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
            out += "part " + std::to_string(c->GetPartsNumber()) + "\n";
            EXPECT_TRUE(c->WriteText("", out, nullptr));
            for (int32_t state = 0; state < kStateCount; ++state) {
                out += std::to_string(c->GetSpriteType(state));
                if (CGUIPartsView* parts = c->GetPartsViewIfAny()) {
                    const auto low = parts->GetLLParts();
                    out += " " + std::to_string(low->GetStateSpriteWidth(state)) + "x" +
                           std::to_string(low->GetStateSpriteHeight(state)) + " shown " +
                           std::to_string(low->GetShownState()) + " loading " +
                           std::to_string(parts->IsStateLoading(state));
                }
                out += "\n";
            }
        });
        return out;
    };
    const auto restart = [&] {
        DeletePartsEngine();
        ASSERT_TRUE(StartPartsEngine());
    };
    build();
    const Bytes image = SaveFull();
    restart();
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    const Bytes saved = SaveFull();
    const std::string asked = answers();
    const auto drawn = frame();
    ASSERT_EQ(saved, image);

    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the same scene", [] {}},
        {"one CG name changed", [&] { ASSERT_TRUE(view(11)->SetCG("tiny", 0, kStateNormal)); }},
        {"one deform changed", [&] { ASSERT_TRUE(view(12)->SetCG("tiny", 0, kStateNormal)); }},
        {"one kind changed", [&] { ASSERT_TRUE(view(13)->SetCG("tiny", 0, kStateNormal)); }},
        {"a CG where the image has a gauge and back", [&] { ASSERT_TRUE(view(12)->SetGaugeCG(true, "wide", 1)); }},
        {"one part more", [&] { ASSERT_TRUE(view(14)->SetCG("wide", 0, kStateNormal)); }},
        {"one part fewer", [&] { ASSERT_TRUE(Main().GetControllerStack().GetRegistry().DeleteComponent(12)); }},
        {"a different parent", [&] { ASSERT_TRUE(Main().FindComponent(12)->GetRelation().AddChild(11)); }},
        {"a layer fewer",
         [&] {
             std::vector<int32_t> tags;
             Main().GetControllerStack().PopControllerByRoot(tags, layerRoot);
         }},
        {"a state set", [&] { ASSERT_TRUE(view(10)->SetCG("wide", 0, kStateKeyDown)); }},
        {"a state unset", [&] { ASSERT_TRUE(view(11)->SetCG("", 0, kStateOnCursor)); }},
        {"an area changed", [&] { ASSERT_TRUE(view(11)->SetCGArea(0, 0, 1, 1, kStateNormal)); }},
        {"drawn, focused, shown on cursor and suspended",
         [&] {
             frame();
             view(10)->SetFocus(true);
             view(11)->SetState(kStateOnCursor);
             view(12)->SuspendTexture();
             frame();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        build();
        c.change();
        ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
        EXPECT_EQ(SaveFull(), saved);
        EXPECT_EQ(answers(), asked);
        EXPECT_EQ(frame(), drawn);
        // A second load meets the parts the first one left.
        ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
        EXPECT_EQ(SaveFull(), saved);
        EXPECT_EQ(answers(), asked);
        EXPECT_EQ(frame(), drawn);
    }
    EXPECT_TRUE(reported.empty());
}

// A combo box rebuilt from its record announces its selection while the scene loads; none of that
// is the player's, so the queue the script reads comes back empty and the image saves as it was.
TEST_F(PartsImageTest, AComboBoxLoadsWithAnEmptyQueueAndSavesTheSameImage) {
    auto* combo = static_cast<CGUIComboBoxView*>(Main().GetControllerStack().GetWidgetView(10, kViewKindComboBox));
    ASSERT_NE(combo, nullptr);
    for (const char* item : {"a", "b", "c"}) combo->AddItem(item);
    combo->SetSelectedIndex(1);
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    Main().GetMessages().Clear();
    const Bytes image = SaveFull();
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_EQ(Main().GetMessagesText(false), "");
    EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
}

// The same for a part's own image read back into it: the queue keeps what it held, and only that.
TEST_F(PartsImageTest, AComboBoxsTreeImageLeavesTheQueueAsItWas) {
    auto* combo = static_cast<CGUIComboBoxView*>(Main().GetControllerStack().GetWidgetView(10, kViewKindComboBox));
    ASSERT_NE(combo, nullptr);
    for (const char* item : {"a", "b", "c"}) combo->AddItem(item);
    combo->SetSelectedIndex(2);
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    Main().GetMessages().Clear();
    auto* box = static_cast<CGUICheckBoxView*>(Main().GetControllerStack().GetWidgetView(11, kViewKindCheckBox));
    ASSERT_NE(box, nullptr);
    box->SetCheck(true);
    const std::string queued = Main().GetMessagesText(true);
    ASSERT_FALSE(queued.empty());
    Bytes image;
    ASSERT_TRUE(BuildPartsTreeImage(E(), 10, image));
    ASSERT_TRUE(LoadPartsTreeImageBytes(E(), 10, image, Report()));
    EXPECT_EQ(Main().GetMessagesText(true), queued);
    auto* loaded = static_cast<CGUIComboBoxView*>(Main().FindComponent(10)->GetViewPointer());
    EXPECT_EQ(loaded->GetModel().GetSelectedIndex(), 2);
}

// The textures only the old scene showed are let go by the load itself.
TEST_F(PartsImageTest, ALoadPurgesWhatOnlyTheOldSceneUsed) {
    const Bytes empty = SaveFull();
    ASSERT_TRUE(Main().GetOrCreateComponent(10)->GetPartsView()->SetCG("wide", 0, kStateNormal));
    quabbit::ClearFrameList();
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    ASSERT_TRUE(quabbit::UpdateFrame());
    DrawFrame();
    quabbit::ClearFrameList();
    ASSERT_GT(engine->GetTextureCache().GetCount(), 0u);
    ASSERT_TRUE(LoadPartsImageBytes(E(), empty, Report()));
    EXPECT_EQ(engine->GetTextureCache().GetCount(), 0u);
}

TEST_F(PartsImageTest, ARecordCutShortFailsAndLeavesNoPartWithoutAView) {
    const Bytes image = FullImage(Source(), 45);
    for (size_t cut : {size_t{3}, size_t{4}, size_t{40}, image.size() / 2, image.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes shorter(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(LoadPartsImageBytes(E(), shorter, Report()));
        Main().ForEachComponent([](const std::shared_ptr<CGUIComponent>& c) { EXPECT_TRUE(c->GetView().IsValid()); });
    }
    EXPECT_TRUE(reported.empty());
}

// A part's own record refused: the part keeps what it held, and a part the load made goes again.
TEST_F(PartsImageTest, ARefusedPartRecordLeavesThePartAsItWas) {
    ASSERT_TRUE(LoadPartsImageBytes(E(), FullImage(Source(), 45), Report()));
    Bytes tree;
    ASSERT_TRUE(BuildPartsTreeImage(E(), 10, tree));
    Main().SetPartTags(10, 77, 76);
    const Bytes held = SaveFull();
    for (size_t cut : {size_t{8}, tree.size() / 2, tree.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes shorter(tree.begin(), tree.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(LoadPartsTreeImageBytes(E(), 10, shorter, Report()));
        EXPECT_EQ(Main().GetPartTagA(10), 77);
        EXPECT_EQ(SaveFull(), held);
        EXPECT_FALSE(LoadPartsTreeImageBytes(E(), 50, shorter, Report()));
        EXPECT_FALSE(Main().Exists(50));
    }
}

// A scene's records as its save writes them: every part, the queues and the activities.
Bytes SceneRecords(CGUIScene& scene) {
    fileimage::CFileImageMaker out;
    EXPECT_TRUE(scene.GetControllerStack().SaveImage(out, false));
    scene.GetMessages().SaveImage(out);
    EXPECT_TRUE(scene.GetActivities().SaveImage(out));
    return out.TakeData();
}

// Images a load refuses, each after reading some of it: the fixture's image cut at each record
// boundary, a byte either side and every 11th byte, a part past the load budget, and images damaged after their parts.
std::vector<std::pair<std::string, Bytes>> RefusedImages(bool withNumbers) {
    const SImageSource source = Source();
    const Bytes image = partsimage::FullImage(source.scene, source.numbers, 45, withNumbers);
    std::set<size_t> cuts;
    Bytes records = partsimage::Header(45);
    for (const auto& write : std::vector<std::function<void(Bytes&)>>{
             [&](Bytes& out) { partsimage::WriteStack(out, source.scene, 45); },
             [&](Bytes& out) { partsimage::WriteMessages(out, source.scene, 45); },
             [&](Bytes& out) { partsimage::WriteActivities(out, source.scene); }}) {
        for (size_t at : {records.size() - 1, records.size(), records.size() + 1}) cuts.insert(at);
        write(records);
    }
    for (size_t cut = 4; cut < image.size(); cut += 11) cuts.insert(cut);
    cuts.insert(image.size() - 1);
    std::vector<std::pair<std::string, Bytes>> refused;
    for (size_t cut : cuts)
        if (cut >= 4 && cut < image.size())
            refused.emplace_back("cut at " + std::to_string(cut),
                                 Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
    const auto damaged = [&](const char* what, const std::function<void(SImageSource&)>& change) {
        SImageSource s = source;
        change(s);
        refused.emplace_back(what, partsimage::FullImage(s.scene, s.numbers, 45, withNumbers));
    };
    damaged("a part past the budget", [](SImageSource& s) {
        // Alpha-clip entries take all but a part's worth of it: the parts read until one passes it.
        s.scene.alphaClippers.resize(kPartsImageMaxRecords - kPartsImagePartWeight * 2);
        for (size_t i = 0; i < s.scene.alphaClippers.size(); ++i)
            s.scene.alphaClippers[i] = {static_cast<int32_t>(i + 1), 1};
    });
    damaged("an activity named twice", [](SImageSource& s) { s.scene.activities[1].name = "menu"; });
    damaged("a layer without a root", [](SImageSource& s) { s.scene.layers[0].root = kLayerAuxiliary; });
    return refused;
}

// A whole or selected image refused after reading some of it changes nothing: the parts on show
// (a text, a picture, a check box that queued a message, the layers), both queues, the activities
// and the allocator stay, in the main scene and in the second.
TEST_F(PartsImageTest, ARefusedLoadLeavesTheScenesAsTheyWere) {
    ASSERT_TRUE(LoadPartsImageBytes(E(), FullImage(Source(), 45), Report()));
    ASSERT_TRUE(Main().GetOrCreateComponent(20)->GetPartsView()->SetText("words", kStateNormal));
    ASSERT_TRUE(Main().GetOrCreateComponent(21)->GetPartsView()->SetCG("wide", 0, kStateNormal));
    auto* box = static_cast<CGUICheckBoxView*>(Main().GetControllerStack().GetWidgetView(22, kViewKindCheckBox));
    ASSERT_NE(box, nullptr);
    box->SetCheck(true);
    Main().SetPartTags(11, 99, 98);
    E().AllocateScriptPartNumber();
    Bytes selected;
    ASSERT_TRUE(BuildPartsImage(E(), true, selected));
    ASSERT_TRUE(LoadSelectedPartsImageBytes(E(), selected, Report()));
    ASSERT_FALSE(E().GetSecondScene().GetMessagesText(true).empty());
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    const Bytes whole = SaveFull(), second = SceneRecords(E().GetSecondScene());
    const std::string queued = Main().GetMessagesText(true);
    ASSERT_NE(queued.find("22"), std::string::npos);
    const common::CIDManager numbers = E().GetScriptNumbers();
    const int32_t next = common::CIDManager(numbers).Allocate();

    for (const bool toSecond : {false, true}) {
        for (const auto& [what, image] : RefusedImages(!toSecond)) {
            SCOPED_TRACE((toSecond ? "selected, " : "whole, ") + what);
            EXPECT_FALSE(toSecond ? LoadSelectedPartsImageBytes(E(), image, Report())
                                  : LoadPartsImageBytes(E(), image, Report()));
            ASSERT_EQ(FirstDifference(SaveFull(), whole), std::string::npos);
            ASSERT_EQ(FirstDifference(SceneRecords(E().GetSecondScene()), second), std::string::npos);
            EXPECT_EQ(Main().GetMessagesText(true), queued);
            EXPECT_EQ(E().GetScriptNumbers().GetUsed(), numbers.GetUsed());
            EXPECT_EQ(common::CIDManager(E().GetScriptNumbers()).Allocate(), next);
        }
    }
    EXPECT_TRUE(reported.empty());
    // What the scene showed is drawn again.
    ASSERT_EQ(Main().FindComponent(20)->GetPartsView()->GetText(kStateNormal), "words");
    const auto part = Main().FindComponent(22);
    ASSERT_TRUE(part && part->GetViewPointer()->GetType() == kViewKindCheckBox);
    EXPECT_TRUE(static_cast<CGUICheckBoxView*>(part->GetViewPointer())->IsChecked());
}

// A scene whose stack was reset (no layers) is put back as the reset left it, and a good image
// still loads into it. One its save refuses (a text past what a record stores) cannot be kept: a
// good image still loads into it (the player's save is not refused for what the screen shows).
TEST_F(PartsImageTest, AnUnsavableOrResetSceneIsKeptToo) {
    const Bytes image = FullImage(Source(), 45);
    auto* box = static_cast<CGUICheckBoxView*>(Main().GetControllerStack().GetWidgetView(22, kViewKindCheckBox));
    ASSERT_NE(box, nullptr);
    box->SetCheck(true);
    CGUIControllerStack& stack = Main().GetControllerStack();
    stack.SetLayerClickSound("tick");
    stack.Reset();
    const std::string queued = Main().GetMessagesText(true);
    ASSERT_FALSE(queued.empty());
    const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));
    EXPECT_FALSE(LoadPartsImageBytes(E(), cut, Report()));
    EXPECT_EQ(stack.GetBaseController(), nullptr);
    EXPECT_FALSE(Main().Exists(11) || Main().Exists(kBaseRoot));
    EXPECT_EQ(Main().GetMessagesText(true), queued);
    EXPECT_EQ(stack.GetLayerClickSound(), "tick");
    EXPECT_TRUE(stack.IsInputEnabled());
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_TRUE(Main().Exists(10) && Main().Exists(11));
    EXPECT_EQ(stack.GetLayerClickSound(), "click");

    const std::string shown = Main().FindComponent(11)->GetPartsView()->GetText(kStateNormal);
    const std::string text(std::size_t{17} << 16, 'a');
    ASSERT_TRUE(Main().GetOrCreateComponent(11)->GetPartsView()->SetText(text, kStateNormal));
    Bytes refused;
    ASSERT_FALSE(BuildPartsImage(E(), false, refused));
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    EXPECT_EQ(Main().FindComponent(11)->GetPartsView()->GetText(kStateNormal), shown);
}

// A text sprite holding more text than its record stores (17 × 64 KiB): the save refuses it, or
// the image it writes loads back with the same text.
TEST_F(PartsImageTest, ATextPastTheStoredBoundIsNotSavedOrLoadsBack) {
    const std::string text(std::size_t{17} << 16, 'a');
    ASSERT_TRUE(Main().GetOrCreateComponent(11)->GetPartsView()->SetText(text, kStateNormal));
    Bytes image;
    if (!BuildPartsImage(E(), false, image)) return;
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    ASSERT_TRUE(Main().Exists(11));
    EXPECT_EQ(Main().FindComponent(11)->GetPartsView()->GetText(kStateNormal), text);
}

// Random parts with texts of every size up to the stored bound, pictures and positions: the full
// image loads into a fresh engine with the same texts and places and saves again to the same bytes.
TEST_F(PartsImageTest, RandomTextsPicturesAndPlacesRoundTrip) {
    constexpr size_t kLongestStoredText = kMaxStoredTextBytes;  // the most a text sprite's record stores
    std::mt19937 random(133);
    const auto text = [&](size_t size) {
        static const char kPieces[] = "abcxyz .,\n";
        std::string t;
        while (t.size() < size) {
            if (random() % 16 == 0 && t.size() + 2 <= size) {
                t += "\x82\xA0";  // a two-byte character
                continue;
            }
            // A line feed now and then: a line each stays well inside the load's record budget.
            const char c = kPieces[random() % (sizeof kPieces - 1)];
            t += c == '\n' && random() % 8 != 0 ? ' ' : c;
        }
        return t;
    };
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        DeletePartsEngine();
        ASSERT_TRUE(StartPartsEngine());
        size_t longest = 2000;
        if (round == 0) longest = kLongestStoredText;
        if (round == 1) longest = std::uniform_int_distribution<size_t>(1 << 16, kLongestStoredText)(random);
        struct SPart {
            int32_t number;
            std::string texts[2];
            float x, y;
        };
        std::vector<SPart> parts;
        for (int32_t n = 1 + static_cast<int32_t>(random() % 5); n > 0; --n) {
            SPart part{static_cast<int32_t>(10 + random() % 20000), {}, 0, 0};
            if (Main().Exists(part.number)) continue;
            const auto c = Main().GetOrCreateComponent(part.number);
            ASSERT_NE(c, nullptr);
            const int32_t states[] = {kStateNormal, kStateOnCursor};
            for (int s = 0; s < 2; ++s) {
                const bool longestHere = parts.empty() && s == 0;
                if (!longestHere && random() % 3 == 0) {
                    ASSERT_TRUE(c->GetPartsView()->SetCG(random() % 2 ? "tiny" : "wide", 0, states[s]));
                    continue;
                }
                const size_t size = longestHere ? longest : random() % (longest / 8 + 1);
                part.texts[s] = text(size);
                ASSERT_TRUE(c->GetPartsView()->SetText(part.texts[s], states[s]));
            }
            part.x = static_cast<float>(static_cast<int32_t>(random() % 2000) - 1000) / 4.0f;
            part.y = static_cast<float>(static_cast<int32_t>(random() % 2000) - 1000) / 4.0f;
            c->SetPosition(part.x, part.y);
            parts.push_back(part);
        }
        const Bytes image = SaveFull();
        DeletePartsEngine();
        ASSERT_TRUE(StartPartsEngine());
        ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
        // Saved before the texts are asked for: asking a state for its text makes it a text.
        EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
        for (const SPart& part : parts) {
            SCOPED_TRACE(part.number);
            ASSERT_TRUE(Main().Exists(part.number));
            const auto c = Main().FindComponent(part.number);
            EXPECT_TRUE(c->GetPartsView()->GetText(kStateNormal) == part.texts[0]);
            EXPECT_TRUE(c->GetPartsView()->GetText(kStateOnCursor) == part.texts[1]);
            EXPECT_EQ(Model(part.number).x, part.x);
            EXPECT_EQ(Model(part.number).y, part.y);
        }
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(PartsImageTest, SelectedImageFillsOnlyTheSecondScene) {
    SImageSource source = Source();
    // 11's own flag is set but its parent's is not.
    source.scene.parts[0].model.saveWalk = false;
    ASSERT_TRUE(LoadPartsImageBytes(E(), FullImage(source, 45), Report()));
    Main().GetOrCreateComponent(20);
    const auto numbersBefore = E().GetScriptNumbers().GetUsed();
    Bytes image;
    ASSERT_TRUE(BuildPartsImage(E(), true, image));
    ASSERT_TRUE(LoadSelectedPartsImageBytes(E(), image, Report()));
    CGUIScene& second = E().GetSecondScene();
    EXPECT_FALSE(second.Exists(10));
    EXPECT_FALSE(second.Exists(11));
    EXPECT_TRUE(second.Exists(20));
    EXPECT_TRUE(Main().Exists(10));
    EXPECT_TRUE(Main().Exists(11));
    EXPECT_EQ(E().GetScriptNumbers().GetUsed(), numbersBefore);
    // The selected image carries no allocator: it ends after the activity table.
    fileimage::CFileImageMaker full;
    ASSERT_TRUE(WritePartsImage(E(), full));
    EXPECT_GT(full.GetSize(), image.size());
}

TEST_F(PartsImageTest, TreeImageOfToolAndEngine) {
    Main().GetOrCreateComponent(11);
    partsimage::SPart part;
    part.number = 10;
    part.model.tagA = 3;
    // The part it is loaded into keeps its parent: the image names that one, so it saves back alike.
    part.model.parent = Main().GetOrCreateComponent(30)->GetModel().parent;
    part.model.children = {11};
    for (int32_t version : {34, 39, 45}) {
        SCOPED_TRACE(version);
        const Bytes image = partsimage::TreeImage(part, version);
        ASSERT_TRUE(LoadPartsTreeImageBytes(E(), 30, image, Report()));
        EXPECT_EQ(Model(30).tagA, 3);
        EXPECT_EQ(Model(30).children, std::vector<int32_t>{11});
        if (version == 45) {
            Bytes saved;
            ASSERT_TRUE(BuildPartsTreeImage(E(), 30, saved));
            EXPECT_EQ(FirstDifference(saved, image), std::string::npos);
        }
    }
    EXPECT_FALSE(LoadPartsTreeImageBytes(E(), 30, partsimage::TreeImage(part, 33), Report()));
    EXPECT_EQ(reported.size(), 1u);
}

// A tree image loaded into a part gives it the saved part's looks, not its place: the part keeps
// its parent (which keeps listing it), whatever parent the image names. The image's children join
// the children the part had: one that exists moves under the part (its old parent no longer lists
// it), one that does not exist is not listed (the script making it later puts it in a layer), and
// loading the image again lists nothing twice.
TEST_F(PartsImageTest, ATreeImageLoadedIntoAPartKeepsItsPlaceAndTakesItsChildren) {
    ASSERT_TRUE(Main().GetOrCreateComponent(40)->GetRelation().AddChild(10));
    ASSERT_TRUE(Main().GetOrCreateComponent(10)->GetRelation().AddChild(12));
    const int32_t root = Main().GetOrCreateComponent(21)->GetModel().parent;
    Main().GetOrCreateComponent(50);
    partsimage::SPart part;
    part.number = 20;
    part.model.parent = 50;
    part.model.children = {21, 22};
    const Bytes image = partsimage::TreeImage(part, 45);
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(LoadPartsTreeImageBytes(E(), 10, image, Report()));
        EXPECT_EQ(Model(10).parent, 40);
        EXPECT_EQ(Model(40).children, std::vector<int32_t>{10});
        EXPECT_TRUE(Model(50).children.empty());
        EXPECT_EQ(Model(10).children, (std::vector<int32_t>{12, 21}));
    }
    EXPECT_EQ(Model(12).parent, 10);
    EXPECT_EQ(Model(21).parent, 10);
    const auto& rootChildren = Model(root).children;
    EXPECT_EQ(std::count(rootChildren.begin(), rootChildren.end(), 21), 0);
    EXPECT_FALSE(Main().Exists(22));
    Main().FindComponent(40)->SetPosition(30.0f, 20.0f);
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Main().FindComponent(12)->GetScreenX(), 30.0f);
    EXPECT_FLOAT_EQ(Main().FindComponent(21)->GetScreenY(), 20.0f);
}

// ---- Radio groups across images

CGUIRadioButtonBoxView* RadioIn(CGUIScene& scene, int32_t number) {
    const auto part = scene.FindComponent(number);
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindRadioBox ? static_cast<CGUIRadioButtonBoxView*>(view) : nullptr;
}

CGUICheckBoxView* BoxIn(CGUIScene& scene, int32_t number) {
    const auto part = scene.FindComponent(number);
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindCheckBox ? static_cast<CGUICheckBoxView*>(view) : nullptr;
}

// Radio box 20 grouping check boxes 10 and 30 (one numbered below it, one above); `checked` is
// checked.
void MakeGroup(CGUIScene& scene, int32_t checked) {
    CGUIControllerStack& stack = scene.GetControllerStack();
    for (int32_t number : {10, 30}) ASSERT_NE(stack.GetWidgetView(number, kViewKindCheckBox), nullptr);
    auto* radio = static_cast<CGUIRadioButtonBoxView*>(stack.GetWidgetView(20, kViewKindRadioBox));
    ASSERT_NE(radio, nullptr);
    radio->AddCheckBox(10);
    radio->AddCheckBox(30);
    BoxIn(scene, checked)->SetCheck(true);
}

// The group works: checking `box` unchecks the other one.
void ExpectGroupWorks(CGUIScene& scene, int32_t box) {
    const int32_t other = box == 10 ? 30 : 10;
    ASSERT_NE(BoxIn(scene, box), nullptr);
    ASSERT_NE(BoxIn(scene, other), nullptr);
    ASSERT_TRUE(BoxIn(scene, other)->IsChecked());
    BoxIn(scene, box)->SetCheck(true);
    EXPECT_TRUE(BoxIn(scene, box)->IsChecked());
    EXPECT_FALSE(BoxIn(scene, other)->IsChecked());
}

// A whole image reads its parts in ascending number: the group must still hold the box numbered
// above its radio box, in the main scene and in the second one.
TEST_F(PartsImageTest, ARadioGroupComesBackFromAWholeAndASelectedImage) {
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "whole");
        MakeGroup(Main(), 30);
        Bytes image;
        ASSERT_TRUE(BuildPartsImage(E(), selected, image));
        ASSERT_TRUE(selected ? LoadSelectedPartsImageBytes(E(), image, Report())
                             : LoadPartsImageBytes(E(), image, Report()));
        CGUIScene& scene = selected ? E().GetSecondScene() : Main();
        CGUIRadioButtonBoxView* radio = RadioIn(scene, 20);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->GetModel().GetList(), (std::vector<int32_t>{10, 30}));
        if (!selected) {
            EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
        }
        ExpectGroupWorks(scene, 10);
        ExpectGroupWorks(scene, 30);
    }
}

// An activity's parts are numbered in the order of its blocks, so its radio box comes below the
// boxes it groups.
TEST_F(PartsImageTest, AnActivitysRadioGroupComesBackFromAnImage) {
    const std::string text = common::Cp932(
        "パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n"
        "*\t\"group\"\r\n*\t*\t表示 = 1\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"ラジオボタンボックス\"\r\n"
        "*\t*\t*\tチェックボックスリスト = [\"a\", \"b\", ]\r\n"
        "*\t\"a\"\r\n*\t*\t表示 = 1\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"チェックボックス\"\r\n"
        "*\t\"b\"\r\n*\t*\t表示 = 1\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"チェックボックス\"\r\n"
        "拡張 = \"\"\r\n背景画像 = \"\"\r\n");
    ASSERT_TRUE(Main().GetActivities().LoadFromEXText("menu", text, &Main().GetControllerStack(), true));
    const CActivityData* menu = Main().GetActivities().Find("menu");
    ASSERT_NE(menu, nullptr);
    const int32_t group = menu->GetPartsNumber("group"), a = menu->GetPartsNumber("a"), b = menu->GetPartsNumber("b");
    ASSERT_LT(group, a);
    ASSERT_LT(group, b);
    BoxIn(Main(), a)->SetCheck(true);
    const Bytes image = SaveFull();
    ASSERT_TRUE(LoadPartsImageBytes(E(), image, Report()));
    ASSERT_NE(RadioIn(Main(), group), nullptr);
    EXPECT_EQ(RadioIn(Main(), group)->GetModel().GetList(), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(FirstDifference(SaveFull(), image), std::string::npos);
    BoxIn(Main(), b)->SetCheck(true);
    EXPECT_FALSE(BoxIn(Main(), a)->IsChecked());
}

// A grouped check box that gets a new view, from its own tree image or by changing kind and back,
// is observed by its group again: checking it unchecks the other box.
TEST_F(PartsImageTest, AGroupedCheckBoxWithANewViewStaysInItsGroup) {
    const struct {
        const char* name;
        std::function<void()> renew;
    } cases[] = {
        {"its own tree image loaded back",
         [&] {
             Bytes image;
             ASSERT_TRUE(BuildPartsTreeImage(E(), 30, image));
             ASSERT_TRUE(LoadPartsTreeImageBytes(E(), 30, image, Report()));
         }},
        {"made a button and a check box again",
         [&] {
             Main().FindComponent(30)->SetViewType(kViewKindButton, 1);
             ASSERT_NE(Main().GetControllerStack().GetWidgetView(30, kViewKindCheckBox), nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Main().GetControllerStack().GetRegistry().DeleteNumbers({10, 20, 30});
        MakeGroup(Main(), 10);
        c.renew();
        ASSERT_NE(BoxIn(Main(), 30), nullptr);
        ExpectGroupWorks(Main(), 30);
    }
}

// A radio box's tree image loaded into one of the boxes it groups makes that part a radio box that
// lists itself: it stays one, and observes the other box.
TEST_F(PartsImageTest, ARadioBoxsTreeImageLoadedIntoItsOwnBoxLeavesARadioBox) {
    MakeGroup(Main(), 10);
    Bytes image;
    ASSERT_TRUE(BuildPartsTreeImage(E(), 20, image));
    ASSERT_TRUE(LoadPartsTreeImageBytes(E(), 30, image, Report()));
    CGUIRadioButtonBoxView* radio = RadioIn(Main(), 30);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetModel().GetList(), (std::vector<int32_t>{10, 30}));
    EXPECT_TRUE(BoxIn(Main(), 10)->HasCheckObserver(radio->GetObserver()));
    Bytes again;
    ASSERT_TRUE(BuildPartsTreeImage(E(), 30, again));
    EXPECT_EQ(again, image);
}

// The inspector's surfaces image: a parts view's pictures per state, rows without stride; a widget
// view gives its sub-parts' pictures under state 1 and nothing for states 2 and 3; a missing part
// gives the version alone.
TEST_F(PartsImageTest, InspectorSurfacesImage) {
    const auto part = Main().GetOrCreateComponent(10);
    ASSERT_TRUE(part->GetPartsView()->SetCG("tiny", 0, 1));
    ASSERT_TRUE(part->GetPartsView()->SetCG("tiny", 0, 3));
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(WritePartSurfacesImage(E(), 10, out));
    fileimage::CFileImageAnalyser in(out.GetData());
    int32_t version = 0, count = 0, width = 0, height = 0;
    uint8_t present = 0;
    ASSERT_TRUE(in.ReadInt32(version));
    EXPECT_EQ(version, 45);
    for (int32_t state : {1, 2, 3}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(in.ReadInt32(count));
        if (state == 2) {
            // No picture: at most one entry, and it is not present.
            ASSERT_LE(count, 1);
            if (count == 1) {
                ASSERT_TRUE(in.ReadByte(present));
                EXPECT_EQ(present, 0);
            }
            continue;
        }
        ASSERT_EQ(count, 1);
        ASSERT_TRUE(in.ReadByte(present));
        ASSERT_EQ(present, 1);
        ASSERT_TRUE(in.ReadInt32(width) && in.ReadInt32(height));
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        Bytes pixels;
        ASSERT_TRUE(in.ReadBytes(pixels, 3 * 2 * 4));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const uint8_t* p = &pixels[static_cast<size_t>((y * 3 + x) * 4)];
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
                EXPECT_EQ(p[3], 255);
            }
    }
    EXPECT_TRUE(in.IsEnd());

    // A check box: its box's three looks under state 1, nothing for states 2 and 3.
    auto* box = static_cast<CGUICheckBoxView*>(Main().GetControllerStack().GetWidgetView(11, kViewKindCheckBox));
    ASSERT_NE(box, nullptr);
    box->GetModel().SetCGName("cb");
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    fileimage::CFileImageMaker widget;
    ASSERT_TRUE(WritePartSurfacesImage(E(), 11, widget));
    fileimage::CFileImageAnalyser looks(widget.GetData());
    ASSERT_TRUE(looks.ReadInt32(version) && looks.ReadInt32(count));
    std::multiset<std::pair<int32_t, int32_t>> sizes;
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(looks.ReadByte(present));
        if (!present) continue;
        ASSERT_TRUE(looks.ReadInt32(width) && looks.ReadInt32(height));
        ASSERT_TRUE(looks.Skip(static_cast<uint32_t>(width * height * 4)));
        sizes.insert({width, height});
    }
    EXPECT_EQ(sizes, (std::multiset<std::pair<int32_t, int32_t>>{{3, 2}, {5, 5}, {6, 4}}));
    for (int32_t state : {2, 3}) {
        ASSERT_TRUE(looks.ReadInt32(count));
        EXPECT_EQ(count, 0) << state;
    }
    EXPECT_TRUE(looks.IsEnd());

    fileimage::CFileImageMaker missing;
    EXPECT_FALSE(WritePartSurfacesImage(E(), 12, missing));
    EXPECT_EQ(missing.GetData(), Bytes({45, 0, 0, 0}));
    EXPECT_FALSE(Main().Exists(12));
}

}  // namespace
