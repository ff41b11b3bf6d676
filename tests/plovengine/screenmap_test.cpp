// The scene's screen maps (pixel to ray, world to pixel, picking an instance's model) and the
// collision registration of its instances.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "plovengine/scene/scene.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using math3d::S3D;
using plovengine::CScene;

void ExpectNear(const S3D& a, const S3D& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A square 50.8 units wide (files are in 1/0.0254 units) of two faces each way round (whichever way the reader winds them, one of each pair
// faces up), under the given object name.
std::string Square(const std::string& name) {
    return "object \"" + name +
           "\" 0\nvertex -1000 0 -1000\nvertex 1000 0 -1000\nvertex -1000 0 1000\nvertex 1000 0 1000\nuv 0.5 -0.5\n"
           "face 0 1 2 normal 0 1 0\nface 2 1 3 normal 0 1 0\nface 0 2 1 normal 0 1 0\n"
           "face 2 3 1 normal 0 1 0\nend\n";
}

class ScreenMapTest : public plovtest::ModelTest {
protected:
    CScene& MakeScene() {
        scene = std::make_unique<CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(), textures.get(), manager.get(),
                                         nullptr);
        scene->SetThreadLoading(false);
        return *scene;
    }
    ~ScreenMapTest() override { scene.reset(); }
    std::unique_ptr<CScene> scene;
};

TEST_F(ScreenMapTest, PixelsAndRays) {
    OpenModel("pol 4\n" + Square("floor"));
    CScene& s = MakeScene();
    S3D nearPoint{9, 9, 9}, farPoint;
    EXPECT_FALSE(s.ScreenPointToRay({1280, 0}, nearPoint, farPoint));
    EXPECT_FALSE(s.ScreenPointToRay({0, 720}, nearPoint, farPoint));
    EXPECT_FALSE(s.ScreenPointToRay({-1, 0}, nearPoint, farPoint));
    EXPECT_EQ(nearPoint, (S3D{9, 9, 9}));
    s.Camera() = {{1, 2, 3}, 20, -10};
    ASSERT_TRUE(s.ScreenPointToRay({0, 0}, nearPoint, farPoint));
    // Both ends lie on the top-left corner of the view, at depth 0 and 1.
    math3d::SMatrix viewProjection;
    math3d::SMatrix::Multiply(viewProjection, plovengine::GetViewMatrix(s.Camera()), s.Projection().matrix);
    ExpectNear(nearPoint.TransformCoord(viewProjection), {-1, 1, 0}, 1e-4f);
    ExpectNear(farPoint.TransformCoord(viewProjection), {-1, 1, 1}, 1e-3f);

    // World to pixel: a point ahead, one behind, one exactly on the right edge.
    s.Camera() = {};
    common::CPoint pixel(-5, -5);
    ASSERT_TRUE(s.WorldToScreen({0, 0, 20}, pixel));
    EXPECT_EQ(pixel.x, 640);
    EXPECT_EQ(pixel.y, 360);
    EXPECT_FALSE(s.WorldToScreen({0, 0, -20}, pixel));
    s.Projection().Set(1280, 720, 10, 70, 90);  // [0][0] = 1 exactly: x = z is the right edge
    EXPECT_FALSE(s.WorldToScreen({20, 0, 20}, pixel));
    ASSERT_TRUE(s.WorldToScreen({19.99f, 0, 20}, pixel));
    EXPECT_EQ(pixel.x, 1279);
    EXPECT_EQ(pixel.y, 360);
}

TEST_F(ScreenMapTest, PickingFindsPlacedTurnedAndScaledInstances) {
    OpenModel("pol 4\n" + Square("floor"), "メッシュ追加データ\n*\tfloor\n*\t*\t高さ当たり判定 = 1\n");
    CScene& s = MakeScene();
    auto& instances = s.Instances();
    const int32_t plain = instances.Create(), placed = instances.Create(), bare = instances.Create();
    for (int32_t k : {plain, placed, bare}) instances.Get(k)->SetKind(1);
    ASSERT_TRUE(s.SetInstanceData(plain, "m"));
    ASSERT_TRUE(s.SetInstanceData(placed, "m"));
    plovengine::CInstance& p = *instances.Get(placed);
    p.SetPosition(100, 0, 0);
    p.Rotation().angles[0] = 90;
    p.Rotation().UpdateMatrix();
    p.SetScale({2, 2, 2});
    ASSERT_FALSE(p.GetPolyData()->GetHeightMap().IsEmpty());

    const common::CPoint centre(640, 360);
    S3D hit;
    struct Case {
        int32_t k;
        S3D look;  // the camera looks straight down at this point
        bool found;
    };
    for (const Case c :
         {Case{plain, {3, 0, -4}, true}, Case{placed, {115, 0, 18}, true}, Case{placed, {3, 0, -4}, false},
          Case{plain, {115, 0, 18}, false}, Case{bare, {3, 0, -4}, false}, Case{7, {3, 0, -4}, false}}) {
        s.Camera() = {{c.look.x, 40, c.look.z}, 0, -90};
        const bool found = s.ScreenPointToInstance(c.k, centre, hit);
        EXPECT_EQ(found, c.found) << c.k << " at " << c.look.x;
        if (found && c.found) ExpectNear(hit, c.look, 0.05f);
    }
    EXPECT_FALSE(s.ScreenPointToInstance(plain, {1280, 0}, hit));
}

TEST_F(ScreenMapTest, CollisionMeshesFollowTheirInstance) {
    OpenModel("pol 4\n" + Square("collision"));
    CScene& s = MakeScene();
    const int32_t k = s.Instances().Create();
    s.Instances().Get(k)->SetKind(1);
    ASSERT_TRUE(s.SetInstanceData(k, "m"));
    float height = 0;
    ASSERT_TRUE(s.Collision().GetGroundHeight(-20, 9, height));
    EXPECT_FALSE(s.Collision().GetGroundHeight(40, 9, height));
    s.Instances().Get(k)->SetPosition(20, 5, 0);
    ASSERT_TRUE(s.Collision().GetGroundHeight(40, 9, height));
    EXPECT_EQ(height, 5.0f);
    EXPECT_FALSE(s.Collision().GetGroundHeight(-20, 9, height));
    // Released: unregistered and rebuilt without it.
    ASSERT_TRUE(s.Instances().Release(k));
    EXPECT_EQ(s.Collision().GetRegistrationCount(), 0u);
    EXPECT_FALSE(s.Collision().GetGroundHeight(40, 9, height));
}

}  // namespace
