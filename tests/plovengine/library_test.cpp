// The PlovEngine script library, called as the machine calls it: the dispatcher's numbers and
// failure values, the layer and instance functions, loads by name and motions.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/thread/workerthread.h"
#include "plovengine/resource/exinstaller.h"
#include "plovengine/resource/plovexreader.h"
#include "plovengine/resource/resourcemanager.h"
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

// Every global slot is filled with this before a test runs, so a slot that still holds it
// afterwards proves the call wrote nothing there. It is compared as a raw integer, also for slots
// that a function would fill with float bits.
constexpr int32_t kSentinel = 777;
// The number of script globals that can serve as reference arguments. The layer sweep gives each
// numeric reference parameter of a function its own slot, counting up from 0, so no signature in
// the table may have more than 12 of them unless this grows.
constexpr int32_t kRefSlots = 12;

// Sets up the library around fake main system, engine, timer and manager, an installed machine and
// one layer, then sends calls through the dispatcher with arguments built on the machine's stack.
// Loads run inside the call until a test turns thread loading on; Hold and Release then decide
// when the queued loads may run, so that a test can look at the state in between.
class PlovLibraryTest : public plovtest::PlovTest {
protected:
    // The order matters: the supplier must know the main system and the manager before
    // CreatePlovEngine receives it, and the layer can be created only once the engine exists. The
    // array helper works on the machine, so the machine has to be constructed first.
    PlovLibraryTest() : arrays(m) {
        mainSystem.Answer(iid::IGraphEngine, engine.Get());
        mainSystem.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
        supplier.mainSystem = &mainSystem;
        supplier.manager = manager.Get();
        CreatePlovEngine(&supplier);
        // The script exists for its globals, g0 to g11; its main function ends at once. Tests
        // reach the globals by index, as reference arguments and to read back what a call wrote.
        std::string script = ".main main\n";
        for (int i = 0; i < kRefSlots; ++i) script += ".global int g" + std::to_string(i) + "\n";
        script += ".function void main\n    EndOfFile\n";
        EXPECT_TRUE(m.Load(script));
        for (int i = 0; i < kRefSlots; ++i) m.SetGlobal(i, kSentinel);
        plugin = App().CreatePlugin();
        EXPECT_EQ(plugin, 0);
        // Direct loading makes a load's result and its error notice available as soon as the call
        // returns. Tests of the loader thread switch this on again themselves.
        App().GetScene(plugin)->SetThreadLoading(false);
    }
    // A test that stops early at a failed ASSERT may leave the loader thread blocked. The gate has
    // to be opened first, while the application still exists, because Release waits on that
    // application's loader thread.
    ~PlovLibraryTest() override {
        Release();
        DestroyPlovEngine();
    }

    CApp& App() { return *GetPlovEngine(); }
    CScene& Scene() { return *App().GetScene(plugin); }

    // Besides returning the result, this checks on each call that the dispatcher hands back the
    // very result pointer it was given. The arguments are a copy, so a test that wants to read a
    // reference argument afterwards must keep its own vector and call the dispatcher directly.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(DispatchPlovEngine(&result, function, args), &result);
        return result;
    }
    CHLLArg I(int32_t v) { return m.Int(v); }
    CHLLArg F(float v) { return arrays.Float(v); }
    CHLLArg S(const std::string& utf8) { return m.String(common::Cp932(utf8)); }
    CHLLArg B(bool v) {
        // The argument is constructed from the machine's stack, so the value has to be pushed
        // first, as 1 or 0, and the type code then says that it is a bool.
        m.Vm().Stack().PushBack(v ? 1 : 0);
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m.Vm().Stack());
    }
    // The array as the call passes it (the record keeps a page reference of its own).
    CHLLArg Array(int32_t page) { return arrays.Ref(page); }
    // A string variable passed by reference, holding the text.
    CHLLArg RefString(const std::string& text) {
        CHLLValue value;
        value.InitString(text);
        // The string goes onto the stack before the argument is built, since the constructor takes
        // its content from there. A failed push would leave the argument without its text, hence
        // the check.
        EXPECT_TRUE(value.PushToStack(m.Vm().Stack()));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), m.Vm().Stack());
    }
    // A result of another type reads as false, so a passing EXPECT_TRUE on this proves both the
    // type and the value.
    bool Bool(const CHLLValue& v) { return v.type == vormelvm::kTypeBool && v.value != 0; }
    // A result of another type becomes -12345, which no test expects, so a wrong type fails the
    // comparison instead of passing by chance. Float below does the same.
    int32_t Int(const CHLLValue& v) { return v.type == vormelvm::kTypeInt ? v.value : -12345; }
    // The machine keeps a float as its bit pattern in the integer value field, so it is
    // reinterpreted, not converted: 1.0f is stored as 0x3F800000.
    float Float(const CHLLValue& v) {
        return v.type == vormelvm::kTypeFloat ? std::bit_cast<float>(v.value) : -12345.0f;
    }

    // Returns the slot number, which counts from 0 in a fresh layer. Setting the kind must succeed
    // as well, since the functions under test treat an instance according to its kind.
    int32_t NewInstance(int32_t kind) {
        const int32_t k = Int(Call(kCreateInstance, Args(I(plugin))));
        EXPECT_TRUE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(k), I(kind)))));
        return k;
    }
    // Counts notices, not occurrences: a notice that contains the text twice still adds 1. The
    // notices pile up during a test, so expectations are running totals, such as 1 after a direct
    // failure and 2 after a later one from the loader thread.
    int Shown(const std::string& utf8) {
        int n = 0;
        for (const std::string& line : Notices()) n += line.find(utf8) != std::string::npos ? 1 : 0;
        return n;
    }

    // Holds the loader thread until Release, so that the jobs queued meanwhile stay pending.
    void Hold() {
        auto opened = std::make_shared<std::promise<void>>();
        gate = opened->get_future().share();
        // The job captures its own copy of the shared future, so it does not depend on the
        // fixture's member, which the next Hold overwrites while an earlier job may still be
        // finishing.
        std::shared_future<void> wait = gate;
        App().LoaderThread().Push(new thread::CWorkerThread([wait] {
            wait.wait();
            return true;
        }));
        // Set once the blocking job is queued; from here on the fixture counts as held, and
        // Release or the destructor will open the gate.
        release = opened;
    }
    // Opens the gate and returns only when the loader thread is idle, so every load queued since
    // Hold has run by then. Without a held gate it does nothing, which lets the destructor call it
    // whether or not the test already did.
    void Release() {
        if (release) {
            release->set_value();
            release.reset();
            App().LoaderThread().WaitIdle();
        }
    }

    template <class... A>
    static std::vector<CHLLArg> Args(A&&... args) {
        return dispatchrun::Args(std::forward<A>(args)...);
    }

    // The supplier points to these fakes without owning them. As members they are destroyed after
    // the destructor's body, so they outlive the DestroyPlovEngine call there.
    plovtest::CMainSystem mainSystem;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    plovtest::CFakeTimer timer;
    common::CInterfacePtr<plovtest::CFakeManager> manager{new plovtest::CFakeManager()};
    plovtest::CFakeSupplier supplier;
    // Must stay declared before the array helper, which is constructed from it; members are
    // initialised in the order of their declaration.
    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays;
    // The number of the fixture's one layer, 0 once the constructor has run.
    int32_t plugin = -1;
    std::shared_future<void> gate;
    // Non-null exactly while the loader thread is held. A promise can be fulfilled only once, so
    // whoever sets its value must also reset this pointer.
    std::shared_ptr<std::promise<void>> release;
};

// ---- the frame

TEST_F(PlovLibraryTest, NumbersPastTheTableAreInvalid) {
    // With 248 entries the valid numbers are 0 to 247. The calls below try the first number past
    // the end and -1, which arrives as 4294967295; both give the unset type, which tells an
    // unknown function apart from a known one that failed.
    EXPECT_EQ(kFunctionCount, 248u);
    EXPECT_EQ(Call(248).type, vormelvm::kTypeUnset);
    EXPECT_EQ(Call(static_cast<uint32_t>(-1)).type, vormelvm::kTypeUnset);
    // 247 is dispatched: without an instance it answers its failure value (an empty string).
    const CHLLValue last = Call(247, Args(I(plugin), I(0)));
    EXPECT_EQ(m.Text(last), "");
}

// Every function that takes a layer gets its failure value for a destroyed layer's number, and
// writes none of its outputs.
TEST_F(PlovLibraryTest, AMissingLayerGivesEveryFunctionItsFailureValue) {
    const int32_t k = NewInstance(1);
    // The sweep passes 0 for each plain int and an array holding 0, so instance 0 has to have
    // existed. What is missing is then the layer that went away with it.
    ASSERT_EQ(k, 0);
    ASSERT_TRUE(App().DestroyPlugin(plugin));
    const int32_t strings = arrays.Strings({"a"});
    const int32_t ints = arrays.Ints({0});
    for (uint32_t f = 0; f < kFunctionCount; ++f) {
        const vormelvm::SHllFunctionDecl& row = kPlovEngineFunctions[f];
        // The signature text decides which functions take part: those whose first parameter is the
        // layer number.
        if (!row.params.starts_with("int plugin")) continue;
        SCOPED_TRACE(std::string(row.name));
        std::vector<CHLLArg> args;
        // Gives each numeric reference parameter the next global. A function with three float
        // outputs gets globals 0, 1 and 2, and the counter then says how many of them to check
        // after the call.
        int32_t slot = 0;
        for (const std::string& type : okbasm::ParameterTypes(row.params)) {
            if (type == "ref int" || type == "ref float" || type == "ref bool") {
                const int32_t code = type == "ref int"     ? vormelvm::kTypeRefInt
                                     : type == "ref float" ? vormelvm::kTypeRefFloat
                                                           : vormelvm::kTypeRefBool;
                args.push_back(m.Ref(code, m.Globals(), slot++));
            } else if (type == "ref string") {
                // Reference strings carry their own text instead of using a global, so they are
                // checked separately below by looking for this word.
                args.push_back(RefString("keep"));
            } else if (type == "string") {
                args.push_back(S(""));
            } else if (type == "float") {
                args.push_back(F(0.0f));
            } else if (type == "bool") {
                args.push_back(B(true));
            } else if (type == "array<string>") {
                args.push_back(Array(strings));
            } else if (type.starts_with("array")) {
                args.push_back(Array(ints));
            } else {
                args.push_back(I(0));  // the layer itself is 0, the one destroyed
            }
        }
        CHLLValue expected;
        // The expectation comes from the failure table itself, so the sweep proves that the
        // dispatcher agrees with the table. The fixed values at the end of the test then pin some
        // of the table's entries.
        InitFailureValue(expected, f);
        CHLLValue result;
        DispatchPlovEngine(&result, f, args);
        EXPECT_EQ(result.type, expected.type);
        // Strings are compared by their text and arrays by type alone. The remaining types compare
        // the raw value, which for a float means its exact bits.
        if (result.type == vormelvm::kTypeString) {
            EXPECT_EQ(m.Text(result), "");
        } else if (result.type != vormelvm::kTypeArray) {
            EXPECT_EQ(result.value, expected.value);
        }
        for (int32_t i = 0; i < slot; ++i) EXPECT_EQ(m.Global(i), kSentinel);
        for (CHLLArg& arg : args)
            if (arg.GetTypeCode() == vormelvm::kTypeRefString) {
                EXPECT_STREQ(arg.GetRefString()->GetString(), "keep");
            }
    }
    // Values where the table differs from plain zero.
    CHLLValue v;
    InitFailureValue(v, kCreateInstance);
    // Failure must be -1 here because 0 is a real answer: it is the number of the first instance
    // in a layer.
    EXPECT_EQ(Int(v), -1);
    InitFailureValue(v, kGetInstanceScaleY);
    EXPECT_EQ(Float(v), 1.0f);
    InitFailureValue(v, kGetMotionMode);
    EXPECT_EQ(Int(v), 0);
    InitFailureValue(v, kGetLightColour);
    EXPECT_EQ(v.type, vormelvm::kTypeVoid);
}

TEST_F(PlovLibraryTest, PositionsAreWrittenAndReadBack) {
    const int32_t k = NewInstance(1);
    EXPECT_TRUE(Bool(Call(kSetInstancePosition, Args(I(plugin), I(k), F(1.5f), F(0.0f), F(-2.0f)))));
    // Setting the position the instance already has is still a success, so a script cannot read
    // the result as "it moved".
    EXPECT_TRUE(Bool(Call(kSetInstancePosition, Args(I(plugin), I(k), F(1.5f), F(0.0f), F(-2.0f)))));  // same
    EXPECT_TRUE(Bool(Call(kGetInstancePosition,
                          Args(I(plugin), I(k), m.RefGlobalFloat(0), m.RefGlobalFloat(1), m.RefGlobalFloat(2)))));
    // The globals are declared as int, and the call stores float bits in them. All three values
    // are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(std::bit_cast<float>(m.Global(0)), 1.5f);
    EXPECT_EQ(std::bit_cast<float>(m.Global(1)), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(m.Global(2)), -2.0f);
    // An output that is no float variable: false, nothing written.
    m.SetGlobal(0, kSentinel);
    // The second output is a plain int, while the first and third are proper references. Global 0
    // keeps the sentinel although it comes before the bad argument, so the outputs have to be
    // checked before the first one is written.
    EXPECT_FALSE(
        Bool(Call(kGetInstancePosition, Args(I(plugin), I(k), m.RefGlobalFloat(0), I(0), m.RefGlobalFloat(2)))));
    EXPECT_EQ(m.Global(0), kSentinel);
}

// Every number of the table has its body, and each one bears a call with its arguments missing.
TEST_F(PlovLibraryTest, EveryFunctionHasItsBody) {
    testing_shell::ShellStateGuard guard;
    for (uint32_t f = 0; f < kFunctionCount; ++f) {
        EXPECT_TRUE(plovengine::HasFunctionBody(f)) << kPlovEngineFunctions[f].name;
        // Layer 1000 does not exist and two arguments are fewer than many functions declare. The
        // result does not matter here; what counts is that the call comes back, with the pointer
        // check inside Call.
        Call(f, Args(I(1000), I(1000)));
    }
}

// ---- layers, data files and instances

TEST_F(PlovLibraryTest, LayersAndInstanceSlots) {
    EXPECT_EQ(Int(Call(kGetPluginCount)), 1);
    EXPECT_TRUE(Bool(Call(kIsPluginValid, Args(I(0)))));
    EXPECT_FALSE(Bool(Call(kIsPluginValid, Args(I(1)))));
    // Slots are handed out in order from 0. Creation then takes a free slot before it appends, so
    // after 2 is released the next two calls give 2 and 5, which makes six slots in all.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Int(Call(kCreateInstance, Args(I(plugin)))), i);
    EXPECT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(2)))));
    EXPECT_EQ(Int(Call(kCreateInstance, Args(I(plugin)))), 2);           // only slot 2 free
    EXPECT_EQ(Int(Call(kCreateInstance, Args(I(plugin)))), 5);           // full: appended
    EXPECT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(100)))));  // nothing changes
    EXPECT_EQ(Scene().Instances().GetCount(), 6);
    // An empty slot is a missing instance.
    ASSERT_TRUE(Bool(Call(kReleaseInstance, Args(I(plugin), I(1)))));
    EXPECT_FALSE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(1), I(1)))));
    Call(kSetSpeedFactor, Args(I(3)));
    // The speed function takes no layer number, yet the layer's scene reads the new value.
    EXPECT_EQ(Scene().GetSpeed(), 3);
}

TEST_F(PlovLibraryTest, KindsNamesAndDataFiles) {
    const int32_t k = NewInstance(1);
    // The load fails because there is no such file, but the name is stored all the same, as the
    // next call shows. Later loads rely on this.
    EXPECT_FALSE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), S("chara\\none")))));
    CHLLValue nameResult;
    {
        // The vector stays in a local variable because the name is written through its third
        // argument and read back from there after the call.
        std::vector<CHLLArg> args = Args(I(plugin), I(k), RefString("old"));
        DispatchPlovEngine(&nameResult, kGetInstanceName, args);
        EXPECT_TRUE(Bool(nameResult));
        EXPECT_STREQ(args[2].GetRefString()->GetString(), "chara\\none");
    }
    // An output that is no string: false, nothing written.
    EXPECT_FALSE(Bool(Call(kGetInstanceName, Args(I(plugin), I(k), I(4)))));
    // The same kind keeps the name; another empties it and shows the instance.
    EXPECT_TRUE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(k), I(1)))));
    EXPECT_EQ(App().GetInstance(plugin, k)->GetName(), "chara\\none");
    // Hidden by hand, so that the visibility checked after the change of kind can come only from
    // that change.
    App().GetInstance(plugin, k)->SetVisible(false);
    EXPECT_TRUE(Bool(Call(kSetInstanceKind, Args(I(plugin), I(k), I(4)))));
    EXPECT_EQ(App().GetInstance(plugin, k)->GetName(), "");
    EXPECT_TRUE(App().GetInstance(plugin, k)->IsVisible());
    // Kind 9 has no data file; nothing is looked at.
    EXPECT_FALSE(Bool(Call(kExistsDataFile, Args(S("chara\\hero"), I(9)))));
    EXPECT_FALSE(Bool(Call(kExistsInstanceDataFile, Args(I(plugin), I(k), S("light.litp")))));
    EXPECT_FALSE(Bool(Call(kExistsMotionFolder, Args(S("chara\\hero")))));
    CHLLValue names = Call(kGetMotionNameList, Args(S("chara\\hero")));
    // A folder without motions still gives an array, not an unset value, so a script can ask for
    // its size without a special case.
    EXPECT_EQ(names.type, vormelvm::kTypeArray);
    Call(kLoadTextureEXData);  // no archive: nothing to load, no failure
    // The reserved functions answer their fixed values.
    EXPECT_EQ(Float(Call(kReservedFunction69, Args(I(1), I(2), I(3), I(4)))), 0.0f);
    EXPECT_FALSE(Bool(Call(kReservedFunction70, Args(I(1), I(2), I(3), I(4), F(5)))));
    EXPECT_FALSE(Bool(Call(kReservedFunction71, Args(I(1), I(2)))));
}

TEST_F(PlovLibraryTest, LoadingAMissingModelDirectAndOnTheLoaderThread) {
    const char kMissing[] = "ポリゴンデータ【 chara\\none 】\nの読み込みに失敗しました";
    const int32_t a = NewInstance(1);
    EXPECT_FALSE(Bool(Call(kLoadInstance, Args(I(plugin), I(a), S("chara\\none")))));
    EXPECT_EQ(Shown(kMissing), 1);                                                    // in the call
    // The instance already bears this name, so nothing is loaded again: the call is true although
    // the first attempt failed, and no second notice appears.
    EXPECT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(a), S("chara\\none")))));  // same name
    EXPECT_EQ(Shown(kMissing), 1);

    Scene().SetThreadLoading(true);
    // A new instance is needed, since loading the same name into the first one would return at
    // once without queuing anything.
    const int32_t b = NewInstance(1);
    Hold();
    // True means only that the load was queued. That the file is missing comes out later, on the
    // loader thread.
    EXPECT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(b), S("chara\\none")))));
    EXPECT_TRUE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(b)))));
    Release();
    EXPECT_FALSE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(b)))));
    // The job has run and its mark is clear, but its error is still waiting in the queue. Notices
    // from the loader thread appear when UpdateModels runs, which brings the total from 1 to 2.
    EXPECT_EQ(Shown(kMissing), 1);
    EXPECT_TRUE(App().UpdateModels());  // the next frame shows it
    EXPECT_EQ(Shown(kMissing), 2);
}

TEST_F(PlovLibraryTest, AFailedThreadLoadIsQueuedBeforeItsMarkClears) {
    // A script polls the loading mark and then steps a frame, whose end shows the queued reports:
    // a report queued after the mark cleared misses that frame and shows later, out of order.
    // The race is narrow: the load starts while this thread already polls, the mark is read
    // directly and the queue taken right after, many times.
    Scene().SetThreadLoading(true);
    const int32_t k = NewInstance(1);
    const CInstance* instance = App().GetInstance(plugin, k);
    for (int round = 0; round < 1000; ++round) {
        // Each round needs a name of its own, because an instance that already bears the name is
        // not loaded again and would report nothing.
        const std::string name = "chara\\none" + std::to_string(round);
        Hold();
        EXPECT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), S(name)))));
        // The gate is opened by hand because Release also waits for the loader thread to be idle.
        // That wait would let the load finish before the polling starts, and there would be no
        // race left to test.
        release->set_value();
        release.reset();
        // Each pass reads the mark, then takes the queue: once the mark reads clear, the take
        // after it must find the report.
        std::vector<std::string> queued;
        // The body runs at least once, and the pass that reads a clear mark still empties the
        // queue before the loop ends. That last take is the one the order of report and mark has
        // to satisfy.
        for (bool loading = true; loading;) {
            loading = instance->IsModelLoading();
            for (std::string& text : TakeReportedErrors()) queued.push_back(std::move(text));
        }
        ASSERT_EQ(queued.size(), 1u) << round;
        // Queued reports are in code page 932, so the name is converted before the search.
        EXPECT_NE(queued[0].find(common::Cp932(name)), std::string::npos) << round;
    }
}

TEST_F(PlovLibraryTest, ALoadListUsesAnEmptyNamePastTheNamesAndIsFalse) {
    Scene().SetThreadLoading(true);
    const int32_t a = NewInstance(1), b = NewInstance(4), c = NewInstance(1);
    // An old name is put in directly, without a load, so that the list call can be seen to replace
    // it with an empty one.
    App().GetInstance(plugin, c)->SetDataName("old", nullptr, nullptr);
    Hold();
    // Four instances meet two names. The first two get a load each according to their kind, model
    // and light; the third runs past the names and ends up with an empty name and nothing loading;
    // number 42 does not exist.
    const int32_t instances = arrays.Ints({a, b, c, 42});
    const int32_t names = arrays.Strings({"chara\\none", "light.litp"});
    EXPECT_FALSE(Bool(Call(kLoadInstanceList, Args(I(plugin), Array(instances), Array(names)))));
    EXPECT_TRUE(App().GetInstance(plugin, a)->IsModelLoading());
    EXPECT_TRUE(App().GetInstance(plugin, b)->IsLightLoading());
    EXPECT_EQ(App().GetInstance(plugin, c)->GetName(), "");
    EXPECT_FALSE(App().GetInstance(plugin, c)->IsLoading());
    Release();
    EXPECT_FALSE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(a)))));
    EXPECT_FALSE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(b)))));

    // Without the loader thread each name loads in the call, as LoadInstance's would.
    Scene().SetThreadLoading(false);
    const int32_t d = NewInstance(1);
    const int32_t one = arrays.Ints({d});
    const int32_t missing = arrays.Strings({"chara\\none"});
    EXPECT_FALSE(Bool(Call(kLoadInstanceList, Args(I(plugin), Array(one), Array(missing)))));
    // The loader thread's failure for the first instance is still queued, as no UpdateModels has
    // run since. The single notice is therefore the one from this direct load.
    EXPECT_EQ(Shown("ポリゴンデータ【 chara\\none 】\nの読み込みに失敗しました"), 1);
}

TEST_F(PlovLibraryTest, PolygonsFromArrays) {
    const int32_t k = NewInstance(1);
    // Corners are given as three parallel arrays, three corners to a triangle, so six entries
    // describe two triangles. The short array serves as both y and z: its third value, 1, belongs
    // to corner 2, and corners 3 to 5 get 0.
    const int32_t xs = arrays.Floats({0, 1, 0, 0, 1, 1});
    const int32_t ys = arrays.Floats({0, 0, 1});  // shorter: the rest reads as 0
    // One array is passed for red, green and blue alike. Each corner needs a colour of its own, so
    // three entries are too few for six corners, whereas the longer array below fits.
    const int32_t rgb3 = arrays.Ints({255, 0, 128});
    const int32_t rgb6 = arrays.Ints({255, 0, 128, 1, 2, 3});
    // Six corners and three colours do not make a model.
    EXPECT_FALSE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(ys), Array(rgb3),
                                                        Array(rgb3), Array(rgb3), B(false)))));
    EXPECT_EQ(Shown("ポリゴンデータの作成に失敗しました"), 1);
    EXPECT_FALSE(App().GetInstance(plugin, k)->GetPolyData().IsValid());
    // The shadow radius the script set stays: a model from arrays brings none of its own.
    EXPECT_TRUE(Bool(Call(kSetInstanceShadowRadius, Args(I(plugin), I(k), F(0.5f)))));
    EXPECT_TRUE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(ys), Array(rgb6),
                                                       Array(rgb6), Array(rgb6), B(false)))));
    ASSERT_TRUE(App().GetInstance(plugin, k)->GetPolyData().IsValid());
    EXPECT_EQ(Float(Call(kGetInstanceShadowRadius, Args(I(plugin), I(k)))), 0.5f);
    // With a collision copy the model registers with the scene's collision map.
    EXPECT_FALSE(Scene().Collision().HasMap());
    EXPECT_TRUE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(ys), Array(rgb6),
                                                       Array(rgb6), Array(rgb6), B(true)))));
    EXPECT_TRUE(App().GetInstance(plugin, k)->GetPolyData().IsValid());
    EXPECT_TRUE(Scene().Collision().HasMap());
    // The instance was already given a model without a collision copy, and building it again with
    // one leaves exactly one registration.
    EXPECT_EQ(Scene().Collision().GetRegistrationCount(), 1u);
    EXPECT_FALSE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(9), Array(xs), Array(ys), Array(ys), Array(rgb6),
                                                        Array(rgb6), Array(rgb6), B(false)))));
    // Colours in a float array read as the machine reads a float as an int, also past the int
    // range or NaN.
    const int32_t odd = arrays.Floats({3e9f, std::nanf(""), -3e9f, 128.9f, 0, 0});
    EXPECT_TRUE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(ys), Array(odd),
                                                       Array(odd), Array(odd), B(false)))));
}

TEST_F(PlovLibraryTest, MovingAnInstanceToWhereItIsTakesNoCollisionAction) {
    const int32_t k = NewInstance(1);
    // One floor triangle with corners (0, 0), (4, 0) and (0, 4) in x and z. The probe at (0.5,
    // 0.5) lies well inside, as 0.5 + 0.5 is less than 4.
    const int32_t xs = arrays.Floats({0, 4, 0}), ys = arrays.Floats({0, 0, 0}), zs = arrays.Floats({0, 0, 4});
    const int32_t white = arrays.Ints({255, 255, 255});
    ASSERT_TRUE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(zs), Array(white),
                                                       Array(white), Array(white), B(true)))));
    plovengine::CCollisionManager& collision = Scene().Collision();
    float height = 0.0f;
    ASSERT_TRUE(collision.GetGroundHeight(0.5f, 0.5f, height));
    // The instance's entry replaced by nothing: a re-registration would bring its floor back.
    collision.RegisterTriangles(App().GetInstance(plugin, k), {}, {0, 0, 0});
    // The height query works on the built map, so the emptied entry shows only after a rebuild.
    collision.Rebuild();
    ASSERT_FALSE(collision.GetGroundHeight(0.5f, 0.5f, height));
    // The instance still stands at the origin, so this changes nothing. The floor stays gone,
    // which proves that no registration took place.
    EXPECT_TRUE(Bool(Call(kSetInstancePosition, Args(I(plugin), I(k), F(0.0f), F(0.0f), F(0.0f)))));
    EXPECT_FALSE(collision.GetGroundHeight(0.5f, 0.5f, height));
    EXPECT_TRUE(Bool(Call(kSetInstancePosition, Args(I(plugin), I(k), F(10.0f), F(0.0f), F(0.0f)))));
    // A real move registers the triangle again at its new place. It now starts at x = 10, so the
    // probe moves by 10 as well, from 0.5 to 10.5.
    EXPECT_TRUE(collision.GetGroundHeight(10.5f, 0.5f, height));
}

TEST_F(PlovLibraryTest, ALightInstanceSavesItsParameters) {
    const int32_t light = NewInstance(4);
    const int32_t model = NewInstance(1);
    const std::string path = N("saved.litp");
    EXPECT_TRUE(Bool(Call(kSaveInstanceLightFile, Args(I(plugin), I(light), S(path)))));
    ASSERT_TRUE(std::filesystem::exists(path));
    // The file is exactly one parameter block long, so nothing is written before or after the
    // block.
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kLightParamBlockSize));
    // The refusals: an instance that is no light, an empty path and a folder that does not exist.
    EXPECT_FALSE(Bool(Call(kSaveInstanceLightFile, Args(I(plugin), I(model), S(N("model.litp"))))));
    EXPECT_FALSE(Bool(Call(kSaveInstanceLightFile, Args(I(plugin), I(light), S("")))));
    EXPECT_FALSE(Bool(Call(kSaveInstanceLightFile, Args(I(plugin), I(light), S(N("no/such/folder/x.litp"))))));
}

// ---- motions

TEST_F(PlovLibraryTest, MotionLoadsNeedANamedInstance) {
    const int32_t k = NewInstance(2);
    EXPECT_FALSE(Bool(Call(kLoadInstanceMotion, Args(I(plugin), I(k), S("walk")))));
    EXPECT_EQ(Shown("モーション【 walk 】のロードにおいて、オブジェクトがロードされていませんでした"), 1);
    EXPECT_FALSE(Bool(Call(kExistsInstanceMotion, Args(I(plugin), I(k), S("walk")))));
    // This load fails, but it leaves the instance with a name, and that is all a motion load asks
    // for. The result is ignored for that reason.
    Call(kLoadInstance, Args(I(plugin), I(k), S("chara\\none")));
    // An empty motion name is a success that leaves the slot without a motion.
    EXPECT_TRUE(Bool(Call(kLoadInstanceMotion, Args(I(plugin), I(k), S("")))));
    EXPECT_FALSE(App().GetInstance(plugin, k)->HasMotion());
    EXPECT_FALSE(Bool(Call(kLoadNextMotion, Args(I(plugin), I(k), S("run")))));  // no such motion
    EXPECT_EQ(Shown("ネクストモーション【 chara\\none - run 】\nの読み込みに失敗しました"), 1);
}

TEST_F(PlovLibraryTest, APlayRequestWaitsForTheParticleEffect) {
    Scene().SetThreadLoading(true);
    const int32_t k = NewInstance(8);
    Hold();
    ASSERT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), S("fx\\spark")))));
    // The request is accepted although the effect is still loading. The mode stays 0 and the 2 is
    // kept as pending until the load has run.
    EXPECT_TRUE(Bool(Call(kSetMotionMode, Args(I(plugin), I(k), I(2)))));
    EXPECT_EQ(Int(Call(kGetMotionMode, Args(I(plugin), I(k)))), 0);  // deferred
    EXPECT_EQ(App().GetInstance(plugin, k)->GetPendingPlayMode(), 2);
    // Mode 0 never has to wait for data, so it takes effect during the load and also drops the
    // stored request; otherwise the effect would start playing after the script had stopped it.
    EXPECT_TRUE(Bool(Call(kSetMotionMode, Args(I(plugin), I(k), I(0)))));  // at once; cancels it
    EXPECT_EQ(App().GetInstance(plugin, k)->GetPendingPlayMode(), 0);
    Release();
    // Nothing is loading any more, so the mode is set directly instead of being put aside.
    EXPECT_TRUE(Bool(Call(kSetMotionMode, Args(I(plugin), I(k), I(1)))));
    EXPECT_EQ(Int(Call(kGetMotionMode, Args(I(plugin), I(k)))), 1);
}

// The effect's load gives the motion slot the effect's frames (unless the script set a range of
// its own) and starts the play request that waited for it.
TEST_F(PlovLibraryTest, AParticleEffectLoadBringsItsFramesAndThePlayRequest) {
    // One emitter of three particles along keys at frames 10 and 30, each living 100 frames.
    const std::string emitter =
        "エミッタリスト\n*\t\"1\"\n*\t*\t個数 = 3\n*\t*\t寿命 = [100]\n"
        "*\t*\t位置リスト (int f, int i, float x, float y, float z) {\n10, 1, 0, 0, 0\n30, 1, 20, 0, 0\n}\n";
    // One effect with what the script does while it loads, and the motion slot expected
    // afterwards. A play value of 0 means that no request is made.
    struct SCase {
        const char* name;
        const char* loop;
        bool scriptRange;
        int32_t play;
        std::array<float, 4> frames;  // start, end, loop start, loop end
        int32_t mode;
    };
    // Without loop lines the loop covers the whole range, 10 to 130. With them the loop is 20 to
    // 60 and the range stays. In the third case the script's 5 to 7 wins, and the loop is left at
    // 0 because the effect's frames are not applied.
    const SCase cases[] = {
        {"fx\\plain", "", false, 2, {10, 130, 10, 130}, 2},
        {"fx\\looped", "ループ開始フレーム = 20\nループ終了フレーム = 60\n", false, 1, {10, 130, 20, 60}, 1},
        {"fx\\ranged", "", true, 0, {5, 7, 0, 0}, 0},
    };
    Scene().SetThreadLoading(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is registered with the data reader under the name that the load asks for, in
        // code page 932. The optional loop lines stand before the emitter list.
        ASSERT_TRUE(App().GetResourceManager()->GetEXInstaller()->GetDataReader()->AddFromText(
            c.name, common::Cp932(c.loop + emitter)));
        const int32_t k = NewInstance(8);
        Hold();
        ASSERT_TRUE(Bool(Call(kLoadInstance, Args(I(plugin), I(k), S(c.name)))));
        if (c.scriptRange) {
            // Set while the load is still held, so that the loader finds a range of the script's
            // own when it comes to fill in the frames.
            EXPECT_TRUE(Bool(Call(kSetMotionFrameRange, Args(I(plugin), I(k), F(5.0f), F(7.0f)))));
        }
        if (c.play != 0) {
            EXPECT_TRUE(Bool(Call(kSetMotionMode, Args(I(plugin), I(k), I(c.play)))));
        }
        // Waits until the loader thread is idle, so the time values below are read when that
        // thread no longer writes them.
        Release();
        ASSERT_NE(App().GetInstance(plugin, k)->GetParticleEffect(), nullptr);
        const plovengine::SAnimationTime& t = App().GetInstance(plugin, k)->MotionTime();
        EXPECT_EQ((std::array<float, 4>{t.startFrame, t.endFrame, t.loopStart, t.loopEnd}), c.frames);
        EXPECT_EQ(Int(Call(kGetMotionMode, Args(I(plugin), I(k)))), c.mode);
        EXPECT_EQ(App().GetInstance(plugin, k)->GetPendingPlayMode(), 0);
    }
}

TEST_F(PlovLibraryTest, ABoneIndexWhileTheMotionLoadsIsMinusOne) {
    Scene().SetThreadLoading(true);
    const int32_t k = NewInstance(2);
    // The name is set directly because a motion load is refused for a nameless instance, and this
    // way no model load gets into the queue.
    App().GetInstance(plugin, k)->SetDataName("chara\\none", nullptr, nullptr);
    Release();
    Hold();
    ASSERT_TRUE(Bool(Call(kLoadInstanceMotion, Args(I(plugin), I(k), S("walk")))));
    EXPECT_TRUE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(k)))));
    // The motion's bones are not known while it loads, so the answer is the failure value at once;
    // the call does not wait for the loader.
    EXPECT_EQ(Int(Call(kGetMotionBoneIndex, Args(I(plugin), I(k), S("root")))), -1);
    Release();
    // The mark clears even though there is no such motion, so a script that polls it does not hang
    // on a failed load.
    EXPECT_FALSE(Bool(Call(kIsInstanceLoading, Args(I(plugin), I(k)))));
}

TEST_F(PlovLibraryTest, SlotsSwapAndTheNextOneClears) {
    const int32_t k = NewInstance(2);
    Call(kSetMotionMode, Args(I(plugin), I(k), I(2)));
    Call(kSetMotionFrame, Args(I(plugin), I(k), F(12)));
    // The start, 10, lies after the end, 5. The slot keeps both as given, so code that uses a
    // range cannot count on start being at most end.
    Call(kSetMotionFrameRange, Args(I(plugin), I(k), F(10), F(5)));  // stored unchecked
    Call(kSetMotionLoopRange, Args(I(plugin), I(k), F(1), F(2)));
    Call(kSetNextMotionMode, Args(I(plugin), I(k), I(1)));
    Call(kSetNextMotionFrame, Args(I(plugin), I(k), F(3)));
    Call(kSetNextMotionFrameRange, Args(I(plugin), I(k), F(0), F(30)));
    Call(kSetNextMotionLoopRange, Args(I(plugin), I(k), F(4), F(8)));
    CInstance& instance = *App().GetInstance(plugin, k);
    // These are copies, not references, because the swap changes the slots themselves and the
    // comparison needs their earlier content.
    const SAnimationTime motion = instance.MotionTime(), next = instance.NextMotionTime();
    EXPECT_EQ(motion.endFrame, 5.0f);
    EXPECT_TRUE(Bool(Call(kSwapNextMotion, Args(I(plugin), I(k)))));
    // After one swap the current slot has the mode and frame given to the next one, 1 and 3. The
    // second swap must bring both slots back, loop frames included.
    EXPECT_EQ(Int(Call(kGetMotionMode, Args(I(plugin), I(k)))), 1);
    EXPECT_EQ(Float(Call(kGetMotionFrame, Args(I(plugin), I(k)))), 3.0f);
    EXPECT_TRUE(Bool(Call(kSwapNextMotion, Args(I(plugin), I(k)))));
    EXPECT_EQ(instance.MotionTime().frame, motion.frame);
    EXPECT_EQ(instance.MotionTime().loopEnd, motion.loopEnd);
    EXPECT_EQ(instance.NextMotionTime().loopStart, next.loopStart);
    EXPECT_EQ(instance.NextMotionTime().mode, next.mode);
    EXPECT_TRUE(Bool(Call(kClearNextMotion, Args(I(plugin), I(k)))));
    EXPECT_EQ(instance.NextMotionTime().mode, 0);
    EXPECT_EQ(instance.NextMotionTime().endFrame, 0.0f);
    // Clearing resets the next slot alone; the current one keeps its mode 2.
    EXPECT_EQ(instance.MotionTime().mode, 2);
    // Blend and speed.
    EXPECT_FALSE(Bool(Call(kGetMotionBlend, Args(I(plugin), I(k)))));
    EXPECT_TRUE(Bool(Call(kSetMotionBlend, Args(I(plugin), I(k), B(true)))));
    EXPECT_TRUE(Bool(Call(kSetMotionBlend, Args(I(plugin), I(k), B(true)))));  // same value: true again
    EXPECT_TRUE(Bool(Call(kGetMotionBlend, Args(I(plugin), I(k)))));
    EXPECT_TRUE(Bool(Call(kSetMotionBlendRate, Args(I(plugin), I(k), F(0.25f)))));
    EXPECT_EQ(instance.GetBlendRate(), 0.25f);
    // The speed of a new instance is 30, and below a negative speed is stored and returned as it
    // is, without being limited to 0.
    EXPECT_EQ(Float(Call(kGetMotionSpeed, Args(I(plugin), I(k)))), 30.0f);
    EXPECT_TRUE(Bool(Call(kSetMotionSpeed, Args(I(plugin), I(k), F(-5)))));
    EXPECT_EQ(Float(Call(kGetMotionSpeed, Args(I(plugin), I(k)))), -5.0f);
}

// ---- Picking, ground heights, moves and routes

class PlovGroundTest : public PlovLibraryTest {
protected:
    // Floats of globals i, i + 1, i + 2.
    math3d::S3D Point(int32_t i) {
        // Reads three neighbouring int globals as float bits, in the order x, y, z in which the
        // functions receive their outputs.
        return {std::bit_cast<float>(m.Global(i)), std::bit_cast<float>(m.Global(i + 1)),
                std::bit_cast<float>(m.Global(i + 2))};
    }
    // True while all slots of the range still hold the sentinel. After a successful call the slots
    // must be refilled before they can show this again.
    bool Untouched(int32_t from, int32_t count) {
        for (int32_t i = from; i < from + count; ++i)
            if (m.Global(i) != kSentinel) return false;
        return true;
    }
    std::vector<CHLLArg> RefFloats(int32_t from, int32_t count) {
        std::vector<CHLLArg> refs;
        for (int32_t i = from; i < from + count; ++i) refs.push_back(m.RefGlobalFloat(i));
        return refs;
    }
    // Appends the output references to the plain inputs, since the functions tested here take
    // their outputs last. Both lists are taken by value so that the arguments can be moved over.
    static std::vector<CHLLArg> With(std::vector<CHLLArg> head, std::vector<CHLLArg> tail) {
        for (CHLLArg& arg : tail) head.push_back(std::move(arg));
        return head;
    }
    // Two floor triangles over (0..10, 0..10), made by function 13 with the collision flag (the
    // model reader turns the corner order round, so they are given the other way round).
    void MakeFloor() {
        const int32_t k = NewInstance(1);
        // Read with the z values, the corners are (0, 0), (10, 0), (0, 10) and (10, 0), (10, 10),
        // (0, 10): two halves of a square that share a diagonal, all at height 0.
        const int32_t xs = arrays.Floats({0, 10, 0, 10, 10, 0}), ys = arrays.Floats({0, 0, 0, 0, 0, 0});
        const int32_t zs = arrays.Floats({0, 0, 10, 0, 10, 10}), rgb = arrays.Ints({255, 255, 255, 255, 255, 255});
        ASSERT_TRUE(Bool(Call(kCreateInstancePolygon, Args(I(plugin), I(k), Array(xs), Array(ys), Array(zs), Array(rgb),
                                                           Array(rgb), Array(rgb), B(true)))));
        Scene().Camera() = {{5, 40, 5}, 0, -90};  // straight down onto the middle
    }
    // The points from the latest Route call. Each call replaces them, so a test has to check them
    // before it asks again.
    std::vector<float> xs, ys, zs;
    // Route points through function 222 or 223 into three arrays.
    bool Route(uint32_t function) {
        // The arrays start with different lengths, 2, 1 and 3, and with old content. Equal sizes
        // or empty arrays afterwards show that the function sets the length itself and keeps
        // nothing of what was there.
        const int32_t x = arrays.Floats({9, 9}), y = arrays.Floats({9}), z = arrays.Floats({9, 9, 9});
        // The result says whether the arrays could be filled, not whether there is a route: with
        // no route it is true and the arrays come back empty.
        const bool ok = Bool(Call(function, Args(I(plugin), Array(x), Array(y), Array(z))));
        xs = arrays.FloatsOf(x), ys = arrays.FloatsOf(y), zs = arrays.FloatsOf(z);
        return ok;
    }
};

void ExpectNear(const math3d::S3D& a, const math3d::S3D& b) {
    // Each axis is compared on its own, with a small tolerance for the rounding in the geometry
    // code.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(PlovGroundTest, WithoutCollisionDataOrOutsideTheViewNothingIsWritten) {
    EXPECT_FALSE(Bool(Call(kGetCollisionHeight, With(Args(I(plugin), F(5), F(5)), RefFloats(0, 1)))));
    EXPECT_FALSE(Bool(Call(kMoveBodyWithCollision,
                           With(Args(I(plugin), F(1), F(2), F(3), F(4), F(5), F(6), F(1)), RefFloats(0, 3)))));
    EXPECT_FALSE(Bool(Call(kPickGround, With(Args(I(plugin), I(640), I(360)), RefFloats(0, 3)))));
    EXPECT_FALSE(Bool(Call(kSearchRoute, Args(I(plugin), F(1), F(0), F(1), F(2), F(0), F(2)))));
    EXPECT_TRUE(Untouched(0, 3));
    // No search has succeeded yet, so there is no route to return.
    for (uint32_t function : {kGetRoutePoints, kGetSmoothedRoutePoints}) {
        EXPECT_TRUE(Route(function));
        EXPECT_TRUE(xs.empty() && ys.empty() && zs.empty());
    }
    // Pixel (view width, 0) is outside the view.
    EXPECT_FALSE(Bool(Call(kPixelToRay, With(Args(I(plugin), I(1280), I(0)), RefFloats(0, 6)))));
    EXPECT_FALSE(Bool(Call(kPickInstance, With(Args(I(plugin), I(0), I(1280), I(0)), RefFloats(0, 3)))));
    EXPECT_FALSE(Bool(Call(kPickGround, With(Args(I(plugin), I(1280), I(0)), RefFloats(0, 3)))));
    EXPECT_TRUE(Untouched(0, 6));
    // Inside the view: a ray, but no instance to pick.
    EXPECT_TRUE(Bool(Call(kPixelToRay, With(Args(I(plugin), I(0), I(0)), RefFloats(0, 6)))));
    // The ray just filled globals 0 to 5, so this call gets 6 to 8, which still hold the sentinel.
    EXPECT_FALSE(Bool(Call(kPickInstance, With(Args(I(plugin), I(0), I(0), I(0)), RefFloats(6, 3)))));
    EXPECT_TRUE(Untouched(6, 3));
    // A point behind the camera has no pixel.
    EXPECT_FALSE(Bool(Call(kWorldToPixel, Args(I(plugin), F(0), F(0), F(-20), m.RefGlobalInt(6), m.RefGlobalInt(7)))));
    EXPECT_TRUE(Untouched(6, 2));
}

TEST_F(PlovGroundTest, AFloorFromScriptArrays) {
    MakeFloor();
    ASSERT_TRUE(Bool(Call(kGetCollisionHeight, With(Args(I(plugin), F(3), F(4)), RefFloats(0, 1)))));
    EXPECT_NEAR(std::bit_cast<float>(m.Global(0)), 0.0f, 1e-4f);
    // x = 30 is beyond the floor, which ends at 10. The output is global 1 because global 0 was
    // filled by the successful call before.
    EXPECT_FALSE(Bool(Call(kGetCollisionHeight, With(Args(I(plugin), F(30), F(4)), RefFloats(1, 1)))));
    EXPECT_TRUE(Untouched(1, 1));

    // Into the wall at x = 10 with radius 1; non-finite values are refused.
    ASSERT_TRUE(Bool(Call(kMoveBodyWithCollision,
                          With(Args(I(plugin), F(5), F(0), F(5), F(15), F(0), F(5), F(1)), RefFloats(0, 3)))));
    // The move aims at x = 15, but the floor's edge at 10 acts as a wall and the body has radius
    // 1, so its centre stops at 10 - 1 = 9.
    ExpectNear(Point(0), {9, 0, 5});
    // The successful move filled these slots, so they need the sentinel again before the refused
    // calls can be checked.
    for (int i = 0; i < 3; ++i) m.SetGlobal(i, kSentinel);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // First the radius is NaN, then the start is infinite. Either must make the call fail before
    // anything is written.
    EXPECT_FALSE(Bool(Call(kMoveBodyWithCollision,
                           With(Args(I(plugin), F(5), F(0), F(5), F(6), F(0), F(5), F(nan)), RefFloats(0, 3)))));
    EXPECT_FALSE(Bool(Call(kMoveBodyWithCollision,
                           With(Args(I(plugin), F(inf), F(0), F(5), F(6), F(0), F(5), F(1)), RefFloats(0, 3)))));
    EXPECT_TRUE(Untouched(0, 3));

    // The ground under the middle pixel, and back.
    ASSERT_TRUE(Bool(Call(kPickGround, With(Args(I(plugin), I(640), I(360)), RefFloats(0, 3)))));
    ExpectNear(Point(0), {5, 0, 5});
    ASSERT_TRUE(Bool(Call(kWorldToPixel, Args(I(plugin), F(5), F(0), F(5), m.RefGlobalInt(3), m.RefGlobalInt(4)))));
    EXPECT_NEAR(m.Global(3), 640, 1);  // the middle, give or take the rounding of cos(-90)
    EXPECT_NEAR(m.Global(4), 360, 1);
    ASSERT_TRUE(Bool(Call(kPixelToRay, With(Args(I(plugin), I(640), I(360)), RefFloats(0, 6)))));
    ExpectNear(Point(0), {5, 30, 5});  // near 10, far 70 below the camera at height 40
    // The ray comes back as two points: the near one in the first three outputs and the far one in
    // the last three, here at 40 - 70 = -30.
    EXPECT_NEAR(Point(3).y, -30.0f, 1e-3f);

    // A route with both ends on one triangle, then a failed search that empties the lists.
    ASSERT_TRUE(Bool(Call(kSearchRoute, Args(I(plugin), F(1), F(0), F(2), F(2), F(0), F(1)))));
    ASSERT_TRUE(Route(kGetRoutePoints));
    // Even within a single triangle the route has a point between its ends. The first and last
    // points are exactly the start and goal given to the search.
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(ys.size(), 3u);
    EXPECT_EQ(xs.front(), 1.0f);
    EXPECT_EQ(zs.front(), 2.0f);
    EXPECT_EQ(xs.back(), 2.0f);
    EXPECT_EQ(zs.back(), 1.0f);
    ASSERT_TRUE(Route(kGetSmoothedRoutePoints));
    EXPECT_FALSE(xs.empty());
    // The start at x = -5 is off the floor, so the search fails. It must also drop the earlier
    // route, or a script would follow points that belong to an old request.
    EXPECT_FALSE(Bool(Call(kSearchRoute, Args(I(plugin), F(-5), F(0), F(2), F(2), F(0), F(1)))));
    for (uint32_t function : {kGetRoutePoints, kGetSmoothedRoutePoints}) {
        EXPECT_TRUE(Route(function));
        EXPECT_TRUE(xs.empty() && ys.empty() && zs.empty());
    }
    // Without arrays to write to: false.
    EXPECT_FALSE(Bool(Call(kGetRoutePoints, Args(I(plugin), I(0), I(0), I(0)))));
}

}  // namespace
