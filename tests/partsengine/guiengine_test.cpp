// The GUI engine: its start (the sprite kinds it registers, the flat engine, the callback set, the
// debug mode) and the ways the start fails, the finalizer, the frame across both scenes and all
// layers, the draw-plug-in manager and the supplier's answer, the scripts' number allocator,
// the loading test and the thumbnail capture.
#include "partsengine/gui/guiengine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/thread/workerthread.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/layer3d.h"
#include "platform/files.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/partsengine/guifixture.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"

namespace {

using namespace partsengine;

// Number of the base layer's root part. Both scenes use this same number for their own root, so a
// lookup has to go through the right scene; the next number up is the auxiliary part of the base
// layer.
constexpr int32_t kBaseRoot = 1000010000;

// The fixture's system with what the engine's start asks for: the start-up ini (the code name),
// the callback set and the debug mode.
class CEngineHost : public guitest::CSystemWithErrorBox, public ISetCallback, public IDebugMode {
public:
    // Answers the interfaces the host adds and passes other ids on to the base class. The casts
    // matter because the result is a void pointer: with several base classes, each interface sits
    // at its own address inside the object.
    void* QueryInterface(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, iid::ISetCallback))
            return answerCallbacks ? static_cast<ISetCallback*>(this) : nullptr;
        if (common::IsSameGUID(*iid, iid::IDebugMode)) return static_cast<IDebugMode*>(this);
        if (common::IsSameGUID(*iid, iid::IVormidIni) || common::IsSameGUID(*iid, iid::IVormidIni2))
            return static_cast<IVormidIni2*>(&ini);
        return CSystemWithErrorBox::QueryInterface(iid);
    }
    // Keeps the object in the list, so the list's size tells how many registrations the start
    // made. A null object is ignored.
    void SetCallback(IInterface* object) override {
        if (object) callbacks.emplace_back(object, true);
    }
    // Stands for the main system letting go of its callbacks. The list is swapped out first, so it
    // is already empty while the objects are being released at the end of the function, and a
    // release that calls back into the host finds nothing left to walk.
    void ClearCallbacks() override {
        std::vector<common::CInterfacePtr<IInterface>> held;
        held.swap(callbacks);
    }
    bool IsDebugMode() override { return debug; }

    testing_shell::FakeVormidIni ini;
    std::vector<common::CInterfacePtr<IInterface>> callbacks;
    // Set to false before the start, this makes the query for the callback set answer null.
    bool answerCallbacks = true;
    bool debug = false;
};

// A plug-in that does nothing and reports success. The tests look at which pointer a sprite holds,
// never at what the plug-in draws.
class CFakePlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Build() override { return true; }
    bool Draw() override { return true; }
    void ReleaseDeviceObjects() override {}
    bool IsDrawable() override { return true; }
};

// A job that holds its thread until the test lets it go.
class CGate {
public:
    // The job captures this gate, so the gate has to outlive it: the tests open the gate and wait
    // for the thread to go idle before the gate leaves scope. A promise gives out its future once,
    // so each gate can serve a single job.
    IWorkerThread* Job() {
        return new thread::CWorkerThread([this] { m_open.get_future().wait(); });
    }
    // May be called before the job has started, since the promise keeps the value and the wait
    // then returns at once. A second call would throw.
    void Open() { m_open.set_value(); }

private:
    std::promise<void> m_open;
};

// Runs the GUI engine against a host whose answers a test can change before the start. SetUp stops
// short of starting the engine, so the failure tests can break something first; the others go
// through Start().
class EngineTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        m_host.window = &m_window;
        m_host.timer = system.timer;
        m_host.graph = system.graph;
        m_host.box = &m_box;
        // From here the engine's queries reach m_host, which by now is filled with the base
        // fixture's timer and graph engine and with the window and message box.
        mainsystem::SetMainSystem(&m_host);
        // The start reads the parts motions from the main EX reader list.
        mainexfile::CreateMainEXFile();
    }
    // The engine goes first, while the reader list and the host still exist. Tests that have
    // deleted the engine themselves come through here too, so a second delete must do nothing.
    void TearDown() override {
        DeletePartsEngine();
        mainexfile::DestroyMainEXFile();
        m_host.ClearCallbacks();
        // The debug flag is global and would otherwise carry over into the next test.
        SetGUIDebugMode(false);
        GUIFixture::TearDown();
    }

    // Runs both steps of the start. The checks are EXPECT because ASSERT can't be used in a
    // function that returns a value, so after a failed start a caller may receive null.
    CGUIEngine* Start() {
        EXPECT_TRUE(StartPartsEngine());
        EXPECT_TRUE(InitializeGUIEngine());
        return GetGUIEngine();
    }
    // A 4 x 4 picture at (x, y) with depth z.
    std::shared_ptr<CGUIComponent> Picture(CGUIScene& scene, int32_t number, float x, float y, int32_t z) {
        auto part = scene.GetOrCreateComponent(number);
        CCGSprite* sprite = part->GetPartsView()->GetCGSprite(kStateNormal);
        EXPECT_TRUE(sprite->Bridge().CreateSurface(4, 4, 10, 20, 30, 255));
        // Remembers which part owns the engine sprite, so that QueuedParts can turn a queued
        // record back into a part number. The key is a bare address and keeps nothing alive.
        m_sprites[sprite->Bridge().EngineSprite().get()] = number;
        part->SetPosition(x, y);
        part->GetModel().z = z;
        return part;
    }
    // The part numbers in the order their sprites were queued for drawing. A sprite that did not
    // come from Picture is listed as -1, so an unexpected draw breaks the comparison instead of
    // going unnoticed.
    std::vector<int32_t> QueuedParts() {
        std::vector<int32_t> order;
        for (const auto& record : Queued()) {
            const auto it = m_sprites.find(record.get());
            order.push_back(it == m_sprites.end() ? -1 : it->second);
        }
        return order;
    }
    // Whether a line of a kind with nothing installed to make it was traced after the first `from`
    // lines.
    bool TracedMissingKind(size_t from) {
        const auto lines = Traces();
        // The trace lines are held in code page 932, so the text searched for has to be converted
        // to the same bytes first.
        const std::string missing = common::Cp932("】が組み込まれていません");
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(missing) != std::string::npos) return true;
        return false;
    }

    CEngineHost m_host;
    std::map<const quabbit::CSprite*, int32_t> m_sprites;
};

TEST_F(EngineTest, TheStartRegistersTheTextConstructionAndFlatKinds) {
    // The kinds are registered globally and may be left from an earlier test. Clearing them first
    // proves that this start is what registers them.
    RegisterSpriteKind(kKindText, nullptr);
    RegisterSpriteKind(kKindConstruction, nullptr);
    RegisterSpriteKind(kKindFlat, nullptr);
    m_host.debug = true;
    CGUIEngine* engine = Start();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(m_host.callbacks.size(), 1u);
    EXPECT_TRUE(engine->IsDebugMode());
    EXPECT_TRUE(IsGUIDebugMode());
    EXPECT_EQ(GetFlatEngine(), &engine->GetFlatEngine());
    // The base layers are labelled for the debugging tools.
    EXPECT_EQ(engine->FindComponent(kBaseRoot)->GetModel().GetComment(), common::Cp932("[Emvo] レイヤルートパーツ"));
    EXPECT_EQ(engine->GetSecondScene().FindComponent(kBaseRoot + 1)->GetModel().GetComment(),
              common::Cp932("[Emvo] レイヤ補助パーツ"));

    // Taken after the start, so that only lines traced by the view changes below count.
    const size_t before = Traces().size();
    for (int32_t kind : {kKindText, kKindConstruction, kKindFlat}) {
        // The same part is switched through the three kinds in turn, so each change also replaces
        // the view left by the one before.
        const auto part = engine->GetOrCreateComponent(10);
        part->SetViewType(kind, kStateNormal);
        EXPECT_TRUE(part->IsViewOf(kind, kStateNormal)) << kind;
    }
    EXPECT_FALSE(TracedMissingKind(before));
    // Deleting the engine also has to clear what was published globally: the engine pointer, the
    // flat engine pointer and the debug flag.
    DeletePartsEngine();
    EXPECT_EQ(GetGUIEngine(), nullptr);
    EXPECT_EQ(GetFlatEngine(), nullptr);
    EXPECT_FALSE(IsGUIDebugMode());
}

TEST_F(EngineTest, AStartWithoutTheArchiveFactoryShowsOnlyTheFlatMessage) {
    testing_shell::NoticeRecorder notices;
    // The first step of the start still succeeds without the factory; the initialization is what
    // fails, in the flat engine.
    zpkfactory::DestroyZPKFactory();
    ASSERT_TRUE(StartPartsEngine());
    const size_t before = Traces().size();
    EXPECT_FALSE(InitializeGUIEngine());
    // Comparing the whole list shows that exactly one message came, so no later step added its
    // own.
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(),
              std::vector<std::string>{"E:" + common::Cp932("フラットエンジンの初期化に失敗しました")});
    // The activity engine and the motion table were not reached.
    EXPECT_FALSE(TracedMissingKind(before));
    EXPECT_TRUE(m_host.callbacks.empty());
}

// The activity archive is opened before the motions are read: with both broken, only the
// activity message comes, and the engine registers nothing with the main system.
TEST_F(EngineTest, AnUnreadableActivityArchiveFailsTheStartBeforeTheMotions) {
    // The temporary stream is closed at the end of this statement, so the complete file is on disk
    // before the engine looks for it.
    std::ofstream(m_root / "codePact.zpk", std::ios::binary) << "not an archive";
    const std::string motions = common::Cp932("Ｅ＿パーツモーション\n*\tbad (int Frame)\n{\n\t-1\n}\n");
    const auto reader = exfile::CreateEXReaderFromText(motions.data(), static_cast<int32_t>(motions.size()));
    ASSERT_FALSE(reader.IsNull());
    // The list was created in SetUp and is the one the start reads its motions from, so the broken
    // motion text is really in reach when the archive fails.
    ASSERT_TRUE(mainexfile::GetEXReaderList()->AddBack(reader.Get()));
    testing_shell::NoticeRecorder notices;
    ASSERT_TRUE(StartPartsEngine());
    EXPECT_FALSE(InitializeGUIEngine());
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(),
              std::vector<std::string>{"E:" + common::Cp932("アクティビティエンジンの初期化に失敗しました")});
    // Registration with the callback set comes after the activity engine in the start, so a
    // failure there leaves nothing behind in the host.
    EXPECT_TRUE(m_host.callbacks.empty());
}

TEST_F(EngineTest, AStartWithoutTheCallbackSetFailsSilently) {
    testing_shell::NoticeRecorder notices;
    // The host then answers null for the callback set. The initialization fails without a message,
    // unlike the failures of the flat and activity engines.
    m_host.answerCallbacks = false;
    ASSERT_TRUE(StartPartsEngine());
    EXPECT_FALSE(InitializeGUIEngine());
    EXPECT_TRUE(testing_shell::NoticeRecorder::Lines().empty());
    // No engine at all: false as well.
    DeletePartsEngine();
    EXPECT_FALSE(InitializeGUIEngine());
}

// Fills both scenes, the message queue and the draw queue, then checks what finalizing leaves: a
// main scene without controllers, parts or messages, and a new second scene that has its base
// layer again.
TEST_F(EngineTest, FinalizeEmptiesTheMainSceneAndRenewsTheSecondOnce) {
    CGUIEngine* engine = Start();
    Picture(engine->GetMainScene(), 10, 0, 0, 0);
    Picture(engine->GetSecondScene(), 11, 0, 0, 0);
    const SMouseClickEventArgs click(1, 2, 1);
    engine->GetMainScene().GetMessages().Notify(nullptr, &click);
    // A record still queued holds a draw plug-in.
    const common::CInterfacePtr<CFakePlugin> plugin(new CFakePlugin());
    auto record = std::make_shared<quabbit::CSprite>();
    record->m_drawPlugin.SetInterface(plugin.Get());
    quabbit::QueueSpriteDraw(record);

    // Finalize is not called directly here: releasing the registered callback object is what sets
    // it off.
    m_host.ClearCallbacks();
    EXPECT_TRUE(engine->IsFinalized());
    CGUIControllerStack& main = engine->GetMainScene().GetControllerStack();
    EXPECT_EQ(main.GetBaseController(), nullptr);
    EXPECT_EQ(main.GetLayerCount(), 0u);
    int32_t parts = 0;
    engine->GetMainScene().ForEachComponent([&](const std::shared_ptr<CGUIComponent>&) { ++parts; });
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(engine->GetMainScene().GetMessages().GetFront(), nullptr);
    // The address is kept to compare after the second Finalize; a scene renewed again would show
    // up as a different object.
    CGUIScene* second = &engine->GetSecondScene();
    EXPECT_EQ(second->FindComponent(11), nullptr);
    EXPECT_EQ(second->GetControllerStack().GetBaseRootNumber(), kBaseRoot);
    // The test still holds the record, so emptying the draw queue alone would not free the
    // plug-in. Finalizing has to clear the plug-in from the record itself.
    EXPECT_FALSE(record->m_drawPlugin.IsValid());
    EXPECT_TRUE(Queued().empty());

    // Again: nothing changes.
    engine->Finalize();
    EXPECT_EQ(&engine->GetSecondScene(), second);
    EXPECT_NE(second->FindComponent(kBaseRoot), nullptr);
}

// The reverse of the order above: the engine goes first and the host still holds the finalizer,
// whose release must then do nothing.
TEST_F(EngineTest, TheMainSystemMayReleaseTheFinalizerAfterTheEngineIsGone) {
    Start();
    ASSERT_EQ(m_host.callbacks.size(), 1u);
    DeletePartsEngine();
    m_host.ClearCallbacks();  // must reach nothing of the engine (ASan watches)
    SUCCEED();
}

// The depths fall from 99 to -5 along the expected order, so sorting everything by rising depth
// would give 22, 21, 20, 10, the exact reverse. Scene and layer therefore have to outrank depth.
TEST_F(EngineTest, AFrameDrawsTheSecondSceneThenTheLayersBottomFirstThenTheBase) {
    CGUIEngine* engine = Start();
    CGUIScene& main = engine->GetMainScene();
    Picture(engine->GetSecondScene(), 10, 0, 0, 99);
    Picture(main, 20, 0, 0, 50);  // the default layer
    CGUIControllerStack& stack = main.GetControllerStack();
    const int32_t root = stack.GetRegistry().AllocateSystemNumber();
    // Parts made after the push belong to the new layer; the parent check on part 21 below
    // confirms it.
    ASSERT_TRUE(stack.PushController(stack.GetRegistry().AllocateSystemNumber(), root, -1));
    Picture(main, 21, 0, 0, 0);
    Picture(main, 22, 0, 0, -5);
    // Moves part 22 under the base root, so it is drawn last, with the base, rather than with the
    // layer that was on top when it was made.
    ASSERT_TRUE(main.FindComponent(kBaseRoot)->GetRelation().AddChild(22));
    EXPECT_EQ(main.FindComponent(21)->GetModel().parent, root);
    // A deferred message goes after the frame's others.
    const SMouseEnterEventArgs enter(1, 2);
    const SMouseClickEventArgs click(1, 2, 1);
    main.GetMessages().Notify(nullptr, &enter);
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    EXPECT_EQ(QueuedParts(), (std::vector<int32_t>{10, 20, 21, 22}));
    main.GetMessages().Notify(nullptr, &click);
    UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
    // The second frame gives the same four parts and not eight, so a frame starts its draw queue
    // afresh.
    EXPECT_EQ(QueuedParts(), (std::vector<int32_t>{10, 20, 21, 22}));
    ASSERT_EQ(main.GetMessages().GetMainQueue().size(), 2u);
    EXPECT_EQ(main.GetMessages().GetMainQueue()[0].type, kEventMouseEnter);
    EXPECT_EQ(main.GetMessages().GetMainQueue()[1].type, kEventMouseClick);
    // The default layer comes before the pushed one, which therefore has index 1. The base is not
    // counted as a layer and gives -1.
    EXPECT_EQ(GetLayerIndexByRoot(root), 1);
    EXPECT_EQ(GetLayerIndexByRoot(kBaseRoot), -1);
    // The lookup covers the second scene alone: part 10 lives there, while part 20 of the main
    // scene is not found.
    EXPECT_EQ(FindSubSceneComponent(10), engine->GetSecondScene().FindComponent(10));
    EXPECT_EQ(FindSubSceneComponent(20), nullptr);
}

// The window is asked once per frame: a scale changed between two frames must reach the next one,
// both ways.
TEST_F(EngineTest, AWindowScaleChangedBetweenFramesReachesTheNextFrame) {
    CGUIEngine* engine = Start();
    Picture(engine->GetMainScene(), 20, 10, 6, 0);
    // Sets the window's scale, runs one frame and returns the width of the picture as drawn, taken
    // between the first two corners of its sprite.
    const auto frameWidth = [&](float scale) {
        m_window.scale = scale;
        UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        EXPECT_EQ(engine->GetMainScene().FindComponent(kBaseRoot)->GetModel().scaleX, scale);
        EXPECT_EQ(QueuedParts(), (std::vector<int32_t>{20}));
        // Guards the index below. The width 0 then fails the comparisons in the test body as well.
        if (Queued().size() != 1) return 0.0f;
        const quabbit::CSprite& s = *Queued()[0];
        return s.m_viewCorners[1].x - s.m_viewCorners[0].x;
    };
    const float one = frameWidth(1.0f);
    EXPECT_FLOAT_EQ(one, 4.0f);
    // The 4 pixel picture comes out 8 wide at scale 2. The return to 4 afterwards shows that the
    // scale is set anew for a frame and not multiplied onto the last one.
    EXPECT_FLOAT_EQ(frameWidth(2.0f), 2.0f * one);
    EXPECT_FLOAT_EQ(frameWidth(1.0f), one);
}

TEST_F(EngineTest, DrawPluginsBindOnlyToThreeDLayerParts) {
    EXPECT_EQ(QueryPartsEngine(&iid::component::PartsEngine), nullptr);
    CGUIEngine* engine = Start();
    IInterface* answer = QueryPartsEngine(&iid::component::PartsEngine);
    EXPECT_EQ(answer, static_cast<IInterface*>(&engine->GetDrawPluginManager()));
    EXPECT_EQ(QueryPartsEngine(&iid::component::DecodeCG), nullptr);
    IDrawD3DPluginManager* manager = GetDrawD3DPluginManager().Get();
    ASSERT_NE(manager, nullptr);

    const common::CInterfacePtr<CFakePlugin> plugin(new CFakePlugin());
    Picture(engine->GetMainScene(), 10, 0, 0, 0);
    // A true answer does not mean that the plug-in was attached: for an existing part that is no
    // 3-D layer the call succeeds and leaves the sprite alone, as the next check shows. The false
    // answers below are for numbers without a part.
    EXPECT_TRUE(manager->BindDrawPlugin(10, plugin.Get()));
    EXPECT_FALSE(engine->FindComponent(10)
                     ->GetPartsViewIfAny()
                     ->GetCGSprite(kStateNormal)
                     ->Bridge()
                     .EngineSprite()
                     ->m_drawPlugin.IsValid());
    EXPECT_FALSE(manager->BindDrawPlugin(55555, plugin.Get()));  // a page never made
    EXPECT_FALSE(manager->BindDrawPlugin(11, plugin.Get()));     // made page, empty slot
    EXPECT_FALSE(manager->BindDrawPlugin(0, plugin.Get()));
    // No 3-D layer part exists at this point and the answer is false. Further down, with such a
    // part present, removing a plug-in that nothing holds answers true.
    EXPECT_FALSE(manager->RemoveDrawPlugin(plugin.Get()));

    // A 3-D layer part with an engine sprite takes it, and gives it up on either request.
    engine->GetOrCreateComponent(12)->SetViewType(kKind3DLayer, kStateNormal);
    auto sprite = engine->FindComponent(12)->GetPartsViewIfAny()->GetLLParts()->GetStateSprite(kStateNormal);
    // The plug-in is stored on the engine sprite, so one is created by hand before binding. The
    // cast relies on SetViewType above having put a 3-D layer sprite in this state.
    static_cast<C3DLayerSprite*>(sprite.Get())->Bridge().CreateEngineSprite();
    const auto& engineSprite = static_cast<C3DLayerSprite*>(sprite.Get())->Bridge().EngineSprite();
    EXPECT_TRUE(manager->BindDrawPlugin(12, plugin.Get()));
    EXPECT_EQ(engineSprite->m_drawPlugin.Get(), plugin.Get());
    EXPECT_TRUE(manager->UnbindDrawPlugin(12));
    EXPECT_FALSE(engineSprite->m_drawPlugin.IsValid());
    EXPECT_TRUE(manager->BindDrawPlugin(12, plugin.Get()));
    const common::CInterfacePtr<CFakePlugin> other(new CFakePlugin());
    // Removal goes by identity: asking for another plug-in succeeds but must leave the bound one
    // in place.
    EXPECT_TRUE(manager->RemoveDrawPlugin(other.Get()));
    EXPECT_EQ(engineSprite->m_drawPlugin.Get(), plugin.Get());
    EXPECT_TRUE(manager->RemoveDrawPlugin(plugin.Get()));
    EXPECT_FALSE(engineSprite->m_drawPlugin.IsValid());
    // Unbinding mirrors binding: a picture part answers true although it never held a plug-in.
    EXPECT_TRUE(manager->UnbindDrawPlugin(10));
}

TEST_F(EngineTest, ScriptNumbersComeFromTheirOwnAllocator) {
    CGUIEngine* engine = Start();
    // Part 5 exists before the numbers are handed out, and the allocator still gives 5 below, so
    // it keeps its own count and does not look at the parts of the scenes.
    engine->GetOrCreateComponent(5);
    for (int32_t n = 1; n <= 5; ++n) EXPECT_EQ(engine->AllocateScriptPartNumber(), n);
    ReleaseScriptPartNumber(3);
    // Neither 0 nor 999999999 was handed out, so releasing them must change nothing. The next two
    // numbers are then the freed 3 and, after it, 6.
    ReleaseScriptPartNumber(0);
    ReleaseScriptPartNumber(999999999);
    EXPECT_EQ(engine->AllocateScriptPartNumber(), 3);
    EXPECT_EQ(engine->AllocateScriptPartNumber(), 6);
}

// Each kind of loading is tried in the same way: block its thread, queue work, see the loading
// state, open the gate, wait for idle and see the state end.
TEST_F(EngineTest, LoadingWhileADecodeAConstructionOrAFlatLoadWaits) {
    AddCG("cg", partstest::Picture(8, 8));
    StartCGManager();
    CGUIEngine* engine = Start();
    EXPECT_FALSE(IsGUILoading());

    // A picture queued behind a held job.
    thread::CJobThread& decoder = cgmanager::GetCGManager()->GetJobThread();
    ASSERT_TRUE(decoder.IsRunning() || decoder.Start());
    CGate pictureGate;
    // With the thread held by this job, the picture queued behind it cannot finish before the
    // loading state is asked for. Without the gate the check would be a race.
    decoder.Push(pictureGate.Job());
    ASSERT_TRUE(engine->GetOrCreateComponent(10)->GetPartsView()->SetCGAsync("cg", kStateNormal));
    EXPECT_TRUE(IsGUILoading());
    pictureGate.Open();
    // Waits until the gate's job and the picture behind it are both done; only then is the answer
    // bound to be false.
    ASSERT_TRUE(decoder.WaitIdle());
    EXPECT_FALSE(IsGUILoading());

    // A construction queued on the engine's worker behind a held job.
    CConstructionWorker& worker = engine->GetConstructionWorker();
    ASSERT_TRUE(worker.IsRunning() || worker.Start());
    CGate buildGate;
    worker.Push(buildGate.Job());
    CGUIPartsView* view = engine->GetOrCreateComponent(11)->GetPartsView();
    // A construction is described first, by its surface and one fill, and built afterwards; the
    // last call merely queues the build on the held worker.
    ASSERT_TRUE(view->SetConstructionSurface(8, 8));
    ASSERT_TRUE(view->AddConstructionFill(8, 8, 1, 2, 3));
    ASSERT_TRUE(view->BuildConstructionAsync(kStateNormal));
    EXPECT_TRUE(IsGUILoading());
    buildGate.Open();
    ASSERT_TRUE(worker.WaitIdle());
    EXPECT_FALSE(IsGUILoading());

    // A flat load.
    CGate flatGate;
    // The gate's own job is the load here: any job posted to the flat engine counts, so no flat
    // file is needed.
    ASSERT_TRUE(engine->GetFlatEngine().PostJob(flatGate.Job()));
    EXPECT_TRUE(IsGUILoading());
    flatGate.Open();
    ASSERT_TRUE(engine->GetFlatEngine().WaitIdle());
    EXPECT_FALSE(IsGUILoading());
}

// ---- The thumbnail, on a 1280 x 720 view

class ThumbnailTest : public ::testing::Test {
protected:
    // Builds a real graph engine that presents into memory, with the sprite engine on top, and no
    // GUI engine. One picture covering the whole view is queued, so a capture has known content.
    void SetUp() override {
        graph::CreateGraphImplement();
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        m_engine = new graphengined3d11::CGraphEngine({1280, 720}, {1280, 720}, &m_present, 0, &m_option, false);
        m_window.width = 1280;
        m_window.height = 720;
        m_system.window = &m_window;
        m_system.timer = &m_timer;
        m_system.graph = m_engine;
        mainsystem::SetMainSystem(&m_system);
        ASSERT_TRUE(quabbit::CreateSpriteEngine());
        ASSERT_TRUE(quabbit::InitSpriteEngine());
        static int counter = 0;
        // The process id separates test runs going on at the same time, and the counter separates
        // the tests within one process.
        m_root = std::filesystem::path(TAMSEL_TEST_TMP) /
                 ("thumbnail-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_root);
        // A picture whose 8 x 8 blocks differ: R = x, G = y, B = x ^ y.
        m_picture.Attach(surfacefactory::GetSurfaceFactory()->CreateSurface(1280, 720, 32));
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) {
                uint8_t* p = m_picture->GetPixelAddress(x, y);
                // The casts keep the low 8 bits. At (300, 200) the three bytes are 44, 200 and
                // 228.
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = 255;
            }
        quabbit::QueueSpriteDraw(spritetest::Place(m_picture.Get(), 0, 0, 1280, 720));
    }
    // Takes things down roughly in reverse: the picture goes before the surface factory, and the
    // main system is unset before the graph engine it points to is released.
    void TearDown() override {
        m_picture.Reset();
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        m_engine->Release();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
        graph::ReleaseGraphImplement();
        std::filesystem::remove_all(m_root);
    }

    // Turns a name in the test's folder into the path form the engine's file functions take.
    std::string File(const std::string& name) {
        std::string path;
        EXPECT_TRUE(platform::files::ToEnginePath((m_root / name).string(), path));
        return path;
    }
    // The file decoded; empty when it is no picture.
    common::CInterfacePtr<ISurface> Decoded(const std::string& name) {
        // A missing file reads as no bytes, so the decoder is not called and the result stays
        // null, just as for a file that fails to decode.
        std::vector<uint8_t> bytes;
        std::ifstream in(m_root / name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        common::CInterfacePtr<ISurface> s;
        if (!bytes.empty()) s.Attach(decodecg::GetDecodeCG()->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
        return s;
    }

    testing_shell::ShellStateGuard m_shell;
    graphdevice::CMemoryPresentTarget m_present;
    spritetest::NoAntiAliasOption m_option;
    spritetest::FakeTimer m_timer;
    spritetest::FakeMainWindow m_window;
    spritetest::FakeMainSystem m_system;
    graphengined3d11::CGraphEngine* m_engine = nullptr;
    common::CInterfacePtr<ISurface> m_picture;
    std::filesystem::path m_root;
};

TEST_F(ThumbnailTest, TheViewShrunkByBoxAveragesToTheWidth) {
    // The view as drawn now, averaged over each 8 x 8 block.
    CSpriteSurface capture;
    // The test takes its own capture of the view to compare with, so the check covers the
    // shrinking and not the drawing.
    ASSERT_TRUE(capture.CaptureView());
    const common::CInterfacePtr<ISurface> view = capture.GetEngineSurface();
    ASSERT_TRUE(CaptureThumbnailCG(File("thumb.qnt"), 160));
    const common::CInterfacePtr<ISurface> thumb = Decoded("thumb.qnt");
    ASSERT_TRUE(thumb.IsValid());
    ASSERT_EQ(thumb->GetWidth(), 160);
    // The height follows the view's proportions: 720 * 160 / 1280 = 90.
    ASSERT_EQ(thumb->GetHeight(), 90);
    int worst = 0;
    for (int32_t ty = 0; ty < 90; ++ty)
        for (int32_t tx = 0; tx < 160; ++tx)
            for (int c = 0; c < 3; ++c) {
                int32_t sum = 0;
                for (int32_t y = 0; y < 8; ++y)
                    for (int32_t x = 0; x < 8; ++x) sum += view->GetPixelAddress(tx * 8 + x, ty * 8 + y)[c];
                // Keeps the largest difference over the 43200 compared values, so one check at the
                // end speaks for the whole picture. The division truncates: in the top left block
                // the first byte runs from 0 to 7, the sum is 224, and 224 / 64 gives 3, where
                // rounding would give 4.
                worst = std::max(worst, std::abs(thumb->GetPixelAddress(tx, ty)[c] - sum / 64));
            }
    EXPECT_EQ(worst, 0);
    // The capture is the picture on screen.
    EXPECT_EQ(view->GetPixelAddress(300, 200)[0], static_cast<uint8_t>(300));
    // These two checks keep the comparison above meaningful, since a blank view would match its
    // own averages just as well.
    EXPECT_EQ(view->GetPixelAddress(300, 200)[1], 200);
}

TEST_F(ThumbnailTest, WidthsOutsideTheViewAreHeldToItAndFailuresAreFalse) {
    // A width of 0 is raised to 1. The height in proportion would be less than one pixel and is
    // held at 1 too, so the file is still a picture.
    ASSERT_TRUE(CaptureThumbnailCG(File("one.qnt"), 0));
    const common::CInterfacePtr<ISurface> one = Decoded("one.qnt");
    ASSERT_TRUE(one.IsValid());
    EXPECT_EQ(one->GetWidth(), 1);
    EXPECT_EQ(one->GetHeight(), 1);
    // Wider than the view: the view as it is, not a surface of gigabytes.
    ASSERT_TRUE(CaptureThumbnailCG(File("whole.qnt"), INT32_MAX));
    const common::CInterfacePtr<ISurface> whole = Decoded("whole.qnt");
    ASSERT_TRUE(whole.IsValid());
    // The size stops at the view's own, so the thumbnail is never enlarged.
    EXPECT_EQ(whole->GetWidth(), 1280);
    EXPECT_EQ(whole->GetHeight(), 720);
    // A file that cannot be written.
    EXPECT_FALSE(CaptureThumbnailCG(File("missing/folder/thumb.qnt"), 160));
    // Without the graphics service: the message and false.
    testing_shell::NoticeRecorder notices;
    graph::ReleaseGraphImplement();
    EXPECT_FALSE(CaptureThumbnailCG(File("none.qnt"), 160));
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(),
              std::vector<std::string>{"E:" + common::Cp932("グラフィックライブラリの初期化に失敗しました")});
    // The failure comes before any file is created, so nothing is left on disk.
    EXPECT_FALSE(std::filesystem::exists(m_root / "none.qnt"));
    // Restores the service so that TearDown has one to release.
    graph::CreateGraphImplement();
}

}  // namespace
