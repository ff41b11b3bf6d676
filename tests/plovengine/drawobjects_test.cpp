// Poly objects and billboards on the recording engine: own buffers per object, the shadow bounds,
// readiness for the draw list, the translucent passes; billboard image names, loading, frames,
// blend states per image and the quad's vertices.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/draw/renderdevice.h"
#include "plovengine/scene/billboard.h"
#include "plovengine/scene/polyobject.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CBillboard;
using plovengine::CPolyObject;
using plovengine::CSphereVolume;
using Calls = std::vector<std::string>;

// One object with one material and one face, a right triangle with legs of length 2. The model
// yields a single mesh, so a draw below is expected to record one setup and one "draw 0 1".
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

// Device and context both lead to the same recording engine that Draw passes on, so whatever an
// object sends by either way ends up in one ordered call list.
class DrawObjectTest : public plovtest::ModelTest {
protected:
    // The members are already constructed when this body runs, so the address of the device is
    // valid here. The context keeps a plain pointer to it and must not be used after the fixture
    // is gone.
    DrawObjectTest() {
        context.device = &device;
        context.capabilities = {2, 0};
    }
    // The engine calls of one draw of the object in the pass.
    Calls Draw(plovengine::IDrawInstance& object, int32_t pass) {
        // Uploads, texture creation and earlier draws may have left entries; clearing first makes
        // the result the calls of this draw alone. Draw has to return true even for a pass in
        // which the object has nothing to record, so an empty list means "not drawn", not
        // "failed".
        engine->calls.clear();
        EXPECT_TRUE(object.Draw(pass, context, engine.Get())) << pass;
        return engine->calls;
    }

    // Has to stay declared before device: members are initialised in declaration order, and the
    // device's initialiser reads engine.Get().
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(engine.Get(), true)};
    plovengine::CRenderContext context;
    plovengine::CSurfaceTextureCache surfaceTextures;
};

// ---- poly objects --------------------------------------------------------------------------------

class PolyObjectTest : public DrawObjectTest {
protected:
    // The object is built but not uploaded. Each test uploads for itself, because one of them
    // checks what happens before the buffers exist.
    void SetUp() override {
        model = Load(kModel);
        ASSERT_FALSE(model.IsNull());
        ASSERT_TRUE(object.Build(model, surfaceTextures));
    }
    common::CInterfacePtr<plovengine::CPolyData> model;
    CPolyObject object;
};

// Objects built from one model share the model pointer but not the mesh list, and the buffers
// belong to the list. Uploading one object therefore doesn't make the other ready.
TEST_F(PolyObjectTest, TwoObjectsOfOneModelOwnSeparateListsAndBuffers) {
    CPolyObject other;
    ASSERT_TRUE(other.Build(model, surfaceTextures));
    EXPECT_NE(object.GetMeshList(), other.GetMeshList());
    EXPECT_EQ(object.GetModel(), other.GetModel());
    ASSERT_TRUE(object.Upload(engine.Get()));
    ASSERT_TRUE(other.Upload(engine.Get()));
    ASSERT_TRUE(object.Upload(engine.Get()));  // once per list
    // Three successful uploads over two lists leave two buffers of each kind: the repeated upload
    // of object returns true without creating anything.
    EXPECT_EQ(engine->vertexBuffers.size(), 2u);
    EXPECT_EQ(engine->indexBuffers.size(), 2u);
    EXPECT_NE(object.GetMeshList()->GetBuffers().vertexBuffer.Get(),
              other.GetMeshList()->GetBuffers().vertexBuffer.Get());
    // Building from an empty model pointer has to report failure through the return value.
    EXPECT_FALSE(CPolyObject().Build({}, surfaceTextures));
}

// With the shadow flag set, the sphere sits at the world matrix's translation, and its radius is
// (bounding radius + margin) * model scale * the largest axis scale. With the flag clear it is a
// default sphere, even under the scale of 3 in the first case.
TEST_F(PolyObjectTest, ShadowBoundsFollowTheFlagScaleAndMargin) {
    ASSERT_TRUE(object.Upload(engine.Get()));
    // The expected radius for an identity world matrix and no margin. It must be above zero, or
    // the scaled and unscaled cases could not be told apart.
    const float unit = model->GetBoundingRadius() * model->GetScale();
    ASSERT_GT(unit, 0.0f);
    struct Case {
        const char* name;
        bool casts;
        math3d::SMatrix world;
        float margin;
        CSphereVolume expected;
    };
    // The margin is in model units: it is added to the radius before the model's scale is applied,
    // not to the finished world radius.
    const float m = 0.5f;
    const Case cases[] = {
        {"no shadow", false, math3d::MakeScaleMatrix(1, 3, 1), 0.0f, {}},
        {"unscaled", true, math3d::SMatrix(), 0.0f, {0, 0, 0, unit}},
        {"scale (1, 3, 1)", true, math3d::MakeScaleMatrix(1, 3, 1), 0.0f, {0, 0, 0, 3 * unit}},
        {"moved", true, math3d::MakeTranslationMatrix(4, 5, 6), 0.0f, {4, 5, 6, unit}},
        {"shadow-bone margin",
         true,
         math3d::SMatrix(),
         m,
         {0, 0, 0, (model->GetBoundingRadius() + m) * model->GetScale()}},
    };
    for (const Case& c : cases) {
        // The flag has to be in place before UpdateFrame, which works out the sphere from the
        // state, the world matrix and the margin. One object runs through the cases in turn, so
        // nothing of the previous sphere may remain.
        plovengine::SPolyFrameState state;
        state.castsShadow = c.casts;
        object.SetFrameState(state);
        object.UpdateFrame(c.world, math3d::SMatrix(), 0, c.margin);
        const CSphereVolume& b = *object.GetBoundingSphere();
        EXPECT_FLOAT_EQ(b.radius, c.expected.radius) << c.name;
        EXPECT_EQ(b.x, c.expected.x) << c.name;
        EXPECT_EQ(b.z, c.expected.z) << c.name;
        EXPECT_EQ(object.CastsShadow(), c.casts) << c.name;
    }
}

// An object without buffers adds no mesh to the list. Once uploaded, an opaque object adds its
// mesh, while a translucent one is entered as a whole object, to be drawn through its own Draw.
TEST_F(PolyObjectTest, MeshesReachTheDrawListOnlyOnceUploaded) {
    plovengine::CDrawList draws;
    plovengine::SPolyFrameState state;
    object.SetFrameState(state);
    object.AddToDrawList(draws);
    EXPECT_TRUE(draws.meshes.empty());
    ASSERT_TRUE(object.Upload(engine.Get()));
    object.AddToDrawList(draws);
    ASSERT_EQ(draws.meshes.size(), 1u);
    state.alpha = 0.5f;
    object.SetFrameState(state);
    // The list accumulates, so without this the mesh of the opaque call would still be there and
    // the empty check would fail.
    draws.Clear();
    object.AddToDrawList(draws);
    EXPECT_TRUE(draws.meshes.empty());
    EXPECT_EQ(draws.objects.size(), 1u);
    EXPECT_TRUE(object.IsTranslucent());
}

TEST_F(PolyObjectTest, TranslucentPassesDrawTheDepthPassWithColourWritesOffFirst) {
    ASSERT_TRUE(object.Upload(engine.Get()));
    plovengine::SPolyFrameState state;
    state.alpha = 0.5f;
    object.SetFrameState(state);
    object.UpdateFrame(math3d::SMatrix(), math3d::SMatrix(), 0, 0.0f);
    // At alpha 0.5 the object draws in pass 4. Colour writes go off and on again before blending
    // is enabled, and the recorded draw then tests depth without writing it, so it doesn't hide
    // what is drawn behind it later.
    EXPECT_EQ(Draw(object, 4), (Calls{"colourwrite 0", "colourwrite 1", "blend 1", "depthtest 1", "depthwrite 0",
                                      "setup 0", "draw 0 1"}));
    EXPECT_TRUE(Draw(object, 0).empty());
    EXPECT_TRUE(Draw(object, 6).empty());
    // Back at full alpha the same object changes passes: pass 0 draws it with blending off and
    // depth writes on, and pass 4 records nothing.
    state.alpha = 1.0f;
    object.SetFrameState(state);
    EXPECT_EQ(Draw(object, 0), (Calls{"blend 0", "depthtest 1", "depthwrite 1", "setup 0", "draw 0 1"}));
    EXPECT_TRUE(Draw(object, 4).empty());
}

// The point (1, 0, 0) is scaled by 2 to (2, 0, 0), rotated, then moved by (1, 2, 3). The expected
// value takes (2, 0, 0) through the rotation matrix itself, so the test doesn't depend on which
// way a positive angle turns.
TEST(InstanceWorldMatrix, BaseColumnsScaledThenRotatedThenMoved) {
    math3d::SMatrix rotation;
    rotation.SetRotationY(90.0f);
    const math3d::SMatrix w =
        plovengine::MakeInstanceWorldMatrix(math3d::SMatrix(), {2, 3, 4}, rotation, math3d::S3D{1, 2, 3});
    const math3d::S3D x = math3d::S3D{1, 0, 0}.TransformCoord(w);
    const math3d::S3D xRotated = math3d::S3D{2, 0, 0}.TransformCoord(rotation);
    EXPECT_NEAR(x.x, xRotated.x + 1, 1e-5);
    EXPECT_NEAR(x.y, xRotated.y + 2, 1e-5);
    EXPECT_NEAR(x.z, xRotated.z + 3, 1e-5);
    // A rotation about y leaves the y axis alone, so this element is the plain y scale.
    EXPECT_FLOAT_EQ(w.m[1][1], 3.0f);
}

// ---- billboards ----------------------------------------------------------------------------------

TEST(BillboardNames, ImageFilesOfAName) {
    // The last part of the name serves as folder and as file stem. Image 0 has no number and later
    // ones carry [i]. A trailing backslash leaves the last part empty, so "bb\\fire\\" gives
    // "bb\\fire\\" plus ".png".
    const struct {
        const char* name;
        int32_t i;
        const char* file;
    } cases[] = {
        {"bb\\fire", 0, "bb\\fire\\fire.png"},    {"bb\\fire", 1, "bb\\fire\\fire[1].png"},
        {"bb\\fire", 2, "bb\\fire\\fire[2].png"}, {"bb\\fire\\", 0, "bb\\fire\\.png"},
        {"bb\\fire\\", 1, "bb\\fire\\[1].png"},   {"smoke", 0, "smoke\\smoke.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(CBillboard::ImageFileName(c.name, c.i), c.file) << c.name << " " << c.i;
}

class BillboardTest : public DrawObjectTest {
protected:
    // Puts images 0 to count - 1 into the archive, each 4 x 2 pixels of one colour. Asking
    // LoadImages for more than count is how a test gets a missing image.
    void OpenImages(int count) {
        std::vector<zpkpack::SEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(
                plovtest::QntEntry(CBillboard::ImageFileName("bb\\fire", i), plovtest::Solid(4, 2, 10, 20, 30, 255)));
        Open(entries, false);
    }
    // Loaded, made and ready, with a square of side 2 around (1, 2, 3).
    void Make(int count) {
        OpenImages(count);
        ASSERT_TRUE(billboard.LoadImages("bb\\fire", count, *textures));
        ASSERT_TRUE(billboard.CreateTextures(engine.Get()));
        ASSERT_TRUE(billboard.CreateVertexBuffer(engine.Get()));
        billboard.SetReady(true);
        state.centre = {1, 2, 3};
        // The first two numbers of a corner are multiples of the right and up vectors around the
        // centre. The third doesn't move the corner; it is carried into the vertex as a value of
        // its own.
        state.corners = {{-1, -1, 0.5f}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        state.texCoords = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    }
    // Passes (0, 1, 0) as up and (1, 0, 0) as right. The result is that of UpdateFrame, which is
    // also true for a frame that has no image.
    bool Frame(float frame) {
        state.frame = frame;
        return billboard.UpdateFrame(state, {0, 1, 0}, {1, 0, 0}, math3d::SMatrix());
    }

    CBillboard billboard;
    plovengine::SBillboardFrameState state;
};

TEST_F(BillboardTest, ThreeImagesLoadFromTheFolderAndAMissingOneFails) {
    OpenImages(3);
    ASSERT_TRUE(billboard.LoadImages("bb\\fire", 3, *textures));
    ASSERT_EQ(billboard.GetImages().size(), 3u);
    // Each file has been read from the archive exactly once at this point; the archive's entry
    // name is the image name with ".qnt" added.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(archive->Loads(CBillboard::ImageFileName("bb\\fire", i) + ".qnt"), 1) << i;
    EXPECT_EQ(billboard.GetName(), "bb\\fire");
    EXPECT_EQ(billboard.GetFrameCount(), 3);

    CBillboard four;
    // The fourth image doesn't exist, so the call fails, but the three loaded before it stay in
    // the list. A count of zero is a success.
    EXPECT_FALSE(four.LoadImages("bb\\fire", 4, *textures));
    EXPECT_EQ(four.GetImages().size(), 3u);
    CBillboard none;
    EXPECT_TRUE(none.LoadImages("bb\\fire", 0, *textures));
}

// The frame is cut down to an image index, so 0.9 still shows image 0 and 1.0 is past the end.
// 1e30 doesn't fit an int32_t, and converting such a float is undefined in C++, so the range has
// to be checked on the float.
TEST_F(BillboardTest, OneImageDrawsForFramesBelowOneOnly) {
    Make(1);
    const struct {
        float frame;
        bool drawn;
    } cases[] = {{0.0f, true}, {0.9f, true}, {1.0f, false}, {-1.0f, false}, {-7.5f, false}, {1e30f, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Frame(c.frame));
        const Calls calls = Draw(billboard, 4);
        // Resetting the alpha test is the last call of a draw with an alpha texture, so it marks a
        // finished draw. The empty check comes first because back() needs an element.
        EXPECT_EQ(!calls.empty() && calls.back() == "alphatest 0 0", c.drawn) << c.frame;
    }
}

TEST_F(BillboardTest, OnlyTheAlphaPassDrawsAndAnOpaqueImageDrawsWithBlendZero) {
    // Set before Make creates the textures, as it is again for withAlpha below. An opaque texture
    // then draws without blending and without touching the alpha test.
    engine->cachedAlpha = false;
    Make(1);
    ASSERT_TRUE(Frame(0.0f));
    for (int32_t pass : {0, 1, 2, 3, 5, 6}) EXPECT_TRUE(Draw(billboard, pass).empty()) << pass;
    EXPECT_EQ(Draw(billboard, 4), (Calls{"depthtest 1", "depthwrite 1", "blend 0", "setup 0", "strip"}));
    const auto& setup = engine->setups.back();
    EXPECT_EQ(setup.draw.addressModes[0], 1);
    EXPECT_TRUE(setup.draw.zOffset);
    // The sort key for 1 is the texture's address as a number, so billboards with the same texture
    // get the same key there; for 0 it is zero.
    EXPECT_EQ(setup.draw.textures[0], reinterpret_cast<ITexture*>(billboard.GetSortKey(1)));
    EXPECT_EQ(billboard.GetSortKey(0), 0u);

    CBillboard withAlpha;
    engine->cachedAlpha = true;
    ASSERT_TRUE(withAlpha.LoadImages("bb\\fire", 1, *textures));
    ASSERT_TRUE(withAlpha.CreateTextures(engine.Get()));
    ASSERT_TRUE(withAlpha.CreateVertexBuffer(engine.Get()));
    withAlpha.SetReady(true);
    ASSERT_TRUE(withAlpha.UpdateFrame(state, {0, 1, 0}, {1, 0, 0}, math3d::SMatrix()));
    // The alpha test is switched on for this strip and off again after it, so that later draws
    // don't inherit it.
    EXPECT_EQ(Draw(withAlpha, 4),
              (Calls{"depthtest 1", "depthwrite 1", "blend 1", "alphatest 1 1", "setup 0", "strip", "alphatest 0 0"}));
}

TEST_F(BillboardTest, TheQuadFacesTheCameraAndThreeCornersFail) {
    Make(1);
    ASSERT_TRUE(Frame(0.0f));
    const std::vector<uint8_t>& bytes = engine->vertexBuffers.back()->bytes;
    // Four vertices of 88 bytes, each 22 four-byte words: position, normal and three zeros (0 to
    // 8), two colours (9 and 10), texture coordinates (11 and 12), the corner's value (13) and
    // eight zeros.
    ASSERT_EQ(bytes.size(), 4u * 88);
    EXPECT_EQ(engine->vertexBuffers.back()->elements, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    float f[22];
    std::memcpy(f, bytes.data(), sizeof f);
    // Corner 0: centre - right - up; normal up x right; colours white; its coordinates and value.
    const float position[3] = {0, 1, 3}, normal[3] = {0, 0, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i], position[i]);
        EXPECT_EQ(f[3 + i], normal[i]);
        EXPECT_EQ(f[6 + i], 0.0f);
    }
    // The colours start at byte 36, after nine floats. They are compared as integers because
    // 0xFFFFFFFF read as a float is a NaN, which equals nothing.
    uint32_t colours[2];
    std::memcpy(colours, bytes.data() + 36, sizeof colours);
    EXPECT_EQ(colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(colours[1], 0xFFFFFFFFu);
    EXPECT_EQ(f[11], 0.0f);
    EXPECT_EQ(f[12], 1.0f);
    EXPECT_EQ(f[13], 0.5f);
    for (int i = 14; i < 22; ++i) EXPECT_EQ(f[i], 0.0f) << i;
    float last[3];
    // Vertex 3 starts at byte 264. Corner (1, 1) around centre (1, 2, 3) gives x = 2 and y = 3.
    std::memcpy(last, bytes.data() + 3 * 88, sizeof last);
    EXPECT_EQ(last[0], 2.0f);
    EXPECT_EQ(last[1], 3.0f);

    state.corners.pop_back();
    EXPECT_FALSE(Frame(0.0f));
}

TEST_F(BillboardTest, ATextureTheEngineCannotMakeIsReportedWithItsSize) {
    OpenImages(1);
    ASSERT_TRUE(billboard.LoadImages("bb\\fire", 1, *textures));
    // Set only after loading, so the images are there and the failure comes from texture creation
    // alone. The notice must carry the image's own size, 4 x 2.
    engine->refuseCachedTextures = true;
    EXPECT_FALSE(billboard.CreateTextures(engine.Get()));
    EXPECT_EQ(Notices(),
              std::vector<std::string>{"E:テクスチャの生成に失敗しました\nピクセルサイズ = (4 x 2)\n"
                                       "ビデオカードメモリが足りないか、ビデオカードがこのサイズのテクスチャに\n"
                                       "対応していない可能性があります"});
}

}  // namespace
