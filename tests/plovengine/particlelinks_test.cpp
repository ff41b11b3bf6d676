// Particles tied to models: polygon particles draw the effect's model as a skinned draw object in
// every pass but the depth pre-pass, with shadows and bounds from it; emitters with a reference
// bone ride on a bone of the linked instance or drive it.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/resource/plovexreader.h"
#include "plovengine/resource/surfacetexture.h"
#include "plovengine/scene/debuglines.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/motionobject.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CParticleEffect;
using plovengine::CParticleEffectView;

std::string Key(const std::string& line) { return "*\t*\t" + line + "\n"; }

// Two bones, a root and an arm 40 units along x; a triangle on each.
constexpr char kModel[] = R"(pol 5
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

// Two polygon particles born at frames 0 and 10 along a path from the origin to z = 10.
std::string PolygonEmitter(const std::string& extra) {
    return "エミッタリスト\n*\t\"1\"\n" + Key("種類 = 1") + Key("個数 = 2") + Key("寿命 = [100]") + extra +
           Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, 0, 0\n10, 1, 0, 0, 10\n}");
}

class ParticleLinkTest : public plovtest::PlovTest {
protected:
    ParticleLinkTest() {
        context.device = &device;
        context.capabilities = {2, 0};
        PutFolderFile("fx/m/m.pol", plovtest::Pol(kModel));
        MakeManager(nullptr, true);
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
    }
    ~ParticleLinkTest() override {
        textures.reset();
        manager.reset();
    }
    CParticleEffect& Effect(const std::string& text) {
        EXPECT_TRUE(reader.AddFromText("fx", common::Cp932(text)));
        effect = std::make_unique<CParticleEffect>("fx");
        EXPECT_TRUE(effect->Load(reader.GetTree("fx")));
        return *effect;
    }
    bool Run(CParticleEffectView& view, float frame) {
        if (!view.IsReady() && !view.PrepareDevice(engine.Get())) return false;
        return view.EarlyBuild(frame, effect.get(), host) &&
               view.Build(frame, false, effect.get(), host, camera, engine.Get(), 16);
    }
    std::vector<std::string> Draw(CParticleEffectView& view, int32_t pass) {
        engine->calls.clear();
        EXPECT_TRUE(view.Draw(pass, context, engine.Get())) << pass;
        return engine->calls;
    }

    plovengine::CPlovEXReader reader;
    std::unique_ptr<CParticleEffect> effect;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    plovengine::CSurfaceTextureCache surfaces;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(engine.Get(), true)};
    plovengine::CRenderContext context;
    plovengine::SParticleHost host;
    plovengine::SParticleCamera camera;
};

// Each live particle places one draw object of the model at its position, far first; they draw
// in every pass but the depth pre-pass.
TEST_F(ParticleLinkTest, PolygonParticlesDrawTheModelWhereTheyAre) {
    Effect(PolygonEmitter(Key("ポリゴン = \"m\"")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, textures.get(), &surfaces));
    ASSERT_TRUE(Run(view, 5.0f));  // the second is not born yet
    ASSERT_EQ(view.PolygonDraws().size(), 1u);
    ASSERT_TRUE(Run(view, 10.0f));
    ASSERT_EQ(view.PolygonDraws().size(), 2u);
    EXPECT_TRUE(view.Billboards().Billboards().empty());
    const auto* far = dynamic_cast<const plovengine::CMotionObject*>(view.PolygonDraws()[0]);
    const auto* near = dynamic_cast<const plovengine::CMotionObject*>(view.PolygonDraws()[1]);
    ASSERT_TRUE(far && near);
    // The view matrix is the identity: depth is z, and the later particle (z = 10) is farther.
    EXPECT_FLOAT_EQ(far->GetDepth(), 10.0f);
    EXPECT_FLOAT_EQ(near->GetDepth(), 0.0f);
    EXPECT_FLOAT_EQ(far->GetOwner().world.m[3][2], 10.0f);
    EXPECT_EQ(far, view.Groups()[0]->particles[1]->GetPolygonObject());
    for (int32_t pass = 0; pass <= 6; ++pass) {
        const std::vector<std::string> calls = Draw(view, pass);
        const bool drew =
            std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("draw", 0) == 0; });
        if (pass == plovengine::kPassDepthPrePass) {
            EXPECT_TRUE(calls.empty());
        }
        if (pass == plovengine::kPassOpaque) {
            EXPECT_TRUE(drew);
        }
    }
    // Hidden, it draws nothing.
    effect->GetEmitterForEdit(0)->visible = false;
    ASSERT_TRUE(Run(view, 10.0f));
    EXPECT_TRUE(view.PolygonDraws().empty());
}

// Shadows come from the particles' models while the emitter casts them: the view then casts,
// draws each model into the shadow map and its bounds cover both.
class CasterCount : public plovengine::IShadowCaster {
public:
    bool BeginCasterDraw(const IDrawParam&, bool) override {
        ++draws;
        return true;
    }
    bool EndCasterDraw() override { return true; }
    int draws = 0;
};

TEST_F(ParticleLinkTest, CastingPolygonParticlesGiveTheViewItsShadowAndBounds) {
    for (const bool cast : {false, true}) {
        SCOPED_TRACE(cast);
        Effect(PolygonEmitter(Key("ポリゴン = \"m\"") + Key(cast ? "影の生成 = 1" : "影の生成 = 0")));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, textures.get(), &surfaces));
        ASSERT_TRUE(Run(view, 10.0f));
        EXPECT_EQ(view.CastsShadow(), cast);
        CasterCount caster;
        ASSERT_TRUE(view.DrawShadow(caster, engine.Get()));
        EXPECT_EQ(caster.draws, cast ? 2 : 0);
        const plovengine::CSphereVolume& bounds = *view.GetBoundingSphere();
        if (!cast) {
            EXPECT_EQ(bounds, plovengine::CSphereVolume{});
            continue;
        }
        const plovengine::CSphereVolume& one = *view.PolygonDraws()[0]->GetBoundingSphere();
        EXPECT_GT(one.radius, 0.0f);
        EXPECT_NEAR(bounds.z, 5.0f, 1e-4f);
        EXPECT_NEAR(bounds.radius, 5.0f + one.radius, 1e-4f);
    }
}

// A polygon particle whose model cannot be read fails the view's load; one without a model name,
// or a view made without the caches a model needs for another kind, is no failure.
TEST_F(ParticleLinkTest, AModelThatDoesNotReadFailsTheLoad) {
    struct Case {
        const char* what;
        std::string extra;
        bool surfaces;
        bool loads;
        size_t draws;
    };
    const Case cases[] = {
        {"missing model", Key("ポリゴン = \"none\""), true, false, 0},
        {"no surface cache", Key("ポリゴン = \"m\""), false, false, 0},
        {"no model named", "", true, true, 0},
        {"model", Key("ポリゴン = \"m\""), true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Effect(PolygonEmitter(c.extra));
        CParticleEffectView view;
        ASSERT_EQ(view.Load(*effect, textures.get(), c.surfaces ? &surfaces : nullptr), c.loads);
        if (!c.loads) continue;
        ASSERT_TRUE(Run(view, 10.0f));
        EXPECT_EQ(view.PolygonDraws().size(), c.draws);
    }
}

// An effect name ending in a two-byte character whose second byte is 0x5C still gets its
// separator before the model's name.
TEST_F(ParticleLinkTest, AnEffectNameEndingInATwoByteCharacterKeepsItsModelsSeparator) {
    const std::string name = common::Cp932("fx\\表");
    ASSERT_EQ(name.back(), '\\');
    auto archive = MakeArchive({plovtest::ZlbEntry(name + "\\m\\m.pol", plovtest::Pol(kModel))});
    textures.reset();
    MakeManager(archive.Get(), false);
    textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
    ASSERT_TRUE(reader.AddFromText("fx", common::Cp932(PolygonEmitter(Key("ポリゴン = \"m\"")))));
    CParticleEffect named(name);
    ASSERT_TRUE(named.Load(reader.GetTree("fx")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(named, textures.get(), &surfaces));
    EXPECT_NE(view.Groups()[0]->particles[0]->GetPolygonObject(), nullptr);
}

// A polygon particle poses its model by the model's motion entry named by the emitter, from the
// entry's start frame on (here frames 10 to 20 of "swing", whose arm moves one unit a frame); a
// name no entry has leaves it unposed.
TEST_F(ParticleLinkTest, APolygonParticleFollowsItsModelsMotionFromTheEntrysStart) {
    std::string mot = "mot 21\nbone \"root\" 0 -1\n";
    for (int f = 0; f < 21; ++f) mot += "key 0 0 0\n";
    mot += "bone \"arm\" 1 0\n";
    for (int f = 0; f < 21; ++f) mot += "key " + std::to_string(40 + f) + " 0 0\n";
    PutFolderFile("fx/m/swing.mot", plovtest::Mot(mot));
    PutFolderFile("fx/m/m.txtex", common::Cp932("モーション\n*\twave\n*\t*\tモーション名 = \"swing\"\n"
                                                "*\t*\tフレーム = [10, 20]\n"));
    textures.reset();
    MakeManager(nullptr, true);
    textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
    for (const char* motion : {"wave", "none"}) {
        SCOPED_TRACE(motion);
        Effect(PolygonEmitter(Key("ポリゴン = \"m\"") + Key(std::string("モーション = \"") + motion + "\"")));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, textures.get(), &surfaces));
        const auto* object =
            dynamic_cast<const plovengine::CMotionObject*>(view.Groups()[0]->particles[0]->GetPolygonObject());
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(Run(view, 0.0f));
        ASSERT_GE(object->GetSkinningMatrices().GetCount(), 2);
        const math3d::SMatrix at0 = object->GetSkinningMatrices()[1];
        ASSERT_TRUE(Run(view, 5.0f));
        const math3d::SMatrix at5 = object->GetSkinningMatrices()[1];
        if (std::string(motion) == "wave") {
            // Five frames later in the motion: five file units (motion positions are scaled).
            EXPECT_NEAR(at5.m[3][0] - at0.m[3][0], 5.0f * plovengine::CMotionFileReader::kPositionScale, 1e-5f);
        } else {
            EXPECT_EQ(at5, at0);
        }
    }
}

// ---- reference bones ---------------------------------------------------------------------------

// The linked instance: model "m" posed by the motion "walk", whose track "arm" is bone 1.
class BoneLinkTest : public ParticleLinkTest {
protected:
    void SetUp() override {
        PutFolderFile("m/m.pol", plovtest::Pol(kModel));
        PutFolderFile("m/walk.mot",
                      plovtest::Mot("mot 2\nbone \"root\" 0 -1\nkey 0 0 0\nbone \"arm\" 1 0\nkey 40 0 0\n"));
        textures.reset();
        MakeManager(nullptr, true);
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        table.SetThreadLoading(false);
        linked = table.Get(table.Create()).get();
        ASSERT_TRUE(linked->SetKind(2));
        ASSERT_TRUE(linked->SetDataName("m", textures.get(), manager.get()));
        ASSERT_TRUE(linked->LoadMotion("walk", manager.get()));
        ASSERT_EQ(linked->GetMotionBoneIndex("arm"), 1);
        linked->SetPosition(100, 0, 0);
        // The arm bent up and lifted, so that its matrix is no plain translation.
        auto& bones = linked->Bones().GetBones();
        ASSERT_EQ(bones.size(), 2u);
        bones[1].rotation = {0, 0, 0.70710678f, 0.70710678f};
        bones[1].position = {40, 5, 0};
        linked->Bones().UpdateMatrices();
    }

    thread::CJobThread loader;
    plovengine::CInstanceTable table{&loader};
    plovengine::CInstance* linked = nullptr;
};

// An emitter with a reference bone moves with the linked instance's bone world matrix; no link
// keeps the instance's matrix, a bone the motion lacks gives the identity.
TEST_F(BoneLinkTest, AnEmitterRidesOnTheLinkedInstancesBone) {
    Effect("エミッタリスト\n*\t\"1\"\n" + Key("種類 = 5") + Key("参照ボーン = \"arm\"") +
           Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 1, 2, 3\n}"));
    host.world = math3d::MakeTranslationMatrix(0, 0, 7);
    struct Case {
        const char* what;
        bool link;
        const char* bone;
        math3d::S3D expected;
    };
    const math3d::S3D onBone = plovengine::GetBoneWorldPosition(*linked, {1, 2, 3}, 1);
    ASSERT_GT(std::fabs(onBone.x - 101.0f), 1.0f);  // the bone really turns and moves the point
    const Case cases[] = {
        {"linked", true, "arm", onBone},
        {"no link", false, "arm", {1, 2, 10}},
        {"bone not in the motion", true, "leg", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effect->GetEmitterForEdit(0)->referenceBone = c.bone;
        host.linked = c.link ? linked : nullptr;
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, nullptr));
        ASSERT_TRUE(Run(view, 0.0f));
        const math3d::S3D& p = view.Groups()[0]->worldPosition;
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
    }
}

// Kind 3 drives the bone: the path point becomes its position, the size factors its scale, and
// the bone matrices are made again. Without a link, or for a bone the motion lacks, nothing moves.
TEST_F(BoneLinkTest, ABoneDrivingEmitterMovesTheLinkedBone) {
    Effect("エミッタリスト\n*\t\"1\"\n" + Key("種類 = 3") + Key("参照ボーン = \"arm\"") +
           Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 1, 2, 3\n10, 1, 11, 2, 3\n}") +
           Key("サイズリスト (int f, int i, float s) {\n0, 1, 2\n}"));
    const math3d::S3D before = linked->Bones().GetBones()[1].position;
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    for (const char* bone : {"leg", "arm"}) {
        effect->GetEmitterForEdit(0)->referenceBone = bone;
        host.linked = nullptr;
        ASSERT_TRUE(Run(view, 5.0f));
        EXPECT_EQ(linked->Bones().GetBones()[1].position, before);
        host.linked = linked;
        ASSERT_TRUE(Run(view, 5.0f));
    }
    const plovengine::SBoneState& arm = linked->Bones().GetBones()[1];
    EXPECT_EQ(arm.position, (math3d::S3D{6, 2, 3}));
    EXPECT_EQ(arm.scale, (math3d::S3D{2, 2, 2}));
    // The matrices follow: the arm's matrix carries the new position under the root's.
    const math3d::SMatrix& m = linked->Bones().GetBoneMatrices()[1];
    EXPECT_NEAR(m.m[3][0], 6.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][1], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2], 4.0f, 1e-4f);
}

}  // namespace
