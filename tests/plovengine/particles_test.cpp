// Particle effects running: the simulation checked through the billboards' vertices, the
// texture sequences and vertex colours, the draw order, and the effect view's load and sound.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/math/msequencerand.h"
#include "plovengine/draw/renderdevice.h"
#include "plovengine/particles/emittergizmo.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/resource/plovexreader.h"
#include "tests/cg/imagefixtures.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CParticleEffect;
using plovengine::CParticleEffectView;
using plovengine::CParticleEmitter;

// One emitter sub-tree (id 1) of the effect "fx"; body lines are its keys.
std::string OneEmitter(const std::string& body) { return "エミッタリスト\n*\t\"1\"\n" + body; }
std::string Key(const std::string& line) { return "*\t*\t" + line + "\n"; }

class ParticleTest : public plovtest::PlovTest {
protected:
    // Loads the effect from EX text; the textures come from the folder written so far.
    CParticleEffect& Effect(const std::string& text) {
        EXPECT_TRUE(reader.AddFromText("fx", common::Cp932(text)));
        effect = std::make_unique<CParticleEffect>("fx");
        EXPECT_TRUE(effect->Load(reader.GetTree("fx")));
        return *effect;
    }
    plovengine::CGameTextureCache& Textures() {
        if (!textures) textures = std::make_unique<plovengine::CGameTextureCache>(MakeManager(nullptr, true));
        return *textures;
    }
    // Loads, prepares and builds the view at a frame (the camera looks down -Z: right +X, up +Y).
    bool Run(CParticleEffectView& view, float frame, bool playing = false) {
        if (!view.IsReady() && !view.PrepareDevice(&engine)) return false;
        return view.EarlyBuild(frame, effect.get(), host) &&
               view.Build(frame, playing, effect.get(), host, camera, &engine);
    }
    void PutImage(const std::string& name, bool alpha = false) {
        cgfixture::SPNGOptions png;
        if (alpha) png.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        const cgfixture::SImage image = cgfixture::MakePattern(4, 4);
        if (name.ends_with(".png")) PutFolderFile("fx/" + name, cgfixture::MakePNG(image, png));
        if (name.ends_with(".tga")) PutFolderFile("fx/" + name, cgfixture::MakeTGA(image));
        if (name.ends_with(".bmp")) PutFolderFile("fx/" + name, cgfixture::MakeBMP(image));
    }
    // The centres of this frame's quads (corners 0 and 3 are opposite).
    std::vector<math3d::S3D> Centres(const CParticleEffectView& view) const {
        std::vector<math3d::S3D> out;
        for (const auto* b : view.Billboards().Billboards()) {
            const auto& c = b->Corners();
            out.push_back({(c[0].x + c[3].x) / 2, (c[0].y + c[3].y) / 2, (c[0].z + c[3].z) / 2});
        }
        return out;
    }

    void CheckFacingShapeMatrices(const std::string& text);

    plovengine::CPlovEXReader reader;
    std::unique_ptr<CParticleEffect> effect;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    plovtest::CRecordingEngine engine;
    plovengine::SParticleHost host;
    plovengine::SParticleCamera camera;
};

const std::string kPath3 =
    Key("個数 = 3") + Key("寿命 = [100]") + Key("テクスチャ = \"p\"") +
    Key("位置リスト (int f, int i, float x, float y, float z) {\n10, 1, 0, 0, 0\n30, 1, 20, 0, 0\n}");

TEST_F(ParticleTest, BirthsSpreadOverThePathAndQuadsFollowIt) {
    PutImage("p.png");
    Effect(OneEmitter(kPath3));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    ASSERT_EQ(view.Groups().size(), 1u);
    const auto& particles = view.Groups()[0]->particles;
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0]->birthFrame, 10.0f);
    EXPECT_EQ(particles[1]->birthFrame, 20.0f);
    EXPECT_EQ(particles[2]->birthFrame, 30.0f);
    // At frame 25 the first two are born; each stands where the path was at its birth.
    ASSERT_TRUE(Run(view, 25.0f));
    const auto centres = Centres(view);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0].x + centres[1].x, 10.0f);  // 0 and 10, in either depth order
    // Six vertices per quad, corners c0 c1 c2 c1 c3 c2, 88 bytes each, unit size around the centre,
    // written into the device buffer in list order.
    ASSERT_FALSE(engine.vertexBuffers.empty());
    const auto& bytes = engine.vertexBuffers.front()->bytes;
    ASSERT_GE(bytes.size(), 12u * 88u);
    std::vector<plovengine::SParticleVertex> v(12);
    std::memcpy(v.data(), bytes.data(), 12 * 88);
    const float expected[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].position[0] - centres[0].x, expected[k][0]) << k;
        EXPECT_EQ(v[k].position[1] - centres[0].y, expected[k][1]) << k;
        EXPECT_EQ(v[k].uv[0], uv[k][0]);
        EXPECT_EQ(v[k].uv[1], uv[k][1]);
        EXPECT_EQ(v[k].colour2, 0xFFFFFFFFu);
        EXPECT_EQ(v[k].colour3, 0xFFFFFFFFu);
        EXPECT_EQ(v[k].normal[2], -1.0f);
    }
    // The billboards give the same bytes.
    for (size_t q = 0; q < 2; ++q)
        EXPECT_EQ(std::memcmp(view.Billboards().Billboards()[q]->Vertices().data(), &v[6 * q], 6 * 88), 0) << q;
}

// A camera-facing billboard multiplies out only the translation row of its shape product; that row
// and the last column equal, bit for bit, those of the whole product (here taken from the same
// particle turned to another posture type, which multiplies everything out). Particles that turn,
// and particles that do not (no turn is multiplied out then), with offsets of either sign and zero.
TEST_F(ParticleTest, TheFacingShapeMatrixEqualsTheWholeProductBitForBit) {
    const std::string path =
        Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, 0, 0\n30, 1, 5, 5, 5\n}");
    for (const std::string& body :
         {Key("個数 = 50") + Key("寿命 = [40, 20]") + Key("乱数の種 = 7") + Key("オフセットＸ = [0.3, 3]") +
              Key("オフセットＹ = [-1, 5]") + Key("サイズ = [1.5, 1, 0.5, 1]") + Key("Ｘサイズ = [1, 0.5, 2, 0.5]") +
              Key("Ｘ回転角度 = [10, 90, 200, 90]") + Key("Ｙ回転角度 = [-30, 60, 30, 60]") +
              Key("Ｚ回転角度 = [0, 360, 720, 360]") + path,
          Key("個数 = 20") + Key("寿命 = [40, 20]") + Key("乱数の種 = 3") + Key("オフセットＸ = [0, 2]") +
              Key("サイズ = [1.5, 1, 0.5, 1]") + path,
          Key("個数 = 5") + Key("寿命 = [40]") + path}) {
        SCOPED_TRACE(body);
        CheckFacingShapeMatrices(OneEmitter(body));
    }
}

void ParticleTest::CheckFacingShapeMatrices(const std::string& text) {
    Effect(text);
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    host.scale = {1.25f, 0.75f, 1.0f};
    for (float f : {0.0f, 7.5f, 31.0f}) {
        ASSERT_TRUE(Run(view, f));
        for (const auto& particle : view.Groups()[0]->particles) {
            ASSERT_EQ(particle->Emitter().postureType, 1);
            const math3d::SMatrix facing = particle->GetShapeMatrix(f, host);
            particle->OwnEmitter().postureType = 0;
            const math3d::SMatrix whole = particle->GetShapeMatrix(f, host);
            particle->OwnEmitter().postureType = 1;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(std::memcmp(&facing.m[3][k], &whole.m[3][k], 4), 0) << f << " row 3 col " << k;
                EXPECT_EQ(std::memcmp(&facing.m[k][3], &whole.m[k][3], 4), 0) << f << " col 3 row " << k;
            }
            EXPECT_EQ(facing.m[0][1], 0.0f);
            EXPECT_EQ(facing.m[2][2], 1.0f);
        }
    }
}

// A camera-facing billboard's quad equals, bit for bit, the quad of the whole products (shape x
// posture x draw matrix x the move to the particle, each SMatrix::Multiply) for cameras with signed
// zeros, turned ones, and ones whose products overflow or are not numbers.
TEST_F(ParticleTest, AFacingBillboardsQuadIsTheWholeProductsBitForBit) {
    PutImage("p.png");
    Effect(
        OneEmitter(Key("個数 = 30") + Key("寿命 = [40, 20]") + Key("乱数の種 = 5") + Key("テクスチャ = \"p\"") +
                   Key("オフセットＸ = [0.3, 3]") + Key("オフセットＹ = [-1, 5]") + Key("サイズ = [1.5, 1, 0.5, 1]") +
                   Key("Ｚ回転角度 = [0, 0, 90, 180]") +
                   Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, -0, 3\n30, 1, 5, 5, 5\n}")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        math3d::S3D right, up;
    } cameras[] = {
        {{1, 0, 0}, {0, 1, 0}},     {{1, -0.0f, 0}, {-0.0f, 1, -0.0f}}, {{0.6f, 0, -0.8f}, {0, 1, 0}},
        {{3e38f, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, inf, 0}},           {{nan, 0, 0}, {0, 1, 0}},
    };
    host.scale = {1.25f, 0.75f, 1.0f};
    for (const auto& c : cameras) {
        camera.right = c.right;
        camera.up = c.up;
        for (float f : {3.0f, 20.5f}) {
            ASSERT_TRUE(Run(view, f));
            size_t shown = 0;
            for (const auto& particle : view.Groups()[0]->particles) {
                if (!particle->visible) continue;
                ++shown;
                math3d::SMatrix a, b, d;
                math3d::SMatrix::Multiply(a, particle->GetShapeMatrix(f, host),
                                          particle->GetPostureMatrix(f, *effect, host, camera));
                math3d::SMatrix::Multiply(b, a, math3d::SMatrix{});
                const math3d::S3D& w = particle->worldPosition;
                math3d::SMatrix::Multiply(d, b, math3d::MakeTranslationMatrix(w.x, w.y, w.z));
                plovengine::CParticleBillboard whole;
                whole.BuildQuad(d, particle->billboard.GetNormal(), 0);
                EXPECT_EQ(std::memcmp(&whole.Corners(), &particle->billboard.Corners(), sizeof whole.Corners()), 0)
                    << f << " right " << c.right.x << " up " << c.up.y;
            }
            EXPECT_GT(shown, 0u) << f;
        }
    }
}

// A quad's corners are (-1, 1, 0), (1, 1, 0), (-1, -1, 0), (1, -1, 0) through the draw matrix, as
// S3D::TransformCoord makes them, bit for bit: signed zeros, infinities, NaN, tiny values and a w
// that is not 1.
TEST_F(ParticleTest, AQuadsCornersAreThePointsThroughTheDrawMatrix) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    auto rows = [](std::array<float, 16> v) {
        math3d::SMatrix m;
        std::memcpy(m.m, v.data(), sizeof m.m);
        return m;
    };
    const math3d::SMatrix cases[] = {
        rows({1.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1}),
        rows({-0.0f, 2, -0.0f, 0, 0, -0.0f, 0, -0.0f, -0.0f, -0.0f, -0.0f, 0, -0.0f, 0, -0.0f, 1}),
        rows({inf, 0, 1, 0, 0, -inf, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
        rows({1, 0, 0, 0, 0, 1, 0, 0, inf, nan, 1, 0, 1, 2, 3, 1}),
        rows({nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
        rows({tiny, -tiny, 0, 0, tiny, tiny, 0, 0, 0, 0, 1, 0, -tiny, 0, 0, 1}),
        rows({1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 0, 1, 2, 3, 2}),
        rows({1, 2, 3, 1, 4, 5, 6, 0, 0, 0, 1, 0, 1, 2, 3, -1}),
    };
    const math3d::S3D corners[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    for (size_t c = 0; c < std::size(cases); ++c) {
        plovengine::CParticleBillboard b;
        b.BuildQuad(cases[c], {0, 0, -1}, 0);
        for (size_t k = 0; k < 4; ++k) {
            const math3d::S3D want = corners[k].TransformCoord(cases[c]);
            const float got[3] = {b.Corners()[k].x, b.Corners()[k].y, b.Corners()[k].z};
            const float expected[3] = {want.x, want.y, want.z};
            for (size_t i = 0; i < 3; ++i) {
                if (std::isnan(expected[i])) {
                    EXPECT_TRUE(std::isnan(got[i])) << c << " corner " << k << " lane " << i;
                } else {
                    EXPECT_EQ(std::memcmp(&got[i], &expected[i], 4), 0) << c << " corner " << k << " lane " << i;
                }
            }
        }
    }
}

// The particles of a group share one emitter record: a change made through one particle stays its
// own (and stays, write after write), the others and the effect's emitter keep theirs.
TEST_F(ParticleTest, AParticleThatChangesItsEmitterRecordChangesOnlyItsOwn) {
    PutImage("p.png");
    Effect(OneEmitter(kPath3));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    const auto& particles = view.Groups()[0]->particles;
    ASSERT_EQ(particles.size(), 3u);
    const CParticleEmitter& source = *effect->GetEmitter(0);
    particles[1]->OwnEmitter().postureType = source.postureType + 1;
    particles[1]->OwnEmitter().size.start = source.size.start + 2.0f;
    EXPECT_EQ(particles[1]->Emitter().postureType, source.postureType + 1);
    EXPECT_EQ(particles[1]->Emitter().size.start, source.size.start + 2.0f);
    for (size_t k : {size_t{0}, size_t{2}}) {
        EXPECT_EQ(particles[k]->Emitter().postureType, source.postureType) << k;
        EXPECT_EQ(particles[k]->Emitter().size.start, source.size.start) << k;
    }
    EXPECT_EQ(source.postureType, 1);
}

// A particle with a goal is pulled towards the goal emitter's place by its life ratio times the
// influence, shown or hidden.
TEST_F(ParticleTest, AParticleIsPulledTowardsItsGoalEmitterByItsLifeRatio) {
    const std::string point = "位置リスト (int f, int i, float x, float y, float z) {\n0, 1, ";
    Effect("エミッタリスト\n*\t\"1\"\n" + Key("エミッタ名 = \"g\"") + Key("種類 = 3") + Key(point + "8, 0, 0\n}") +
           "*\t\"2\"\n" + Key("寿命 = [100]") + Key("ゴールタイプ = 1") + Key("ゴールエミッタ名 = \"g\"") +
           Key("ゴール影響率 = 0.5") + Key(point + "0, 2, 0\n}"));
    for (bool shown : {true, false}) {
        effect->GetEmitter(1)->visible = shown;
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, nullptr));
        ASSERT_TRUE(Run(view, 50.0f));
        // Life ratio 0.5 x influence 0.5: a quarter of the way from (0, 2, 0) to (8, 0, 0).
        const math3d::S3D p = view.Groups()[1]->particles[0]->worldPosition;
        EXPECT_EQ(p.x, 2.0f) << shown;
        EXPECT_EQ(p.y, 1.5f) << shown;
        EXPECT_EQ(p.z, 0.0f) << shown;
    }
}

TEST_F(ParticleTest, LoopCopiesShowTheirShiftedFrame) {
    PutImage("p.png");
    Effect(OneEmitter(Key("ループコピー数 = 2") + Key("寿命 = [90]") + Key("テクスチャ = \"p\"")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    const auto& group = *view.Groups()[0];
    ASSERT_EQ(group.loopCopies.size(), 2u);
    EXPECT_EQ(group.loopCopies[0]->timeOffset, 30.0f);
    EXPECT_EQ(group.loopCopies[1]->MapFrame(70.0f), 40.0f);
    EXPECT_EQ(group.loopCopies[1]->MapFrame(95.0f), 95.0f);  // outside the range: unchanged
}

TEST_F(ParticleTest, MovementFollowsTheClosedForms) {
    CParticleEmitter e(1, nullptr);
    plovengine::CParticle p;
    p.OwnEmitter() = e;
    p.direction = {1, 0, 0};
    p.speed = 4.0f;
    p.acceleration = -2.0f;
    // Stops after 2 s (frame 66.7 at 0.03 s per frame) at distance 4.
    EXPECT_NEAR(p.GetMovement(66.6667f, 0).x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.GetMovement(200.0f, 0).x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.GetMovement(33.3333f, 0).x, 3.0f, 1e-4f);
    p.speed = 0;
    p.acceleration = 0;
    p.OwnEmitter().freeFall = true;
    for (float f : {10.0f, 50.0f}) {
        const float t = f * 0.03f;
        EXPECT_NEAR(p.GetMovement(f, 0).y, -4.903325f * t * t, 1e-5f) << f;
    }
}

// A group updates its particles four at a time where it can: each particle's life ratio and place
// must be, bit for bit, what its own update makes, through parents and worlds with signed zeros,
// a w that is not 1 and infinities, for braking, curved and overflowing moves, and for the
// particles left over after the last four.
TEST_F(ParticleTest, AGroupsUpdateIsEachParticlesOwnBitForBit) {
    const std::string path =
        Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, -0, 3\n30, 1, 5, 5, 5\n}");
    const std::string moves = Key("速度 = [2, 3]") + Key("加速度 = [-1, 4]") + Key("移動距離 = [1, 4]");
    // Values the text cannot write (exponents) are set on the loaded emitter.
    const struct {
        std::string body;
        void (*edit)(CParticleEmitter&);
    } cases[] = {
        {Key("個数 = 50") + Key("寿命 = [40, 20]") + Key("乱数の種 = 9") + Key("オフセットＸ = [0.3, 3]") + moves +
             Key("移動カーブ = [0, 1.5]") + path,
         nullptr},
        // Some curves take a power: their fours go one by one.
        {Key("個数 = 23") + Key("寿命 = [40, 20]") + Key("乱数の種 = 4") + moves + Key("移動カーブ = [0, 5]") + path,
         nullptr},
        // Death at birth: the ratio is 0.
        {Key("個数 = 8") + Key("寿命 = [0]") + Key("乱数の種 = 2") + moves + path, nullptr},
        // Overflowing starts and moves.
        {Key("個数 = 12") + Key("寿命 = [40]") + Key("乱数の種 = 6") + path,
         [](CParticleEmitter& e) {
             e.speed = {3e38f, 1e38f};
             e.positionKeys[0].x = 3e38f;
             e.positionKeys[0].y = -3e38f;
         }},
    };
    const float inf = std::numeric_limits<float>::infinity();
    auto rows = [](std::array<float, 16> v) {
        math3d::SMatrix m;
        std::memcpy(m.m, v.data(), sizeof m.m);
        return m;
    };
    const math3d::SMatrix matrices[] = {
        math3d::SMatrix{},
        rows({2, 0, -0.0f, 0, 0, -0.5f, 0, 0, -0.0f, 0, 1, 0, 1, 2, -3, 1}),
        rows({1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1, -0.5f, 1, 2, 3, 2}),
        rows({1, 0, 0, 0, 0, inf, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
    };
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Effect(OneEmitter(c.body));
        if (c.edit) c.edit(*effect->GetEmitter(0));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, nullptr));
        plovengine::CParticleEmitterInstance& group = *view.Groups()[0];
        for (const math3d::SMatrix& world : {matrices[0], matrices[2]}) {
            host.world = world;
            for (size_t k = 0; k < std::size(matrices); ++k) {
                const math3d::SMatrix& parent = matrices[k];
                for (float f : {0.0f, 7.5f, 31.0f, 95.0f}) {
                    group.Update(f, *effect, host, 1.0f, parent);
                    for (size_t i = 0; i < group.particles.size(); ++i) {
                        plovengine::CParticle& particle = *group.particles[i];
                        const float ratio = particle.lifeRatio;
                        const math3d::S3D place = particle.worldPosition;
                        particle.UpdatePosition(f, *effect, host, 1.0f, parent, world, false, k == 0);
                        EXPECT_TRUE(same(ratio, particle.lifeRatio)) << "parent " << k << " frame " << f << " #" << i;
                        EXPECT_TRUE(same(place.x, particle.worldPosition.x) &&
                                    same(place.y, particle.worldPosition.y) && same(place.z, particle.worldPosition.z))
                            << "parent " << k << " frame " << f << " #" << i << ": " << place.x << " "
                            << particle.worldPosition.x;
                    }
                }
            }
        }
    }
}

// A group works out its billboards' sizes, angles and fades four at a time: every vertex must be,
// bit for bit, what each particle makes on its own (a particle with a record of its own takes no
// group values), for sizes and angles interpolated or not, fades in and out, death at birth, and
// sizes and angles too large for the facing shortcut.
TEST_F(ParticleTest, AGroupsBillboardsAreEachParticlesOwnBitForBit) {
    PutImage("p.png");
    const std::string path =
        Key("テクスチャ = \"p\"") +
        Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, -0, 3\n30, 1, 5, 5, 5\n}");
    const std::string fades =
        Key("アルファフェードインフレーム = [5, 6]") + Key("アルファフェードアウトフレーム = [10, 12]");
    // Values the text cannot write (exponents) are set on the loaded emitter.
    const struct {
        std::string body;
        void (*edit)(CParticleEmitter&);
    } cases[] = {
        {Key("個数 = 30") + Key("寿命 = [40, 20]") + Key("乱数の種 = 5") + Key("オフセットＸ = [0.3, 3]") +
             Key("サイズ = [1.5, 1, 0.5, 1]") + Key("Ｘサイズ = [1, 0.5, 2, 0.5, 0]") +
             Key("Ｙサイズ = [0.5, 0.2, 3, 1]") + Key("Ｘ回転角度 = [10, 5, 20, 5, 0]") +
             Key("Ｚ回転角度 = [0, 0, 90, 180]") + fades + path,
         nullptr},
        {Key("個数 = 10") + Key("寿命 = [0]") + Key("乱数の種 = 2") + Key("アルファフェードインフレーム = [3]") + path,
         nullptr},
        // Sizes and angles too large for the facing way, for some particles of a four.
        {Key("個数 = 13") + Key("寿命 = [40, 20]") + Key("乱数の種 = 8") + fades + path,
         [](CParticleEmitter& e) {
             e.size = {1.0f, 0.0f, 1e30f, 2e30f, true};
             e.rotationY = {0.0f, 0.0f, 3e38f, 3e38f, true};
         }},
        // Particle colours that follow each particle's age, not the group's: each list alone.
        {Key("個数 = 9") + Key("寿命 = [40, 20]") + Key("乱数の種 = 3") + fades +
             Key("パーティクル乗算カラーリスト (int f, int i, float r, float g, float b) {\n0, 1, 1, 0.5, 0.25\n30, 1, "
                 "0.25, 1, 0.5\n}") +
             path,
         nullptr},
        {Key("個数 = 9") + Key("寿命 = [40, 20]") + Key("乱数の種 = 3") +
             Key("パーティクル加算カラーリスト (int f, int i, float r, float g, float b) {\n0, 1, 0, 0.1, 0\n30, 1, 0.3, "
                 "0, 0.2\n}") +
             path,
         nullptr},
        // Pulled towards the group's own place.
        {Key("エミッタ名 = \"g\"") + Key("個数 = 9") + Key("寿命 = [40, 20]") + Key("乱数の種 = 4") +
             Key("ゴールタイプ = 1") + Key("ゴールエミッタ名 = \"g\"") + Key("ゴール影響率 = 0.5") + path,
         nullptr},
    };
    host.scale = {1.25f, 0.75f, 1.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Effect(OneEmitter(c.body));
        if (c.edit) c.edit(*effect->GetEmitter(0));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, &Textures()));
        const float frames[] = {0.0f, 3.0f, 20.5f, 45.0f};
        std::vector<std::vector<std::array<plovengine::SParticleVertex, 6>>> grouped;
        std::vector<std::vector<plovengine::SEmitterColor>> groupedAdd;
        for (float f : frames) {
            ASSERT_TRUE(Run(view, f));
            grouped.emplace_back();
            groupedAdd.emplace_back();
            for (const auto* b : view.Billboards().Billboards()) {
                grouped.back().push_back(b->Vertices());
                groupedAdd.back().push_back(b->GetAddColor());
            }
        }
        for (const auto& particle : view.Groups()[0]->particles) particle->OwnEmitter();
        for (size_t i = 0; i < std::size(frames); ++i) {
            ASSERT_TRUE(Run(view, frames[i]));
            const auto& list = view.Billboards().Billboards();
            ASSERT_EQ(list.size(), grouped[i].size()) << frames[i];
            for (size_t q = 0; q < list.size(); ++q) {
                EXPECT_EQ(std::memcmp(list[q]->Vertices().data(), grouped[i][q].data(), sizeof grouped[i][q]), 0)
                    << "frame " << frames[i] << " quad " << q;
                EXPECT_EQ(std::memcmp(&list[q]->GetAddColor(), &groupedAdd[i][q], sizeof groupedAdd[i][q]), 0)
                    << "frame " << frames[i] << " quad " << q;
            }
        }
    }
}

// An independent model of the generator's draws for one particle of a plain emitter: life with a
// spread, then offset X with a spread; every other value has spread 0 and draws nothing.
TEST_F(ParticleTest, SeededDrawsFollowTheGeneratorInOrder) {
    Effect(OneEmitter(Key("乱数の種 = 1234") + Key("寿命 = [50, 10]") + Key("オフセットＸ = [2, 0.5]") +
                      Key("方向タイプ = 1")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    const plovengine::CParticle& p = *view.Groups()[0]->particles[0];
    math::CMSequenceRand model;
    model.Seed(1234);
    const uint32_t lifeWord = model.Next();
    EXPECT_EQ(p.lifetime, 50 + static_cast<int32_t>(lifeWord % 10u) - 5);
    const float u = static_cast<float>(static_cast<double>(model.Next()) * (1.0 / 4294967296.0));
    EXPECT_EQ(p.offset.x, 2.0f + (u - 0.5f) * 0.5f);
    // A spread of 0 draws nothing: the same seed without the offset spread gives the same life.
    plovengine::CPlovEXReader other;
    ASSERT_TRUE(other.AddFromText("fx", common::Cp932(OneEmitter(Key("乱数の種 = 1234") + Key("寿命 = [50, 10]")))));
    CParticleEffect plain("fx");
    ASSERT_TRUE(plain.Load(other.GetTree("fx")));
    CParticleEffectView plainView;
    ASSERT_TRUE(plainView.Load(plain, nullptr));
    EXPECT_EQ(plainView.Groups()[0]->particles[0]->lifetime, p.lifetime);
}

// The top 128 words would round to 1.0f in single precision; u stays below 1.
TEST(ParticleRandom, UnitsStayBelowOne) {
    const float below = std::nextafter(1.0f, 0.0f);
    const struct {
        uint32_t word;
        float unit;
    } cases[] = {{0u, 0.0f}, {0x80000000u, 0.5f}, {0xFFFFFF7Fu, below}, {0xFFFFFF80u, below}, {0xFFFFFFFFu, below}};
    for (const auto& c : cases) {
        const float u = plovengine::CParticleRandom::UnitOf(c.word);
        EXPECT_LT(u, 1.0f) << c.word;
        EXPECT_EQ(u, c.unit) << c.word;
    }
}

TEST_F(ParticleTest, ADeadDetachedParticleStaysDeadWhenItsClockGoesBack) {
    Effect(OneEmitter(Key("生成後インスタンス独立 = 1") + Key("寿命 = [10]") + Key("種類 = 5")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    ASSERT_TRUE(Run(view, 0.0f));
    ASSERT_TRUE(Run(view, 20.0f));  // past its death at frame 10
    const plovengine::CParticle& p = *view.Groups()[0]->particles[0];
    EXPECT_EQ(p.ownFrame, 20.0f);
    ASSERT_TRUE(Run(view, 5.0f));
    EXPECT_EQ(p.ownFrame, 3.4028235e38f);
    EXPECT_FALSE(p.visible);
}

TEST_F(ParticleTest, TextureSequencesAndTheirFrames) {
    PutImage("smoke.png");
    PutImage("smoke_01.tga");
    PutImage("smoke_02.png");
    PutImage("a.bmp");
    PutImage("a.png");
    PutImage("b_01.png");
    Effect(
        "エミッタリスト\n*\t\"1\"\n*\t*\tテクスチャ = \"smoke\"\n*\t\"2\"\n*\t*\tテクスチャ = \"a\"\n"
        "*\t\"3\"\n*\t*\tテクスチャ = \"b\"\n");
    plovengine::CParticleBillboard smoke, a, b;
    ASSERT_TRUE(smoke.LoadTextures(*effect, 0, Textures()));
    ASSERT_EQ(smoke.GetTextureCount(), 3);
    ASSERT_TRUE(a.LoadTextures(*effect, 1, Textures()));
    ASSERT_EQ(a.GetTextureCount(), 1);
    EXPECT_NE(a.GetTexture(0)->GetName().find(".bmp"), std::string::npos);
    // Only b_01: the base is reported missing, the sequence still holds b_01.
    ASSERT_TRUE(b.LoadTextures(*effect, 2, Textures()));
    EXPECT_EQ(b.GetTextureCount(), 1);
    const auto reported = Notices();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("【 fx\\b.png 】"), std::string::npos) << reported[0];
    // Age mod 3; a negative age shows the first texture.
    plovengine::CParticleBillboardList list;
    for (const auto& [age, index] :
         std::vector<std::pair<float, int32_t>>{{0.0f, 0}, {4.7f, 1}, {8.0f, 2}, {-3.0f, 0}}) {
        smoke.Add({}, {}, {1, 1, 1, 1}, {}, 1.0f, true, 0.0f, list, age);
        EXPECT_EQ(smoke.GetFrameIndex(), index) << age;
    }
    EXPECT_FALSE(smoke.LoadTextures(*effect, 3, Textures()));
}

// Every particle of an emitter looks for its texture: a missing one is told once, as a file of the
// game (folder, backslash, name and extension), however many particles, loop copies and loads of
// the effect miss it; a file that is there but does not load is the one named.
TEST_F(ParticleTest, AMissingTextureIsToldOnceAsAFileOfTheGame) {
    PutFolderFile("fx/broken.tga", std::vector<uint8_t>{1, 2, 3});
    Effect("エミッタリスト\n*\t\"1\"\n" + Key("個数 = 24") + Key("寿命 = [30]") + Key("テクスチャ = \"spark\"") +
           "*\t\"2\"\n" + Key("個数 = 3") + Key("テクスチャ = \"broken\""));
    for (int load = 0; load < 2; ++load) {
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, &Textures()));
    }
    const auto reported = Notices();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "E:パーティクルビルボードテクスチャ\n【 fx\\spark.png 】\nの読み込みに失敗しました");
    EXPECT_EQ(reported[1], "E:パーティクルビルボードテクスチャ\n【 fx\\broken.tga 】\nの読み込みに失敗しました");
}

// An effect name ending in a two-byte character whose second byte is 0x5C still gets its
// separator before the texture's name.
TEST_F(ParticleTest, AnEffectNameEndingInATwoByteCharacterKeepsItsSeparator) {
    const std::string name = common::Cp932("fx\\表");
    ASSERT_EQ(name.back(), '\\');
    auto archive = MakeArchive({plovtest::QntEntry(name + "\\p.png", plovtest::Solid(4, 4, 1, 2, 3, 255))});
    plovengine::CGameTextureCache cache(MakeManager(archive.Get(), false));
    const plovengine::GameTexturePtr texture = plovengine::CParticleBillboard::FindParticleTexture(name, "p", cache);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetName(), name + "\\p.png");
}

TEST_F(ParticleTest, VertexColoursFollowAlphaAndTheTexturesAlphaChannel) {
    PutImage("plain.png");
    PutImage("alpha.png", true);
    Effect("エミッタリスト\n*\t\"1\"\n*\t*\tテクスチャ = \"plain\"\n*\t\"2\"\n*\t*\tテクスチャ = \"alpha\"\n");
    plovengine::CParticleBillboard plain, alpha;
    ASSERT_TRUE(plain.LoadTextures(*effect, 0, Textures()));
    ASSERT_TRUE(alpha.LoadTextures(*effect, 1, Textures()));
    plovengine::CParticleBillboardList list;
    // The list looks a texture's alpha up once for billboards in a row: the same colours whether
    // the texture changes from one to the next or not.
    for (auto* b : {&plain, &alpha, &alpha, &plain, &plain, &alpha})
        b->Add({}, {}, {1, 1, 1, 1}, {}, 0.5f, true, 0, list, 0);
    EXPECT_EQ(plain.Vertices()[0].colour, 0x7F7F7F7Fu);
    EXPECT_EQ(alpha.Vertices()[0].colour, 0x7FFFFFFFu);
    const std::vector<plovengine::SParticleVertex> written = [&] {
        std::vector<plovengine::SParticleVertex> v(6 * list.Billboards().size());
        list.WriteVertices(v.data());
        return v;
    }();
    for (size_t i = 0; i < list.Billboards().size(); ++i)
        EXPECT_EQ(written[6 * i].colour, list.Billboards()[i] == &plain ? 0x7F7F7F7Fu : 0x7FFFFFFFu) << i;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        plovengine::CParticleBillboard* billboard;
        plovengine::SEmitterColor multiply;
        float alpha;
        uint32_t colour;
    } cases[] = {
        {&plain, {1, 1, 1, 1}, 0.5f, 0x7F7F7F7Fu},
        {&plain, {1, 1, 1, 1}, 1.0f, 0xFFFFFFFFu},
        {&plain, {1, 0, 0, 1}, 0.5f, 0x7F7E0000u},  // (255 x 127) >> 8
        {&alpha, {1, 1, 1, 1}, 0.5f, 0x7FFFFFFFu},
        // NaN and negative channels are 0, channels above 1 are 255, the rest truncated.
        {&alpha, {nan, -1, 2, 1}, 2.0f, 0xFF0000FFu},
        {&alpha, {0.999f, 0.5f, 1.0f, 1}, nan, 0x00FE7FFFu},
        {&plain, {0.999f, 0.5f, 1.0f, 1}, -0.5f, 0x00000000u},
        {&plain, {0.999f, 0.5f, 1.0f, 1}, 3.0f, 0xFFFE7FFFu},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.billboard->GetVertexColor(c.multiply, c.alpha), c.colour)
            << c.multiply[0] << ' ' << c.multiply[1] << ' ' << c.multiply[2] << ' ' << c.alpha;
}

TEST_F(ParticleTest, EqualDepthsDrawInRunsOrderedByAddColour) {
    PutImage("p.png");
    Effect(OneEmitter(Key("テクスチャ = \"p\"")));
    plovengine::CParticleBillboard x, y, z;
    for (auto* b : {&x, &y, &z}) ASSERT_TRUE(b->LoadTextures(*effect, 0, Textures()));
    plovengine::CParticleBillboardList list;
    x.Add({}, {}, {1, 1, 1, 1}, {0.5f, 0, 0, 0}, 1, true, 4.0f, list, 0);
    y.Add({}, {}, {1, 1, 1, 1}, {0.0f, 0, 0, 0}, 1, true, 4.0f, list, 0);
    z.Add({}, {}, {1, 1, 1, 1}, {0.5f, 0, 0, 0}, 1, true, 9.0f, list, 0);
    list.Sort();
    ASSERT_EQ(list.Billboards().size(), 3u);
    EXPECT_EQ(list.Billboards()[0], &z);  // far first
    EXPECT_EQ(list.Billboards()[1], &y);  // then the smaller add colour
    EXPECT_EQ(list.Billboards()[2], &x);
    EXPECT_EQ(list.CountRuns(), (std::vector<int32_t>{1, 1, 1}));
    // z and x share their state once adjacent: one run of two.
    plovengine::CParticleBillboardList joined;
    joined.Append(&z);
    joined.Append(&x);
    EXPECT_EQ(joined.CountRuns(), (std::vector<int32_t>{2}));
}

// The list's own sort gives the order std::stable_sort gives with DrawsBefore, ties kept in list
// order, for lists across its run and merge sizes and its count of distinct keys: depths and add
// colours with many ties, billboards of two texture sequences; signed zeros (equal keys), infinite
// and negative depths; more draw states than the sort ranks (it then compares the records); more
// distinct keys than it lays out in runs, with ties; every key equal; every depth its own, nearest first; NaN depths and add colours in a list that is in
// order otherwise (no billboard draws before an earlier one: the order stays as it is).
TEST_F(ParticleTest, TheListSortIsTheStableOrderOfDrawsBefore) {
    PutImage("p.png");
    PutImage("q.png");
    Effect("エミッタリスト\n*\t\"1\"\n" + Key("テクスチャ = \"p\"") + "*\t\"2\"\n" + Key("テクスチャ = \"q\""));
    math::CMSequenceRand random;
    random.Seed(99);
    enum EKeys {
        kScattered,
        kBlocks,
        kSignedZerosAndInfinities,
        kManyStates,
        kManyDepths,
        kAllEqual,
        kNearestFirst,
        kNaN
    };
    const float kOdd[] = {0.0f, -0.0f, INFINITY, -INFINITY, -2.5f, 1e-40f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const EKeys keys :
         {kScattered, kBlocks, kSignedZerosAndInfinities, kManyStates, kManyDepths, kAllEqual, kNearestFirst, kNaN})
        for (size_t n : {0u, 1u, 15u, 16u, 17u, 33u, 64u, 65u, 100u, 1000u}) {
            SCOPED_TRACE(testing::Message() << n << " keys " << keys);
            std::vector<plovengine::CParticleBillboard> billboards(n);
            plovengine::CParticleBillboardList list;
            for (size_t i = 0; i < n; ++i) {
                auto& b = billboards[i];
                // Blocks of equal keys as the billboards of one emitter give (long runs already in
                // order, next to each other in any order).
                const uint32_t block = static_cast<uint32_t>(i / 37) * 7919u;
                const bool blocks = keys == kBlocks || keys >= kAllEqual;
                const uint32_t texture = keys >= kAllEqual ? 0 : (blocks ? block : random.Next()) % 2;
                ASSERT_TRUE(b.LoadTextures(*effect, static_cast<int32_t>(texture), Textures()));
                float add = static_cast<float>((blocks ? block / 3 : random.Next()) % 3) * 0.25f;
                float depth = static_cast<float>((blocks ? block / 5 : random.Next()) % 4);
                if (keys == kSignedZerosAndInfinities) {
                    depth = kOdd[random.Next() % 6];
                    add = kOdd[random.Next() % 2];
                } else if (keys == kManyStates) {
                    add = static_cast<float>(random.Next() % 100) * 0.01f;
                } else if (keys == kManyDepths) {
                    depth = static_cast<float>(random.Next() % 150) - 75.0f;
                } else if (keys == kAllEqual) {
                    depth = add = 1.0f;
                } else if (keys == kNearestFirst) {
                    depth = static_cast<float>(i);
                } else if (keys == kNaN) {
                    depth = i % 5 == 2 ? nan : -static_cast<float>(i / 3);
                    add = i % 7 == 3 ? nan : 0.0f;
                }
                // Each quad somewhere else, so that the vertices tell the billboards apart.
                const math3d::SMatrix at = math3d::MakeTranslationMatrix(static_cast<float>(i), 0.5f, -1.0f);
                b.Add(at, {0, 0, -1}, {1, 1, 1, 1}, {add, 0, 0, 0}, 1, true, depth, list, 0);
            }
            ASSERT_EQ(list.Billboards().size(), n);
            std::vector<plovengine::CParticleBillboard*> expected = list.Billboards();
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto* a, const auto* b) { return a->DrawsBefore(*b); });
            list.Sort();
            EXPECT_EQ(list.Billboards(), expected);
            // The vertices follow the sorted order, also once sorted again.
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) list.Sort();
                EXPECT_EQ(list.Billboards(), expected);
                // From a 16-byte aligned start the list writes whole 16-byte pieces, from any
                // other start vertex by vertex: the same bytes either way.
                std::vector<plovengine::SParticleVertex> buffer(6 * n + 1);
                for (const size_t shift : {size_t{0}, size_t{8}}) {
                    auto* written =
                        reinterpret_cast<plovengine::SParticleVertex*>(reinterpret_cast<char*>(buffer.data()) + shift);
                    list.WriteVertices(written);
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(std::memcmp(&written[6 * i], expected[i]->Vertices().data(), 6 * 88), 0)
                            << shift << ' ' << i;
                }
            }
        }
}

TEST_F(ParticleTest, AnUnknownBlendTypeDrawsNothingAndTheLayerGoesOn) {
    PutImage("p.png");
    Effect(OneEmitter(Key("テクスチャ = \"p\"") + Key("ブレンドタイプ = 7")));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    ASSERT_TRUE(Run(view, 0.0f));
    plovengine::CRenderContext context;
    for (int32_t pass = 0; pass <= 6; ++pass) EXPECT_TRUE(view.Draw(pass, context, &engine)) << pass;
    for (const auto& call : engine.calls) EXPECT_EQ(call.find("draw"), std::string::npos) << call;
}

// Each blend type picks the engine's blend mode; type 4 also sets the draw block's material
// switch. Type 0 blends only a texture with alpha.
TEST_F(ParticleTest, BlendTypesPickTheEngineBlendAndTypeFourTheMaterialSwitch) {
    PutImage("p.png");
    struct Case {
        int type;
        bool textureAlpha;
        int mode;
        bool materialSwitch;
    };
    const Case cases[] = {{0, false, 0, false}, {0, true, 1, false},  {1, false, 3, false},
                          {2, false, 5, false}, {3, false, 4, false}, {4, false, 4, true}};
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(&engine, true)};
    plovengine::CRenderContext context;
    context.device = &device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        engine.cachedAlpha = c.textureAlpha;
        Effect(OneEmitter(Key("テクスチャ = \"p\"") + Key("ブレンドタイプ = " + std::to_string(c.type))));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, &Textures()));
        ASSERT_TRUE(Run(view, 0.0f));
        engine.calls.clear();
        engine.setups.clear();
        ASSERT_TRUE(view.Draw(4, context, &engine));
        EXPECT_NE(std::find(engine.calls.begin(), engine.calls.end(), "blend " + std::to_string(c.mode)),
                  engine.calls.end());
        EXPECT_EQ(engine.calls.back(), "draw triangles 0 2");
        ASSERT_EQ(engine.setups.size(), 1u);
        EXPECT_EQ(engine.setups[0].draw.materialSwitch, c.materialSwitch);
        EXPECT_FALSE(engine.setups[0].draw.lit);
    }
}

// A switched-on gizmo no longer fails the build: the walk's lines go to a line list drawn over the
// frame (no depth, so the overlay pass only), the same lines the walk gives; switched off, the
// list goes.
TEST_F(ParticleTest, GizmoLinesDrawOverTheFrameWhileSwitchedOn) {
    PutImage("p.png");
    Effect(OneEmitter(kPath3));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    ASSERT_TRUE(Run(view, 20.0f));
    EXPECT_EQ(view.GizmoLines(), nullptr);
    plovengine::CRenderDevice device{common::CInterfacePtr<IGraphEngine>(&engine, true)};
    plovengine::CRenderContext context;
    context.device = &device;
    for (const bool particles : {false, true}) {
        SCOPED_TRACE(particles);
        effect->GetEmitterForEdit(0)->showGizmo = !particles;
        effect->GetEmitterForEdit(0)->showParticleGizmo = particles;
        ASSERT_TRUE(Run(view, 20.0f));
        std::vector<plovengine::SLine> expected;
        ASSERT_TRUE(
            plovengine::DrawEmitterInstanceGizmos(*view.Groups()[0], 20.0f, expected, *effect,
                                                  {camera.view.m[2][0], camera.view.m[2][1], camera.view.m[2][2]}));
        ASSERT_FALSE(expected.empty());
        ASSERT_NE(view.GizmoLines(), nullptr);
        EXPECT_EQ(view.GizmoLines()->GetLineCount(), static_cast<int32_t>(expected.size()));
        EXPECT_FALSE(view.GizmoLines()->GetDepthTest());
        EXPECT_FALSE(view.GizmoLines()->GetDepthWrite());
        for (int32_t pass = 0; pass <= 6; ++pass) {
            engine.calls.clear();
            ASSERT_TRUE(view.Draw(pass, context, &engine)) << pass;
            const bool lines = std::find(engine.calls.begin(), engine.calls.end(),
                                         "lines " + std::to_string(expected.size())) != engine.calls.end();
            EXPECT_EQ(lines, pass == 6) << pass;
        }
    }
    effect->GetEmitterForEdit(0)->showParticleGizmo = false;
    ASSERT_TRUE(Run(view, 20.0f));
    EXPECT_EQ(view.GizmoLines(), nullptr);
}

// Camera emitters: the first whose path runs at the frame leads, else the one whose path ended
// last; one whose path begins later never does, and the camera then stays.
TEST_F(ParticleTest, TheCameraFollowsTheLeadingCameraEmitter) {
    auto camera = [](int id, int first, int last) {
        return "*\t\"" + std::to_string(id) + "\"\n" + Key("種類 = 4") +
               Key("位置リスト (int f, int i, float x, float y, float z) {\n" + std::to_string(first) + ", 1, " +
                   std::to_string(id) + ", 0, 0\n" + std::to_string(last) + ", 1, " + std::to_string(id) + ", 0, 0\n}");
    };
    Effect("エミッタリスト\n" + camera(1, 10, 20) + camera(2, 0, 30) + camera(3, 40, 50));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, &Textures()));
    ASSERT_TRUE(view.HasCamera());
    ASSERT_TRUE(view.PrepareDevice(&engine));
    const struct {
        float frame;
        float x;  // the leading emitter's path, x = its id
    } cases[] = {{5, 2}, {15, 1}, {25, 2}, {35, 2}, {60, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        plovengine::SCameraPose pose;
        bool moved = false;
        ASSERT_TRUE(view.CameraBuild(c.frame, effect.get(), host, pose, moved));
        EXPECT_TRUE(moved);
        EXPECT_EQ(pose.position.x, c.x);
    }
    // Only a path that begins later: the camera stays as it was.
    Effect("エミッタリスト\n" + camera(3, 40, 50));
    CParticleEffectView later;
    ASSERT_TRUE(later.Load(*effect, &Textures()));
    ASSERT_TRUE(later.PrepareDevice(&engine));
    plovengine::SCameraPose pose;
    pose.position = {7, 8, 9};
    bool moved = true;
    ASSERT_TRUE(later.CameraBuild(35.0f, effect.get(), host, pose, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(pose.position.x, 7.0f);
    EXPECT_FALSE(later.CameraBuild(35.0f, nullptr, host, pose, moved));  // no effect
}

// A particle detached after its spawn keeps pace with the frames whether or not a camera emitter
// makes the view move its particles in the camera step as well.
TEST_F(ParticleTest, ADetachedParticlesClockKeepsPaceBesideACameraEmitter) {
    const std::string detached =
        "*\t\"2\"\n" + Key("種類 = 5") + Key("生成後インスタンス独立 = 1") + Key("寿命 = [100]");
    const std::string cameraEmitter = "*\t\"1\"\n" + Key("種類 = 4") +
                                      Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 0, 0, 0\n}");
    for (const bool withCamera : {false, true}) {
        SCOPED_TRACE(withCamera);
        Effect("エミッタリスト\n" + (withCamera ? cameraEmitter : "") + detached);
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, nullptr));
        ASSERT_TRUE(view.PrepareDevice(&engine));
        for (const float frame : {0.0f, 1.0f, 2.0f, 3.0f}) {
            // The renderer's order: the camera step, then the early build and the build.
            plovengine::SCameraPose pose;
            bool moved = false;
            ASSERT_TRUE(view.CameraBuild(frame, effect.get(), host, pose, moved));
            ASSERT_TRUE(Run(view, frame));
        }
        EXPECT_EQ(view.Groups().back()->particles[0]->ownFrame, 3.0f);
    }
}

// The pose: the path point scaled by the instance's x scale alone (an uneven scale shows it),
// turned and moved with the instance; the emitter's rotation, or a look at the target emitter.
TEST_F(ParticleTest, ACameraEmitterPlacesTheCameraWithTheInstance) {
    const std::string path =
        Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 1, 2, 3\n100, 1, 1, 2, 3\n}");
    const std::string look = Key("姿勢タイプ = 4") + Key("ターゲット名 = \"t\"");
    const std::string target = "*\t\"2\"\n" + Key("エミッタ名 = \"t\"") +
                               Key("位置リスト (int f, int i, float x, float y, float z) {\n0, 1, 11, 2, 3\n}");
    host.position = {10, 0, 0};
    host.scale = {2, 5, 7};
    for (const bool looks : {false, true}) {
        SCOPED_TRACE(looks);
        Effect("エミッタリスト\n*\t\"1\"\n" + Key("種類 = 4") + path + (looks ? look + target : ""));
        CParticleEffectView view;
        ASSERT_TRUE(view.Load(*effect, &Textures()));
        ASSERT_TRUE(view.PrepareDevice(&engine));
        plovengine::SCameraPose pose;
        bool moved = false;
        ASSERT_TRUE(view.CameraBuild(50.0f, effect.get(), host, pose, moved));
        ASSERT_TRUE(moved);
        EXPECT_EQ(pose.position.x, 12.0f);
        EXPECT_EQ(pose.position.y, 4.0f);
        EXPECT_EQ(pose.position.z, 6.0f);
        math3d::SMatrix m;
        pose.rotation.ToMatrix(m);
        // Looking along +X: the columns are side (0, 0, -1), up (0, 1, 0) and forward (1, 0, 0).
        const float expected[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m.m[r][c], looks ? expected[r][c] : (r == c ? 1.0f : 0.0f), 1e-6f) << r << c;
    }
}

TEST_F(ParticleTest, AnEmptyEffectBuildsNothing) {
    Effect("ループ開始フレーム = 0\n");
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    ASSERT_TRUE(Run(view, 3.0f));
    EXPECT_TRUE(view.Billboards().Billboards().empty());
    EXPECT_EQ(*view.GetBoundingSphere(), plovengine::CSphereVolume{});
    // Not ready: every step succeeds and does nothing.
    CParticleEffectView idle;
    EXPECT_TRUE(idle.EarlyBuild(1.0f, nullptr, host));
    EXPECT_TRUE(idle.Build(1.0f, true, nullptr, host, camera, nullptr));
}

TEST_F(ParticleTest, TheSoundStartsWhenTheFrameDoesNotRise) {
    EXPECT_EQ(CParticleEffectView::SoundStartMs(3.0f), 100);
    EXPECT_EQ(CParticleEffectView::SoundStartMs(30.0f), 999);
    Effect("ループ開始フレーム = 0\n");
    const uint8_t bytes[3] = {1, 2, 3};
    effect->SetSound(common::CInterfacePtr<IMemory>(new common::CIMemory(bytes, 3)));
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    struct SStep {
        float frame;
        bool playing;
        int32_t starts;
        int32_t ms;
    };
    const SStep steps[] = {
        {3, true, 1, 100}, {4, true, 1, 100}, {4, true, 2, 133}, {30, false, 2, 133}, {1, true, 3, 33}};
    for (const SStep& s : steps) {
        ASSERT_TRUE(Run(view, s.frame, s.playing));
        EXPECT_EQ(view.GetSoundStarts(), s.starts) << s.frame;
        EXPECT_EQ(view.GetLastSoundStartMs(), s.ms) << s.frame;
    }
}

TEST_F(ParticleTest, BadCountsAndReferenceCyclesFailTheLoad) {
    struct SCase {
        const char* what;
        std::string text;
        bool loads;
    };
    const std::string a = "*\t\"1\"\n" + Key("エミッタ名 = \"a\"") + Key("種類 = 2") + Key("参照エミッタ = \"b\"");
    const std::string b = "*\t\"2\"\n" + Key("エミッタ名 = \"b\"") + Key("種類 = 2") + Key("参照エミッタ = \"a\"");
    const std::string self = "*\t\"1\"\n" + Key("エミッタ名 = \"a\"") + Key("種類 = 2") + Key("参照エミッタ = \"a\"");
    const SCase cases[] = {
        {"count -1", OneEmitter(Key("個数 = -1")), true},
        {"count 2^31 - 1", OneEmitter(Key("個数 = 2147483647")), false},
        {"count x loop copies", OneEmitter(Key("個数 = 1000") + Key("寿命 = [10]") + Key("ループコピー数 = 1000")),
         false},
        {"carried cycle", "エミッタリスト\n" + a + b, false},
        {"self reference", "エミッタリスト\n" + self, true},
        {"unknown kind", OneEmitter(Key("種類 = 9")), false},
    };
    for (const SCase& c : cases) {
        Effect(c.text);
        CParticleEffectView view;
        EXPECT_EQ(view.Load(*effect, nullptr), c.loads) << c.what;
    }
}

}  // namespace

namespace {

// Each request is an effect of its own, so that a script editing one instance's emitters leaves
// the other instances of that effect alone; the sound bytes are shared.
TEST_F(ParticleTest, TheResourceManagerMakesAnEffectPerRequestWithItsSound) {
    PutFolderFile("fx/fx.txtex", common::Cp932("エミッタリスト\n*\t\"4\"\n*\t*\t個数 = 2\n"));
    PutFolderFile("fx/fx.wav", std::string("RIFF----"));
    PutFolderFile("bad/bad.txtex", common::Cp932("エミッタリスト\n*\tab\n*\t*\t個数 = 2\n"));
    PutFolderFile("quiet/quiet.txtex", common::Cp932("ループ開始フレーム = 1\n"));
    PutFolderFile("quiet/quiet.wav", std::string());
    plovengine::CResourceManager& m = MakeManager(nullptr, true);
    const auto fx = m.LoadParticleEffect("fx");
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->GetEmitterCount(), 1);
    ASSERT_TRUE(fx->GetSound().IsValid());
    EXPECT_EQ(fx->GetSound()->GetSize(), 8);
    const auto other = m.LoadParticleEffect("fx");
    ASSERT_TRUE(other);
    ASSERT_NE(other.get(), fx.get());
    fx->GetEmitterForEdit(0)->showGizmo = !other->GetEmitter(0)->showGizmo;
    EXPECT_NE(fx->GetEmitter(0)->showGizmo, other->GetEmitter(0)->showGizmo);
    EXPECT_EQ(other->GetSound().Get(), fx->GetSound().Get());
    EXPECT_FALSE(m.LoadParticleEffect("bad"));
    // No tree is no failure: the effect stays empty. An empty sound file gives no sound.
    const auto none = m.LoadParticleEffect("nowhere");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetEmitterCount(), 0);
    EXPECT_EQ(none->GetLoopStartFrame(), -1);
    const auto quiet = m.LoadParticleEffect("quiet");
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->GetSound().IsNull());
}

}  // namespace
