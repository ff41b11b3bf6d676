// Motion objects, shadow spheres, spheres and line lists on the recording engine: skinning
// matrices from the pose, bounds from the pose or the model radius, bone markers in the overlay
// pass only, the sphere's vertex and index layout, line colours and the pass a line list draws
// in; and the instance views that make them.
#include "plovengine/scene/motionobject.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/draw/renderdevice.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/instanceview.h"
#include "plovengine/scene/linelist.h"
#include "plovengine/scene/sphere.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using math3d::SMatrix;
using plovengine::CBoneMarkerSet;
using plovengine::CLineListView;
using plovengine::CMotionObject;
using plovengine::CSphere;
using plovengine::CSphereVolume;
using plovengine::SLine;
using Calls = std::vector<std::string>;

// Two bones: a root and an arm 40 units along x; the vertices follow one bone each.
constexpr char kSkinned[] = R"(pol 5
material "skin"
end
object "body" 0
  vertex 0 0 0 0 1
  vertex 10 0 0 1 1
  vertex 0 10 0 1 1
  uv 0 0
  face 0 1 2 normal 0 0 1
end
bone "root" 0 -1 0 0 0
bone "arm" 1 0 40 0 0
)";

int Count(const Calls& calls, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Compares with a tolerance of 1e-5, since products taken in another order may round differently.
void ExpectNear(const SMatrix& a, const SMatrix& b, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

// Members are made in the order they are declared: the device is built from the engine, so the
// engine must stay above it.
class RenderObjectTest : public plovtest::ModelTest {
protected:
    RenderObjectTest() {
        context.device = &device;
        context.capabilities = {2, 0};
    }
    // Clears the recorded calls first, so the result belongs to this pass alone. The setups are
    // not cleared: after a pass that draws nothing, setups.back() still shows an earlier draw. A
    // pass in which the object has nothing to draw must also return true.
    Calls Draw(plovengine::IDrawInstance& object, int32_t pass) {
        engine->calls.clear();
        EXPECT_TRUE(object.Draw(pass, context, engine.Get())) << pass;
        return engine->calls;
    }

    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(engine.Get(), true)};
    plovengine::CRenderContext context;
    plovengine::CSurfaceTextureCache surfaceTextures;
};

// ---- line lists ----------------------------------------------------------------------------------

TEST(LineColours, EachChannelIsTheProductOver255RoundedDown) {
    // In the second case 0.5 becomes 127, and 128 * 127 / 255 = 63.75 is cut to 63, or 0x3f. In
    // the last one, 2 * 254 / 255 = 1.99 gives 1, so rounding to nearest would fail. Alpha is
    // multiplied like the other channels.
    struct Case {
        uint32_t a, b, expected;
    };
    const Case cases[] = {
        {0xff808080u, 0xffffffffu, 0xff808080u},
        {0xff808080u, math3d::SColorF{0.5f, 0.5f, 0.5f, 1.0f}.ToARGB(), 0xff3f3f3fu},
        {0x80ff0000u, 0xff00ff00u, 0x80000000u},
        {0x01020304u, 0xfffefdfcu, 0x01010203u},
    };
    for (const Case& c : cases) EXPECT_EQ(plovengine::ModulateColour(c.a, c.b), c.expected) << std::hex << c.a;
}

TEST_F(RenderObjectTest, ALineListWritesModulatedVerticesAndDrawsInOnePassByItsDepthFlags) {
    const std::vector<SLine> lines = {{{1, 2, 3}, 0xff808080u, {4, 5, 6}, 0xffffffffu}};
    struct Case {
        bool test, write;
        int32_t pass;  // the one pass it draws in
    };
    // Either depth flag alone keeps the list in pass 0; with both off it moves to the overlay,
    // pass 6.
    for (const Case& c : {Case{true, true, 0}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 6}}) {
        CLineListView view;
        ASSERT_TRUE(view.SetLines(lines, {0.5f, 0.5f, 0.5f, 1.0f}, c.test, c.write, engine.Get()));
        const auto& bytes = engine->vertexBuffers.back()->bytes;
        // One line makes two vertices of 88 bytes, with the position at offset 0, the colour at 36
        // and a second colour at 40.
        ASSERT_EQ(bytes.size(), 2u * 88u);
        uint32_t colour = 0, second = 0, end = 0;
        float start[3];
        std::memcpy(start, bytes.data(), sizeof(start));
        std::memcpy(&colour, bytes.data() + 36, 4);
        std::memcpy(&second, bytes.data() + 40, 4);
        std::memcpy(&end, bytes.data() + 88 + 36, 4);
        EXPECT_EQ(start[2], 3.0f);
        EXPECT_EQ(colour, 0xff3f3f3fu);
        // The second colour stays white; the multiply colour goes into the first one only.
        EXPECT_EQ(second, 0xffffffffu);
        // The end point has its own colour: white times 0.5 gives 127, or 0x7f.
        EXPECT_EQ(end, 0xff7f7f7fu);
        for (int32_t pass = 0; pass <= 6; ++pass) {
            const Calls calls = Draw(view, pass);
            EXPECT_EQ(Count(calls, "lines 1"), pass == c.pass ? 1 : 0) << c.test << c.write << " pass " << pass;
            if (pass == c.pass) {
                EXPECT_EQ(Count(calls, c.test ? "depthtest 1" : "depthtest 0"), 1);
                EXPECT_EQ(Count(calls, c.write ? "depthwrite 1" : "depthwrite 0"), 1);
                ASSERT_FALSE(engine->setups.empty());
                // Lines are drawn unlit, so the colour written in the vertices is not shaded.
                EXPECT_FALSE(engine->setups.back().draw.lit);
            }
        }
    }
}

TEST_F(RenderObjectTest, NoLinesKeepTheBufferButDrawNothingAndTheNextLinesMakeItAgain) {
    CLineListView view;
    const std::vector<SLine> two(2, SLine{{0, 0, 0}, 0xffffffffu, {1, 0, 0}, 0xffffffffu});
    ASSERT_TRUE(view.SetLines(two, {1, 1, 1, 1}, true, true, engine.Get()));
    // An empty list is a success, not an error: the count drops to 0 while the buffer object stays
    // for later use.
    ASSERT_TRUE(view.SetLines({}, {1, 1, 1, 1}, true, true, engine.Get()));
    EXPECT_EQ(view.GetLineCount(), 0);
    EXPECT_TRUE(view.HasBuffer());
    EXPECT_EQ(Count(Draw(view, 0), "lines"), 0);
    ASSERT_TRUE(view.SetLines(two, {1, 1, 1, 1}, true, true, engine.Get()));
    EXPECT_EQ(engine->vertexBuffers.size(), 1u);  // one buffer object, made anew
    // Two lines with two vertices each.
    EXPECT_EQ(engine->vertexBuffers[0]->vertexCount, 4);
    EXPECT_EQ(Count(Draw(view, 0), "lines 2"), 1);
    // A view that cannot get its buffer must answer false.
    engine->refuseVertexBuffers = true;
    CLineListView refused;
    EXPECT_FALSE(refused.SetLines(two, {1, 1, 1, 1}, true, true, engine.Get()));
}

TEST_F(RenderObjectTest, BoneMarkersPlaceOnlyWithOneMatrixEachAndCollapsePastTheBoneCount) {
    const common::CInterfacePtr<plovengine::CPolyData> model = Load(kSkinned);
    ASSERT_TRUE(model.IsValid());
    ASSERT_EQ(model->GetBones().size(), 2u);
    CBoneMarkerSet markers;
    // Three markers for a model of two bones, so that the last one lies past the bone count.
    ASSERT_TRUE(markers.Create(3, engine.Get()));
    ASSERT_EQ(markers.GetCount(), 3u);
    EXPECT_EQ(markers.GetView(0).GetLineCount(), 15);
    // With both depth flags off, a marker is a line list of the overlay pass and shows through the
    // meshes.
    EXPECT_FALSE(markers.GetView(0).GetDepthTest() || markers.GetView(0).GetDepthWrite());
    const SMatrix world = math3d::MakeTranslationMatrix(0, 0, 5);
    markers.Place({SMatrix(), SMatrix()}, model.Get(), world);  // one matrix short: nothing placed
    // Place takes all the matrices or none. Drawing unplaced markers still succeeds.
    EXPECT_TRUE(markers.GetMatrices().empty());
    EXPECT_TRUE(markers.Draw(context, engine.Get()));
    const SMatrix moved = math3d::MakeTranslationMatrix(1, 2, 3);
    markers.Place({SMatrix(), moved, moved}, model.Get(), world);
    SMatrix expected;
    // Vectors are rows here, with the translation in m[3], so the leftmost matrix acts first: the
    // marker is shrunk to a tenth, then moved by its bone, then by the world. Scaling last would
    // shrink the bone's position as well.
    math3d::SMatrix::Multiply(expected, math3d::MakeScaleMatrix(0.1f, 0.1f, 0.1f), moved);
    math3d::SMatrix::Multiply(expected, expected, world);
    ExpectNear(markers.GetView(1).GetWorld(), expected, "marker 1");
    // A marker without a bone gets scale 0, which puts all its lines on one point. That point is
    // still the moved one: z is 3 from the matrix plus 5 from the world.
    SMatrix point = math3d::MakeScaleMatrix(0, 0, 0);
    point.m[3][0] = 1, point.m[3][1] = 2, point.m[3][2] = 8;
    ExpectNear(markers.GetView(2).GetWorld(), point, "marker past the bones");
    engine->calls.clear();
    EXPECT_TRUE(markers.Draw(context, engine.Get()));
    // The collapsed marker is still submitted, so the count is three and not two.
    EXPECT_EQ(Count(engine->calls, "lines 15"), 3);
}

// ---- spheres -------------------------------------------------------------------------------------

TEST_F(RenderObjectTest, TheSphereHasItsPolesRingsAndIndexTriplesAndDrawsOnlyWhenTranslucent) {
    CSphere sphere;
    ASSERT_TRUE(sphere.Create(engine.Get()));
    ASSERT_EQ(engine->vertexBuffers.size(), 1u);
    ASSERT_EQ(engine->indexBuffers.size(), 1u);
    const auto& vertices = engine->vertexBuffers[0]->bytes;
    const auto& indexBytes = engine->indexBuffers[0]->bytes;
    // Two poles and 14 rings of 16 vertices: 2 + 14 * 16 = 226.
    ASSERT_EQ(engine->vertexBuffers[0]->vertexCount, 226);
    // 16 triangles at each pole and 32 in each of the 13 bands between rings make 448, times 3
    // indices. Indices below 226 fit in 16 bits, so the buffer is not wide.
    ASSERT_EQ(engine->indexBuffers[0]->indexCount, 1344);
    EXPECT_FALSE(engine->indexBuffers[0]->wide);
    std::vector<uint16_t> indices(1344);
    std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
    auto triple = [&](size_t k) { return std::vector<uint16_t>(indices.begin() + 3 * k, indices.begin() + 3 * k + 3); };
    EXPECT_EQ(triple(0), (std::vector<uint16_t>{0, 1, 2}));
    // The last triangle of the cap wraps from vertex 16 back to 1 and closes the ring.
    EXPECT_EQ(triple(15), (std::vector<uint16_t>{0, 16, 1}));
    // The first band joins ring one, which starts at vertex 1, to ring two, which starts at 17.
    EXPECT_EQ(triple(16), (std::vector<uint16_t>{1, 17, 18}));
    EXPECT_EQ(triple(447), (std::vector<uint16_t>{209, 224, 225}));  // the last ring's first vertex, its last, the pole
    for (uint16_t i : indices) ASSERT_LT(i, 226);
    // Reads the position and the normal, six floats from the start of the vertex, and the colour
    // at offset 36. On a unit sphere around the origin the two vectors are equal, as the poles
    // show.
    auto vertex = [&](size_t i) {
        float v[6];
        std::memcpy(v, vertices.data() + i * 88, sizeof(v));
        uint32_t colour;
        std::memcpy(&colour, vertices.data() + i * 88 + 36, 4);
        return std::make_pair(std::vector<float>(v, v + 6), colour);
    };
    EXPECT_EQ(vertex(0).first, (std::vector<float>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(vertex(225).first, (std::vector<float>{0, -1, 0, 0, -1, 0}));
    EXPECT_EQ(vertex(0).second, 0x80ff0000u);
    const auto ring = vertex(1).first;  // first ring, segment 0: on the z side
    // Fourteen rings cut the way from pole to pole into 15 equal steps, so the first ring lies pi
    // / 15, or 12 degrees, from the top.
    EXPECT_FLOAT_EQ(ring[1], std::cos(3.1415927f / 15));
    EXPECT_NEAR(ring[2], std::sin(3.1415927f / 15), 1e-6f);
    EXPECT_EQ(ring[0], 0.0f);

    // The four numbers are the centre and the radius.
    ASSERT_TRUE(sphere.Place({1, 2, 3, 0.5f}));
    SMatrix world = math3d::MakeScaleMatrix(0.5f, 0.5f, 0.5f);
    // The centre is written into the matrix after scaling, so the radius does not shrink it.
    world.m[3][0] = 1, world.m[3][1] = 2, world.m[3][2] = 3;
    EXPECT_EQ(sphere.GetWorld(), world);
    // The whole sphere goes out in one draw of 448 triangles in pass 4, blended and without
    // writing depth, so it does not hide what is drawn after it.
    for (int32_t pass = 0; pass <= 6; ++pass) {
        const Calls calls = Draw(sphere, pass);
        EXPECT_EQ(Count(calls, "draw 0 448"), pass == 4 ? 1 : 0) << pass;
        if (pass == 4) {
            EXPECT_EQ(Count(calls, "blend 1"), 1);
            EXPECT_EQ(Count(calls, "depthwrite 0"), 1);
            EXPECT_EQ(engine->setups.back().draw.colourFactor, 0.5f);
        }
    }
    EXPECT_TRUE(sphere.IsTranslucent());
    // The depth stays 0 although the sphere was placed at z = 3.
    EXPECT_EQ(sphere.GetDepth(), 0.0f);
    plovengine::CMotionObjectShadowSphere shadow;
    // The lowest finite float: no other finite depth can sort below a shadow sphere.
    EXPECT_EQ(shadow.GetDepth(), -3.4028235e38f);
    EXPECT_TRUE(shadow.IsTranslucent());
    EXPECT_FALSE(shadow.CastsShadow());
}

// ---- motion objects ------------------------------------------------------------------------------

class MotionObjectTest : public RenderObjectTest {
protected:
    // Only the model is loaded here; each test picks its options through Make.
    void SetUp() override {
        model = Load(kSkinned);
        ASSERT_TRUE(model.IsValid());
    }
    // Build comes before Upload, which hands the built data to the engine. An ASSERT in a helper
    // leaves the helper only, so the test body goes on after a failure here.
    void Make(bool markers, bool normals) {
        ASSERT_TRUE(object.Build(model, markers, normals, *manager, surfaceTextures));
        ASSERT_TRUE(object.Upload(engine.Get()));
    }
    // The frame state is set before the update because the bounds depend on castsShadow. The view
    // matrix is the default and the step is 16.
    bool Frame(const std::vector<SMatrix>& pose, bool casts = false, const SMatrix& world = {}, float margin = 0) {
        plovengine::SMotionFrameState state;
        state.castsShadow = casts;
        object.SetFrameState(state);
        return object.UpdateFrame(pose, world, SMatrix(), 16, margin, engine.Get());
    }
    common::CInterfacePtr<plovengine::CPolyData> model;
    CMotionObject object;
};

TEST_F(MotionObjectTest, SkinningMatricesAreOffsetTimesPoseAndAShortPoseKeepsTheLastOnes) {
    Make(false, false);
    const plovengine::SPolyBone& arm = model->GetBones()[1];
    // An arm at the origin would make its offset matrix trivial and the check below would prove
    // little.
    ASSERT_NE(arm.position.x, 0.0f);
    EXPECT_EQ(object.GetOffsetMatrices()[1], math3d::MakeTranslationMatrix(arm.position.x, 0, 0));
    // The second pose is a scale so that the order matters: offset times pose doubles the arm's
    // offset, while pose times offset would leave it as it was.
    const std::vector<SMatrix> pose = {math3d::MakeTranslationMatrix(1, 2, 3), math3d::MakeScaleMatrix(2, 2, 2)};
    ASSERT_TRUE(Frame(pose));
    for (size_t i = 0; i < 2; ++i) {
        SMatrix expected;
        math3d::SMatrix::Multiply(expected, object.GetOffsetMatrices()[i], pose[i]);
        EXPECT_EQ(object.GetSkinningMatrices()[i], expected) << i;
    }
    // This is a copy, so the next updates cannot change what they are compared with.
    const std::vector<SMatrix> kept = object.GetSkinningMatrices().Matrices();
    // A pose with one matrix for two bones and an empty pose are both accepted by the update, and
    // neither may touch the matrices, not even the first one.
    for (const std::vector<SMatrix>& other : {std::vector<SMatrix>{SMatrix()}, std::vector<SMatrix>{}}) {
        ASSERT_TRUE(Frame(other));
        EXPECT_EQ(object.GetSkinningMatrices().Matrices(), kept) << other.size();
    }
    // The owner record points at the object's own matrix set, so whoever draws through it sees
    // each update without a copy.
    EXPECT_EQ(object.GetOwner().matrices, &object.GetSkinningMatrices());
}

TEST_F(MotionObjectTest, BoundsComeFromTheBonesOrWithoutAPoseFromTheModelRadius) {
    Make(false, false);
    const float scale = model->GetScale(), radius = model->GetBoundingRadius();
    // Bones at x = 0 and x = 2: the centre is at 1, and each bone is 1 away.
    const std::vector<SMatrix> bones = {math3d::MakeTranslationMatrix(0, 0, 0), math3d::MakeTranslationMatrix(2, 0, 0)};
    struct Case {
        const char* name;
        bool casts;
        std::vector<SMatrix> pose;
        SMatrix world;
        float margin;
        CSphereVolume expected;
    };
    // The margin is added before the model scale is applied, hence (1 + 0.5) * scale. In the last
    // case the world is applied to the bones first: they land at (0, 7, 0) and (6, 7, 0), so the
    // centre is (3, 7, 0) and the radius 3 * scale. Without a pose the centre is the world's
    // translation. An object that casts no shadow gets the default volume even with a full pose.
    const Case cases[] = {
        {"no shadow", false, bones, SMatrix(), 0, {}},
        {"empty pose", true, {}, math3d::MakeTranslationMatrix(4, 5, 6), 0.5f, {4, 5, 6, (radius + 0.5f) * scale}},
        {"bones", true, bones, SMatrix(), 0, {1, 0, 0, scale}},
        {"bones, margin", true, bones, SMatrix(), 0.5f, {1, 0, 0, 1.5f * scale}},
        {"bones, world scale 3 and moved",
         true,
         bones,
         [] {
             SMatrix w = math3d::MakeScaleMatrix(3, 1, 1);
             w.m[3][1] = 7;
             return w;
         }(),
         0,
         {3, 7, 0, 3 * scale}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Frame(c.pose, c.casts, c.world, c.margin)) << c.name;
        // The cases share one object, so an update must also replace the volume left by the case
        // before it.
        const CSphereVolume& b = *object.GetBoundingSphere();
        EXPECT_FLOAT_EQ(b.radius, c.expected.radius) << c.name;
        EXPECT_FLOAT_EQ(b.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(b.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(b.z, c.expected.z) << c.name;
        EXPECT_EQ(object.CastsShadow(), c.casts) << c.name;
    }
}

TEST_F(MotionObjectTest, TheOverlayPassDrawsOnlyTheBoneMarkersAndTheMainPassOnlyTheMeshes) {
    Make(true, false);
    const std::vector<SMatrix> pose = {SMatrix(), math3d::MakeTranslationMatrix(0, 1, 0)};
    ASSERT_TRUE(Frame(pose));
    // The markers sit on the pose itself: the offsets cancel.
    SMatrix expected;
    math3d::SMatrix::Multiply(expected, math3d::MakeScaleMatrix(0.1f, 0.1f, 0.1f), pose[1]);
    ExpectNear(object.GetBoneMarkers().GetView(1).GetWorld(), expected, "marker 1");
    const Calls overlay = Draw(object, 6);
    // One marker per bone, and the model has two.
    EXPECT_EQ(Count(overlay, "lines 15"), 2);
    EXPECT_EQ(Count(overlay, "draw "), 0);
    const Calls main = Draw(object, 0);
    EXPECT_EQ(Count(main, "draw "), 1);
    EXPECT_EQ(Count(main, "lines"), 0);
    ASSERT_FALSE(engine->setups.empty());
    // The mesh has to be drawn with skinning on; otherwise the pose would not move it.
    EXPECT_TRUE(engine->setups.back().draw.skinned);
    // Other pass numbers, among them values outside 0 to 6, draw no lines and still return true.
    for (int32_t pass : {-1, 1, 3, 7}) EXPECT_EQ(Count(Draw(object, pass), "lines"), 0) << pass;

    CMotionObject plain;
    ASSERT_TRUE(plain.Build(model, false, false, *manager, surfaceTextures));
    ASSERT_TRUE(plain.Upload(engine.Get()));
    // No SetFrameState here: an update works with the default state too.
    ASSERT_TRUE(plain.UpdateFrame(pose, SMatrix(), SMatrix(), 0, 0, engine.Get()));
    EXPECT_EQ(Count(Draw(plain, 6), "lines"), 0);
    // One shared skinned list: its buffers were made once.
    EXPECT_EQ(engine->indexBuffers.size(), 1u);
}

TEST_F(MotionObjectTest, VertexNormalLinesFollowTheSkinningAndDrawWithTheMeshes) {
    Make(false, true);
    const std::vector<SMatrix> pose = {SMatrix(), SMatrix()};
    ASSERT_TRUE(Frame(pose));
    // One line for each normal key of the model, not one for each face corner.
    EXPECT_EQ(object.GetNormalLines().GetLineCount(), static_cast<int32_t>(model->GetNormalKeys().size()));
    const Calls main = Draw(object, 0);
    EXPECT_EQ(Count(main, "draw "), 1);
    // The normal lines belong to pass 0 and go out as one call after one update, unlike the bone
    // markers, which wait for pass 6.
    EXPECT_EQ(Count(main, "lines"), 1);
    // A pose one short: the lines are not rebuilt.
    const int32_t buffers = static_cast<int32_t>(engine->vertexBuffers.size());
    ASSERT_TRUE(Frame({SMatrix()}));
    EXPECT_EQ(static_cast<int32_t>(engine->vertexBuffers.size()), buffers);
}

TEST(MotionKeys, ColourAlphaAndTextureKeysAtAFrame) {
    using plovengine::SScalarKey;
    // A scalar key is frame, kind, value. Kind 1 blends: at 2.5 of 10 frames, 0 + 0.25 * 4 = 1.
    // Frames before the first key give that key's value, and from the last key on its value stays.
    const std::vector<SScalarKey> alpha = {{0, 1, 0.0f}, {10, 0, 4.0f}};
    EXPECT_FLOAT_EQ(plovengine::EvaluateMotionScalarKeys(alpha, 2.5f), 1.0f);
    EXPECT_FLOAT_EQ(plovengine::EvaluateMotionScalarKeys(alpha, 10.0f), 4.0f);
    EXPECT_FLOAT_EQ(plovengine::EvaluateMotionScalarKeys(alpha, -1.0f), 0.0f);
    // Kind 0 holds its value until the next key, so frame 5 gives 2 and not 3.
    EXPECT_FLOAT_EQ(plovengine::EvaluateMotionScalarKeys({{0, 0, 2.0f}, {10, 0, 4.0f}}, 5.0f), 2.0f);
    // Kind 2 is checked only at the midpoint, where it gives half of the way: 0.5 for red and
    // 0.125 for blue. That says nothing about its course between the keys.
    const std::vector<plovengine::SColorKey> colours = {{0, 2, {0, 0, 0, 0}}, {10, 0, {1, 0.5f, 0.25f, 0}}};
    const math3d::SColorF c = plovengine::EvaluateMotionColourKeys(colours, 5.0f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.125f);
    const std::vector<plovengine::STextureKey> textures = {{5, 0, 2}, {10, 0, 3}};
    // A frame before the first texture key takes that key's index. Indices are never blended: 9.9
    // still gives 2, and 10 gives 3. Without keys the answer is 0.
    EXPECT_EQ(plovengine::EvaluateMotionTextureKeys(textures, 0.0f), 2);
    EXPECT_EQ(plovengine::EvaluateMotionTextureKeys(textures, 9.9f), 2);
    EXPECT_EQ(plovengine::EvaluateMotionTextureKeys(textures, 10.0f), 3);
    EXPECT_EQ(plovengine::EvaluateMotionTextureKeys({}, 10.0f), 0);
}

// ---- instance views ------------------------------------------------------------------------------

class MotionViewTest : public RenderObjectTest {
protected:
    // Loading and building are kept off the worker threads, so one call of Frame is enough to see
    // its result. OpenModel comes first because it makes the manager and the texture cache that
    // the tests hand on.
    void SetUp() override {
        OpenModel(kSkinned);
        table.SetThreadLoading(false);
        ASSERT_TRUE(loader.Start());
        views.SetUseWorker(false);
    }
    // The loader thread is stopped here, before the table and the other members that use it are
    // destroyed.
    void TearDown() override { loader.Stop(); }
    // Runs one frame in the needed order: Update brings the views in line with the instances,
    // Build prepares them for the camera, and only then are the draws collected. The list points
    // at objects the views own, so a later frame that rebuilds a view can leave an older list
    // dangling.
    plovengine::CDrawList Frame() {
        EXPECT_TRUE(views.Update(table, &loader, textures.get(), surfaceTextures, engine.Get()));
        EXPECT_TRUE(views.Build(table, camera, 16));
        plovengine::FlushReportedErrors();
        plovengine::CDrawList list;
        views.CollectDraws(list);
        return list;
    }

    thread::CJobThread loader;
    // Declared after the loader whose address it takes, so it is also destroyed before it.
    plovengine::CInstanceTable table{&loader};
    plovengine::SViewCamera camera;
    plovengine::CInstanceViewList views{false};
};

TEST_F(MotionViewTest, AMotionInstanceDrawsAsOneObjectWithItsShadowSphereWhileTheOptionIsOn) {
    plovengine::CInstance& instance = *table.Get(table.Create());
    // Kind 2 gives the instance's view a motion object; kind 9, used below, gives it a line list.
    ASSERT_TRUE(instance.SetKind(2));
    ASSERT_TRUE(instance.SetDataName("m", textures.get(), manager.get()));
    instance.DrawState().castsShadow = true;
    plovengine::CDrawList list = Frame();
    ASSERT_EQ(list.objects.size(), 1u);
    // The motion object is listed as a whole; its meshes do not appear one by one.
    EXPECT_TRUE(list.meshes.empty());
    EXPECT_EQ(list.objects[0], views.GetView(0)->GetMotionObject());
    std::vector<CSphereVolume> spheres;
    views.CollectShadowBounds(spheres);
    // castsShadow was set, so the instance gives one bounding sphere, computed in the same frame.
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_GT(spheres[0].radius, 0.0f);

    views.SetOptions({false, false, true});
    list = Frame();
    ASSERT_EQ(list.objects.size(), 2u);
    EXPECT_EQ(list.objects[1], views.GetView(0)->GetShadowSphere());
    // Showing the shadow sphere adds an object to the list but does not make the view out of date,
    // so nothing has to be rebuilt.
    EXPECT_TRUE(views.MatchesInstances(table));
    // Bone markers on: the object no longer matches and is built again with them.
    // (The new object may take the old one's address: its option tells it apart.)
    ASSERT_FALSE(views.GetView(0)->GetMotionObject()->GetBoneMarkerOption());
    views.SetOptions({true, false, false});
    // The bone marker option is fixed when the object is built, so the mismatch lasts until the
    // next Frame makes a new one.
    EXPECT_FALSE(views.MatchesInstances(table));
    list = Frame();
    // Only the motion object is left, since these options turn the shadow sphere off again.
    ASSERT_EQ(list.objects.size(), 1u);
    EXPECT_TRUE(views.GetView(0)->GetMotionObject()->GetBoneMarkerOption());
    EXPECT_TRUE(views.MatchesInstances(table));
}

TEST_F(MotionViewTest, ALineListInstanceDrawsItsLinesWithItsColourAndDepthFlags) {
    plovengine::CInstance& instance = *table.Get(table.Create());
    ASSERT_TRUE(instance.SetKind(9));
    // Without lines the instance puts nothing in the draw list.
    EXPECT_TRUE(Frame().objects.empty());
    instance.DebugLines().push_back({{0, 0, 0}, 0xff808080u, {1, 1, 1}, 0xff808080u});
    instance.DrawState().multiplyColour = {0.5f, 0.5f, 0.5f, 1.0f};
    instance.DrawState().displayFlags = {0, 0};  // no depth: the overlay pass; the missing third counts as on
    const plovengine::CDrawList list = Frame();
    ASSERT_EQ(list.objects.size(), 1u);
    CLineListView* view = views.GetView(0)->GetLineListView();
    ASSERT_EQ(list.objects[0], view);
    EXPECT_FALSE(view->GetDepthTest() || view->GetDepthWrite());
    uint32_t colour = 0;
    std::memcpy(&colour, engine->vertexBuffers.back()->bytes.data() + 36, 4);
    // The instance's multiply colour has reached the vertices: 0x80 times 0.5 gives 0x3f, as in
    // the line list test above.
    EXPECT_EQ(colour, 0xff3f3f3fu);
    EXPECT_EQ(Count(Draw(*view, 0), "lines"), 0);
    EXPECT_EQ(Count(Draw(*view, 6), "lines 1"), 1);
    // Taking the lines away drops the line list view itself, so the pointer held above must not be
    // used after this frame.
    instance.DebugLines().clear();
    EXPECT_TRUE(Frame().objects.empty());
    EXPECT_EQ(views.GetView(0)->GetLineListView(), nullptr);
}

}  // namespace
