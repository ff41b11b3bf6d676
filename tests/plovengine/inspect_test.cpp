// The inspection functions of the PlovEngine library on a loaded model: queries of the model,
// bounds, light copies, bone settings and groups saved to the bone file, and the debug line
// records of skeletons and bone groups. The game folder holds an archive written by zpkpack.
#include <bit>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfactory.h"
#include "plovengine/model/bonesimulation.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/particles/particlesim.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/scene/app.h"
#include "plovengine/scene/debuglines.h"
#include "plovengine/scene/scene.h"
#include "plovengine/script/plovenginelib.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/plovengine/appfakes.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"
#include "tools/okbasm/declarations.h"

namespace {

using math3d::S3D;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using namespace plovengine;

// Written into the script globals before a call, so an output the call left alone still reads 777
// afterwards. Checks on it compare the integer global, not its float reading.
constexpr int32_t kSentinel = 777;

// Two materials on one texture, two objects (the second an alpha one on material 1), three bones:
// a root with two children.
constexpr char kHero[] = R"pol(pol 5
material "skin"
  texture "tex.png" 1
end
material "cloth"
  texture "tex.png" 1
end
object "body" 0
  vertex 0 0 0 0 1
  vertex 10 0 0 1 1
  vertex 0 40 -20 2 1
  uv 0 0
  face 0 1 2 normal 0 0 1
end
object "cape(alpha)" 1
  vertex 0 0 0 0 1
  vertex -10 0 0 0 1
  vertex 0 -40 0 0 1
  uv 0 0
  face 0 1 2 normal 0 0 1
  face 2 1 0 normal 0 0 1
end
bone "root" 0 -1 0 0 0
bone "a" 1 0 40 0 0
bone "b" 2 0 40 -20 0
)pol";

// Builds a whole engine for each test: an archive with one model and one texture, fake services, a
// script machine for the arguments, and one layer in plugin. The set-up order matters, because
// each step uses what the earlier ones registered, and the destructor takes the steps back in
// reverse.
class InspectTest : public plovtest::PlovTest {
protected:
    // The flag only sets what the debug-mode service answers. It has to be fixed here, before
    // CreatePlovEngine runs in the body, since it decides between archive mode and folder mode for
    // the whole test.
    explicit InspectTest(bool debugMode = false) : arrays(m), debug(debugMode) {
        MakeArchive({plovtest::ZlbEntry("chara\\hero\\hero.pol", plovtest::Pol(kHero)),
                     plovtest::QntEntry("chara\\hero\\tex.png", plovtest::Solid(8, 4, 10, 20, 30, 255))});
        mainSystem.Answer(iid::IGraphEngine, engine.Get());
        mainSystem.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
        mainSystem.Answer(iid::IVormidIni2, static_cast<IVormidIni2*>(&ini));
        // With the debug-mode service answering true the resources run in folder mode.
        mainSystem.Answer(iid::IDebugMode, static_cast<IDebugMode*>(&debug));
        supplier.mainSystem = &mainSystem;
        supplier.manager = manager.Get();
        // The archive's name comes from the process-wide main system's code name (code3D.zpk).
        mainsystem::SetMainSystem(&mainSystem);
        zpkfactory::CreateZPKFactory();
        CreatePlovEngine(&supplier);
        // The script exists for its globals: g0 to g11 are the places that ref arguments point at.
        // They are declared int, so a float output lands there as its bit pattern and G turns it
        // back.
        std::string script = ".main main\n";
        for (int i = 0; i < 12; ++i) script += ".global int g" + std::to_string(i) + "\n";
        script += ".function void main\n    EndOfFile\n";
        EXPECT_TRUE(m.Load(script));
        for (int i = 0; i < 12; ++i) m.SetGlobal(i, kSentinel);
        plugin = App().CreatePlugin();
        EXPECT_EQ(plugin, 0);
        // The tests read the model directly after kLoadInstance returns, so loading must be
        // finished by then and not left to a thread.
        App().GetScene(plugin)->SetThreadLoading(false);
    }
    // The engine goes first, while the archive factory and the main system it was created with
    // still exist. The process-wide pointer is cleared last, because mainSystem is a member and
    // dies right after this body.
    ~InspectTest() override {
        DestroyPlovEngine();
        zpkfactory::DestroyZPKFactory();
        mainsystem::SetMainSystem(nullptr);
    }

    CApp& App() { return *GetPlovEngine(); }
    // Takes its arguments by value, which is enough when the outputs go to script globals: those
    // are read afterwards through G or m.Global. A ref string can only be read back from the
    // argument itself and needs CallWith. Each call also checks that the dispatcher returns the
    // address of the result it was given.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(DispatchPlovEngine(&result, function, args), &result);
        return result;
    }
    // A call whose arguments stay for reading their outputs afterwards.
    CHLLValue CallWith(uint32_t function, std::vector<CHLLArg>& args) {
        CHLLValue result;
        DispatchPlovEngine(&result, function, args);
        return result;
    }
    template <class... A>
    static std::vector<CHLLArg> Args(A&&... args) {
        return dispatchrun::Args(std::forward<A>(args)...);
    }
    CHLLArg I(int32_t v) { return m.Int(v); }
    CHLLArg F(float v) { return arrays.Float(v); }
    // Script strings are Cp932 while the literals in this source are UTF-8, so text with Japanese
    // keywords has to pass through this conversion to be understood.
    CHLLArg S(const std::string& utf8) { return m.String(common::Cp932(utf8)); }
    // The value goes on the machine's stack first because the argument is built from that stack.
    // Doing both in one helper keeps the pair together, whatever order the compiler evaluates the
    // calls inside Args in.
    CHLLArg B(bool v) {
        m.Vm().Stack().PushBack(v ? 1 : 0);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m.Vm().Stack());
    }
    // The string is held by the machine and the argument refers to it, so a test reads the output
    // with GetRefString on the same argument after the call. The text is not converted, and the
    // tests pass plain ASCII.
    CHLLArg RefString(const std::string& text) {
        CHLLValue value;
        value.InitString(text);
        EXPECT_TRUE(value.PushToStack(m.Vm().Stack()));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), m.Vm().Stack());
    }
    CHLLArg RF(int32_t i) { return m.RefGlobalFloat(i); }
    bool Bool(const CHLLValue& v) { return v.type == vormelvm::kTypeBool && v.value != 0; }
    // A result of another type becomes -12345, a number no test expects, so a comparison fails on
    // a wrong type as well as on a wrong value. Float does the same.
    int32_t Int(const CHLLValue& v) { return v.type == vormelvm::kTypeInt ? v.value : -12345; }
    float Float(const CHLLValue& v) {
        return v.type == vormelvm::kTypeFloat ? std::bit_cast<float>(v.value) : -12345.0f;
    }
    // Reinterprets the bits and does not convert the number: a global holding 0x3F800000 reads as
    // 1.0.
    float G(int32_t i) { return std::bit_cast<float>(m.Global(i)); }
    S3D G3(int32_t i) { return {G(i), G(i + 1), G(i + 2)}; }

    // Creates an instance, gives it its kind and, if data is named, loads it. The tests use kind 1
    // for models, 8 for particle effects and 9 for line instances. Returns the instance number,
    // which is also valid without data: such an instance has no model or effect yet.
    int32_t NewInstance(int32_t kind, const std::string& data = "") {
        const int32_t k = Int(Call(kCreateInstance, Args(I(plugin))));
        // The kind comes before the load, since the same kLoadInstance call yields a model or a
        // particle effect depending on it.
        EXPECT_TRUE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(k), I(kind)))));
        if (!data.empty()) {
            // The lambda runs only when the expectation fails, and then adds the notices collected
            // so far to the message, one per line.
            EXPECT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), S(data))))) << [this] {
                std::string all;
                for (const std::string& line : Notices()) all += line + "\n";
                return all;
            }();
        }
        return k;
    }
    // Dereferences without a check, so it is only for instances that exist. Calls with a missing
    // number go through the script functions instead.
    CInstance& At(int32_t k) { return *App().GetInstance(plugin, k); }
    // The bones placed as the model places them, without a motion.
    void Pose(int32_t k) {
        // The model stores each bone's position in model space, while the simulation's bones are
        // placed relative to their parent. A child therefore gets its own position minus its
        // parent's, and the root, with parent -1, keeps its position. Both lists have the same
        // order, so one index serves both.
        auto& bones = At(k).Bones().GetBones();
        const auto& model = At(k).GetPolyData()->GetBones();
        for (size_t i = 0; i < bones.size(); ++i) {
            bones[i].position = model[i].position;
            if (bones[i].parentIndex >= 0)
                bones[i].position = bones[i].position - model[static_cast<size_t>(bones[i].parentIndex)].position;
        }
        // Positions alone change nothing that the drawing and world position functions read; the
        // matrices have to be computed from them again.
        At(k).Bones().UpdateMatrices();
    }

    struct SDebugMode final : IDebugMode {
        explicit SDebugMode(bool on) : on(on) {}
        bool IsDebugMode() override { return on; }
        bool on;
    };
    testing_shell::FakeVormidIni ini;
    plovtest::CMainSystem mainSystem;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovtest::CFakeTimer timer;
    common::CInterfacePtr<plovtest::CFakeManager> manager{new plovtest::CFakeManager()};
    plovtest::CFakeSupplier supplier;
    dispatchrun::CInstalledMachine m;
    // Must stay declared after m: members are built in declaration order and this one takes the
    // machine in its constructor.
    arrayfixture::CArrays arrays;
    int32_t plugin = -1;
    SDebugMode debug;
};

// The same set-up with the debug-mode service answering true, for tests of the EX text functions,
// which need folder mode.
class FolderInspectTest : public InspectTest {
protected:
    FolderInspectTest() : InspectTest(true) {}
};

// Expected values come from two sides: plain numbers worked out from the kHero text, and the
// library's own model data where the loader decides the count, as with vertices, normals and
// meshes.
TEST_F(InspectTest, ModelCountsNamesAndObjects) {
    const int32_t k = NewInstance(1, "chara\\hero");
    const int32_t empty = NewInstance(1);
    auto P = [&](int32_t i) { return Args(I(plugin), I(i)); };
    EXPECT_EQ(Int(Call(kGetMaterialCount, P(k))), 2);
    EXPECT_EQ(Int(Call(kGetBoneCount, P(k))), 3);
    // One face of the body and two of the cape.
    EXPECT_EQ(Int(Call(kGetPolygonCount, P(k))), 3);
    EXPECT_EQ(Int(Call(kGetVertexCount, P(k))), At(k).GetPolyData()->GetVertices().size());
    EXPECT_EQ(Int(Call(kGetNormalCount, P(k))), At(k).GetPolyData()->GetNormalKeys().size());
    const int32_t objects = Int(Call(kGetObjectCount, P(k)));
    // The loop below indexes the meshes by this count, so a mismatch ends the test here.
    ASSERT_EQ(objects, static_cast<int32_t>(At(k).GetPolyData()->GetMeshes().size()));
    // 8 x 4 x 4 x 1.5, the texture both materials use counted once.
    EXPECT_EQ(Int(Call(kGetTextureMemorySize, P(k))), 192);
    EXPECT_EQ(m.Text(Call(kGetModelSummaryText, P(k))), At(k).GetPolyData()->GetDebugText());
    EXPECT_EQ(m.Text(Call(kGetMaterialSummaryText, P(k))), At(k).GetPolyData()->GetMaterialDebugText());

    // Per object, then one past the end: the failure values of the table.
    for (int32_t n = 0; n <= objects; ++n) {
        SCOPED_TRACE(n);
        // For the index one past the end mesh is null, and each line below then expects the
        // failure value: false, -1 or 0, and the name argument still "keep".
        const CPolyMesh* mesh = n < objects ? At(k).GetPolyData()->GetMeshes()[static_cast<size_t>(n)].get() : nullptr;
        std::vector<CHLLArg> args = Args(I(plugin), I(k), I(n), RefString("keep"));
        EXPECT_EQ(Bool(CallWith(kGetObjectName, args)), mesh != nullptr);
        EXPECT_STREQ(args[3].GetRefString()->GetString(), mesh ? mesh->name.c_str() : "keep");
        EXPECT_EQ(Int(Call(kGetObjectMaterial, Args(I(plugin), I(k), I(n)))), mesh ? mesh->materialKey : -1);
        EXPECT_EQ(Int(Call(kGetObjectSecondMaterial, Args(I(plugin), I(k), I(n)))), mesh ? mesh->subMaterial : -1);
        EXPECT_EQ(Int(Call(kGetObjectPolygonCount, Args(I(plugin), I(k), I(n)))), mesh ? mesh->GetFaceCount() : 0);
        // The alpha flag is expected to follow from the object's name: true for "cape(alpha)",
        // false for "body".
        EXPECT_EQ(Bool(Call(kIsObjectAlpha, Args(I(plugin), I(k), I(n)))),
                  mesh && mesh->name.find("(alpha)") != std::string::npos);
    }

    // Names by index: materials in ascending number, bones, parents; out of range writes nothing.
    struct SName {
        uint32_t function;
        int32_t n;
        const char* expected;  // null: false and "keep"
    };
    for (const SName& c : std::vector<SName>{{kGetMaterialName, 0, "skin"},
                                             {kGetMaterialName, 1, "cloth"},
                                             {kGetMaterialName, 2, nullptr},
                                             {kGetMaterialName, -1, nullptr},
                                             {kGetBoneName, 2, "b"},
                                             {kGetBoneName, 3, nullptr}}) {
        SCOPED_TRACE(c.n);
        std::vector<CHLLArg> args = Args(I(plugin), I(k), I(c.n), RefString("keep"));
        EXPECT_EQ(Bool(CallWith(c.function, args)), c.expected != nullptr);
        EXPECT_STREQ(args[3].GetRefString()->GetString(), c.expected ? c.expected : "keep");
    }
    // The sentinel tells the two uses of -1 apart. The root answers true and writes -1 as its
    // parent, while index 3 answers false and must leave 777 in place.
    m.SetGlobal(0, kSentinel);
    EXPECT_TRUE(Bool(Call(kGetBoneParent, Args(I(plugin), I(k), I(2), m.RefGlobalInt(0)))));
    EXPECT_EQ(m.Global(0), 0);
    EXPECT_TRUE(Bool(Call(kGetBoneParent, Args(I(plugin), I(k), I(0), m.RefGlobalInt(0)))));
    EXPECT_EQ(m.Global(0), -1);
    m.SetGlobal(0, kSentinel);
    EXPECT_FALSE(Bool(Call(kGetBoneParent, Args(I(plugin), I(k), I(3), m.RefGlobalInt(0)))));
    EXPECT_EQ(m.Global(0), kSentinel);

    // An instance without a model answers as a missing one.
    EXPECT_EQ(Int(Call(kGetMaterialCount, P(empty))), 0);
    EXPECT_EQ(Int(Call(kGetObjectMaterial, Args(I(plugin), I(empty), I(0)))), -1);
    EXPECT_EQ(m.Text(Call(kGetModelSummaryText, P(empty))), "");
}

TEST_F(InspectTest, BoundsIgnorePlaceTurnAndScale) {
    int32_t k = NewInstance(1, "chara\\hero");
    // Captures k by reference, so assigning another number to k later points the same helper at
    // another instance. Globals 0 to 2 receive the lower corner, 3 to 5 the upper one.
    auto bounds = [&] {
        std::vector<CHLLArg> args = Args(I(plugin), I(k));
        for (int i = 0; i < 6; ++i) args.push_back(RF(i));
        return Bool(Call(kGetInstanceBounds, std::move(args)));
    };
    ASSERT_TRUE(bounds());
    const S3D lo = G3(0), hi = G3(3);
    // Lengths in the model text are scaled by 0.0254 on loading. The cape reaches x = -10 and y =
    // -40, giving -0.254 and -1.016, and the body reaches y = 40, giving 1.016. So the box has to
    // cover both objects.
    EXPECT_NEAR(lo.x, -10 * 0.0254f, 1e-6f);
    EXPECT_NEAR(lo.y, -40 * 0.0254f, 1e-6f);
    EXPECT_NEAR(hi.y, 40 * 0.0254f, 1e-6f);
    At(k).SetPosition(5, 6, 7);
    At(k).SetScale({3, 3, 3});
    At(k).Rotation().angles[0] = 45;
    // Setting the angle alone has no effect until the matrix is rebuilt. Without this the test
    // would not show that the rotation is ignored.
    At(k).Rotation().UpdateMatrix();
    // Clears the first answer, so the comparison below cannot pass on values left over from it.
    // The corners are compared exactly, because place, turn and scale must not enter the
    // calculation at all.
    for (int i = 0; i < 6; ++i) m.SetGlobal(i, kSentinel);
    ASSERT_TRUE(bounds());
    EXPECT_TRUE(G3(0) == lo && G3(3) == hi);

    // A particle effect whose emitters have no particle positions: the empty extent.
    ASSERT_TRUE(App().GetResourceManager()->GetEXInstaller()->GetDataReader()->AddFromText(
        "fx\\spark", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 0\n")));
    const int32_t fx = NewInstance(8, "fx\\spark");
    ASSERT_NE(At(fx).GetParticleEffect(), nullptr);
    k = fx;
    ASSERT_TRUE(bounds());
    // The lower corner above the upper one is what a minimum and maximum search holds before it
    // has seen a point. Callers recognise an empty extent by it, as the function still returns
    // true.
    EXPECT_TRUE(G3(0) == (S3D{FLT_MAX, FLT_MAX, FLT_MAX}));
    EXPECT_TRUE(G3(3) == (S3D{-FLT_MAX, -FLT_MAX, -FLT_MAX}));
    // Neither a model nor an effect: false, nothing written.
    k = NewInstance(1);
    for (int i = 0; i < 6; ++i) m.SetGlobal(i, kSentinel);
    EXPECT_FALSE(bounds());
    EXPECT_EQ(m.Global(0), kSentinel);
}

// First checks GetInstanceBounds with a view built by hand at chosen frames, then the script
// function with the view that the layer's renderer builds. Both must give the same box at frame
// 25.
TEST_F(InspectTest, ParticleBoundsSpanTheLiveParticlesOfTheView) {
    // Three particles born at frames 10, 20 and 30 where the path is then: x = 0, 10 and 20.
    ASSERT_TRUE(App().GetResourceManager()->GetEXInstaller()->GetDataReader()->AddFromText(
        "fx\\path", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t個数 = 3\n*\t*\t寿命 = [100]\n"
                                  "*\t*\tサイズ = [2.5]\n*\t*\t位置リスト (int f, int i, float x, float y, float z) "
                                  "{\n10, 1, 0, 0, 0\n30, 1, 20, 0, 0\n}\n")));
    const int32_t fx = NewInstance(8, "fx\\path");
    const std::shared_ptr<CParticleEffect> effect = At(fx).GetParticleEffect();
    ASSERT_NE(effect, nullptr);
    CParticleEffectView view;
    ASSERT_TRUE(view.Load(*effect, nullptr));
    ASSERT_TRUE(view.PrepareDevice(engine.Get()));
    SParticleHost host;
    SParticleCamera camera;
    // EarlyBuild has to come before Build for the same frame, and the && keeps that order and
    // skips Build when the first step fails.
    auto buildAt = [&](float frame) {
        return view.EarlyBuild(frame, effect.get(), host) &&
               view.Build(frame, false, effect.get(), host, camera, engine.Get());
    };
    struct Case {
        float frame;
        S3D lo, hi;
    };
    // Each live particle widened by its emitter's particle size, 2.5.
    const Case cases[] = {
        {5.0f, {FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}},  // none born yet
        {15.0f, {-2.5f, -2.5f, -2.5f}, {2.5f, 2.5f, 2.5f}},
        {25.0f, {-2.5f, -2.5f, -2.5f}, {12.5f, 2.5f, 2.5f}},
    };
    // The path runs from x = 0 at frame 10 to x = 20 at frame 30. At frame 15 only the particle at
    // x = 0 lives, so the box is -2.5 to 2.5. At frame 25 the one born at x = 10 has joined it, so
    // the upper x is 10 + 2.5 = 12.5. With a life of 100 none has died yet.
    for (const Case& c : cases) {
        ASSERT_TRUE(buildAt(c.frame));
        S3D lo, hi;
        ASSERT_TRUE(GetInstanceBounds(At(fx), lo, hi, &view)) << c.frame;
        EXPECT_TRUE(lo == c.lo && hi == c.hi)
            << c.frame << ": " << lo.x << " " << lo.y << " " << lo.z << " / " << hi.x << " " << hi.y << " " << hi.z;
    }
    // Without its view the extent stays empty.
    S3D lo, hi;
    ASSERT_TRUE(GetInstanceBounds(At(fx), lo, hi));
    EXPECT_TRUE(lo == (S3D{FLT_MAX, FLT_MAX, FLT_MAX}));

    // The script function reads the view the layer's renderer keeps for the instance.
    std::vector<CHLLArg> args = Args(I(plugin), I(fx));
    // The argument list is kept, because the same call is made twice: once before the layer has a
    // renderer and once after its view is built.
    for (int i = 0; i < 6; ++i) args.push_back(RF(i));
    ASSERT_TRUE(Bool(CallWith(kGetInstanceBounds, args)));
    EXPECT_TRUE(G3(0) == (S3D{FLT_MAX, FLT_MAX, FLT_MAX}));  // no renderer yet
    // Choosing this draw mode gives the scene its renderer, which the next assertion confirms.
    ASSERT_TRUE(Bool(Call(kSetLayerDrawMode, Args(I(plugin), I(2)))));
    CScene& scene = *App().GetScene(plugin);
    ASSERT_NE(scene.GetRenderer(), nullptr);
    // The frame must be set before BuildView, since the bounds come from the particles as the view
    // last built them. Frame 25 repeats the third case above.
    At(fx).MotionTime().frame = 25.0f;
    ASSERT_TRUE(scene.BuildView());
    ASSERT_TRUE(Bool(CallWith(kGetInstanceBounds, args)));
    EXPECT_TRUE(G3(0) == (S3D{-2.5f, -2.5f, -2.5f})) << G(0) << " " << G(1) << " " << G(2);
    EXPECT_TRUE(G3(3) == (S3D{12.5f, 2.5f, 2.5f})) << G(3) << " " << G(4) << " " << G(5);
}

// The value at index 3 is traced both ways: 0.75 goes from the scene to the instance, is changed
// there to 0.25 and comes back.
TEST_F(InspectTest, LightIsCopiedBetweenInstanceAndScene) {
    const int32_t k = NewInstance(1);
    // A reference to the scene's own values, so the copy back at the end shows up here without
    // fetching them again.
    auto& scene = App().GetScene(plugin)->Settings().lightParams.GetValues();
    scene[3] = 0.75f;
    ASSERT_EQ(At(k).GetLightParams(), nullptr);
    EXPECT_FALSE(Bool(Call(kCopyInstanceLightToScene, Args(I(plugin), I(k)))));  // it has none yet
    EXPECT_TRUE(Bool(Call(kCopySceneLightToInstance, Args(I(plugin), I(k)))));
    ASSERT_NE(At(k).GetLightParams(), nullptr);
    EXPECT_EQ(At(k).GetLightParams()->GetValues(), scene);
    At(k).EnsureLightParams().GetValues()[3] = 0.25f;
    EXPECT_TRUE(Bool(Call(kCopyInstanceLightToScene, Args(I(plugin), I(k)))));
    EXPECT_EQ(scene[3], 0.25f);
    EXPECT_FALSE(Bool(Call(kCopySceneLightToInstance, Args(I(plugin), I(k + 1)))));
}

TEST_F(InspectTest, BoneSettingsAndGroupsAreEditedAndSaved) {
    const int32_t k = NewInstance(1, "chara\\hero");
    ASSERT_EQ(At(k).Bones().GetBoneCount(), 3);
    // Calls a getter with three float outputs and places them in globals 0 to 2, where G3(0) reads
    // them. It serves bones and groups alike, as both take an index in the same position.
    auto B3 = [&](uint32_t f, int32_t bone) {
        return Bool(Call(f, Args(I(plugin), I(k), I(bone), RF(0), RF(1), RF(2))));
    };
    // Bone index = bone count and -1: false, nothing stored or written.
    for (int32_t bad : {3, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Bool(Call(kSetBoneAngleMin, Args(I(plugin), I(k), I(bad), F(1), F(2), F(3)))));
        EXPECT_FALSE(Bool(Call(kSetBoneMass, Args(I(plugin), I(k), I(bad), F(1)))));
        EXPECT_EQ(Float(Call(kGetBoneMass, Args(I(plugin), I(k), I(bad)))), 0.0f);
        EXPECT_FALSE(Bool(Call(kIsBoneSimulated, Args(I(plugin), I(k), I(bad)))));
        // The check on the sentinel works because no call has written global 0 yet. The successful
        // reads therefore have to stay below this loop.
        EXPECT_FALSE(B3(kGetBoneAngleMax, bad));
        EXPECT_EQ(m.Global(0), kSentinel);
    }
    EXPECT_TRUE(Bool(Call(kSetBoneAngleMin, Args(I(plugin), I(k), I(2), F(-10), F(-20), F(-30)))));
    EXPECT_TRUE(Bool(Call(kSetBoneAngleMax, Args(I(plugin), I(k), I(2), F(10), F(20), F(30)))));
    EXPECT_TRUE(Bool(Call(kSetBoneSimulated, Args(I(plugin), I(k), I(2), B(true)))));
    EXPECT_TRUE(Bool(Call(kSetBoneMass, Args(I(plugin), I(k), I(2), F(2)))));
    EXPECT_TRUE(Bool(Call(kSetBoneDrag, Args(I(plugin), I(k), I(2), F(0.25f)))));
    EXPECT_TRUE(Bool(Call(kSetBoneContactDamping, Args(I(plugin), I(k), I(2), F(0.5f)))));
    ASSERT_TRUE(B3(kGetBoneAngleMin, 2));
    EXPECT_TRUE(G3(0) == (S3D{-10, -20, -30}));
    // Reads bone 1, which no setter touched. It shows the default limit and also that the call for
    // bone 2 changed only that bone.
    ASSERT_TRUE(B3(kGetBoneAngleMax, 1));
    EXPECT_TRUE(G3(0) == (S3D{180, 180, 180}));  // the default
    ASSERT_TRUE(B3(kGetBoneRotation, 0));
    EXPECT_TRUE(G3(0) == (S3D{0, 0, 0}));
    EXPECT_TRUE(Bool(Call(kIsBoneSimulated, Args(I(plugin), I(k), I(2)))));
    EXPECT_EQ(Float(Call(kGetBoneMass, Args(I(plugin), I(k), I(2)))), 2.0f);
    EXPECT_EQ(Float(Call(kGetBoneDrag, Args(I(plugin), I(k), I(2)))), 0.25f);
    EXPECT_EQ(Float(Call(kGetBoneContactDamping, Args(I(plugin), I(k), I(2)))), 0.5f);

    // Three groups told apart by their radius; removing group 0 moves 1 and 2 down.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Bool(Call(kAddBoneGroup, Args(I(plugin), I(k)))));
        // Radii 1, 2 and 3 mark the groups, so after group 0 is removed the radii at indices 0 and
        // 1 must be 2 and 3.
        EXPECT_TRUE(Bool(Call(kSetBoneGroupRadius, Args(I(plugin), I(k), I(i), F(static_cast<float>(i + 1))))));
    }
    EXPECT_EQ(Int(Call(kGetBoneGroupType, Args(I(plugin), I(k), I(1)))), 0);  // defaults
    EXPECT_EQ(Int(Call(kGetBoneGroupBone, Args(I(plugin), I(k), I(1)))), -1);
    EXPECT_TRUE(Bool(Call(kRemoveBoneGroup, Args(I(plugin), I(k), I(0)))));
    // Two groups are left after the first removal, so index 2, valid a moment ago, is now one past
    // the end.
    EXPECT_FALSE(Bool(Call(kRemoveBoneGroup, Args(I(plugin), I(k), I(2)))));
    ASSERT_EQ(Int(Call(kGetBoneGroupCount, Args(I(plugin), I(k)))), 2);
    EXPECT_EQ(Float(Call(kGetBoneGroupRadius, Args(I(plugin), I(k), I(0)))), 2.0f);
    EXPECT_EQ(Float(Call(kGetBoneGroupRadius, Args(I(plugin), I(k), I(1)))), 3.0f);
    EXPECT_TRUE(Bool(Call(kSetBoneGroupType, Args(I(plugin), I(k), I(1), I(1)))));
    EXPECT_TRUE(Bool(Call(kSetBoneGroupBone, Args(I(plugin), I(k), I(1), I(2)))));
    EXPECT_TRUE(Bool(Call(kSetBoneGroupPointP, Args(I(plugin), I(k), I(1), F(1), F(2), F(3)))));
    EXPECT_TRUE(Bool(Call(kSetBoneGroupPointQ, Args(I(plugin), I(k), I(1), F(4), F(5), F(6)))));
    ASSERT_TRUE(B3(kGetBoneGroupPointQ, 1));
    EXPECT_TRUE(G3(0) == (S3D{4, 5, 6}));
    // Bad groups: the table's failure values, nothing written.
    for (int i = 0; i < 3; ++i) m.SetGlobal(i, kSentinel);
    EXPECT_FALSE(B3(kGetBoneGroupPointP, 2));
    EXPECT_EQ(m.Global(0), kSentinel);
    // A missing group answers -1, which differs from 0, the type a new group has.
    EXPECT_EQ(Int(Call(kGetBoneGroupType, Args(I(plugin), I(k), I(-1)))), -1);
    EXPECT_EQ(Float(Call(kGetBoneGroupRadius, Args(I(plugin), I(k), I(2)))), 0.0f);
    EXPECT_FALSE(Bool(Call(kSetBoneGroupBone, Args(I(plugin), I(k), I(2), I(0)))));

    // Saved as chara\hero\hero.bone below the current folder (the game folder); the reader takes
    // back the same settings and groups. Without the folder the save fails.
    const auto saved = std::filesystem::current_path();
    // The bone file is written relative to the current folder, so the process is moved into the
    // game folder for the two saves.
    std::filesystem::current_path(root_);
    // The results are kept and checked only after the old folder is restored. A failing ASSERT
    // returns from the test at once and would leave the whole process in the game folder for the
    // tests that follow.
    const bool withoutFolder = Bool(Call(kSaveBoneFile, Args(I(plugin), I(k))));
    std::filesystem::create_directories(N("chara/hero"));
    const bool written = Bool(Call(kSaveBoneFile, Args(I(plugin), I(k))));
    std::filesystem::current_path(saved);
    EXPECT_FALSE(withoutFolder);
    ASSERT_TRUE(written);
    // Binary mode matters here: the image must arrive byte for byte, without line end conversion.
    std::ifstream in(N("chara/hero/hero.bone"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CBoneSimulation again;
    // Setup with the same model creates the bones first; the file image then supplies their
    // settings and the groups.
    ASSERT_TRUE(again.Setup(At(k).GetPolyData().Get(), *App().GetResourceManager()));
    ASSERT_TRUE(again.ReadBoneFileImage(bytes.data(), bytes.size()));
    // Comparing two images covers every stored field at once. The checks below make sure that
    // edited values are really among them, which equal images alone would not prove.
    EXPECT_EQ(again.MakeBoneFileImage(), At(k).Bones().MakeBoneFileImage());
    EXPECT_EQ(again.GetBones()[2].mass, 2.0f);
    ASSERT_EQ(again.GetGroups().size(), 2u);
    EXPECT_EQ(again.GetGroups()[1].kind, 1);
}

TEST_F(InspectTest, SkeletonAndBoneGroupLinesAreRecords) {
    const int32_t k = NewInstance(1, "chara\\hero");
    const int32_t lines = NewInstance(9);
    // No motion is loaded, so without this the bones would not stand where the model puts them and
    // the coordinates expected below would be wrong.
    Pose(k);
    // The bone's world position: the point through the bone's matrix and the instance's place.
    At(k).SetPosition(1, 0, 0);
    // Bone 1 lies at x = 40 * 0.0254 = 1.016 and the instance at x = 1, so the bone's local point
    // (0, 1, 0) ends at (2.016, 1, 0).
    ASSERT_TRUE(Bool(Call(kGetBoneWorldPosition, Args(I(plugin), I(k), I(1), F(0), F(1), F(0), RF(0), RF(1), RF(2)))));
    EXPECT_NEAR(G(0), 1 + 40 * 0.0254f, 1e-5f);
    EXPECT_NEAR(G(1), 1, 1e-5f);
    // Out of range: true, the point unchanged.
    ASSERT_TRUE(Bool(Call(kGetBoneWorldPosition, Args(I(plugin), I(k), I(3), F(7), F(8), F(9), RF(0), RF(1), RF(2)))));
    EXPECT_TRUE(G3(0) == (S3D{7, 8, 9}));
    // Back to the origin, so that the line coordinates below are those of the model alone.
    At(k).SetPosition(0, 0, 0);

    At(lines).DebugLines().push_back({});  // replaced, not kept
    ASSERT_TRUE(Bool(Call(kDrawSkeletonLines, Args(I(plugin), I(lines), I(k), I(1), I(1)))));
    const std::vector<SLine>& drawn = At(lines).DebugLines();
    // Twelve lines for each of the three bones, in bone order. The one line added before the call
    // is gone.
    ASSERT_EQ(drawn.size(), 36u);
    // Bone A = bone B: A's colour. Others the plain colour at both ends.
    for (size_t i = 0; i < drawn.size(); ++i) {
        const uint32_t colour = i / 12 == 1 ? 0x000000C0u : 0x00C0C0C0u;
        EXPECT_EQ(drawn[i].startColour, colour) << i;
        EXPECT_EQ(drawn[i].endColour, colour) << i;
    }
    // Bone 1 is childless: its tip T is 0.1 along its x axis; the root's tip reaches its last child.
    EXPECT_NEAR(drawn[12 + 8].start.x, 40 * 0.0254f + 0.1f, 1e-5f);
    // Taken by value, because the next call fills the same list again. The last child lies at (40,
    // -20, 0) from the root, a distance of about 44.72, which scaled by 0.0254 gives a tip at x of
    // about 1.136.
    const S3D rootTip = drawn[8].start;
    EXPECT_NEAR(rootTip.x, std::sqrt(40.0f * 40 + 20 * 20) * 0.0254f, 1e-5f);
    // Now A is the root and B is bone 2, whose lines start at 2 * 12 = 24.
    EXPECT_TRUE(Bool(Call(kDrawSkeletonLines, Args(I(plugin), I(lines), I(k), I(0), I(2)))));
    EXPECT_EQ(At(lines).DebugLines()[0].startColour, 0x000000C0u);
    EXPECT_EQ(At(lines).DebugLines()[24].startColour, 0x00FF0000u);
    // A model instance without a model, or a missing line instance: false, the lines stay.
    EXPECT_FALSE(Bool(Call(kDrawSkeletonLines, Args(I(plugin), I(lines), I(lines), I(0), I(0)))));
    EXPECT_FALSE(Bool(Call(kDrawSkeletonLines, Args(I(plugin), I(99), I(k), I(0), I(0)))));
    EXPECT_EQ(At(lines).DebugLines().size(), 36u);

    // Groups: a sphere (three rings of 20), a capsule (six rings and four lines), one on no bone.
    auto& groups = At(k).Bones().GetGroups();
    groups.resize(3);
    groups[0].boneIndex = 0, groups[0].radius = 0.5f;
    groups[1].kind = SBoneGroup::kCapsule, groups[1].boneIndex = 1, groups[1].radius = 0.25f;
    groups[1].second = {1, 0, 0};
    At(lines).SetScale({2, 2, 2});
    // Group 1 is passed as A and group 0 as B, the reverse of their order in the list, so the
    // colours must follow the arguments and not the position.
    ASSERT_TRUE(Bool(Call(kDrawBoneGroupLines, Args(I(plugin), I(lines), I(k), I(1), I(0)))));
    const std::vector<SLine>& g = At(lines).DebugLines();
    // The sphere gives 3 * 20 = 60 lines and the capsule 6 * 20 + 4 = 124. The third group keeps
    // its default bone and adds nothing.
    ASSERT_EQ(g.size(), 60u + 120u + 4u);
    EXPECT_EQ(g[0].startColour, 0x00FFFF40u);   // group 0 is group B
    EXPECT_EQ(g[60].startColour, 0x0040FFFFu);  // group 1 is group A
    EXPECT_NEAR(g[0].start.x, 1.0f, 1e-6f);     // the sphere's radius times the line instance's scale
    EXPECT_TRUE(Bool(Call(kClearInstanceLines, Args(I(plugin), I(lines)))));
    EXPECT_TRUE(At(lines).DebugLines().empty());
    // The arguments are a start point with its colour, then an end point with its colour. The cast
    // is needed because a script int is signed, and the stored colour must still be all 32 bits.
    EXPECT_TRUE(Bool(Call(kAddInstanceLine, Args(I(plugin), I(lines), F(1), F(2), F(3), I(0x11223344), F(4), F(5), F(6),
                                                 I(static_cast<int32_t>(0xFF000000u))))));
    ASSERT_EQ(At(lines).DebugLines().size(), 1u);
    EXPECT_EQ(At(lines).DebugLines()[0].endColour, 0xFF000000u);
    EXPECT_FALSE(Bool(Call(kAddInstanceLine, Args(I(plugin), I(99), F(1), F(2), F(3), I(0), F(4), F(5), F(6), I(0)))));
}

TEST_F(InspectTest, TheEasingCurve) {
    struct SCase {
        float x1, y1, x2, y2, x, expected;
    };
    // With both control points on the diagonal the curve is a straight line and returns x itself.
    // For the bent curve only the ends are tested, since 0 and 1 map to themselves whatever the
    // control points are.
    for (const SCase& c : {SCase{0, 0, 0, 0, 0.3f, 0.3f}, SCase{0.25f, 0.1f, 0.25f, 1, 1, 1},
                           SCase{0, 0, 1, 1, 0.5f, 0.5f}, SCase{0.25f, 0.1f, 0.25f, 1, 0, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Float(Call(kEvaluateCubicBezier, Args(F(c.x1), F(c.y1), F(c.x2), F(c.y2), F(c.x)))), c.expected,
                    1e-6f);
    }
    // The straight curve gives 0.5 at 0.5 already on its first evaluation.
    EXPECT_EQ(CubicBezierEase(0, 0, 1, 1, 0.5f), 0.5f);
}

// In archive mode there is no run-time reader: every EX text function is false and registers
// nothing.
TEST_F(InspectTest, EXTextNeedsFolderMode) {
    const int32_t k = NewInstance(1, "chara\\hero");
    ASSERT_TRUE(App().GetResourceManager()->GetEXInstaller()->GetDataReader()->AddFromText(
        "fx\\spark", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 0\n")));
    // A model and an effect are both loaded before the calls, so a false answer below comes from
    // the mode and not from a missing target.
    const int32_t fx = NewInstance(8, "fx\\spark");
    EXPECT_FALSE(Bool(Call(kApplyModelEXText, Args(S("chara\\hero"), S("スケール = 2\n")))));
    EXPECT_FALSE(Bool(Call(kApplyMotionEXText, Args(S("chara\\hero"), S("walk"), S("スケール = 2\n")))));
    EXPECT_FALSE(Bool(Call(kLoadParticleEffectText, Args(I(plugin), I(fx), S("エミッタリスト\n")))));
    EXPECT_EQ(At(fx).GetParticleEffect()->GetEmitterCount(), 1);
    EXPECT_EQ(App().GetResourceManager()->GetEXInstaller()->GetRuntimeReader(), nullptr);
    (void)k;
}

TEST_F(FolderInspectTest, EXTextReloadsEffectsAndModels) {
    ASSERT_TRUE(App().GetResourceManager()->IsFolderMode());
    const int32_t k = NewInstance(1, "chara\\hero");
    const int32_t fx = NewInstance(8, "fx\\spark");
    const int32_t other = NewInstance(8, "fx\\spark");
    // Held for the whole test to show that a reload changes the existing effect in place: the
    // count read through this pointer goes from 0 to 2.
    const std::shared_ptr<CParticleEffect> effect = At(fx).GetParticleEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetEmitterCount(), 0);  // no EX data of that name yet
    auto* installer = App().GetResourceManager()->GetEXInstaller();

    // A motion-model instance holds no effect: false, nothing registered.
    EXPECT_FALSE(Bool(Call(kLoadParticleEffectText, Args(I(plugin), I(k), S("エミッタリスト\n*\t\"1\"\n")))));
    EXPECT_EQ(installer->GetTree(common::Cp932("chara\\hero")), nullptr);

    const std::string two = "エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 0\n*\t\"2\"\n*\t*\t種類 = 0\n";
    ASSERT_TRUE(Bool(Call(kLoadParticleEffectText, Args(I(plugin), I(fx), S(two)))));
    EXPECT_EQ(effect->GetEmitterCount(), 2);
    // Registered under the name: an instance loading it afterwards reads the new text, one that
    // already shows the effect keeps its own.
    EXPECT_EQ(At(other).GetParticleEffect()->GetEmitterCount(), 0);
    EXPECT_EQ(At(NewInstance(8, "fx\\spark")).GetParticleEffect()->GetEmitterCount(), 2);
    // Text that does not parse: false, the registration and the effect stay.
    EXPECT_FALSE(Bool(Call(kLoadParticleEffectText, Args(I(plugin), I(fx), S("エミッタリスト\n*\t\"1\n{")))));
    EXPECT_EQ(effect->GetEmitterCount(), 2);
    EXPECT_NE(installer->GetTree("fx\\spark"), nullptr);

    // A model that is not loaded: false, but the text is registered under its name.
    EXPECT_FALSE(Bool(Call(kApplyModelEXText, Args(S("chara\\other"), S("スケール = 2\n")))));
    EXPECT_NE(installer->GetTree("chara\\other"), nullptr);
    // The loaded one reads its settings again.
    EXPECT_TRUE(Bool(Call(kApplyModelEXText, Args(S("chara\\hero"), S("スケール = 2\n")))));
    EXPECT_EQ(At(k).GetPolyData()->GetScale(), 2.0f);
    EXPECT_FALSE(Bool(Call(kApplyModelEXText, Args(S("chara\\hero"), S("スケール = \n{")))));
    EXPECT_EQ(At(k).GetPolyData()->GetScale(), 2.0f);
    // The archive holds no motion for this model, so there is no loaded one to read the text
    // again.
    EXPECT_FALSE(Bool(Call(kApplyMotionEXText, Args(S("chara\\hero"), S("walk"), S("スケール = 2\n")))));
}

TEST_F(FolderInspectTest, EmitterReadsAndSwitches) {
    const int32_t fx = NewInstance(8, "fx\\spark");
    ASSERT_TRUE(
        Bool(Call(kLoadParticleEffectText, Args(I(plugin), I(fx), S("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 0\n")))));
    CParticleEffect& effect = *At(fx).GetParticleEffect();
    // A reference into the effect, good only while the emitters are not replaced. No effect text
    // may be loaded below this line.
    CParticleEmitter& e = *effect.GetEmitter(0);
    // Each key is a frame, an integer and a position. Both keys hold the same position, so frame 5
    // between them gives (2, 4, 6) however the values are blended.
    e.positionKeys = {{0, 0, 2, 4, 6}, {10, 0, 2, 4, 6}};
    At(fx).MotionTime().frame = 5;
    auto position = [&](int32_t emitter) {
        return Bool(Call(kGetEmitterPosition, Args(I(plugin), I(fx), I(emitter), RF(0), RF(1), RF(2))));
    };
    ASSERT_TRUE(position(0));
    EXPECT_TRUE(G3(0) == (S3D{2, 4, 6}));
    // Switching the list off leaves its keys in place, but the emitter's position falls back to
    // zero.
    ASSERT_TRUE(Bool(Call(kSetEmitterListSwitch, Args(I(plugin), I(fx), I(0), I(kListPosition), B(false)))));
    ASSERT_TRUE(position(0));
    EXPECT_TRUE(G3(0) == (S3D{0, 0, 0}));
    // List 11 is no list: true, no switch changes, but the effect counts an edit.
    const auto switches = e.listEnabled;
    const int32_t counter = effect.GetChangeCounter();
    EXPECT_TRUE(Bool(Call(kSetEmitterListSwitch, Args(I(plugin), I(fx), I(0), I(11), B(false)))));
    EXPECT_EQ(e.listEnabled, switches);
    // Checks only that the counter grew, not by how much, so the test does not depend on the step.
    EXPECT_GT(effect.GetChangeCounter(), counter);
    // A missing emitter: false, nothing written, the counter raised all the same.
    for (int i = 0; i < 3; ++i) m.SetGlobal(i, kSentinel);
    EXPECT_FALSE(position(1));
    EXPECT_EQ(m.Global(0), kSentinel);
    const int32_t before = effect.GetChangeCounter();
    EXPECT_FALSE(Bool(Call(kSetEmitterGizmo, Args(I(plugin), I(fx), I(1), B(true)))));
    EXPECT_GT(effect.GetChangeCounter(), before);

    EXPECT_TRUE(Bool(Call(kSetEmitterGizmo, Args(I(plugin), I(fx), I(0), B(true)))));
    EXPECT_TRUE(Bool(Call(kSetEmitterParticleGizmo, Args(I(plugin), I(fx), I(0), B(true)))));
    EXPECT_TRUE(e.showGizmo && e.showParticleGizmo);
    ASSERT_TRUE(Bool(Call(kGetEmitterFrameRange, Args(I(plugin), I(fx), I(0), m.RefGlobalInt(0), m.RefGlobalInt(1)))));
    const std::array<int32_t, 2> range = e.GetActiveFrameRange();
    EXPECT_EQ(m.Global(0), range[0]);
    EXPECT_EQ(m.Global(1), range[1]);
    // A non-effect instance has no emitters.
    const int32_t k = NewInstance(1);
    EXPECT_FALSE(Bool(Call(kSetEmitterGizmo, Args(I(plugin), I(k), I(0), B(true)))));
}

// Every function of an instance gets its failure value for an instance number that names none
// (a free slot, one past the table, a negative one), and writes none of its outputs.
TEST_F(InspectTest, AMissingInstanceGivesEveryFunctionItsFailureValue) {
    NewInstance(1, "chara\\hero");
    const int32_t freed = NewInstance(1);
    ASSERT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(freed)))));
    for (int32_t missing : {freed, 50, -1}) {
        for (uint32_t f = 0; f < kFunctionCount; ++f) {
            const vormelvm::SHllFunctionDecl& row = kPlovEngineFunctions[f];
            // The functions are chosen by their declared parameters, so one added to the table is
            // covered without a change here. The second form takes a line instance in the same
            // position, and there that is the number that is missing.
            if (!row.params.starts_with("int plugin, int instance") &&
                !row.params.starts_with("int plugin, int lineInstance"))
                continue;
            if (f == kReleaseInstance) continue;  // releasing a free number changes nothing and is true
            SCOPED_TRACE(testing::Message() << row.name << " " << missing);
            std::vector<CHLLArg> args;
            // Each ref number takes the next global, so after the loop slot is the count of
            // outputs to check. It must not pass the twelve globals the script declares; a
            // function with more would need more of them.
            int32_t slot = 0;
            for (const std::string& type : okbasm::ParameterTypes(row.params)) {
                if (type == "ref int" || type == "ref float" || type == "ref bool") {
                    const int32_t code = type == "ref int"     ? vormelvm::kTypeRefInt
                                         : type == "ref float" ? vormelvm::kTypeRefFloat
                                                               : vormelvm::kTypeRefBool;
                    args.push_back(m.Ref(code, m.Globals(), slot++));
                } else if (type == "ref string") {
                    args.push_back(RefString("keep"));
                } else if (type == "string") {
                    args.push_back(S("x"));
                } else if (type == "float") {
                    args.push_back(F(0.0f));
                } else if (type == "bool") {
                    args.push_back(B(true));
                } else if (type.starts_with("array")) {
                    args.push_back(I(0));
                } else {
                    // The layer, then the missing instance; indices 0 (a bone, group or emitter
                    // that would exist).
                    args.push_back(I(args.empty() ? plugin : args.size() == 1 ? missing : 0));
                }
            }
            for (int i = 0; i < 12; ++i) m.SetGlobal(i, kSentinel);
            CHLLValue expected;
            // The table's own failure value is the expectation: type first, then value. Floats are
            // compared by their bits, and strings by their text, because their value field does
            // not hold the characters.
            InitFailureValue(expected, f);
            const CHLLValue result = CallWith(f, args);
            EXPECT_EQ(result.type, expected.type);
            if (result.type == vormelvm::kTypeString) {
                EXPECT_EQ(m.Text(result), "");
            } else {
                EXPECT_EQ(result.value, expected.value);
            }
            for (int32_t i = 0; i < slot; ++i) EXPECT_EQ(m.Global(i), kSentinel);
            for (CHLLArg& arg : args) {
                if (arg.GetTypeCode() == vormelvm::kTypeRefString) {
                    EXPECT_STREQ(arg.GetRefString()->GetString(), "keep");
                }
            }
        }
    }
}

}  // namespace
