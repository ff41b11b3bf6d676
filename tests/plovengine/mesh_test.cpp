// Mesh draw objects on the recording engine: the passes a mesh draws in, the engine states and the
// draw block of each pass, sprites' alpha test, the mesh order and its instanced batches, texture
// indices, and the set's draw list, scroll, centres and depths.
#include "plovengine/scene/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/draw/renderdevice.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CConstMeshList;
using plovengine::CDrawList;
using plovengine::CMesh;
using plovengine::CMeshSet;
using plovengine::CSphereVolume;
using plovengine::SOwnerDrawState;
using Calls = std::vector<std::string>;

// One triangle in mesh "a" (positions 0..2), one in mesh "b" (positions 3..5, box (4..6, 0..2, 2)).
constexpr char kTwoMeshes[] = R"(pol 5
material "skin"
end
object "a" 0
  vertex 0 0 0
  vertex 2 0 0
  vertex 0 2 0
  uv 0 0
  face 0 1 2 normal 0 0 1
end
object "b" 0
  vertex 4 0 2
  vertex 6 0 2
  vertex 4 2 2
  uv 0 0
  face 0 1 2 normal 0 0 1
end
)";

class MeshTest : public plovtest::ModelTest {
protected:
    // The order counts: the list is built from the model and then gets its vertex and index
    // buffers. A set adds nothing to a draw list before its buffers exist. The two draw groups are
    // mesh a and mesh b, in that order.
    void SetUp() override {
        model = Load(kTwoMeshes, "", {}, false);
        ASSERT_FALSE(model.IsNull());
        list = common::CInterfacePtr<CConstMeshList>(new CConstMeshList("m", nullptr));
        ASSERT_TRUE(list->Build(*model.Get(), false, surfaceTextures));
        ASSERT_EQ(list->GetDrawGroups().size(), 2u);
        ASSERT_TRUE(list->CreateVertexBuffer(*model.Get(), false, false, engine.Get()));
        ASSERT_TRUE(list->CreateIndexBuffer(engine.Get()));
        context.device = &device;
        context.capabilities = {2, 0};
    }
    // Sets are kept by pointer, so a returned reference stays valid while later calls make the
    // vector grow. Alpha 1 starts the meshes as opaque; tests that need a translucent one lower
    // it.
    CMeshSet& NewSet(SOwnerDrawState& owner) {
        auto& set = sets.emplace_back(std::make_unique<CMeshSet>());
        EXPECT_TRUE(set->Build(*model.Get(), owner, *list.Get()));
        set->SetAlpha(1.0f);
        return *set;
    }
    // A change can take effect after Build too: CentresDepthsAndScroll alters the scroll speed of
    // a set that already exists. It also stays until the field is set again, so loops over cases
    // must set each field they depend on in each round.
    plovengine::CPolyMesh& Record(size_t i) { return *model.Get()->GetMeshes()[i]; }
    // The device texture of a new surface texture appended to mesh 0's draw material.
    ITexture* AddTexture() {
        auto texture = std::make_shared<plovengine::CSurfaceTexture>();
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(2, 2, 32));
        EXPECT_TRUE(texture->Create(surface.Get(), engine.Get()));
        // The material belongs to the draw group, so the texture reaches each set built from this
        // list. It also keeps the texture alive behind the returned raw pointer.
        list->GetDrawGroups()[0]->material->textures.push_back(texture);
        return texture->GetTexture().Get();
    }

    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(engine.Get(), true)};
    plovengine::CRenderContext context;
    plovengine::CSurfaceTextureCache surfaceTextures;
    common::CInterfacePtr<plovengine::CPolyData> model;
    common::CInterfacePtr<CConstMeshList> list;
    std::vector<std::unique_ptr<CMeshSet>> sets;
};

// An opaque mesh draws in pass 0 and the depth-only pass 3, plus pass 1 with an edge. An alpha
// below 1 or a translucent material takes it out of these and into pass 4, or 5 when additive, and
// the depth pre-pass adds pass 2. At alpha 0 nothing draws, and neither does a NaN, which fails
// every ordered comparison.
TEST_F(MeshTest, PassesFollowOpacityBlendTypeEdgeAndDepthPrePass) {
    struct Case {
        const char* name;
        float alpha;
        bool translucentMaterial, additive, depthPrePass, edge;
        const char* passes;  // passes 0..6 the mesh draws in
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"opaque", 1.0f, false, false, false, false, "0 3"},
        {"opaque with edge", 1.0f, false, false, false, true, "0 1 3"},
        {"alpha 0.999", 0.999f, false, false, false, true, "4"},
        {"alpha 0.999 additive", 0.999f, false, true, false, false, "5"},
        {"alpha 0.999 of a motion object", 0.999f, false, false, true, false, "2 4"},
        {"alpha 0", 0.0f, false, false, true, true, ""},
        {"translucent material at alpha 1", 1.0f, true, false, false, false, "4"},
        {"NaN alpha", nan, false, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SOwnerDrawState owner;
        owner.depthPrePass = c.depthPrePass;
        owner.edge = c.edge;
        Record(0).alphaBlending = c.translucentMaterial;
        Record(0).blendMode = c.additive ? 1 : 0;
        CMeshSet& set = NewSet(owner);
        set.SetAlpha(c.alpha);
        CMesh& mesh = *set.GetMeshes()[0];
        std::string passes;
        for (int32_t pass = 0; pass <= 6; ++pass) {
            engine->calls.clear();
            ASSERT_TRUE(mesh.Draw(pass, context, engine.Get())) << c.name;
            const bool drew = !engine->calls.empty() && engine->calls.back().starts_with("draw ");
            EXPECT_EQ(drew, mesh.DrawsInPass(pass)) << c.name << " pass " << pass;
            if (drew) passes += (passes.empty() ? "" : " ") + std::to_string(pass);
        }
        EXPECT_EQ(passes, c.passes) << c.name;
        // Translucent means here that the mesh is not in pass 0, so a mesh at alpha 0 or NaN
        // counts as translucent although it draws nowhere.
        EXPECT_EQ(mesh.IsTranslucent(), std::string(c.passes).find('0') == std::string::npos) << c.name;
    }
}

// A sprite in passes 0, 1 and 2 draws with the alpha test at 192 and switches it off afterwards,
// or the next mesh would be tested as well. Pass 3 does not test even a sprite. The blended passes
// 4 and 5 test depth but do not write it, so a translucent mesh does not hide what is drawn behind
// it later.
TEST_F(MeshTest, EngineStatesPerPassAndTheSpriteAlphaTest) {
    struct Case {
        int32_t pass;
        bool sprite;
        Calls calls;
    };
    const Calls draw = {"setup 0", "draw 0 1"};
    auto with = [&](Calls head, Calls tail) {
        head.insert(head.end(), draw.begin(), draw.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {0, false, with({"blend 0", "depthtest 1", "depthwrite 1"}, {})},
        {0, true, with({"alphatest 1 192", "depthtest 1", "depthwrite 1"}, {"alphatest 0 0"})},
        {1, true, with({"alphatest 1 192", "depthtest 1", "depthwrite 1"}, {"alphatest 0 0"})},
        {2, true, with({"alphatest 1 192", "depthtest 1", "depthwrite 1"}, {"alphatest 0 0"})},
        {3, true, with({"blend 0", "depthtest 1", "depthwrite 1"}, {})},
        {4, true, with({"blend 1", "depthtest 1", "depthwrite 0"}, {"alphatest 0 0"})},
        {5, false, with({"blend 3", "depthtest 1", "depthwrite 0"}, {})},
    };
    for (const Case& c : cases) {
        SOwnerDrawState owner;
        owner.edge = true;
        owner.depthPrePass = true;
        Record(0).sprite = c.sprite;
        Record(0).blendMode = c.pass == 5 ? 1 : 0;
        CMeshSet& set = NewSet(owner);
        // These passes take translucent meshes only; at alpha 1 the mesh would not draw and the
        // calls could not match.
        if (c.pass == 2 || c.pass >= 4) set.SetAlpha(0.5f);
        engine->calls.clear();
        ASSERT_TRUE(set.GetMeshes()[0]->Draw(c.pass, context, engine.Get()));
        EXPECT_EQ(engine->calls, c.calls) << "pass " << c.pass << " sprite " << c.sprite;
    }
}

TEST_F(MeshTest, TheDrawBlockOfEachPass) {
    SOwnerDrawState owner;
    owner.receivesShadow = true;
    owner.edge = true;
    owner.world = math3d::MakeTranslationMatrix(1, 2, 3);
    Record(0).zWrite = true;
    Record(0).shadowValue = 0.25f;
    Record(0).specularIntensity = 2.0f;
    Record(0).skyDome = true;
    CMeshSet& set = NewSet(owner);
    set.SetMultiplyColour({0.5f, 0.5f, 0.5f, 1.0f});
    set.SetAddColour({0.1f, 0.2f, 0.3f, 0.0f});
    set.SetExtraValue(0.75f);
    CMesh& mesh = *set.GetMeshes()[0];
    // Pass 3 is for depth alone, so its block is neutral: unlit, multiply 1, add 0, factor 1. In
    // pass 4 the alpha of 0.5 arrives as colourFactor. Alpha drops only for pass 4 because passes
    // 0 and 3 skip a translucent mesh, and then no setup would be recorded.
    for (int32_t pass : {0, 3, 4}) {
        if (pass == 4) set.SetAlpha(0.5f);
        engine->setups.clear();
        ASSERT_TRUE(mesh.Draw(pass, context, engine.Get()));
        ASSERT_EQ(engine->setups.size(), 1u) << pass;
        const plovengine::CDrawParam& d = engine->setups[0].draw;
        EXPECT_EQ(d.world, owner.world);
        EXPECT_EQ(d.depthOnly, pass == 3);
        EXPECT_EQ(d.lit, pass != 3);
        EXPECT_EQ(d.multiply[0], pass == 3 ? 1.0f : 0.5f) << pass;
        EXPECT_EQ(d.add[2], pass == 3 ? 0.0f : 0.3f) << pass;
        EXPECT_EQ(d.colourFactor, pass == 4 ? 0.5f : 1.0f) << pass;
        EXPECT_TRUE(d.receivesShadows && d.edge && d.skyDome);
        EXPECT_EQ(d.shadowFactor, 0.25f);
        EXPECT_EQ(d.specular, 2.0f);
        EXPECT_EQ(d.grayscale, 0.75f);
        EXPECT_EQ(d.GetInstanceCount(), 0);
    }
}

TEST_F(MeshTest, OneHundredThirtyEqualMeshesDrawAsSixtyFourSixtyFourAndTwo) {
    // Sized at once, so no owner moves after NewSet has been given a reference to it.
    std::vector<SOwnerDrawState> owners(130);
    CDrawList draws;
    for (size_t i = 0; i < owners.size(); ++i) {
        owners[i].world = math3d::MakeTranslationMatrix(static_cast<float>(i), 0, 0);
        NewSet(owners[i]).AddToDrawList(draws);
    }
    ASSERT_EQ(draws.meshes.size(), 260u);  // two groups each
    EXPECT_TRUE(draws.objects.empty());
    draws.SortAndBatchMeshes();
    ASSERT_EQ(draws.batches.size(), 2u);
    const plovengine::CMeshDrawGroup* first = list->GetDrawGroups()[0].get();
    auto& batch = draws.batches[&draws.batches[0].front()->GetGroup() == first ? 0 : 1];
    ASSERT_EQ(batch.size(), 130u);
    engine->calls.clear();
    ASSERT_TRUE(plovengine::DrawMeshBatch(batch, 0, context, engine.Get()));
    Calls drawCalls;
    for (const std::string& call : engine->calls)
        if (call.starts_with("draw")) drawCalls.push_back(call);
    // One draw takes at most 64 instances: 130 = 64 + 64 + 2.
    EXPECT_EQ(drawCalls, (Calls{"draw 0 1 x64", "draw 0 1 x64", "draw 0 1 x2"}));
    ASSERT_EQ(engine->setups.size(), 3u);
    // An instanced draw leaves world at the identity, since each instance brings its own matrix.
    // The last chunk of 2 is instanced like the full ones.
    EXPECT_EQ(engine->setups[0].draw.world, math3d::SMatrix());
    EXPECT_EQ(engine->setups[2].shader.GetDrawInstancing(), 1);
    // The chunks carry the owners' matrices in the run's order, each owner once.
    std::vector<int> seen(130, 0);
    // k runs on across the chunks, so the comparison fixes the order over the whole run. The x
    // translation is the owner's index, which serves to count each owner once.
    size_t k = 0;
    for (const auto& setup : engine->setups)
        for (const math3d::SMatrix& m : setup.draw.instances) {
            EXPECT_EQ(m, batch[k++]->GetOwner().world);
            ++seen.at(static_cast<size_t>(m.m[3][0]));
        }
    EXPECT_EQ(seen, std::vector<int>(130, 1));
}

TEST_F(MeshTest, TextureIndicesSortAndSplitBatchesAndOutOfRangeUsesTheFirst) {
    std::vector<SOwnerDrawState> owners(4);
    CDrawList draws;
    // The sort puts the indices 2, 0, 1, 0 into runs for 0, 1 and 2, with two meshes in the first.
    // The test has added no texture yet, so the index itself separates the runs, not the texture
    // it would pick.
    const int32_t indices[] = {2, 0, 1, 0};
    for (size_t i = 0; i < owners.size(); ++i) {
        CMeshSet& set = NewSet(owners[i]);
        set.SetTextureIndex(indices[i]);
        draws.meshes.push_back(set.GetMeshes()[0].get());
    }
    draws.SortAndBatchMeshes();
    ASSERT_EQ(draws.batches.size(), 3u);
    for (int32_t b = 0; b < 3; ++b)
        for (CMesh* mesh : draws.batches[static_cast<size_t>(b)]) EXPECT_EQ(mesh->textureIndex, b);
    EXPECT_EQ(draws.batches[0].size(), 2u);
    EXPECT_FALSE(plovengine::MeshEquals(draws.batches[0][0], draws.batches[1][0]));
    EXPECT_TRUE(plovengine::MeshLess(draws.batches[0][0], draws.batches[1][0]));

    ITexture* t0 = AddTexture();
    ITexture* t1 = AddTexture();
    CMesh& mesh = *draws.batches[0][0];
    // With two textures, the indices 5 and -1 fall back to the first. Sort key 1 is the address of
    // the chosen texture, so it must follow the same fallback as the draw.
    for (auto [index, expected] : {std::pair{1, t1}, {0, t0}, {5, t0}, {-1, t0}}) {
        mesh.textureIndex = index;
        engine->setups.clear();
        ASSERT_TRUE(mesh.Draw(0, context, engine.Get()));
        ASSERT_EQ(engine->setups.size(), 1u);
        EXPECT_EQ(engine->setups[0].draw.textures[0], expected) << index;
        EXPECT_EQ(mesh.GetSortKey(1), reinterpret_cast<uintptr_t>(expected)) << index;
        EXPECT_EQ(mesh.GetSortKey(0), 0u);  // no light map
    }
}

TEST_F(MeshTest, SortedRunsFollowTheMeshOrderAndKeepDrawListOrder) {
    std::vector<SOwnerDrawState> owners(300);
    CDrawList draws;
    uint32_t seed = 67;
    // A small generator with a fixed seed, so each run of the test sees the same meshes. The upper
    // 16 bits are used because the low bits of such a generator repeat after a few steps.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (size_t i = 0; i < owners.size(); ++i) {
        owners[i].world = math3d::MakeTranslationMatrix(static_cast<float>(i), 0, 0);
        for (const auto& mesh : NewSet(owners[i]).GetMeshes()) {
            // Only a few values, so that equal meshes turn up and longer runs can form; freely
            // random floats would make nearly each mesh a run of its own.
            const float v[] = {-0.5f, 0.0f, 0.5f, 1.0f};
            mesh->multiplyColour[next() % 4] = v[next() % 4];
            mesh->addColour[next() % 4] = v[next() % 4];
            mesh->extraValue = v[next() % 4];
            mesh->textureIndex = static_cast<int32_t>(next() % 3) - 1;
            mesh->scrollV = v[next() % 2];
            draws.meshes.push_back(mesh.get());
        }
    }
    const std::vector<CMesh*> handed = draws.meshes;
    draws.SortAndBatchMeshes();
    EXPECT_TRUE(std::is_sorted(draws.meshes.begin(), draws.meshes.end(), plovengine::MeshLess));
    EXPECT_TRUE(std::is_permutation(draws.meshes.begin(), draws.meshes.end(), handed.begin()));
    size_t covered = 0;
    auto position = [&](const CMesh* m) { return std::find(handed.begin(), handed.end(), m) - handed.begin(); };
    for (size_t b = 0; b < draws.batches.size(); ++b) {
        const auto& batch = draws.batches[b];
        // The batches are views into draws.meshes, one after the other without gaps. Growing or
        // sorting that vector again makes them stale.
        EXPECT_EQ(batch.data(), draws.meshes.data() + covered);
        covered += batch.size();
        for (size_t i = 1; i < batch.size(); ++i) {
            EXPECT_TRUE(plovengine::MeshEquals(batch[0], batch[i]));
            EXPECT_LT(position(batch[i - 1]), position(batch[i]));  // draw-list order within a run
        }
        if (b > 0) {
            EXPECT_FALSE(plovengine::MeshEquals(draws.batches[b - 1][0], batch[0]));
        }
    }
    EXPECT_EQ(covered, draws.meshes.size());
    // Each group is one range, the groups in the order of their first mesh in the draw list.
    std::vector<const plovengine::CMeshDrawGroup*> handedGroups, sortedGroups;
    for (const CMesh* m : handed)
        if (std::find(handedGroups.begin(), handedGroups.end(), &m->GetGroup()) == handedGroups.end())
            handedGroups.push_back(&m->GetGroup());
    for (const CMesh* m : draws.meshes)
        if (sortedGroups.empty() || sortedGroups.back() != &m->GetGroup()) sortedGroups.push_back(&m->GetGroup());
    // sortedGroups gets an entry at each change of group, so a group split over two ranges would
    // appear twice and the lists would differ.
    EXPECT_EQ(sortedGroups, handedGroups);
}

TEST_F(MeshTest, GroupsDrawInTheOrderTheyFirstAppearWhateverTheirAddresses) {
    // Two owners of the two-mesh model: mesh "a" of each shares one group, "b" the other. Whichever
    // group the allocator placed lower, the runs follow the draw list, so the frame depends on the
    // script alone.
    std::vector<SOwnerDrawState> owners(2);
    CMeshSet& first = NewSet(owners[0]);
    CMeshSet& second = NewSet(owners[1]);
    // Both leading orders run on the same two groups. A sort by address would pass one round and
    // fail the other, whichever group lies lower.
    for (const bool bFirst : {false, true}) {
        CDrawList draws;
        const size_t lead = bFirst ? 1 : 0, follow = 1 - lead;
        draws.meshes = {first.GetMeshes()[lead].get(), second.GetMeshes()[follow].get(), second.GetMeshes()[lead].get(),
                        first.GetMeshes()[follow].get()};
        draws.SortAndBatchMeshes();
        ASSERT_EQ(draws.batches.size(), 2u) << bFirst;
        const plovengine::CMeshDrawGroup* leading = list->GetDrawGroups()[lead].get();
        EXPECT_EQ(&draws.batches[0][0]->GetGroup(), leading) << bFirst;
        EXPECT_EQ(draws.batches[0][0], first.GetMeshes()[lead].get()) << bFirst;
        EXPECT_EQ(draws.batches[0][1], second.GetMeshes()[lead].get()) << bFirst;
        EXPECT_EQ(draws.batches[1][0], second.GetMeshes()[follow].get()) << bFirst;
    }
}

TEST_F(MeshTest, TheDrawListTakesTranslucentMeshesAsObjectsAndNothingBeforeTheBuffers) {
    SOwnerDrawState owner;
    CMeshSet& set = NewSet(owner);
    set.GetMeshes()[1]->alpha = 0.5f;
    CDrawList draws;
    set.AddToDrawList(draws);
    ASSERT_EQ(draws.meshes.size(), 1u);
    ASSERT_EQ(draws.objects.size(), 1u);
    EXPECT_EQ(draws.meshes[0], set.GetMeshes()[0].get());
    EXPECT_EQ(draws.objects[0], set.GetMeshes()[1].get());

    // This list is built but has no vertex or index buffer, so its set adds nothing. The draw list
    // is cleared before the check because it still holds the entries from above.
    common::CInterfacePtr<CConstMeshList> bare(new CConstMeshList("m", nullptr));
    ASSERT_TRUE(bare->Build(*model.Get(), false, surfaceTextures));
    CMeshSet unready;
    ASSERT_TRUE(unready.Build(*model.Get(), owner, *bare.Get()));
    draws.Clear();
    unready.AddToDrawList(draws);
    EXPECT_TRUE(draws.meshes.empty() && draws.objects.empty());
}

TEST_F(MeshTest, CentresDepthsAndScroll) {
    SOwnerDrawState owner;
    CMeshSet& set = NewSet(owner);
    set.ComputeCentres(*model.Get());
    // Vertex 1 stands at x = 2 in the file, so s is one file unit in model space. Mesh a spans 0
    // to 2 in x and y, which puts its centre at (s, s, 0); the box of b puts its centre at (5s, s,
    // 2s).
    const float s = model->GetVertices()[1].position.x / 2.0f;  // file units as the model scales them
    const math3d::S3D a = set.GetMeshes()[0]->centre, b = set.GetMeshes()[1]->centre;
    EXPECT_FLOAT_EQ(a.x, s);
    EXPECT_FLOAT_EQ(a.y, s);
    EXPECT_FLOAT_EQ(a.z, 0.0f);
    EXPECT_FLOAT_EQ(b.x, 5 * s);
    EXPECT_FLOAT_EQ(b.y, s);
    EXPECT_FLOAT_EQ(b.z, 2 * s);
    set.UpdateDepths(math3d::MakeTranslationMatrix(0, 0, 10));
    EXPECT_FLOAT_EQ(set.GetMeshes()[1]->depth, 2 * s + 10.0f);

    struct Case {
        float speed;
        int32_t elapsed;
        float start, expected;
    };
    // The scroll is start + speed * elapsed / 1000, brought back by whole steps: 0.5 * 3 = 1.5
    // gives 0.5, and 0 - 0.25 gives 0.75. The ends are not alike: 0 - 1 gives 1 and not 0, so 1
    // itself is a possible value.
    const Case cases[] = {
        {0.5f, 1000, 0.25f, 0.75f}, {0.5f, 3000, 0.0f, 0.5f},  {-0.25f, 1000, 0.0f, 0.75f},
        {-1.0f, 1000, 0.0f, 1.0f},  {2.0f, 250, 0.75f, 0.25f}, {0.0f, 1000, 0.3f, 0.3f},
    };
    CMesh& mesh = *set.GetMeshes()[0];
    for (const Case& c : cases) {
        Record(0).uvScrollU = c.speed;
        Record(0).uvScrollV = 0.0f;
        mesh.scrollU = c.start;
        mesh.scrollV = 0.5f;
        set.AdvanceScroll(c.elapsed);
        EXPECT_FLOAT_EQ(mesh.scrollU, c.expected) << c.speed << " " << c.elapsed;
        EXPECT_EQ(mesh.scrollV, 0.5f);
    }
}

TEST_F(MeshTest, AGroupWithoutADrawMaterialFailsTheSetWithAReport) {
    SOwnerDrawState owner;
    // Build takes the groups in order and stops at the one without a material, so mesh a is
    // already made and stays in the set. Success shows in the result, not in whether the set has
    // meshes.
    list->GetDrawGroups()[1]->material = nullptr;
    CMeshSet set;
    EXPECT_FALSE(set.Build(*model.Get(), owner, *list.Get()));
    EXPECT_EQ(set.GetMeshes().size(), 1u);
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:メッシュ【 b 】にマテリアルが存在しません"});
}

// A shadow map that logs its caster draws: instance count (or -1 for a single draw) and the block's
// world translation x.
class CasterLog : public plovengine::IShadowCaster {
public:
    // The -1 cannot be mistaken for an instance count, so a single draw and a batch of one stay
    // apart in the log.
    bool BeginCasterDraw(const IDrawParam& draw, bool instanced) override {
        draws.push_back(instanced ? draw.GetInstanceCount() : -1);
        worldX.push_back(draw.GetWorldMatrix()->m[3][0]);
        return true;
    }
    bool EndCasterDraw() override { return true; }
    std::vector<int32_t> draws;
    std::vector<float> worldX;
};

// All conditions must hold together: the owner casts, the material allows it and is not
// translucent, and alpha is full. A mesh that fails one is skipped, which counts as success, so
// DrawShadow still returns true.
TEST_F(MeshTest, ShadowCastersNeedTheOwnersFlagAnOpaqueMeshAndTheMaterialsConsent) {
    struct Case {
        const char* name;
        bool owner, makeShadow, translucent;
        float alpha;
        bool cast;
    };
    const Case cases[] = {
        {"casting", true, true, false, 1.0f, true},
        {"owner casts no shadow", false, true, false, 1.0f, false},
        {"(nomakeshadow) material", true, false, false, 1.0f, false},
        {"translucent material", true, true, true, 1.0f, false},
        {"alpha 0.999", true, true, false, 0.999f, false},
    };
    for (const Case& c : cases) {
        SOwnerDrawState owner;
        owner.castsShadow = c.owner;
        owner.world = math3d::MakeTranslationMatrix(3, 0, 0);
        Record(0).makeShadow = c.makeShadow;
        Record(0).alphaBlending = c.translucent;
        CMeshSet& set = NewSet(owner);
        set.SetAlpha(c.alpha);
        CasterLog log;
        ASSERT_TRUE(set.GetMeshes()[0]->DrawShadow(log, engine.Get())) << c.name;
        EXPECT_EQ(log.draws, c.cast ? std::vector<int32_t>{-1} : std::vector<int32_t>{}) << c.name;
        if (c.cast) {
            EXPECT_EQ(log.worldX, std::vector<float>{3.0f});
        }
    }
    Record(0).makeShadow = true;
    Record(0).alphaBlending = false;
    std::vector<SOwnerDrawState> owners(130);
    std::vector<CMesh*> batch;
    for (auto& owner : owners) {
        owner.castsShadow = true;
        batch.push_back(NewSet(owner).GetMeshes()[0].get());
    }
    CasterLog log;
    ASSERT_TRUE(plovengine::DrawMeshBatchShadow(batch, log));
    EXPECT_EQ(log.draws, (std::vector<int32_t>{64, 64, 2}));
}

TEST_F(MeshTest, OwnersDifferingInAShadowOrEdgeFlagNeverShareABatch) {
    // A batch draws with its first mesh's owner flags: three owners of one model, the middle one
    // with the flag, must draw exactly one instance with the flag's effect.
    struct Case {
        const char* name;
        bool SOwnerDrawState::*flag;
        int32_t pass;  // -1: the shadow map
    };
    const Case cases[] = {
        {"receives shadows", &SOwnerDrawState::receivesShadow, plovengine::kPassOpaque},
        {"edge", &SOwnerDrawState::edge, plovengine::kPassEdge},
        {"casts a shadow", &SOwnerDrawState::castsShadow, -1},
    };
    for (const Case& c : cases) {
        std::vector<SOwnerDrawState> owners(3);
        owners[1].*c.flag = true;
        CDrawList draws;
        for (SOwnerDrawState& owner : owners) draws.meshes.push_back(NewSet(owner).GetMeshes()[0].get());
        // Owners 0 and 2 are alike and share a run although owner 1 stands between them; owner 1
        // gets a run to itself.
        draws.SortAndBatchMeshes();
        EXPECT_EQ(draws.batches.size(), 2u) << c.name;
        // Counts the instances drawn with the effect; one run for all three owners would give 0 or
        // 3. A run of one mesh is still drawn as instances with a count of 1, not as the single
        // draw that logs -1.
        int32_t affected = 0;
        for (const auto& batch : draws.batches) {
            if (c.pass < 0) {
                CasterLog log;
                ASSERT_TRUE(plovengine::DrawMeshBatchShadow(batch, log)) << c.name;
                for (int32_t n : log.draws) affected += n;
                continue;
            }
            engine->setups.clear();
            ASSERT_TRUE(plovengine::DrawMeshBatch(batch, c.pass, context, engine.Get())) << c.name;
            // The edge pass draws only meshes with the flag, so each setup counts there. In the
            // opaque pass both runs draw, and only the one that receives shadows counts.
            for (const auto& setup : engine->setups)
                if (c.pass == plovengine::kPassEdge || setup.draw.receivesShadows)
                    affected += setup.draw.GetInstanceCount();
        }
        EXPECT_EQ(affected, 1) << c.name;
    }
}

// An empty list gives the default volume. Two spheres of radius 1 at x = -2 and x = 2 span -3 to
// 3, so the result has centre 0 and radius 3. In the last list the second sphere reaches only x =
// 2 and lies inside the first, which comes back unchanged.
TEST(SphereVolumes, MergedSpheresEncloseTheirList) {
    EXPECT_EQ(plovengine::MergeSphereVolumes({}), CSphereVolume());
    const CSphereVolume one(1, 2, 3, 4);
    EXPECT_EQ(plovengine::MergeSphereVolumes({&one, 1}), one);
    const CSphereVolume two[] = {{-2, 0, 0, 1}, {2, 0, 0, 1}};
    EXPECT_EQ(plovengine::MergeSphereVolumes(two), CSphereVolume(0, 0, 0, 3));
    const CSphereVolume inner[] = {{0, 0, 0, 5}, {1, 0, 0, 1}};
    EXPECT_EQ(plovengine::MergeSphereVolumes(inner), CSphereVolume(0, 0, 0, 5));
}

}  // namespace
