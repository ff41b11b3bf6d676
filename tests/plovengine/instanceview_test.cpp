// Instance views over a real instance table and loader thread, drawn on the recording engine: a
// change of kind in one frame, kinds without draw objects, a model whose build fails (reported
// once, never drawn, not loading), the frame an instance is absent while its object builds, empty
// slots, billboards from load to draw, particle-effect views from load to draw, reloaded on an
// edited effect, and a view whose load fails.
#include "plovengine/scene/instanceview.h"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/instance.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CInstance;
using plovengine::CInstanceViewList;

constexpr char kModel[] = R"(pol 5
material "skin"
end
object "a" 0
  vertex 0 0 0
  vertex 2 0 0
  vertex 0 2 0
  uv 0 0
  face 0 1 2 normal 0 0 1
end
)";

// A mesh whose material key names no material of the model.
constexpr char kNoMaterial[] = R"(pol 5
material "skin"
end
object "a" 7
  vertex 0 0 0
  vertex 2 0 0
  vertex 0 2 0
  uv 0 0
  face 0 1 2 normal 0 0 1
end
)";

class InstanceViewTest : public plovtest::ModelTest {
protected:
    void SetUp() override {
        std::vector<zpkpack::SEntry> entries = {
            plovtest::ZlbEntry("bad\\bad.pol", plovtest::Pol(kNoMaterial)),
            plovtest::QntEntry("bb\\fire\\fire.png", plovtest::Solid(4, 2, 10, 20, 30, 255)),
            plovtest::QntEntry("fx\\p.png", plovtest::Solid(4, 4, 200, 100, 50, 255)),
        };
        OpenModel(kModel, "", entries);
        // One particle of the texture "p" born at frame 0; and an emitter of a kind that fails.
        auto* reader = manager->GetEXInstaller()->GetDataReader();
        ASSERT_TRUE(reader->AddFromText(
            "fx", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\tテクスチャ = \"p\"\n*\t*\t寿命 = [100]\n")));
        ASSERT_TRUE(reader->AddFromText("badfx", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 9\n")));
        ASSERT_TRUE(reader->AddFromText(
            "cam", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 4\n*\t*\t位置リスト (int f, int i, float x, "
                                 "float y, float z) {\n0, 1, 0, 5, 0\n100, 1, 0, 5, 0\n}\n")));
        table.SetThreadLoading(false);
        ASSERT_TRUE(loader.Start());
        context.device = &device;
        context.capabilities = {2, 0};
    }
    void TearDown() override {
        views.reset();
        loader.Stop();
    }
    CInstance& Make(int32_t kind, const std::string& data) {
        CInstance& instance = *table.Get(table.Create());
        EXPECT_TRUE(instance.SetKind(kind));
        if (!data.empty()) {
            EXPECT_TRUE(instance.SetDataName(data, textures.get(), manager.get())) << data;
        }
        return instance;
    }
    bool Update() {
        const bool ok = views->Update(table, &loader, textures.get(), surfaceTextures, engine.Get());
        plovengine::FlushReportedErrors();
        return ok;
    }
    // Update, build, and the draw list of the frame.
    plovengine::CDrawList Frame() {
        EXPECT_TRUE(Update());
        EXPECT_TRUE(views->EarlyBuild(table));
        EXPECT_TRUE(views->Build(table, camera, 16, engine.Get()));
        plovengine::CDrawList list;
        views->CollectDraws(list);
        return list;
    }
    int Shown(const std::string& utf8) {
        int n = 0;
        for (const std::string& line : Notices()) n += line.find(utf8) != std::string::npos ? 1 : 0;
        return n;
    }

    thread::CJobThread loader;
    plovengine::CInstanceTable table{&loader};
    plovengine::CSurfaceTextureCache surfaceTextures;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(engine.Get(), true)};
    plovengine::CRenderContext context;
    plovengine::SViewCamera camera;
    std::unique_ptr<CInstanceViewList> views = std::make_unique<CInstanceViewList>(true);
};

TEST_F(InstanceViewTest, WithWorkerLoadingAModelIsAbsentUntilTheUpdateAfterItsBuild) {
    // The worker waits behind a gate until the queued state is checked: a build that finished
    // first would look loaded.
    std::promise<void> gate;
    loader.Push(new thread::CWorkerThread([opened = gate.get_future().share()] { opened.wait(); }));
    Make(1, "m");
    EXPECT_TRUE(Frame().meshes.empty());  // queued
    EXPECT_FALSE(views->MatchesInstances(table) && !views->IsLoading() && views->GetView(0)->GetPolyObject());
    gate.set_value();
    ASSERT_TRUE(loader.WaitIdle());
    plovengine::CDrawList list;
    views->CollectDraws(list);
    EXPECT_TRUE(list.meshes.empty());  // built, buffers not made yet
    EXPECT_TRUE(engine->vertexBuffers.empty());
    EXPECT_EQ(Frame().meshes.size(), 1u);
    EXPECT_FALSE(views->IsLoading());
    EXPECT_TRUE(views->MatchesInstances(table));
    EXPECT_EQ(engine->vertexBuffers.size(), 1u);
}

TEST_F(InstanceViewTest, KindOneToThreeInOneFrameDropsThePolyObjectAndStartsTheBillboard) {
    CInstance& instance = Make(1, "m");
    ASSERT_TRUE(Update());
    ASSERT_TRUE(instance.SetKind(3));
    ASSERT_TRUE(instance.SetDataName("bb\\fire", textures.get(), manager.get()));
    ASSERT_EQ(instance.GetBillboardFrameCount(), 1);
    ASSERT_TRUE(Update());
    plovengine::CInstanceView* view = views->GetView(0);
    EXPECT_EQ(view->GetKind(), 3);
    EXPECT_EQ(view->GetPolyObject(), nullptr);
    ASSERT_TRUE(loader.WaitIdle());
    ASSERT_NE(view->GetBillboard(), nullptr);
    EXPECT_FALSE(view->GetBillboard()->IsReady());
    EXPECT_TRUE(engine->vertexBuffers.empty());  // the poly object was never uploaded
    instance.DrawState().billboardCorners = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    const plovengine::CDrawList list = Frame();
    ASSERT_EQ(list.objects.size(), 1u);
    EXPECT_TRUE(view->GetBillboard()->IsReady());
    engine->calls.clear();
    ASSERT_TRUE(list.objects[0]->Draw(4, context, engine.Get()));
    EXPECT_EQ(engine->calls.back(), "alphatest 0 0");
    EXPECT_NE(std::find(engine->calls.begin(), engine->calls.end(), "strip"), engine->calls.end());
}

TEST_F(InstanceViewTest, KindsWithoutDrawObjectsPrepareNothingAndSucceed) {
    for (int32_t kind : {0, 4, 5, 6, 7, 9, 12, -1}) Make(kind, "");
    const plovengine::CDrawList list = Frame();
    EXPECT_TRUE(list.objects.empty() && list.meshes.empty());
    EXPECT_FALSE(views->IsLoading());
    EXPECT_TRUE(views->MatchesInstances(table));
    EXPECT_EQ(views->GetView(2)->GetKind(), 5);
}

TEST_F(InstanceViewTest, AFailedBuildIsReportedOnceNeverDrawnAndNotLoading) {
    const std::string message = "ポリゴンオブジェクト【 bad 】\nの作成に失敗しました";
    CInstance& instance = Make(1, "bad");
    ASSERT_TRUE(instance.GetPolyData().IsValid());
    ASSERT_TRUE(Update());
    ASSERT_TRUE(loader.WaitIdle());
    for (int frame = 0; frame < 3; ++frame) {
        const plovengine::CDrawList list = Frame();
        EXPECT_TRUE(list.meshes.empty() && list.objects.empty());
        EXPECT_FALSE(views->IsLoading());
        ASSERT_TRUE(loader.WaitIdle());
    }
    EXPECT_EQ(Shown(message), 1);
    // Another model builds.
    ASSERT_TRUE(instance.SetDataName("m", textures.get(), manager.get()));
    Frame();
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_EQ(Frame().meshes.size(), 1u);
    EXPECT_EQ(Shown(message), 1);

    // Directly, the same: one report, the update succeeds.
    views = std::make_unique<CInstanceViewList>(false);
    ASSERT_TRUE(instance.SetDataName("bad", textures.get(), manager.get()));
    EXPECT_TRUE(Frame().meshes.empty());
    EXPECT_TRUE(Frame().meshes.empty());
    EXPECT_FALSE(views->IsLoading());
    EXPECT_EQ(Shown(message), 2);
}

TEST_F(InstanceViewTest, EmptySlotsAndAShorterTableDropTheirViews) {
    views->SetUseWorker(false);
    Make(1, "m");
    Make(1, "m");
    Make(3, "bb\\fire");
    EXPECT_EQ(Frame().meshes.size(), 2u);
    ASSERT_EQ(views->GetCount(), 3u);
    ASSERT_TRUE(table.Release(1));
    Frame();
    EXPECT_EQ(views->GetView(1), nullptr);
    EXPECT_NE(views->GetView(2), nullptr);
    EXPECT_TRUE(views->MatchesInstances(table));
    EXPECT_EQ(engine->vertexBuffers.size(), 3u);  // two models' lists, one billboard
}

TEST_F(InstanceViewTest, AParticleEffectLoadsOnTheWorkerDrawsAndReloadsWhenEdited) {
    std::promise<void> gate;
    loader.Push(new thread::CWorkerThread([opened = gate.get_future().share()] { opened.wait(); }));
    CInstance& instance = Make(8, "fx");
    ASSERT_TRUE(instance.GetParticleEffect());
    EXPECT_TRUE(Frame().objects.empty());  // the view's load is queued
    EXPECT_TRUE(views->IsLoading());
    EXPECT_FALSE(views->MatchesInstances(table) && !views->IsLoading());
    gate.set_value();
    ASSERT_TRUE(loader.WaitIdle());
    plovengine::CInstanceView* view = views->GetView(0);
    ASSERT_NE(view->GetParticleView(), nullptr);
    EXPECT_FALSE(view->GetParticleView()->IsReady());  // device textures come with the next update
    instance.MotionTime().frame = 5.0f;
    const plovengine::CDrawList list = Frame();
    EXPECT_FALSE(views->IsLoading());
    EXPECT_TRUE(views->MatchesInstances(table));
    ASSERT_EQ(list.objects.size(), 1u);
    plovengine::CParticleEffectView* particles = view->GetParticleView();
    ASSERT_EQ(list.objects[0], particles);
    EXPECT_TRUE(particles->IsReady());
    EXPECT_EQ(particles->Billboards().Billboards().size(), 1u);
    engine->calls.clear();
    ASSERT_TRUE(list.objects[0]->Draw(0, context, engine.Get()));
    EXPECT_TRUE(engine->calls.empty());  // billboards draw in the translucent pass only
    ASSERT_TRUE(list.objects[0]->Draw(4, context, engine.Get()));
    EXPECT_FALSE(engine->calls.empty());

    // An edit raises the effect's counter: the view no longer matches and loads again.
    ASSERT_NE(instance.GetParticleEffect()->GetEmitterForEdit(0), nullptr);
    EXPECT_FALSE(views->MatchesInstances(table));
    Frame();
    ASSERT_TRUE(loader.WaitIdle());
    EXPECT_EQ(Frame().objects.size(), 1u);
    EXPECT_TRUE(views->MatchesInstances(table));
    EXPECT_EQ(view->GetParticleView()->GetChangeCounter(), instance.GetParticleEffect()->GetChangeCounter());

    // Another kind drops the view.
    ASSERT_TRUE(instance.SetKind(0));
    EXPECT_TRUE(Frame().objects.empty());
    EXPECT_EQ(view->GetParticleView(), nullptr);
}

// While the shadow-sphere option is on, a poly object and a particle-effect view each show their
// bounding sphere, drawn after the object; with the option off the next build drops them.
TEST_F(InstanceViewTest, PolyAndParticleInstancesShowTheirShadowSphereWhileTheOptionIsOn) {
    views = std::make_unique<CInstanceViewList>(false);
    views->SetOptions({false, false, true});
    Make(1, "m");
    Make(8, "fx").MotionTime().frame = 5.0f;
    Frame();
    const plovengine::CDrawList list = Frame();
    for (size_t i = 0; i < 2; ++i) {
        const plovengine::CInstanceView* view = views->GetView(i);
        ASSERT_NE(view->GetShadowSphere(), nullptr) << "kind " << view->GetKind();
        EXPECT_NE(std::find(list.objects.begin(), list.objects.end(), view->GetShadowSphere()), list.objects.end());
    }
    const plovengine::CInstanceView* particles = views->GetView(1);
    ASSERT_NE(particles->GetParticleView(), nullptr);
    EXPECT_EQ(list.objects,
              (std::vector<plovengine::IDrawInstance*>{views->GetView(0)->GetShadowSphere(),
                                                       particles->GetParticleView(), particles->GetShadowSphere()}));

    views->SetOptions({false, false, false});
    Frame();
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(views->GetView(i)->GetShadowSphere(), nullptr);
}

TEST_F(InstanceViewTest, AParticleViewThatFailsToLoadIsReportedOnceAndNotLoading) {
    const std::string message = "パーティクルエフェクト【 badfx 】\nの読み込みに失敗しました";
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker);
        views = std::make_unique<CInstanceViewList>(worker);
        table.SetThreadLoading(false);
        const int before = Shown(message);
        CInstance& instance = Make(8, "badfx");
        ASSERT_TRUE(instance.GetParticleEffect());
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_TRUE(Frame().objects.empty());
            ASSERT_TRUE(loader.WaitIdle());
        }
        EXPECT_FALSE(views->IsLoading());
        EXPECT_EQ(Shown(message), before + 1);
        // A good effect in its place loads.
        ASSERT_TRUE(instance.SetDataName("fx", textures.get(), manager.get()));
        Frame();
        ASSERT_TRUE(loader.WaitIdle());
        EXPECT_EQ(Frame().objects.size(), 1u);
        EXPECT_EQ(Shown(message), before + 1);
        ASSERT_TRUE(table.Release(0));
        Frame();
    }
}

// A camera emitter moves the camera whether its instance is shown or not.
TEST_F(InstanceViewTest, ACameraEmitterMovesTheCameraOfTheFrame) {
    views->SetUseWorker(false);
    CInstance& instance = Make(8, "cam");
    instance.SetPosition(1, 0, 0);
    instance.SetVisible(false);
    Frame();
    plovengine::SCameraPose pose;
    bool moved = false;
    ASSERT_TRUE(views->CameraBuild(table, pose, moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(pose.position.x, 1.0f);
    EXPECT_EQ(pose.position.y, 5.0f);
    // Another kind moves nothing.
    ASSERT_TRUE(instance.SetKind(3));
    Frame();
    plovengine::SCameraPose still;
    ASSERT_TRUE(views->CameraBuild(table, still, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(still.position.y, 0.0f);
}

}  // namespace
