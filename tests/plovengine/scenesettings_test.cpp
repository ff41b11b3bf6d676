// The PlovEngine functions for an instance's turn, scale and look, the camera, the scene and
// render settings and the layer state, called as the machine calls them.
#include <bit>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/workerthread.h"
#include "plovengine/scene/app.h"
#include "plovengine/script/plovenginelib.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/plovengine/appfakes.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/plovengine/recordingengine.h"
#include "tools/okbasm/declarations.h"

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using namespace plovengine;

constexpr int32_t kSentinel = 777;
constexpr int32_t kRefSlots = 8;

class SceneSettingsTest : public plovtest::PlovTest {
protected:
    SceneSettingsTest() : arrays(m) {
        mainSystem.Answer(iid::IGraphEngine, engine.Get());
        mainSystem.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
        supplier.mainSystem = &mainSystem;
        supplier.manager = manager.Get();
        CreatePlovEngine(&supplier);
        std::string script = ".main main\n";
        for (int i = 0; i < kRefSlots; ++i) script += ".global int g" + std::to_string(i) + "\n";
        script += ".function void main\n    EndOfFile\n";
        EXPECT_TRUE(m.Load(script));
        ResetGlobals();
        plugin = GetPlovEngine()->CreatePlugin();
        EXPECT_EQ(plugin, 0);
        Scene().SetThreadLoading(false);
    }
    ~SceneSettingsTest() override {
        Open();
        DestroyPlovEngine();
    }

    CScene& Scene() { return *GetPlovEngine()->GetScene(plugin); }
    void ResetGlobals() {
        for (int i = 0; i < kRefSlots; ++i) m.SetGlobal(i, kSentinel);
    }
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(DispatchPlovEngine(&result, function, args), &result);
        return result;
    }
    template <class... A>
    static std::vector<CHLLArg> Args(A&&... args) {
        return dispatchrun::Args(std::forward<A>(args)...);
    }
    CHLLArg I(int32_t v) { return m.Int(v); }
    CHLLArg F(float v) { return arrays.Float(v); }
    CHLLArg B(bool v) {
        m.Vm().Stack().PushBack(v ? 1 : 0);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m.Vm().Stack());
    }
    CHLLArg RF(int32_t slot) { return m.RefGlobalFloat(slot); }
    float G(int32_t slot) { return std::bit_cast<float>(m.Global(slot)); }
    bool Bool(const CHLLValue& v) { return v.type == vormelvm::kTypeBool && v.value != 0; }
    int32_t Int(const CHLLValue& v) { return v.type == vormelvm::kTypeInt ? v.value : -12345; }
    float Float(const CHLLValue& v) {
        return v.type == vormelvm::kTypeFloat ? std::bit_cast<float>(v.value) : -12345.0f;
    }
    int32_t NewInstance(int32_t kind) {
        const int32_t k = Int(Call(kCreateInstance, Args(I(plugin))));
        EXPECT_TRUE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(k), I(kind)))));
        return k;
    }
    int Shown(const std::string& utf8) {
        int n = 0;
        for (const std::string& line : Notices()) n += line.find(utf8) != std::string::npos ? 1 : 0;
        return n;
    }
    // Holds the loader thread until Open, so that the jobs queued meanwhile stay pending.
    void Hold() {
        auto opened = std::make_shared<std::promise<void>>();
        std::shared_future<void> wait = opened->get_future().share();
        GetPlovEngine()->LoaderThread().Push(new thread::CWorkerThread([wait] {
            wait.wait();
            return true;
        }));
        gate = opened;
    }
    void Open() {
        if (gate) {
            gate->set_value();
            gate.reset();
            GetPlovEngine()->LoaderThread().WaitIdle();
        }
    }

    plovtest::CMainSystem mainSystem;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovtest::CFakeTimer timer;
    common::CInterfacePtr<plovtest::CFakeManager> manager{new plovtest::CFakeManager()};
    plovtest::CFakeSupplier supplier;
    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays;
    int32_t plugin = -1;
    std::shared_ptr<std::promise<void>> gate;
};

// Every instance function of the family gets its failure value for a released instance of a
// layer that is there, and writes none of its outputs.
TEST_F(SceneSettingsTest, AMissingInstanceGivesItsFailureValueAndWritesNothing) {
    const int32_t k = NewInstance(1);
    ASSERT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(k)))));
    std::vector<uint32_t> functions;
    for (uint32_t f = kSetInstanceRotationY; f <= kGetInstanceDisplayFlag; ++f) functions.push_back(f);
    for (uint32_t f :
         {kSetInstanceLink, kGetInstanceLink, kGetInstanceShadowRadius, kSetInstanceShadowRadius,
          kSetInstanceFollowSpeedFactor, kGetInstanceFollowSpeedFactor, kGetInstanceUserFlag, kSetInstanceUserFlag})
        functions.push_back(f);
    for (uint32_t f : functions) {
        const vormelvm::SHllFunctionDecl& row = kPlovEngineFunctions[f];
        SCOPED_TRACE(std::string(row.name));
        std::vector<CHLLArg> args;
        int32_t slot = 0;
        for (const std::string& type : okbasm::ParameterTypes(row.params)) {
            if (type == "ref float")
                args.push_back(RF(slot++));
            else if (type == "ref int")
                args.push_back(m.RefGlobalInt(slot++));
            else if (type == "float")
                args.push_back(F(0.0f));
            else if (type == "bool")
                args.push_back(B(true));
            else
                args.push_back(I(args.size() == 1 ? k : 0));
        }
        CHLLValue expected;
        InitFailureValue(expected, f);
        const CHLLValue result = Call(f, std::move(args));
        EXPECT_EQ(result.type, expected.type);
        EXPECT_EQ(result.value, expected.value);
        for (int32_t i = 0; i < slot; ++i) EXPECT_EQ(m.Global(i), kSentinel);
    }
    EXPECT_EQ(Float(Call(kGetInstanceScaleZ, Args(I(plugin), I(k)))), 1.0f);
    EXPECT_EQ(Int(Call(kGetInstanceLink, Args(I(plugin), I(k), I(0)))), -1);
}

TEST_F(SceneSettingsTest, CameraAnglesStayWithinATurn) {
    struct Case {
        uint32_t set, get;
        float given, stored;
    };
    for (const Case& c :
         {Case{kSetCameraYaw, kGetCameraYaw, -30.0f, 330.0f}, Case{kSetCameraYaw, kGetCameraYaw, 720.0f, 0.0f},
          Case{kSetCameraYaw, kGetCameraYaw, 370.0f, 10.0f}, Case{kSetCameraPitch, kGetCameraPitch, 359.5f, 359.5f},
          Case{kSetCameraPitch, kGetCameraPitch, -1e30f, 0.0f}}) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(Bool(Call(c.set, Args(I(plugin), F(c.given)))));
        ASSERT_TRUE(Bool(Call(c.get, Args(I(plugin), RF(0)))));
        EXPECT_GE(G(0), 0.0f);
        EXPECT_LT(G(0), 360.0f);
        if (c.given > -1e29f) {
            EXPECT_FLOAT_EQ(G(0), c.stored);
        }
    }
}

TEST_F(SceneSettingsTest, CameraAxesAreTheRowsOfItsInverseRotation) {
    struct Case {
        uint32_t function;
        float x, y, z;
    };
    for (const Case& c :
         {Case{kGetCameraRight, 1, 0, 0}, Case{kGetCameraUp, 0, 1, 0}, Case{kGetCameraForward, 0, 0, 1}}) {
        SCOPED_TRACE(c.function);
        ASSERT_TRUE(Bool(Call(c.function, Args(I(plugin), RF(0), RF(1), RF(2)))));
        EXPECT_FLOAT_EQ(G(0), c.x);
        EXPECT_FLOAT_EQ(G(1), c.y);
        EXPECT_FLOAT_EQ(G(2), c.z);
    }
    // Turned a quarter about Y, forward points along +x or -x.
    ASSERT_TRUE(Bool(Call(kSetCameraYaw, Args(I(plugin), F(90.0f)))));
    ASSERT_TRUE(Bool(Call(kGetCameraForward, Args(I(plugin), RF(0), RF(1), RF(2)))));
    const math3d::SMatrix r = GetInverseRotationMatrix(Scene().Camera());
    EXPECT_FLOAT_EQ(G(0), r.m[2][0]);
    EXPECT_NEAR(std::fabs(G(0)), 1.0f, 1e-6f);
    EXPECT_NEAR(G(2), 0.0f, 1e-6f);
}

// Setters with an index or a slot: what they answer and what reads back.
TEST_F(SceneSettingsTest, IndexedSettersAnswerAndStoreAsTheirRangesSay) {
    const int32_t k = NewInstance(3);
    using Make = std::function<std::vector<CHLLArg>()>;
    struct Case {
        const char* what;
        uint32_t setter;
        Make set;
        bool answer;
        uint32_t getter;  // 0: nothing to read back
        Make get;
        float readBack;  // through a float or an int answer
    };
    const int32_t p = plugin;
    const Make none;
    const std::vector<Case> cases = {
        {"billboard corner 4", kSetBillboardVertex, [&] { return Args(I(p), I(k), I(4), F(1), F(2), F(3)); }, false, 0,
         none, 0},
        {"billboard corner -1", kSetBillboardVertex, [&] { return Args(I(p), I(k), I(-1), F(1), F(2), F(3)); }, false,
         0, none, 0},
        {"link 16", kSetInstanceLink, [&] { return Args(I(p), I(k), I(16), I(5)); }, true, kGetInstanceLink,
         [&] { return Args(I(p), I(k), I(16)); }, -1},
        {"link 15", kSetInstanceLink, [&] { return Args(I(p), I(k), I(15), I(5)); }, true, kGetInstanceLink,
         [&] { return Args(I(p), I(k), I(15)); }, 5},
        {"shadow split 4", kSetShadowSplit, [&] { return Args(I(p), I(4), F(0.5f)); }, false, kGetShadowSplit,
         [&] { return Args(I(p), I(4)); }, 0.0f},
        {"shadow split 3", kSetShadowSplit, [&] { return Args(I(p), I(3), F(0.5f)); }, true, kGetShadowSplit,
         [&] { return Args(I(p), I(3)); }, 0.5f},
        {"shadow margin 4", kSetShadowMargin, [&] { return Args(I(p), I(4), F(0.5f)); }, false, kGetShadowMargin,
         [&] { return Args(I(p), I(4)); }, 0.0f},
        {"option key 3", kSetOptionKey, [&] { return Args(I(p), I(3), I(1)); }, false, kGetOptionKey,
         [&] { return Args(I(p), I(3)); }, 0},
        {"option key -1", kSetOptionKey, [&] { return Args(I(p), I(-1), I(1)); }, false, kGetOptionKey,
         [&] { return Args(I(p), I(-1)); }, 0},
        {"option key 2", kSetOptionKey, [&] { return Args(I(p), I(2), I(7)); }, true, kGetOptionKey,
         [&] { return Args(I(p), I(2)); }, 7},
        {"occlusion 9", kSetOcclusionValue, [&] { return Args(I(p), I(9), F(0.5f)); }, true, kGetOcclusionValue,
         [&] { return Args(I(p), I(9)); }, 0.0f},
        {"occlusion 8", kSetOcclusionValue, [&] { return Args(I(p), I(8), F(0.5f)); }, true, kGetOcclusionValue,
         [&] { return Args(I(p), I(8)); }, 0.5f},
        {"light param 41", kSetLightParam, [&] { return Args(I(p), I(41), F(9.0f)); }, false, kGetLightParam,
         [&] { return Args(I(p), I(41)); }, 0.0f},
        {"light param -1", kSetLightParam, [&] { return Args(I(p), I(-1), F(9.0f)); }, false, kGetLightParam,
         [&] { return Args(I(p), I(-1)); }, 0.0f},
        {"light param 40", kSetLightParam, [&] { return Args(I(p), I(40), F(9.0f)); }, true, kGetLightParam,
         [&] { return Args(I(p), I(40)); }, 9.0f},
        {"display option 7", kSetDisplayOption, [&] { return Args(I(p), I(7), I(1)); }, false, kGetDisplayOption,
         [&] { return Args(I(p), I(7)); }, 0},
        {"display option 6", kSetDisplayOption, [&] { return Args(I(p), I(6), I(3)); }, true, kGetDisplayOption,
         [&] { return Args(I(p), I(6)); }, 3},
    };
    const SSceneSettings before = Scene().Settings();
    const SInstanceDrawState drawBefore = GetPlovEngine()->GetInstance(plugin, k)->DrawState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bool(Call(c.setter, c.set())), c.answer);
        if (!c.getter) continue;
        const CHLLValue v = Call(c.getter, c.get());
        EXPECT_EQ(v.type == vormelvm::kTypeInt ? static_cast<float>(Int(v)) : Float(v), c.readBack);
    }
    // The refused ones changed nothing.
    EXPECT_EQ(Scene().Settings().optionKeys.size(), 3u);
    EXPECT_EQ(Scene().Settings().shadow.splits.size(), before.shadow.splits.size());
    EXPECT_EQ(Scene().Settings().occlusionValues.size(), 9u);
    EXPECT_EQ(GetPlovEngine()->GetInstance(plugin, k)->DrawState().billboardCorners, drawBefore.billboardCorners);
    EXPECT_EQ(Scene().Settings().lightParams.GetValues()[0], before.lightParams.GetValues()[0]);
}

TEST_F(SceneSettingsTest, ColoursAndProjectionReadBackAsStored) {
    const int32_t k = NewInstance(1);
    ASSERT_TRUE(Bool(Call(kSetInstanceAddColor, Args(I(plugin), I(k), F(0.5f), F(0.5f), F(0.5f)))));
    ASSERT_TRUE(Bool(Call(kGetInstanceAddColor, Args(I(plugin), I(k), RF(0), RF(1), RF(2)))));
    EXPECT_EQ(std::vector<float>({G(0), G(1), G(2)}), std::vector<float>({0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(GetPlovEngine()->GetInstance(plugin, k)->DrawState().addColour[3], 0.0f);

    ASSERT_TRUE(Bool(Call(kSetShadingColour, Args(I(plugin), F(0.1f), F(0.2f), F(0.3f)))));
    ASSERT_TRUE(Bool(Call(kGetShadingColour, Args(I(plugin), RF(3), RF(4), RF(5)))));
    EXPECT_EQ(std::vector<float>({G(3), G(4), G(5)}), std::vector<float>({0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(Scene().Settings().shadingValues[5], 0.0f);
    // An output that is no float variable: false and nothing written.
    ResetGlobals();
    EXPECT_FALSE(Bool(Call(kGetShadingColour, Args(I(plugin), RF(0), I(0), RF(2)))));
    EXPECT_EQ(m.Global(0), kSentinel);

    ASSERT_TRUE(Bool(Call(kSetProjection, Args(I(plugin), F(1280.9f), F(720.2f), F(1.0f), F(100.0f), F(60.0f)))));
    EXPECT_EQ(Scene().Projection().width, 1280);
    EXPECT_EQ(Scene().Projection().height, 720);
    EXPECT_EQ(Scene().Projection().fieldOfView, 60.0f);

    // A missing layer leaves the light colour's outputs as they were.
    ResetGlobals();
    EXPECT_EQ(Call(kGetLightColour, Args(I(5), RF(0), RF(1), RF(2))).type, vormelvm::kTypeVoid);
    EXPECT_EQ(m.Global(0), kSentinel);
    ASSERT_TRUE(Bool(Call(kSetLightColour, Args(I(plugin), F(0.25f), F(0.5f), F(0.75f)))));
    Call(kGetLightColour, Args(I(plugin), RF(0), RF(1), RF(2)));
    EXPECT_EQ(std::vector<float>({G(0), G(1), G(2)}), std::vector<float>({0.25f, 0.5f, 0.75f}));
}

// A value equal to the current one does nothing more.
TEST_F(SceneSettingsTest, TheCurrentValueAgainDoesNothingMore) {
    const int32_t k = NewInstance(1);
    CInstance& instance = *GetPlovEngine()->GetInstance(plugin, k);
    instance.Rotation().matrix.m[3][3] = 5.0f;  // a mark a rebuild would clear
    EXPECT_TRUE(Bool(Call(kSetInstanceRotationX, Args(I(plugin), I(k), F(0.0f)))));
    EXPECT_EQ(instance.Rotation().matrix.m[3][3], 5.0f);
    EXPECT_TRUE(Bool(Call(kSetInstanceRotationX, Args(I(plugin), I(k), F(30.0f)))));
    EXPECT_EQ(instance.Rotation().matrix.m[3][3], 1.0f);

    instance.SetThreadLoading(true);  // the layer's flag is off
    EXPECT_TRUE(Bool(Call(kSetLayerThreadLoading, Args(I(plugin), B(false)))));
    EXPECT_TRUE(instance.GetThreadLoading());
    EXPECT_TRUE(Bool(Call(kSetLayerThreadLoading, Args(I(plugin), B(true)))));
    EXPECT_TRUE(Bool(Call(kGetLayerThreadLoading, Args(I(plugin)))));

    ASSERT_EQ(Scene().GetDrawMode(), 0);
    manager->calls.clear();
    EXPECT_TRUE(Bool(Call(kSetLayerDrawMode, Args(I(plugin), I(0)))));
    EXPECT_EQ(manager->calls,
              std::vector<std::string>({"-" + std::to_string(GetPlovEngine()->GetPlugin(plugin)->GetKey())}));
}

// While a load is pending a change of state is refused and told; a call with nothing to do (a
// resume of a layer that is not suspended, a second suspend) answers true before that test.
TEST_F(SceneSettingsTest, SuspendAndResumeAreRefusedWhileALoadIsPending) {
    Scene().SetThreadLoading(true);
    // A new instance's model load, held on the loader thread until Open.
    const auto holdALoad = [&] {
        const int32_t k = NewInstance(1);
        Hold();
        EXPECT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), m.String("chara\\none")))));
        EXPECT_TRUE(Bool(Call(kIsLayerLoading, Args(I(plugin)))));
    };
    holdALoad();
    EXPECT_TRUE(Bool(Call(kResumeLayer, Args(I(plugin)))));
    EXPECT_FALSE(Bool(Call(kSuspendLayer, Args(I(plugin)))));
    EXPECT_EQ(Shown("スレッドローディング中はサスペンドできません"), 1);
    EXPECT_FALSE(Bool(Call(kIsLayerSuspended, Args(I(plugin)))));
    Open();
    ASSERT_FALSE(Bool(Call(kIsLayerLoading, Args(I(plugin)))));
    EXPECT_TRUE(Bool(Call(kSuspendLayer, Args(I(plugin)))));
    EXPECT_TRUE(Bool(Call(kIsLayerSuspended, Args(I(plugin)))));

    holdALoad();
    EXPECT_TRUE(Bool(Call(kSuspendLayer, Args(I(plugin)))));
    EXPECT_FALSE(Bool(Call(kResumeLayer, Args(I(plugin)))));
    EXPECT_EQ(Shown("スレッドローディング中はレジュームできません"), 1);
    EXPECT_TRUE(Bool(Call(kIsLayerSuspended, Args(I(plugin)))));
    Open();
    // Draw mode 0: nothing to make again.
    EXPECT_TRUE(Bool(Call(kResumeLayer, Args(I(plugin)))));
    EXPECT_FALSE(Bool(Call(kIsLayerSuspended, Args(I(plugin)))));
    EXPECT_EQ(Shown("サスペンド"), 1);
}

TEST_F(SceneSettingsTest, HistogramWithoutADrawnLayerIsFalseWithZeros) {
    const int32_t counts = arrays.Ints({9, 9});
    EXPECT_FALSE(Bool(Call(kGetColourHistogram, Args(I(plugin), arrays.Ref(counts)))));
    const std::vector<int32_t> values = arrays.IntsOf(counts);
    EXPECT_EQ(values, std::vector<int32_t>(256, 0));
    // An argument without an array: false.
    EXPECT_FALSE(Bool(Call(kGetColourHistogram, Args(I(plugin), I(0)))));
}

TEST_F(SceneSettingsTest, SlotCountKeepsFreedSlots) {
    for (int i = 0; i < 3; ++i) NewInstance(0);
    ASSERT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(1)))));
    EXPECT_EQ(Int(Call(kGetInstanceSlotCount, Args(I(plugin)))), 3);
    EXPECT_EQ(Int(Call(kGetInstanceSlotCount, Args(I(9)))), 0);
}

}  // namespace
