// Loads of instance data: at once without thread loading, as jobs on the loader thread with it;
// failures reported in the call or at the next frame; queued jobs dropped unrun with their data;
// motions beside the model. The data is the tests' code3D.zpk, written by plovpack and zpkpack.
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/scene/scene.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/support/buildpaths.h"

namespace {

class CFakeTimer final : public ITimer {
public:
    int32_t GetTime() override { return now; }
    int32_t now = 0;
};

class LoadingTest : public plovtest::PlovTest {
protected:
    // Builds from the bottom up: the archive, the manager that reads it, the textures on the
    // manager, then the scene with pointers to the timer, the textures, the manager and the
    // loader. The loader is not started, so a test that wants jobs to run must call Start itself.
    LoadingTest() {
        std::filesystem::copy_file(std::string(TAMSEL_PLOV_FIXTURES) + "/code3D.zpk", N("code3D.zpk"));
        zpk = common::CInterfacePtr<zpkfactory::CZPKFile>(new zpkfactory::CZPKFile());
        EXPECT_TRUE(zpk->Open("code3D.zpk"));
        MakeManager(zpk.Get(), false);
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        scene = std::make_unique<plovengine::CScene>(&timer, common::CInterfacePtr<IGraphEngine>(), textures.get(),
                                                     manager.get(), &loader);
    }
    // The scene goes first because it was given pointers to the textures and the loader. The
    // loader stops before the textures are freed, so no job can still be running when they go.
    ~LoadingTest() override {
        scene.reset();
        loader.Stop();
        textures.reset();
    }

    // The tests rely on Create handing out 0, 1, 2 in turn, as they address the instances by these
    // numbers. Kinds 1 and 2 load a model here, 4 a light-parameter file and 8 a particle effect.
    plovengine::CInstance& NewInstance(int32_t kind) {
        plovengine::CInstance& instance = *scene->Instances().Get(scene->Instances().Create());
        instance.SetKind(kind);
        return instance;
    }
    // Counts the lines that contain the text, so a prefix before it does not matter.
    int Shown(const std::string& utf8) {
        int n = 0;
        for (const std::string& line : Notices()) n += line.find(utf8) != std::string::npos ? 1 : 0;
        return n;
    }

    common::CInterfacePtr<zpkfactory::CZPKFile> zpk;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    thread::CJobThread loader;
    CFakeTimer timer;
    std::unique_ptr<plovengine::CScene> scene;
};

const char kMissing[] = "ポリゴンデータ【 chara\\none 】\nの読み込みに失敗しました";

// The first call fails and reports. The second finds the name already set and returns true without
// another try, so true does not mean that the model is there.
TEST_F(LoadingTest, DirectLoadOfAMissingModelReportsInTheCall) {
    scene->SetThreadLoading(false);
    plovengine::CInstance& a = NewInstance(1);
    EXPECT_FALSE(scene->SetInstanceData(0, "chara\\none"));
    EXPECT_EQ(Shown(kMissing), 1);
    EXPECT_FALSE(a.IsLoading());
    EXPECT_TRUE(scene->SetInstanceData(0, "chara\\none"));  // the same name: nothing again
    EXPECT_EQ(Shown(kMissing), 1);
    EXPECT_FALSE(scene->SetInstanceData(3, "chara\\hero"));  // no instance 3
}

// The model's scale goes to the diagonal of the base matrix and its offset to row 3, which holds
// the translation. When SetKind drops the model, the diagonal goes back to 1.
TEST_F(LoadingTest, DirectLoadFillsTheModel) {
    scene->SetThreadLoading(false);
    plovengine::CInstance& a = NewInstance(1);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    ASSERT_TRUE(a.GetPolyData().IsValid());
    const plovengine::CPolyData& model = *a.GetPolyData().Get();
    EXPECT_EQ(a.GetBaseMatrix().m[0][0], model.GetScale());
    EXPECT_EQ(a.GetBaseMatrix().m[3][1], model.GetOffset().y);
    EXPECT_EQ(a.GetShadowRadius(), model.GetShadowBoneRadius());
    EXPECT_FALSE(a.IsLoading());
    EXPECT_TRUE(a.SetKind(2));  // another kind drops the model
    EXPECT_FALSE(a.GetPolyData().IsValid());
    EXPECT_EQ(a.GetBaseMatrix().m[0][0], 1.0f);
}

TEST_F(LoadingTest, ThreadedFailureShowsAtTheNextFrameAndClearsTheMark) {
    ASSERT_TRUE(loader.Start());
    plovengine::CInstance& a = NewInstance(1);
    // True says only that the job was queued; the load itself fails later, on the loader thread.
    EXPECT_TRUE(scene->SetInstanceData(0, "chara\\none"));
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_EQ(Shown(kMissing), 0);  // queued on the loader thread
    EXPECT_FALSE(a.IsModelLoading());
    EXPECT_FALSE(scene->IsLoading());
    // BuildModels stands for the next frame and shows the notices that the loader thread left.
    ASSERT_TRUE(scene->BuildModels());
    EXPECT_EQ(Shown(kMissing), 1);
}

TEST_F(LoadingTest, ThreadedLoadsModelLightAndMotion) {
    ASSERT_TRUE(loader.Start());
    plovengine::CInstance& hero = NewInstance(1);
    plovengine::CInstance& light = NewInstance(4);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    ASSERT_TRUE(scene->SetInstanceData(1, "light.litp"));
    // The model may still be loading here. The motion needs only the model's name, which
    // SetInstanceData has set, so both jobs can wait in the queue together.
    ASSERT_TRUE(hero.LoadMotion("walk", manager.get()));
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_FALSE(scene->IsLoading());
    EXPECT_TRUE(hero.GetPolyData().IsValid());
    EXPECT_NE(light.GetLightParams(), nullptr);
    EXPECT_TRUE(hero.HasMotion());
    EXPECT_EQ(hero.GetMotionName(), "walk");
    EXPECT_TRUE(Notices().empty());
}

TEST_F(LoadingTest, DroppingAQueuedModelJobRemovesItUnrun) {
    // The loader is not started: the job stays queued.
    plovengine::CInstance& a = NewInstance(1);
    EXPECT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    EXPECT_TRUE(a.IsModelLoading());
    EXPECT_TRUE(loader.HasWork());
    // The change of kind must take the queued job away too, or the loader would later load a model
    // for an instance that has dropped it.
    a.SetKind(2);
    EXPECT_FALSE(loader.HasWork());
    EXPECT_FALSE(a.IsLoading());
    EXPECT_FALSE(a.GetPolyData().IsValid());
}

TEST_F(LoadingTest, BatchQueuesEveryJobAtOnce) {
    plovengine::CInstance& a = NewInstance(1);
    plovengine::CInstance& b = NewInstance(4);
    NewInstance(1);
    // The entry with an empty name and the one for instance 9, which does not exist, load nothing,
    // yet the batch still returns true.
    EXPECT_TRUE(scene->SetInstanceDataBatch({{0, "chara\\hero"}, {1, "light.litp"}, {2, ""}, {9, "chara\\hero"}}));
    EXPECT_TRUE(a.IsModelLoading());
    EXPECT_TRUE(b.IsLightLoading());
    // Started only now, so the marks checked above cannot be cleared by a job that finishes early.
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_TRUE(a.GetPolyData().IsValid());
    EXPECT_NE(b.GetLightParams(), nullptr);
    EXPECT_FALSE(scene->IsLoading());
}

// Without thread loading a list of names loads each at once, as a single name does, instead of
// only storing the names.
TEST_F(LoadingTest, BatchWithoutThreadLoadingLoadsAtOnce) {
    scene->SetThreadLoading(false);
    plovengine::CInstance& a = NewInstance(1);
    plovengine::CInstance& b = NewInstance(4);
    EXPECT_TRUE(scene->SetInstanceDataBatch({{0, "chara\\hero"}, {1, "light.litp"}}));
    EXPECT_TRUE(a.GetPolyData().IsValid());
    EXPECT_NE(b.GetLightParams(), nullptr);
    EXPECT_FALSE(scene->IsLoading());
}

TEST_F(LoadingTest, FailedParticleLoadClearsItsMark) {
    // An emitter sub-tree named from a letter fails the effect's load.
    ASSERT_TRUE(manager->GetEXInstaller()->GetDataReader()->AddFromText(
        "fx\\spark", common::Cp932("エミッタリスト\n*\tab\n*\t*\t種類 = 0\n")));
    ASSERT_TRUE(loader.Start());
    plovengine::CInstance& a = NewInstance(8);
    EXPECT_TRUE(scene->SetInstanceData(0, "fx\\spark"));
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_FALSE(a.IsParticleLoading());
    scene->BuildModels();
    EXPECT_EQ(Shown("パーティクルエフェクト【 fx\\spark 】\nの読み込みに失敗しました"), 1);
}

TEST_F(LoadingTest, MotionNeedsAModelName) {
    scene->SetThreadLoading(false);
    plovengine::CInstance& a = NewInstance(2);
    // The instance has no model name yet, so LoadMotion fails in the call; the notice says that
    // the object was not loaded.
    EXPECT_FALSE(a.LoadMotion("walk", manager.get()));
    EXPECT_EQ(Shown("モーション【 walk 】のロードにおいて、オブジェクトがロードされていませんでした"), 1);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    EXPECT_TRUE(a.LoadMotion("", manager.get()));  // empty name: slot empty
    EXPECT_FALSE(a.HasMotion());
    EXPECT_TRUE(a.LoadMotion("walk", manager.get()));
    EXPECT_TRUE(a.HasMotion());
    EXPECT_FALSE(a.LoadNextMotion("run", manager.get()));
    EXPECT_EQ(Shown("ネクストモーション【 chara\\hero - run 】\nの読み込みに失敗しました"), 1);
    EXPECT_FALSE(a.IsLoading());
    // The swap exchanges the two slots as they are, empty or not: walk moves to the next slot and
    // the empty one comes to the front. A second swap restores the first state.
    a.SwapMotions();
    EXPECT_FALSE(a.HasMotion());
    EXPECT_TRUE(a.HasNextMotion());
    a.SwapMotions();
    EXPECT_TRUE(a.HasMotion());
    EXPECT_EQ(a.GetMotionName(), "walk");
}

// With the blend switched on and the next motion loaded, the pose is the blend of both slots at
// their frames: at rate 1 the next motion's frame alone poses the bones.
TEST_F(LoadingTest, ABlendPosesFromBothSlots) {
    scene->SetThreadLoading(false);
    plovengine::CInstance& a = NewInstance(2);
    ASSERT_TRUE(scene->SetInstanceData(0, "chara\\hero"));
    ASSERT_TRUE(a.LoadMotion("walk", manager.get()));
    ASSERT_TRUE(a.LoadNextMotion("walk", manager.get()));
    const auto matrices = [&] {
        std::vector<math3d::SMatrix> out;
        const plovengine::CMatrixList& list = a.Bones().GetBoneMatrices();
        for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(*list.GetMatrix(i));
        return out;
    };
    const auto same = [](const std::vector<math3d::SMatrix>& x, const std::vector<math3d::SMatrix>& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (std::abs(x[i].m[r][c] - y[i].m[r][c]) > 1e-4f) return false;
        return true;
    };
    a.MotionTime().frame = 1.0f;
    // Zero elapsed time poses the bones at the frame just set, without moving it on.
    a.StepAnimation(0);
    const std::vector<math3d::SMatrix> atOne = matrices();
    ASSERT_FALSE(atOne.empty());
    a.MotionTime().frame = 0.0f;
    a.StepAnimation(0);
    const std::vector<math3d::SMatrix> atZero = matrices();
    // Without this the checks below prove nothing: equal poses at both frames would match whatever
    // the blend did.
    ASSERT_FALSE(same(atZero, atOne));
    // The first slot stays at frame 0 and the next one stands at frame 1, so rate 1 must give
    // atOne and rate 0 must give atZero.
    a.NextMotionTime().frame = 1.0f;
    a.SetBlendMotions(true);
    a.SetBlendRate(1.0f);
    a.StepAnimation(0);
    EXPECT_TRUE(same(matrices(), atOne));
    a.SetBlendRate(0.0f);
    a.StepAnimation(0);
    EXPECT_TRUE(same(matrices(), atZero));
}

}  // namespace
