// The scene state image: bytes against images written here field by field, round trips, motions
// restored in the call, and damaged images refused without a crash or a large allocation.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/workerthread.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/scene/scene.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/support/buildpaths.h"

// GCC 12 counts members left to their defaults in a designated initializer as missing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace {

using namespace plovengine;

// Writes images as the layout says, remembering where each count is.
struct CImageWriter {
    fileimage::CFileImageMaker out;
    std::vector<size_t> counts;

    void I(int32_t v) { out.WriteInt32(v); }
    void F(float v) { out.WriteFloat(v); }
    void B(bool v) { out.WriteBool(v); }
    void S(const std::string& v) { out.WriteString(v); }
    void Count(int32_t n) {
        counts.push_back(out.GetSize());
        I(n);
    }
    void Floats(std::initializer_list<float> values) {
        for (float v : values) F(v);
    }
    // The default light values, the first one replaced when `first` is given.
    void Lights(std::optional<float> first = std::nullopt) {
        out.WriteText("LITP");
        I(0);
        for (float v : CLightParamList::Defaults()) {
            F(first.value_or(v));
            first.reset();
        }
    }

    struct SRecord {
        int32_t kind = 0;
        std::string name;
        bool threadLoading = true;
        bool lights = false;
        std::optional<float> firstLight;
        int32_t lines = 0;
        // Lengths of the lists, when not those of a new instance (the values are the defaults').
        int32_t corners = 4, texCoords = 4, flags = 3, links = 16;
    };
    // An instance record with the values of a new instance.
    void Record(const SRecord& r) {
        I(r.kind);
        S(r.name);
        Floats({0, 0, 0, 0, 0, 0, 1, 1, 1});
        Count(r.corners);
        for (int i = 0; i < r.corners * 3; ++i) F(0);
        Count(r.texCoords);
        const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
        for (int i = 0; i < r.texCoords * 2; ++i) F(uvs[i % 8]);
        Floats({1, 1, 1, 1, 0, 0, 0, 1, 1, 0});
        B(true), B(false), B(false);
        out.WriteByte(0);
        Count(r.flags);
        for (int i = 0; i < r.flags; ++i) I(i < 2 ? 1 : 0);
        B(true);
        F(0);
        for (int slot = 0; slot < 2; ++slot) {
            I(0);
            Floats({0, 0, 0, 0, 0});
        }
        S(""), S("");
        B(false);
        F(0);
        Count(r.links);
        for (int i = 0; i < r.links; ++i) I(-1);
        F(30.0f);
        I(0);
        B(r.lights);
        if (r.lights) Lights(r.firstLight);
        Count(r.lines);
        for (int i = 0; i < r.lines; ++i) {
            Floats({1, 2, 3});
            I(static_cast<int32_t>(0xFF00FF00u));
            Floats({4, 5, 6});
            I(-1);
        }
        F(0.1f);
        B(r.threadLoading);
        B(false);
    }
    // Block A after the instance table, with a new scene's values.
    void Members(float yaw = 0.0f, float pitch = 0.0f, int32_t margins = 4, int32_t splits = 4, int32_t occlusion = 9) {
        Floats({0, 0, 0, yaw, pitch});
        B(false);
        Floats({0, 0, 0});
        I(0), I(0);
        Floats({0, -1, 0, 0.007f});
        I(2);
        Count(margins);
        for (int i = 0; i < margins; ++i) F(0);
        Count(splits);
        const float defaultSplits[] = {0, 0.965f, 0.975f, 1};
        for (int i = 0; i < splits; ++i) F(defaultSplits[i % 4]);
        Floats({0.5f, 0.1f});
        I(0);
        Floats({1, 10, 1, 1, 1, 1, 1});
        Floats({0.02f, 0, 0, 0, 0, 0});
        I(1280), I(720);
        Floats({10, 70, 45});
        I(0), I(0), I(1280), I(720);
        I(0);
        Count(3);
        I(0), I(0), I(1), I(1), I(2), I(0);
        for (int i = 0; i < 8; ++i) I(0);
        I(0), I(0), I(1);
        Lights();
        Count(occlusion);
        for (int i = 0; i < occlusion; ++i) I(0);
    }
    std::vector<uint8_t> Bytes() const { return out.GetData(); }
};

class SceneStateTest : public plovtest::PlovTest {
protected:
    SceneStateTest() {
        std::filesystem::copy_file(std::string(TAMSEL_PLOV_FIXTURES) + "/code3D.zpk", N("code3D.zpk"));
        zpk = common::CInterfacePtr<zpkfactory::CZPKFile>(new zpkfactory::CZPKFile());
        EXPECT_TRUE(zpk->Open("code3D.zpk"));
        MakeManager(zpk.Get(), false);
        textures = std::make_unique<CGameTextureCache>(*manager);
        scene = NewScene(&loader);
    }
    ~SceneStateTest() override {
        if (gate) gate->set_value();
        scene.reset();
        loader.Stop();
        idle.Stop();
        textures.reset();
    }

    std::unique_ptr<CScene> NewScene(thread::CJobThread* jobs) {
        return std::make_unique<CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(), textures.get(), manager.get(),
                                        jobs);
    }
    std::vector<uint8_t> Save(const CScene& s) {
        fileimage::CFileImageMaker out;
        s.SaveState(out);
        return out.GetData();
    }
    // A fresh scene (its loader thread never runs: what it shows was loaded in the call).
    std::unique_ptr<CScene> Load(const std::vector<uint8_t>& bytes, bool expected = true) {
        auto fresh = NewScene(&idle);
        fileimage::CFileImageAnalyser in(bytes);
        EXPECT_EQ(fresh->LoadState(in), expected);
        return fresh;
    }
    CInstance& NewInstance(int32_t kind) {
        CInstance& instance = *scene->Instances().Get(scene->Instances().Create());
        instance.SetKind(kind);
        return instance;
    }

    common::CInterfacePtr<zpkfactory::CZPKFile> zpk;
    std::unique_ptr<CGameTextureCache> textures;
    thread::CJobThread loader;
    thread::CJobThread idle;
    std::unique_ptr<CScene> scene;
    std::shared_ptr<std::promise<void>> gate;
};

TEST_F(SceneStateTest, AnEmptySceneIsItsDefaultsAndReadsBackEmpty) {
    CImageWriter expected;
    expected.I(0);
    expected.Count(0);
    expected.B(true);
    expected.Members();
    expected.B(true), expected.B(false);
    EXPECT_EQ(Save(*scene), expected.Bytes());
    EXPECT_EQ(Load(expected.Bytes())->Instances().GetCount(), 0);
}

// Slots 0 and 2 in use: the free middle slot is the single byte 0 and the numbers survive; a
// light instance without light parameters carries none.
TEST_F(SceneStateTest, AFreeSlotIsOneByteAndTheNumbersSurvive) {
    NewInstance(0);
    NewInstance(0);
    NewInstance(4);
    scene->Instances().Release(1);
    CImageWriter expected;
    expected.I(0);
    expected.Count(3);
    expected.B(true), expected.Record({});
    expected.B(false);
    expected.B(true), expected.Record({.kind = 4});
    expected.B(true);
    expected.Members();
    expected.B(true), expected.B(false);
    ASSERT_EQ(Save(*scene), expected.Bytes());

    auto loaded = Load(expected.Bytes());
    ASSERT_EQ(loaded->Instances().GetCount(), 3);
    EXPECT_NE(loaded->Instances().GetRaw(0), nullptr);
    EXPECT_EQ(loaded->Instances().GetRaw(1), nullptr);
    ASSERT_NE(loaded->Instances().GetRaw(2), nullptr);
    EXPECT_EQ(loaded->Instances().GetRaw(2)->GetKind(), 4);
    EXPECT_EQ(loaded->Instances().GetRaw(2)->GetLightParams(), nullptr);
    EXPECT_EQ(loaded->Instances().Create(), 1);  // the free number is reused
}

TEST_F(SceneStateTest, CameraAnglesComeBackWithinATurn) {
    CImageWriter image;
    image.I(0);
    image.Count(0);
    image.B(true);
    image.Members(370.0f, -30.0f);
    image.B(true), image.B(false);
    auto loaded = Load(image.Bytes());
    EXPECT_FLOAT_EQ(loaded->Camera().yaw, 10.0f);
    EXPECT_FLOAT_EQ(loaded->Camera().pitch, 330.0f);
}

TEST_F(SceneStateTest, AnotherVersionFailsAndLeavesTheFreshSceneAsItWas) {
    NewInstance(1);
    scene->Camera().yaw = 45.0f;
    std::vector<uint8_t> bytes = Save(*scene);
    bytes[0] = 1;
    auto fresh = Load(bytes, false);
    EXPECT_EQ(Save(*fresh), Save(*NewScene(&idle)));
}

// Every value the image keeps, set away from its default, comes back byte for byte.
TEST_F(SceneStateTest, RoundTripsAreExact) {
    for (int32_t kind : {0, 9}) {
        CInstance& a = NewInstance(kind);
        a.SetPosition(1.5f, -2.0f, 3.25f);
        a.Rotation().angles[0] = 30.0f;
        a.Rotation().UpdateMatrix();
        a.SetScale({2, 3, 4});
        a.DrawState().billboardCorners[2] = {1, 2, 3};
        a.DrawState().billboardTexCoords[1] = {0.5f, 0.25f};
        a.DrawState().multiplyColour = {0.1f, 0.2f, 0.3f, 1.0f};
        a.DrawState().addColour = {0.4f, 0.5f, 0.6f, 0.0f};
        a.DrawState().alpha = 0.75f;
        a.DrawState().extraValue = 2.5f;
        a.DrawState().castsShadow = true;
        a.DrawState().displayFlags[2] = 1;
        a.SetVisible(false);
        a.SetFollowsSceneSpeed(false);
        a.MotionTime() = {2, 3.0f, 1.0f, 9.0f, 2.0f, 8.0f};
        a.SetBlendMotions(true);
        a.SetBlendRate(0.3f);
        a.Links()[0] = 1 - static_cast<int32_t>(kind == 9);
        a.SetFramesPerSecond(60.0f);
        a.EnsureLightParams().GetValues()[40] = 7.0f;
        a.DebugLines().push_back({{1, 2, 3}, 0xFF0000FFu, {4, 5, 6}, 0x00FF00FFu});
        a.SetShadowRadius(0.5f);
        a.SetUserFlag(true);
    }
    SSceneSettings& s = scene->Settings();
    scene->Camera() = {{1, 2, 3}, 350.0f, 10.0f};
    s.depthOfField = true;
    s.depthOfFieldValues = {1, 2, 3};
    s.shadow.count = 2;
    s.shadow.margins[1] = 0.5f;
    s.shadow.splits[2] = 0.9f;
    s.lightValue0 = 5;
    s.lightValues[7] = 0.25f;
    s.shadingValues[3] = 0.5f;
    s.optionKeys[2] = 1;
    s.optionValues[7] = 3;
    s.scriptValue = -4;
    s.textureReduction = 2;
    s.textureFilter = 0;
    s.occlusionValues[4] = std::bit_cast<int32_t>(0.5f);
    s.lightParams.GetValues()[0] = 9.0f;
    scene->Projection().Set(640, 480, 1.0f, 500.0f, -2.0f);
    scene->ViewRect() = common::CRect(10, 20, 640, 480);
    scene->SetThreadLoading(false);
    ASSERT_TRUE(scene->Suspend());

    const std::vector<uint8_t> bytes = Save(*scene);
    auto loaded = Load(bytes);
    EXPECT_EQ(Save(*loaded), bytes);
    EXPECT_TRUE(loaded->IsSuspended());
    EXPECT_FALSE(loaded->GetThreadLoading());
    EXPECT_TRUE(loaded->Instances().GetRaw(1)->GetUserFlag());
    EXPECT_EQ(loaded->Instances().GetRaw(1)->GetLinkedInstance(), loaded->Instances().GetRaw(0));
    EXPECT_EQ(loaded->Projection().fieldOfView, -2.0f);
    EXPECT_EQ(loaded->Settings().Occlusion(4), 0.5f);
}

// A loaded motion comes back loaded before the load returns; one still queued comes back none.
TEST_F(SceneStateTest, LoadedMotionsComeBackAtOnceQueuedOnesNot) {
    ASSERT_TRUE(loader.Start());
    CInstance& loaded = NewInstance(1);
    CInstance& queued = NewInstance(1);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    ASSERT_TRUE(scene->SetInstanceData(1, "chara\\hero"));
    ASSERT_TRUE(loaded.LoadMotion("walk", manager.get()));
    ASSERT_TRUE(loader.WaitIdle());
    auto opened = std::make_shared<std::promise<void>>();
    std::shared_future<void> wait = opened->get_future().share();
    loader.Push(new thread::CWorkerThread([wait] {
        wait.wait();
        return true;
    }));
    gate = opened;
    ASSERT_TRUE(queued.LoadMotion("walk", manager.get()));
    loaded.MotionTime().frame = 2.0f;
    const std::vector<uint8_t> bytes = Save(*scene);
    gate->set_value();
    gate.reset();
    ASSERT_TRUE(loader.WaitIdle());

    auto back = Load(bytes);
    CInstance* a = back->Instances().GetRaw(0);
    CInstance* b = back->Instances().GetRaw(1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->GetPolyData().IsValid());
    EXPECT_TRUE(a->HasMotion());
    EXPECT_EQ(a->GetMotionName(), "walk");
    EXPECT_EQ(a->MotionTime().frame, 2.0f);
    EXPECT_TRUE(b->GetPolyData().IsValid());
    EXPECT_FALSE(b->HasMotion());
    EXPECT_FALSE(back->IsLoading());
    EXPECT_TRUE(back->GetThreadLoading());  // the saved flag, once the load is done
}

// A swap exchanges the loaded motions and their times but not the requested names: each slot
// comes back with the motion it plays and that motion's time.
TEST_F(SceneStateTest, SwappedMotionsComeBackInTheSlotsThatPlayThem) {
    scene.reset();
    textures.reset();
    PutFolderFile("chara/hero/run.mot", plovtest::Mot("mot 1\nbone \"hip(Root)\" 0 -1\nkey 0 0 0\n"));
    MakeManager(zpk.Get(), true);
    textures = std::make_unique<CGameTextureCache>(*manager);
    scene = NewScene(&loader);
    scene->SetThreadLoading(false);
    CInstance& hero = NewInstance(1);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    ASSERT_TRUE(hero.LoadMotion("walk", manager.get()));
    ASSERT_TRUE(hero.LoadNextMotion("run", manager.get()));
    hero.MotionTime().frame = 1.0f;
    hero.NextMotionTime().frame = 3.0f;
    hero.SwapMotions();

    auto back = Load(Save(*scene));
    CInstance* k = back->Instances().GetRaw(0);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(k->GetMotionData().IsValid());
    EXPECT_EQ(k->GetMotionData()->GetName(), "chara\\hero/run");
    EXPECT_EQ(k->MotionTime().frame, 3.0f);
    EXPECT_EQ(k->GetNextMotionName(), "walk");
    EXPECT_EQ(k->NextMotionTime().frame, 1.0f);
}

// Lists shorter than their readers need come back filled up with their defaults, so the views
// and the renderer never index past them; longer ones are kept whole.
TEST_F(SceneStateTest, ShortListsReadAsTheirDefaults) {
    struct Case {
        CImageWriter::SRecord record;
        int32_t margins, splits, occlusion;
    };
    for (const Case& c : {Case{{.corners = 0, .texCoords = 1, .flags = 0, .links = 2}, 0, 1, 0},
                          Case{{.corners = 6, .texCoords = 5, .flags = 4, .links = 20}, 6, 5, 10}}) {
        CImageWriter image;
        image.I(0);
        image.Count(1);
        image.B(true), image.Record(c.record);
        image.B(true);
        image.Members(0.0f, 0.0f, c.margins, c.splits, c.occlusion);
        image.B(true), image.B(false);
        auto loaded = Load(image.Bytes());
        CInstance* k = loaded->Instances().GetRaw(0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->DrawState().billboardCorners.size(), std::max<size_t>(4, static_cast<size_t>(c.record.corners)));
        EXPECT_EQ(k->DrawState().billboardTexCoords[3], (std::array<float, 2>{1, 1}));
        EXPECT_EQ(k->DrawState().displayFlags.size(), std::max<size_t>(3, static_cast<size_t>(c.record.flags)));
        EXPECT_EQ(k->DrawState().displayFlags[1], 1);
        EXPECT_EQ(k->Links().size(), std::max<size_t>(16, static_cast<size_t>(c.record.links)));
        EXPECT_EQ(k->Links()[15], -1);
        const SSceneSettings& s = loaded->Settings();
        EXPECT_EQ(s.shadow.margins.size(), std::max<size_t>(4, static_cast<size_t>(c.margins)));
        EXPECT_EQ(s.shadow.splits.size(), std::max<size_t>(4, static_cast<size_t>(c.splits)));
        EXPECT_EQ(s.shadow.Split(3), 1.0f);
        EXPECT_EQ(s.occlusionValues.size(), std::max<size_t>(9, static_cast<size_t>(c.occlusion)));
    }
}

// A light instance whose light file does not load keeps the light values it was saved with.
TEST_F(SceneStateTest, SavedLightsOutliveALightFileThatDoesNotLoad) {
    CImageWriter image;
    image.I(0);
    image.Count(1);
    image.B(true),
        image.Record({.kind = 4, .name = "no such light", .threadLoading = false, .lights = true, .firstLight = 7.0f});
    image.B(true);
    image.Members();
    image.B(true), image.B(false);
    auto loaded = Load(image.Bytes(), false);
    CInstance* light = loaded->Instances().GetRaw(0);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->GetLightParams(), nullptr);
    EXPECT_EQ(light->GetLightParams()->GetValues()[0], 7.0f);
    EXPECT_TRUE(std::equal(CLightParamList::Defaults().begin() + 1, CLightParamList::Defaults().end(),
                           light->GetLightParams()->GetValues().begin() + 1));
}

// Every cut of a full image, and every count made negative or huge, is refused.
TEST_F(SceneStateTest, DamagedImagesAreRefused) {
    CImageWriter image;
    image.I(0);
    image.Count(2);
    image.B(true), image.Record({.kind = 9, .lights = true, .lines = 2});
    image.B(true), image.Record({.kind = 4});
    image.B(true);
    image.Members();
    image.B(true), image.B(false);
    const std::vector<uint8_t> full = image.Bytes();
    Load(full);  // whole, it loads
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        Load(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), false);
    }
    for (size_t at : image.counts)
        for (int32_t bad : {-1, std::numeric_limits<int32_t>::max()}) {
            SCOPED_TRACE(testing::Message() << at << " " << bad);
            std::vector<uint8_t> bytes = full;
            std::memcpy(&bytes[at], &bad, 4);
            Load(bytes, false);
        }
}

}  // namespace
